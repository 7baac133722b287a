// Drives the display: one tick runs input, the run loop's posted tasks and due timers, the tickers
// (the tween juggler), the stage's enter-frame event and, if anything changed, a render. Frames run
// at up to 60 Hz only while something animates or changes; otherwise the loop sleeps until the next
// timer, animation event, posted task or input. With a manual clock, advance(ms) moves time in frame
// steps while things animate and jumps straight to the next due event while idle, so a scripted run
// of "advance 60000 ms" is deterministic. The app owns the loop; the loop borrows everything else.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "engine/core/RunLoop.h"
#include "engine/display/Renderer.h"
#include "engine/display/Stage.h"

namespace engine::display {

// Something that advances with time (the tween juggler).
class Ticker {
  public:
    virtual ~Ticker() = default;
    // Moves the animations forward to the given clock time.
    virtual void advanceTo(int64_t nowMs) = 0;
    // Milliseconds until the next change: 0 while animating, a positive delay while only waiting
    // (delayed calls, tween delays), -1 when there is nothing to do.
    virtual int64_t msUntilNextChange(int64_t nowMs) const = 0;
    // Time passed without advancing (rendering was stopped): animations resume where they were.
    virtual void skipTo(int64_t nowMs) = 0;
};

// Where input comes from (the SDL window); it feeds the stage.
class InputSource {
  public:
    virtual ~InputSource() = default;
    // Delivers everything that arrived since the last call to the stage; false after "quit".
    virtual bool pollEvents(Stage& stage) = 0;
    // Whether to wake up regularly to look for input while idle (a window: yes; scripted: no).
    virtual bool needsPolling() const { return true; }
    // How often to look while idle when the source cannot wait (see waitForInput).
    virtual int64_t idlePollMs() const;
    // Blocks until input arrives, the source is woken (work was posted to the run loop) or maxWaitMs
    // passes (< 0: no limit); what arrived is delivered by the next pollEvents(). Returns false at
    // once when this source cannot wait now: the loop then sleeps on the run loop and looks for
    // input every idlePollMs().
    virtual bool waitForInput(int64_t maxWaitMs) { return false; }
    // Whether input is already waiting for the next pollEvents() (queued while a frame ran): the
    // loop then takes it before it sleeps. A cheap look that fetches nothing from the system.
    virtual bool hasPendingInput() const { return false; }
};

class FrameLoop {
  public:
    static constexpr double kFrameIntervalMs = 1000.0 / 60.0;
    // While idle with a window that cannot wait for input, the loop still looks for it this often.
    static constexpr int64_t kIdleInputPollMs = 10;

    FrameLoop(core::RunLoop& runLoop, Stage& stage);

    void setRenderer(Renderer* renderer) { m_renderer = renderer; }
    Renderer* renderer() const { return m_renderer; }
    void addTicker(Ticker* ticker) { m_tickers.push_back(ticker); }
    void setInput(InputSource* input) { m_input = input; }
    // Receives what a frame throws (input handlers, tweens, enter-frame, rendering) so the app can
    // report it and run on; without a handler the exception leaves tick().
    void setErrorHandler(std::function<void(std::exception_ptr)> handler) { m_onError = std::move(handler); }
    // Called after every frame that was drawn (for start-up timing); empty to stop.
    void setAfterFrame(std::function<void()> fn) { m_afterFrame = std::move(fn); }

    // Stopped: no frames, tweens and enter-frame events are frozen; timers and tasks still run.
    void startRendering();
    void stopRendering();
    bool isRendering() const { return m_rendering; }

    // One pass (see the file comment). Returns true when a frame ran.
    bool tick();
    // Real time: ticks and sleeps until runLoop.quit() or the input reports quit.
    void run();
    // Manual clock: moves time forward by ms, running every timer at its due time and a frame every
    // 1/60 s while anything animates. Input can be fed to the stage between calls.
    void advance(core::ManualClock& clock, int64_t ms);

    // True when the next tick should run a frame now.
    bool wantsFrame() const;
    // Milliseconds until something is due (timer or animation event); -1 for nothing.
    int64_t msUntilNextEvent() const;

    int64_t frameCount() const { return m_frames; }
    int64_t renderCount() const { return m_renders; }
    // Wall-clock-independent: CPU time is measured by the benchmarks, not here.

  private:
    void runFrame(int64_t now);
    void runFrameGuarded(int64_t now);
    bool animating() const;

    core::RunLoop& m_runLoop;
    Stage& m_stage;
    Renderer* m_renderer = nullptr;
    InputSource* m_input = nullptr;
    std::function<void(std::exception_ptr)> m_onError;
    std::function<void()> m_afterFrame;
    std::vector<Ticker*> m_tickers;
    bool m_rendering = true;
    bool m_quit = false;
    bool m_haveFrame = false;
    int64_t m_lastFrameMs = 0;
    int64_t m_frames = 0;
    int64_t m_renders = 0;
};

}  // namespace engine::display
