// Load on the reference game server: devices/saveEvent requests per second and p50/p99 latency at 50
// and 200 concurrent clients (and devices/saveInfo beside it, which goes to the database with every
// request where events are queued and written in batches), for SQLite with one server process and PostgreSQL with one and with
// three, side by side, once with 10^4 and once with 10^6 events already stored. Every server is a
// `velna-server serve` child process on loopback writing its access log to a file; PostgreSQL is a
// cluster of the benchmark's own (fsync on) in a temporary folder. Each client opens a connection per
// request, as phones far apart do; with three processes the clients are spread over them in turn
// (the proxy's part). Every run is bounded: a fixed time and at most a fixed count of requests. After
// each setup the servers are stopped and the stored events counted: every acknowledged one must be
// there.
//
// Run by hand: build/bin/bench_server_load [--seconds S] [--repeat N] [--events N,N,...] [--clients N,N,...]
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "NetFixture.h"
#include "PgCluster.h"
#include "ServerStore.h"
#include "engine/net/Base64.h"
#include "engine/net/FormEncoding.h"
#include "platform/sql/SqlConnection.h"

using namespace velna;
using namespace velna::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by the threads of one load() call, not counted per client.
constexpr long kMaxRequestsPerRun = 400000;

struct Process {
    pid_t pid = -1;
    std::string url;
};

Process startServer(const std::string& data, const std::string& db, const std::string& log) {
    std::vector<std::string> args = {VELNA_SERVER_EXE, "serve", "--port", "0", "--data", data, "--access-log", log};
    if (!db.empty()) args.insert(args.end(), {"--db", db});
    int fds[2];
    Process p;
    if (pipe(fds) != 0) return p;
    p.pid = fork();
    if (p.pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit ends the child without flushing the stdio buffers it
        // copied from the benchmark, so no output line is printed twice.
        _exit(127);
    }
    // The parent must give up its copy of the write end, or fgets would wait forever on a child
    // that died without printing a line.
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[1024] = {};
    if (fgets(line, sizeof line, out)) {
        std::string text = line;
        auto at = text.find("http://");
        if (at != std::string::npos) p.url = text.substr(at, text.find(' ', at) - at);
    }
    fclose(out);
    return p;
}

// Asks the server to end and waits until it is gone, so that what it writes while stopping is in
// the database before main counts the events. Setting pid to -1 turns a second call into a no-op,
// where a reused process id could otherwise get the signal.
void stopServer(Process& p) {
    if (p.pid <= 0) return;
    kill(p.pid, SIGTERM);
    int status;
    waitpid(p.pid, &status, 0);
    p.pid = -1;
}

// Stores count events before the run, in one statement.
bool preload(const std::string& data, const std::string& db, long count) {
    std::string error;
    auto store = server::ServerStore::open(data, db, error);  // creates the tables
    if (!store) {
        std::fprintf(stderr, "store: %s\n", error.c_str());
        return false;
    }
    store.reset();
    if (db.empty()) {
        platform::sql::SqlConnection c;
        platform::sql::OpenOptions o;
        o.path = data + "/server.db";
        if (!c.open(o).ok) return false;
        // Counts i from 1 to count and derives ten hex digits from i % 100000, so the rows spread
        // over 100000 ids: i = 100001 gives "0000000001", the same as i = 1. A count of 1000000
        // puts ten events on each id, 10000 puts one on each id it reaches.
        return c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                         " INSERT INTO events (app_id, kind, members, created)"
                         " SELECT printf('%010x', i % 100000), 'waiting_skipped', '{\"node_id\":1}', i FROM n",
                         {static_cast<int64_t>(count)})
            .ok;
    }
    pqxx::connection c(db);
    pqxx::work w(c);
    w.exec_params("INSERT INTO events (app_id, kind, members, created) SELECT lpad(to_hex(i % 100000), 10, '0'),"
                  " 'waiting_skipped', '{\"node_id\":1}', i FROM generate_series(1, $1::bigint) AS i",
                  static_cast<int64_t>(count));
    // Gives the query planner figures for the freshly filled table, so that its plans fit the
    // stored size from the first request on.
    w.exec("ANALYZE events");
    w.commit();
    return true;
}

// One run's result. The rate and the latencies, in milliseconds, cover only requests answered with
// status 200; the others are just counted in failed.
struct Figures {
    double perSecond = 0, p50 = 0, p99 = 0;
    long ok = 0, failed = 0;
};

// Asks the database directly instead of a server. A SQLite file that can't be opened or queried
// gives -1, while a PostgreSQL error leaves as a pqxx exception.
long storedEvents(const std::string& data, const std::string& db) {
    if (db.empty()) {
        platform::sql::SqlConnection c;
        platform::sql::OpenOptions o;
        o.path = data + "/server.db";
        if (!c.open(o).ok) return -1;
        auto r = c.execute("SELECT count(*) AS n FROM events");
        return r.ok ? r.rows[0]["n"].get<long>() : -1;
    }
    pqxx::connection c(db);
    pqxx::nontransaction n(c);
    return n.exec("SELECT count(*) FROM events")[0][0].as<long>();
}

// Starts one thread per client, lets them send requests back to back and merges their figures
// after the join. Each thread writes only to its own slot of latencies and failures, and both
// vectors have their full size before the first thread starts, so they need no lock; stop and
// issued are shared and therefore atomic.
Figures load(const std::vector<std::string>& urls, const std::string& route, int clients, double seconds) {
    std::atomic<bool> stop{false};
    std::atomic<long> issued{0};
    std::vector<std::vector<double>> latencies(clients);
    std::vector<long> failures(clients, 0);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            char id[16];
            // Client 5 becomes "0000100005". The ids start at 0x100000 = 1048576, above the 0 to
            // 99999 that preload uses, so no client writes as a preloaded device.
            std::snprintf(id, sizeof id, "%010x", 0x100000 + c);
            nlohmann::json user = {{"env", "prod"}, {"os", "android"}, {"lang", "de"}, {"app_id", id}};
            nlohmann::json data =
                route == "/devices/saveInfo"
                    ? nlohmann::json{{"app_id", id}, {"os", "android"}, {"language", "de-DE"}, {"device_string", "bench"},
                                     {"push_id", ""}}
                    : nlohmann::json{{"kind", "waiting_skipped"}, {"node_id", c}, {"cost", 10}, {"waittime", 3600}};
            // Built once per thread, outside the timed part, so encoding doesn't count as latency.
            std::string body = engine::net::FormEncoding::encode(
                {{"userdata", engine::net::Base64::encode(user.dump())}, {"data", engine::net::Base64::encode(data.dump())}});
            // With three servers and 50 clients the first two get 17 clients each and the third
            // 16.
            const std::string& url = urls[c % urls.size()];
            // Both limits are checked between requests only, so a request under way when stop is
            // set still finishes and is counted.
            while (!stop && issued++ < kMaxRequestsPerRun) {
                httplib::Client client(url);
                client.set_connection_timeout(10, 0);
                client.set_read_timeout(10, 0);
                auto t = Clock::now();
                auto res = client.Post(route.c_str(), body, "application/x-www-form-urlencoded");
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
                if (res && res->status == 200)
                    latencies[c].push_back(ms);
                else
                    ++failures[c];
            }
        });
    }
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    // Taken after the joins because requests that ended after stop are in f.ok too.
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> all;
    Figures f;
    for (int c = 0; c < clients; ++c) {
        all.insert(all.end(), latencies[c].begin(), latencies[c].end());
        f.failed += failures[c];
    }
    std::sort(all.begin(), all.end());
    f.ok = static_cast<long>(all.size());
    f.perSecond = f.ok / wall;
    if (!all.empty()) {
        // Picks by index from the sorted list: 1000 latencies give all[500] and all[990], a single
        // one gives all[0] for both. With no success the figures stay 0.
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return f;
}

// Reads a comma-separated list: "50,200" gives 50 and 200, and an empty text an empty list. strtol
// moves p behind the number it read; anything but a comma there ends the list, so "50x7" gives
// just 50.
std::vector<long> numbers(const char* text) {
    std::vector<long> out;
    for (const char* p = text; *p;) {
        out.push_back(std::strtol(p, const_cast<char**>(&p), 10));
        if (*p == ',') ++p;
        else if (*p) break;
    }
    return out;
}

double loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    double one = -1;
    if (f) {
        if (std::fscanf(f, "%lf", &one) != 1) one = -1;
        std::fclose(f);
    }
    return one;
}

// Takes the runs by value because it sorts them. Each column is ranked by its own figure, so the
// three medians of a row may come from different runs. An even count gives the upper of the two
// middle values: 4 runs give index 2.
template <class F>
double median(std::vector<Figures> runs, F value) {
    std::sort(runs.begin(), runs.end(), [&](const Figures& a, const Figures& b) { return value(a) < value(b); });
    return runs.empty() ? 0 : value(runs[runs.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    int repeat = 3;
    std::vector<long> stored = {10000, 1000000};
    std::vector<long> clientCounts = {50, 200};
    // Options come in pairs of name and value: an unknown name is skipped along with its value,
    // and a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--seconds") seconds = std::max(0.5, std::min(60.0, std::atof(argv[i + 1])));
        else if (a == "--repeat") repeat = std::max(1, std::min(9, std::atoi(argv[i + 1])));
        else if (a == "--events") stored = numbers(argv[i + 1]);
        else if (a == "--clients") clientCounts = numbers(argv[i + 1]);
    }
    // Writing to a connection the other side has closed would otherwise end the whole benchmark;
    // now the request just fails and is counted.
    signal(SIGPIPE, SIG_IGN);
    if (!PgCluster::available()) {
        std::fprintf(stderr, "%s\n", PgCluster::missingMessage());
        return 1;
    }
    PgCluster::Options pgOptions;
    pgOptions.tcp = true;
    pgOptions.durable = true;
    PgCluster cluster(pgOptions);
    // The setups run by turns, each measurement repeated: a machine whose load changes meanwhile
    // weighs on all of them alike, and the median of the repeats is shown.
    std::printf("one new connection per request, %.1f s per run (at most %ld requests), median of %d runs taken by "
                "turns; %u cores, load average %.1f\n",
                seconds, kMaxRequestsPerRun, repeat, std::thread::hardware_concurrency(), loadAverage());
    std::printf("%-18s %-10s %9s %14s %8s %10s %9s %9s %8s\n", "route", "store", "processes", "stored events",
                "clients", "req/s", "p50 ms", "p99 ms", "failed");
    // One store with its own temporary folder and the processes that share them. The folder goes
    // when the Setup is destroyed, so the servers are stopped before that. acknowledged adds up
    // over the runs and is compared with the database at the end.
    struct Setup {
        Setup(const char* s, int p) : store(s), processes(p) {}
        const char* store;
        int processes;
        std::unique_ptr<TempDir> data;
        std::string db;
        std::vector<Process> servers;
        std::vector<std::string> urls;
        long acknowledged = 0;
    };
    const char* routes[] = {"/devices/saveEvent", "/devices/saveInfo"};
    for (long events : stored) {
        std::vector<Setup> setups;
        setups.emplace_back("sqlite", 1);
        setups.emplace_back("postgresql", 1);
        setups.emplace_back("postgresql", 3);
        for (auto& s : setups) {
            s.data = std::make_unique<TempDir>();
            std::string data = s.data->path().string();
            if (std::string(s.store) == "postgresql") s.db = cluster.createDatabase();
            if (!preload(data, s.db, events)) {
                std::fprintf(stderr, "could not store %ld events\n", events);
                return 1;
            }
            for (int p = 0; p < s.processes; ++p) {
                s.servers.push_back(
                    startServer(data, s.db, (s.data->path() / ("access-" + std::to_string(p) + ".log")).string()));
                if (s.servers.back().url.empty()) {
                    std::fprintf(stderr, "a server did not start\n");
                    return 1;
                }
                s.urls.push_back(s.servers.back().url);
            }
        }
        // results[route][clients][setup]: the repeats
        std::vector<std::vector<std::vector<std::vector<Figures>>>> results(
            std::size(routes), std::vector<std::vector<std::vector<Figures>>>(
                                   clientCounts.size(), std::vector<std::vector<Figures>>(setups.size())));
        for (int r = 0; r < repeat; ++r)
            for (size_t ri = 0; ri < std::size(routes); ++ri)
                for (size_t ci = 0; ci < clientCounts.size(); ++ci)
                    for (size_t si = 0; si < setups.size(); ++si) {
                        auto f = load(setups[si].urls, routes[ri], static_cast<int>(clientCounts[ci]), seconds);
                        // Only the first route, saveEvent, adds rows to the events table that is
                        // counted later.
                        if (ri == 0) setups[si].acknowledged += f.ok;
                        results[ri][ci][si].push_back(f);
                    }
        for (size_t ri = 0; ri < std::size(routes); ++ri)
            for (size_t ci = 0; ci < clientCounts.size(); ++ci)
                for (size_t si = 0; si < setups.size(); ++si) {
                    const auto& runs = results[ri][ci][si];
                    long failed = 0;
                    for (const auto& f : runs) failed += f.failed;
                    std::printf("%-18s %-10s %9d %14ld %8ld %10.0f %9.2f %9.2f %8ld\n", routes[ri] + 1,
                                setups[si].store, setups[si].processes, events, clientCounts[ci],
                                median(runs, [](const Figures& f) { return f.perSecond; }),
                                median(runs, [](const Figures& f) { return f.p50; }),
                                median(runs, [](const Figures& f) { return f.p99; }), failed);
                }
        for (auto& s : setups) {
            // Stopping comes first, since events may still be queued in a server. With 10000
            // events before and 25000 acknowledged, 35000 rows are expected.
            for (auto& p : s.servers) stopServer(p);
            long found = storedEvents(s.data->path().string(), s.db);
            std::printf("  %s/%d: after the stop %ld events stored, %ld expected%s\n", s.store, s.processes, found,
                        events + s.acknowledged, found == events + s.acknowledged ? "" : " -- EVENTS LOST");
        }
        std::fflush(stdout);
    }
    std::printf("load average at the end %.1f\n", loadAverage());
    return 0;
}
