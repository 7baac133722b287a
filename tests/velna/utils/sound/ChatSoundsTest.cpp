/*
 * Drives ChatSounds with the payloads of chat nodes and checks on a simulated clock how their
 * sounds start, fade, pause and end. SoundRig supplies the juggler that steps the fades, the store
 * that finds assets by file name and the sound system that plays them. Two counts are compared
 * throughout: the registry, asked by node id through sound(), and playingCount(), which also
 * includes a sound that has left the registry but is still fading out.
 */
#include <gtest/gtest.h>

#include "SoundRig.h"
#include "velna/utils/sound/ChatSounds.h"

using nlohmann::json;
using velna::ChatSound;
using velna::ChatSounds;

namespace {

struct ChatSoundsTest : ::testing::Test {
    // Declared before sounds, which is built from its juggler and store: members are constructed
    // in this order and destroyed in reverse.
    SoundRig rig;
    // The callback reads this flag at each call, so a test can switch sound off or on after sounds
    // has been built.
    bool active = true;
    ChatSounds sounds{rig.h.juggler, rig.store, [this] { return active; }};
};

TEST_F(ChatSoundsTest, OnceSoundFadesInAndLeavesTheRegistryWhenItEnds) {
    const int64_t length = rig.lengthMs("herzschlag");
    // The fade-in takes one second; a shorter sound would end before reaching full volume.
    ASSERT_GT(length, 1'000);
    sounds.playChatSound(7, {{"filename", "herzschlag"}, {"loop", 0}, {"fadein", "1"}});
    ASSERT_NE(sounds.sound(7), nullptr);
    EXPECT_EQ(sounds.sound(7)->volume(), 0);
    rig.advance(500);
    EXPECT_NEAR(sounds.sound(7)->volume(), 0.5, 0.03);
    rig.advance(600);
    EXPECT_DOUBLE_EQ(sounds.sound(7)->volume(), 1);
    // 1,100 ms have already been played, so one more full length goes past the end.
    rig.advance(length);
    EXPECT_EQ(sounds.sound(7), nullptr);
    EXPECT_EQ(rig.sounds.playingCount(), 0u);
}

TEST_F(ChatSoundsTest, LoopingSoundPlaysOnUntilFadedOut) {
    const int64_t length = rig.lengthMs("regen");
    sounds.playChatSound(3, {{"filename", "regen"}, {"loop", "1"}});
    EXPECT_DOUBLE_EQ(sounds.sound(3)->volume(), 1) << "no fade-in time: full at once";
    // More than three lengths: a sound played once would have left the registry long before.
    rig.advance(3 * length + 500);
    ASSERT_NE(sounds.sound(3), nullptr);
    EXPECT_TRUE(sounds.sound(3)->playing());
}

TEST_F(ChatSoundsTest, SoundoffFadesTheNamedNodesSoundOrEverySound) {
    // fadesound names a node as a number or as a string, 0 means every sound, and an id that has
    // no sound, such as 99, changes nothing.
    struct Case {
        json fadesound;
        std::vector<int64_t> fading, staying;
    } cases[] = {
        {4, {4}, {5, 6}},
        {"5", {5}, {4, 6}},
        {0, {4, 5, 6}, {}},
        {99, {}, {4, 5, 6}},
    };
    for (const auto& c : cases) {
        for (int64_t id : {4, 5, 6}) sounds.playChatSound(id, {{"filename", "regen"}, {"loop", 1}});
        // Fetched before the fade-out, because sound() no longer finds the node afterwards. The
        // pointer is used only halfway through the two seconds, while the sound still plays.
        ChatSound* fadingSound = c.fading.empty() ? nullptr : sounds.sound(c.fading.front());
        sounds.fadeoutChatSounds({{"fadesound", c.fadesound}, {"fadeout", 2}});
        for (int64_t id : c.fading) EXPECT_EQ(sounds.sound(id), nullptr) << c.fadesound << " " << id;
        for (int64_t id : c.staying) EXPECT_NE(sounds.sound(id), nullptr) << c.fadesound << " " << id;
        rig.advance(1'000);
        if (fadingSound) {
            EXPECT_NEAR(fadingSound->volume(), 0.5, 0.03) << c.fadesound;
        }
        // 2,100 ms in all, just past the two-second fade: the faded sounds have stopped and the
        // others still count.
        rig.advance(1'100);
        EXPECT_EQ(rig.sounds.playingCount(), c.staying.size()) << c.fadesound;
        for (int64_t id : c.staying) EXPECT_DOUBLE_EQ(sounds.sound(id)->volume(), 1);
        sounds.removeAllSounds();
        EXPECT_EQ(rig.sounds.playingCount(), 0u);
    }
}

TEST_F(ChatSoundsTest, PauseSilencesAndStartPlaysOnWithoutFade) {
    sounds.playChatSound(1, {{"filename", "regen"}, {"loop", 1}, {"fadein", 3}});
    sounds.playChatSound(2, {{"filename", "loop"}, {"loop", 1}});
    rig.advance(1'000);
    sounds.pauseChatSounds();
    // Four seconds in all would have completed node 1's three-second fade-in, so volume 0 shows
    // that the pause holds against the fade.
    rig.advance(3'000);
    for (int64_t id : {1, 2}) {
        EXPECT_EQ(sounds.sound(id)->volume(), 0) << id;
        EXPECT_TRUE(sounds.sound(id)->playing()) << "paused sounds keep running";
    }
    sounds.startChatSounds();
    for (int64_t id : {1, 2}) EXPECT_DOUBLE_EQ(sounds.sound(id)->volume(), 1) << id;

    // A sound fading out when the app leaves would be heard while its fade is frozen: it stops.
    sounds.playChatSound(9, {{"filename", "regen"}, {"loop", 1}});
    sounds.fadeoutChatSounds({{"fadesound", 9}, {"fadeout", 4}});
    rig.advance(1'000);
    // Nodes 1 and 2 loop, and node 9 is one second into its four-second fade.
    EXPECT_EQ(rig.sounds.playingCount(), 3u);
    sounds.pauseChatSounds();
    EXPECT_EQ(rig.sounds.playingCount(), 2u);

    // Played on while sound is off (muted, switched off): silent.
    sounds.pauseChatSounds();
    active = false;
    sounds.startChatSounds();
    for (int64_t id : {1, 2}) EXPECT_EQ(sounds.sound(id)->volume(), 0) << id;
}

TEST_F(ChatSoundsTest, SoundStartedWhileSoundIsOffStaysSilentUntilStarted) {
    active = false;
    sounds.playChatSound(1, {{"filename", "regen"}, {"loop", 1}, {"fadein", 2}});
    // Longer than the two-second fade-in, so the silence comes from the inactive state and not
    // from an unfinished fade.
    rig.advance(3'000);
    EXPECT_EQ(sounds.sound(1)->volume(), 0);
    EXPECT_TRUE(sounds.sound(1)->playing());
    active = true;
    sounds.startChatSounds();
    EXPECT_DOUBLE_EQ(sounds.sound(1)->volume(), 1);
}

TEST_F(ChatSoundsTest, SameNodeReplacesItsSoundAndRemoveAllStopsEverything) {
    sounds.playChatSound(1, {{"filename", "regen"}, {"loop", 1}});
    sounds.playChatSound(1, {{"filename", "loop"}, {"loop", 1}});
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds.sound(1)->filename(), "loop");
    EXPECT_EQ(rig.sounds.playingCount(), 1u) << "the replaced sound stops";

    sounds.playChatSound(2, {{"filename", "regen"}, {"loop", 1}});
    sounds.fadeoutChatSounds({{"fadesound", 2}, {"fadeout", 5}});
    sounds.removeAllSounds();
    EXPECT_EQ(sounds.size(), 0u);
    EXPECT_EQ(rig.sounds.playingCount(), 0u) << "also the one fading out";
    // Runs past the five seconds of the removed fade, so that a tween or callback left behind
    // would get its chance to fire.
    rig.advance(6'000);
}

TEST_F(ChatSoundsTest, MissingAssetPlaysNothing) {
    sounds.playChatSound(1, {{"filename", "no_such_sound"}});
    // The node is registered even without an asset. A fade-out of 0 seconds for every sound then
    // clears the entry at once.
    ASSERT_NE(sounds.sound(1), nullptr);
    EXPECT_FALSE(sounds.sound(1)->playing());
    EXPECT_EQ(rig.sounds.playingCount(), 0u);
    sounds.fadeoutChatSounds({{"fadesound", 0}, {"fadeout", 0}});
    EXPECT_EQ(sounds.size(), 0u);
}

}  // namespace
