// Compares the statement queue (worker thread, completions posted to the main loop) with the same work
// done by direct SQLCipher calls on the calling thread: 10 000 inserts in one transaction, 10 000
// single-row queries by id, 1 000 single-row updates each as its own statement. Prints times and ratios.
//
// The queue's deliberate wait before a transaction's BEGIN is set to 0 here so that the comparison
// measures the queue's own cost; the designed wait is reported separately.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/RunLoop.h"
#include "engine/db/StatementQueue.h"
#include "platform/clock/SystemClock.h"

namespace {

constexpr const char* kKey = "0123456789abcdef";
constexpr int kRows = 10'000;
constexpr int kUpdates = 1'000;

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::filesystem::path freshFile(const std::string& name) {
    auto p = std::filesystem::temp_directory_path() / ("velna-bench-" + name + ".db");
    std::filesystem::remove(p);
    return p;
}

struct Times {
    double insert = 0, query = 0, update = 0;
};

Times direct() {
    auto path = freshFile("direct");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_key(db, kKey, 16);
    sqlite3_exec(db, "PRAGMA cipher_page_size = 1024; CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT, n INTEGER)",
                 nullptr, nullptr, nullptr);
    Times t;
    auto t0 = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (v, n) VALUES (?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < kRows; ++i) {
        std::string v = "row " + std::to_string(i);
        sqlite3_bind_text(ins, 1, v.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, i);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    t.insert = msSince(t0);

    t0 = std::chrono::steady_clock::now();
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, v, n FROM t WHERE id = ?", -1, &sel, nullptr);
    long long sum = 0;
    for (int i = 1; i <= kRows; ++i) {
        sqlite3_bind_int(sel, 1, i);
        if (sqlite3_step(sel) == SQLITE_ROW) {
            // Copy the row out as the queue does.
            std::string v(reinterpret_cast<const char*>(sqlite3_column_text(sel, 1)));
            sum += sqlite3_column_int64(sel, 2) + static_cast<long long>(v.size());
        }
        sqlite3_reset(sel);
    }
    sqlite3_finalize(sel);
    t.query = msSince(t0);

    t0 = std::chrono::steady_clock::now();
    sqlite3_stmt* upd = nullptr;
    sqlite3_prepare_v2(db, "UPDATE t SET n = ? WHERE id = ?", -1, &upd, nullptr);
    for (int i = 1; i <= kUpdates; ++i) {
        sqlite3_bind_int(upd, 1, -i);
        sqlite3_bind_int(upd, 2, i);
        sqlite3_step(upd);
        sqlite3_reset(upd);
    }
    sqlite3_finalize(upd);
    t.update = msSince(t0);
    sqlite3_close(db);
    std::filesystem::remove(path);
    if (sum == 42) std::puts("");
    return t;
}

Times queued(int64_t beginDelayMs) {
    auto path = freshFile("queue");
    platform::SystemClock clock;
    engine::core::RunLoop loop(clock);
    engine::db::StatementQueue queue(loop);
    queue.setTransactionBeginDelay(beginDelayMs);
    queue.open({path.string(), kKey, 1024, true}, nullptr);
    queue.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT, n INTEGER)");
    loop.drain();
    auto waitIdle = [&] {
        while (!queue.idle()) loop.waitAndRun(5);
    };

    Times t;
    auto t0 = std::chrono::steady_clock::now();
    std::vector<engine::db::Statement> inserts;
    inserts.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        inserts.emplace_back("INSERT INTO t (v, n) VALUES (?, ?)", engine::db::Params{"row " + std::to_string(i), i});
    queue.transaction(std::move(inserts));
    waitIdle();
    t.insert = msSince(t0);

    t0 = std::chrono::steady_clock::now();
    long long sum = 0;
    for (int i = 1; i <= kRows; ++i)
        queue.query(engine::db::Statement("SELECT id, v, n FROM t WHERE id = ?", {i}),
                    [&](std::optional<engine::db::Rows> rows) {
                        if (rows && !rows->empty()) sum += (*rows)[0]["n"].get<int64_t>();
                    });
    waitIdle();
    t.query = msSince(t0);

    t0 = std::chrono::steady_clock::now();
    for (int i = 1; i <= kUpdates; ++i)
        queue.exec(engine::db::Statement("UPDATE t SET n = ? WHERE id = ?", {-i, i}));
    waitIdle();
    t.update = msSince(t0);
    if (sum == 42) std::puts("");
    std::filesystem::remove(path);
    return t;
}

}  // namespace

int main() {
    // One warm-up round, then the best of three of each.
    direct();
    queued(0);
    Times d{1e9, 1e9, 1e9}, q{1e9, 1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        auto a = direct();
        auto b = queued(0);
        d.insert = std::min(d.insert, a.insert), d.query = std::min(d.query, a.query), d.update = std::min(d.update, a.update);
        q.insert = std::min(q.insert, b.insert), q.query = std::min(q.query, b.query), q.update = std::min(q.update, b.update);
    }
    auto withDelay = queued(100);
    std::printf("%-44s %10s %10s %7s\n", "work", "direct ms", "queue ms", "ratio");
    std::printf("%-44s %10.1f %10.1f %7.2f\n", "10 000 inserts in one transaction", d.insert, q.insert, q.insert / d.insert);
    std::printf("%-44s %10.1f %10.1f %7.2f\n", "10 000 single-row queries by id", d.query, q.query, q.query / d.query);
    std::printf("%-44s %10.1f %10.1f %7.2f\n", "1 000 single-row updates, one statement each", d.update, q.update,
                q.update / d.update);
    std::printf("transaction with the designed 100 ms begin wait: %.1f ms\n", withDelay.insert);
    std::printf("targets: queue at most 1.2x direct for the transaction and the queries\n");
    return 0;
}
