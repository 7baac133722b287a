// The update validator: SQLite judges every statement under the authorizer; hostile statements and
// hostile file targets are refused, ordinary content changes pass, and a failure while running rolls
// everything back.
#include <gtest/gtest.h>

#include "support/TestDatabase.h"
#include "velna/net/UpdateValidator.h"

using namespace velna;
using namespace velna::testing;

namespace {

// Gives a test its own database file and one open connection to it. The values it seeds are the
// baseline the tests compare with afterwards: version 6, premium_currency 5 and a single node with
// id 1 and payload '{}'.
struct ValidatorDb {
    ValidatorDb() {
        // The file is created before openDirect() opens it. path() can be used here because dir, a
        // member, is built before the constructor body runs.
        createDatabase(path(), 6, {{"premium_currency", 5}},
                       {"INSERT INTO nodes (id, type, payload, status) VALUES (1, 'start', '{}', 'open')"});
        con = openDirect(path());
    }
    std::filesystem::path path() const { return dir.path() / "db.sqlite"; }
    // Takes the first value of the first row, so the query has to select a number. With no rows,
    // at(0) throws and the test fails instead of reading a zero.
    int64_t count(const std::string& sql) { return con->execute(sql).rows.at(0).begin()->get<int64_t>(); }
    // Members are destroyed in reverse order, so con goes before dir: the connection is closed
    // while the folder object of its file still exists. Keep this order.
    TempDir dir;
    std::unique_ptr<platform::sql::SqlConnection> con;
};

}  // namespace

TEST(UpdateValidator, RefusesHostileStatements) {
    ValidatorDb db;
    const char* hostile[] = {
        // More than one statement.
        "INSERT INTO texts (identifier, language, text) VALUES ('a', 'de', 'b'); DROP TABLE nodes",
        "UPDATE texts SET text = 'x'; UPDATE settings SET premium_currency = 999",
        "DELETE FROM texts;\n-- fine so far\nDELETE FROM nodes",
        // Schema changes and everything that is no row change.
        "DROP TABLE nodes",
        "ALTER TABLE nodes ADD COLUMN evil TEXT",
        "CREATE TABLE evil (a)",
        "CREATE TRIGGER evil AFTER INSERT ON texts BEGIN UPDATE settings SET premium_currency = 999; END",
        "CREATE INDEX evil ON nodes (status)",
        "PRAGMA writable_schema = 1",
        "PRAGMA key = 'other'",
        "ATTACH DATABASE '/tmp/velna-evil.db' AS evil",
        "DETACH DATABASE main",
        "BEGIN",
        "VACUUM",
        "",
        "   -- only a comment",
        // Rows of tables that are no content tables, read or written.
        "UPDATE settings SET premium_currency = 999",
        "INSERT INTO settings (id) VALUES (2)",
        "DELETE FROM settings",
        "DELETE FROM logs",
        "UPDATE nodes SET payload = (SELECT app_id FROM settings)",
        "INSERT INTO texts (text) SELECT db_key FROM sqlite_master",
        "DELETE FROM sqlite_sequence",
        // Reads with side effects and functions that reach files.
        "SELECT 1",
        "SELECT load_extension('/tmp/evil.so')",
        "SELECT sqlcipher_export('evil')",
        "INSERT INTO texts (text) VALUES (load_extension('/tmp/evil.so'))",
        "UPDATE texts SET text = sqlcipher_export('main') WHERE id = 1",
        "INSERT INTO texts (text) SELECT fts3_tokenizer('simple')",
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) INSERT INTO texts (text) SELECT x "
        "FROM c",
        // Not SQL at all.
        "INSERT INTO",
        // Statements that only describe a write, or return rows.
        "EXPLAIN UPDATE settings SET premium_currency = 999",
        "EXPLAIN INSERT INTO texts (text) VALUES ('x')",
        " /* first */ explain query plan DELETE FROM texts",
        "-- a comment\nExplain DELETE FROM texts",
    };
    // The list becomes std::string because a C string ends at its first NUL. The two statements
    // added below carry a NUL inside and need an explicit length: 37 characters, the NUL and 18
    // more give 56.
    std::vector<std::string> statements(std::begin(hostile), std::end(hostile));
    // SQLite stops reading at a NUL; the rest would run unjudged.
    statements.push_back(std::string("INSERT INTO texts (text) VALUES ('x')\0; DROP TABLE nodes", 56));
    // Here the NUL comes first, so a reader that stops at it sees an empty statement while 42
    // characters of SQL follow.
    statements.push_back(std::string("\0UPDATE settings SET premium_currency = 999", 43));
    for (const auto& sql : statements) {
        // Every statement is checked in a batch of its own; in a shared batch one refusal would
        // hide that another statement was let through.
        auto verdict = UpdateValidator::check(*db.con, {sql});
        EXPECT_FALSE(verdict.ok) << sql;
    }
    // Nothing was run by the checks.
    EXPECT_EQ(db.count("SELECT premium_currency FROM settings"), 5);
    // The table, trigger and index in the list above are all named evil, so one query over the
    // schema covers them.
    EXPECT_EQ(db.count("SELECT count(*) FROM sqlite_master WHERE name = 'evil'"), 0);
    EXPECT_EQ(db.count("SELECT count(*) FROM nodes"), 1);
}

// The counterpart of the refusals: a validator that refused everything would pass the test above
// but fail here.
TEST(UpdateValidator, AllowsRowChangesOfEveryContentTable) {
    ValidatorDb db;
    // Besides plain row changes these cover the forms that resemble refused ones: a closing
    // semicolon or a trailing comment with no second statement after it, a subquery that reads
    // another content table, and built-in functions such as replace(), datetime() and upper().
    const char* fine[] = {
        "INSERT INTO nodes (id, chapter_id, type, payload, status, modified) VALUES (10, 2, 'text', '{\"children\":[]}', 'closed', '2026-02-01 10:00:00')",
        "INSERT OR REPLACE INTO texts (id, identifier, language, text) VALUES (5, 'k', 'de', 'It''s fine');",
        "REPLACE INTO variables (id, type, name, value) VALUES (3, 'int', 'trust', '0')",
        "UPDATE nodes SET payload = replace(payload, 'a', 'b'), modified = datetime('2026-02-01') WHERE id = 1",
        "DELETE FROM nodes_parents WHERE node_id IN (SELECT id FROM nodes WHERE status = 'closed')",
        "INSERT INTO chat_types (name, payload) VALUES ('two', '{}')",
        "INSERT INTO achievements (title_id, velna_points) VALUES (1, 5)",
        "INSERT INTO rewards (kind, points_needed) VALUES ('img', 5)",
        "INSERT INTO phonecalls (filename, text_id) VALUES ('call1', 'c1') -- a trailing comment",
        "UPDATE ads SET title_de = upper(title_de)",
    };
    for (const char* sql : fine) {
        auto verdict = UpdateValidator::check(*db.con, {sql});
        EXPECT_TRUE(verdict.ok) << sql << ": " << verdict.reason;
    }
}

// The statement names texts alone, yet running it would also fire the trigger and change settings.
// SQLite compiles trigger bodies into the statement and asks the authorizer about their actions
// too, so the verdict covers them.
TEST(UpdateValidator, JudgesTheTriggersAContentTableAlreadyHas) {
    ValidatorDb db;
    // The trigger is created directly on the connection, not through the validator, which refuses
    // CREATE TRIGGER.
    ASSERT_TRUE(db.con->execute("CREATE TRIGGER leak AFTER INSERT ON texts BEGIN "
                                "UPDATE settings SET premium_currency = 999; END").ok);
    auto verdict = UpdateValidator::check(*db.con, {"INSERT INTO texts (text) VALUES ('x')"});
    EXPECT_FALSE(verdict.ok);
}

TEST(UpdateValidator, RunsAllOrNothing) {
    ValidatorDb db;
    // The second statement passes the check but fails while running: the first is rolled back, and so
    // is the trusted version write.
    auto result = UpdateValidator::checkAndRun(
        *db.con, {"INSERT INTO texts (id, text) VALUES (77, 'new')", "INSERT INTO nodes (id) VALUES (1)"},
        {{"UPDATE settings SET version = ?", {7}}});
    EXPECT_FALSE(result.committed);
    // Not committed and not refused together mean that the check passed and the run failed.
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(db.count("SELECT count(*) FROM texts WHERE id = 77"), 0);
    EXPECT_EQ(db.count("SELECT version FROM settings"), 6);

    // The refused statement stands second, so this shows that the whole list is judged before the
    // first insert runs.
    result = UpdateValidator::checkAndRun(*db.con, {"INSERT INTO texts (id, text) VALUES (77, 'new')", "DROP TABLE texts"},
                                          {{"UPDATE settings SET version = ?", {7}}});
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(db.count("SELECT count(*) FROM texts WHERE id = 77"), 0) << "a refusal runs nothing";

    // The same insert with id 77 now succeeds, which also shows that neither earlier call left its
    // row behind.
    result = UpdateValidator::checkAndRun(*db.con, {"INSERT INTO texts (id, text) VALUES (77, 'new')"},
                                          {{"UPDATE settings SET version = ?", {7}}});
    EXPECT_TRUE(result.committed) << result.reason;
    EXPECT_EQ(db.count("SELECT count(*) FROM texts WHERE id = 77"), 1);
    EXPECT_EQ(db.count("SELECT version FROM settings"), 7);
    // The connection is left without the authorizer for the game's own statements.
    EXPECT_TRUE(db.con->execute("UPDATE settings SET premium_currency = 6").ok);
}

// Both cases pass the authorizer's rules and are stopped by a limit while they run, so what they
// had done must be undone, the version write included.
TEST(UpdateValidator, BoundsTheRunTimeAndTheGrowthOfTheDatabase) {
    struct Case {
        const char* name;
        std::string statement;
        UpdateValidator::RunLimits limits;
        const char* reason;
    };
    // Each of the two changes one limit and leaves the other at its default, so the expected
    // reason can come from one limit alone.
    UpdateValidator::RunLimits quick, small;
    quick.statementBudgetMs = 50;
    small.maxGrowthBytes = 32 * 1024;
    // With the 80 rows inserted below, the five-way join has 80^5, about 3.3 billion,
    // combinations, far more than 50 ms allows. The other case stores 200,000 characters against a
    // growth limit of 32,768 bytes.
    const Case cases[] = {
        {"slow",
         "UPDATE nodes SET payload = (SELECT count(*) FROM texts a, texts b, texts c, texts d, texts e)",
         quick, "ran longer than 50 ms"},
        {"grows", "INSERT INTO texts (identifier, text) VALUES ('big', '" + std::string(200'000, 'x') + "')",
         small, "grows the database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValidatorDb db;
        for (int i = 0; i < 80; ++i)
            ASSERT_TRUE(
                db.con->execute("INSERT INTO texts (identifier, text) VALUES (?, 'x')", {std::to_string(i)})
                    .ok);
        auto result = UpdateValidator::checkAndRun(*db.con, {c.statement},
                                                   {{"UPDATE settings SET version = ?", {7}}}, c.limits);
        EXPECT_FALSE(result.committed);
        // Going over a limit counts as refused, unlike the constraint failure in RunsAllOrNothing.
        EXPECT_TRUE(result.refused);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        EXPECT_EQ(db.count("SELECT version FROM settings"), 6);
        EXPECT_EQ(db.count("SELECT count(*) FROM texts WHERE identifier = 'big'"), 0);
        // The slow statement would have replaced this payload with a count; finding '{}' shows
        // that the update left no trace.
        EXPECT_EQ(db.count("SELECT count(*) FROM nodes WHERE payload = '{}'"), 1);
        // The connection is as it was for the game's own work: no handler, no page limit.
        EXPECT_TRUE(db.con
                        ->execute("INSERT INTO texts (identifier, text) VALUES ('own', ?)",
                                  {std::string(200'000, 'y')})
                        .ok);
        // The 80 rows and the one just added make 81, so the join counts 81^3 = 531,441
        // combinations. It has to finish although a statement budget was in force before.
        EXPECT_EQ(db.count("SELECT count(*) FROM texts a, texts b, texts c"), 81 * 81 * 81);
    }
}

// Targets are taken relative to assets/ in the storage folder. The links made here test where a
// path really leads, beyond how it is spelled.
TEST(UpdateValidator, RefusesTargetsOutsideAssets) {
    TempDir storage;
    TempDir outside;
    std::filesystem::create_directories(storage.path() / "assets" / "files");
    std::filesystem::create_directories(storage.path() / "assets" / "inner");
    std::filesystem::create_symlink(outside.path(), storage.path() / "assets" / "files" / "escape");
    // This link stays inside assets/, so files/stay/x.png is allowed below: links are judged by
    // their destination, not refused as such.
    std::filesystem::create_symlink(storage.path() / "assets" / "inner", storage.path() / "assets" / "files" / "stay");
    // The link's destination is never created. An existence test that follows links would report
    // nothing there, yet writing through the link would create a file outside.
    std::filesystem::create_symlink(outside.path() / "f.png", storage.path() / "assets" / "files" / "f.png");

    // For example, files/../../x climbs from assets/files to the storage folder itself. Upper case
    // does not get a database name through, as VELNADB.DB-WAL shows, while the folder name must
    // match exactly: Files/ is refused.
    const char* refused[] = {
        // Out of assets/.
        "../x",
        "/etc/x",
        "files/../../x",
        "files/../../../etc/passwd",
        "",
        ".",
        "..",
        "files/./x",
        "files/escape/x.png",
        "files/escape",
        "files/f.png",
        // The database folder, the database and SQLite's side files wherever they are.
        "db/VelnaDB.db-journal",
        "db/VelnaDB.db",
        "db/VelnaDB.db-wal",
        "db/VelnaDB.db-shm",
        "files/db/x.png",
        "files/VelnaDB.db",
        "files/x.png-journal",
        "sounds/VELNADB.DB-WAL",
        "files/x.sqlite",
        // Folders and kinds content does not load.
        "x",
        "x.png",
        "images/x.png",
        "Files/x.png",
        "files/run.sh",
        "files/x",
        "files/x.png.exe",
        "files/",
        // Backslashes and control characters.
        "files\\..\\..\\x.png",
        "files/a\\b.png",
        "files/a\nb.png",
        "files/a\tb.png",
        "files/a\x7f.png",
        "files/a\x01.png",
    };
    for (const char* t : refused) EXPECT_FALSE(UpdateValidator::isSafeTarget(storage.path(), t)) << t;
    // None of these files exist, and most of their folders do not either, so a target need not be
    // present to be allowed. The ending may be in upper case, as in p.JPG.
    const char* allowed[] = {"files/new.png",
                             "sounds/deep/er/x.mp3",
                             "files/stay/x.png",
                             "graphics/content/pictures/p.JPG",
                             "animations/a/a.json",
                             "fonts/bitmap/f.fnt",
                             "sounds/anrufe/call_de.mp3"};
    for (const char* t : allowed) EXPECT_TRUE(UpdateValidator::isSafeTarget(storage.path(), t)) << t;
}
