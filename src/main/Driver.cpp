#include "main/Driver.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "velna/App.h"
#include "velna/control/ChatController.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/StoryValue.h"
#include "velna/net/Network.h"
#include "velna/utils/connection/local/DBConnection.h"
#include "velna/utils/sound/BgMusic.h"
#include "velna/utils/sound/ChatSound.h"
#include "velna/utils/sound/ChatSounds.h"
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

namespace {

// Names the recorder has always accepted, and the drawn controls they stand for.
const std::map<std::string, std::string> kControlAliases = {
    {"start", "start_button"}, {"btn_close", "gameover_close"}, {"social", "social_weiter"}};

// Overlays the drawn views open and close on their own, by the name of the object that shows them.
const std::map<std::string, std::string> kOwnOverlays = {
    {"mainmenu", "mainmenu_panel"}, {"currencyshop", "shop_panel"}, {"phonecall", "phonecall_panel"},
    {"picture", "picture_show_picture"}};

}  // namespace

Driver::Driver(Config& config, engine::core::ManualClock& clock, DriverOptions options, Emit emit)
    : m_config(config), m_clock(clock), m_options(options), m_emit(std::move(emit)), m_loop(clock),
      m_random(options.seed ? RandomSource(*options.seed) : RandomSource::fromEntropy()) {
    m_views = std::make_unique<HeadlessViews>(m_loop, m_emit);
    m_notifications = std::make_unique<DriverNotifications>(m_emit);
}

Driver::~Driver() {
    m_app.reset();
    m_db.reset();
}

void Driver::start() {
    if (m_options.drawn) {
        DrawnOptions stage = m_options.stage;
        stage.network = m_options.network;
        m_drawn = std::make_unique<DrawnPresentation>(m_loop, m_clock, m_config, stage, [this](const std::string& line) {
            m_emit({{"event", "log"}, {"message", line}});
        });
        m_views->present(&m_drawn->views(), &m_drawn->views());
        m_drawn->views().setFront(m_views.get());
    }
    m_db = std::make_unique<DBConnection>(m_loop, m_config);
    App::Services services;
    services.loop = &m_loop;
    services.config = &m_config;
    services.db = m_db.get();
    services.assets = m_drawn ? &m_drawn->assets() : nullptr;
    services.useNetwork = m_options.network;
    services.con = m_options.requests;
    services.notifications = m_notifications.get();
    services.random = &m_random;
    services.phaseEntered = m_options.phaseEntered;
    // The driver reports addresses instead of opening a browser.
    services.openUrl = [this](const std::string& url) { m_emit({{"event", "open_url"}, {"url", url}}); };
    m_app = std::make_unique<App>(services, *m_views);
    if (m_drawn) {
        m_app->context().views = &m_drawn->services();
        m_drawn->views().bind(m_app->context());
    }
    if (auto* network = m_app->network()) {
        auto hooks = network->hooks();
        hooks.sent = [this](const std::string& path, const nlohmann::json& data) {
            m_emit({{"event", "request"}, {"path", path}, {"data", data}});
        };
        network->setHooks(hooks);
    }
    m_app->start();
    m_loop.drain();
    if (m_drawn) advance(0);
}

void Driver::restart() {
    // As a killed process: nothing is written on the way out, the next start resumes from the file.
    m_app.reset();
    m_db.reset();
    m_views->present(nullptr, nullptr);
    m_drawn.reset();
    m_overlaysShown.clear();
    m_views->setActive(true);
    m_lintLanguage.reset();
    start();
    if (m_lintFrames && m_drawn) m_drawn->setAfterFrame([this] { lintFrame(); });
}

void Driver::advance(int64_t ms) {
    if (m_drawn)
        m_drawn->advance(ms);
    else
        m_loop.advance(m_clock, ms);
}

engine::display::DisplayObject* Driver::findControl(const std::string& name) {
    if (auto* control = m_drawn->findControl(name)) return control;
    auto alias = kControlAliases.find(name);
    return alias != kControlAliases.end() ? m_drawn->findControl(alias->second) : nullptr;
}

std::string Driver::tapControl(const std::string& name) {
    auto* control = findControl(name);
    if (!control) return "nothing named " + name + " can be tapped now";
    auto b = control->boundsIn(nullptr);
    m_drawn->tapAt(b.x + b.width / 2, b.y + b.height / 2);
    return {};
}

void Driver::waitForControl(const std::string& name, int64_t ms) {
    // Waits for the control to take taps and to hold still (a popup grows in; a tap that ends
    // outside a moving button is no tap).
    std::optional<engine::display::Rect> before;
    for (int64_t waited = 0;; waited += 50) {
        if (auto* control = findControl(name)) {
            auto b = control->boundsIn(nullptr);
            if (before && before->x == b.x && before->y == b.y && before->width == b.width && before->height == b.height)
                return;
            before = b;
        } else {
            before.reset();
        }
        if (waited >= ms) return;
        advance(50);
    }
}

std::string Driver::tap(const nlohmann::json& command) {
    if (command.contains("x") || command.contains("y")) {
        if (!command.value("x", nlohmann::json()).is_number() || !command.value("y", nlohmann::json()).is_number())
            return "a stage point needs numbers x and y";
        if (!m_drawn) return "stage points can be tapped only on the drawn views";
        m_drawn->tapAt(command["x"].get<float>(), command["y"].get<float>());
        return {};
    }
    std::string name = command.value("name", "");
    if (!m_drawn) return m_views->tap(name);
    if (name.empty()) return "tap needs a name or a stage point x, y";
    // With wait_ms the driver lets time pass until the control shows (an overlay sliding in).
    waitForControl(name, std::max<int64_t>(0, command.value("wait_ms", int64_t{0})));
    return tapControl(name);
}

std::string Driver::choose(size_t index) {
    if (!m_drawn) return m_views->choose(index);
    if (m_views->barMode() != "decision") return "no choice is open";
    // The live list's options are the shown ones; finished lists of the history are hidden.
    std::string name = "decision_" + std::to_string(index + 1);
    if (!m_drawn->findControl(name)) {
        size_t count = 0;
        while (m_drawn->findControl("decision_" + std::to_string(count + 1))) ++count;
        return count ? "there are only " + std::to_string(count) + " answers" : "no choice is open";
    }
    return tapControl(name);
}

std::string Driver::type(const std::string& text, bool send) {
    if (!m_drawn) {
        if (!send) return "typing without sending needs the drawn views";
        return m_views->type(text);
    }
    if (m_views->barMode() != "input") return "no input is open";
    if (send && text.find_first_not_of(' ') == std::string::npos) return "an empty text cannot be sent";
    // As the player does: tap into the field, type, tap send.
    if (auto error = tapControl("input_text"); !error.empty()) return error;
    m_drawn->typeText(text);
    advance(16);
    return send ? tapControl("btn_send") : std::string();
}

std::string Driver::answerPopup(bool yes) {
    if (!m_drawn) return m_views->answerPopup(yes);
    if (!m_views->popupOpen()) return "no popup is open";
    // A question has yes (confirm) and no (close); an information popup only its close button, "OK".
    std::string button = m_views->popupMode() == "choice" && yes ? "popup_confirm" : "popup_close";
    waitForControl(button, 2000);
    return tapControl(button);
}

std::string Driver::skip() {
    if (!m_drawn) return m_views->skip();
    if (!m_app || !m_app->chatController()) return "the chat is not running";
    if (m_views->barMode() != "busy") return "no wait is running";
    if (m_views->barPayload().value("text", "").empty() || m_views->barPayload().value("image", false))
        return "this wait cannot be skipped";
    // The skip button blinks in after the wait's text.
    waitForControl("btn_skip", 3000);
    return tapControl("btn_skip");
}

namespace {
// A finding must hold this long in the lint mode before it is reported: fades and slides pass.
constexpr int64_t kLintHoldMs = 400;
}  // namespace

const LintLanguage* Driver::lintLanguage() {
    if (!m_app || !m_app->context().settingsModel || !m_db) return nullptr;
    std::string language = m_app->context().settingsModel->getString("language");
    if (m_lintLanguage && m_lintLanguageOf == language) return &*m_lintLanguage;
    std::vector<std::string> own, other;
    bool answered = false;
    m_db->query(Statement("SELECT language, text FROM texts"), [&](std::optional<Rows> rows) {
        answered = true;
        if (!rows) return;
        for (auto& row : *rows)
            (story::toText(row["language"]) == language ? own : other).push_back(story::toText(row["text"]));
    });
    // The chats' names are names in every language.
    m_db->query(Statement("SELECT name, username_left, username_right FROM chat_types"), [&](std::optional<Rows> rows) {
        if (!rows) return;
        for (auto& row : *rows)
            for (const char* column : {"name", "username_left", "username_right"}) own.push_back(story::toText(row[column]));
    });
    m_loop.drain();
    if (!answered || own.empty()) return nullptr;
    m_lintLanguage = velna::lintLanguage(own, other);
    m_lintLanguageOf = language;
    return &*m_lintLanguage;
}

nlohmann::json Driver::lintNow() {
    auto found = lintStage(m_drawn->stage(), lintLanguage());
    // What the story waits for must be there to use: the answers of an open choice, the field and
    // send button of an input, a button of an open popup.
    auto missing = [&](const std::string& what, std::initializer_list<const char*> controls) {
        for (const char* c : controls)
            if (m_drawn->findControl(c)) return;
        found.push_back({{"kind", "control_missing"}, {"name", *controls.begin()}, {"detail", what}});
    };
    // The bar says so as the player reads it: its line asks for a reply, or its field shows, and
    // nothing lies over the bar (an overlay in front of the chat holds its controls on purpose).
    std::string ask = m_app && m_app->context().langModel ? m_app->context().langModel->getLang("decision_text") : "";
    bool choiceOpen = false, inputOpen = false;
    auto inFront = [](const nlohmann::json& o) {
        std::string hit = o.value("hit", "");
        return hit == "input_bg" || hit == "bottom_bg" || hit == "input_text";
    };
    for (const auto& o : m_drawn->inspect("decision_label"))
        if (o["shown"] == true && o.value("alpha", 0.0) > 0.5 && !ask.empty() && o.value("text", "") == ask && inFront(o))
            choiceOpen = true;
    for (const auto& o : m_drawn->inspect("input_text"))
        if (o["shown"] == true && o.value("alpha", 0.0) > 0.5 && inFront(o)) inputOpen = true;
    if (m_views->popupOpen())
        missing("a popup is open", {"popup_close", "popup_confirm"});
    else if (choiceOpen)
        missing("the bar asks for a reply", {"decision_*"});
    else if (inputOpen)
        missing("the text field shows", {"input_text"});
    return found;
}

void Driver::lintFrame() {
    if (!m_drawn) return;
    const int64_t now = m_clock.nowMs();
    std::map<std::string, int64_t> since;
    for (const auto& f : lintNow()) {
        std::string key = lintKey(f);
        auto it = m_lintSince.find(key);
        int64_t first = it != m_lintSince.end() ? it->second : now;
        since[key] = first;
        if (now - first >= kLintHoldMs && !m_lintReported[key]) {
            m_lintReported[key] = true;
            auto event = f;
            event["event"] = "lint_finding";
            event["since"] = first;
            m_emit(event);
        }
    }
    // A finding that went away is reported again when it comes back.
    for (auto it = m_lintReported.begin(); it != m_lintReported.end();)
        it = since.count(it->first) ? std::next(it) : m_lintReported.erase(it);
    m_lintSince = std::move(since);
}

std::string Driver::lint(const nlohmann::json& command) {
    if (!m_drawn) return "the lint needs the drawn views";
    std::string mode = command.value("mode", "");
    if (mode == "frames" || mode == "off") {
        m_lintFrames = mode == "frames";
        m_lintSince.clear();
        m_lintReported.clear();
        m_drawn->setAfterFrame(m_lintFrames ? std::function<void()>([this] { lintFrame(); }) : nullptr);
        return {};
    }
    if (!mode.empty()) return "the lint's mode is \"frames\" or \"off\"";
    m_emit({{"event", "lint"}, {"findings", lintNow()}});
    return {};
}

void Driver::reportOverlays() {
    if (!m_drawn) return;
    for (const auto& [overlay, object] : kOwnOverlays) {
        bool shown = m_drawn->shows(object);
        auto it = m_overlaysShown.find(overlay);
        bool was = it != m_overlaysShown.end() && it->second;
        if (shown != was) m_emit({{"event", "overlay"}, {"name", overlay}, {"shown", shown}});
        m_overlaysShown[overlay] = shown;
    }
}

nlohmann::json Driver::state() {
    auto s = m_views->state();
    s["now"] = m_clock.nowMs();
    s["views"] = m_drawn ? "drawn" : "recorder";
    if (m_drawn) {
        // As the recorder names them: what moves the story on; every control by its own name.
        nlohmann::json story = nlohmann::json::array();
        for (const auto& [alias, control] : kControlAliases)
            if (m_drawn->findControl(control)) story.push_back(alias);
        s["tappable"] = story;
        s["controls"] = m_drawn->controls();
        nlohmann::json overlays = nlohmann::json::array();
        for (const auto& [overlay, shown] : m_overlaysShown)
            if (shown) overlays.push_back(overlay);
        s["overlays"] = overlays;
        if (auto* music = m_drawn->views().music())
            s["music"] = {{"file", music->getCurrentFile()}, {"playing", music->playing()}, {"volume", music->volume()}};
        nlohmann::json sounds = nlohmann::json::array();
        if (auto* chatSounds = m_drawn->views().chatSounds())
            for (const auto* sound : chatSounds->registered())
                sounds.push_back({{"node_id", sound->nodeId()},
                                  {"file", sound->filename()},
                                  {"playing", sound->playing()},
                                  {"volume", sound->volume()}});
        s["story_sounds"] = sounds;
    }
    return s;
}

namespace {

// The clock the driver moves is never taken past the end of the year 9999: the game's dates are
// computed from it, and an advance beyond that would make them overflow.
constexpr int64_t kLatestClockMs = 253'402'300'799'999;

// Reads the members of one command, checking their types. A member of the wrong type is the
// command's error (the first one found), and the command is not run.
class Members {
  public:
    explicit Members(const nlohmann::json& command) : m_command(command) {}

    const std::string& error() const { return m_error; }

    std::string text(const char* key, std::string fallback = {}) {
        auto* v = find(key);
        if (!v) return fallback;
        if (!v->is_string()) return wrong(key, "a text"), fallback;
        return v->get<std::string>();
    }
    int64_t integer(const char* key, int64_t fallback) {
        auto* v = find(key);
        if (!v) return fallback;
        if (!v->is_number_integer() ||
            (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
            return wrong(key, "a whole number"), fallback;
        return v->get<int64_t>();
    }
    bool flag(const char* key, bool fallback) {
        auto* v = find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) return wrong(key, "true or false"), fallback;
        return v->get<bool>();
    }

  private:
    const nlohmann::json* find(const char* key) const {
        auto it = m_command.find(key);
        return it == m_command.end() ? nullptr : &*it;
    }
    void wrong(const char* key, const char* what) {
        if (m_error.empty()) m_error = std::string(key) + " must be " + what;
    }

    const nlohmann::json& m_command;
    std::string m_error;
};

}  // namespace

bool Driver::handle(const nlohmann::json& command) {
    std::string cmd;
    std::string error;
    if (!command.is_object() || !command.contains("cmd") || !command["cmd"].is_string()) {
        error = "a command is an object with a member \"cmd\" that names it";
    } else {
        cmd = command["cmd"].get<std::string>();
        try {
            error = runCommand(cmd, command);
        } catch (const std::exception& e) {
            // Whatever a command runs into is its error; the game goes on.
            error = e.what();
        }
        if (cmd == "quit" && error.empty()) {
            m_emit({{"event", "done"}, {"cmd", cmd}});
            return false;
        }
    }
    m_loop.drain();
    reportOverlays();
    if (!error.empty()) {
        nlohmann::json named = command.is_object() && command.contains("cmd") ? command["cmd"] : nlohmann::json(cmd);
        m_emit({{"event", "error"}, {"cmd", named}, {"message", error}});
    } else {
        // Member by member: an initializer list would build every pair as an array first.
        nlohmann::json done(nlohmann::json::value_t::object);
        done["event"] = "done";
        done["cmd"] = cmd;
        done["now"] = m_clock.nowMs();
        m_emit(done);
    }
    return true;
}

std::string Driver::advanceChecked(int64_t ms) {
    if (ms < 0) return "ms must not be negative";
    if (ms > kLatestClockMs - m_clock.nowMs()) return "ms would take the clock past the year 9999";
    advance(ms);
    return {};
}

std::string Driver::advanceBy(int64_t ms) {
    std::string error;
    try {
        error = advanceChecked(ms);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // As after every command: what the advance started off the thread is back.
    m_loop.drain();
    reportOverlays();
    return error;
}

std::string Driver::runCommand(const std::string& cmd, const nlohmann::json& command) {
    Members m(command);
    if (cmd == "advance") {
        int64_t ms = m.integer("ms", 0);
        if (!m.error().empty()) return m.error();
        return advanceChecked(ms);
    } else if (cmd == "state") {
        reportOverlays();
        m_emit(state());
    } else if (cmd == "choose") {
        int64_t index = m.integer("index", 0);
        if (!m.error().empty()) return m.error();
        if (index < 0) return "index must not be negative";
        return choose(static_cast<size_t>(index));
    } else if (cmd == "type") {
        std::string text = m.text("text");
        bool send = m.flag("send", true);
        return m.error().empty() ? type(text, send) : m.error();
    } else if (cmd == "popup") {
        bool yes = m.flag("answer", true);
        return m.error().empty() ? answerPopup(yes) : m.error();
    } else if (cmd == "tap") {
        m.text("name");
        int64_t wait = m.integer("wait_ms", 0);
        if (!m.error().empty()) return m.error();
        if (wait > kLatestClockMs - m_clock.nowMs()) return "wait_ms would take the clock past the year 9999";
        return tap(command);
    } else if (cmd == "skip") {
        return skip();
    } else if (cmd == "drag") {
        if (!m_drawn) return "dragging needs the drawn views";
        if (!command.value("x", nlohmann::json()).is_number() || !command.value("y0", nlohmann::json()).is_number() ||
            !command.value("y1", nlohmann::json()).is_number())
            return "drag needs numbers x, y0 and y1";
        m_drawn->drag(command["x"].get<float>(), command["y0"].get<float>(), command["y1"].get<float>());
    } else if (cmd == "resize") {
        int64_t width = m.integer("width", 0), height = m.integer("height", 0);
        if (!m.error().empty()) return m.error();
        if (!m_drawn) return "resizing needs the drawn views";
        if (width < 100 || height < 100 || width > 8192 || height > 8192)
            return "resize needs a width and a height of 100 to 8192 pixels";
        // A restart keeps the window's new size.
        m_options.stage.width = static_cast<int>(width), m_options.stage.height = static_cast<int>(height);
        m_drawn->resize(static_cast<int>(width), static_cast<int>(height));
    } else if (cmd == "inspect") {
        std::string name = m.text("name");
        if (!m.error().empty()) return m.error();
        if (!m_drawn) return "only the drawn views can be inspected";
        m_emit({{"event", "inspect"}, {"objects", m_drawn->inspect(name)}});
    } else if (cmd == "screenshot") {
        std::string file = m.text("file");
        if (!m.error().empty()) return m.error();
        if (file.empty()) return "screenshot needs a file";
        if (!m_drawn) return "pictures need the drawn views";
        return m_drawn->screenshot(file);
    } else if (cmd == "background") {
        // The root tells the views (the recorder and the drawn views behind it).
        if (m_app)
            m_app->deactivate();
        else
            m_views->setActive(false);
    } else if (cmd == "foreground") {
        if (m_app)
            m_app->activate();
        else
            m_views->setActive(true);
    } else if (cmd == "lint") {
        m.text("mode");
        if (!m.error().empty()) return m.error();
        return lint(command);
    } else if (cmd == "restart") {
        restart();
    } else if (cmd == "quit") {
    } else {
        return cmd.empty() ? "a command is an object with a member \"cmd\" that names it" : "unknown command " + cmd;
    }
    return {};
}

int Driver::run(std::istream& in) {
    // Lines are read on a thread of their own, so that a "quit" is seen even while a command waits
    // for off-thread work. Commands still run in order (a script that ends with "quit" runs whole),
    // but once a quit has been read and the loop makes no progress for a second (it only waits, for
    // a server that does not answer, say), the loop is told to quit: the waiting stops, the commands
    // in progress end where they are and the game ends. The reader stops after the quit line or at the
    // end of the input, so it is done with the stream when it is joined.
    struct Lines {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::string> queue;
        bool ended = false;
        bool quitReached = false;  // the main thread took the quit line
    } lines;
    std::thread reader([&] {
        std::string line;
        bool quit = false;
        while (!quit && std::getline(in, line)) {
            auto command = nlohmann::json::parse(line, nullptr, false);
            quit = command.is_object() && command.value("cmd", nlohmann::json()) == "quit";
            {
                std::lock_guard lock(lines.mutex);
                lines.queue.push_back(line);
            }
            lines.ready.notify_one();
        }
        std::unique_lock lock(lines.mutex);
        lines.ended = true;
        lines.ready.notify_one();
        if (!quit) return;
        uint64_t seen = m_loop.progress();
        auto since = std::chrono::steady_clock::now();
        while (!lines.quitReached) {
            lines.ready.wait_for(lock, std::chrono::milliseconds(100));
            if (lines.quitReached) break;
            if (uint64_t now = m_loop.progress(); now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= std::chrono::seconds(1)) {
                m_loop.quit();
                break;
            }
        }
    });
    for (;;) {
        std::string line;
        {
            std::unique_lock lock(lines.mutex);
            lines.ready.wait(lock, [&] { return !lines.queue.empty() || lines.ended; });
            if (lines.queue.empty()) break;
            line = std::move(lines.queue.front());
            lines.queue.pop_front();
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto command = nlohmann::json::parse(line, nullptr, false);
        if (command.is_discarded()) {
            m_emit({{"event", "error"}, {"message", "not a JSON line"}});
            continue;
        }
        if (!handle(command)) break;
    }
    {
        std::lock_guard lock(lines.mutex);
        lines.quitReached = true;
    }
    lines.ready.notify_all();
    reader.join();
    return 0;
}

}  // namespace velna
