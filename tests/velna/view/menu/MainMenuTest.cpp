// The main menu on a headless display: opening and closing with its animations, the pairs that mirror
// and change the settings, the web links, and the wait countdown the chat controller relies on.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/ui/Label.h"
#include "velna/view/components/header/menu/MainmenuShare.h"
#include "velna/view/components/header/menu/MainmenuSwitchRow.h"

using namespace velna;
using namespace velna::testing;

namespace {

// Asks the renderer and not the menu, so a menu that calls itself hidden but is still painted
// would be caught.
bool drawn(MenuFixture& f, const std::string& texture) {
    return !f.h.renderer.drawsOfTexture(texture).empty();
}

}  // namespace

TEST(MainMenu, OpensOutOfTheMenuButtonAndClosesEveryWay) {
    MenuFixture f;
    EXPECT_EQ(f.menu->state(), MainMenu::State::Hidden);
    EXPECT_FALSE(drawn(f, "mainmenu_bg"));

    f.menu->toggle();
    // Stops inside the opening: the panel is part of the way to full size, while the share strip
    // has not begun. The 500 ms that follow let both finish.
    f.h.advance(100);
    EXPECT_EQ(f.menu->state(), MainMenu::State::Opening);
    auto& panel = f.h.find("mainmenu_panel");
    EXPECT_GT(panel.scaleX(), 0.f);
    EXPECT_LT(panel.scaleX(), 1.f);
    EXPECT_FLOAT_EQ(f.menu->share()->alpha(), 0.f) << "the strip starts fading in 0.2 s later";
    f.h.advance(500);
    EXPECT_EQ(f.menu->state(), MainMenu::State::Open);
    EXPECT_FLOAT_EQ(f.h.find("mainmenu_dim").alpha(), MainMenu::kDimAlpha);
    EXPECT_FLOAT_EQ(panel.alpha(), 1.f);
    EXPECT_FLOAT_EQ(f.menu->share()->alpha(), 1.f);
    EXPECT_TRUE(drawn(f, "mainmenu_bg"));
    EXPECT_NE(f.h.renderer.findText("Menü:"), nullptr);

    // The header's button, the close button and a touch on the dimming layer all close it.
    struct Way {
        const char* name;
        std::function<void(MenuFixture&)> close;
    } ways[] = {
        {"toggle", [](MenuFixture& m) { m.menu->toggle(); }},
        {"close button", [](MenuFixture& m) { m.h.tap("mainmenu_close"); }},
        {"dimming layer", [](MenuFixture& m) { m.h.tapAt(100, 30); }},
    };
    for (const auto& way : ways) {
        // The first round finds the menu open from the checks above; the later ones have to open
        // it again, since the way before them ended hidden.
        if (f.menu->state() == MainMenu::State::Hidden) f.toggleAndSettle();
        way.close(f);
        // The closing takes longer than these 100 ms and is over after 300 more, so both the state
        // in between and the final one are seen.
        f.h.advance(100);
        EXPECT_EQ(f.menu->state(), MainMenu::State::Closing) << way.name;
        EXPECT_TRUE(drawn(f, "mainmenu_bg")) << way.name << ": the panel still fades";
        f.h.advance(300);
        EXPECT_EQ(f.menu->state(), MainMenu::State::Hidden) << way.name;
        EXPECT_FALSE(f.menu->visible()) << way.name;
        EXPECT_FALSE(drawn(f, "mainmenu_bg")) << way.name;
    }

    // Touching the panel itself does not close it.
    f.toggleAndSettle();
    // The settled panel spans 257 to 595 across and 75 to 559 down. This point lies inside it,
    // while the 100, 30 used above lies outside, on the dimming layer.
    f.h.tapAt(300, 500);
    f.h.advance(400);
    EXPECT_EQ(f.menu->state(), MainMenu::State::Open);

    // A toggle during the closing fade closes again and ends hidden.
    f.menu->toggle();
    // The fade is still running at this point, so the second toggle meets the state Closing. It
    // does not turn the menu round to open again.
    f.h.advance(150);
    f.menu->toggle();
    f.h.advance(400);
    EXPECT_EQ(f.menu->state(), MainMenu::State::Hidden);
    EXPECT_FALSE(f.menu->visible());
}

TEST(MainMenu, PanelHangsWithItsTopRightCornerUnderTheMenuButton) {
    struct Case {
        // The right edge is the middle of the menu button, 640 - 15 - 60 / 2 = 595, and the top
        // lies 41 above the header's lower edge, 116 - 41 = 75. At 320 x 568 the scale is 0.5: the
        // anchor's 300 is taken as it is, 80 - 20.5 = 59.5 is the top, and the 338 x 484 panel
        // halves to 169 x 242.
        int width, height;
        // False leaves the menu without the header's measurements, so it has to work out the
        // anchor by itself.
        bool hook;
        MainMenu::Anchor anchor;
        float right, top, width_, height_;
    } cases[] = {
        // Without the header's measurements: the button 15 from the right edge, 60 wide; header 116 high.
        {640, 1136, false, {}, 595, 75, 338, 484},
        {320, 568, true, {300, 80}, 300, 80 - 20.5f, 169, 242},
    };
    for (const auto& c : cases) {
        MenuOptions o;
        o.width = c.width, o.height = c.height, o.anchorHook = c.hook, o.anchor = c.anchor;
        MenuFixture f(o);
        // The panel grows while it opens, so its drawn bounds are final just after it has settled.
        f.toggleAndSettle();
        auto draws = f.h.renderer.drawsOfTexture("mainmenu_bg");
        ASSERT_EQ(draws.size(), 1u) << c.width;
        const auto& box = draws[0].bounds;
        EXPECT_NEAR(box.x + box.width, c.right, 0.01) << c.width;
        EXPECT_NEAR(box.y, c.top, 0.01) << c.width;
        EXPECT_NEAR(box.width, c.width_, 0.01) << c.width;
        EXPECT_NEAR(box.height, c.height_, 0.01) << c.width;
    }
}

TEST(MainMenu, SoundPairTurnsStorySoundsAndMusicOffAndOn) {
    MenuOptions o;
    // Both settings start off, because the one pair of buttons stands for both and has to write
    // the two together.
    o.settings = {{"sound", 0}, {"music", 0}};
    MenuFixture f(o);
    f.toggleAndSettle();
    EXPECT_FALSE(f.pairButton("mainmenu_sound_on").isSelected());
    EXPECT_TRUE(f.pairButton("mainmenu_sound_off").isSelected());
    EXPECT_EQ(f.pairButton("mainmenu_sound_off").label()->format().color, 0x0E141Bu)
        << "selected label colour";
    EXPECT_EQ(f.pairButton("mainmenu_sound_on").label()->format().color, 0xC9D4E0u);

    f.h.tap("mainmenu_sound_on");
    EXPECT_EQ(f.calls, (std::vector<std::string>{"startChatSounds", "startMusic"}))
        << "no click while sound was off";
    EXPECT_EQ(f.run.storedSetting("sound"), 1);
    EXPECT_EQ(f.run.storedSetting("music"), 1);
    EXPECT_TRUE(f.pairButton("mainmenu_sound_on").isSelected());
    EXPECT_FALSE(f.pairButton("mainmenu_sound_off").isSelected());
    // Three pairs, for sound, language and push messages, with one selected button in each.
    EXPECT_EQ(f.h.renderer.drawsOfTexture("mainmenu_btn_on").size(), 3u) << "one selected button per pair";

    f.calls.clear();
    f.h.tap("mainmenu_sound_off");
    // The click comes first, while sound still counts as on; after the switch it would be silent,
    // as it was in the tap above.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"click", "pauseChatSounds", "stopMusic"}));
    EXPECT_EQ(f.run.storedSetting("sound"), 0);
    EXPECT_EQ(f.run.storedSetting("music"), 0);
    EXPECT_TRUE(f.pairButton("mainmenu_sound_off").isSelected());
}

TEST(MainMenu, LanguagePairStoresTheOtherLanguageAndReloads) {
    struct Case {
        const char* start;
        const char* button;
        // Tapping the language already in use changes nothing, so it must not reload.
        bool reloads;
        const char* stored;
    } cases[] = {
        {"de", "mainmenu_lang_en", true, "en"},
        {"en", "mainmenu_lang_de", true, "de"},
        {"de", "mainmenu_lang_de", false, "de"},
        {"en", "mainmenu_lang_en", false, "en"},
    };
    for (const auto& c : cases) {
        MenuOptions o;
        o.settings = {{"language", c.start}};
        MenuFixture f(o);
        f.toggleAndSettle();
        EXPECT_EQ(f.pairButton(std::string("mainmenu_lang_") + c.start).isSelected(), true) << c.start;
        f.h.tap(c.button);
        // Counts the reloads and does not just look for one, so a double reload fails as well.
        const bool reloaded = std::count(f.calls.begin(), f.calls.end(), "reload") == 1;
        EXPECT_EQ(reloaded, c.reloads) << c.start << " " << c.button;
        EXPECT_EQ(f.run.storedSetting("language"), c.stored) << c.start << " " << c.button;
        // In the reloading cases the tap has already taken the menu away, so from here on the test
        // may use the fixture but not f.menu.
        EXPECT_EQ(f.menu == nullptr, c.reloads) << "the reload dropped the menu";
        f.h.advance(1000);  // nothing of a dropped menu runs on
    }
}

TEST(MainMenu, PushOnAsksThroughThePopupAndOffDenies) {
    struct Case {
        const char* start;
        const char* button;
        int popups;
        // Empty where no popup comes up; the test reads it just in the cases with a popup.
        std::optional<bool> answer;
        const char* stored;
        bool onSelected;
    } cases[] = {
        {"", "mainmenu_push_on", 1, true, "authorized", true},
        {"", "mainmenu_push_on", 1, false, "denied", false},
        {"denied", "mainmenu_push_on", 1, true, "authorized", true},
        {"authorized", "mainmenu_push_on", 0, std::nullopt, "authorized", true},
        {"authorized", "mainmenu_push_off", 0, std::nullopt, "denied", false},
        {"", "mainmenu_push_off", 0, std::nullopt, "denied", false},
    };
    for (const auto& c : cases) {
        std::string label = std::string(c.start) + " " + c.button;
        MenuOptions o;
        o.settings = {{"push_auth", c.start}};
        MenuFixture f(o);
        f.toggleAndSettle();
        // Only "authorized" counts as on; the other start values show the off button as selected.
        EXPECT_EQ(f.pairButton("mainmenu_push_on").isSelected(), std::string(c.start) == "authorized")
            << label;
        f.h.tap(c.button);
        // Has to stop the test on a wrong number, because the lines below read popups[0].
        ASSERT_EQ(f.popups.size(), static_cast<size_t>(c.popups)) << label;
        if (c.popups) {
            EXPECT_EQ(f.popups[0].text, "Möchtest du benachrichtigt werden?");
            EXPECT_EQ(f.popups[0].title, "Push-Nachrichten");
            EXPECT_EQ(f.popups[0].mode, "choice");
            EXPECT_TRUE(f.pushAnswers.empty()) << "nothing is stored before the answer";
            // Plays the player's part: true stores "authorized", false stores "denied", and the
            // pair is then redrawn to match. In the second case the on button was tapped and yet
            // off ends up selected.
            f.popups[0].answer(*c.answer);
            EXPECT_EQ(f.pushAnswers, std::vector<bool>{*c.answer}) << label;
        }
        EXPECT_EQ(f.run.storedSetting("push_auth"), c.stored) << label;
        EXPECT_EQ(f.pairButton("mainmenu_push_on").isSelected(), c.onSelected) << label;
        EXPECT_EQ(f.pairButton("mainmenu_push_off").isSelected(), !c.onSelected) << label;
    }
}

TEST(MainMenu, PushAnswerAfterTheMenuWasDroppedIsStillStored) {
    MenuFixture f;
    f.toggleAndSettle();
    f.h.tap("mainmenu_push_on");
    ASSERT_EQ(f.popups.size(), 1u);
    // The returned owner is dropped, so the menu is destroyed here while its popup is still open.
    // Storing the answer must therefore not go through the menu.
    f.h.stage.removeChild(f.menu);
    // The fixture's pointer would dangle after the removal, so it is cleared by hand.
    f.menu = nullptr;
    f.popups[0].answer(true);
    EXPECT_EQ(f.run.storedSetting("push_auth"), "authorized");
}

TEST(MainMenu, LinkRowsOpenTheSitesOfThePlayersLanguageSilently) {
    struct Case {
        const char* language;
        const char* row;
        const char* address;
    } cases[] = {
        {"de", "mainmenu_news", "https://velna.example/de/"},
        {"de", "mainmenu_games", "https://velna.example/de/spiele"},
        {"de", "mainmenu_support", "https://velna.example/de/kontakt.php"},
        {"en", "mainmenu_news", "https://velna.example/en/"},
        {"en", "mainmenu_games", "https://velna.example/en/games"},
        {"en", "mainmenu_support", "https://velna.example/en/contact.php"},
    };
    for (const auto& c : cases) {
        MenuOptions o;
        o.settings = {{"language", c.language}};
        MenuFixture f(o);
        f.toggleAndSettle();
        const bool de = std::string(c.language) == "de";
        // Looks at three places in the menu, the title, a link row and a switch button, so a text
        // left in the wrong language is noticed.
        for (const char* text :
             {de ? "Menü:" : "Menu:", de ? "News zu Velna" : "Velna news", de ? "ein" : "on"})
            EXPECT_NE(f.h.renderer.findText(text), nullptr) << c.language << ": " << text;
        f.h.tap(c.row);
        // Compares the whole list, so a tap that opened an address twice would fail too.
        EXPECT_EQ(f.opened, std::vector<std::string>{c.address}) << c.language << " " << c.row;
        EXPECT_TRUE(f.calls.empty()) << "links play no click";
        EXPECT_EQ(f.menu->state(), MainMenu::State::Open);
    }
    // A site written without its closing slash still gives a proper contact address; no links, no address.
    nlohmann::json bare = {{"site_de", "https://velna.example/de"}};
    // The contact address is built from the site's address, with one slash put between them. The
    // address of the games is not derived that way, so without an entry of its own it comes out
    // empty, and so does any link when there are no links at all.
    EXPECT_EQ(MainMenu::linkAddress(bare, "support", "de"), "https://velna.example/de/kontakt.php");
    EXPECT_EQ(MainMenu::linkAddress(bare, "games", "de"), "");
    EXPECT_EQ(MainMenu::linkAddress(nullptr, "news", "en"), "");
}

TEST(MainMenu, PairTapsClickWhileSoundIsOn) {
    // The fixture's default settings have sound on and the language set to German, which is why
    // both taps click and the first one does not reload.
    MenuFixture f;
    f.toggleAndSettle();
    f.h.tap("mainmenu_lang_de");  // already German: only the click
    f.h.tap("mainmenu_push_off");
    EXPECT_EQ(f.calls, (std::vector<std::string>{"click", "click"}));
    EXPECT_TRUE(f.pairButton("mainmenu_lang_de").isSelected());
}

TEST(MainMenu, BusyCountdownFallsFromItsEndAndIsMinusOneWithoutOne) {
    MenuFixture f;
    // Reads the clock anew at each call, since the advances in between move it.
    auto now = [&] { return f.h.clock.nowMs(); };
    EXPECT_EQ(f.menu->getBusyCountdown(), -1) << "before the first wait";

    // Takes the moment at which the wait ends, not its length; getBusyCountdown() gives what is
    // left of it in milliseconds.
    f.menu->setBusyCountdown(now() + 5000);
    EXPECT_EQ(f.menu->getBusyCountdown(), 5000);
    f.h.advance(1000);
    EXPECT_EQ(f.menu->getBusyCountdown(), 4000);
    // 2500 ms have passed, but the value moves once a second: the last step was at 2000, so 5000 -
    // 2000 = 3000 is reported and not 2500.
    f.h.advance(1500);
    EXPECT_EQ(f.menu->getBusyCountdown(), 3000) << "as of the last one-second step";
    // Now 5100 ms have passed, just beyond the end; the countdown clears itself and -1 stands for
    // no wait.
    f.h.advance(2600);
    EXPECT_EQ(f.menu->getBusyCountdown(), -1) << "run out";
    EXPECT_EQ(f.menu->busyCountdown(), nullptr);

    f.menu->setBusyCountdown(now() + 60'000);
    f.h.advance(2000);
    f.menu->removeBusyCountdown();
    EXPECT_EQ(f.menu->getBusyCountdown(), -1);
    // Goes well beyond the 60 s the removed countdown had, so that a step still scheduled would
    // have run by now.
    f.h.advance(120'000);
    EXPECT_EQ(f.menu->getBusyCountdown(), -1);

    // An end already past starts nothing.
    f.menu->setBusyCountdown(now() - 1);
    EXPECT_EQ(f.menu->getBusyCountdown(), -1);
}

TEST(MainMenu, SecondCountdownReplacesTheFirstWhoseEndDoesNotClearIt) {
    MenuFixture f;
    // Taken once, so that both ends are counted from the same moment.
    const int64_t start = f.h.clock.nowMs();
    f.menu->setBusyCountdown(start + 3000);
    f.menu->setBusyCountdown(start + 10'000);
    // At 3500 ms the first countdown's end at 3000 has passed without clearing the second, whose
    // last step leaves 10000 - 3000 = 7000. At 9500 the step at 9000 leaves 1000, and at 10500 it
    // has run out.
    f.h.advance(3500);
    EXPECT_EQ(f.menu->getBusyCountdown(), 7000);
    f.h.advance(6000);
    EXPECT_EQ(f.menu->getBusyCountdown(), 1000);
    f.h.advance(1000);
    EXPECT_EQ(f.menu->getBusyCountdown(), -1);
}

TEST(MainMenu, LeavingTheStageStopsTheCountdownAndTheAnimations) {
    MenuFixture f;
    f.menu->setBusyCountdown(f.h.clock.nowMs() + 10'000);
    f.menu->toggle();
    // Leaves the opening unfinished, so there are tweens on the dimming layer and the panel to be
    // stopped.
    f.h.advance(100);
    // Holds the menu alive off the stage; the plain pointer below is good for as long as this
    // owner exists.
    auto removed = f.h.stage.removeChild(f.menu);
    auto* menu = static_cast<MainMenu*>(removed.get());
    f.menu = nullptr;
    EXPECT_EQ(menu->getBusyCountdown(), -1);
    // The menu was still opening; leaving the stage puts it straight to hidden and does not wait
    // for a closing fade.
    EXPECT_EQ(menu->state(), MainMenu::State::Hidden);
    // The parts are looked up in the menu itself, because the stage no longer reaches them.
    for (const char* name : {"mainmenu_dim", "mainmenu_panel", "mainmenu_share"})
        EXPECT_FALSE(f.h.juggler.containsTweens(menu->findByName(name))) << name;
}

TEST(MainMenu, SwitchLabelsOfEitherLanguageStandAtTheRowsSizeOrCloseToIt) {
    MenuFixture f;
    // The row is built without button textures, since this test measures nothing but its label.
    MainmenuSwitchRow::Style style{nullptr, nullptr, 0xFFFFFF, 0x000000, 0x7D8FA3};
    // The row labels of both languages and one longer than any of them.
    for (const char* text : {"Ton", "Sound", "Sprache", "Language", "Mitteilungen", "Notifications",
                             "Benachrichtigungen"}) {
        SCOPED_TRACE(text);
        auto* row = f.h.stage.addNew<MainmenuSwitchRow>("row", text, "On", "Off", "on", "off", style);
        auto* label = dynamic_cast<engine::ui::Label*>(row->childByName("row_label"));
        ASSERT_NE(label, nullptr);
        // A long text may shrink to fit, but not below the share kLeastLabelShare of the usual
        // size. With the two checks below this leaves a narrow range: a text has to fit beside the
        // buttons and within the row without becoming too small.
        EXPECT_GE(label->format().size, MainmenuSwitchRow::kLabelSize * MainmenuSwitchRow::kLeastLabelShare - 0.5f)
            << "not much smaller than the other rows' labels";
        auto first = row->childByName("row_on")->boundsIn(row);
        // The button's bounds are taken in the row's own coordinates, the same ones the label's
        // x() is in.
        EXPECT_LE(label->x() + label->textWidth(), first.x) << "clear of the buttons";
        EXPECT_LE(label->textHeight(), MainmenuSwitchRow::kHeight + 6) << "within its row";
        // Keeps the next text's row alone on the stage, as the rows share one name.
        f.h.stage.removeChild(row);
    }
}
