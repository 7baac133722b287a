// Layout of a link row of the main menu.
#include "velna/view/components/header/menu/MainmenuLinkRow.h"

#include "engine/ui/Label.h"

namespace velna {

MainmenuLinkRow::MainmenuLinkRow(const std::string& name, const std::string& label, uint32_t color) {
    setName(name);
    setSize(kWidth, kHeight);
    auto* text = addNew<engine::ui::Label>(
        label, engine::text::TextFormat{.font = "Lato-Light", .size = kLabelSize, .color = color});
    text->setName(name + "_label");
    text->setPosition(kLabelX, (kHeight - text->height()) / 2);
    text->setTouchable(false);
}

}  // namespace velna
