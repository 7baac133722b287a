// Playback bookkeeping: in the silent mode end notices fall due on the manual clock; with the dummy
// SDL audio driver the real device path decodes, measures and reports ends in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/RunLoop.h"
#include "engine/sound/SoundFixtures.h"
#include "engine/sound/SoundSystem.h"

using namespace engine;

namespace {

struct Silent : ::testing::Test {
    core::ManualClock clock;
    core::RunLoop loop{clock};
    sound::SoundSystem sounds{loop, false};
    std::shared_ptr<sound::Sound> oneSecond() {
        auto wav = soundtest::makeWav(1000);
        return sounds.decode(wav.data(), wav.size());
    }
};

}  // namespace

TEST_F(Silent, endNoticeFallsDueAfterTheRemainingPasses) {
    auto sound = oneSecond();
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sounds.hasDevice());
    EXPECT_EQ(sound->lengthMs(), 1000);
    struct Case {
        int64_t start;
        int loops;
        int64_t endsAfter;
    };
    for (Case c : {Case{0, 0, 1000}, Case{400, 0, 600}, Case{0, 2, 3000}, Case{250, 1, 1500}}) {
        int ended = 0;
        auto ch = sounds.play(sound, c.start, c.loops, 0.5);
        ASSERT_TRUE(ch);
        auto conn = ch->ended().connect([&] { ++ended; });
        loop.advance(clock, c.endsAfter - 1);
        EXPECT_EQ(ended, 0) << c.start << "/" << c.loops;
        EXPECT_TRUE(ch->playing());
        loop.advance(clock, 1);
        EXPECT_EQ(ended, 1) << c.start << "/" << c.loops;
        EXPECT_FALSE(ch->playing());
        loop.advance(clock, 10'000);
        EXPECT_EQ(ended, 1);
    }
    EXPECT_EQ(sounds.playingCount(), 0u);
}

TEST_F(Silent, pauseHoldsTheEndAndStopSilencesIt) {
    auto sound = oneSecond();
    int ended = 0;
    auto ch = sounds.play(sound);
    auto conn = ch->ended().connect([&] { ++ended; });
    loop.advance(clock, 300);
    sounds.pauseAll();
    loop.advance(clock, 5000);
    EXPECT_EQ(ended, 0);
    sounds.resumeAll();
    loop.advance(clock, 699);
    EXPECT_EQ(ended, 0);
    loop.advance(clock, 1);
    EXPECT_EQ(ended, 1);

    auto stopped = sounds.play(sound);
    auto conn2 = stopped->ended().connect([&] { ++ended; });
    stopped->stop();
    stopped->stop();
    loop.advance(clock, 5000);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(stopped->playing());
}

TEST_F(Silent, aPausedChannelHoldsAloneAndThroughAPauseOfAll) {
    auto sound = oneSecond();
    int pausedEnded = 0, otherEnded = 0;
    auto paused = sounds.play(sound);
    auto other = sounds.play(sound);
    auto c1 = paused->ended().connect([&] { ++pausedEnded; });
    auto c2 = other->ended().connect([&] { ++otherEnded; });
    loop.advance(clock, 400);
    paused->pause();
    EXPECT_TRUE(paused->paused());
    loop.advance(clock, 600);
    EXPECT_EQ(otherEnded, 1) << "the other channel plays on";
    EXPECT_EQ(pausedEnded, 0);
    // A pause and resume of everything leaves the paused channel holding.
    sounds.pauseAll();
    sounds.resumeAll();
    loop.advance(clock, 10'000);
    EXPECT_EQ(pausedEnded, 0);
    paused->resume();
    loop.advance(clock, 599);
    EXPECT_EQ(pausedEnded, 0) << "it goes on from where it held";
    loop.advance(clock, 1);
    EXPECT_EQ(pausedEnded, 1);
    paused->resume();  // after the end: nothing
    EXPECT_FALSE(paused->playing());
}

TEST_F(Silent, endlessLoopsAndVolumes) {
    auto sound = oneSecond();
    int ended = 0;
    auto forever = sounds.play(sound, 0, -1, 2.0);
    auto conn = forever->ended().connect([&] { ++ended; });
    EXPECT_DOUBLE_EQ(forever->volume(), 1.0);  // clamped to 0..1
    forever->setVolume(0.25);
    EXPECT_DOUBLE_EQ(forever->volume(), 0.25);
    loop.advance(clock, 3'600'000);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(forever->playing());
    sounds.stopAll();
    EXPECT_FALSE(forever->playing());
    EXPECT_EQ(ended, 0);
}

TEST_F(Silent, refusesStartsBeyondTheEndAndNonSounds) {
    auto sound = oneSecond();
    EXPECT_EQ(sounds.play(sound, 1000), nullptr);
    EXPECT_EQ(sounds.play(nullptr), nullptr);
    std::vector<uint8_t> junk(100, 'x');
    std::string error;
    EXPECT_EQ(sounds.decode(junk.data(), junk.size(), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(Silent, channelOutlivingTheSystemIsHarmless) {
    std::shared_ptr<sound::SoundChannel> ch;
    {
        sound::SoundSystem local(loop, false);
        auto wav = soundtest::makeWav(1000);
        ch = local.play(local.decode(wav.data(), wav.size()));
    }
    ch->setVolume(0.3);
    ch->stop();
    loop.advance(clock, 2000);
    EXPECT_FALSE(ch->playing());
}

// The real device path with SDL_AUDIODRIVER=dummy (set for every test run): decoding through SDL2_mixer
// gives the length from the decoded samples, and the end comes back on the main thread.
TEST(DeviceSound, dummyDriverDecodesPlaysAndReportsTheEnd) {
    struct RealClock : core::Clock {
        int64_t nowMs() const override {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }
    } clock;
    core::RunLoop loop(clock);
    sound::SoundSystem sounds(loop, true);
    if (!sounds.hasDevice()) GTEST_SKIP() << "no audio driver: " << sounds.deviceError();
    auto wav = soundtest::makeWav(300, 44100, 2);
    auto sound = sounds.decode(wav.data(), wav.size());
    ASSERT_TRUE(sound);
    EXPECT_NEAR(static_cast<double>(sound->lengthMs()), 300, 1);

    int ended = 0;
    auto ch = sounds.play(sound, 100, 0, 0.2);
    ASSERT_TRUE(ch);
    auto conn = ch->ended().connect([&] { ++ended; });
    auto stopped = sounds.play(sound, 0, -1, 0.2);
    ASSERT_TRUE(stopped);
    int stoppedEnded = 0;
    auto conn2 = stopped->ended().connect([&] { ++stoppedEnded; });
    stopped->stop();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ended == 0 && std::chrono::steady_clock::now() < deadline) loop.waitAndRun(50);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(stoppedEnded, 0);
    EXPECT_EQ(sounds.playingCount(), 0u);
}

// A game that asks only for an audible device gets the clock mode from the dummy driver: nothing is
// decoded to samples, and sounds still end when their length has passed.
TEST(DeviceSound, audibleOnlyTurnsTheDummyDriverDownAndKeepsTheTiming) {
    core::ManualClock clock(0);
    core::RunLoop loop(clock);
    sound::SoundSystem sounds(loop, true, true);
    if (sounds.hasDevice()) GTEST_SKIP() << "a real audio driver is in use";
    auto wav = soundtest::makeWav(300, 44100, 2);
    auto sound = sounds.decode(wav.data(), wav.size());
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->chunk());
    EXPECT_NEAR(static_cast<double>(sound->lengthMs()), 300, 1);
    int ended = 0;
    auto ch = sounds.play(sound);
    ASSERT_TRUE(ch);
    auto conn = ch->ended().connect([&] { ++ended; });
    loop.advance(clock, 299);
    EXPECT_EQ(ended, 0);
    loop.advance(clock, 2);
    EXPECT_EQ(ended, 1);
}

namespace {

struct SteadyClock : core::Clock {
    int64_t nowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// Runs the loop in real time until done() or five seconds have passed.
template <typename F>
void runUntil(core::RunLoop& loop, F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) loop.waitAndRun(20);
}

}  // namespace

// Long sounds keep their bytes and, while the stream is taken, are decoded when played, on a worker: the
// channel plays from the call on, starts once decoded, and its samples go with the end of its last channel. A
// stop before the start keeps it silent; bytes that do not decode end the channel at once.
TEST(DeviceSound, longSoundsAreDecodedWhenPlayedAndLetGoAfterwards) {
    SteadyClock clock;
    core::RunLoop loop(clock);
    sound::SoundSystem sounds(loop, true);
    if (!sounds.hasDevice()) GTEST_SKIP() << "no audio driver: " << sounds.deviceError();
    sounds.setKeepEncodedFromMs(250);
    auto shortWav = soundtest::makeWav(200, 44100, 2), longWav = soundtest::makeWav(400, 44100, 2);
    auto shortSound = sounds.decode(shortWav.data(), shortWav.size());
    auto longSound = sounds.decode(longWav.data(), longWav.size());
    ASSERT_TRUE(shortSound && longSound);
    EXPECT_TRUE(shortSound->chunk());
    EXPECT_FALSE(longSound->chunk());
    ASSERT_TRUE(longSound->encoded());
    EXPECT_NEAR(static_cast<double>(longSound->lengthMs()), 400, 1);
    // Another long sound holds the device's stream, as the music does, so these are decoded.
    auto musicWav = soundtest::makeWav(300, 44100, 2);
    auto music = sounds.decode(musicWav.data(), musicWav.size());
    ASSERT_TRUE(music && music->encoded());
    auto holder = sounds.play(music, 0, -1, 0.0);
    ASSERT_TRUE(holder);

    // Stopped before its samples were ready: never heard, no end notice.
    int silentEnded = 0;
    auto silent = sounds.play(longSound, 0, 0, 0.1);
    ASSERT_TRUE(silent);
    auto c0 = silent->ended().connect([&] { ++silentEnded; });
    silent->stop();

    int ended = 0;
    auto ch = sounds.play(longSound, 0, 0, 0.1);
    ASSERT_TRUE(ch);
    EXPECT_TRUE(ch->playing());
    auto c1 = ch->ended().connect([&] { ++ended; });
    runUntil(loop, [&] { return longSound->samples() != nullptr; });
    EXPECT_TRUE(longSound->samples()) << "decoded for playing";
    runUntil(loop, [&] { return ended > 0; });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(silentEnded, 0);
    EXPECT_FALSE(longSound->samples()) << "let go after its last channel ended";
    EXPECT_EQ(sounds.playingCount(), 1u) << "the stream's holder alone";

    // Bytes kept for playing that turn out not to decode.
    auto brokenSound = std::make_shared<sound::Sound>(
        10'000, nullptr, std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3}));
    int brokenEnded = 0;
    auto bad = sounds.play(brokenSound);
    ASSERT_TRUE(bad);
    auto c2 = bad->ended().connect([&] { ++brokenEnded; });
    runUntil(loop, [&] { return brokenEnded > 0; });
    EXPECT_EQ(brokenEnded, 1);
    EXPECT_FALSE(bad->playing());
    holder->stop();
}

// One long sound at a time plays from its bytes on the device's stream and is never decoded whole;
// a second long sound while the stream is taken is decoded for playing as before. A stopped stream
// says nothing; once freed the stream takes the next long sound, whose end comes back once.
TEST(DeviceSound, oneLongSoundStreamsFromItsBytesTheNextIsDecoded) {
    SteadyClock clock;
    core::RunLoop loop(clock);
    sound::SoundSystem sounds(loop, true);
    if (!sounds.hasDevice()) GTEST_SKIP() << "no audio driver: " << sounds.deviceError();
    sounds.setKeepEncodedFromMs(250);
    auto musicWav = soundtest::makeWav(400, 44100, 2), callWav = soundtest::makeWav(300, 22050, 1);
    auto music = sounds.decode(musicWav.data(), musicWav.size());
    auto call = sounds.decode(callWav.data(), callWav.size());
    ASSERT_TRUE(music && call);
    ASSERT_TRUE(music->encoded() && call->encoded());

    int musicEnded = 0;
    auto endless = sounds.play(music, 0, -1, 0.1);
    ASSERT_TRUE(endless);
    auto c0 = endless->ended().connect([&] { ++musicEnded; });
    int callEnded = 0;
    auto second = sounds.play(call, 0, 0, 0.1);
    ASSERT_TRUE(second);
    auto c1 = second->ended().connect([&] { ++callEnded; });
    runUntil(loop, [&] { return callEnded > 0; });
    EXPECT_EQ(callEnded, 1) << "decoded for playing and played to its end";
    int64_t later = clock.nowMs() + 600;
    runUntil(loop, [&] { return clock.nowMs() >= later; });
    EXPECT_TRUE(endless->playing()) << "the stream loops on past its length";
    EXPECT_EQ(musicEnded, 0);
    EXPECT_FALSE(music->samples()) << "the streamed sound is never decoded whole";

    endless->stop();
    int onceEnded = 0;
    auto once = sounds.play(music, 100, 0, 0.1);
    ASSERT_TRUE(once);
    auto c2 = once->ended().connect([&] { ++onceEnded; });
    runUntil(loop, [&] { return onceEnded > 0; });
    EXPECT_EQ(onceEnded, 1);
    EXPECT_EQ(musicEnded, 0) << "a stop sends no end notice";
    EXPECT_FALSE(music->samples());
    EXPECT_EQ(sounds.playingCount(), 0u);
}

// A long sound loaded from a file keeps only the file's path: streamed, it is read from the file as it
// plays; decoded for playing (the stream taken), it is read from the file again and let go after. A
// file gone since then leaves the sound silent: its channel ends at once.
TEST(DeviceSound, longSoundsFromFilesKeepOnlyTheirPathAndAreReadAgainWhenPlayed) {
    SteadyClock clock;
    core::RunLoop loop(clock);
    sound::SoundSystem sounds(loop, true);
    if (!sounds.hasDevice()) GTEST_SKIP() << "no audio driver: " << sounds.deviceError();
    sounds.setKeepEncodedFromMs(250);
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("velna_sound_files_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    auto musicWav = soundtest::makeWav(400, 44100, 2), callWav = soundtest::makeWav(300, 22050, 1);
    const auto musicPath = write("music.wav", musicWav), callPath = write("call.wav", callWav);
    auto music = sounds.decode(musicWav.data(), musicWav.size(), nullptr, musicPath);
    auto call = sounds.decode(callWav.data(), callWav.size(), nullptr, callPath);
    ASSERT_TRUE(music && call);
    EXPECT_FALSE(music->encoded()) << "no bytes kept";
    EXPECT_EQ(music->file(), musicPath);
    EXPECT_NEAR(static_cast<double>(music->lengthMs()), 400, 1);
    auto clickWav = soundtest::makeWav(100, 44100, 2);
    auto click = sounds.decode(clickWav.data(), clickWav.size(), nullptr, write("click.wav", clickWav));
    ASSERT_TRUE(click && click->chunk()) << "short sounds are decoded when loaded, file or not";

    int musicEnded = 0, callEnded = 0;
    auto streamed = sounds.play(music, 0, 0, 0.1);
    ASSERT_TRUE(streamed);
    auto c0 = streamed->ended().connect([&] { ++musicEnded; });
    auto decoded = sounds.play(call, 0, 0, 0.1);
    ASSERT_TRUE(decoded);
    auto c1 = decoded->ended().connect([&] { ++callEnded; });
    runUntil(loop, [&] { return call->samples() != nullptr; });
    EXPECT_TRUE(call->samples()) << "read from its file and decoded while the stream is taken";
    EXPECT_FALSE(music->samples()) << "the streamed one is never decoded whole";
    runUntil(loop, [&] { return musicEnded > 0 && callEnded > 0; });
    EXPECT_EQ(musicEnded, 1);
    EXPECT_EQ(callEnded, 1);
    EXPECT_FALSE(call->samples()) << "let go after its channel ended";

    std::filesystem::remove_all(dir);
    int goneEnded = 0;
    auto holder = sounds.play(music, 0, 0, 0.0);  // the file is gone: the stream cannot open it
    auto gone = sounds.play(call, 0, 0, 0.1);
    ASSERT_TRUE(gone);
    auto c2 = gone->ended().connect([&] { ++goneEnded; });
    runUntil(loop, [&] { return goneEnded > 0 && (!holder || !holder->playing()); });
    EXPECT_EQ(goneEnded, 1);
    EXPECT_FALSE(gone->playing());
    EXPECT_EQ(sounds.playingCount(), 0u);
}
