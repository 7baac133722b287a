// Layout and tap of an answer-row bubble; see OptionBubble.h.
#include "velna/view/components/chat/bottom/OptionBubble.h"

#include <algorithm>

#include "engine/display/NineSlice.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace velna {

namespace {
// The bubbles have rounded corners of radius 26; a 30-pixel border keeps them unstretched.
engine::display::Rect bubbleGrid(const std::shared_ptr<engine::display::Texture>& t) {
    if (!t) return {};
    // The stretched centre is at least 1 pixel each way: a 100-pixel side leaves 40, while a side
    // of 60 or less would otherwise give zero or a negative size.
    return {30, 30, std::max(1.f, t->width() - 60), std::max(1.f, t->height() - 60)};
}
}  // namespace

OptionBubble::OptionBubble(AppContext& app, ViewServices& views, float width, std::string background)
    : MainView(app, views), m_width(width), m_background(std::move(background)) {}

OptionBubble::~OptionBubble() = default;

const std::string& OptionBubble::text() const {
    static const std::string kEmpty;
    return m_label ? m_label->text() : kEmpty;
}

void OptionBubble::onAddedToStage() {
    // Joining the stage again must not add a second set of children.
    if (!m_built) build();
}

void OptionBubble::build() {
    m_built = true;
    m_height = sy(kBaseHeight);
    auto bg = texture(m_background);
    m_bubble = addNew<engine::display::NineSlice>(bg, bubbleGrid(bg));
    m_bubble->setName("bubble");
    m_bubble->setSize(m_width, m_height);

    engine::text::TextFormat format{.font = "Lato-Light", .size = sy(25), .color = color("decision"),
                                    .align = engine::text::Align::Center, .lineSpacing = -2, .wordWrap = true,
                                    .width = std::max(0.f, m_width - sx(40))};
    m_label = addNew<engine::ui::Label>("", format);
    m_label->setName("bubble_text");
    m_label->setX(sx(20));

    // Added after the background and the label, so that it lies over both and takes the taps.
    m_button = addNew<engine::ui::Button>();
    m_button->setName("bubble_button");
    m_button->setSize(m_width, m_height);
    m_tap = m_button->triggered().connect([this] { m_tapped.emit(); });
}

void OptionBubble::setBubbleText(const std::string& text) {
    if (!m_label) return;
    m_label->setText(text);
    // The height only grows here. From 121, a text 60 high needs 100 and changes nothing, while
    // one 100 high raises it to 140; a shorter text set later keeps the 140.
    m_height = std::max(m_height, m_label->textHeight() + 40);
    // Goes through the virtual method, so a subclass can move its own parts along with the new
    // height.
    setBubbleHeight(m_height);
}

void OptionBubble::setBubbleHeight(float height) {
    m_height = height;
    // The three children are made together in build, so this one check covers them all.
    if (!m_bubble) return;
    m_bubble->setSize(m_width, m_height);
    m_button->setSize(m_width, m_height);
    m_label->setY((m_height - m_label->textHeight()) / 2);
}

void OptionBubble::setActive(bool active) {
    // Has no effect before build, which makes the button; call it once the bubble is on the stage.
    if (m_button) m_button->setTouchable(active);
}

}  // namespace velna
