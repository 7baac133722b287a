// Runs the game binary as a player or operator would, on folders the test prepares, and checks what it
// prints and how it exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "GameServer.h"
#include "UpdateFixture.h"
#include "net/RawServer.h"
#include "platform/crypto/Crypto.h"
#include "platform/fs/Paths.h"
#include "support/TestDatabase.h"
#include "velna/net/UpdateSignature.h"

using namespace velna::testing;

namespace {

struct Run {
    int exitCode;
    std::string output;  // stdout and stderr together
};

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

Run runVelna(const std::vector<std::string>& args) {
    std::string cmd = shellQuote(std::string(std::getenv("VELNA_BIN_DIR")) + "/velna");
    for (const auto& a : args) cmd += " " + shellQuote(a);
    cmd += " </dev/null 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// An application folder with a settings file and, optionally, a shipped database of some version.
struct Folders {
    TempDir dir;
    std::filesystem::path app = dir.path() / "app";
    std::filesystem::path data = dir.path() / "data";
    Folders() {
        std::filesystem::create_directories(app / "config");
        std::ofstream(app / "config" / "velna.json")
            << R"({"server_url": "http://127.0.0.1:1", "db_key": ")" << kTestKey << R"("})";
    }
    std::vector<std::string> args() const { return {"--check", "--app-dir", app.string(), "--data-dir", data.string()}; }
    std::filesystem::path working() const { return data / "assets" / "db" / "VelnaDB.db"; }
};

// The game binary running beside the test: its standard input a pipe the test writes commands to, its
// output into a file. Killed at the end should it still run.
class GameProcess {
  public:
    GameProcess(std::filesystem::path out, const std::vector<std::string>& args) : m_out(std::move(out)) {
        // Everything the child needs is made before the fork (no allocation after it).
        const std::string bin = std::string(std::getenv("VELNA_BIN_DIR")) + "/velna";
        std::vector<std::string> all{bin};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int toGame[2];
        if (::pipe(toGame) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toGame[0], 0);
            int fd = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(toGame[1]);
            ::execv(bin.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(toGame[0]);
        m_input = toGame[1];
    }
    ~GameProcess() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_input >= 0) ::close(m_input);
    }
    bool started() const { return m_pid > 0; }
    bool say(const std::string& line) {
        std::string l = line + "\n";
        return ::write(m_input, l.data(), l.size()) == static_cast<ssize_t>(l.size());
    }
    std::string output() const { return platform::fs::readFile(m_out).value_or(""); }
    // Waits up to 20 s until the output holds text.
    bool waitForOutput(const std::string& text) const {
        for (int i = 0; i < 400; ++i) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits up to 20 s for the game to end by itself (then its wait status), else kills it (nullopt).
    std::optional<int> waitForEnd() {
        int status = 0;
        for (int i = 0; i < 400; ++i) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

  private:
    std::filesystem::path m_out;
    pid_t m_pid = -1;
    int m_input = -1;
    bool m_ended = false;
};

}  // namespace

TEST(VelnaBinary, HelpVersionAndBadOptions) {
    auto help = runVelna({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--data-dir"), std::string::npos);
    auto version = runVelna({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.output.find("1.2.21"), std::string::npos);
    auto bad = runVelna({"--frobnicate"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("unknown option --frobnicate"), std::string::npos);
    EXPECT_EQ(runVelna({"--data-dir"}).exitCode, 1);
    auto badUrl = runVelna({"--server-url", "ftp://127.0.0.1:1"});
    EXPECT_EQ(badUrl.exitCode, 1);
    EXPECT_NE(badUrl.output.find("--server-url needs an address that starts with http://"), std::string::npos)
        << badUrl.output;
    for (const char* seed : {"-1", "x", "12a"}) {
        auto badSeed = runVelna({"--driver", "--seed", seed});
        EXPECT_EQ(badSeed.exitCode, 1) << seed;
        EXPECT_NE(badSeed.output.find("--seed needs a whole number"), std::string::npos) << badSeed.output;
    }
}

TEST(VelnaBinary, FirstStartCopiesPatchesAndReportsTheWorkingDatabase) {
    Folders f;
    createDatabase(f.app / "assets" / "db" / "VelnaDB.db", 3, {{"language", "en"}});
    auto run = runVelna(f.args());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Applying patch (4/6)..."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(f.working().string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("database version:   6"), std::string::npos) << run.output;
    // The second start finds a current database: no patch runs again.
    auto again = runVelna(f.args());
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output.find("Applying patch"), std::string::npos) << again.output;
}

TEST(VelnaBinary, BadSetupsEndWithAMessageNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(Folders&)> prepare;
        const char* expected;  // part of the message
    } cases[] = {
        {"missing shipped database", [](Folders&) {}, "VelnaDB.db is missing"},
        {"working database with another key",
         [](Folders& f) {
             createDatabase(f.app / "assets" / "db" / "VelnaDB.db", 6);
             createDatabase(f.working(), 6, {}, {}, "another-key-1234");
         },
         "cannot be opened"},
        {"settings file without a key",
         [](Folders& f) { std::ofstream(f.app / "config" / "velna.json") << R"({"server_url": "x"})"; },
         "lacks the text \"db_key\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        c.prepare(f);
        std::string before;
        if (std::filesystem::exists(f.working())) {
            std::ifstream in(f.working(), std::ios::binary);
            before.assign(std::istreambuf_iterator<char>(in), {});
        }
        auto run = runVelna(f.args());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        if (!before.empty()) {
            std::ifstream in(f.working(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        }
    }
}

TEST(VelnaBinary, QuitEndsTheGameAtOnceWhileTheServerHangs) {
    // The server takes every request and never answers; the transfer bounds are set far beyond this
    // test's patience, so only the quit can end the game.
    RawServer hung(RawServer::Mode::Hang);
    TempDir dir;
    auto settings = nlohmann::json::parse(*platform::fs::readFile(
        std::filesystem::path(std::getenv("VELNA_APP_DIR")) / "config" / "velna.json"));
    settings["server_url"] = hung.baseUrl();
    settings["http_connect_timeout_ms"] = 600'000;
    settings["http_timeout_ms"] = 600'000;
    settings["http_low_speed_bytes"] = 0;
    auto config = dir.path() / "velna.json";
    platform::fs::writeFileAtomic(config, settings.dump());

    GameProcess game(dir.path() / "events.txt", {"--driver", "--recorder", "--config", config.string(),
                                                 "--data-dir", (dir.path() / "data").string()});
    ASSERT_TRUE(game.started());
    // Two minutes of game time send the periodic calls; the first one hangs, and with it the command.
    ASSERT_TRUE(game.say(R"({"cmd":"advance","ms":120000})"));
    for (int i = 0; i < 600 && hung.requests() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GT(hung.requests(), 0) << game.output();
    ASSERT_TRUE(game.say(R"({"cmd":"quit"})"));

    auto status = game.waitForEnd();
    ASSERT_TRUE(status) << "the game did not end within 20 s of the quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << game.output();
    EXPECT_NE(game.output().find(R"("cmd":"quit")"), std::string::npos);
}

TEST(VelnaBinary, ASecondGameOnTheSameDataFolderIsRefusedWhileTheFirstRuns) {
    TempDir dir;
    const std::string app = std::getenv("VELNA_APP_DIR");
    const std::string data = (dir.path() / "data").string();
    GameProcess first(dir.path() / "first.txt",
                      {"--driver", "--recorder", "--offline", "--app-dir", app, "--data-dir", data});
    ASSERT_TRUE(first.started());
    // The first game is in its chat (its database open) once it has answered a command.
    ASSERT_TRUE(first.say(R"({"cmd":"advance","ms":1000})"));
    ASSERT_TRUE(first.waitForOutput(R"("cmd":"advance")")) << first.output();

    auto second = runVelna({"--check", "--app-dir", app, "--data-dir", data});
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_NE(second.output.find("is in use by another running game"), std::string::npos) << second.output;

    // The first goes on as before and ends cleanly; then the folder opens again.
    ASSERT_TRUE(first.say(R"({"cmd":"advance","ms":60000})"));
    ASSERT_TRUE(first.say(R"({"cmd":"quit"})"));
    auto status = first.waitForEnd();
    ASSERT_TRUE(status) << "the first game did not end within 20 s of the quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << first.output();
    EXPECT_EQ(first.output().find(R"("event":"error")"), std::string::npos) << first.output();
    auto after = runVelna({"--check", "--app-dir", app, "--data-dir", data});
    EXPECT_EQ(after.exitCode, 0) << after.output;
}

TEST(VelnaBinary, AScriptEndingInQuitRunsWholeAndInstallsASignedUpdate) {
    // A returning player's game against the reference server, which offers one signed update; the
    // whole script, quit included, is written at once. Every command before the quit still waits for
    // the network, so the update is installed before the game ends.
    TempDir dir;
    velna::server::GameServer server(dir.path() / "server");
    ASSERT_FALSE(server.start().has_value());
    auto key = *platform::crypto::generateEd25519();
    UpdatePublisher publisher{dir.path() / "server", key.privatePem};
    publisher.publish("u7", 7,
                      {{"app_version", 7},
                       {"datetime", "2026-02-01 10:00:00"},
                       {"files", {{{"path", "a.png"}, {"target", "files/a.png"}}}},
                       {"database", {"UPDATE texts SET modified = '2026-02-01 10:00:00' WHERE id = 1"}}},
                      {{"a.png", "PNG"}});

    const auto appDir = std::filesystem::path(std::getenv("VELNA_APP_DIR"));
    auto settings = nlohmann::json::parse(*platform::fs::readFile(appDir / "config" / "velna.json"));
    settings["server_url"] = server.baseUrl();
    settings["update_public_key"] = velna::UpdateSignature::encodePublicKey(key.publicKey);
    auto config = dir.path() / "velna.json";
    platform::fs::writeFileAtomic(config, settings.dump());
    auto data = dir.path() / "data";
    auto working = data / "assets" / "db" / "VelnaDB.db";
    std::filesystem::create_directories(working.parent_path());
    std::filesystem::copy_file(appDir / "assets" / "db" / "VelnaDB.db", working);
    ASSERT_TRUE(openDirect(working, settings["db_key"])->execute("UPDATE settings SET app_init = 1").ok);

    std::string cmd = shellQuote(std::string(std::getenv("VELNA_BIN_DIR")) + "/velna") +
                      " --driver --recorder --config " + shellQuote(config.string()) + " --data-dir " +
                      shellQuote(data.string()) + " >/dev/null 2>&1";
    FILE* game = popen(cmd.c_str(), "w");
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 10; ++i) std::fputs("{\"cmd\":\"advance\",\"ms\":2000}\n", game);
    std::fputs("{\"cmd\":\"quit\"}\n", game);
    EXPECT_EQ(pclose(game), 0);

    auto version = openDirect(working, settings["db_key"])->execute("SELECT version FROM settings");
    ASSERT_TRUE(version.ok);
    EXPECT_EQ(version.rows.at(0)["version"], 7);
    EXPECT_EQ(platform::fs::readFile(data / "assets" / "files" / "a.png"), "PNG");
}

TEST(VelnaBinary, AMissingFileTheDrawnGameNeedsStopsTheStartNamingIt) {
    Folders f;
    createDatabase(f.app / "assets" / "db" / "VelnaDB.db", 6);
    auto run = runVelna({"--driver", "--offline", "--app-dir", f.app.string(), "--data-dir", f.data.string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find((f.app / "assets/fonts/bitmap/Lato-Light.xml").string() + " is missing"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(f.working())) << "nothing was started";
    // The recorder draws nothing and needs no fonts.
    auto recorder = runVelna({"--driver", "--recorder", "--offline", "--app-dir", f.app.string(), "--data-dir",
                              f.data.string()});
    EXPECT_EQ(recorder.exitCode, 0) << recorder.output;
}
