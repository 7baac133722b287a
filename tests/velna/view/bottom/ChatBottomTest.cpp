/*
 * Runs the chat's bottom bar through its modes and checks what the player sees and can do in each.
 * setMode takes a mode name and a payload, the clock carries out the fades and delays, and the
 * tests then read the alpha of named parts and the text of labels. Taps and keys go the other way:
 * the bar answers them through its hooks, which BarTest records in lists and counters. The hooks
 * are filled in before the bar is built from them; a later change has to be passed on with
 * setHooks.
 */
#include <gtest/gtest.h>

#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "velna/view/bottom/ViewTestFixture.h"
#include "velna/view/components/chat/bottom/ChatBottom.h"

using namespace velna;
using namespace velna::testing;

namespace {

StoryBuilder barStory() {
    StoryBuilder s;
    s.setting("language", "de");
    s.text("is_writing", "%s schreibt").text("decision_text", "Wähle").text("enter_name", "Name bitte");
    s.text("nutzt_kamera", "nutzt die Kamera").text("sendet_foto", "sendet ein Foto");
    s.text("busy_minutes_singular", "einer Minute").text("busy_minutes_plural", "%s Minuten");
    s.text("busy_hours_singular", "einer Stunde").text("busy_hours_plural", "%s Stunden");
    s.text("t_name", "Wie heißt du?");
    // The open input node that the input tests name by id 10; its text_id leads to the question
    // shown as the prompt.
    s.node(10, "input", {{"text_id", "t_name"}, {"variable_id", 1}}, "open");
    return s;
}

struct BarTest : ::testing::Test {
    BarTest() : f(barStory(), {"fonts/bitmap", "graphics/content/main/main", "graphics/content/main/velna"}) {
        hooks.input = [this](const std::string& t) { typed.push_back(t); };
        hooks.skip = [this] { ++skips; };
        hooks.showCurrency = [this] { ++currencyShown; };
        // Reads msLeft at each call, so a test changes the remaining wait by assigning the field.
        hooks.busyCountdown = [this] { return msLeft; };
        hooks.infoPopup = [this](const std::string& t) { popups.push_back(t); };
        hooks.playSound = [this](const std::string& s) { sounds.push_back(s); };
        bar = f.h.stage.addNew<ChatBottom>(f.ctx(), f.views, hooks);
        bar->setY(1136 - bar->barHeight());
        f.h.advance(300);
    }
    float alphaOf(const std::string& name) { return f.h.find(name).alpha(); }
    nlohmann::json busyPayload(int64_t node, const std::string& text, bool image = false) {
        return {{"node_id", node}, {"text", text}, {"image", image}, {"side", "left"}};
    }

    ViewTestFixture f;
    ChatBottomHooks hooks;
    ChatBottom* bar = nullptr;
    std::vector<std::string> typed, popups, sounds;
    int skips = 0, currencyShown = 0;
    int64_t msLeft = 30'000;
};

}  // namespace

TEST_F(BarTest, BuildsIdleAndWritingComesInAfterItsDelay) {
    EXPECT_EQ(bar->mode(), "none");
    EXPECT_FLOAT_EQ(alphaOf("speech_off"), 1);
    EXPECT_FLOAT_EQ(alphaOf("btn_send_off"), 1);
    EXPECT_FALSE(bar->textField()->visible()) << "no typing outside the input mode";

    bar->setMode("writing", {{"node_id", 5}});
    EXPECT_EQ(bar->decisionLabel()->text(), "Velna schreibt");
    // Nothing shows at 250 ms and the look is complete at 450 ms, so the delay and the fade after
    // it both end within that time.
    f.h.advance(250);
    EXPECT_LT(alphaOf("speech_on"), 0.01f) << "the writing look waits DELAY_WIRITNG";
    f.h.advance(200);
    EXPECT_FLOAT_EQ(alphaOf("speech_on"), 1);
    EXPECT_FLOAT_EQ(alphaOf("decision_label"), 1);

    bar->setMode("writing_user", {{"node_id", 6}});
    // The %s of is_writing takes the name of the side that writes: the player's here, Velna's
    // above.
    EXPECT_EQ(bar->decisionLabel()->text(), "Du schreibt");

    bar->setMode("writing_standby", {{"node_id", 6}});
    f.h.advance(300);
    EXPECT_FLOAT_EQ(alphaOf("speech_on"), 0);
    EXPECT_FLOAT_EQ(alphaOf("decision_label"), 0);
    EXPECT_FLOAT_EQ(alphaOf("speech_off"), 1);
}

TEST_F(BarTest, BusyWithTextShowsCountdownAndSkipBlinksThenStays) {
    bar->setMode("busy", busyPayload(7, "Bin in %delay_countdown% zurück"));
    // 30 seconds are left, and the countdown rounds up to a full minute.
    EXPECT_EQ(bar->busyLabel()->text(), "Bin in einer Minute zurück");
    f.h.advance(2900);
    EXPECT_LT(alphaOf("busy_label"), 0.01f);
    EXPECT_FALSE(bar->skipGroup()->touchable());
    f.h.tap("btn_skip");
    EXPECT_EQ(skips, 0) << "not tappable before it comes up";

    f.h.advance(1000);  // 3.9 s: end of the first blink's rise
    EXPECT_FLOAT_EQ(alphaOf("busy_label"), 1);
    EXPECT_FLOAT_EQ(alphaOf("busy_icon"), 1);
    EXPECT_GT(alphaOf("skip_group"), 0.8f);
    EXPECT_TRUE(bar->skipGroup()->touchable());
    // The currency display is called for once, when the skip button comes up, not at each blink.
    EXPECT_EQ(currencyShown, 1);
    f.h.advance(1000);  // 4.9 s: fallen again
    EXPECT_LT(alphaOf("skip_group"), 0.2f);
    f.h.advance(4500);  // past 9.2 s: steady
    EXPECT_FLOAT_EQ(alphaOf("skip_group"), 1);
    f.h.tap("btn_skip");
    EXPECT_EQ(skips, 1);

    // The same mode for the same node changes nothing: no second blink.
    bar->setMode("busy", busyPayload(7, "Bin in %delay_countdown% zurück"));
    // A restarted blink would now, at 4.5 s, be between its peak at 3.9 s and its low at 4.9 s, so
    // full alpha shows that it was left alone.
    f.h.advance(4500);
    EXPECT_FLOAT_EQ(alphaOf("skip_group"), 1);
    EXPECT_EQ(currencyShown, 1);

    bar->setMode("none", {{"node_id", 7}});
    // Touch ends at once with the mode, while the button takes up to 300 ms to fade.
    EXPECT_FALSE(bar->skipGroup()->touchable());
    f.h.advance(300);
    EXPECT_FLOAT_EQ(alphaOf("skip_group"), 0);
}

TEST_F(BarTest, BusyTextIsRewrittenEveryMinuteOnlyWithACountdown) {
    msLeft = 61 * 60'000;
    bar->setMode("busy", busyPayload(7, "Zurück in %delay_countdown%"));
    EXPECT_EQ(bar->busyLabel()->text(), "Zurück in 2 Stunden");
    // The new wait alone changes nothing on screen; the label follows at the next full minute.
    msLeft = 59 * 60'000 + 30'000;
    f.h.advance(59'000);
    EXPECT_EQ(bar->busyLabel()->text(), "Zurück in 2 Stunden");
    // 61 s after the mode was set, so the rewrite at 60 s has happened. 59.5 minutes round up to
    // 60 and are still told in minutes.
    f.h.advance(2'000);
    EXPECT_EQ(bar->busyLabel()->text(), "Zurück in 60 Minuten");
    msLeft = 60 * 60'000;
    // The second rewrite falls at 120 s, and the clock now stands at 121 s. Exactly 60 minutes
    // count as one hour.
    f.h.advance(60'000);
    EXPECT_EQ(bar->busyLabel()->text(), "Zurück in einer Stunde");

    // Leaving the busy mode ends the repetition and empties the label.
    bar->setMode("none", {{"node_id", 7}});
    // A repetition still running would write "2 Minuten" into the label during the next two
    // minutes.
    msLeft = 2 * 60'000;
    f.h.advance(120'000);
    EXPECT_EQ(bar->busyLabel()->text(), "");

    int asked = 0;
    hooks.busyCountdown = [&] { return ++asked, msLeft; };
    bar->setHooks(hooks);
    bar->setMode("busy", busyPayload(8, "Gleich wieder da"));
    // Three minutes would bring three rewrites if the text held the placeholder.
    f.h.advance(180'000);
    EXPECT_EQ(bar->busyLabel()->text(), "Gleich wieder da");
    EXPECT_EQ(asked, 1) << "a text without countdown is written once";
}

TEST_F(BarTest, PictureAndPlainWaitsHaveNoSkipButton) {
    // For a picture wait the label depends on text_busy: image_busy_2 says that a photo is being
    // sent, image_busy_1 or no entry says that the camera is in use. The payload's own text is not
    // what the label shows. Without picture and text the bar keeps its idle icon.
    struct Case {
        nlohmann::json extra;
        bool image;
        std::string text, label;
        const char* icon;
    } cases[] = {
        {nlohmann::json::object(), true, "Bin weg", "nutzt die Kamera", "photo_icon"},
        {{{"text_busy", "image_busy_1"}}, true, "Bin weg", "nutzt die Kamera", "photo_icon"},
        {{{"text_busy", "image_busy_2"}}, true, "", "sendet ein Foto", "photo_icon"},
        {nlohmann::json::object(), false, "", "", "speech_off"},
    };
    int64_t node = 100;
    for (const auto& c : cases) {
        // Returning to "none" and giving each case a new node id keeps setMode from treating the
        // next busy call as a repeat of the last one.
        bar->setMode("none", {{"node_id", -1}});
        f.h.advance(300);
        auto p = busyPayload(++node, c.text, c.image);
        p.update(c.extra);
        bar->setMode("busy", p);
        f.h.advance(3300);
        SCOPED_TRACE(c.label);
        EXPECT_FLOAT_EQ(alphaOf(c.icon), 1);
        if (!c.label.empty()) {
            EXPECT_EQ(bar->decisionLabel()->text(), c.label);
        }
        EXPECT_FALSE(bar->skipGroup()->touchable());
        EXPECT_FLOAT_EQ(alphaOf("skip_group"), 0);
        EXPECT_FLOAT_EQ(alphaOf("busy_icon"), 0);
    }
    EXPECT_EQ(currencyShown, 0);
}

TEST_F(BarTest, InputSendsCapitalisedWordsAndRefusesBlankText) {
    // The payload is JSON held as a string inside the row, not a nested object.
    nlohmann::json row = {{"id", 10}, {"type", "input"}, {"payload", R"({"text_id":"t_name","variable_id":1})"}};
    bar->setMode("input", {{"node", row}});
    f.h.advance(300);
    EXPECT_EQ(bar->textField()->prompt(), "Wie heißt du?");
    EXPECT_TRUE(bar->textField()->visible());
    EXPECT_FLOAT_EQ(alphaOf("btn_send_off"), 1) << "nothing to send yet";

    // Blank text brings the popup and the send sound but is not handed on, and the bar stays in
    // input mode so that the player can try again.
    f.h.type("   ");
    f.h.tap("btn_send");
    EXPECT_EQ(popups, std::vector<std::string>{"Name bitte"});
    EXPECT_EQ(sounds, std::vector<std::string>{"user_send"});
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(bar->mode(), "input");

    // Removes the refused spaces, which would otherwise stand before the name.
    bar->textField()->setText("");
    f.h.type("jörg  von müller");
    EXPECT_FLOAT_EQ(alphaOf("btn_send_off"), 0);
    f.h.press(engine::display::Key::Enter);
    ASSERT_EQ(typed.size(), 1u);
    // The first letter of each word is raised, including "von", and the double space is kept.
    EXPECT_EQ(typed[0], "Jörg  Von Müller");
    EXPECT_EQ(bar->textField()->text(), "");
    EXPECT_EQ(bar->textField()->prompt(), "");

    // Once sent, neither the key nor the button sends again.
    f.h.tap("btn_send");
    f.h.press(engine::display::Key::Enter);
    EXPECT_EQ(typed.size(), 1u);

    bar->setMode("writing_standby", {{"node_id", 10}});
    f.h.advance(300);
    EXPECT_FALSE(bar->textField()->visible());
    f.h.tap("btn_send");
    EXPECT_EQ(typed.size(), 1u);
    // One sound came from the refused tap and one from the sending Enter; the attempts after that
    // made none.
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(BarTest, ATapOnTheTextFieldGivesItTheKeyboardAgain) {
    nlohmann::json row = {{"id", 10}, {"type", "input"}, {"payload", R"({"text_id":"t_name","variable_id":1})"}};
    bar->setMode("input", {{"node", row}});
    f.h.advance(300);
    // The player taps elsewhere, then back into the field: the bar's lines lying over it must not
    // take that tap.
    f.h.stage.setFocus(nullptr);
    f.h.tap("input_text");
    EXPECT_EQ(f.h.stage.focus(), bar->textField());
    // Typing goes to whatever holds the focus, so the name arrives only if the tap gave the focus
    // back to the field.
    f.h.type("Ole");
    f.h.press(engine::display::Key::Enter);
    EXPECT_EQ(typed, std::vector<std::string>{"Ole"});
}

TEST_F(BarTest, DecisionModeAppliesEveryTimeAndKeepsTheCursorBlinking) {
    bar->setMode("decision", {{"node_id", -1}});
    EXPECT_EQ(bar->decisionLabel()->text(), "Wähle");
    // The cursor takes about 0.7 s to rise and as long to fall, so the two checks meet it near its
    // top and near its bottom.
    f.h.advance(700);
    EXPECT_GT(alphaOf("input_blink"), 0.9f);
    f.h.advance(700);
    EXPECT_LT(alphaOf("input_blink"), 0.1f);
    // Unlike a repeated busy call for one node, the same decision payload is applied again; the
    // blinking must survive that.
    bar->setMode("decision", {{"node_id", -1}});
    // Half of a rise: the alpha is near 0.5 whether the blink started over or went on, but not if
    // it got stuck at either end.
    f.h.advance(350);
    float mid = alphaOf("input_blink");
    EXPECT_GT(mid, 0.2f);
    EXPECT_LT(mid, 0.8f);
    f.h.advance(3000);
    EXPECT_TRUE(f.h.juggler.containsTweens(&f.h.find("input_blink")));

    // A null type and an empty text have to be accepted. Leaving the decision mode hides the
    // cursor at once and takes its tween off the juggler, so nothing can bring it back.
    bar->setMode("social", {{"type", nullptr}, {"text", ""}});
    EXPECT_EQ(bar->decisionLabel()->text(), "");
    EXPECT_FLOAT_EQ(alphaOf("input_blink"), 0);
    EXPECT_FALSE(f.h.juggler.containsTweens(&f.h.find("input_blink")));
}
