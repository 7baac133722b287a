// Real-time dates of a stretch: writing delays, busy times with the added fifth, "start" and sound
// lengths, the stop of the stretch and its siblings, and the price of skipping a wait.
#include <gtest/gtest.h>

#include "support/StoryFixture.h"

namespace velna {
namespace {

using nlohmann::json;
using Ids = std::vector<int64_t>;

// An empty list still yields a "children" key holding an empty array, which is not the same
// payload as one without the key.
json kids(Ids ids) { return {{"children", ids}}; }

// Passing node 1 reaches node 2 and dates the whole stretch behind it up to the stopping delay.
// Each node starts when the writing time of the one before it has run out.
TEST(Dating, TwoMessagesAndAStoppingDelay) {
    testing::StoryBuilder story;
    story.setting("push_auth", "authorized");
    story.text("40", std::string(40, 'a')).text("100", std::string(100, 'b'));
    story.node(1, "start", kids({2}), "finished");
    // The number 40 here has to find the text stored under "40". Its 40 characters at 50 ms each
    // would give 2000 ms, so the lower bound of 3000 ms applies, and the 100 characters of node 3
    // give 5000 ms.
    story.node(2, "text", {{"text_id", 40}, {"delay_writing", 2}, {"children", {3}}});
    story.node(3, "text", {{"text_id", "100"}, {"delay_writing", "2"}, {"children", {4}}});
    story.node(4, "delay", {{"is_stop", 1}, {"delay_busy", 120}, {"children", {5}}});
    story.node(5, "text");
    testing::StoryRun run(story);
    // The dates below are compared with T exactly, so the clock must stand still between this
    // reading and the dating.
    const int64_t T = run.app.clock.nowMs();
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_EQ(run.node(2).date_start, T);
    EXPECT_EQ(run.node(3).date_start, T + 3000);
    EXPECT_EQ(run.node(4).date_start, T + 8000);
    EXPECT_EQ(run.node(5).date_start, -1);  // behind the stop: dated when reached
    // The date has to reach the row as well as the record, or a restart would lose it.
    EXPECT_EQ(run.storedNode(4)["date_start"], T + 8000);
    ASSERT_EQ(run.notifier.scheduled.size(), 7u);
    // The reminder waits for the stop to start and its busy time to pass: 8 s of writing plus 120
    // s with the added fifth, 8 + 144 = 152.
    EXPECT_EQ(run.notifier.scheduled[0].delaySeconds, 152);
    EXPECT_EQ(*run.notifier.scheduled[0].id, 4);
    // Dating runs ahead over three nodes, but only the child that was reached is handed over.
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{2}}));
}

// The bonus takes a tenth off, the result is rounded to whole seconds, and the fifth is added to
// long waits only. So 500 with the bonus gives 450 s, then 540 s, while 59 with the bonus gives
// 53.1, rounded to 53 s, and gets no fifth. A wait of 60 s already gets it. Null, empty text and 0
// all mean no wait.
TEST(Dating, BusyTimes) {
    struct Case {
        json busy;
        int delayBonus;
        int64_t withFifth;
        int64_t withoutFifth;
    } cases[] = {
        {500, 0, 600000, 500000}, {500, 1, 540000, 450000}, {30, 0, 30000, 30000}, {"60", 0, 72000, 60000},
        {59, 1, 53000, 53000},    {0, 0, 0, 0},             {nullptr, 0, 0, 0},   {"", 0, 0, 0},
        {1.5, 0, 2000, 2000},
    };
    for (const auto& c : cases) {
        // The bonus is a setting of the story, so each case needs a story and a run of its own.
        testing::StoryBuilder story;
        story.setting("delay_bonus", c.delayBonus);
        story.node(1, "text", {{"delay_busy", c.busy}});
        testing::StoryRun run(story);
        EXPECT_EQ(run.nodes().getBusyTime(run.node(1)), c.withFifth) << c.busy << " bonus " << c.delayBonus;
        EXPECT_EQ(run.nodes().getBusyTime(run.node(1), false), c.withoutFifth) << c.busy;
    }
}

// For a text with delay_writing, the length counts at 50 ms per UTF-16 unit, held between 3000 and
// 5500 ms: 80 units give 4000, 200 would give 10000 and are cut to 5500. Where there is no length
// to count, as with a picture or an empty text, delay_writing itself counts in seconds within the
// same bounds. Without delay_writing the result is 3000 however long the text is.
TEST(Dating, WritingDelays) {
    struct Case {
        const char* type;
        json payload;
        int64_t expected;
    } cases[] = {
        {"text", {{"text_id", "short"}, {"delay_writing", 1}}, 3000},         // 20 characters
        {"text", {{"text_id", "long"}, {"delay_writing", 1}}, 5500},          // 200 characters
        {"textuser", {{"text_id", "mid"}, {"delay_writing", 1}}, 4000},       // 80 characters
        {"textstatus", {{"text_id", "emoji"}, {"delay_writing", 1}}, 4000},   // 40 pairs of UTF-16 units
        {"text", {{"text_id", "long"}}, 3000},                                // no delay_writing
        {"text", {{"text_id", "empty"}, {"delay_writing", 4}}, 4000},         // empty text
        {"text", {{"text_id", "nothing"}, {"delay_writing", 1}}, 3000},       // the identifier itself counts
        {"image", {{"delay_writing", 5}}, 5000},
        {"image", {{"delay_writing", "9"}}, 5500},
        {"sound", {}, 3000},
    };
    testing::StoryBuilder story;
    story.text("short", std::string(20, 'x')).text("long", std::string(200, 'x')).text("mid", std::string(80, 'x'));
    std::string emoji;
    // Each emoji is four bytes, one code point and two UTF-16 units, so the expected 4000 ms tells
    // the ways of counting apart: 160 bytes would reach the upper bound of 5500, and 40 code
    // points would stay at the lower one of 3000.
    for (int i = 0; i < 40; ++i) emoji += "😀";
    story.text("emoji", emoji).text("empty", "");
    testing::StoryRun run(story);
    for (const auto& c : cases) {
        // The delay is worked out from type and payload alone, so the record needs no row in the
        // story.
        NodeRecord node;
        node.type = c.type;
        node.nodePayload = c.payload;
        EXPECT_EQ(run.nodes().getWritingDelay(node), c.expected) << c.type << " " << c.payload;
    }
}

// A start node takes 1 ms and a sound takes its own length, so node 3 begins at T + 1 + 1234. The
// three answers share one date, 3000 ms after the text before them, and node 9 behind them stays
// undated.
TEST(Dating, StartSoundAndDecisionSiblings) {
    testing::StoryBuilder story;
    story.node(1, "start", kids({2}), "open");
    story.node(2, "sound", {{"filename", "knock"}, {"children", {3}}});
    story.node(3, "sound", {{"filename", "loop"}, {"loop", 1}, {"children", {4}}});
    story.node(4, "sound", {{"filename", "unknown"}, {"children", {5}}});
    story.node(5, "text", {{"children", {6, 7, 8}}});
    story.node(6, "decision", kids({9})).node(7, "decision", kids({9})).node(8, "decision", kids({9}));
    story.node(9, "text");
    testing::StoryRun run(story);
    // The lengths must be known before getCurrentNode dates the stretch. The loop gets a large
    // length on purpose: if it were counted, nodes 4 and 5 would move by 99999 ms.
    run.nodes().setSoundLength([](const std::string& name) -> std::optional<int64_t> {
        if (name == "knock") return 1234;
        if (name == "loop") return 99999;
        return std::nullopt;
    });
    const int64_t T = run.app.clock.nowMs();
    run.nodes().getCurrentNode(run.recorder());
    run.drain();
    EXPECT_EQ(run.node(1).date_start, T);
    EXPECT_EQ(run.node(2).date_start, T + 1);
    EXPECT_EQ(run.node(3).date_start, T + 1 + 1234);
    EXPECT_EQ(run.node(4).date_start, T + 1 + 1234);  // a looping sound adds nothing
    EXPECT_EQ(run.node(5).date_start, T + 1 + 1234);  // an unknown sound adds nothing
    for (int64_t id : {6, 7, 8}) EXPECT_EQ(run.node(id).date_start, T + 1235 + 3000) << id;
    EXPECT_EQ(run.node(9).date_start, -1);
}

// A date already set is kept on resumption, and the stretch behind it is not dated either: node 2
// stays at -1.
TEST(Dating, DatedNodeIsNotDatedAgain) {
    testing::StoryBuilder story;
    story.nodeRow({{"id", 1}, {"type", "text"}, {"status", "open"}, {"date_start", 5000}, {"payload", kids({2})}});
    story.node(2, "text");
    testing::StoryRun run(story);
    run.nodes().getCurrentNode(run.recorder());
    run.drain();
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{1}}));
    EXPECT_EQ(run.node(1).date_start, 5000);
    EXPECT_EQ(run.node(2).date_start, -1);
}

TEST(Dating, StopWithIsStopOnAnyTypeAndChattypeForReminders) {
    testing::StoryBuilder story;
    story.setting("push_auth", "authorized");
    story.chatType(1, "Velna", 1).chatType(3, "Lia", 0, 0);
    story.node(1, "text", {{"is_stop", "1"}, {"children", {2}}}, "open").node(2, "text");
    story.node(10, "text", kids({11}), "open").node(11, "chattype", {{"type_id", 3}, {"children", {12}}});
    story.node(12, "text");
    testing::StoryRun run(story);
    run.nodes().getCurrentNode(run.recorder());
    run.drain();
    // Both open nodes have sort 0, so the lower id comes first and is dated.
    EXPECT_NE(run.node(1).date_start, -1);
    // The text "1" in is_stop ends the stretch on a plain text node just as the number does on a
    // delay.
    EXPECT_EQ(run.node(2).date_start, -1);
    ASSERT_EQ(run.notifier.scheduled.size(), 7u);
    EXPECT_EQ(run.notifier.scheduled[0].title, "Velna");
    EXPECT_EQ(*run.notifier.scheduled[0].id, 1);
    run.nodes().getNextNode(run.node(10), run.recorder(), true);
    run.drain();
    // Still seven and not fourteen: the reminders for node 11 take the place of those for node 1.
    ASSERT_EQ(run.notifier.scheduled.size(), 7u);
    // The title comes from the chat type that node 11 switches to, no longer from "Velna".
    EXPECT_EQ(run.notifier.scheduled[0].title, "Lia");
    EXPECT_EQ(*run.notifier.scheduled[0].id, 11);
}

// A branch whose fallback leads straight on to the answers makes the path run through the first
// answer into the next part and on (the path is a forecast); the dating ends at the answers all the
// same, and what lies beyond is dated only when it is reached.
TEST(Dating, StretchEndsAtTheAnswersWhereThePathRunsOn) {
    testing::StoryBuilder story;
    // With trust at 0, "greater than 3" fails and "less than 4" holds, so the path takes node 4
    // and leaves out nodes 3 and 5.
    story.variable(2, "trust", 0, "decision");
    story.node(1, "start", kids({2}), "finished");
    story.node(2, "text", {{"text_id", "a"}, {"children", {3, 4}}});
    story.node(3, "condition",
               {{"variable_id", 2}, {"condition_type", "gt"}, {"condition_value", 3}, {"children", {5}}});
    story.node(4, "condition",
               {{"variable_id", 2}, {"condition_type", "lt"}, {"condition_value", 4}, {"children", {6, 7}}});
    story.node(5, "text", {{"text_id", "b"}, {"children", {6, 7}}});
    story.node(6, "decision", kids({8}));
    story.node(7, "decision", kids({8}));
    story.node(8, "text", {{"text_id", "c"}, {"children", {9}}});
    story.node(9, "text", {{"text_id", "d"}, {"children", {10, 11}}});
    story.node(10, "decision");
    story.node(11, "decision");
    testing::StoryRun run(story);
    EXPECT_EQ(run.nodes().getNodePath(2), (Ids{2, 4, 6, 8, 9, 11, 10})) << "the path itself runs on";
    const int64_t T = run.app.clock.nowMs();
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_EQ(run.node(2).date_start, T);
    EXPECT_EQ(run.node(4).date_start, T + 3000);
    // A condition takes no time, so the answer gets the same date as node 4.
    EXPECT_EQ(run.node(6).date_start, T + 3000);
    // Node 7 is an answer too, but it is not on the path and stays undated like the nodes behind
    // the answers.
    for (int64_t id : {3, 5, 7, 8, 9, 10, 11}) EXPECT_EQ(run.node(id).date_start, -1) << id;
    EXPECT_EQ(run.storedNode(8)["date_start"], -1);
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{2}}));
}

// The price is hours times the multiplier, with at least one hour charged and the maximum as a
// cap. Parts of an hour count: 9,000,000 ms are 2.5 hours and cost 25, while ten hours would cost
// 100 and are cut to 75. A wait of -1 costs the one-hour minimum. If the multiplier or the maximum
// is null, the price is 0.
TEST(SkipCosts, PricesByHours) {
    struct Case {
        int64_t ms;
        json multiplier, maximum;
        int64_t price;
    } cases[] = {
        {-1, 10, 75, 10},          {20 * 60'000, 10, 75, 10}, {3'600'000, 10, 75, 10}, {9'000'000, 10, 75, 25},
        {36'000'000, 10, 75, 75},  {5'400'000, 10, 75, 15},   {9'000'000, nullptr, 75, 0}, {9'000'000, 10, nullptr, 0},
        {9'000'000, "10", "75", 25},
    };
    for (const auto& c : cases) {
        testing::StoryBuilder story;
        story.setting("skipcosts_multiplier", c.multiplier).setting("skipcosts_max", c.maximum);
        testing::StoryRun run(story);
        EXPECT_EQ(run.nodes().getSkipCosts(c.ms), c.price) << c.ms << " " << c.multiplier << " " << c.maximum;
    }
}

}  // namespace
}  // namespace velna
