// The story engine's rarer paths through the driver, on small stories written for each case: a choice
// handed over twice, restarts at every moment of a choice's hand-on, answers behind a busy wait, the
// player's own message after a choice, a return during a chat-type fade and the wait countdown.
#include "DriverHarness.h"
#include "support/StoryFolder.h"

using namespace velna;
using namespace velna::testing;
using nlohmann::json;

namespace {

const std::vector<std::pair<std::string, std::string>> kTexts = {
    {"t_start", "A story begins"},
    {"t_ask", "Which way?"},
    {"t_a", "Left"},
    {"t_b", "Right"},
    {"t_branch_a", "Left it is."},
    {"t_branch_b", "Right it is."},
    {"t_once", "Counted once."},
    {"t_wrong", "Counted wrongly."},
    {"t_user", "I am here."},
    {"t_after", "Good to hear."},
    {"t_name", "Your name?"},
    {"t_busy", "Back in %delay_countdown%."},
    {"t_other", "The other chat."},
};

json children(std::initializer_list<int64_t> ids) {
    return json(std::vector<int64_t>(ids));
}

// start -> question -> answers 12 (counter + 1) / 13 -> a text of each branch -> conditions on the
// counter -> "Counted once." or "Counted wrongly." -> the end. answerExtra goes into both answers.
std::vector<json> choiceStory(const json& answerExtra = json::object(),
                              bool conditionWithoutChildren = false) {
    json a = {{"text_id", "t_a"},
              {"children", children({14})},
              {"variables", json::array({{{"variable_id", 2}, {"change_type", "add"}, {"change_val", 1}}})}};
    json b = {{"text_id", "t_b"}, {"children", children({15})}};
    a.update(answerExtra);
    b.update(answerExtra);
    json once = {
        {"variable_id", 2}, {"condition_type", "eq"}, {"condition_value", 1}, {"children", children({18})}};
    if (conditionWithoutChildren) once.erase("children");
    return {
        storyNode(10, "start", {{"text_id", "t_start"}, {"children", children({11})}}, "open"),
        storyNode(11, "text", {{"text_id", "t_ask"}, {"delay_writing", 1}, {"children", children({12, 13})}}),
        storyNode(12, "decision", a),
        storyNode(13, "decision", b),
        storyNode(14, "text",
                  {{"text_id", "t_branch_a"}, {"delay_writing", 1}, {"children", children({16, 17})}}),
        storyNode(15, "text",
                  {{"text_id", "t_branch_b"}, {"delay_writing", 1}, {"children", children({16, 17})}}),
        storyNode(16, "condition", once),
        storyNode(17, "condition",
                  {{"variable_id", 2},
                   {"condition_type", "ne"},
                   {"condition_value", 1},
                   {"children", children({19})}}),
        storyNode(18, "text", {{"text_id", "t_once"}, {"delay_writing", 1}, {"children", children({20})}}),
        storyNode(19, "text", {{"text_id", "t_wrong"}, {"delay_writing", 1}, {"children", children({20})}}),
        storyNode(20, "chapterend"),
    };
}

const std::vector<json> kCounter = {{{"id", 2}, {"name", "counter"}, {"value", "0"}, {"type", "decision"}}};

// The stored value of a variable.
std::string storedVariable(Play& p, int64_t id, const std::string& key) {
    auto con = openDirect(p.config.workingDatabasePath(), key);
    auto r = con->execute("SELECT value FROM variables WHERE id = ?", {id});
    return r.rows.empty() ? std::string("<none>") : r.rows[0]["value"].get<std::string>();
}

// Entries with that text, live (with sound) or all.
size_t countText(const Play& p, const std::string& text, bool liveOnly) {
    size_t n = 0;
    for (const auto& e : p.entries())
        if (e["text"] == text && (!liveOnly || e["sound"] == true)) ++n;
    return n;
}

bool emptyDecisionList(const Play& p) {
    for (const auto& e : p.entries("DecisionList"))
        if (e["options"].empty()) return true;
    return false;
}

PlayOptions on(const StoryFolder& story, bool drawn = false) {
    PlayOptions o;
    o.drawn = drawn;
    o.appDir = story.app;
    return o;
}

// Advances until the live choice is offered.
void toChoice(Play& p) {
    ASSERT_TRUE(p.advanceUntil([&] { return !p.state()["choices"].empty(); }, 60'000, 100));
}

}  // namespace

// ---- one rule for a choice: picked once, carried on once ----------------------------------------

TEST(DriverChoice, ARestartAtAnyMomentOfTheHandOnResumesWithTheChoiceMadeExactlyOnce) {
    // Moments after the pick: before the player's message (0.3 s), during the read delay and the
    // hand-on (2.3 to 5.3 s after the pick), after the pass-on while the branch is written, at the end.
    for (int64_t moment : {0, 200, 350, 1500, 2600, 4000, 5400, 7000, 15000}) {
        SCOPED_TRACE(moment);
        StoryFolder story(choiceStory(), kCounter, kTexts);
        Play p(on(story));
        toChoice(p);
        ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
        p.advance(moment);
        p.cmd({{"cmd", "restart"}});
        size_t restartedAt = p.events.size();
        // Well past the start-up check (3.5 s after the start) and to the end of the story.
        ASSERT_TRUE(p.advanceUntil([&] { return p.currentId() == 20; }, 60'000, 500));
        p.advance(5000);
        EXPECT_EQ(storedVariable(p, 2, story.key), "1") << "the change counts once";
        EXPECT_EQ(countText(p, "Counted once.", true), 1u);
        EXPECT_EQ(countText(p, "Counted wrongly.", false), 0u);
        EXPECT_EQ(countText(p, "Left it is.", true), 1u) << "the branch is reached once";
        EXPECT_EQ(countText(p, "Right it is.", false), 0u);
        EXPECT_FALSE(emptyDecisionList(p));
        for (const auto& e : p.entries("DecisionList", restartedAt))
            EXPECT_FALSE(e["sound"]) << "the question is not asked again: " << e.dump();
        for (const auto& e : p.entries("ChatMessageUser")) EXPECT_EQ(e["node_id"], 12);
    }
}

TEST(DriverChoice, APickRightAfterAStartIsCarriedOnOnceDespiteTheStartUpCheck) {
    // The start-up check runs 3.5 s after the start, while the answer picked at once waits for its
    // hand-on: it must not move the story on a second time.
    StoryFolder story(choiceStory(), kCounter, kTexts);
    Play p(on(story));
    toChoice(p);
    p.cmd({{"cmd", "restart"}});
    toChoice(p);
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    ASSERT_TRUE(p.advanceUntil([&] { return p.currentId() == 20; }, 60'000, 250));
    EXPECT_EQ(countText(p, "Left it is.", true), 1u);
    EXPECT_EQ(countText(p, "Counted once.", true), 1u);
    EXPECT_EQ(storedVariable(p, 2, story.key), "1");
}

TEST(DriverChoice, ARestartAfterAnInputWasSentGoesOnWithTheTextAndDoesNotAskAgain) {
    // Moments after sending: before the pass-on (0.3 s later), just after it, while the next text is
    // written.
    for (int64_t moment : {0, 200, 400, 2000}) {
        SCOPED_TRACE(moment);
        StoryFolder story(
            {storyNode(10, "start", {{"text_id", "t_start"}, {"children", children({21})}}, "open"),
             storyNode(21, "input",
                       {{"text_id", "t_name"}, {"variable_id", 1}, {"children", children({24})}}),
             storyNode(24, "text",
                       {{"text_id", "t_hello"}, {"delay_writing", 1}, {"children", children({20})}}),
             storyNode(20, "chapterend")},
            {{{"id", 1}, {"name", "username"}, {"value", ""}, {"type", "input"}}},
            {{"t_start", "A story begins"}, {"t_name", "Your name?"}, {"t_hello", "Hello %username%."}});
        Play p(on(story));
        ASSERT_TRUE(p.advanceUntilBar("input", 60'000, 100));
        ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "kim"}}), nullptr);
        p.advance(moment);
        p.cmd({{"cmd", "restart"}});
        size_t restartedAt = p.events.size();
        ASSERT_TRUE(p.advanceUntil([&] { return p.currentId() == 20; }, 60'000, 500));
        EXPECT_EQ(storedVariable(p, 1, story.key), "Kim");
        EXPECT_EQ(countText(p, "Hello Kim.", true), 1u);
        for (const auto& bar : p.eventsOf("bar", restartedAt))
            EXPECT_NE(bar["mode"], "input") << "not asked again";
    }
}

TEST(DriverChoice, AStoryRestingOnAChosenConditionStaysInItsBranchAfterARestart) {
    StoryFolder story(choiceStory(json::object(), true), kCounter, kTexts);
    Play p(on(story));
    toChoice(p);
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    p.advance(20'000);
    ASSERT_EQ(countText(p, "Left it is.", true), 1u);
    p.cmd({{"cmd", "restart"}});
    p.advance(20'000);
    EXPECT_EQ(countText(p, "Counted wrongly.", false), 0u) << "the branch not taken stays closed";
    EXPECT_EQ(countText(p, "Left it is.", true), 1u);
}

TEST(DriverChoice, AChoiceHandedOverASecondTimeKeepsItsAnswers) {
    // Answers that stop the story are handled again when the app comes back; the second hand-over
    // comes before the list shows, while it shows, or after the pick.
    struct Case {
        const char* what;
        int64_t backAt;  // ms after the hand-over
        bool pickFirst;
    } cases[] = {{"before the list shows", 500, false},
                 {"while it shows", 1200, false},
                 {"after the pick", 1300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoryFolder story(choiceStory({{"is_stop", 1}}), kCounter, kTexts);
        Play p(on(story));
        ASSERT_TRUE(
            p.advanceUntil([&] { return p.state()["current"][0]["type"] == "decision"; }, 60'000, 50));
        if (c.pickFirst) {
            toChoice(p);
            ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
            p.advance(100);
        } else {
            p.advance(c.backAt);
        }
        p.cmd({{"cmd", "background"}});
        p.cmd({{"cmd", "foreground"}});
        if (!c.pickFirst) {
            p.advance(700);
            toChoice(p);
            ASSERT_EQ(p.state()["choices"].size(), 2u);
            ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
        }
        p.advance(2000);
        EXPECT_FALSE(emptyDecisionList(p));
        EXPECT_EQ(p.entries("DecisionList").size(), 1u) << "one list for one choice";
        ASSERT_TRUE(p.advanceUntil([&] { return p.currentId() == 20; }, 60'000, 500));
        EXPECT_NE(p.state()["bar"], "decision") << "no choice is left open";
        EXPECT_EQ(countText(p, "Left it is.", true), 1u);
        EXPECT_EQ(storedVariable(p, 2, story.key), "1");
    }
}

// ---- answers behind a busy wait -----------------------------------------------------------------

class DriverViews : public ::testing::TestWithParam<bool> {};

TEST_P(DriverViews, AnswersReachedThroughABusyWaitCanBePickedWhenItIsOver) {
    StoryFolder story(choiceStory({{"delay_busy", 30}}), kCounter, kTexts);
    Play p(on(story, GetParam()));
    ASSERT_TRUE(p.advanceUntil([&] { return p.state()["current"][0]["type"] == "decision"; }, 60'000, 100));
    EXPECT_EQ(p.state()["bar"], "busy");
    EXPECT_NE(p.cmd({{"cmd", "choose"}, {"index", 1}}), nullptr) << "nothing to pick while she is busy";
    toChoice(p);
    p.advance(1000);  // the drawn list fades in
    for (const auto& n : p.state()["current"]) EXPECT_EQ(n["status"], "open") << n.dump();
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 1}}), nullptr) << "the second answer takes the tap";
    ASSERT_TRUE(p.advanceUntil([&] { return p.currentId() == 20; }, 60'000, 500));
    EXPECT_EQ(countText(p, "Right it is.", true), 1u);
}

// ---- the player's own message after an answer ---------------------------------------------------

TEST(DriverChoice, APlayersMessageRightAfterAnAnswerIsSentAtOnceWithTheReadTickLater) {
    // After a choice (node 12's child) and after an input (node 21's child).
    auto nodes = choiceStory();
    nodes[0] = storyNode(10, "start", {{"text_id", "t_start"}, {"children", children({21})}}, "open");
    nodes.push_back(
        storyNode(21, "input", {{"text_id", "t_name"}, {"variable_id", 1}, {"children", children({22})}}));
    nodes.push_back(storyNode(22, "textuser",
                              {{"text_id", "t_user"}, {"delay_writing", 1}, {"children", children({11})}}));
    nodes[2]["payload"] = json::parse(nodes[2]["payload"].get<std::string>());
    nodes[2]["payload"]["children"] = children({23});
    nodes[2]["payload"] = nodes[2]["payload"].dump();
    nodes.push_back(storyNode(23, "textuser",
                              {{"text_id", "t_user"}, {"delay_writing", 1}, {"children", children({14})}}));
    auto variables = kCounter;
    variables.push_back({{"id", 1}, {"name", "username"}, {"value", ""}, {"type", "input"}});
    StoryFolder story(nodes, variables, kTexts);
    Play p(on(story));
    ASSERT_TRUE(p.advanceUntilBar("input", 60'000, 100));
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    toChoice(p);
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    ASSERT_TRUE(p.advanceUntil([&] { return p.currentId() == 20; }, 60'000, 100));
    for (int64_t id : {22, 23}) {
        SCOPED_TRACE(id);
        std::vector<json> entries;
        for (const auto& e : p.entries())
            if (e["node_id"] == id) entries.push_back(e);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]["kind"], "ChatMessageUser");
        EXPECT_TRUE(entries[0]["sound"]);
        EXPECT_GE(entries[0]["read_after"].get<double>(), 1);
        EXPECT_LE(entries[0]["read_after"].get<double>(), 4);
        for (const auto& bar : p.eventsOf("bar"))
            EXPECT_FALSE(bar["mode"] == "writing_user" && bar.value("node_id", json()) == id)
                << "no writing pause";
    }
}

// ---- a return during a chat-type fade -----------------------------------------------------------

TEST_P(DriverViews, ReturningDuringAChatTypeFadeStartsTheFadeAgain) {
    // The question's text leads to a switch to the chat type 2 of the shipped folder.
    auto nodes = choiceStory();
    nodes[1] =
        storyNode(11, "text", {{"text_id", "t_ask"}, {"delay_writing", 1}, {"children", children({30})}});
    nodes.push_back(storyNode(30, "chattype", {{"type_id", 2}, {"children", children({31})}}));
    nodes.push_back(
        storyNode(31, "text", {{"text_id", "t_other"}, {"delay_writing", 1}, {"children", children({20})}}));
    StoryFolder story(nodes, kCounter, kTexts);
    Play p(on(story, GetParam()));
    ASSERT_TRUE(p.advanceUntil([&] { return !p.eventsOf("chattype_switch").empty(); }, 60'000, 100));
    p.advance(1000);
    p.cmd({{"cmd", "background"}});
    p.advance(1000);
    ASSERT_TRUE(p.eventsOf("run_ended").empty());
    p.cmd({{"cmd", "foreground"}});
    EXPECT_EQ(p.eventsOf("fade_restarted").size(), 1u);
    // The fade waits 1.5 s and runs 2 s from the return.
    p.advance(3300);
    EXPECT_TRUE(p.eventsOf("run_ended").empty()) << "the reload waits for the fade started anew";
    p.advance(400);
    EXPECT_EQ(p.eventsOf("run_ended").size(), 1u);
    p.advance(10'000);
    EXPECT_EQ(p.eventsOf("run_ended").size(), 1u) << "the reload comes once";
    EXPECT_EQ(countText(p, "The other chat.", true), 1u);
}

// ---- the wait countdown -------------------------------------------------------------------------

TEST_P(DriverViews, TheWaitCountdownReadsAsTheMenuShowsIt) {
    // A wait of 120 s (144 s with the added fifth) after the question; the countdown steps once a
    // second, and what the driver reports is the value of its last step.
    auto nodes = choiceStory();
    nodes[1] =
        storyNode(11, "text", {{"text_id", "t_ask"}, {"delay_writing", 1}, {"children", children({40})}});
    nodes.push_back(storyNode(
        40, "delay", {{"delay_busy", 120}, {"text_busy_id", "t_busy"}, {"children", children({12, 13})}}));
    StoryFolder story(nodes, kCounter, kTexts);
    Play p(on(story, GetParam()));
    ASSERT_TRUE(p.advanceUntilBar("busy", 60'000, 100));
    const int64_t first = p.state()["countdown_ms"];
    ASSERT_GT(first, 100'000);
    struct Step {
        int64_t after;   // ms since the wait began
        int64_t offset;  // how much the reported value has gone down
    } steps[] = {{0, 0}, {400, 0}, {999, 0}, {1000, 1000}, {1500, 1000}, {2999, 2000}, {61'250, 61'000}};
    int64_t at = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.after);
        p.advance(s.after - at);
        at = s.after;
        EXPECT_EQ(p.state()["countdown_ms"].get<int64_t>(), first - s.offset);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, DriverViews, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Drawn" : "Recorder"; });
