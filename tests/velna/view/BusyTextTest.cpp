/*
 * Checks how a remaining wait in milliseconds becomes a phrase from the texts table, and how that
 * phrase replaces the placeholder in a busy text.
 */
#include <gtest/gtest.h>

#include "support/TestDatabase.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/view/BusyText.h"

using namespace velna;
using namespace velna::testing;

TEST(BusyText, RemainingWaitInWords) {
    TestApp app;
    createDatabase(app.shippedPath(), 6, {{"language", "en"}},
                   {"INSERT INTO texts (identifier, language, text) VALUES ('busy_minutes_singular', 'en', 'a minute')",
                    "INSERT INTO texts (identifier, language, text) VALUES ('busy_minutes_plural', 'en', '%s minutes')",
                    "INSERT INTO texts (identifier, language, text) VALUES ('busy_hours_singular', 'en', 'an hour')",
                    "INSERT INTO texts (identifier, language, text) VALUES ('busy_hours_plural', 'en', '%s hours')"});
    ASSERT_TRUE(app.open().ok);
    // The settings enter the context before the language model is built from it, and each drain
    // finishes queued work before the next step.
    SettingsModel settings(app.ctx);
    app.ctx.settingsModel = &settings;
    app.drain();
    LanguageModel lang(app.ctx);
    app.drain();
    // Waits round up and never fall below one minute, so -5 gives "a minute" and 60,001 ms gives
    // two. 59.5 minutes stay "60 minutes", while 61 minutes round up to two hours.
    struct Case {
        int64_t ms;
        const char* phrase;
    } cases[] = {
        {30'000, "a minute"},         {60'000, "a minute"},     {60'001, "2 minutes"},
        {59 * 60'000 + 30'000, "60 minutes"}, {3'600'000, "an hour"}, {61 * 60'000, "2 hours"},
        {-5, "a minute"},
    };
    for (const auto& c : cases) EXPECT_EQ(busyCountdownPhrase(c.ms, lang), c.phrase) << c.ms;
    EXPECT_EQ(fillBusyText("Back in %delay_countdown%, %delay_countdown%!", 61 * 60'000, lang), "Back in 2 hours, 2 hours!");
    EXPECT_EQ(fillBusyText("No countdown here", 5, lang), "No countdown here");
}
