// The reference server's PostgreSQL store.
#include "PgStore.h"

#include <pqxx/pqxx>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace velna::server {

namespace {

// The steps from one schema version to the next; step i leads to version i + 1.
const char* kMigrations[] = {
    "CREATE TABLE IF NOT EXISTS devices (app_id TEXT PRIMARY KEY NOT NULL, os TEXT, language TEXT,"
    " device_string TEXT, push_id TEXT, env TEXT, lang TEXT, first_seen BIGINT, last_seen BIGINT);"
    "CREATE TABLE IF NOT EXISTS events (id BIGSERIAL PRIMARY KEY, app_id TEXT, kind TEXT, members TEXT,"
    " created BIGINT);"
    "CREATE TABLE IF NOT EXISTS credits (id BIGSERIAL PRIMARY KEY, app_id TEXT NOT NULL, amount BIGINT NOT NULL,"
    " created BIGINT, reported BIGINT NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS credits_open ON credits (app_id, reported);"
    "CREATE TABLE IF NOT EXISTS server_config (id INTEGER PRIMARY KEY CHECK (id = 1), body TEXT NOT NULL,"
    " revision BIGINT NOT NULL);",
};
// The length of the list is the schema version, so a step added at the end needs kSchemaVersion
// raised with it, or the build stops. A database that already has a step does not run it again,
// because open() begins at the stored version; a change to an existing step therefore reaches new
// databases only.
static_assert(std::size(kMigrations) == ServerStore::kSchemaVersion);

// Any number taken by nothing else in the database: the lock of the schema update.
constexpr int64_t kMigrationLock = 0x76656c6e61;  // "velna"

// Rows as JSON objects keyed by column name: integers as numbers, everything else as text.
std::vector<nlohmann::json> rows(const pqxx::result& r) {
    std::vector<nlohmann::json> out;
    out.reserve(r.size());
    for (const auto& row : r) {
        nlohmann::json o = nlohmann::json::object();
        for (const auto& f : row) {
            auto type = f.type();
            // Null is tested first because as<>() throws on a null field. The type ids decide the
            // rest: a column of another number type, such as numeric, would come out as text,
            // which is why the sums in devices() are cast to bigint.
            if (f.is_null())
                o[f.name()] = nullptr;
            else if (type == 20 || type == 21 || type == 23)  // int8, int2, int4
                o[f.name()] = f.as<int64_t>();
            else
                o[f.name()] = f.as<std::string>();
        }
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace

// The connections shared by the store's calls. The mutex guards idle and open, and open never
// exceeds limit: a connection counts from the moment its place is reserved until release() finds
// it unusable. With a limit of 4, two in use and one idle, open is 3 and one more may be made.
struct PgStore::Pool {
    std::string url;
    size_t limit = 4;
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::unique_ptr<pqxx::connection>> idle;
    size_t open = 0;  // connections out of the pool or idle in it

    std::unique_ptr<pqxx::connection> acquire() {
        std::unique_lock lock(mutex);
        // Waits without a time limit until a connection is idle or a new one may be made, so a
        // call that holds one connection must not ask for a second: with a limit of 1 it would
        // wait for itself.
        freed.wait(lock, [&] { return !idle.empty() || open < limit; });
        if (!idle.empty()) {
            auto c = std::move(idle.back());
            idle.pop_back();
            return c;
        }
        // The place is taken before the lock is dropped. Connecting can last seconds, and others
        // can use the pool meanwhile without going over the limit.
        ++open;
        lock.unlock();
        try {
            return std::make_unique<pqxx::connection>(url);
        } catch (...) {
            lock.lock();
            // Without giving the place back, each failed attempt would shrink the pool for good.
            // The notification lets a waiting thread try in its turn.
            --open;
            freed.notify_one();
            throw;
        }
    }
    // Takes back what acquire() handed out. A null or closed connection is not kept but frees its
    // place, so one waiting thread can go on in both cases: with the idle connection or by opening
    // a new one.
    void release(std::unique_ptr<pqxx::connection> c) {
        std::lock_guard lock(mutex);
        if (c && c->is_open())
            idle.push_back(std::move(c));
        else
            --open;
        freed.notify_one();
    }

    // Runs f on a pooled connection. A failure is reported on the error stream (no parameters are in
    // it) and answered with false; the caller does not retry, so nothing is written twice.
    template <class F>
    bool run(const char* what, F&& f) {
        std::unique_ptr<pqxx::connection> c;
        try {
            c = acquire();
            // f must end its transaction object before it returns, as the lambdas below do by
            // declaring it locally; the connection then goes back with no transaction open on it.
            // An uncommitted pqxx::work rolls back when an exception leaves f.
            f(*c);
            release(std::move(c));
            return true;
        } catch (const std::exception& e) {
            std::string message = e.what();
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            std::cerr << "velna-server: database: " << what << ": " << message << std::endl;
            // A statement that failed leaves its connection usable; anything else (a lost server, a
            // connection that could not be made) may not, so that connection goes.
            if (!c) return false;  // acquire() failed and has given its place back
            // After the reset, release() receives null and lowers open, so a later acquire() makes
            // a fresh connection.
            if (!dynamic_cast<const pqxx::sql_error*>(&e)) c.reset();
            release(std::move(c));
            return false;
        }
    }
};

PgStore::PgStore() : m_pool(std::make_unique<Pool>()) {}
PgStore::~PgStore() = default;

std::optional<std::string> PgStore::open(const std::string& url, int connections) {
    // libpq waits for an unreachable server without end unless told; then every HTTP thread would.
    // An operator's own PGCONNECT_TIMEOUT (or connect_timeout in the address) wins.
    setenv("PGCONNECT_TIMEOUT", "10", 0);
    m_pool->url = url;
    // Zero or a negative count becomes 1; with a limit of 0 acquire() would wait forever. Both
    // fields are set without the lock, so open() has to come before any other use of the pool.
    m_pool->limit = static_cast<size_t>(std::max(1, connections));
    std::string error;
    int found = 0;
    try {
        auto c = m_pool->acquire();
        pqxx::work w(*c);
        // The lock belongs to the transaction and ends with it. A second process starting at the
        // same moment waits here, then reads the version the first one committed and has no steps
        // to run. It precedes even the first CREATE TABLE, since two of those at once can collide
        // despite IF NOT EXISTS.
        w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
        w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        found = w.exec("SELECT coalesce(max(version), 0) FROM schema_version")[0][0].as<int>();
        if (found > kSchemaVersion) {
            error = "its schema version " + std::to_string(found) + " is newer than this server's (" +
                    std::to_string(kSchemaVersion) + "); use a newer velna-server";
        } else if (found < kSchemaVersion) {
            // An empty database gives found = 0 and runs every step from index 0; one at version v
            // starts with kMigrations[v]. The steps and the new version number are in one
            // transaction, so a failing step leaves the old schema and the old number together.
            for (int v = found; v < kSchemaVersion; ++v) w.exec(kMigrations[v]);
            w.exec("DELETE FROM schema_version");
            w.exec_params("INSERT INTO schema_version (version) VALUES ($1)", kSchemaVersion);
        }
        // With a newer schema nothing is committed, and the database stays as it was found.
        if (error.empty()) w.commit();
        m_pool->release(std::move(c));
    } catch (const std::exception& e) {
        error = e.what();
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    }
    if (!error.empty()) return "database " + redactUrl(url) + ": " + error;
    return std::nullopt;
}

std::string PgStore::describe() const { return redactUrl(m_pool->url); }

// Goes through the pool like other calls, so when every connection is busy it waits for one before
// it can answer.
bool PgStore::reachable() {
    return m_pool->run("health check", [](pqxx::connection& c) {
        pqxx::nontransaction n(c);
        n.exec("SELECT 1");
    });
}

int PgStore::schemaVersion() {
    // Stays 0 if the query fails, the same answer as for a table without a row.
    int v = 0;
    m_pool->run("schema version", [&](pqxx::connection& c) {
        pqxx::nontransaction n(c);
        v = n.exec("SELECT coalesce(max(version), 0) FROM schema_version")[0][0].as<int>();
    });
    return v;
}

bool PgStore::saveDevice(const nlohmann::json& info, const nlohmann::json& userData, int64_t nowMs) {
    // A missing member is passed to storedText as JSON null, so an incomplete report does not
    // throw here.
    auto field = [](const nlohmann::json& o, const char* name) { return storedText(o.value(name, nlohmann::json())); };
    return m_pool->run("saving a device", [&](pqxx::connection& c) {
        pqxx::work w(c);
        // On a conflict first_seen is left out of the update and keeps the time of the first
        // report, while last_seen moves on. Both are filled from $8 on insert. The other columns
        // are overwritten, also by values that are missing this time.
        w.exec_params(
            "INSERT INTO devices (app_id, os, language, device_string, push_id, env, lang, first_seen, last_seen)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8)"
            " ON CONFLICT (app_id) DO UPDATE SET os = excluded.os, language = excluded.language,"
            " device_string = excluded.device_string, push_id = excluded.push_id, env = excluded.env,"
            " lang = excluded.lang, last_seen = excluded.last_seen",
            field(info, "app_id"), field(info, "os"), field(info, "language"), field(info, "device_string"),
            field(info, "push_id"), field(userData, "env"), field(userData, "lang"), nowMs);
        w.commit();
    });
}

bool PgStore::saveEvents(const std::vector<StoredEvent>& events) {
    if (events.empty()) return true;
    // Several rows per statement; far below the protocol's limit of 65535 parameters.
    constexpr size_t kRowsPerStatement = 500;
    // All statements share one transaction: either every event is stored or none. For 1200 events
    // the loop makes three statements, of 500, 500 and 200 rows.
    return m_pool->run("saving events", [&](pqxx::connection& c) {
        pqxx::work w(c);
        for (size_t start = 0; start < events.size(); start += kRowsPerStatement) {
            size_t end = std::min(events.size(), start + kRowsPerStatement);
            std::string sql = "INSERT INTO events (app_id, kind, members, created) VALUES ";
            std::vector<std::string> params;
            params.reserve((end - start) * 4);
            for (size_t i = start; i < end; ++i) {
                // Placeholders are numbered from the parameters already collected: the first row
                // gets $1 to $4, the second $5 to $8. The four push_back calls below must keep the
                // order of the column list.
                size_t n = params.size();
                sql += (i == start ? "" : ", ") + std::string("($") + std::to_string(n + 1) + ", $" +
                       std::to_string(n + 2) + ", $" + std::to_string(n + 3) + ", $" + std::to_string(n + 4) +
                       "::bigint)";
                // The kind has its own column, so it is taken out of a copy and the caller's event
                // stays whole. An event that is not a JSON object throws here; run() catches that
                // and the whole batch is rolled back.
                nlohmann::json members = events[i].event;
                members.erase("kind");
                params.push_back(events[i].appId);
                params.push_back(storedText(events[i].event.value("kind", nlohmann::json())));
                params.push_back(storedText(members));
                params.push_back(std::to_string(events[i].created));
            }
            // All parameters are sent as text, hence the ::bigint cast on the created value.
            w.exec_params(sql, pqxx::prepare::make_dynamic_params(params));
        }
        w.commit();
    });
}

bool PgStore::hasDevice(const std::string& appId) {
    // A failed query also leaves this false, so the answer does not tell an unknown device from a
    // database error.
    bool found = false;
    m_pool->run("looking up a device", [&](pqxx::connection& c) {
        pqxx::nontransaction n(c);
        found = !n.exec_params("SELECT 1 FROM devices WHERE app_id = $1", appId).empty();
    });
    return found;
}

std::optional<int64_t> PgStore::credit(const std::string& appId, int64_t amount, int64_t nowMs) {
    int64_t id = 0;
    bool ok = m_pool->run("booking a credit", [&](pqxx::connection& c) {
        pqxx::work w(c);
        // The reported column is not named and takes its default 0, which marks the credit as open
        // for takeRewards().
        id = w.exec_params1("INSERT INTO credits (app_id, amount, created) VALUES ($1, $2, $3) RETURNING id", appId,
                            amount, nowMs)[0]
                 .as<int64_t>();
        w.commit();
    });
    if (!ok) return std::nullopt;
    return id;
}

std::optional<int64_t> PgStore::takeRewards(const std::string& appId, int64_t nowMs) {
    // One statement: the update takes each open credit's row lock and marks it; a second caller at the
    // same moment waits for the lock, finds the row reported and leaves it out of its sum.
    int64_t sum = 0;
    bool ok = m_pool->run("reporting credits", [&](pqxx::connection& c) {
        pqxx::work w(c);
        // The time doubles as the mark, so nowMs must not be 0, or the credits would stay open and
        // be paid again. No open credits gives 0 through coalesce. With open amounts 5 and 20 the
        // first call returns 25 and the next one 0.
        sum = w.exec_params1("WITH taken AS (UPDATE credits SET reported = $2 WHERE app_id = $1 AND reported = 0"
                             " RETURNING amount) SELECT coalesce(sum(amount), 0)::bigint FROM taken",
                             appId, nowMs)[0]
                  .as<int64_t>();
        w.commit();
    });
    // The sum was read before the commit; if the commit fails it must not be reported, so the
    // caller gets nullopt and not a number.
    if (!ok) return std::nullopt;
    return sum;
}

std::vector<nlohmann::json> PgStore::devices() {
    std::vector<nlohmann::json> out;
    m_pool->run("listing devices", [&](pqxx::connection& c) {
        pqxx::nontransaction n(c);
        // credited counts all credits of the device and open only those with reported = 0; a
        // device without credits shows 0 for both. PostgreSQL sums BIGINT as numeric, so without
        // the casts rows() would return text.
        out = rows(n.exec(
            "SELECT d.app_id, d.os, d.language, d.device_string, d.push_id, d.env, d.lang, d.first_seen, d.last_seen,"
            " (SELECT coalesce(sum(amount), 0) FROM credits c WHERE c.app_id = d.app_id)::bigint AS credited,"
            " (SELECT coalesce(sum(amount), 0) FROM credits c WHERE c.app_id = d.app_id AND c.reported = 0)::bigint"
            " AS open FROM devices d ORDER BY d.first_seen, d.app_id"));
    });
    return out;
}

std::vector<nlohmann::json> PgStore::events() {
    std::vector<nlohmann::json> out;
    m_pool->run("listing events", [&](pqxx::connection& c) {
        pqxx::nontransaction n(c);
        out = rows(n.exec("SELECT id, app_id, kind, members, created FROM events ORDER BY id"));
    });
    return out;
}

std::optional<SharedConfig> PgStore::sharedConfig() {
    // Stays empty when the query fails, when no row exists and when the stored body does not parse
    // to an object.
    std::optional<SharedConfig> out;
    m_pool->run("reading the shared settings", [&](pqxx::connection& c) {
        pqxx::nontransaction n(c);
        auto r = n.exec("SELECT revision, body FROM server_config WHERE id = 1");
        if (r.empty()) return;
        auto body = nlohmann::json::parse(r[0][1].as<std::string>(), nullptr, false);
        if (body.is_discarded() || !body.is_object()) return;
        out = SharedConfig{r[0][0].as<int64_t>(), std::move(body)};
    });
    return out;
}

std::optional<int64_t> PgStore::sharedConfigRevision() {
    std::optional<int64_t> out;
    m_pool->run("reading the shared settings", [&](pqxx::connection& c) {
        pqxx::nontransaction n(c);
        auto r = n.exec("SELECT revision FROM server_config WHERE id = 1");
        // Here 0 means that no settings are stored, since stored revisions begin at 1, and nullopt
        // means the database could not be asked. Callers need both to tell a missing row from an
        // outage.
        out = r.empty() ? 0 : r[0][0].as<int64_t>();
    });
    return out;
}

bool PgStore::putSharedConfig(const nlohmann::json& body, bool onlyIfMissing) {
    return m_pool->run("storing the shared settings", [&](pqxx::connection& c) {
        pqxx::work w(c);
        // The first insert has revision 1, and each replacement adds one even if the body is the
        // same, so a reader can notice a change by the number alone. With onlyIfMissing an
        // existing row stays untouched and the call still returns true.
        w.exec_params(onlyIfMissing ? "INSERT INTO server_config (id, body, revision) VALUES (1, $1, 1)"
                                      " ON CONFLICT (id) DO NOTHING"
                                    : "INSERT INTO server_config (id, body, revision) VALUES (1, $1, 1)"
                                      " ON CONFLICT (id) DO UPDATE SET body = excluded.body,"
                                      " revision = server_config.revision + 1",
                      body.dump());
        w.commit();
    });
}

}  // namespace velna::server
