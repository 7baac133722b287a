// Every busy text of the shipped story, filled with the remaining wait as the game fills it, must
// read as a correct sentence in both languages for minutes and hours, singular and plural.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/StoryFixture.h"
#include "tools/story/Diagnostics.h"
#include "tools/story/StoryLoader.h"

namespace {

namespace story = tools::story;

// Load errors are only an EXPECT, so the story is returned even then and the test goes on to check
// the texts it did get.
story::Story shippedStory() {
    story::Diagnostics diag;
    story::StoryLoader loader(diag);
    auto s = loader.loadFolder(std::filesystem::path(VELNA_TEST_SOURCE_DIR) / "content" / "story");
    EXPECT_FALSE(diag.hasErrors());
    return s;
}

// A missing key and a missing language both give an empty string, which later fails the
// placeholder check under the name of its key.
std::string textOf(const story::Story& s, const std::string& key, const std::string& lang) {
    const auto* t = s.text(key);
    if (!t) return {};
    auto it = t->byLanguage.find(lang);
    return it == t->byLanguage.end() ? std::string() : it->second;
}

TEST(ShippedBusyTexts, EveryCountdownReadsRight) {
    const auto s = shippedStory();
    std::vector<std::string> busyKeys;
    for (const auto& n : s.nodes)
        if (n.payload.contains("text_busy_id")) {
            // The id may be a string or another JSON value: dump() turns the number 12 into the
            // key 12, but it would put quotes round a string, so strings are taken with get.
            const auto& k = n.payload["text_busy_id"];
            busyKeys.push_back(k.is_string() ? k.get<std::string>() : k.dump());
        }
    // Without this floor, a story with no busy ids would leave the loops below empty and the test
    // would pass having checked nothing.
    ASSERT_GE(busyKeys.size(), 10u);

    // The countdown as a sentence must say it: "in" with the right case and number.
    struct Case {
        const char* lang;
        int64_t ms;
        const char* phrase;
    } cases[] = {
        {"de", 60'000, "in einer Minute"},    {"de", 120'000, "in 2 Minuten"},
        {"de", 3'600'000, "in einer Stunde"}, {"de", 18'000'000, "in 5 Stunden"},
        {"en", 60'000, "in one minute"},      {"en", 120'000, "in 2 minutes"},
        {"en", 3'600'000, "in one hour"},     {"en", 18'000'000, "in 5 hours"},
    };
    for (const std::string lang : {"de", "en"}) {
        velna::testing::StoryBuilder builder;
        builder.setting("language", lang);
        // The unit wordings come from the shipped story too, so the sentence tested is made wholly
        // of shipped text.
        for (const char* key :
             {"busy_minutes_singular", "busy_minutes_plural", "busy_hours_singular", "busy_hours_plural"})
            builder.text(key, textOf(s, key, lang), lang);
        for (const auto& key : busyKeys) builder.text(key, textOf(s, key, lang), lang);
        velna::testing::StoryRun run(builder);
        auto& language = *run.engine->language;
        for (const auto& c : cases) {
            // lang is a std::string, so this compares the characters and not two pointers.
            if (c.lang != lang) continue;
            for (const auto& key : busyKeys) {
                const std::string written = textOf(s, key, lang);
                const std::string filled = language.fillDelayCountdown(language.getLang(key), c.ms);
                EXPECT_NE(filled.find(c.phrase), std::string::npos)
                    << "busy text " << key << " (" << lang << ", " << c.ms << " ms): \"" << filled << "\"";
                EXPECT_EQ(filled.find("%delay_countdown%"), std::string::npos) << filled;
                // Looked for in the unfilled text: a sentence with a fixed "in 5 hours" would
                // satisfy its own case above but never change with the wait.
                EXPECT_NE(written.find("%delay_countdown%"), std::string::npos)
                    << "busy text " << key << " has no countdown";
            }
        }
    }
}

}  // namespace
