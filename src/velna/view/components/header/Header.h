// The bar across the top of the chat screen: the chat partner's avatar and name, the online line, the
// battery, the Duviduzo balance, the phone-call button while a recorded call waits, and the menu
// button. It holds no story logic: the controller and the chat view set the online line and the
// battery, the settings model says when the balance may show, the phone-call model when a call waits.
//
// The root builds one into its middle layer with every chat build. The header builds its parts when
// it joins the display and owns them; leaving the display drops them and its listeners. What the taps
// open (picture viewer, currency shop, call overlay, main menu) belongs to the root: the header calls
// the actions it was given.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/core/Signal.h"
#include "engine/display/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"
#include "velna/view/components/header/Avatar.h"
#include "velna/view/components/header/Currency.h"
#include "velna/view/components/header/MenuButton.h"
#include "velna/view/components/header/VelnaBattery.h"
#include "velna/view/components/header/VelnaBusy.h"

namespace velna {

class Header : public MainView {
  public:
    static constexpr double kBlinkSeconds = 0.7;
    static constexpr int kBlinkPasses = 6;

    struct Actions {
        // The chat controller's full-screen picture: picture description, start point, start size.
        std::function<void(const nlohmann::json& picture, double x, double y, double width, double height)>
            showFullscreenPicture;
        std::function<void()> toggleCurrencyShop;
        std::function<void()> showPhoneCall;
        std::function<void()> toggleMainMenu;
        std::function<bool()> soundActive;
    };

    // statusBarHeight: ApplicationUtil::statusBarHeight() (0 on the desktop).
    Header(AppContext& app, ViewServices& views, Actions actions, double statusBarHeight = 0);
    ~Header() override;

    void setTitle(const std::string& title);
    // The online line as the controller switches it: "benutzer_online" or, busy, "user_offline".
    void setOnline(bool online);
    // Shows the balance display once the settings model has taken over a server answer.
    void checkCurrencyShow();
    // Shows the phone-call button, blinking while the call was not opened yet, when a call waits in the
    // default chat type; otherwise leaves the button as it is.
    void checkPhonecall();

    // Total height (the background's), below which the chat list and the main menu place themselves.
    float headerHeight() const { return m_height; }
    bool defaultChatType() const { return m_defaultType; }

    // The parts; null while the header is not on the display.
    VelnaBusy* busy() const { return m_busy; }
    VelnaBattery* battery() const { return m_battery; }
    Currency* currency() const { return m_currency; }
    engine::ui::Button* phonecallButton() const { return m_phonecall; }
    MenuButton* menuButton() const { return m_menu; }
    Avatar* avatar() const { return m_avatar; }
    engine::ui::Label* title() const { return m_title; }

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void build();
    void layoutRight();
    void placeBattery();

    Actions m_actions;
    double m_statusBarHeight;
    bool m_defaultType = false;
    std::optional<std::string> m_titleText;  // set by setTitle; else the chat type's name
    float m_height = 0;

    engine::display::Picture* m_background = nullptr;
    engine::display::Container* m_row = nullptr;
    Avatar* m_avatar = nullptr;
    engine::ui::Label* m_title = nullptr;
    VelnaBusy* m_busy = nullptr;
    VelnaBattery* m_battery = nullptr;
    Currency* m_currency = nullptr;
    engine::ui::Button* m_phonecall = nullptr;
    MenuButton* m_menu = nullptr;

    engine::anim::AnimHandle m_blink;
    engine::core::Connection m_phonecallTap, m_answers, m_calls;
};

}  // namespace velna
