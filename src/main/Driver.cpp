#include "main/Driver.h"

#include <iostream>

#include "velna/App.h"
#include "velna/control/ChatController.h"
#include "velna/net/Network.h"
#include "velna/utils/connection/local/DBConnection.h"
#include "velna/view/headless/HeadlessViews.h"

namespace velna {

void DriverNotifications::requestAuthorisation() {
    m_status = platform::notify::kAuthorised;
    authorisationChanged.emit(m_status);
}

void DriverNotifications::schedule(const platform::notify::LocalNotification& n) {
    m_emit({{"event", "notification"},
            {"action", "scheduled"},
            {"id", n.id ? nlohmann::json(*n.id) : nlohmann::json(nullptr)},
            {"title", n.title},
            {"body", n.body},
            {"delay_s", n.delaySeconds}});
}

void DriverNotifications::cancel(int64_t id) { m_emit({{"event", "notification"}, {"action", "cancelled"}, {"id", id}}); }

void DriverNotifications::cancelAll() { m_emit({{"event", "notification"}, {"action", "cancelled_all"}}); }

Driver::Driver(Config& config, engine::core::ManualClock& clock, bool network, Emit emit)
    : m_config(config), m_clock(clock), m_network(network), m_emit(std::move(emit)), m_loop(clock) {
    m_views = std::make_unique<HeadlessViews>(m_loop, m_emit);
    m_notifications = std::make_unique<DriverNotifications>(m_emit);
}

Driver::~Driver() {
    m_app.reset();
    m_db.reset();
}

void Driver::start() {
    m_db = std::make_unique<DBConnection>(m_loop, m_config);
    App::Services services;
    services.loop = &m_loop;
    services.config = &m_config;
    services.db = m_db.get();
    services.useNetwork = m_network;
    services.notifications = m_notifications.get();
    // The driver reports addresses instead of opening a browser.
    services.openUrl = [this](const std::string& url) { m_emit({{"event", "open_url"}, {"url", url}}); };
    m_app = std::make_unique<App>(services, *m_views);
    if (auto* network = m_app->network()) {
        auto hooks = network->hooks();
        hooks.sent = [this](const std::string& path, const nlohmann::json& data) {
            m_emit({{"event", "request"}, {"path", path}, {"data", data}});
        };
        network->setHooks(hooks);
    }
    m_app->start();
    m_loop.drain();
}

void Driver::restart() {
    // As a killed process: nothing is written on the way out, the next start resumes from the file.
    m_app.reset();
    m_db.reset();
    m_views->setActive(true);
    start();
}

bool Driver::handle(const nlohmann::json& command) {
    std::string cmd = command.is_object() ? command.value("cmd", "") : "";
    std::string error;
    if (cmd == "advance") {
        int64_t ms = command.value("ms", int64_t{0});
        if (ms < 0)
            error = "ms must not be negative";
        else
            m_loop.advance(m_clock, ms);
    } else if (cmd == "state") {
        auto s = m_views->state();
        s["now"] = m_clock.nowMs();
        m_emit(s);
    } else if (cmd == "choose") {
        error = m_views->choose(command.value("index", size_t{0}));
    } else if (cmd == "type") {
        error = m_views->type(command.value("text", ""));
    } else if (cmd == "popup") {
        error = m_views->answerPopup(command.value("answer", true));
    } else if (cmd == "tap") {
        error = m_views->tap(command.value("name", ""));
    } else if (cmd == "skip") {
        error = m_views->skip();
    } else if (cmd == "background") {
        m_views->setActive(false);
        if (m_app) m_app->deactivate();
    } else if (cmd == "foreground") {
        m_views->setActive(true);
        if (m_app) m_app->activate();
    } else if (cmd == "restart") {
        restart();
    } else if (cmd == "quit") {
        m_emit({{"event", "done"}, {"cmd", cmd}});
        return false;
    } else {
        error = cmd.empty() ? "a command is an object with a member \"cmd\"" : "unknown command " + cmd;
    }
    m_loop.drain();
    if (!error.empty())
        m_emit({{"event", "error"}, {"cmd", cmd}, {"message", error}});
    else
        m_emit({{"event", "done"}, {"cmd", cmd}, {"now", m_clock.nowMs()}});
    return true;
}

int Driver::run(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto command = nlohmann::json::parse(line, nullptr, false);
        if (command.is_discarded()) {
            m_emit({{"event", "error"}, {"message", "not a JSON line"}});
            continue;
        }
        if (!handle(command)) break;
    }
    return 0;
}

}  // namespace velna
