// A link row of the main menu: the whole row is one transparent button with its label on the left.
// The menu decides what a tap opens. The row owns its label.
#pragma once

#include <string>

#include "engine/ui/Button.h"

namespace velna {

class MainmenuLinkRow : public engine::ui::Button {
  public:
    static constexpr float kWidth = 338;
    static constexpr float kHeight = 58;
    static constexpr float kLabelX = 25;
    static constexpr float kLabelSize = 24;

    MainmenuLinkRow(const std::string& name, const std::string& label, uint32_t color);
};

}  // namespace velna
