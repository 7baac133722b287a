#include "velna/App.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>

#include "engine/assets/AssetManager.h"
#include "platform/notify/NotificationService.h"
#include "velna/Config.h"
#include "velna/DBPatcher.h"
#include "velna/control/ChatController.h"
#include "velna/model/AchievementsModel.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/NodesModel.h"
#include "velna/model/NotificationsModel.h"
#include "velna/model/PhonecallsModel.h"
#include "velna/model/RewardsModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/VariablesModel.h"
#include "velna/net/AdsModel.h"
#include "velna/net/AnnecyModel.h"
#include "velna/net/Network.h"
#include "velna/net/UpdateHost.h"
#include "velna/net/UpdateUtil.h"
#include "velna/utils/connection/local/DBConnection.h"
#include "velna/utils/date/DateUtil.h"
#include "velna/view/ChatFlow.h"

namespace velna {

App* App::s_instance = nullptr;

// The content updater's view of the current run.
class App::Updates : public UpdateHost {
public:
    explicit Updates(App& app) : m_app(app) {}
    StoryPlace storyPlace() const override {
        auto* nodes = m_app.m_ctx.nodesModel;
        if (!nodes) return StoryPlace::Resting;
        // A picked answer or a step on its way counts: the story is not resting.
        if (nodes->stepPending()) return StoryPlace::Running;
        bool atEnd = false;
        for (const NodeRecord* r : nodes->openOrWaitingNodes()) {
            // A chapter end stays open only where the story ended when it was reached.
            if (r->type != "chapterend") return StoryPlace::Running;
            atEnd = true;
        }
        return atEnd ? StoryPlace::AtEnd : StoryPlace::Resting;
    }
    void nodeLinked(int64_t lastId, const std::string& payload, const std::string& modified) override {
        auto* nodes = m_app.m_ctx.nodesModel;
        if (NodeRecord* node = nodes ? nodes->getNodeById(lastId) : nullptr) {
            node->payload = payload;
            auto parsed = nlohmann::json::parse(payload, nullptr, false);
            node->nodePayload = parsed.is_object() ? parsed : nlohmann::json::object();
            if (!modified.empty()) node->modified = modified;
        }
    }
    void openNode(int64_t id, std::function<void()> written) override {
        auto* nodes = m_app.m_ctx.nodesModel;
        if (NodeRecord* node = nodes ? nodes->getNodeById(id) : nullptr) {
            nodes->saveNode(*node, {{"status", status::kOpen}}, std::move(written));
            return;
        }
        m_app.m_ctx.db->exec(Statement("UPDATE nodes SET status = ? WHERE id = ?", {status::kOpen, id}),
                             [written = std::move(written)](std::optional<int64_t>) {
                                 if (written) written();
                             });
    }
    void syncNodes(const std::string& modified, std::function<void()> done) override {
        if (m_app.m_ctx.nodesModel)
            m_app.m_ctx.nodesModel->syncNodesFrom(modified, std::move(done));
        else if (done)
            done();
    }
    void reloadTexts() override {
        if (m_app.m_ctx.langModel) m_app.m_ctx.langModel->reloadEntries();
    }
    void loadFiles(const std::vector<std::string>& files, std::function<void()> done) override {
        std::vector<std::string> paths;
        for (const auto& f : files) paths.push_back((m_app.m_services.config->storageDir / f).string());
        m_app.load(paths, nullptr, std::move(done));
    }
    void continueStory() override {
        auto* nodes = m_app.m_ctx.nodesModel;
        if (nodes && m_app.m_controller) nodes->getCurrentNode(m_app.m_controller->messageLoader());
    }
    void reload() override {
        std::weak_ptr<bool> alive = m_app.m_alive;
        App* app = &m_app;
        m_app.m_ctx.loop->post([app, alive] {
            if (alive.lock()) app->reload();
        });
    }

private:
    App& m_app;
};

namespace {
constexpr int kModelCount = 11;  // the settings model and the ten made after the patcher
constexpr int64_t kRegistrationDelayMs = 3000;
constexpr int64_t kResumeDelayMs = 3500;
}  // namespace

App::App(Services services, AppViews& views) : m_services(services), m_views(views) {
    s_instance = this;
    m_ctx.loop = services.loop;
    m_ctx.config = services.config;
    m_ctx.db = services.db;
    m_ctx.con = services.con;
    m_ctx.rootEvents = this;
    if (!services.random) m_ownRandom = std::make_unique<RandomSource>(RandomSource::fromEntropy());
    m_ctx.random = services.random ? services.random : m_ownRandom.get();
    if (!m_ctx.con && services.useNetwork) {
        m_network = std::make_unique<Network>(m_ctx);
        m_ctx.con = m_network.get();
    }
    if (services.assets && services.config)
        services.assets->uploadWhenDrawn(assetsUploadedWhenDrawn(*services.config));
}

void App::setPhase(Phase phase) {
    m_phase = phase;
    if (m_services.phaseEntered) m_services.phaseEntered(phase);
}

App::~App() {
    *m_alive = false;
    teardownRun();
    if (s_instance == this) s_instance = nullptr;
}

template <typename M, typename... Args>
M* App::makeModel(M*& ctxSlot, Args&&... args) {
    auto model = std::make_unique<M>(m_ctx, std::forward<Args>(args)...);
    M* raw = model.get();
    ctxSlot = raw;
    // Listen before anything can be announced: models read their table on the worker.
    auto seen = std::make_shared<bool>(false);
    m_runConnections.push_back(raw->addEventListener(MainModel::MODEL_WAS_INITIATED, [this, seen](const nlohmann::json&) {
        if (*seen) return;  // only the first announcement counts (the patcher makes settings announce again)
        *seen = true;
        countAnnouncement();
    }));
    m_models.push_back(std::move(model));
    return raw;
}

void App::start() {
    setPhase(Phase::OpeningDatabase);
    m_ctx.loading = &m_views.loading();
    std::weak_ptr<bool> alive = m_alive;
    m_services.db->open([this, alive](const DBConnection::OpenResult& result) {
        if (!alive.lock()) return;
        if (!result.ok) {
            setPhase(Phase::Failed);
            m_views.showFatalError(result.message, result.advice);
            return;
        }
        init();
    });
}

void App::init() {
    setPhase(Phase::ReadingSettings);
    m_counter = 0;
    ++m_runNumber;
    m_secondFilesStarted = m_secondFilesIn = m_modelsIn = false;
    m_secondFilesProgress = 0;
    makeModel(m_ctx.settingsModel);
}

void App::countAnnouncement() {
    ++m_counter;
    if (m_counter == 1) {
        firstLoadingStage();
    } else if (m_counter == kModelCount) {
        m_ctx.db->endStartupCache();
        m_dateUtil = std::make_unique<DateUtil>(m_ctx);
        m_ctx.dateUtil = m_dateUtil.get();
        secondLoadingStage();
    }
}

namespace {

// Loads the items, reporting progress, and calls done once when all are in; nothing once alive is gone.
void loadThen(engine::assets::AssetManager& assets, const std::vector<std::string>& items,
              std::function<void(double)> progress, std::function<void()> done, std::weak_ptr<bool> alive) {
    assets.enqueue(items);
    auto finished = std::make_shared<bool>(false);
    assets.loadQueue([alive, progress = std::move(progress), done = std::move(done), finished](double ratio) {
        if (!alive.lock() || *finished) return;
        if (progress) progress(ratio);
        if (ratio >= 1) {
            *finished = true;
            if (done) done();
        }
    });
}

}  // namespace

void App::load(std::vector<std::string> items, std::function<void(double)> progress, std::function<void()> done) {
    m_lastEnqueued = items;
    auto* assets = m_services.assets;
    if (!assets) {
        if (progress) progress(1);
        done();
        return;
    }
    loadThen(*assets, items, std::move(progress), std::move(done), m_alive);
}

namespace {

const char* const kFirstStageFiles[] = {"assets/fonts/bitmap/", "assets/animations/loading/",
                                        "assets/animations/preloading/", "assets/graphics/content/main/trans.png",
                                        "assets/graphics/content/main/trans2.png"};
const char* const kSecondStageFiles[] = {"assets/graphics/content/main/main/", "assets/sounds/",
                                         "assets/sounds/anrufe/"};
const char* const kPictures = "assets/graphics/content/pictures/";
const char* const kOwnLook = "assets/graphics/content/main/velna/";
const char* const kDefaultBackground = "assets/graphics/content/bgs/default/";
constexpr std::string_view kEnglishVariant = "_en";

template <size_t N>
void appendUnder(std::vector<std::string>& items, const std::filesystem::path& dir, const char* const (&rel)[N]) {
    for (const char* r : rel) items.push_back((dir / r).string());
}

}  // namespace

std::optional<std::filesystem::path> App::missingRequiredAsset(const Config& config) {
    // Without these every text is blank, or the first screens show nothing to wait on.
    static const char* const kRequired[] = {
        "assets/fonts/bitmap/Lato-Light.xml",
        "assets/fonts/bitmap/Lato-Light.png",
        "assets/fonts/bitmap/Lato-Regular.xml",
        "assets/fonts/bitmap/Lato-Regular.png",
        "assets/graphics/content/main/main/main.xml",
        "assets/graphics/content/main/main/main.png",
        "assets/animations/loading/loading_skeleton.json",
        "assets/animations/loading/loading.json",
        "assets/animations/loading/loading.png",
        "assets/animations/preloading/preloading_skeleton.json",
        "assets/animations/preloading/preloading.json",
        "assets/animations/preloading/preloading.png",
        "assets/graphics/content/main/trans.png",
        "assets/graphics/content/main/trans2.png",
    };
    for (const char* rel : kRequired) {
        auto path = config.appDir / rel;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return path;
    }
    return std::nullopt;
}

std::vector<std::string> App::startupAssets(const Config& config) {
    std::vector<std::string> items;
    appendUnder(items, config.appDir, kFirstStageFiles);
    appendUnder(items, config.appDir, kSecondStageFiles);
    items.push_back((config.appDir / kPictures).string());  // both languages: the language is not known yet
    return items;
}

std::vector<std::string> App::defaultLookAssets(const Config& config) {
    return {(config.appDir / kOwnLook).string(), (config.appDir / kDefaultBackground).string()};
}

std::vector<std::string> App::assetsUploadedWhenDrawn(const Config& config) {
    namespace stdfs = std::filesystem;
    const stdfs::path content = config.appDir / "assets/graphics/content";
    // The fallback font's page too: it draws only what the Lato faces lack.
    std::vector<std::string> items = {(config.appDir / kPictures).string(),
                                      (content / "chat_types/").string(),
                                      (content / "bgs/background/").string(),
                                      (config.appDir / "assets/fonts/bitmap/DejaVuSans.png").string()};
    // The named backgrounds beside the default one's folder, and the plain pictures beside the
    // interface atlas; not the atlas's own page, which every screen draws.
    auto filesIn = [&items](const stdfs::path& dir, const std::string& except) {
        std::error_code ec;
        for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".png" || it->path().filename() == except) continue;
            if (it->is_regular_file(ec)) items.push_back(it->path().string());
        }
    };
    filesIn(content / "bgs", "");
    filesIn(content / "main/main", "main.png");
    std::sort(items.begin(), items.end());
    return items;
}

void App::appendPictures(std::vector<std::string>& items) {
    auto* assets = m_services.assets;
    if (!assets) return;
    namespace stdfs = std::filesystem;
    std::string language = m_ctx.settingsModel ? m_ctx.settingsModel->getString("language") : "de";
    std::map<std::string, stdfs::path> files;  // by asset name, sorted like a folder's load
    std::error_code ec;
    for (stdfs::directory_iterator it(m_services.config->appDir / kPictures, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !it->is_regular_file(ec)) continue;
        files[engine::assets::AssetManager::assetName(it->path().string())] = it->path();
    }
    for (const auto& [name, path] : files) {
        bool english = name.size() > kEnglishVariant.size() && name.ends_with(kEnglishVariant);
        bool hasEnglish = !english && files.count(name + std::string(kEnglishVariant));
        // German shows the pictures themselves; every other language their English variant where
        // there is one (as the chat's pictures look them up).
        bool wanted = language == "de" ? !english : english || !hasEnglish;
        bool loaded = assets->getTexture(name) != nullptr;
        if (wanted && !loaded) items.push_back(path.string());
        if (!wanted && loaded) assets->removeTexture(name);
    }
}

void App::firstLoadingStage() {
    setPhase(Phase::FirstLoad);
    std::vector<std::string> items;
    if (m_firstRun) appendUnder(items, m_services.config->appDir, kFirstStageFiles);
    load(items, nullptr, [this] { afterFirstLoad(); });
}

void App::afterFirstLoad() {
    m_views.firstStageLoaded();
    auto goOn = [this] {
        m_patcher.reset();
        setPhase(Phase::Models);
        m_ctx.settingsModel->checkLanguage();
        createModels();
    };
    if (!m_firstRun) {
        goOn();
        return;
    }
    setPhase(Phase::Patching);
    std::weak_ptr<bool> alive = m_alive;
    m_patcher = std::make_unique<DBPatcher>(m_ctx, [this, alive, goOn] {
        if (!alive.lock()) return;
        // The patcher may call back from its own constructor; finish on the next turn of the loop.
        m_ctx.loop->post([this, alive, goOn] {
            if (alive.lock()) goOn();
        });
    });
}

void App::createModels() {
    // The chat types first: the second stage's files depend on the active type (and the settings,
    // in already), and their load then runs while the database thread reads the other models' tables
    // (the story's nodes take longest) and the main thread would otherwise wait for them. The others
    // are made once the chat types are in: the database thread hands back the results of the
    // statements queued together as one group, so the chat types' read, queued with the others,
    // would come back only with the nodes.
    auto* chatTypes = makeModel(m_ctx.chatTypesModel);
    std::weak_ptr<bool> alive = m_alive;
    auto madeRest = std::make_shared<bool>(false);
    auto chatTypesIn = [this, alive, madeRest] {
        if (!alive.lock() || *madeRest) return;
        *madeRest = true;
        createModelsAfterChatTypes();
        loadSecondStageFiles();
    };
    m_runConnections.push_back(chatTypes->addEventListener(
        MainModel::MODEL_WAS_INITIATED, [chatTypesIn](const nlohmann::json&) { chatTypesIn(); }));
    // A model that announced while it was made (no database thread between) counted already.
    if (m_counter >= 2) chatTypesIn();
}

void App::createModelsAfterChatTypes() {
    makeModel(m_ctx.langModel);
    auto* notifications = makeModel(m_ctx.notificationsModel, m_services.notifications);
    // A permission granted on the platform's own prompt schedules the reminders again; the skip
    // action of a notification skips the running wait.
    AppContext* ctx = &m_ctx;
    notifications->permissionGranted = [ctx] {
        if (ctx->nodesModel) ctx->nodesModel->resetCurrentNotification();
    };
    std::weak_ptr<bool> alive = m_alive;
    notifications->skipCurrentDelay = [this, alive] {
        if (alive.lock() && m_controller) m_controller->skipCurrentDelay();
    };
    makeModel(m_ctx.nodesModel);
    makeModel(m_ctx.achievementsModel);
    makeModel(m_ctx.variablesModel);
    makeModel(m_ctx.rewardsModel);
    makeModel(m_ctx.phonecallsModel);
    // The cross-promotion pictures come through the asset store, by their web addresses.
    AdsPictures adsPictures;
    if (auto* assets = m_services.assets) {
        adsPictures.load = [assets, alive](const std::vector<std::string>& addresses, std::function<void()> done) {
            loadThen(*assets, addresses, nullptr, std::move(done), alive);
        };
        adsPictures.remove = [assets](const std::string& name) { assets->removeTexture(name); };
    }
    makeModel(m_ctx.adsModel, std::move(adsPictures));
    makeModel(m_ctx.annecyModel, m_services.openUrl, [this](int64_t amount) {
        std::string text = LanguageModel::replaceFirst(transl("offerwall_credited"), "%s", std::to_string(amount));
        m_views.chatServices().showPopup(text, transl("Info"), "info", nullptr);
    });
}

void App::secondLoadingStage() {
    setPhase(Phase::SecondLoad);
    m_modelsIn = true;
    loadSecondStageFiles();  // begun already unless the chat types never said they were in
    m_views.showPreloader();
    if (m_secondFilesProgress > 0) m_views.setPreloaderProgress(m_secondFilesProgress);
    startAppWhenLoaded();
}

void App::loadSecondStageFiles() {
    if (m_secondFilesStarted) return;
    m_secondFilesStarted = true;
    const auto& appDir = m_services.config->appDir;
    const auto& storage = m_services.config->storageDir;
    std::vector<std::string> items;
    if (m_firstRun) appendUnder(items, appDir, kSecondStageFiles);
    // The story's pictures in the player's language; after a language switch the other variants.
    appendPictures(items);
    auto* type = m_ctx.chatTypesModel ? m_ctx.chatTypesModel->getActiveType() : nullptr;
    if (type) {
        if (type->default_type == 1) {
            items.push_back((appDir / kOwnLook).string());
            std::string bg = m_ctx.settingsModel->getString("current_bg");
            if (bg == "default" || bg.empty())
                items.push_back((appDir / kDefaultBackground).string());
            else
                items.push_back((appDir / ("assets/graphics/content/bgs/" + bg + ".png")).string());
        } else {
            items.push_back((appDir / "assets/graphics/content/main/alternative/").string());
            items.push_back((appDir / "assets/graphics/content/bgs/background/").string());
        }
        items.push_back((appDir / ("assets/graphics/content/chat_types/" + type->atlas + "/")).string());
    }
    // Files that content updates downloaded; a game that never had one has no such folder.
    std::error_code ec;
    if (std::filesystem::is_directory(storage / "assets/files", ec)) items.push_back((storage / "assets/files/").string());
    const int run = m_runNumber;
    load(
        items,
        [this, run](double p) {
            if (run != m_runNumber) return;
            m_secondFilesProgress = p;
            // The preloader shows from the second stage on; the load may have begun before it.
            if (m_modelsIn) m_views.setPreloaderProgress(p);
        },
        [this, run] {
            if (run != m_runNumber) return;
            m_secondFilesIn = true;
            startAppWhenLoaded();
        });
}

void App::startAppWhenLoaded() {
    if (m_modelsIn && m_secondFilesIn && m_phase == Phase::SecondLoad) startApp();
}

void App::startApp() {
    setPhase(Phase::Running);
    // Whatever was prefetched and not loaded by now never will be.
    if (m_services.assets) m_services.assets->forgetPrefetched();
    m_views.hidePreloader();
    m_listeningActivation = true;
    m_reloading = false;
    setLocalTime();
    m_controller = std::make_unique<ChatController>(m_ctx, m_views.chatServices());
    m_views.runStarted(*this);
    m_chatScreen = m_views.createChatScreen();
    m_chat = std::make_unique<ChatFlow>(m_ctx, *m_controller, m_views.chatServices(), *m_chatScreen);
    m_views.attachFlow(*m_chatScreen, *m_chat);
    // A second after the chat is ready the content updater makes its first check.
    m_updateHost = std::make_unique<Updates>(*this);
    m_updateUtil = std::make_unique<UpdateUtil>(m_ctx, *m_updateHost);
    {
        std::weak_ptr<bool> alive = m_alive;
        m_runConnections.push_back(m_chat->events.addEventListener(ChatFlow::CHAT_IS_READY, [this, alive](const nlohmann::json&) {
            m_updateTimer = m_ctx.loop->setTimeout(1000, [this, alive] {
                if (alive.lock() && m_updateUtil) m_updateUtil->fetchUpdateFile();
            });
        }));
    }
    if (m_views.rootAlpha() < 1) m_views.fadeRoot(1, 2, 0, nullptr);

    // The chat opens: a first start shows the start screen before the history is replayed.
    if (m_ctx.settingsModel->getInt("app_init") == 0) {
        std::weak_ptr<bool> alive = m_alive;
        m_views.showStartScreen([this, alive] {
            if (!alive.lock() || !m_controller || m_controller->gameStopped()) return;
            if (m_chat) m_chat->getFinishedMessages();
        });
    } else {
        m_chat->getFinishedMessages();
    }

    std::weak_ptr<bool> alive = m_alive;
    m_registeredThisRun = false;
    m_registerTimer = m_ctx.loop->setTimeout(kRegistrationDelayMs, [this, alive] {
        if (!alive.lock() || !m_ctx.settingsModel) return;
        m_registeredThisRun = true;
        m_ctx.settingsModel->deviceSaveStart();
    });
    m_resumeTimer = m_ctx.loop->setTimeout(kResumeDelayMs, [this, alive] {
        if (alive.lock()) checkForNextNode();
    });
    if (m_ctx.adsModel) m_ctx.adsModel->prepareAds();
    m_firstRun = false;
}

void App::checkForNextNode() {
    auto* nodes = m_ctx.nodesModel;
    if (!nodes || !m_controller) return;
    // A node is open or waiting, or the story is moving already: an answer picked and not yet passed
    // on, or a step waiting for its children. Reaching the children now would move it twice.
    if (nodes->getCurrentNodeCached() || nodes->stepPending()) return;
    if (auto* latest = nodes->getLatestNodeCached()) nodes->getNextNode(*latest, m_controller->messageLoader(), true);
}

void App::teardownRun() {
    m_registerTimer.cancel();
    m_resumeTimer.cancel();
    m_updateTimer.cancel();
    m_updateUtil.reset();
    m_updateHost.reset();
    m_runConnections.clear();
    if (m_controller) m_controller->disposeChat();
    m_chat.reset();
    m_chatScreen.reset();
    if (m_ctx.notificationsModel) m_ctx.notificationsModel->softDispose();
    m_views.runEnded();
    m_controller.reset();
    m_dateUtil.reset();
    m_patcher.reset();
    // Models go last, newest first: views and the controller hold pointers to them.
    while (!m_models.empty()) m_models.pop_back();
    AppContext fresh;
    fresh.loop = m_ctx.loop;
    fresh.config = m_ctx.config;
    fresh.db = m_ctx.db;
    fresh.con = m_ctx.con;  // the dispatcher lives for the whole process
    fresh.loading = m_ctx.loading;
    fresh.views = m_ctx.views;
    fresh.http = m_ctx.http;
    fresh.random = m_ctx.random;
    fresh.rootEvents = this;
    fresh.appActive = m_ctx.appActive;
    fresh.latestAppStart = m_ctx.latestAppStart;
    m_ctx = fresh;
}

void App::reload() {
    m_reloading = true;
    teardownRun();
    if (auto* assets = m_services.assets) {
        for (const char* name : {"velna", "alternative"}) {
            assets->removeTexture(name);
            assets->removeTextureAtlas(name);
        }
        assets->removeTexture("header_avatar");
    }
    init();
}

void App::activateChatType() {
    std::weak_ptr<bool> alive = m_alive;
    auto then = [this, alive] {
        if (!alive.lock()) return;
        if (m_chat) m_chat->setBgBrightness(0);
        if (auto* assets = m_services.assets; assets && m_ctx.chatTypesModel) {
            for (const auto& type : m_ctx.chatTypesModel->chatTypes()) {
                assets->removeTexture(type.atlas);
                assets->removeTextureAtlas(type.atlas);
            }
        }
        if (m_controller) m_controller->stopGame();
        // Reload on the next turn: this runs inside the controller's own call chain.
        m_ctx.loop->post([this, alive] {
            if (alive.lock()) reload();
        });
    };
    if (m_views.headerAlpha() == 0)
        m_views.fadeRoot(0, 0, 0, then);
    else
        m_views.fadeRoot(0, 2, 1.5, then);
}

void App::deactivate() {
    m_views.setActive(false);
    m_ctx.appActive = false;
    if (m_services.notifications) m_services.notifications->setAppInForeground(false);
}

void App::activate() {
    if (m_phase == Phase::Running && !m_registeredThisRun && m_ctx.settingsModel) {
        m_registeredThisRun = true;
        m_ctx.settingsModel->deviceSaveStart();
    }
    if (m_ctx.notificationsModel) m_ctx.notificationsModel->cancelNotifications();
    if (m_services.notifications) m_services.notifications->setAppInForeground(true);
    setLocalTime();
    if (m_controller && m_chat) m_controller->checkCurrentDelay();
    // A fade that was running when the app left starts again from its beginning, with the same end.
    m_views.restartFade();
    m_ctx.appActive = true;
    // Music and story sounds resume only now: they ask whether the app is active.
    m_views.setActive(true);
}

bool App::isSoundActive() const {
    return m_ctx.appActive && m_views.rendering() && m_ctx.settingsModel && m_ctx.settingsModel->getInt("sound") == 1;
}

bool App::isMusicActive() const {
    return m_ctx.appActive && m_views.rendering() && m_ctx.settingsModel && m_ctx.settingsModel->getInt("music") == 1;
}

void App::setLocalTime() {
    if (m_ctx.settingsModel) m_ctx.settingsModel->setSetting("localtime", m_ctx.now());
}

std::string App::transl(const std::string& key) const {
    return m_ctx.langModel ? m_ctx.langModel->getLang(key) : key;
}

void App::fbShareFinished(bool success) {
    auto* s = m_ctx.settingsModel;
    if (!success || !s || s->getInt("fbshare_rewarded") != 0) return;
    int64_t amount = s->getInt("reward_fbshare");
    if (amount <= 0) return;
    s->setSetting("fbshare_rewarded", 1);
    s->setSetting("premium_currency", s->getInt("premium_currency") + amount);
    m_ctx.currencyWasUpdated();
    s->saveEvent({{"kind", "fbshare_rewarded"}, {"amount", amount}});
}

void App::gotoStore() {
    auto* s = m_ctx.settingsModel;
    if (s && s->getInt("storelink_rewarded") == 0) {
        int64_t amount = s->getInt("reward_storelink");
        if (amount > 0) {
            s->setSetting("storelink_rewarded", 1);
            s->setSetting("premium_currency", s->getInt("premium_currency") + amount);
            m_ctx.currencyWasUpdated();
            s->saveEvent({{"kind", "storelink_rewarded"}, {"amount", amount}});
        }
    }
    // The page opens in every case; the reward does not wait for a rating.
    if (m_services.openUrl) m_services.openUrl(storeUrl());
}

std::string App::storeUrl() const {
    auto os = m_services.config->os();
    if (os == "ios") return m_services.config->setting("store_url_ios");
    if (os == "android") return m_services.config->setting("store_url_android");
    return m_services.config->setting("store_url_desktop");
}

void App::askPushPermissions() {
    std::weak_ptr<bool> alive = m_alive;
    m_views.chatServices().showPopup(transl("push_popup_content"), transl("push_popup_title"), "choice",
                                     [this, alive](bool yes) {
                                         if (alive.lock()) savePushPermission(yes);
                                     });
}

void App::savePushPermission(bool yes) {
    auto* s = m_ctx.settingsModel;
    if (!s) return;
    if (!yes) {
        s->setSetting("push_auth", "denied");
        return;
    }
    s->setSetting("push_auth", "authorized");
    if (m_ctx.notificationsModel) m_ctx.notificationsModel->checkAuth();
    if (m_ctx.config->os() != "ios" && m_ctx.nodesModel) m_ctx.nodesModel->resetCurrentNotification();
}

}  // namespace velna
