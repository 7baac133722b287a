// The floating button that brings the player back to the newest message. It fades in and out on
// request and raises "scrollToBottom" when tapped; the chat view answers with a forced scroll to the
// end. Owns its button and its fade.
#pragma once

#include "engine/anim/Juggler.h"
#include "engine/core/EventDispatcher.h"
#include "engine/ui/Button.h"
#include "velna/view/MainView.h"

namespace velna {

class ButtonTop : public MainView {
public:
    static constexpr const char* SCROLL_BOTTOM = "scrollToBottom";
    static constexpr double kFadeSeconds = 0.2;

    ButtonTop(AppContext& app, ViewServices& views);

    // Fades the button in or out; asking for the state already asked for does nothing.
    void show(bool visible);
    bool shown() const { return m_shown; }
    engine::ui::Button* button() const { return m_button; }

    engine::core::EventDispatcher events;  // "scrollToBottom"

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    engine::ui::Button* m_button = nullptr;
    engine::core::Connection m_tap;
    engine::anim::AnimHandle m_fade;
    bool m_shown = true;
};

}  // namespace velna
