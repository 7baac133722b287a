/*
 * Plays through the life of the popup on a headless stage: opening, answering, closing, waiting
 * behind another popup and leaving the display. Tests call show() with a callback, advance the
 * clock past the animation, tap a button by its name and compare the recorded answers. State moves
 * from Shown to Closing to Hidden, or on to the next waiting popup. Since the changes are
 * animated, the clock must be advanced before a test looks at the texts or the final state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/ViewRig.h"
#include "velna/view/components/overlays/Popup.h"

using namespace velna;
using test_support::ViewRig;

namespace {

// Gives each test a fresh popup and a list of answers in the order they arrive. The rig is
// declared before the popup because the popup's initialiser uses it.
struct PopupTest : ::testing::Test {
    ViewRig rig;
    Popup* popup = rig.h.stage.addNew<Popup>(rig.ctx, rig.views);
    std::vector<std::pair<std::string, bool>> answers;

    std::function<void(bool)> recorder(const std::string& who) {
        // The name is captured by value, so the callback stays usable after recorder() returns,
        // however late the popup answers.
        return [this, who](bool yes) { answers.emplace_back(who, yes); };
    }
    bool shows(const std::string& text) { return rig.h.renderer.findText(text) != nullptr; }
    // Shows a popup and waits 800 ms, enough for the opening to finish. If another popup is open
    // already, the new one joins the queue and does not show yet.
    void open(const std::string& text, const std::string& title, const std::string& mode,
              const std::string& who) {
        popup->show(text, title, mode, recorder(who));
        rig.h.advance(800);
    }
};

// In info mode one button is drawn, yet the confirm button can still be tapped by name. The two
// rounds tap one button each, so the expected answer equals tapConfirm: false from Ok, true from
// the invisible one.
TEST_F(PopupTest, InfoShowsOnlyOkWhichAnswersNoWhileTheInvisibleConfirmAnswersYes) {
    for (bool tapConfirm : {false, true}) {
        open("Kein Netz", "Fehler", "info", "info");
        EXPECT_EQ(popup->state(), Popup::State::Shown);
        EXPECT_TRUE(shows("Kein Netz"));
        EXPECT_TRUE(shows("Fehler"));
        EXPECT_TRUE(shows("Ok"));
        EXPECT_FALSE(shows("Ja"));
        EXPECT_EQ(rig.h.renderer.drawsOfTexture("popup_btn").size(), 1u) << "one button shows";

        rig.h.tap(tapConfirm ? "popup_confirm" : "popup_close");
        EXPECT_EQ(popup->state(), Popup::State::Closing);
        rig.h.advance(800);
        EXPECT_EQ(popup->state(), Popup::State::Hidden);
        EXPECT_TRUE(rig.h.renderer.draws().empty());
        // Counted after the closing has finished, so an answer given twice, at the tap and again
        // at the end, would fail here.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers.front().second, tapConfirm);
        answers.clear();
    }
}

TEST_F(PopupTest, ChoiceAnswersAndADefaultInfoHasItsDefaults) {
    open("Überspringen?", "Warten", "choice", "skip");
    EXPECT_TRUE(shows("Ja"));
    EXPECT_TRUE(shows("Nein"));
    EXPECT_EQ(rig.h.renderer.drawsOfTexture("popup_btn").size(), 2u);
    rig.h.tap("popup_confirm");
    rig.h.tap("popup_confirm");  // a second tap while closing answers nothing
    rig.h.advance(800);
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{"skip", true}}));

    // Without arguments the popup falls back to the title "Info", a single Ok and no callback, so
    // the tap must not add an answer or fail on the empty function.
    popup->show();
    rig.h.advance(800);
    EXPECT_TRUE(shows("Info"));
    EXPECT_TRUE(shows("Ok"));
    rig.h.tap("popup_close");  // no callback: closes quietly
    rig.h.advance(800);
    EXPECT_EQ(popup->state(), Popup::State::Hidden);
}

// The first popup stays open while the next two wait, so waiting() is 2. Each tap answers the
// popup on show and lets the next one in, in the order they were requested, giving true for "push"
// and then false for "name" and "credit".
TEST_F(PopupTest, PopupsThatComeWhileOneShowsWaitAndEachIsAnsweredInTurn) {
    open("Erlauben?", "Push", "choice", "push");
    open("Name fehlt", "Info", "info", "name");
    open("Gutschrift", "Info", "info", "credit");
    EXPECT_TRUE(shows("Erlauben?")) << "the open popup stays";
    EXPECT_FALSE(shows("Name fehlt"));
    EXPECT_EQ(popup->waiting(), 2u);
    rig.h.tap("popup_confirm");
    // These 800 ms cover both the closing of the first popup and the opening of the next.
    rig.h.advance(800);
    EXPECT_EQ(popup->state(), Popup::State::Shown);
    EXPECT_TRUE(shows("Name fehlt"));
    EXPECT_TRUE(shows("Ok"));
    EXPECT_FALSE(shows("Nein")) << "an info after a choice has only its Ok";
    rig.h.tap("popup_close");
    rig.h.advance(800);
    EXPECT_TRUE(shows("Gutschrift"));
    rig.h.tap("popup_close");
    rig.h.advance(800);
    EXPECT_EQ(popup->state(), Popup::State::Hidden);
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{"push", true}, {"name", false}, {"credit", false}}));

    // A choice after an info labels its close button "Nein" again.
    answers.clear();
    open("Noch einmal?", "Frage", "choice", "again");
    EXPECT_TRUE(shows("Nein"));
    EXPECT_FALSE(shows("Ok"));
}

TEST_F(PopupTest, ShowDuringTheClosingOpensTheNewContent) {
    open("Erste", "Eins", "info", "first");
    rig.h.tap("popup_close");
    // After 200 ms the popup is still closing, which is the moment under test: the new content
    // must neither be lost nor cause the first callback to run again.
    rig.h.advance(200);
    popup->show("Zweite", "Zwei", "choice", recorder("second"));
    // Longer than the usual 800 ms, since the rest of the closing and a whole opening have to fit
    // in.
    rig.h.advance(1'500);
    EXPECT_EQ(popup->state(), Popup::State::Shown);
    EXPECT_TRUE(shows("Zweite"));
    rig.h.tap("popup_close");
    rig.h.advance(800);
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{"first", false}, {"second", false}}));
}

// The callback calls show() on the popup that is just answering. The new request must survive the
// closing that follows and then open with its own callback, so "buy" is recorded before "notice".
TEST_F(PopupTest, ACallbackMayOpenTheNextPopup) {
    popup->show("Kaufen?", "Shop", "choice", [this](bool yes) {
        answers.emplace_back("buy", yes);
        popup->show("Zu wenig Duviduzos", "Info", "info", recorder("notice"));
    });
    rig.h.advance(800);
    rig.h.tap("popup_confirm");
    rig.h.advance(800);
    EXPECT_EQ(popup->state(), Popup::State::Shown);
    EXPECT_TRUE(shows("Zu wenig Duviduzos"));
    rig.h.tap("popup_close");
    rig.h.advance(800);
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{"buy", true}, {"notice", false}}));
}

TEST_F(PopupTest, DimsTheScreenAndTakesEveryTouchBelowIt) {
    auto below = std::make_unique<engine::ui::Button>();
    below->setSize(640, 1136);
    int taps = 0;
    auto tapped = below->triggered().connect([&] { ++taps; });
    // Index 0 puts the button beneath the popup, which has been on the stage since the fixture was
    // built. On top of it, the button would take the touches itself.
    rig.h.stage.addChildAt(std::move(below), 0);
    open("Text", "Titel", "info", "x");
    auto dim = rig.h.renderer.drawsOfTexture("trans");
    ASSERT_EQ(dim.size(), 1u);
    EXPECT_NEAR(dim.front().alpha, Popup::kDimAlpha, 0.01);
    EXPECT_FLOAT_EQ(dim.front().bounds.height, 1136);
    // The point is away from the popup's buttons, so the dimmed backdrop has to take the tap. The
    // same tap after closing reaches the button and raises the count to 1.
    rig.h.tapAt(320, 1000);
    EXPECT_EQ(taps, 0);
    rig.h.tap("popup_close");
    rig.h.advance(1'200);
    rig.h.tapAt(320, 1000);
    EXPECT_EQ(taps, 1);
}

// The box is 640 wide before scaling. At 768 x 1024 the scale of about 0.901 makes it 577 wide,
// which fits. At 600 x 1136 the scale of 1 would be too wide, so it becomes 600 / 640 * 0.9 =
// 0.84375 and the box 540 wide. At 320 x 700 the scale of 0.5 gives exactly 320, which still
// counts as fitting.
TEST(PopupScale, FixedByTheFirstOpeningFromTheVerticalScale) {
    struct Case {
        int width, height;
        float scale;
    } cases[] = {
        {640, 1136, 1.f},
        {768, 1024, 1024.f / 1136},       // tablet: squeezed vertically, fits
        {600, 1136, 600.f / 640 * 0.9f},  // 640 x 1 is wider than the stage
        {320, 700, 0.5f},                 // tall screen: vertical scale = horizontal
    };
    for (const auto& c : cases) {
        ViewRig rig(c.width, c.height);
        auto* popup = rig.h.stage.addNew<Popup>(rig.ctx, rig.views);
        popup->show("a", "b");
        rig.h.advance(800);
        ASSERT_TRUE(popup->boxScale());
        EXPECT_NEAR(*popup->boxScale(), c.scale, 1e-4) << c.width << "x" << c.height;
        // Measured after scaling. For 768 x 1024 the centre is expected at 384 across and 409.6
        // down.
        auto box = rig.h.find("popup_box").boundsIn(nullptr);
        EXPECT_NEAR(box.width, 640 * c.scale, 1);
        EXPECT_NEAR(box.x + box.width / 2, c.width / 2.f, 1) << "centred";
        EXPECT_NEAR(box.y + box.height / 2, c.height * 0.4f, 1) << "its centre at 40 % of the height";

        // A later opening keeps the scale even when the metrics change.
        rig.config.updateMetrics(c.width / 2, c.height);
        popup->show("c", "d");
        rig.h.advance(800);
        EXPECT_NEAR(*popup->boxScale(), c.scale, 1e-4);
    }
}

// The popup is taken off 300 ms after show(), before anyone has answered. The returned owner keeps
// the object alive, so the raw pointer stays valid, and once back on the stage the popup must be
// hidden with its question dropped unanswered.
TEST_F(PopupTest, LeavingTheDisplayForgetsTheCallback) {
    popup->show("Frage", "Titel", "choice", recorder("gone"));
    rig.h.advance(300);
    auto owned = rig.h.stage.removeChild(popup);
    rig.h.advance(1'000);
    rig.h.stage.addChild(std::move(owned));
    rig.h.advance(100);
    EXPECT_EQ(popup->state(), Popup::State::Hidden);
    EXPECT_TRUE(rig.h.renderer.draws().empty());
    EXPECT_TRUE(answers.empty());
}

}  // namespace
