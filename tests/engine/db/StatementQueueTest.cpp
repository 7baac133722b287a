#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "engine/db/StatementQueue.h"
#include "platform/clock/SystemClock.h"
#include "support/TestDatabase.h"

using namespace engine::db;
using velna::testing::TempDir;

namespace {

struct QueueFixture : ::testing::Test {
    void SetUp() override {
        path = dir.path() / "q.db";
        queue = std::make_unique<StatementQueue>(loop);
        bool opened = false;
        queue->open({path.string(), velna::testing::kTestKey, 1024, true},
                    [&](const platform::sql::Result& r) { opened = r.ok; });
        queue->exec("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
        loop.drain();
        ASSERT_TRUE(opened);
    }
    // Advances past a transaction's begin delay and lets the worker come back.
    void settle() { loop.advance(clock, 1000); }

    TempDir dir;
    std::filesystem::path path;
    engine::core::ManualClock clock;
    engine::core::RunLoop loop{clock};
    std::unique_ptr<StatementQueue> queue;
};

}  // namespace

TEST_F(QueueFixture, CompletionsComeInCallOrderAndCallbackWorkQueuesBehindWaitingWork) {
    std::vector<std::string> order;
    queue->query("SELECT 1 AS n", [&](std::optional<Rows>) {
        order.push_back("first");
        queue->query("SELECT 3 AS n", [&](std::optional<Rows>) { order.push_back("third (from first)"); });
    });
    queue->query("SELECT 2 AS n", [&](std::optional<Rows>) { order.push_back("second"); });
    settle();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third (from first)"}));
}

TEST_F(QueueFixture, EmptyResultIsAnEmptyListAndFailureIsNull) {
    std::optional<Rows> empty, failed;
    bool emptyCalled = false, failedCalled = false;
    queue->query(Statement("SELECT * FROM t WHERE id = ?"),  // no value for the parameter: a failure
                 [&](std::optional<Rows> r) { failed = std::move(r), failedCalled = true; });
    queue->query(Statement("SELECT * FROM t WHERE id = ?", {42}),
                 [&](std::optional<Rows> r) { empty = std::move(r), emptyCalled = true; });
    settle();
    ASSERT_TRUE(emptyCalled && failedCalled);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(failed.has_value());
}

TEST_F(QueueFixture, ExecGivesTheRowIdOrNothingAndValuesAreBoundNotPasted) {
    std::optional<int64_t> id1, id2, bad = 7;
    const std::string hostile = "x'); DROP TABLE t; --";
    queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {hostile}), [&](std::optional<int64_t> id) { id1 = id; });
    queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"b"}), [&](std::optional<int64_t> id) { id2 = id; });
    queue->exec("INSERT INTO missing (v) VALUES (1)", [&](std::optional<int64_t> id) { bad = id; });
    std::optional<Rows> rows;
    queue->query("SELECT v FROM t ORDER BY id", [&](std::optional<Rows> r) { rows = std::move(r); });
    settle();
    EXPECT_EQ(id1, 1);
    EXPECT_EQ(id2, 2);
    EXPECT_FALSE(bad.has_value());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0]["v"], hostile);
}

TEST_F(QueueFixture, TwoStatementsInOneCallAreRefused) {
    std::optional<int64_t> result = 1;
    queue->exec("INSERT INTO t (v) VALUES ('a'); DELETE FROM t", [&](std::optional<int64_t> id) { result = id; });
    std::optional<Rows> rows;
    queue->query("SELECT count(*) AS n FROM t", [&](std::optional<Rows> r) { rows = std::move(r); });
    settle();
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ((*rows)[0]["n"], 0);
}

TEST_F(QueueFixture, FailedTransactionAppliesNothingSkipsItsCompletionAndTheQueueGoesOn) {
    bool completed = false;
    std::vector<Statement> five = {
        Statement("INSERT INTO t (v) VALUES (?)", {"1"}), Statement("INSERT INTO t (v) VALUES (?)", {"2"}),
        Statement("INSERT INTO nowhere (v) VALUES (?)", {"3"}), Statement("INSERT INTO t (v) VALUES (?)", {"4"}),
        Statement("INSERT INTO t (v) VALUES (?)", {"5"})};
    queue->transaction(five, [&] { completed = true; });
    std::optional<Rows> rows;
    queue->query("SELECT count(*) AS n FROM t", [&](std::optional<Rows> r) { rows = std::move(r); });
    settle();
    EXPECT_FALSE(completed);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0]["n"], 0);
}

TEST_F(QueueFixture, TransactionWaitsItsBeginDelayAndLaterItemsWaitForIt) {
    std::vector<std::string> order;
    queue->transaction({Statement("INSERT INTO t (v) VALUES (?)", {"tx"})}, [&] { order.push_back("commit"); });
    // Queued during the delay before BEGIN: must see the committed row.
    std::optional<Rows> rows;
    queue->query("SELECT count(*) AS n FROM t", [&](std::optional<Rows> r) {
        order.push_back("query");
        rows = std::move(r);
    });
    loop.advance(clock, 99);
    EXPECT_TRUE(order.empty()) << "nothing may run before the begin delay has passed";
    loop.advance(clock, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"commit", "query"}));
    EXPECT_EQ((*rows)[0]["n"], 1);
}

TEST_F(QueueFixture, DataIsEncryptedOnDisk) {
    queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"secret-marker-text"}));
    settle();
    queue.reset();  // closes the file
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(bytes.find("secret-marker-text"), std::string::npos);
    auto con = velna::testing::openDirect(path);
    EXPECT_FALSE(con->cipherVersion().empty());
}

// A group hands its statements over together when it ends; each keeps the result and the failure it
// would have had alone (a failure in the middle undoes nothing of the others), and the completions
// come in call order with a marker's after everything before it.
TEST_F(QueueFixture, GroupedStatementsKeepTheirOwnResultsAndOrder) {
    std::vector<std::string> order;
    std::optional<int64_t> first, failed = 0, last;
    std::optional<Rows> count;
    queue->beginGroup();
    queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"a"}), [&](std::optional<int64_t> id) {
        order.push_back("a");
        first = id;
    });
    queue->beginGroup();  // groups nest; the outer end hands them over
    queue->exec(Statement("INSERT INTO nowhere (v) VALUES (?)", {"x"}), [&](std::optional<int64_t> id) {
        order.push_back("x");
        failed = id;
    });
    queue->endGroup();
    queue->afterQueued([&] { order.push_back("marker"); });
    queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"b"}), [&](std::optional<int64_t> id) {
        order.push_back("b");
        last = id;
    });
    queue->query("SELECT count(*) AS n FROM t", [&](std::optional<Rows> r) {
        order.push_back("count");
        count = std::move(r);
    });
    loop.drain();
    EXPECT_TRUE(order.empty()) << "nothing is handed over before the group ends";
    EXPECT_EQ(queue->pendingCount(), 5u);
    queue->endGroup();
    settle();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "x", "marker", "b", "count"}));
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(last, 2);
    ASSERT_TRUE(count);
    EXPECT_EQ((*count)[0]["n"], 2);
    EXPECT_TRUE(queue->idle());
    EXPECT_FALSE(queue->lastError().empty());
}

// A writer's held-back statements keep the place of their hold: they are queued before whatever
// anybody queues next (into the same group), before the outermost group closes, and at once outside
// a group; a second hold releases the first.
TEST_F(QueueFixture, HeldStatementsAreQueuedBeforeTheNextItemAndBeforeTheGroupCloses) {
    std::vector<std::string> order;
    auto held = [&](const char* v) {
        return [this, &order, v] {
            queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {v}),
                        [&order, v](std::optional<int64_t>) { order.push_back(v); });
        };
    };
    queue->holdBack(held("outside"));  // no group open: at once
    EXPECT_EQ(queue->pendingCount(), 1u);
    queue->beginGroup();
    queue->holdBack(held("held before a query"));
    EXPECT_EQ(queue->pendingCount(), 1u + 1u) << "a hold counts as pending work";
    queue->query("SELECT count(*) AS n FROM t", [&](std::optional<Rows> r) {
        order.push_back("count " + (r ? (*r)[0]["n"].dump() : std::string("failed")));
    });
    queue->holdBack(held("held, then released by a second hold"));
    queue->holdBack(held("held until the group ends"));
    queue->beginGroup();
    queue->endGroup();  // an inner end releases nothing
    loop.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"outside"}));
    queue->endGroup();
    settle();
    EXPECT_EQ(order, (std::vector<std::string>{"outside", "held before a query", "count 2",
                                               "held, then released by a second hold",
                                               "held until the group ends"}));
    EXPECT_TRUE(queue->idle());
}

// What may not share a transaction keeps its place in the queue but runs on its own: a transaction
// (after its begin delay), connection work and statements that steer transactions themselves.
TEST_F(QueueFixture, GroupsLetTransactionsAndConnectionWorkRunOnTheirOwnInOrder) {
    std::vector<std::string> order;
    queue->beginGroup();
    queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"before"}),
                [&](std::optional<int64_t>) { order.push_back("before"); });
    queue->transaction({Statement("INSERT INTO t (v) VALUES (?)", {"tx"})}, [&] { order.push_back("tx"); });
    queue->exec("BEGIN", [&](std::optional<int64_t> r) { order.push_back(r ? "begin" : "begin failed"); });
    queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"inside"}),
                [&](std::optional<int64_t>) { order.push_back("inside"); });
    queue->exec("COMMIT", [&](std::optional<int64_t> r) { order.push_back(r ? "commit" : "commit failed"); });
    queue->withConnection(
        [](platform::sql::SqlConnection& con) { con.execute("INSERT INTO t (v) VALUES ('work')"); },
        [&] { order.push_back("work"); });
    queue->endGroup();
    settle();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "tx", "begin", "inside", "commit", "work"}));
    std::optional<Rows> rows;
    queue->query("SELECT v FROM t ORDER BY id", [&](std::optional<Rows> r) { rows = std::move(r); });
    settle();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[3]["v"], "work");
}

// Completions come back in call order however the work arrives: several chains that each queue
// their next statement from the completion of the one before, bursts queued from inside
// completions, groups and markers in between, on a real clock where the worker and the main thread
// meet without sleeping. Every completion runs on the main thread.
TEST(StatementQueueOnARealClock, CompletionsKeepCallOrderThroughChainsAndBursts) {
    TempDir dir;
    platform::SystemClock clock;
    engine::core::RunLoop loop{clock};
    StatementQueue queue(loop);
    queue.open({(dir.path() / "q.db").string(), velna::testing::kTestKey, 1024, true}, nullptr);
    queue.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
    queue.withConnection([](platform::sql::SqlConnection& c) { c.execute("PRAGMA synchronous = OFF"); });
    const auto mainThread = std::this_thread::get_id();
    int called = 0;
    std::vector<int> completed;
    bool allOnMain = true;
    // Queues one statement of some kind and notes its place; then() runs from its completion.
    auto call = [&](int kind, std::function<void()> then) {
        const int id = called++;
        auto note = [&, id, then] {
            completed.push_back(id);
            allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            if (then) then();
        };
        switch (kind % 3) {
            case 0:
                queue.exec(Statement("INSERT INTO t (n) VALUES (?)", {id}),
                           [note](std::optional<int64_t>) { note(); });
                break;
            case 1:
                queue.query(Statement("SELECT n FROM t WHERE id = ?", {id}),
                            [note](std::optional<Rows>) { note(); });
                break;
            default:
                queue.afterQueued(note);
        }
    };
    constexpr int kChains = 3, kLinks = 150;
    std::vector<std::function<void(int)>> chains(kChains);
    for (int c = 0; c < kChains; ++c) {
        chains[c] = [&, c](int link) {
            if (link == kLinks) return;
            if (link % 25 == 0) {  // a burst queued from a completion, part of it grouped
                for (int k = 0; k < 20; ++k) call(k, nullptr);
                queue.beginGroup();
                for (int k = 0; k < 5; ++k) call(k, nullptr);
                queue.endGroup();
            }
            call(c + link, [&, c, link] { chains[c](link + 1); });
        };
        chains[c](0);
    }
    for (int k = 0; k < 200; ++k) call(k, nullptr);  // and one burst from outside
    for (int i = 0; i < 100'000 && !(queue.idle() && completed.size() == static_cast<size_t>(called)); ++i)
        loop.waitAndRun(5);
    ASSERT_EQ(completed.size(), static_cast<size_t>(called));
    EXPECT_EQ(called, kChains * kLinks + kChains * (kLinks / 25) * 25 + 200);
    for (int i = 0; i < called; ++i) ASSERT_EQ(completed[i], i) << "completion " << i << " out of order";
    EXPECT_TRUE(allOnMain);
}

// The worker looks for more work for a moment after each item: a queue destroyed then still ends
// at once, and what it acknowledged is in the file.
TEST_F(QueueFixture, DestroyedRightAfterACompletionEndsWithItsWritesInTheFile) {
    for (int round = 0; round < 5; ++round) {
        std::optional<int64_t> id;
        queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"round " + std::to_string(round)}),
                    [&](std::optional<int64_t> r) { id = r; });
        loop.drain();
        ASSERT_TRUE(id);
        queue = std::make_unique<StatementQueue>(loop);
        queue->open({path.string(), velna::testing::kTestKey, 1024, true}, nullptr);
    }
    std::optional<Rows> rows;
    queue->query("SELECT count(*) AS n FROM t", [&](std::optional<Rows> r) { rows = std::move(r); });
    loop.drain();
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0]["n"], 5);
}

// Statements are prepared once and kept by their text. A kept statement follows changes of the
// schema (a new column, a table made anew with other columns), and one that failed runs again as
// if it never had, alone or inside a group.
TEST_F(QueueFixture, KeptStatementsFollowTheSchemaAndRecoverFromFailures) {
    std::vector<std::optional<Rows>> seen;
    auto select = [&] {
        queue->query("SELECT * FROM t ORDER BY id",
                     [&](std::optional<Rows> r) { seen.push_back(std::move(r)); });
    };
    queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"a"}));
    select();
    queue->exec("ALTER TABLE t ADD COLUMN extra INTEGER DEFAULT 7");
    select();
    queue->exec("DROP TABLE t");
    select();  // no such table: fails
    queue->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, w TEXT UNIQUE)");
    select();
    settle();
    ASSERT_EQ(seen.size(), 4u);
    ASSERT_TRUE(seen[0] && seen[1] && seen[3]);
    EXPECT_EQ((*seen[0])[0], (Row{{"id", 1}, {"v", "a"}}));
    EXPECT_EQ((*seen[1])[0], (Row{{"id", 1}, {"v", "a"}, {"extra", 7}}));
    EXPECT_FALSE(seen[2]);
    EXPECT_TRUE(seen[3]->empty());

    // The same insert fails on the unique column, then succeeds with another value; in a group the
    // failure is its own and the group's other statements keep their effect.
    const char* insert = "INSERT INTO t (w) VALUES (?)";
    std::vector<std::optional<int64_t>> ids;
    auto note = [&](std::optional<int64_t> id) { ids.push_back(id); };
    queue->exec(Statement(insert, {"x"}), note);
    queue->exec(Statement(insert, {"x"}), note);
    queue->exec(Statement(insert, {"y"}), note);
    queue->beginGroup();
    queue->exec(Statement(insert, {"z"}), note);
    queue->exec(Statement(insert, {"y"}), note);
    queue->exec(Statement(insert, {"q"}), note);
    queue->endGroup();
    std::optional<Rows> rows;
    queue->query("SELECT w FROM t ORDER BY id", [&](std::optional<Rows> r) { rows = std::move(r); });
    settle();
    EXPECT_EQ(ids, (std::vector<std::optional<int64_t>>{1, std::nullopt, 2, 3, std::nullopt, 4}));
    ASSERT_TRUE(rows);
    std::vector<std::string> words;
    for (const auto& row : *rows) words.push_back(row["w"]);
    EXPECT_EQ(words, (std::vector<std::string>{"x", "y", "z", "q"}));
}

// The loop counts the queue's work as outstanding from the first hand-over until the last completion
// has run, callbacks that queue more included, and, whatever was still out, no longer once the
// queue is gone; a transaction still waiting for its begin delay is no work of the worker's yet.
TEST_F(QueueFixture, OutstandingWorkCoversEveryItemUntilItsCompletionRan) {
    EXPECT_EQ(loop.outstandingWork(), 0);
    std::vector<int> seenInCallbacks;
    queue->query("SELECT 1 AS n", [&](std::optional<Rows>) {
        seenInCallbacks.push_back(loop.outstandingWork());
        queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {"from a callback"}),
                    [&](std::optional<int64_t>) { seenInCallbacks.push_back(loop.outstandingWork()); });
    });
    queue->query("SELECT 2 AS n",
                 [&](std::optional<Rows>) { seenInCallbacks.push_back(loop.outstandingWork()); });
    EXPECT_GT(loop.outstandingWork(), 0);
    loop.drain();
    EXPECT_EQ(seenInCallbacks.size(), 3u);
    for (int n : seenInCallbacks) EXPECT_GT(n, 0);
    EXPECT_EQ(loop.outstandingWork(), 0);
    EXPECT_TRUE(queue->idle());

    bool ran = false;
    queue->transaction({Statement("INSERT INTO t (v) VALUES ('waits')")}, [&] { ran = true; });
    EXPECT_EQ(loop.outstandingWork(), 0);  // waiting for its begin delay on the loop's timer
    settle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(loop.outstandingWork(), 0);

    for (int i = 0; i < 50; ++i) queue->exec(Statement("INSERT INTO t (v) VALUES (?)", {i}));
    EXPECT_GT(loop.outstandingWork(), 0);
    queue.reset();
    EXPECT_EQ(loop.outstandingWork(), 0);
    loop.drain();  // completions posted before the end find the queue gone and run nothing
}
