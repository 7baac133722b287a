// One answer option of a decision list: a bubble with the option's text, a pointer below it in the
// heroine's own chat, and a tap that raises "DecisionSelected" with its node. The list that holds it
// decides its width, height and whether it reacts.
//
// Owned by its DecisionList; it does not own its node (the node model does).
#pragma once

#include <memory>
#include <string>

#include "engine/core/Signal.h"
#include "velna/model/NodeRecord.h"
#include "velna/view/MainView.h"

namespace engine::display {
class NineSlice;
class Picture;
}  // namespace engine::display
namespace engine::ui {
class Button;
class Label;
}  // namespace engine::ui

namespace velna {

class Decision : public MainView {
public:
    static constexpr const char* EVENT_SELECTED = "DecisionSelected";
    static constexpr float kBaseHeight = 121;

    // node: the option; width in screen pixels; background: the bubble's texture name.
    Decision(AppContext& app, ViewServices& views, NodeRecord& node, float width, std::string background);
    ~Decision() override;

    NodeRecord& node() const { return m_node; }
    const std::string& backgroundName() const { return m_background; }
    float bubbleWidth() const { return m_width; }
    float bubbleHeight() const { return m_height; }
    const std::string& text() const;

    // The option's text; the height grows to the text's height + 40 if that is taller.
    void setBubbleText(const std::string& text);
    // Sets the height, centres the text in it and moves the pointer to the new bottom edge.
    void setBubbleHeight(float height);
    void setActive(bool active);

    // Raised by a tap while active ("DecisionSelected").
    engine::core::Signal<NodeRecord&>& selected() { return m_selected; }

protected:
    void onAddedToStage() override;

private:
    void build();

    NodeRecord& m_node;
    nlohmann::json m_payload;
    float m_width;
    float m_height = 0;
    std::string m_background;
    bool m_built = false;
    engine::display::NineSlice* m_bubble = nullptr;
    engine::ui::Label* m_label = nullptr;
    engine::display::Picture* m_pointer = nullptr;
    engine::ui::Button* m_button = nullptr;
    engine::core::Connection m_tap;
    engine::core::Signal<NodeRecord&> m_selected;
};

}  // namespace velna
