// Turns SDL events into display-list input: the left mouse button and real touches become touches in
// stage pixels (touches that SDL also reports as mouse events are taken once), text input (UTF-8,
// composed by the system from dead keys) and backspace/enter go to the stage's focused control,
// focus and minimise become activation signals, size changes resize the stage. System text input
// is on only while a text control has the focus. Owned by the app next to its window.
#pragma once

#include <SDL2/SDL_events.h>

#include <atomic>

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
    // With a window whose video driver can block on its event queue (X11, Wayland, Windows, macOS),
    // waits there; otherwise false (see InputSource).
    bool waitForInput(int64_t maxWaitMs) override;
    // Under the off-screen and dummy video drivers no input device exists: only quit requests and
    // events the process pushes itself arrive, so a slow look is enough (once a second while
    // nothing else wakes the loop; events the process queued are taken before it sleeps).
    int64_t idlePollMs() const override;
    // An event held from a wait or already in SDL's queue (looked at without pumping).
    bool hasPendingInput() const override;
    // Thread-safe: makes a waiting waitForInput() return (the run loop's wake handler).
    void wake();
    // Translates one event; false for "quit".
    bool handleEvent(const SDL_Event& event, engine::display::Stage& stage);

    // false when the window lost the focus or was minimised, true when it came back.
    engine::core::Signal<bool>& activationChanged() { return m_activation; }
    engine::core::Signal<>& quitRequested() { return m_quit; }
    bool isActive() const { return m_active; }

  private:
    void setActive(bool active, engine::display::Stage& stage);

    // Stage pixels per mouse point (HiDPI).
    float ratio() const;
    SdlWindow* m_window;
    bool m_canWait = false;
    bool m_noInputDevices = false;
    uint32_t m_wakeType = 0;
    std::atomic<bool> m_wakePending{false};
    bool m_hasHeld = false;
    SDL_Event m_held{};
    bool m_active = true;
    bool m_minimised = false;
    bool m_mouseDown = false;
    engine::core::Signal<bool> m_activation;
    engine::core::Signal<> m_quit;
    engine::core::Connection m_focusConnection;
};

}  // namespace platform::window
