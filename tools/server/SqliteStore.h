// The reference server's default store: one SQLite file, data/server.db (through the same SQLCipher
// library as the game, left unkeyed so operators can read it with any SQLite tool). Right for one
// server process; command-line commands may open it while the server runs (WAL, busy timeout).
#pragma once

#include <mutex>

#include "ServerStore.h"
#include "platform/sql/SqlConnection.h"

namespace velna::server {

class SqliteStore : public ServerStore {
public:
    // Opens (and on first use creates) dataDir/server.db and migrates its tables. An error message on
    // failure.
    std::optional<std::string> open(const std::filesystem::path& dataDir);

    std::string describe() const override;
    bool reachable() override;
    int schemaVersion() override;
    bool saveDevice(const nlohmann::json& info, const nlohmann::json& userData, int64_t nowMs) override;
    bool saveEvents(const std::vector<StoredEvent>& events) override;
    bool hasDevice(const std::string& appId) override;
    std::optional<int64_t> credit(const std::string& appId, int64_t amount, int64_t nowMs) override;
    std::optional<int64_t> takeRewards(const std::string& appId, int64_t nowMs) override;
    std::vector<nlohmann::json> devices() override;
    std::vector<nlohmann::json> events() override;

private:
    std::optional<std::string> migrate();

    std::mutex m_mutex;
    platform::sql::SqlConnection m_db;
    std::string m_path;
};

}  // namespace velna::server
