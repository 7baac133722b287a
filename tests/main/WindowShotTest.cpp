// Opens the game in a real (off-screen) window on a fresh storage folder, lets the story begin, and
// checks the picture of the window by regions: the header, the heroine's first message, the bar.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>

#include "platform/image/ImageCodec.h"
#include "support/TestDatabase.h"
#include "velna/Config.h"

namespace {

struct Region {
    double r = 0, g = 0, b = 0;
    double lightShare = 0;  // share of pixels brighter than 160 in every channel
};

Region measure(const platform::image::DecodedImage& img, double x0, double y0, double x1, double y1) {
    Region out;
    int xs = static_cast<int>(x0 * img.width), xe = static_cast<int>(x1 * img.width);
    int ys = static_cast<int>(y0 * img.height), ye = static_cast<int>(y1 * img.height);
    long n = 0, light = 0;
    for (int y = ys; y < ye; ++y)
        for (int x = xs; x < xe; ++x) {
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            out.r += p[0], out.g += p[1], out.b += p[2];
            if (p[0] > 160 && p[1] > 160 && p[2] > 160) ++light;
            ++n;
        }
    if (n) out.r /= n, out.g /= n, out.b /= n, out.lightShare = static_cast<double>(light) / n;
    return out;
}

}  // namespace

// A phone of the design's size, a tall phone and a tablet.
class WindowShot : public ::testing::TestWithParam<std::pair<int, int>> {};

INSTANTIATE_TEST_SUITE_P(Sizes, WindowShot,
                         ::testing::Values(std::pair{640, 1136}, std::pair{1080, 2340}, std::pair{768, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_P(WindowShot, TheFirstMessagesAppearUnderTheHeaderAboveTheBar) {
    auto [width, height] = GetParam();
    velna::testing::TempDir dir;
    auto shot = dir.path() / "shot.png";
    // A player who has passed the start screen before: the working database is the shipped one with
    // app_init set.
    std::filesystem::path appDir = std::getenv("VELNA_APP_DIR");
    velna::Config config;
    ASSERT_FALSE(config.loadSettings(appDir / "config" / "velna.json"));
    auto working = dir.path() / "data" / "assets" / "db" / "VelnaDB.db";
    std::filesystem::create_directories(working.parent_path());
    std::filesystem::copy_file(appDir / "assets" / "db" / "VelnaDB.db", working);
    velna::testing::openDirect(working, config.dbKey())->execute("UPDATE settings SET app_init = 1");
    std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(std::getenv("VELNA_BIN_DIR")) +
                      "/velna' --offline --window " + std::to_string(width) + "x" + std::to_string(height) +
                      " --data-dir '" + (dir.path() / "data").string() + "' --screenshot '" +
                      shot.string() + "' --after 4500 > '" + (dir.path() / "log.txt").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream log(dir.path() / "log.txt");
    std::string logText((std::istreambuf_iterator<char>(log)), {});
    if (logText.find("no window can be opened") != std::string::npos) GTEST_SKIP() << logText;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << logText;

    std::ifstream in(shot, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto img = platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(img.width, width);
    ASSERT_EQ(img.height, height);

    // A dark, calm look: the chat's empty middle is dark.
    auto empty = measure(img, 0.1, 0.62, 0.9, 0.85);
    EXPECT_LT(empty.r + empty.g + empty.b, 3 * 70.0);
    // The header carries the name in light letters.
    auto header = measure(img, 0.15, 0.0, 0.6, 0.08);
    EXPECT_GT(header.lightShare, 0.01);
    // The heroine's first message: a bubble lighter than the background with light text.
    auto message = measure(img, 0.05, 0.2, 0.85, 0.45);
    EXPECT_GT(message.lightShare, 0.005);
    EXPECT_GT(message.r + message.g + message.b, empty.r + empty.g + empty.b);
    // The bar at the bottom is drawn.
    auto bar = measure(img, 0.0, 0.93, 1.0, 1.0);
    EXPECT_GT(bar.r + bar.g + bar.b, empty.r + empty.g + empty.b);
}
