// Runs the game binary as a player or operator would, on folders the test prepares, and checks what it
// prints and how it exits.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "support/TestDatabase.h"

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
