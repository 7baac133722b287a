// What every model and view of one run can reach: the process-wide services (loop, configuration,
// database, request dispatcher) and the models of the current run. The root (App) fills it; tests fill
// it with what they need. It owns nothing: App owns everything it points to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/EventDispatcher.h"
#include "engine/core/RunLoop.h"

namespace platform::http {
class HttpClient;
}

namespace velna {

class Config;
class DBConnection;
class RequestSender;
class SettingsModel;
class LanguageModel;
class NotificationsModel;
class NodesModel;
class AchievementsModel;
class VariablesModel;
class RewardsModel;
class ChatTypesModel;
class PhonecallsModel;
class AdsModel;
class AnnecyModel;
class DateUtil;
class RandomSource;
struct ViewServices;

// The loading view as the patcher and the update check drive it.
class LoadingSink {
public:
    virtual ~LoadingSink() = default;
    virtual void startLoading() = 0;
    virtual void setLoadingProgress(const std::string& text, double pct = -1) = 0;
    virtual void stopLoading() = 0;
};

struct AppContext {
    engine::core::RunLoop* loop = nullptr;
    Config* config = nullptr;
    DBConnection* db = nullptr;
    RequestSender* con = nullptr;  // may be null: requests are then not sent
    platform::http::HttpClient* http = nullptr;  // plain file downloads (content updates)
    RandomSource* random = nullptr;  // every draw of the game; null: one seeded from entropy for the process
    LoadingSink* loading = nullptr;

    // Models of the current run; null until made.
    SettingsModel* settingsModel = nullptr;
    LanguageModel* langModel = nullptr;
    NotificationsModel* notificationsModel = nullptr;
    NodesModel* nodesModel = nullptr;
    AchievementsModel* achievementsModel = nullptr;
    VariablesModel* variablesModel = nullptr;
    RewardsModel* rewardsModel = nullptr;
    ChatTypesModel* chatTypesModel = nullptr;
    PhonecallsModel* phonecallsModel = nullptr;
    AdsModel* adsModel = nullptr;
    AnnecyModel* annecyModel = nullptr;
    DateUtil* dateUtil = nullptr;

    // Stage, juggler, asset store and sounds of the windowed game; null when headless.
    ViewServices* views = nullptr;

    // Events of the root itself ("currencyWasUpdated" and the like).
    engine::core::EventDispatcher* rootEvents = nullptr;

    bool appActive = true;
    int64_t latestAppStart = 0;

    int64_t now() const { return loop->now(); }
    // A whole number drawn evenly from min to max, both included, from the context's source.
    int64_t randomRange(int64_t min, int64_t max) const;
    void currencyWasUpdated() const {
        if (rootEvents) rootEvents->dispatchEvent("currencyWasUpdated");
    }
};

}  // namespace velna
