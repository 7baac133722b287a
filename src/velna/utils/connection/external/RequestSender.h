// What the models need of the request dispatcher that talks to the game server: one call that sends a
// path with its data and calls back on the main thread with the server's answer object, or with
// {"con_error": code} when the request failed.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace velna {

class RequestSender {
public:
    using Callback = std::function<void(const nlohmann::json&)>;
    virtual ~RequestSender() = default;
    virtual void sendRequest(const std::string& path, const nlohmann::json& data, Callback callback,
                             bool showLoader = false, bool showError = false) = 0;
};

}  // namespace velna
