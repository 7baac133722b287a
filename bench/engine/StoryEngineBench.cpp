// Timed runs of the story engine on generated stories:
//   load     open the database and load 20 000 nodes (wall time, the start of the app)
//   lookup   getNodeById over 20 000 nodes
//   dating   dating a stretch of 1 000 nodes
//   step     one whole step (pass, reach, date, hand over) in main-thread CPU, over 100 000 steps
//   queue    one statement through the queue (a node update, completion on the main thread), for
//            comparison: a step makes four or more of them
// Usage: story_engine_bench [load|lookup|dating|step]... (all when none is named)
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/sql/SqlConnection.h"
#include "velna/model/StoryEngine.h"
#include "velna/utils/connection/local/Schema.h"

namespace {

using namespace velna;
using Clock = std::chrono::steady_clock;
constexpr const char* kKey = "0123456789abcdef";

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A story of blocks: `perBlock` texts in a row, then a choice of two answers that lead on to the next
// block. The first node is an open "start".
void writeStory(const std::filesystem::path& path, int blocks, int perBlock) {
    std::filesystem::create_directories(path.parent_path());
    platform::sql::SqlConnection con;
    con.open({path.string(), kKey, 1024, true});
    for (const auto& s : schema::createStatements(6)) con.execute(s);
    auto row = schema::freshSettingsRow(6);
    row["language"] = "de";
    std::string cols, qs;
    platform::sql::Params params;
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols += (cols.empty() ? "" : ", ") + it.key();
        qs += qs.empty() ? "?" : ", ?";
        params.push_back(it.value());
    }
    con.execute("INSERT INTO settings (" + cols + ") VALUES (" + qs + ")", params);
    con.execute("INSERT INTO chat_types (id, username_left, active, default_type, payload) VALUES (1, 'Velna', 1, 1, '{}')");
    con.execute("INSERT INTO texts (identifier, language, text) VALUES ('t', 'de', 'Ein Satz, wie sie ihn schreibt.')");
    con.execute("BEGIN");
    const std::string insert =
        "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, read, chat_type_id,"
        " modified) VALUES (?, 1, ?, ?, ?, 0, -1, -1, 0, 0, '2026-01-01 00:00:00')";
    int64_t id = 1;
    con.execute(insert, {id, "start", nlohmann::json({{"text_id", "t"}, {"children", {id + 1}}}).dump(), "open"});
    ++id;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < perBlock; ++i, ++id) {
            nlohmann::json p = {{"text_id", "t"}, {"delay_writing", 2}};
            p["children"] = i + 1 < perBlock ? nlohmann::json{id + 1} : nlohmann::json{id + 1, id + 2};
            con.execute(insert, {id, "text", p.dump(), "closed"});
        }
        const int64_t next = id + 2;
        con.execute(insert, {id, "decision", nlohmann::json({{"text_id", "t"}, {"children", {next}}}).dump(), "closed"});
        con.execute(insert, {id + 1, "decision", nlohmann::json({{"text_id", "t"}, {"children", {next}}}).dump(), "closed"});
        id += 2;
    }
    con.execute(insert, {id, "chapterend", "{}", "closed"});
    con.execute("COMMIT");
}

struct Bench {
    std::filesystem::path dir;
    engine::core::ManualClock clock;
    engine::core::RunLoop loop{clock};
    Config config;
    AppContext ctx;
    std::unique_ptr<DBConnection> db;
    std::unique_ptr<StoryEngine> engine;
    double openMs = 0;

    Bench(int blocks, int perBlock) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("velna-bench-" + std::to_string(rd()));
        config.appDir = dir / "app";
        config.storageDir = dir / "storage";
        config.setSettings({{"server_url", "http://127.0.0.1:1"}, {"db_key", kKey}});
        writeStory(config.shippedDatabasePath(), blocks, perBlock);
        ctx.loop = &loop;
        ctx.config = &config;
    }
    ~Bench() {
        engine.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    // Opens the database and loads every model; returns the wall time in ms.
    double start() {
        auto t0 = Clock::now();
        db = std::make_unique<DBConnection>(loop, config);
        ctx.db = db.get();
        bool opened = false;
        db->open([&](const DBConnection::OpenResult& r) { opened = r.ok; });
        while (!opened) loop.waitAndRun(10);
        openMs = msSince(t0);
        engine = std::make_unique<StoryEngine>(ctx, nullptr, [](int64_t) { return 0; });
        while (!engine->nodes->loaded()) loop.waitAndRun(10);
        return msSince(t0);
    }
};

void benchLoad() {
    Bench b(1818, 9);  // 20 000 nodes
    b.start();         // the first start copies the shipped file into place
    b.engine.reset();
    b.db.reset();
    std::vector<double> times;
    std::vector<double> opens;
    for (int i = 0; i < 5; ++i) {
        times.push_back(b.start());
        opens.push_back(b.openMs);
        b.engine.reset();
        b.db.reset();
    }
    std::sort(times.begin(), times.end());
    std::sort(opens.begin(), opens.end());
    std::printf("load: %zu nodes, open and load %.1f ms (median of 5; best %.1f ms; the open alone %.1f ms)\n",
                size_t{20000}, times[2], times[0], opens[2]);
}

void benchLookup() {
    Bench b(1818, 9);
    b.start();
    std::mt19937 rng(1);
    std::vector<int64_t> ids(1 << 16);
    for (auto& id : ids) id = std::uniform_int_distribution<int64_t>(1, 20000)(rng);
    const int rounds = 50;
    int64_t found = 0;
    auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (auto id : ids) found += b.engine->nodes->getNodeById(id) != nullptr;
    const double ms = msSince(t0);
    std::printf("lookup: getNodeById over %zu nodes: %.1f ns per call (%lld found)\n", b.engine->nodes->nodes().size(),
                ms * 1e6 / (rounds * static_cast<double>(ids.size())), static_cast<long long>(found));
}

void benchDating() {
    Bench b(1, 998);  // start, 998 texts, two answers: one stretch of 1 000 nodes
    b.start();
    auto& nodes = *b.engine->nodes;
    const int rounds = 20;
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const auto& n : nodes.nodes()) n->date_start = -1;
        auto t0 = Clock::now();
        nodes.setNodeDates(*nodes.getNodeById(2));
        total += msSince(t0);
        b.loop.drain();
    }
    std::printf("dating: a stretch of %zu nodes in %.2f ms\n", nodes.getNodePath(2, true).size(), total / rounds);
}

void benchStep() {
    const int steps = 100'000;
    Bench b(steps / 9 + 1, 8);  // nine steps a block: eight texts and the answer
    b.start();
    // The step's cost on the main thread is measured; the disk's syncs of every autocommit would only
    // stretch the wall time of the run, so they are switched off for it.
    b.db->queue().withConnection([](platform::sql::SqlConnection& c) {
        c.execute("PRAGMA synchronous = OFF");
        c.execute("PRAGMA journal_mode = MEMORY");
    });
    auto& nodes = *b.engine->nodes;
    int done = 0;
    // A player who reads at once and always takes the first answer.
    NodesCallback next = [&](const NodeList& list) {
        if (list.empty() || ++done >= steps) return;
        nodes.getNextNode(*list.front(), next);
    };
    const double cpu0 = threadCpuMs();
    auto t0 = Clock::now();
    nodes.getCurrentNode(next);
    while (done < steps && b.loop.waitAndRun(1000)) {
    }
    const double cpu = threadCpuMs() - cpu0;
    const double wall = msSince(t0);
    b.loop.drain();
    std::printf("step: %d steps, %.1f us main-thread CPU per step (%.1f us wall per step)\n", done, cpu * 1000 / done,
                wall * 1000 / done);
}

void benchQueue() {
    Bench b(10, 8);
    b.start();
    b.db->queue().withConnection([](platform::sql::SqlConnection& c) {
        c.execute("PRAGMA synchronous = OFF");
        c.execute("PRAGMA journal_mode = MEMORY");
    });
    b.loop.drain();
    const int items = 100'000;
    int done = 0;
    const double cpu0 = threadCpuMs();
    // One statement at a time, each queued from the completion of the one before, as a step does.
    std::function<void()> next = [&] {
        if (++done >= items) return;
        b.db->exec(Statement("UPDATE nodes SET read = ? WHERE id = ?", {done % 2, 5}),
                   [&](std::optional<int64_t>) { next(); });
    };
    next();
    while (done < items && b.loop.waitAndRun(1000)) {
    }
    const double cpu = threadCpuMs() - cpu0;
    std::printf("queue: %.1f us main-thread CPU per statement\n", cpu * 1000 / items);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> which(argv + 1, argv + argc);
    auto wanted = [&](const char* name) { return which.empty() || std::find(which.begin(), which.end(), name) != which.end(); };
    if (wanted("load")) benchLoad();
    if (wanted("lookup")) benchLookup();
    if (wanted("dating")) benchDating();
    if (wanted("step")) benchStep();
    if (wanted("queue")) benchQueue();
}
