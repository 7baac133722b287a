#include "engine/db/StatementQueue.h"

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
    item->statements.push_back(std::move(statement));
    item->onQuery = std::move(callback);
    enqueue(std::move(item));
}

void StatementQueue::exec(Statement statement, ExecCallback callback) {
    auto item = std::make_shared<Item>();
    item->kind = Item::Exec;
    item->statements.push_back(std::move(statement));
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

void StatementQueue::enqueue(ItemPtr item) {
    m_waiting.push_back(std::move(item));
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
    ++m_inFlight;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.emplace_back(std::move(item), m_loop.beginWork());
    }
    m_cv.notify_one();
}

void StatementQueue::completed(const std::string& error) {
    if (!error.empty()) m_lastError = error;
    --m_inFlight;
    pump();
}

void StatementQueue::workerMain() {
    // Completions are handed to the main thread in small groups: one wake-up of the main loop per
    // group instead of one per statement, while a lone statement still completes at once.
    constexpr size_t kGroup = 64;
    std::deque<std::pair<ItemPtr, core::WorkToken>> batch;
    std::vector<std::function<void()>> done;
    std::vector<core::WorkToken> tokens;
    std::weak_ptr<bool> alive = m_alive;
    auto flush = [&] {
        if (done.empty()) return;
        m_loop.post([this, alive, group = std::move(done)] {
            if (!alive.lock()) return;
            for (auto& fn : group) fn();
        });
        done.clear();
        tokens.clear();  // released only after their completions were posted
    };
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop) break;
            batch.swap(m_jobs);
        }
        for (auto& job : batch) {
            done.push_back(runOnWorker(job.first));
            tokens.push_back(std::move(job.second));
            if (done.size() >= kGroup) flush();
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
        case Item::Query: {
            auto result = m_connection.execute(item->statements[0].sql, item->statements[0].params);
            auto rows = std::make_shared<platform::sql::Result>(std::move(result));
            return [this, item, rows] {
                // The callback runs first; items it enqueues land behind everything already waiting.
                std::optional<Rows> out;
                if (rows->ok) out = std::move(rows->rows);
                if (item->onQuery) item->onQuery(std::move(out));
                completed(rows->ok ? "" : rows->error);
            };
        }
        case Item::Exec: {
            auto result = m_connection.execute(item->statements[0].sql, item->statements[0].params);
            bool ok = result.ok;
            int64_t id = result.lastInsertId;
            std::string error = result.error;
            return [this, item, ok, id, error] {
                if (item->onExec) item->onExec(ok ? std::optional<int64_t>(id) : std::nullopt);
                completed(error);
            };
        }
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

}  // namespace engine::db
