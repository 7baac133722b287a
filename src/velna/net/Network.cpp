// The request dispatcher: user data, pending paths and the requests in flight, which it owns.
#include "velna/net/Network.h"

#include <algorithm>

#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/net/NetworkRequest.h"

namespace velna {

Network* Network::s_instance = nullptr;

Network::Network(AppContext& ctx) : m_ctx(ctx), m_http(*ctx.loop) {
    s_instance = this;
    if (!m_ctx.http) m_ctx.http = &m_http;
}

Network::~Network() {
    if (m_ctx.http == &m_http) m_ctx.http = nullptr;
    if (s_instance == this) s_instance = nullptr;
}

nlohmann::json Network::userData() const {
    std::string lang, appId;
    if (auto* settings = m_ctx.settingsModel) {
        lang = settings->getString("language");
        appId = settings->getString("app_id");
    }
    return {
        {"env", Config::ENV},
        {"os", m_ctx.config->os()},
        {"lang", lang},
        {"app_id", appId},
    };
}

std::string Network::address(const std::string& path) const { return m_ctx.config->url() + "/" + path; }

bool Network::isPending(const std::string& path) const {
    return std::find(m_pending.begin(), m_pending.end(), path) != m_pending.end();
}

void Network::sendRequest(const std::string& path, const nlohmann::json& data, Callback callback, bool showLoader,
                          bool showError) {
    // A second call to a path that is still pending is sent as well: bursts of events must all reach
    // the server, and so must a registration repeated with a new push token.
    m_pending.push_back(path);
    if (m_hooks.sent) m_hooks.sent(path, data);
    uint64_t id = m_nextId++;
    auto request = std::make_unique<NetworkRequest>(*this, id, path, data, userData(), std::move(callback),
                                                    showLoader, showError);
    auto* raw = request.get();
    m_requests.emplace(id, std::move(request));
    if (showLoader && m_hooks.showLoader) m_hooks.showLoader();
    else if (showLoader && m_ctx.loading) m_ctx.loading->startLoading();
    raw->send();
}

void Network::hideLoader() {
    if (m_hooks.hideLoader) m_hooks.hideLoader();
    else if (m_ctx.loading) m_ctx.loading->stopLoading();
}

void Network::showError(const std::string& textKey, const std::string& suffix) {
    if (m_hooks.showError) m_hooks.showError(textKey, suffix);
}

void Network::removePending(const std::string& path) {
    auto it = std::find(m_pending.begin(), m_pending.end(), path);
    if (it != m_pending.end()) m_pending.erase(it);
}

void Network::finished(uint64_t id) { m_requests.erase(id); }

}  // namespace velna
