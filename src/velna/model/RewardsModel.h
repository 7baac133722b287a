// The rewards that the player's points total (the setting velna_points) unlocks, ordered by the points
// they need. The model owns its records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velna/model/MainModel.h"

namespace velna {

struct Reward {
    std::string kind;
    int64_t id = 0;
    int64_t points_needed = 0;
    std::string file_name;
    std::string file_ext;
    int64_t sort = 0;
    std::string title_id;
    std::string desc_id;
};

class RewardsModel : public MainModel {
public:
    explicit RewardsModel(AppContext& app);
    ~RewardsModel() override;

    bool loaded() const { return m_loaded; }
    // The next reward to earn: the first that needs more points than the total; none when all are earned.
    std::optional<Reward> getCurrentReward() const;
    std::vector<Reward> getEarnedRewards() const;
    const std::vector<Reward>& getRewards() const { return m_rewards; }

private:
    int64_t points() const;

    std::vector<Reward> m_rewards;
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
