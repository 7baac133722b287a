// The shipped database built from the seed story: opened with the key of the shipped configuration it
// holds the story in its fresh state, texts in both languages and a fresh settings row; ids and text
// keys stay the same when the source around them changes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "SeedSources.h"
#include "support/TestDatabase.h"
#include "tools/story/DatabaseWriter.h"
#include "velna/utils/connection/local/Schema.h"

namespace tools::story {
namespace {

using velna::testing::TempDir;

// An unreadable settings file or a missing db_key throws here, which fails the test at once.
std::string shippedKey() {
    std::ifstream in(testing::configFile());
    return nlohmann::json::parse(in)["db_key"].get<std::string>();
}

// Compiles sources into a database in the subfolder name, so one TempDir can hold several builds.
// The time is fixed because a test looks for it in the modified column. Warnings are allowed,
// errors are not; write returns an empty string on success. The checks are EXPECT since ASSERT
// cannot be used in a function that returns a value, so the path comes back even after a failure.
std::filesystem::path buildSeed(const TempDir& dir, const testing::Sources& sources, const std::string& name) {
    Diagnostics diag;
    Story story = testing::loadChecked(sources, diag);
    EXPECT_FALSE(diag.hasErrors());
    auto out = dir.path() / name / "assets" / "db" / "VelnaDB.db";
    EXPECT_EQ(DatabaseWriter(shippedKey(), "2026-01-02 03:04:05").write(story, out), "");
    return out;
}

// A failed query is reported with its SQL, but the test goes on with the rows it got, so callers
// check the size before they index.
std::vector<platform::sql::Row> rows(platform::sql::SqlConnection& db, const std::string& sql) {
    auto r = db.execute(sql);
    EXPECT_TRUE(r.ok) << r.error << " in " << sql;
    return r.rows;
}

TEST(StoryBuild, SeedDatabaseHoldsTheFreshStory) {
    TempDir dir;
    auto path = buildSeed(dir, testing::seedSources(), "a");
    auto db = velna::testing::openDirect(path, shippedKey());

    // Every table of the current schema is there.
    std::set<std::string> tables;
    for (const auto& r : rows(*db, "SELECT name FROM sqlite_master WHERE type = 'table'"))
        tables.insert(r["name"].get<std::string>());
    // The list comes from the schema itself, so a content table added there is demanded here
    // without a change to this test.
    for (const auto& t : velna::schema::contentTables()) EXPECT_TRUE(tables.count(t)) << t;
    EXPECT_TRUE(tables.count("settings") && tables.count("logs"));

    auto nodes = rows(*db, "SELECT * FROM nodes ORDER BY id");
    ASSERT_FALSE(nodes.empty());
    int starts = 0;
    size_t edges = 0;
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.dump());
        bool start = n["type"] == "start";
        starts += start;
        EXPECT_EQ(n["status"], start ? "open" : "closed");
        EXPECT_EQ(n["sort"], 0);
        EXPECT_EQ(n["date_start"], -1);
        EXPECT_EQ(n["date_delay"], -1);
        EXPECT_EQ(n["read"], 0);
        EXPECT_EQ(n["modified"], "2026-01-02 03:04:05");
        // The payload column holds JSON as text. The type stands both in its own column and in the
        // payload, and the two must agree.
        auto payload = nlohmann::json::parse(n["payload"].get<std::string>());
        ASSERT_TRUE(payload.is_object());
        EXPECT_EQ(payload["type"], n["type"]);
        // A payload without children gives null here, whose size is 0. The sum must equal the rows
        // of nodes_parents: one row for each step from a node to a child.
        edges += payload["children"].size();
    }
    EXPECT_EQ(starts, 1);
    // The opening node belongs to the chat the story begins in; the others get theirs when reached.
    auto activeType = rows(*db, "SELECT id FROM chat_types WHERE active = 1");
    ASSERT_EQ(activeType.size(), 1u);
    for (const auto& n : nodes)
        EXPECT_EQ(n["chat_type_id"], n["type"] == "start" ? activeType[0]["id"] : nlohmann::json(nullptr)) << n["id"];
    EXPECT_EQ(rows(*db, "SELECT * FROM nodes_parents").size(), edges);
    auto edge = rows(*db, "SELECT parent_id FROM nodes_parents WHERE node_id = 11");
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0]["parent_id"], 10);

    // Every text key in both languages, and nothing else.
    auto perKey = rows(*db, "SELECT identifier, group_concat(language) AS langs, count(*) AS n FROM texts "
                            "GROUP BY identifier");
    for (const auto& t : perKey) {
        SCOPED_TRACE(t.dump());
        // Two rows alone could be the same language twice, so the languages are checked as well.
        // Both orders are accepted because group_concat promises none here.
        EXPECT_EQ(t["n"], 2);
        EXPECT_TRUE(t["langs"] == "de,en" || t["langs"] == "en,de");
    }
    auto greeting = rows(*db, "SELECT text FROM texts WHERE identifier = '170' AND language = 'en'");
    ASSERT_EQ(greeting.size(), 1u);
    EXPECT_NE(greeting[0]["text"].get<std::string>().find("%username%"), std::string::npos);

    auto chatTypes = rows(*db, "SELECT * FROM chat_types ORDER BY id");
    ASSERT_EQ(chatTypes.size(), 7u);
    int active = 0;
    for (const auto& c : chatTypes) {
        active += c["active"].get<int>();
        auto colors = nlohmann::json::parse(c["payload"].get<std::string>())["colors"];
        EXPECT_EQ(colors.size(), 16u);
        // Eight characters are 0x and six hexadecimal digits, as in 0x8FA3B8.
        for (const auto& [k, v] : colors.items()) EXPECT_EQ(v.get<std::string>().size(), 8u) << k;
    }
    EXPECT_EQ(active, 1);
    EXPECT_EQ(chatTypes[0]["active"], 1);
    EXPECT_EQ(chatTypes[0]["default_type"], 1);

    auto username = rows(*db, "SELECT * FROM variables WHERE name = 'username'");
    ASSERT_EQ(username.size(), 1u);
    EXPECT_EQ(username[0]["type"], "input");
    EXPECT_EQ(username[0]["value"], "");

    EXPECT_TRUE(rows(*db, "SELECT * FROM phonecalls").empty());
    EXPECT_TRUE(rows(*db, "SELECT * FROM achievements").empty());
    EXPECT_EQ(rows(*db, "SELECT * FROM ads").size(), 2u);

    auto settings = rows(*db, "SELECT * FROM settings");
    ASSERT_EQ(settings.size(), 1u);
    // Comparing the whole row makes a column that is missing, added or changed fail here.
    EXPECT_EQ(settings[0], velna::schema::freshSettingsRow(6));
}

TEST(StoryBuild, IdsAndTextKeysStayWhenTheSourceAroundThemChanges) {
    TempDir dir;
    auto before = testing::seedSources();
    auto after = before;
    // A writer adds a node at the top of a chapter file and a new file that sorts first.
    testing::replaceIn(after, "chapters/01_velna.story", "node 10 start",
                       "node 9500 text\nde: Neu\nen: New\n\nnode 10 start");
    // Inserted at the front because seedSources returns the files sorted by path, and
    // 00_extra.story comes before chapters/.
    after.insert(after.begin(), {"00_extra.story", "text extra_key\nde: Extra\nen: Extra\n"});
    auto a = velna::testing::openDirect(buildSeed(dir, before, "a"), shippedKey());
    auto b = velna::testing::openDirect(buildSeed(dir, after, "b"), shippedKey());

    // Type and payload are joined into one string, so a change in either shows up under the node's
    // id.
    auto nodeMap = [&](platform::sql::SqlConnection& db) {
        std::map<int64_t, std::string> m;
        for (const auto& r : rows(db, "SELECT id, type, payload FROM nodes"))
            m[r["id"].get<int64_t>()] = r["type"].get<std::string>() + " " + r["payload"].get<std::string>();
        return m;
    };
    auto textMap = [&](platform::sql::SqlConnection& db) {
        std::map<std::string, std::string> m;
        for (const auto& r : rows(db, "SELECT identifier, language, text FROM texts"))
            m[r["identifier"].get<std::string>() + "/" + r["language"].get<std::string>()] = r["text"];
        return m;
    };
    auto nodesA = nodeMap(*a), nodesB = nodeMap(*b);
    // A node missing from the second build is added by operator[] as an empty string and fails the
    // comparison. Only the ids of the first build are walked, so node 9500 is left to the size
    // check.
    for (const auto& [id, row] : nodesA) EXPECT_EQ(nodesB[id], row) << "node " << id;
    EXPECT_EQ(nodesB.size(), nodesA.size() + 1);
    auto textsA = textMap(*a), textsB = textMap(*b);
    // The new texts of node 9500 and extra_key are in textsB alone and are not looked at.
    for (const auto& [key, text] : textsA) EXPECT_EQ(textsB[key], text) << key;
}

TEST(StoryBuild, AchievementsAndRewardsCarryTheirTexts) {
    TempDir dir;
    auto sources = testing::seedSources();
    sources.emplace_back("extras.story", R"(achievement 1
title_id: 500010
velna_points: 10
chapter_id: 1
title.de: Erste Hilfe
title.en: First aid

reward 1
kind: picture
points_needed: 20
file_name: reward_1
file_ext: png
sort: 1
title_id: 600010
desc_id: 600011
title.de: Ein Foto
title.en: A photo
desc.de: Velna am Fenster
desc.en: Velna at the window
)");
    auto db = velna::testing::openDirect(buildSeed(dir, sources, "a"), shippedKey());
    auto achievement = rows(*db, "SELECT * FROM achievements");
    ASSERT_EQ(achievement.size(), 1u);
    // unlocked does not stand in the source; the build has to fill it in as 0.
    EXPECT_EQ(achievement[0], nlohmann::json::parse(
                                  R"({"id": 1, "title_id": 500010, "velna_points": 10, "chapter_id": 1, "unlocked": 0})"));
    auto reward = rows(*db, "SELECT * FROM rewards");
    ASSERT_EQ(reward.size(), 1u);
    EXPECT_EQ(reward[0]["file_name"], "reward_1");
    EXPECT_EQ(reward[0]["desc_id"], 600011);
    auto desc = rows(*db, "SELECT text FROM texts WHERE identifier = '600011' AND language = 'en'");
    ASSERT_EQ(desc.size(), 1u);
    EXPECT_EQ(desc[0]["text"], "Velna at the window");

    // A title written in one language only is refused like any other text.
    sources.back().second += "\nachievement 2\ntitle_id: 500020\nvelna_points: 5\nchapter_id: 1\ntitle.de: Nur so\n";
    Diagnostics diag;
    testing::loadChecked(sources, diag);
    ASSERT_TRUE(diag.hasErrors());
    // front() asks for more than presence: this must be the first diagnostic, so nothing in the
    // seed may be reported before it.
    EXPECT_NE(diag.all().front().format().find("extras.story:25: error: text 500020 has no en text"), std::string::npos)
        << diag.all().front().format();
}

TEST(StoryBuild, AWriteThatCannotFinishLeavesNoPartialFile) {
    TempDir dir;
    // The target is taken by a folder, so the finished file cannot be moved into place.
    auto target = dir.path() / "assets" / "db" / "VelnaDB.db";
    // A folder that is not empty can be neither overwritten by a renamed file nor removed like an
    // empty one.
    std::filesystem::create_directories(target / "occupied");
    Diagnostics diag;
    Story story = testing::loadChecked(testing::seedSources(), diag);
    // write is called directly, as buildSeed would count the returned error as a failure.
    std::string error = DatabaseWriter(shippedKey(), "2026-01-02 03:04:05").write(story, target);
    EXPECT_NE(error.find("cannot move the database into place"), std::string::npos) << error;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(target.parent_path()))
        left.push_back(e.path().filename().string());
    // The listing covers the whole folder of the target, so a temporary file left beside it would
    // show under whatever name.
    EXPECT_EQ(left, std::vector<std::string>{"VelnaDB.db"});
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

}  // namespace
}  // namespace tools::story
