// The reference server's storage: one SQLite file (through the same SQLCipher library as the game,
// left unkeyed so operators can read it with any SQLite tool) in the data folder, holding the devices,
// the events they reported and the offerwall credits. Thread-safe: every call takes the store's lock.
// Owned by the GameServer or by a single command-line command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sql/SqlConnection.h"

namespace velna::server {

class ServerStore {
public:
    ServerStore() = default;
    // Opens (and on first use creates) data/server.db. Returns an error message on failure.
    std::optional<std::string> open(const std::filesystem::path& dataDir);

    // Registration: inserts or refreshes the device. userData is the envelope's record (env, lang).
    bool saveDevice(const nlohmann::json& info, const nlohmann::json& userData, int64_t nowMs);
    bool saveEvent(const std::string& appId, const nlohmann::json& event, int64_t nowMs);
    bool hasDevice(const std::string& appId);

    // Books a credit for the device; its id, or nothing on failure.
    std::optional<int64_t> credit(const std::string& appId, int64_t amount, int64_t nowMs);
    // The sum of the device's credits not reported yet, and marks them reported, in one transaction:
    // every credit is reported exactly once.
    std::optional<int64_t> takeRewards(const std::string& appId, int64_t nowMs);

    std::vector<nlohmann::json> devices();
    std::vector<nlohmann::json> events();

private:
    std::mutex m_mutex;
    platform::sql::SqlConnection m_db;
};

}  // namespace velna::server
