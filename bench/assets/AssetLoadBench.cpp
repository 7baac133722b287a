// Loads every asset of the generated tree the way the game's loading stages do, several times, and
// reports the wall time of a whole load and the texture memory it leaves resident (RGBA8 bytes of
// every upload that is still held). Runs once without an audio device (sounds only measured from
// their headers) and once with SDL's dummy driver (every sound decoded to samples).
//   bench_assets [APP_DIR] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetManager.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class CountingSource : public display::TextureSource {
public:
    CountingSource(int w, int h, size_t* live) : m_w(w), m_h(h), m_live(live) { *m_live += bytes(); }
    ~CountingSource() override { *m_live -= bytes(); }
    int width() const override { return m_w; }
    int height() const override { return m_h; }

private:
    size_t bytes() const { return static_cast<size_t>(m_w) * m_h * 4; }
    int m_w, m_h;
    size_t* m_live;
};

class CountingFactory : public display::TextureFactory {
public:
    std::shared_ptr<display::TextureSource> createTexture(const display::Image& image) override {
        return std::make_shared<CountingSource>(image.width, image.height, &live);
    }
    size_t live = 0;
};

struct Result {
    double ms;
    size_t textureBytes;
    size_t textureNames;
};

Result load(const std::vector<fs::path>& items, bool device) {
    struct Wall : core::Clock {
        int64_t nowMs() const override {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }
    } clock;
    core::RunLoop loop(clock);
    sound::SoundSystem sounds(loop, device);
    CountingFactory factory;
    assets::AssetManager store(loop, factory, &sounds, nullptr, [](const std::string& l) { std::fprintf(stderr, "%s\n", l.c_str()); });
    auto start = std::chrono::steady_clock::now();
    for (auto& item : items) store.enqueue(item.string());
    bool done = false;
    store.loadQueue([&](double p) { done = p >= 1.0; });
    while (!done) loop.waitAndRun(5);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {ms, factory.live, store.getTextureNames().size()};
}

}  // namespace

int main(int argc, char** argv) {
    fs::path app = argc > 1 ? fs::path(argv[1]) : fs::path(VELNA_BENCH_APP_DIR);
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    fs::path assets = app / "assets";
    if (!fs::exists(assets)) {
        std::fprintf(stderr, "bench_assets: %s does not exist; build the content first\n", assets.c_str());
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto g = assets / "graphics/content";
    // Everything generated, and what the two loading stages of a first start in the heroine's chat load.
    std::vector<std::pair<const char*, std::vector<fs::path>>> scenarios = {
        {"whole_tree", {assets / "fonts/bitmap", assets / "animations", g, assets / "sounds"}},
        {"game_stages", {assets / "fonts/bitmap", assets / "animations/loading", assets / "animations/preloading",
                         g / "main/trans.png", g / "main/trans2.png", g / "main/main", g / "pictures", assets / "sounds",
                         g / "main/velna", g / "bgs/default", g / "chat_types/chat_velna"}},
    };
    for (auto& [scenario, items] : scenarios) {
        for (bool device : {false, true}) {
            std::vector<double> times;
            Result r{};
            for (int i = 0; i < rounds; ++i) {
                r = load(items, device);
                times.push_back(r.ms);
            }
            std::sort(times.begin(), times.end());
            std::printf("{\"bench\": \"%s\", \"sounds\": \"%s\", \"rounds\": %d, \"min_ms\": %.1f, "
                        "\"median_ms\": %.1f, \"texture_bytes\": %zu, \"texture_mib\": %.2f, \"texture_names\": %zu}\n",
                        scenario, device ? "decoded (dummy driver)" : "headers only", rounds, times.front(),
                        times[times.size() / 2], r.textureBytes, r.textureBytes / 1048576.0, r.textureNames);
        }
    }
    return 0;
}
