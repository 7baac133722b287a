// Named events in the style the game uses between its models and views ("modelWasInitiated",
// "chatIsReady"). Each event carries an optional JSON value. Listeners are held through Connections.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Signal.h"

namespace engine::core {

class EventDispatcher {
public:
    using Listener = std::function<void(const nlohmann::json&)>;

    virtual ~EventDispatcher() = default;

    [[nodiscard]] Connection addEventListener(const std::string& type, Listener listener) {
        auto& sig = m_signals[type];
        if (!sig) sig = std::make_unique<Signal<const nlohmann::json&>>();
        return sig->connect(std::move(listener));
    }

    void dispatchEvent(const std::string& type, const nlohmann::json& data = nullptr) {
        auto it = m_signals.find(type);
        if (it != m_signals.end()) it->second->emit(data);
    }

    bool hasEventListener(const std::string& type) const {
        auto it = m_signals.find(type);
        return it != m_signals.end() && !it->second->empty();
    }

private:
    std::map<std::string, std::unique_ptr<Signal<const nlohmann::json&>>> m_signals;
};

}  // namespace engine::core
