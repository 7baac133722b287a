/*
 * Puts the two chat backgrounds on a headless stage and checks their layers, fog, brightness and
 * fades by advancing the clock. A background whose folder was loaded beforehand is built at once;
 * otherwise it queues its textures and is built while settle() runs. The two differ in how they
 * treat brightness: DefaultBg drops a request made before it is built and takes 1 as 0, while
 * AlternativeBg keeps the request pending and takes 1 as it is.
 */
#include <gtest/gtest.h>

#include "engine/display/Picture.h"
#include "velna/view/bottom/ViewTestFixture.h"
#include "velna/view/components/chat/Backgrounds/AlternativeBg.h"
#include "velna/view/components/chat/Backgrounds/DefaultBg.h"
#include "velna/view/components/chat/Backgrounds/ParallaxImage.h"

using namespace velna;
using namespace velna::testing;

namespace {

StoryBuilder bgStory(int batterysave = 0, double stored = 0) {
    StoryBuilder s;
    s.setting("batterysave", batterysave).setting("bg_brightness", stored);
    return s;
}

struct BgFixture : ViewTestFixture {
    explicit BgFixture(const StoryBuilder& story, const std::vector<std::string>& folders = {})
        : ViewTestFixture(story, {}) {
        // The base class gets no folders, so nothing is loaded until both directories are set;
        // load() therefore comes last.
        run.app.config.appDir = std::string(VELNA_TEST_APP_DIR);
        run.app.config.storageDir = run.app.dir.path() / "storage";
        load(folders);
    }
    // Lets the asset store finish what a background queued.
    void settle() {
        // The twenty frames also move the clock by 320 ms, which counts towards a fade that has
        // already begun.
        for (int i = 0; i < 20; ++i) h.loop.drain(), h.advance(16);
    }
};

}  // namespace

TEST(DefaultBg, BuildsItsLayersAndTheFogDriftsWithoutAGap) {
    BgFixture f(bgStory(), {"graphics/content/bgs/default"});
    auto* bg = f.h.stage.addNew<DefaultBg>(f.ctx(), f.views);
    ASSERT_TRUE(bg->built());
    EXPECT_NE(f.h.stage.findByName("bg_breit"), nullptr);
    EXPECT_NE(f.h.stage.findByName("bg_foreground"), nullptr);
    EXPECT_EQ(bg->fog2()->image1->tint(), DefaultBg::kRedFog);
    EXPECT_FLOAT_EQ(bg->fog2()->alpha(), 0);
    EXPECT_FLOAT_EQ(bg->fog1()->y(), 105);
    EXPECT_FLOAT_EQ(bg->fog1()->copyWidth(), 1024);

    f.h.advance(1000);
    // The fog moves left by 20 points a second.
    EXPECT_NEAR(bg->fog1()->offset(), -20, 1);
    // 61 s at 20 points make 1,220; taking off one copy of 1,024 leaves an offset of -196. The
    // offset stays between -1,024 and 0, so the next copy always covers the gap.
    f.h.advance(60'000);  // 1 220 points: more than one copy
    EXPECT_LE(bg->fog1()->offset(), 0);
    EXPECT_GT(bg->fog1()->offset(), -1024);
    EXPECT_NEAR(bg->fog1()->offset(), -(1220 - 1024), 2);

    // Within 120 s the tint cycle starts a 4.6 s cross-fade to the red fog; one cycle runs at a time,
    // so the two bands always add up to full fog.
    bool redReached = false;
    // 61 s have passed, and 64 more make 125: enough for a cycle starting as late as 120 s and its
    // 4.6 s cross-fade.
    for (int second = 0; second < 64; ++second) {
        f.h.advance(1000);
        redReached = redReached || bg->fog2()->alpha() >= 1.f;
        EXPECT_NEAR(bg->fog1()->alpha() + bg->fog2()->alpha(), 1, 1e-3);
    }
    EXPECT_TRUE(redReached);

    bg->stopAnimations();
    float at = bg->fog1()->offset();
    float fog2 = bg->fog2()->alpha();
    // Longer than the 120 s within which a new tint cycle would start, so a cycle left running
    // would show.
    f.h.advance(200'000);
    EXPECT_FLOAT_EQ(bg->fog1()->offset(), at);
    EXPECT_FLOAT_EQ(bg->fog2()->alpha(), fog2) << "the fog stays where it is";
    EXPECT_FALSE(bg->fogCycleRunning());

    f.h.stage.removeChild(bg);
    EXPECT_EQ(f.assets.getTexture("breit"), nullptr) << "released when it leaves the screen";
}

TEST(DefaultBg, BatterySaveKeepsTheFogStillAndMissingLayersAreLoaded) {
    BgFixture f(bgStory(1));
    ASSERT_EQ(f.assets.getTexture("foreground_1"), nullptr);
    auto* bg = f.h.stage.addNew<DefaultBg>(f.ctx(), f.views);
    EXPECT_FALSE(bg->built());
    bg->setBrightness(0.5);  // before the layers: changes nothing
    f.settle();
    ASSERT_TRUE(bg->built());
    EXPECT_NE(f.assets.getTexture("breit"), nullptr);
    // Past the 120 s limit for the tint cycle, so fog that is still clear of red here is due to
    // battery save.
    f.h.advance(130'000);
    EXPECT_FLOAT_EQ(bg->fog1()->offset(), 0);
    EXPECT_FALSE(bg->fog1()->moving());
    EXPECT_FLOAT_EQ(bg->fog2()->alpha(), 0);
    EXPECT_DOUBLE_EQ(bg->appliedBrightness(), 0);
}

TEST(DefaultBg, BrightnessMovesOverOneAndAHalfSecondsAndOneMeansZero) {
    // Battery save stills the fog, but brightness changes are still animated.
    BgFixture f(bgStory(1), {"graphics/content/bgs/default"});
    auto* bg = f.h.stage.addNew<DefaultBg>(f.ctx(), f.views);
    bg->setBrightness(0.3);
    // Half of the 1.5 s has passed, so half of 0.3 is applied.
    f.h.advance(750);
    EXPECT_NEAR(bg->appliedBrightness(), 0.15, 0.02);
    f.h.advance(800);
    EXPECT_NEAR(bg->appliedBrightness(), 0.3, 1e-6);
    bg->setBrightness(1);
    f.h.advance(1600);
    EXPECT_NEAR(bg->appliedBrightness(), 0, 1e-6);
}

TEST(AlternativeBg, OneTurnsWhiteAndTheStoredSettingIsApplied) {
    BgFixture f(bgStory(0, -0.4), {"graphics/content/bgs/background"});
    auto* bg = f.h.stage.addNew<AlternativeBg>(f.ctx(), f.views, "background");
    ASSERT_TRUE(bg->built());
    f.h.advance(1600);
    EXPECT_NEAR(bg->appliedBrightness(), -0.4, 1e-6) << "the stored setting";
    bg->setBrightness(1);
    f.h.advance(1600);
    EXPECT_NEAR(bg->appliedBrightness(), 1, 1e-6);
}

TEST(AlternativeBg, BrightnessAskedWhileLoadingWinsOverTheSetting) {
    BgFixture f(bgStory(0, -0.4));
    auto* bg = f.h.stage.addNew<AlternativeBg>(f.ctx(), f.views, "stadt");
    EXPECT_FALSE(bg->built());
    // Overrides the stored -0.4, which would otherwise be applied once the picture is there.
    bg->setBrightness(0.5);
    EXPECT_EQ(bg->pendingBrightness(), 0.5);
    f.settle();
    ASSERT_TRUE(bg->built());
    f.h.advance(1600);
    EXPECT_NEAR(bg->appliedBrightness(), 0.5, 1e-6);
}

TEST(AlternativeBg, MissingOrUnsafePictureShowsNothing) {
    // A name without a picture and names that point into other folders end alike: the background
    // fails and has no children. Each name gets a fresh fixture, so no texture is left over from
    // the one before.
    for (const char* name : {"gibt_es_nicht", "../../db/VelnaDB", "sub/stadt", ""}) {
        SCOPED_TRACE(name);
        BgFixture f(bgStory());
        auto* bg = f.h.stage.addNew<AlternativeBg>(f.ctx(), f.views, name);
        f.settle();
        EXPECT_FALSE(bg->built());
        EXPECT_TRUE(bg->failed());
        EXPECT_EQ(bg->numChildren(), 0u);
        bg->setBrightness(0.2);
        EXPECT_EQ(bg->pendingBrightness(), 0.2) << "requests stay pending";
        // The request stays pending with no layers to act on, and the frames must still run
        // through.
        f.h.advance(2000);
    }
}

TEST(AlternativeBg, CrossFadeOfTwoBackgrounds) {
    // Both folders are loaded up front, so both backgrounds are built at once and their fades
    // start together.
    BgFixture f(bgStory(), {"graphics/content/bgs/background", "graphics/content/bgs"});
    auto* oldBg = f.h.stage.addNew<AlternativeBg>(f.ctx(), f.views, "background");
    auto* newBg = f.h.stage.addNew<AlternativeBg>(f.ctx(), f.views, "stadt");
    ASSERT_TRUE(newBg->built());
    newBg->setAlpha(0);
    bool in = false, out = false;
    oldBg->fadeTo(0, 1.5, [&] { out = true; });
    newBg->fadeTo(1, 1.2, [&] { in = true; });
    // Both fades are linear: 600 of 1,200 ms brings the new one to 0.5, and 600 of 1,500 ms leaves
    // the old one at 0.6.
    f.h.advance(600);
    EXPECT_NEAR(newBg->alpha(), 0.5, 0.05);
    EXPECT_NEAR(oldBg->alpha(), 0.6, 0.05);
    // 1,300 ms lies between the two ends, so only the shorter fade has called back.
    f.h.advance(700);
    EXPECT_TRUE(in);
    EXPECT_FALSE(out);
    f.h.advance(300);
    EXPECT_TRUE(out);
    EXPECT_FLOAT_EQ(oldBg->alpha(), 0);
    EXPECT_FLOAT_EQ(newBg->alpha(), 1);
}
