// Plays the seed story through the automation driver, in process, on the manual clock, as the
// integration tests of the whole game: the real database, story engine, controller and chat logic.
#include "DriverHarness.h"

#include <limits>
#include <sstream>

using namespace velna;
using namespace velna::testing;
using nlohmann::json;

namespace {

// Every scenario runs on the drawn views (the player taps the stage) and on the recorder alone.
class DriverPlay : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(DriverPlay, FirstStartShowsTheStartScreenThenTheStoryToTheFirstChoice) {
    Play p(GetParam());
    auto s = p.state();
    if (p.drawn)
        EXPECT_TRUE(s["tappable"].empty()) << "the start button comes after the logo";
    else
        EXPECT_EQ(s["tappable"], json::array({"start"}));
    EXPECT_TRUE(p.entries().empty()) << "the history waits for the start screen";
    p.toNameInput();
    auto velna = p.entries("ChatMessageVelna");
    ASSERT_FALSE(velna.empty());
    EXPECT_TRUE(velna.front()["sound"]) << "live messages come with sound";
    EXPECT_FALSE(p.entries("TextToSpeech").empty());

    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "anna maria"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    EXPECT_TRUE(p.sawText("Anna Maria")) << "the typed name, capitalised, lands in later texts";
    EXPECT_EQ(p.state()["choices"].size(), 2u);
}

TEST_P(DriverPlay, AChoiceBecomesThePlayersMessageWithTicks) {
    Play p(GetParam());
    p.toNameInput();
    p.cmd({{"cmd", "type"}, {"text", "Kim"}});
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    auto choices = p.state()["choices"];
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    p.cmd({{"cmd", "advance"}, {"ms", 1000}});
    // The player's messages: the typed name said back, then the answer chosen.
    auto user = p.entries("ChatMessageUser");
    ASSERT_EQ(user.size(), 2u);
    EXPECT_TRUE(p.sawText("Kim")) << user[0].dump();
    user.erase(user.begin());
    EXPECT_EQ(user[0]["node_id"], choices[0]);
    EXPECT_EQ(user[0]["ticks"], "read");
    EXPECT_GE(user[0]["read_after"].get<double>(), 1);
    EXPECT_LE(user[0]["read_after"].get<double>(), 4);
    EXPECT_NE(p.cmd({{"cmd", "choose"}, {"index", 1}}), nullptr) << "the choice is over";
}

TEST_P(DriverPlay, AChatTypeSwitchReloadsIntoTheOtherChatWithItsOwnHistoryAndBack) {
    Play p(GetParam());
    auto count = [&](const std::string& event) {
        return std::count_if(p.events.begin(), p.events.end(), [&](const json& e) { return e["event"] == event; });
    };
    ASSERT_TRUE(playUntil(p, [&] { return count("chattype_switch") >= 1; }));
    size_t switchAt = p.events.size();
    ASSERT_TRUE(playUntil(p, [&] { return !p.entries("ChatMessageRight").empty(); }, 50));
    // The other chat opened without the heroine's history.
    bool heroineReplayed = false;
    for (size_t i = switchAt; i < p.events.size(); ++i)
        if (p.events[i]["event"] == "entry" && p.events[i]["kind"] == "ChatMessageVelna") heroineReplayed = true;
    EXPECT_FALSE(heroineReplayed) << "another chat shows only its own history";

    ASSERT_TRUE(playUntil(p, [&] { return count("chattype_switch") >= 2 && count("run_started") >= 3; }));
    size_t backAt = p.events.size();
    p.cmd({{"cmd", "advance"}, {"ms", 1000}});
    bool pictureReplayed = false;
    for (size_t i = backAt; i < p.events.size(); ++i)
        if (p.events[i]["event"] == "entry" && p.events[i]["node_id"] == 14) {
            pictureReplayed = true;
            EXPECT_FALSE(p.events[i]["sound"]);
        }
    EXPECT_TRUE(pictureReplayed || p.entries("ChatPicture").size() >= 2) << "the heroine's history comes back";
}

TEST_P(DriverPlay, TheFirstChapterPlaysThrough) {
    Play p(GetParam());
    // The first chapter ends at its chapterend (68); the next chapter's nodes have ids from 1000.
    ASSERT_TRUE(playUntil(p, [&] {
        auto cur = p.state()["current"];
        return !cur.empty() && (cur[0]["type"] == "chapterend" || cur[0]["id"].get<int64_t>() >= 1000);
    }));
    EXPECT_FALSE(p.entries("Social").empty());
    EXPECT_GE(p.entries("ChatPicture").size(), 1u);
}

TEST_P(DriverPlay, BadCommandsAreRefusedWithAReason) {
    Play p(GetParam());
    EXPECT_NE(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    EXPECT_NE(p.cmd({{"cmd", "type"}, {"text", "x"}}), nullptr);
    EXPECT_NE(p.cmd({{"cmd", "fly"}}), nullptr);
    EXPECT_NE(p.cmd({{"cmd", "advance"}, {"ms", -5}}), nullptr);
    EXPECT_NE(p.cmd({{"nocmd", 1}}), nullptr);
}

// Lines of the wrong form or type, as a script might send them, and a part of the error each must
// give. None may end the game or change it: the clock stays, the choice stays open.
struct MalformedLine {
    const char* line;
    const char* message;
};

const MalformedLine kMalformedLines[] = {
    {R"({"cmd":5})", "member \"cmd\" that names it"},
    {R"({"cmd":null})", "member \"cmd\" that names it"},
    {R"({"cmd":["advance"]})", "member \"cmd\" that names it"},
    {R"([1,2])", "member \"cmd\" that names it"},
    {R"("advance")", "member \"cmd\" that names it"},
    {R"({"cmd":"advance","ms":"abc"})", "ms must be a whole number"},
    {R"({"cmd":"advance","ms":1.5})", "ms must be a whole number"},
    {R"({"cmd":"advance","ms":null})", "ms must be a whole number"},
    {R"({"cmd":"advance","ms":18446744073709551615})", "ms must be a whole number"},
    {R"({"cmd":"advance","ms":9223372036854775807})", "past the year 9999"},
    {R"({"cmd":"choose","index":"x"})", "index must be a whole number"},
    {R"({"cmd":"choose","index":-1})", "index must not be negative"},
    {R"({"cmd":"choose","index":{}})", "index must be a whole number"},
    {R"({"cmd":"type","text":5})", "text must be a text"},
    {R"({"cmd":"tap","name":5})", "name must be a text"},
    {R"({"cmd":"tap","name":"start","wait_ms":"soon"})", "wait_ms must be a whole number"},
    {R"({"cmd":"tap","name":"start","wait_ms":9223372036854775807})", "past the year 9999"},
    {R"({"cmd":"popup","answer":"yes"})", "answer must be true or false"},
    {R"({"cmd":"inspect","name":5})", "name must be a text"},
    {R"({"cmd":"screenshot","file":5})", "file must be a text"},
    {R"({"cmd":"tap","x":"1","y":2})", "a stage point needs numbers"},
    {R"({"cmd":"advance","ms":)", "not a JSON line"},
};

TEST_P(DriverPlay, MalformedCommandsGetAnErrorAndTheGameGoesOn) {
    Play p(GetParam());
    p.toNameInput();
    p.cmd({{"cmd", "type"}, {"text", "Kim"}});
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    const auto choices = p.state()["choices"];
    const int64_t now = p.clock.nowMs();

    std::string script;
    for (const auto& c : kMalformedLines) script += std::string(c.line) + "\n";
    script += R"({"cmd":"state"})" "\n";
    size_t from = p.events.size();
    std::istringstream in(script);
    EXPECT_EQ(p.driver->run(in), 0);

    auto errors = p.eventsOf("error", from);
    ASSERT_EQ(errors.size(), std::size(kMalformedLines)) << "one error per line";
    for (size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(kMalformedLines[i].line);
        EXPECT_NE(errors[i]["message"].get<std::string>().find(kMalformedLines[i].message), std::string::npos)
            << errors[i].dump();
    }
    EXPECT_EQ(p.clock.nowMs(), now) << "no malformed command moved the clock";
    auto s = p.eventsOf("state", from);
    ASSERT_EQ(s.size(), 1u) << "the game answered the command after them";
    EXPECT_EQ(s[0]["bar"], "decision");
    EXPECT_EQ(s[0]["choices"], choices);
    EXPECT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr) << "the choice still works";
}

TEST_P(DriverPlay, RestartResumesWhereThePlayerWasWithTheHistoryReplayedSilently) {
    Play p(GetParam());
    p.toNameInput();
    p.cmd({{"cmd", "type"}, {"text", "Kim"}});
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    auto before = p.state()["current"];
    size_t shown = p.entries().size();
    p.events.clear();
    p.cmd({{"cmd", "restart"}});
    p.cmd({{"cmd", "advance"}, {"ms", 5000}});
    EXPECT_EQ(p.state()["current"], before);
    EXPECT_EQ(p.state()["bar"], "decision");
    auto replay = p.entries();
    EXPECT_GE(replay.size() + 1, shown) << "the history is shown again";
    for (const auto& e : replay) {
        if (e["kind"] != "DecisionList") {
            EXPECT_FALSE(e["sound"]) << e.dump();
        }
    }
    EXPECT_TRUE(p.sawText("Kim"));
}

TEST_P(DriverPlay, AWaitThatRanOutInTheBackgroundEndsOnReturn) {
    Play p(GetParam());
    p.toNameInput();
    p.cmd({{"cmd", "type"}, {"text", "Kim"}});
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    p.cmd({{"cmd", "choose"}, {"index", 0}});
    ASSERT_TRUE(p.advanceUntilBar("busy"));
    auto waiting = p.state()["current"][0];
    int64_t left = p.state()["countdown_ms"];
    ASSERT_GT(left, 60'000);
    if (!p.state()["popup"].is_null()) p.cmd({{"cmd", "popup"}, {"answer", false}});
    p.cmd({{"cmd", "background"}});
    // Time passes without the app: the clock jumps without any timer on the way.
    p.clock.advance(left + 60'000);
    p.cmd({{"cmd", "foreground"}});
    p.cmd({{"cmd", "advance"}, {"ms", 100}});
    EXPECT_NE(p.state()["current"][0]["id"], waiting["id"]) << "the wait is over at once";
}

TEST_P(DriverPlay, SkippingWithTooFewDuviduzosOffersTheShop) {
    Play p(GetParam());
    p.toNameInput();
    p.cmd({{"cmd", "type"}, {"text", "Kim"}});
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    p.cmd({{"cmd", "choose"}, {"index", 0}});
    ASSERT_TRUE(p.advanceUntilBar("busy"));
    p.cmd({{"cmd", "advance"}, {"ms", 2000}});  // the question about notifications comes with the wait
    if (!p.state()["popup"].is_null()) p.cmd({{"cmd", "popup"}, {"answer", false}});
    ASSERT_EQ(p.state()["balance"], 0);
    ASSERT_EQ(p.cmd({{"cmd", "skip"}}), nullptr);
    auto popup = p.state()["popup"];
    ASSERT_FALSE(popup.is_null());
    EXPECT_EQ(popup["mode"], "choice");
    p.cmd({{"cmd", "popup"}, {"answer", true}});
    bool shop = false;
    for (const auto& e : p.events)
        if (e["event"] == "overlay" && e["name"] == "currencyshop") shop = true;
    EXPECT_TRUE(shop);
    EXPECT_EQ(p.state()["bar"], "busy") << "the wait goes on";
}

// The second loading stage's files (the interface atlas, the chat's look and background) begin to
// load as soon as the chat types are in, while the other models are still read; the chat opens only
// once both are in, with everything its first frame draws, and the preloader comes and goes once.
TEST(DriverStart, TheSecondStagesFilesLoadWhileTheModelsDoAndTheChatOpensWithThem) {
    std::vector<App::Phase> phases;
    std::vector<std::string> enqueuedAtSecondStage;
    bool modelsInAtRunning = false;
    PlayOptions o;
    o.phaseEntered = [&](App::Phase phase, App& app) {
        phases.push_back(phase);
        if (phase == App::Phase::SecondLoad) enqueuedAtSecondStage = app.lastEnqueued();
        if (phase == App::Phase::Running)
            modelsInAtRunning = app.context().nodesModel && app.context().chatTypesModel &&
                                app.context().langModel && app.context().dateUtil;
    };
    Play p(o);
    ASSERT_TRUE(
        p.advanceUntil([&] { return !phases.empty() && phases.back() == App::Phase::Running; }, 10'000, 100));
    using P = App::Phase;
    EXPECT_EQ(phases, (std::vector<P>{P::OpeningDatabase, P::ReadingSettings, P::FirstLoad, P::Patching,
                                      P::Models, P::SecondLoad, P::Running}));
    auto listed = [&](const std::string& tail) {
        return std::any_of(enqueuedAtSecondStage.begin(), enqueuedAtSecondStage.end(),
                           [&](const std::string& item) { return item.ends_with(tail); });
    };
    EXPECT_TRUE(listed("graphics/content/main/main/")) << "the load began before the models were all in";
    EXPECT_TRUE(listed("graphics/content/main/velna/"));
    EXPECT_TRUE(listed("graphics/content/bgs/default/"));
    EXPECT_TRUE(modelsInAtRunning);
    auto& assets = p.driver->drawn()->assets();
    EXPECT_TRUE(assets.getTextureAtlas("main"));
    EXPECT_TRUE(assets.getTextureAtlas("velna"));
    EXPECT_TRUE(assets.getTexture("breit"));
    EXPECT_EQ(p.overlayEvents("preloader"), (std::vector<bool>{true, false}));
}

// In process, the recorder hands a host its entries and bar changes as they are and the simulator
// lets time pass without a command's JSON: the same play gives the same entries and bar changes as
// the events carry, every other event as before, and the same refusals.
TEST(DriverInProcess, TypedEntriesBarsAndAdvancesMatchTheEvents) {
    struct Taken : HeadlessViews::Recorded {
        std::vector<json> entries, bars;
        void entry(const ChatEntry& e) override {
            entries.push_back({e.kind, e.nodeId, e.text, e.time, e.gap, e.sound, e.tail});
        }
        void bar(const std::string& mode, int64_t nodeId) override { bars.push_back({mode, nodeId}); }
    } taken;
    PlayOptions byEvents = Play::withViews(false), typed = byEvents;
    byEvents.seed = typed.seed = 7;
    typed.recorded = &taken;
    Play a(byEvents), b(typed);
    // The same player on both: advances through the driver's command on one, typed on the other.
    const auto never = [] { return false; };
    playUntil(a, never, 300, 20'000);
    playUntil(b, never, 300, 20'000, [](Play& p, int64_t ms) { EXPECT_EQ(p.driver->advanceBy(ms), ""); });

    std::vector<json> entries, bars, othersA, othersB;
    for (const auto& e : a.events) {
        if (e["event"] == "entry")
            entries.push_back({e["kind"], e["node_id"], e["text"], e["time"], e["gap"], e["sound"], e["tail"]});
        else if (e["event"] == "bar")
            bars.push_back({e["mode"], e.value("node_id", int64_t{-1})});
        else if (e["event"] != "done" && e["event"] != "state")
            othersA.push_back(e);
    }
    for (const auto& e : b.events) {
        EXPECT_NE(e["event"], "entry");
        EXPECT_NE(e["event"], "bar");
        if (e["event"] != "done" && e["event"] != "state") othersB.push_back(e);
    }
    ASSERT_GT(entries.size(), 20u) << "the play got past the first choices";
    EXPECT_EQ(taken.entries, entries);
    EXPECT_EQ(taken.bars, bars);
    EXPECT_EQ(othersB, othersA);
    EXPECT_EQ(b.state()["current"], a.state()["current"]);

    // The typed advance refuses what the command refuses, with the same reason.
    const auto refused = a.advance(-5);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(b.driver->advanceBy(-5), refused["message"].get<std::string>());
    EXPECT_EQ(b.driver->advanceBy(std::numeric_limits<int64_t>::max()),
              a.advance(std::numeric_limits<int64_t>::max())["message"].get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Views, DriverPlay, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Drawn" : "Recorder"; });
