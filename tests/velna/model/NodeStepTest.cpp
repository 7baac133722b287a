// Advancing the story: passing a node, reaching its children with the reach counter, chapter ends and
// conditions resolved inside the model, the hand-over, resumption, read marks, the replay list and
// the node sync.
#include <gtest/gtest.h>

#include "support/StoryFixture.h"
#include "velna/model/VariablesModel.h"

namespace velna {
namespace {

using nlohmann::json;
using Ids = std::vector<int64_t>;

json kids(Ids ids) { return {{"children", ids}}; }

json cond(const char* type, json value, Ids children) {
    return {{"variable_id", 1}, {"condition_type", type}, {"condition_value", value}, {"children", children}};
}

TEST(NodeStep, PassingStartReachesItsChildren) {
    testing::StoryBuilder story;
    story.node(1, "start", kids({3, 2}), "open").node(2, "text", {{"delay_busy", 30}}).node(3, "text");
    testing::StoryRun run(story);
    int received = 0;
    auto c = run.nodes().addEventListener("messageReceived", [&](const json&) { ++received; });

    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();

    ASSERT_EQ(run.handOvers, (std::vector<Ids>{{2, 3}}));  // ascending id order
    EXPECT_EQ(received, 1);
    EXPECT_EQ(run.node(1).status, "finished");
    EXPECT_EQ(run.node(2).status, "waiting");
    EXPECT_EQ(run.node(3).status, "open");
    auto stored = run.storedNode(2);
    EXPECT_EQ(stored["status"], "waiting");
    EXPECT_EQ(stored["sort"], 1);
    EXPECT_EQ(stored["chat_type_id"], 1);
    EXPECT_EQ(run.storedNode(3)["sort"], 1);
    EXPECT_EQ(run.storedNode(1)["status"], "finished");
    EXPECT_EQ(run.storedSetting("node_sort"), 1);
    auto events = run.sender.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (json{{"kind", "chapter_reached"}, {"chapter_id", 1}}));
}

TEST(NodeStep, TheReachedNodesComeOnlyWithTheStepsCommitWhole) {
    // What a step hands over is on disk with everything the step wrote (a kill after the hand-over
    // takes none of it back); until then the chat goes on with the nodes it had.
    testing::StoryBuilder story;
    story.node(1, "text", kids({3, 2}), "open").node(2, "text", {{"delay_busy", 30}}).node(3, "text");
    testing::StoryRun run(story);
    run.nodes().getCurrentNode(run.recorder());
    run.drain();
    ASSERT_EQ(run.handOvers, (std::vector<Ids>{{1}}));

    json seen;
    run.nodes().getNextNode(run.node(1), [&](const NodeList& nodes) {
        auto con = testing::openDirect(run.app.workingPath());
        auto rows = con->execute("SELECT id, status, sort FROM nodes WHERE id IN (1, 2, 3) ORDER BY id").rows;
        auto setting = con->execute("SELECT node_sort FROM settings").rows;
        seen = {{"handed", nodes.size()},
                {"current", run.nodes().currentNodes().size()},
                {"nodes", rows},
                {"node_sort", setting.at(0)["node_sort"]}};
    });
    ASSERT_EQ(run.nodes().currentNodes().size(), 1u);
    EXPECT_EQ(run.nodes().currentNodes().front()->id, 1);
    EXPECT_TRUE(run.nodes().stepPending());
    run.drain();
    EXPECT_FALSE(run.nodes().stepPending());
    EXPECT_EQ(seen["handed"], 2);
    EXPECT_EQ(seen["current"], 2);
    EXPECT_EQ(seen["nodes"], json::parse(R"([{"id": 1, "status": "finished", "sort": 0},
                                              {"id": 2, "status": "waiting", "sort": 1},
                                              {"id": 3, "status": "open", "sort": 1}])"));
    EXPECT_EQ(seen["node_sort"], 1);
}

TEST(NodeStep, DecisionPassMarksSiblingsAndChosen) {
    testing::StoryBuilder story;
    story.node(1, "text", kids({3, 4, 5}), "open");
    story.node(3, "decision", kids({6})).node(4, "decision", kids({7})).node(5, "decision", kids({6}));
    story.node(6, "text").node(7, "text");
    testing::StoryRun run(story);
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    ASSERT_EQ(run.handOvers.back(), (Ids{3, 4, 5}));
    run.nodes().getNextNode(run.node(4), run.recorder());
    run.drain();
    EXPECT_EQ(run.handOvers.back(), (Ids{7}));
    EXPECT_EQ(run.storedNode(4)["status"], "chosen");
    EXPECT_EQ(run.storedNode(3)["status"], "finished");
    EXPECT_EQ(run.storedNode(5)["status"], "finished");
    EXPECT_EQ(run.storedNode(3)["sort"], 1);
    EXPECT_EQ(run.storedNode(7)["sort"], 2);
}

TEST(NodeStep, DecisionWithoutCurrentNodesMarksNothingButReaches) {
    testing::StoryBuilder story;
    story.node(3, "decision", kids({6}), "open").node(4, "decision", {}, "open").node(6, "text");
    testing::StoryRun run(story);
    run.nodes().getNextNode(run.node(3), run.recorder());
    run.drain();
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{6}}));
    EXPECT_EQ(run.storedNode(3)["status"], "open");
    EXPECT_EQ(run.storedNode(4)["status"], "open");
}

TEST(NodeStep, ChapterEndIsPassedThroughAndCountsTwice) {
    testing::StoryBuilder story;
    story.node(1, "text", kids({2}), "open").node(2, "chapterend", {{"next_chapter_id", 2}, {"children", {3}}});
    story.node(3, "text", {}, "closed", 2);
    testing::StoryRun run(story);
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{3}}));
    EXPECT_EQ(run.storedSetting("node_sort"), 2);
    EXPECT_EQ(run.storedNode(2)["status"], "finished");
    EXPECT_EQ(run.storedNode(2)["sort"], 1);
    EXPECT_EQ(run.storedNode(3)["sort"], 2);
    EXPECT_EQ(run.sender.events(), (std::vector<json>{{{"kind", "chapter_reached"}, {"chapter_id", 2}}}));
}

TEST(NodeStep, ChapterEndWithoutChildrenEndsTheStory) {
    testing::StoryBuilder story;
    story.node(1, "text", kids({2}), "open").node(2, "chapterend", {{"next_chapter_id", 2}});
    testing::StoryRun run(story);
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_TRUE(run.handOvers.empty());
    EXPECT_EQ(run.storedNode(2)["status"], "open");
    EXPECT_EQ(run.storedSetting("node_sort"), 1);
    // Passing the end again moves nothing.
    run.nodes().getNextNode(run.node(2), run.recorder());
    run.drain();
    EXPECT_EQ(run.storedNode(2)["status"], "open");
    EXPECT_EQ(run.storedSetting("node_sort"), 1);
}

TEST(NodeStep, ConditionsAreResolvedLiveInAscendingIdOrder) {
    struct Case {
        json value;
        int64_t taken;
        int64_t shown;
    } cases[] = {
        {"1", 10, 20},  // both hold: the lower id wins live (the path forecast takes 11)
        {"9", 10, 20},  // none holds: the first in ascending order
        {"2", 11, 21},  // only the second holds
    };
    for (const auto& c : cases) {
        testing::StoryBuilder story;
        story.variable(1, "v", c.value);
        story.node(1, "text", kids({11, 10}), "open");
        story.node(10, "condition", cond("lt", 2, {20})).node(11, "condition", cond("ne", 9, {21}));
        story.node(20, "text").node(21, "text");
        testing::StoryRun run(story);
        run.nodes().getNextNode(run.node(1), run.recorder());
        run.drain();
        ASSERT_EQ(run.handOvers, (std::vector<Ids>{{c.shown}})) << c.value;
        EXPECT_EQ(run.storedNode(c.taken)["status"], "chosen");
        EXPECT_EQ(run.storedNode(c.taken == 10 ? 11 : 10)["status"], "finished");
        EXPECT_EQ(run.storedSetting("node_sort"), 2);
    }
}

TEST(NodeStep, AStepWritesEachChangedRowOnceAndAsItsRecordHoldsIt) {
    // A step through a condition into a dated stretch: the conditions are reached (order, chat) and
    // passed (status), the taken branch's first text is reached and dated, the texts after it dated.
    // Each row goes as one statement however many of its columns the step changed, and the table
    // ends as the records.
    testing::StoryBuilder story;
    story.variable(1, "v", "1");
    story.node(1, "text", kids({11, 10}), "open");
    story.node(10, "condition", cond("lt", 2, {20})).node(11, "condition", cond("ne", 9, {21}));
    story.node(20, "text", kids({22})).node(21, "text").node(22, "text", kids({23}));
    story.node(23, "decision", kids({}));
    testing::StoryRun run(story);
    auto changes = [&] {
        int64_t n = -1;
        run.app.db->queue().withConnection(
            [&n](platform::sql::SqlConnection& con) { n = con.totalChanges(); });
        run.drain();
        return n;
    };
    const int64_t before = changes();
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    ASSERT_EQ(run.handOvers, (std::vector<Ids>{{20}}));
    // Six node rows and the reach counter, written by each of the two passings.
    EXPECT_EQ(changes() - before, 6 + 2);
    EXPECT_EQ(run.storedSetting("node_sort"), 2);
    for (int64_t id : {1, 10, 11, 20, 22, 23}) {
        const NodeRecord& r = run.node(id);
        auto stored = run.storedNode(id);
        EXPECT_EQ(stored["status"], r.status) << id;
        EXPECT_EQ(stored["sort"], r.sort) << id;
        EXPECT_EQ(stored["chat_type_id"], r.chat_type_id) << id;
        EXPECT_EQ(stored["date_start"], r.date_start) << id;
    }
    EXPECT_EQ(run.node(10).status, "chosen");
    EXPECT_EQ(run.node(11).status, "finished");
    EXPECT_EQ(run.node(20).status, "open");
    EXPECT_EQ(run.node(10).sort, 1);
    EXPECT_EQ(run.node(20).sort, 2);
    EXPECT_NE(run.node(20).date_start, -1);
    EXPECT_GT(run.node(23).date_start, run.node(20).date_start);
    EXPECT_EQ(run.node(21).date_start, -1);
}

TEST(NodeStep, MissingChildrenCancelRemindersAndRest) {
    testing::StoryBuilder story;
    story.node(1, "text", kids({99}), "open");
    testing::StoryRun run(story);
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_TRUE(run.handOvers.empty());
    EXPECT_EQ(run.notifier.cancelAllCount, 1);
}

TEST(NodeStep, GameoverAndSocialAreReported) {
    testing::StoryBuilder story;
    story.setting("push_auth", "authorized");
    story.node(1, "text", kids({2}), "open").node(2, "gameover", {{"is_stop", 1}}).node(3, "text", kids({4}), "open");
    story.node(4, "social");
    testing::StoryRun run(story);
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_EQ(run.sender.events().back(), json({{"kind", "gameover_reached"}}));
    EXPECT_EQ(run.notifier.cancelAllCount, 1);
    EXPECT_TRUE(run.notifier.scheduled.empty());  // no reminders for a game over
    EXPECT_NE(run.node(2).date_start, -1);       // but it is dated
    run.nodes().getNextNode(run.node(3), run.recorder());
    run.drain();
    EXPECT_EQ(run.sender.events().back(), json({{"kind", "social_reached"}}));
}

TEST(NodeStep, StoppedGameDoesNotAdvance) {
    testing::StoryBuilder story;
    story.node(1, "text", kids({2}), "open").node(2, "text");
    testing::StoryRun run(story);
    run.nodes().setGameStoppedCheck([] { return true; });
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_TRUE(run.handOvers.empty());
    EXPECT_EQ(run.storedNode(1)["status"], "open");
}

TEST(NodeStep, FailureInsideTheCallbackIsCaught) {
    testing::StoryBuilder story;
    story.node(1, "text", kids({2}), "open").node(2, "text");
    testing::StoryRun run(story);
    std::vector<std::string> failures;
    auto c = run.nodes().failureCaught.connect([&](const std::string& f) { failures.push_back(f); });
    run.nodes().getNextNode(run.node(1), [](const NodeList&) { throw std::runtime_error("boom"); });
    run.drain();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("boom"), std::string::npos);
}

TEST(NodeStep, HandOverRepeatsToTheKeptCallback) {
    testing::StoryBuilder story;
    story.node(1, "text", kids({2}), "open").node(2, "text");
    testing::StoryRun run(story);
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    run.nodes().execCB();
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{2}, {2}}));
}

TEST(Resumption, OpenNodesByLatestSortFirst) {
    testing::StoryBuilder story;
    story.nodeRow({{"id", 5}, {"type", "text"}, {"status", "open"}, {"sort", 3}});
    story.nodeRow({{"id", 4}, {"type", "decision"}, {"status", "open"}, {"sort", 7}});
    story.nodeRow({{"id", 6}, {"type", "decision"}, {"status", "waiting"}, {"sort", 7}});
    story.nodeRow({{"id", 2}, {"type", "condition"}, {"status", "open"}, {"sort", 9}});
    testing::StoryRun run(story);
    run.nodes().getCurrentNode(run.recorder());
    run.drain();
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{4, 6, 5}}));
    EXPECT_NE(run.node(4).date_start, -1);
}

TEST(Resumption, FromTheReplayListTakesTheChosenDecision) {
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, const char*>> decisions;  // id, status, in replay order
        Ids expected;
    } cases[] = {
        {"chosen then unchosen", {{3, "chosen"}, {4, "finished"}, {5, "finished"}}, {13}},
        {"unchosen answers fall back to the message before them", {{3, "finished"}, {4, "finished"}, {5, "finished"}}, {3, 4, 5}},
    };
    for (const auto& c : cases) {
        testing::StoryBuilder story;
        story.nodeRow({{"id", 1}, {"type", "text"}, {"status", "finished"}, {"sort", 1}, {"date_start", 100},
                       {"chat_type_id", 1}, {"payload", kids({3, 4, 5})}});
        for (auto [id, st] : c.decisions)
            story.nodeRow({{"id", id}, {"type", "decision"}, {"status", st}, {"sort", 2}, {"date_start", 200},
                           {"chat_type_id", 1}, {"payload", kids({id + 10})}});
        story.node(13, "text").node(14, "text").node(15, "text");
        testing::StoryRun run(story);
        run.nodes().getFinishedNodes(nullptr);
        run.drain();
        run.nodes().getCurrentNode(run.recorder());
        run.drain();
        EXPECT_EQ(run.handOvers, (std::vector<Ids>{c.expected})) << c.name;
        // The next hand-over goes to the same callback through the kept one.
        run.nodes().execCB();
        EXPECT_EQ(run.handOvers.size(), 2u) << c.name;
    }
}

// A pick (an answer of a choice, a text sent to an input) is written as one unit at once; a restart
// before it was passed on resumes after it, and the change counts once.
TEST(Pick, IsOneUnitAndARestartBeforeItsHandOnResumesAfterItOnce) {
    struct Case {
        const char* name;
        bool input;
        bool pickTwice;
    } cases[] = {{"answer", false, false}, {"answer picked twice", false, true}, {"input", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::StoryBuilder story;
        story.variable(1, "counter", "5", "decision");
        story.node(1, "text", kids({2, 3}), "open");
        json change = {{"variable_id", 1}, {"change_type", "add"}, {"change_val", 2}};
        json answer = kids({4});
        answer["variables"] = json::array({change});
        story.node(2, "decision", answer).node(3, "decision", kids({5}));
        story.node(6, "input", json{{"variable_id", 1}, {"children", Ids{4}}});
        story.node(4, "text").node(5, "text");
        if (c.input) story.nodes[0]["payload"] = kids({6}).dump();
        testing::StoryRun run(story);
        run.nodes().getNextNode(run.node(1), run.recorder());
        run.drain();
        bool written = false;
        if (c.input) {
            run.nodes().submitInput(run.node(6), run.engine->variables->getVariableById(1), "Kim",
                                    [&] { written = true; });
        } else {
            run.nodes().pickAnswer(run.node(2), [&] { written = true; });
            if (c.pickTwice) run.nodes().pickAnswer(run.node(2));
        }
        EXPECT_TRUE(run.nodes().stepPending()) << "the pick waits for its hand-on";
        run.drain();
        EXPECT_TRUE(written);
        const std::string value = c.input ? "Kim" : "7";
        EXPECT_EQ(run.engine->variables->getVariableById(1)->value.dump(), c.input ? "\"Kim\"" : "7");
        {
            auto con = testing::openDirect(run.app.workingPath());
            EXPECT_EQ(con->execute("SELECT value FROM variables WHERE id = 1").rows[0]["value"], value);
        }
        if (c.input) {
            EXPECT_EQ(run.storedNode(6)["status"], "finished");
        } else {
            EXPECT_EQ(run.storedNode(2)["status"], "chosen");
            EXPECT_EQ(run.storedNode(3)["status"], "finished");
        }
        // Killed before the hand-on: the new run goes on after the pick, once.
        run.restart();
        EXPECT_FALSE(run.nodes().stepPending());
        run.nodes().getFinishedNodes(nullptr);
        run.drain();
        run.nodes().getCurrentNode(run.recorder());
        run.drain();
        EXPECT_EQ(run.handOvers, (std::vector<Ids>{{4}}));
        EXPECT_EQ(run.engine->variables->getVariableById(1)->value, value);
        EXPECT_EQ(run.node(4).status, "open");
    }
}

TEST(ReplayList, OnlyDatedPassedMessagesOfTheActiveType) {
    testing::StoryBuilder story;
    story.chatType(1, "Velna", 1).chatType(2, "Other", 0, 0);
    auto row = [&](int64_t id, const char* type, const char* st, int64_t sort, int64_t chapter, int64_t date, int64_t ct) {
        story.nodeRow({{"id", id}, {"type", type}, {"status", st}, {"sort", sort}, {"chapter_id", chapter},
                       {"date_start", date}, {"chat_type_id", ct}});
    };
    row(1, "text", "finished", 2, 2, 10, 1);
    row(2, "text", "finished", 2, 1, 10, 1);   // same sort, earlier chapter: first
    row(3, "text", "finished", 1, 1, -1, 1);   // never dated
    row(4, "text", "finished", 1, 1, 10, 2);   // other chat type
    row(5, "sound", "finished", 1, 1, 10, 1);  // not a message
    row(6, "decision", "chosen", 3, 1, 10, 1);
    row(7, "text", "open", 4, 1, 10, 1);
    testing::StoryRun run(story);
    Ids ids;
    run.nodes().getFinishedNodes([&](const NodeList& rows) {
        for (const auto* r : rows) ids.push_back(r->id);
    });
    run.drain();
    EXPECT_EQ(ids, (Ids{2, 1, 6}));
}

TEST(ReadMarks, ShowingOneMarksEveryFinishedTextAndPicture) {
    testing::StoryBuilder story;
    story.nodeRow({{"id", 1}, {"type", "text"}, {"status", "finished"}, {"chat_type_id", 1}});
    story.nodeRow({{"id", 2}, {"type", "image"}, {"status", "finished"}, {"chat_type_id", 1}});
    story.nodeRow({{"id", 3}, {"type", "textuser"}, {"status", "finished"}, {"chat_type_id", 1}});
    story.nodeRow({{"id", 4}, {"type", "text"}, {"status", "open"}, {"chat_type_id", 1}});
    story.nodeRow({{"id", 5}, {"type", "text"}, {"status", "finished"}, {"chat_type_id", 2}});
    testing::StoryRun run(story);
    EXPECT_EQ(run.nodes().getUnreadMessages(), 2);
    int read = 0;
    auto c = run.nodes().addEventListener("messageWasRead", [&](const json&) { ++read; });
    run.nodes().setMessageRead(run.node(4));
    EXPECT_EQ(read, 1);
    EXPECT_EQ(run.nodes().getUnreadMessages(), 0);
    EXPECT_EQ(run.storedNode(1)["read"], 1);
    EXPECT_EQ(run.storedNode(2)["read"], 1);
    EXPECT_EQ(run.storedNode(5)["read"], 1);
    EXPECT_EQ(run.storedNode(3)["read"], 0);  // the player's own message is no text of hers
    EXPECT_EQ(run.storedNode(4)["read"], 1);  // the shown one keeps its mark over a restart
}

// The unread messages are kept as an index beside the records: it must hold what the rows say after
// a restart, take the rows a content update merges, and give back a message whose mark did not reach
// its row, so that the next line shown marks it again.
TEST(ReadMarks, UnreadMessagesFollowRestartsMergesAndFailedMarks) {
    testing::StoryBuilder story;
    story.nodeRow({{"id", 1}, {"type", "text"}, {"status", "finished"}, {"chat_type_id", 1}});
    story.nodeRow({{"id", 2}, {"type", "image"}, {"status", "finished"}, {"chat_type_id", 1}});
    story.nodeRow({{"id", 3}, {"type", "text"}, {"status", "open"}, {"chat_type_id", 1}});
    testing::StoryRun run(story);
    run.restart();
    EXPECT_EQ(run.nodes().getUnreadMessages(), 2);
    run.nodes().setMessageRead(run.node(3));
    run.drain();
    EXPECT_EQ(run.nodes().getUnreadMessages(), 0);

    // A content update brings a new finished text and a row of an old one that is unread again.
    const char* stamp = "2026-02-01 10:00:00";
    auto merge = [&](const std::vector<std::string>& sql, const char* plain = nullptr) {
        auto con = testing::openDirect(run.app.workingPath());
        for (const auto& s : sql) con->execute(s, {stamp});
        if (plain) con->execute(plain);
        con.reset();
        run.nodes().syncNodesFrom(stamp);
        run.drain();
    };
    merge(
        {"INSERT INTO nodes (id, type, payload, status, chat_type_id, read, modified) "
         "VALUES (4, 'text', '{}', 'finished', 1, 0, ?)",
         "UPDATE nodes SET read = 0, modified = ? WHERE id = 1"});
    EXPECT_EQ(run.nodes().getUnreadMessages(), 2);
    run.nodes().setMessageRead(run.node(3));
    run.drain();
    EXPECT_EQ(run.nodes().getUnreadMessages(), 0);
    EXPECT_EQ(run.storedNode(1)["read"], 1);
    EXPECT_EQ(run.storedNode(4)["read"], 1);

    // The mark of node 5 fails; the others of the same line are written all the same.
    stamp = "2026-03-01 10:00:00";
    merge({"INSERT INTO nodes (id, type, payload, status, chat_type_id, read, modified) "
           "VALUES (5, 'text', '{}', 'finished', 1, 0, ?)",
           "INSERT INTO nodes (id, type, payload, status, chat_type_id, read, modified) "
           "VALUES (6, 'image', '{}', 'finished', 1, 0, ?)"},
          "CREATE TRIGGER no_mark BEFORE UPDATE OF read ON nodes WHEN NEW.id = 5 "
          "BEGIN SELECT RAISE(ABORT, 'no mark'); END");
    run.nodes().setMessageRead(run.node(3));
    run.drain();
    EXPECT_EQ(run.storedNode(5)["read"], 0);
    EXPECT_EQ(run.storedNode(6)["read"], 1);
    {
        auto con = testing::openDirect(run.app.workingPath());
        con->execute("DROP TRIGGER no_mark");
    }
    run.restart();
    EXPECT_EQ(run.nodes().getUnreadMessages(), 1);
    run.nodes().setMessageRead(run.node(3));
    run.drain();
    EXPECT_EQ(run.storedNode(5)["read"], 1);
    run.restart();
    EXPECT_EQ(run.nodes().getUnreadMessages(), 0);
}

// The open and waiting records are kept as an index too: a step, a content update's merge, a write
// of the chat controller and a restart each leave it holding what the records hold.
TEST(CachedLookups, OpenNodesFollowStepsMergesAndRestarts) {
    testing::StoryBuilder story;
    story.node(1, "text", kids({2}), "open").node(2, "text", kids({3})).node(3, "text");
    testing::StoryRun run(story);
    auto ids = [&] {
        Ids out;
        for (const auto* r : run.nodes().openOrWaitingNodes()) out.push_back(r->id);
        return out;
    };
    EXPECT_EQ(ids(), (Ids{1}));
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_EQ(ids(), (Ids{2}));
    ASSERT_NE(run.nodes().getCurrentNodeCached(), nullptr);
    EXPECT_EQ(run.nodes().getCurrentNodeCached()->id, 2);

    const char* stamp = "2026-02-01 10:00:00";
    {
        auto con = testing::openDirect(run.app.workingPath());
        con->execute("UPDATE nodes SET status = 'waiting', modified = ? WHERE id = 3", {stamp});
    }
    run.nodes().syncNodesFrom(stamp);
    run.drain();
    EXPECT_EQ(ids(), (Ids{2, 3}));
    // After a restart in the order of the new load: node 2 was reached later (a higher sort).
    run.restart();
    EXPECT_EQ(ids(), (Ids{3, 2}));
    EXPECT_EQ(run.nodes().getCurrentNodeCached()->id, 3);
    run.nodes().saveNode(run.node(3), {{"status", "finished"}});
    run.nodes().saveNode(run.node(2), {{"status", "finished"}});
    EXPECT_EQ(ids(), Ids{});
    EXPECT_EQ(run.nodes().getCurrentNodeCached(), nullptr);
}

TEST(CachedLookups, CurrentAndLatestNodes) {
    testing::StoryBuilder story;
    story.nodeRow({{"id", 1}, {"type", "text"}, {"status", "finished"}, {"sort", 1}});
    story.nodeRow({{"id", 2}, {"type", "decision"}, {"status", "finished"}, {"sort", 2}});
    story.nodeRow({{"id", 3}, {"type", "decision"}, {"status", "chosen"}, {"sort", 2}});
    story.nodeRow({{"id", 4}, {"type", "condition"}, {"status", "chosen"}, {"sort", 3}});
    story.nodeRow({{"id", 5}, {"type", "condition"}, {"status", "finished"}, {"sort", 3}});
    story.nodeRow({{"id", 6}, {"type", "text"}, {"status", "closed"}, {"sort", 0}});
    testing::StoryRun run(story);
    ASSERT_NE(run.nodes().getLatestNodeCached(), nullptr);
    // A chosen condition is the latest passed node; its unchosen sibling is not.
    EXPECT_EQ(run.nodes().getLatestNodeCached()->id, 4);
    EXPECT_EQ(run.nodes().getCurrentNodeCached(), nullptr);
    run.nodes().saveNode(run.node(6), {{"status", "waiting"}});
    ASSERT_NE(run.nodes().getCurrentNodeCached(), nullptr);
    EXPECT_EQ(run.nodes().getCurrentNodeCached()->id, 6);
    EXPECT_EQ(run.storedNode(6)["status"], "waiting");
}

// Rows are read straight into records; columns that hold other kinds than their field read by the
// rules of the story's values, as a row's would, and the records come in the order of the load.
TEST(NodeLoad, RecordsFromRowsOfEveryKindInLoadOrder) {
    testing::StoryBuilder story;
    story.nodeRow({{"id", 4}, {"type", "text"}, {"sort", 2}, {"chapter_id", 2}, {"payload", kids({5})}});
    story.nodeRow({{"id", 5},
                   {"type", 7},
                   {"sort", "x7"},
                   {"date_start", 12.9},
                   {"chapter_id", nullptr},
                   {"status", nullptr},
                   {"read", "1"},
                   {"chat_type_id", " 3 "},
                   {"modified", 2.5},
                   {"payload", "no json"}});
    story.nodeRow({{"id", 6},
                   {"type", "text"},
                   {"sort", 2},
                   {"chapter_id", 1},
                   {"date_delay", 250},
                   {"modified", nullptr}});
    testing::StoryRun run(story);
    std::vector<int64_t> order;
    for (const auto& r : run.nodes().nodes()) order.push_back(r->id);
    EXPECT_EQ(order, (std::vector<int64_t>{5, 6, 4}));  // sort, then chapter
    const NodeRecord& odd = run.node(5);
    EXPECT_EQ(odd.type, "7");
    EXPECT_EQ(odd.sort, 0);  // a text that holds no number
    EXPECT_EQ(odd.date_start, 12);
    EXPECT_EQ(odd.chapter_id, 1);
    EXPECT_EQ(odd.status, "-1");
    EXPECT_EQ(odd.read, 1);
    EXPECT_EQ(odd.chat_type_id, 3);
    EXPECT_EQ(odd.payload, "no json");
    EXPECT_EQ(odd.modified, "2.5");  // a float where a text belongs
    EXPECT_TRUE(odd.nodePayload.is_object() && odd.nodePayload.empty());
    EXPECT_EQ(run.node(4).nodePayload["children"], json({5}));
    EXPECT_EQ(run.node(6).date_delay, 250);
    EXPECT_EQ(run.node(6).modified, "");
    EXPECT_EQ(&run.node(6), run.nodes().getNodeById(6));
}

TEST(NodeSync, AddsNewRowsAndRefreshesOlderRecords) {
    testing::StoryBuilder story;
    story.nodeRow({{"id", 1}, {"type", "text"}, {"modified", "2026-01-01 00:00:00"}, {"payload", kids({2})}});
    story.nodeRow({{"id", 2}, {"type", "text"}, {"modified", "2026-03-01 00:00:00"}});
    testing::StoryRun run(story);
    NodeRecord* first = &run.node(1);
    auto con = testing::openDirect(run.app.workingPath());
    const char* stamp = "2026-02-01 10:00:00";
    con->execute("UPDATE nodes SET payload = ?, modified = ? WHERE id = 1", {kids({2, 3}).dump(), stamp});
    con->execute("UPDATE nodes SET type = 'input', modified = ? WHERE id = 2", {stamp});
    con->execute("INSERT INTO nodes (id, type, payload, status, modified) VALUES (3, 'text', '{\"x\":1}', 'closed', ?)",
                 {stamp});
    con.reset();
    bool done = false;
    run.nodes().syncNodesFrom(stamp, [&] { done = true; });
    run.drain();
    EXPECT_TRUE(done);
    EXPECT_EQ(&run.node(1), first);  // the same record object
    EXPECT_EQ(run.node(1).nodePayload["children"], json({2, 3}));
    EXPECT_EQ(run.node(2).type, "text");  // its record is newer than the row
    ASSERT_EQ(run.nodes().nodes().size(), 3u);
    EXPECT_EQ(run.nodes().nodes().back()->id, 3);
    EXPECT_EQ(run.node(3).nodePayload["x"], 1);
}

TEST(NodeSync, AStepWhileRowsAreMergedReachesTheMergedChildren) {
    // A content update adds node 3 and makes it the child of node 1; a step queued while its rows are
    // still being read reaches it.
    testing::StoryBuilder story;
    story.node(1, "text", kids({2}), "open").node(2, "text");
    testing::StoryRun run(story);
    auto con = testing::openDirect(run.app.workingPath());
    const char* stamp = "2026-02-01 10:00:00";
    con->execute(
        "INSERT INTO nodes (id, type, payload, status, modified) VALUES (3, 'text', '{}', 'closed', ?)",
        {stamp});
    con.reset();
    run.node(1).nodePayload = kids({3});
    run.nodes().syncNodesFrom(stamp);
    run.nodes().getNextNode(run.node(1), run.recorder());
    run.drain();
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{3}}));
    EXPECT_EQ(run.node(3).status, "open");
    EXPECT_EQ(run.storedNode(3)["status"], "open");
}

}  // namespace
}  // namespace velna
