// Opens the game in a real (off-screen) window on a fresh storage folder, lets the story begin, and
// checks the picture of the window by regions: the header, the heroine's first message, the bar.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "net/RawServer.h"
#include "platform/fs/Paths.h"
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

// The game in a window of that size with the story begun, as a picture; empty (with the reason in
// skip) when no window can be opened here.
platform::image::DecodedImage shootWindow(int width, int height, std::string& skip) {
    velna::testing::TempDir dir;
    auto shot = dir.path() / "shot.png";
    // A player who has passed the start screen before: the working database is the shipped one with
    // app_init set.
    std::filesystem::path appDir = std::getenv("VELNA_APP_DIR");
    velna::Config config;
    EXPECT_FALSE(config.loadSettings(appDir / "config" / "velna.json"));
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
    if (logText.find("no window can be opened") != std::string::npos) {
        skip = logText;
        return {};
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << logText;
    std::ifstream in(shot, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The header, the heroine's first message and the bar where they belong on the game's screen: the
// columns x0..x1 (shares of the picture's width) and the whole height.
void expectTheChatBegun(const platform::image::DecodedImage& img, double x0 = 0, double x1 = 1) {
    auto at = [&](double share) { return x0 + share * (x1 - x0); };
    // A dark, calm look: the chat's empty middle is dark.
    auto empty = measure(img, at(0.1), 0.62, at(0.9), 0.85);
    EXPECT_LT(empty.r + empty.g + empty.b, 3 * 70.0);
    // The header carries the name in light letters.
    auto header = measure(img, at(0.15), 0.0, at(0.6), 0.08);
    EXPECT_GT(header.lightShare, 0.01);
    // The heroine's first message: a bubble lighter than the background with light text.
    auto message = measure(img, at(0.05), 0.2, at(0.85), 0.45);
    EXPECT_GT(message.lightShare, 0.005);
    EXPECT_GT(message.r + message.g + message.b, empty.r + empty.g + empty.b);
    // The bar at the bottom is drawn.
    auto bar = measure(img, at(0.0), 0.93, at(1.0), 1.0);
    EXPECT_GT(bar.r + bar.g + bar.b, empty.r + empty.g + empty.b);
}

TEST_P(WindowShot, TheFirstMessagesAppearUnderTheHeaderAboveTheBar) {
    auto [width, height] = GetParam();
    std::string skip;
    auto img = shootWindow(width, height, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(img.width, width);
    ASSERT_EQ(img.height, height);
    expectTheChatBegun(img);
}

TEST(WideWindowShot, ShowsTheChatInACentredColumnWithPlainSides) {
    // 900 x 700: a column of 394 x 700 from x 253; the sides show nothing but the stage's black.
    std::string skip;
    auto img = shootWindow(900, 700, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(img.width, 900);
    ASSERT_EQ(img.height, 700);
    expectTheChatBegun(img, 253.0 / 900, 647.0 / 900);
    long lit = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (x >= 253 && x < 647) continue;
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            if (p[0] || p[1] || p[2]) ++lit;
        }
    EXPECT_EQ(lit, 0) << "pixels beside the column that are not black";
    // The column's own edge pixels are the chat's (its background is drawn to both edges).
    auto leftEdge = measure(img, 253.0 / 900, 0.1, 256.0 / 900, 0.9);
    auto rightEdge = measure(img, 644.0 / 900, 0.1, 647.0 / 900, 0.9);
    EXPECT_GT(leftEdge.r + leftEdge.g + leftEdge.b, 0.0);
    EXPECT_GT(rightEdge.r + rightEdge.g + rightEdge.b, 0.0);
}

TEST(WindowClose, EndsTheGameAtOnceWhileTheServerHangs) {
    // The window's loop is told to quit (here by the screenshot, as by closing the window) while the
    // registration call hangs on a server that never answers; the bounds are far beyond the test's
    // patience, so only an end that waits for no transfer passes.
    velna::testing::RawServer hung(velna::testing::RawServer::Mode::Hang);
    velna::testing::TempDir dir;
    std::filesystem::path appDir = std::getenv("VELNA_APP_DIR");
    auto settings = nlohmann::json::parse(*platform::fs::readFile(appDir / "config" / "velna.json"));
    settings["server_url"] = hung.baseUrl();
    settings["http_connect_timeout_ms"] = 600'000;
    settings["http_timeout_ms"] = 600'000;
    settings["http_low_speed_bytes"] = 0;
    platform::fs::writeFileAtomic(dir.path() / "velna.json", settings.dump());
    auto working = dir.path() / "data" / "assets" / "db" / "VelnaDB.db";
    std::filesystem::create_directories(working.parent_path());
    std::filesystem::copy_file(appDir / "assets" / "db" / "VelnaDB.db", working);
    velna::testing::openDirect(working, settings["db_key"])->execute("UPDATE settings SET app_init = 1");

    std::string bin = std::string(std::getenv("VELNA_BIN_DIR")) + "/velna";
    std::string config = (dir.path() / "velna.json").string(), data = (dir.path() / "data").string();
    std::string shot = (dir.path() / "shot.png").string(), log = (dir.path() / "log.txt").string();
    // Everything the child needs is made before the fork (no allocation after it).
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(logFd, 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        ::execle(bin.c_str(), bin.c_str(), "--config", config.c_str(), "--data-dir", data.c_str(),
                 "--screenshot", shot.c_str(), "--after", "6000", static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    ::close(logFd);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 600 && ended == 0; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    auto logText = platform::fs::readFile(log).value_or("");
    if (logText.find("no window can be opened") != std::string::npos) GTEST_SKIP() << logText;
    ASSERT_NE(ended, 0) << "the game did not end within 30 s; " << logText;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << logText;
    EXPECT_GT(hung.requests(), 0) << "a call was hanging when the window closed";
}
