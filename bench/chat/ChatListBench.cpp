// Cost of the chat list on the frame loop: a history of 10 000 real message entries (heroine and
// player bubbles, status lines, day separators) is handed to the list, paged in to the end the way
// the player would (at the very top, 20 at a time), and then scrolled up and down with animated
// scrolls. Prints the time to page everything in, and the median and 99th percentile of one frame
// while scrolling.
//
// Without --gl the frames go to the recording renderer (not recording): the main thread's CPU time
// per frame is the display list's own cost. With --gl they are drawn by the OpenGL ES renderer into
// an off-screen window (Mesa's llvmpipe here, SDL_VIDEODRIVER=offscreen unless a display is set):
// a frame is timed from the start of its step until the rasteriser has finished it (glFinish), and
// the CPU time of the whole process (the rasteriser's threads too) per frame is printed beside it.
//
//   bench_chat [APP_DIR] [ENTRIES] [--gl]
// Targets on this machine: recording renderer median <= 1 ms and 99th percentile <= 4 ms of one
// core; GL on llvmpipe 99th percentile <= 8 ms.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/Juggler.h"
#include "engine/assets/AssetManager.h"
#include "engine/core/RunLoop.h"
#include "engine/display/FrameLoop.h"
#include "engine/display/NullRenderer.h"
#include "engine/display/Stage.h"
#include "platform/gl/GlRenderer.h"
#include "platform/window/SdlWindow.h"
#include "engine/text/BitmapFont.h"
#include "engine/text/FontRegistry.h"
#include "velna/Config.h"
#include "velna/utils/date/DateUtil.h"
#include "velna/view/components/chat/ChatList.h"
#include "velna/view/components/chat/MessageEntryFactory.h"

namespace fs = std::filesystem;
using namespace velna;

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())));
    return v[i];
}

ChatEntry historyEntry(int i) {
    static const char* texts[] = {
        "Hallo?", "Bist du noch da? Ich höre etwas hinter den Bäumen.",
        "Ich bin am Waldrand angekommen und es ist so still hier, dass ich meinen eigenen Atem hören kann.",
        "Ja", "Lauf weiter, ich bleibe bei dir."};
    ChatEntry e;
    e.nodeId = i;
    e.time = 1'700'000'000'000LL + static_cast<int64_t>(i) * 60'000;
    if (i % 50 == 0) {
        e.kind = "DayEntry";
        e.text = "Mittwoch";
    } else if (i % 97 == 0) {
        e.kind = "ChatMessageStatus";
        e.text = "Velna ist offline";
    } else if (i % 4 == 3) {
        e.kind = "ChatMessageUser";
        e.text = texts[3 + (i / 4) % 2];
    } else {
        e.kind = "ChatMessageVelna";
        e.text = texts[i % 3];
    }
    e.gap = i % 4 == 0 ? 30 : 8;
    e.tail = e.gap == 30;
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool gl = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--gl")
            gl = true;
        else
            args.emplace_back(argv[i]);
    }
    const fs::path app = (!args.empty() ? fs::path(args[0]) : fs::path(VELNA_BENCH_APP_DIR)) / "assets";
    const int count = args.size() > 1 ? std::atoi(args[1].c_str()) : 10'000;
    if (!fs::exists(app / "fonts/bitmap")) {
        std::fprintf(stderr, "bench_chat: no generated assets under %s\n", app.c_str());
        return 1;
    }

    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    engine::display::Stage stage(640, 1136, &clock);
    engine::anim::Juggler juggler(clock);
    engine::display::NullRenderer recorder;
    recorder.setRecording(false);
    std::unique_ptr<platform::window::SdlWindow> window;
    std::unique_ptr<platform::gl::GlRenderer> glRenderer;
    if (gl) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        try {
            platform::window::WindowOptions o;
            o.width = 640, o.height = 1136;
            window = std::make_unique<platform::window::SdlWindow>(o);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_chat: no GL window: %s\n", e.what());
            return 1;
        }
        glRenderer = std::make_unique<platform::gl::GlRenderer>([&window] { window->swap(); });
        glRenderer->setBufferAge([&window] { return window->backBufferAge(); });
        glRenderer->setKeepPixelsForRestore(false);
    }
    engine::display::Renderer& renderer = gl ? static_cast<engine::display::Renderer&>(*glRenderer) : recorder;
    engine::display::FrameLoop frames(loop, stage);
    frames.setRenderer(&renderer);
    frames.addTicker(&juggler);

    engine::assets::AssetManager assets(loop, renderer, nullptr);
    assets.enqueue({(app / "fonts/bitmap").string(), (app / "graphics/content/main/main").string(),
                    (app / "graphics/content/main/velna").string()});
    assets.loadQueue([](double) {});
    loop.drain();
    for (const char* name : {"Lato-Light", "Lato-Regular"})
        if (auto font = assets.getFont(name))
            engine::text::FontRegistry::shared().add(
                name, std::make_shared<engine::text::BitmapFont>(font->xml, font->page));

    Config config;
    config.updateMetrics(640, 1136);
    AppContext ctx;
    ctx.config = &config;
    ctx.loop = &loop;
    DateUtil dates(ctx, [](int64_t) { return 0; });
    ctx.dateUtil = &dates;
    ViewServices views{&stage, &juggler, &assets, nullptr};

    auto made = std::make_unique<ChatList>(ctx, views, ChatList::listHeight(config, 120, 100));
    for (int i = 0; i < count; ++i) made->addItem(makeMessageEntry(ctx, views, historyEntry(i)));
    auto t0 = std::chrono::steady_clock::now();
    ChatList* list = stage.addChild(std::move(made));
    list->scrollToEnd(true, 0);
    frames.advance(clock, 17);

    // Page everything in from the very top, one page per visit, as a player scrolling up would.
    std::vector<double> pageMs;
    while (list->pendingCount() > 0) {
        double c0 = threadCpuMs();
        list->scrollContent()->setVerticalScrollPosition(0);
        list->refreshList();
        pageMs.push_back(threadCpuMs() - c0);
        frames.advance(clock, 17);
    }
    double pagedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("chat list: %d entries, content %.0f px tall\n", count,
                list->scrollContent()->contentHeight());
    std::printf("  paging in everything: %.2f s, %zu pages, page median %.2f ms, 99th %.2f ms\n",
                pagedSeconds, pageMs.size(), pageMs.empty() ? 0 : percentile(pageMs, 0.5),
                pageMs.empty() ? 0 : percentile(pageMs, 0.99));

    // Animated scrolls across the whole history and back in short hops, each frame timed.
    std::vector<double> frameMs, frameCpuMs;
    if (gl) {
        // The first frames compile the shaders: they are drawn before the timing starts.
        for (int i = 0; i < 3; ++i) {
            stage.setNeedsRender();
            frames.advance(clock, 17);
        }
        platform::gl::GlRenderer::finish();
    }
    const float maxY = list->scrollContent()->maxVerticalScrollPosition();
    const int64_t drawnBefore = frames.renderCount();
    uint32_t seed = 12345;
    for (int hop = 0; hop < 60; ++hop) {
        seed = seed * 1664525u + 1013904223u;
        float target = maxY * static_cast<float>(seed % 1000) / 1000.f;
        list->scrollContent()->scrollToPosition(target, 0.5);
        while (list->scrollContent()->isScrolling()) {
            const int64_t drawn = frames.renderCount();
            double c0 = gl ? wallMs() : threadCpuMs(), p0 = processCpuMs();
            frames.advance(clock, 16);
            if (gl) platform::gl::GlRenderer::finish();
            double spent = (gl ? wallMs() : threadCpuMs()) - c0, cpu = processCpuMs() - p0;
            // Steps that drew frames count per frame; a step between two frames draws none.
            if (frames.renderCount() > drawn) {
                frameMs.push_back(spent / static_cast<double>(frames.renderCount() - drawn));
                frameCpuMs.push_back(cpu / static_cast<double>(frames.renderCount() - drawn));
            }
        }
    }
    if (!gl) {
        std::printf("  scrolling frame CPU: median %.3f ms, 99th percentile %.3f ms (%zu frames, %lld drawn)\n",
                    percentile(frameMs, 0.5), percentile(frameMs, 0.99), frameMs.size(),
                    static_cast<long long>(frames.renderCount() - drawnBefore));
        std::printf("  targets: median <= 1 ms, 99th percentile <= 4 ms\n");
        return 0;
    }
    std::printf("  renderer: %s\n", platform::gl::GlRenderer::versionString().c_str());
    std::printf("  scrolling frame until finished (GL): median %.3f ms, 99th percentile %.3f ms (%zu frames)\n",
                percentile(frameMs, 0.5), percentile(frameMs, 0.99), frameMs.size());
    std::printf("  process CPU per frame (all threads):  median %.3f ms, 99th percentile %.3f ms\n",
                percentile(frameCpuMs, 0.5), percentile(frameCpuMs, 0.99));
    std::printf("  target: 99th percentile <= 8 ms\n");
    return 0;
}
