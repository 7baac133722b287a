// Counts down to a fixed end time in steps of one second on the run loop and announces each step
// ("countdownUpdate") and the end ("countdownComplete"). Every step reads the clock anew, so the
// fields stay right when steps come late or were missed while the app was in the background.
//
// The owner (the main menu while the heroine is busy) holds the timer; destroying it stops the steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/EventDispatcher.h"
#include "engine/core/RunLoop.h"

namespace velna {

struct CountdownEvent {
    static constexpr const char* COUNTDOWN_UPDATE = "countdownUpdate";
    static constexpr const char* COUNTDOWN_COMPLETE = "countdownComplete";
};

class CountdownTimer : public engine::core::EventDispatcher {
public:
    static constexpr int64_t kStepMs = 1000;

    // Sets the end, starts the one-second timer and makes the first step at once.
    CountdownTimer(engine::core::RunLoop& loop, int64_t endTimeMs);

    // Sets a new end; starts the steps again when they had stopped.
    void updateEndDate(int64_t endTimeMs);
    // Stops the steps for good: nothing is announced any more.
    void stop();

    const std::string& days() const { return m_days; }
    const std::string& hours() const { return m_hours; }
    const std::string& minutes() const { return m_minutes; }
    const std::string& seconds() const { return m_seconds; }
    const std::string& time() const { return m_time; }
    // Milliseconds left at the last step; none before a step counted down.
    std::optional<int64_t> remaining() const { return m_remaining; }
    int64_t endTime() const { return m_end; }
    bool running() const { return m_timer.pending(); }

private:
    void step();
    void start();

    engine::core::RunLoop& m_loop;
    engine::core::Timer m_timer;
    int64_t m_end;
    std::string m_days, m_hours, m_minutes, m_seconds, m_time;
    std::optional<int64_t> m_remaining;
};

}  // namespace velna
