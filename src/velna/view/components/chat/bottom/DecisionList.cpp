// Layout, showing and answering of the answer row; see DecisionList.h.
#include "velna/view/components/chat/bottom/DecisionList.h"

#include <algorithm>

#include "velna/Config.h"
#include "velna/view/components/chat/bottom/ChatBottom.h"
#include "velna/view/components/chat/bottom/Decision.h"

namespace velna {

DecisionList::DecisionList(AppContext& app, ViewServices& views, std::vector<NodeRecord*> options,
                           std::function<void(int64_t)> cb, bool sound)
    : OptionsEntry(app, views), m_cb(std::move(cb)), m_sound(sound) {
    for (auto* n : options)
        if (n) m_options.push_back(n);
}

DecisionList::~DecisionList() = default;

void DecisionList::addDecision(NodeRecord& node) { m_options.push_back(&node); }

NodeRecord* DecisionList::getChosenDecision() const {
    for (auto* n : m_options)
        if (n->status == status::kChosen) return n;
    return nullptr;
}

void DecisionList::onAddedToStage() {
    if (!m_built) build();
}

void DecisionList::onRemovedFromStage() { m_fade.cancel(); }

void DecisionList::build() {
    m_built = true;
    play("decision_appear");
    m_group = addNew<engine::display::Container>();
    m_group->setName("decision_group");

    // Up to three options stand in one row; more wrap into rows of two (four options) or three, so
    // that every option lies on the stage.
    const size_t n = m_options.size();
    const size_t columns = n <= 3 ? std::max<size_t>(n, 1) : n == 4 ? 2 : 3;
    const float stageW = static_cast<float>(app.config->stageWidth);
    std::string prefix = columns >= 3 ? "decision_short" : "decision_long";
    float width = columns <= 1 ? stageW - 10 : columns == 2 ? stageW / 2 - 9 : stageW / 3 - 8;
    float least = sy(columns == 2 ? 121 : 161);

    for (size_t i = 0; i < n; ++i) {
        NodeRecord& node = *m_options[i];
        const size_t column = i % columns;
        auto* d = m_group->addNew<Decision>(app, views, node, width, prefix + "_" + std::to_string(column + 1));
        d->setName("decision_" + std::to_string(i + 1));
        d->setX(7 + static_cast<float>(column) * (width + 5));
        if (node.status == status::kFinished) {
            d->setAlpha(0.5f);
            d->setActive(false);
        } else {
            d->setActive(node.status == status::kOpen);
            m_taps.push_back(d->selected().connect([this](NodeRecord& tapped) { optionTapped(tapped); }));
        }
        m_decisions.push_back(d);
    }
    float height = least;
    for (auto* d : m_decisions) height = std::max(height, d->bubbleHeight());
    // A further row starts below the pointers of the row above (they overlap its bottom edge by half).
    const float rowStep = height + sy(37) / 2 + 6;
    for (size_t i = 0; i < m_decisions.size(); ++i) {
        m_decisions[i]->setBubbleHeight(height);
        m_decisions[i]->setY(static_cast<float>(i / columns) * rowStep);
    }
    for (auto* d : m_decisions)
        if (d->node().status != status::kOpen) d->setActive(false);
    // The list may have shown the entry before it reached the stage (a reload replays the chat before
    // it is on stage): that request holds, with the row fading in; otherwise it waits hidden.
    if (m_status == STATUS_SHOWN)
        show();
    else
        hide();
}

void DecisionList::optionTapped(NodeRecord& node) {
    // One answer per list: a second tap before the list is finished changes nothing.
    if (m_finished || m_selected) return;
    if (node.status != status::kOpen) return;
    play("decision_click");
    m_selected = &node;
    m_taps.clear();
    for (auto* d : m_decisions) d->setActive(false);
    if (m_bottom) m_bottom->setMode("none");
    if (m_cb) m_cb(node.id);
}

void DecisionList::decisionFinished() {
    m_finished = true;
    setInactiveEntry(true);
    m_taps.clear();
    for (auto* d : m_decisions) d->setActive(false);
    hide();
}

void DecisionList::show() {
    if (m_finished) return;
    OptionsEntry::show();
}

void DecisionList::dispose() {
    m_fade.cancel();
    m_taps.clear();
    m_cb = nullptr;
}

}  // namespace velna
