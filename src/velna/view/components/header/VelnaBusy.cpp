/*
 * Shows one line of status text, coloured by the busy flag. Each call to setText updates text,
 * flag and colour, and copies the flag into the settings as "offline" or "online".
 */
#include "velna/view/components/header/VelnaBusy.h"

#include "velna/model/SettingsModel.h"

namespace velna {

VelnaBusy::VelnaBusy(AppContext& app, ViewServices& views, float fontSize)
    : MainView(app, views), m_busyColor(color("header_busy")), m_onColor(color("header_on")) {
    setName("header_busy");
    m_label =
        addNew<engine::ui::Label>("", engine::text::TextFormat{.font = "Lato-Regular", .size = fontSize});
    m_label->setAlpha(0);
}

void VelnaBusy::setText(const std::string& text, bool isBusy) {
    // Alpha can still be 0 just after a fade was started, so the handle is checked too and a
    // second call starts no second tween.
    if (m_label->alpha() == 0 && !m_fade.active())
        m_fade = views.juggler->tween(*m_label, kFadeInSeconds, {.alpha = 1.f});
    m_label->setText(text);
    m_busy = isBusy;
    m_label->setColor(isBusy ? m_busyColor : m_onColor);
    const char* status = isBusy ? "offline" : "online";
    // The controller sets the line for nearly every node; the row is written only on a change.
    if (app.settingsModel && app.settingsModel->getString("velna_status") != status)
        app.settingsModel->setSetting("velna_status", status);
}

}  // namespace velna
