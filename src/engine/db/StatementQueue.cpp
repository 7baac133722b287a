#include "engine/db/StatementQueue.h"

#include <cctype>

#include "engine/core/BriefWait.h"

namespace engine::db {

StatementQueue::StatementQueue(core::RunLoop& loop) : m_loop(loop) {
    m_worker = std::thread([this] { workerMain(); });
}

StatementQueue::~StatementQueue() {
    *m_alive = false;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_cv.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void StatementQueue::open(platform::sql::OpenOptions options, OpenCallback callback) {
    auto item = std::make_shared<Item>();
    item->kind = Item::Open;
    item->openOptions = std::move(options);
    item->onOpen = std::move(callback);
    enqueue(std::move(item));
}

void StatementQueue::query(Statement statement, QueryCallback callback) {
    auto item = std::make_shared<Item>();
    item->kind = Item::Query;
    item->statement = std::move(statement);
    item->onQuery = std::move(callback);
    enqueue(std::move(item));
}

void StatementQueue::exec(Statement statement, ExecCallback callback) {
    auto item = std::make_shared<Item>();
    item->kind = Item::Exec;
    item->statement = std::move(statement);
    item->onExec = std::move(callback);
    enqueue(std::move(item));
}

void StatementQueue::transaction(std::vector<Statement> statements, TransactionCallback callback) {
    auto item = std::make_shared<Item>();
    item->kind = Item::Transaction;
    item->statements = std::move(statements);
    item->onTransaction = std::move(callback);
    enqueue(std::move(item));
}

void StatementQueue::withConnection(std::function<void(platform::sql::SqlConnection&)> work,
                                    std::function<void()> done) {
    auto item = std::make_shared<Item>();
    item->kind = Item::Custom;
    item->work = std::move(work);
    item->onDone = std::move(done);
    enqueue(std::move(item));
}

namespace {

// Statements that begin, end or need to be outside a transaction never join a group.
bool controlsTransactions(const std::string& sql) {
    size_t i = 0;
    while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    return word == "BEGIN" || word == "COMMIT" || word == "END" || word == "ROLLBACK" ||
           word == "SAVEPOINT" || word == "RELEASE" || word == "VACUUM" || word == "PRAGMA" ||
           word == "ATTACH" || word == "DETACH";
}

}  // namespace

void StatementQueue::afterQueued(std::function<void()> done) {
    auto item = std::make_shared<Item>();
    item->kind = Item::Marker;
    item->onDone = std::move(done);
    enqueue(std::move(item));
}

void StatementQueue::holdBack(std::function<void()> flush) {
    releaseHeld();
    if (m_groupDepth == 0) {
        if (flush) flush();
        return;
    }
    m_held = std::move(flush);
}

void StatementQueue::releaseHeld() {
    if (!m_held) return;
    auto flush = std::move(m_held);
    m_held = nullptr;
    flush();
}

void StatementQueue::enqueue(ItemPtr item) {
    releaseHeld();  // held statements were queued first
    const bool groupable =
        item->kind == Item::Marker || ((item->kind == Item::Query || item->kind == Item::Exec) &&
                                       !controlsTransactions(item->statement.sql));
    if (m_groupDepth > 0 && groupable) {
        if (!m_group) {
            m_group = std::make_shared<Item>();
            m_group->kind = Item::Group;
        }
        m_group->members.push_back(std::move(item));
        return;
    }
    closeGroup();  // what the group holds so far goes first
    m_waiting.push_back(std::move(item));
    pump();
}

void StatementQueue::endGroup() {
    if (m_groupDepth == 0) return;
    if (m_groupDepth == 1) releaseHeld();  // into the group, before it closes
    if (--m_groupDepth == 0) closeGroup();
}

void StatementQueue::closeGroup() {
    if (!m_group) return;
    ItemPtr group = std::move(m_group);
    m_group = nullptr;
    if (group->members.size() == 1) group = std::move(group->members.front());  // nothing to share
    m_waiting.push_back(std::move(group));
    pump();
}

void StatementQueue::pump() {
    while (!m_waiting.empty()) {
        auto& front = m_waiting.front();
        if (front->kind == Item::Transaction) {
            // A transaction starts only when it is the item in flight, then waits its begin delay.
            if (m_inFlight > 0) return;
            if (!m_beginDelayPassed) {
                if (!m_beginTimer.pending()) {
                    std::weak_ptr<bool> alive = m_alive;
                    m_beginTimer = m_loop.setTimeout(m_beginDelayMs, [this, alive] {
                        if (!alive.lock()) return;
                        m_beginDelayPassed = true;
                        pump();
                    });
                }
                return;
            }
            m_beginDelayPassed = false;
        }
        ItemPtr item = std::move(front);
        m_waiting.pop_front();
        handOver(std::move(item));
    }
}

void StatementQueue::handOver(ItemPtr item) {
    if (m_inFlight++ == 0) m_busy = m_loop.beginWork();
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(item));
    }
    // Counted after the unlock, so that a worker looking for it finds the mutex free.
    m_jobCount.fetch_add(1, std::memory_order_release);
    m_cv.notify_one();
}

void StatementQueue::completed(const std::string& error) {
    if (!error.empty()) m_lastError = error;
    --m_inFlight;
    pump();
    // Released once the last completion has run and nothing followed it: whatever a completion
    // queued is in flight by now and keeps the registration.
    if (m_inFlight == 0) m_busy = core::WorkToken();
}

void StatementQueue::workerMain() {
    // Completions are handed to the main thread in small groups: one wake-up of the main loop per
    // group instead of one per statement, while a lone statement still completes at once.
    constexpr size_t kGroup = 64;
    std::deque<ItemPtr> batch;
    // The main loop's lock is touched once per group of completions (the post), never per item.
    struct Finished {
        ItemPtr item;
        std::function<void()> complete;  // empty: finish(item) completes it
    };
    using Done = std::vector<Finished>;
    auto done = std::make_shared<Done>();
    std::weak_ptr<bool> alive = m_alive;
    auto flush = [&] {
        if (done->empty()) return;
        m_loop.post([this, alive, group = std::move(done)] {
            if (alive.lock()) {
                for (auto& f : *group) {
                    if (f.complete)
                        f.complete();
                    else
                        finish(*f.item);
                }
            }
        });
        done = std::make_shared<Done>();
    };
    bool worked = false;
    for (;;) {
        // The next item usually follows within microseconds of a completion (the completion queues
        // it): look for it before sleeping, but only right after work, never while the queue idles.
        if (worked) {
            core::waitBriefly([this] {
                return m_jobCount.load(std::memory_order_acquire) > 0 ||
                       m_stop.load(std::memory_order_relaxed);
            });
        }
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop) break;
            batch.swap(m_jobs);
        }
        m_jobCount.fetch_sub(static_cast<int64_t>(batch.size()), std::memory_order_relaxed);
        worked = true;
        for (auto& job : batch) {
            auto complete = runOnWorker(job);
            done->push_back({std::move(job), std::move(complete)});
            if (done->size() >= kGroup) flush();
        }
        batch.clear();
        flush();
    }
    m_connection.close();
}

std::function<void()> StatementQueue::runOnWorker(const ItemPtr& item) {
    switch (item->kind) {
        case Item::Open: {
            auto result = m_connection.open(item->openOptions);
            return [this, item, result] {
                completed(result.ok ? "" : result.error);
                if (item->onOpen) item->onOpen(result);
            };
        }
        case Item::Query:
        case Item::Exec:
        case Item::Marker:
            runStatement(*item);
            return nullptr;
        case Item::Group:
            runGroup(*item);
            return nullptr;
        case Item::Transaction: {
            std::string error;
            auto begin = m_connection.execute("BEGIN IMMEDIATE");
            bool ok = begin.ok;
            if (!ok) error = begin.error;
            for (size_t i = 0; ok && i < item->statements.size(); ++i) {
                auto r = m_connection.execute(item->statements[i].sql, item->statements[i].params);
                if (!r.ok) ok = false, error = r.error;
            }
            if (ok) {
                auto commit = m_connection.execute("COMMIT");
                if (!commit.ok) ok = false, error = commit.error;
            }
            if (!ok && begin.ok) m_connection.execute("ROLLBACK");
            return [this, item, ok, error] {
                if (ok && item->onTransaction) item->onTransaction();
                completed(error);
            };
        }
        case Item::Custom: {
            if (item->work) item->work(m_connection);
            return [this, item] {
                if (item->onDone) item->onDone();
                completed("");
            };
        }
    }
    return [this] { completed(""); };
}

bool StatementQueue::runStatement(Item& item) {
    if (item.kind == Item::Marker) return true;
    // The statement stays prepared on the connection, kept by its text; only the values are bound.
    item.result = m_connection.execute(item.statement.sql, item.statement.params);
    return item.result.ok;
}

void StatementQueue::runGroup(const Item& group) {
    // All members under one transaction. Should any of them fail, or the commit, the transaction is
    // rolled back and the members run again one by one, each under its own commit: then every member
    // has the result it would have had alone, and nothing is reported done that is not on disk.
    bool together = m_connection.execute("BEGIN").ok;
    if (together) {
        for (const auto& member : group.members) {
            if (!runStatement(*member)) {
                together = false;
                break;
            }
        }
        if (together && !m_connection.execute("COMMIT").ok) together = false;
        if (!together && m_connection.inTransaction()) m_connection.execute("ROLLBACK");
    }
    if (!together)
        for (const auto& member : group.members) runStatement(*member);
}

void StatementQueue::finishStatement(Item& item) {
    auto& result = item.result;
    switch (item.kind) {
        case Item::Query:
            if (item.onQuery)
                item.onQuery(result.ok ? std::optional<Rows>(std::move(result.rows)) : std::nullopt);
            break;
        case Item::Exec:
            if (item.onExec)
                item.onExec(result.ok ? std::optional<int64_t>(result.lastInsertId) : std::nullopt);
            break;
        case Item::Marker:
            if (item.onDone) item.onDone();
            break;
        default:
            break;
    }
}

void StatementQueue::finish(Item& item) {
    // The callbacks run first; items they enqueue land behind everything already waiting.
    std::string error;
    if (item.kind == Item::Group) {
        for (const auto& member : item.members) {
            finishStatement(*member);
            if (member->kind != Item::Marker && !member->result.ok) error = member->result.error;
        }
    } else {
        finishStatement(item);
        if (item.kind != Item::Marker && !item.result.ok) error = item.result.error;
    }
    completed(error);
}

}  // namespace engine::db
