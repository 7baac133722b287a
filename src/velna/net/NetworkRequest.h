// One call to the game server: builds the form (userdata and data, each Base64 of JSON), posts it, and
// turns what comes back into the answer object or an error code, then into a callback, a popup or
// nothing, as the receiving rules say. Made by Network for one send and dropped after its answer.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"
#include "velna/utils/connection/external/RequestSender.h"

namespace velna {

class Network;

class NetworkRequest {
public:
    // Error codes of an answer object {con_error: code}.
    static constexpr int kTransferFailed = 1571;
    static constexpr int kSecurityRefused = 1561;
    static constexpr int kNotBase64Json = 1521;
    static constexpr int kUnreadable = 1551;

    struct Decoded {
        nlohmann::json answer;  // the parsed value when conError is 0
        int conError = 0;
    };
    // The answer body: Base64 of the UTF-8 text of one JSON value. A body that is no Base64, or does not
    // decode to valid JSON, gives 1521; the literal null gives 1551.
    static Decoded decodeAnswer(const std::string& body);
    // The form body: userdata always, data only when it is not null.
    static std::string buildForm(const nlohmann::json& userData, const nlohmann::json& data);

    NetworkRequest(Network& network, uint64_t id, std::string path, nlohmann::json data, nlohmann::json userData,
                   RequestSender::Callback callback, bool showLoader, bool showError);

    void send();

private:
    void receive(const platform::http::HttpResponse& response);
    void fail(int code);

    Network& m_network;
    uint64_t m_id;
    std::string m_path;
    nlohmann::json m_data;
    nlohmann::json m_userData;
    RequestSender::Callback m_callback;
    bool m_showLoader;
    bool m_showError;
};

}  // namespace velna
