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
