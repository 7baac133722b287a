// Frame costs of the display platform on this machine's renderer (Mesa llvmpipe under
// SDL_VIDEODRIVER=offscreen unless a display is set): 2 000 pictures in view, a scroll container of
// 10 000 entries of which only those in view are visible while it scrolls, and the CPU share of an
// idle frame loop over 10 s. Prints medians; targets: <= 4 ms, <= 1.3x that, <= 1 % of one core.
#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/display/FrameLoop.h"
#include "engine/display/NineSlice.h"
#include "engine/display/NullRenderer.h"
#include "engine/display/Picture.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"
#include "engine/ui/ScrollContainer.h"
#include "platform/clock/SystemClock.h"
#include "platform/gl/GlRenderer.h"
#include "platform/window/SdlInput.h"
#include "platform/window/SdlWindow.h"

using namespace engine::display;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 640, kHeight = 1136;
constexpr int kFrames = 300;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Image atlasImage(int size) {
    Image img;
    img.width = img.height = size;
    img.rgba.resize(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / size), p[1] = static_cast<uint8_t>(y * 255 / size),
            p[2] = 128;
            p[3] = (x / 8 + y / 8) % 5 == 0 ? 0 : 255;  // some transparency, as icons have
        }
    return img;
}

// Renders frames and returns the median wall time of one frame including the GPU's work.
template <typename Step>
double measureFrames(Stage& stage, platform::gl::GlRenderer& renderer, Step step) {
    std::vector<double> ms, cpuMs;
    for (int i = 0; i < kFrames + 10; ++i) {
        auto t0 = Clock::now();
        step(i);
        stage.render(renderer);
        double submitted = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        platform::gl::GlRenderer::finish();
        double d = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (i >= 10) ms.push_back(d), cpuMs.push_back(submitted);  // the first frames compile shaders
    }
    std::printf("  (display list walk and submission %.2f ms of it)\n", median(cpuMs));
    return median(ms);
}

double benchPictures(platform::gl::GlRenderer& renderer, float size) {
    Stage stage(kWidth, kHeight);
    auto atlas = Texture::whole(renderer.createTexture(atlasImage(512)), "atlas");
    std::vector<Picture*> pics;
    for (int i = 0; i < 2000; ++i) {
        float u = static_cast<float>((i * 37) % 448), v = static_cast<float>((i * 91) % 448);
        auto* p = stage.addNew<Picture>(atlas->sub({u, v, size, size}));
        p->setPosition(static_cast<float>((i * 53) % (kWidth - 64)),
                       static_cast<float>((i * 97) % (kHeight - 64)));
        p->setAlpha(0.8f);
        pics.push_back(p);
    }
    return measureFrames(stage, renderer, [&](int frame) {
        for (size_t i = 0; i < pics.size(); i += 7) pics[i]->setRotation(static_cast<float>(frame) * 0.01f);
    });
}

double benchScroller(platform::gl::GlRenderer& renderer) {
    Stage stage(kWidth, kHeight);
    auto atlas = Texture::whole(renderer.createTexture(atlasImage(512)), "atlas");
    auto bubble = atlas->sub({0, 0, 64, 64});
    auto* scroller = stage.addNew<engine::ui::ScrollContainer>(637.f, 950.f);
    scroller->setY(93);
    const int kEntries = 10'000;
    std::vector<Container*> entries;
    float y = 0;
    for (int i = 0; i < kEntries; ++i) {
        auto* e = scroller->addNew<Container>();
        float h = 80.f + static_cast<float>((i * 13) % 5) * 20.f;
        e->setY(y);
        auto* bg = e->addNew<NineSlice>(bubble, Rect{20, 20, 24, 24});
        bg->setSize(480, h);
        // Stand-ins for the glyphs of a message: small quads of the same atlas.
        for (int g = 0; g < 24; ++g) {
            auto* glyph = e->addNew<Picture>(atlas->sub({static_cast<float>(g * 16 % 448), 64, 14, 20}));
            glyph->setPosition(30.f + static_cast<float>(g % 12) * 15.f,
                               20.f + static_cast<float>(g / 12) * 24.f);
        }
        e->setVisible(false);
        entries.push_back(e);
        y += h + 8;
    }
    // Only entries overlapping the viewport are visible, re-evaluated every sixth frame as the chat
    // list does.
    auto refresh = [&] {
        Rect v = scroller->viewport();
        for (auto* e : entries) {
            float top = e->y(), bottom = top + 180;
            e->setVisible(bottom >= v.y && top <= v.y + v.height);
        }
    };
    scroller->setVerticalScrollPosition(scroller->maxVerticalScrollPosition() / 2);
    refresh();
    return measureFrames(stage, renderer, [&](int frame) {
        scroller->setVerticalScrollPosition(scroller->verticalScrollPosition() + 7.f);
        if (frame % 6 == 0) refresh();
    });
}

// The display list's own share: the same 2 000 pictures walked into the recording renderer with
// recording off (transforms, culling of nothing, quad building).
double benchWalk() {
    Stage stage(kWidth, kHeight);
    auto atlas = NullRenderer::makeTexture(512, 512, "atlas");
    for (int i = 0; i < 2000; ++i) {
        auto* p = stage.addNew<Picture>(atlas->sub({static_cast<float>((i * 37) % 448), 0, 24, 24}));
        p->setPosition(static_cast<float>((i * 53) % 576), static_cast<float>((i * 97) % 1072));
        if (i % 7 == 0) p->setRotation(0.3f);
    }
    NullRenderer r;
    r.setRecording(false);
    std::vector<double> ms;
    for (int i = 0; i < kFrames; ++i) {
        auto t0 = Clock::now();
        stage.render(r);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return median(ms);
}

double benchIdle(platform::window::SdlWindow& window, platform::gl::GlRenderer& renderer, int seconds) {
    platform::SystemClock clock;
    engine::core::RunLoop loop(clock);
    Stage stage(kWidth, kHeight, &clock);
    stage.addNew<Quad>(100.f, 100.f, 0x336699);
    FrameLoop frames(loop, stage);
    frames.setRenderer(&renderer);
    platform::window::SdlInput input(&window);
    input.attach(stage);
    frames.setInput(&input);
    // A chat at rest still has a one-second countdown running.
    int ticks = 0;
    auto countdown = loop.setInterval(1000, [&] { ++ticks; });
    auto stop = loop.setTimeout(seconds * 1000, [&] { loop.quit(); });
    frames.tick();  // the first frame draws
    double cpu0 = cpuSeconds();
    auto t0 = Clock::now();
    frames.run();
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = cpuSeconds() - cpu0;
    std::printf("  idle: %.2f s wall, %.4f s CPU, %lld frames, %d timer ticks\n", wall, cpu,
                static_cast<long long>(frames.frameCount()), ticks);
    return 100.0 * cpu / wall;
}

}  // namespace

int main(int argc, char** argv) {
    int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    try {
        platform::window::WindowOptions o;
        o.width = kWidth, o.height = kHeight, o.hidden = true;
        platform::window::SdlWindow window(o);
        platform::gl::GlRenderer renderer([&] { window.swap(); });
        std::printf("renderer: %s, LP_NUM_THREADS=%s\n", platform::gl::GlRenderer::versionString().c_str(),
                    std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "(all cores)");
        // Glyph-sized pictures (what a chat screen holds by the thousand) and icon-sized ones.
        double pictures = benchPictures(renderer, 24);
        std::printf("2000 pictures of 24x24 in view: median frame %.2f ms (target <= 4 ms), %d draw calls\n",
                    pictures, renderer.drawCallCount());
        double large = benchPictures(renderer, 64);
        std::printf("2000 pictures of 64x64 in view: median frame %.2f ms, %d draw calls\n", large,
                    renderer.drawCallCount());
        std::printf("display list walk of 2000 pictures (null renderer): median %.3f ms\n", benchWalk());
        double scrolling = benchScroller(renderer);
        std::printf(
            "10000-entry scroller while scrolling: median frame %.2f ms = %.2fx the pictures frame "
            "(target <= 1.3x)\n",
            scrolling, scrolling / pictures);
        double idle = benchIdle(window, renderer, idleSeconds);
        std::printf("idle frame loop: %.3f %% of one core (target <= 1 %%)\n", idle);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_display: %s\n", e.what());
        return 1;
    }
    return 0;
}
