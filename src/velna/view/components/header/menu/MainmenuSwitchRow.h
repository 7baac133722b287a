// One settings row of the main menu: a label on the left and a pair of buttons on the right of which
// exactly one shows as selected. The buttons never select themselves: the menu decides the selection
// from the settings after every tap, so the row only reports which button was tapped.
//
// The row owns its label and its two buttons; the menu owns the row.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/Container.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace velna {

class MainmenuSwitchRow : public engine::display::Container {
  public:
    struct Style {
        std::shared_ptr<engine::display::Texture> off, on;  // "mainmenu_btn_off", "mainmenu_btn_on"
        uint32_t labelColor = 0xFFFFFF;                     // menu_text
        uint32_t activeColor = 0x000000;                    // menu_button_active
        uint32_t inactiveColor = 0xFFFFFF;                  // menu_button_inactive
    };

    static constexpr float kWidth = 338;
    static constexpr float kHeight = 46;
    // Wide enough for "Deu", "Eng", "On" and "Off" with room around them; the label gets the rest.
    static constexpr float kButtonWidth = 76;
    // A label is drawn at no less than this share of its size (then it takes two lines).
    static constexpr float kLeastLabelShare = 0.85f;
    static constexpr float kButtonGap = 6;
    static constexpr float kRightMargin = 20;
    static constexpr float kLabelX = 25;
    static constexpr float kLabelSize = 24;
    static constexpr float kButtonLabelSize = 22;

    // name prefixes the buttons' names: name + "_" + firstName / secondName.
    MainmenuSwitchRow(const std::string& name, const std::string& label, const std::string& firstLabel,
                      const std::string& secondLabel, const std::string& firstName,
                      const std::string& secondName, const Style& style);

    void setSelectedFirst(bool first);
    bool firstSelected() const { return m_first->isSelected(); }

    engine::core::Signal<>& firstTapped() { return m_first->triggered(); }
    engine::core::Signal<>& secondTapped() { return m_second->triggered(); }
    engine::ui::ToggleButton& first() { return *m_first; }
    engine::ui::ToggleButton& second() { return *m_second; }

  private:
    engine::ui::ToggleButton* makeButton(const std::string& name, const std::string& label, float x);

    Style m_style;
    engine::ui::ToggleButton* m_first = nullptr;
    engine::ui::ToggleButton* m_second = nullptr;
};

}  // namespace velna
