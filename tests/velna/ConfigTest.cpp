/*
 * Checks the values Config derives from its surroundings: stage scales and safe space from the
 * window size, day counts from a clock, the system name from a platform text, and the server
 * address from a settings file. Each test builds its own Config, so no state passes between them,
 * and time comes from a manual clock.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/TestDatabase.h"
#include "velna/Config.h"

using velna::Config;

// Scales are relative to 640 x 1136. Above a height-to-width ratio of 1.9 the vertical scale
// follows the horizontal one: 320 x 700 gives 0.5 for both. The safe space, 40 times the vertical
// scale, already starts at exactly 1.9, where that scale is still 1900 / 1136.
TEST(Config, ScreenMetrics) {
    struct Case {
        int w, h;
        double scaleX, scaleY, ratio, safe;
    } cases[] = {
        {640, 1136, 1.0, 1.0, 1.775, 0},
        {320, 700, 0.5, 0.5, 2.1875, 20},
        {1000, 1900, 1000 / 640.0, 1900 / 1136.0, 1.9, 40 * 1900 / 1136.0},  // exactly the threshold
        {768, 1024, 1.2, 1024 / 1136.0, 1024 / 768.0, 0},
        {1080, 2340, 1.6875, 1.6875, 2340 / 1080.0, 40 * 1.6875},
    };
    for (const auto& c : cases) {
        Config config;
        config.updateMetrics(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_DOUBLE_EQ(config.stageScaleX, c.scaleX);
        EXPECT_DOUBLE_EQ(config.stageScaleY, c.scaleY);
        EXPECT_DOUBLE_EQ(config.aspectratio, c.ratio);
        EXPECT_DOUBLE_EQ(config.getSafeSpace(), c.safe);
    }
}

TEST(Config, StartValuesAndIgnoredEmptyResize) {
    Config config;
    EXPECT_EQ(config.stageWidth, 640);
    EXPECT_EQ(config.stageHeight, 960);
    // A zero size must change nothing, as the ratio would divide by zero.
    config.updateMetrics(0, 0);
    EXPECT_EQ(config.stageWidth, 640);
    EXPECT_DOUBLE_EQ(config.stageScaleY, 1);
}

// Spacing and later capitals stay as they are, and a two-byte first letter such as ü is raised
// too.
TEST(Config, CapitaliseWords) {
    std::pair<const char*, const char*> cases[] = {
        {"red fox", "Red Fox"}, {"red  fox", "Red  Fox"}, {"", ""}, {"mcDonald", "McDonald"},
        {" lead", " Lead"},     {"über alles", "Über Alles"}, {"ßtraße", "ßtraße"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(Config::capitaliseWords(in), out) << in;
}

TEST(Config, NumberOfDayRoundsUp) {
    engine::core::ManualClock clock(1'000'000'000'000);
    Config config;
    config.setClock(&clock);
    // 25 hours are just over one day and count as 2.
    EXPECT_EQ(config.getNumberOfDay(clock.nowMs() + 25 * 3600 * 1000LL), 2);
    EXPECT_EQ(config.getNumberOfDay(clock.nowMs() + 1), 1);
    EXPECT_EQ(config.getNumberOfDay(clock.nowMs()), 0);
    EXPECT_LE(config.getNumberOfDay(clock.nowMs() - 3 * 86'400'000LL), 0);
}

// The Linux text appears twice, so the desktop flag alone decides between android and win.
TEST(Config, OperatingSystemRule) {
    struct Case {
        const char* text;
        bool desktop;
        const char* os;
    } cases[] = {
        {"Windows 10", true, "win"}, {"Mac OS 14", true, "win"}, {"iPhone OS 17", false, "ios"},
        {"iPad OS 17", false, "ios"}, {"Linux 6.1 x86_64", false, "android"},
        {"Linux 6.1 x86_64", true, "win"},
    };
    for (const auto& c : cases) EXPECT_EQ(Config::osFromPlatformText(c.text, c.desktop), c.os) << c.text;
}

// loadSettings returns an error text, or nothing on success.
TEST(Config, SettingsFileIsCheckedForItsRequiredValues) {
    velna::testing::TempDir dir;
    auto write = [&](const std::string& text) {
        auto p = dir.path() / "velna.json";
        std::ofstream(p) << text;
        return p;
    };
    Config config;
    EXPECT_TRUE(config.loadSettings(dir.path() / "absent.json").has_value());
    EXPECT_TRUE(config.loadSettings(write("not json")).has_value());
    EXPECT_TRUE(config.loadSettings(write(R"({"server_url":"http://x"})")).has_value());
    auto shortKey = config.loadSettings(write(R"({"server_url":"http://x","db_key":"short"})"));
    ASSERT_TRUE(shortKey.has_value());
    EXPECT_NE(shortKey->find("16"), std::string::npos);
    EXPECT_FALSE(config.loadSettings(write(R"({"server_url":"http://x","db_key":"0123456789abcdef"})")));
    EXPECT_EQ(config.url(), "http://x");
}

TEST(Config, ShippedSettingsFileIsValid) {
    const char* source = std::getenv("VELNA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    Config config;
    auto err = config.loadSettings(std::filesystem::path(source) / "content/config/velna.json");
    // The message is evaluated on failure only, when err holds a value.
    EXPECT_FALSE(err.has_value()) << *err;
}
