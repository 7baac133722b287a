/*
 * Builds its button on the first entry to the stage and connects the tap anew on every entry,
 * since leaving drops that connection; a tap plays the click before the event goes out.
 */
#include "velna/view/components/chat/ButtonTop.h"

#include "velna/Config.h"
#include "velna/view/components/chat/ChatViewHelpers.h"

namespace velna {

ButtonTop::ButtonTop(AppContext& app, ViewServices& views) : MainView(app, views) {
    setName("buttontop");
}

void ButtonTop::onAddedToStage() {
    if (!m_button) {
        m_button = addNew<engine::ui::Button>(texture("button_top"));
        m_button->setName("button_top");
        m_button->setSize(115, 80);
        // The whole component follows the vertical scale, so the button keeps its proportions.
        setScale(static_cast<float>(app.config->stageScaleY));
    }
    m_tap = m_button->triggered().connect([this] {
        playChatSound(app, views, "click");
        events.dispatchEvent(SCROLL_BOTTOM);
    });
}

void ButtonTop::onRemovedFromStage() {
    m_tap = {};
    m_fade = {};
}

void ButtonTop::show(bool visible) {
    // m_shown starts true, so a first show(true) changes nothing.
    if (visible == m_shown) return;
    m_shown = visible;
    if (visible) {
        // Fading in starts from fully transparent, even when a fade-out was only partly done.
        setAlpha(0);
        setVisible(true);
        m_fade = views.juggler->tween(*this, kFadeSeconds, {.alpha = 1.f});
    } else {
        // The button stays visible while it fades and is hidden only on completion.
        m_fade = views.juggler->tween(*this, kFadeSeconds,
                                      {.alpha = 0.f, .onComplete = [this] { setVisible(false); }});
    }
}

}  // namespace velna
