// A short wait without sleeping, for hand-overs between two threads that usually complete within
// microseconds (a statement handed to the database worker and its answer coming back): a sleep on a
// condition variable and the wake-up after it cost more than such a wait. The caller sleeps as usual
// when the wait ran out.
#pragma once

#include <chrono>
#include <thread>

namespace engine::core {

// How long a thread looks for an answer before it sleeps. Long enough for a single-row statement
// with its commit, short enough that a thread that gets no answer wastes little.
inline constexpr std::chrono::microseconds kBriefWait{50};

// Tells the processor that this is a wait loop (it saves power and lets a sibling hardware thread run).
inline void relaxProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// Returns true as soon as ready() does, false when limit passed first.
template <class Ready>
bool waitBriefly(Ready&& ready, std::chrono::microseconds limit = kBriefWait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (unsigned looks = 1;; ++looks) {
        if (ready()) return true;
        // Mostly a pause in place: giving the processor away each time would, on a busy machine,
        // hand it to another process for a whole time slice. Now and then it is given away all the
        // same, for the thread that is waited for should it share this core.
        if (looks % 64 == 0 && std::chrono::steady_clock::now() >= deadline) return false;
        if (looks % 1024 == 0)
            std::this_thread::yield();
        else
            relaxProcessor();
    }
}

}  // namespace engine::core
