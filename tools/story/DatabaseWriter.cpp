// Building the shipped database with the SQLCipher connection and the schema's statements.
#include "tools/story/DatabaseWriter.h"

#include <unistd.h>

#include "platform/sql/SqlConnection.h"
#include "velna/utils/connection/local/Schema.h"

namespace tools::story {

namespace fs = std::filesystem;
using platform::sql::Params;
using platform::sql::SqlConnection;

namespace {

// Runs one statement; on failure records the message in error and reports false.
bool run(SqlConnection& db, const std::string& sql, const Params& params, std::string& error) {
    auto r = db.execute(sql, params);
    // Values are bound, so they do not appear in the quoted SQL; its first 60 characters are
    // enough to name the table. An earlier message in error is replaced.
    if (!r.ok) error = r.error + " (in " + sql.substr(0, 60) + ")";
    return r.ok;
}

// The column order fixes the order in which values must be bound: table t with columns a and b
// gives INSERT INTO t (a, b) VALUES (?, ?). Names are pasted in unquoted, so they must be plain
// identifiers.
std::string insertInto(const std::string& table, const std::vector<std::string>& columns) {
    std::string names, marks;
    for (const auto& c : columns) {
        names += (names.empty() ? "" : ", ") + c;
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
}

// Story payloads are ordered_json while bound values are plain json. The two are different types,
// so the value is carried over through its text form.
nlohmann::json plain(const nlohmann::ordered_json& v) { return nlohmann::json::parse(v.dump()); }

// Stops at the first failed insert and leaves the earlier rows in place, so it must run inside the
// transaction that write opens and rolls back.
bool writeRows(SqlConnection& db, const Story& story, const std::string& modified, std::string& error) {
    const std::string nodeSql = insertInto(
        "nodes", {"id", "chapter_id", "type", "payload", "status", "sort", "date_start", "date_delay", "read",
                  "chat_type_id", "modified"});
    // The opening node belongs to the chat the story begins in (the active chat type), so that the
    // replay of that chat's history finds it like every other node shown there.
    nlohmann::json startChatType = nullptr;
    for (const auto& c : story.chatTypes)
        if (c.active) {
            startChatType = c.id;
            break;
        }
    for (const auto& n : story.nodes) {
        // The values follow the column list of nodeSql one by one. A start node is "open" and
        // carries the chat type found above; a text node, for instance, gets "closed" and NULL.
        Params p = {n.id, n.chapter, n.type, n.payload.dump(), n.type == "start" ? "open" : "closed", 0, -1, -1, 0,
                    n.type == "start" ? startChatType : nlohmann::json(nullptr), modified};
        if (!run(db, nodeSql, p, error)) return false;
    }
    const std::string edgeSql = insertInto("nodes_parents", {"node_id", "parent_id"});
    // The child comes first in an edge row: node 1 with children 2 and 3 gives (2, 1) and (3, 1).
    // The node rows are complete by now, so the order of the nodes does not matter.
    for (const auto& n : story.nodes)
        for (int64_t child : n.children)
            if (!run(db, edgeSql, {child, n.id}, error)) return false;

    const std::string textSql = insertInto("texts", {"identifier", "language", "text", "modified"});
    for (const auto& t : story.texts)
        for (const auto& [lang, text] : t.byLanguage)
            if (!run(db, textSql, {t.key, lang, text, modified}, error)) return false;

    const std::string varSql = insertInto("variables", {"id", "type", "name", "value"});
    for (const auto& v : story.variables)
        if (!run(db, varSql, {v.id, v.type, v.name, v.value}, error)) return false;

    const std::string chatSql = insertInto(
        "chat_types", {"id", "name", "username_left", "username_right", "atlas", "active", "default_type", "payload"});
    for (const auto& c : story.chatTypes) {
        // The colours sit one level down in the payload column, under the key "colors".
        nlohmann::ordered_json payload = {{"colors", c.colors}};
        Params p = {c.id, c.name, c.usernameLeft, c.usernameRight, c.atlas, c.active, c.defaultType, payload.dump()};
        if (!run(db, chatSql, p, error)) return false;
    }

    auto writeTable = [&](const std::string& table, const std::vector<TableRow>& rows,
                          const nlohmann::ordered_json& extra) {
        for (const auto& r : rows) {
            // The statement is built anew for each row because columns come in the order they were
            // written in the source, which may differ from row to row. The columns of extra
            // follow, with the same values in every row.
            std::vector<std::string> cols = {"id"};
            Params p = {r.id};
            for (const auto& [k, v] : r.columns.items()) {
                cols.push_back(k);
                p.push_back(plain(v));
            }
            for (const auto& [k, v] : extra.items()) {
                cols.push_back(k);
                p.push_back(plain(v));
            }
            if (!run(db, insertInto(table, cols), p, error)) return false;
        }
        return true;
    };
    // The unlocked column cannot be written in the source, so extra supplies it as 0.
    if (!writeTable("achievements", story.achievements, {{"unlocked", 0}})) return false;
    if (!writeTable("rewards", story.rewards, nlohmann::ordered_json::object())) return false;
    if (!writeTable("ads", story.ads, nlohmann::ordered_json::object())) return false;

    // Both column names and values come from the schema, so no column list has to be kept in step
    // here.
    auto settings = velna::schema::freshSettingsRow(velna::schema::kCurrentVersion);
    std::vector<std::string> cols;
    Params p;
    for (const auto& [k, v] : settings.items()) {
        cols.push_back(k);
        p.push_back(v);
    }
    return run(db, insertInto("settings", cols), p, error);
}

}  // namespace

std::string DatabaseWriter::write(const Story& story, const fs::path& out) {
    std::error_code ec;
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    // The temporary file sits in the target's folder because rename cannot move a file across file
    // systems. The process id keeps two builds running at once apart.
    fs::path tmp = out;
    tmp += ".tmp-" + std::to_string(::getpid());
    // A file left behind under the same process id would otherwise be opened in place of a new
    // one.
    fs::remove(tmp, ec);

    std::string error;
    {
        SqlConnection db;
        auto opened = db.open({tmp.string(), m_key, 1024, true});
        if (!opened.ok) {
            error = "cannot create " + tmp.string() + ": " + opened.error;
        } else {
            // After a failure the loop still walks the remaining statements but runs none, so
            // error keeps the first message.
            for (const auto& sql : velna::schema::createStatements(velna::schema::kCurrentVersion))
                if (error.empty()) run(db, sql, {}, error);
            // Without a surrounding transaction SQLite would commit every insert by itself, which
            // is far slower.
            if (error.empty() && run(db, "BEGIN IMMEDIATE", {}, error)) {
                // ROLLBACK goes straight to execute, because run could overwrite the message of
                // the insert that failed.
                if (writeRows(db, story, m_modified, error)) run(db, "COMMIT", {}, error);
                else db.execute("ROLLBACK");
            }
        }
        db.close();
    }
    if (error.empty()) {
        // The connection is closed by now, so the file moved is no longer in use. On POSIX systems
        // an existing target is replaced in one step.
        fs::rename(tmp, out, ec);
        if (ec) error = "cannot move the database into place at " + out.string() + ": " + ec.message();
    }
    if (!error.empty()) fs::remove(tmp, ec);
    return error;
}

}  // namespace tools::story
