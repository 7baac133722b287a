// The answer option's text, pointer and tap; see Decision.h.
#include "velna/view/components/chat/bottom/Decision.h"

#include "engine/display/Picture.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/StoryValue.h"

namespace velna {

// The node is kept by reference, so it must outlive this option.
Decision::Decision(AppContext& app, ViewServices& views, NodeRecord& node, float width, std::string background)
    : OptionBubble(app, views, width, std::move(background)), m_node(node) {}

Decision::~Decision() = default;

void Decision::build() {
    // The base build comes first: it makes the label, without which setBubbleText returns without
    // doing anything.
    OptionBubble::build();
    // The pointer belongs to the heroine's own chat only.
    auto* type = app.chatTypesModel ? app.chatTypesModel->getActiveType() : nullptr;
    if (type && type->default_type == 1) {
        m_pointer = addNew<engine::display::Picture>(texture("decision_pfeil"));
        m_pointer->setName("decision_pfeil");
        if (auto t = m_pointer->texture(); t && t->width() > 0 && t->height() > 0) {
            m_pointer->setScaleX(sx(21) / t->width());
            m_pointer->setScaleY(sy(37) / t->height());
        }
        m_pointer->setTouchable(false);
    }
    m_tap = tapped().connect([this] { m_selected.emit(m_node); });
    // Set last, because the text sets the height through the virtual setBubbleHeight, which also
    // places the pointer made above.
    setBubbleText(transl(story::payloadText(m_node.nodePayload, "text_id")));
}

void Decision::setBubbleHeight(float height) {
    OptionBubble::setBubbleHeight(height);
    // Half the pointer hangs below the bubble: with a height of 121 and a 37-pixel pointer its top
    // is at 102.5, so it ends at 139.5.
    if (m_pointer) m_pointer->setPosition((bubbleWidth() - sx(21)) / 2, bubbleHeight() - sy(37) / 2);
}

}  // namespace velna
