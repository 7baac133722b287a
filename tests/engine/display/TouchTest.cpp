// Touch dispatch: bubbling, capture by the object that got "began", hand-over to another object,
// and changes to the tree from inside handlers.
#include <gtest/gtest.h>

#include "engine/display/Quad.h"
#include "engine/display/Stage.h"

using namespace engine::display;

namespace {

// Sends touches and frame ticks through small display trees and checks who hears them, in which
// order, and what happens when a handler captures the touch or removes objects. Handlers connected
// to the objects record what they hear, and the tests compare that record after driving the stage
// by hand. Log is the shared recorder: its handlers point back to it, so it must stay in place
// while connected, and its phase names must follow the order of TouchPhase, whose value indexes
// them.
struct Log {
    std::vector<std::string> entries;
    engine::core::Connection listen(DisplayObject& o, const std::string& who) {
        return o.touched().connect([this, who](TouchEvent& e) {
            static const char* kPhases[] = {"began", "moved", "ended", "cancelled"};
            entries.push_back(who + ":" + kPhases[static_cast<int>(e.phase)]);
        });
    }
};

TEST(TouchTest, BubblesFromTargetToStageAndStaysCapturedOutsideTheTarget) {
    Stage stage(200, 200);
    auto* box = stage.addNew<Container>();
    auto* button = box->addNew<Quad>(50.f, 50.f);
    Log log;
    auto c1 = log.listen(*button, "button");
    auto c2 = log.listen(*box, "box");
    auto c3 = log.listen(stage, "stage");
    stage.handleTouch(0, TouchPhase::Began, 10, 10);
    stage.handleTouch(0, TouchPhase::Moved, 150, 150);  // far outside: still the button's touch
    stage.handleTouch(0, TouchPhase::Ended, 150, 150);
    stage.handleTouch(0, TouchPhase::Moved, 10, 10);  // hovering after the end: nobody
    // Each phase climbs from button to stage before the next begins. The last Moved adds no tenth
    // entry because Ended released the touch.
    std::vector<std::string> expected{"button:began", "box:began", "stage:began",
                                      "button:moved", "box:moved", "stage:moved",
                                      "button:ended", "box:ended", "stage:ended"};
    EXPECT_EQ(log.entries, expected);
}

TEST(TouchTest, StopPropagationAndLocalCoordinates) {
    Stage stage(200, 200);
    auto* box = stage.addNew<Container>();
    box->setPosition(100, 50);
    box->setScale(2);
    auto* q = box->addNew<Quad>(20.f, 20.f);
    Point local{};
    auto c1 = q->touched().connect([&](TouchEvent& e) {
        local = e.locationIn(*q);
        e.stopPropagation();
    });
    bool stageSaw = false;
    auto c2 = stage.touched().connect([&](TouchEvent&) { stageSaw = true; });
    // Box shifts the quad by (100, 50) and doubles it, so this point maps back to ((110 - 100) /
    // 2, (70 - 50) / 2) = (5, 10) in the quad.
    stage.handleTouch(0, TouchPhase::Began, 110, 70);
    EXPECT_FLOAT_EQ(local.x, 5);
    EXPECT_FLOAT_EQ(local.y, 10);
    EXPECT_FALSE(stageSaw);
}

TEST(TouchTest, CaptureHandsTheTouchOverAndCancelsTheOldTarget) {
    Stage stage(200, 200);
    auto* scroller = stage.addNew<Container>();
    auto* entry = scroller->addNew<Quad>(100.f, 100.f);
    Log log;
    auto c1 = log.listen(*entry, "entry");
    auto c2 = scroller->touched().connect([&](TouchEvent& e) {
        // The capture below cancels the touch on entry, and that Cancelled bubbles up to here.
        // Without this return the log would hold one more "scroller:other".
        if (e.phase == TouchPhase::Cancelled && e.cancelledBy == scroller) return;  // its own take-over
        log.entries.push_back(std::string("scroller:") + (e.phase == TouchPhase::Moved ? "moved" : "other"));
        if (e.phase == TouchPhase::Moved) stage.captureTouch(e.id, scroller);
    });
    stage.handleTouch(3, TouchPhase::Began, 10, 10);
    stage.handleTouch(3, TouchPhase::Moved, 10, 40);
    stage.handleTouch(3, TouchPhase::Ended, 10, 60);
    // The capture happens inside the Moved dispatch, so entry hears the move first and then its
    // cancellation. Ended goes to scroller alone, hence no "entry:ended".
    std::vector<std::string> expected{"entry:began",    "scroller:other",  "entry:moved",
                                      "scroller:moved", "entry:cancelled", "scroller:other"};
    EXPECT_EQ(log.entries, expected);
}

TEST(TouchTest, HandlersMayDestroyTheTargetAndItsParents) {
    Stage stage(200, 200);
    auto* popup = stage.addNew<Container>();
    auto* close = popup->addNew<Quad>(50.f, 50.f);
    bool stageSaw = false;
    auto c1 = close->touched().connect([&](TouchEvent& e) {
        // The returned owner is dropped here, so both objects die while the dispatch that called
        // this handler is still under way.
        if (e.phase == TouchPhase::Ended) stage.removeChild(popup);  // destroys popup and close
    });
    auto c2 = stage.touched().connect([&](TouchEvent& e) {
        if (e.phase == TouchPhase::Ended) stageSaw = true;
    });
    stage.handleTouch(0, TouchPhase::Began, 5, 5);
    stage.handleTouch(0, TouchPhase::Ended, 5, 5);
    EXPECT_EQ(stage.numChildren(), 0u);
    EXPECT_TRUE(stageSaw) << "the stage is still alive and hears the end";
    stage.handleTouch(0, TouchPhase::Moved, 5, 5);  // nothing left to crash on
}

TEST(TouchTest, RemovedTargetLosesItsTouchAndCancelAllReachesRunningTouches) {
    Stage stage(200, 200);
    auto* a = stage.addNew<Quad>(50.f, 50.f);
    Log log;
    auto c1 = log.listen(*a, "a");
    stage.handleTouch(1, TouchPhase::Began, 5, 5);
    stage.cancelAllTouches();
    stage.handleTouch(1, TouchPhase::Ended, 5, 5);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"a:began", "a:cancelled"}));
    stage.handleTouch(2, TouchPhase::Began, 5, 5);
    // Keeping the returned owner leaves the quad alive, so its silence below comes from leaving
    // the stage, not from being destroyed. Neither a cancel nor an end is logged for touch 2.
    auto owned = stage.removeChild(a);
    stage.handleTouch(2, TouchPhase::Ended, 5, 5);
    EXPECT_EQ(log.entries.back(), "a:began");
}

TEST(EnterFrameTest, ReachesListenersOnStageAndSurvivesRemovalDuringDispatch) {
    Stage stage(100, 100);
    auto* a = stage.addNew<Quad>(1.f, 1.f);
    auto* b = stage.addNew<Quad>(1.f, 1.f);
    double seen = 0;
    int bCalls = 0;
    auto c1 = a->enterFrame().connect([&](double ms) {
        seen = ms;
        // The first quad is called before the second, so the second is gone when its turn in this
        // same frame would come.
        stage.removeChild(b);  // b is destroyed before its turn
    });
    auto c2 = b->enterFrame().connect([&](double) { ++bCalls; });
    stage.advanceFrame(16);
    EXPECT_EQ(seen, 16);
    EXPECT_EQ(bCalls, 0);
    auto off = stage.removeChild(a);
    // Cleared so that the 16 left over from the first frame cannot pass for a second call.
    seen = 0;
    stage.advanceFrame(16);
    EXPECT_EQ(seen, 0) << "off stage: no frames";
}

}  // namespace
