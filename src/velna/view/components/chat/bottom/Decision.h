// One answer option of a decision list: a bubble with the option's text, a pointer below it in the
// heroine's own chat, and a tap that raises "DecisionSelected" with its node. The list that holds it
// decides its width, height and whether it reacts.
//
// Owned by its DecisionList; it does not own its node (the node model does).
#pragma once

#include <string>

#include "velna/model/NodeRecord.h"
#include "velna/view/components/chat/bottom/OptionBubble.h"

namespace engine::display {
class Picture;
}  // namespace engine::display

namespace velna {

class Decision : public OptionBubble {
public:
    static constexpr const char* EVENT_SELECTED = "DecisionSelected";

    // node: the option; width in screen pixels; background: the bubble's texture name.
    Decision(AppContext& app, ViewServices& views, NodeRecord& node, float width, std::string background);
    ~Decision() override;

    NodeRecord& node() const { return m_node; }
    // Also moves the pointer to the new bottom edge.
    void setBubbleHeight(float height) override;

    // Raised by a tap while active ("DecisionSelected").
    engine::core::Signal<NodeRecord&>& selected() { return m_selected; }

protected:
    void build() override;

private:
    NodeRecord& m_node;
    engine::display::Picture* m_pointer = nullptr;
    engine::core::Connection m_tap;
    engine::core::Signal<NodeRecord&> m_selected;
};

}  // namespace velna
