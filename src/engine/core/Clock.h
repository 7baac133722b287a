// The one source of "now" for the whole program. Every timer, tween and date reads the Clock it was
// given; only the platform layer knows the system clock, so tests and the headless driver can move time
// by hours at once with a ManualClock.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine::core {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch. Story dates are stored in this unit.
    virtual int64_t nowMs() const = 0;
    // True when time only moves when somebody moves it (tests, headless driver).
    virtual bool isManual() const { return false; }
};

// A clock that stands still until advanced. Safe to read from worker threads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t startMs = 1'767'225'600'000) : m_now(startMs) {}  // 2026-01-01 00:00 UTC
    int64_t nowMs() const override { return m_now.load(std::memory_order_acquire); }
    bool isManual() const override { return true; }
    void set(int64_t ms) { m_now.store(ms, std::memory_order_release); }
    void advance(int64_t ms) { m_now.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<int64_t> m_now;
};

}  // namespace engine::core
