// The reference server's routes: the envelope, the POST calls, the offerwall page and the updates.
#include "GameServer.h"

#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>

#include "engine/net/Base64.h"
#include "platform/fs/Paths.h"

namespace velna::server {

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool validAppId(const std::string& id) {
    static const std::regex kPattern("^[0-9a-f]{10}$");
    return std::regex_match(id, kPattern);
}

std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

const char* kSettingNames[] = {"skipcosts_multiplier", "skipcosts_max",    "reward_fbshare",
                               "reward_storelink",     "annecy_active",    "ads_interval",
                               "premium_currency_start"};

}  // namespace

GameServer::GameServer(Options options) : m_options(std::move(options)) {}

GameServer::GameServer(const std::filesystem::path& dataDir) {
    m_options.dataDir = dataDir;
}

GameServer::~GameServer() { stop(); }

nlohmann::json GameServer::defaultConfig() {
    return {
        {"settings",
         {{"skipcosts_multiplier", 10},
          {"skipcosts_max", 75},
          {"reward_fbshare", 60},
          {"reward_storelink", 60},
          {"annecy_active", 0},
          {"ads_interval", 0},
          {"premium_currency_start", 50}}},
        {"unserespiele", nlohmann::json::array()},
    };
}

std::optional<std::string> GameServer::loadConfig(const std::filesystem::path& dataDir, nlohmann::json& out) {
    auto file = dataDir / "server.json";
    auto text = platform::fs::readFile(file);
    if (!text) {
        out = defaultConfig();
        auto written = platform::fs::writeFileAtomic(file, out.dump(2) + "\n");
        if (!written.ok) return written.error;
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return file.string() + " is not a JSON object";
    if (parsed.contains("settings") && !parsed["settings"].is_object())
        return file.string() + ": \"settings\" must be an object";
    if (parsed.contains("unserespiele") && !parsed["unserespiele"].is_array())
        return file.string() + ": \"unserespiele\" must be an array";
    out = defaultConfig();
    nlohmann::json settings = parsed.value("settings", nlohmann::json::object());
    for (auto& [k, v] : settings.items()) out["settings"][k] = v;
    if (parsed.contains("unserespiele")) out["unserespiele"] = parsed["unserespiele"];
    return std::nullopt;
}

std::string GameServer::encodeAnswer(const nlohmann::json& answer) {
    return engine::net::Base64::encode(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<nlohmann::json> GameServer::decodeField(const std::string& value) {
    auto bytes = engine::net::Base64::decode(value);
    if (!bytes) return std::nullopt;
    auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::string GameServer::baseUrl() const {
    bool tls = !m_options.certFile.empty();
    return std::string(tls ? "https://" : "http://") + m_options.host + ":" + std::to_string(m_port.load());
}

nlohmann::json GameServer::config() const {
    std::lock_guard lock(m_configMutex);
    return m_config;
}

std::optional<std::string> GameServer::reloadConfig() {
    nlohmann::json fresh;
    if (auto e = loadConfig(m_options.dataDir, fresh)) return e;
    std::lock_guard lock(m_configMutex);
    m_config = std::move(fresh);
    return std::nullopt;
}

nlohmann::json GameServer::settingValues() const {
    nlohmann::json out = {{"success", true}, {"message", false}};
    auto s = config()["settings"];
    for (const char* name : kSettingNames)
        if (s.contains(name)) out[name] = s[name];
    return out;
}

void GameServer::answer(httplib::Response& res, const nlohmann::json& body) {
    res.set_content(encodeAnswer(body), "text/plain");
}

bool GameServer::envelope(const httplib::Request& req, httplib::Response& res, nlohmann::json& userData,
                          nlohmann::json& data) {
    auto user = req.has_param("userdata") ? decodeField(req.get_param_value("userdata")) : std::nullopt;
    if (!user || !user->is_object()) {
        res.status = 400;
        res.set_content("userdata must be Base64 of a JSON object\n", "text/plain");
        return false;
    }
    userData = *user;
    data = nlohmann::json::object();
    if (req.has_param("data")) {
        auto d = decodeField(req.get_param_value("data"));
        if (!d) {
            res.status = 400;
            res.set_content("data must be Base64 of JSON\n", "text/plain");
            return false;
        }
        data = *d;
    }
    return true;
}

// The id of a data folder: 16 hexadecimal characters kept in its file server-id, made at the first
// start. A starter script that knows the folder tells its own server from another one on the port.
std::optional<std::string> GameServer::loadDataId(const std::filesystem::path& dataDir, std::string& id) {
    static const std::regex kPattern("^[0-9a-f]{16}$");
    auto file = dataDir / "server-id";
    {
        std::ifstream in(file);
        if (in && std::getline(in, id) && std::regex_match(id, kPattern)) return std::nullopt;
    }
    std::random_device random;
    std::uniform_int_distribution<int> digit(0, 15);
    id.clear();
    for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[digit(random)];
    // Only its owner can read it: someone else's server could otherwise pass for the player's own.
    auto temp = dataDir / "server-id.new";
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write " + temp.string() + ": " + std::strerror(errno);
    std::string line = id + "\n";
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!written) return "cannot write " + temp.string();
    std::filesystem::rename(temp, file, ec);
    if (ec) return "cannot write " + file.string() + ": " + ec.message();
    return std::nullopt;
}

void GameServer::identityRoute() {
    m_http->Get("/identity", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json body = {{"name", "velna-server"}, {"version", VELNA_SERVER_VERSION}, {"data_id", m_dataId}};
        res.set_content(body.dump() + "\n", "application/json");
    });
}

void GameServer::routes() {
    auto& http = *m_http;
    identityRoute();
    http.Post("/devices/saveInfo", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json user, data;
        if (!envelope(req, res, user, data)) return;
        std::string appId = data.is_object() && data.value("app_id", nlohmann::json()).is_string()
                                ? data["app_id"].get<std::string>()
                                : "";
        if (!validAppId(appId)) return answer(res, {{"success", false}, {"message", false}});
        if (!m_store.saveDevice(data, user, nowMs())) {
            res.status = 500;
            return;
        }
        answer(res, settingValues());
    });
    http.Post("/devices/saveEvent", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json user, data;
        if (!envelope(req, res, user, data)) return;
        if (!data.is_object() || !data.value("kind", nlohmann::json()).is_string() ||
            data["kind"].get<std::string>().empty())
            return answer(res, {{"success", false}, {"message", false}});
        std::string appId = user.value("app_id", nlohmann::json()).is_string() ? user["app_id"].get<std::string>() : "";
        if (!m_store.saveEvent(appId, data, nowMs())) {
            res.status = 500;
            return;
        }
        answer(res, settingValues());
    });
    http.Post("/devices/fetchUnserespiele", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json user, data;
        if (!envelope(req, res, user, data)) return;
        answer(res, {{"success", true}, {"message", false}, {"unserespiele", config()["unserespiele"]}});
    });
    http.Post("/annecy/checkForRewards", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json user, data;
        if (!envelope(req, res, user, data)) return;
        std::string appId = user.value("app_id", nlohmann::json()).is_string() ? user["app_id"].get<std::string>() : "";
        if (!validAppId(appId)) return answer(res, {{"success", true}, {"message", false}, {"reward_sum", 0}});
        auto sum = m_store.takeRewards(appId, nowMs());
        if (!sum) {
            res.status = 500;
            return;
        }
        answer(res, {{"success", true}, {"message", false}, {"reward_sum", *sum}});
    });
    http.Get("/annecy/redirectTo", [](const httplib::Request& req, httplib::Response& res) {
        std::string appId = req.has_param("app_id") ? req.get_param_value("app_id") : "";
        if (!validAppId(appId)) {
            res.status = 400;
            res.set_content("app_id must be 10 hexadecimal characters\n", "text/plain");
            return;
        }
        res.set_content("<!doctype html><html><head><meta charset=\"utf-8\"><title>Offerwall</title></head><body>"
                        "<h1>Offerwall</h1><p>Offers for device <code>" + htmlEscape(appId) +
                            "</code>. Rewards credited to this device reach the game with its next check.</p>"
                            "</body></html>\n",
                        "text/html; charset=utf-8");
    });
    std::error_code ec;
    auto updates = m_options.dataDir / "updates" / "prod";
    std::filesystem::create_directories(updates, ec);
    http.set_mount_point("/updates/prod", updates.string());
}

std::optional<std::string> GameServer::start() {
    if (auto err = m_store.open(m_options.dataDir)) return err;
    if (auto err = reloadConfig()) return err;
    if (auto err = loadDataId(m_options.dataDir, m_dataId)) return err;
    if (!m_options.certFile.empty() || !m_options.keyFile.empty()) {
        if (m_options.certFile.empty() || m_options.keyFile.empty())
            return "HTTPS needs both a certificate and a key file";
        auto tls = std::make_unique<httplib::SSLServer>(m_options.certFile.c_str(), m_options.keyFile.c_str());
        if (!tls->is_valid()) return "cannot use the certificate " + m_options.certFile + " with its key";
        m_http = std::move(tls);
    } else {
        m_http = std::make_unique<httplib::Server>();
    }
    // An idle kept-alive connection holds one of the server's threads; let it go soon.
    m_http->set_keep_alive_timeout(1);
    // Headers and body go out in separate writes; without this every answer waits for a delayed ACK.
    m_http->set_tcp_nodelay(true);
    routes();
    int port = m_options.port == 0 ? m_http->bind_to_any_port(m_options.host)
                                   : (m_http->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (port <= 0) {
        return "cannot listen on " + m_options.host + ":" + std::to_string(m_options.port) +
               " (in use, or not an address of this machine)";
    }
    m_port = port;
    m_listening = true;
    m_thread = std::thread([this] {
        m_http->listen_after_bind();
        m_listening = false;
    });
    return std::nullopt;
}

void GameServer::stop() {
    // The listening thread may not have entered its loop yet; a stop before that would be lost.
    for (int i = 0; i < 2000 && m_http && m_listening && !m_http->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_http) m_http->stop();
    if (m_thread.joinable()) m_thread.join();
}

void GameServer::wait() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace velna::server
