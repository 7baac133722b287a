/*
 * Makes the models one after another and puts each into the shared context before the next is
 * made, so later ones can reach it there. A listener on each model counts its first announcement,
 * and the ninth ends the database's startup cache. The language model is the exception to the
 * straight order: it is made inside the settings model's announcement. Teardown runs the other
 * way, from listeners to context pointers to models.
 */
#include "velna/model/StoryEngine.h"

namespace velna {

void StoryEngine::count(engine::core::EventDispatcher& model) {
    // Each model counts once, even if it announces itself again (a reload of its table).
    auto counted = std::make_shared<bool>(false);
    m_connections.push_back(model.addEventListener(MainModel::MODEL_WAS_INITIATED, [this, counted](const nlohmann::json&) {
        if (*counted) return;
        *counted = true;
        ++m_initiated;
        // The count rises at most once per model, so this is reached with ready() true only at the
        // ninth announcement.
        if (ready() && m_app.db) m_app.db->endStartupCache();
    }));
}

StoryEngine::StoryEngine(AppContext& app, platform::notify::NotificationService* service, DateUtil::OffsetFn localOffset)
    : m_app(app) {
    settings = std::make_unique<SettingsModel>(app);
    app.settingsModel = settings.get();
    count(*settings);
    // The texts are read for the settings language, so the row must be in memory first; the queue
    // answers in order, so the language model's read is queued from the settings' completion.
    variables = std::make_unique<VariablesModel>(app);
    app.variablesModel = variables.get();
    count(*variables);
    notifications = std::make_unique<NotificationsModel>(app, service);
    app.notificationsModel = notifications.get();
    count(*notifications);
    nodes = std::make_unique<NodesModel>(app);
    app.nodesModel = nodes.get();
    count(*nodes);
    achievements = std::make_unique<AchievementsModel>(app);
    app.achievementsModel = achievements.get();
    count(*achievements);
    rewards = std::make_unique<RewardsModel>(app);
    app.rewardsModel = rewards.get();
    count(*rewards);
    chatTypes = std::make_unique<ChatTypesModel>(app);
    app.chatTypesModel = chatTypes.get();
    count(*chatTypes);
    phonecalls = std::make_unique<PhonecallsModel>(app);
    app.phonecallsModel = phonecalls.get();
    count(*phonecalls);
    // A settings reload announces again; the check keeps the language model of the first time.
    // Eight models are counted by the constructor, so ready() cannot become true before this one
    // has answered too.
    m_connections.push_back(settings->addEventListener(MainModel::MODEL_WAS_INITIATED, [this](const nlohmann::json&) {
        if (language) return;
        settings->checkLanguage();
        language = std::make_unique<LanguageModel>(m_app);
        m_app.langModel = language.get();
        count(*language);
    }));
    dates = std::make_unique<DateUtil>(app, std::move(localOffset));
    app.dateUtil = dates.get();
    notifications->permissionGranted = [this] {
        if (nodes) nodes->resetCurrentNotification();
    };
}

StoryEngine::~StoryEngine() {
    m_connections.clear();
    if (notifications) notifications->softDispose();
    // The context holds plain pointers. They are cleared here because the models themselves are
    // destroyed only after this body, when the members go.
    m_app.settingsModel = nullptr;
    m_app.langModel = nullptr;
    m_app.notificationsModel = nullptr;
    m_app.nodesModel = nullptr;
    m_app.achievementsModel = nullptr;
    m_app.variablesModel = nullptr;
    m_app.rewardsModel = nullptr;
    m_app.chatTypesModel = nullptr;
    m_app.phonecallsModel = nullptr;
    m_app.dateUtil = nullptr;
}

}  // namespace velna
