// Buttons, toggle buttons and the text field under synthetic touches and keys.
#include <gtest/gtest.h>

#include "engine/display/NullRenderer.h"
#include "engine/display/Stage.h"
#include "engine/ui/Button.h"
#include "engine/text/BitmapFont.h"
#include "engine/text/FontRegistry.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "support/DisplayHarness.h"

using namespace engine;
using namespace engine::display;

namespace {

// Sends a whole touch under id 0, pressed at x, y. A negative endX or endY means that axis ends
// where it began, so a release at a negative coordinate can't be expressed here.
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
    // Began without Ended keeps the button pressed, so the render catches the skin that a complete
    // tap would already have put back.
    stage.handleTouch(0, TouchPhase::Began, 120, 120);
    NullRenderer r;
    stage.render(r);
    EXPECT_EQ(r.draws().at(0).texture, "btn_down");
    stage.handleTouch(0, TouchPhase::Cancelled, 120, 120);
    stage.render(r);
    EXPECT_EQ(r.draws().at(0).texture, "btn_up");
    b->setEnabled(false);
    tap(stage, 120, 120);
    // Still 1 covers two cases at once: neither the cancelled touch nor the tap on the disabled
    // button has triggered.
    EXPECT_EQ(count, 1);
}

TEST(ButtonTest, InvisibleButtonStillReactsAndMayDestroyItselfWhenTriggered) {
    Stage stage(640, 1136);
    auto* popup = stage.addNew<Container>();
    auto* confirm = popup->addNew<ui::Button>();  // no skin: a touch area
    // Without a skin there is no texture to take a size from, so the touch area is set by hand.
    // The popup stays at the origin, which puts the tap at 10, 10 inside it.
    confirm->setSize(281, 65);
    confirm->setAlpha(0);
    bool answered = false;
    // The handler removes the popup, and the button with it, while that button's own signal is
    // still calling out. Triggering must therefore not touch the button afterwards, and neither
    // pointer may be used after the tap.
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
    // Two taps have brought the state back to off. A third would select it again, so staying
    // unselected shows that the trigger no longer flips it.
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
    // The limit counts characters: "Jörg" is four characters but five bytes, so a byte limit would
    // already refuse the ß that is accepted below.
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
    // One change each for "J", "ö", "rg", the shortened "ßen" and the backspace. The text sent
    // without focus and the Enter key add none.
    EXPECT_EQ(changes, 5);
    field->setText("");
    NullRenderer r;
    stage.render(r);  // the prompt shows while empty
    EXPECT_TRUE(field->caretVisible());
    field->clearFocus();
    EXPECT_FALSE(field->hasFocus());
    // Losing the focus is reported too, with a null object, so listeners must expect one.
    EXPECT_EQ(focusReports.back(), nullptr);
}

TEST(TextInputTest, DestroyedFocusedFieldReleasesTheFocus) {
    Stage stage(640, 1136);
    auto* field = stage.addNew<ui::TextInput>(300.f, 49.f);
    // Takes the focus from code, without a touch. After removeChild the field pointer dangles, so
    // only the stage is asked from then on.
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
    // The tween takes seconds and advance takes milliseconds: 250 of 500 ms is halfway, hence an
    // alpha near 0.5.
    auto fade = h.juggler.tween(*ok, 0.5, {.alpha = 1.f});
    h.advance(250);
    EXPECT_NEAR(h.renderer.drawsOfTexture("btn_ok").at(0).alpha, 0.5f, 0.05f);
    // The tap lands in mid-fade, so a half-transparent button must already react.
    h.tap("ok");
    EXPECT_EQ(taps, 1);
    h.advance(1000);
    EXPECT_FLOAT_EQ(h.renderer.drawsOfTexture("btn_ok").at(0).alpha, 1.f);
    EXPECT_THROW(h.tap("missing"), std::runtime_error);
}

}  // namespace

TEST(LabelTest, GlyphsAreDrawnFromWholeDevicePixelsWhereverTheLabelStands) {
    const std::string xml =
        "<font><info face=\"Tiny\" size=\"20\"/><common lineHeight=\"24\" base=\"18\" scaleW=\"64\" scaleH=\"32\" "
        "pages=\"1\"/><pages><page id=\"0\" file=\"tiny_0.png\"/></pages><chars count=\"2\">"
        "<char id=\"55\" x=\"0\" y=\"0\" width=\"9\" height=\"15\" xoffset=\"1\" yoffset=\"3\" xadvance=\"11\" page=\"0\"/>"
        "<char id=\"48\" x=\"10\" y=\"0\" width=\"9\" height=\"15\" xoffset=\"1\" yoffset=\"3\" xadvance=\"11\" page=\"0\"/>"
        "</chars></font>";
    // Declared before the harness so that it is destroyed after it: a failed ASSERT leaves the
    // loop with a label still on the stage, and that label points to this registry.
    text::FontRegistry fonts;
    fonts.add("Tiny", std::make_shared<text::BitmapFont>(xml, NullRenderer::makeTexture(64, 32, "tiny_0")));
    test_support::DisplayHarness h;
    // Fractional places and a size that scales the glyph offsets to fractions.
    for (auto [x, y, size] : {std::tuple{10.4f, 20.6f, 30.f}, {3.75f, 0.5f, 17.f}, {0.f, 0.f, 20.f}}) {
        // At size 30 the scale is 30 / 20 = 1.5, so an xoffset of 1 becomes 1.5 and an advance of
        // 11 becomes 16.5. The last case is whole throughout and serves as the plain reference.
        SCOPED_TRACE(x);
        auto* label = h.stage.addNew<ui::Label>("7070", text::TextFormat{.font = "Tiny", .size = size});
        label->setFontRegistry(&fonts);
        label->setPosition(x, y);
        h.stage.setNeedsRender();
        h.advance(16);
        auto draws = h.renderer.drawsOfTexture("tiny_0");
        // One draw for each character of "7070"; without this check an empty list would pass the
        // loop below unnoticed.
        ASSERT_EQ(draws.size(), 4u);
        for (const auto& d : draws) {
            EXPECT_FLOAT_EQ(d.bounds.x, std::round(d.bounds.x));
            EXPECT_FLOAT_EQ(d.bounds.y, std::round(d.bounds.y));
        }
        // Removed so that the next round finds only its own four glyphs.
        h.stage.removeChild(label);
    }
}
