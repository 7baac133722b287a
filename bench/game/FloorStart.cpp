// The floor under a cold start of the windowed game: the work no start can leave out, done the way
// the game does it and as much at once as the game can. An empty window with its GL context draws
// its first frame, while the database opens on its thread (key derivation, first read, integrity
// check, journal mode) and the pictures every start loads (App::startupAssets, both loading stages
// and the story's pictures) are read and decoded on three workers, as the asset store does it.
// When all three are done it prints "ready after N ms", counted from the start of main, and ends.
// bench/game/cold-start.sh runs it in turns with the game.
//   bench_cold_floor --data-dir DIR [--app-dir DIR] [--window WxH]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RunLoop.h"
#include "engine/core/WorkerPool.h"
#include "engine/display/FrameLoop.h"
#include "engine/display/Stage.h"
#include "platform/clock/SystemClock.h"
#include "platform/fs/Paths.h"
#include "platform/gl/GlRenderer.h"
#include "platform/image/ImageCodec.h"
#include "platform/window/SdlInput.h"
#include "platform/window/SdlWindow.h"
#include "velna/App.h"
#include "velna/Config.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace {

namespace stdfs = std::filesystem;

// As many files at a time as the asset store decodes.
constexpr int kDecodeWorkers = 3;

bool isPicture(const stdfs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

// The picture files of the start-up list, folders expanded (hidden entries skipped), in list order.
std::vector<std::string> startupPictures(const velna::Config& config) {
    std::vector<std::string> files;
    for (const auto& item : velna::App::startupAssets(config)) {
        std::error_code ec;
        if (stdfs::is_regular_file(item, ec)) {
            if (isPicture(item)) files.push_back(item);
            continue;
        }
        std::vector<std::string> found;
        for (stdfs::recursive_directory_iterator it(item, ec), end; !ec && it != end; it.increment(ec)) {
            const auto name = it->path().filename().string();
            if (!name.empty() && name[0] == '.') {
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file(ec) && isPicture(it->path())) found.push_back(it->path().string());
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

bool decodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return platform::image::decode(bytes.data(), bytes.size()).ok();
}

int fail(const std::string& message) {
    std::cerr << "bench_cold_floor: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    std::optional<stdfs::path> appDir, dataDir;
    platform::window::WindowOptions windowOptions;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return fail("usage: bench_cold_floor --data-dir DIR [--app-dir DIR] [--window WxH]");
        if (arg == "--data-dir") {
            dataDir = argv[++i];
        } else if (arg == "--app-dir") {
            appDir = argv[++i];
        } else if (arg == "--window") {
            if (std::sscanf(argv[++i], "%dx%d", &windowOptions.width, &windowOptions.height) != 2)
                return fail("--window takes WIDTHxHEIGHT");
        } else {
            return fail("unknown option " + arg);
        }
    }
    if (!dataDir) return fail("--data-dir is needed (a storage folder, as bench/game/make-data.sh makes)");

    platform::SystemClock clock;
    auto& config = velna::Config::getInstance();
    config.appDir = platform::fs::findAppDir(appDir);
    config.storageDir = *dataDir;
    if (auto err = config.loadSettings(config.appDir / "config" / "velna.json")) return fail(*err);
    config.setClock(&clock);
    engine::core::RunLoop loop(clock);

    // The run ends when the last of the three is done; each calls this when it is.
    size_t picturesLeft = 0;
    bool dbDone = false, framed = false;
    std::function<void()> finishIfDone = [&] {
        if (!framed || !dbDone || picturesLeft > 0) return;
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::cout << "ready after " << ms.count() << " ms" << std::endl;
        loop.quit();
    };

    // The pictures, decoded and dropped.
    const auto pictures = startupPictures(config);
    picturesLeft = pictures.size();
    bool picturesOk = true;
    auto workers = std::make_unique<engine::core::WorkerPool>(kDecodeWorkers);
    for (const auto& path : pictures)
        workers->push([&, path] {
            const bool ok = decodeFile(path);
            loop.post([&, ok] {
                picturesOk = picturesOk && ok;
                --picturesLeft;
                finishIfDone();
            });
        });

    // The database.
    velna::DBConnection db(loop, config);
    std::string dbError;
    db.open([&](const velna::DBConnection::OpenResult& result) {
        dbDone = true;
        if (!result.ok) dbError = result.message;
        finishIfDone();
    });

    // The window, its context and a first frame of an empty stage.
    std::unique_ptr<platform::window::SdlWindow> window;
    try {
        window = std::make_unique<platform::window::SdlWindow>(windowOptions);
    } catch (const std::exception& e) {
        return fail(std::string("no window: ") + e.what());
    }
    platform::gl::GlRenderer renderer([&window] { window->swap(); });
    auto size = window->size();
    engine::display::Stage stage(size.width, size.height, &clock);
    engine::display::FrameLoop frames(loop, stage);
    frames.setRenderer(&renderer);
    platform::window::SdlInput input(window.get());
    input.attach(stage);
    frames.setInput(&input);
    loop.setWakeHandler([&input] { input.wake(); });

    frames.setAfterFrame([&] {
        framed = true;
        frames.setAfterFrame({});
        finishIfDone();
    });
    frames.run();
    loop.setWakeHandler({});
    if (!dbError.empty()) return fail("the database did not open: " + dbError);
    if (!picturesOk) return fail("a picture could not be decoded");
    std::cerr << "bench_cold_floor: " << pictures.size() << " pictures\n";
    return 0;
}
