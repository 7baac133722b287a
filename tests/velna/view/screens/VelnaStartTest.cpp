// The first-start screen on a headless stage: the introduction fading in, the logo sequence timed
// from the tap, the settings it writes, the sounds it plays only with sound on, and a sequence cut
// short by a stopped game or by leaving the stage.
#include <gtest/gtest.h>

#include "support/OverlayFixture.h"
#include "velna/model/SettingsModel.h"
#include "velna/view/components/overlays/screens/VelnaStart.h"

using namespace velna;
using velna::testing::OverlayFixture;
using velna::testing::StoryBuilder;

namespace {

// Both settings start at 0 so that each write shows. The hooks capture this and read the members
// when called, so a test can set stopped in the middle of a sequence; for the same reason a
// StartStage must stay where it was built.
struct StartStage {
    explicit StartStage(bool sound = true)
        : f(StoryBuilder()
                .setting("app_init", 0)
                .setting("batterysave", 0)
                .text("start_text", "Eine Nachricht"),
            {{"click", 200}, {"velna_start", 3000}}),
          soundOn(sound) {
        start = f.h.stage.addNew<VelnaStart>(
            f.ctx(), f.views,
            VelnaStart::Hooks{[this] { return soundOn; }, [this] { return stopped; },
                              [this] { ++finished; }});
    }
    // Taps the start button and returns the time of the tap.
    int64_t tapStart() {
        f.h.tap("start_button");
        return f.h.clock.nowMs() - 16;  // the touch ends 16 ms before tap() returns
    }
    // Moves to ms after the tap, forwards only, so the times in a test have to rise. Right after
    // tapStart(), at(tap, 600) advances by 584 ms, as 16 ms have already passed.
    void at(int64_t tapMs, int64_t ms) { f.h.advance(tapMs + ms - f.h.clock.nowMs()); }
    // "start_text" is the id of the introduction's text and also the name of the logo's texture;
    // here it means the texture. Not drawn counts as 0.
    float logoAlpha() {
        auto draws = f.h.renderer.drawsOfTexture("start_text");
        return draws.empty() ? 0.f : draws[0].alpha;
    }
    // Reads the model's value; the tests check the stored one separately through storedSetting().
    int64_t setting(const std::string& name) { return f.ctx().settingsModel->getInt(name); }

    OverlayFixture f;
    VelnaStart* start = nullptr;
    bool soundOn;
    bool stopped = false;
    int finished = 0;
};

}  // namespace

TEST(VelnaStart, theIntroductionAndTheButtonFadeInASecondAfterShowText) {
    StartStage s;
    s.f.h.advance(100);
    EXPECT_FALSE(s.f.text("Eine Nachricht"));
    s.start->showText();
    s.f.h.advance(950);
    EXPECT_FALSE(s.f.text("Eine Nachricht"));
    EXPECT_TRUE(s.f.h.renderer.drawsOfTexture("start").empty());
    // 950 + 600 = 1550 ms: the fade-in that starts after a second is complete.
    s.f.h.advance(600);
    EXPECT_TRUE(s.f.text("Eine Nachricht"));
    EXPECT_NEAR(s.f.text("Eine Nachricht")->alpha, 1.f, 1e-3);
    ASSERT_EQ(s.f.h.renderer.drawsOfTexture("start").size(), 1u);
    EXPECT_EQ(s.logoAlpha(), 0.f);
}

TEST(VelnaStart, theLogoSequenceRunsFromTheTapAndFinishesAt10_9Seconds) {
    StartStage s;
    s.start->showText();
    s.f.h.advance(2000);
    int64_t tap = s.tapStart();
    // batterysave is written at the tap, app_init only at the end, so that a sequence cut short
    // does not count as a finished first start.
    EXPECT_EQ(s.setting("batterysave"), 1);
    EXPECT_EQ(s.setting("app_init"), 0);

    s.at(tap, 600);
    EXPECT_FALSE(s.f.text("Eine Nachricht"));  // faded out in 0.5 s
    s.at(tap, 1450);
    EXPECT_EQ(s.logoAlpha(), 0.f);
    s.at(tap, 2100);
    EXPECT_NEAR(s.logoAlpha(), 1.f, 1e-3);
    auto logo = s.f.h.renderer.drawsOfTexture("start_text").at(0).bounds;
    EXPECT_NEAR(logo.width, 435, 1);  // back at the screen's scale after the bounce
    EXPECT_NEAR(logo.y + logo.height / 2, 400, 1);
    // Three looks at the logo's fade-out: not begun at 6.15 s, under way at 7.2 s, over at 8.3 s.
    s.at(tap, 6150);
    EXPECT_NEAR(s.logoAlpha(), 1.f, 1e-3);
    s.at(tap, 7200);
    EXPECT_GT(s.logoAlpha(), 0.f);
    EXPECT_LT(s.logoAlpha(), 1.f);
    s.at(tap, 8300);
    EXPECT_EQ(s.logoAlpha(), 0.f);

    // 50 ms on either side of 10.9 s pin down the moment at which the callback and app_init come
    // together.
    s.at(tap, 10850);
    EXPECT_EQ(s.finished, 0);
    EXPECT_EQ(s.setting("app_init"), 0);
    s.at(tap, 10950);
    EXPECT_EQ(s.finished, 1);
    EXPECT_EQ(s.setting("app_init"), 1);
    EXPECT_EQ(s.f.run.storedSetting("app_init"), 1);
    EXPECT_EQ(s.f.run.storedSetting("batterysave"), 1);
}

TEST(VelnaStart, playsClickAndJingleOnlyWithSoundOnAndKeepsItsTimingsEitherWay) {
    // click lasts 0.2 s, the jingle 3 s from 1.5 s on.
    for (bool sound : {true, false}) {
        StartStage s(sound);
        s.start->showText();
        s.f.h.advance(2000);
        int64_t tap = s.tapStart();
        // The click fills 0 to 200 ms and the jingle 1500 to 4500 ms, so the four looks fall in
        // the click, the gap, the jingle and the silence after it.
        std::vector<std::pair<int64_t, size_t>> playing = {{100, 1}, {1000, 0}, {2000, 1}, {4600, 0}};
        for (auto& [ms, count] : playing) {
            s.at(tap, ms);
            EXPECT_EQ(s.f.sounds.playingCount(), sound ? count : 0u) << "sound " << sound << " at " << ms;
        }
        s.at(tap, 10950);
        EXPECT_EQ(s.finished, 1) << sound;
    }
}

TEST(VelnaStart, aSecondTapStartsNoSecondSequence) {
    StartStage s;
    s.start->showText();
    s.f.h.advance(2000);
    int64_t tap = s.tapStart();
    s.f.h.tap("start_button");
    EXPECT_EQ(s.f.sounds.playingCount(), 1u);  // one click, still playing
    s.at(tap, 10950);
    EXPECT_EQ(s.finished, 1);
    // A second sequence would have ended shortly after the first, well before 20 s.
    s.at(tap, 20000);
    EXPECT_EQ(s.finished, 1);
}

TEST(VelnaStart, aStoppedGameOrLeavingBeforeTheEndGivesNoCallbackAndKeepsAppInitAtZero) {
    for (bool leave : {false, true}) {
        StartStage s;
        s.start->showText();
        s.f.h.advance(2000);
        int64_t tap = s.tapStart();
        // In the middle of the sequence, with the logo in view and the end still to come.
        s.at(tap, 5000);
        // Leaving drops what removeChild() returns, so start must not be used afterwards. A
        // stopped game keeps the screen on the stage and is noticed only through the hook.
        if (leave)
            s.f.h.stage.removeChild(s.start);
        else
            s.stopped = true;
        // Well past 10.9 s, when an uninterrupted sequence would have finished.
        s.at(tap, 15000);
        EXPECT_EQ(s.finished, 0) << leave;
        EXPECT_EQ(s.setting("app_init"), 0) << leave;
        EXPECT_EQ(s.f.run.storedSetting("app_init"), 0) << leave;
    }
}
