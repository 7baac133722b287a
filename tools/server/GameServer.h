// The reference game server: the POST interface of the game (form fields userdata and data, each
// Base64 of JSON; answers Base64 of JSON), the offerwall's browser page, and the static content
// updates under /updates/prod/ from the data folder.
//
// The data folder holds everything: server.db (devices, events, credits), server.json (the setting
// values sent with every registration and event answer, and the cross-promotion list; written with
// defaults on the first start) and updates/prod/ (the published updates). The server owns its store
// and its listening thread; stop() or the destructor ends both.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ServerStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace velna::server {

class GameServer {
public:
    struct Options {
        std::filesystem::path dataDir;
        std::string host = "127.0.0.1";
        int port = 0;              // 0 picks a free port
        std::string certFile;      // both set: serve HTTPS
        std::string keyFile;
    };

    explicit GameServer(Options options);
    // Loopback, a free port, plain HTTP.
    explicit GameServer(const std::filesystem::path& dataDir);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the data folder and starts listening on a thread of its own. Returns an error message.
    std::optional<std::string> start();
    void stop();
    // Blocks until the server stops (the command line's serve).
    void wait();
    int port() const { return m_port; }
    std::string baseUrl() const;

    ServerStore& store() { return m_store; }
    nlohmann::json config() const;
    // Reads server.json of the data folder again (the command line does so on SIGHUP).
    std::optional<std::string> reloadConfig();

    // The settings file of a data folder: read, or written with the defaults when missing.
    static std::optional<std::string> loadConfig(const std::filesystem::path& dataDir, nlohmann::json& out);
    static nlohmann::json defaultConfig();

    // Envelope helpers, shared with the tests: a JSON value as the answer body, and a form field back
    // to JSON (nothing when it is no Base64 of JSON).
    static std::string encodeAnswer(const nlohmann::json& answer);
    static std::optional<nlohmann::json> decodeField(const std::string& value);

    // The id of a data folder (its file server-id, made when missing), which GET /identity answers
    // with the server's name and version. Returns an error message.
    static std::optional<std::string> loadDataId(const std::filesystem::path& dataDir, std::string& id);

private:
    void routes();
    void identityRoute();
    nlohmann::json settingValues() const;
    void answer(httplib::Response& res, const nlohmann::json& body);
    bool envelope(const httplib::Request& req, httplib::Response& res, nlohmann::json& userData, nlohmann::json& data);

    Options m_options;
    mutable std::mutex m_configMutex;
    nlohmann::json m_config;
    ServerStore m_store;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    std::atomic<int> m_port{0};
    std::atomic<bool> m_listening{false};
    std::string m_dataId;
};

}  // namespace velna::server
