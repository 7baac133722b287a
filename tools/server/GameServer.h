// The reference game server: the POST interface of the game (form fields userdata and data, each
// Base64 of JSON; answers Base64 of JSON), the offerwall's browser page, and the static content
// updates under /updates/prod/ from the data folder.
//
// The data folder holds everything: server.db (devices, events, credits), server.json (the setting
// values sent with every registration and event answer, and the cross-promotion list; written with
// defaults on the first start), promo/ (pictures of the cross-promotion records, served under
// /promo/; the default records' pictures are copied there from the game's assets) and updates/prod/
// (the published updates). With a PostgreSQL database
// (Options::db, or the "db" member of server.json) devices, events, credits and the settings live
// there instead, shared by every process that names the same database; the first process stores its
// server.json's settings, a reload stores them anew, and every process takes a change within
// configPollMs. Events are queued and written in batches (EventQueue). The server owns its store, its
// listening thread and its writer threads; stop() or the destructor ends them, writing every
// acknowledged event first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "EventQueue.h"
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
        // Where the pictures of the default cross-promotion records are taken from when the data
        // folder's promo/ lacks them: the game's built assets (empty: none are copied).
        std::filesystem::path promoPictures = defaultPromoPictures();
        std::string db;            // postgresql://...: that database; empty: server.json's "db", else server.db
        int threads = 16;          // HTTP worker threads (also the database connections at most)
        EventQueue::Options events;
        int configPollMs = 1000;   // how often a shared store's settings are looked at
        // Gets one line per answered request (Combined Log Format, no line end); nothing when unset.
        std::function<void(const std::string&)> accessLog;
    };
    static std::filesystem::path defaultPromoPictures();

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

    // The store, with every event acknowledged so far written to it. Only after a successful start().
    ServerStore& store();
    // Writes the queued events now; false when the store failed.
    bool flushEvents();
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

    // One access log line in the Combined Log Format: host ident user [time] "request" status bytes
    // "referer" "user-agent". Quotes, backslashes and control characters of the request are escaped.
    static std::string accessLogLine(const httplib::Request& req, const httplib::Response& res, std::time_t when);

    // The id of a data folder (its file server-id, made when missing), which GET /identity answers
    // with the server's name and version. Returns an error message.
    static std::optional<std::string> loadDataId(const std::filesystem::path& dataDir, std::string& id);

private:
    void copyDefaultPromoPictures();
    void routes();
    void identityRoute();
    nlohmann::json settingValues() const;
    void answer(httplib::Response& res, const nlohmann::json& body);
    bool envelope(const httplib::Request& req, httplib::Response& res, nlohmann::json& userData, nlohmann::json& data);
    // Takes a freshly read server.json: kept as it is for a store of one process; for a shared store
    // its settings are stored (publish: replacing what is there; else only when none are) and the
    // shared ones are used.
    std::optional<std::string> adoptConfig(const nlohmann::json& fileConfig, bool publish);
    void applyShared(const SharedConfig& shared);
    void watchConfig();

    Options m_options;
    mutable std::mutex m_configMutex;
    nlohmann::json m_config;
    int64_t m_configRevision = 0;
    std::unique_ptr<ServerStore> m_store;
    std::unique_ptr<EventQueue> m_events;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    std::thread m_watch;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::atomic<int> m_port{0};
    std::atomic<bool> m_listening{false};
    std::string m_dataId;
};

}  // namespace velna::server
