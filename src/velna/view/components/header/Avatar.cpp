/*
 * Builds the avatar picture and, only when a tap handler is given, lays a button of the same size
 * over it that hands this avatar to the handler.
 */
#include "velna/view/components/header/Avatar.h"

namespace velna {

Avatar::Avatar(AppContext& app, ViewServices& views, float scale, std::function<void(Avatar&)> tapped)
    : MainView(app, views) {
    setName("header_avatar");
    auto* picture = addNew<engine::display::Picture>(texture("header_avatar"));
    picture->setName("header_avatar_picture");
    picture->setWidth(95 * scale);
    picture->setHeight(95 * scale);
    // m_button stays null here, which is what tappable() reports.
    if (!tapped) return;
    m_button = addNew<engine::ui::Button>();
    m_button->setName("header_avatar_button");
    m_button->setSize(95 * scale, 95 * scale);
    m_tap = m_button->triggered().connect([this, tapped = std::move(tapped)] { tapped(*this); });
}

}  // namespace velna
