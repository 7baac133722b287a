// The game in a window: SDL window with an OpenGL ES 2 context, the display list and frame loop, the
// asset store with GPU uploads, the sound system, desktop notifications and the root with the drawn
// views. When no window or GL context can be made it says why and ends (the game can still be played
// without a window with --driver).
#pragma once

#include <chrono>
#include <filesystem>

#include "velna/Config.h"

namespace engine::core {
class Clock;
}

namespace velna {

struct WindowedOptions {
    bool network = true;
    // When set: a picture of the window is saved there after screenshotAfterMs, and the game ends.
    std::filesystem::path screenshot;
    int64_t screenshotAfterMs = 3000;
    // When set: after the first frame drawn with the chat ready (its history replayed), prints
    // "ready after N ms" counted from startedAt and ends.
    bool exitWhenReady = false;
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
    int width = 0, height = 0;  // 0: fit to the screen
};

// Runs until the window is closed; returns the process exit code.
// Sets glibc's allocator up for a process that decodes large pictures on worker threads (see its
// definition); the windowed game calls it, and so does the driver, which plays the same game.
void tuneAllocator();

int runWindowedGame(Config& config, engine::core::Clock& clock, const WindowedOptions& options);

}  // namespace velna
