// Layout and selection look of a settings row of the main menu.
#include "velna/view/components/header/menu/MainmenuSwitchRow.h"

#include <algorithm>
#include <cmath>

namespace velna {

namespace {
constexpr const char* kFont = "Lato-Light";
}

// Lays the row out from the right: the second button keeps the right margin, the first stands left
// of it, and the label gets the room that remains.
MainmenuSwitchRow::MainmenuSwitchRow(const std::string& name, const std::string& label,
                                     const std::string& firstLabel, const std::string& secondLabel,
                                     const std::string& firstName, const std::string& secondName,
                                     const Style& style)
    : m_style(style) {
    setName(name);
    auto* text = addNew<engine::ui::Label>(
        label, engine::text::TextFormat{.font = kFont, .size = kLabelSize, .color = style.labelColor});
    text->setName(name + "_label");
    text->setTouchable(false);
    const float secondX = kWidth - kRightMargin - kButtonWidth;
    // A long label ("Notifications") gets a slightly smaller size, and then a second line, rather than
    // running under the buttons or shrinking far below the other rows' labels.
    const float room = secondX - 2 * kButtonGap - kButtonWidth - kLabelX;
    // The test for w > 0 protects the division below in case room is negative and the label empty.
    if (float w = text->measureOneLine(); w > room && w > 0) {
        const float least = kLabelSize * kLeastLabelShare;
        // A label 1.25 times as wide as the room is set at 80% of its size, rounded down, but not
        // below the least share.
        text->setFontSize(std::max(least, std::floor(kLabelSize * room / w)));
        // Measured again, because the lower limit may have kept the size too large for one line.
        if (text->measureOneLine() > room) {
            text->setLineSpacing(-4);
            text->setBoxWidth(room);
            text->setWordWrap(true);
        }
    }
    // Centred only now, since the new size or a second line changes the label's height.
    text->setPosition(kLabelX, std::round((kHeight - text->height()) / 2));
    m_first = makeButton(name + "_" + firstName, firstLabel, secondX - kButtonGap - kButtonWidth);
    m_second = makeButton(name + "_" + secondName, secondLabel, secondX);
    // Gives both buttons a consistent state and colour until the menu applies the stored setting.
    setSelectedFirst(true);
}

engine::ui::ToggleButton* MainmenuSwitchRow::makeButton(const std::string& name, const std::string& label,
                                                        float x) {
    auto* b = addNew<engine::ui::ToggleButton>(m_style.off, m_style.on);
    // A tap must not flip the button by itself: the selection changes only through
    // setSelectedFirst, so a choice that was not stored does not show.
    b->setToggleOnTrigger(false);
    b->setName(name);
    b->setSize(kButtonWidth, kHeight);
    b->setPosition(x, 0);
    b->setLabel(label, engine::text::TextFormat{.font = kFont,
                                                .size = kButtonLabelSize,
                                                .color = m_style.inactiveColor,
                                                .align = engine::text::Align::Center});
    return b;
}

// Sets both buttons together, so exactly one is selected. The label colour is not part of the
// skins and has to follow by hand.
void MainmenuSwitchRow::setSelectedFirst(bool first) {
    m_first->setSelected(first);
    m_second->setSelected(!first);
    for (auto* b : {m_first, m_second}) {
        if (b->label()) b->label()->setColor(b->isSelected() ? m_style.activeColor : m_style.inactiveColor);
    }
}

}  // namespace velna
