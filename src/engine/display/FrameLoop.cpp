#include "engine/display/FrameLoop.h"

#include <algorithm>
#include <cmath>

namespace engine::display {

namespace {
// After a pause the first frame reports at most this much elapsed time, so enter-frame physics does
// not leap over the idle time.
constexpr double kMaxFrameElapsedMs = 250.0;
}  // namespace

int64_t InputSource::idlePollMs() const {
    return FrameLoop::kIdleInputPollMs;
}

FrameLoop::FrameLoop(core::RunLoop& runLoop, Stage& stage) : m_runLoop(runLoop), m_stage(stage) {}

void FrameLoop::startRendering() {
    if (m_rendering) return;
    m_rendering = true;
    int64_t now = m_runLoop.now();
    for (Ticker* t : m_tickers) t->skipTo(now);
    m_haveFrame = false;
    m_stage.setNeedsRender();
}

void FrameLoop::stopRendering() {
    m_rendering = false;
}

bool FrameLoop::animating() const {
    int64_t now = m_runLoop.now();
    for (const Ticker* t : m_tickers)
        if (t->msUntilNextChange(now) == 0) return true;
    return false;
}

bool FrameLoop::wantsFrame() const {
    if (!m_rendering) return false;
    int64_t at = m_stage.frameRequestedAt();
    return m_stage.needsRender() || m_stage.frameRequested() || (at >= 0 && at <= m_runLoop.now()) || animating();
}

int64_t FrameLoop::msUntilNextEvent() const {
    int64_t now = m_runLoop.now();
    int64_t best = -1;
    int64_t due = m_runLoop.nextDueTime();
    if (due >= 0) best = std::max<int64_t>(0, due - now);
    if (m_rendering) {
        if (int64_t at = m_stage.frameRequestedAt(); at >= 0) {
            int64_t d = std::max<int64_t>(0, at - now);
            best = best < 0 ? d : std::min(best, d);
        }
        for (const Ticker* t : m_tickers) {
            int64_t d = t->msUntilNextChange(now);
            if (d >= 0) best = best < 0 ? d : std::min(best, d);
        }
    }
    return best;
}

void FrameLoop::runFrame(int64_t now) {
    double elapsed =
        m_haveFrame ? std::min<double>(static_cast<double>(now - m_lastFrameMs), kMaxFrameElapsedMs) : 0.0;
    m_haveFrame = true;
    m_lastFrameMs = now;
    for (Ticker* t : m_tickers) t->advanceTo(now);
    m_stage.advanceFrame(elapsed);
    if (m_stage.needsRender()) {
        if (m_renderer)
            m_stage.render(*m_renderer);
        else
            m_stage.clearNeedsRender();
        ++m_renders;
        if (m_afterFrame) {
            auto after = m_afterFrame;  // it may replace itself
            after();
        }
    }
    ++m_frames;
}

void FrameLoop::runFrameGuarded(int64_t now) {
    if (!m_onError) return runFrame(now);
    try {
        runFrame(now);
    } catch (...) {
        // The frame counts as drawn: a renderer that throws every frame must not spin the loop.
        m_stage.clearNeedsRender();
        m_onError(std::current_exception());
    }
}

bool FrameLoop::tick() {
    bool running = true;
    if (m_input) {
        if (!m_onError) {
            running = m_input->pollEvents(m_stage);
        } else {
            try {
                running = m_input->pollEvents(m_stage);
            } catch (...) {
                m_onError(std::current_exception());
            }
        }
    }
    if (!running) {
        m_quit = true;
        m_runLoop.quit();
    }
    m_runLoop.runPending();
    if (!wantsFrame()) return false;
    int64_t now = m_runLoop.now();
    if (m_haveFrame && !m_stage.frameWantedNow() &&
        static_cast<double>(now - m_lastFrameMs) < std::floor(kFrameIntervalMs) && now >= m_lastFrameMs)
        return false;  // too soon: the next frame slot comes first
    runFrameGuarded(now);
    return true;
}

void FrameLoop::run() {
    m_quit = false;
    while (!m_quit && !m_runLoop.quitRequested()) {
        tick();
        if (m_quit || m_runLoop.quitRequested()) break;
        int64_t wait;
        int64_t now = m_runLoop.now();
        if (wantsFrame()) {
            double next = static_cast<double>(m_lastFrameMs) + kFrameIntervalMs;
            wait =
                m_haveFrame && !m_stage.frameWantedNow()
                    ? std::max<int64_t>(0, static_cast<int64_t>(std::ceil(next - static_cast<double>(now))))
                    : 0;
        } else {
            wait = msUntilNextEvent();
            // Idle: sleep in the window system until input, posted work or the next due event.
            if (wait != 0 && m_input && m_input->needsPolling() && m_input->waitForInput(wait)) continue;
            // A source that cannot wait is looked at only now and then: what this pass queued there
            // is taken now rather than at the next look.
            if (wait != 0 && m_input && m_input->needsPolling() && m_input->hasPendingInput()) continue;
            if (m_input && m_input->needsPolling()) {
                int64_t poll = m_input->idlePollMs();
                wait = wait < 0 ? poll : std::min(wait, poll);
            }
        }
        if (wait != 0) m_runLoop.waitAndRun(wait);
    }
}

void FrameLoop::advance(core::ManualClock& clock, int64_t ms) {
    int64_t target = clock.nowMs() + std::max<int64_t>(0, ms);
    m_runLoop.advance(clock, 0);
    for (;;) {
        if (m_runLoop.quitRequested()) break;  // an ending program draws nothing more
        int64_t now = clock.nowMs();
        if (wantsFrame()) {
            int64_t frameAt =
                m_haveFrame && !m_stage.frameWantedNow()
                    ? static_cast<int64_t>(std::ceil(static_cast<double>(m_lastFrameMs) + kFrameIntervalMs))
                    : now;
            if (frameAt <= now) {
                runFrameGuarded(now);
                continue;
            }
            if (now >= target) break;
            // Up to the frame slot, stopping at a timer before it: what the timer changes may ask
            // for its frame at once (requestFrameNow).
            int64_t stepTo = std::min(frameAt, target);
            if (int64_t due = m_runLoop.nextDueTime(); due >= 0 && due < stepTo) stepTo = std::max(due, now);
            m_runLoop.advance(clock, stepTo - now);
        } else {
            if (now >= target) break;
            // Work that came back meanwhile (a database answer) may have set a timer or asked for a
            // frame: it is taken in first, so the jump below stops at that timer and frames follow.
            m_runLoop.advance(clock, 0);
            if (wantsFrame()) continue;
            int64_t next = msUntilNextEvent();
            if (next < 0 || now + next >= target) {
                m_runLoop.advance(clock, target - now);
                // Whatever the last timers changed is drawn at the target time.
                if (wantsFrame()) runFrameGuarded(clock.nowMs());
                break;
            }
            m_runLoop.advance(clock, std::max<int64_t>(next, 0));
        }
    }
}

}  // namespace engine::display
