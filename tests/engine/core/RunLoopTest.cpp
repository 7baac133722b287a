/*
 * Exercises the run loop's timers, posted tasks and work tokens on a clock that moves only when
 * told, so due times can be compared exactly. Timers live as long as their handles, which is why
 * the tests keep them in locals. Work on other threads is real: a token taken with beginWork marks
 * it as outstanding, its result comes back through post, and drain and advance wait for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/RunLoop.h"

using namespace engine::core;

TEST(RunLoop, TimersFireInDueOrderWithTiesInCreationOrder) {
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<std::string> fired;
    auto a = loop.setTimeout(300, [&] { fired.push_back("a300"); });
    auto b = loop.setTimeout(100, [&] { fired.push_back("b100"); });
    auto c = loop.setTimeout(300, [&] { fired.push_back("c300"); });
    auto d = loop.setTimeout(100, [&] { fired.push_back("d100"); });
    loop.advance(clock, 3'600'000);
    // The two timers due at 100 go first, b before d as they were created, then a before c at 300.
    EXPECT_EQ(fired, (std::vector<std::string>{"b100", "d100", "a300", "c300"}));
}

TEST(RunLoop, TimerFiresAtItsOwnDueTimeDuringALongAdvance) {
    ManualClock clock(0);
    RunLoop loop(clock);
    std::vector<int64_t> seen;
    Timer second;
    auto first = loop.setTimeout(1000, [&] {
        seen.push_back(clock.nowMs());
        // A timer set from a callback is measured from that callback's own time.
        second = loop.setTimeout(500, [&] { seen.push_back(clock.nowMs()); });
    });
    loop.advance(clock, 10'000);
    // The second timer is due at 1000 + 500 = 1500, not 500 after the end of the advance: the
    // clock stops at each due time while the callback runs.
    EXPECT_EQ(seen, (std::vector<int64_t>{1000, 1500}));
    EXPECT_EQ(clock.nowMs(), 10'000);
}

TEST(RunLoop, DroppedOrCancelledHandleNeverFires) {
    ManualClock clock;
    RunLoop loop(clock);
    int fired = 0;
    { auto t = loop.setTimeout(10, [&] { ++fired; }); }
    auto kept = loop.setTimeout(10, [&] { ++fired; });
    kept.cancel();
    // This one adds 10 where the others add 1, so a total of 10 proves that it alone fired, and
    // once.
    auto moved = loop.setTimeout(10, [&] { fired += 10; });
    Timer target = std::move(moved);
    loop.advance(clock, 100);
    EXPECT_EQ(fired, 10);
    EXPECT_FALSE(target.pending());
}

TEST(RunLoop, DetachedTimerOutlivesItsHandle) {
    ManualClock clock;
    RunLoop loop(clock);
    int fired = 0;
    // The returned handle is a temporary that dies with this statement and would take the timer
    // with it; detach leaves the timer to the loop.
    loop.setTimeout(10, [&] { ++fired; }).detach();
    loop.advance(clock, 10);
    EXPECT_EQ(fired, 1);
}

TEST(RunLoop, IntervalRepeatsUntilCancelledFromItsOwnCallback) {
    ManualClock clock(0);
    RunLoop loop(clock);
    std::vector<int64_t> at;
    // Declared before the timer is set, so that the callback can reach the handle and cancel it.
    Timer interval;
    interval = loop.setInterval(1000, [&] {
        at.push_back(clock.nowMs());
        if (at.size() == 3) interval.cancel();
    });
    loop.advance(clock, 10'000);
    EXPECT_EQ(at, (std::vector<int64_t>{1000, 2000, 3000}));
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(RunLoop, PostedTasksFromWorkersRunOnTheLoopInPostingOrder) {
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<int> order;
    auto mainId = std::this_thread::get_id();
    bool allOnMain = true;
    {
        // Taken before the thread starts, so drain can't find the loop idle while the worker has
        // yet to post.
        auto token = loop.beginWork();
        std::thread worker([&, t = std::move(token)]() mutable {
            for (int i = 0; i < 100; ++i)
                loop.post([&, i] {
                    order.push_back(i);
                    allOnMain = allOnMain && std::this_thread::get_id() == mainId;
                });
            // Given back only after the last post; released earlier, it could let drain return
            // with tasks still to come.
            t = WorkToken();
        });
        worker.detach();
    }
    ASSERT_TRUE(loop.drain(5000));
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST(RunLoop, AdvanceWaitsForWorkStartedByATimerBeforeTheNextTimer) {
    ManualClock clock(0);
    RunLoop loop(clock);
    std::vector<std::string> log;
    std::thread worker;
    auto t1 = loop.setTimeout(100, [&] {
        auto token = loop.beginWork();
        worker = std::thread([&, t = std::move(token)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // The time is read when the task runs on the loop. It is still 100 although the worker
            // slept, because advance holds the clock there while the token is out.
            loop.post([&] { log.push_back("work done at " + std::to_string(clock.nowMs())); });
        });
    });
    auto t2 = loop.setTimeout(200, [&] { log.push_back("timer at 200"); });
    loop.advance(clock, 1000);
    worker.join();
    EXPECT_EQ(log, (std::vector<std::string>{"work done at 100", "timer at 200"}));
}

TEST(RunLoop, WaitAndRunWakesForAPostFromAnotherThread) {
    ManualClock clock;
    RunLoop loop(clock);
    bool ran = false;
    std::thread t([&] { loop.post([&] { ran = true; }); });
    // The count bounds the wait, so a missed wake-up fails the test instead of hanging it.
    for (int i = 0; i < 100 && !ran; ++i) loop.waitAndRun(100);
    t.join();
    EXPECT_TRUE(ran);
}

// A main thread that waits elsewhere (a window's event queue) is told of every post, from any
// thread, and of quit; without a handler nothing is called.
TEST(RunLoop, WakeHandlerHearsOfPostsFromOtherThreadsAndOfQuit) {
    ManualClock clock;
    RunLoop loop(clock);
    // Atomic because the handler is called on whichever thread posts.
    std::atomic<int> wakes{0};
    loop.post([] {});
    loop.setWakeHandler([&] { ++wakes; });
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) loop.post([] {});
    });
    worker.join();
    // The post made before the handler was set isn't counted; the worker's three are, and quit
    // makes four.
    EXPECT_EQ(wakes.load(), 3);
    loop.quit();
    EXPECT_EQ(wakes.load(), 4);
    loop.setWakeHandler({});
    loop.post([] {});
    EXPECT_EQ(wakes.load(), 4);
    EXPECT_TRUE(loop.runPending());
}

// Work chained through another thread: each answer makes the loop send the next request. Whether
// the loop waits in waitAndRun or in drain, and so meets the worker with or without sleeping, every
// answer arrives, in order, on the loop's thread.
TEST(RunLoop, AnswersChainedThroughAWorkerArriveInOrderWhetherTheLoopWaitsOrDrains) {
    for (bool drains : {false, true}) {
        SCOPED_TRACE(drains ? "drain" : "waitAndRun");
        ManualClock clock;
        RunLoop loop(clock);
        constexpr int kRounds = 2000;
        std::vector<int> answers;
        const auto mainThread = std::this_thread::get_id();
        bool onMain = true;
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::pair<int, WorkToken>> requests;
        bool stop = false;
        std::function<void(int)> request = [&](int n) {
            // The next token is taken while the answer that asks for it still holds its own, so
            // the outstanding work can't touch zero between rounds and end the wait early.
            auto token = loop.beginWork();
            {
                std::lock_guard lock(mutex);
                requests.emplace_back(n, std::move(token));
            }
            cv.notify_one();
        };
        // The worker answers by posting; the answer asks for the next one. Its token goes with the
        // answer, as the statement queue's do.
        std::thread worker([&] {
            for (;;) {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return stop || !requests.empty(); });
                if (stop) return;
                auto job = std::move(requests.front());
                requests.pop_front();
                lock.unlock();
                // The shared pointer lets copies of the task share one token, which is released
                // when the last copy goes, after the answer has run.
                loop.post([&, n = job.first, t = std::make_shared<WorkToken>(std::move(job.second))] {
                    answers.push_back(n);
                    onMain = onMain && std::this_thread::get_id() == mainThread;
                    if (n + 1 < kRounds) request(n + 1);
                });
            }
        });
        request(0);
        if (drains)
            EXPECT_TRUE(loop.drain(60'000));
        else
            for (int i = 0; i < 1'000'000 && loop.outstandingWork() > 0; ++i) loop.waitAndRun(5);
        {
            std::lock_guard lock(mutex);
            // Set under the mutex: otherwise the worker could test the condition, miss the
            // notification and sleep for good, and join would hang.
            stop = true;
        }
        cv.notify_one();
        worker.join();
        ASSERT_EQ(answers.size(), static_cast<size_t>(kRounds));
        for (int i = 0; i < kRounds; ++i) ASSERT_EQ(answers[i], i);
        EXPECT_TRUE(onMain);
    }
}

// A loop that has just run an answer and still has work out looks for the next answer before it
// sleeps; quit() from another thread ends run() all the same.
TEST(RunLoop, QuitFromAnotherThreadEndsRunWhileWorkIsOut) {
    ManualClock clock;
    RunLoop loop(clock);
    // Held to the end of the test, so the loop can't finish by running out of work and only quit
    // ends run.
    auto token = loop.beginWork();  // never comes back
    std::thread other([&] {
        loop.post([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.quit();
    });
    loop.run();
    other.join();
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_EQ(loop.outstandingWork(), 1);
}
