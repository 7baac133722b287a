// The cross-promotion list: the maker's other games, kept in the table ads, refreshed from the game
// server every 15 minutes (the first fetch 60 s after creation) and replaced only when the server
// sends an id the table does not hold. Views show the records as banners and cards; their pictures
// come through the asset store, reached here through AdsPictures.
//
// One model per run; it owns its records and its chain of fetches, which ends when the model is
// dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/RunLoop.h"
#include "velna/model/MainModel.h"

namespace velna {

// What the list needs of the asset store.
struct AdsPictures {
    // Puts the addresses in the loading queue and loads; done when the loading completes.
    std::function<void(const std::vector<std::string>& addresses, std::function<void()> done)> load;
    // Removes the picture with that asset name from the store.
    std::function<void(const std::string& name)> remove;
};

class AdsModel : public MainModel {
public:
    static constexpr int64_t kFirstFetchMs = 60'000;
    static constexpr int64_t kFetchIntervalMs = 900'000;
    static constexpr const char* ADS_RELOAD_STARTED = "adsReloadStarted";
    static constexpr const char* ADS_RELOAD_FINISH = "adsReloadFinish";

    explicit AdsModel(AppContext& app, AdsPictures pictures = {});
    ~AdsModel() override;

    // The first limit records in list order; all when limit is 0 or less or above the count.
    std::vector<nlohmann::json> getCurrentAds(int limit = -1) const;
    // Loads the pictures of every record, then announces "adsReloadFinish".
    void prepareAds();
    void fetch();

    const std::vector<nlohmann::json>& ads() const { return m_ads; }
    bool fetchPending() const { return m_timer.pending(); }

private:
    void read(std::function<void()> then);
    void schedule(int64_t ms);
    void onAnswer(const nlohmann::json& answer);

    AdsPictures m_pictures;
    std::vector<nlohmann::json> m_ads;
    engine::core::Timer m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
