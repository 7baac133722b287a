// The reference server's SQLite store of devices, events and offerwall credits.
#include "ServerStore.h"

namespace velna::server {

namespace {

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS devices (app_id TEXT PRIMARY KEY NOT NULL, os TEXT, language TEXT,"
    " device_string TEXT, push_id TEXT, env TEXT, lang TEXT, first_seen INTEGER, last_seen INTEGER);"
    "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id TEXT, kind TEXT,"
    " members TEXT, created INTEGER);"
    "CREATE TABLE IF NOT EXISTS credits (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id TEXT NOT NULL,"
    " amount INTEGER NOT NULL, created INTEGER, reported INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS credits_open ON credits (app_id, reported);";

std::string text(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<std::string> ServerStore::open(const std::filesystem::path& dataDir) {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return "cannot create the data folder " + dataDir.string() + ": " + ec.message();
    platform::sql::OpenOptions options;
    options.path = (dataDir / "server.db").string();
    options.key = "";  // unkeyed: an ordinary SQLite file
    auto r = m_db.open(options);
    if (!r.ok) return "cannot open " + options.path + ": " + r.error;
    // Commands of the command line may run while the server does.
    r = m_db.executeScript(std::string("PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;") + kSchema);
    if (!r.ok) return "cannot prepare " + options.path + ": " + r.error;
    return std::nullopt;
}

bool ServerStore::saveDevice(const nlohmann::json& info, const nlohmann::json& userData, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    std::string appId = text(info.value("app_id", nlohmann::json()));
    auto r = m_db.execute(
        "INSERT OR IGNORE INTO devices (app_id, first_seen) VALUES (?, ?)", {appId, nowMs});
    if (!r.ok) return false;
    r = m_db.execute(
        "UPDATE devices SET os = ?, language = ?, device_string = ?, push_id = ?, env = ?, lang = ?,"
        " last_seen = ? WHERE app_id = ?",
        {text(info.value("os", nlohmann::json())), text(info.value("language", nlohmann::json())),
         text(info.value("device_string", nlohmann::json())), text(info.value("push_id", nlohmann::json())),
         text(userData.value("env", nlohmann::json())), text(userData.value("lang", nlohmann::json())), nowMs,
         appId});
    return r.ok;
}

bool ServerStore::saveEvent(const std::string& appId, const nlohmann::json& event, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    nlohmann::json members = event;
    members.erase("kind");
    auto r = m_db.execute("INSERT INTO events (app_id, kind, members, created) VALUES (?, ?, ?, ?)",
                          {appId, text(event["kind"]), text(members), nowMs});
    return r.ok;
}

bool ServerStore::hasDevice(const std::string& appId) {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute("SELECT count(*) AS n FROM devices WHERE app_id = ?", {appId});
    return r.ok && !r.rows.empty() && r.rows[0]["n"].get<int64_t>() > 0;
}

std::optional<int64_t> ServerStore::credit(const std::string& appId, int64_t amount, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute("INSERT INTO credits (app_id, amount, created) VALUES (?, ?, ?)", {appId, amount, nowMs});
    if (!r.ok) return std::nullopt;
    return r.lastInsertId;
}

std::optional<int64_t> ServerStore::takeRewards(const std::string& appId, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    if (!m_db.execute("BEGIN IMMEDIATE").ok) return std::nullopt;
    auto sum = m_db.execute("SELECT coalesce(sum(amount), 0) AS s FROM credits WHERE app_id = ? AND reported = 0",
                            {appId});
    auto mark = sum.ok ? m_db.execute("UPDATE credits SET reported = ? WHERE app_id = ? AND reported = 0",
                                      {nowMs, appId})
                       : platform::sql::Result{};
    if (!sum.ok || !mark.ok || !m_db.execute("COMMIT").ok) {
        m_db.execute("ROLLBACK");
        return std::nullopt;
    }
    return sum.rows.empty() ? 0 : sum.rows[0]["s"].get<int64_t>();
}

std::vector<nlohmann::json> ServerStore::devices() {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute(
        "SELECT d.app_id, d.os, d.language, d.device_string, d.push_id, d.env, d.lang, d.first_seen, d.last_seen,"
        " (SELECT coalesce(sum(amount), 0) FROM credits c WHERE c.app_id = d.app_id) AS credited,"
        " (SELECT coalesce(sum(amount), 0) FROM credits c WHERE c.app_id = d.app_id AND c.reported = 0) AS open"
        " FROM devices d ORDER BY d.first_seen, d.app_id");
    return r.rows;
}

std::vector<nlohmann::json> ServerStore::events() {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute("SELECT id, app_id, kind, members, created FROM events ORDER BY id");
    return r.rows;
}

}  // namespace velna::server
