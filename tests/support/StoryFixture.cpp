/*
 * Builds small story databases for tests and runs the story engine on them. The builder collects
 * rows in memory through chained calls, and nothing touches the disk until write puts them into a
 * new database. A StoryRun writes that database as the shipped file, opens the app on it and then
 * creates the engine, waiting until its models are ready. Tests look at live records through the
 * engine, or at stored rows through a separate connection after the app's queued work has been
 * drained.
 */
#include "support/StoryFixture.h"

#include <stdexcept>

namespace velna::testing {

StoryBuilder& StoryBuilder::node(int64_t id, const std::string& type, nlohmann::json payload, const std::string& status,
                                 int64_t chapter) {
    return nodeRow({{"id", id}, {"type", type}, {"payload", payload.dump()}, {"status", status}, {"chapter_id", chapter}});
}

StoryBuilder& StoryBuilder::nodeRow(nlohmann::json r) {
    // Defaults for a closed node in chapter 1; the caller's keys overwrite them, and further keys
    // become extra columns of the insert.
    nlohmann::json full = {{"chapter_id", 1}, {"sort", 0},        {"date_start", -1}, {"date_delay", -1},
                           {"read", 0},       {"chat_type_id", 0}, {"status", "closed"}, {"payload", "{}"},
                           {"modified", "2026-01-01 00:00:00"}};
    for (auto it = r.begin(); it != r.end(); ++it) full[it.key()] = it.value();
    // An object is turned into JSON text here. A payload that is already a string, as node()
    // passes it, stays as it is and is not encoded twice.
    if (full["payload"].is_object()) full["payload"] = full["payload"].dump();
    nodes.push_back(std::move(full));
    return *this;
}

StoryBuilder& StoryBuilder::text(const std::string& identifier, const std::string& t, const std::string& language) {
    texts.push_back({{"identifier", identifier}, {"language", language}, {"text", t}});
    return *this;
}

StoryBuilder& StoryBuilder::variable(int64_t id, const std::string& name, nlohmann::json value, const std::string& type) {
    variables.push_back({{"id", id}, {"type", type}, {"name", name}, {"value", value}});
    return *this;
}

StoryBuilder& StoryBuilder::chatType(int64_t id, const std::string& usernameLeft, int active, int defaultType,
                                     const std::string& payload) {
    // Names follow from the id: 3 gives "type3" and "atlas3".
    chatTypes.push_back({{"id", id},
                         {"name", "type" + std::to_string(id)},
                         {"username_left", usernameLeft},
                         {"username_right", "Du"},
                         {"atlas", "atlas" + std::to_string(id)},
                         {"active", active},
                         {"default_type", defaultType},
                         {"payload", payload}});
    return *this;
}

StoryBuilder& StoryBuilder::row(const std::string& table, nlohmann::json r) {
    extraRows.push_back({{"table", table}, {"row", std::move(r)}});
    return *this;
}

StoryBuilder& StoryBuilder::setting(const std::string& name, nlohmann::json value) {
    settings[name] = std::move(value);
    return *this;
}

namespace {
// Column names and values come from one walk over the row, so each placeholder meets its own
// value. {"id": 1, "name": "a"} gives "(id, name) VALUES (?, ?)". Table and column names go into
// the SQL as text, since only values can be bound.
void insert(platform::sql::SqlConnection& con, const std::string& table, const nlohmann::json& row) {
    std::string cols, qs;
    platform::sql::Params params;
    for (auto it = row.begin(); it != row.end(); ++it) {
        // The comma operator puts both separators under the one condition, so neither list starts
        // with one.
        if (!cols.empty()) cols += ", ", qs += ", ";
        cols += it.key();
        qs += "?";
        params.push_back(it.value());
    }
    auto r = con.execute("INSERT INTO " + table + " (" + cols + ") VALUES (" + qs + ")", params);
    if (!r.ok) throw std::runtime_error("insert into " + table + ": " + r.error);
}
}  // namespace

void StoryBuilder::write(const std::filesystem::path& path) const {
    nlohmann::json s = {{"language", "de"}};
    // Settings of the builder win over the default language.
    for (auto it = settings.begin(); it != settings.end(); ++it) s[it.key()] = it.value();
    createDatabase(path, 6, s);
    auto con = openDirect(path);
    con->execute("BEGIN");
    for (const auto& n : nodes) insert(*con, "nodes", n);
    for (const auto& t : texts) insert(*con, "texts", t);
    for (const auto& v : variables) insert(*con, "variables", v);
    // A story without chat types gets one active type with id 1. It comes from a second builder
    // because write is const and must not change this one.
    if (chatTypes.empty()) {
        StoryBuilder d;
        d.chatType(1, "Velna", 1);
        insert(*con, "chat_types", d.chatTypes[0]);
    }
    for (const auto& c : chatTypes) insert(*con, "chat_types", c);
    // Extra rows go last, after the rows of the other tables.
    for (const auto& e : extraRows) insert(*con, e["table"].get<std::string>(), e["row"]);
    con->execute("COMMIT");
}

std::vector<nlohmann::json> RecordingSender::events() const {
    std::vector<nlohmann::json> out;
    for (const auto& [path, data] : requests)
        if (path == "devices/saveEvent") out.push_back(data);
    return out;
}

StoryRun::StoryRun(const StoryBuilder& story) {
    // The shipped file must exist before the app opens, and the context must be filled in before
    // the engine is built on it.
    story.write(app.shippedPath());
    auto r = app.open();
    if (!r.ok) throw std::runtime_error("open: " + r.message);
    app.ctx.con = &sender;
    app.ctx.latestAppStart = app.clock.nowMs();
    makeModels();
}

StoryRun::~StoryRun() {
    // The engine goes first; the drain then runs what is still queued while the app exists.
    engine.reset();
    app.drain();
}

void StoryRun::makeModels() {
    // The callback returns 0 every time, which keeps runs repeatable.
    engine = std::make_unique<StoryEngine>(app.ctx, &notifier, [](int64_t) { return 0; });
    // Readiness comes through queued work, so the loop is drained up to 100 times before giving
    // up.
    for (int i = 0; i < 100 && !engine->ready(); ++i) app.drain();
    if (!engine->ready()) throw std::runtime_error("models never announced themselves");
}

void StoryRun::restart() {
    // Only the engine is replaced. The app and its database stay, so the new models start from
    // what the old ones stored.
    engine.reset();
    app.drain();
    handOvers.clear();
    makeModels();
}

NodeRecord& StoryRun::node(int64_t id) {
    auto* r = engine->nodes->getNodeById(id);
    if (!r) throw std::runtime_error("no node " + std::to_string(id));
    return *r;
}

nlohmann::json StoryRun::storedNode(int64_t id) {
    // Queued work runs first, because the query uses its own connection to the working file. A
    // missing row gives null instead of an error.
    app.drain();
    auto con = openDirect(app.workingPath());
    auto r = con->execute("SELECT * FROM nodes WHERE id = ?", {id});
    return r.rows.empty() ? nlohmann::json() : r.rows[0];
}

nlohmann::json StoryRun::storedSetting(const std::string& name) {
    app.drain();
    auto con = openDirect(app.workingPath());
    auto r = con->execute("SELECT * FROM settings");
    // Settings are columns of the first row, not rows of their own.
    return r.rows.empty() ? nlohmann::json() : r.rows[0][name];
}

NodesCallback StoryRun::recorder() {
    // Keeps ids, not the node pointers, so the list stays readable after a restart. An empty
    // hand-over is recorded as an empty entry. The callback holds this object's address and must
    // not outlive it.
    return [this](const NodeList& nodes) {
        std::vector<int64_t> ids;
        for (auto* n : nodes) ids.push_back(n->id);
        handOvers.push_back(ids);
    };
}

}  // namespace velna::testing
