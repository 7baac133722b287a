// The reference server's store on a PostgreSQL server (libpqxx), for several server processes behind
// one proxy: devices, events, credits and the shared settings live in one database that every process
// uses. A small pool of connections serves the calls of the HTTP threads; a broken connection is
// dropped and the next call opens a new one. Every statement is parameterised.
#pragma once

#include <memory>

#include "ServerStore.h"

namespace velna::server {

class PgStore : public ServerStore {
public:
    PgStore();
    ~PgStore() override;

    // Connects (url: a libpq connection URI), then creates or migrates the tables under an advisory
    // lock, so that processes starting together migrate once. An error message on failure.
    std::optional<std::string> open(const std::string& url, int connections);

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

    bool sharesConfig() const override { return true; }
    std::optional<SharedConfig> sharedConfig() override;
    std::optional<int64_t> sharedConfigRevision() override;
    bool putSharedConfig(const nlohmann::json& body, bool onlyIfMissing) override;

private:
    struct Pool;
    std::unique_ptr<Pool> m_pool;
};

}  // namespace velna::server
