// The root of the game: owns the models, the chat controller and the chat of one run, walks the
// start-up sequence (database open, settings, first loading stage, patches, the ten further models,
// second loading stage, the chat), rebuilds everything on a reload, and reacts to the app leaving and
// coming back. The process-wide services (loop, configuration, database, request dispatcher, asset
// store, notification service) are given to it and outlive every run.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/RunLoop.h"
#include "velna/AppContext.h"
#include "velna/AppViews.h"
#include "velna/utils/random/RandomSource.h"

namespace engine::assets {
class AssetManager;
}
namespace platform::notify {
class NotificationService;
}

namespace velna {

class ChatController;
class Network;
class UpdateUtil;
class ChatFlow;
class ChatScreen;
class DBPatcher;
class MainModel;

class App : public engine::core::EventDispatcher {
public:
    enum class Phase { OpeningDatabase, ReadingSettings, FirstLoad, Patching, Models, SecondLoad, Running, Failed };

    struct Services {
        engine::core::RunLoop* loop = nullptr;
        Config* config = nullptr;
        DBConnection* db = nullptr;
        RequestSender* con = nullptr;                       // may be null: nothing is sent
        engine::assets::AssetManager* assets = nullptr;     // may be null: nothing is loaded
        platform::notify::NotificationService* notifications = nullptr;
        // Every draw of the game; null: the App seeds a source of its own from the system's entropy.
        RandomSource* random = nullptr;
        // Without a dispatcher of its own (con), App makes the real one when this is set.
        bool useNetwork = false;
        // Opens a web address outside the game (the browser); null: addresses are not opened.
        std::function<void(const std::string&)> openUrl;
        // Told of every phase as the start-up enters it (timing tools); null: nobody is told.
        std::function<void(Phase)> phaseEntered;
    };

    App(Services services, AppViews& views);
    ~App() override;

    static App* getInstance() { return s_instance; }
    // The files the first start of a process always loads in its two loading stages, whatever the
    // database holds (the chat type's and background's files come on top). A host may prefetch them
    // while it opens its window.
    static std::vector<std::string> startupAssets(const Config& config);
    // The files of the game's own chat look with its default background, which the second loading
    // stage loads unless the player chose another look or background: most starts. A host may
    // prefetch them too; what a start does not load is dropped when its chat opens.
    static std::vector<std::string> defaultLookAssets(const Config& config);
    // The pictures that most runs show late or never (the chat's pictures, the other chats' looks and
    // backgrounds, the viewer's fallback, the game-over and promotion pictures, the fallback font's
    // page): the asset store
    // uploads them when first drawn (AssetManager::uploadWhenDrawn). Set before anything is loaded.
    static std::vector<std::string> assetsUploadedWhenDrawn(const Config& config);
    // The first file of the application folder that the drawn game cannot run without (the fonts,
    // the interface atlas, the loading stages' pictures) and that is missing; nothing when all are
    // there. Other files are optional: the asset store logs those that are missing once.
    static std::optional<std::filesystem::path> missingRequiredAsset(const Config& config);

    // Opens the database; the sequence then advances through its callbacks.
    void start();
    void reload();
    void activateChatType();
    void checkForNextNode();
    void deactivate();
    void activate();

    bool isSoundActive() const;
    bool isMusicActive() const;
    void setLocalTime();
    std::string transl(const std::string& key) const;
    void fbShareFinished(bool success = false);
    void gotoStore();
    // The store page of this platform (a setting).
    std::string storeUrl() const;
    // Opens an address outside the game, when the platform can.
    void openUrl(const std::string& url) const {
        if (m_services.openUrl) m_services.openUrl(url);
    }
    void askPushPermissions();
    void savePushPermission(bool yes);

    Phase phase() const { return m_phase; }
    bool firstRun() const { return m_firstRun; }
    AppContext& context() { return m_ctx; }
    ChatController* chatController() const { return m_controller.get(); }
    // The request dispatcher the root made for itself, or null.
    Network* network() const { return m_network.get(); }
    ChatFlow* chat() const { return m_chat.get(); }
    ChatScreen* chatScreen() const { return m_chatScreen.get(); }
    // Names of the asset folders and files each loading stage enqueued, in order (for checks).
    const std::vector<std::string>& lastEnqueued() const { return m_lastEnqueued; }

private:
    void setPhase(Phase phase);
    void init();
    void firstLoadingStage();
    void afterFirstLoad();
    void createModels();
    void createModelsAfterChatTypes();
    void countAnnouncement();
    void secondLoadingStage();
    // Starts the load of the second stage's files, once per run: as soon as the chat types are in
    // (what it loads depends on the active one and the settings), while the other models still load.
    void loadSecondStageFiles();
    // Opens the chat once the second stage's files and every model are in.
    void startAppWhenLoaded();
    // Adds the story pictures the player's language shows and that are not loaded yet, and lets go
    // of loaded ones it does not show.
    void appendPictures(std::vector<std::string>& items);
    void startApp();
    void teardownRun();
    void load(std::vector<std::string> items, std::function<void(double)> progress, std::function<void()> done);
    // Makes a model of the run, puts it into the context and counts its first announcement.
    template <typename M, typename... Args>
    M* makeModel(M*& ctxSlot, Args&&... args);

    static App* s_instance;
    Services m_services;
    AppViews& m_views;
    AppContext m_ctx;
    Phase m_phase = Phase::OpeningDatabase;
    bool m_firstRun = true;
    bool m_reloading = false;
    bool m_listeningActivation = false;
    bool m_registeredThisRun = false;
    int m_counter = 0;
    // The second stage's files: their load begun, its last progress and whether it is done; whether
    // every model is in. All reset when a run begins.
    bool m_secondFilesStarted = false;
    bool m_secondFilesIn = false;
    double m_secondFilesProgress = 0;
    bool m_modelsIn = false;
    int m_runNumber = 0;  // counts runs, so that a load of an earlier run ends unheard

    std::vector<std::unique_ptr<MainModel>> m_models;  // every model of the run, in creation order
    std::unique_ptr<RandomSource> m_ownRandom;  // when the host gives none
    std::unique_ptr<DateUtil> m_dateUtil;
    std::unique_ptr<DBPatcher> m_patcher;
    std::unique_ptr<ChatController> m_controller;
    std::unique_ptr<ChatScreen> m_chatScreen;
    std::unique_ptr<ChatFlow> m_chat;
    std::unique_ptr<Network> m_network;
    class Updates;
    std::unique_ptr<Updates> m_updateHost;
    std::unique_ptr<UpdateUtil> m_updateUtil;
    engine::core::Timer m_updateTimer;
    std::vector<engine::core::Connection> m_runConnections;
    engine::core::Timer m_registerTimer;
    engine::core::Timer m_resumeTimer;
    engine::core::Timer m_activationFrame;
    engine::core::Timer m_activationAwake;
    std::vector<std::string> m_lastEnqueued;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
