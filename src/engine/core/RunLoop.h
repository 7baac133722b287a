// The main thread's loop. It runs, in turn, the tasks that worker threads post back, the timers that
// have fallen due on the injected Clock, and whatever the owner does per tick (input, frames).
//
// Timers fire in due-time order, ties in creation order. Every timer is held by a move-only Timer
// handle; dropping the handle cancels the timer, so whoever starts a timer decides how long it may
// live. Work running off the main thread (database, network) registers itself with beginWork() so
// that a manual-clock run can wait for it to come back before time moves on: that makes headless
// runs deterministic.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/core/Clock.h"

namespace engine::core {

class RunLoop;

class Timer {
public:
    Timer() = default;
    Timer(Timer&& other) noexcept
        : m_loop(std::exchange(other.m_loop, nullptr)), m_id(std::exchange(other.m_id, 0)) {}
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel();
    // True while the timer is scheduled (a one-shot timer that fired is no longer pending).
    bool pending() const;
    // Lets the timer run to its end without a handle; for work that must outlive its starter.
    void detach() { m_loop = nullptr, m_id = 0; }

private:
    friend class RunLoop;
    Timer(RunLoop* loop, uint64_t id) : m_loop(loop), m_id(id) {}
    RunLoop* m_loop = nullptr;
    uint64_t m_id = 0;
};

// Counts one piece of off-thread work as outstanding until it is destroyed (after its completion has
// been posted).
class WorkToken {
public:
    WorkToken() = default;
    explicit WorkToken(RunLoop* loop);
    WorkToken(WorkToken&& other) noexcept : m_loop(std::exchange(other.m_loop, nullptr)) {}
    WorkToken& operator=(WorkToken&& other) noexcept;
    WorkToken(const WorkToken&) = delete;
    WorkToken& operator=(const WorkToken&) = delete;
    ~WorkToken();

private:
    RunLoop* m_loop = nullptr;
};

class RunLoop {
public:
    explicit RunLoop(Clock& clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    Clock& clock() const { return m_clock; }
    int64_t now() const { return m_clock.nowMs(); }

    [[nodiscard]] Timer setTimeout(int64_t delayMs, std::function<void()> fn);
    [[nodiscard]] Timer setInterval(int64_t intervalMs, std::function<void()> fn);

    // Thread-safe: runs fn on the main thread, in posting order.
    void post(std::function<void()> fn);
    // Called (on the posting thread) after every post() and quit(), for a main thread that waits
    // somewhere else than in waitAndRun (a window system's event queue) and must be woken there.
    void setWakeHandler(std::function<void()> wake);
    // Thread-safe: registers off-thread work whose completion will be posted.
    WorkToken beginWork() { return WorkToken(this); }

    // Runs posted tasks and due timers once, without waiting. Returns true if anything ran.
    bool runPending();
    // Real-time mode: waits until a task is posted, a timer falls due or maxWaitMs passes, then runs
    // what is ready. maxWaitMs < 0 waits without limit. Right after a posted task ran, while
    // off-thread work is outstanding, it first looks for the next answer for a brief while without
    // sleeping (BriefWait.h): work chained through a worker pays no wake-up per answer then.
    bool waitAndRun(int64_t maxWaitMs);
    // Runs until quit() is called; wakeup tasks come in through post().
    void run();
    void quit();
    bool quitRequested() const { return m_quit; }
    // Thread-safe: counts the posted tasks and timers run so far, so another thread can tell a loop
    // that is busy from one that only waits.
    uint64_t progress() const { return m_progress; }

    // Waits (in real time) until no off-thread work is outstanding, running posted tasks as they come
    // and timers that fall due meanwhile. Returns false when timeoutMs passed first, or at once when
    // quit() was called (from any thread): an ending program waits for no transfer.
    bool drain(int64_t timeoutMs = 60'000);

    // Manual clock only: moves time forward to now + ms, firing every timer due on the way at its own
    // due time, and letting off-thread work come back after each one. Stops where it is after quit().
    void advance(ManualClock& clock, int64_t ms);

    // Due time of the earliest timer, or -1 when there is none.
    int64_t nextDueTime() const;
    size_t timerCount() const { return m_timers.size(); }
    int outstandingWork() const;

private:
    friend class Timer;
    friend class WorkToken;
    struct Key {
        int64_t due;
        uint64_t seq;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };
    struct Entry {
        std::function<void()> fn;
        int64_t interval;  // 0 for one-shot
        uint64_t id;
    };

    void cancelTimer(uint64_t id);
    bool timerPending(uint64_t id) const;
    bool runPosted();
    bool runDueTimers();
    bool fireOne();  // fires the earliest due timer, if any is due now
    void workDone();

    Clock& m_clock;
    std::map<Key, Entry> m_timers;
    std::map<uint64_t, Key> m_keyById;
    uint64_t m_nextSeq = 1;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_posted;
    // m_posted.size() for a look without the lock; counted outside it, so for a moment it may fall
    // behind or below.
    std::atomic<int64_t> m_postedCount{0};
    bool m_ranPosted = false;  // main thread: a posted task ran since the last sleep
    std::shared_ptr<const std::function<void()>> m_wake;
    int m_outstanding = 0;
    std::atomic<bool> m_quit{false};
    std::atomic<uint64_t> m_progress{0};
};

}  // namespace engine::core
