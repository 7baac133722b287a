// The achievements of the story, ordered by chapter and id. Unlocking one adds its points to the
// player's total (the setting velna_points). The model owns its records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "velna/model/MainModel.h"

namespace velna {

struct Achievement {
    int64_t id = 0;
    std::string title_id;
    int64_t velna_points = 0;
    int64_t chapter_id = 0;
    int64_t unlocked = 0;
};

class AchievementsModel : public MainModel {
public:
    static constexpr const char* ACHIEVEMENT_UNLOCKED = "achievementUnlocked";

    explicit AchievementsModel(AppContext& app);
    ~AchievementsModel() override;

    bool loaded() const { return m_loaded; }
    // Unlocks the first achievement with that id (again adding its points when it was unlocked
    // already) and announces "achievementUnlocked" with it. An unknown id changes nothing.
    void unlockAchievement(int64_t id);
    const std::vector<Achievement>& getAchievements() const { return m_achievements; }
    std::vector<Achievement> getUnlockedAchievements() const;
    void saveAchievement(const Achievement& achievement, std::function<void()> callback = nullptr);

private:
    std::vector<Achievement> m_achievements;
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
