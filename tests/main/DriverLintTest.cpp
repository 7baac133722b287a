// The layout lint over whole playthroughs: the story played to its end through the drawn driver, in
// both languages, at a phone's, a tall phone's and a tablet's size and in two landscape windows (the
// game in a centred column), each with its own way through the choices. Along the way the player
// waits, leaves the app and comes back, opens the pictures, takes the calls, looks into the menu and
// the shop and closes the game-over screen; after every step the lint must find nothing. A failure
// lists every distinct finding with where it was seen; with VELNA_LINT_TRACE set the steps (and what
// a refused action met) are written to standard error.
#include <set>

#include "DriverHarness.h"

using namespace velna;
using namespace velna::testing;
using nlohmann::json;

namespace {

struct Run {
    int width, height;
    std::string language;
    unsigned seed;
};

// The answer a seed picks at a step: a fixed mix, so each run goes its own way through the story.
size_t pick(unsigned seed, int step, size_t count) {
    unsigned h = seed * 2654435761u ^ static_cast<unsigned>(step) * 40503u;
    h ^= h >> 13;
    return count ? (h * 2246822519u >> 7) % count : 0;
}

struct Lint {
    explicit Lint(Play& play) : p(play) {}
    Play& p;
    std::map<std::string, std::string> found;  // finding -> where it was first seen
    int step = 0;
    std::string doing;

    static std::string keyOf(const json& finding) {
        return finding.value("kind", "") + " " + finding.value("name", "") + " \"" + finding.value("text", "") +
               "\" " + finding.value("detail", "");
    }
    std::map<std::string, json> lintNow() {
        std::map<std::string, json> now;
        p.cmd({{"cmd", "lint"}});
        for (const auto& f : p.eventsOf("lint", p.events.size() - 2))
            for (const auto& finding : f["findings"]) now.emplace(keyOf(finding), finding);
        return now;
    }
    // A finding counts when it still holds 400 ms later, as in the lint's frame mode: a popup scaling
    // in or an entry sliding into place is a moment of a movement, not what the player is left with.
    void check() {
        auto first = lintNow();
        if (first.empty()) return;
        p.advance(400);
        for (const auto& [key, finding] : lintNow()) {
            if (!first.count(key) || found.count(key)) continue;
            found[key] = "step " + std::to_string(step) + " (" + doing + "): " + finding.dump();
            if (std::getenv("VELNA_LINT_TRACE"))
                std::cerr << "FOUND " << finding.dump() << "\n" << p.inspect("decision_*").dump() << "\n"
                          << p.inspect("chatlist*").dump() << "\n";
        }
    }
    // Settles, then checks what the screen shows.
    void after(const std::string& what, int64_t settleMs = 1500) {
        doing = what;
        if (std::getenv("VELNA_LINT_TRACE")) std::cerr << step << " " << what << "\n";
        p.advance(settleMs);
        check();
    }
};

void tapIfThere(Play& p, Lint& lint, const std::string& name, const std::string& what) {
    if (p.tap(name, 1500).is_null()) lint.after(what);
}

void playThrough(const Run& run) {
    Play p(PlayOptions{.width = run.width, .height = run.height,
                       .deviceLanguage = run.language == "de" ? "de-DE" : "en-GB"});
    Lint lint(p);
    std::set<std::string> seenPictures;
    bool menuSeen = false, shopSeen = false, skipSeen = false, gameOver = false, story = false;
    int calls = 0;
    int quiet = 0;
    size_t entriesBefore = 0;
    for (lint.step = 0; lint.step < 3000; ++lint.step) {
        auto s = p.state();
        const int step = lint.step;
        if (!s["popup"].is_null()) {
            lint.after("popup " + s["popup"].value("title", ""), 0);
            p.cmd({{"cmd", "popup"}, {"answer", pick(run.seed, step, 2) == 0}});
            lint.after("popup answered");
            continue;
        }
        auto controls = s["controls"];
        if (contains(s["overlays"], "currencyshop")) {
            // The shop a skip without Duviduzos opened.
            tapIfThere(p, lint, "shop_close", "shop closed");
            continue;
        }
        if (contains(s["overlays"], "mainmenu") && !contains(s["tappable"], "btn_close")) {
            // A menu left open when the game-over screen came over it.
            tapIfThere(p, lint, "mainmenu_close", "menu closed");
            continue;
        }
        if (contains(s["tappable"], "btn_close")) gameOver = true;
        if (!s["tappable"].empty()) {
            lint.after("before " + s["tappable"][0].get<std::string>(), 0);
            p.tap(s["tappable"][0].get<std::string>());
            lint.after("tapped " + s["tappable"][0].get<std::string>(), 3000);
            continue;
        }
        if (contains(controls, "phonecall_btn") && calls < 3 && pick(run.seed, step, 2) == 0) {
            // The call: dialling, talking, and leaving the app in the middle of it.
            ++calls;
            p.tap("phonecall_btn");
            lint.after("dialling", 2000);
            lint.after("talking", 5000);
            p.cmd({{"cmd", "background"}});
            p.advance(5000);
            p.cmd({{"cmd", "foreground"}});
            lint.after("call after the return");
            tapIfThere(p, lint, "phonecall_hangup", "hung up");
            continue;
        }
        if (s["bar"] == "input") {
            p.cmd({{"cmd", "type"}, {"text", run.language == "de" ? "Kim Müller" : "Kim"}});
            lint.after("typed");
            continue;
        }
        if (s["bar"] == "decision" && !s["choices"].empty()) {
            lint.after("choice", 500);
            // Every run meets the game over once (answer 61 ends the story there and comes back).
            size_t index = pick(run.seed, step, s["choices"].size());
            if (!gameOver)
                for (size_t i = 0; i < s["choices"].size(); ++i)
                    if (s["choices"][i] == 61) index = i;
            auto error = p.cmd({{"cmd", "choose"}, {"index", index}});
            if (!error.is_null() && std::getenv("VELNA_LINT_TRACE"))
                std::cerr << error.dump() << "\n" << p.state().dump() << "\n" << p.inspect("decision_*").dump() << "\n";
            lint.after("answered");
            continue;
        }
        if (s["bar"] == "social") {
            tapIfThere(p, lint, "social_weiter", "social goes on");
            continue;
        }
        // Pictures open full screen and close again, one each.
        for (const auto& e : p.entries("ChatPicture", entriesBefore))
            if (seenPictures.insert(e.value("filename", "")).second && pick(run.seed, step, 3) != 0) {
                if (p.tap("picture_button", 1000).is_null()) {
                    lint.after("picture open", 1000);
                    p.tap("picture_show_close", 1000);
                    lint.after("picture closed");
                }
            }
        if (!menuSeen && contains(controls, "btn_menu") && step > 20) {
            menuSeen = true;
            p.tap("btn_menu");
            lint.after("menu");
            tapIfThere(p, lint, "mainmenu_close", "menu closed");
            continue;
        }
        if (!shopSeen && contains(controls, "currency_button") && s["bar"] == "busy") {
            shopSeen = true;
            p.tap("currency_button");
            lint.after("shop");
            tapIfThere(p, lint, "shop_close", "shop closed");
            continue;
        }
        if (!skipSeen && contains(controls, "btn_skip")) {
            // Skipping without Duviduzos: the question, then the shop it offers.
            skipSeen = true;
            p.cmd({{"cmd", "skip"}});
            lint.after("skip asked");
            continue;
        }
        if (s["bar"] == "busy" && s["countdown_ms"].is_number() && s["countdown_ms"].get<int64_t>() > 0) {
            // A wait passes while the app is away, as a player leaves and comes back later.
            lint.after("waiting", 4000);
            p.cmd({{"cmd", "background"}});
            p.clock.advance(s["countdown_ms"].get<int64_t>() + 1000);
            p.cmd({{"cmd", "foreground"}});
            lint.after("back after the wait");
            continue;
        }
        entriesBefore = p.entries().size();
        p.advance(20'000);
        lint.check();
        auto current = p.state()["current"];
        if (p.entries().size() == entriesBefore) ++quiet;
        else quiet = 0;
        if (!current.empty() && current[0].value("type", "") == "chapterend" && quiet > 10) {
            story = true;
            break;
        }
    }
    lint.doing = "the end";
    lint.check();
    std::string report;
    for (const auto& [key, where] : lint.found) report += "\n  " + key + "\n    at " + where;
    EXPECT_TRUE(lint.found.empty()) << lint.found.size() << " findings:" << report;
    EXPECT_TRUE(story) << "the story was played to its end (step " << lint.step << ")";
    EXPECT_TRUE(menuSeen && shopSeen && skipSeen && gameOver) << menuSeen << shopSeen << skipSeen << gameOver;
    EXPECT_GT(calls, 0);
}

class WholeStory : public ::testing::TestWithParam<Run> {};

}  // namespace

TEST_P(WholeStory, ShowsNothingThatTheLayoutLintFinds) { playThrough(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Lint, WholeStory,
                         ::testing::Values(Run{640, 1136, "en", 1}, Run{640, 1136, "de", 2},
                                           Run{1080, 2340, "en", 3}, Run{1080, 2340, "de", 1},
                                           Run{768, 1024, "en", 2}, Run{768, 1024, "de", 3},
                                           // A desktop's landscape window: the game in its column.
                                           Run{1600, 900, "en", 3}, Run{900, 700, "de", 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                    "_" + info.param.language + "_seed" + std::to_string(info.param.seed);
                         });
