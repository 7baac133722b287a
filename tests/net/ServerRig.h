// A reference game server in the test's own process, on a free loopback port, with its data folder in
// a temporary folder; stopped when the rig goes.
#pragma once

#include <stdexcept>

#include "GameServer.h"
#include "platform/fs/Paths.h"
#include "support/TestDatabase.h"

namespace velna::testing {

struct ServerRig {
    // config: written to server.json before the start when not null.
    explicit ServerRig(const nlohmann::json& config = nullptr) : server(dir.path()) {
        if (!config.is_null()) writeConfig(config);
        if (auto e = server.start()) throw std::runtime_error(*e);
    }
    void writeConfig(const nlohmann::json& config) {
        platform::fs::writeFileAtomic(dir.path() / "server.json", config.dump());
    }
    std::string url() const { return server.baseUrl(); }
    TempDir dir;
    server::GameServer server;
};

}  // namespace velna::testing
