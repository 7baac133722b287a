// The models of the story engine for one run: the settings first, the texts once the settings row
// (and so the language) is known, then the others; each is registered in the run's context. Knows when every one of them has announced
// "modelWasInitiated". Used by the headless tools and the tests; the App makes the same models itself.
//
// Owns the models; destroying it drops them and clears their context pointers.
#pragma once

#include <memory>

#include "platform/notify/NotificationService.h"
#include "velna/AppContext.h"
#include "velna/model/AchievementsModel.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/NodesModel.h"
#include "velna/model/NotificationsModel.h"
#include "velna/model/PhonecallsModel.h"
#include "velna/model/RewardsModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/VariablesModel.h"
#include "velna/utils/date/DateUtil.h"

namespace velna {

class StoryEngine {
public:
    // The database of app must be open. notifications may be null (no platform service).
    StoryEngine(AppContext& app, platform::notify::NotificationService* notifications,
                DateUtil::OffsetFn localOffset = nullptr);
    ~StoryEngine();
    StoryEngine(const StoryEngine&) = delete;
    StoryEngine& operator=(const StoryEngine&) = delete;

    // True once every model has announced itself.
    bool ready() const { return m_initiated >= kModelCount; }

    std::unique_ptr<SettingsModel> settings;
    std::unique_ptr<LanguageModel> language;
    std::unique_ptr<NotificationsModel> notifications;
    std::unique_ptr<NodesModel> nodes;
    std::unique_ptr<AchievementsModel> achievements;
    std::unique_ptr<VariablesModel> variables;
    std::unique_ptr<RewardsModel> rewards;
    std::unique_ptr<ChatTypesModel> chatTypes;
    std::unique_ptr<PhonecallsModel> phonecalls;
    std::unique_ptr<DateUtil> dates;

private:
    static constexpr int kModelCount = 9;
    void count(engine::core::EventDispatcher& model);

    AppContext& m_app;
    std::vector<engine::core::Connection> m_connections;
    int m_initiated = 0;
};

}  // namespace velna
