// Chat types and their colours, achievements, rewards, the phone-call record and the countdown timer.
#include <gtest/gtest.h>

#include "support/StoryFixture.h"
#include "velna/utils/countdown/CountdownTimer.h"

namespace velna {
namespace {

using nlohmann::json;

TEST(ChatTypes, ActiveTypeColoursAndSwitch) {
    testing::StoryBuilder story;
    // The colours sit under `colors` here and at the top level in the second type; both forms must
    // be read. The strings are hexadecimal, and a key that is absent gives the fallback passed to
    // color().
    story.chatType(1, "Velna", 1, 1, R"({"colors":{"message_left":"0x1A2B3C","header_on":"0xffffff"}})");
    story.chatType(2, "Lia", 0, 0, R"({"message_left":"0x000010"})");
    testing::StoryRun run(story);
    auto& types = *run.engine->chatTypes;
    ASSERT_NE(types.getActiveType(), nullptr);
    EXPECT_EQ(types.getActiveType()->id, 1);
    EXPECT_EQ(types.getActiveType()->color("message_left"), 0x1A2B3Cu);
    EXPECT_EQ(types.getActiveType()->color("header_on"), 0xFFFFFFu);
    EXPECT_EQ(types.getActiveType()->color("missing", 7), 7u);
    EXPECT_EQ(types.getTypeById(2)->color("message_left"), 0x10u);  // a payload without `colors`

    // The rows run in order on one story, so each starts from the state the last one left:
    // choosing the active type again, a real switch, then an unknown id. The unknown id leaves
    // type 2 active but still calls back, so a caller waiting for the callback isn't left hanging.
    struct Case {
        int64_t id;
        int64_t active;
    } cases[] = {{1, 1}, {2, 2}, {99, 2}};
    for (const auto& c : cases) {
        bool called = false;
        types.setTypeActive(c.id, [&] { called = true; });
        run.drain();
        EXPECT_TRUE(called) << c.id;
        EXPECT_EQ(types.activeTypeId(), c.active) << c.id;
        // Reads the database file past the model, so the switch is shown to be stored. Exactly one
        // row may be active, which means the former type has to be cleared in the same switch.
        auto con = testing::openDirect(run.app.workingPath());
        auto rows = con->execute("SELECT id FROM chat_types WHERE active = 1").rows;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["id"], c.active);
    }
    // After a switch nodes are stamped with the new type.
    run.restart();
    // Goes through `run.engine` again because `types` was bound before the restart.
    EXPECT_EQ(run.engine->chatTypes->getActiveType()->username_left, "Lia");
}

TEST(Achievements, UnlockingAddsPointsEachTime) {
    testing::StoryBuilder story;
    story.row("achievements", {{"id", 2}, {"title_id", 20}, {"velna_points", 15}, {"chapter_id", 2}, {"unlocked", 0}});
    story.row("achievements", {{"id", 1}, {"title_id", 10}, {"velna_points", 5}, {"chapter_id", 2}, {"unlocked", 0}});
    story.row("achievements", {{"id", 3}, {"title_id", 30}, {"velna_points", 1}, {"chapter_id", 1}, {"unlocked", 0}});
    testing::StoryRun run(story);
    auto& model = *run.engine->achievements;
    std::vector<int64_t> order;
    for (const auto& a : model.getAchievements()) order.push_back(a.id);
    // Sorted by chapter first: id 3 is in chapter 1, then 1 and 2 follow in chapter 2. The rows
    // were inserted as 2, 1, 3, so insertion order would fail.
    EXPECT_EQ(order, (std::vector<int64_t>{3, 1, 2}));
    std::vector<json> unlocked;
    auto c = model.addEventListener("achievementUnlocked", [&](const json& a) { unlocked.push_back(a); });
    // Unlocking the same achievement twice pays and announces twice, 15 + 15 = 30 points and two
    // events, yet it is listed once. The unknown id 42 adds no points and sends no event.
    model.unlockAchievement(2);
    model.unlockAchievement(2);
    model.unlockAchievement(42);
    run.drain();
    EXPECT_EQ(run.storedSetting("velna_points"), 30);
    ASSERT_EQ(unlocked.size(), 2u);
    EXPECT_EQ(unlocked[0]["id"], 2);
    ASSERT_EQ(model.getUnlockedAchievements().size(), 1u);
    run.restart();
    EXPECT_EQ(run.engine->achievements->getUnlockedAchievements().size(), 1u);
}

TEST(Rewards, CurrentAndEarnedByPoints) {
    // A reward is earned once the points reach its threshold, the exact value included: 40 points
    // earn 20 and 40. The current reward is the lowest one still out of reach, 60 here, and there
    // is none when all are earned.
    struct Case {
        int points;
        std::vector<int64_t> earned;
        std::optional<int64_t> current;
    } cases[] = {{40, {20, 40}, 60}, {0, {}, 20}, {60, {20, 40, 60}, std::nullopt}};
    for (const auto& c : cases) {
        testing::StoryBuilder story;
        story.setting("velna_points", c.points);
        // Inserted out of order, so the ascending lists expected above have to come from sorting
        // by points.
        for (int p : {60, 20, 40}) story.row("rewards", {{"id", p}, {"points_needed", p}, {"kind", "picture"}});
        testing::StoryRun run(story);
        std::vector<int64_t> earned;
        for (const auto& r : run.engine->rewards->getEarnedRewards()) earned.push_back(r.points_needed);
        EXPECT_EQ(earned, c.earned) << c.points;
        auto current = run.engine->rewards->getCurrentReward();
        // Both sides are optionals, so "no current reward" is compared like any other value.
        EXPECT_EQ(current ? std::optional<int64_t>(current->points_needed) : std::nullopt, c.current) << c.points;
    }
}

TEST(Phonecalls, OnlyTheLatestCallRemains) {
    testing::StoryBuilder story;
    testing::StoryRun run(story);
    auto& calls = *run.engine->phonecalls;
    calls.setClicked();  // no call: nothing happens
    EXPECT_FALSE(calls.getCurrentPhonecall().has_value());
    int changes = 0;
    auto c = calls.phonecallChanged.connect([&] { ++changes; });
    // The second call is set before the first has been written, and it must win. `text_id` comes
    // once as a string and once as a number; it is read back as a string, "12".
    calls.setCurrentPhonecall({{"filename", "call_one"}, {"text_id", "11"}});
    calls.setCurrentPhonecall({{"filename", "call_two"}, {"text_id", 12}});
    run.advance(500);  // the transactions wait for their begin
    run.drain();
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(calls.getCurrentPhonecall().has_value());
    EXPECT_EQ(calls.getCurrentPhonecall()->filename, "call_two");
    EXPECT_EQ(calls.getCurrentPhonecall()->text_id, "12");
    EXPECT_EQ(calls.getCurrentPhonecall()->has_clicked, 0);
    // Nothing is advanced or drained between the click and the restart, so the click has to be in
    // the store by then without the test's help.
    calls.setClicked();
    run.restart();
    auto stored = run.engine->phonecalls->getCurrentPhonecall();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->has_clicked, 1);
}

TEST(Countdown, FieldsOfEachStep) {
    struct Case {
        int64_t ahead;
        const char *days, *hours, *minutes, *seconds, *time;
    } cases[] = {
        {90'061'000, "1", "01", "01", "01", "1:01:01:01"},
        {59'999, "0", "00", "00", "59", "0:00:00:59"},
        {36'000'500, "0", "10", "00", "00", "0:10:00:00"},
    };
    for (const auto& c : cases) {
        engine::core::ManualClock clock;
        engine::core::RunLoop loop(clock);
        CountdownTimer timer(loop, clock.nowMs() + c.ahead);
        EXPECT_EQ(timer.days(), c.days);
        EXPECT_EQ(timer.hours(), c.hours);
        EXPECT_EQ(timer.minutes(), c.minutes);
        EXPECT_EQ(timer.seconds(), c.seconds);
        EXPECT_EQ(timer.time(), c.time);
        // remaining() keeps the milliseconds that the fields drop. It equals `ahead` exactly
        // because the manual clock hasn't moved, and the fields are already filled without a turn
        // of the loop.
        EXPECT_EQ(timer.remaining(), c.ahead);
    }
}

TEST(Countdown, StepsCompletionAndRestart) {
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    CountdownTimer timer(loop, clock.nowMs() + 2500);
    int updates = 0, completes = 0;
    // The listeners join after construction, so whatever the constructor works out is not counted.
    auto u = timer.addEventListener("countdownUpdate", [&](const json&) { ++updates; });
    auto d = timer.addEventListener("countdownComplete", [&](const json&) { ++completes; });
    loop.advance(clock, 1000);
    EXPECT_EQ(timer.seconds(), "01");
    loop.advance(clock, 5000);
    // Updates come at 1000 ms with 1500 left and at 2000 ms with 500 left. The end at 2500 then
    // brings one completion and no further update.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.seconds(), "00");  // the last step's values stay
    // A new end date starts a completed timer again: 65 s less the one second that follows leaves
    // 1:04.
    timer.updateEndDate(clock.nowMs() + 65'000);
    loop.advance(clock, 1000);
    EXPECT_EQ(timer.minutes(), "01");
    EXPECT_EQ(timer.seconds(), "04");
    // A step that comes late still reads the clock.
    clock.advance(30'000);
    loop.advance(clock, 1000);
    EXPECT_EQ(timer.seconds(), "33");
    timer.stop();
    // Runs well past the end date; a stopped timer must not complete a second time.
    loop.advance(clock, 60'000);
    EXPECT_EQ(completes, 1);
}

TEST(Countdown, PastEndCompletesAtOnce) {
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    // The end is already 1 ms past, so the timer finishes inside its constructor, before a
    // listener could be added. Callers have to ask running() or remaining(), which is empty here
    // and not zero or negative.
    CountdownTimer timer(loop, clock.nowMs() - 1);
    EXPECT_FALSE(timer.running());
    EXPECT_FALSE(timer.remaining().has_value());
}

}  // namespace
}  // namespace velna
