// Offerwall rewards: asks the game server every 60 s whether the offerwall provider credited
// Duviduzos to this device and adds each reported sum to the balance once; opens the offerwall in the
// browser. One chain of checks per model: each answer schedules the next, and dropping the model ends
// the chain, pending check included.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/RunLoop.h"
#include "velna/model/MainModel.h"

namespace velna {

class AnnecyModel : public MainModel {
public:
    static constexpr int64_t kCheckIntervalMs = 60'000;

    using UrlOpener = std::function<void(const std::string& url)>;
    // Tells the player that this many Duviduzos were credited (the root words it in their language).
    using InfoPopup = std::function<void(int64_t amount)>;

    // Reads the cross-promotion table only to learn that the database answers, announces
    // "modelWasInitiated" and schedules the first check. openUrl opens an address in the system
    // browser; showInfo tells of a credit. Either may be empty (nothing is opened or shown).
    AnnecyModel(AppContext& app, UrlOpener openUrl = nullptr, InfoPopup showInfo = nullptr);
    ~AnnecyModel() override;

    void checkRewards();
    void redirectToAnnecy();
    // The offerwall's address for this device.
    std::string redirectAddress() const;

    bool checkPending() const { return m_timer.pending(); }

private:
    void schedule();
    void onAnswer(const nlohmann::json& answer);

    UrlOpener m_openUrl;
    InfoPopup m_showInfo;
    engine::core::Timer m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
