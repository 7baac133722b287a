// The main menu's panel, its animations, what its rows do, and the wait countdown.
#include "velna/view/components/header/menu/MainMenu.h"

#include "engine/assets/AssetManager.h"
#include "engine/display/Picture.h"
#include "engine/ui/Label.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/view/components/header/menu/MainmenuLinkRow.h"
#include "velna/view/components/header/menu/MainmenuShare.h"
#include "velna/view/components/header/menu/MainmenuShareButton.h"
#include "velna/view/components/header/menu/MainmenuSwitchRow.h"

namespace velna {

namespace {

// Design positions inside the 338 x 484 panel (the title rule of the picture sits at y 70).
constexpr float kTitleX = 25, kTitleY = 22, kTitleSize = 28;
constexpr float kCloseWidth = 110, kCloseHeight = 81;
// Rows start at y 90, 152 and 214 for the switches and at 285, 345 and 405 for the links. The last
// link row is 58 high and ends at 463, inside the 484 high panel.
constexpr float kFirstSwitchY = 90, kSwitchStep = 62;
constexpr float kFirstLinkY = 285, kLinkStep = 60;
// The header's layout, for a menu built without the header's own measurements.
constexpr float kHeaderDesignHeight = 116, kMenuButtonSize = 60, kMenuButtonRight = 15;

}  // namespace

MainMenu::MainMenu(AppContext& app, ViewServices& views, Hooks hooks)
    : MainView(app, views), m_hooks(std::move(hooks)) {
    setName("mainmenu");
    setVisible(false);
}

// Destroying the menu also drops m_alive, so the weak pointer held by an open push popup expires
// and its answer leaves the menu alone.
MainMenu::~MainMenu() {
    *m_alive = false;
    removeBusyCountdown();
}

void MainMenu::onAddedToStage() {
    build();
}

void MainMenu::onRemovedFromStage() {
    // Leaving the stage ends the run of this menu: no animation or countdown may outlive it.
    m_dimTween = {};
    m_panelTween = {};
    m_stripTween = {};
    removeBusyCountdown();
    setVisible(false);
    // Set by hand, because the completion callback that normally ends a closing belongs to the
    // tween dropped above.
    m_state = State::Hidden;
}

void MainMenu::dispose() {
    removeBusyCountdown();
    if (m_share) m_share->dispose();
}

// Runs once; later calls return at once, so both entering the stage and opening may call it.
// Children are added from back to front: dimming layer, strip, panel. The strip and the panel
// therefore stay above the full-stage layer that closes the menu on a tap.
void MainMenu::build() {
    if (m_built) return;
    m_built = true;
    auto trans = texture("trans");
    m_dim = addNew<engine::ui::Button>(trans, trans);
    m_dim->setName("mainmenu_dim");
    m_taps.push_back(m_dim->triggered().connect([this] { toggle(); }));

    m_share = addNew<MainmenuShare>(app, views, m_hooks.openUrl);
    m_share->setAlpha(0);

    m_panel = addNew<engine::display::Container>();
    m_panel->setName("mainmenu_panel");
    // With the pivot on the right edge, the panel's x is that of the menu button's centre. The
    // panel hangs to the left of it and grows out of that edge when open scales it up.
    m_panel->setPivotX(kPanelWidth);
    auto* bg = m_panel->addNew<engine::display::Picture>(texture("mainmenu_bg"));
    bg->setName("mainmenu_bg");
    bg->setWidth(kPanelWidth);
    bg->setHeight(kPanelHeight);

    const uint32_t textColor = color("menu_text");
    auto* title = m_panel->addNew<engine::ui::Label>(
        transl("mainmenu_title") + ":",
        engine::text::TextFormat{.font = "Lato-Light", .size = kTitleSize, .color = textColor});
    title->setName("mainmenu_title");
    title->setPosition(kTitleX, kTitleY);
    title->setTouchable(false);

    MainmenuSwitchRow::Style style{texture("mainmenu_btn_off"), texture("mainmenu_btn_on"), textColor,
                                   color("menu_button_active", 0x000000), color("menu_button_inactive")};
    const std::string on = transl("ein"), off = transl("aus");
    float y = kFirstSwitchY;
    // The lambda holds y by reference and moves it on by 62 per call, so the order of the calls
    // below is the order of the rows.
    auto addSwitch = [&](const char* name, const std::string& label, const std::string& first,
                         const std::string& second, const char* firstName, const char* secondName) {
        auto* row =
            m_panel->addNew<MainmenuSwitchRow>(name, label, first, second, firstName, secondName, style);
        row->setPosition(0, y);
        y += kSwitchStep;
        return row;
    };
    m_sound = addSwitch("mainmenu_sound", transl("sound"), on, off, "on", "off");
    // The first button stands for "de" here, as refreshSelection expects; swapping the labels
    // alone would show the wrong language as selected.
    m_language = addSwitch("mainmenu_lang", transl("sprache"), "Deu", "Eng", "de", "en");
    m_push = addSwitch("mainmenu_push", transl("push"), on, off, "on", "off");
    m_taps.push_back(m_sound->firstTapped().connect([this] { setSound(true); }));
    m_taps.push_back(m_sound->secondTapped().connect([this] { setSound(false); }));
    m_taps.push_back(m_language->firstTapped().connect([this] { setLanguage("de"); }));
    m_taps.push_back(m_language->secondTapped().connect([this] { setLanguage("en"); }));
    m_taps.push_back(m_push->firstTapped().connect([this] { setPush(true); }));
    m_taps.push_back(m_push->secondTapped().connect([this] { setPush(false); }));

    y = kFirstLinkY;
    for (auto [row, key] :
         {std::pair{"news", "news zu velna"}, {"games", "weitere spiele"}, {"support", "support"}}) {
        auto* link = m_panel->addNew<MainmenuLinkRow>(std::string("mainmenu_") + row, transl(key), textColor);
        link->setPosition(0, y);
        y += kLinkStep;
        // The tap handler runs long after this loop has ended, so it captures its own copy of the
        // row's id.
        std::string which = row;
        m_taps.push_back(link->triggered().connect([this, which] { openLink(which); }));
    }

    // Last, so that it lies over the title row's right end.
    auto* closeButton = m_panel->addNew<engine::ui::Button>();
    closeButton->setName("mainmenu_close");
    closeButton->setSize(kCloseWidth, kCloseHeight);
    closeButton->setPosition(kPanelWidth - kCloseWidth, 0);
    m_taps.push_back(closeButton->triggered().connect([this] { toggle(); }));

    placePanel();
    refreshSelection();
}

// The hook's measurements win over the computed ones. Without the hook, a 640 wide stage at scale
// 1 gives 640 - 15 - 30 = 595 for the button's centre, and a header height of 116 plus the safe
// space.
MainMenu::Anchor MainMenu::anchor() const {
    if (m_hooks.anchor) return m_hooks.anchor();
    Anchor a;
    a.headerHeight = sy(kHeaderDesignHeight) + static_cast<float>(app.config->getSafeSpace());
    a.menuButtonCenterX =
        static_cast<float>(app.config->stageWidth) - sy(kMenuButtonRight) - sy(kMenuButtonSize / 2);
    return a;
}

void MainMenu::placePanel() {
    // The window may have been resized since the last opening.
    m_dim->setSize(static_cast<float>(app.config->stageWidth), static_cast<float>(app.config->stageHeight));
    Anchor a = anchor();
    // The lift makes the panel overlap the header: with a header of 116 at scale 1 its top lies at
    // 116 - 41 = 75.
    m_panel->setPosition(a.menuButtonCenterX, a.headerHeight - sy(kPanelLift));
    m_share->setPosition(0, static_cast<float>(app.config->stageHeight));
}

// Visibility decides, not m_state. The menu stays visible until the closing fade has ended, so a
// tap during that fade runs close again instead of reopening.
void MainMenu::toggle() {
    if (!visible())
        open();
    else
        close();
}

// Selection and position are refreshed on each opening, since settings and window size may have
// changed while the menu was hidden. All start values are set before the tweens are created,
// because close leaves the panel at full scale and a tween would otherwise have nothing to grow
// from.
void MainMenu::open() {
    build();
    refreshSelection();
    placePanel();
    setVisible(true);
    m_state = State::Opening;
    // Takes back what close did; without it the banners would ignore taps from the second opening
    // on.
    m_share->setTouchable(true);
    m_dim->setAlpha(0);
    m_panel->setScale(0);
    m_panel->setAlpha(0);
    m_share->setAlpha(0);
    auto& juggler = *views.juggler;
    m_dimTween = juggler.tween(*m_dim, kFadeSeconds, {.alpha = kDimAlpha});
    m_panelTween = juggler.tween(
        *m_panel, kFadeSeconds,
        {.alpha = 1.f, .scale = sy(1), .ease = engine::anim::Ease::EaseOut, .onComplete = [this] {
             // The state follows the panel alone and becomes Open after 0.2 s. The strip waits 0.2
             // s and fades for 0.3 s, so it is complete only at 0.5 s.
             m_state = State::Open;
         }});
    m_stripTween = juggler.tween(*m_share, kStripFadeSeconds, {.alpha = 1.f, .delay = kStripDelaySeconds});
}

// The new tweens replace the opening ones in the same handles, so a menu that is still opening can
// be closed midway.
void MainMenu::close() {
    m_state = State::Closing;
    // A banner fading out is no longer an offer: taps go to the dimming layer behind it.
    m_share->setTouchable(false);
    auto& juggler = *views.juggler;
    m_dimTween = juggler.tween(*m_dim, kFadeSeconds, {.alpha = 0.f});
    m_stripTween = juggler.tween(*m_share, kFadeSeconds, {.alpha = 0.f});
    // The panel's fade is the longest, 0.3 s against 0.2 s for the other two, so hiding the whole
    // menu at its end cuts neither of them short.
    m_panelTween = juggler.tween(*m_panel, kPanelCloseSeconds, {.alpha = 0.f, .onComplete = [this] {
                                                                    setVisible(false);
                                                                    m_state = State::Hidden;
                                                                }});
}

std::string MainMenu::setting(const std::string& name) const {
    return app.settingsModel ? app.settingsModel->getString(name) : std::string();
}

// Does nothing before build, when the rows are still null. A language other than "de" selects
// "Eng", and a push value other than "authorized", including an empty one, selects off.
void MainMenu::refreshSelection() {
    if (!m_built || !app.settingsModel) return;
    m_sound->setSelectedFirst(app.settingsModel->getInt("sound") == 1);
    m_language->setSelectedFirst(setting("language") == "de");
    m_push->setSelectedFirst(setting("push_auth") == "authorized");
}

// Without an isSoundActive hook the click stays silent. The playSound hook takes precedence over
// the asset store.
void MainMenu::click() {
    if (!m_hooks.isSoundActive || !m_hooks.isSoundActive()) return;
    if (m_hooks.playSound)
        m_hooks.playSound("click");
    else if (views.assets)
        views.assets->playSound("click");
}

// One switch drives both chat sounds and music. The click comes first, so it is judged by the
// sound state before the tap. Each setting is written before its hook runs, so a hook that reads
// it finds the new value; an unset hook is skipped.
void MainMenu::setSound(bool on) {
    click();
    if (app.settingsModel) app.settingsModel->setSetting("sound", on ? 1 : 0);
    if (auto& f = on ? m_hooks.startChatSounds : m_hooks.pauseChatSounds) f();
    if (app.settingsModel) app.settingsModel->setSetting("music", on ? 1 : 0);
    if (auto& f = on ? m_hooks.startMusic : m_hooks.stopMusic) f();
    refreshSelection();
}

void MainMenu::setLanguage(const std::string& language) {
    click();
    // Tapping the language already in use must not rebuild the app. The new value is stored before
    // the reload so that the rebuilt app can read it.
    if (app.settingsModel && setting("language") != language) {
        app.settingsModel->setSetting("language", language);
        if (m_hooks.reload) {
            // The reload drops this menu: nothing of it may be touched afterwards.
            auto reload = m_hooks.reload;
            // Called through a local copy, because m_hooks is destroyed with the menu while the
            // function is still running.
            reload();
            return;
        }
    }
    refreshSelection();
}

// Turning push off is stored at once, turning it on only asks. A player who is already authorized
// is not asked again.
void MainMenu::setPush(bool on) {
    click();
    if (!on) {
        if (app.settingsModel) app.settingsModel->setSetting("push_auth", "denied");
    } else if (setting("push_auth") != "authorized" && m_hooks.showPopup) {
        // The answer may come after a reload dropped this menu; it is stored all the same.
        auto save = m_hooks.savePushPermission;
        // The answer handler must store the result without touching the menu, so it gets the
        // context pointer and the save hook as copies. Only the refresh needs the menu, and it
        // runs only while the weak pointer can still be locked.
        AppContext* ctx = &app;
        std::weak_ptr<bool> alive = m_alive;
        m_hooks.showPopup(transl("push_popup_content"), transl("push_popup_title"), "choice",
                          [this, save, ctx, alive](bool yes) {
                              if (save)
                                  save(yes);
                              else if (ctx->settingsModel)
                                  ctx->settingsModel->setSetting("push_auth", yes ? "authorized" : "denied");
                              if (alive.lock()) refreshSelection();
                          });
    }
    // While the popup waits for its answer, this keeps the pair on the stored value, so "on"
    // lights up only after a yes has been saved.
    refreshSelection();
}

// A missing or non-text entry gives an empty address, which openLink ignores. Languages other than
// "de" use the international entries.
std::string MainMenu::linkAddress(const nlohmann::json& webLinks, const std::string& row,
                                  const std::string& language) {
    if (!webLinks.is_object()) return {};
    const bool de = language == "de";
    auto get = [&](const char* key) { return MainmenuShareButton::field(webLinks, key); };
    std::string site = get(de ? "site_de" : "site_int");
    if (row == "news") return site;
    if (row == "games") return get(de ? "games_de" : "games_int");
    if (row == "support") {
        if (site.empty()) return {};
        // A slash is added only when the site has none at its end, so both spellings lead to the
        // same contact address.
        if (site.back() != '/') site += '/';
        return site + (de ? "kontakt.php" : "contact.php");
    }
    return {};
}

void MainMenu::openLink(const std::string& row) {
    std::string address =
        linkAddress(app.config->settings().value("web_links", nlohmann::json()), row, setting("language"));
    if (!address.empty() && m_hooks.openUrl) m_hooks.openUrl(address);
}

// The old countdown goes first, so a call with an end in the past, or without a loop, leaves none
// running and getBusyCountdown returns -1.
void MainMenu::setBusyCountdown(int64_t endTimeMs) {
    removeBusyCountdown();
    if (!app.loop) return;
    auto timer = std::make_unique<CountdownTimer>(*app.loop, endTimeMs);
    // An end already past completes at the timer's first step, before anyone listens: no wait runs.
    if (!timer->running()) return;
    // The timer announces its end as the last thing it does, so dropping it from the listener is safe.
    m_countdownEnd = timer->addEventListener(CountdownEvent::COUNTDOWN_COMPLETE,
                                             [this](const nlohmann::json&) { removeBusyCountdown(); });
    m_countdown = std::move(timer);
}

int64_t MainMenu::getBusyCountdown() const {
    if (!m_countdown) return -1;
    return m_countdown->remaining().value_or(-1);
}

// May be called when no countdown exists. The listener is cut before the stop, so nothing the
// timer announces while stopping can lead back in here.
void MainMenu::removeBusyCountdown() {
    m_countdownEnd.disconnect();
    if (m_countdown) m_countdown->stop();
    m_countdown.reset();
}

}  // namespace velna
