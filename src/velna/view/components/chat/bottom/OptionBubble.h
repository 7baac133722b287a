// A tappable bubble of the chat's answer rows: a stretched background with rounded corners, a
// centred, wrapping text 20 points from each side, and an invisible button over all of it. Its height
// is at least 121 points and grows with the text; the row that holds several gives them one height.
// The answer options (Decision) and the social offer's items (SocialItem) are such bubbles.
//
// Owned by the row that lays it out; it owns its display children.
#pragma once

#include <string>

#include "engine/core/Signal.h"
#include "velna/view/MainView.h"

namespace engine::display {
class NineSlice;
}  // namespace engine::display
namespace engine::ui {
class Button;
class Label;
}  // namespace engine::ui

namespace velna {

class OptionBubble : public MainView {
public:
    static constexpr float kBaseHeight = 121;

    // width in screen pixels; background: the bubble's texture name.
    OptionBubble(AppContext& app, ViewServices& views, float width, std::string background);
    ~OptionBubble() override;

    const std::string& backgroundName() const { return m_background; }
    float bubbleWidth() const { return m_width; }
    float bubbleHeight() const { return m_height; }
    const std::string& text() const;

    // The text; the height grows to the text's height + 40 if that is taller.
    void setBubbleText(const std::string& text);
    // Sets the height and centres the text in it.
    virtual void setBubbleHeight(float height);
    // Whether taps reach the bubble.
    void setActive(bool active);

    // Raised by a tap on the bubble.
    engine::core::Signal<>& tapped() { return m_tapped; }

protected:
    void onAddedToStage() override;
    // Builds the bubble; subclasses add their own children, then set the text.
    virtual void build();
    bool built() const { return m_built; }

private:
    float m_width;
    float m_height = 0;
    std::string m_background;
    bool m_built = false;
    engine::display::NineSlice* m_bubble = nullptr;
    engine::ui::Label* m_label = nullptr;
    engine::ui::Button* m_button = nullptr;
    engine::core::Signal<> m_tapped;
    engine::core::Connection m_tap;
};

}  // namespace velna
