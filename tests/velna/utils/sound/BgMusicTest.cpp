/*
 * Drives the background music by moving a test clock forward and checking the volume, the current
 * file and the number of sounding tracks. Start, switch, pause and stop share one track and one
 * fade, so what a call does depends on what came before it. The file setting is read when a track
 * is chosen, not while one is running.
 */
#include <gtest/gtest.h>

#include "SoundRig.h"
#include "velna/utils/sound/BgMusic.h"

using velna::BgMusic;

namespace {

struct MusicTest : ::testing::Test {
    SoundRig rig;
    bool active = true;
    std::string bgsound = "loop";
    // Declared last because it uses the members above, which must be built before it and outlive
    // it. Both callbacks read the fields when called, so a test can change active or bgsound
    // midway.
    BgMusic music{rig.h.juggler, rig.store, [this] { return active; }, [this] { return bgsound; }};
};

TEST_F(MusicTest, StartFadesTheSettingsFileInOverThirtySecondsAndThenHolds) {
    music.startMusic();
    EXPECT_TRUE(music.playing());
    EXPECT_EQ(music.getCurrentFile(), "loop");
    EXPECT_EQ(music.volume(), 0);
    rig.advance(15'000);
    // Half of the thirty seconds gives half the full volume.
    EXPECT_NEAR(music.volume(), 0.35, 0.01);
    // The extra 100 ms carry the clock safely past the last fade step.
    rig.advance(15'100);
    EXPECT_DOUBLE_EQ(music.volume(), BgMusic::kMaxVolume);

    // At full volume a second start changes nothing: no new track, no new fade.
    music.startMusic();
    EXPECT_DOUBLE_EQ(music.volume(), BgMusic::kMaxVolume);
    EXPECT_EQ(rig.sounds.playingCount(), 1u);
    // The loop outlasts many passes of the 24 s track.
    rig.advance(100'000);
    EXPECT_TRUE(music.playing());
}

TEST_F(MusicTest, SwitchFadesOutThenStartsTheNewFileFromItsBeginning) {
    music.startMusic();
    rig.advance(31'000);
    bgsound = "regen";
    music.switchSound(/*fadein*/ 2, /*fadeout*/ 4);
    rig.advance(2'000);
    // Two of the four fade-out seconds have passed, so the old file is at half volume and still
    // the current one.
    EXPECT_NEAR(music.volume(), 0.35, 0.02);
    EXPECT_EQ(music.getCurrentFile(), "loop");
    rig.advance(2'050);
    EXPECT_EQ(music.getCurrentFile(), "regen");
    EXPECT_EQ(rig.sounds.playingCount(), 1u) << "the old track stops";
    // The new file has its own two-second fade-in, which starts only after the old one has faded
    // out; one second in, it is at half.
    rig.advance(1'000);
    EXPECT_NEAR(music.volume(), 0.35, 0.03);
    rig.advance(1'100);
    EXPECT_DOUBLE_EQ(music.volume(), BgMusic::kMaxVolume);
}

TEST_F(MusicTest, PausedTrackKeepsItsPlaceAndFadesBackInWhileStopReadsTheSettingAgain) {
    music.startMusic();
    rig.advance(31'000);
    // Pausing silences the track at once but keeps it, so the next start fades the same file in
    // from 0 and ignores the changed setting. Only a stop lets the track go.
    music.pauseMusic();
    EXPECT_EQ(music.volume(), 0);
    EXPECT_TRUE(music.playing()) << "paused music keeps running silently";

    bgsound = "regen";
    music.startMusic();
    EXPECT_EQ(music.getCurrentFile(), "loop") << "a paused track goes on";
    rig.advance(15'000);
    EXPECT_NEAR(music.volume(), 0.35, 0.01);

    music.stopMusic();
    EXPECT_FALSE(music.playing());
    EXPECT_EQ(rig.sounds.playingCount(), 0u);
    music.startMusic();
    EXPECT_EQ(music.getCurrentFile(), "regen");
    EXPECT_EQ(music.volume(), 0);
    rig.advance(30'100);
    EXPECT_DOUBLE_EQ(music.volume(), BgMusic::kMaxVolume);
}

TEST_F(MusicTest, InactiveMusicIgnoresStartAndSwitch) {
    active = false;
    music.startMusic();
    EXPECT_FALSE(music.playing());
    music.switchSound(1, 1);
    rig.advance(3'000);
    EXPECT_FALSE(music.playing());
    EXPECT_EQ(music.getCurrentFile(), "");

    // A switch while inactive leaves the running track alone; the new file waits for a stop.
    active = true;
    music.startMusic();
    rig.advance(31'000);
    // The music is switched off before the pause, as the switch below must find it inactive.
    active = false;
    music.pauseMusic();
    bgsound = "regen";
    music.switchSound(1, 1);
    rig.advance(3'000);
    active = true;
    music.startMusic();
    EXPECT_EQ(music.getCurrentFile(), "loop");
}

// A failed start must leave nothing behind that looks like a running or paused track, or the
// second start would not look up the file again.
TEST_F(MusicTest, MissingFilePlaysNothingAndALaterStartTriesAgain) {
    bgsound = "no_such_track";
    music.startMusic();
    EXPECT_FALSE(music.playing());
    rig.advance(31'000);
    bgsound = "loop";
    music.startMusic();
    EXPECT_TRUE(music.playing());
    EXPECT_EQ(music.getCurrentFile(), "loop");
}

// The stop comes one second into a two-second fade-out, with "regen" still waiting. It has to
// cancel the waiting start as well; the five seconds after it reach well past the moment of the
// change.
TEST_F(MusicTest, StopDuringASwitchStartsNothingAfterwards) {
    music.startMusic();
    rig.advance(31'000);
    bgsound = "regen";
    music.switchSound(1, 2);
    rig.advance(1'000);
    music.stopMusic();
    rig.advance(5'000);
    EXPECT_FALSE(music.playing());
    EXPECT_EQ(rig.sounds.playingCount(), 0u);
}

}  // namespace
