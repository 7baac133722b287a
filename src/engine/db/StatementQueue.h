// The one first-in-first-out queue through which all database work of the program runs.
//
// Calls are made on the main thread and never wait: each appends an item. A single worker thread owns
// the connection and executes the items strictly in order; each completion is posted back to the main
// thread, so completions arrive in call order and a callback always runs before any item enqueued
// after it completes. Items are handed to the worker as soon as they are queued (a frame never waits
// on disk), with one exception: a transaction is handed over only once everything before it has
// completed and its begin delay has passed, so nothing queued after it can overtake it.
//
// Failures are values: a failed query completes with no rows (std::nullopt), a failed exec with no row
// id, and a failed transaction is rolled back and its completion is never called.
//
// Queries and execs queued inside a group (beginGroup ... endGroup, which nest) are handed to the
// worker together when the outermost group ends and run there under one commit, instead of one commit
// each: a story step's writes cost one journal write and one sync. Each keeps its own result and
// completion, exactly as if it had run alone: a statement that fails fails alone, and should a failure
// or the commit undo the group's transaction, its statements run again one by one. Completions are
// posted only after the commit, so whatever was acknowledged is on disk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/RunLoop.h"
#include "platform/sql/SqlConnection.h"

namespace engine::db {

using Row = platform::sql::Row;
using Rows = std::vector<Row>;
using Params = platform::sql::Params;

struct Statement {
    std::string sql;
    Params params;
    Statement() = default;
    Statement(std::string s, Params p = {}) : sql(std::move(s)), params(std::move(p)) {}
    Statement(const char* s, Params p = {}) : sql(s), params(std::move(p)) {}
};

using QueryCallback = std::function<void(std::optional<Rows>)>;
using ExecCallback = std::function<void(std::optional<int64_t>)>;
using TransactionCallback = std::function<void()>;
using OpenCallback = std::function<void(const platform::sql::Result&)>;

class StatementQueue {
public:
    explicit StatementQueue(core::RunLoop& loop);
    ~StatementQueue();  // finishes the item in flight, drops the rest, closes the connection
    StatementQueue(const StatementQueue&) = delete;
    StatementQueue& operator=(const StatementQueue&) = delete;

    // Opens the file on the worker; the completion gets the open's result.
    void open(platform::sql::OpenOptions options, OpenCallback callback);

    void query(Statement statement, QueryCallback callback = nullptr);
    void exec(Statement statement, ExecCallback callback = nullptr);
    // statements must not be empty; an empty list completes at once, as nothing had to be committed.
    void transaction(std::vector<Statement> statements, TransactionCallback callback = nullptr);
    // Groups the queries and execs queued until the matching endGroup under one commit (see above).
    // A transaction, an open or connection work queued inside a group ends the part queued before it
    // and runs on its own, in queue order.
    void beginGroup() { ++m_groupDepth; }
    void endGroup();
    bool grouping() const { return m_groupDepth > 0; }
    // For a writer that holds its statements back while a group is open, to write several changes
    // of one row as one statement: the queue runs flush (which queues the held statements) before
    // it takes any other item and before the outermost group ends, so the held statements keep
    // their place in the queue and their group. Outside a group flush runs at once. One writer
    // holds back at a time; a second one's hold releases the first.
    void holdBack(std::function<void()> flush);
    // done runs on the main thread once everything queued before it has completed; queued inside a
    // group it completes with the group, after its commit. Runs no statement.
    void afterQueued(std::function<void()> done);

    // Runs work with the connection on the worker, in queue order; done runs on the main thread.
    void withConnection(std::function<void(platform::sql::SqlConnection&)> work,
                        std::function<void()> done = nullptr);

    // Delay between a transaction reaching the front of the queue and its BEGIN IMMEDIATE.
    void setTransactionBeginDelay(int64_t ms) { m_beginDelayMs = ms; }
    int64_t transactionBeginDelay() const { return m_beginDelayMs; }

    // Main-thread view of the queue: items not yet handed over plus items on the worker.
    size_t pendingCount() const {
        return m_waiting.size() + m_inFlight + (m_group ? m_group->members.size() : 0) + (m_held ? 1 : 0);
    }
    bool idle() const { return pendingCount() == 0; }

    // Last failure message seen (for error screens and tools; never contains parameters).
    const std::string& lastError() const { return m_lastError; }

private:
    struct Item {
        enum Kind { Open, Query, Exec, Transaction, Custom, Group, Marker } kind;
        Statement statement;                // Query, Exec
        std::vector<Statement> statements;  // Transaction
        platform::sql::OpenOptions openOptions;
        QueryCallback onQuery;
        ExecCallback onExec;
        TransactionCallback onTransaction;
        OpenCallback onOpen;
        std::function<void(platform::sql::SqlConnection&)> work;
        std::function<void()> onDone;
        std::vector<std::shared_ptr<Item>> members;  // Group: its queries and execs, in queue order
        // Query, Exec: written by the worker, read on the main thread once the completion is posted.
        platform::sql::Result result;
    };
    using ItemPtr = std::shared_ptr<Item>;

    // Runs a query or exec on the worker into item->result (a marker runs nothing); true when it
    // did not fail.
    bool runStatement(Item& item);
    void runGroup(const Item& group);
    // Main thread: a query's, exec's, marker's or group's completion, from the results the worker left.
    void finish(Item& item);
    void finishStatement(Item& item);
    void closeGroup();
    void releaseHeld();

    void enqueue(ItemPtr item);
    void pump();
    void handOver(ItemPtr item);
    void completed(const std::string& error);
    void workerMain();
    // Executes the item; returns its completion, to be run on the main thread, or an empty function
    // when finish() completes it.
    std::function<void()> runOnWorker(const ItemPtr& item);

    core::RunLoop& m_loop;
    int64_t m_beginDelayMs = 100;

    // Main thread only.
    std::deque<ItemPtr> m_waiting;
    size_t m_inFlight = 0;
    core::Timer m_beginTimer;
    bool m_beginDelayPassed = false;
    std::string m_lastError;
    int m_groupDepth = 0;
    ItemPtr m_group;               // the open group's members so far
    std::function<void()> m_held;  // the flush of statements held back (holdBack)
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Held while anything is in flight, so the loop counts the queue's work as outstanding: one
    // registration per busy stretch instead of one per item (each one a touch of the loop's lock,
    // which the worker takes for its completions).
    core::WorkToken m_busy;

    // Shared with the worker.
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<ItemPtr> m_jobs;
    // m_jobs.size() for the worker's look without the lock; counted outside it, so for a moment it
    // may fall behind or below.
    std::atomic<int64_t> m_jobCount{0};
    std::atomic<bool> m_stop{false};

    // Worker only.
    platform::sql::SqlConnection m_connection;
    std::thread m_worker;
};

}  // namespace engine::db
