// The frame loop on the manual clock: frames at 60 Hz while something animates, none while idle,
// timers at their own times, skipped renders for unchanged frames, and stopped rendering.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "engine/anim/Juggler.h"
#include "engine/display/FrameLoop.h"
#include "engine/display/NullRenderer.h"
#include "engine/display/Quad.h"

using namespace engine;
using namespace engine::display;

namespace {

class FrameLoopTest : public ::testing::Test {
  protected:
    FrameLoopTest() : loop(clock), stage(640, 1136, &clock), juggler(clock), frames(loop, stage) {
        frames.setRenderer(&renderer);
        frames.addTicker(&juggler);
        quad = stage.addNew<Quad>(10.f, 10.f);
    }
    core::ManualClock clock;
    core::RunLoop loop;
    Stage stage;
    anim::Juggler juggler;
    NullRenderer renderer;
    FrameLoop frames;
    Quad* quad;
};

TEST_F(FrameLoopTest, IdleStageDrawsOnceThenSleeps) {
    frames.advance(clock, 10'000);
    EXPECT_EQ(renderer.frameCount(), 1) << "the first frame draws, then nothing changes";
    EXPECT_EQ(frames.frameCount(), 1);
    EXPECT_FALSE(frames.wantsFrame());
    EXPECT_FALSE(frames.tick());
}

TEST_F(FrameLoopTest, TweenRunsFramesAtSixtyHertzAndStopsWhenDone) {
    frames.advance(clock, 100);
    int64_t before = frames.frameCount();
    auto fade = juggler.tween(*quad, 1.0, {.alpha = 0.f});
    frames.advance(clock, 60'000);
    int64_t during = frames.frameCount() - before;
    EXPECT_GE(during, 60);
    EXPECT_LE(during, 62);
    EXPECT_FLOAT_EQ(quad->alpha(), 0.f);
    EXPECT_FALSE(fade.active());
    // After the tween nothing more: a minute of idle time adds no frames.
    int64_t after = frames.frameCount();
    frames.advance(clock, 60'000);
    EXPECT_EQ(frames.frameCount(), after);
}

TEST_F(FrameLoopTest, TimersFireAtTheirTimeAndTheirChangesAreDrawnThen) {
    frames.advance(clock, 16);
    int64_t start = clock.nowMs();
    std::vector<int64_t> firedAt;
    auto t1 = loop.setTimeout(5'000, [&] {
        firedAt.push_back(clock.nowMs() - start);
        quad->setX(50);
    });
    auto t2 = loop.setTimeout(30'000, [&] { firedAt.push_back(clock.nowMs() - start); });
    int drawnBefore = renderer.frameCount();
    frames.advance(clock, 60'000);
    EXPECT_EQ(firedAt, (std::vector<int64_t>{5'000, 30'000}));
    EXPECT_EQ(renderer.frameCount(), drawnBefore + 1) << "one redraw for the one change";
    EXPECT_FLOAT_EQ(renderer.draws().at(0).bounds.x, 50);
}

// A change drawn at the next frame slot, or at once when asked for with requestFrameNow (the chat
// shown after loading); animation running alongside keeps to the frame rate either way.
TEST_F(FrameLoopTest, FrameAskedForNowSkipsTheWaitForTheFrameSlotOnce) {
    struct Case {
        bool now;
        bool animating;
        int64_t drawnAfterMs;  // from the frame before
    };
    for (Case c :
         {Case{false, false, 17}, Case{true, false, 3}, Case{false, true, 17}, Case{true, true, 3}}) {
        SCOPED_TRACE(testing::Message() << "now " << c.now << ", animating " << c.animating);
        core::ManualClock clk;
        core::RunLoop rl(clk);
        Stage st(640, 1136, &clk);
        anim::Juggler jg(clk);
        NullRenderer nr;
        FrameLoop fl(rl, st);
        fl.setRenderer(&nr);
        fl.addTicker(&jg);
        auto* q = st.addNew<Quad>(10.f, 10.f);
        std::vector<int64_t> drawnAt;
        fl.setAfterFrame([&] { drawnAt.push_back(clk.nowMs()); });
        fl.advance(clk, 0);
        ASSERT_EQ(drawnAt.size(), 1u);
        anim::AnimHandle spin;
        if (c.animating) spin = jg.tween(*q, 10.0, {.x = 500.f});
        auto change = rl.setTimeout(3, [&] {
            q->setY(40);
            if (c.now) st.requestFrameNow();
        });
        fl.advance(clk, 200);
        ASSERT_GE(drawnAt.size(), 2u);
        EXPECT_EQ(drawnAt[1] - drawnAt[0], c.drawnAfterMs);
        // Only that one frame: the ones after it keep to the frame slots.
        for (size_t i = 2; i < drawnAt.size(); ++i)
            EXPECT_GE(drawnAt[i] - drawnAt[i - 1], 16) << "frame " << i;
        if (c.animating) {
            EXPECT_GE(drawnAt.size(), 10u);
        }
        EXPECT_FALSE(st.frameWantedNow()) << "cleared by the frame that drew it";
    }
}

// The same for the real-time loop's tick: a frame asked for now is drawn by the next tick even when
// the last frame was only just drawn.
TEST_F(FrameLoopTest, TickDrawsAFrameAskedForNowBeforeItsSlot) {
    EXPECT_TRUE(frames.tick());
    clock.advance(2);
    quad->setX(30);
    EXPECT_FALSE(frames.tick()) << "a plain change waits for the slot";
    stage.requestFrameNow();
    EXPECT_TRUE(frames.tick());
    clock.advance(2);
    stage.requestFrame();
    EXPECT_FALSE(frames.tick()) << "and the frame after it waits again";
}

TEST_F(FrameLoopTest, DelayedCallsFireOnTimeWhileIdle) {
    int64_t start = clock.nowMs();
    int64_t calledAt = -1;
    auto call = juggler.delayedCall(2.5, [&] { calledAt = clock.nowMs() - start; });
    frames.advance(clock, 10'000);
    EXPECT_EQ(calledAt, 2'500);
    EXPECT_LT(frames.frameCount(), 5) << "waiting for a delayed call needs no frames";
}

TEST_F(FrameLoopTest, EnterFrameDrivenAnimationKeepsFramesOnlyWhileItAsks) {
    int framesSeen = 0;
    auto c = quad->enterFrame().connect([&](double) {
        if (++framesSeen < 30) stage.requestFrame();
    });
    frames.advance(clock, 10'000);
    EXPECT_EQ(framesSeen, 30);
}

TEST_F(FrameLoopTest, StoppedRenderingFreezesAnimationButNotTimers) {
    frames.advance(clock, 16);
    auto move = juggler.tween(*quad, 1.0, {.x = 100.f});
    frames.advance(clock, 500);
    float halfway = quad->x();
    EXPECT_NEAR(halfway, 50, 2);
    bool fired = false;
    auto t = loop.setTimeout(1'000, [&] { fired = true; });
    frames.stopRendering();
    int drawn = renderer.frameCount();
    frames.advance(clock, 5'000);
    EXPECT_TRUE(fired);
    EXPECT_EQ(renderer.frameCount(), drawn);
    EXPECT_FLOAT_EQ(quad->x(), halfway);
    frames.startRendering();
    frames.advance(clock, 250);
    EXPECT_NEAR(quad->x(), 75, 2) << "the tween resumes where it stopped";
}

TEST_F(FrameLoopTest, InputBetweenAdvancesIsDrawnOnTheNextFrame) {
    frames.advance(clock, 100);
    int drawn = renderer.frameCount();
    auto c = quad->touched().connect([&](TouchEvent& e) {
        if (e.phase == TouchPhase::Began) quad->setTint(0x00FF00);
    });
    stage.handleTouch(0, TouchPhase::Began, 5, 5);
    frames.advance(clock, 100);
    EXPECT_EQ(renderer.frameCount(), drawn + 1);
    EXPECT_EQ(renderer.draws().at(0).tint, 0x00FF00u);
}

TEST_F(FrameLoopTest, ErrorsOfAFrameGoToTheHandlerAndTheLoopRunsOn) {
    std::vector<std::string> errors;
    frames.setErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            errors.push_back(x.what());
        }
    });
    int calls = 0;
    auto c = quad->enterFrame().connect([&](double) {
        if (++calls == 1) throw std::runtime_error("view broke");
    });
    frames.advance(clock, 100);
    auto move = juggler.tween(*quad, 0.5, {.x = 100.f});
    frames.advance(clock, 1000);
    EXPECT_EQ(errors, (std::vector<std::string>{"view broke"}));
    EXPECT_FLOAT_EQ(quad->x(), 100) << "later frames ran";
}

// A real clock for the one test of real-time pacing.
class SteadyClock final : public core::Clock {
  public:
    int64_t nowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

TEST(FrameLoopRealTimeTest, PacesFramesWhileAnimatingAndSleepsAfterwards) {
    SteadyClock clock;
    core::RunLoop loop(clock);
    Stage stage(100, 100, &clock);
    anim::Juggler juggler(clock);
    NullRenderer renderer;
    FrameLoop frames(loop, stage);
    frames.setRenderer(&renderer);
    frames.addTicker(&juggler);
    auto* quad = stage.addNew<Quad>(10.f, 10.f);
    auto move = juggler.tween(*quad, 0.2, {.x = 100.f});
    int64_t framesAtEnd = -1;
    auto done = loop.setTimeout(250, [&] { framesAtEnd = frames.frameCount(); });
    auto stop = loop.setTimeout(400, [&] { loop.quit(); });
    auto t0 = std::chrono::steady_clock::now();
    frames.run();
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 395);
    EXPECT_FLOAT_EQ(quad->x(), 100);
    // About 12 frames for 0.2 s at 60 Hz; never more than the frame rate allows.
    EXPECT_GE(framesAtEnd, 3);
    EXPECT_LE(framesAtEnd, 16);
    EXPECT_EQ(frames.frameCount(), framesAtEnd) << "no frames once the tween was over";
}

// An input source that cannot wait and is looked at rarely, as a window without input devices.
class RarelyPolledInput final : public InputSource {
  public:
    bool pollEvents(Stage&) override {
        ++polls;
        if (queued) delivered = std::exchange(queued, false);
        return true;
    }
    int64_t idlePollMs() const override { return 60'000; }
    bool hasPendingInput() const override { return queued; }
    int polls = 0;
    bool queued = false, delivered = false;
};

TEST(FrameLoopRealTimeTest, InputQueuedDuringAFrameIsTakenBeforeTheLoopSleeps) {
    SteadyClock clock;
    core::RunLoop loop(clock);
    Stage stage(100, 100, &clock);
    NullRenderer renderer;
    FrameLoop frames(loop, stage);
    frames.setRenderer(&renderer);
    RarelyPolledInput input;
    frames.setInput(&input);
    // The first frame queues an event (as a window size set while drawing would); nothing else
    // is due until the quit a second later, and the next regular look is a minute away.
    frames.setAfterFrame([&] {
        input.queued = true;
        frames.setAfterFrame({});
    });
    int pollsAtCheck = -1;
    bool deliveredAtCheck = false;
    auto check =
        loop.setTimeout(500, [&] { pollsAtCheck = input.polls, deliveredAtCheck = input.delivered; });
    auto stop = loop.setTimeout(1000, [&] { loop.quit(); });
    frames.run();
    EXPECT_TRUE(deliveredAtCheck) << "the queued event waited for a later wake-up";
    // The first pass, the one that took the queued event, and none while idle.
    EXPECT_EQ(pollsAtCheck, 2);
}

}  // namespace
