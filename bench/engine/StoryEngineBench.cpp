// Timed runs of the story engine on generated stories:
//   load     open the database and load 20 000 nodes (wall time, the start of the app)
//   lookup   getNodeById over 20 000 nodes
//   dating   dating a stretch of 1 000 nodes
//   step     whole steps (pass, reach, date, hand over, the answers' variable changes) on stories of
//            500, 2 000 and 8 000 parts shaped like the generated bench story (ten texts, a branch
//            on a variable that leads through one more text or straight to the answers, two answers
//            that change the variable): main-thread CPU and the CPU of the whole process (the
//            database worker included, the game's own journal settings) per step, medians of 3
//   read     the same playthroughs with a read mark for every text shown, as the drawn chat makes
//            them (each marks the shown text and every finished one not read yet)
//   queue    one statement through the queue (a node update, completion on the main thread), for
//            comparison
// Usage: story_engine_bench [load|lookup|dating|step|read|queue]... (all when none is named)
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

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A story of blocks: `perBlock` texts in a row, then a choice of two answers that lead on to the next
// block. The first node is an open "start". With branch set, the texts are followed by two
// conditions on the variable trust (above 0, below 1): the first leads through one more text to the
// answers, the second straight to them; the answers add 1 to trust and take 1 from it.
void writeStory(const std::filesystem::path& path, int blocks, int perBlock, bool branch = false) {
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
    con.execute("INSERT INTO variables (id, type, name, value) VALUES (2, 'decision', 'trust', '0')");
    auto text = [](nlohmann::json children) {
        return nlohmann::json({{"text_id", "t"}, {"delay_writing", 2}, {"children", std::move(children)}})
            .dump();
    };
    auto answer = [](int64_t next, const char* change) {
        return nlohmann::json(
                   {{"text_id", "t"},
                    {"children", {next}},
                    {"variables", {{{"variable_id", 2}, {"change_type", change}, {"change_val", 1}}}}})
            .dump();
    };
    for (int b = 0; b < blocks; ++b) {
        const int64_t first = id, answers = id + perBlock + (branch ? 3 : 0), next = answers + 2;
        for (int i = 0; i < perBlock; ++i, ++id) {
            nlohmann::json children =
                i + 1 < perBlock ? nlohmann::json{id + 1} : nlohmann::json{id + 1, id + 2};
            con.execute(insert, {id, "text", text(children), "closed"});
        }
        if (branch) {
            auto cond = [](const char* op, int value, nlohmann::json children) {
                return nlohmann::json({{"variable_id", 2},
                                       {"condition_type", op},
                                       {"condition_value", value},
                                       {"children", std::move(children)}})
                    .dump();
            };
            con.execute(insert, {id, "condition", cond("gt", 0, {id + 2}), "closed"});
            con.execute(insert, {id + 1, "condition", cond("lt", 1, {answers, answers + 1}), "closed"});
            con.execute(insert, {id + 2, "text", text({answers, answers + 1}), "closed"});
            id += 3;
        }
        (void)first;
        con.execute(insert, {id, "decision", answer(next, "add"), "closed"});
        con.execute(insert, {id + 1, "decision", answer(next, "sub"), "closed"});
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

    Bench(int blocks, int perBlock, bool branch = false) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("velna-bench-" + std::to_string(rd()));
        config.appDir = dir / "app";
        config.storageDir = dir / "storage";
        config.setSettings({{"server_url", "http://127.0.0.1:1"}, {"db_key", kKey}});
        writeStory(config.shippedDatabasePath(), blocks, perBlock, branch);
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

struct StepCost {
    double mainUs, allUs, wallUs;
};

// One playthrough of a branched story of `blocks` parts: a player who reads at once and takes the
// answers in turn. The database runs as in the game (its journal and syncs as the game opens it),
// here in the temporary folder. With marks, every text handed over is marked read as it is shown.
StepCost playthrough(int blocks, bool marks) {
    Bench b(blocks, 10, true);
    b.start();
    b.loop.drain();
    auto& nodes = *b.engine->nodes;
    int64_t done = 0;
    bool flip = false;
    NodesCallback next = [&](const NodeList& list) {
        if (list.empty()) return;
        ++done;
        NodeRecord* n = list.front();
        if (marks && n->read == 0 && n->type == "text") nodes.setMessageRead(*n);
        if (n->type == "decision") {
            n = list[(flip = !flip) && list.size() > 1 ? 1 : 0];
            nodes.resolveDecision(*n);
        }
        nodes.getNextNode(*n, next);
    };
    const double main0 = threadCpuMs(), all0 = processCpuMs();
    auto t0 = Clock::now();
    nodes.getCurrentNode(next);
    int64_t seen = -1;
    while (seen != done || !b.db->queue().idle()) {
        seen = done;
        b.loop.waitAndRun(50);
    }
    const double wall = msSince(t0);
    const double main = threadCpuMs() - main0, all = processCpuMs() - all0;
    const double steps = static_cast<double>(std::max<int64_t>(1, done));
    return {main * 1000 / steps, all * 1000 / steps, wall * 1000 / steps};
}

void benchStep(bool marks) {
    std::printf("%s: whole steps of a playthrough%s, per step (medians of 3, sizes in turns):\n",
                marks ? "read" : "step", marks ? " with a read mark per text" : "");
    const int sizes[] = {500, 2000, 8000};
    std::vector<double> main[3], all[3], wall[3];
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 3; ++k) {
            auto c = playthrough(sizes[k], marks);
            main[k].push_back(c.mainUs), all[k].push_back(c.allUs), wall[k].push_back(c.wallUs);
        }
    }
    for (int k = 0; k < 3; ++k)
        std::printf("  %5d parts (%6d nodes): %6.2f us main thread, %6.2f us all threads, %7.2f us wall\n",
                    sizes[k], sizes[k] * 15 + 2, median(main[k]), median(all[k]), median(wall[k]));
    std::printf("  8 000 against 500 parts: %.2fx main thread, %.2fx all threads (target: within 1.2x)\n",
                median(main[2]) / median(main[0]), median(all[2]) / median(all[0]));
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
    if (wanted("step")) benchStep(false);
    if (wanted("read")) benchStep(true);
    if (wanted("queue")) benchQueue();
}
