// Compares the statement queue (worker thread, completions posted to the main loop) with the same work
// done by direct SQLCipher calls on the calling thread, both on a file in the temporary folder with
// the game's journal settings (write-ahead log, syncs at checkpoints, the file's lock kept):
//   chained   every statement queued from the completion of the one before, as a story step's reads
//             and writes wait for each other: 2 000 single-row updates (a commit each), 5 000
//             single-row queries by id, and 1 000 steps of four updates grouped under one commit
//   at once   10 000 inserts in one transaction and 10 000 queries queued in one go, where the worker
//             runs ahead of the main thread (this hides the hop)
// Direct and queued rounds take turns; every figure is the median of 5 rounds. After the chains the
// queue's round also measures the processor time the whole process takes in the half second after
// its last statement and in the half second after that, with the queue open and nothing queued (the
// worker and the main thread look for more work briefly before they sleep; this shows that they do
// sleep).
//
// The queue's deliberate wait before a transaction's BEGIN is set to 0 here so that the comparison
// measures the queue's own cost; the designed wait is reported separately.
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/RunLoop.h"
#include "engine/db/StatementQueue.h"
#include "platform/clock/SystemClock.h"

namespace {

constexpr const char* kKey = "0123456789abcdef";
constexpr int kRows = 10'000;
constexpr int kChainedUpdates = 2'000;
constexpr int kChainedQueries = 5'000;
constexpr int kSteps = 1'000;
constexpr int kRounds = 5;
constexpr int kIdleMs = 500;

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::filesystem::path freshFile(const std::string& name) {
    auto p = std::filesystem::temp_directory_path() / ("velna-bench-" + name + ".db");
    std::filesystem::remove(p);
    return p;
}

struct Times {
    double insert = 0, query = 0, chainedUpdate = 0, chainedQuery = 0, steps = 0;
    // Queue only: ms of processor time in the kIdleMs after the last statement, and in the kIdleMs after.
    double idleCpu = 0, laterIdleCpu = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Times direct() {
    auto path = freshFile("direct");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_key(db, kKey, 16);
    sqlite3_exec(db,
                 "PRAGMA cipher_page_size = 1024; PRAGMA locking_mode = EXCLUSIVE;"
                 " CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT, n INTEGER);"
                 " PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL",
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

    long long sum = 0;
    // Rows 1..count read one by one by id, each copied out as the queue does.
    auto queryEach = [&](int count) {
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, v, n FROM t WHERE id = ?", -1, &sel, nullptr);
        for (int i = 1; i <= count; ++i) {
            sqlite3_bind_int(sel, 1, i);
            if (sqlite3_step(sel) == SQLITE_ROW) {
                std::string v(reinterpret_cast<const char*>(sqlite3_column_text(sel, 1)));
                sum += sqlite3_column_int64(sel, 2) + static_cast<long long>(v.size());
            }
            sqlite3_reset(sel);
        }
        sqlite3_finalize(sel);
    };
    t0 = std::chrono::steady_clock::now();
    queryEach(kRows);
    t.query = msSince(t0);

    t0 = std::chrono::steady_clock::now();
    sqlite3_stmt* upd = nullptr;
    sqlite3_prepare_v2(db, "UPDATE t SET n = ? WHERE id = ?", -1, &upd, nullptr);
    auto update = [&](int n, int id) {
        sqlite3_bind_int(upd, 1, n);
        sqlite3_bind_int(upd, 2, id);
        sqlite3_step(upd);
        sqlite3_reset(upd);
    };
    for (int i = 1; i <= kChainedUpdates; ++i) update(-i, i);
    t.chainedUpdate = msSince(t0);

    t0 = std::chrono::steady_clock::now();
    queryEach(kChainedQueries);
    t.chainedQuery = msSince(t0);

    t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < kSteps; ++s) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int k = 0; k < 4; ++k) update(s, 1 + (s * 4 + k) % kRows);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    t.steps = msSince(t0);
    sqlite3_finalize(upd);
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
    queue.exec("PRAGMA locking_mode = EXCLUSIVE");
    queue.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT, n INTEGER)");
    queue.withConnection([](platform::sql::SqlConnection& c) {
        c.execute("PRAGMA journal_mode = WAL");
        c.execute("PRAGMA synchronous = NORMAL");
    });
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

    // Chained: each statement is queued by the completion of the one before.
    auto chain = [&](int count, const std::function<void(int, std::function<void()>)>& queueOne) {
        int done = 0;
        std::function<void()> next = [&] {
            if (done == count) return;
            queueOne(++done, next);
        };
        auto start = std::chrono::steady_clock::now();
        next();
        while (done < count || !queue.idle()) loop.waitAndRun(5);
        return msSince(start);
    };
    t.chainedUpdate = chain(kChainedUpdates, [&](int i, std::function<void()> next) {
        queue.exec(engine::db::Statement("UPDATE t SET n = ? WHERE id = ?", {-i, i}),
                   [next](std::optional<int64_t>) { next(); });
    });
    t.chainedQuery = chain(kChainedQueries, [&](int i, std::function<void()> next) {
        queue.query(engine::db::Statement("SELECT id, v, n FROM t WHERE id = ?", {i}),
                    [&sum, next](std::optional<engine::db::Rows> rows) {
                        if (rows && !rows->empty()) sum += (*rows)[0]["n"].get<int64_t>();
                        next();
                    });
    });
    t.steps = chain(kSteps, [&](int s, std::function<void()> next) {
        queue.beginGroup();
        for (int k = 0; k < 4; ++k) {
            engine::db::Statement st("UPDATE t SET n = ? WHERE id = ?", {s, 1 + ((s - 1) * 4 + k) % kRows});
            if (k < 3)
                queue.exec(std::move(st));
            else
                queue.exec(std::move(st), [next](std::optional<int64_t>) { next(); });
        }
        queue.endGroup();
    });
    auto idleCpu = [&] {
        const double cpu0 = cpuMs();
        const auto idle0 = std::chrono::steady_clock::now();
        while (msSince(idle0) < kIdleMs) loop.waitAndRun(kIdleMs);
        return cpuMs() - cpu0;
    };
    t.idleCpu = idleCpu();
    t.laterIdleCpu = idleCpu();
    if (sum == 42) std::puts("");
    std::filesystem::remove(path);
    return t;
}

}  // namespace

int main() {
    // One warm-up round, then rounds of both in turns.
    direct();
    queued(0);
    std::vector<Times> d, q;
    for (int round = 0; round < kRounds; ++round) {
        d.push_back(direct());
        q.push_back(queued(0));
    }
    auto med = [](const std::vector<Times>& v, double Times::*field) {
        std::vector<double> x;
        for (const auto& t : v) x.push_back(t.*field);
        return median(x);
    };
    auto withDelay = queued(100);
    char load[64] = "?";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, f)) load[0] = 0;
        std::fclose(f);
    }
    std::printf("statement queue against direct calls, medians of %d rounds in turns (load average %.14s)\n",
                kRounds, load);
    std::printf("%-52s %10s %10s %7s\n", "work", "direct ms", "queue ms", "ratio");
    auto row = [&](const char* what, double Times::*field) {
        const double a = med(d, field), b = med(q, field);
        std::printf("%-52s %10.1f %10.1f %7.2f\n", what, a, b, b / a);
    };
    row("chained: 2 000 single-row updates, a commit each", &Times::chainedUpdate);
    row("chained: 5 000 single-row queries by id", &Times::chainedQuery);
    row("chained: 1 000 steps of 4 updates under one commit", &Times::steps);
    row("at once: 10 000 inserts in one transaction", &Times::insert);
    row("at once: 10 000 single-row queries by id", &Times::query);
    std::printf("transaction with the designed 100 ms begin wait: %.1f ms\n", withDelay.insert);
    std::printf(
        "idle with the queue open, processor time of the process: %.2f ms in the %d ms after the last "
        "statement (%.2f%% of a core), %.2f ms in the %d ms after that (%.2f%%)\n",
        med(q, &Times::idleCpu), kIdleMs, med(q, &Times::idleCpu) * 100.0 / kIdleMs,
        med(q, &Times::laterIdleCpu), kIdleMs, med(q, &Times::laterIdleCpu) * 100.0 / kIdleMs);
    std::printf("target: chained statements at most 1.5x direct calls\n");
    return 0;
}
