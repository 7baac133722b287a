// Tweens and delayed calls on the manual clock: timing, delays, repeats and yoyo, callbacks, the
// easing curves, and cancellation through handles and destroyed targets.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Juggler.h"
#include "engine/display/Quad.h"

using namespace engine;
using namespace engine::anim;

namespace {

class JugglerTest : public ::testing::Test {
  protected:
    // Advances the juggler once, however long the step, so one step may cross several passes or
    // calls. Steps are in milliseconds, while tween durations and delays are in seconds.
    void step(int64_t ms) {
        clock.advance(ms);
        juggler.advanceTo(clock.nowMs());
    }
    // Must stay above the juggler, which is constructed from it: members are built in the order
    // they are declared.
    core::ManualClock clock;
    Juggler juggler{clock};
    display::Quad quad{10, 10};
};

TEST_F(JugglerTest, TweenMovesFromCurrentValueToTargetOverItsDuration) {
    quad.setX(100);
    // The handle is kept in a variable because dropping it would stop the tween. After 500 of 2000
    // ms a quarter is done: x is 100 + 200 / 4 = 150, and alpha has fallen from 1 to 0.75.
    auto h = juggler.tween(quad, 2.0, {.x = 300.f, .alpha = 0.f});
    step(500);
    EXPECT_FLOAT_EQ(quad.x(), 150);
    EXPECT_FLOAT_EQ(quad.alpha(), 0.75f);
    step(1500);
    EXPECT_FLOAT_EQ(quad.x(), 300);
    EXPECT_FLOAT_EQ(quad.alpha(), 0);
    // A finished tween leaves the juggler by itself, even while its handle is still held.
    EXPECT_FALSE(h.active());
    EXPECT_EQ(juggler.size(), 0u);
}

TEST_F(JugglerTest, DelayWaitsAndStartValuesAreTakenWhenTheTweenStarts) {
    bool started = false;
    auto h = juggler.tween(quad, 1.0, {.x = 100.f, .delay = 1.5, .onStart = [&] { started = true; }});
    step(1000);
    EXPECT_FALSE(started);
    EXPECT_EQ(juggler.msUntilNextChange(clock.nowMs()), 500);
    quad.setX(50);  // moved during the delay: the tween starts from here
    // The first 500 ms use up the delay and the other 500 are half the tween: 50 + (100 - 50) / 2
    // = 75. Had the start been taken when the tween was added, x would be 50.
    step(1000);
    EXPECT_TRUE(started);
    EXPECT_FLOAT_EQ(quad.x(), 75);
}

TEST_F(JugglerTest, RepeatWithReverseBlinksAndEndsWhereTheLastPassEnds) {
    // "From 1 to 0 in 0.7 s, six passes with the direction reversed each time, ending opaque."
    int repeats = 0, completes = 0;
    auto h = juggler.tween(quad, 0.7,
                           {.alpha = 0.f,
                            .repeatCount = 6,
                            .reverse = true,
                            .onRepeat = [&] { ++repeats; },
                            .onComplete = [&] { ++completes; }});
    // Each entry is a step from the one before, not a time since the start; together they cover
    // 2100 ms, the first three passes.
    const std::pair<int64_t, float> samples[] = {
        {350, 0.5f}, {350, 0.f}, {350, 0.5f}, {350, 1.f}, {700, 0.f}};
    for (auto [ms, alpha] : samples) {
        step(ms);
        EXPECT_NEAR(quad.alpha(), alpha, 1e-4) << "at " << clock.nowMs();
    }
    // The last three passes go by in a single advance, and each change of pass must still be
    // reported. Six passes have five changes between them; the end of the sixth calls onComplete
    // instead.
    step(2100);
    EXPECT_FLOAT_EQ(quad.alpha(), 1.f);
    EXPECT_EQ(repeats, 5);
    EXPECT_EQ(completes, 1);
}

TEST_F(JugglerTest, EndlessRepeatKeepsRunningUntilCancelled) {
    // A repeatCount of 0 means without end.
    auto h = juggler.tween(quad, 0.7, {.alpha = 0.f, .repeatCount = 0, .reverse = true});
    step(7000 + 350);  // ten passes and a half: the eleventh pass runs backwards... odd index
    // Half way through a pass alpha is 0.5 in either direction, so this value does not depend on
    // which way the pass runs.
    EXPECT_NEAR(quad.alpha(), 0.5f, 1e-3);
    EXPECT_TRUE(h.active());
    // Cancelling takes effect at once, with no further advance needed.
    h.cancel();
    EXPECT_EQ(juggler.size(), 0u);
}

TEST_F(JugglerTest, DroppedHandleStopsTheTweenAndDetachedOneRunsOn) {
    { auto h = juggler.tween(quad, 1.0, {.x = 100.f}); }
    // The handle died at the closing brace above, before any time passed, so x never moved.
    step(500);
    EXPECT_FLOAT_EQ(quad.x(), 0);
    juggler.tween(quad, 1.0, {.x = 100.f}).detach();
    step(1000);
    EXPECT_FLOAT_EQ(quad.x(), 100);
}

TEST_F(JugglerTest, DestroyedTargetEndsItsTweensSilently) {
    auto doomed = std::make_unique<display::Quad>(1.f, 1.f);
    bool completed = false;
    auto h = juggler.tween(*doomed, 1.0, {.x = 100.f, .onComplete = [&] { completed = true; }});
    step(100);
    doomed.reset();
    // Runs well past the planned end, to show that neither the move nor onComplete touches the
    // destroyed object.
    step(2000);
    EXPECT_FALSE(completed);
    EXPECT_EQ(juggler.size(), 0u);
}

TEST_F(JugglerTest, RemoveTweensOfOneObjectOnly) {
    display::Quad other(1, 1);
    auto a = juggler.tween(quad, 1.0, {.x = 10.f});
    auto b = juggler.tween(other, 1.0, {.x = 10.f});
    juggler.removeTweens(&quad);
    EXPECT_FALSE(juggler.containsTweens(&quad));
    EXPECT_TRUE(juggler.containsTweens(&other));
    step(1000);
    EXPECT_FLOAT_EQ(quad.x(), 0);
    EXPECT_FLOAT_EQ(other.x(), 10);
}

TEST_F(JugglerTest, DelayedCallsFireOnceOrRepeatedly) {
    int once = 0, thrice = 0;
    auto a = juggler.delayedCall(1.0, [&] { ++once; });
    auto b = juggler.delayedCall(
        0.3, [&] { ++thrice; }, 3);
    // One advance covers the calls due at 300, 600 and 900 ms, while the single call at 1000 ms is
    // still one millisecond away.
    step(999);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(thrice, 3);
    step(1);
    EXPECT_EQ(once, 1);
    step(5000);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(thrice, 3);
}

TEST_F(JugglerTest, CallbacksMayStartAndCancelAnimations) {
    // Declared outside the callback so that the chained tween's handle outlives it; a handle local
    // to the callback would stop the new tween on return.
    AnimHandle second;
    AnimHandle first = juggler.tween(
        quad, 0.5, {.x = 50.f, .onComplete = [&] {
                        second = juggler.tween(quad, 0.5, {.x = 100.f});
                        first.cancel();  // cancelling the running one from its own callback is safe
                    }});
    step(500);
    EXPECT_FLOAT_EQ(quad.x(), 50);
    // Half of the second tween's 500 ms, from 50 towards 100.
    step(250);
    EXPECT_FLOAT_EQ(quad.x(), 75) << "the chained tween got only the time after it was added";
}

TEST_F(JugglerTest, AnimationAddedAfterALongPauseStartsAtItsBeginning) {
    // The new tween must count from the clock's present time. Counted from the juggler's last
    // advance, it would be over at the first step instead of at 100 of 1000 ms.
    clock.advance(60'000);  // nothing advanced the juggler for a minute
    auto h = juggler.tween(quad, 1.0, {.x = 100.f});
    step(100);
    EXPECT_FLOAT_EQ(quad.x(), 10);
}

TEST_F(JugglerTest, SetterTweensDriveAnyValue) {
    float brightness = 0;
    // With no target object, the tween reads its start value through the first function and writes
    // through the second. It is set up before add(), because the move leaves t empty.
    auto t = std::make_unique<Tween>(nullptr, 1.5);
    t->animate([&] { return brightness; }, [&](float v) { brightness = v; }, 0.3f);
    auto h = juggler.add(std::move(t));
    step(750);
    EXPECT_NEAR(brightness, 0.15f, 1e-5);
}

// expected may lie outside 0 to 1, as the back and elastic curves overshoot.
struct EaseCase {
    Ease ease;
    float t, expected;
};

TEST(EasingTest, CurvesHitTheirKnownValues) {
    // EaseIn and EaseOut are cubic: 0.5 cubed is 0.125, and its mirror is 0.875. EaseInOut
    // squeezes one into each half, so 0.25 gives half of 0.125. EaseInBounce mirrors
    // EaseOutBounce: 1 - 0.765625 = 0.234375.
    const EaseCase cases[] = {
        {Ease::Linear, 0.25f, 0.25f},          {Ease::EaseIn, 0.5f, 0.125f},
        {Ease::EaseOut, 0.5f, 0.875f},         {Ease::EaseInOut, 0.25f, 0.0625f},
        {Ease::EaseInOut, 0.75f, 0.9375f},     {Ease::EaseInQuad, 0.5f, 0.25f},
        {Ease::EaseOutQuad, 0.5f, 0.75f},      {Ease::EaseInBack, 0.5f, -0.0876975f},
        {Ease::EaseOutBack, 0.5f, 1.0876975f}, {Ease::EaseOutBounce, 0.5f, 0.765625f},
        {Ease::EaseInBounce, 0.5f, 0.234375f}, {Ease::EaseOutElastic, 0.1f, 1.25f},
        {Ease::EaseInOutSine, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(applyEase(c.ease, c.t), c.expected, 1e-4) << easeName(c.ease) << " at " << c.t;
}

TEST(EasingTest, EveryCurveStartsAtZeroEndsAtOneAndHasAName) {
    // Walks the enum by number, so it relies on values without gaps and on EaseOutInBounce being
    // the last; a curve added after it would not be tested.
    for (int i = 0; i <= static_cast<int>(Ease::EaseOutInBounce); ++i) {
        auto e = static_cast<Ease>(i);
        EXPECT_NEAR(applyEase(e, 0), 0, 1e-5) << easeName(e);
        EXPECT_NEAR(applyEase(e, 1), 1, 1e-5) << easeName(e);
        EXPECT_EQ(easeFromName(easeName(e)), e);
    }
    EXPECT_FALSE(easeFromName("wobble").has_value());
}

}  // namespace
