// Entry point of the game. Reads the options and the settings file and finds the folders, then runs
// the game in a window, or headless under the automation driver (--driver), or only opens and
// updates the database and reports where it lives (--check).
// Failures end the process with a message that names the file and what to do, and exit code 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "engine/core/RunLoop.h"
#include "main/Driver.h"
#include "main/Options.h"
#include "main/WindowedGame.h"
#include "platform/clock/SystemClock.h"
#include "platform/device/DeviceInfo.h"
#include "platform/fs/Paths.h"
#include "velna/App.h"
#include "velna/AppContext.h"
#include "velna/Config.h"
#include "velna/DBPatcher.h"
#include "velna/model/SettingsModel.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace {

// Patch messages go to the terminal while there is no loading view.
struct ConsoleLoading : velna::LoadingSink {
    void startLoading() override {}
    // The progress number is dropped and only the text is printed, flushed at once so that the
    // last message stays visible if a patch stalls.
    void setLoadingProgress(const std::string& text, double) override { std::cout << text << std::endl; }
    void stopLoading() override {}
};

// Gives back the exit code 1, so that a caller can print and leave in one statement; without
// advice the second line is left out.
int fail(const std::string& message, const std::string& advice = {}) {
    std::cerr << "velna: " << message << "\n";
    if (!advice.empty()) std::cerr << "velna: " << advice << "\n";
    return 1;
}

// Opens the database, patches it and prints where it lives.
int runCore(velna::Config& config, engine::core::Clock& clock) {
    // The loop is declared first and so destroyed last, after the database, the context and the
    // models that refer to it.
    engine::core::RunLoop loop(clock);
    velna::DBConnection db(loop, config);
    velna::AppContext ctx;
    ctx.loop = &loop;
    ctx.config = &config;
    ctx.db = &db;
    ConsoleLoading loading;
    ctx.loading = &loading;

    // These live outside the callbacks because the callbacks capture them by reference and fill
    // them in; they have to last until the loop has ended.
    int exitCode = 0;
    std::unique_ptr<velna::SettingsModel> settings;
    std::unique_ptr<velna::DBPatcher> patcher;
    engine::core::Connection initiated;
    // Each step starts the next from its own callback: open, settings read, patches, node count.
    // Both the failed open and the final report must quit the loop, or the process would never
    // end.
    db.open([&](const velna::DBConnection::OpenResult& result) {
        if (!result.ok) {
            exitCode = fail(result.message, result.advice);
            loop.quit();
            return;
        }
        settings = std::make_unique<velna::SettingsModel>(ctx);
        ctx.settingsModel = settings.get();
        initiated = settings->addEventListener(velna::MainModel::MODEL_WAS_INITIATED, [&](const nlohmann::json&) {
            // One notice is enough: a second one would replace the patcher, perhaps in the middle
            // of its work.
            initiated.disconnect();
            patcher = std::make_unique<velna::DBPatcher>(ctx, [&] {
                settings->checkLanguage();
                // A failed query or an empty result prints "?" for the count and leaves the exit
                // code at 0.
                db.queue().query("SELECT count(*) AS n FROM nodes", [&](std::optional<velna::Rows> rows) {
                    std::cout << "velna " << velna::Config::PACKAGE_VERSION << " (headless core)\n"
                              << "application folder: " << config.appDir.string() << "\n"
                              << "working database:   " << db.workingPath().string() << "\n"
                              << "database version:   " << settings->getInt("version") << "\n"
                              << "language:           " << settings->getString("language") << "\n"
                              << "story nodes:        " << (rows && !rows->empty() ? (*rows)[0]["n"].dump() : "?")
                              << "\n"
                              << std::endl;
                    loop.quit();
                });
            });
        });
    });
    loop.run();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before anything else, so that a timed start also counts the reading of options and
    // settings.
    const auto started = std::chrono::steady_clock::now();
    auto options = velna::app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Tested before help and version: a bad argument next to --help ends with the error and code
    // 1.
    if (!options.error.empty()) return fail(options.error, "See velna --help.");
    if (options.help) {
        std::cout << velna::app::usage();
        return 0;
    }
    if (options.version) {
        std::cout << "velna " << velna::Config::PACKAGE_VERSION << "\n";
        return 0;
    }

    platform::SystemClock systemClock;
    auto& config = velna::Config::getInstance();
    config.setDevice(platform::device::readDeviceInfo());
    // Has to be set before the default settings path is built from it below.
    config.appDir = platform::fs::findAppDir(options.appDir);
    config.storageDir = options.dataDir ? *options.dataDir : platform::fs::defaultStorageDir();
    std::filesystem::path configFile = config.appDir / "config" / "velna.json";
    // The option wins over VELNA_CONFIG, which wins over the default in the application folder; a
    // variable set to nothing counts as not set.
    if (options.configFile)
        configFile = *options.configFile;
    else if (const char* env = std::getenv("VELNA_CONFIG"); env && *env)
        configFile = env;
    if (auto err = config.loadSettings(configFile)) return fail(*err, "Pass a valid settings file with --config.");
    // Comes after the file is loaded, so that the option overrides it. The settings are copied,
    // changed in one key and set as a whole, which keeps the others.
    if (options.serverUrl) {
        auto settings = config.settings();
        settings["server_url"] = *options.serverUrl;
        config.setSettings(settings);
    }

    // Leaves before the asset check, so the database can be checked without the game's pictures
    // and fonts.
    if (options.check) {
        config.setClock(&systemClock);
        return runCore(config, systemClock);
    }
    // The drawn game needs its fonts and first pictures; the recorder draws nothing.
    if (!options.headless || !options.recorder) {
        // Skipped only when headless and recorder are both set; --recorder alone still opens a
        // window and needs the files.
        if (auto missing = velna::App::missingRequiredAsset(config))
            return fail("the game's file " + missing->string() + " is missing.",
                        "Build the game's content (scripts/build) or install the game again.");
    }
    if (!options.headless) {
        config.setClock(&systemClock);
        velna::WindowedOptions windowed;
        windowed.network = !options.offline;
        // Without the option the path stays empty, which the windowed game takes as no picture
        // wanted.
        if (options.screenshot) windowed.screenshot = *options.screenshot;
        windowed.screenshotAfterMs = options.screenshotAfterMs;
        windowed.exitWhenReady = options.exitWhenReady;
        // Replaces the field's default, which is the moment this struct was made, after the
        // settings were loaded.
        windowed.startedAt = started;
        windowed.width = options.windowWidth;
        windowed.height = options.windowHeight;
        return velna::runWindowedGame(config, systemClock, windowed);
    }

    // The windowed game does this itself; here it runs before the driver is made, so its
    // allocations come under the same limits.
    velna::tuneAllocator();
    // Without a given start time the manual clock begins at the present system time.
    engine::core::ManualClock clock(options.startTime.value_or(systemClock.nowMs()));
    config.setClock(&clock);
    // Compact JSON holds no raw line breaks, so each event is one line; the flush lets a program
    // reading through a pipe see it immediately.
    auto emit = [](const nlohmann::json& event) { std::cout << event.dump() << std::endl; };
    velna::DriverOptions driverOptions;
    driverOptions.network = !options.offline;
    driverOptions.drawn = !options.recorder;
    driverOptions.stage.gl = options.gl;
    driverOptions.stage.soundDevice = options.soundDevice;
    driverOptions.seed = options.seed;
    // The width alone decides: at 0 the stage keeps its own default for both sizes.
    if (options.windowWidth > 0) {
        driverOptions.stage.width = options.windowWidth;
        driverOptions.stage.height = options.windowHeight;
    }
    velna::Driver driver(config, clock, driverOptions, emit);
    driver.start();
    return driver.run(std::cin);
}
