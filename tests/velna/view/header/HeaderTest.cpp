/*
 * Drives a Header on a headless display against a built story, and checks what is drawn, which
 * callbacks fire and what is stored. A test makes a story, hands it to HeaderRig and calls
 * build(), then moves time by hand, because the checks read what the renderer recorded after an
 * advance. Two timelines run side by side: r.rig.h moves the display and its juggler, r.run
 * carries the story's own work such as writing settings. A check can need either or both, so a
 * step left out shows up as an old text or an old stored value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/StoryFixture.h"
#include "support/ViewRig.h"
#include "velna/view/components/header/Header.h"

using namespace velna;
using namespace velna::testing;
using nlohmann::json;
using test_support::ViewRig;

namespace {

// The colours are hex strings inside JSON text; the first test expects them back as numbers, so a
// value changed here has to change there too.
constexpr const char* kColors =
    R"({"colors": {"header_user": "0xE8EEF4", "header_on": "0x3FB8A9", "header_busy": "0x8A9BB0"}})";

// With defaultType 1 the header offers the balance, the call button and a tappable avatar; with 0
// it offers none of them. The balance of 42 is the text the currency test looks for.
StoryBuilder story(int defaultType = 1) {
    StoryBuilder b;
    b.chatType(1, "Velna", 1, defaultType, kColors)
        .text("benutzer_online", "online")
        .text("user_offline", "beschäftigt")
        .setting("premium_currency", 42);
    return b;
}

// Declares run before rig, so rig is destroyed first and the context the header was built with
// outlives the display.
struct HeaderRig {
    explicit HeaderRig(const StoryBuilder& b, int width = 640, int height = 1136)
        : run(b), rig(width, height) {
        // The header takes its height from the screen size, so this has to come before build(): at
        // 320 x 700 the row is 58 high instead of 116.
        run.app.config.updateMetrics(width, height);
        // This pointer and the callbacks in build() refer to this very object, so a HeaderRig must
        // stay where it was made; those of a copy would still point at the old one.
        run.app.ctx.views = &rig.views;
    }
    // Records the callbacks, puts the header on the stage, which then owns it, and runs one 16 ms
    // frame so that the renderer has something to find.
    Header* build(double statusBar = 0) {
        Header::Actions actions;
        // The five arguments become one JSON array: the picture's data at index 0, then x, y,
        // width and height at 1 to 4, which is how the avatar test reads them.
        actions.showFullscreenPicture = [this](const json& p, double x, double y, double w, double h) {
            pictures.push_back({p, x, y, w, h});
        };
        actions.toggleCurrencyShop = [this] { calls.push_back("shop"); };
        actions.showPhoneCall = [this] { calls.push_back("call"); };
        actions.toggleMainMenu = [this] { calls.push_back("menu"); };
        actions.soundActive = [] { return true; };
        header = rig.h.stage.addNew<Header>(run.app.ctx, rig.views, actions, statusBar);
        rig.h.advance(16);
        return header;
    }
    const engine::display::TextRecord* text(const std::string& t) { return rig.h.renderer.findText(t); }
    // Gives 0 for a texture that was not drawn as well as for one drawn at alpha 0, so hidden
    // pictures need no case of their own. With several draws the first one counts.
    float alphaOf(const std::string& texture) {
        auto d = rig.h.renderer.drawsOfTexture(texture);
        return d.empty() ? 0.f : d.front().alpha;
    }

    StoryRun run;
    ViewRig rig;
    // Borrowed from the stage and null until build(). After a removeChild it stays valid just as
    // long as the caller keeps the owner that call returns.
    Header* header = nullptr;
    std::vector<std::string> calls;
    std::vector<json> pictures;
};

TEST(Header, TitleAndTheOnlineLineInTheChatTypesColours) {
    HeaderRig r(story());
    r.build();
    auto* title = r.text("Velna");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->color, 0xE8EEF4u);
    EXPECT_EQ(r.text("online"), nullptr) << "the line is empty and transparent at first";

    r.header->setOnline(true);
    // Half of the 400 ms fade gives alpha 0.5, and the tolerance of 0.06 is worth 24 ms of it. The
    // 300 ms that follow run past the end, where alpha must be exactly 1.
    r.rig.h.advance(200);
    auto* on = r.text("online");
    ASSERT_NE(on, nullptr);
    EXPECT_NEAR(on->alpha, 0.5, 0.06) << "fades in over 0.4 s";
    EXPECT_EQ(on->color, 0x3FB8A9u);
    r.rig.h.advance(300);
    EXPECT_FLOAT_EQ(r.text("online")->alpha, 1);
    // The status is written through work queued in the run, so it has to be drained before the
    // storage is read.
    r.run.drain();
    EXPECT_EQ(r.run.storedSetting("velna_status"), "online");

    r.header->setOnline(false);
    // One frame is enough to tell a plain swap from a new fade, which would stand at about 16 /
    // 400 = 0.04 by now.
    r.rig.h.advance(16);
    auto* busy = r.text("beschäftigt");
    ASSERT_NE(busy, nullptr);
    EXPECT_FLOAT_EQ(busy->alpha, 1) << "no second fade-in";
    EXPECT_EQ(busy->color, 0x8A9BB0u);
    EXPECT_TRUE(r.header->busy()->isBusy());
    r.run.drain();
    EXPECT_EQ(r.run.storedSetting("velna_status"), "offline");

    r.header->setTitle("Gruppe");
    r.rig.h.advance(16);
    EXPECT_NE(r.text("Gruppe"), nullptr);
    EXPECT_EQ(r.text("Velna"), nullptr);
    auto title2 = r.rig.h.find("header_title").boundsIn(nullptr);
    EXPECT_GT(r.rig.h.find("header_battery").x(), title2.x + title2.width) << "the battery follows the title";
}

// The steps share one battery, so a row depends on the rows before it: a repeated state starts no
// animation, and an unknown one such as "empty" keeps the picture already shown.
TEST(Header, BatteryShowsExactlyOnePictureForAKnownState) {
    HeaderRig r(story());
    r.build();
    auto& battery = *r.header->battery();
    auto& juggler = r.rig.h.juggler;
    EXPECT_EQ(r.rig.h.renderer.drawsOfTexture("battery_1").size() +
                  r.rig.h.renderer.drawsOfTexture("battery_2").size() +
                  r.rig.h.renderer.drawsOfTexture("battery_3").size(),
              0u)
        << "no battery before the story sets one";
    struct Step {
        const char* state;
        bool animates;
        const char* shown;  // nullptr: none
    } steps[] = {
        {"medium", true, "battery_2"}, {"medium", false, "battery_2"}, {"false", false, "battery_2"},
        {"", false, "battery_2"},      {"high", true, "battery_3"},    {"empty", false, "battery_3"},
        {"low", true, "battery_1"},
    };
    for (const auto& s : steps) {
        battery.setBatteryState(s.state);
        // Has to be checked before time moves on, while the tween still exists. The juggler serves
        // the whole header, so this also relies on nothing else moving: the story has no call to
        // blink and the online line is not touched.
        EXPECT_EQ(juggler.size() > 0, s.animates) << s.state;
        r.rig.h.advance(250);
        for (const char* pic : {"battery_1", "battery_2", "battery_3"})
            EXPECT_FLOAT_EQ(r.alphaOf(pic), std::string(pic) == s.shown ? 1.f : 0.f) << s.state << " " << pic;
    }
    EXPECT_EQ(battery.state(), "low");
}

// The balance is read when the display first shows and again on currencyWasUpdated(). A changed
// setting alone is not noticed: with 50 stored, show() and checkCurrencyShow() still leave 42
// standing.
TEST(Header, BalanceShowsOnceAndFollowsCurrencyWasUpdated) {
    HeaderRig r(story());
    r.build();
    EXPECT_EQ(r.text("42"), nullptr) << "hidden at first";
    r.run.app.ctx.settingsModel->answerTakenOver.emit();  // the settings model took over an answer
    r.rig.h.advance(16);
    ASSERT_NE(r.text("42"), nullptr);
    EXPECT_EQ(r.rig.h.renderer.drawsOfTexture("currency_icon_header").size(), 1u);

    r.run.app.ctx.settingsModel->setSetting("premium_currency", 50);
    r.header->currency()->show();
    r.header->checkCurrencyShow();
    r.rig.h.advance(16);
    EXPECT_NE(r.text("42"), nullptr) << "showing again does not read the balance again";
    r.run.app.ctx.currencyWasUpdated();
    r.rig.h.advance(16);
    EXPECT_NE(r.text("50"), nullptr);
    EXPECT_EQ(r.header->currency()->balance(), 50);

    // A wider number keeps the display's right edge and pushes the call button left.
    auto before = r.rig.h.find("header_currency").boundsIn(nullptr);
    r.run.app.ctx.settingsModel->setSetting("premium_currency", 12345);
    r.run.app.ctx.currencyWasUpdated();
    r.rig.h.advance(16);
    auto after = r.rig.h.find("header_currency").boundsIn(nullptr);
    EXPECT_NEAR(after.x + after.width, before.x + before.width, 0.5);
    EXPECT_LT(after.x, before.x);
    EXPECT_LT(r.header->phonecallButton()->x() + r.header->phonecallButton()->width(),
              r.header->currency()->x());

    r.rig.h.tap("currency_button");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"shop"}));
}

TEST(Header, OtherChatTypesShowNoBalanceNoCallAndAStillAvatar) {
    auto b = story(/*defaultType*/ 0);
    // An unopened call is stored on purpose: it would make the button show and blink in chat type
    // 1, so its absence here comes from the chat type and not from a missing call.
    b.row("phonecalls", {{"filename", "anruf1"}, {"text_id", "anruf1_text"}, {"has_clicked", 0}});
    HeaderRig r(b);
    r.build();
    r.header->checkCurrencyShow();
    r.header->checkPhonecall();
    r.rig.h.advance(16);
    EXPECT_FALSE(r.header->currency()->visible());
    EXPECT_FALSE(r.header->phonecallButton()->visible());
    EXPECT_FALSE(r.header->avatar()->tappable());
    r.rig.h.tap("header_avatar");
    EXPECT_TRUE(r.pictures.empty());
}

TEST(Header, AvatarOpensTheProfilePictureFullScreen) {
    HeaderRig r(story());
    r.build();
    r.rig.h.tap("header_avatar");
    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_EQ(r.pictures.front()[0], (json{{"filename", "velnaprofil"}, {"scale_type", "vertical"}}));
    // -1 for both x and y means that there is no start point; the picture viewer then grows from
    // the centre of the stage.
    EXPECT_EQ(r.pictures.front()[1], -1);
    EXPECT_EQ(r.pictures.front()[2], -1);
    EXPECT_NEAR(r.pictures.front()[3].get<double>(), 95, 0.01);
    EXPECT_NEAR(r.pictures.front()[4].get<double>(), 95, 0.01);
}

TEST(Header, PhoneCallButtonBlinksUntilTheCallWasOpened) {
    struct Case {
        std::optional<int> hasClicked;  // no call at all when empty
        bool visible, blinks;
    } cases[] = {{std::nullopt, false, false}, {0, true, true}, {1, true, false}};
    for (const auto& c : cases) {
        auto b = story();
        if (c.hasClicked)
            b.row("phonecalls", {{"filename", "anruf1"}, {"text_id", "t"}, {"has_clicked", *c.hasClicked}});
        HeaderRig r(b);
        r.build();
        auto* button = r.header->phonecallButton();
        EXPECT_EQ(button->visible(), c.visible);
        EXPECT_EQ(r.rig.h.juggler.containsTweens(button), c.blinks);
        if (c.blinks) {
            // The passes last 700 ms and alternate between fading out and in, so alpha is near 0
            // after the first and near 1 after the second. Being six, they end visible; 700 + 700
            // + 3000 = 4400 ms lies past their end at 4200.
            r.rig.h.advance(700);
            EXPECT_LT(button->alpha(), 0.05);
            r.rig.h.advance(700);
            EXPECT_GT(button->alpha(), 0.95);
            r.rig.h.advance(3'000);
            EXPECT_FALSE(r.rig.h.juggler.containsTweens(button)) << "six passes, 4.2 s";
            EXPECT_FLOAT_EQ(button->alpha(), 1);
        }
        if (c.visible) {
            r.rig.h.tap("phonecall_btn");
            EXPECT_EQ(r.calls, (std::vector<std::string>{"call"}));
        }
    }
}

TEST(Header, ANewCallShowsTheButtonWhenTheModelReloads) {
    HeaderRig r(story());
    r.build();
    EXPECT_FALSE(r.header->phonecallButton()->visible());
    // Nobody calls checkPhonecall() here: the header has to react to the model's reload by itself.
    // The call is stored without has_clicked, and it still counts as unopened, as the blinking
    // shows.
    r.run.app.ctx.phonecallsModel->setCurrentPhonecall({{"filename", "anruf1"}, {"text_id", "t"}});
    r.run.advance(500);  // the transaction waits for its begin
    r.run.drain();
    r.rig.h.advance(16);
    EXPECT_TRUE(r.header->phonecallButton()->visible());
    EXPECT_TRUE(r.rig.h.juggler.containsTweens(r.header->phonecallButton()));
}

TEST(Header, MenuButtonAtTheRightEdgeTogglesTheMenu) {
    HeaderRig r(story());
    r.build();
    auto b = r.rig.h.find("btn_menu").boundsIn(nullptr);
    // At scale 1 the left edge is at 565 and the middle at 595, the point from which the main menu
    // hangs by default.
    EXPECT_NEAR(b.x, 640 - 15 - 60, 0.5);
    EXPECT_NEAR(b.y, 23, 0.5);
    EXPECT_NEAR(b.width, 60, 0.5);
    r.rig.h.tap("btn_menu");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"menu"}));
}

TEST(Header, HeightKeepsTheStatusBarAndTheSafeSpaceOfTallScreensFree) {
    // The scale is the smaller of width / 640 and height / 1136: 320 x 700 gives 0.5, 768 x 1024
    // gives 0.90. The total is the scaled 116 plus rowTop, and the status bar is added unscaled:
    // 58 + 20 + 24 = 102, with the row starting at 44.
    struct Case {
        int width, height;
        double statusBar;
        float total, rowTop;
    } cases[] = {
        {640, 1136, 0, 116, 0},              // the desktop: the header starts at the top edge
        {320, 700, 0, 116 * 0.5f + 20, 20},  // tall screen: 40 x 0.5 safe space
        {320, 700, 24, 58 + 20 + 24, 44},
        {768, 1024, 0, 116 * 1024.f / 1136, 0},
    };
    for (const auto& c : cases) {
        HeaderRig r(story(), c.width, c.height);
        r.build(c.statusBar);
        EXPECT_NEAR(r.header->headerHeight(), c.total, 0.01) << c.width << "x" << c.height;
        // The background covers the full height, the free space at the top included, while the row
        // with the controls starts below that space.
        auto bg = r.rig.h.renderer.drawsOfTexture("header_bg");
        ASSERT_EQ(bg.size(), 1u);
        EXPECT_NEAR(bg.front().bounds.height, c.total, 0.01);
        EXPECT_FLOAT_EQ(bg.front().bounds.width, float(c.width));
        EXPECT_NEAR(r.rig.h.find("header_row").y(), c.rowTop, 0.01);
    }
}

TEST(Header, LeavingTheDisplayDropsItsPartsAndListeners) {
    HeaderRig r(story());
    r.build();
    // Keeping the returned owner keeps the header alive off the stage, so r.header may still be
    // used below.
    auto owned = r.rig.h.stage.removeChild(r.header);
    EXPECT_EQ(r.header->busy(), nullptr);
    EXPECT_EQ(r.header->currency(), nullptr);
    // The parts are gone now, so these four calls must find no listener left behind and cope with
    // null parts.
    r.run.app.ctx.currencyWasUpdated();
    r.run.app.ctx.settingsModel->answerTakenOver.emit();
    r.header->setOnline(true);
    r.header->checkPhonecall();
    // Back on the display it builds anew, with a title set meanwhile.
    r.header->setTitle("Neu");
    r.rig.h.stage.addChild(std::move(owned));
    r.rig.h.advance(16);
    EXPECT_NE(r.text("Neu"), nullptr);
    EXPECT_NE(r.header->busy(), nullptr);
}

}  // namespace
