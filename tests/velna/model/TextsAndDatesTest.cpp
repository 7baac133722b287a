// Texts of the player's language with placeholders and line breaks, clock times and day labels in
// local time around week and month edges.
#include <gtest/gtest.h>

#include "support/StoryFixture.h"

namespace velna {
namespace {

using nlohmann::json;

// A lookup takes the row of the player's language, fills the placeholders and turns a written "\n"
// into a line break. Identifiers may be numbers, as payloads hold them: 42 finds the row "42". An
// identifier without a row is returned as its own text, so a gap shows up as "missing" or "77" and
// not as an empty text.
TEST(Texts, LookUpFillsAndBreaks) {
    testing::StoryBuilder story;
    story.variable(1, "username", "Mia").variable(2, "secret", "x", "flag");
    story.text("greet", "Hallo %username%!").text("greet", "Hi %username%, schön!");  // the later row wins
    // This row is added last, yet it must not win: the language is chosen before the order of the
    // rows counts.
    story.text("greet", "Hello %username%", "en");
    story.text("lines", "eins\\nzwei").text("plain", "100 % sicher").text("42", "Zahl");
    story.text("other", "%secret% bleibt");
    // A backslash before the "\\n" stays, one that ends the text or stands alone too.
    story.text("slashes", "a\\\\nb\\c\\").text("twice", "%username% und %username%\\n");
    testing::StoryRun run(story);
    auto& lang = *run.engine->language;
    EXPECT_EQ(lang.getLang("greet"), "Hi Mia, schön!");
    // Placeholders are filled at each lookup, so a new value shows at once without a reload.
    run.engine->variables->getVariableByName("username")->value = "Ole";
    EXPECT_EQ(lang.getLang("greet"), "Hi Ole, schön!");
    EXPECT_EQ(lang.getLang("lines"), "eins\nzwei");
    EXPECT_EQ(lang.getLang("plain"), "100 % sicher");
    EXPECT_EQ(lang.getLang("other"), "%secret% bleibt");  // only input variables are filled
    EXPECT_EQ(lang.getLang("slashes"), "a\\\nb\\c\\");
    EXPECT_EQ(lang.getLang("twice"), "Ole und Ole\n");
    EXPECT_EQ(lang.getLang(json(42)), "Zahl");
    EXPECT_EQ(lang.getLang("missing"), "missing");
    EXPECT_EQ(lang.getLang(json(77)), "77");
}

// The row is changed behind the model's back through a second connection, so only reloadEntries
// can bring the new text in.
TEST(Texts, ReloadReadsChangedRows) {
    testing::StoryBuilder story;
    story.text("a", "alt");
    testing::StoryRun run(story);
    auto con = testing::openDirect(run.app.workingPath());
    con->execute("UPDATE texts SET text = 'neu' WHERE identifier = 'a'");
    // The second connection is given up before the model reads the table again.
    con.reset();
    int announced = 0;
    auto c = run.engine->language->addEventListener("modelWasInitiated", [&](const json&) { ++announced; });
    run.engine->language->reloadEntries();
    run.drain();
    // One reload announces itself exactly once, counted after the queued work has been drained.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(run.engine->language->getLang("a"), "neu");
}

// Milliseconds of a UTC time.
int64_t utc(int y, int mo, int d, int h = 12, int mi = 0) {
    // Days from civil, proleptic Gregorian.
    y -= mo <= 2;
    // Integer division cuts toward zero, so negative years are shifted by 399 first to round down.
    // This keeps yoe within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The year is counted from March, with January and February belonging to the year before, so a
    // leap day falls at the end and moves no other month. For 15 January: (153 * 10 + 2) / 5 + 14
    // = 320.
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last constant makes 1970-01-01 day 0: era 4 gives 4 * 146097 = 584388, doe is 135080,
    // and their sum is 719468.
    const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    // The LL suffix makes the time of day a 64-bit product too.
    return days * 86'400'000 + (h * 60 + mi) * 60'000LL;
}

// A week starts on Sunday here: on Sunday 18 January, Friday the 16th already belongs to the week
// before and gets its full date, while on Tuesday 3 March, Sunday the 1st still gets its weekday
// name. "Gestern" and weekday names also need the same month, so 31 January seen on 1 February is
// written out. December has no text row, so its label falls back to the identifier "dezember".
TEST(DayLabels, AroundWeekAndMonthEdges) {
    testing::StoryBuilder story;
    story.text("heute", "Heute").text("gestern", "Gestern").text("montag", "Montag").text("sonntag", "Sonntag");
    story.text("januar", "Januar").text("februar", "Februar");
    testing::StoryRun run(story);
    struct Case {
        const char* name;
        int64_t now, date;
        int offsetMinutes;
        const char* label;
    } cases[] = {
        {"today", utc(2026, 1, 15, 12), utc(2026, 1, 15, 1), 0, "Heute"},
        {"yesterday", utc(2026, 1, 15, 12), utc(2026, 1, 14, 23), 0, "Gestern"},
        {"monday seen on thursday", utc(2026, 1, 15, 12), utc(2026, 1, 12, 9), 0, "Montag"},
        {"last day of the month seen on the 1st", utc(2026, 2, 1, 12), utc(2026, 1, 31, 12), 0, "31. Januar 2026"},
        {"saturday of last week seen on sunday", utc(2026, 1, 18, 12), utc(2026, 1, 10, 12), 0, "10. Januar 2026"},
        {"friday seen on sunday", utc(2026, 1, 18, 12), utc(2026, 1, 16, 12), 0, "16. Januar 2026"},
        {"sunday of this week, same month", utc(2026, 3, 3, 12), utc(2026, 3, 1, 12), 0, "Sonntag"},
        {"this week but last month", utc(2026, 3, 3, 12), utc(2026, 2, 28, 12), 0, "28. Februar 2026"},
        {"local midnight east of utc", utc(2026, 1, 15, 12), utc(2026, 1, 14, 23, 30), 60, "Heute"},
        {"local evening west of utc", utc(2026, 1, 15, 3), utc(2026, 1, 15, 1), -180, "Gestern"},
        {"year edge", utc(2026, 1, 1, 12), utc(2025, 12, 31, 12), 0, "31. dezember 2025"},
    };
    for (const auto& c : cases) {
        run.app.clock.set(c.now);
        // The offset applies to both the current time and the date. With +60 minutes, 23:30 on the
        // 14th becomes 00:30 on the 15th and counts as today. With -180, 01:00 on the 15th becomes
        // 22:00 on the 14th and counts as yesterday.
        DateUtil dates(run.app.ctx, [&](int64_t) { return c.offsetMinutes; });
        EXPECT_EQ(dates.getFormattedDay(c.date), c.label) << c.name;
    }
}

TEST(DayLabels, ClockTime) {
    testing::StoryBuilder story;
    testing::StoryRun run(story);
    DateUtil utcDates(run.app.ctx, [](int64_t) { return 0; });
    EXPECT_EQ(utcDates.getTime(utc(2026, 5, 4, 7, 5)), "07:05");
    EXPECT_EQ(utcDates.getTime(utc(2026, 5, 4, 23, 59)), "23:59");
    DateUtil berlin(run.app.ctx, [](int64_t) { return 120; });
    // 23:05 plus 120 minutes runs past midnight and has to start again at 00, giving 01:05.
    EXPECT_EQ(berlin.getTime(utc(2026, 5, 4, 23, 5)), "01:05");
    // This time lies an hour before the epoch, at -3600000 ms. The day has to be rounded down:
    // cutting toward zero would give day 0 and the year 1970.
    auto d = DateUtil::dateAt(utc(1969, 12, 31, 23, 0), 0);
    EXPECT_EQ(d.year, 1969);
    EXPECT_EQ(d.weekday, 3);  // a Wednesday
}

}  // namespace
}  // namespace velna

namespace velna {
namespace {

// The unit is chosen before rounding, and both units round up. 3570000 ms is 59.5 minutes, still
// under an hour, so it reads "60 Minuten" and not "eine Stunde"; 3660000 ms is 61 minutes and
// reads "2 Stunden". One minute is the least shown, even for a wait already over (-5).
TEST(Texts, RemainingWaitInWords) {
    testing::StoryBuilder story;
    story.text("busy_minutes_singular", "eine Minute").text("busy_minutes_plural", "%s Minuten");
    story.text("busy_hours_singular", "eine Stunde").text("busy_hours_plural", "%s Stunden");
    story.text("busy", "Bin in %delay_countdown% zurück (%delay_countdown%)");
    testing::StoryRun run(story);
    auto& lang = *run.engine->language;
    struct Case {
        int64_t ms;
        const char* words;
    } cases[] = {
        {30'000, "eine Minute"},      {60'000, "eine Minute"},     {61'000, "2 Minuten"}, {3'570'000, "60 Minuten"},
        {3'600'000, "eine Stunde"},   {3'660'000, "2 Stunden"},   {-5, "eine Minute"},   {36'000'000, "10 Stunden"},
    };
    for (const auto& c : cases) EXPECT_EQ(lang.delayCountdownText(c.ms), c.words) << c.ms;
    // Every occurrence of the placeholder is filled, not just the first; a text without one comes
    // back unchanged.
    EXPECT_EQ(lang.fillDelayCountdown(lang.getLang("busy"), 3'660'000), "Bin in 2 Stunden zurück (2 Stunden)");
    EXPECT_EQ(lang.fillDelayCountdown("Gleich", 5), "Gleich");
    // The search is for plain characters, so "%s" is also found at the start of "%s1". When the
    // price stands first, it takes the first match and leaves "%s1" whole for the balance.
    auto offer = [](const std::string& text) {
        return LanguageModel::replaceFirst(LanguageModel::replaceFirst(text, "%s", "25"), "%s1", "30");
    };
    EXPECT_EQ(offer("%s kostet, du hast %s1"), "25 kostet, du hast 30");
    // "%s" must come first: otherwise the price lands in the place of the balance.
    EXPECT_EQ(offer("Du hast %s1, es kostet %s"), "Du hast 251, es kostet %s");
}

}  // namespace
}  // namespace velna
