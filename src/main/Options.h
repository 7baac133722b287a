// Command-line options of the game binary.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velna::app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;  // --headless or --driver: no window, manual clock, commands on stdin
    bool offline = false;   // --offline: send nothing to the game server
    bool check = false;     // --check: open and update the database, say where it lives, end
    bool recorder = false;  // --recorder: the driver without drawn views
    bool gl = false;        // --gl: the driver draws with an off-screen GL context (screenshots)
    bool soundDevice = false;  // --sound-device: the driver plays sound on SDL's device, as the window does
    std::optional<int64_t> startTime;
    std::optional<uint64_t> seed;  // --seed: the driver's game draws repeatable numbers
    // Window: saves a picture of the window after this many milliseconds, then ends.
    std::optional<std::filesystem::path> screenshot;
    int64_t screenshotAfterMs = 3000;
    // Window: ends after the first frame that shows the chat ready, saying how long the start took.
    bool exitWhenReady = false;
    // Window size in pixels; 0 fits the design size to the screen.
    int windowWidth = 0, windowHeight = 0;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> appDir;
    std::optional<std::filesystem::path> configFile;
    std::optional<std::string> serverUrl;  // --server-url: the game server, instead of the settings file's
    std::string error;  // set when the arguments could not be understood
};

Options parseOptions(const std::vector<std::string>& args);
std::string usage();

}  // namespace velna::app
