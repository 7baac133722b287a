// The content updater end to end against the reference server on loopback: update lists and
// descriptions published in its data folder, files written under the storage folder's "assets/",
// statements run in the player's database, and what the updater asks of the story afterwards.
#include <gtest/gtest.h>

#include <future>

#include "GameServer.h"
#include "NetFixture.h"
#include "UpdateFixture.h"
#include "platform/crypto/Crypto.h"
#include "platform/fs/Paths.h"
#include "velna/net/UpdateSignature.h"
#include "velna/net/UpdateUtil.h"

using namespace velna;
using namespace velna::testing;

namespace {

// Stands both in a description's datetime and in the modified column of the rows it inserts.
// FakeStory::syncNodes compares the two for equality, so they have to match to the character.
const char* kStamp = "2026-02-01 10:00:00";

// A start node leading to the chapter end that closes the story so far. A player who waits at the
// end holds that chapter end "open"; one with the start still "open" is in the middle of the story.
std::vector<std::string> storyNodes(const std::string& startStatus, const std::string& endStatus) {
    // Node 2 has no children: this is the empty link an update fills, turning [] into [10] when it
    // names last_id 2 and connected_id 10.
    return {
        "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start) VALUES "
        "(1, 1, 'start', '{\"children\":[2]}', '" +
            startStatus + "', 1, 0)",
        "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start) VALUES "
        "(2, 1, 'chapterend', '{\"children\":[]}', '" +
            endStatus + "', 2, 0)",
    };
}

// Describes an update that adds one text node and joins it to lastId. The node is inserted as
// closed, so a test that later finds it open knows that the updater opened it. newChapter(12, 10,
// 20) adds node 20 with text t20 and asks for the link from node 10 to 20.
nlohmann::json newChapter(double version, int64_t lastId = 2, int64_t firstNode = 10,
                          const std::string& stamp = kStamp) {
    // The id also names the text, so two chapters in one database do not collide as long as their
    // firstNode differs: t10 beside t20.
    std::string id = std::to_string(firstNode);
    return {
        {"app_version", version},
        {"datetime", stamp},
        {"files",
         {{{"path", "a.png"}, {"target", "files/a.png"}}, {{"path", "b.mp3"}, {"target", "sounds/b.mp3"}}}},
        {"database",
         {"INSERT INTO nodes (id, chapter_id, type, payload, status, modified) VALUES (" + id +
              ", 2, 'text', '{\"text_id\":\"t" + id + "\",\"children\":[]}', 'closed', '" + stamp + "')",
          "INSERT INTO texts (identifier, language, text, modified) VALUES ('t" + id +
              "', 'de', 'Da bin ich', '" + stamp + "')"}},
        {"new_content", true},
        {"last_id", lastId},
        {"connected_id", firstNode},
        {"start_id", firstNode},
    };
}

// The keys are the "path" values of newChapter, the names inside the update folder; where a file
// ends up is decided by "target" in the description.
const std::map<std::string, std::string> kFiles = {{"a.png", "PNG-new"}, {"b.mp3", "MP3"}};

// A running server, a signing publisher and a game with the two-node story, wired together. The
// tests below count on the game starting at version 6, so an update has to be listed at 7 or above
// to be applied. By default both nodes are finished, which leaves the story Resting.
struct UpdateRig {
    explicit UpdateRig(const std::string& endStatus = "finished", const std::string& startStatus = "finished")
        : server(serverData.path()),
          net(nlohmann::json{{"language", "de"}}, storyNodes(startStatus, endStatus)) {
        // The base address is asked for after the start, further down; a server that does not
        // start ends the test by an exception.
        if (auto e = server.start()) throw std::runtime_error(*e);
        publisher.dataDir = serverData.path();
        // A key pair of this run: the publisher signs with it, the game holds its public half.
        key = *platform::crypto::generateEd25519();
        publisher.keyPem = key.privatePem;
        net.setServer(server.baseUrl());
        // Cases that change a setting after the rig is built expect the next check to follow it,
        // so the updater must not rely on values taken at its construction.
        setSetting("update_public_key", UpdateSignature::encodePublicKey(key.publicKey));
        story = std::make_unique<FakeStory>(net.ctx());
        updater = std::make_unique<UpdateUtil>(net.ctx(), *story);
    }
    // Starts a check and runs the loop until it is idle, so the assertions that follow see the end
    // of the downloads, the statements and the hand-over. The timer for the next check does not
    // fire here; advance() does that.
    void check() {
        updater->fetchUpdateFile();
        net.app.drain();
    }
    // Settings are replaced as a whole, so the current ones are copied first to keep the other
    // values.
    void setSetting(const std::string& name, const nlohmann::json& value) {
        auto settings = net.app.config.settings();
        settings[name] = value;
        net.app.config.setSettings(settings);
    }
    std::filesystem::path storage(const std::string& rel) const { return net.app.config.storageDir / rel; }
    // Reads through a connection of its own, opened at first use, and so sees what has reached the
    // database rather than what the app holds in memory. Without a matching row it gives null;
    // indexing that gives null again, so a comparison fails instead of throwing.
    nlohmann::json row(const std::string& sql) {
        if (!direct) direct = openDirect(net.app.workingPath());
        auto r = direct->execute(sql);
        return r.rows.empty() ? nlohmann::json() : r.rows[0];
    }

    // The order of the members matters. The server is built on the folder above it, and the
    // updater and the story refer to the app, so they stand below it and are destroyed before it.
    TempDir serverData;
    server::GameServer server;
    platform::crypto::Ed25519KeyPair key;
    UpdatePublisher publisher;
    NetApp net;
    std::unique_ptr<FakeStory> story;
    std::unique_ptr<UpdateUtil> updater;
    std::unique_ptr<platform::sql::SqlConnection> direct;
};

}  // namespace

// The game is at version 6, so entries at 5 and at 6 itself both count as old: nothing is
// downloaded and nothing synced.
TEST(UpdateUtil, NothingNewOnlySetsTheTimerAndTheTimerChecksAgain) {
    UpdateRig rig;
    rig.publisher.publish("old5", 5, newChapter(5), kFiles);
    rig.publisher.publish("old6", 6, newChapter(6), kFiles);
    rig.check();
    EXPECT_EQ(rig.updater->currentVersion(), 6);
    EXPECT_TRUE(rig.updater->timerPending());
    EXPECT_TRUE(rig.updater->writtenFiles().empty());
    EXPECT_TRUE(rig.story->syncedStamps.empty());
    EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/files/a.png")));
    rig.check();  // a check started by hand replaces the pending timer
    EXPECT_EQ(rig.net.app.loop.timerCount(), 1u);

    // Published after both checks by hand, so the timer alone can find it.
    rig.publisher.publish("new7", 7, newChapter(7), kFiles);
    // Tests both sides of the interval: one unit short of it nothing has been checked, and the one
    // unit more brings version 7.
    rig.net.app.advance(UpdateUtil::UPDATE_INTERVALL - 1);
    EXPECT_EQ(rig.updater->currentVersion(), 6);
    rig.net.app.advance(1);
    EXPECT_EQ(rig.updater->currentVersion(), 7) << rig.updater->lastProblem();
}

TEST(UpdateUtil, AppliesTwoUpdatesInListOrderWithOneReload) {
    UpdateRig rig;
    rig.publisher.publish("u7", 7, newChapter(7), kFiles);
    // Has no last_id, connected_id or start_id, so this update asks for no link; it brings one
    // file and one statement.
    nlohmann::json second = {
        {"app_version", 8},
        {"datetime", "2026-03-01 00:00:00"},
        {"files", {{{"path", "c.png"}, {"target", "files/c.png"}}}},
        // Needs the node of the first update.
        {"database", {"UPDATE nodes SET payload = '{\"children\":[]}', modified = '2026-03-01 00:00:00' WHERE id = 10"}},
    };
    // Only this second entry asks for a restart, yet the whole check ends in a single reload after
    // both updates are in.
    rig.publisher.publish("u8", 8, second, {{"c.png", "C"}}, /*restart=*/true);
    rig.check();

    EXPECT_EQ(rig.updater->currentVersion(), 8) << rig.updater->lastProblem();
    EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 8);
    EXPECT_EQ(rig.net.settings->getInt("version"), 8);
    // The later stamp proves the order: had the second update run first, its UPDATE would have
    // found no node 10 and the row would still carry kStamp.
    EXPECT_EQ(rig.row("SELECT modified FROM nodes WHERE id = 10")["modified"], "2026-03-01 00:00:00");
    EXPECT_EQ(rig.row("SELECT text FROM texts WHERE identifier = 't10'")["text"], "Da bin ich");
    // Files from the end of each list towards its start.
    EXPECT_EQ(rig.updater->writtenFiles(),
              (std::vector<std::string>{"assets/sounds/b.mp3", "assets/files/a.png", "assets/files/c.png"}));
    EXPECT_EQ(*platform::fs::readFile(rig.storage("assets/files/a.png")), "PNG-new");
    EXPECT_EQ(rig.story->reloads, 1);
    EXPECT_EQ(rig.story->syncedStamps, (std::vector<std::string>{kStamp, "2026-03-01 00:00:00"}))
        << "each update's rows reach the story before the next; the reload replaces the final sync";
    EXPECT_EQ(rig.updater->syncTimestamp(), kStamp) << "the first description's time stamp is kept";
}

// Both nodes are finished, so storyPlace gives Resting. No player will walk from node 2 into the
// new part, so besides making the link the updater has to open start_id, node 10, itself.
TEST(UpdateUtil, WithNothingOpenTheStoryContinuesAtStartId) {
    UpdateRig rig("finished");
    rig.publisher.publish("u7", 7, newChapter(7), kFiles);
    rig.check();

    EXPECT_EQ(rig.row("SELECT payload FROM nodes WHERE id = 2")["payload"], "{\"children\":[10]}");
    EXPECT_EQ(rig.row("SELECT status FROM nodes WHERE id = 10")["status"], "open");
    EXPECT_TRUE(rig.updater->triggerFlag());
    EXPECT_EQ(rig.story->syncedStamps, (std::vector<std::string>{kStamp, kStamp}))
        << "after the update, and at the end";
    EXPECT_EQ(rig.story->nodes.count(10), 1u) << "the sync merged the new node";
    EXPECT_EQ(rig.story->textReloads, 1);
    ASSERT_EQ(rig.story->loadedFiles.size(), 1u);
    // The loader gets the files that were really put in place, in the order they were written.
    EXPECT_EQ(rig.story->loadedFiles[0], rig.updater->writtenFiles());
    EXPECT_EQ(rig.story->handedOver, (std::vector<std::vector<int64_t>>{{10}}));
    EXPECT_EQ(rig.story->reloads, 0);
    EXPECT_TRUE(rig.updater->timerPending());

    // A later check of the same updater that finds nothing new runs the after-applying steps again.
    rig.check();
    // One more sync, not two: the first check synced once after the update and once at the end,
    // while a check without an update makes just the closing one.
    EXPECT_EQ(rig.story->syncedStamps.size(), 3u);
    EXPECT_EQ(rig.story->handedOver.size(), 2u);
    EXPECT_EQ(rig.updater->currentVersion(), 7);
}

// An open chapter end and nothing else open gives AtEnd, the case between Resting and Running: the
// story is handed on, but start_id stays closed.
TEST(UpdateUtil, PlayerWaitingAtAnOpenChapterEndContinuesThroughIt) {
    // The chapter end that closed the story stays "open" while the player waits there. The update
    // joins the new part to it and hands it over again: passing it now leads into the new part.
    UpdateRig rig(/*endStatus=*/"open");
    rig.publisher.publish("u7", 7, newChapter(7), kFiles);
    rig.check();
    EXPECT_EQ(rig.row("SELECT payload FROM nodes WHERE id = 2")["payload"], "{\"children\":[10]}");
    // The link also stamps the changed row with the update's datetime, so a sync by that stamp
    // brings in node 2 as well.
    EXPECT_EQ(rig.row("SELECT modified FROM nodes WHERE id = 2")["modified"], kStamp);
    EXPECT_EQ(rig.story->nodes[2].payload["children"], nlohmann::json::array({10}));
    EXPECT_EQ(rig.row("SELECT status FROM nodes WHERE id = 10")["status"], "closed")
        << "reached by passing the end";
    EXPECT_TRUE(rig.updater->triggerFlag());
    // Node 2 is the one open node in the database, so the hand-over finds it and not the new node
    // 10.
    EXPECT_EQ(rig.story->handedOver, (std::vector<std::vector<int64_t>>{{2}}));
}

// The open start node gives Running. The player will reach node 10 by way of node 2, so the link
// is enough; opening node 10 or handing the story on would run the new part beside the current
// one.
TEST(UpdateUtil, PlayerWithAnOpenNodeOnlyGetsTheLink) {
    UpdateRig rig(/*endStatus=*/"closed", /*startStatus=*/"open");
    rig.publisher.publish("u7", 7, newChapter(7), kFiles);
    rig.check();
    EXPECT_EQ(rig.row("SELECT payload FROM nodes WHERE id = 2")["payload"], "{\"children\":[10]}");
    EXPECT_EQ(rig.row("SELECT status FROM nodes WHERE id = 10")["status"], "closed");
    EXPECT_FALSE(rig.updater->triggerFlag());
    EXPECT_TRUE(rig.story->handedOver.empty());
    EXPECT_EQ(rig.story->linked, (std::vector<int64_t>{2}));
}

TEST(UpdateUtil, ChainedUpdatesInOneCheckKeepTheirLinks) {
    // Update 7 adds node 10 after the end; update 12 continues from node 10, which exists only
    // because update 7 ran moments before in the same check.
    const char* second = "2026-03-01 00:00:00";
    struct Case {
        const char* endStatus;
        const char* statusOf10;           // after both updates
        std::vector<int64_t> handedOver;  // open nodes read when the story is handed on
    };
    // In the first case update 7 opens node 10, so when update 12 comes the story is Running and
    // node 20 stays closed. In the second the chapter end stays open throughout, so neither update
    // opens a node.
    const Case cases[] = {
        {"finished", "open", {10}},  // nothing open: update 7 opens its first node, update 12 only links
        {"open", "closed", {2}},     // waiting at the chapter end: the resumption passes it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endStatus);
        UpdateRig rig(c.endStatus);
        rig.publisher.publish("u7", 7, newChapter(7), kFiles);
        // Takes a stamp of its own, so that the rows of this update can be synced apart from those
        // of update 7.
        rig.publisher.publish("u12", 12, newChapter(12, /*lastId=*/10, /*firstNode=*/20, second), kFiles);
        rig.check();
        EXPECT_EQ(rig.updater->currentVersion(), 12) << rig.updater->lastProblem();
        EXPECT_EQ(rig.row("SELECT payload FROM nodes WHERE id = 2")["payload"], "{\"children\":[10]}");
        // Node 10 was inserted with text_id before children. Writing the link parses the payload
        // and dumps it again, and nlohmann::json sorts object keys, hence the other order here.
        EXPECT_EQ(rig.row("SELECT payload FROM nodes WHERE id = 10")["payload"],
                  "{\"children\":[20],\"text_id\":\"t10\"}");
        EXPECT_EQ(rig.story->nodes[10].payload["children"], nlohmann::json::array({20}))
            << "the model holds the link";
        EXPECT_EQ(rig.story->nodes.count(20), 1u);
        EXPECT_EQ(rig.row("SELECT status FROM nodes WHERE id = 10")["status"], c.statusOf10);
        EXPECT_EQ(rig.row("SELECT status FROM nodes WHERE id = 20")["status"], "closed");
        // FakeStory records a link only for a node it knows, so the 10 shows that update 7's rows
        // were synced before update 12 was linked.
        EXPECT_EQ(rig.story->linked, (std::vector<int64_t>{2, 10}));
        // One list for two updates: the story is handed on once, at the end of the check.
        EXPECT_EQ(rig.story->handedOver, (std::vector<std::vector<int64_t>>{c.handedOver}));
    }
}

TEST(UpdateUtil, AnUpdateWhoseLinkCannotBeMadeIsRefusedWhole) {
    // Update 7 is applied; update 12 names a node no story holds. Applied without its link, its new
    // part could never be reached and its version would keep it from being tried again.
    UpdateRig rig;
    rig.publisher.publish("u7", 7, newChapter(7), kFiles);
    rig.publisher.publish("u12", 12, newChapter(12, /*lastId=*/999, /*firstNode=*/20, "2026-03-01 00:00:00"),
                          kFiles);
    rig.check();
    // Refusal works per update: version 7 stays applied although the next entry of the same check
    // fails.
    EXPECT_EQ(rig.updater->currentVersion(), 7);
    EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 7);
    EXPECT_EQ(rig.row("SELECT count(*) AS n FROM nodes WHERE id = 20")["n"], 0)
        << "none of its statements ran";
    EXPECT_EQ(rig.row("SELECT count(*) AS n FROM texts WHERE identifier = 't20'")["n"], 0);
    EXPECT_NE(rig.updater->lastProblem().find("999"), std::string::npos) << rig.updater->lastProblem();
    EXPECT_FALSE(rig.updater->timerPending()) << "ends like a failed transaction; the next start tries again";
}

// A file already at its target wins even though the update brings other content, and it is left
// out of writtenFiles, so that list names what this updater wrote and not what the description
// asked for.
TEST(UpdateUtil, AnExistingTargetIsNotReplaced) {
    UpdateRig rig;
    ASSERT_TRUE(platform::fs::writeFileAtomic(rig.storage("assets/files/a.png"), "PNG-old").ok);
    rig.publisher.publish("u7", 7, newChapter(7), kFiles);
    rig.check();
    EXPECT_EQ(*platform::fs::readFile(rig.storage("assets/files/a.png")), "PNG-old");
    EXPECT_EQ(rig.updater->writtenFiles(), (std::vector<std::string>{"assets/sounds/b.mp3"}));
}

// Unlike a failed download or a refused statement, a description that cannot be parsed does not
// stop the list: update 8 is still applied, with its link and its opened node.
TEST(UpdateUtil, AnUnreadableDescriptionIsSkipped) {
    UpdateRig rig;
    rig.publisher.publishRaw("u7", 7, "{ this is no JSON");
    rig.publisher.publish("u8", 8, newChapter(8), kFiles);
    rig.check();
    EXPECT_EQ(rig.updater->currentVersion(), 8);
    EXPECT_EQ(rig.row("SELECT status FROM nodes WHERE id = 10")["status"], "open");
}

TEST(UpdateUtil, AFailedDownloadEndsTheCheckAndKeepsTheFetchedFilesAside) {
    UpdateRig rig;
    auto d = newChapter(7);
    nlohmann::json missing = {{"path", "missing.png"}, {"target", "files/missing.png"}};
    // Files are fetched from the end of the list, so the missing one goes to the front to be asked
    // for last. By then b.mp3 and a.png have been fetched, which the second half of the test
    // needs.
    d["files"].insert(d["files"].begin(), missing);
    rig.publisher.publish("u7", 7, d, kFiles);
    // Signed with the file that is published only later.
    auto late = rig.serverData.path() / "updates/prod/u7/missing.png";
    platform::fs::writeFileAtomic(late, "late");
    // Replaces the signature made by publish, which left missing.png out because the file was not
    // on disk at that point.
    rig.publisher.sign("u7", "update.json", {"missing.png", "a.png", "b.mp3"});
    std::filesystem::remove(late);
    rig.check();
    EXPECT_EQ(rig.updater->currentVersion(), 6);
    EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 6);
    // A failed download may succeed later, so the next check stays scheduled; refused statements
    // leave no timer.
    EXPECT_TRUE(rig.updater->timerPending());
    EXPECT_FALSE(rig.updater->lastProblem().empty());
    EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/sounds/b.mp3")))
        << "nothing is put in place before the whole update has passed";
    EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/files/missing.png")));

    // Published later, the file arrives with the next check; the files fetched before are kept aside
    // and not fetched again (the server's copy of one of them changes meanwhile: fetched again, it
    // would fail its signed hash).
    platform::fs::writeFileAtomic(late, "late");
    platform::fs::writeFileAtomic(rig.serverData.path() / "updates/prod/u7/b.mp3", "changed");
    // The timer left by the failed check starts this one, and the same update is taken up again.
    rig.net.app.advance(UpdateUtil::UPDATE_INTERVALL);
    EXPECT_EQ(rig.updater->currentVersion(), 7) << rig.updater->lastProblem();
    EXPECT_EQ(rig.updater->writtenFiles(),
              (std::vector<std::string>{"assets/sounds/b.mp3", "assets/files/a.png", "assets/files/missing.png"}));
}

TEST(UpdateUtil, RefusesHostileUpdatesWithoutTouchingThePlayersData) {
    struct Case {
        const char* name;
        std::string statement;  // replaces the update's statements when set
        std::string target;     // replaces the first file's target when set
        bool timerAfter;        // refused statements end like a failed transaction: no timer
    };
    // A case sets either a statement or a target, and the other stays empty. The NUL case gives
    // its length because a plain literal would end at the NUL: 37 characters of INSERT, the NUL
    // and 44 characters behind it make 82. The INSERT that fails while running reuses id 1, which
    // the start node holds.
    const Case cases[] = {
        {"two statements",
         "INSERT INTO texts (text) VALUES ('x'); UPDATE settings SET premium_currency = 999", "", false},
        {"settings write", "UPDATE settings SET premium_currency = 999", "", false},
        {"drop", "DROP TABLE nodes", "", false},
        {"trigger",
         "CREATE TRIGGER t AFTER INSERT ON texts BEGIN UPDATE settings SET premium_currency = 999; END", "",
         false},
        {"attach", "ATTACH DATABASE 'evil.db' AS evil", "", false},
        {"pragma", "PRAGMA writable_schema = 1", "", false},
        {"statement that fails while running", "INSERT INTO nodes (id, type) VALUES (1, 'text')", "", false},
        {"explain", "EXPLAIN UPDATE settings SET premium_currency = 999", "", false},
        {"nul",
         std::string("INSERT INTO texts (text) VALUES ('x')\0; UPDATE settings SET premium_currency = 999",
                     82),
         "", false},
        {"database journal", "", "db/VelnaDB.db-journal", true},
        {"database itself", "", "db/VelnaDB.db", true},
        {"write-ahead log in an asset folder", "", "files/VelnaDB.db-wal", true},
        {"no asset folder", "", "x.png", true},
        {"no asset kind", "", "files/run.sh", true},
        {"backslash", "", "files\\..\\..\\x.png", true},
        {"control character", "", "files/a\nb.png", true},
        {"parent folder", "", "../x.png", true},
        {"absolute", "", "/tmp/velna-evil-target.png", true},
        {"link out of assets", "", "files/escape/x.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig;
        TempDir outside;
        std::filesystem::create_directories(rig.storage("assets/files"));
        // A link inside the asset folder that points out of it: the target files/escape/x.png
        // looks harmless as text but would land in the outside folder.
        std::filesystem::create_symlink(outside.path(), rig.storage("assets/files/escape"));
        auto d = newChapter(7);
        // The braces make an array of one, so the case's statement stands alone in place of the
        // two of newChapter.
        if (!c.statement.empty()) d["database"] = {c.statement};
        // Changes a.png only. The target of b.mp3 stays valid, and the checks below still expect
        // it not to be written: one bad target refuses the whole update.
        if (!c.target.empty()) d["files"][0]["target"] = c.target;
        rig.publisher.publish("u7", 7, d, kFiles);
        rig.check();
        EXPECT_EQ(rig.updater->currentVersion(), 6);
        EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 6);
        EXPECT_EQ(rig.row("SELECT premium_currency FROM settings")["premium_currency"], 0);
        // The two nodes of storyNodes; a third would mean that a statement of the update was kept.
        EXPECT_EQ(rig.row("SELECT count(*) AS n FROM nodes")["n"], 2);
        EXPECT_EQ(rig.row("SELECT count(*) AS n FROM sqlite_master WHERE type IN ('trigger', 'table') AND name IN ('t', 'evil')")["n"], 0);
        EXPECT_EQ(rig.updater->timerPending(), c.timerAfter);
        EXPECT_FALSE(rig.updater->lastProblem().empty());
        EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
        // Where ../x.png leads when it is joined to the assets folder, and also files\..\..\x.png
        // if the backslashes are taken as separators.
        EXPECT_FALSE(std::filesystem::exists(rig.storage("x.png")));
        // Joining an absolute path with std::filesystem drops the part before it, so this target
        // would leave the storage folder altogether.
        EXPECT_FALSE(std::filesystem::exists("/tmp/velna-evil-target.png"));
        EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/files/a.png"))) << "no file is put in place";
        EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/sounds/b.mp3")));
        EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/db/VelnaDB.db-journal")));
        if (!c.target.empty()) {
            EXPECT_TRUE(rig.updater->writtenFiles().empty()) << "targets are judged before any download";
        }
    }
}

TEST(UpdateUtil, RefusesUpdatesThatAreNotAsSignedOrListedWrongly) {
    auto otherKey = *platform::crypto::generateEd25519();
    auto folder = [](UpdateRig& rig) { return rig.serverData.path() / "updates/prod/u7"; };
    // Replaces the list with a single entry for u7 and leaves the signed folder as it is. The
    // version is a JSON value so that a case can list 9, 7.5 or 1e300.
    auto list = [](UpdateRig& rig, const nlohmann::json& version) {
        platform::fs::writeFileAtomic(
            rig.serverData.path() / "updates/prod/app_update.json",
            nlohmann::json::array(
                {{{"app_version", version}, {"update_path", "u7"}, {"update_config", "update.json"}}})
                .dump());
    };
    struct Case {
        const char* name;
        std::function<void(UpdateRig&)> tamper;  // after u7 was published and signed
    };
    // Each case spoils one thing in an update that would otherwise be applied. The last three
    // change only the list, which the signature does not cover, so the listed version has to be
    // held against the signed 7. Cut to a whole number 7.5 would match it, and 1e300 fits no
    // 64-bit integer.
    const Case cases[] = {
        {"unsigned", [&](UpdateRig& rig) { std::filesystem::remove(folder(rig) / "update.json.sig"); }},
        {"signed with another key",
         [&](UpdateRig& rig) {
             rig.publisher.keyPem = otherKey.privatePem;
             rig.publisher.sign("u7", "update.json", {"a.png", "b.mp3"});
         }},
        {"description changed after signing",
         [&](UpdateRig& rig) {
             auto d = newChapter(7);
             // The folder is not signed again, so the signature still belongs to the text without
             // this statement.
             d["database"].push_back("UPDATE variables SET value = '99'");
             platform::fs::writeFileAtomic(folder(rig) / "update.json", d.dump());
         }},
        {"file changed after signing",
         [&](UpdateRig& rig) { platform::fs::writeFileAtomic(folder(rig) / "a.png", "PNG-evil"); }},
        {"file the signature does not name",
         [&](UpdateRig& rig) { rig.publisher.sign("u7", "update.json", {"b.mp3"}); }},
        {"unreadable signature",
         [&](UpdateRig& rig) { platform::fs::writeFileAtomic(folder(rig) / "update.json.sig", "{}"); }},
        {"no public key in the settings", [&](UpdateRig& rig) { rig.setSetting("update_public_key", ""); }},
        {"listed above the signed version", [&](UpdateRig& rig) { list(rig, 9); }},
        {"listed at 1e300", [&](UpdateRig& rig) { list(rig, 1e300); }},
        {"listed at 7.5", [&](UpdateRig& rig) { list(rig, 7.5); }},
    };
    // A new rig per case, so that the state left by one refusal cannot hide or cause the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig;
        rig.publisher.publish("u7", 7, newChapter(7), kFiles);
        c.tamper(rig);
        rig.check();
        EXPECT_EQ(rig.updater->currentVersion(), 6);
        EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 6);
        EXPECT_EQ(rig.row("SELECT count(*) AS n FROM nodes")["n"], 2);
        EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/files/a.png")));
        EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/sounds/b.mp3")));
        EXPECT_TRUE(rig.updater->writtenFiles().empty());
        EXPECT_FALSE(rig.updater->lastProblem().empty());
    }
}

TEST(UpdateUtil, TheStoredVersionIsTheListedWholeNumber) {
    // A description whose version is below the list's (2 under 7) was stored as it stood and made
    // every later start run the patches again; the listed, signed version is what is stored.
    UpdateRig rig;
    auto d = newChapter(7);
    rig.publisher.publish("u7", 7, d, kFiles);
    rig.check();
    EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 7);
    // The version passes through the JSON as a double, 7.0, and SQLite would report a stored
    // double as real; the column has to receive an integer.
    EXPECT_EQ(rig.row("SELECT typeof(version) AS t FROM settings")["t"], "integer");

    UpdateRig low;
    // Listed at 7 but described, and signed, as 2: the two have to agree, so the update is refused
    // and the version stays at 6.
    low.publisher.publish("u7", 7, newChapter(2), kFiles);
    low.check();
    EXPECT_EQ(low.row("SELECT version FROM settings")["version"], 6);
    EXPECT_NE(low.updater->lastProblem().find("version"), std::string::npos) << low.updater->lastProblem();
}

TEST(UpdateUtil, AStatementOverItsTimeBudgetOrTooMuchGrowthRefusesTheUpdate) {
    struct Case {
        const char* name;
        const char* setting;
        int64_t value;
        std::string statement;
        const char* reason;
    };
    // The first statement counts the join of six copies of texts. With the 60 rows added below
    // that is at least 60^6, or 46,656,000,000 combinations, far beyond 50 ms. The second adds
    // 300,000 characters against a limit of 65,536 bytes.
    const Case cases[] = {
        {"time", "update_statement_budget_ms", 50,
         "UPDATE nodes SET payload = (SELECT count(*) FROM texts a, texts b, texts c, texts d, texts e, "
         "texts f)",
         "ran longer"},
        {"growth", "update_max_growth_bytes", 64 * 1024,
         "INSERT INTO texts (identifier, language, text) VALUES ('big', 'de', '" + std::string(300'000, 'x') +
             "')",
         "grows the database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig;
        for (int i = 0; i < 60; ++i)
            rig.net.app.db->exec(
                Statement("INSERT INTO texts (identifier, language, text) VALUES (?, 'de', 'x')",
                          {"k" + std::to_string(i)}),
                [](std::optional<int64_t>) {});
        // The rows must be in the table before the check, or the join would have too little to
        // count.
        rig.net.app.drain();
        rig.setSetting(c.setting, c.value);
        auto d = newChapter(7);
        d["database"] = {c.statement};
        rig.publisher.publish("u7", 7, d, kFiles);
        rig.check();
        EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 6);
        EXPECT_EQ(rig.row("SELECT count(*) AS n FROM texts WHERE identifier = 'big'")["n"], 0);
        EXPECT_NE(rig.updater->lastProblem().find(c.reason), std::string::npos) << rig.updater->lastProblem();
        EXPECT_FALSE(std::filesystem::exists(rig.storage("assets/files/a.png"))) << "a refused update puts no file in place";
        // A failed download keeps its fetched files for the next check; a refused update has no
        // use for them and must not leave the folder behind.
        EXPECT_FALSE(std::filesystem::exists(rig.storage("update-staging"))) << "nor keeps its files aside";
    }
}

TEST(UpdateUtil, ACheckAgainstAHungServerEndsWithinItsTimeout) {
    // The server takes the connection and never answers; the configured total timeout ends the check.
    ScriptedServer hung;
    hung.script("/updates/prod/app_update.json", {200, "[]", 3000});
    UpdateRig rig;
    // Takes the place of the rig's own server, so the request for the list goes to the one that
    // hangs.
    rig.net.setServer(hung.baseUrl());
    rig.setSetting("http_timeout_ms", 300);
    rig.check();
    EXPECT_FALSE(rig.updater->checking());
    // The timeout ends the check like other failed downloads do: the next one is scheduled.
    EXPECT_TRUE(rig.updater->timerPending());
    EXPECT_NE(rig.updater->lastProblem().find("update list"), std::string::npos)
        << rig.updater->lastProblem();
}

TEST(UpdateUtil, ADroppedUpdaterRunsNothingMore) {
    UpdateRig rig;
    rig.publisher.publish("u7", 7, newChapter(7), kFiles);
    // Only starts the check. The updater is destroyed before the loop runs, so whatever is still
    // under way must neither call into it, nor write to the database, nor leave a timer behind.
    rig.updater->fetchUpdateFile();
    rig.updater.reset();
    rig.net.app.drain();
    EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 6);
    EXPECT_EQ(rig.net.app.loop.timerCount(), 0u);
}

TEST(UpdateUtil, ASettingWrittenWhileTheStatementsRunDoesNotUndoTheVersion) {
    UpdateRig rig;
    rig.publisher.publish("u7", 7, newChapter(7), kFiles);
    // Hold the database worker so that the update's statements queue up behind a known point.
    std::promise<void> release;
    // The shared future can be copied along with the lambda that holds it. If the assertion below
    // ends the test early, the promise is destroyed before the rig, which also wakes the waiting
    // worker, so the teardown does not hang.
    auto released = release.get_future().share();
    rig.net.app.db->queue().withConnection([released](platform::sql::SqlConnection&) { released.wait(); });
    rig.updater->fetchUpdateFile();
    // The loop is run in short steps, since the database cannot finish its work while the worker
    // is held. The limit of 5000 steps turns a check that never queues its statements into a
    // failed assertion instead of an endless wait.
    for (int i = 0; i < 5000 && rig.net.app.db->queue().pendingCount() < 2; ++i) {
        rig.net.app.loop.waitAndRun(1);
    }
    ASSERT_EQ(rig.net.app.db->queue().pendingCount(), 2u) << "the update's statements are queued";
    // Another model changes a setting now: its whole-row write carries the version as memory holds it.
    rig.net.settings->setSetting("sound", 0);
    release.set_value();
    rig.net.app.drain();
    // The settings row was written while memory still held version 6, behind the update's
    // statements in the queue. Both changes have to survive: the version in the database and in
    // memory, and the sound setting.
    EXPECT_EQ(rig.row("SELECT version FROM settings")["version"], 7);
    EXPECT_EQ(rig.row("SELECT sound FROM settings")["sound"], 0);
    EXPECT_EQ(rig.net.settings->getInt("version"), 7);
}
