// Runs ./scripts/play as a newcomer would, on a storage folder of the test's own and a settings file
// that points the game at a loopback port the test picks: what goes to standard output, what the
// help starts, what happens without a display, and whose game server the game talks to.
#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/TestDatabase.h"

using namespace velna::testing;
using nlohmann::json;

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A loopback port nothing listens on (bound once by the kernel's choice, then let go).
int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

bool answers(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(1);
    return static_cast<bool>(client.Get("/identity"));
}

struct Ran {
    int exitCode = -1;
    std::string out, err;
};

// A player's machine: its own XDG data folder (the default storage folder) and a settings file like
// the shipped one whose server address is 127.0.0.1:port.
struct Player {
    TempDir dir;
    std::filesystem::path data = dir.path() / "xdg" / "velna";
    std::filesystem::path config = dir.path() / "velna.json";

    explicit Player(int port) {
        auto settings = json::parse(readFile(std::filesystem::path(VELNA_TEST_APP_DIR) / "config" / "velna.json"));
        settings["server_url"] = "http://127.0.0.1:" + std::to_string(port);
        std::ofstream(config) << settings.dump();
    }

    // Runs scripts/play with the arguments (and env assignments in front, such as "-u DISPLAY"), the
    // input on standard input; ended after two minutes if it has not ended by itself.
    Ran play(const std::vector<std::string>& args, const std::string& input = {}, const std::string& env = {}) {
        std::ofstream(dir.path() / "in") << input;
        std::string cmd = "env " + env + " XDG_DATA_HOME=" + shellQuote((dir.path() / "xdg").string()) +
                          " VELNA_BUILD_DIR=" + shellQuote(VELNA_TEST_BUILD_DIR) + " timeout -k 5 120 " +
                          shellQuote(std::string(VELNA_TEST_SOURCE_DIR) + "/scripts/play");
        for (const auto& a : args) cmd += " " + shellQuote(a);
        cmd += " <" + shellQuote((dir.path() / "in").string()) + " >" + shellQuote((dir.path() / "out").string()) +
               " 2>" + shellQuote((dir.path() / "err").string());
        int status = std::system(cmd.c_str());
        Ran r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(dir.path() / "out");
        r.err = readFile(dir.path() / "err");
        return r;
    }
};

// Past the registration with the game server, which comes some seconds after the start.
const char* const kDriverSession = R"({"cmd":"advance","ms":6000})" "\n" R"({"cmd":"state"})" "\n" R"({"cmd":"quit"})" "\n";

}  // namespace

TEST(PlayScript, StandardOutputCarriesOnlyTheGamesJsonLines) {
    int port = freePort();
    Player player(port);
    auto r = player.play({"--driver", "--recorder", "--config", player.config.string()}, kDriverSession);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_FALSE(out.empty()) << r.err;
    bool quitDone = false;
    for (const auto& line : out) {
        auto event = json::parse(line, nullptr, false);
        EXPECT_TRUE(event.is_object() && event.contains("event")) << "not a JSON event: " << line;
        if (event.is_object() && event["event"] == "done" && event["cmd"] == "quit") quitDone = true;
    }
    EXPECT_TRUE(quitDone) << r.out;
    // Setup, build and the server's start were said, on standard error.
    EXPECT_NE(r.err.find("setup:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("play: reference game server on http://127.0.0.1:" + std::to_string(port)), std::string::npos)
        << r.err;
    EXPECT_FALSE(answers(port)) << "the server the script started ends with the game";
}

TEST(PlayScript, HelpAndVersionStartNothingAndTheHelpListsEveryOption) {
    int port = freePort();
    Player player(port);
    auto help = player.play({"--help", "--config", player.config.string()});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    // Every option the game takes, each on a line of its own.
    for (const char* option : {"--driver", "--headless", "--gl", "--recorder", "--start-time", "--offline", "--check",
                               "--window", "--screenshot", "--after", "--exit-when-ready", "--data-dir", "--app-dir",
                               "--config", "--server-url", "--version", "--help"})
        EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option << "\n" << help.out;
    auto version = player.play({"--version", "--config", player.config.string()});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "velna 1.2.21\n");
    for (const auto& r : {help, version}) EXPECT_EQ(r.err.find("game server"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(player.data)) << "no server data, no database";
    EXPECT_FALSE(answers(port));
}

TEST(PlayScript, WithoutADisplayTheGameSaysSoAndEnds) {
    Player player(freePort());
    auto r = player.play({"--offline"}, {}, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("no window can be opened: there is no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--driver"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(PlayScript, AnotherServerOnThePortIsLeftAloneAndTheGameGetsItsOwn) {
    // Someone else's server on the settings file's port: it answers everything, and counts.
    httplib::Server foreign;
    std::mutex mutex;
    std::vector<std::string> paths;
    auto record = [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        paths.push_back(req.path);
        res.set_content(R"({"name":"velna-server","version":"1.2.21","data_id":"0123456789abcdef"})",
                        "application/json");
    };
    foreign.Get(".*", record);
    foreign.Post(".*", record);
    int port = foreign.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { foreign.listen_after_bind(); });

    Player player(port);
    auto r = player.play({"--driver", "--recorder", "--config", player.config.string()}, kDriverSession);
    foreign.stop();
    serving.join();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("starting one on a free port"), std::string::npos) << r.err;
    for (const auto& p : paths) EXPECT_EQ(p, "/identity") << "the game talked to the other server";

    // The game registered with the player's own server, which the script started in the storage folder.
    bool registered = false;
    for (const auto& line : lines(r.out)) {
        auto e = json::parse(line, nullptr, false);
        if (e.is_object() && e["event"] == "request" && e["path"] == "devices/saveInfo") registered = true;
    }
    EXPECT_TRUE(registered) << r.out;
    EXPECT_TRUE(std::filesystem::exists(player.data / "server" / "server-id"));
    std::string devices = std::string(VELNA_TEST_BIN_DIR) + "/velna-server devices --data " +
                          shellQuote((player.data / "server").string()) + " > " +
                          shellQuote((player.dir.path() / "devices").string());
    ASSERT_EQ(std::system(devices.c_str()), 0);
    auto listed = lines(readFile(player.dir.path() / "devices"));
    EXPECT_GE(listed.size(), 2u) << "the own server got the registration (a header and a device)";
}
