// The game's one database connection. It puts the working database in place (a copy of the shipped one
// on the first start, never overwritten later), opens it with the key from the settings file, and runs
// every statement of the game through one ordered queue (engine::db::StatementQueue): completions
// arrive on the main thread in call order.
//
// Owned by the process (App keeps it across reloads); models hold a reference.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/db/StatementQueue.h"
#include "velna/Config.h"

namespace velna {

using engine::db::ExecCallback;
using engine::db::Params;
using engine::db::QueryCallback;
using engine::db::Row;
using engine::db::Rows;
using engine::db::Statement;
using engine::db::TransactionCallback;

class DBConnection {
public:
    struct OpenResult {
        bool ok = false;
        std::string message;  // what went wrong, naming the file
        std::string advice;   // what the player or operator can do about it
    };

    DBConnection(engine::core::RunLoop& loop, const Config& config);
    ~DBConnection();

    static DBConnection* getInstance() { return s_instance; }

    // Copies the shipped database on a first start, then opens the working one. The callback runs on
    // the main thread. The working file is never overwritten, truncated or deleted, even on failure.
    void open(std::function<void(const OpenResult&)> callback);
    // Starts the same opening ahead of open(), for a host that has slow work of its own to do first
    // (opening its window): the key derivation and first read then run meanwhile on the queue's
    // thread. The next open() does not open again; it gets this opening's result when it is in.
    void openEarly();
    bool isOpen() const { return m_open; }
    // The open's check decrypts every page; they are kept in memory (up to kStartupCacheMaxPages)
    // until this is called, so that the models' first load reads them from there instead of
    // decrypting them a second time. The models' owner calls it once every model is in; the cache
    // then goes back to SQLite's usual size.
    void endStartupCache();
    static constexpr int64_t kStartupCacheMaxPages = 65536;  // 64 MB of 1 KB pages

    void query(Statement statement, QueryCallback callback = nullptr) {
        m_queue.query(std::move(statement), std::move(callback));
    }
    void exec(Statement statement, ExecCallback callback = nullptr) {
        m_queue.exec(std::move(statement), std::move(callback));
    }
    void transaction(std::vector<Statement> statements, TransactionCallback callback = nullptr) {
        m_queue.transaction(std::move(statements), std::move(callback));
    }

    // Runs the statements as one immediate transaction, in queue order but without the begin delay
    // of transaction(): a unit of a few writes that the player's action makes (a pick), which is on
    // disk whole or not at all before anything queued after it runs. done runs afterwards on the main
    // thread whether the commit succeeded or not (a failure is rolled back and leaves the file as it
    // was).
    void commitTogether(std::vector<Statement> statements, std::function<void()> done = nullptr);

    engine::db::StatementQueue& queue() { return m_queue; }
    const std::filesystem::path& workingPath() const { return m_workingPath; }

private:
    static DBConnection* s_instance;
    engine::core::RunLoop& m_loop;
    const Config& m_config;
    engine::db::StatementQueue m_queue;
    void openNow(std::function<void(const OpenResult&)> callback);

    std::filesystem::path m_workingPath;
    bool m_open = false;
    bool m_startupCache = false;
    // An early opening: under way, its result once in, and the open() waiting for it.
    bool m_openingEarly = false;
    std::optional<OpenResult> m_earlyResult;
    std::function<void(const OpenResult&)> m_earlyWaiter;
};

}  // namespace velna
