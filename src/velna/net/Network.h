// The request dispatcher for every call of the game to the game server's interface. It builds the
// user data record from the current settings for each call, keeps the list of the paths whose calls
// are pending, and hands each call to a NetworkRequest of its own, which posts the form and reads the
// answer.
//
// One instance per process (getInstance()); it owns its HTTP client and its requests in flight. The
// loading view and the error popup belong to the views: they reach the dispatcher as hooks; without
// loader hooks the context's loading view is used, and without an error hook nothing is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"
#include "velna/AppContext.h"
#include "velna/utils/connection/external/RequestSender.h"

namespace velna {

class NetworkRequest;

class Network : public RequestSender {
public:
    struct Hooks {
        std::function<void()> showLoader;
        std::function<void()> hideLoader;
        // A popup with the text of textKey followed by suffix (" (1561)" for connection errors, empty for
        // a server's message).
        std::function<void(const std::string& textKey, const std::string& suffix)> showError;
        // Every call as it leaves, with its path and data (for the automation driver's report).
        std::function<void(const std::string& path, const nlohmann::json& data)> sent;
    };

    // ctx gives the configuration (server address, platform) and the settings model of the current
    // run (language, app_id); both are read anew for every call.
    explicit Network(AppContext& ctx);
    ~Network() override;
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    static Network* getInstance() { return s_instance; }

    // Posts path with data (a null data sends no data field). The callback gets the answer object or
    // {"con_error": code}, as the receiving rules allow; it always runs on the main thread.
    void sendRequest(const std::string& path, const nlohmann::json& data, Callback callback,
                     bool showLoader = true, bool showError = true) override;

    // {env, os, lang, app_id} from the current settings.
    nlohmann::json userData() const;
    // Server base URL + "/" + path.
    std::string address(const std::string& path) const;

    // Paths of the calls sent and not yet answered, in sending order; a path appears once per call.
    const std::vector<std::string>& pendingPaths() const { return m_pending; }
    bool isPending(const std::string& path) const;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks& hooks() const { return m_hooks; }

    platform::http::HttpClient& http() { return m_http; }
    AppContext& context() { return m_ctx; }

private:
    friend class NetworkRequest;
    void hideLoader();
    void showError(const std::string& textKey, const std::string& suffix);
    void removePending(const std::string& path);
    void finished(uint64_t id);

    static Network* s_instance;
    AppContext& m_ctx;
    platform::http::HttpClient m_http;
    Hooks m_hooks;
    std::vector<std::string> m_pending;
    std::map<uint64_t, std::unique_ptr<NetworkRequest>> m_requests;
    uint64_t m_nextId = 1;
};

}  // namespace velna
