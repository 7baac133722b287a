#include <gtest/gtest.h>

#include <fstream>

#include "engine/db/StatementQueue.h"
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
