/*
 * Runs the loading spinners on a stage with a recording renderer and checks what was drawn at
 * chosen moments. A test builds its own ViewRig, puts a spinner on the stage and alternates calls
 * with advance(ms), because poses and draws change only as frames run. The first two tests use the
 * skeleton display directly through loader(); the other two go through PreLoading and Loading,
 * which show such a display only between startLoading() and stopLoading(). Results are read from
 * the draws, looked up by texture name, and from time() and playing().
 */
#include <gtest/gtest.h>

#include "support/ViewRig.h"
#include "velna/view/components/overlays/ArmatureDisplay.h"
#include "velna/view/components/overlays/Loading.h"
#include "velna/view/components/overlays/PreLoading.h"

using namespace velna;
using test_support::ViewRig;

namespace {

// Regions cut from the atlas are drawn under their own names, which is why the tests can look up
// "kreis1" as a texture. An unknown armature name still yields an object, but one whose valid() is
// false.
std::unique_ptr<ArmatureDisplay> loader(ViewRig& rig, const std::string& armature = "loader") {
    auto& assets = *rig.views.assets;
    return std::make_unique<ArmatureDisplay>(
        ArmatureDisplay::loadSkeleton(assets, "preloading_skeleton"), armature,
        ArmatureDisplay::cutAtlas(*assets.getObject("preloading"), assets.getTexture("preloading")));
}

// Top edge of the first draw. The far-off value for a texture that was not drawn makes a
// comparison with a real position fail, which 0 might not.
float drawnY(ViewRig& rig, const std::string& texture) {
    auto draws = rig.h.renderer.drawsOfTexture(texture);
    return draws.empty() ? -1e9f : draws.front().bounds.y;
}

TEST(ArmatureDisplay, PlaysWithTheFramesAndStopsInTheSetupPose) {
    ViewRig rig;
    auto* spinner = rig.h.stage.addChild(loader(rig));
    spinner->setPosition(300, 500);
    ASSERT_TRUE(spinner->valid());
    rig.h.advance(16);
    for (const char* region : {"loader blase", "kreis1", "kreis2", "kreis3"})
        EXPECT_EQ(rig.h.renderer.drawsOfTexture(region).size(), 1u) << region;
    const float restY = drawnY(rig, "kreis1");
    auto bubble = rig.h.renderer.drawsOfTexture("loader blase").front().bounds;
    EXPECT_NEAR(bubble.width, 340, 0.5);
    EXPECT_NEAR(bubble.x + bubble.width / 2, 300, 0.5) << "drawn around its origin";

    spinner->play("start");
    rig.h.advance(300);  // the first dot is at the top of its rise
    // advance() counts in milliseconds, time() in seconds. y grows downwards, so a dot that has
    // risen by 16 is expected at restY - 16.
    EXPECT_NEAR(spinner->time(), 0.3, 0.02);
    EXPECT_NEAR(drawnY(rig, "kreis1"), restY - 16, 1.5);
    rig.h.advance(900);  // one loop of 1.2 s: back down
    EXPECT_NEAR(drawnY(rig, "kreis1"), restY, 1.0);

    // Frames stopped (app in the background): the animation holds.
    rig.h.advance(300);
    // Only the clock moves while rendering is stopped, so the time must be exactly equal, without
    // a tolerance.
    const double held = spinner->time();
    rig.h.frames.stopRendering();
    rig.h.advance(2'000);
    EXPECT_DOUBLE_EQ(spinner->time(), held);
    rig.h.frames.startRendering();

    spinner->stop();
    rig.h.advance(500);
    EXPECT_FALSE(spinner->playing());
    EXPECT_EQ(spinner->time(), 0);
    // The tolerance is tighter than during play: the setup pose is restored, not some frame close
    // to it.
    EXPECT_NEAR(drawnY(rig, "kreis1"), restY, 0.01);
}

TEST(ArmatureDisplay, LeavingTheDisplayStopsItAndAnUnknownArmatureDrawsNothing) {
    ViewRig rig;
    auto* spinner = rig.h.stage.addChild(loader(rig));
    spinner->play("start");
    rig.h.advance(100);
    // removeChild() hands back ownership. Keeping it in owned lets the next line still read
    // through spinner.
    auto owned = rig.h.stage.removeChild(spinner);
    EXPECT_FALSE(spinner->playing());

    auto* nothing = rig.h.stage.addChild(loader(rig, "no_such_armature"));
    nothing->play("start");
    // The first spinner has left the stage, so a draw here could only come from the invalid one.
    rig.h.advance(100);
    EXPECT_FALSE(nothing->valid());
    EXPECT_TRUE(rig.h.renderer.draws().empty());
}

TEST(PreLoading, HiddenUntilStartedAndHiddenAgainWhenStopped) {
    ViewRig rig;
    auto* spinner = rig.h.stage.addNew<PreLoading>(rig.ctx, rig.views, 210.f, 500.f, 0.6f);
    rig.h.advance(16);
    ASSERT_NE(spinner->armature(), nullptr);
    EXPECT_TRUE(rig.h.renderer.draws().empty());

    spinner->startLoading();
    rig.h.advance(16);  // the bubble breathes by 2 %: measured at the start
    EXPECT_TRUE(spinner->armature()->playing());
    auto bubble = rig.h.renderer.drawsOfTexture("loader blase");
    ASSERT_EQ(bubble.size(), 1u);
    EXPECT_NEAR(bubble.front().bounds.x, 210, 1.5) << "x is the bubble's left edge";
    EXPECT_NEAR(bubble.front().bounds.y + bubble.front().bounds.height / 2, 500, 1.5) << "y its middle";
    // 340 * 0.6 = 204, so the bubble reaches from 210 to 414.
    EXPECT_NEAR(bubble.front().bounds.width, 340 * 0.6, 1);
    rig.h.advance(500);
    // 16 ms + 500 ms since startLoading() give 0.516 s.
    EXPECT_NEAR(spinner->armature()->time(), 0.516, 0.02);

    spinner->stopLoading();
    rig.h.advance(16);
    EXPECT_FALSE(spinner->armature()->playing());
    EXPECT_TRUE(rig.h.renderer.draws().empty());
}

TEST(Loading, PlaysOneRingOfTheAskedColour) {
    ViewRig rig;
    auto* spinner = rig.h.stage.addNew<Loading>(rig.ctx, rig.views, 320.f, 568.f, 1.f);
    // Asked and shown differ for "red", which has no ring of its own and gets the blue one.
    struct Case {
        const char* asked;
        const char* shown;
    } cases[] = {{"white", "mc/loading_white_mc"},
                 {"black", "mc/loading_black_mc"},
                 {"red", "mc/loading_blue_mc"},
                 {"blue", "mc/loading_blue_mc"}};
    for (const auto& c : cases) {
        // Started again without a stop in between: one draw means the previous ring is gone, and
        // 0.45 s means the time began at 0. From "red" to "blue" the same ring goes on being used,
        // and without a restart it would stand at 0.9 s.
        spinner->startLoading(c.asked);
        rig.h.advance(450);
        ASSERT_EQ(rig.h.renderer.draws().size(), 1u) << c.asked;
        EXPECT_EQ(rig.h.renderer.draws().front().texture, c.shown);
        EXPECT_NEAR(spinner->current()->time(), 0.45, 0.02);
        // Half a turn of a 99 px ring centred on its place: the box stays 99 wide around 320.
        auto b = rig.h.renderer.draws().front().bounds;
        EXPECT_NEAR(b.x + b.width / 2, 320, 1);
    }
    spinner->startLoading();
    rig.h.advance(16);
    EXPECT_EQ(rig.h.renderer.draws().front().texture, "mc/loading_black_mc") << "black is the default";
    spinner->stopLoading();
    rig.h.advance(16);
    EXPECT_TRUE(rig.h.renderer.draws().empty());
    for (const char* c : {"white", "black", "blue"}) EXPECT_FALSE(spinner->armature(c)->playing());
}

}  // namespace
