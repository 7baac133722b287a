// The reference server's SQLite store of devices, events and offerwall credits.
#include "SqliteStore.h"

namespace velna::server {

namespace {

// The steps from one schema version to the next; step i leads to version i + 1. Files written before
// the version table existed hold the tables of version 1 already, hence IF NOT EXISTS.
const char* kMigrations[] = {
    "CREATE TABLE IF NOT EXISTS devices (app_id TEXT PRIMARY KEY NOT NULL, os TEXT, language TEXT,"
    " device_string TEXT, push_id TEXT, env TEXT, lang TEXT, first_seen INTEGER, last_seen INTEGER);"
    "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id TEXT, kind TEXT,"
    " members TEXT, created INTEGER);"
    "CREATE TABLE IF NOT EXISTS credits (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id TEXT NOT NULL,"
    " amount INTEGER NOT NULL, created INTEGER, reported INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS credits_open ON credits (app_id, reported);",
};
static_assert(std::size(kMigrations) == ServerStore::kSchemaVersion);

}  // namespace

std::optional<std::string> SqliteStore::open(const std::filesystem::path& dataDir) {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return "cannot create the data folder " + dataDir.string() + ": " + ec.message();
    platform::sql::OpenOptions options;
    options.path = (dataDir / "server.db").string();
    options.key = "";  // unkeyed: an ordinary SQLite file
    m_path = options.path;
    auto r = m_db.open(options);
    if (!r.ok) return "cannot open " + options.path + ": " + r.error;
    // Commands of the command line may run while the server does.
    r = m_db.executeScript("PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    if (!r.ok) return "cannot prepare " + options.path + ": " + r.error;
    if (auto e = migrate()) return options.path + ": " + *e;
    return std::nullopt;
}

std::optional<std::string> SqliteStore::migrate() {
    if (!m_db.execute("BEGIN IMMEDIATE").ok) return "cannot start the schema update";
    auto fail = [&](const std::string& what) -> std::optional<std::string> {
        m_db.execute("ROLLBACK");
        return what;
    };
    auto r = m_db.executeScript("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);");
    if (!r.ok) return fail("cannot create the schema version table: " + r.error);
    r = m_db.execute("SELECT coalesce(max(version), 0) AS v FROM schema_version");
    if (!r.ok || r.rows.empty()) return fail("cannot read the schema version: " + r.error);
    int version = static_cast<int>(r.rows[0]["v"].get<int64_t>());
    if (version > kSchemaVersion)
        return fail("its schema version " + std::to_string(version) + " is newer than this server's (" +
                    std::to_string(kSchemaVersion) + "); use a newer velna-server");
    for (int v = version; v < kSchemaVersion; ++v) {
        r = m_db.executeScript(kMigrations[v]);
        if (!r.ok) return fail("schema step to version " + std::to_string(v + 1) + " failed: " + r.error);
    }
    if (version != kSchemaVersion) {
        if (!m_db.execute("DELETE FROM schema_version").ok ||
            !m_db.execute("INSERT INTO schema_version (version) VALUES (?)", {kSchemaVersion}).ok)
            return fail("cannot record the schema version");
    }
    if (!m_db.execute("COMMIT").ok) return fail("cannot commit the schema update");
    return std::nullopt;
}

std::string SqliteStore::describe() const { return "sqlite " + m_path; }

bool SqliteStore::reachable() {
    std::lock_guard lock(m_mutex);
    return m_db.execute("SELECT 1 AS one").ok;
}

int SqliteStore::schemaVersion() {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute("SELECT coalesce(max(version), 0) AS v FROM schema_version");
    return r.ok && !r.rows.empty() ? static_cast<int>(r.rows[0]["v"].get<int64_t>()) : 0;
}

bool SqliteStore::saveDevice(const nlohmann::json& info, const nlohmann::json& userData, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    std::string appId = storedText(info.value("app_id", nlohmann::json()));
    auto r = m_db.execute("INSERT OR IGNORE INTO devices (app_id, first_seen) VALUES (?, ?)", {appId, nowMs});
    if (!r.ok) return false;
    r = m_db.execute(
        "UPDATE devices SET os = ?, language = ?, device_string = ?, push_id = ?, env = ?, lang = ?,"
        " last_seen = ? WHERE app_id = ?",
        {storedText(info.value("os", nlohmann::json())), storedText(info.value("language", nlohmann::json())),
         storedText(info.value("device_string", nlohmann::json())),
         storedText(info.value("push_id", nlohmann::json())), storedText(userData.value("env", nlohmann::json())),
         storedText(userData.value("lang", nlohmann::json())), nowMs, appId});
    return r.ok;
}

bool SqliteStore::saveEvents(const std::vector<StoredEvent>& events) {
    if (events.empty()) return true;
    std::lock_guard lock(m_mutex);
    if (!m_db.execute("BEGIN IMMEDIATE").ok) return false;
    for (const auto& e : events) {
        nlohmann::json members = e.event;
        members.erase("kind");
        auto r = m_db.execute("INSERT INTO events (app_id, kind, members, created) VALUES (?, ?, ?, ?)",
                              {e.appId, storedText(e.event.value("kind", nlohmann::json())), storedText(members),
                               e.created});
        if (!r.ok) {
            m_db.execute("ROLLBACK");
            return false;
        }
    }
    if (m_db.execute("COMMIT").ok) return true;
    m_db.execute("ROLLBACK");
    return false;
}

bool SqliteStore::hasDevice(const std::string& appId) {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute("SELECT count(*) AS n FROM devices WHERE app_id = ?", {appId});
    return r.ok && !r.rows.empty() && r.rows[0]["n"].get<int64_t>() > 0;
}

std::optional<int64_t> SqliteStore::credit(const std::string& appId, int64_t amount, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute("INSERT INTO credits (app_id, amount, created) VALUES (?, ?, ?)", {appId, amount, nowMs});
    if (!r.ok) return std::nullopt;
    return r.lastInsertId;
}

std::optional<int64_t> SqliteStore::takeRewards(const std::string& appId, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    // IMMEDIATE takes the file's write lock before the sum, so another process cannot report the same
    // credits between the sum and the marking.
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

std::vector<nlohmann::json> SqliteStore::devices() {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute(
        "SELECT d.app_id, d.os, d.language, d.device_string, d.push_id, d.env, d.lang, d.first_seen, d.last_seen,"
        " (SELECT coalesce(sum(amount), 0) FROM credits c WHERE c.app_id = d.app_id) AS credited,"
        " (SELECT coalesce(sum(amount), 0) FROM credits c WHERE c.app_id = d.app_id AND c.reported = 0) AS open"
        " FROM devices d ORDER BY d.first_seen, d.app_id");
    return r.rows;
}

std::vector<nlohmann::json> SqliteStore::events() {
    std::lock_guard lock(m_mutex);
    auto r = m_db.execute("SELECT id, app_id, kind, members, created FROM events ORDER BY id");
    return r.rows;
}

}  // namespace velna::server
