#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>

#include "support/TestDatabase.h"

using namespace velna;
using namespace velna::testing;

namespace {

std::string readBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

int64_t settingValue(TestApp& app, const std::string& sql) {
    std::optional<Rows> rows;
    app.db->query(sql, [&](std::optional<Rows> r) { rows = std::move(r); });
    app.drain();
    return rows && !rows->empty() ? (*rows)[0].begin()->get<int64_t>() : -999;
}

// A game of its own in a forked child: it opens the database with the config, drains, hands the
// connection and whether it opened to body, and then waits to be killed. Returns the child's pid.
template <class Body>
pid_t forkGame(const Config& config, Body body) {
    const pid_t child = fork();
    if (child == 0) {
        engine::core::ManualClock clock;
        engine::core::RunLoop loop{clock};
        DBConnection db(loop, config);
        bool opened = false;
        db.open([&](const DBConnection::OpenResult& r) { opened = r.ok; });
        loop.drain();
        body(db, loop, opened);
        for (;;) pause();  // until killed
    }
    return child;
}

// A game database of some 200 pages: the schema and settings, and a table of filler rows.
void createSizedDatabase(const std::filesystem::path& path) {
    createDatabase(path, 6, {},
                   {"CREATE TABLE filler (x TEXT)",
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                    "INSERT INTO filler SELECT hex(randomblob(300)) FROM n"});
}

// Overwrites 32 bytes in the middle of one page (chosen from the page count) of such a database.
template <typename Choose>
void damagePage(const std::filesystem::path& path, Choose choose) {
    createSizedDatabase(path);
    auto bytes = readBytes(path);
    const size_t pageSize = 1024;
    ASSERT_GE(bytes.size() / pageSize, 100u);
    size_t page = choose(bytes.size() / pageSize);
    for (size_t i = 0; i < 32; ++i) bytes[page * pageSize + 400 + i] ^= 0x55;
    writeBytes(path, bytes);
}

}  // namespace

TEST(DBConnection, FirstStartCopiesTheShippedDatabaseAndLaterStartsKeepTheWorkingOne) {
    TestApp app;
    createDatabase(app.shippedPath(), 6, {{"premium_currency", 5}});
    ASSERT_TRUE(app.open().ok);
    EXPECT_TRUE(std::filesystem::exists(app.workingPath()));
    EXPECT_EQ(settingValue(app, "SELECT premium_currency FROM settings"), 5);
    app.db->exec("UPDATE settings SET premium_currency = 17");
    app.drain();
    app.db.reset();

    // A newer shipped database must not replace the player's progress.
    std::filesystem::remove(app.shippedPath());
    createDatabase(app.shippedPath(), 6, {{"premium_currency", 99}});
    app.db = std::make_unique<DBConnection>(app.loop, app.config);
    ASSERT_TRUE(app.open().ok);
    EXPECT_EQ(settingValue(app, "SELECT premium_currency FROM settings"), 17);
}

TEST(DBConnection, MissingShippedDatabaseIsReportedAndNoEmptyFileIsMade) {
    TestApp app;
    auto r = app.open();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(app.shippedPath().string()), std::string::npos) << r.message;
    EXPECT_FALSE(std::filesystem::exists(app.workingPath()));
}

TEST(DBConnection, UnreadableWorkingFilesAreReportedAndLeftUntouched) {
    struct Case {
        const char* what;
        std::function<void(TestApp&)> prepare;
    } cases[] = {
        {"wrong key", [](TestApp& a) { createDatabase(a.workingPath(), 6, {}, {}, "fedcba9876543210"); }},
        {"random bytes", [](TestApp& a) { writeBytes(a.workingPath(), std::string(4096, '\x5a')); }},
        {"truncated", [](TestApp& a) {
             createDatabase(a.workingPath(), 6);
             auto bytes = readBytes(a.workingPath());
             writeBytes(a.workingPath(), bytes.substr(0, 1500));
         }},
        {"empty file", [](TestApp& a) { writeBytes(a.workingPath(), ""); }},
        // Damage past the first page, which opening alone never reads.
        {"damaged middle page", [](TestApp& a) { damagePage(a.workingPath(), [](size_t pages) { return pages / 2; }); }},
        {"damaged last page", [](TestApp& a) { damagePage(a.workingPath(), [](size_t pages) { return pages - 1; }); }},
        {"last 17 bytes cut off", [](TestApp& a) {
             createSizedDatabase(a.workingPath());
             auto bytes = readBytes(a.workingPath());
             writeBytes(a.workingPath(), bytes.substr(0, bytes.size() - 17));
         }},
        {"not a game", [](TestApp& a) {
             auto con = std::make_unique<platform::sql::SqlConnection>();
             std::filesystem::create_directories(a.workingPath().parent_path());
             con->open({a.workingPath().string(), kTestKey, 1024, true});
             con->execute("CREATE TABLE other (x)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app;
        createDatabase(app.shippedPath(), 6);
        c.prepare(app);
        auto before = readBytes(app.workingPath());
        auto r = app.open();
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(app.workingPath().string()), std::string::npos) << r.message;
        EXPECT_FALSE(r.advice.empty());
        EXPECT_EQ(readBytes(app.workingPath()), before) << "the working file must stay as it was";
        app.db.reset();
        EXPECT_EQ(readBytes(app.workingPath()), before) << "nor after the connection is closed";
        EXPECT_FALSE(std::filesystem::exists(app.workingPath().string() + "-journal"));
    }
}

TEST(DBConnection, StorageFolderThatCannotBeCreatedIsReported) {
    TestApp app;
    createDatabase(app.shippedPath(), 6);
    writeBytes(app.dir.path() / "blocker", "a file where a folder should be");
    app.config.storageDir = app.dir.path() / "blocker" / "velna";
    auto r = app.open();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("blocker"), std::string::npos) << r.message;
}

TEST(DBConnection, CopyThatRunsOutOfSpaceLeavesNoWorkingFile) {
    TestApp app;
    // A shipped database larger than the file size limit set below.
    std::vector<std::string> filler;
    for (int i = 0; i < 200; ++i)
        filler.push_back("INSERT INTO texts (identifier, language, text) VALUES ('k" + std::to_string(i) +
                         "', 'de', '" + std::string(400, 'x') + "')");
    createDatabase(app.shippedPath(), 6, {}, filler);
    ASSERT_GT(std::filesystem::file_size(app.shippedPath()), 64u * 1024);

    // Writing past RLIMIT_FSIZE fails like a full disk does.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 32 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    auto r = app.open();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(std::filesystem::exists(app.workingPath())) << "no half-copied database may stay behind";
    // With room again, the next start succeeds.
    EXPECT_TRUE(app.open().ok);
}

TEST(DBConnection, WriteThatFindsTheDatabaseFullFailsAndKeepsTheFileReadable) {
    TestApp app;
    createDatabase(app.shippedPath(), 6);
    ASSERT_TRUE(app.open().ok);
    // Cap the file at its current size: every further page is "disk full".
    app.db->query("PRAGMA max_page_count = 1");
    app.db->query("PRAGMA page_count");
    std::optional<Rows> count;
    app.db->query("PRAGMA page_count", [&](std::optional<Rows> r) { count = std::move(r); });
    app.drain();
    int64_t pages = (*count)[0]["page_count"].get<int64_t>();
    app.db->query(Statement("PRAGMA max_page_count = " + std::to_string(pages)));
    std::optional<int64_t> id = 1;
    std::vector<Statement> big;
    for (int i = 0; i < 50; ++i)
        big.emplace_back("INSERT INTO texts (identifier, language, text) VALUES (?, 'de', ?)",
                         Params{"k" + std::to_string(i), std::string(2000, 'y')});
    bool committed = false;
    app.db->transaction(big, [&] { committed = true; });
    app.db->exec(Statement("INSERT INTO texts (text) VALUES (?)", {std::string(5000, 'z')}),
                 [&](std::optional<int64_t> r) { id = r; });
    app.advance(1000);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(id.has_value());
    EXPECT_EQ(settingValue(app, "SELECT count(*) FROM settings"), 1);
    app.db.reset();
    auto con = openDirect(app.workingPath());
    EXPECT_TRUE(con->execute("SELECT * FROM settings").ok);
}

// An opening begun early is the one the next open() reports, whether it is in by then or not, and a
// failure reaches it as well; the open after that opens anew.
TEST(DBConnection, AnEarlyOpeningIsReportedToTheNextOpen) {
    struct Case {
        const char* name;
        bool shipped;
        bool drainFirst;  // the early result is in before open() is called
    } cases[] = {{"ready before open", true, true},
                 {"still opening at open", true, false},
                 {"missing shipped database", false, true}};
    for (const auto& c : cases) {
        TestApp app;
        if (c.shipped) createDatabase(app.shippedPath(), 6, {{"premium_currency", 5}});
        app.db->openEarly();
        app.db->openEarly();  // a second call changes nothing
        if (c.drainFirst) app.drain();
        int calls = 0;
        DBConnection::OpenResult result;
        app.db->open([&](const DBConnection::OpenResult& r) {
            ++calls;
            result = r;
        });
        app.drain();
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(result.ok, c.shipped) << c.name << ": " << result.message;
        EXPECT_EQ(app.db->isOpen(), c.shipped) << c.name;
        if (c.shipped) EXPECT_EQ(settingValue(app, "SELECT premium_currency FROM settings"), 5) << c.name;
        else EXPECT_NE(result.message.find(app.shippedPath().string()), std::string::npos) << c.name;
    }
}

// The early opening's checks and settings run on the queue's thread right after the open, with no
// turn of the main loop in between (the main thread is busy opening the window then): work queued
// behind it finds the file checked and switched to the write-ahead log before the loop ever ran.
TEST(DBConnection, AnEarlyOpeningRunsItsChecksWithoutTheMainLoop) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged file" : "sound file");
        TestApp app;
        createDatabase(app.shippedPath(), 6);
        if (damaged)
            damagePage(app.workingPath(), [](size_t pages) { return pages / 2; });
        else
            createSizedDatabase(app.workingPath());  // a player's file, still in the rollback journal's mode
        app.db->openEarly();
        std::promise<std::string> mode;
        auto modeNow = mode.get_future();
        app.db->queue().withConnection([&mode](platform::sql::SqlConnection& con) {
            auto r = con.execute("PRAGMA journal_mode");
            mode.set_value(r.ok && !r.rows.empty() ? r.rows[0].begin()->get<std::string>() : "?");
        });
        ASSERT_EQ(modeNow.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(modeNow.get(), damaged ? "delete" : "wal") << "a damaged file is left as it was";
        DBConnection::OpenResult result;
        app.db->open([&](const DBConnection::OpenResult& r) { result = r; });
        app.drain();
        EXPECT_EQ(result.ok, !damaged) << result.message;
        EXPECT_EQ(app.db->isOpen(), !damaged);
    }
}

// Writes committed together are there whole or not at all, and without the begin delay: a query
// queued behind them sees them with no time passing.
TEST(DBConnection, WritesCommittedTogetherLandWholeOrNotAtAll) {
    struct Case {
        const char* what;
        bool failSecond;
        int64_t expected;  // the setting after both writes
    } cases[] = {{"both succeed", false, 2}, {"the second fails", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app;
        createDatabase(app.shippedPath(), 6, {{"node_sort", 0}});
        ASSERT_TRUE(app.open().ok);
        std::vector<Statement> unit = {
            Statement("UPDATE settings SET node_sort = 1"),
            Statement(c.failSecond ? "UPDATE no_such_table SET x = 1"
                                   : "UPDATE settings SET node_sort = node_sort + 1")};
        bool done = false;
        const int64_t before = app.clock.nowMs();
        app.db->commitTogether(unit, [&] { done = true; });
        EXPECT_EQ(settingValue(app, "SELECT node_sort FROM settings"), c.expected);
        EXPECT_TRUE(done) << "the completion runs either way";
        EXPECT_EQ(app.clock.nowMs(), before) << "no time had to pass";
    }
}

// A process killed right after a completion came back has that write on disk: completions of a
// group come only after its commit, and the log of the working database is written at every commit.
TEST(DBConnection, AKilledProcessKeepsEveryAcknowledgedWrite) {
    TestApp app;
    app.config.exclusiveDatabase = true;  // as the game runs
    createDatabase(app.shippedPath(), 6, {{"premium_currency", 5}});
    int ack[2];
    ASSERT_EQ(pipe(ack), 0);
    const pid_t child = forkGame(app.config, [&](DBConnection& db, engine::core::RunLoop& loop, bool opened) {
        if (!opened) _exit(3);
        db.queue().beginGroup();
        db.exec("UPDATE settings SET premium_currency = 77");
        db.exec(Statement("INSERT INTO texts (identifier, language, text) VALUES (?, 'de', ?)",
                          {"kept", "on disk"}));
        db.queue().afterQueued([&] { (void)!write(ack[1], "k", 1); });
        db.queue().endGroup();
        db.exec("UPDATE settings SET premium_currency = 78",
                [&](std::optional<int64_t>) { (void)!write(ack[1], "l", 1); });
        loop.drain();
    });
    ASSERT_GE(child, 0);
    close(ack[1]);
    char got[2] = {};
    ASSERT_EQ(read(ack[0], &got[0], 1), 1);
    ASSERT_EQ(read(ack[0], &got[1], 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ack[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(app.open().ok);
    EXPECT_EQ(settingValue(app, "SELECT premium_currency FROM settings"), 78);
    EXPECT_EQ(settingValue(app, "SELECT count(*) FROM texts WHERE identifier = 'kept'"), 1);
}

// A game keeps its file locked while it runs: a second game on the same file is refused at its open
// with a message that says so, even while the first has only read, and the first goes on writing.
// Both on the first start (a fresh copy, put into the log's mode under the lock) and a later one.
TEST(DBConnection, ASecondGameOnTheSameFileIsRefusedAndTheFirstGoesOnWriting) {
    for (bool laterStart : {false, true}) {
        SCOPED_TRACE(laterStart ? "later start" : "first start");
        TestApp app;
        app.config.exclusiveDatabase = true;
        createDatabase(app.shippedPath(), 6, {{"premium_currency", 5}});
        if (laterStart) {
            ASSERT_TRUE(app.open().ok);
            app.db = std::make_unique<DBConnection>(app.loop, app.config);
        }
        int toParent[2], toChild[2];
        ASSERT_EQ(pipe(toParent), 0);
        ASSERT_EQ(pipe(toChild), 0);
        const pid_t child = forkGame(app.config, [&](DBConnection& db, engine::core::RunLoop& loop,
                                                     bool opened) {
            (void)!write(toParent[1], opened ? "o" : "x", 1);
            char go = 0;
            if (read(toChild[0], &go, 1) != 1) _exit(4);
            bool written = false;
            db.exec("UPDATE settings SET premium_currency = 42",
                    [&](std::optional<int64_t> id) { written = id.has_value(); });
            loop.drain();
            (void)!write(toParent[1], written ? "w" : "x", 1);
        });
        ASSERT_GE(child, 0);
        char got = 0;
        ASSERT_EQ(read(toParent[0], &got, 1), 1);
        EXPECT_EQ(got, 'o');

        auto refused = app.open();
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.message.find("is in use by another running game"), std::string::npos)
            << refused.message;
        EXPECT_NE(refused.advice.find("close the other game"), std::string::npos) << refused.advice;

        ASSERT_EQ(write(toChild[1], "g", 1), 1);
        ASSERT_EQ(read(toParent[0], &got, 1), 1);
        EXPECT_EQ(got, 'w');
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);

        app.db = std::make_unique<DBConnection>(app.loop, app.config);
        ASSERT_TRUE(app.open().ok);
        EXPECT_EQ(settingValue(app, "SELECT premium_currency FROM settings"), 42);
    }
}

// The pages the open's check decrypted stay for the models' first load, then the cache shrinks back;
// a fresh copy of the shipped file is put into the log's mode before that check, which still refuses
// a damaged copy.
TEST(DBConnection, TheOpenKeepsItsPagesForTheFirstLoad) {
    TestApp app;
    createSizedDatabase(app.shippedPath());
    ASSERT_TRUE(app.open().ok);
    const int64_t pages = static_cast<int64_t>(std::filesystem::file_size(app.workingPath()) / 1024);
    EXPECT_GE(settingValue(app, "PRAGMA cache_size"), pages);
    std::optional<Rows> mode;
    app.db->query("PRAGMA journal_mode", [&](std::optional<Rows> r) { mode = std::move(r); });
    app.drain();
    ASSERT_TRUE(mode && !mode->empty());
    EXPECT_EQ((*mode)[0].begin()->get<std::string>(), "wal");
    app.db->endStartupCache();
    EXPECT_EQ(settingValue(app, "PRAGMA cache_size"), -2000);

    TestApp damaged;
    damagePage(damaged.shippedPath(), [](size_t pages) { return pages / 2; });
    auto r = damaged.open();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("damaged"), std::string::npos) << r.message;
}
