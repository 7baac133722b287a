// The presentation of the windowed game: the root's three layers on the stage and the views of each
// run (default view, chat, popup, loading view, preloader), the overlays the controller asks for, and
// the background music and story sounds. It is AppViews for the root and ChatServices for the chat
// controller.
//
// Lives for the whole process; the views of a run are dropped in runEnded().
#pragma once

#include <memory>
#include <optional>

#include "engine/anim/Juggler.h"
#include "engine/core/RunLoop.h"
#include "engine/display/Container.h"
#include "velna/AppViews.h"
#include "velna/view/ViewServices.h"

namespace velna {

class App;
class BgMusic;
class Chat;
class Header;
class MainMenu;
class CurrencyShop;
class GameOverScreen;
class PhoneCall;
class VelnaStart;
class FbUtil;
class ChatSounds;
class LoadingView;
class Popup;
class Preloader;

// Where the game's portrait screen sits on a stage (the window's drawable) of that size, in stage
// pixels. A window at least as tall for its width as a 3:4 tablet is filled edge to edge: the screen
// metrics squeeze the layout vertically as they do on a tablet. A wider window (a desktop's
// landscape one) shows a column of the design's 640:1136 proportion at the full height, centred,
// with the stage's background colour on both sides.
struct ScreenColumn {
    int x = 0, width = 0, height = 0;
};
ScreenColumn screenColumnFor(int stageWidth, int stageHeight);

class WindowViews : public AppViews, public ChatServices {
public:
    explicit WindowViews(ViewServices& views);
    // The root's context, once the root exists; every view of a run is made with it.
    void bind(AppContext& app) { m_app = &app; }
    ~WindowViews() override;

    // Places the root in the screen column of the stage's current size (clipped to it, so that nothing
    // of the views shows or takes taps beside it) and sets the screen metrics for the column. True
    // when the metrics changed, so that the views of a running chat must be made again to follow.
    bool fitToStage(Config& config);
    ScreenColumn column() const { return m_column; }
    // From now on every new stage size re-centres the column at once, and one that changes the
    // screen metrics lays the running chat out again (reloads its views, as a language switch does)
    // once the size has held for kRelayoutDelayMs: a drag of the window's edge passes many sizes.
    void followStageSize(Config& config, engine::core::RunLoop& loop);
    static constexpr int64_t kRelayoutDelayMs = 400;

    // After the first loading stage: registers the bitmap fonts with the text system.
    void registerFonts();

    // AppViews
    LoadingSink& loading() override;
    ChatServices& chatServices() override { return *this; }
    void firstStageLoaded() override { registerFonts(); }
    void showPreloader() override;
    void setPreloaderProgress(double p) override;
    void hidePreloader() override;
    void runStarted(App& app) override;
    void runEnded() override;
    std::unique_ptr<ChatScreen> createChatScreen() override;
    void attachFlow(ChatScreen& screen, ChatFlow& flow) override;
    void showStartScreen(std::function<void()> done) override;
    void showFatalError(const std::string& message, const std::string& advice) override;
    void fadeRoot(double alpha, double seconds, double delay, std::function<void()> done) override;
    double rootAlpha() const override;
    bool restartFade() override;
    double headerAlpha() const override;
    // After a fade text that the chat goes on from, the chat and header come back in this time.
    static constexpr double kFadeTextBackSeconds = 1.0;
    bool rendering() const override { return m_rendering; }
    void setRendering(bool on) { m_rendering = on; }

    // ChatServices
    void setHeaderOnline(bool online) override;
    void setHeaderBattery(const std::string& level) override;
    void showPopup(const std::string& text, const std::string& title, const std::string& mode,
                   std::function<void(bool)> answer) override;
    void showGameOverScreen(std::function<void()> closed) override;
    void showFadeText(NodeRecord& node, std::function<void()> done) override;
    void askPushPermissions() override;
    void activateChatType() override;
    void switchMusic(const std::string& filename, double fadein, double fadeout) override;
    void playChatSound(NodeRecord& node) override;
    void fadeChatSounds(const nlohmann::json& payload) override;
    void removeChatSounds() override;
    void setBusyCountdown(int64_t endTime) override;
    void removeBusyCountdown() override;
    int64_t getBusyCountdown() const override;
    void showCurrencyShop() override;
    void showFullscreenPicture(const nlohmann::json& data, double cx, double cy, double w, double h) override;
    bool appActive() const override;

    // The app left or came back: music and story sounds pause and resume.
    void setActive(bool active) override;

    // Overlays the header and the shop open.
    void toggleCurrencyShop();
    void removeCurrencyShop();
    void showPhoneCall();
    void openShare();
    FbUtil& shareService();

    // The services as the rest of the app sees them, when something stands in front of these views
    // (the driver's recorder); the views' own popups go through it so that it sees them too.
    void setFront(ChatServices* front) { m_front = front; }
    ChatServices& front() { return m_front ? *m_front : *this; }

    // The background music, once the first run has made it (null before).
    const BgMusic* music() const { return m_music.get(); }
    // The story's sounds, once the first run has made them (null before).
    const ChatSounds* chatSounds() const { return m_sounds.get(); }

private:
    void startFade();
    void playInterfaceSound(const std::string& name);
    void removeLater(engine::display::Container* layer, engine::display::DisplayObject* object);

    AppContext* m_app = nullptr;
    ChatServices* m_front = nullptr;
    ViewServices& m_views;
    App* m_root = nullptr;
    // The root's layers, bottom to top, and the loading view above them (owned by the stage).
    engine::display::Container* m_rootView = nullptr;
    ScreenColumn m_column;
    engine::core::Connection m_stageResized;
    engine::core::Timer m_relayout;
    // The input field's unsent text while the views are made again for a new size.
    std::string m_carriedInput;
    engine::display::Container* m_bottomLayer = nullptr;
    engine::display::Container* m_middleLayer = nullptr;
    engine::display::Container* m_topLayer = nullptr;
    LoadingView* m_loading = nullptr;
    Preloader* m_preloader = nullptr;
    Popup* m_popup = nullptr;
    Header* m_header = nullptr;
    MainMenu* m_menu = nullptr;
    CurrencyShop* m_shop = nullptr;
    GameOverScreen* m_gameOver = nullptr;
    PhoneCall* m_call = nullptr;
    VelnaStart* m_start = nullptr;
    std::unique_ptr<FbUtil> m_share;
    Chat* m_chat = nullptr;
    std::unique_ptr<BgMusic> m_music;
    std::unique_ptr<ChatSounds> m_sounds;
    int64_t m_countdownEnd = -1;
    bool m_rendering = true;
    engine::anim::AnimHandle m_fade;
    // The running fade as it was started, for a restart.
    struct Fade {
        float from = 1, alpha = 1;
        double seconds = 0, delay = 0;
        std::shared_ptr<std::function<void()>> done;
    } m_fadeStarted;
    std::vector<engine::anim::AnimHandle> m_overlayTimers;
};

}  // namespace velna
