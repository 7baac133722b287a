// Turns SDL events into display-list input: the left mouse button and real touches become touches in
// stage pixels (touches that SDL also reports as mouse events are taken once), text input (UTF-8,
// composed by the system from dead keys) and backspace/enter go to the stage's focused control,
// focus and minimise become activation signals, size changes resize the stage. System text input
// is on only while a text control has the focus. Owned by the app next to its window.
#pragma once

#include <SDL2/SDL_events.h>

#include "engine/core/Signal.h"
#include "engine/display/FrameLoop.h"

namespace platform::window {

class SdlWindow;

class SdlInput final : public engine::display::InputSource {
  public:
    // window may be null (headless tests that push events themselves).
    explicit SdlInput(SdlWindow* window = nullptr);

    // Follows the stage's focus to switch system text input on and off.
    void attach(engine::display::Stage& stage);

    bool pollEvents(engine::display::Stage& stage) override;
    // Translates one event; false for "quit".
    bool handleEvent(const SDL_Event& event, engine::display::Stage& stage);

    // false when the window lost the focus or was minimised, true when it came back.
    engine::core::Signal<bool>& activationChanged() { return m_activation; }
    engine::core::Signal<>& quitRequested() { return m_quit; }
    bool isActive() const { return m_active; }

  private:
    void setActive(bool active, engine::display::Stage& stage);

    SdlWindow* m_window;
    bool m_active = true;
    bool m_minimised = false;
    bool m_mouseDown = false;
    engine::core::Signal<bool> m_activation;
    engine::core::Signal<> m_quit;
    engine::core::Connection m_focusConnection;
};

}  // namespace platform::window
