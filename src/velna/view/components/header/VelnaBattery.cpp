/*
 * Stacks three equally large pictures at alpha 0 and, on a new state, fades all three so that the
 * matching one ends opaque and the others clear.
 */
#include "velna/view/components/header/VelnaBattery.h"

namespace velna {

VelnaBattery::VelnaBattery(AppContext& app, ViewServices& views, float scale) : MainView(app, views) {
    setName("header_battery");
    setTouchable(false);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "battery_" + std::to_string(i + 1);
        m_pictures[i] = addNew<engine::display::Picture>(texture(name));
        m_pictures[i]->setName(name);
        m_pictures[i]->setWidth(44 * scale);
        m_pictures[i]->setHeight(24 * scale);
        m_pictures[i]->setAlpha(0);
    }
}

void VelnaBattery::setBatteryState(const std::string& state) {
    if (state == m_state || state == "false" || state.empty()) return;
    m_state = state;
    // The index follows the order of creation, so "medium" gives 1 and shows battery_2.
    int shown = state == "low" ? 0 : state == "medium" ? 1 : state == "high" ? 2 : -1;
    // The unknown text is already stored, so naming the earlier state again counts as a change and
    // runs the fades.
    if (shown < 0) return;
    for (int i = 0; i < 3; ++i)
        m_fades[i] = views.juggler->tween(*m_pictures[i], kFadeSeconds, {.alpha = i == shown ? 1.f : 0.f});
}

}  // namespace velna
