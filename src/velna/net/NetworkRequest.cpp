// One call to the game server: the form it posts and the receiving rules for what comes back.
#include "velna/net/NetworkRequest.h"

#include "engine/net/Base64.h"
#include "engine/net/FormEncoding.h"
#include "velna/Config.h"
#include "velna/net/Network.h"
#include "velna/net/TransferLimits.h"

namespace velna {

namespace {

std::string jsonText(const nlohmann::json& value) {
    // Texts the player typed may hold broken UTF-8; they are sent with replacement characters rather
    // than not at all.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

NetworkRequest::Decoded NetworkRequest::decodeAnswer(const std::string& body) {
    Decoded out;
    auto text = engine::net::Base64::decode(body);
    if (!text) {
        out.conError = kNotBase64Json;
        return out;
    }
    // With exceptions turned off, a text that is no valid JSON comes back as a discarded value,
    // which is tested next.
    out.answer = nlohmann::json::parse(*text, nullptr, false);
    if (out.answer.is_discarded()) {
        // Replaces the discarded marker with a plain null, so that it does not leave this method.
        out.answer = nullptr;
        out.conError = kNotBase64Json;
        return out;
    }
    // The body "bnVsbA==" decodes to the text null, which is valid JSON but no answer, and
    // therefore has its own code.
    if (out.answer.is_null()) out.conError = kUnreadable;
    return out;
}

// Each record goes through three layers: JSON text, Base64, then form encoding. The last one is
// needed because Base64 may contain + and =, which have a meaning of their own in a form body.
std::string NetworkRequest::buildForm(const nlohmann::json& userData, const nlohmann::json& data) {
    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back("userdata", engine::net::Base64::encode(jsonText(userData)));
    if (!data.is_null()) fields.emplace_back("data", engine::net::Base64::encode(jsonText(data)));
    return engine::net::FormEncoding::encode(fields);
}

NetworkRequest::NetworkRequest(Network& network, uint64_t id, std::string path, nlohmann::json data,
                               nlohmann::json userData, RequestSender::Callback callback, bool showLoader,
                               bool showError)
    : m_network(network),
      m_id(id),
      m_path(std::move(path)),
      m_data(std::move(data)),
      m_userData(std::move(userData)),
      m_callback(std::move(callback)),
      m_showLoader(showLoader),
      m_showError(showError) {}

void NetworkRequest::send() {
    platform::http::HttpRequest request;
    request.method = platform::http::HttpRequest::Method::Post;
    request.url = m_network.address(m_path);
    request.contentType = "application/x-www-form-urlencoded";
    request.body = buildForm(m_userData, m_data);
    request.caFile = m_network.context().config->setting("server_ca_file");
    TransferLimits::forAnswer(*m_network.context().config, request);
    // The callback holds a bare this. That works because Network stores the request in its map
    // before calling send and erases it only through finished, which receive calls at its end.
    m_network.http().send(std::move(request),
                          [this](platform::http::HttpResponse response) { receive(response); });
}

// A failure goes either to the player or to the caller, not to both. For code 1561 with showError
// set, the popup gets the text key con_error_1571 with the suffix " (1561)" and the callback is
// not run; otherwise the callback gets {"con_error": 1561}. The text key is the same for all
// codes.
void NetworkRequest::fail(int code) {
    if (m_showError) {
        m_network.showError("con_error_1571", " (" + std::to_string(code) + ")");
        if (m_showLoader) m_network.hideLoader();
        return;
    }
    if (m_callback) m_callback(nlohmann::json{{"con_error", code}});
}

void NetworkRequest::receive(const platform::http::HttpResponse& response) {
    // Whatever arrives, the path leaves the pending list first. The request is dropped at the end;
    // everything used after the callback is copied out before.
    m_network.removePending(m_path);
    // The network and the id are copied out because finished destroys this object; the lambda must
    // not reach them through this.
    Network& network = m_network;
    uint64_t id = m_id;
    auto finish = [&network, id] { network.finished(id); };

    using Failure = platform::http::HttpResponse::Failure;
    // Tested before the general check, so that a security failure reports 1561 and not 1571.
    if (response.failure == Failure::Security) {
        // fail uses members and may run the callback, so it has to come before finish.
        fail(kSecurityRefused);
        return finish();
    }
    if (!response.ok()) {
        fail(kTransferFailed);
        return finish();
    }
    Decoded decoded = decodeAnswer(response.body);
    if (decoded.conError) {
        fail(decoded.conError);
        return finish();
    }
    const auto& answer = decoded.answer;
    bool hasSuccess = answer.is_object() && answer.contains("success");
    // Only the JSON value true is a success; {"success": 1} is handled as a refusal.
    bool success = hasSuccess && answer["success"] == true;
    if (!success) {
        if (m_showError && answer.is_object()) {
            const auto& message = answer.contains("message") ? answer["message"] : nlohmann::json(false);
            // The server's message is passed as the text key, with no code after it.
            if (message.is_string()) m_network.showError(message, "");
        }
        if (m_showLoader) m_network.hideLoader();
    }
    auto callback = std::move(m_callback);
    // {"success": true} is delivered in any case, {"success": false} only when showError is off,
    // and an answer without a success field not at all.
    bool deliver = success || (hasSuccess && !m_showError);
    // The callback and the deliver flag are locals by now, and answer refers to the local decoded,
    // so all three outlive the request. The callback may therefore start new requests freely.
    finish();  // this request is gone from here on
    if (deliver && callback) callback(answer);
}

}  // namespace velna
