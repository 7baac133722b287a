// The server's stores and what several server processes on one store must give: schema versions,
// events written in batches without loss, the health check, the access log, offerwall credits reported
// exactly once when two processes are asked at the same moment, and settings, cross-promotion list and
// updates served alike by every process.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <barrier>
#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>

#include "NetFixture.h"
#include "ServerCli.h"
#include "ServerRig.h"
#include "SqliteStore.h"
#include "StoreCases.h"
#include "engine/net/Base64.h"
#include "engine/net/FormEncoding.h"

using namespace velna;
using namespace velna::testing;
using velna::server::GameServer;
using velna::server::ServerCli;
using velna::server::ServerStore;

namespace {

using Clock = std::chrono::steady_clock;

struct Posted {
    int status = 0;
    nlohmann::json answer;
};

Posted post(const std::string& url, const std::string& path, const std::string& appId, const nlohmann::json& data) {
    httplib::Client client(url);
    client.set_read_timeout(10, 0);
    nlohmann::json user = {{"env", "prod"}, {"os", "win"}, {"lang", "de"}, {"app_id", appId}};
    std::vector<std::pair<std::string, std::string>> fields = {{"userdata", engine::net::Base64::encode(user.dump())},
                                                               {"data", engine::net::Base64::encode(data.dump())}};
    auto res = client.Post(path.c_str(), engine::net::FormEncoding::encode(fields), "application/x-www-form-urlencoded");
    Posted out;
    if (!res) return out;
    out.status = res->status;
    if (auto d = GameServer::decodeField(res->body)) out.answer = *d;
    return out;
}

int cli(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::ostringstream o, e;
    int rc = ServerCli::run(args, o, e);
    if (out) *out = o.str() + e.str();
    return rc;
}

std::unique_ptr<ServerStore> openStore(const std::filesystem::path& data, const std::string& db) {
    std::string error;
    auto store = ServerStore::open(data, db, error);
    EXPECT_TRUE(store) << error;
    return store;
}

// Waits (at most 10 s) until done() holds.
template <class F>
bool eventually(F done) {
    auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// velna-server serve as a child process; stopped with SIGTERM when the object goes.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        args.insert(args.begin(), {VELNA_SERVER_EXE, "serve", "--port", "0", "--access-log", "off"});
        const auto child = spawnWithOutput(std::move(args));
        m_pid = child.pid;
        m_out = child.out;
        char line[1024] = {};
        if (!m_out || !fgets(line, sizeof line, m_out)) return;
        std::string text = line;
        auto at = text.find("http://127.0.0.1:");
        if (at != std::string::npos) m_url = text.substr(at, text.find(' ', at) - at);
    }
    ~ServerProcess() { stop(); }
    const std::string& url() const { return m_url; }
    void signal(int sig) { kill(m_pid, sig); }
    // SIGTERM and the exit status.
    int stop() {
        if (m_pid <= 0) return -1;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (m_out) fclose(m_out);
        m_out = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    std::string m_url;
};

class ServerStores : public OnEachStore {};
INSTANTIATE_TEST_SUITE_P(Stores, ServerStores, ::testing::ValuesIn(kStoreKinds), storeName);

// Sets the stored schema version of a store, behind its back.
void setSchemaVersion(const std::filesystem::path& data, const std::string& db, int version) {
    if (db.empty()) {
        platform::sql::SqlConnection c;
        platform::sql::OpenOptions o;
        o.path = (data / "server.db").string();
        ASSERT_TRUE(c.open(o).ok);
        ASSERT_TRUE(c.execute("UPDATE schema_version SET version = ?", {version}).ok);
    } else {
        pqxx::connection c(db);
        pqxx::work w(c);
        w.exec_params("UPDATE schema_version SET version = $1", version);
        w.commit();
    }
}

}  // namespace

TEST_P(ServerStores, CreatesItsTablesWithASchemaVersionAndRefusesANewerOne) {
    TempDir data;
    {
        auto store = openStore(data.path(), db);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->schemaVersion(), ServerStore::kSchemaVersion);
        EXPECT_TRUE(store->reachable());
        ASSERT_TRUE(store->saveDevice({{"app_id", "0a0a0a0a0a"}}, {{"env", "prod"}}, 5));
    }
    // Opening again keeps what is there.
    auto again = openStore(data.path(), db);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->devices().size(), 1u);
    again.reset();

    setSchemaVersion(data.path(), db, ServerStore::kSchemaVersion + 1);
    std::string error;
    EXPECT_FALSE(ServerStore::open(data.path(), db, error));
    EXPECT_NE(error.find("newer than this server's"), std::string::npos) << error;
}

TEST(ServerStore, AnOlderSqliteFileWithoutAVersionIsMigratedWithItsRows) {
    TempDir data;
    {
        platform::sql::SqlConnection c;
        platform::sql::OpenOptions o;
        o.path = (data.path() / "server.db").string();
        ASSERT_TRUE(c.open(o).ok);
        ASSERT_TRUE(c.executeScript(
                         "CREATE TABLE devices (app_id TEXT PRIMARY KEY NOT NULL, os TEXT, language TEXT,"
                         " device_string TEXT, push_id TEXT, env TEXT, lang TEXT, first_seen INTEGER, last_seen INTEGER);"
                         "CREATE TABLE credits (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id TEXT NOT NULL,"
                         " amount INTEGER NOT NULL, created INTEGER, reported INTEGER NOT NULL DEFAULT 0);"
                         "INSERT INTO devices (app_id, first_seen) VALUES ('0b0b0b0b0b', 1);"
                         "INSERT INTO credits (app_id, amount, created) VALUES ('0b0b0b0b0b', 7, 1);")
                        .ok);
    }
    auto store = openStore(data.path(), "");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->schemaVersion(), ServerStore::kSchemaVersion);
    EXPECT_EQ(store->takeRewards("0b0b0b0b0b", 2), 7);
    EXPECT_TRUE(store->saveEvent("0b0b0b0b0b", {{"kind", "x"}}, 3)) << "the events table was added";
}

TEST(ServerStore, AddressesAreCheckedAndTheirPasswordsNeverShown) {
    struct Case {
        const char* url;
        const char* shown;
    } cases[] = {
        {"postgresql://velna:s3cret@db.example:5432/velna", "postgresql://velna:***@db.example:5432/velna"},
        {"postgres://velna@db/velna?sslmode=require&password=s3cret", "postgres://velna@db/velna?sslmode=require&password=***"},
        {"postgresql:///velna?host=/run/pg", "postgresql:///velna?host=/run/pg"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ServerStore::isPostgresUrl(c.url)) << c.url;
        EXPECT_EQ(ServerStore::redactUrl(c.url), c.shown);
    }
    TempDir data;
    std::string error;
    EXPECT_FALSE(ServerStore::open(data.path(), "mysql://root:s3cret@db/velna", error));
    EXPECT_NE(error.find("postgresql://"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    if (PgCluster::available()) {
        // Nothing listens there: a clear refusal, without the password.
        std::string url = "postgresql://velna:s3cret@127.0.0.1:" + std::to_string(closedPort()) + "/velna";
        EXPECT_FALSE(ServerStore::open(data.path(), url, error));
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
        EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
    }
}

TEST_P(ServerStores, EventsAreWrittenInBatchesAndAllOfThemOnAStop) {
    struct Case {
        const char* what;
        size_t batch;
        int flushMs;
        size_t atLeast, atMost;  // events in the store while the server still runs
    } cases[] = {
        {"neither full nor due: nothing yet", 1000, 600000, 0, 0},
        // A full batch wakes the writer, which takes whatever is queued by then.
        {"full batches go at once", 10, 600000, 20, 25},
        {"a due queue goes", 1000, 50, 25, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string database = postgres() ? sharedPgCluster().createDatabase() : "";
        TempDir data;
        GameServer::Options options;
        options.dataDir = data.path();
        options.db = database;
        options.events.batch = c.batch;
        options.events.flushMs = c.flushMs;
        GameServer server(options);
        ASSERT_FALSE(server.start());
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(post(server.baseUrl(), "/devices/saveEvent", "0c0c0c0c0c", {{"kind", "waiting_skipped"}, {"node_id", i}})
                          .answer["success"],
                      true);
        auto reader = openStore(data.path(), database);
        ASSERT_TRUE(reader);
        if (c.atLeast > 0) {
            EXPECT_TRUE(eventually([&] { return reader->events().size() >= c.atLeast; }));
        }
        EXPECT_GE(reader->events().size(), c.atLeast);
        EXPECT_LE(reader->events().size(), c.atMost);
        server.stop();
        auto events = reader->events();
        ASSERT_EQ(events.size(), 25u);
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(events[i]["kind"], "waiting_skipped");
            EXPECT_EQ(nlohmann::json::parse(events[i]["members"].get<std::string>())["node_id"], i) << "in order";
        }
    }
}

TEST_P(ServerStores, TheProgramWritesEveryAcknowledgedEventOnSigterm) {
    TempDir data;
    std::vector<std::string> args = {"--data", data.path().string()};
    for (const auto& a : dbArgs()) args.push_back(a);
    ServerProcess server(args);
    ASSERT_FALSE(server.url().empty());
    int acknowledged = 0;
    for (int i = 0; i < 60; ++i)
        acknowledged += post(server.url(), "/devices/saveEvent", "0d0d0d0d0d", {{"kind", "vote_clicked"}, {"n", i}})
                            .answer["success"] == true;
    EXPECT_EQ(server.stop(), 0);
    EXPECT_EQ(acknowledged, 60);
    auto store = openStore(data.path(), db);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->events().size(), 60u);
}

TEST_P(ServerStores, HealthCheckSaysWhetherTheDatabaseAnswers) {
    std::unique_ptr<PgCluster> own;  // a cluster of this test's own, so that stopping it disturbs no other
    std::string database;
    if (postgres()) {
        own = std::make_unique<PgCluster>();
        database = own->createDatabase();
    }
    ServerRig rig(nullptr, database);
    httplib::Client client(rig.url());
    auto ok = client.Get("/healthz");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "ok\n");
    if (!own) return;
    own->stop();
    auto down = client.Get("/healthz");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 503);
    EXPECT_EQ(post(rig.url(), "/annecy/checkForRewards", "0e0e0e0e0e", nlohmann::json::object()).status, 500)
        << "no reward answer without the database";
    own->start();
    EXPECT_TRUE(eventually([&] {
        auto r = client.Get("/healthz");
        return r && r->status == 200;
    })) << "the store connects again";
    EXPECT_EQ(post(rig.url(), "/annecy/checkForRewards", "0e0e0e0e0e", nlohmann::json::object()).answer["reward_sum"], 0);
}

TEST(GameServer, WritesAnAccessLogLineInTheCombinedFormatPerRequest) {
    TempDir data;
    std::mutex mutex;
    std::vector<std::string> lines;
    GameServer::Options options;
    options.dataDir = data.path();
    options.accessLog = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    GameServer server(options);
    ASSERT_FALSE(server.start());
    httplib::Client client(server.baseUrl());
    client.Get("/healthz", {{"User-Agent", "probe/1.0"}, {"Referer", "http://lb/"}});
    client.Get("/updates/prod/a%22b\\c");
    post(server.baseUrl(), "/devices/saveEvent", "0f0f0f0f0f", {{"kind", "share_clicked"}});
    server.stop();
    ASSERT_EQ(lines.size(), 3u);
    // A line is written once its answer went out, so requests on different connections may log in
    // either order: each expected line must match exactly one of those written.
    const std::string time = R"(\[\d{2}/[A-Z][a-z]{2}/\d{4}:\d{2}:\d{2}:\d{2} \+0000\])";
    const std::string expected[] = {
        R"(127\.0\.0\.1 - - )" + time + R"( "GET /healthz HTTP/1\.1" 200 3 "http://lb/" "probe/1\.0")",
        R"(127\.0\.0\.1 - - )" + time + R"( "GET /updates/prod/a%22b\\\\c HTTP/1\.1" 404 - "-" ".*")",
        R"(127\.0\.0\.1 - - )" + time + R"( "POST /devices/saveEvent HTTP/1\.1" 200 \d+ "-" ".*")",
    };
    std::string postLine;
    for (const auto& pattern : expected) {
        const std::regex re(pattern);
        const auto matches = std::count_if(lines.begin(), lines.end(),
                                           [&](const std::string& l) { return std::regex_match(l, re); });
        EXPECT_EQ(matches, 1) << pattern << "\n" << lines[0] << "\n" << lines[1] << "\n" << lines[2];
    }
    for (const auto& l : lines)
        if (l.find("POST") != std::string::npos) postLine = l;
    // Nothing of a form's fields goes to the log.
    EXPECT_EQ(postLine.find("userdata"), std::string::npos);
}

TEST_P(ServerStores, TwoProcessesReportEveryCreditExactlyOnceWhenAskedTogether) {
    TempDir data;
    std::vector<std::string> args = {"--data", data.path().string()};
    for (const auto& a : dbArgs()) args.push_back(a);
    ServerProcess a(args), b(args);
    ASSERT_FALSE(a.url().empty());
    ASSERT_FALSE(b.url().empty());
    const std::string id = "1a2b3c4d5e";
    ASSERT_EQ(post(a.url(), "/devices/saveInfo", id, {{"app_id", id}}).answer["success"], true);
    auto booker = openStore(data.path(), db);
    ASSERT_TRUE(booker);

    // Checks from both processes start together, over and over, while credits keep arriving.
    constexpr int kCheckers = 8, kRounds = 25, kCredits = 100;
    std::barrier start(kCheckers + 1);
    std::atomic<int64_t> reported{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> checkers;
    for (int t = 0; t < kCheckers; ++t) {
        checkers.emplace_back([&, t] {
            const std::string& url = t % 2 ? a.url() : b.url();
            start.arrive_and_wait();
            for (int r = 0; r < kRounds; ++r) {
                auto answer = post(url, "/annecy/checkForRewards", id, nlohmann::json::object());
                if (answer.status != 200) ++failed;
                reported += answer.answer.value("reward_sum", 0);
            }
        });
    }
    int64_t booked = 0;
    start.arrive_and_wait();
    for (int i = 1; i <= kCredits; ++i) {
        ASSERT_TRUE(booker->credit(id, i, i));
        booked += i;
    }
    for (auto& t : checkers) t.join();
    EXPECT_EQ(failed, 0);
    // What the checks have not reported yet comes with the next one, once.
    reported += post(a.url(), "/annecy/checkForRewards", id, nlohmann::json::object()).answer.value("reward_sum", 0);
    EXPECT_EQ(reported, booked);
    EXPECT_EQ(post(b.url(), "/annecy/checkForRewards", id, nlohmann::json::object()).answer["reward_sum"], 0);
}

TEST(ServerProcesses, OnOneDatabaseServeTheSameDevicesSettingsPromotionsAndUpdates) {
    if (!PgCluster::available()) GTEST_SKIP() << PgCluster::missingMessage();
    std::string db = sharedPgCluster().createDatabase();
    TempDir shared;  // the folder every process serves the updates from
    platform::fs::writeFileAtomic(shared.path() / "server.json",
                                  nlohmann::json{{"db", db}, {"settings", {{"skipcosts_max", 90}}}}.dump());
    ServerProcess a({"--data", shared.path().string()}), b({"--data", shared.path().string()});
    ASSERT_FALSE(a.url().empty());
    ASSERT_FALSE(b.url().empty());

    const std::string id = "2a2b2c2d2e";
    auto info = post(a.url(), "/devices/saveInfo", id, {{"app_id", id}, {"push_id", "tok"}});
    EXPECT_EQ(info.answer["skipcosts_max"], 90) << "the first process's server.json seeds the database";
    EXPECT_EQ(post(b.url(), "/devices/saveEvent", id, {{"kind", "social_reached"}}).answer["skipcosts_max"], 90);
    EXPECT_EQ(cli({"credit", id, "12", "--data", shared.path().string()}), 0) << "b knows the device a registered";
    EXPECT_EQ(post(b.url(), "/annecy/checkForRewards", id, nlohmann::json::object()).answer["reward_sum"], 12);

    // A change stored through one process reaches the other without a signal to it.
    platform::fs::writeFileAtomic(
        shared.path() / "server.json",
        nlohmann::json{{"db", db}, {"settings", {{"skipcosts_max", 33}}}, {"unserespiele", {{{"id", 9}}}}}.dump());
    a.signal(SIGHUP);
    size_t posted = 1;
    EXPECT_TRUE(eventually([&] {
        ++posted;
        return post(b.url(), "/devices/saveEvent", id, {{"kind", "vote_clicked"}}).answer["skipcosts_max"] == 33;
    }));
    EXPECT_EQ(post(b.url(), "/devices/fetchUnserespiele", id, nlohmann::json::object()).answer["unserespiele"],
              (nlohmann::json{{{"id", 9}}}));

    // An update published into the shared folder is served by both.
    TempDir source;
    auto folder = source.path() / "u2";
    std::filesystem::create_directories(folder);
    platform::fs::writeFileAtomic(folder / "update_2.json", nlohmann::json{{"app_version", 2}}.dump());
    ASSERT_EQ(cli({"publish", folder.string(), "--data", shared.path().string()}), 0);
    for (const auto* server : {&a, &b}) {
        httplib::Client client(server->url());
        auto list = client.Get("/updates/prod/app_update.json");
        ASSERT_TRUE(list);
        EXPECT_EQ(nlohmann::json::parse(list->body)[0]["update_path"], "u2");
    }

    EXPECT_EQ(a.stop(), 0);
    EXPECT_EQ(b.stop(), 0);
    auto store = openStore(shared.path(), db);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->events().size(), posted) << "events of both processes, none lost";
    EXPECT_EQ(store->devices().size(), 1u);
}

TEST(ServerProcesses, EventsTheDatabaseRefusesAtAStopAreKeptAndStoredByTheNextStart) {
    if (!PgCluster::available()) GTEST_SKIP() << PgCluster::missingMessage();
    PgCluster own;  // stopped below, so one of this test's own
    std::string db = own.createDatabase();
    TempDir data;
    GameServer::Options options;
    options.dataDir = data.path();
    options.db = db;
    options.events.flushMs = 600000;
    {
        GameServer server(options);
        ASSERT_FALSE(server.start());
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(post(server.baseUrl(), "/devices/saveEvent", "3a3a3a3a3a", {{"kind", "annecy_clicked"}, {"n", i}})
                          .answer["success"],
                      true);
        own.stop();
        server.stop();
    }
    size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data.path()))
        kept += entry.path().filename().string().rfind("unsaved-events-", 0) == 0;
    EXPECT_EQ(kept, 1u);

    own.start();
    GameServer again(options);
    ASSERT_FALSE(again.start());
    auto events = again.store().events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(nlohmann::json::parse(events[4]["members"].get<std::string>())["n"], 4);
    for (const auto& entry : std::filesystem::directory_iterator(data.path()))
        EXPECT_EQ(entry.path().filename().string().find("unsaved-events-"), std::string::npos) << entry.path();
}
