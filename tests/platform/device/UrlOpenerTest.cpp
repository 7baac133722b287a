/*
 * Checks which addresses may be handed to an external opener program, how the address arrives
 * there, and how a locale name becomes a language tag. The opener is replaced by a script through
 * an environment variable, so no browser starts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/device/DeviceInfo.h"
#include "platform/device/UrlOpener.h"
#include "support/TestDatabase.h"

using namespace platform::device;

// The scheme matches in any letter case; an empty host, a space or a line break is refused.
TEST(UrlOpener, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://velna.example/de/", true}, {"http://127.0.0.1:8080/x?a=1&b=2", true}, {"HTTPS://X.example", true},
        {"file:///etc/passwd", false},       {"javascript:alert(1)", false},            {"https://", false},
        {"https://a b", false},              {"https://x\n--help", false},              {"-x https://a", false},
        {"", false},                          {"ftp://x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
}

TEST(UrlOpener, TheAddressReachesTheOpenerAsOneArgumentWithoutAShell) {
    velna::testing::TempDir dir;
    auto script = dir.path() / "opener.sh";
    auto out = dir.path() / "args.txt";
    // The script writes the argument count, then each argument, each followed by a bar, so a split
    // address would change the count.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("VELNA_URL_OPENER", script.c_str(), 1);
    std::string error;
    // Characters a shell would act on stay part of the one argument.
    ASSERT_TRUE(openUrl("https://velna.example/a?x=$(id)&y=`id`;z", &error)) << error;
    std::string got;
    // Polls for up to 200 times 10 ms, about two seconds, as the script may finish after openUrl()
    // returns.
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::getline(in, got);
    }
    EXPECT_EQ(got, "1|https://velna.example/a?x=$(id)&y=`id`;z|");
    EXPECT_FALSE(openUrl("file:///etc/passwd", &error));
    EXPECT_NE(error.find("http"), std::string::npos);
    // The variable belongs to the whole process and would reach later tests.
    unsetenv("VELNA_URL_OPENER");
}

TEST(DeviceInfo, LanguageFromTheLocale) {
    // The encoding or modifier is dropped and the underscore becomes a hyphen; C, POSIX and empty
    // give en.
    std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de-DE"}, {"en_US", "en-US"}, {"C", "en"}, {"", "en"}, {"POSIX", "en"}, {"fr_FR@euro", "fr-FR"}};
    for (auto [in, out] : cases) EXPECT_EQ(languageFromLocale(in), out) << in;
}
