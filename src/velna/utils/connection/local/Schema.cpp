/*
 * Builds the game's SQLite tables for a given database version, as SQL text and as JSON for the
 * first settings row; nothing here runs a statement or touches a connection. One column table,
 * each entry marked with the version that introduced it, drives both the CREATE TABLE text for
 * settings and the columns of its first row, so the two agree for any version. The tables are
 * constant after their first use, so the functions share no changing state and can be called in
 * any order.
 */
#include "velna/utils/connection/local/Schema.h"

namespace velna::schema {

namespace {

// One settings column. Both texts go into the SQL unquoted, so they must be valid SQL as they
// stand; the pointers refer to string literals and need no owner.
struct Column {
    const char* name;
    const char* decl;
    int since;  // first database version that has the column
};

// The settings table in column order; "since" records which patch added each column.
const std::vector<Column>& settingsTable() {
    // Built once on first use. No entry starts at version 2, so versions 1 and 2 give the same 19
    // columns; version 3 gives 23, version 4 gives 28, version 5 gives 31 and version 6 all 32.
    static const std::vector<Column> cols = {
        {"id", "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE DEFAULT 0", 1},
        {"app_id", "TEXT", 1},
        {"version", "INTEGER", 1},
        {"language", "TEXT", 1},
        {"sound", "INTEGER DEFAULT 0", 1},
        {"music", "INTEGER DEFAULT -1", 1},
        {"velna_points", "INTEGER DEFAULT 0", 1},
        {"localtime", "INTEGER DEFAULT 0", 1},
        {"app_init", "INTEGER", 1},
        {"tut_decision", "INTEGER", 1},
        {"push_id", "TEXT", 1},
        {"bgsound", "TEXT", 1},
        {"batterysave", "INTEGER DEFAULT 0", 1},
        {"node_sort", "INTEGER DEFAULT 0", 1},
        {"current_bg", "TEXT", 1},
        {"bg_brightness", "TEXT", 1},
        {"push_auth", "TEXT", 1},
        {"delay_bonus", "INTEGER DEFAULT 0", 1},
        {"velna_status", "TEXT", 1},
        {"premium_currency", "INTEGER DEFAULT 0", 3},
        {"premium_currency_init", "INTEGER DEFAULT 0", 3},
        {"skipcosts_multiplier", "INTEGER DEFAULT 0", 3},
        {"skipcosts_max", "INTEGER DEFAULT 0", 3},
        {"reward_fbshare", "INTEGER DEFAULT 60", 4},
        {"reward_storelink", "INTEGER DEFAULT 0", 4},
        {"fbshare_rewarded", "INTEGER DEFAULT 0", 4},
        {"storelink_rewarded", "INTEGER DEFAULT 0", 4},
        {"version_original", "INTEGER DEFAULT 3", 4},
        {"annecy_active", "INTEGER DEFAULT 0", 5},
        {"speedmode", "INTEGER DEFAULT 0", 5},
        {"ads_interval", "INTEGER DEFAULT 0", 5},
        {"ads_start", "INTEGER DEFAULT 0", 6},
    };
    return cols;
}

}  // namespace

// The names keep the table's order. A version below 1 gives an empty list, and one above 6 gives
// the same list as 6.
std::vector<std::string> settingsColumns(int version) {
    std::vector<std::string> out;
    for (const auto& c : settingsTable())
        if (c.since <= version) out.emplace_back(c.name);
    return out;
}

// The statements are plain CREATEs without IF NOT EXISTS, so they fail where the tables already
// exist. Version 3 yields 11 statements, version 4 and later 12.
std::vector<std::string> createStatements(int version) {
    std::vector<std::string> s = {
        "CREATE TABLE nodes (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, chapter_id INTEGER DEFAULT 1,"
        " type TEXT, payload TEXT DEFAULT -1, status TEXT DEFAULT -1, sort INTEGER DEFAULT 0,"
        " date_start INTEGER, date_delay INTEGER, read INTEGER, chat_type_id INTEGER, modified TEXT)",
        "CREATE TABLE nodes_parents (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,"
        " node_id INTEGER NOT NULL, parent_id INTEGER NOT NULL)",
        "CREATE TABLE texts (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, identifier TEXT,"
        " language TEXT, text TEXT, modified TEXT)",
        "CREATE TABLE variables (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, type TEXT, name TEXT,"
        " value TEXT)",
        "CREATE TABLE chat_types (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT DEFAULT 0,"
        " username_left TEXT DEFAULT 0, username_right TEXT, atlas TEXT, active INTEGER,"
        " default_type INTEGER, payload TEXT)",
        "CREATE TABLE achievements (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, title_id INTEGER,"
        " velna_points INTEGER, chapter_id INTEGER, unlocked INTEGER DEFAULT 0)",
        "CREATE TABLE rewards (kind TEXT, id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,"
        " points_needed INTEGER, file_name TEXT DEFAULT 0, file_ext TEXT DEFAULT 0, sort INTEGER,"
        " title_id INTEGER, desc_id INTEGER)",
        "CREATE TABLE phonecalls (filename TEXT, text_id TEXT, id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " has_clicked INTEGER DEFAULT 0)",
        "CREATE TABLE logs (id INTEGER PRIMARY KEY AUTOINCREMENT, log_entry TEXT, created TEXT, sort INTEGER)",
    };
    if (version >= 4) {
        s.push_back(
            "CREATE TABLE ads (id INTEGER PRIMARY KEY AUTOINCREMENT, title_de TEXT, title_en TEXT,"
            " description_de TEXT, description_en TEXT, image_path TEXT, image_name TEXT, image_width TEXT,"
            " image_height TEXT, banner_path TEXT, banner_name TEXT, link_ios TEXT, link_android TEXT,"
            " db_id INTEGER DEFAULT 0)");
    }
    // The version must be at least 1: below that no column qualifies and the text becomes "CREATE
    // TABLE settings ()", which SQLite rejects.
    std::string settings = "CREATE TABLE settings (";
    bool first = true;
    for (const auto& c : settingsTable()) {
        if (c.since > version) continue;
        // The comma goes before each column but the first one written, so skipped columns leave no
        // stray separator, even at the end of the list.
        if (!first) settings += ", ";
        settings += std::string(c.name) + " " + c.decl;
        first = false;
    }
    settings += ")";
    s.push_back(settings);
    // Lookups by key and language, and the story's reads by status and order.
    s.push_back("CREATE INDEX texts_identifier_language ON texts (identifier, language)");
    return s;
}

// Some values differ from the column defaults, such as music (1 against -1) and
// skipcosts_multiplier (10 against 0), so a row inserted without them would start the game with
// other settings.
nlohmann::json freshSettingsRow(int version) {
    nlohmann::json all = {
        {"id", 1},
        {"app_id", ""},
        {"version", version},
        {"language", ""},
        {"sound", 1},
        {"music", 1},
        {"velna_points", 0},
        {"localtime", -1},
        {"app_init", 0},
        {"tut_decision", 0},
        {"push_id", ""},
        {"bgsound", "loop"},
        {"batterysave", 0},
        {"node_sort", 0},
        {"current_bg", "default"},
        {"bg_brightness", "0"},
        {"push_auth", ""},
        {"delay_bonus", 0},
        {"velna_status", "offline"},
        {"premium_currency", 0},
        {"premium_currency_init", 0},
        {"skipcosts_multiplier", 10},
        {"skipcosts_max", 75},
        {"reward_fbshare", 60},
        {"reward_storelink", 0},
        {"fbshare_rewarded", 0},
        {"storelink_rewarded", 0},
        {"version_original", 3},
        {"annecy_active", 0},
        {"speedmode", 0},
        {"ads_interval", 0},
        {"ads_start", 0},
    };
    nlohmann::json row = nlohmann::json::object();
    // A column added to settingsTable() needs a value above too: operator[] on a missing key
    // inserts null and returns it, so the gap would show up as a null setting, not an error.
    for (const auto& name : settingsColumns(version)) row[name] = all[name];
    return row;
}

// Leaves out settings and logs. The list doesn't depend on the version: it names ads even though
// databases before version 4 are created without that table.
const std::vector<std::string>& contentTables() {
    static const std::vector<std::string> tables = {"nodes",        "nodes_parents", "texts",      "variables",
                                                    "chat_types",   "achievements",  "rewards",    "phonecalls",
                                                    "ads"};
    return tables;
}

}  // namespace velna::schema
