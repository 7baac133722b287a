// Fixtures for the server-link tests: a scripted loopback HTTP server that answers exactly what a test
// tells it (for broken answers the reference server never gives), a self-signed certificate for the
// TLS cases, and a context with database, settings model and request dispatcher wired to a server.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestDatabase.h"
#include "velna/model/SettingsModel.h"
#include "velna/net/Network.h"

namespace httplib {
class Server;
}

namespace velna::testing {

// One request as the scripted server saw it.
struct SeenRequest {
    std::string method, path, body, contentType;
    std::map<std::string, std::string> params;
};

class ScriptedServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        int delayMs = 0;
    };
    // certFile/keyFile set: HTTPS.
    explicit ScriptedServer(const std::string& certFile = {}, const std::string& keyFile = {});
    ~ScriptedServer();

    // The reply for a path (with its leading "/"); unknown paths get 404.
    void script(const std::string& path, Reply reply);
    std::string baseUrl() const;
    int port() const { return m_port; }
    std::vector<SeenRequest> seen();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;
    std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    std::vector<SeenRequest> m_seen;
};

// Writes a self-signed certificate for 127.0.0.1 and its key into dir; returns {certFile, keyFile}.
std::pair<std::string, std::string> makeSelfSignedCertificate(const std::filesystem::path& dir);

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
int closedPort();

// Base64 of the JSON text, as the game server answers.
std::string answerBody(const nlohmann::json& value);

// A run's context with an open database of the current version, its settings model and a Network.
struct NetApp {
    explicit NetApp(const nlohmann::json& settings = {}, const std::vector<std::string>& extraStatements = {});
    ~NetApp();
    void setServer(const std::string& baseUrl);

    TestApp app;
    std::unique_ptr<SettingsModel> settings;
    std::unique_ptr<Network> network;
    AppContext& ctx() { return app.ctx; }
};

// A program started as a child with its standard output on a pipe the test reads; pid -1 and no
// stream when it could not be started.
struct ChildWithOutput {
    pid_t pid = -1;
    FILE* out = nullptr;
};
ChildWithOutput spawnWithOutput(std::vector<std::string> args);

}  // namespace velna::testing
