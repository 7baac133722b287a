// A reference game server in the test's own process, on a free loopback port, with its data folder in
// a temporary folder; stopped when the rig goes. With a database URL the rig names it as the "db"
// member of server.json, so the server and the command-line commands on the data folder use it.
#pragma once

#include <stdexcept>

#include "GameServer.h"
#include "platform/fs/Paths.h"
#include "support/TestDatabase.h"

namespace velna::testing {

struct ServerRig {
    // config: written to server.json before the start when not null.
    explicit ServerRig(const nlohmann::json& config = nullptr, std::string database = {})
        : db(std::move(database)), server(dir.path()) {
        if (!config.is_null() || !db.empty()) writeConfig(config.is_null() ? nlohmann::json::object() : config);
        if (auto e = server.start()) throw std::runtime_error(*e);
    }
    void writeConfig(const nlohmann::json& config) {
        nlohmann::json written = config;
        if (!db.empty()) written["db"] = db;
        platform::fs::writeFileAtomic(dir.path() / "server.json", written.dump());
    }
    std::string url() const { return server.baseUrl(); }
    TempDir dir;
    std::string db;
    server::GameServer server;
};

}  // namespace velna::testing
