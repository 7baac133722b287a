// The automation driver: runs the whole game headless on a manual clock, reads commands as JSON lines
// and writes what the player would see as JSON lines. Integration tests, the writers' checks and
// anyone testing by hand use it. The protocol is described in docs/DRIVER.md.
//
// By default the game's drawn views run on a stage without a window, and the player's actions are
// taps on that stage; with the recorder alone (no drawn views) the actions go straight to the chat's
// logic, which is faster for long scripted runs.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/RunLoop.h"
#include "main/DrawnPresentation.h"
#include "main/LayoutLint.h"
#include "platform/notify/NotificationService.h"
#include "velna/App.h"
#include "velna/Config.h"
#include "velna/utils/random/RandomSource.h"

namespace velna {

class DBConnection;
class HeadlessViews;
class RequestSender;

// Local notifications as the driver reports them: scheduled and cancelled, never shown.
class DriverNotifications : public platform::notify::NotificationService {
public:
    using Emit = std::function<void(const nlohmann::json&)>;
    explicit DriverNotifications(Emit emit) : m_emit(std::move(emit)) {}
    bool isSupported() const override { return true; }
    std::string authStatus() const override { return m_status; }
    void setup(const platform::notify::ServiceSetup&) override {}
    void requestAuthorisation() override;
    void registerForNotifications() override {}
    void schedule(const platform::notify::LocalNotification& n) override;
    void cancel(int64_t id) override;
    void cancelAll() override;

private:
    Emit m_emit;
    std::string m_status = platform::notify::kNotDetermined;
};

struct DriverOptions {
    // With network set, the game talks to the configured game server; otherwise nothing is sent.
    bool network = false;
    // Drawn views on a stage (true) or the recorder alone (false).
    bool drawn = true;
    DrawnOptions stage;
    // Seeds the game's random source, so that the same commands give the same run; unset: the
    // system's entropy.
    std::optional<uint64_t> seed;
    // In process, a host may take the game's requests to the game server itself (without network;
    // nothing else sends them). Null: as network says.
    RequestSender* requests = nullptr;
    // Told of every start-up phase the game enters, at every start (timing tools); may be null.
    std::function<void(App::Phase)> phaseEntered;
};

class Driver {
public:
    using Emit = std::function<void(const nlohmann::json&)>;
    Driver(Config& config, engine::core::ManualClock& clock, DriverOptions options, Emit emit);
    ~Driver();

    // Starts the game (opens the database and walks the start-up).
    void start();
    // Runs one command; returns false after "quit".
    bool handle(const nlohmann::json& command);
    // In process, "advance" without its JSON: lets ms pass as that command does and answers with
    // its error text ("" when it ran) instead of its "done" or "error" event.
    std::string advanceBy(int64_t ms);
    // Reads commands from in until "quit" or the end of the input.
    int run(std::istream& in);

    App* app() const { return m_app.get(); }
    HeadlessViews& views() { return *m_views; }
    engine::core::RunLoop& loop() { return m_loop; }
    // The drawn views, when the driver runs them (null with the recorder alone).
    DrawnPresentation* drawn() const { return m_drawn.get(); }

private:
    // Checks a command's members and runs it; returns an error text or "".
    std::string runCommand(const std::string& cmd, const nlohmann::json& command);
    void restart();
    void advance(int64_t ms);
    // The advance command's checks, then the advance; returns an error text or "".
    std::string advanceChecked(int64_t ms);
    // The player's actions on the drawn views; each returns an error text or "".
    std::string tap(const nlohmann::json& command);
    // The topmost control with that name, or with the drawn name a recorder name stands for.
    engine::display::DisplayObject* findControl(const std::string& name);
    std::string tapControl(const std::string& name);
    // Lets up to ms pass until the named control takes taps.
    void waitForControl(const std::string& name, int64_t ms);
    std::string choose(size_t index);
    // Types into the open input; sends it unless send is false.
    std::string type(const std::string& text, bool send);
    std::string answerPopup(bool yes);
    std::string skip();
    // Reports the overlays that the drawn views open and close on their own (menu, shop, call, picture).
    void reportOverlays();
    nlohmann::json state();
    // The layout lint: every finding now; in the lint mode the findings after each drawn frame that
    // have held for a while, each reported once (as an event "lint_finding").
    std::string lint(const nlohmann::json& command);
    nlohmann::json lintNow();
    void lintFrame();
    // The words only the other language uses, for the player's language of this run.
    const LintLanguage* lintLanguage();

    Config& m_config;
    engine::core::ManualClock& m_clock;
    DriverOptions m_options;
    Emit m_emit;
    engine::core::RunLoop m_loop;
    // Lives across restarts: a restarted game goes on drawing from the same sequence.
    RandomSource m_random;
    std::unique_ptr<HeadlessViews> m_views;
    std::unique_ptr<DrawnPresentation> m_drawn;
    std::map<std::string, bool> m_overlaysShown;
    std::unique_ptr<DriverNotifications> m_notifications;
    std::unique_ptr<DBConnection> m_db;
    std::unique_ptr<App> m_app;
    // The language check's words, for the language they were made for.
    std::optional<LintLanguage> m_lintLanguage;
    std::string m_lintLanguageOf;
    // The lint mode: the findings seen after the frames, with when each was first seen, and those
    // already reported.
    bool m_lintFrames = false;
    std::map<std::string, int64_t> m_lintSince;
    std::map<std::string, bool> m_lintReported;
};

}  // namespace velna
