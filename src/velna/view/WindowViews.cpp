/*
 * Builds and tears down what is drawn around a run: three stacked layers under one root, which
 * take the chat, header, menu, popup and overlays. runStarted fills the layers and wires the
 * views' callbacks to the App, createChatScreen and attachFlow add the chat and join it to its
 * flow, and runEnded empties the layers again. The layers own the views; the members are plain
 * pointers, null while a view is absent, so a call that finds null does nothing or builds the
 * view. The root, the layers, the loading view, the music and the chat sounds outlast a run.
 */
#include "velna/view/WindowViews.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/AssetManager.h"
#include "engine/display/Stage.h"
#include "engine/text/BitmapFont.h"
#include "engine/text/FontRegistry.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "velna/App.h"
#include "velna/Config.h"
#include "velna/control/ChatController.h"
#include "velna/model/NodesModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/StoryValue.h"
#include "velna/utils/sound/BgMusic.h"
#include "velna/utils/sound/ChatSounds.h"
#include "velna/view/Chat.h"
#include "velna/view/DefaultView.h"
#include "velna/view/components/chat/entries/FadeText.h"
#include "velna/view/components/chat/media/PictureShow.h"
#include "platform/device/UrlOpener.h"
#include "velna/net/AnnecyModel.h"
#include "velna/view/components/header/Header.h"
#include "velna/view/components/header/menu/MainMenu.h"
#include "velna/view/components/overlays/phonecall/PhoneCall.h"
#include "velna/view/components/overlays/screens/GameOverScreen.h"
#include "velna/view/components/overlays/screens/VelnaStart.h"
#include "velna/view/components/overlays/shop/CurrencyShop.h"
#include "velna/view/components/overlays/shop/FbUtil.h"
#include "velna/view/components/overlays/LoadingView.h"
#include "velna/view/components/overlays/Popup.h"
#include "velna/view/components/overlays/Preloader.h"

namespace velna {

namespace {

// The root keeps the chat screen of a run through this; the drawn chat lives in the bottom layer,
// which owns it, and leaves it when the run's screen is dropped.
class ChatScreenHandle : public ChatScreen {
public:
    ChatScreenHandle(Chat* chat, engine::display::Container* layer) : m_chat(chat), m_layer(layer) {}
    ~ChatScreenHandle() override {
        if (m_chat && m_layer) m_layer->removeChild(m_chat);
    }
    void addEntry(const ChatEntry& e) override { m_chat->addEntry(e); }
    void finishDecisionList(int64_t id) override { m_chat->finishDecisionList(id); }
    void scrollToEnd(double d, bool f) override { m_chat->scrollToEnd(d, f); }
    void holdHistory(bool hold) override { m_chat->holdHistory(hold); }
    void setOlderHistory(std::shared_ptr<const OlderHistory> older) override {
        m_chat->setOlderHistory(std::move(older));
    }
    void setBottomMode(const std::string& k, const nlohmann::json& p) override { m_chat->setBottomMode(k, p); }
    void setCurrentBg(const std::string& w, bool h) override { m_chat->setCurrentBg(w, h); }
    void setBgBrightness(const nlohmann::json& v) override { m_chat->setBgBrightness(v); }
    void chatReady() override { m_chat->chatReady(); }
    void dispose() override { m_chat->dispose(); }
    Chat* chat() const { return m_chat; }

private:
    Chat* m_chat;
    engine::display::Container* m_layer;
};

constexpr const char* kFallbackFont = "DejaVuSans";

// Stands in for the header's own height when a chat screen is made without a header. Only the 130
// design points are scaled; the safe space is added as it is. With a scale of 1.5 and a safe space
// of 40 the result is 195 + 40 = 235.
float headerHeightOf(const Config& config) { return static_cast<float>(130 * config.stageScaleY + config.getSafeSpace()); }

}  // namespace

// Chooses the part of the window the game is drawn in, as left edge, width and height. An upright
// stage is used whole: 768 x 1024 just qualifies, since 1024 * 3 equals 768 * 4. A wider one gets
// a centred column in the proportions of the 640 x 1136 layout: 1920 x 1080 gives a width of 608
// and a left edge of (1920 - 608) / 2 = 656.
ScreenColumn screenColumnFor(int stageWidth, int stageHeight) {
    // A stage of zero or negative size counts as 1 x 1, which also keeps the bounds of the clamp
    // below in order.
    int w = std::max(1, stageWidth), h = std::max(1, stageHeight);
    // Height to width of 4:3 or more: a phone or a tablet held upright.
    if (static_cast<int64_t>(h) * 3 >= static_cast<int64_t>(w) * 4) return {0, w, h};
    // The cast to double matters: a whole-number division would make the ratio 0 and every column
    // one pixel wide.
    double designRatio = static_cast<double>(Config::defaultWidth) / Config::defaultHeight;
    int width = std::clamp(static_cast<int>(std::lround(h * designRatio)), 1, w);
    return {(w - width) / 2, width, h};
}

// The order in which the layers are added is their drawing order, so popups in the top layer cover
// the menus and overlays of the middle one, and those cover the chat in the bottom one. The stage
// owns the root and the root owns the layers; the members only point at them.
WindowViews::WindowViews(ViewServices& views) : m_views(views) {
    // Every text control renders its text as simple HTML.
    engine::ui::Label::setHtmlByDefault(true);
    auto root = std::make_unique<engine::display::Container>();
    root->setName("root");
    m_rootView = views.stage->addChild(std::move(root));
    m_bottomLayer = m_rootView->addNew<engine::display::Container>();
    m_middleLayer = m_rootView->addNew<engine::display::Container>();
    m_topLayer = m_rootView->addNew<engine::display::Container>();
    m_bottomLayer->setName("bottomLayer");
    m_middleLayer->setName("middleLayer");
    m_topLayer->setName("topLayer");
}

WindowViews::~WindowViews() = default;

// Places the root on the column and hands the column's size to the config. The result tells
// whether the size changed, not the position: widening a 1920 x 1080 window to 2000 x 1080 moves
// the column from 656 to 696 but leaves it 608 wide, so nothing has to be laid out again.
bool WindowViews::fitToStage(Config& config) {
    auto* stage = m_views.stage;
    ScreenColumn column = screenColumnFor(stage->stageWidth(), stage->stageHeight());
    m_rootView->setX(static_cast<float>(column.x));
    m_rootView->setClipRect(
        engine::display::Rect{0, 0, static_cast<float>(column.width), static_cast<float>(column.height)});
    // Compared before updateMetrics, which is given the new size; afterwards there would be no old
    // size left to compare with.
    bool changed = column.width != config.stageWidth || column.height != config.stageHeight;
    m_column = column;
    config.updateMetrics(column.width, column.height);
    return changed;
}

// Fits the column at once on a resize, and rebuilds the screens only after kRelayoutDelayMs and
// only if the column's size changed. The handler keeps references to config and loop, so both must
// live as long as the connection.
void WindowViews::followStageSize(Config& config, engine::core::RunLoop& loop) {
    m_stageResized = m_views.stage->resized().connect([this, &config, &loop](int, int) {
        if (!fitToStage(config)) return;
        m_relayout = loop.setTimeout(kRelayoutDelayMs, [this] {
            // Without a chat there is nothing to rebuild; the config already has the new size for
            // the screens built later.
            if (!m_root || !m_root->chat()) return;
            // What the player has typed and not sent yet goes into the new input field.
            auto* field = dynamic_cast<engine::ui::TextInput*>(m_rootView->findByName("input_text"));
            // createChatScreen puts this text into the new field. When no field is found the empty
            // string also wipes a text carried earlier.
            m_carriedInput = field ? field->text() : std::string();
            m_root->reload();
        });
    });
}

// Each font is handled by itself, so a missing or damaged one does not keep the others from being
// registered. The asset store must have loaded the fonts before this is called, as one it lacks is
// simply skipped.
void WindowViews::registerFonts() {
    if (!m_views.assets) return;
    // DejaVu Sans draws what the Lato faces lack (other alphabets, symbols, emoji a player types).
    for (const char* name : {"Lato-Light", "Lato-Regular", kFallbackFont}) {
        auto font = m_views.assets->getFont(name);
        if (!font) continue;
        try {
            // The store's workers have read the XML; only the glyphs are cut from the page here.
            engine::text::FontRegistry::shared().add(
                name, std::make_shared<engine::text::BitmapFont>(*font->description, font->page));
        } catch (const std::exception&) {
            // A damaged font leaves its labels empty; the asset store has said which file it was.
        }
    }
    engine::text::FontRegistry::shared().setFallback(kFallbackFont);
}

// Builds the loading view on first use and keeps it. It is a child of the root, added after the
// three layers, so it is drawn above them and stays when runEnded empties them.
LoadingSink& WindowViews::loading() {
    if (!m_loading) {
        auto view = std::make_unique<LoadingView>(*m_app, m_views);
        m_loading = m_rootView->addChild(std::move(view));
    }
    return *m_loading;
}

void WindowViews::showPreloader() {
    if (m_preloader) return;
    m_preloader = m_middleLayer->addChild(std::make_unique<Preloader>(*m_app, m_views));
}

void WindowViews::setPreloaderProgress(double p) {
    if (m_preloader) m_preloader->setPct(p);
}

// The pointer must become null along with the removal: showPreloader builds a new preloader only
// when it is null, and setPreloaderProgress would otherwise reach a removed view.
void WindowViews::hidePreloader() {
    if (m_preloader) m_middleLayer->removeChild(m_preloader);
    m_preloader = nullptr;
}

// Fills the layers for a new run. Within the middle layer the menu is added after the header and
// so lies above it. The header's and menu's callbacks look up the other views through the members
// at the moment they are called, which lets them name views that are built later or not at all.
void WindowViews::runStarted(App& app) {
    m_root = &app;
    m_bottomLayer->addChild(std::make_unique<DefaultView>(*m_app, m_views));
    Header::Actions actions;
    App* root = &app;
    actions.showFullscreenPicture = [root](const nlohmann::json& data, double x, double y, double w, double h) {
        if (root->chatController()) root->chatController()->showFullscreenPicture(data, x, y, w, h);
    };
    actions.soundActive = [root] { return root->isSoundActive(); };
    // The menu does not exist yet at this point, so the action reads m_menu when it is used
    // instead of keeping a copy of the pointer.
    actions.toggleMainMenu = [this] {
        if (m_menu) m_menu->toggle();
    };
    actions.toggleCurrencyShop = [this] { toggleCurrencyShop(); };
    actions.showPhoneCall = [this] { showPhoneCall(); };
    m_header = m_middleLayer->addChild(std::make_unique<Header>(*m_app, m_views, actions));

    MainMenu::Hooks menu;
    menu.isSoundActive = [root] { return root->isSoundActive(); };
    menu.startChatSounds = [this] {
        if (m_sounds) m_sounds->startChatSounds();
    };
    menu.pauseChatSounds = [this] {
        if (m_sounds) m_sounds->pauseChatSounds();
    };
    menu.startMusic = [this] {
        if (m_music) m_music->startMusic();
    };
    menu.stopMusic = [this] {
        if (m_music) m_music->stopMusic();
    };
    menu.reload = [root] { root->reload(); };
    menu.showPopup = [this](const std::string& text, const std::string& title, const std::string& mode,
                            std::function<void(bool)> answer) { front().showPopup(text, title, mode, std::move(answer)); };
    menu.savePushPermission = [root](bool yes) { root->savePushPermission(yes); };
    menu.openUrl = [root](const std::string& url) { root->openUrl(url); };
    m_menu = m_middleLayer->addChild(std::make_unique<MainMenu>(*m_app, m_views, menu));
    m_popup = m_topLayer->addChild(std::make_unique<Popup>(*m_app, m_views));
    // Music and chat sounds are made once and kept over later runs, with callbacks that hold the
    // App passed in here, so later runs rely on that same App. On a later run only the chat sounds
    // are started again, because runEnded pauses them and leaves the music alone.
    if (!m_music && m_views.assets && m_views.juggler) {
        m_music = std::make_unique<BgMusic>(
            *m_views.juggler, *m_views.assets, [root] { return root->isMusicActive(); },
            [this] { return m_app->settingsModel ? m_app->settingsModel->getString("bgsound") : std::string(); });
        m_music->startMusic();
        m_sounds = std::make_unique<ChatSounds>(*m_views.juggler, *m_views.assets, [root] { return root->isSoundActive(); });
    } else if (m_sounds) {
        m_sounds->startChatSounds();
    }
    if (m_app->nodesModel && m_views.assets) {
        auto* assets = m_views.assets;
        // Lets the model learn how long a sound lasts without knowing the asset store. An unknown
        // sound gives no value rather than 0, so the two cases stay distinct. The callback holds
        // only the store, which lives for the whole process, and none of the run's views.
        m_app->nodesModel->setSoundLength([assets](const std::string& name) -> std::optional<int64_t> {
            auto sound = assets->getSound(name);
            if (!sound) return std::nullopt;
            return sound->lengthMs();
        });
    }
}

// Forgets every view of the run and then empties the layers that own them. A view kept in a new
// member has to be set to null here as well, or the null checks elsewhere would let calls through
// to a destroyed object.
void WindowViews::runEnded() {
    m_chat = nullptr;
    m_popup = nullptr;
    m_header = nullptr;
    m_menu = nullptr;
    m_shop = nullptr;
    m_gameOver = nullptr;
    m_call = nullptr;
    m_start = nullptr;
    // The callbacks of these timers and tweens point at overlays, so their handles are dropped
    // before the overlays go.
    m_overlayTimers.clear();
    m_bottomLayer->removeChildren();
    m_middleLayer->removeChildren();
    m_topLayer->removeChildren();
    m_preloader = nullptr;
    if (m_sounds) m_sounds->pauseChatSounds();
}

// Makes the chat, gives it to the bottom layer and returns a handle that passes the flow's calls
// on to it. The chat has no flow yet: the flow needs a screen when it is constructed, so
// attachFlow joins the two afterwards.
std::unique_ptr<ChatScreen> WindowViews::createChatScreen() {
    ChatHooks hooks;
    hooks.openStore = [this] {
        if (m_root) m_root->gotoStore();
    };
    hooks.busyCountdown = [this] { return getBusyCountdown(); };
    hooks.infoPopup = [this](const std::string& text) { front().showPopup(text, "Info", "info", nullptr); };
    hooks.playSound = [this](const std::string& name) { playInterfaceSound(name); };
    hooks.showCurrency = [this] {
        if (m_header) m_header->checkCurrencyShow();
    };
    float headerHeight = m_header ? static_cast<float>(m_header->headerHeight()) : headerHeightOf(*m_app->config);
    auto chat = std::make_unique<Chat>(*m_app, m_views, headerHeight, hooks);
    m_chat = m_bottomLayer->addChild(std::move(chat));
    // Text saved by a relayout is used for one chat screen only; it is cleared even if the new
    // chat has no input field, so it cannot turn up in a later one.
    if (!m_carriedInput.empty()) {
        if (auto* field = dynamic_cast<engine::ui::TextInput*>(m_chat->findByName("input_text")))
            field->setText(m_carriedInput);
        m_carriedInput.clear();
    }
    return std::make_unique<ChatScreenHandle>(m_chat, m_bottomLayer);
}

// The cast is unchecked: the screen must be one that createChatScreen returned, as another kind of
// ChatScreen would be undefined behaviour. Without a chat controller the chat stays unattached.
void WindowViews::attachFlow(ChatScreen& screen, ChatFlow& flow) {
    auto* handle = static_cast<ChatScreenHandle*>(&screen);
    if (m_root && m_root->chatController()) handle->chat()->attach(flow, *m_root->chatController());
}

void WindowViews::showStartScreen(std::function<void()> done) {
    VelnaStart::Hooks hooks;
    App* root = m_root;
    hooks.isSoundActive = [root] { return root && root->isSoundActive(); };
    // Counts the game as stopped while there is no run or no chat controller yet, not only when
    // the controller says so.
    hooks.gameStopped = [root] { return !root || !root->chatController() || root->chatController()->gameStopped(); };
    hooks.finished = [this, done] {
        auto finished = done;  // this closure goes with the screen
        // The screen calls this hook from its own code, so it is removed on the next frame.
        // Setting m_start to null right after keeps the pending introduction from reaching it.
        if (m_start) removeLater(m_middleLayer, m_start);
        m_start = nullptr;
        if (finished) finished();
    };
    m_start = m_middleLayer->addChild(std::make_unique<VelnaStart>(*m_app, m_views, hooks));
    // The introduction comes a second after the screen.
    if (m_views.juggler)
        m_overlayTimers.push_back(m_views.juggler->delayedCall(1.0, [this] {
            // The screen may have finished within that second, which leaves m_start null.
            if (m_start) m_start->showText();
        }));
}

// Writes the two texts into the top layer, above the other layers, in a box of 90 % of the stage
// width with 5 % free on either side: 576 wide from 32 on a stage of 640. The line breaks between
// the texts work because the constructor made labels read HTML.
void WindowViews::showFatalError(const std::string& message, const std::string& advice) {
    engine::text::TextFormat format;
    format.font = "Lato-Regular";
    format.size = static_cast<float>(28 * m_app->config->stageScaleY);
    format.color = 0xF4F6FA;
    format.wordWrap = true;
    format.width = static_cast<float>(m_app->config->stageWidth * 0.9);
    auto label = std::make_unique<engine::ui::Label>(message + "<br><br>" + advice, format);
    label->setX(static_cast<float>(m_app->config->stageWidth * 0.05));
    label->setY(static_cast<float>(m_app->config->stageHeight * 0.3));
    label->setName("fatal_error");
    m_topLayer->addChild(std::move(label));
}

// Fades the whole root, and with it every layer, replacing a fade that is still running. With no
// juggler or no duration the alpha is set at once, the delay is ignored and done runs before this
// returns, so callers must be ready for a call from inside their own.
void WindowViews::fadeRoot(double alpha, double seconds, double delay, std::function<void()> done) {
    m_fade.cancel();
    if (!m_views.juggler || seconds <= 0) {
        m_rootView->setAlpha(static_cast<float>(alpha));
        if (done) done();
        return;
    }
    // The starting alpha and the callback are kept next to the target so that restartFade can run
    // the same fade again. The callback is shared because each start of the tween needs it.
    m_fadeStarted = {m_rootView->alpha(), static_cast<float>(alpha), seconds, delay,
                     std::make_shared<std::function<void()>>(std::move(done))};
    startFade();
}

void WindowViews::startFade() {
    engine::anim::TweenProps props;
    props.alpha = m_fadeStarted.alpha;
    props.delay = m_fadeStarted.delay;
    props.onComplete = [done = m_fadeStarted.done] {
        // Two checks, because the shared pointer exists even when the caller passed no callback;
        // then the function inside it is empty.
        if (done && *done) (*done)();
    };
    m_fade = m_views.juggler->tween(*m_rootView, m_fadeStarted.seconds, props);
}

// Plays a running fade again from its beginning, delay included: one from 1 to 0 over 2 seconds
// that is half done jumps back to 1 and takes the full 2 seconds again. Returns false and changes
// nothing when no fade is running.
bool WindowViews::restartFade() {
    if (!m_fade.active() || !m_views.juggler) return false;
    m_fade.cancel();
    m_rootView->setAlpha(m_fadeStarted.from);
    startFade();
    return true;
}

double WindowViews::rootAlpha() const { return m_rootView->alpha(); }

void WindowViews::setHeaderOnline(bool online) {
    if (m_header) m_header->setOnline(online);
}

void WindowViews::setHeaderBattery(const std::string& level) {
    if (m_header && m_header->battery()) m_header->battery()->setBatteryState(level);
}

void WindowViews::showPopup(const std::string& text, const std::string& title, const std::string& mode,
                            std::function<void(bool)> answer) {
    if (m_popup) m_popup->show(text, title, mode, std::move(answer));
}

// The screen is built on the first call of a run and reused after that; each call hands it a new
// callback for its closing.
void WindowViews::showGameOverScreen(std::function<void()> closed) {
    if (!m_gameOver) m_gameOver = m_middleLayer->addChild(std::make_unique<GameOverScreen>(*m_app, m_views));
    m_gameOver->show(std::move(closed));
}

// Shows a text over the chat and calls done when the overlay reports its end. What happens to the
// overlay depends on the node's direct children: with a chat type among them it stays up,
// otherwise it gives way to the header and the chat.
void WindowViews::showFadeText(NodeRecord& node, std::function<void()> done) {
    std::string text = m_app->langModel ? m_app->langModel->getLang(node.nodePayload.value("text_id", nlohmann::json(""))) : "";
    // A switch of chat type after the text reloads the screens behind the dark backdrop, which holds
    // until then; any other node goes on in this chat, which comes back as the backdrop fades out.
    bool switchFollows = false;
    if (m_app->nodesModel)
        for (int64_t id : story::childrenOf(node.nodePayload))
            if (auto* next = m_app->nodesModel->getNodeById(id); next && next->type == "chattype") switchFollows = true;
    auto* layer = m_middleLayer;
    // The callback below needs the overlay's address, which is known only once the overlay has
    // been built and added. This shared slot is filled after that; until then it holds null, which
    // the callback checks for.
    auto self = std::make_shared<FadeText*>(nullptr);
    auto textShown = [this] {
        // Once the text is fully shown the header and the chat stand hidden behind it.
        if (m_header) m_header->setAlpha(0);
        if (m_chat) m_chat->setAlpha(0);
    };
    auto fade = std::make_unique<FadeText>(*m_app, m_views, text, textShown, [this, layer, self, done, switchFollows] {
        auto finished = done;  // this closure goes with the overlay
        if (!switchFollows && *self) {
            FadeText* overlay = *self;
            if (m_views.juggler) {
                engine::anim::TweenProps out;
                out.alpha = 0.f;
                out.onComplete = [this, layer, overlay] { removeLater(layer, overlay); };
                // The two fades run side by side over the same time: the overlay goes out while
                // the header and the chat, hidden since the text was fully shown, come back in.
                // Their handles join the overlay timers so that runEnded drops them before it
                // destroys the views.
                m_overlayTimers.push_back(m_views.juggler->tween(*overlay, kFadeTextBackSeconds, out));
                for (engine::display::DisplayObject* back : {static_cast<engine::display::DisplayObject*>(m_header),
                                                             static_cast<engine::display::DisplayObject*>(m_chat)}) {
                    // Either view can be absent, and a null pointer stays null through the cast.
                    if (!back) continue;
                    engine::anim::TweenProps in;
                    in.alpha = 1.f;
                    m_overlayTimers.push_back(m_views.juggler->tween(*back, kFadeTextBackSeconds, in));
                }
            } else {
                // Without a juggler nothing can fade, so the end state is set directly; otherwise
                // the header and the chat would stay at alpha 0.
                removeLater(layer, overlay);
                if (m_header) m_header->setAlpha(1);
                if (m_chat) m_chat->setAlpha(1);
            }
        }
        // Called as the fades begin, not when they end, so the story goes on while the chat is
        // still coming back.
        if (finished) finished();
    });
    *self = layer->addChild(std::move(fade));
}

double WindowViews::headerAlpha() const { return m_header ? m_header->alpha() : 1; }

void WindowViews::askPushPermissions() {
    if (m_root) m_root->askPushPermissions();
}

void WindowViews::activateChatType() {
    if (m_root) m_root->activateChatType();
}

// The track's name is ignored here: the music object was given a callback in runStarted that reads
// "bgsound" from the settings model, and only the two fade times are passed on.
void WindowViews::switchMusic(const std::string&, double fadein, double fadeout) {
    if (m_music) m_music->switchSound(fadein, fadeout);
}

void WindowViews::playChatSound(NodeRecord& node) {
    if (m_sounds) m_sounds->playChatSound(node);
}

void WindowViews::fadeChatSounds(const nlohmann::json& payload) {
    if (m_sounds) m_sounds->fadeoutChatSounds(payload);
}

void WindowViews::removeChatSounds() {
    if (m_sounds) m_sounds->removeAllSounds();
}

// The wait's countdown belongs to the main menu; before the menu exists nothing waits.
void WindowViews::setBusyCountdown(int64_t endTime) {
    if (m_menu) m_menu->setBusyCountdown(endTime);
}

void WindowViews::removeBusyCountdown() {
    if (m_menu) m_menu->removeBusyCountdown();
}

// Gives -1 while there is no menu; the chat asks for the same value through its busyCountdown
// hook.
int64_t WindowViews::getBusyCountdown() const { return m_menu ? m_menu->getBusyCountdown() : -1; }

// Builds the shop the first time a run needs it and shows the same one again later. Its hooks keep
// the App of that moment, which is enough because runEnded drops the shop together with its run.
void WindowViews::showCurrencyShop() {
    if (!m_shop) {
        CurrencyShop::Hooks hooks;
        App* root = m_root;
        hooks.isSoundActive = [root] { return root && root->isSoundActive(); };
        hooks.openShare = [this] { openShare(); };
        hooks.canShare = [this] { return shareService().isSupported(); };
        hooks.gotoStore = [root] {
            if (root) root->gotoStore();
        };
        hooks.redirectToAnnecy = [this] {
            if (m_app->annecyModel) m_app->annecyModel->redirectToAnnecy();
        };
        hooks.openUrl = [root](const std::string& url) {
            if (root) root->openUrl(url);
        };
        hooks.removeCurrencyShop = [this] { removeCurrencyShop(); };
        m_shop = m_middleLayer->addChild(std::make_unique<CurrencyShop>(*m_app, m_views, hooks));
    }
    m_shop->show();
}

void WindowViews::toggleCurrencyShop() {
    if (m_shop && m_shop->visible())
        m_shop->hide();
    else
        showCurrencyShop();
}

// Hides the shop without destroying it. The shop calls this through its own hooks, also by way of
// openShare, so freeing it here would pull it away under running code; the next showCurrencyShop
// shows it again.
void WindowViews::removeCurrencyShop() {
    if (m_shop) m_shop->hideNow();
}

void WindowViews::showPhoneCall() {
    // A new call overlay replaces the one before.
    if (m_call) m_middleLayer->removeChild(m_call);
    PhoneCall::Hooks hooks;
    hooks.callStarted = [this] {
        if (m_header) m_header->checkPhonecall();
    };
    // The call is added before it is shown because views build their display children when they
    // join the stage. The pointer stays set after the call until another one replaces it or the
    // run ends.
    m_call = m_middleLayer->addChild(std::make_unique<PhoneCall>(*m_app, m_views, hooks));
    m_call->show();
}

// Made on first use and shared by the shop's canShare question and by openShare. It is not tied to
// a run, so its callback looks up m_root when a share finishes instead of keeping the App.
FbUtil& WindowViews::shareService() {
    // The desktop has no share dialog: the service reports itself unsupported.
    if (!m_share) m_share = std::make_unique<FbUtil>(nullptr, [this](bool ok) {
        if (m_root) m_root->fbShareFinished(ok);
    });
    return *m_share;
}

// Without a language model the link, title and description are passed as empty texts. The shop is
// hidden whatever comes of the share.
void WindowViews::openShare() {
    shareService().shareLink(m_app->langModel ? m_app->langModel->getLang("fb_link") : "",
                       m_app->langModel ? m_app->langModel->getLang("fb_title") : "",
                       m_app->langModel ? m_app->langModel->getLang("fb_desc") : "");
    removeCurrencyShop();
}

// No member keeps the viewer: the top layer owns it, so runEnded takes it away if it is still
// open.
void WindowViews::showFullscreenPicture(const nlohmann::json& data, double cx, double cy, double w, double h) {
    auto viewer = std::make_unique<PictureShow>(*m_app, m_views, data, static_cast<float>(cx), static_cast<float>(cy),
                                                static_cast<float>(w), static_cast<float>(h));
    // The viewer removes itself when it is closed.
    m_topLayer->addChild(std::move(viewer));
}

bool WindowViews::appActive() const { return m_app->appActive; }

// Follows the app to the background and back. The call overlay hears of both changes, before the
// music and chat sounds do. Both sound objects are started without a look at the player's
// settings, since each was constructed with a callback that asks for them.
void WindowViews::setActive(bool active) {
    if (m_call) m_call->setActive(active);
    if (active) {
        if (m_music) m_music->startMusic();
        if (m_sounds) m_sounds->startChatSounds();
        // Back in the app the player sees the chat's newest entries.
        if (m_chat) m_chat->scrollToEnd(0, true);
    } else {
        if (m_music) m_music->pauseMusic();
        if (m_sounds) m_sounds->pauseChatSounds();
    }
}

// An overlay that reports its own end is still running its code when it does: it is hidden at once
// and leaves the stage on the next frame, not under its own feet.
void WindowViews::removeLater(engine::display::Container* layer, engine::display::DisplayObject* object) {
    // Hidden and closed to touch at once, so the player cannot act on it again in the frame before
    // it is removed.
    object->setVisible(false);
    object->setTouchable(false);
    if (!m_views.juggler) return;  // stays hidden until the run's views go
    // Something else may destroy the object before the timer fires, as runEnded does. The token
    // tells whether it still exists, so the plain pointer is used only while it is valid. The
    // layer needs no such check, since it stays under the root between runs.
    auto life = object->lifetime();
    m_overlayTimers.push_back(m_views.juggler->delayedCall(0, [layer, object, life] {
        if (!life.expired()) layer->removeChild(object);
    }));
}

// Stays silent outside a run, because the sound setting is asked of the App.
void WindowViews::playInterfaceSound(const std::string& name) {
    if (m_root && m_root->isSoundActive() && m_views.assets) m_views.assets->playSound(name);
}

}  // namespace velna
