/*
 * Drives the two loading screens on a headless stage and checks what reaches the renderer:
 * backdrop, spinner and progress text. Each test changes the state of a view, advances the rig's
 * clock so that a frame is drawn, and then reads the recorded draws and texts. The loading view is
 * also switched on and off through its sink interface, and it must draw nothing and let touches
 * through while it is stopped.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "support/ViewRig.h"
#include "velna/view/components/overlays/LoadingView.h"
#include "velna/view/components/overlays/Preloader.h"

using namespace velna;
using test_support::ViewRig;

namespace {

TEST(Preloader, CoversTheStageWithSpinnerAndWholePercent) {
    // The width gives 320 / 640 = 0.5 while the height alone would give 700 / 1136, about 0.62.
    // The text at 550 is therefore expected at 275.
    ViewRig rig(320, 700);  // a tall screen: vertical scale follows the width
    auto* preloader = rig.h.stage.addNew<Preloader>(rig.ctx, rig.views);
    rig.h.advance(100);
    auto backdrop = rig.h.renderer.drawsOfTexture("trans2");
    ASSERT_EQ(backdrop.size(), 1u);
    EXPECT_FLOAT_EQ(backdrop.front().bounds.width, 320);
    EXPECT_FLOAT_EQ(backdrop.front().bounds.height, 700);
    EXPECT_TRUE(preloader->spinner()->armature()->playing());
    EXPECT_EQ(rig.h.renderer.drawsOfTexture("loader blase").size(), 1u);

    struct Case {
        double pct;
        const char* text;
    } cases[] = {{0, "0 %"}, {0.004, "0 %"}, {0.5, "50 %"}, {0.996, "100 %"}, {1, "100 %"}};
    // Fractions are rounded to the nearest whole percent: 0.004 is 0.4 and shows 0, while 0.996 is
    // 99.6 and shows 100.
    for (const auto& c : cases) {
        preloader->setPct(c.pct);
        rig.h.advance(16);
        auto* shown = rig.h.renderer.findText(c.text);
        ASSERT_NE(shown, nullptr) << c.pct;
        EXPECT_NEAR(shown->bounds.y, 550 * 0.5, 1) << "below the spinner, scaled";
        EXPECT_NEAR(shown->bounds.x + shown->bounds.width / 2, 160, 1) << "centred";
    }
}

TEST(LoadingView, ShowsTextAndPercentOnlyAfterAProgressAndHidesEverythingWhenStopped) {
    ViewRig rig;
    auto* view = rig.h.stage.addNew<LoadingView>(rig.ctx, rig.views);
    LoadingSink& sink = *view;
    sink.stopLoading();  // before any start: nothing
    rig.h.advance(100);
    EXPECT_TRUE(rig.h.renderer.draws().empty());

    sink.startLoading();
    rig.h.advance(100);
    auto backdrop = rig.h.renderer.drawsOfTexture("trans");
    ASSERT_EQ(backdrop.size(), 1u);
    EXPECT_FLOAT_EQ(backdrop.front().alpha, 0.8f);
    EXPECT_TRUE(view->spinner()->armature()->playing());
    EXPECT_TRUE(rig.h.renderer.texts().empty()) << "no progress line before a progress";

    struct Case {
        const char* text;
        double pct;
        const char* shown;
    } cases[] = {{"Update", -1, "Update"},
                 {"Update", 0.5, "Update (50%)"},
                 {"Update", 0, "Update (0%)"},
                 {"Daten", 0.999, "Daten (100%)"}};
    // A negative value leaves the percentage out, while 0 is a real value and shows "(0%)". The
    // value 0.999 rounds up to 100. Exactly one text is expected each time, so a new progress
    // replaces the old line.
    for (const auto& c : cases) {
        sink.setLoadingProgress(c.text, c.pct);
        rig.h.advance(16);
        ASSERT_EQ(rig.h.renderer.texts().size(), 1u) << c.shown;
        EXPECT_EQ(rig.h.renderer.texts().front().text, c.shown);
    }

    sink.stopLoading();
    rig.h.advance(16);
    EXPECT_TRUE(rig.h.renderer.draws().empty());
    EXPECT_FALSE(view->spinner()->armature()->playing());

    // Shown again without a new progress: backdrop and spinner only.
    sink.startLoading();
    rig.h.advance(16);
    EXPECT_EQ(rig.h.renderer.drawsOfTexture("trans").size(), 1u);
    EXPECT_TRUE(rig.h.renderer.texts().empty());
    EXPECT_TRUE(view->spinner()->armature()->playing());
}

// Start and progress arrive while the view has no stage, so it has to keep them until it is added.
// Ownership moves to the stage, and the local pointer must not be used after that.
TEST(LoadingView, ProgressGivenBeforeItJoinsTheDisplayIsShown) {
    ViewRig rig;
    auto view = std::make_unique<LoadingView>(rig.ctx, rig.views);
    view->startLoading();
    view->setLoadingProgress("Datenbank", 0.25);
    rig.h.stage.addChild(std::move(view));
    rig.h.advance(16);
    ASSERT_NE(rig.h.renderer.findText("Datenbank (25%)"), nullptr);
}

// The button lies under the loading view and covers the whole screen. Of three taps at the same
// point, the ones before the start and after the stop reach it and the middle one is taken, hence
// 2.
TEST(LoadingView, TakesTouchesWhileShown) {
    ViewRig rig;
    auto* below = rig.h.stage.addNew<engine::ui::Button>();
    below->setSize(640, 1136);
    int taps = 0;
    auto tapped = below->triggered().connect([&] { ++taps; });
    auto* view = rig.h.stage.addNew<LoadingView>(rig.ctx, rig.views);
    rig.h.tapAt(320, 300);
    view->startLoading();
    rig.h.tapAt(320, 300);
    view->stopLoading();
    rig.h.tapAt(320, 300);
    EXPECT_EQ(taps, 2);
}

}  // namespace
