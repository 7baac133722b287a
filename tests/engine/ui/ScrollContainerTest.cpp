// The scroll container under synthetic touches on the manual clock: drag with a minimum distance
// that cancels taps on entries, throws that decelerate, elastic edges, programmatic scrolling, and
// the ended signal and scrolling flag around every movement.
#include <gtest/gtest.h>

#include "engine/anim/Juggler.h"
#include "engine/display/FrameLoop.h"
#include "engine/display/NullRenderer.h"
#include "engine/display/Quad.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollBar.h"
#include "engine/ui/ScrollContainer.h"

using namespace engine;
using namespace engine::display;
using engine::ui::ScrollContainer;

namespace {

class ScrollTest : public ::testing::Test {
  protected:
    ScrollTest() : loop(clock), stage(640, 1136, &clock), frames(loop, stage) {
        frames.setRenderer(&renderer);
        scroller = stage.addNew<ScrollContainer>(600.f, 1000.f);
        scroller->setPosition(20, 100);
        for (int i = 0; i < 50; ++i) scroller->addNew<Quad>(600.f, 100.f)->setY(static_cast<float>(i) * 100);
        button = scroller->addNew<ui::Button>();
        button->setSize(600, 100);
        taps = button->triggered().connect([this] { ++tapCount; });
        ended = scroller->scrollEnded().connect([this] { ++endCount; });
        frames.advance(clock, 16);
    }
    // Moves a touch from y0 to y1 in steps of `step` pixels, `ms` apart.
    void drag(float y0, float y1, float step, int64_t ms, bool release = true) {
        stage.handleTouch(0, TouchPhase::Began, 300, y0);
        float dir = y1 > y0 ? 1.f : -1.f;
        for (float y = y0 + dir * step; dir * (y1 - y) >= 0; y += dir * step) {
            frames.advance(clock, ms);
            stage.handleTouch(0, TouchPhase::Moved, 300, y);
        }
        if (release) stage.handleTouch(0, TouchPhase::Ended, 300, y1);
    }

    core::ManualClock clock;
    core::RunLoop loop;
    Stage stage;
    NullRenderer renderer;
    FrameLoop frames;
    ScrollContainer* scroller;
    ui::Button* button;
    int tapCount = 0, endCount = 0;
    core::Connection taps, ended;
};

TEST_F(ScrollTest, MeasuresContentAndClampsProgrammaticPositions) {
    EXPECT_FLOAT_EQ(scroller->contentHeight(), 5000);
    EXPECT_FLOAT_EQ(scroller->maxVerticalScrollPosition(), 4000);
    scroller->setVerticalScrollPosition(99999);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 4000);
    scroller->setVerticalScrollPosition(-5);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 0);
    EXPECT_EQ(endCount, 0) << "a jump is no movement";
    // Content added later is measured when asked.
    scroller->addNew<Quad>(10.f, 100.f)->setY(5000);
    EXPECT_FLOAT_EQ(scroller->maxVerticalScrollPosition(), 4100);
}

TEST_F(ScrollTest, SlowDragFollowsTheFingerAfterTheMinimumDistanceAndCancelsTheTap) {
    drag(500, 400, 10, 200);  // slow: 10 px per 200 ms, no throw
    // The drag starts at the first move past the minimum distance (10 px > 6.4 px) without a jump.
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 90);
    EXPECT_EQ(tapCount, 0) << "the button under the finger was cancelled";
    frames.advance(clock, 1000);
    EXPECT_FALSE(scroller->isScrolling());
    EXPECT_EQ(endCount, 1);
}

TEST_F(ScrollTest, TapWithoutMovementReachesTheEntry) {
    stage.handleTouch(0, TouchPhase::Began, 300, 150);
    stage.handleTouch(0, TouchPhase::Moved, 300, 153);  // below the minimum distance
    stage.handleTouch(0, TouchPhase::Ended, 300, 153);
    EXPECT_EQ(tapCount, 1);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 0);
}

TEST_F(ScrollTest, ThrowDeceleratesByTheRateAndEndsOnce) {
    drag(900, 600, 10, 10);  // 1 px per ms upwards
    float atRelease = scroller->verticalScrollPosition();
    EXPECT_TRUE(scroller->isScrolling());
    frames.advance(clock, 500);
    float midway = scroller->verticalScrollPosition();
    EXPECT_GT(midway, atRelease + 150);
    frames.advance(clock, 10'000);
    // Distance of a throw at v px/ms decaying by 0.998 per ms: v / -ln(0.998) ≈ 500 px, less the tail
    // below the stop speed.
    float travelled = scroller->verticalScrollPosition() - atRelease;
    EXPECT_GT(travelled, 440);
    EXPECT_LT(travelled, 520);
    EXPECT_FALSE(scroller->isScrolling());
    EXPECT_EQ(endCount, 1);
    // A faster deceleration rate throws less far.
    scroller->setVerticalScrollPosition(0);
    scroller->setDecelerationRate(0.99f);
    drag(900, 600, 10, 10);
    float start = scroller->verticalScrollPosition();
    frames.advance(clock, 10'000);
    EXPECT_LT(scroller->verticalScrollPosition() - start, 110);
}

TEST_F(ScrollTest, ElasticEdgesGiveWayAndSpringBack) {
    drag(300, 600, 10, 200, false);  // pulling down at the top
    float pulled = scroller->verticalScrollPosition();
    EXPECT_LT(pulled, -80);
    EXPECT_GT(pulled, -110) << "the edge follows the finger at a third";
    stage.handleTouch(0, TouchPhase::Ended, 300, 600);
    EXPECT_TRUE(scroller->isScrolling());
    frames.advance(clock, 1000);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 0);
    EXPECT_EQ(endCount, 1);
    // Without elastic edges the list stops hard.
    scroller->setElasticEdges(false);
    drag(300, 600, 10, 200);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 0);
}

TEST_F(ScrollTest, ThrowPastTheEndOvershootsALittleAndReturns) {
    scroller->setVerticalScrollPosition(3500);
    drag(900, 600, 20, 10);  // 2 px per ms towards the end, released inside the range
    EXPECT_LT(scroller->verticalScrollPosition(), 4000);
    float most = 0;
    for (int i = 0; i < 100; ++i) {
        frames.advance(clock, 16);
        most = std::max(most, scroller->verticalScrollPosition());
    }
    EXPECT_GT(most, 4000);
    EXPECT_LE(most, 4000 + 0.05f * 1000 + 0.5f) << "throw elasticity bounds the overshoot";
    frames.advance(clock, 2000);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 4000);
}

TEST_F(ScrollTest, ScrollToPositionAnimatesForItsDurationAndEnds) {
    int scrolls = 0;
    auto c = scroller->scrolled().connect([&] { ++scrolls; });
    scroller->scrollToPosition(4000, 0.4);
    EXPECT_TRUE(scroller->isScrolling());
    frames.advance(clock, 200);
    float mid = scroller->verticalScrollPosition();
    EXPECT_GT(mid, 2000) << "ease-out: more than half the way at half the time";
    EXPECT_LT(mid, 4000);
    EXPECT_EQ(endCount, 0);
    frames.advance(clock, 250);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 4000);
    EXPECT_FALSE(scroller->isScrolling());
    EXPECT_EQ(endCount, 1);
    EXPECT_GT(scrolls, 20);
    // A touch during an animation stops it and never taps.
    scroller->scrollToPosition(0, 1.0);
    frames.advance(clock, 100);
    stage.handleTouch(0, TouchPhase::Began, 300, 500);
    stage.handleTouch(0, TouchPhase::Ended, 300, 500);
    float stoppedAt = scroller->verticalScrollPosition();
    frames.advance(clock, 2000);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), stoppedAt);
    EXPECT_EQ(tapCount, 0);
}

TEST_F(ScrollTest, AFrameThatTookNoTimeDoesNotStopAnAnimatedScroll) {
    scroller->scrollToPosition(3000, 0.4);
    frames.advance(clock, 100);
    // Two frames at the same moment: the second moves nothing, but the scroll goes on afterwards.
    stage.advanceFrame(0);
    frames.advance(clock, 500);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 3000);
    EXPECT_FALSE(scroller->isScrolling());
    EXPECT_EQ(endCount, 1);
}

TEST_F(ScrollTest, ContentIsDrawnShiftedAndClippedAndHitTestedThere) {
    scroller->setVerticalScrollPosition(250);
    frames.advance(clock, 16);
    // The entry at content y 300 is drawn at stage y 100 + 300 - 250.
    bool found = false;
    for (auto& d : renderer.draws())
        if (d.bounds.y == 150 && d.bounds.height == 100) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(scroller->hitTest({300, 1050}), nullptr) << "outside the viewport";
    auto* hit = stage.hitTest({300, 155});
    ASSERT_NE(hit, nullptr);
    EXPECT_FLOAT_EQ(hit->y(), 300);
    Rect v = scroller->viewport();
    EXPECT_FLOAT_EQ(v.y, 250);
    EXPECT_FLOAT_EQ(v.height, 1000);
}

TEST_F(ScrollTest, MouseWheelMovesTheListAndEndsAMovement) {
    stage.handleWheel(300, 500, 120);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 120);
    EXPECT_EQ(endCount, 1);
    EXPECT_FALSE(scroller->isScrolling());
    stage.handleWheel(300, 500, -1000);
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 0);
    stage.handleWheel(5, 5, 120);  // outside the list: nothing
    EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 0);
}

TEST_F(ScrollTest, ScrollBarThumbFollowsThePosition) {
    auto thumbTex = NullRenderer::makeTexture(7, 169, "scrollbar");
    auto* bar = stage.addNew<ui::ScrollBar>(thumbTex, 7.f, 1000.f);
    bar->attach(*scroller);
    scroller->setVerticalScrollPosition(2000);
    EXPECT_FLOAT_EQ(bar->thumb()->y(), (1000 - 169) / 2.f);
    scroller->setVerticalScrollPosition(4000);
    EXPECT_FLOAT_EQ(bar->thumb()->y(), 1000 - 169);
    stage.removeChild(scroller);  // the bar outlives its scroller
    bar->update(0, 0);
    EXPECT_FLOAT_EQ(bar->thumb()->y(), 0);
}

}  // namespace

// Content put in above while the list moves: the position follows by the same amount and the
// movement goes on from there, as if the content had always been there.
TEST_F(ScrollTest, ShiftingThePositionKeepsTheMovementGoing) {
    enum class Motion { Drag, Throw, Animation };
    struct Case {
        const char* what;
        Motion motion;
    } cases[] = {{"drag", Motion::Drag}, {"throw", Motion::Throw}, {"animation", Motion::Animation}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scroller->setVerticalScrollPosition(2000);
        endCount = 0;
        if (c.motion == Motion::Drag) drag(300, 600, 10, 16, false);  // held, 300 px down
        if (c.motion == Motion::Throw) drag(300, 600, 10, 10);        // 1 px per ms, thrown
        if (c.motion == Motion::Animation) scroller->scrollToPosition(1000, 1.0);
        frames.advance(clock, 16);
        ASSERT_TRUE(scroller->isScrolling());
        const float before = scroller->verticalScrollPosition();
        scroller->shiftScrollPosition(500);
        EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), before + 500);
        EXPECT_TRUE(scroller->isScrolling());
        EXPECT_EQ(endCount, 0);
        if (c.motion == Motion::Drag) {
            // The finger goes on moving the content from the new place.
            stage.handleTouch(0, TouchPhase::Moved, 300, 650);
            EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), before + 500 - 50);
            stage.handleTouch(0, TouchPhase::Ended, 300, 650);
            frames.advance(clock, 4000);
        } else {
            const float next = scroller->verticalScrollPosition();
            frames.advance(clock, 16);
            EXPECT_LT(scroller->verticalScrollPosition(), next) << "still moving up";
            frames.advance(clock, 4000);
            if (c.motion == Motion::Animation) {
                EXPECT_FLOAT_EQ(scroller->verticalScrollPosition(), 1500);
            }
        }
        EXPECT_FALSE(scroller->isScrolling());
        EXPECT_EQ(endCount, 1);
    }
}
