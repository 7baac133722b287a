// The reference server's storage seam: devices, the events they reported, offerwall credits and, for
// stores that several server processes share, the setting values and the cross-promotion list.
//
// Two stores stand behind it: one SQLite file in the data folder (the default; right for development
// and a small audience) and a PostgreSQL database (for several server processes behind a proxy).
// Both create and migrate their tables at open and record the schema version in `schema_version`.
// Every call is thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velna::server {

// One reported event: the device, the event record {kind, ...} and the time it arrived.
struct StoredEvent {
    std::string appId;
    nlohmann::json event;
    int64_t created = 0;
};

// The setting values and cross-promotion list as a shared store holds them, with a revision that
// grows with every change.
struct SharedConfig {
    int64_t revision = 0;
    nlohmann::json body;
};

class ServerStore {
public:
    // The schema version both stores create and migrate to.
    static constexpr int kSchemaVersion = 1;

    virtual ~ServerStore() = default;

    // Opens the store: the PostgreSQL database dbUrl names (postgresql://... or postgres://...), or
    // data/server.db when dbUrl is empty. connections bounds a database server's connection pool.
    // Nothing and an error message on failure.
    static std::unique_ptr<ServerStore> open(const std::filesystem::path& dataDir, const std::string& dbUrl,
                                             std::string& error, int connections = 4);
    // Whether a text names a PostgreSQL database.
    static bool isPostgresUrl(const std::string& url);
    // The address with any password masked, fit for logs and messages.
    static std::string redactUrl(const std::string& url);

    // Where the data lives, for messages ("sqlite DIR/server.db", "postgresql://user@host/db").
    virtual std::string describe() const = 0;
    // The store answers (the health check).
    virtual bool reachable() = 0;
    virtual int schemaVersion() = 0;

    // Registration: inserts or refreshes the device. userData is the envelope's record (env, lang).
    virtual bool saveDevice(const nlohmann::json& info, const nlohmann::json& userData, int64_t nowMs) = 0;
    // Writes the events in one transaction, in their order.
    virtual bool saveEvents(const std::vector<StoredEvent>& events) = 0;
    bool saveEvent(const std::string& appId, const nlohmann::json& event, int64_t nowMs) {
        return saveEvents({StoredEvent{appId, event, nowMs}});
    }
    virtual bool hasDevice(const std::string& appId) = 0;

    // Books a credit for the device; its id, or nothing on failure.
    virtual std::optional<int64_t> credit(const std::string& appId, int64_t amount, int64_t nowMs) = 0;
    // The sum of the device's credits not reported yet, marking them reported in the same step: every
    // credit is reported exactly once, however many callers ask at the same moment.
    virtual std::optional<int64_t> takeRewards(const std::string& appId, int64_t nowMs) = 0;

    virtual std::vector<nlohmann::json> devices() = 0;
    virtual std::vector<nlohmann::json> events() = 0;

    // Settings shared by every process on the store. Stores of one process keep them in server.json
    // and answer nothing here.
    virtual bool sharesConfig() const { return false; }
    virtual std::optional<SharedConfig> sharedConfig() { return std::nullopt; }
    virtual std::optional<int64_t> sharedConfigRevision() { return std::nullopt; }
    // Stores body as the shared settings (only when none are stored yet, with onlyIfMissing).
    virtual bool putSharedConfig(const nlohmann::json& body, bool onlyIfMissing) { return false; }
};

// The text form both stores keep members in: strings as they are, null as empty, the rest as JSON.
std::string storedText(const nlohmann::json& v);

}  // namespace velna::server
