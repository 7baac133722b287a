// The story simulator on a small story with an input, a choice, conditions, a long busy wait, a stop,
// two chat type switches and an end: whole runs, runs interrupted by kills and trips to the
// background, answers by list, and a story that runs into a dead end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "support/StoryFixture.h"
#include "tools/sim/Simulator.h"

namespace velna {
namespace {

using nlohmann::json;
using Ids = std::vector<int64_t>;

json kids(Ids ids) { return {{"children", ids}}; }

// Takes the payload by value, so the children go into a copy and the caller's object stays
// unchanged.
json with(json p, Ids children) {
    p["children"] = children;
    return p;
}

// Nodes 1 to 5 lead to a choice between 6 and 7, both of which go on through 8 to the long wait at
// 9. The conditions 10 and 12 then split the path by mood to 11 or 13, and it joins again at 14.
// Chapter 2 starts at 16, and 20 ends the story because it has no children. The tests below count
// on these ids, texts and delays.
testing::StoryBuilder smallStory() {
    testing::StoryBuilder s;
    // Lia starts inactive and is not a default type, so her line depends on the switch at node 16.
    s.chatType(1, "Velna", 1).chatType(2, "Lia", 0, 0);
    s.variable(1, "username", "").variable(2, "mood", "", "story");
    s.node(1, "start", with({{"text_id", "s1"}}, {2}), "open");
    s.node(2, "text", with({{"text_id", "hello"}, {"delay_writing", 1}}, {3}));
    s.node(3, "input", with({{"text_id", "ask"}, {"variable_id", 1}}, {4}));
    s.node(4, "text", with({{"text_id", "greet"}, {"delay_writing", 1}}, {5}));
    // The children stand in descending order on purpose: a choice index counts by ascending id, so
    // index 0 has to give node 6 although 7 is listed first.
    s.node(5, "text", with({{"text_id", "question"}}, {7, 6}));
    // "Ja" stores the number 1 and "Nein" below the string "0", while both conditions compare with
    // numbers. The two branches therefore also cover a comparison across JSON types.
    s.node(6, "decision",
           with({{"text_id", "yes"}, {"variables", {{{"variable_id", 2}, {"change_type", "set"}, {"change_val", 1}}}}}, {8}));
    s.node(7, "decision",
           with({{"text_id", "no"}, {"variables", {{{"variable_id", 2}, {"change_type", "set"}, {"change_val", "0"}}}}}, {8}));
    s.node(8, "textuser", with({{"text_id", "answer"}}, {9}));
    s.node(9, "text", with({{"text_id", "later"}, {"delay_busy", 7200}}, {12, 10}));
    s.node(10, "condition", with({{"variable_id", 2}, {"condition_type", "eq"}, {"condition_value", 1}}, {11}));
    s.node(12, "condition", with({{"variable_id", 2}, {"condition_type", "eq"}, {"condition_value", 0}}, {13}));
    s.node(11, "text", with({{"text_id", "happy"}}, {14}));
    s.node(13, "text", with({{"text_id", "sad"}}, {14}));
    s.node(14, "delay", with({{"is_stop", 1}, {"delay_busy", 600}}, {15}));
    s.node(15, "chapterend", with({{"next_chapter_id", 2}}, {16}));
    s.node(16, "chattype", with({{"type_id", 2}}, {17}), "closed", 2);
    s.node(17, "text", with({{"text_id", "other"}, {"delay_busy", 30}}, {18}), "closed", 2);
    s.node(18, "chattype", with({{"type_id", 1}}, {19}), "closed", 2);
    s.node(19, "text", with({{"text_id", "back"}}, {20}), "closed", 2);
    s.node(20, "chapterend", {{"next_chapter_id", 3}}, "closed", 2);
    for (auto [id, text] : std::vector<std::pair<const char*, const char*>>{
             {"s1", "Ein Telefon vibriert."}, {"hello", "Hallo? Wer ist da?"}, {"ask", "Dein Name"},
             {"greet", "Hallo %username%!"}, {"question", "Hilfst du mir?"}, {"yes", "Ja"}, {"no", "Nein"},
             {"answer", "Klar."}, {"later", "Ich melde mich."}, {"happy", "Danke!"}, {"sad", "Schade."},
             {"other", "Wer schreibt hier?"}, {"back", "Da bin ich wieder."}})
        s.text(id, text);
    return s;
}

// GoogleTest makes a new fixture for each test, so each one gets a freshly written database and
// can change options without affecting the others.
struct SimFixture : ::testing::Test {
    void SetUp() override {
        path = dir.path() / "VelnaDB.db";
        smallStory().write(path);
        options.database = path;
        options.key = testing::kTestKey;
    }
    testing::TempDir dir;
    std::filesystem::path path;
    sim::Options options;
};

TEST_F(SimFixture, AWholeRunReadsTheStoryToItsEnd) {
    options.choices = {0};  // "Nein" is the lower id... answers are in ascending id order: 6 "Ja", 7 "Nein"
    auto run = sim::simulate(options, 1);
    ASSERT_TRUE(run.ok()) << run.end << (run.errors.empty() ? "" : run.errors[0]);
    // The start text is marked with ~, the player's actions with > and spoken lines with the name
    // of the chat type. Conditions, delays, switches and chapter ends leave no line. "Ja" sets
    // mood to 1, so condition 10 leads to "Danke!".
    EXPECT_EQ(run.lines(), (std::vector<std::string>{
                               "~ Ein Telefon vibriert.", "Velna: Hallo? Wer ist da?", "> typed Mia", "Velna: Hallo Mia!",
                               "Velna: Hilfst du mir?", "> Ja", "Du: Klar.", "Velna: Ich melde mich.", "Velna: Danke!",
                               "Lia: Wer schreibt hier?", "Velna: Da bin ich wieder."}));
    // The last chapter end names chapter 3, but the story has no node there, so 3 is not listed.
    EXPECT_EQ(run.chapters, (std::vector<int64_t>{1, 2}));
    // The stop at node 14 waits too, but its 720 seconds stay under the hour from which a wait
    // counts as long.
    ASSERT_EQ(run.longWaits.size(), 1u);
    EXPECT_EQ(run.longWaits[0].nodeId, 9);
    // The wait is 1.2 times the node's delay_busy: 7200 s * 1.2 = 8640 s, or 8,640,000 ms.
    EXPECT_EQ(run.longWaits[0].ms, 8'640'000);
    // 720,000 ms is the stop at node 14, 600 s * 1.2. The total must be greater than both waits
    // together, since writing, reading and the 30 second delay of node 17 come on top.
    EXPECT_GT(run.virtualMs, 8'640'000 + 720'000);
    // Only the text behind the failed condition counts as never reached. The answer not chosen (7)
    // and the failed condition itself (12) count as reached, which gives 19 of 20 nodes below.
    EXPECT_EQ(run.neverReached, (std::set<int64_t>{13}));
    EXPECT_EQ(run.reached.size(), 19u);
}

TEST_F(SimFixture, AnswersByListChooseTheBranch) {
    options.choices = {1};
    // Index 1 is node 7, which sets mood to "0", so condition 12 holds and leads to node 13.
    auto run = sim::simulate(options, 1);
    ASSERT_TRUE(run.ok()) << run.end;
    auto lines = run.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "> Nein"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Velna: Schade."), lines.end());
}

TEST_F(SimFixture, KillsAndTripsToTheBackgroundResumeToTheSameTranscript) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        // The undisturbed run with the same seed is the reference, because the seed also decides
        // the draws of a run.
        auto plain = sim::simulate(options, seed);
        ASSERT_TRUE(plain.ok()) << seed << " " << plain.end;
        // Works on a copy, so the chances set here do not reach the plain run of the next seed.
        sim::Options rough = options;
        rough.killChance = 0.35;
        rough.backgroundChance = 0.25;
        auto interrupted = sim::simulate(rough, seed);
        ASSERT_TRUE(interrupted.ok()) << seed << " " << interrupted.end
                                      << (interrupted.errors.empty() ? "" : interrupted.errors[0]);
        // Without an interruption the comparison below would prove nothing, so each of the six
        // seeds has to produce at least one.
        EXPECT_GT(interrupted.kills + interrupted.backgrounds, 0) << seed;
        // Compares texts and their order but no times, since a trip to the background may move the
        // clock.
        EXPECT_EQ(interrupted.lines(), plain.lines()) << "seed " << seed;
        EXPECT_EQ(interrupted.chapters, plain.chapters) << seed;
    }
}

TEST_F(SimFixture, KillsAtChosenSteps) {
    auto plain = sim::simulate(options, 3);
    // Places the kill at one fixed step per round, so a failure names the exact step, which the
    // random kills above cannot do.
    for (int64_t step = 1; step <= 16; ++step) {
        sim::Options o = options;
        o.killAtSteps = {step};
        auto run = sim::simulate(o, 3);
        ASSERT_TRUE(run.ok()) << "kill at " << step << ": " << run.end;
        EXPECT_EQ(run.lines(), plain.lines()) << "kill at " << step;
    }
}

TEST_F(SimFixture, TheSameSeedGivesTheSameTranscriptToTheMillisecondAlsoWithKills) {
    // The simulator's own draws and the game's (the player's read ticks) both follow the seed.
    auto text = [](const sim::RunResult& run) {
        // Puts time and node id before each text and the totals at the end, so two runs that read
        // the same but differ by one millisecond or one step compare as different.
        std::string out;
        for (const auto& l : run.transcript)
            out += std::to_string(l.atMs) + " " + std::to_string(l.nodeId) + " " + l.text + "\n";
        return out + "steps " + std::to_string(run.steps) + " time " + std::to_string(run.virtualMs);
    };
    struct Case {
        double kills, backgrounds;
    };
    for (Case c : {Case{0, 0}, Case{0.35, 0}, Case{0.35, 0.25}}) {
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            sim::Options o = options;
            o.killChance = c.kills;
            o.backgroundChance = c.backgrounds;
            auto first = sim::simulate(o, seed);
            ASSERT_TRUE(first.ok()) << first.end;
            // The second run happens in the same process, so state left over from the first would
            // show up here as a difference.
            EXPECT_EQ(text(sim::simulate(o, seed)), text(first)) << "seed " << seed << ", kills " << c.kills;
        }
    }
}

TEST_F(SimFixture, RunsInProcessesOfTheirOwnGiveTheSameResultsInSeedOrder) {
    options.runs = 4;
    options.seed = 9;
    options.killChance = 0.3;
    options.backgroundChance = 0.2;
    // The second argument is the number of processes at a time. With three of them the four runs
    // may finish in another order than they started, yet the results must come back by seed: 9,
    // 10, 11, 12.
    auto alone = sim::simulateAll(options, 1);
    auto together = sim::simulateAll(options, 3);
    ASSERT_EQ(together.size(), 4u);
    EXPECT_EQ(sim::report(together), sim::report(alone));
    for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(together[i].seed, 9 + i);
        EXPECT_EQ(together[i].lines(), alone[i].lines());
        EXPECT_EQ(together[i].transcript.size(), alone[i].transcript.size());
    }
}

TEST(Simulator, AStoryPopupMetInTheBackgroundIsReadOnceAfterTheReturn) {
    // The push question of a wait comes up while the app is away, and the story popup after the wait
    // comes behind it. Back in the app the question is answered yes, which schedules the reminders
    // anew and so hands the popup's node over again: still one popup, and the story after it once.
    testing::TempDir dir;
    testing::StoryBuilder s;
    s.chatType(1, "Velna", 1);
    s.node(1, "start", with({{"text_id", "s1"}}, {2}), "open");
    s.node(2, "text", with({{"text_id", "hello"}}, {3}));
    s.node(3, "delay", with({{"delay_busy", 60}, {"show_push", 1}}, {4}));
    s.node(4, "text", with({{"text_id", "knock"}}, {5}));
    s.node(5, "popup", with({{"text_id", "note"}, {"title_id", "title"}}, {6}));
    s.node(6, "text", with({{"text_id", "after"}}, {7}));
    s.node(7, "text", with({{"text_id", "more"}}, {8}));
    s.node(8, "chapterend", {{"next_chapter_id", 2}});
    for (auto [id, text] : std::vector<std::pair<const char*, const char*>>{{"s1", "Ein Telefon vibriert."},
                                                                            {"hello", "Hallo?"},
                                                                            {"knock", "Es klopft."},
                                                                            {"note", "Vertrau niemandem."},
                                                                            {"title", "Der Zettel"},
                                                                            {"after", "Glaubst du mir?"},
                                                                            {"more", "Ich gehe nachsehen."}})
        s.text(id, text);
    s.write(dir.path() / "db");
    sim::Options options;
    options.database = dir.path() / "db";
    options.key = testing::kTestKey;
    // The popup is one line made of its title and its text; the delay and the chapter end add
    // none.
    const std::vector<std::string> story = {
        "~ Ein Telefon vibriert.", "Velna: Hallo?",
        "Velna: Es klopft.",       "[popup Der Zettel: Vertrau niemandem.]",
        "Velna: Glaubst du mir?",  "Velna: Ich gehe nachsehen."};
    auto plain = sim::simulate(options, 1);
    ASSERT_TRUE(plain.ok()) << plain.end;
    EXPECT_EQ(plain.lines(), story);
    options.backgroundAtSteps = {3};  // the wait's hand-over
    // An hour away is far longer than the wait of about a minute at node 3, so the wait runs out
    // while the app is in the background.
    options.backgroundMs = 3'600'000;
    auto away = sim::simulate(options, 1);
    ASSERT_TRUE(away.ok()) << away.end << (away.errors.empty() ? "" : away.errors[0]);
    // Proves that the trip at step 3 took place; otherwise the equal transcript below would say
    // nothing.
    EXPECT_EQ(away.backgrounds, 1);
    // Comparing the whole list catches a popup shown twice as well as a repeated or lost line
    // after it.
    EXPECT_EQ(away.lines(), story);
}

TEST(Simulator, ADeadEndFailsTheRun) {
    testing::TempDir dir;
    testing::StoryBuilder s;
    // Node 99 has no row, so the run gets stuck at node 2. The dead end names the last node
    // reached, not the missing child. The builder adds the default chat type, as none is given
    // here.
    s.node(1, "start", kids({2}), "open").node(2, "text", kids({99}));
    s.write(dir.path() / "db");
    sim::Options options;
    options.database = dir.path() / "db";
    options.key = testing::kTestKey;
    auto run = sim::simulate(options, 1);
    EXPECT_FALSE(run.ok());
    ASSERT_TRUE(run.deadEnd.has_value());
    EXPECT_EQ(*run.deadEnd, 2);
    EXPECT_NE(sim::report({run}).find("dead end at node 2"), std::string::npos);
}

}  // namespace
}  // namespace velna

namespace velna {
namespace {

// Runs the velna-sim program and returns its exit status and output.
std::pair<int, std::string> runTool(const std::string& args) {
    // The command goes through the shell, which splits args at spaces, so paths in it must have
    // none. Error output is merged into the pipe, so messages on either stream can be searched.
    std::string command = std::string(VELNA_SIM_PROGRAM) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    int status = pclose(pipe);
    // A program ended by a signal has no exit status; -1 keeps such a crash apart from the
    // statuses 0, 1 and 2 that the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(SimFixture, TheProgramReportsAndFailsOnADeadEnd) {
    // Two runs from seed 4 use the seeds 4 and 5, and the checks below look for one of each.
    auto [status, out] = runTool("--db " + path.string() + " --key " + testing::kTestKey +
                                 " --runs 2 --seed 4 --kill-chance 0.2 --transcript");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("== run with seed 5"), std::string::npos) << out;
    EXPECT_NE(out.find("Velna: Hallo Mia!"), std::string::npos) << out;
    EXPECT_NE(out.find("run with seed 4: end of the story at node 20"), std::string::npos) << out;
    EXPECT_NE(out.find("wait over an hour: node 9"), std::string::npos) << out;
    // Repeats the same command in a new process, with kills included, so nothing in the report may
    // depend on the process or the real time.
    auto again = runTool("--db " + path.string() + " --key " + testing::kTestKey +
                         " --runs 2 --seed 4 --kill-chance 0.2 --transcript");
    EXPECT_EQ(again.second, out) << "the same seed, byte for byte the same report";

    testing::StoryBuilder broken;
    broken.node(1, "start", {{"children", {2}}}, "open").node(2, "text", {{"children", {99}}});
    broken.write(dir.path() / "broken.db");
    auto [failed, report] = runTool("--db " + (dir.path() / "broken.db").string() + " --key " + testing::kTestKey);
    // Status 1 means that a run failed; the unknown option below gives 2, so a caller can tell a
    // broken story from a wrong call.
    EXPECT_EQ(failed, 1) << report;
    EXPECT_NE(report.find("dead end at node 2"), std::string::npos) << report;
    EXPECT_EQ(runTool("--no-such-option").first, 2);
}

TEST_F(SimFixture, TheLanguageOptionChoosesTheTextsThePlayerReads) {
    testing::StoryBuilder story = smallStory();
    // Adds English for two identifiers only; the other texts stay German, and the run must still
    // get to its end with status 0.
    story.text("hello", "Hello? Who's there?", "en").text("greet", "Hi %username%!", "en");
    auto bilingual = dir.path() / "bilingual.db";
    story.write(bilingual);
    auto [status, out] =
        runTool("--db " + bilingual.string() + " --key " + testing::kTestKey + " --language en --transcript");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Velna: Hello? Who's there?"), std::string::npos) << out;
    // The typed name has to be filled into the English text just as into the German one.
    EXPECT_NE(out.find("Velna: Hi Mia!"), std::string::npos) << out;
    // Reads the same file again in German, which shows that the option makes the difference and
    // that the English rows did not replace the German ones.
    auto german =
        runTool("--db " + bilingual.string() + " --key " + testing::kTestKey + " --language de --transcript");
    EXPECT_NE(german.second.find("Velna: Hallo Mia!"), std::string::npos) << german.second;
    // A language that is not supported is refused as a wrong call, with the same status as an
    // unknown option.
    EXPECT_EQ(runTool("--db " + bilingual.string() + " --language fr").first, 2);
}

}  // namespace
}  // namespace velna
