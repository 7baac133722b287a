// The drawn screens and overlays through the automation driver: the main menu and its settings, the
// phone call, the start and game-over screens, the shop, the offerwall credit and the cross-promotion
// strip (shipped and from the reference game server), a content update at the end of the story, a
// stopping wait, paging of a long history and the full-screen picture. Everything is done with the
// driver's commands, as a player taps the stage.
#include <regex>

#include "DriverHarness.h"
#include "velna/net/UpdateSignature.h"
#include "net/ServerRig.h"

using namespace velna;
using namespace velna::testing;
using nlohmann::json;

namespace {

// From the first start to the busy wait of node 24 (name typed, first answer given), with the
// notifications question (if it came) left open.
void toFirstWait(Play& p) {
    p.toNameInput();
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("busy"));
    p.advance(2000);
}

// The settings of the reference server, with the offerwall switched as asked and the given
// cross-promotion list.
json serverConfig(bool offerwall, const json& promotions = json::array()) {
    return {{"settings",
             {{"skipcosts_multiplier", 10},
              {"skipcosts_max", 75},
              {"reward_fbshare", 60},
              {"reward_storelink", 60},
              {"annecy_active", offerwall ? 1 : 0},
              {"ads_interval", 0},
              {"premium_currency_start", 50}}},
            {"unserespiele", promotions}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The main menu

TEST(DriverMenu, OpensFromTheHeaderAndClosesByItsButtonOrATapOutsideThePanel) {
    struct Case {
        const char* name;
        bool byButton;
    };
    for (const Case& c : {Case{"close button", true}, Case{"tap outside", false}}) {
        SCOPED_TRACE(c.name);
        Play p;
        p.toNameInput();
        EXPECT_FALSE(p.overlayOpen("mainmenu"));
        size_t from = p.events.size();
        ASSERT_EQ(p.tap("btn_menu"), nullptr);
        EXPECT_EQ(p.overlayEvents("mainmenu", from), std::vector<bool>{true});
        p.advance(1000);
        EXPECT_TRUE(p.overlayOpen("mainmenu"));
        auto controls = p.state()["controls"];
        EXPECT_TRUE(contains(controls, "mainmenu_sound_off"));
        EXPECT_TRUE(contains(controls, "mainmenu_close"));
        EXPECT_FALSE(contains(controls, "input_text")) << "the dim keeps the chat from taking taps";

        if (c.byButton) {
            ASSERT_EQ(p.tap("mainmenu_close"), nullptr);
        } else {
            auto panel = p.shown("mainmenu_panel");
            ASSERT_FALSE(panel.is_null());
            float below = panel["y"].get<float>() + panel["height"].get<float>() + 100;
            ASSERT_LT(below, 1136);
            ASSERT_EQ(p.cmd({{"cmd", "tap"}, {"x", 100}, {"y", below}}), nullptr);
        }
        p.advance(1000);
        EXPECT_EQ(p.overlayEvents("mainmenu", from), (std::vector<bool>{true, false}));
        EXPECT_FALSE(p.overlayOpen("mainmenu"));
        EXPECT_TRUE(contains(p.state()["controls"], "input_text")) << "the chat takes taps again";
        EXPECT_EQ(p.state()["bar"], "input") << "the story is where it was";
    }
}

TEST(DriverMenu, SoundOffStopsTheMusicAndOnFadesItInOverThirtySeconds) {
    Play p;
    p.toNameInput();
    p.advance(5000);
    auto music = p.state()["music"];
    ASSERT_TRUE(music["playing"].get<bool>());
    const double full = music["volume"].get<double>();
    EXPECT_NEAR(full, 0.7, 0.01);

    ASSERT_EQ(p.tap("btn_menu"), nullptr);
    ASSERT_EQ(p.tap("mainmenu_sound_off"), nullptr);
    music = p.state()["music"];
    EXPECT_FALSE(music["playing"].get<bool>());
    EXPECT_EQ(music["volume"].get<double>(), 0);
    EXPECT_EQ(p.shown("mainmenu_sound_off")["selected"], true);
    EXPECT_EQ(p.shown("mainmenu_sound_on")["selected"], false);
    p.advance(10'000);
    EXPECT_FALSE(p.state()["music"]["playing"].get<bool>()) << "off stays off";

    ASSERT_EQ(p.tap("mainmenu_sound_on"), nullptr);
    EXPECT_EQ(p.shown("mainmenu_sound_on")["selected"], true);
    // The volume at seconds after the tap: rising evenly, near its maximum only after ~30 s.
    struct Step {
        int64_t atMs;
        double min, max;
    };
    int64_t elapsed = 0;
    double last = -1;
    for (const Step& s : {Step{2'000, 0.0, 0.1}, Step{10'000, 0.17, 0.3}, Step{20'000, 0.4, 0.53},
                          Step{27'000, 0.56, 0.67}, Step{31'000, full - 0.01, full + 0.01}}) {
        p.advance(s.atMs - elapsed);
        elapsed = s.atMs;
        music = p.state()["music"];
        SCOPED_TRACE(s.atMs);
        EXPECT_TRUE(music["playing"].get<bool>());
        double v = music["volume"].get<double>();
        EXPECT_GE(v, s.min);
        EXPECT_LE(v, s.max);
        EXPECT_GT(v, last);
        last = v;
    }
    p.advance(30'000);
    EXPECT_NEAR(p.state()["music"]["volume"].get<double>(), full, 0.01) << "the fade ends at the maximum";
}

TEST(DriverMenu, StorySoundsFollowTheSoundSetting) {
    // The heartbeat of node 22 comes after the first answer: heard with sound on, silent with it off,
    // and heard again when sound comes back on while it plays.
    auto heartbeat = [](Play& p) {
        auto sounds = p.state()["story_sounds"];
        for (const auto& s : sounds)
            if (s["file"] == "herzschlag") return s;
        return json();
    };
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        Play p;
        p.toNameInput();
        if (!soundOn) {
            ASSERT_EQ(p.tap("btn_menu"), nullptr);
            ASSERT_EQ(p.tap("mainmenu_sound_off"), nullptr);
            ASSERT_EQ(p.tap("mainmenu_close"), nullptr);
            p.advance(1000);
        }
        ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
        ASSERT_TRUE(p.advanceUntilBar("decision"));
        ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
        ASSERT_TRUE(p.advanceUntil([&] { return !heartbeat(p).is_null(); }, 60'000, 250));
        auto sound = heartbeat(p);
        EXPECT_EQ(sound["node_id"], 22);
        EXPECT_TRUE(sound["playing"].get<bool>()) << "it runs either way, silent or not";
        EXPECT_NEAR(sound["volume"].get<double>(), soundOn ? 1.0 : 0.0, 0.01);
        auto music = p.state()["music"];
        EXPECT_EQ(music["playing"].get<bool>(), soundOn);
        if (soundOn) continue;
        ASSERT_EQ(p.tap("btn_menu"), nullptr);
        ASSERT_EQ(p.tap("mainmenu_sound_on"), nullptr);
        sound = heartbeat(p);
        ASSERT_FALSE(sound.is_null());
        EXPECT_NEAR(sound["volume"].get<double>(), 1.0, 0.01) << "the story's sound is heard again";
    }
}

TEST(DriverMenu, MusicAndStorySoundsAreHeardAgainAfterAReturnFromTheBackground) {
    Play p;
    p.toNameInput();
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    // The heartbeat of node 22 runs (looping) with the music.
    auto heartbeat = [&p] {
        auto sounds = p.state()["story_sounds"];
        for (const auto& s : sounds)
            if (s["file"] == "herzschlag") return s;
        return json();
    };
    ASSERT_TRUE(p.advanceUntil([&] { return !heartbeat().is_null(); }, 60'000, 250));
    const double full = p.state()["music"]["volume"].get<double>();
    ASSERT_GT(full, 0.5);

    ASSERT_EQ(p.cmd({{"cmd", "background"}}), nullptr);
    p.advance(1000);
    EXPECT_EQ(p.state()["music"]["volume"].get<double>(), 0) << "silent in the background";
    EXPECT_NEAR(heartbeat()["volume"].get<double>(), 0, 0.01);
    ASSERT_EQ(p.cmd({{"cmd", "foreground"}}), nullptr);
    p.advance(100);
    auto sound = heartbeat();
    ASSERT_FALSE(sound.is_null());
    EXPECT_GT(sound["volume"].get<double>(), 0.5) << "the story's sound is heard again";
    p.advance(31'000);
    auto music = p.state()["music"];
    EXPECT_TRUE(music["playing"].get<bool>());
    EXPECT_NEAR(music["volume"].get<double>(), full, 0.01) << "the music has faded in again";
}

TEST(DriverMenu, TheLanguageSwitchReloadsWithTheOtherLanguagesTexts) {
    Play p;
    p.toNameInput();
    ASSERT_TRUE(p.sawText("Please tell me this number"));
    ASSERT_EQ(p.tap("btn_menu"), nullptr);
    p.advance(1000);
    EXPECT_EQ(p.text("mainmenu_title"), "Menu:");
    EXPECT_EQ(p.shown("mainmenu_lang_en")["selected"], true);
    size_t from = p.events.size();
    ASSERT_EQ(p.tap("mainmenu_lang_de"), nullptr);
    p.advance(5000);
    EXPECT_FALSE(p.eventsOf("run_ended", from).empty());
    EXPECT_FALSE(p.eventsOf("run_started", from).empty());
    // The history is replayed in German, silently, and the story waits at the same input.
    EXPECT_TRUE(p.sawText("Bitte sag mir, dass diese Nummer noch jemandem gehört", from));
    EXPECT_FALSE(p.sawText("Please tell me", from));
    for (const auto& e : p.entries({}, from)) EXPECT_FALSE(e["sound"]) << e.dump();
    EXPECT_EQ(p.state()["bar"], "input");
    EXPECT_FALSE(p.overlayOpen("mainmenu")) << "the reload closes the menu";
    ASSERT_EQ(p.tap("btn_menu"), nullptr);
    p.advance(1000);
    EXPECT_EQ(p.shown("mainmenu_lang_de")["selected"], true);
    EXPECT_NE(p.text("mainmenu_sound_label"), "Sound") << "the menu's own texts follow";
    EXPECT_EQ(p.text("mainmenu_push_label"), "Mitteilungen");

    // And back: English again, and the choice is kept across a restart.
    from = p.events.size();
    ASSERT_EQ(p.tap("mainmenu_lang_en"), nullptr);
    p.advance(5000);
    EXPECT_TRUE(p.sawText("Please tell me this number", from));
    from = p.events.size();
    p.cmd({{"cmd", "restart"}});
    p.advance(5000);
    EXPECT_TRUE(p.sawText("Please tell me this number", from));
    EXPECT_FALSE(p.sawText("Bitte sag mir", from));
}

// The story's pictures are held in the player's language only: German shows the pictures
// themselves, English their "_en" variant where there is one. A language switch brings the other
// variants in and lets go of the ones no longer shown.
TEST(DriverMenu, AFreshInstallShowsTheShippedPromotionsInTheMenuAndTheShop) {
    // The reference server's default list holds the same records, so the game keeps its own, whose
    // pictures it ships.
    ServerRig rig;
    PlayOptions options;
    options.serverUrl = rig.url();
    Play p(options);
    p.toNameInput();
    p.advance(65'000);  // the server's list is fetched a minute after the start
    ASSERT_EQ(p.tap("currency_button"), nullptr);
    p.advance(1000);
    ASSERT_TRUE(p.overlayOpen("currencyshop"));
    EXPECT_FALSE(p.shown("promo_card_0").is_null()) << "the card of the first record";
    EXPECT_FALSE(p.shown("promo_card_1").is_null()) << "the card of the second record";
    ASSERT_EQ(p.tap("shop_close"), nullptr);
    p.advance(1000);
    ASSERT_EQ(p.tap("btn_menu"), nullptr);
    p.advance(1000);
    EXPECT_FALSE(p.shown("mainmenu_share_headline").is_null());
    EXPECT_FALSE(p.shown("mainmenu_share_1").is_null()) << "the banner of the first record";
    EXPECT_FALSE(p.shown("mainmenu_share_2").is_null()) << "the banner of the second record";
}

TEST(DriverMenu, PicturesAreHeldInThePlayersLanguage) {
    Play p;
    p.toNameInput();
    auto* assets = p.driver->app()->context().views->assets;
    ASSERT_NE(assets, nullptr);
    auto held = [&](const char* name) { return assets->getTexture(name) != nullptr; };
    EXPECT_TRUE(held("schild_en"));
    EXPECT_FALSE(held("schild")) << "replaced by its English variant";
    EXPECT_TRUE(held("schluessel")) << "no variant: shown in every language";

    ASSERT_EQ(p.tap("btn_menu"), nullptr);
    p.advance(1000);
    ASSERT_EQ(p.tap("mainmenu_lang_de"), nullptr);
    p.advance(5000);
    ASSERT_EQ(p.state()["bar"], "input");
    EXPECT_TRUE(held("schild"));
    EXPECT_TRUE(held("karte"));
    EXPECT_FALSE(held("schild_en"));
    EXPECT_FALSE(held("karte_en"));
    EXPECT_TRUE(held("schluessel"));

    // A German start holds the German pictures from the beginning.
    Play german(PlayOptions{.deviceLanguage = "de-DE"});
    german.toNameInput();
    auto* germanAssets = german.driver->app()->context().views->assets;
    EXPECT_TRUE(germanAssets->getTexture("schild"));
    EXPECT_FALSE(germanAssets->getTexture("schild_en"));
}

TEST(DriverMenu, PushOnAsksAndOffStoresItDenied) {
    // What the player does in the menu before the first wait, whether the menu then shows push on,
    // whether the wait of node 24 (which asks when nothing was decided) asks, and whether leaving
    // the app during the wait schedules a reminder.
    struct Case {
        const char* name;
        std::vector<std::string> taps;  // "yes"/"no" answer the question
        bool on;
        bool askedAtTheWait;
        bool reminders;
    };
    const Case cases[] = {
        {"untouched", {}, false, true, false},
        {"on, yes", {"mainmenu_push_on", "yes"}, true, false, true},
        {"on, no", {"mainmenu_push_on", "no"}, false, false, false},
        {"off", {"mainmenu_push_off"}, false, false, false},
        {"on, yes, then off", {"mainmenu_push_on", "yes", "mainmenu_push_off"}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play p;
        p.toNameInput();
        ASSERT_EQ(p.tap("btn_menu"), nullptr);
        p.advance(1000);
        EXPECT_EQ(p.shown("mainmenu_push_off")["selected"], true) << "nothing decided shows off";
        for (const auto& t : c.taps) {
            if (t == "yes" || t == "no") {
                auto popup = p.state()["popup"];
                ASSERT_FALSE(popup.is_null()) << "on asks first";
                EXPECT_EQ(popup["mode"], "choice");
                EXPECT_EQ(popup["title"], "Notifications");
                ASSERT_EQ(p.cmd({{"cmd", "popup"}, {"answer", t == "yes"}}), nullptr);
                p.advance(500);
            } else {
                ASSERT_EQ(p.tap(t), nullptr);
                p.advance(500);
            }
        }
        EXPECT_TRUE(p.state()["popup"].is_null());
        EXPECT_EQ(p.shown("mainmenu_push_on")["selected"], c.on);
        EXPECT_EQ(p.shown("mainmenu_push_off")["selected"], !c.on);
        ASSERT_EQ(p.tap("mainmenu_close"), nullptr);
        p.advance(1000);

        size_t from = p.events.size();
        ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
        ASSERT_TRUE(p.advanceUntilBar("decision"));
        ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
        ASSERT_TRUE(p.advanceUntilBar("busy"));
        p.advance(2000);
        auto popup = p.state()["popup"];
        EXPECT_EQ(!popup.is_null(), c.askedAtTheWait);
        if (!popup.is_null()) p.cmd({{"cmd", "popup"}, {"answer", false}});

        p.cmd({{"cmd", "background"}});
        p.advance(1000);
        bool scheduled = false;
        for (const auto& e : p.eventsOf("notification", from))
            if (e["action"] == "scheduled") scheduled = true;
        EXPECT_EQ(scheduled, c.reminders);
        p.cmd({{"cmd", "foreground"}});

        // The setting is stored: after a restart the menu shows it the same.
        p.cmd({{"cmd", "restart"}});
        p.advance(5000);
        ASSERT_EQ(p.tap("btn_menu"), nullptr);
        p.advance(1000);
        EXPECT_EQ(p.shown("mainmenu_push_on")["selected"], c.on);
    }
}

// ---------------------------------------------------------------------------------------------
// The phone call

TEST(DriverCall, TheHeadersCallDialsPlaysTheRecordingWithATimerAndHangsUpAtItsEnd) {
    Play p;
    toCall(p);
    size_t from = p.events.size();
    ASSERT_EQ(p.tap("phonecall_btn"), nullptr);
    EXPECT_EQ(p.overlayEvents("phonecall", from), std::vector<bool>{true});
    // Times after the tap: a 0.4 s fade-in, 4 s of dialling, 0.3 s fade of the line, then the
    // recording with its timer (one digit padded, two digits as they are).
    struct Step {
        int64_t atMs;
        const char* state;  // the dialling line's beginning, or "" when it is hidden
        const char* timer;  // the timer's text, or "" when it is hidden
    };
    const Step steps[] = {
        {1'000, "Calling", ""},     {4'000, "Calling", ""},   {5'500, "", "00:01"},
        {13'500, "", "00:09"},      {14'500, "", "00:10"},    {16'500, "", "00:12"},
    };
    int64_t elapsed = 0;
    for (const Step& s : steps) {
        p.advance(s.atMs - elapsed);
        elapsed = s.atMs;
        SCOPED_TRACE(s.atMs);
        EXPECT_TRUE(p.overlayOpen("phonecall"));
        EXPECT_EQ(p.text("phonecall_state").rfind(s.state, 0), 0u) << p.text("phonecall_state");
        if (!*s.state) {
            EXPECT_TRUE(p.shown("phonecall_state").is_null());
        }
        EXPECT_EQ(p.text("phonecall_timer"), s.timer);
        EXPECT_TRUE(contains(p.state()["controls"], "phonecall_hangup"));
        EXPECT_FALSE(contains(p.state()["controls"], "btn_menu")) << "the call covers the header";
    }
    EXPECT_EQ(p.text("phonecall_name"), "Velna");
    // The recording ends by itself and the overlay hangs up.
    ASSERT_TRUE(p.advanceUntil([&] { return !p.overlayOpen("phonecall"); }, 30'000, 500));
    EXPECT_EQ(p.overlayEvents("phonecall", from), (std::vector<bool>{true, false}));
    EXPECT_TRUE(contains(p.state()["controls"], "btn_menu"));
    EXPECT_TRUE(contains(p.state()["controls"], "phonecall_btn")) << "the call can be heard again";
}

TEST(DriverCall, ARecordingOfTwelveSecondsCountsToElevenAndHangsUpByItself) {
    // An application folder whose English recording of the first call lasts 12 s (the quay's waves).
    TempDir app;
    namespace fs = std::filesystem;
    fs::copy(std::getenv("VELNA_APP_DIR"), app.path(), fs::copy_options::recursive);
    fs::copy_file(app.path() / "assets/sounds/wellen.mp3", app.path() / "assets/sounds/anrufe/anruf1_en.mp3",
                  fs::copy_options::overwrite_existing);
    Play p(PlayOptions{.appDir = app.path()});
    toCall(p);
    size_t from = p.events.size();
    ASSERT_EQ(p.tap("phonecall_btn"), nullptr);
    // It connects 4.7 s after the tap (fade-in and dialling) and plays from 1.2 s into the recording,
    // so the call lasts 10.8 s: the timer shows 00:01 at once and never gets past 00:11.
    p.advance(4'800);
    EXPECT_EQ(p.text("phonecall_timer"), "00:01");
    std::string last;
    for (int64_t t = 4'800; t < 20'000 && p.overlayOpen("phonecall"); t += 250) {
        if (!p.text("phonecall_timer").empty()) last = p.text("phonecall_timer");
        EXPECT_NE(p.text("phonecall_timer"), "00:12");
        p.advance(250);
    }
    EXPECT_EQ(last, "00:11");
    EXPECT_FALSE(p.overlayOpen("phonecall")) << "the overlay hangs up by itself";
    EXPECT_EQ(p.overlayEvents("phonecall", from), (std::vector<bool>{true, false}));
}

TEST(DriverCall, HangingUpEndsTheCallWhileDiallingOrTalkingAndItPlaysFromTheStartAgain) {
    for (int64_t hangUpAfter : {2'000, 9'000}) {
        SCOPED_TRACE(hangUpAfter);
        Play p;
        toCall(p);
        size_t from = p.events.size();
        ASSERT_EQ(p.tap("phonecall_btn"), nullptr);
        p.advance(hangUpAfter);
        ASSERT_EQ(p.tap("phonecall_hangup"), nullptr);
        p.advance(1000);
        EXPECT_EQ(p.overlayEvents("phonecall", from), (std::vector<bool>{true, false}));
        EXPECT_FALSE(p.overlayOpen("phonecall"));
        // A second call dials from the beginning.
        ASSERT_EQ(p.tap("phonecall_btn"), nullptr);
        p.advance(1000);
        EXPECT_EQ(p.text("phonecall_state").rfind("Calling", 0), 0u);
        EXPECT_EQ(p.text("phonecall_timer"), "");
        p.advance(4'500);
        EXPECT_EQ(p.text("phonecall_timer"), "00:01");
    }
}

// ---------------------------------------------------------------------------------------------
// Start and game-over screens

TEST(DriverScreens, TheStartScreensSequenceRunsTenPointNineSecondsFromTheTap) {
    Play p;
    EXPECT_EQ(p.overlayEvents("start"), std::vector<bool>{true}) << "a first start shows the start screen";
    EXPECT_FALSE(contains(p.state()["controls"], "start_button")) << "the button comes after the logo";
    ASSERT_EQ(p.cmd({{"cmd", "tap"}, {"name", "start"}, {"wait_ms", 5000}}), nullptr);
    size_t from = p.events.size();
    p.advance(10'700);
    EXPECT_TRUE(p.entries().empty()) << "the history waits for the sequence";
    EXPECT_TRUE(p.overlayEvents("start", from).empty()) << "the start screen still stands";
    p.advance(500);
    EXPECT_EQ(p.overlayEvents("start", from), std::vector<bool>{false});
    p.advance(3000);
    EXPECT_FALSE(p.entries("ChatMessageVelna").empty());
    // Passed once, the start screen does not come again.
    p.cmd({{"cmd", "restart"}});
    from = p.events.size();
    p.advance(3000);
    EXPECT_TRUE(p.overlayEvents("start", from).empty());
    EXPECT_FALSE(p.entries("ChatMessageVelna", from).empty());
}

TEST(DriverScreens, LeavingDuringTheStartSequenceAndComingBackGoesOnToTheStory) {
    // Left 5 s after the tap; back after a short or a long time.
    for (int64_t awayMs : {2'000, 60'000}) {
        SCOPED_TRACE(awayMs);
        Play p;
        ASSERT_EQ(p.cmd({{"cmd", "tap"}, {"name", "start"}, {"wait_ms", 5000}}), nullptr);
        p.advance(5'000);
        ASSERT_EQ(p.cmd({{"cmd", "background"}}), nullptr);
        p.advance(awayMs);
        ASSERT_EQ(p.cmd({{"cmd", "foreground"}}), nullptr);
        if (awayMs < 5'000) {
            EXPECT_TRUE(p.entries().empty()) << "the sequence is not over yet";
            p.advance(10'900 - 5'000 - awayMs - 300);
            EXPECT_TRUE(p.entries().empty());
        }
        ASSERT_TRUE(p.advanceUntilBar("input", 60'000)) << "the story runs to the name input";
        EXPECT_FALSE(p.overlayOpen("start"));
        auto start = p.overlayEvents("start");
        ASSERT_FALSE(start.empty());
        EXPECT_FALSE(start.back());
        p.cmd({{"cmd", "restart"}});
        size_t from = p.events.size();
        p.advance(3000);
        EXPECT_TRUE(p.overlayEvents("start", from).empty()) << "the first start counts as done";
    }
}

TEST(DriverScreens, AGameOverHoldsTheStoryUntilItIsClosedAndTheChoiceComesBackUsable) {
    // Closed after a long while or at once, on a phone and on a tall phone.
    struct Case {
        int width, height;
        int64_t heldMs;
    } cases[] = {{640, 1136, 15 * 60'000}, {640, 1136, 0}, {1080, 2340, 0}};
    for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " held " + std::to_string(c.heldMs));
    PlayOptions options;
    options.width = c.width;
    options.height = c.height;
    Play p(options);
    ASSERT_TRUE(playUntil(p, [&] {
        auto c = p.state()["choices"];
        return c.size() == 2 && c[0] == 61;
    }));
    ASSERT_EQ(p.state()["choices"][0], 61);
    size_t from = p.events.size();
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    ASSERT_TRUE(p.advanceUntil([&] { return contains(p.state()["tappable"], "btn_close"); }, 120'000));
    EXPECT_EQ(p.overlayEvents("gameover", from), std::vector<bool>{true});
    EXPECT_EQ(p.currentId(), 64);
    auto controls = p.state()["controls"];
    EXPECT_EQ(controls, json::array({"gameover_close"})) << "nothing else takes taps";
    size_t entries = p.entries().size();
    p.advance(c.heldMs);
    EXPECT_EQ(p.currentId(), 64) << "the story is held";
    EXPECT_EQ(p.entries().size(), entries);
    ASSERT_EQ(p.tap("btn_close"), nullptr);
    p.advance(1000);
    EXPECT_EQ(p.overlayEvents("gameover", from), (std::vector<bool>{true, false}));
    ASSERT_TRUE(p.advanceUntilBar("decision", 120'000));
    EXPECT_TRUE(p.sawText("That was a mistake", from)) << "the story goes on after the game over";
    EXPECT_EQ(p.state()["choices"], json::array({61, 62})) << "back at the choice";
    // The repeated choice can be answered at once, without dragging the chat: its answers stand in
    // view above the bar, drawn, and take the tap.
    auto takesTaps = [&](const std::string& name) {
        for (const auto& o : p.inspect(name))
            if (o["shown"] == true && o["tappable"] == true) return o;
        return json();
    };
    ASSERT_TRUE(p.advanceUntil([&] { return !takesTaps("decision_2").is_null(); }, 5'000, 250));
    for (const char* answer : {"decision_1", "decision_2"}) {
        auto o = takesTaps(answer);
        ASSERT_FALSE(o.is_null()) << answer;
        EXPECT_EQ(o["hit"], "bubble_button") << answer;
        auto bar = p.shown("bottom_bg");
        EXPECT_LE(o["y"].get<float>() + o["height"].get<float>(), bar["y"].get<float>()) << answer;
    }
    p.cmd({{"cmd", "lint"}});
    EXPECT_EQ(p.eventsOf("lint").back()["findings"], json::array());
    EXPECT_EQ(p.cmd({{"cmd", "choose"}, {"index", 1}}), nullptr);
    }
}

TEST(DriverScreens, TheSocialOfferLeavesTheChatWhenThePlayerGoesOn) {
    Play p;
    ASSERT_TRUE(playUntil(p, [&] { return contains(p.state()["tappable"], "social"); }));
    p.advance(1000);
    ASSERT_FALSE(p.shown("social_weiter").is_null());
    const int offer = p.currentId();
    ASSERT_EQ(p.tap("social"), nullptr);
    p.advance(1000);
    for (const char* item : {"social_group", "social_bewertung", "social_facebook", "social_weiter"})
        EXPECT_TRUE(p.inspect(item).empty()) << item << " is gone from the chat";
    EXPECT_FALSE(contains(p.state()["tappable"], "social"));
    EXPECT_NE(p.currentId(), offer) << "the story went on";
}

// ---------------------------------------------------------------------------------------------
// The shop and the game server

TEST(DriverShop, SkippingWithTooFewDuviduzosOpensTheShopWithTheBalanceAndItCloses) {
    Play p;
    toFirstWait(p);
    if (!p.state()["popup"].is_null()) p.cmd({{"cmd", "popup"}, {"answer", false}});
    p.advance(1000);
    EXPECT_EQ(p.text("currency_balance"), "0") << "the header shows the balance during a wait";
    ASSERT_EQ(p.cmd({{"cmd", "skip"}}), nullptr);
    auto popup = p.state()["popup"];
    ASSERT_FALSE(popup.is_null());
    EXPECT_NE(popup["text"].get<std::string>().find("10 Duviduzos"), std::string::npos) << popup.dump();
    size_t from = p.events.size();
    ASSERT_EQ(p.cmd({{"cmd", "popup"}, {"answer", true}}), nullptr);
    p.advance(1000);
    EXPECT_EQ(p.overlayEvents("currencyshop", from), std::vector<bool>{true});
    EXPECT_TRUE(p.overlayOpen("currencyshop"));
    EXPECT_EQ(p.text("shop_balance"), "0");
    auto line = p.shown("shop_balance_line");
    auto panel = p.shown("shop_panel");
    ASSERT_FALSE(line.is_null());
    ASSERT_FALSE(panel.is_null());
    EXPECT_GT(line["y"].get<float>(), panel["y"].get<float>());
    EXPECT_LT(line["y"].get<float>(), panel["y"].get<float>() + panel["height"].get<float>());
    EXPECT_TRUE(p.shown("shop_card_offerwall").is_null()) << "no offerwall card without the server's switch";
    EXPECT_TRUE(contains(p.state()["controls"], "shop_close"));

    ASSERT_EQ(p.tap("shop_close"), nullptr);
    p.advance(1500);
    EXPECT_EQ(p.overlayEvents("currencyshop", from), (std::vector<bool>{true, false}));
    EXPECT_FALSE(p.overlayOpen("currencyshop"));
    EXPECT_EQ(p.state()["bar"], "busy") << "the wait goes on";
    EXPECT_TRUE(contains(p.state()["controls"], "btn_skip"));
}

TEST(DriverServer, AnOfferwallCreditReachesTheHeaderAndTheOpenShop) {
    ServerRig rig(serverConfig(true));
    Play p(PlayOptions{.serverUrl = rig.url()});
    p.toNameInput();
    // Registered: the start grant of the server's settings is the balance.
    auto devices = rig.server.store().devices();
    ASSERT_EQ(devices.size(), 1u);
    const std::string appId = devices[0]["app_id"];
    EXPECT_EQ(p.state()["balance"], 50);
    EXPECT_EQ(p.text("currency_balance"), "50");

    ASSERT_EQ(p.tap("currency_button"), nullptr);
    p.advance(1000);
    ASSERT_TRUE(p.overlayOpen("currencyshop"));
    EXPECT_EQ(p.text("shop_balance"), "50");

    // The server switched the offerwall on: its card is there and leads to this device's page.
    ASSERT_FALSE(p.shown("shop_card_offerwall").is_null());
    size_t from = p.events.size();
    ASSERT_EQ(p.tap("shop_card_offerwall"), nullptr);
    auto opened = p.eventsOf("open_url", from);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], rig.url() + "/annecy/redirectTo?app_id=" + appId);

    ASSERT_TRUE(rig.server.store().credit(appId, 25, 0));
    // The game asks for rewards once a minute.
    ASSERT_TRUE(p.advanceUntil([&] { return p.state()["balance"] == 75; }, 61'000, 5'000));
    EXPECT_EQ(p.text("currency_balance"), "75");
    EXPECT_EQ(p.text("shop_balance"), "75") << "the open shop follows";
    auto popup = p.state()["popup"];
    ASSERT_FALSE(popup.is_null());
    EXPECT_EQ(popup["mode"], "info");
    EXPECT_NE(popup["text"].get<std::string>().find("25"), std::string::npos);
    // The player reads English: the note of the credit is in English too.
    EXPECT_EQ(popup["text"], "You have been credited 25 Duviduzos.");
    bool reported = false;
    for (const auto& e : rig.server.store().events())
        if (e["kind"] == "annecy_rewarded") reported = true;
    EXPECT_TRUE(reported);

    // Reported once: the next minutes add nothing.
    p.cmd({{"cmd", "popup"}, {"answer", true}});
    p.advance(3 * 60'000);
    EXPECT_EQ(p.state()["balance"], 75);
    EXPECT_EQ(p.text("shop_balance"), "75");
}

TEST(DriverServer, ACreditThatComesWhileTheStorysQuestionShowsWaitsForItsAnswer) {
    ServerRig rig(serverConfig(true));
    Play p(PlayOptions{.serverUrl = rig.url()});
    toFirstWait(p);
    // The wait asks about notifications; the credit comes while that question is open.
    auto question = p.state()["popup"];
    ASSERT_FALSE(question.is_null());
    ASSERT_EQ(question["title"], "Notifications");
    auto devices = rig.server.store().devices();
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_TRUE(rig.server.store().credit(devices[0]["app_id"], 25, 0));
    size_t from = p.events.size();
    ASSERT_TRUE(p.advanceUntil([&] { return p.state()["balance"] == 75; }, 61'000, 5'000));
    EXPECT_EQ(p.state()["popup"]["title"], "Notifications") << "the question stays until it is answered";
    EXPECT_TRUE(p.eventsOf("popup", from).empty()) << "the credit's note waits";
    EXPECT_NE(p.text("popup_title"), "Info");

    ASSERT_EQ(p.cmd({{"cmd", "popup"}, {"answer", true}}), nullptr);
    p.advance(1000);
    auto note = p.state()["popup"];
    ASSERT_FALSE(note.is_null()) << "the credit's note follows";
    EXPECT_EQ(note["text"], "You have been credited 25 Duviduzos.");
    EXPECT_EQ(p.text("popup_text"), "You have been credited 25 Duviduzos.");
    ASSERT_EQ(p.cmd({{"cmd", "popup"}, {"answer", true}}), nullptr);
    p.advance(1000);
    EXPECT_TRUE(p.state()["popup"].is_null());

    // The question's answer was taken: notifications are on.
    ASSERT_EQ(p.tap("btn_menu"), nullptr);
    p.advance(1000);
    EXPECT_EQ(p.shown("mainmenu_push_on")["selected"], true);
}

namespace {

// A cross-promotion record whose card and banner pictures the reference server serves.
json promotion(const std::string& base, int id) {
    std::string n = std::to_string(id);
    return {{"id", id},
            {"title_de", "Spiel " + n},
            {"title_en", "Game " + n},
            {"description_de", "d"},
            {"description_en", "e"},
            {"image_path", base + "/updates/prod/promo_card_" + n + ".png"},
            {"image_name", "promo_card_" + n},
            {"banner_path", base + "/updates/prod/promo_banner_" + n + ".png"},
            {"banner_name", "promo_banner_" + n},
            {"image_width", "180"},
            {"image_height", "180"},
            {"link_ios", "https://apps.example/" + n},
            {"link_android", "https://play.example/" + n}};
}

}  // namespace

TEST(DriverServer, TheMenusCrossPromotionStripShowsTheServersRecords) {
    for (int count : {3, 1, 0}) {
        SCOPED_TRACE(count);
        ServerRig rig;
        auto pictures = rig.dir.path() / "updates" / "prod";
        std::filesystem::create_directories(pictures);
        std::filesystem::path app = std::getenv("VELNA_APP_DIR");
        // The store names a picture by its file name: the records' picture names match their files.
        json list = json::array();
        for (int i = 0; i < count; ++i) {
            std::string n = std::to_string(101 + i);
            for (const char* kind : {"promo_card_", "promo_banner_"})
                std::filesystem::copy_file(app / "assets/graphics/app_icons/icon_152x152.png",
                                           pictures / (kind + n + ".png"));
            list.push_back(promotion(rig.url(), 101 + i));
        }
        rig.writeConfig(serverConfig(false, list));
        ASSERT_FALSE(rig.server.reloadConfig());

        Play p(PlayOptions{.serverUrl = rig.url()});
        p.toNameInput();
        p.advance(65'000);  // the list is fetched a minute after the start
        ASSERT_EQ(p.tap("btn_menu"), nullptr);
        p.advance(1000);
        std::vector<std::string> banners;
        std::regex banner("mainmenu_share_[0-9]+");
        for (const auto& o : p.inspect("mainmenu_share_*"))
            if (std::regex_match(o["name"].get<std::string>(), banner) && o["shown"] == true)
                banners.push_back(o["name"]);
        // The strip has room for two banners: the first two records. An empty server list leaves the
        // records the game ships (ids 1 and 2), whose pictures come with it.
        std::vector<std::string> expected;
        for (int i = 0; i < std::min(count, 2); ++i) expected.push_back("mainmenu_share_" + std::to_string(101 + i));
        if (count == 0) expected = {"mainmenu_share_1", "mainmenu_share_2"};
        std::sort(banners.begin(), banners.end());
        EXPECT_EQ(banners, expected);
        EXPECT_FALSE(p.shown("mainmenu_share_headline").is_null()) << "the headline over the banners";
        auto panel = p.shown("mainmenu_panel");
        for (const auto& name : banners) {
            auto b = p.shown(name);
            EXPECT_GE(b["y"].get<float>(), panel["y"].get<float>() + panel["height"].get<float>() - 1)
                << "the strip lies below the panel";
            EXPECT_LE(b["y"].get<float>() + b["height"].get<float>(), 1136.5f);
        }
        if (count > 0) {
            size_t from = p.events.size();
            ASSERT_EQ(p.tap(expected[0]), nullptr);
            auto opened = p.eventsOf("open_url", from);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0]["url"], "https://play.example/101") << "the desktop opens the store's web page";
        }
    }
}

TEST(DriverServer, APlayerWaitingAtTheEndOfTheStoryReadsOnAfterAnUpdateWithoutARestart) {
    ServerRig rig;
    PlayOptions options;
    options.serverUrl = rig.url();
    Play p(options);
    p.toNameInput();
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    p.advance(5000);
    // The player has read to the ending "Der erste Zug": its chapter end is the last node reached and
    // stays open, as it does wherever the story ended.
    {
        auto db = openDirect(p.config.workingDatabasePath(), p.config.dbKey());
        db->execute("UPDATE nodes SET status = 'finished' WHERE status IN ('open', 'waiting')");
        db->execute(
            "UPDATE nodes SET status = 'open', sort = (SELECT node_sort + 1 FROM settings), chat_type_id = 1,"
            " date_start = ? WHERE id = 2590",
            {p.clock.nowMs()});
        db->execute("UPDATE settings SET node_sort = node_sort + 1");
    }
    p.cmd({{"cmd", "restart"}});
    p.advance(60'000);
    ASSERT_EQ(p.currentId(), 2590) << "resting at the end";

    // Now the next chapter is published; the game finds it at its next check, ten minutes on.
    const std::string stamp = "2027-01-01 00:00:00";
    auto folder = rig.dir.path() / "updates" / "prod" / "chapter4";
    std::filesystem::create_directories(folder);
    json description = {
        {"app_version", 7},
        {"datetime", stamp},
        {"files", json::array()},
        {"database",
         {"INSERT INTO nodes (id, chapter_id, type, payload, status, modified) VALUES (3000, 4, 'text',"
          " '{\"text_id\":\"c4_1\",\"children\":[]}', 'closed', '" +
              stamp + "')",
          "INSERT INTO texts (identifier, language, text, modified) VALUES ('c4_1', 'en', 'A new day at the "
          "quay.', '" +
              stamp + "')",
          "INSERT INTO texts (identifier, language, text, modified) VALUES ('c4_1', 'de', 'Ein neuer Tag am "
          "Kai.', '" +
              stamp + "')"}},
        {"new_content", true},
        {"last_id", 2590},
        {"connected_id", 3000},
        {"start_id", 3000}};
    platform::fs::writeFileAtomic(folder / "update.json", description.dump());
    // Signed with the development key whose public half the shipped settings name.
    auto devKey = platform::fs::readFile(std::filesystem::path(VELNA_TEST_SOURCE_DIR) /
                                         "scripts/dev/update-signing-dev.pem");
    ASSERT_TRUE(devKey);
    std::string signError;
    auto signature = velna::UpdateSignature::sign(*devKey, description.dump(), {}, signError);
    ASSERT_TRUE(signature) << signError;
    platform::fs::writeFileAtomic(folder / (std::string("update.json") + velna::UpdateSignature::kSuffix), *signature);
    platform::fs::writeFileAtomic(rig.dir.path() / "updates" / "prod" / "app_update.json",
                                  json::array({{{"app_version", 7},
                                                {"update_path", "chapter4"},
                                                {"update_config", "update.json"},
                                                {"restart_required", false}}})
                                      .dump());
    size_t from = p.events.size();
    EXPECT_TRUE(p.advanceUntil([&] { return p.sawText("A new day at the quay.", from); }, 700'000, 10'000))
        << "the new chapter begins where the story had ended";
    EXPECT_EQ(openDirect(p.config.workingDatabasePath(), p.config.dbKey())
                  ->execute("SELECT status FROM nodes WHERE id = 2590")
                  .rows[0]["status"],
              "finished")
        << "the chapter end was passed into the new part";
}

// ---------------------------------------------------------------------------------------------
// Chat behaviours

TEST(DriverChat, AStoppingWaitPassesOnlyWhileTheAppIsInTheForeground) {
    struct Case {
        const char* name;
        bool away;
    };
    for (const Case& c : {Case{"foreground", false}, Case{"background", true}}) {
        SCOPED_TRACE(c.name);
        Play p;
        ASSERT_TRUE(playToNode(p, 37));
        auto s = p.state();
        ASSERT_EQ(s["bar"], "busy");
        int64_t left = s["countdown_ms"];
        ASSERT_GT(left, 3'000'000);
        if (!c.away) {
            p.advance(left + 2'000);
            EXPECT_NE(p.currentId(), 37) << "the wait passes at its time";
            continue;
        }
        p.cmd({{"cmd", "background"}});
        p.advance(left + 3'600'000);
        EXPECT_EQ(p.currentId(), 37) << "the stopping wait holds while the app is away";
        size_t from = p.events.size();
        p.cmd({{"cmd", "foreground"}});
        p.advance(2'000);
        EXPECT_NE(p.currentId(), 37) << "back in the app, the story goes on";
        EXPECT_TRUE(p.advanceUntil([&] { return !p.entries({}, from).empty(); }, 60'000));
    }
}

// Plays the heroine's chat up to her last message of the chapter (less than a page) and lets it rest.
static bool playToHerLastMessageOfTheChapter(Play& p) {
    const bool reached = playUntil(p, [&] {
        for (const auto& e : p.entries())
            if (e["node_id"] == 66) return true;
        return false;
    });
    p.advance(10'000);
    return reached;
}

TEST(DriverChat, ALongHistoryShowsItsNewestPageAndDraggingToTheTopLoadsOlderEntries) {
    Play p;
    // The heroine's chat up to her last message of the chapter, less than a page; the stored
    // history then gets two older days with copies of her messages (ids 100000 and 200000 higher,
    // clear of the story's own).
    ASSERT_TRUE(playToHerLastMessageOfTheChapter(p));
    {
        auto db = openDirect(p.config.workingDatabasePath(), p.config.dbKey());
        for (int copy : {1, 2})
            db->execute("INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, read,"
                        " chat_type_id, modified) SELECT id + ?, chapter_id, type, payload, status, sort - ?,"
                        " date_start - ?, date_delay, read, chat_type_id, modified FROM nodes"
                        " WHERE chat_type_id = 1 AND status = 'finished' AND type = 'text' AND id < 1000",
                        {copy * 100'000, copy * 1000, copy * 86'400'000LL});
    }
    p.cmd({{"cmd", "restart"}});
    p.advance(5000);
    ASSERT_FALSE(p.shown("message_66").is_null()) << "the newest message is in view";
    const int current = p.currentId();
    EXPECT_TRUE(p.inspect("message_200011").empty()) << "the oldest page is not loaded yet";
    // The player drags the list down (towards older entries) until the first message is there.
    bool oldest = false;
    for (int drag = 0; drag < 30 && !oldest; ++drag) {
        ASSERT_EQ(p.cmd({{"cmd", "drag"}, {"x", 320}, {"y0", 250}, {"y1", 850}}), nullptr);
        p.advance(1500);
        oldest = !p.inspect("message_200011").empty();
    }
    EXPECT_TRUE(oldest) << "dragging to the top pages the oldest entries in";
    EXPECT_FALSE(p.inspect("message_66").empty()) << "newer entries stay in the list";
    bool inView = !p.shown("message_200011").is_null();
    for (int drag = 0; drag < 10 && !inView; ++drag) {
        ASSERT_EQ(p.cmd({{"cmd", "drag"}, {"x", 320}, {"y0", 250}, {"y1", 850}}), nullptr);
        p.advance(1500);
        inView = !p.shown("message_200011").is_null();
    }
    EXPECT_TRUE(inView) << "the first message can be scrolled into view";
    EXPECT_EQ(p.currentId(), current) << "scrolling changes nothing of the story";
}

TEST(DriverChat, TenThousandEntriesOfHistoryStartWithTheNewestPageAndTheOlderOnesComeByScrolling) {
    Play p;
    ASSERT_TRUE(playToHerLastMessageOfTheChapter(p));
    // 10 000 older messages of hers (ids from 1 000 000, ten minutes apart, all before the story's
    // own history), each showing the text of her first message.
    {
        auto db = openDirect(p.config.workingDatabasePath(), p.config.dbKey());
        db->execute("BEGIN");
        db->execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 10000)"
                    " INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay,"
                    " read, chat_type_id, modified) SELECT 1000000 + i, 1, 'text',"
                    " (SELECT payload FROM nodes WHERE id = 66), 'finished', i - 20000,"
                    " (SELECT min(date_start) FROM nodes WHERE date_start > 0) - (10000 - i) * 600000,"
                    " 0, 1, 1, datetime('now') FROM n");
        db->execute("COMMIT");
    }
    const size_t from = p.events.size();
    p.cmd({{"cmd", "restart"}});
    p.advance(5000);
    ASSERT_FALSE(p.shown("message_66").is_null()) << "the newest message is in view";
    const int current = p.currentId();
    EXPECT_GE(p.entries({}, from).size(), 10'000u) << "the recorder still reports the whole history";
    EXPECT_LT(p.inspect("message_*").size(), 60u) << "the list holds about a page";
    EXPECT_TRUE(p.inspect("message_1009999").empty()) << "older pages are not made yet";
    // Dragging towards older entries brings in the newest of the inserted ones, then those before.
    bool reached = false;
    for (int drag = 0; drag < 30 && !reached; ++drag) {
        ASSERT_EQ(p.cmd({{"cmd", "drag"}, {"x", 320}, {"y0", 250}, {"y1", 850}}), nullptr);
        p.advance(1500);
        reached = !p.inspect("message_1009975").empty();
    }
    EXPECT_TRUE(reached) << "scrolling up pages older entries in";
    EXPECT_FALSE(p.inspect("message_1009999").empty());
    EXPECT_TRUE(p.inspect("message_1000000").empty()) << "the oldest stays unmade";
    EXPECT_EQ(p.currentId(), current) << "scrolling changes nothing of the story";
}

TEST(DriverChat, APictureOpensFullScreenOnATapAndClosesOnTheNext) {
    Play p;
    p.toNameInput();
    auto entry = p.entries("ChatPicture");
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_EQ(entry[0]["node_id"], 14);
    EXPECT_EQ(entry[0]["filename"], "lichtung");
    auto small = p.shown("picture");
    ASSERT_FALSE(small.is_null());
    size_t from = p.events.size();
    ASSERT_EQ(p.tap("picture_button"), nullptr);
    p.advance(1000);
    EXPECT_EQ(p.overlayEvents("picture", from), std::vector<bool>{true});
    EXPECT_TRUE(p.overlayOpen("picture"));
    auto full = p.shown("picture_show_picture");
    ASSERT_FALSE(full.is_null());
    EXPECT_NEAR(full["width"].get<float>(), 640, 1) << "as wide as the stage";
    EXPECT_GT(full["width"].get<float>(), small["width"].get<float>());
    EXPECT_EQ(p.state()["controls"], json::array({"picture_show_close"}));
    ASSERT_EQ(p.tap("picture_show_close"), nullptr);
    p.advance(1000);
    EXPECT_EQ(p.overlayEvents("picture", from), (std::vector<bool>{true, false}));
    EXPECT_TRUE(p.inspect("picture_show*").empty());
    EXPECT_TRUE(contains(p.state()["controls"], "input_text"));
    EXPECT_EQ(p.state()["bar"], "input");
}

TEST(DriverChat, TheHistoryFadesInAndTheFogStandsStillOnceTheChatIsIn) {
    Play p;
    p.toNameInput();
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    // A restart replays the history into a list that fades in over half a second.
    ASSERT_EQ(p.cmd({{"cmd", "restart"}}), nullptr);
    ASSERT_TRUE(p.advanceUntil([&] { return !p.shown("chatlist").is_null(); }, 10'000, 50));
    auto list = p.shown("chatlist");
    EXPECT_LT(list["alpha"].get<double>(), 1.0) << "still fading in";
    p.advance(1000);
    EXPECT_NEAR(p.shown("chatlist")["alpha"].get<double>(), 1.0, 1e-6);
    auto fog = p.shown("bg_fog1");
    ASSERT_FALSE(fog.is_null());
    p.advance(5000);
    EXPECT_EQ(p.shown("bg_fog1")["x"], fog["x"]) << "the fog no longer drifts";
}

TEST(DriverCall, TheCallScreenAndTheTypingLineSpeakThePlayersLanguage) {
    struct Case {
        const char* device;
        const char* phone;
    } cases[] = {{"en-GB", "Mobile"}, {"de-DE", "Mobil"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        PlayOptions options;
        options.deviceLanguage = c.device;
        Play p(options);
        toCall(p);
        ASSERT_EQ(p.tap("phonecall_btn"), nullptr);
        p.advance(1000);
        EXPECT_EQ(p.text("phonecall_mobil"), c.phone);
        p.cmd({{"cmd", "lint"}});
        EXPECT_EQ(p.eventsOf("lint").back()["findings"], json::array());
    }
}

TEST(DriverScreens, AfterAFadeTextTheDarkBackdropHoldsUntilTheChatTypeSwitch) {
    Play p;
    size_t from = p.events.size();
    auto fading = [&] {
        for (const auto& e : p.eventsOf("overlay", from))
            if (e["name"] == "fadetext") return true;
        return false;
    };
    // In steps of a second, to meet "The next morning" (node 55) as it begins.
    ASSERT_TRUE(playUntil(p, fading, 20'000, 1'000));
    const size_t fadeAt = p.events.size();
    // From the moment the text is fully shown to the reload of the switch, the old chat and the
    // header stay hidden behind the backdrop: never drawn again, never faded out a second time.
    p.advance(3600);
    bool reloaded = false;
    for (int step = 0; step < 200 && !reloaded; ++step) {
        reloaded = !p.eventsOf("run_started", fadeAt).empty();
        if (reloaded) break;
        for (const char* view : {"chatlist", "header"}) {
            auto shown = p.shown(view);
            if (!shown.is_null()) {
                EXPECT_LT(shown["alpha"].get<double>(), 0.01) << view << " at step " << step;
            }
        }
        p.advance(100);
    }
    EXPECT_TRUE(reloaded) << "the switch reloads the screens";
}

TEST(DriverChat, AMessageOfTheNextDayGetsItsSeparatorWhileTheChatIsOpen) {
    Play p;
    p.toNameInput();
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    // Leave the app and come back two minutes before local midnight; the ten minutes' wait after the
    // answer then ends on the next day while the chat is open.
    ASSERT_EQ(p.cmd({{"cmd", "background"}}), nullptr);
    std::time_t now = static_cast<std::time_t>(p.clock.nowMs() / 1000);
    std::tm local = *std::localtime(&now);
    const int64_t toMidnight = ((23 - local.tm_hour) * 3600 + (59 - local.tm_min) * 60 + (60 - local.tm_sec)) * 1000LL;
    p.clock.advance(toMidnight - 120'000);
    ASSERT_EQ(p.cmd({{"cmd", "foreground"}}), nullptr);
    size_t from = p.events.size();
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("busy"));
    if (!p.state()["popup"].is_null()) p.cmd({{"cmd", "popup"}, {"answer", false}});
    ASSERT_TRUE(p.advanceUntil([&] { return p.state()["bar"] != "busy"; }, 15 * 60'000, 10'000));
    p.advance(60'000);
    int days = 0;
    bool afterMidnight = false;
    for (const auto& e : p.entries({}, from)) {
        if (e["kind"] == "DayEntry") ++days;
        if (e["kind"] == "ChatMessageVelna" && e["time"].is_number()) {
            std::time_t t = static_cast<std::time_t>(e["time"].get<int64_t>() / 1000);
            if (std::localtime(&t)->tm_mday != local.tm_mday) afterMidnight = true;
            EXPECT_LE(e["time"].get<int64_t>(), p.clock.nowMs()) << "no time ahead of the clock";
        }
    }
    ASSERT_TRUE(afterMidnight) << "the chat went on past midnight";
    EXPECT_EQ(days, 1) << "the new day has its separator";
}

TEST(DriverServer, MessagesAfterASkippedWaitShowTheTimeTheyCame) {
    ServerRig rig(serverConfig(false));
    Play p(PlayOptions{.serverUrl = rig.url()});
    toFirstWait(p);
    if (!p.state()["popup"].is_null()) p.cmd({{"cmd", "popup"}, {"answer", false}});
    p.advance(10'000);
    ASSERT_EQ(p.cmd({{"cmd", "skip"}}), nullptr);
    ASSERT_EQ(p.cmd({{"cmd", "popup"}, {"answer", true}}), nullptr);
    size_t from = p.events.size();
    p.advance(60'000);
    const int64_t now = p.clock.nowMs();
    size_t messages = 0;
    for (const auto& e : p.entries("ChatMessageVelna", from)) {
        ++messages;
        EXPECT_LE(e["time"].get<int64_t>(), now) << "shown at most a minute ago, not at the planned time";
        EXPECT_GE(e["time"].get<int64_t>(), now - 60'000);
    }
    ASSERT_GT(messages, 0u) << "the skip let the story go on";
    // The history after a restart shows the same times.
    std::vector<int64_t> shown;
    for (const auto& e : p.entries("ChatMessageVelna", from)) shown.push_back(e["time"]);
    size_t before = p.events.size();
    ASSERT_EQ(p.cmd({{"cmd", "restart"}}), nullptr);
    p.advance(5000);
    std::vector<int64_t> replayed;
    for (const auto& e : p.entries("ChatMessageVelna", before))
        if (std::find(shown.begin(), shown.end(), e["time"].get<int64_t>()) != shown.end()) replayed.push_back(e["time"]);
    EXPECT_EQ(replayed.size(), shown.size());
}
