/*
 * Takes up room in the stack without being seen: show changes only the status, while hide also
 * clears alpha and visibility. Size is held in fields, so bounds are right before the picture
 * exists.
 */
#include "velna/view/components/chat/EmptySpace.h"

namespace velna {

EmptySpace::EmptySpace(AppContext& app, ViewServices& views, float width, float height)
    : ChatListEntry(app, views), m_width(width), m_height(height) {
    setName("emptyspace");
    setTouchable(false);
}

void EmptySpace::onAddedToStage() {
    if (!m_picture) {
        m_picture = addNew<engine::display::Picture>(texture("bg"));
        m_picture->setWidth(m_width);
        m_picture->setHeight(m_height);
    }
    hide();
}

void EmptySpace::show() {
    m_status = STATUS_SHOWN;
}

void EmptySpace::hide() {
    m_status = STATUS_HIDDEN;
    setAlpha(0);
    setVisible(false);
}

void EmptySpace::setSpaceHeight(float height) {
    // An unchanged height returns early and so raises no geometry change.
    if (height == m_height) return;
    m_height = height;
    if (m_picture) m_picture->setHeight(height);
    // The list measures its content by this box: tell it the spacer changed.
    geometryChanged();
}

}  // namespace velna
