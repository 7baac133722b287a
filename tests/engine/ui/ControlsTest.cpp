// Buttons, toggle buttons and the text field under synthetic touches and keys.
#include <gtest/gtest.h>

#include "engine/display/NullRenderer.h"
#include "engine/display/Stage.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextInput.h"
#include "support/DisplayHarness.h"

using namespace engine;
using namespace engine::display;

namespace {

void tap(Stage& stage, float x, float y, float endX = -1, float endY = -1) {
    stage.handleTouch(0, TouchPhase::Began, x, y);
    stage.handleTouch(0, TouchPhase::Ended, endX < 0 ? x : endX, endY < 0 ? y : endY);
}

TEST(ButtonTest, TriggersOnlyWhenTheTouchEndsOnItAndShowsItsSkins) {
    Stage stage(640, 1136);
    auto up = NullRenderer::makeTexture(80, 40, "btn_up");
    auto down = NullRenderer::makeTexture(80, 40, "btn_down");
    auto* b = stage.addNew<ui::Button>(up, down);
    b->setPosition(100, 100);
    int count = 0;
    auto c = b->triggered().connect([&] { ++count; });
    tap(stage, 120, 120);
    EXPECT_EQ(count, 1);
    tap(stage, 120, 120, 400, 400);  // slid off before letting go
    EXPECT_EQ(count, 1);
    stage.handleTouch(0, TouchPhase::Began, 120, 120);
    NullRenderer r;
    stage.render(r);
    EXPECT_EQ(r.draws().at(0).texture, "btn_down");
    stage.handleTouch(0, TouchPhase::Cancelled, 120, 120);
    stage.render(r);
    EXPECT_EQ(r.draws().at(0).texture, "btn_up");
    b->setEnabled(false);
    tap(stage, 120, 120);
    EXPECT_EQ(count, 1);
}

TEST(ButtonTest, InvisibleButtonStillReactsAndMayDestroyItselfWhenTriggered) {
    Stage stage(640, 1136);
    auto* popup = stage.addNew<Container>();
    auto* confirm = popup->addNew<ui::Button>();  // no skin: a touch area
    confirm->setSize(281, 65);
    confirm->setAlpha(0);
    bool answered = false;
    auto c = confirm->triggered().connect([&] {
        answered = true;
        stage.removeChild(popup);
    });
    tap(stage, 10, 10);
    EXPECT_TRUE(answered);
    EXPECT_EQ(stage.numChildren(), 0u);
}

TEST(ToggleButtonTest, FlipsOnTriggerUnlessTheOwnerDecides) {
    Stage stage(640, 1136);
    auto off = NullRenderer::makeTexture(50, 50, "off");
    auto on = NullRenderer::makeTexture(50, 50, "on");
    auto* t = stage.addNew<ui::ToggleButton>(off, on);
    std::vector<bool> changes;
    auto c = t->changed().connect([&](bool v) { changes.push_back(v); });
    tap(stage, 5, 5);
    tap(stage, 5, 5);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    t->setToggleOnTrigger(false);
    tap(stage, 5, 5);
    EXPECT_FALSE(t->isSelected());
    t->setSelected(true);
    NullRenderer r;
    stage.render(r);
    EXPECT_EQ(r.draws().at(0).texture, "on");
}

TEST(TextInputTest, TypingBackspaceEnterAndMaxLengthInCharacters) {
    Stage stage(640, 1136);
    auto* field = stage.addNew<ui::TextInput>(300.f, 49.f);
    field->setPrompt("Dein Name");
    field->setMaxLength(5);
    std::vector<DisplayObject*> focusReports;
    auto c0 = stage.focusChanged().connect([&](DisplayObject* o) { focusReports.push_back(o); });
    int enters = 0, changes = 0;
    auto c1 = field->enter().connect([&] { ++enters; });
    auto c2 = field->changed().connect([&] { ++changes; });

    stage.handleText("ignored");  // nothing has the focus yet
    EXPECT_EQ(field->text(), "");
    tap(stage, 10, 10);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(focusReports, (std::vector<DisplayObject*>{field}));
    stage.handleText("J");
    stage.handleText("ö");     // composed by the system from a dead key: arrives as one UTF-8 text
    stage.handleText("rg\n");  // control characters are dropped
    EXPECT_EQ(field->text(), "Jörg");
    stage.handleText("ßen");  // over the limit of five characters
    EXPECT_EQ(field->text(), "Jörgß");
    stage.handleKey(Key::Backspace);
    EXPECT_EQ(field->text(), "Jörg") << "backspace removes the whole ß, not one byte";
    stage.handleKey(Key::Enter);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(changes, 5);
    field->setText("");
    NullRenderer r;
    stage.render(r);  // the prompt shows while empty
    EXPECT_TRUE(field->caretVisible());
    field->clearFocus();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(focusReports.back(), nullptr);
}

TEST(TextInputTest, DestroyedFocusedFieldReleasesTheFocus) {
    Stage stage(640, 1136);
    auto* field = stage.addNew<ui::TextInput>(300.f, 49.f);
    field->setFocus();
    EXPECT_EQ(stage.focus(), field);
    stage.removeChild(field);
    EXPECT_EQ(stage.focus(), nullptr);
    stage.handleText("x");  // must not reach the destroyed field
}

TEST(DisplayHarnessTest, TapsByNameAndSeesTheFadeDrawn) {
    test_support::DisplayHarness h;
    auto* ok = h.stage.addNew<ui::Button>(NullRenderer::makeTexture(100, 50, "btn_ok"));
    ok->setName("ok");
    ok->setPosition(200, 300);
    ok->setAlpha(0);
    int taps = 0;
    auto c = ok->triggered().connect([&] { ++taps; });
    auto fade = h.juggler.tween(*ok, 0.5, {.alpha = 1.f});
    h.advance(250);
    EXPECT_NEAR(h.renderer.drawsOfTexture("btn_ok").at(0).alpha, 0.5f, 0.05f);
    h.tap("ok");
    EXPECT_EQ(taps, 1);
    h.advance(1000);
    EXPECT_FLOAT_EQ(h.renderer.drawsOfTexture("btn_ok").at(0).alpha, 1.f);
    EXPECT_THROW(h.tap("missing"), std::runtime_error);
}

}  // namespace
