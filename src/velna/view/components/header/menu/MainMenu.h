// The main menu: the panel that drops down from the header's menu button with the player's settings
// (sound, language, push messages), three web links and, while it is open, the cross-promotion strip at
// the bottom of the screen. It also owns the countdown of the heroine's current wait, which the chat
// controller starts and removes and which prices a skip and words the busy text.
//
// One menu per run, built into the middle layer at the origin right after the header; it starts
// hidden. It owns its display children, animations and countdown; everything outside the views
// (sounds, music, the reload, the popup, the browser) is reached through the hooks the root passes in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/ui/Button.h"
#include "velna/utils/countdown/CountdownTimer.h"
#include "velna/view/MainView.h"

namespace velna {

class MainmenuShare;
class MainmenuSwitchRow;
class MainmenuLinkRow;

class MainMenu : public MainView {
  public:
    enum class State { Hidden, Opening, Open, Closing };

    // Where the header's menu button is, in stage pixels.
    struct Anchor {
        float menuButtonCenterX = 0;
        float headerHeight = 0;
    };

    struct Hooks {
        // True when interface sounds may play (App::isSoundActive).
        std::function<bool()> isSoundActive;
        // Plays an interface sound by name; unset: through the asset store.
        std::function<void(const std::string&)> playSound;
        std::function<void()> startChatSounds, pauseChatSounds, startMusic, stopMusic;
        // Rebuilds the whole app (App::reload); the menu is destroyed inside the call.
        std::function<void()> reload;
        // The popup dialog: text, title, mode ("choice"), answer (true for yes).
        std::function<void(const std::string&, const std::string&, const std::string&,
                           std::function<void(bool)>)>
            showPopup;
        // Stores the player's answer on push messages (App::savePushPermission).
        std::function<void(bool)> savePushPermission;
        // Opens a web address in the browser.
        std::function<void(const std::string&)> openUrl;
        // The header's menu button; unset: where the header's layout puts it.
        std::function<Anchor()> anchor;
    };

    static constexpr float kPanelWidth = 338;
    static constexpr float kPanelHeight = 484;
    static constexpr float kPanelLift = 41;
    static constexpr float kDimAlpha = 0.8f;
    static constexpr double kFadeSeconds = 0.2;
    static constexpr double kPanelCloseSeconds = 0.3;
    static constexpr double kStripFadeSeconds = 0.3;
    static constexpr double kStripDelaySeconds = 0.2;

    MainMenu(AppContext& app, ViewServices& views, Hooks hooks);
    ~MainMenu() override;

    // Opens the menu when it is hidden, else closes it (also while it is closing).
    void toggle();
    State state() const { return m_state; }

    // Starts the wait countdown to endTimeMs, replacing one that runs.
    void setBusyCountdown(int64_t endTimeMs);
    // Milliseconds left as of the countdown's last step, or -1 when none runs.
    int64_t getBusyCountdown() const;
    void removeBusyCountdown();
    const CountdownTimer* busyCountdown() const { return m_countdown.get(); }

    // Makes the three pairs show what the settings hold.
    void refreshSelection();

    // The addresses of the link rows for a language ("news", "games", "support").
    static std::string linkAddress(const nlohmann::json& webLinks, const std::string& row,
                                   const std::string& language);

    MainmenuShare* share() const { return m_share; }
    void dispose() override;

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void build();
    void open();
    void close();
    void placePanel();
    Anchor anchor() const;
    void click();
    void setSound(bool on);
    void setLanguage(const std::string& language);
    void setPush(bool on);
    void openLink(const std::string& row);
    std::string setting(const std::string& name) const;

    Hooks m_hooks;
    State m_state = State::Hidden;
    bool m_built = false;

    engine::ui::Button* m_dim = nullptr;
    MainmenuShare* m_share = nullptr;
    engine::display::Container* m_panel = nullptr;
    MainmenuSwitchRow* m_sound = nullptr;
    MainmenuSwitchRow* m_language = nullptr;
    MainmenuSwitchRow* m_push = nullptr;

    engine::anim::AnimHandle m_dimTween, m_panelTween, m_stripTween;
    std::vector<engine::core::Connection> m_taps;

    std::unique_ptr<CountdownTimer> m_countdown;
    engine::core::Connection m_countdownEnd;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
