// The in-process harness of the driver's integration tests: a fresh storage folder, the manual clock,
// the shipped settings and seed story from the application folder, and every event the driver wrote.
// The tests act only through the driver's commands, as a player (or a script on standard input) would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "main/Driver.h"
#include "support/TestDatabase.h"
#include "velna/App.h"
#include "velna/view/headless/HeadlessViews.h"

namespace velna::testing {

using nlohmann::json;

struct PlayOptions {
    // Drawn views on the stage (true) or the recorder alone.
    bool drawn = true;
    // An off-screen GL context, for screenshots.
    bool gl = false;
    int width = 640, height = 1136;
    // With a server address the game talks to it; otherwise nothing is sent.
    std::string serverUrl{};
    // The device's language ("de-DE" starts the game in German).
    std::string deviceLanguage = "en-GB";
    // Another application folder (a changed copy of the built one); empty: $VELNA_APP_DIR.
    std::filesystem::path appDir{};
    // Seeds the game's random draws; unset: the system's entropy.
    std::optional<uint64_t> seed;
    // Told of every start-up phase as the game enters it, with the game; may be null.
    std::function<void(App::Phase, App&)> phaseEntered{};
    // Takes the chat's entries and the bar's changes from the recorder from the start, instead of
    // their events; may be null.
    HeadlessViews::Recorded* recorded = nullptr;
};

struct Play {
    static PlayOptions withViews(bool drawn) {
        PlayOptions o;
        o.drawn = drawn;
        return o;
    }
    PlayOptions options;
    bool drawn;
    TempDir dir;
    engine::core::ManualClock clock{1'798'000'000'000};
    Config config;
    std::vector<json> events;
    std::unique_ptr<Driver> driver;

    explicit Play(bool drawnViews = true) : Play(withViews(drawnViews)) {}
    explicit Play(PlayOptions opts) : options(std::move(opts)), drawn(options.drawn) {
        config.appDir = options.appDir.empty() ? std::filesystem::path(std::getenv("VELNA_APP_DIR")) : options.appDir;
        config.storageDir = dir.path();
        auto err = config.loadSettings(config.appDir / "config" / "velna.json");
        if (err) throw std::runtime_error(*err);
        if (!options.serverUrl.empty()) {
            auto settings = config.settings();
            settings["server_url"] = options.serverUrl;
            config.setSettings(settings);
        }
        config.setClock(&clock);
        // The checks read the file through connections of their own while the game's is open.
        config.exclusiveDatabase = false;
        platform::device::DeviceInfo device;
        device.osText = "Linux";
        device.languageCode = options.deviceLanguage;
        config.setDevice(device);
        DriverOptions driverOptions;
        driverOptions.drawn = drawn;
        driverOptions.network = !options.serverUrl.empty();
        driverOptions.stage.gl = options.gl;
        driverOptions.stage.width = options.width;
        driverOptions.stage.height = options.height;
        driverOptions.seed = options.seed;
        if (options.phaseEntered)
            driverOptions.phaseEntered = [this](App::Phase phase) {
                if (driver && driver->app()) options.phaseEntered(phase, *driver->app());
            };
        driver = std::make_unique<Driver>(config, clock, driverOptions, [this](const json& e) { events.push_back(e); });
        if (options.recorded) driver->views().setRecorded(options.recorded);
        driver->start();
    }
    // Runs a command; the error event it caused, or null.
    json cmd(json command) {
        size_t from = events.size();
        driver->handle(command);
        for (size_t i = from; i < events.size(); ++i)
            if (events[i]["event"] == "error") return events[i];
        return nullptr;
    }
    json advance(int64_t ms) { return cmd({{"cmd", "advance"}, {"ms", ms}}); }
    json tap(const std::string& name, int64_t waitMs = 2000) {
        return cmd({{"cmd", "tap"}, {"name", name}, {"wait_ms", waitMs}});
    }
    json state() {
        cmd({{"cmd", "state"}});
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if ((*it)["event"] == "state") return *it;
        return nullptr;
    }
    // Every object with that name (or prefix ending in "*") as inspect reports it.
    json inspect(const std::string& name) {
        cmd({{"cmd", "inspect"}, {"name", name}});
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if ((*it)["event"] == "inspect") return (*it)["objects"];
        return json::array();
    }
    // The first shown object with that name, or null.
    json shown(const std::string& name) {
        for (const auto& o : inspect(name))
            if (o["shown"] == true) return o;
        return nullptr;
    }
    // The text of the first shown label with that name ("" when none shows).
    std::string text(const std::string& name) {
        auto o = shown(name);
        return o.is_null() ? std::string() : o.value("text", "");
    }
    bool overlayOpen(const std::string& name) {
        auto open = state()["overlays"];
        return std::find(open.begin(), open.end(), name) != open.end();
    }
    // Advances in steps until pred holds (or the limit passes).
    template <typename Pred>
    bool advanceUntil(Pred pred, int64_t limitMs, int64_t stepMs = 1000) {
        for (int64_t t = 0; t <= limitMs; t += stepMs) {
            if (pred()) return true;
            advance(stepMs);
        }
        return pred();
    }
    // Advances in steps until the bar shows the mode (or the limit passes).
    bool advanceUntilBar(const std::string& mode, int64_t limitMs = 3'600'000, int64_t stepMs = 1000) {
        return advanceUntil([&] { return state()["bar"] == mode; }, limitMs, stepMs);
    }
    // Events of that kind written from index from on.
    std::vector<json> eventsOf(const std::string& event, size_t from = 0) const {
        std::vector<json> out;
        for (size_t i = from; i < events.size(); ++i)
            if (events[i]["event"] == event) out.push_back(events[i]);
        return out;
    }
    // The overlay events of that overlay, as their shown values in order, from index from on.
    std::vector<bool> overlayEvents(const std::string& name, size_t from = 0) const {
        std::vector<bool> out;
        for (const auto& e : eventsOf("overlay", from))
            if (e["name"] == name) out.push_back(e["shown"].get<bool>());
        return out;
    }
    std::vector<json> entries(const std::string& kind = {}, size_t from = 0) const {
        std::vector<json> out;
        for (const auto& e : eventsOf("entry", from))
            if (kind.empty() || e["kind"] == kind) out.push_back(e);
        return out;
    }
    bool sawText(const std::string& part, size_t from = 0) const {
        for (const auto& e : entries({}, from))
            if (e["text"].get<std::string>().find(part) != std::string::npos) return true;
        return false;
    }
    int currentId() {
        auto cur = state()["current"];
        return cur.empty() ? -1 : cur[0]["id"].get<int>();
    }
    // The first start: the start screen, its button, then the chat to the name input.
    void toNameInput() {
        ASSERT_EQ(cmd({{"cmd", "tap"}, {"name", "start"}, {"wait_ms", 5000}}), nullptr);
        ASSERT_TRUE(advanceUntilBar("input"));
    }
};

// Plays as a player would (starting, naming, answering, closing overlays) until pred holds. Answers
// change every seventh step, so a choice that leads back to itself is left in the end. Waiting is the
// driver's advance command unless `wait` is given (it gets the game and the milliseconds).
template <typename Pred>
bool playUntil(Play& p, Pred pred, int maxSteps = 400, int64_t waitMs = 60'000,
               const std::function<void(Play&, int64_t)>& wait = {}) {
    for (int step = 0; step < maxSteps; ++step) {
        if (pred()) return true;
        auto s = p.state();
        if (!s["popup"].is_null())
            p.cmd({{"cmd", "popup"}, {"answer", true}});
        else if (!s["tappable"].empty())
            p.cmd({{"cmd", "tap"}, {"name", s["tappable"][0]}});
        else if (s["bar"] == "input")
            p.cmd({{"cmd", "type"}, {"text", "kim"}});
        else if (s["bar"] == "decision" && !s["choices"].empty())
            p.cmd({{"cmd", "choose"}, {"index", (step / 7) % s["choices"].size()}});
        else if (wait)
            wait(p, waitMs);
        else
            p.advance(waitMs);
    }
    return pred();
}

inline bool contains(const json& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Plays until the header offers the call of node 33.
inline void toCall(Play& p) {
    ASSERT_TRUE(playUntil(p, [&] { return contains(p.state()["controls"], "phonecall_btn"); }));
}

// Plays until the current node is the one with that id.
inline bool playToNode(Play& p, int id, int maxSteps = 400) {
    return playUntil(p, [&] { return p.currentId() == id; }, maxSteps);
}

}  // namespace velna::testing
