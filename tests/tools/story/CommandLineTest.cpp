// The velna-story command as the build and writers use it: exit codes, file:line messages on
// stderr, the key from the configuration, and a failed build that leaves the old database alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "SeedSources.h"
#include "support/TestDatabase.h"

namespace tools::story {
namespace {

using velna::testing::TempDir;

// What one command run left behind. status is the exit code, or -1 when the command could not be
// started or did not exit normally; output holds stdout and stderr in one string.
struct Run {
    int status;
    std::string output;
};

// Runs the command through the shell and waits for it to end. args goes into the command line as
// it stands, so a path in it must hold no spaces or shell characters. Without VELNA_BIN_DIR the
// binary is looked for in the working directory; if it is not there, the shell answers with status
// 127.
Run velnaStory(const std::string& args) {
    const char* bin = std::getenv("VELNA_BIN_DIR");
    std::string cmd = std::string(bin ? bin : ".") + "/velna-story " + args + " 2>&1";
    Run r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // By now the pipe has been read to its end. Closing it earlier could cut off output or stop a
    // command that is still writing; pclose also waits for the command and returns its wait
    // status.
    int raw = ::pclose(p);
    // The wait status is not the exit code itself: WEXITSTATUS takes the code out, and that is
    // valid only after a normal exit.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Reads in binary mode so that two database files can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the seed story that a test may break.
std::filesystem::path copySeed(const TempDir& dir) {
    auto src = dir.path() / "story";
    std::filesystem::copy(testing::seedFolder(), src, std::filesystem::copy_options::recursive);
    return src;
}

TEST(CommandLine, BuildsTheSeedWithTheKeyOfTheConfiguration) {
    TempDir dir;
    auto out = dir.path() / "app/assets/db/VelnaDB.db";
    auto config = testing::configFile();
    auto r = velnaStory("build --source " + testing::seedFolder().string() + " --config " + config.string() +
                        " --out " + out.string());
    ASSERT_EQ(r.status, 0) << r.output;
    // The key comes from the same file the command was given with --config, so a build that used
    // another key shows up in the query below.
    auto key = nlohmann::json::parse(slurp(config))["db_key"].get<std::string>();
    auto db = velna::testing::openDirect(out, key);
    EXPECT_TRUE(db->execute("SELECT count(*) FROM nodes").ok);
    EXPECT_NE(slurp(out).substr(0, 15), "SQLite format 3") << "the file is encrypted";
}

TEST(CommandLine, BrokenStoryFailsWithFileAndLineAndKeepsTheOldDatabase) {
    TempDir dir;
    auto src = copySeed(dir);
    auto out = dir.path() / "VelnaDB.db";
    auto config = testing::configFile();
    std::string build = "build --source " + src.string() + " --config " + config.string() + " --out " + out.string();
    ASSERT_EQ(velnaStory(build).status, 0);
    std::string before = slurp(out);

    std::ofstream(src / "broken.story") << "# a broken node\nnode 9000 delay\nnext: 12345\n";
    auto r = velnaStory(build);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("broken.story:2: error: node 9000 (delay) needs delay_busy"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("broken.story:3: error: node 9000 (delay): next names node 12345"), std::string::npos)
        << r.output;
    EXPECT_EQ(slurp(out), before);

    auto check = velnaStory("check --source " + src.string());
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.output.find("broken.story:2:"), std::string::npos);
}

TEST(CommandLine, OneCheckReportsEveryMistakeAtOnce) {
    // Four mistakes a writer makes in one sitting, each found by another stage of the compiler: a line
    // that is no "key: value", a node of an unknown type, a step to a node nobody wrote, and a picture
    // the assets lack. One run lists them all; the node of the unknown type is named once only.
    TempDir dir;
    auto src = copySeed(dir);
    auto assets = dir.path() / "assets";
    std::filesystem::create_directories(assets);
    std::ofstream(src / "zz_new.story") << "chapter 2\n"
                                           "node 9000 text\nde: Hallo\nen: Hello\nnext: 9001\n"
                                           "this line has no colon\n"
                                           "node 9001 txet\nde: a\nen: b\nnext: 9002\n"
                                           "node 9002 text\nde: c\nen: d\nnext: 9999\n"
                                           "node 9003 image\nfilename: nirgends\n";
    auto r = velnaStory("check --source " + src.string() + " --assets " + assets.string());
    EXPECT_EQ(r.status, 1);
    for (const char* expected :
         {"zz_new.story:6: error: expected \"key: value\"", "zz_new.story:7: error: unknown node type",
          "zz_new.story:14: error: node 9002 (text): next names node 9999",
          "zz_new.story:16: error: picture nirgends is not in graphics/content/pictures/"})
        EXPECT_NE(r.output.find(expected), std::string::npos) << expected << "\n" << r.output;
    EXPECT_EQ(r.output.find("names node 9001"), std::string::npos) << "no echo of the broken node\n"
                                                                   << r.output;
}

TEST(CommandLine, UsageProblemsAreReported) {
    TempDir dir;
    std::ofstream(dir.path() / "nokey.json") << R"({"server_url": "x"})";
    struct Case {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"--help", 0, "velna-story build"},
        {"", 2, "no command given"},
        {"build --source x", 2, "--config is required"},
        {"check --source x --frobnicate", 2, "unknown option --frobnicate"},
        {"build --source " + testing::seedFolder().string() + " --config " +
             (dir.path() / "nokey.json").string() + " --out " + (dir.path() / "db").string(),
         1, "has no \"db_key\""},
        {"check --source " + (dir.path() / "nothing").string(), 1, "the story source folder does not exist"},
        {"update --old a --new b --version 7 --out c --key k --datetime yesterday", 2,
         "--datetime is written"},
        {"update --old a --new b --version 7 --out c", 2, "--key is required"},
        {"update --old a --new b --version 7 --out c --key " + (dir.path() / "nokey.json").string(), 1,
         "is no Ed25519 private key"},
        {"update --old a --new b --version 7 --out c --key " + (dir.path() / "missing.pem").string(), 1,
         "cannot be read"},
    };
    // Status 2 stands for a command line that is wrong in itself, 1 for one that is well formed
    // but fails on a folder, a configuration or a key file. The file nokey.json serves twice: as a
    // configuration without db_key and as a file that is no private key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = velnaStory(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

}  // namespace
}  // namespace tools::story
