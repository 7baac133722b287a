#include "platform/window/SdlInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "engine/display/Stage.h"
#include "platform/window/SdlWindow.h"

namespace platform::window {

using engine::display::Key;
using engine::display::TouchPhase;

namespace {
// Touch ids: the mouse is 0, fingers count from 1 (SDL finger ids are small per device).
int fingerTouchId(SDL_FingerID id) {
    return static_cast<int>(id % 1000) + 1;
}
// How often the loop looks for quit requests under a video driver without input devices while
// nothing else wakes it. The run loop's own wake-ups (posted work, timers, frames) look as well.
constexpr int64_t kNoInputDevicePollMs = 1000;
// Pixels the content moves per notch of the mouse wheel.
constexpr float kWheelStepPixels = 60.f;
}  // namespace

SdlInput::SdlInput(SdlWindow* window) : m_window(window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    // The drivers whose event queue SDL 2 can block on and wake from another thread; with the
    // others SDL_WaitEventTimeout polls every millisecond, which is worse than looking now and then.
    m_canWait = window && (name == "x11" || name == "wayland" || name == "windows" || name == "cocoa");
    m_noInputDevices = name == "offscreen" || name == "dummy";
    m_wakeType = SDL_RegisterEvents(1);
    if (m_wakeType == static_cast<uint32_t>(-1)) m_canWait = false, m_wakeType = 0;
}

bool SdlInput::waitForInput(int64_t maxWaitMs) {
    if (!m_canWait || !m_window) return false;
    // A minimised or hidden window may leave SDL without a window to wake: look regularly then.
    if (SDL_GetWindowFlags(m_window->handle()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return false;
    if (m_hasHeld || maxWaitMs == 0) return true;
    SDL_Event e;
    int got = maxWaitMs < 0 ? SDL_WaitEvent(&e)
                            : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(maxWaitMs, 1 << 30)));
    if (got) {
        m_held = e;
        m_hasHeld = true;
    }
    return true;
}

int64_t SdlInput::idlePollMs() const {
    return m_noInputDevices ? kNoInputDevicePollMs : engine::display::FrameLoop::kIdleInputPollMs;
}

bool SdlInput::hasPendingInput() const {
    return m_hasHeld || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

void SdlInput::wake() {
    if (!m_wakeType || m_wakePending.exchange(true)) return;  // one wake-up in the queue is enough
    SDL_Event e{};
    e.type = m_wakeType;
    if (SDL_PushEvent(&e) != 1) m_wakePending = false;
}

void SdlInput::attach(engine::display::Stage& stage) {
    SDL_StopTextInput();
    m_focusConnection = stage.focusChanged().connect([](engine::display::DisplayObject* focused) {
        if (focused)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    });
}

bool SdlInput::pollEvents(engine::display::Stage& stage) {
    SDL_Event e;
    bool running = true;
    if (m_hasHeld) {
        m_hasHeld = false;
        e = m_held;
        if (m_wakeType && e.type == m_wakeType) m_wakePending = false;
        else if (!handleEvent(e, stage)) running = false;
    }
    while (SDL_PollEvent(&e)) {
        if (m_wakeType && e.type == m_wakeType) {
            m_wakePending = false;
            continue;
        }
        if (!handleEvent(e, stage)) running = false;
    }
    return running;
}

float SdlInput::ratio() const { return m_window ? m_window->pixelRatio() : 1.f; }

void SdlInput::setActive(bool active, engine::display::Stage& stage) {
    if (active == m_active) return;
    m_active = active;
    if (!active) stage.cancelAllTouches();
    m_activation.emit(active);
}

bool SdlInput::handleEvent(const SDL_Event& e, engine::display::Stage& stage) {
    switch (e.type) {
        case SDL_QUIT:
            m_quit.emit();
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            m_mouseDown = true;
            stage.handleTouch(0, TouchPhase::Began, static_cast<float>(e.button.x) * ratio(),
                              static_cast<float>(e.button.y) * ratio());
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) break;
            stage.handleTouch(0, TouchPhase::Moved, static_cast<float>(e.motion.x) * ratio(),
                              static_cast<float>(e.motion.y) * ratio());
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m_mouseDown)
                break;
            m_mouseDown = false;
            stage.handleTouch(0, TouchPhase::Ended, static_cast<float>(e.button.x) * ratio(),
                              static_cast<float>(e.button.y) * ratio());
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are 0..1 of the window.
            float x = e.tfinger.x * static_cast<float>(stage.stageWidth());
            float y = e.tfinger.y * static_cast<float>(stage.stageHeight());
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            stage.handleTouch(fingerTouchId(e.tfinger.fingerId), phase, x, y);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            float dy = static_cast<float>(e.wheel.y) * kWheelStepPixels;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            // Wheel up (positive) shows earlier content: the scroll position goes down.
            stage.handleWheel(static_cast<float>(x) * ratio(), static_cast<float>(y) * ratio(), -dy);
            break;
        }
        case SDL_TEXTINPUT:
            stage.handleText(e.text.text);
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    stage.handleKey(Key::Backspace);
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    stage.handleKey(Key::Enter);
                    break;
                case SDLK_DELETE:
                    stage.handleKey(Key::Delete);
                    break;
                case SDLK_LEFT:
                    stage.handleKey(Key::Left);
                    break;
                case SDLK_RIGHT:
                    stage.handleKey(Key::Right);
                    break;
                case SDLK_HOME:
                    stage.handleKey(Key::Home);
                    break;
                case SDLK_END:
                    stage.handleKey(Key::End);
                    break;
                case SDLK_ESCAPE:
                    // Escape leaves the full screen first; otherwise it is the game's key.
                    if (m_window && m_window->fullscreen())
                        m_window->setFullscreen(false);
                    else
                        stage.handleKey(Key::Escape);
                    break;
                case SDLK_TAB:
                    stage.handleKey(Key::Tab);
                    break;
                case SDLK_F11:
                    // Fullscreen and back; the size change that follows lays the game out again. A
                    // held key repeats: only the press toggles.
                    if (m_window && !e.key.repeat) m_window->toggleFullscreen();
                    break;
                default:
                    break;
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    int w = e.window.data1, h = e.window.data2;
                    if (m_window) {
                        Size s = m_window->size();
                        w = s.width, h = s.height;
                    }
                    stage.setSize(w, h);
                    break;
                }
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setActive(false, stage);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (!m_minimised) setActive(true, stage);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    m_minimised = true;
                    setActive(false, stage);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    m_minimised = false;
                    setActive(true, stage);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    stage.setNeedsRender();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace platform::window
