/*
 * Each tick recomputes the time left from the clock and the end time, refreshes the text fields
 * and then dispatches the update, so listeners read current values. Once no time is left, the
 * interval cancels itself.
 */
#include "velna/utils/countdown/CountdownTimer.h"

namespace velna {

namespace {
std::string twoDigits(int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

CountdownTimer::CountdownTimer(engine::core::RunLoop& loop, int64_t endTimeMs) : m_loop(loop), m_end(endTimeMs) {
    start();
    // Comes after start() so that an end already past cancels the interval just made.
    step();
}

void CountdownTimer::start() { m_timer = m_loop.setInterval(kStepMs, [this] { step(); }); }

void CountdownTimer::updateEndDate(int64_t endTimeMs) {
    m_end = endTimeMs;
    if (!m_timer.pending()) start();
}

void CountdownTimer::stop() { m_timer.cancel(); }

void CountdownTimer::step() {
    const int64_t left = m_end - m_loop.now();
    if (left <= 0) {
        m_timer.cancel();
        dispatchEvent(CountdownEvent::COUNTDOWN_COMPLETE);
        return;
    }
    // Whole quotients come first and remainders after: 90,061,000 ms gives 90061 s, 1501 min, 25 h
    // and 1 day, which reads "1:01:01:01".
    int64_t s = left / 1000;
    int64_t m = s / 60;
    int64_t h = m / 60;
    const int64_t d = h / 24;
    s %= 60, m %= 60, h %= 24;
    m_seconds = twoDigits(s);
    m_minutes = twoDigits(m);
    m_hours = twoDigits(h);
    m_days = std::to_string(d);
    m_time = m_days + ":" + m_hours + ":" + m_minutes + ":" + m_seconds;
    m_remaining = left;
    dispatchEvent(CountdownEvent::COUNTDOWN_UPDATE);
}

}  // namespace velna
