// An application folder for a small story of a test: the built application folder's settings file,
// assets and shipped database (its chat types, interface texts and settings) with the story tables
// (nodes, variables, story texts) replaced by the test's. The first start goes straight to the chat.
// The game, in process or as its own binary, plays it like the shipped story.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestDatabase.h"

namespace velna::testing {

// A node row: id, type, payload (children under "children"), status; the rest as a new story has it.
inline nlohmann::json storyNode(int64_t id, const std::string& type,
                                nlohmann::json payload = nlohmann::json::object(),
                                const std::string& status = "closed") {
    return {{"id", id},
            {"chapter_id", 1},
            {"chat_type_id", 1},
            {"type", type},
            {"payload", payload.dump()},
            {"status", status},
            {"sort", 0},
            {"date_start", -1},
            {"date_delay", -1},
            {"read", 0},
            {"modified", "2026-01-01 00:00:00"}};
}

struct StoryFolder {
    TempDir dir;
    std::filesystem::path app = dir.path() / "app";
    std::string key;

    // texts: identifier -> the text, stored for both languages.
    StoryFolder(const std::vector<nlohmann::json>& nodes, const std::vector<nlohmann::json>& variables,
                const std::vector<std::pair<std::string, std::string>>& texts) {
        namespace fs = std::filesystem;
        const fs::path built = std::getenv("VELNA_APP_DIR");
        fs::create_directories(app / "config");
        fs::copy_file(built / "config" / "velna.json", app / "config" / "velna.json");
        fs::create_directories(app / "assets" / "db");
        for (const auto& entry : fs::directory_iterator(built / "assets"))
            if (entry.path().filename() != "db")
                fs::create_directory_symlink(entry.path(), app / "assets" / entry.path().filename());
        const fs::path db = app / "assets" / "db" / "VelnaDB.db";
        fs::copy_file(built / "assets" / "db" / "VelnaDB.db", db);
        std::ifstream in(built / "config" / "velna.json");
        key = nlohmann::json::parse(in).value("db_key", "");
        auto con = openDirect(db, key);
        auto run = [&](const std::string& sql, const platform::sql::Params& params = {}) {
            auto r = con->execute(sql, params);
            if (!r.ok) throw std::runtime_error(sql + ": " + r.error);
        };
        run("BEGIN");
        run("DELETE FROM nodes");
        run("DELETE FROM variables");
        for (const auto& n : nodes) {
            run("INSERT INTO nodes (id, chapter_id, chat_type_id, type, payload, status, sort, date_start,"
                " date_delay, read, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {n["id"], n["chapter_id"], n["chat_type_id"], n["type"], n["payload"], n["status"], n["sort"],
                 n["date_start"], n["date_delay"], n["read"], n["modified"]});
        }
        for (const auto& v : variables)
            run("INSERT INTO variables (id, type, name, value) VALUES (?, ?, ?, ?)",
                {v["id"], v.value("type", "decision"), v["name"], v["value"]});
        for (const auto& [identifier, text] : texts)
            for (const char* language : {"de", "en"}) {
                run("DELETE FROM texts WHERE identifier = ? AND language = ?", {identifier, language});
                run("INSERT INTO texts (identifier, language, text) VALUES (?, ?, ?)",
                    {identifier, language, text});
            }
        run("UPDATE settings SET app_init = 1");
        run("COMMIT");
    }
};

}  // namespace velna::testing
