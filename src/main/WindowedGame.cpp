#include "main/WindowedGame.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/anim/Juggler.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/HttpFetcher.h"
#include "engine/assets/TextureReleaser.h"
#include "engine/core/ErrorText.h"
#include "engine/core/RunLoop.h"
#include "engine/display/FrameLoop.h"
#include "engine/display/Stage.h"
#include "engine/sound/SoundSystem.h"
#include "platform/device/UrlOpener.h"
#include "platform/gl/GlRenderer.h"
#include "platform/http/HttpClient.h"
#include "platform/notify/DesktopNotificationService.h"
#include "platform/window/SdlInput.h"
#include "platform/window/SdlWindow.h"
#include "velna/App.h"
#include "velna/utils/connection/local/DBConnection.h"
#include "velna/view/ChatFlow.h"
#include "velna/view/ViewServices.h"
#include "velna/view/WindowViews.h"

namespace velna {

namespace {

// Hands texture uploads to a renderer made later. Nothing is uploaded before it is set: the asset
// store only decodes until a load commits its files, and loads begin after the window is up.
class LateTextureFactory final : public engine::display::TextureFactory {
  public:
    void setTarget(engine::display::TextureFactory* target) { m_target = target; }
    std::shared_ptr<engine::display::TextureSource> createTexture(const engine::display::Image& image) override {
        return m_target ? m_target->createTexture(image) : nullptr;
    }
    std::shared_ptr<engine::display::TextureSource> createReloadableTexture(engine::display::Image image) override {
        return m_target ? m_target->createReloadableTexture(std::move(image)) : nullptr;
    }
    // The target is the GL renderer, whose textures hold premultiplied alpha: the asset store's
    // workers premultiply the pictures they decode ahead of it.
    bool premultipliesAlpha() const override { return true; }
    // And keeps grey pictures as luminance and alpha: the workers pack them too.
    bool packsGreyPixels() const override { return true; }
    void freeReleased() override {
        if (m_target) m_target->freeReleased();
    }

  private:
    engine::display::TextureFactory* m_target = nullptr;
};

// Why no window can be shown, or nothing when one can. SDL falls back to a video driver that draws
// nowhere when it finds no display, and the game would run unseen; a driver chosen with
// SDL_VIDEODRIVER (off-screen runs) is taken as asked. Before the window: what the environment
// lacks; after it (videoDriver given): the driver SDL settled on.
std::optional<std::string> noDisplay(const char* videoDriver = nullptr) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return std::nullopt;
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!videoDriver && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    if (videoDriver && (std::string(videoDriver) == "offscreen" || std::string(videoDriver) == "dummy"))
        return "no display could be reached (DISPLAY or WAYLAND_DISPLAY names none that answers)";
    return std::nullopt;
}

int failNoDisplay(const std::string& why) {
    std::cerr << "velna: no window can be opened: " << why << "\n"
              << "velna: play without a window with --driver (or --headless; see docs/DRIVER.md)\n";
    return 1;
}

}  // namespace

void tuneAllocator() {
#if defined(__GLIBC__)
    // Pictures are decoded into buffers of megabytes on the asset workers and freed after the upload.
    // glibc raises its mmap threshold after the first such buffer is freed and then serves the
    // later ones from per-thread arenas, which keep the memory: tens of MiB of resident memory for
    // nothing. A fixed threshold hands every large buffer back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Every thread that allocates (asset and sound workers, the database, HTTP, the rasteriser's)
    // would otherwise get an arena of its own, each keeping what it once held; two are plenty.
    mallopt(M_ARENA_MAX, 2);
#endif
}

int runWindowedGame(Config& config, engine::core::Clock& clock, const WindowedOptions& options) {
    if (auto why = noDisplay()) return failNoDisplay(*why);
    tuneAllocator();
    engine::core::RunLoop loop(clock);
    // A driver that plays to nowhere (SDL_AUDIODRIVER=dummy) gets the silent clock mode: the story's
    // sounds still take their time, but nothing is decoded or mixed.
    engine::sound::SoundSystem sounds(loop, true, true);
    if (!sounds.deviceError().empty())
        std::cerr << "velna: no sound device (" << sounds.deviceError() << "); the game plays without sound\n";
    platform::http::HttpClient http(loop);
    // The asset store exists before the window, so that the pictures every start loads are decoded on
    // its workers while the window and its graphics driver come up (a good part of the start). Their
    // upload waits for the renderer, which the factory hands them to once it exists.
    LateTextureFactory textures;
    // Offline, pictures named by web addresses (the promotions') are not fetched either.
    std::unique_ptr<engine::assets::Fetcher> fetcher;
    if (options.network)
        fetcher = std::make_unique<engine::assets::HttpFetcher>(http);
    else
        fetcher = std::make_unique<engine::assets::NoNetworkFetcher>();
    engine::assets::AssetManager assets(loop, textures, &sounds, std::move(fetcher),
                                        [](const std::string& line) { std::cerr << "velna: " << line << "\n"; });
    // Pictures that are seldom shown are only measured now and decoded when first drawn.
    assets.uploadWhenDrawn(App::assetsUploadedWhenDrawn(config));
    assets.prefetch(App::startupAssets(config));
    // And those of the default chat look, which most starts show.
    assets.prefetch(App::defaultLookAssets(config));
    // The database's key derivation and first read, too, run while the window opens.
    DBConnection db(loop, config);
    db.openEarly();

    // A timed start (--exit-when-ready) says on standard error when it reaches each step, counted from
    // the start of main, so that a slow start can be told apart by step.
    auto startStep = [&options](const char* step) {
        if (!options.exitWhenReady) return;
        auto ms = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                        options.startedAt);
        std::cerr << "start: " << step << " at " << ms.count() / 1000.0 << " ms\n";
    };
    startStep("window");
    std::unique_ptr<platform::window::SdlWindow> window;
    try {
        platform::window::WindowOptions windowOptions;
        windowOptions.width = options.width;
        windowOptions.height = options.height;
        window = std::make_unique<platform::window::SdlWindow>(windowOptions);
    } catch (const std::exception& e) {
        return failNoDisplay(e.what());
    }
    if (auto why = noDisplay(SDL_GetCurrentVideoDriver())) return failNoDisplay(*why);
    startStep("window open");
    platform::gl::GlRenderer renderer([&window] { window->swap(); });
    textures.setTarget(&renderer);
    // Frames that change only a small area redraw just that area when the back buffer still holds
    // the last frame.
    renderer.setBufferAge([&window] { return window->backBufferAge(); });
    // Where the window cannot tell (an X server without buffer age, as Xvfb), frames are kept in a
    // retained frame, so that those small changes still redraw only their area.
    renderer.setFrameTarget(platform::gl::GlRenderer::FrameTarget::RetainedWhenAgeUnknown);
    // And where the window can show a part of its back buffer, such a frame shows just its area.
    renderer.setAreaPresenter(
        [&window](int x, int y, int w, int h) { return window->presentArea(x, y, w, h); });
    // The asset store decodes the pictures again if the context is ever lost, so the renderer keeps
    // no second copy of their pixels (the driver has one).
    renderer.setKeepPixelsForRestore(false);
    auto size = window->size();
    engine::display::Stage stage(size.width, size.height, &clock);
    stage.setPixelsPerInch(window->pixelsPerInch());

    engine::anim::Juggler juggler(clock);
    engine::display::FrameLoop frames(loop, stage);
    frames.setRenderer(&renderer);
    frames.addTicker(&juggler);
    // Pictures nothing shows any more give back their uploads.
    engine::assets::TextureReleaser releaser(assets);
    frames.addTicker(&releaser);
    platform::window::SdlInput input(window.get());
    input.attach(stage);
    frames.setInput(&input);
    // Work that other threads post wakes the loop where it waits for input.
    loop.setWakeHandler([&input] { input.wake(); });
    // Errors that nothing caught are reported and the game runs on.
    frames.setErrorHandler(
        [](std::exception_ptr error) { std::cerr << "velna: " << engine::core::errorText(error) << "\n"; });

    ViewServices views{&stage, &juggler, &assets, &sounds};
    platform::notify::DesktopNotificationService notifications(loop, "Velna");

    App::Services services;
    services.loop = &loop;
    services.config = &config;
    services.db = &db;
    services.assets = &assets;
    services.notifications = &notifications;
    services.useNetwork = options.network;
    services.phaseEntered = [&startStep](App::Phase phase) {
        static const char* const kNames[] = {"opening the database",
                                             "reading the settings",
                                             "first loading stage",
                                             "patching",
                                             "models",
                                             "second loading stage",
                                             "running",
                                             "failed"};
        startStep(kNames[static_cast<int>(phase)]);
    };
    services.openUrl = [](const std::string& url) {
        std::string error;
        if (!platform::device::openUrl(url, &error)) std::cerr << "velna: " << error << "\n";
    };
    WindowViews windowViews(views);
    // The game's screen is a portrait column of the window (all of a tall one); the screen metrics
    // follow the column.
    windowViews.fitToStage(config);
    App app(services, windowViews);
    app.context().views = &views;
    windowViews.bind(app.context());

    // The root marks itself active and then resumes the views' music and sounds.
    auto activation = input.activationChanged().connect([&](bool active) {
        if (active)
            app.activate();
        else
            app.deactivate();
    });
    auto quit = input.quitRequested().connect([&loop] { loop.quit(); });
    // A new window size (a drag of its edge, F11) places the column again and, when its size changed,
    // lays the views out again for the new screen metrics.
    windowViews.followStageSize(config, loop);

    int exitCode = 0;
    engine::core::Timer capture, save;
    if (!options.screenshot.empty()) {
        capture = loop.setTimeout(options.screenshotAfterMs, [&] {
            renderer.requestPngCapture(options.screenshot.string());
            stage.setNeedsRender();
            save = loop.setTimeout(100, [&] {
                auto result = renderer.takePngCapture();
                if (!result || !result->empty()) {
                    std::cerr << "velna: "
                              << (result ? *result : "no frame was drawn to save as " + options.screenshot.string())
                              << "\n";
                    exitCode = 1;
                }
                loop.quit();
            });
        });
    }

    if (options.exitWhenReady) {
        frames.setAfterFrame([&] {
            if (!app.chat() || !app.chat()->ready()) return;
            // This frame drew the chat ready: the start is over.
            frames.setAfterFrame({});
            startStep("first ready frame drawn");
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            options.startedAt);
            std::cout << "ready after " << ms.count() << " ms" << std::endl;
            loop.quit();
        });
    }

    app.start();
    frames.run();
    loop.setWakeHandler({});
    return exitCode;
}

}  // namespace velna
