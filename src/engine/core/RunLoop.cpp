#include "engine/core/RunLoop.h"

#include <chrono>

#include "engine/core/BriefWait.h"

namespace engine::core {

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        cancel();
        m_loop = std::exchange(other.m_loop, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void Timer::cancel() {
    if (m_loop) m_loop->cancelTimer(m_id);
    m_loop = nullptr;
    m_id = 0;
}

bool Timer::pending() const { return m_loop && m_loop->timerPending(m_id); }

WorkToken::WorkToken(RunLoop* loop) : m_loop(loop) {
    std::lock_guard lock(m_loop->m_mutex);
    ++m_loop->m_outstanding;
}

WorkToken& WorkToken::operator=(WorkToken&& other) noexcept {
    if (this != &other) {
        if (m_loop) m_loop->workDone();
        m_loop = std::exchange(other.m_loop, nullptr);
    }
    return *this;
}

WorkToken::~WorkToken() {
    if (m_loop) m_loop->workDone();
}

RunLoop::RunLoop(Clock& clock) : m_clock(clock) {}
RunLoop::~RunLoop() = default;

Timer RunLoop::setTimeout(int64_t delayMs, std::function<void()> fn) {
    uint64_t id = m_nextSeq++;
    Key key{m_clock.nowMs() + std::max<int64_t>(0, delayMs), id};
    m_timers.emplace(key, Entry{std::move(fn), 0, id});
    m_keyById.emplace(id, key);
    return Timer(this, id);
}

Timer RunLoop::setInterval(int64_t intervalMs, std::function<void()> fn) {
    uint64_t id = m_nextSeq++;
    int64_t interval = std::max<int64_t>(1, intervalMs);
    Key key{m_clock.nowMs() + interval, id};
    m_timers.emplace(key, Entry{std::move(fn), interval, id});
    m_keyById.emplace(id, key);
    return Timer(this, id);
}

void RunLoop::cancelTimer(uint64_t id) {
    auto it = m_keyById.find(id);
    if (it == m_keyById.end()) return;
    m_timers.erase(it->second);
    m_keyById.erase(it);
}

bool RunLoop::timerPending(uint64_t id) const { return m_keyById.count(id) != 0; }

void RunLoop::post(std::function<void()> fn) {
    std::shared_ptr<const std::function<void()>> wake;
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(fn));
        wake = m_wake;
    }
    // Counted after the unlock: a main thread that looks for posts without sleeping then finds the
    // mutex free instead of going to sleep on it.
    m_postedCount.fetch_add(1, std::memory_order_release);
    m_cv.notify_all();
    if (wake) (*wake)();
}

void RunLoop::setWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(m_mutex);
    m_wake = wake ? std::make_shared<const std::function<void()>>(std::move(wake)) : nullptr;
}

void RunLoop::workDone() {
    {
        std::lock_guard lock(m_mutex);
        --m_outstanding;
    }
    m_cv.notify_all();
}

int RunLoop::outstandingWork() const {
    std::lock_guard lock(m_mutex);
    return m_outstanding;
}

bool RunLoop::runPosted() {
    // Take everything posted so far in one go; tasks posted meanwhile run in the next round, after
    // these, so the posting order holds.
    bool ran = false;
    std::deque<std::function<void()>> batch;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty()) break;
            batch.swap(m_posted);
        }
        m_postedCount.fetch_sub(static_cast<int64_t>(batch.size()), std::memory_order_relaxed);
        for (auto& fn : batch) {
            fn();
            ++m_progress;
        }
        batch.clear();
        ran = true;
    }
    if (ran) m_ranPosted = true;
    return ran;
}

bool RunLoop::fireOne() {
    if (m_timers.empty()) return false;
    auto it = m_timers.begin();
    if (it->first.due > m_clock.nowMs()) return false;
    ++m_progress;
    Key key = it->first;
    Entry entry = std::move(it->second);
    m_timers.erase(it);
    m_keyById.erase(entry.id);
    if (entry.interval > 0) {
        // Re-arm before running, so the callback may cancel its own interval through its handle.
        Key next{key.due + entry.interval, m_nextSeq++};
        if (next.due <= m_clock.nowMs()) next.due = m_clock.nowMs() + entry.interval;
        auto fn = entry.fn;
        m_timers.emplace(next, Entry{std::move(entry.fn), entry.interval, entry.id});
        m_keyById.emplace(entry.id, next);
        fn();
    } else {
        entry.fn();
    }
    return true;
}

bool RunLoop::runDueTimers() {
    // Fire only the timers due at entry; timers that a callback sets for "now" run on the next pass,
    // after the posted tasks that arrived meanwhile.
    int64_t now = m_clock.nowMs();
    uint64_t limit = m_nextSeq;
    bool ran = false;
    while (!m_timers.empty()) {
        auto it = m_timers.begin();
        if (it->first.due > now || it->first.seq >= limit) break;
        fireOne();
        ran = true;
    }
    return ran;
}

bool RunLoop::runPending() {
    bool ran = runPosted();
    ran = runDueTimers() || ran;
    return ran;
}

int64_t RunLoop::nextDueTime() const { return m_timers.empty() ? -1 : m_timers.begin()->first.due; }

bool RunLoop::waitAndRun(int64_t maxWaitMs) {
    if (runPending()) return true;
    int64_t wait = maxWaitMs;
    if (!m_clock.isManual()) {
        int64_t due = nextDueTime();
        if (due >= 0) {
            int64_t untilDue = std::max<int64_t>(0, due - m_clock.nowMs());
            wait = wait < 0 ? untilDue : std::min(wait, untilDue);
        }
    }
    // An answer just came in and more work is out: its successor is likely to follow within
    // microseconds (a completion that queued the next statement), so look for it before sleeping.
    // Only right after an answer: a loop that got none since its last sleep goes straight to sleep.
    if (wait != 0 && std::exchange(m_ranPosted, false) && outstandingWork() > 0 &&
        waitBriefly([this] { return m_postedCount.load(std::memory_order_acquire) > 0 || m_quit; }))
        return runPending();
    {
        std::unique_lock lock(m_mutex);
        auto ready = [this] { return !m_posted.empty() || m_quit; };
        if (wait < 0)
            m_cv.wait(lock, ready);
        else if (wait > 0)
            m_cv.wait_for(lock, std::chrono::milliseconds(wait), ready);
    }
    return runPending();
}

void RunLoop::run() {
    while (!m_quit) waitAndRun(-1);
}

void RunLoop::quit() {
    std::shared_ptr<const std::function<void()>> wake;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        wake = m_wake;
    }
    m_cv.notify_all();
    if (wake) (*wake)();
}

bool RunLoop::drain(int64_t timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        runPending();
        {
            std::lock_guard lock(m_mutex);
            if (m_quit) return false;
            if (m_outstanding == 0 && m_posted.empty()) return true;
        }
        // Work is out; a database statement answers within microseconds, so look before sleeping.
        if (waitBriefly([this] { return m_postedCount.load(std::memory_order_acquire) > 0 || m_quit; }))
            continue;
        std::unique_lock lock(m_mutex);
        if (m_quit) return false;
        if (!m_cv.wait_until(lock, deadline,
                             [this] { return !m_posted.empty() || m_outstanding == 0 || m_quit; }))
            return false;
    }
}

void RunLoop::advance(ManualClock& clock, int64_t ms) {
    int64_t target = clock.nowMs() + std::max<int64_t>(0, ms);
    drain();
    for (;;) {
        if (quitRequested()) break;
        int64_t due = nextDueTime();
        if (due < 0 || due > target) break;
        if (due > clock.nowMs()) clock.set(due);
        fireOne();
        drain();
    }
    clock.set(target);
    drain();
}

}  // namespace engine::core
