// Cost of the chat list on the frame loop, three cases in one run:
//
//  1. A static heavy frame: 2 000 pictures of the story (thumbnails in a grid over the whole stage)
//     drawn every frame, with nothing changing between frames. The reference for the paging case.
//  2. Scrolling up through a returning player's history with paging: 10 000 real message entries
//     (heroine and player bubbles, status lines, day separators and a picture every 25th entry) are
//     handed to the list as the chat view hands over its history; the list shows the newest page,
//     and the player drags upwards at a steady speed (a finger moving the same distance every
//     frame) until the very first entry is in view. Older pages come in while the finger moves.
//  3. Animated scrolls across the whole (now paged in) history and back, as before.
//
// Prints the median, 95th and 99th percentile of one frame for each case and the ratio of the
// paging case's 99th percentile to the static frame's.
//
// Without --gl the frames go to the recording renderer (not recording): the figure is the main
// thread's CPU time per frame (the display list's own cost). With --gl they are drawn by the OpenGL
// ES renderer into an off-screen window (Mesa's llvmpipe here, SDL_VIDEODRIVER=offscreen unless a
// display is set): a frame is timed from the start of its step until the rasteriser has finished it
// (glFinish), and the CPU time of the whole process (the rasteriser's threads too) is printed beside.
//
//   bench_chat [APP_DIR] [ENTRIES] [--gl] [--speed PX_PER_FRAME]
// Targets on this machine: scrolling up with paging, 99th percentile <= 1.3x the static frame's;
// the animated scrolls: recording renderer median <= 1 ms and 99th percentile <= 4 ms of one core,
// GL on llvmpipe 99th percentile <= 8 ms.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Juggler.h"
#include "engine/assets/AssetManager.h"
#include "engine/core/RunLoop.h"
#include "engine/display/Container.h"
#include "engine/display/FrameLoop.h"
#include "engine/display/NullRenderer.h"
#include "engine/display/Picture.h"
#include "engine/display/Stage.h"
#include "engine/text/BitmapFont.h"
#include "engine/text/FontRegistry.h"
#include "platform/gl/GlRenderer.h"
#include "platform/window/SdlWindow.h"
#include "velna/Config.h"
#include "velna/utils/date/DateUtil.h"
#include "velna/view/components/chat/ChatList.h"
#include "velna/view/components/chat/MessageEntryFactory.h"
#include "velna/view/components/chat/media/ChatPicture.h"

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
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double percentile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())));
    return v[i];
}

struct Figures {
    std::vector<double> ms, cpuMs;
    double p(double share) const { return percentile(ms, share); }
};

void print(const char* what, const Figures& f, bool gl) {
    std::printf("  %s: median %.3f ms, 95th %.3f ms, 99th %.3f ms, max %.3f ms (%zu frames)\n", what,
                f.p(0.5), f.p(0.95), f.p(0.99),
                f.ms.empty() ? 0 : *std::max_element(f.ms.begin(), f.ms.end()), f.ms.size());
    if (gl)
        std::printf("    process CPU per frame (all threads): median %.3f ms, 99th %.3f ms\n",
                    percentile(f.cpuMs, 0.5), percentile(f.cpuMs, 0.99));
}

ChatEntry historyEntry(int i, const std::vector<std::string>& pictures) {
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
    } else if (i % 25 == 1 && !pictures.empty()) {
        e.kind = "ChatPicture";
        e.payload = {{"filename", pictures[static_cast<size_t>(i / 25) % pictures.size()]},
                     {"delay_writing", 5},
                     {"side", "left"}};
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
    float speed = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--gl")
            gl = true;
        else if (a == "--speed" && i + 1 < argc)
            speed = static_cast<float>(std::atof(argv[++i]));
        else
            args.push_back(a);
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
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
    engine::display::Renderer& renderer =
        gl ? static_cast<engine::display::Renderer&>(*glRenderer) : recorder;
    engine::display::FrameLoop frames(loop, stage);
    frames.setRenderer(&renderer);
    frames.addTicker(&juggler);

    engine::assets::AssetManager assets(loop, renderer, nullptr);
    assets.enqueue({(app / "fonts/bitmap").string(), (app / "graphics/content/main/main").string(),
                    (app / "graphics/content/main/velna").string(),
                    (app / "graphics/content/pictures").string(), (app / "animations/loading").string()});
    assets.loadQueue([](double) {});
    loop.drain();
    for (const char* name : {"Lato-Light", "Lato-Regular"})
        if (auto font = assets.getFont(name))
            engine::text::FontRegistry::shared().add(
                name, std::make_shared<engine::text::BitmapFont>(font->xml, font->page));
    // The story's pictures, by name (the English variants are the same pictures with words in them).
    std::vector<std::string> pictures;
    if (fs::exists(app / "graphics/content/pictures"))
        for (const auto& f : fs::directory_iterator(app / "graphics/content/pictures")) {
            const std::string name = f.path().stem().string();
            if (name.size() < 3 || name.substr(name.size() - 3) != "_en")
                if (assets.getTexture(name)) pictures.push_back(name);
        }
    std::sort(pictures.begin(), pictures.end());

    Config config;
    config.updateMetrics(640, 1136);
    AppContext ctx;
    ctx.config = &config;
    ctx.loop = &loop;
    DateUtil dates(ctx, [](int64_t) { return 0; });
    ctx.dateUtil = &dates;
    ViewServices views{&stage, &juggler, &assets, nullptr};

    if (gl) {
        // The first frames compile the shaders: they are drawn before any timing starts.
        for (int i = 0; i < 3; ++i) {
            stage.setNeedsRender();
            frames.advance(clock, 16);
        }
        platform::gl::GlRenderer::finish();
    }
    // One frame step, timed; counts only when it drew a frame. `before` runs inside the timing (the
    // finger's move, which the frame's work answers).
    auto timedFrame = [&](Figures& into, const std::function<void()>& before) {
        const int64_t drawn = frames.renderCount();
        const double c0 = gl ? wallMs() : threadCpuMs(), p0 = processCpuMs();
        if (before) before();
        frames.advance(clock, 16);
        if (gl) platform::gl::GlRenderer::finish();
        const double spent = (gl ? wallMs() : threadCpuMs()) - c0, cpu = processCpuMs() - p0;
        if (frames.renderCount() > drawn) {
            into.ms.push_back(spent / static_cast<double>(frames.renderCount() - drawn));
            into.cpuMs.push_back(cpu / static_cast<double>(frames.renderCount() - drawn));
        }
    };

    std::printf(
        "chat list bench: %s, %d entries, %zu story pictures, drag speed %.0f px per frame\n",
        gl ? platform::gl::GlRenderer::versionString().c_str() : "recording renderer (main thread CPU)",
        count, pictures.size(), static_cast<double>(speed));

    // 1. The static heavy frame: the same 2 000 pictures every frame, nothing moving.
    Figures still;
    {
        // Thumbnails in a grid of 40 by 50 that fills the stage once, drawn at the chat's picture opacity.
        auto layer = std::make_unique<engine::display::Container>();
        for (int i = 0; i < 2000; ++i) {
            auto tex =
                pictures.empty() ? assets.getTexture("bg") : assets.getTexture(pictures[i % pictures.size()]);
            auto* pic = layer->addNew<engine::display::Picture>(tex);
            pic->setWidth(15);
            pic->setHeight(21);
            pic->setPosition(static_cast<float>(i % 40) * 16.f, static_cast<float>(i / 40) * 22.7f);
            pic->setAlpha(ChatPicture::PICTURE_ALPHA);
        }
        auto* onStage = stage.addChild(std::move(layer));
        for (int i = 0; i < 30; ++i) {
            stage.setNeedsRender();
            frames.advance(clock, 16);
        }
        for (int i = 0; i < 1500; ++i) timedFrame(still, [&] { stage.setNeedsRender(); });
        auto gone = stage.removeChild(onStage);
        frames.advance(clock, 16);
    }

    // 2. Scrolling up through the history with paging.
    auto made = std::make_unique<ChatList>(ctx, views, ChatList::listHeight(config, 120, 100));
    for (int i = 0; i < count; ++i) {
        ChatEntry e = historyEntry(i, pictures);
        if (e.kind == "ChatPicture")
            made->addItem(std::make_unique<ChatPicture>(ctx, views, e));
        else
            made->addItem(makeMessageEntry(ctx, views, e));
    }
    ChatList* list = stage.addChild(std::move(made));
    list->setY(120 - 12);
    list->scrollToEnd(true, 0);
    for (int i = 0; i < 10; ++i) frames.advance(clock, 16);

    Figures paging;
    const auto p0 = std::chrono::steady_clock::now();
    float finger = 300;
    stage.handleTouch(0, engine::display::TouchPhase::Began, 320, finger);
    // Past the touch-slop first (untimed), so every timed frame scrolls by the same distance.
    for (int i = 0; i < 3; ++i) {
        finger += speed;
        stage.handleTouch(0, engine::display::TouchPhase::Moved, 320, finger);
        frames.advance(clock, 16);
    }
    const int maxFrames = 2'000'000;
    int frame = 0, regrips = 0;
    // The same frames by what the list did in them: entries brought in (and of those, the frames that
    // brought in more than one), a page stacked, neither.
    Figures bringing, placing, moving, several;
    for (; frame < maxFrames; ++frame) {
        if (list->pendingCount() == 0 && list->scrollPosition() <= 0) break;
        const size_t pendingBefore = list->pendingCount(), unplacedBefore = list->unplacedCount();
        const size_t framesBefore = paging.ms.size();
        timedFrame(paging, [&] {
            // A page put in at the very top stops the movement: the finger takes hold again.
            if (!list->scrollContent()->isScrolling()) {
                stage.handleTouch(0, engine::display::TouchPhase::Ended, 320, finger);
                ++regrips;
                finger = 300;
                stage.handleTouch(0, engine::display::TouchPhase::Began, 320, finger);
                finger += 100;  // past the touch slop at once
                stage.handleTouch(0, engine::display::TouchPhase::Moved, 320, finger);
            }
            finger += speed;
            stage.handleTouch(0, engine::display::TouchPhase::Moved, 320, finger);
        });
        if (paging.ms.size() == framesBefore) continue;
        const bool placed = list->pendingCount() < pendingBefore && list->unplacedCount() <= unplacedBefore;
        Figures& kind = placed ? placing : list->pendingCount() < pendingBefore ? bringing : moving;
        if (!placed && list->pendingCount() + 1 < pendingBefore) several.ms.push_back(paging.ms.back());
        kind.ms.push_back(paging.ms.back());
        kind.cpuMs.push_back(paging.cpuMs.back());
    }
    stage.handleTouch(0, engine::display::TouchPhase::Ended, 320, finger);
    for (int i = 0; i < 60; ++i) frames.advance(clock, 16);
    const double pagingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();

    std::printf(
        "  history: %zu entries in the list, %zu pending, content %.0f px tall, %.1f s of dragging, "
        "the finger took hold again %d times\n",
        list->items().size() - 1, list->pendingCount(), list->scrollContent()->contentHeight(), pagingSeconds,
        regrips);
    print("static 2 000-picture frame", still, gl);
    print("scrolling up with paging  ", paging, gl);
    print("  of which entries brought in", bringing, false);
    print("    of those, several at once", several, false);
    print("  of which a page stacked    ", placing, false);
    print("  of which only moving       ", moving, false);
    const double ratio = still.p(0.99) > 0 ? paging.p(0.99) / still.p(0.99) : 0;
    std::printf("  paging 99th / static 99th: %.2fx (target <= 1.30x)\n", ratio);

    // 3. Animated scrolls across the whole history and back in short hops, each frame timed.
    Figures hops;
    const float maxY = list->scrollContent()->maxVerticalScrollPosition();
    uint32_t seed = 12345;
    for (int hop = 0; hop < 60; ++hop) {
        seed = seed * 1664525u + 1013904223u;
        float target = maxY * static_cast<float>(seed % 1000) / 1000.f;
        list->scrollContent()->scrollToPosition(target, 0.5);
        while (list->scrollContent()->isScrolling()) timedFrame(hops, {});
    }
    print("animated scrolls (all in) ", hops, gl);
    std::printf("  targets: animated median <= 1 ms and 99th <= 4 ms (recording), 99th <= 8 ms (GL)\n");
    return 0;
}
