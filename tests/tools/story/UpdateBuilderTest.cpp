// Content updates made from two versions of the seed story: what the statements do to a shipped
// database (and what they leave alone), the link to the end of the old story, the files, and the
// updates that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "SeedSources.h"
#include "platform/crypto/Crypto.h"
#include "platform/fs/Paths.h"
#include "support/TestDatabase.h"
#include "tools/story/DatabaseWriter.h"
#include "tools/story/UpdateBuilder.h"
#include "velna/net/UpdateSignature.h"
#include "velna/utils/connection/local/Schema.h"

namespace tools::story {
namespace {

using velna::testing::TempDir;
using testing::Sources;

// Three linked nodes, 100 to 101 to 102, closed by a chapter end. The picture name stairwell is
// what the tests on assets look for, and the apostrophes and quotes in the English line must
// survive being written into SQL.
const char* kNextChapter = R"(chapter 2

node 100 text
de: Velnas Tür steht offen. „Hallo?“
en: Velna's door is open. 'Hello?'
next: 101

node 101 image
filename: stairwell
next: 102

node 102 chapterend
next_chapter_id: 3
)";

// The new version of the seed story: node 68, its chapter end, gains node 100 as child, and the
// nodes from 100 on arrive in a file of their own. Tests pair it with the plain seed as the old
// version.
Sources withNextChapter() {
    Sources s = testing::seedSources();
    // The search text spans two lines so that the link lands on node 68 and not on another chapter
    // end.
    testing::replaceIn(s, "chapters/01_velna.story", "node 68 chapterend\nnext_chapter_id: 2",
                       "node 68 chapterend\nnext_chapter_id: 2\nnext: 100");
    s.emplace_back("chapters/03_next.story", kNextChapter);
    return s;
}

// Loads with diagnostics of its own, so an error in the sources fails here with its full text and
// can't be mistaken for one from the update builder, which gets a separate Diagnostics in each
// test. The story is returned even after a failure.
Story load(const Sources& sources) {
    Diagnostics diag;
    Story story = testing::loadChecked(sources, diag);
    std::string all;
    for (const auto& d : diag.all()) all += d.format() + "\n";
    EXPECT_FALSE(diag.hasErrors()) << all;
    return story;
}

// Version 7 is the lowest one accepted here, since the refusal test shows that 6 is turned down.
// The fixed datetime lets tests compare the modified column of changed rows exactly.
UpdateBuilder::Options options(int version = 7) {
    UpdateBuilder::Options o;
    o.version = version;
    o.datetime = "2027-03-04 05:06:07";
    return o;
}

// The check the app makes before it runs an update's statements: one statement, which only inserts,
// updates or deletes rows of content tables.
bool acceptedByTheApp(platform::sql::SqlConnection& db, const std::string& sql) {
    // The permitted tables come from the app's own schema list, so a statement on a table outside
    // that list fails the check.
    const auto& content = velna::schema::contentTables();
    auto isContent = [&](const std::string& t) { return std::find(content.begin(), content.end(), t) != content.end(); };
    auto check = db.check(sql, [&](const platform::sql::AuthRequest& r) {
        namespace a = platform::sql::action;
        // For these four actions the first argument is the table name. Any other action is denied,
        // including the separate one SQLite reports for a SELECT, so a statement with a subquery
        // would not pass.
        if (r.action == a::kInsert || r.action == a::kUpdate || r.action == a::kDelete || r.action == a::kRead)
            return isContent(r.arg1);
        return false;
    });
    // A tail is text left after the first statement. It has not been checked, so a string holding
    // two statements must count as refused.
    return check.ok && !check.hasTail;
}

// Builds the old story's database, lets the player get along in it, and runs the statements.
struct AppliedUpdate {
    // Declared before the connection so that it is destroyed after it: members go in reverse
    // order, and the database is closed while its folder object still exists.
    TempDir dir;
    std::unique_ptr<platform::sql::SqlConnection> db;

    // The order matters: the old story is written first, then the player's progress is set, then
    // the update runs over it. Only this way can a test tell a value the update kept from one it
    // reset.
    AppliedUpdate(const Story& oldStory, const UpdateBuilder::Plan& plan) {
        auto path = dir.path() / "VelnaDB.db";
        // The writer returns an error text, and an empty one means success.
        EXPECT_EQ(DatabaseWriter(velna::testing::kTestKey, "2026-01-01 00:00:00").write(oldStory, path), "");
        db = velna::testing::openDirect(path);
        // Values that differ from those of a fresh node, which is closed with date_start -1. Tests
        // read them back from node 11 to see that progress survived.
        db->execute("UPDATE nodes SET status = 'finished', sort = 4, date_start = 1000 WHERE id IN (10, 11, 12, 13)");
        db->execute("UPDATE variables SET value = 'Mia' WHERE name = 'username'");
        // All statements share one transaction. A failing one is reported with its SQL but doesn't
        // stop the loop, so one run shows every bad statement.
        EXPECT_TRUE(db->execute("BEGIN").ok);
        for (const auto& sql : plan.statements) {
            EXPECT_TRUE(acceptedByTheApp(*db, sql)) << sql;
            auto r = db->execute(sql);
            EXPECT_TRUE(r.ok) << r.error << " in " << sql;
        }
        EXPECT_TRUE(db->execute("COMMIT").ok);
    }
    // For queries that must give exactly one row. Without a row the result is a null value;
    // looking up a column in it gives null again, so a plain comparison fails instead of crashing,
    // while get<std::string>() would throw.
    nlohmann::json row(const std::string& sql) {
        auto r = db->execute(sql);
        EXPECT_TRUE(r.ok && r.rows.size() == 1) << sql << " " << r.error;
        return r.rows.empty() ? nlohmann::json() : r.rows[0];
    }
};

// Follows a new chapter from the plan through the description to the player's database. Old end 68
// and new node 100 become last_id and connected_id, and the app makes that link, so the statements
// may add the nodes but not rewrite the end.
TEST(UpdateBuilder, NewChapterIsAppendedToTheEndOfTheStory) {
    Story oldStory = load(testing::seedSources());
    Story newStory = load(withNextChapter());
    Diagnostics diag;
    auto plan = UpdateBuilder(diag).plan(oldStory, newStory, options());
    ASSERT_FALSE(diag.hasErrors());
    EXPECT_TRUE(plan.restartReasons.empty()) << "new nodes and texts need no restart";
    // Both are optionals, so this has to stop the test before they are dereferenced below.
    ASSERT_TRUE(plan.lastId && plan.connectedId);
    EXPECT_EQ(*plan.lastId, 68);
    EXPECT_EQ(*plan.connectedId, 100);
    // Looks for the id clause in the SQL text itself, which also catches a statement that would
    // write node 68 back with the same values.
    for (const auto& s : plan.statements) EXPECT_EQ(s.find("WHERE id = 68"), std::string::npos) << s;

    auto d = UpdateBuilder::description(plan, options());
    EXPECT_EQ(d["app_version"], 7);
    EXPECT_EQ(d["datetime"], "2027-03-04 05:06:07");
    EXPECT_EQ(d["new_content"], true);
    EXPECT_EQ(d["last_id"], 68);
    EXPECT_EQ(d["connected_id"], 100);
    EXPECT_EQ(d["start_id"], 100);

    AppliedUpdate applied(oldStory, plan);
    auto added = applied.row("SELECT * FROM nodes WHERE id = 100");
    // New nodes must arrive unplayed: closed and without a start date.
    EXPECT_EQ(added["status"], "closed");
    EXPECT_EQ(added["chapter_id"], 2);
    EXPECT_EQ(added["date_start"], -1);
    EXPECT_EQ(added["modified"], "2027-03-04 05:06:07");
    // The payload column holds JSON as text, so it is parsed before its children are compared.
    EXPECT_EQ(nlohmann::json::parse(added["payload"].get<std::string>())["children"], nlohmann::json({101}));
    // The end node stays as the player's database has it; the app appends the new part itself.
    auto end = applied.row("SELECT payload FROM nodes WHERE id = 68");
    EXPECT_EQ(nlohmann::json::parse(end["payload"].get<std::string>())["children"], nlohmann::json::array());
    EXPECT_EQ(applied.row("SELECT text FROM texts WHERE identifier = '1000' AND language = 'en'")["text"],
              "Velna's door is open. 'Hello?'");
    // The parent row comes from the statements, although the matching child entry in node 68's
    // payload is left out.
    EXPECT_EQ(applied.row("SELECT count(*) AS n FROM nodes_parents WHERE node_id = 100 AND parent_id = 68")["n"], 1);
    // What the player did is kept.
    EXPECT_EQ(applied.row("SELECT status FROM nodes WHERE id = 11")["status"], "finished");
    EXPECT_EQ(applied.row("SELECT value FROM variables WHERE name = 'username'")["value"], "Mia");
}

// Makes one edit each to a text, a node, a chat type and an ad, and moves one text to another
// file. The edited rows must take the new content and keep the columns that hold the player's
// progress.
TEST(UpdateBuilder, ChangedContentIsUpdatedWithoutTouchingPlayerState) {
    Sources changed = testing::seedSources();
    testing::replaceIn(changed, "chapters/01_velna.story", "en: I'm Velna. I know this sounds strange, but I need help.",
                       "en: It's me, Velna. I know how this sounds; I still need help.");
    testing::replaceIn(changed, "chapters/01_velna.story", "node 11 text\nonline_status: 1",
                       "node 11 text\nonline_status: 1\ndelay_writing: 4");
    // The same text with the same key moves from interface.story to a new file. Rows are compared
    // by content, so the file a text stands in must not matter.
    testing::replaceIn(changed, "interface.story", "text gestern\nde: Gestern\nen: Yesterday\n", "");
    changed.emplace_back("gestern.story", "text gestern\nde: Gestern\nen: Yesterday\n");
    testing::replaceIn(changed, "setup.story", "username_left: Mira", "username_left: Mira B.");
    // The new title contains an apostrophe, which would end the SQL string early if it were not
    // escaped.
    testing::replaceIn(changed, "setup.story", "title_en: Night Train", "title_en: The Night's Train");
    Story oldStory = load(testing::seedSources());
    Story newStory = load(changed);
    Diagnostics diag;
    auto plan = UpdateBuilder(diag).plan(oldStory, newStory, options());
    ASSERT_FALSE(diag.hasErrors());
    // No node was added, so there is no end to continue and new_content is false below.
    EXPECT_FALSE(plan.lastId);
    // One statement each for the English line, node 11, chat type 2 and ad 1. The German line of
    // the same text is unchanged and must not add a fifth.
    EXPECT_EQ(plan.statements.size(), 4u) << "a moved text is no change";
    EXPECT_EQ(UpdateBuilder::description(plan, options())["new_content"], false);
    // Changed texts and nodes don't ask for a restart, while these two tables do. One reason is
    // enough to set restart_required in the list entry.
    EXPECT_EQ(plan.restartReasons, (std::vector<std::string>{"chat_types", "ads"}));
    EXPECT_EQ(UpdateBuilder::listEntry(plan, options())["restart_required"], true);

    AppliedUpdate applied(oldStory, plan);
    // Splits the row into its two halves: delay_writing and modified come from the update, while
    // status, sort and date_start must still be what AppliedUpdate set.
    auto node = applied.row("SELECT * FROM nodes WHERE id = 11");
    EXPECT_EQ(nlohmann::json::parse(node["payload"].get<std::string>())["delay_writing"], 4);
    EXPECT_EQ(node["status"], "finished");
    EXPECT_EQ(node["sort"], 4);
    EXPECT_EQ(node["date_start"], 1000);
    EXPECT_EQ(node["modified"], "2027-03-04 05:06:07");
    EXPECT_EQ(applied.row("SELECT text FROM texts WHERE identifier = '120' AND language = 'en'")["text"],
              "It's me, Velna. I know how this sounds; I still need help.");
    EXPECT_EQ(applied.row("SELECT text FROM texts WHERE identifier = '120' AND language = 'de'")["text"],
              "Ich bin Velna. Ich weiß, das klingt seltsam, aber ich brauche Hilfe.");
    auto mira = applied.row("SELECT * FROM chat_types WHERE id = 2");
    EXPECT_EQ(mira["username_left"], "Mira B.");
    EXPECT_EQ(mira["active"], 0);
    EXPECT_EQ(applied.row("SELECT title_en FROM ads WHERE id = 1")["title_en"], "The Night's Train");
}

// The opposite direction: rows present in the old story and absent from the new one. Texts and ads
// may be deleted, unlike nodes and variables, whose removal is refused in the next test.
TEST(UpdateBuilder, RowsThatAreGoneAreDeletedAndNewVariablesAdded) {
    Sources o = testing::seedSources();
    o.emplace_back("spare.story", "text spare_key\nde: Übrig\nen: Spare\n");
    Sources n = testing::seedSources();
    // A reference into n, so the assignment below changes the new sources in place. The result
    // isn't compared with end(), so setup.story has to exist in the seed.
    auto& setup = std::find_if(n.begin(), n.end(), [](const auto& f) { return f.first == "setup.story"; })->second;
    // Cuts the file at ad 2 and appends a variable. Whatever follows ad 2 in the seed file goes
    // too, so content added there later would count as removed in this test.
    setup = setup.substr(0, setup.find("ad 2\n")) + "variable 4 hope\ntype: decision\nvalue: 2\n";
    Story oldStory = load(o), newStory = load(n);
    Diagnostics diag;
    auto plan = UpdateBuilder(diag).plan(oldStory, newStory, options());
    ASSERT_FALSE(diag.hasErrors());
    // The deleted text gives no reason to restart; the added variable and the deleted ad do.
    EXPECT_EQ(plan.restartReasons, (std::vector<std::string>{"variables", "ads"}));

    AppliedUpdate applied(oldStory, plan);
    // count(*) gives one row even when nothing matches, which row() needs in order to prove an
    // absence.
    EXPECT_EQ(applied.row("SELECT count(*) AS n FROM texts WHERE identifier = 'spare_key'")["n"], 0);
    EXPECT_EQ(applied.row("SELECT count(*) AS n FROM ads")["n"], 1);
    auto hope = applied.row("SELECT * FROM variables WHERE id = 4");
    EXPECT_EQ(hope["name"], "hope");
    EXPECT_EQ(hope["value"], "2");
    EXPECT_EQ(applied.row("SELECT value FROM variables WHERE name = 'username'")["value"], "Mia");
}

// One refused update. The change edits both versions in place, starting from the seed as old and
// the seed with its next chapter as new; the message is a part of the expected error.
struct RefusedCase {
    const char* what;
    std::function<void(Sources& oldSources, Sources& newSources)> change;
    int version;
    const char* message;
};

// Each case must load cleanly in both versions, so that the refusal comes from comparing them and
// not from a broken story.
TEST(UpdateBuilder, UpdatesThatWouldBreakPlayersDatabasesAreRefused) {
    const RefusedCase cases[] = {
        {"node removed",
         [](Sources&, Sources& n) {
             // Node 54 is taken out and the link to it is led on to 55. A link left pointing at 54
             // would dangle in the new story.
             testing::replaceIn(n, "chapters/02_mira.story", "node 54 payment\nnext: 55\n", "");
             testing::replaceIn(n, "chapters/02_mira.story", "next: 54", "next: 55");
         },
         7, "node 54 (payment) is gone from the new source"},
        {"node retyped",
         [](Sources&, Sources& n) { testing::replaceIn(n, "chapters/01_velna.story", "node 13 textstatus", "node 13 text"); },
         7, "node 13 changes its type from textstatus to text"},
        {"variable removed",
         [](Sources&, Sources& n) {
             // The line that adds to courage has to go along with the variable, or the new story
             // would use one that doesn't exist.
             testing::replaceIn(n, "setup.story", "variable 3 courage\ntype: decision\nvalue: 0\n", "");
             testing::replaceIn(n, "chapters/01_velna.story", "add: courage 1\n", "");
         },
         7, "variable courage (id 3) is gone"},
        {"version not above the fresh database", [](Sources&, Sources&) {}, 6,
         "the update version must be above 6"},
        {"an end that gains two children",
         [](Sources& o, Sources& n) {
             // Node 9000 has no next line and so ends the old story. The new version continues the
             // same node with 9001 and 9002, and an end can be continued by one child only.
             const char* end = "node 9000 text\nde: a\nen: b\n";
             o.emplace_back("end.story", end);
             n.emplace_back("end.story",
                            std::string(end) + "next: 9001 9002\nnode 9001 payment\nnode 9002 payment\n");
         },
         7, "may gain exactly one child"},
        {"the new part follows a line that reads as the end",
         [](Sources& o, Sources& n) {
             // Node 9001 correctly gains one child, 9002, but the player would still read 9000's
             // line announcing the end just before the story goes on.
             const char* end =
                 "node 9000 textstatus\nde: Ende – Die Nacht\nen: The end – The night\nnext: 9001\n"
                 "node 9001 chapterend\nnext_chapter_id: 4\n";
             o.emplace_back("end.story", end);
             n.emplace_back("end.story", std::string(end) + "next: 9002\nnode 9002 payment\n");
         },
         7, "node 9000 still reads \"The end – The night\" before node 9001"},
        {"end node changed beyond its new child",
         [](Sources&, Sources& n) {
             // Node 68 gains its child 100 as allowed, but its next_chapter_id also goes from 2 to
             // 4. The app only appends the child, so that second change would be lost.
             testing::replaceIn(n, "chapters/01_velna.story", "next_chapter_id: 2\nnext: 100", "next_chapter_id: 4\nnext: 100");
         },
         7, "nothing else of it may change"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sources o = testing::seedSources();
        Sources n = withNextChapter();
        c.change(o, n);
        Story oldStory = load(o), newStory = load(n);
        Diagnostics diag;
        // The returned plan is dropped, as a refusal shows in the diagnostics alone.
        UpdateBuilder(diag).plan(oldStory, newStory, options(c.version));
        std::string all;
        for (const auto& d : diag.all()) all += d.format() + "\n";
        // Searches all messages joined together, so a case may raise further errors beside the
        // expected one.
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
        EXPECT_TRUE(diag.hasErrors());
    }
}

// The description can name a single last_id, so the plan has to split the work: the app joins one
// ending and the statements join the rest.
TEST(UpdateBuilder, OneUpdateContinuesEveryEndingItNames) {
    // Two endings (the seed's chapter end 68 and a second one, 9001, behind its rewritten end line);
    // the new chapter follows both.
    const char* second =
        "node 9000 textstatus\nde: Ende – Die Nacht\nen: The end – The night\nnext: 9001\n"
        "node 9001 chapterend\nnext_chapter_id: 2\n";
    Sources o = testing::seedSources();
    o.emplace_back("end.story", second);
    Sources n = withNextChapter();
    // The appended line belongs to the last node of the text, 9001, which thereby leads to the
    // same node 100 as 68 does.
    n.emplace_back("end.story", std::string(second) + "next: 100\n");
    // Without this rewording in both languages, the plan would be refused because 9000 still reads
    // as the end.
    testing::replaceIn(n, "end.story", "Ende – Die Nacht", "Kapitel 1 – Die Nacht");
    testing::replaceIn(n, "end.story", "The end – The night", "Chapter 1 – The night");
    Story oldStory = load(o), newStory = load(n);
    Diagnostics diag;
    auto plan = UpdateBuilder(diag).plan(oldStory, newStory, options());
    std::string all;
    for (const auto& d : diag.all()) all += d.format() + "\n";
    ASSERT_FALSE(diag.hasErrors()) << all;
    EXPECT_EQ(plan.lastId, 68);
    EXPECT_EQ(plan.connectedId, 100);
    // Lists both endings, including 68, which the description also carries as last_id.
    EXPECT_EQ(plan.joinedEnds, (std::vector<int64_t>{68, 9001}));
    auto d = UpdateBuilder::description(plan, options());
    EXPECT_EQ(d["last_id"], 68);
    EXPECT_EQ(d["start_id"], 100);

    // The first ending is joined by the app; the statements join the other and rewrite its end line.
    AppliedUpdate applied(oldStory, plan);
    auto first = nlohmann::json::parse(
        applied.row("SELECT payload FROM nodes WHERE id = 68")["payload"].get<std::string>());
    EXPECT_EQ(first["children"], nlohmann::json::array()) << "left to the app";
    auto other = applied.row("SELECT payload, modified FROM nodes WHERE id = 9001");
    EXPECT_EQ(nlohmann::json::parse(other["payload"].get<std::string>())["children"],
              nlohmann::json::array({100}));
    EXPECT_EQ(other["modified"], "2027-03-04 05:06:07") << "merged with the update's rows";
    // The key is taken from the loaded story, so the test doesn't depend on how text ids are
    // formed.
    auto key = newStory.node(9000)->payload["text_id"].get<std::string>();
    EXPECT_EQ(
        applied.row("SELECT text FROM texts WHERE identifier = '" + key + "' AND language = 'en'")["text"],
        "Chapter 1 – The night");
}

// Runs build, which plans and also writes: the description, the copied asset and the entry in the
// server's list.
TEST(UpdateBuilder, WritesTheUpdateFolderWithNewAssetsAndTheListEntry) {
    TempDir dir;
    auto assets = dir.path() / "app" / "assets";
    std::filesystem::create_directories(assets / "graphics/content/pictures");
    std::ofstream(assets / "graphics/content/pictures/stairwell.png") << "png";
    // This picture lies in the assets too but isn't used by the new chapter, so it must be missing
    // from the file list below.
    std::ofstream(assets / "graphics/content/pictures/lichtung.png") << "old";
    auto list = dir.path() / "server" / "app_update.json";
    std::filesystem::create_directories(list.parent_path());
    // The list already has an entry for version 7 with another path. Building version 7 again must
    // replace it, as two entries for one version would contradict each other.
    std::ofstream(list) << R"([{"app_version": 7, "update_path": "old", "update_config": "update.json",
                               "restart_required": false}])";

    UpdateBuilder::Options o = options(7);
    o.assetsFolder = assets;
    o.outFolder = dir.path() / "server" / "chapter2";
    o.listFile = list;
    Diagnostics diag;
    UpdateBuilder(diag).build(load(testing::seedSources()), load(withNextChapter()), o);
    ASSERT_FALSE(diag.hasErrors());

    // The description is read back from disk, so the check covers what was really written.
    std::ifstream descIn(o.outFolder / "update.json");
    auto desc = nlohmann::json::parse(descIn);
    EXPECT_EQ(desc["files"], nlohmann::json::parse(R"([{"path": "files/stairwell.png", "target": "files/stairwell.png"}])"));
    EXPECT_TRUE(std::filesystem::exists(o.outFolder / "files/stairwell.png"));
    EXPECT_FALSE(desc["database"].empty());

    std::ifstream listIn(list);
    auto entries = nlohmann::json::parse(listIn);
    ASSERT_EQ(entries.size(), 1u) << "the entry of the same version is replaced";
    EXPECT_EQ(entries[0], nlohmann::json::parse(R"({"app_version": 7, "update_path": "chapter2",
                                                    "update_config": "update.json", "restart_required": false})"));
}

// Signs with a key pair made for this run and verifies with the same class the game uses, so both
// sides must agree on format and encoding.
TEST(UpdateBuilder, SignsTheDescriptionAndEveryFileForTheGameToVerify) {
    TempDir dir;
    auto assets = dir.path() / "app" / "assets";
    std::filesystem::create_directories(assets / "graphics/content/pictures");
    std::ofstream(assets / "graphics/content/pictures/stairwell.png") << "png";
    auto key = *platform::crypto::generateEd25519();
    UpdateBuilder::Options o = options(7);
    o.assetsFolder = assets;
    o.outFolder = dir.path() / "chapter2";
    o.signingKeyPem = key.privatePem;
    Diagnostics diag;
    UpdateBuilder(diag).build(load(testing::seedSources()), load(withNextChapter()), o);
    ASSERT_FALSE(diag.hasErrors());

    // Read as raw bytes, because the signature covers exactly these; parsing and writing the JSON
    // again could change them.
    auto description = *platform::fs::readFile(o.outFolder / "update.json");
    auto signature = *platform::fs::readFile(o.outFolder / "update.json.sig");
    auto publicKey = velna::UpdateSignature::encodePublicKey(key.publicKey);
    auto verified = velna::UpdateSignature::verify(publicKey, description, signature);
    ASSERT_TRUE(verified.ok) << verified.error;
    // The hashes come out of the signed description. One signature thus covers the asset files
    // too: a changed file no longer matches its hash.
    EXPECT_EQ(
        verified.files,
        (std::map<std::string, std::string>{{"files/stairwell.png", platform::crypto::sha256Hex("png")}}));
    // Another key, or a description changed by one byte, does not verify.
    auto other = velna::UpdateSignature::encodePublicKey(platform::crypto::generateEd25519()->publicKey);
    EXPECT_FALSE(velna::UpdateSignature::verify(other, description, signature).ok);
    // A trailing space leaves the JSON's meaning as it was but changes its bytes, and that alone
    // must break the signature.
    EXPECT_FALSE(velna::UpdateSignature::verify(publicKey, description + " ", signature).ok);

    // The committed development key pair belongs together: its public half is the shipped setting.
    auto devKey = platform::fs::readFile(std::filesystem::path(VELNA_TEST_SOURCE_DIR) /
                                         "scripts/dev/update-signing-dev.pem");
    // The key file and this setting have to be changed together, or updates signed with the
    // development key would fail to verify against the shipped settings.
    auto shipped = nlohmann::json::parse(
        *platform::fs::readFile(std::filesystem::path(VELNA_TEST_SOURCE_DIR) / "content/config/velna.json"));
    ASSERT_TRUE(devKey);
    EXPECT_EQ(velna::UpdateSignature::encodePublicKey(*platform::crypto::ed25519PublicKeyOf(*devKey)),
              shipped["update_public_key"]);
}

// The folder is empty, so stairwell can't be found. Calling plan alone is enough, and the check
// depends on assetsFolder: the earlier tests leave it unset and plan the same chapter without an
// error.
TEST(UpdateBuilder, MissingAssetOfTheNewPartIsAnError) {
    TempDir dir;
    UpdateBuilder::Options o = options(7);
    o.assetsFolder = dir.path();
    Diagnostics diag;
    auto plan = UpdateBuilder(diag).plan(load(testing::seedSources()), load(withNextChapter()), o);
    ASSERT_TRUE(diag.hasErrors());
    // Expects the asset error to be the last message, so a diagnostic added after it would fail
    // this test.
    EXPECT_NE(diag.all().back().message.find("asset stairwell is not in"), std::string::npos);
}

}  // namespace
}  // namespace tools::story
