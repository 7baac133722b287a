// Lengths read from file headers, which is all the silent mode knows of a sound.
#include <gtest/gtest.h>

#include "engine/sound/SoundProbe.h"
#include "engine/sound/SoundFixtures.h"

using engine::sound::probeLengthMs;

namespace {

// Feeds sound files built in memory to probeLengthMs and checks the length in milliseconds, or the
// refusal with an error text. WAV and MP3 bytes come from the shared fixtures, while this helper
// builds a minimal Ogg Vorbis stream of three pages. The middle page carries half the sample count
// and the last one all of it, so a probe that stopped early would report half the length.
std::vector<uint8_t> makeOgg(uint32_t rate, uint64_t samples) {
    std::vector<uint8_t> b;
    auto page = [&](uint8_t flags, uint64_t granule, const std::vector<uint8_t>& body) {
        for (char c : std::string("OggS")) b.push_back(uint8_t(c));
        b.push_back(0), b.push_back(flags);
        soundtest::put32(b, uint32_t(granule)), soundtest::put32(b, uint32_t(granule >> 32));
        soundtest::put32(b, 1), soundtest::put32(b, 0), soundtest::put32(b, 0);
        // One segment holds the whole body, so its size must stay below 255; the bodies here are
        // 30 and 40 bytes.
        b.push_back(1), b.push_back(uint8_t(body.size()));
        b.insert(b.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> ident = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2};
    soundtest::put32(ident, rate);
    ident.resize(30, 0);
    page(2, 0, ident);
    page(0, samples / 2, std::vector<uint8_t>(40, 7));
    page(4, samples, std::vector<uint8_t>(40, 7));
    return b;
}

}  // namespace

TEST(SoundProbe, readsLengthsOfEveryShippedFormat) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t ms;
    };
    // The last four bytes give the tag's size without its 10-byte header: 20 + 10 = 30, where the
    // first frame must begin.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    tagged.resize(30, 0);
    auto frames = soundtest::makeMp3Frames(100);
    tagged.insert(tagged.end(), frames.begin(), frames.end());
    std::vector<Case> cases = {
        {"wav mono 22 kHz", soundtest::makeWav(1500), 1500},
        {"wav stereo 44 kHz", soundtest::makeWav(250, 44100, 2), 250},
        {"mp3 100 frames", soundtest::makeMp3Frames(100), 100 * 1152 * 1000 / 44100},
        {"mp3 after an ID3v2 tag", tagged, 100 * 1152 * 1000 / 44100},
        {"ogg vorbis", makeOgg(44100, 88200), 2000},
    };
    for (auto& c : cases) {
        std::string error;
        auto ms = probeLengthMs(c.bytes.data(), c.bytes.size(), &error);
        ASSERT_TRUE(ms.has_value()) << c.what << ": " << error;
        EXPECT_EQ(*ms, c.ms) << c.what;
    }
}

TEST(SoundProbe, truncatedWavCountsOnlyTheSamplesItHolds) {
    auto wav = soundtest::makeWav(1000);
    // The header still announces 44100 data bytes, but only 22050 remain: 11025 samples at 22050
    // Hz, or 500 ms.
    wav.resize(44 + 22050);  // half of the samples
    EXPECT_EQ(probeLengthMs(wav.data(), wav.size()).value_or(-1), 500);
}

TEST(SoundProbe, refusesWhatIsNoSound) {
    std::vector<std::vector<uint8_t>> cases = {
        {},
        std::vector<uint8_t>(2000, 0x41),
        {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},            // no chunks
        {0xff, 0xfb, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // one lone frame header
        {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(probeLengthMs(cases[i].data(), cases[i].size(), &error)) << "case " << i;
        EXPECT_FALSE(error.empty()) << "case " << i;
    }
}
