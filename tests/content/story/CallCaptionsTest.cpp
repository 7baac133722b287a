// A call's caption names its length ("verpasster Anruf, 0:18"): it must be the length of the
// recording the build spoke for that language.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tools/story/Diagnostics.h"
#include "tools/story/StoryLoader.h"

namespace {

namespace fs = std::filesystem;

// The playing time of an MPEG-1 or MPEG-2 Layer III file, from its frame headers (lame writes no
// VBR tag for constant bit rates, so the frames are counted).
double mp3Seconds(const fs::path& path) {
    // A file that cannot be opened reads as empty and gives 0 seconds, so the caption check fails
    // for any named length above one second.
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Indexed by the four bitrate bits of the header, in kbit/s. The zeros at both ends make those
    // indices count as no frame.
    static const int kbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int rates1[4] = {44100, 48000, 32000, 0};
    static const int rates2[4] = {22050, 24000, 16000, 0};
    size_t i = 0;
    // An ID3v2 tag is skipped whole, since its contents could look like frame headers. Its size
    // has seven bits per byte and leaves out the ten header bytes: 0, 0, 2, 1 means 257, so the
    // audio starts at 267.
    if (b.size() > 10 && b.compare(0, 3, "ID3") == 0)
        i = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    double seconds = 0;
    while (i + 4 <= b.size()) {
        auto u = [&](size_t k) { return static_cast<unsigned char>(b[i + k]); };
        // The mask drops the lowest bit, which only tells whether a checksum follows.
        const bool v1 = (u(1) & 0xFE) == 0xFA, v2 = (u(1) & 0xFE) == 0xF2;  // Layer III
        const int bitrate = u(0) == 0xFF && (v1 || v2) ? (v1 ? kbps1 : kbps2)[u(2) >> 4] * 1000 : 0;
        const int rate = v1 ? rates1[(u(2) >> 2) & 3] : rates2[(u(2) >> 2) & 3];
        // Not a usable header: move on by one byte until the next one is found.
        if (!bitrate || !rate) {
            ++i;
            continue;
        }
        const int samples = v1 ? 1152 : 576;
        // Frame length in bytes, padding included: 144 * 128000 / 44100 gives 417, or 418 when
        // padded. This moves i, and u() reads relative to i, so the header must not be read after
        // it.
        i += samples / 8 * bitrate / rate + ((u(2) >> 1) & 1);
        seconds += static_cast<double>(samples) / rate;
    }
    return seconds;
}

TEST(ShippedCalls, CaptionNamesTheRecordingsLength) {
    tools::story::Diagnostics diag;
    tools::story::StoryLoader loader(diag);
    const auto story = loader.loadFolder(fs::path(VELNA_TEST_SOURCE_DIR) / "content" / "story");
    const fs::path calls = fs::path(VELNA_TEST_APP_DIR) / "assets" / "sounds" / "anrufe";
    const std::regex length(R"((\d+):(\d\d))");
    int checked = 0;
    for (const auto& n : story.nodes) {
        if (n.type != "anruf") continue;
        const std::string file = n.payload.value("filename", "");
        const auto key = n.payload.value("text_id", nlohmann::ordered_json());
        // A node without a text_id yields the key "null", and the assertion below stops the test
        // if no such text exists.
        const auto* text = story.text(key.is_string() ? key.get<std::string>() : key.dump());
        ASSERT_TRUE(text) << n.id;
        for (const auto& [lang, caption] : text->byLanguage) {
            std::smatch m;
            if (!std::regex_search(caption, m, length)) continue;
            const double named = std::stoi(m[1]) * 60 + std::stoi(m[2]);
            const double played = mp3Seconds(calls / (file + "_" + lang + ".mp3"));
            // Captions name whole seconds, so "0:18" accepts a recording from 17 to 19 seconds.
            EXPECT_LE(std::abs(played - named), 1.0) << "node " << n.id << " (" << lang << ") says " << m[0]
                                                     << ", the recording lasts " << played << " s";
            ++checked;
        }
    }
    // Captions without a length are skipped, so this catches the case where all of them were.
    EXPECT_GT(checked, 0) << "no call caption names a length";
}

}  // namespace
