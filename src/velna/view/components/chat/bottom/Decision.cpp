// Layout and tap of one answer option; see Decision.h.
#include "velna/view/components/chat/bottom/Decision.h"

#include <algorithm>

#include "engine/display/NineSlice.h"
#include "engine/display/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/StoryValue.h"

namespace velna {

namespace {
// The option bubbles have rounded corners of radius 26; the centre cell keeps them unstretched.
engine::display::Rect bubbleGrid(const std::shared_ptr<engine::display::Texture>& t) {
    if (!t) return {};
    return {30, 30, std::max(1.f, t->width() - 60), std::max(1.f, t->height() - 60)};
}
}  // namespace

Decision::Decision(AppContext& app, ViewServices& views, NodeRecord& node, float width, std::string background)
    : MainView(app, views), m_node(node), m_payload(node.nodePayload), m_width(width), m_background(std::move(background)) {}

Decision::~Decision() = default;

const std::string& Decision::text() const {
    static const std::string kEmpty;
    return m_label ? m_label->text() : kEmpty;
}

void Decision::onAddedToStage() {
    if (!m_built) build();
}

void Decision::build() {
    m_built = true;
    m_height = sy(kBaseHeight);
    auto bg = texture(m_background);
    m_bubble = addNew<engine::display::NineSlice>(bg, bubbleGrid(bg));
    m_bubble->setName("decision_bubble");
    m_bubble->setSize(m_width, m_height);

    engine::text::TextFormat format{.font = "Lato-Light", .size = sy(25), .color = color("decision"),
                                    .align = engine::text::Align::Center, .lineSpacing = -2, .wordWrap = true,
                                    .width = std::max(0.f, m_width - sx(40))};
    m_label = addNew<engine::ui::Label>("", format);
    m_label->setName("decision_text");
    m_label->setX(sx(20));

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

    // An invisible button over the whole bubble takes the taps.
    m_button = addNew<engine::ui::Button>();
    m_button->setName("decision_button");
    m_tap = m_button->triggered().connect([this] { m_selected.emit(m_node); });

    setBubbleText(transl(story::payloadText(m_payload, "text_id")));
    setBubbleHeight(m_height);
}

void Decision::setBubbleText(const std::string& text) {
    if (!m_label) return;
    m_label->setText(text);
    m_height = std::max(m_height, m_label->textHeight() + 40);
}

void Decision::setBubbleHeight(float height) {
    m_height = height;
    if (!m_bubble) return;
    m_bubble->setSize(m_width, m_height);
    m_button->setSize(m_width, m_height);
    m_label->setY((m_height - m_label->textHeight()) / 2);
    if (m_pointer) m_pointer->setPosition((m_width - sx(21)) / 2, m_height - sy(37) / 2);
}

void Decision::setActive(bool active) {
    if (m_button) m_button->setTouchable(active);
}

}  // namespace velna
