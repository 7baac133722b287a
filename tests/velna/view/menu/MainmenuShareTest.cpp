// The cross-promotion strip of the main menu: which records get banners, where they sit, how the strip
// follows the list's reloads, and what a tap on a banner reports and opens.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "velna/view/components/header/menu/MainmenuShare.h"

using namespace velna;
using namespace velna::testing;

namespace {

// Reads the db_id of each banner in the order the strip holds them, so a test can compare both the
// choice of records and their order with a plain list.
std::vector<int> bannerIds(MainmenuShare& share) {
    std::vector<int> ids;
    for (auto* b : share.banners()) ids.push_back(b->record()["db_id"].get<int>());
    return ids;
}

}  // namespace

// A record needs its card picture "img<id>" and its banner picture "ban<id>". With three records
// and img1 missing, the expected strip is {2} and not {2, 3}: record 3 does not move up to fill
// the gap.
TEST(MainmenuShare, ShowsTheFirstTwoRecordsWhosePicturesAreLoaded) {
    struct Case {
        const char* label;
        int ads;
        std::set<std::string> missing;
        std::vector<int> shown;
    } cases[] = {
        {"three records", 3, {}, {1, 2}},
        {"one record", 1, {}, {1}},
        {"no records", 0, {}, {}},
        {"first card picture missing", 3, {"img1"}, {2}},
        {"banner picture missing", 2, {"ban2"}, {1}},
    };
    for (const auto& c : cases) {
        MenuOptions o;
        o.ads = c.ads;
        o.missingPictures = c.missing;
        MenuFixture f(o);
        // The banners already exist before the menu is first opened, because the fixture's
        // constructor has loaded the pictures and prepared the list. Opening the menu just makes
        // them visible.
        EXPECT_EQ(bannerIds(*f.menu->share()), c.shown) << c.label;
        EXPECT_FALSE(f.h.renderer.findText("Unsere Apps"))
            << c.label << ": nothing shows while the menu is closed";

        f.toggleAndSettle();
        // Carries the lower edge of the previous banner. With two banners on the 1136 high screen
        // the first spans 676 to 906 and the second 906 to 1136.
        float bottom = 0;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            auto draws = f.h.renderer.drawsOfTexture("ban" + std::to_string(c.shown[i]));
            ASSERT_EQ(draws.size(), 1u) << c.label;
            const auto& box = draws[0].bounds;
            EXPECT_FLOAT_EQ(box.x, 0) << c.label;
            EXPECT_FLOAT_EQ(box.width, 640) << c.label;
            EXPECT_FLOAT_EQ(box.height, 230) << c.label;
            if (i > 0) {
                EXPECT_FLOAT_EQ(box.y, bottom) << c.label << ": stacked from top to bottom";
            }
            bottom = box.y + box.height;
            EXPECT_NE(f.h.renderer.findText("Spiel " + std::to_string(c.shown[i])), nullptr) << c.label;
        }
        if (!c.shown.empty()) {
            EXPECT_FLOAT_EQ(bottom, 1136) << c.label << ": anchored at the bottom of the screen";
        }
        const auto* headline = f.h.renderer.findText("Unsere Apps");
        EXPECT_EQ(headline != nullptr, !c.shown.empty()) << c.label;
        if (headline) {
            // The headline sits 50 above the topmost banner: 1136 - 460 - 50 = 626 for two banners
            // and 1136 - 230 - 50 = 856 for one.
            EXPECT_NEAR(headline->bounds.y, 1136 - 230.f * c.shown.size() - 50, 0.01) << c.label;
        }
    }
}

TEST(MainmenuShare, TitlesFollowThePlayersLanguage) {
    MenuOptions o;
    o.ads = 1;
    o.settings = {{"language", "en"}};
    MenuFixture f(o);
    f.toggleAndSettle();
    EXPECT_NE(f.h.renderer.findText("Game 1"), nullptr);
    EXPECT_NE(f.h.renderer.findText("Our apps"), nullptr);
}

TEST(MainmenuShare, FollowsTheListsReloadsAndKeepsItsBannersForAnEmptyList) {
    MenuOptions o;
    o.ads = 2;
    MenuFixture f(o);
    auto& share = *f.menu->share();
    ASSERT_EQ(share.bannerCount(), 2u);
    // The events are dispatched by hand, so no real reload runs: the start event alone must clear
    // the strip, and the finish event must rebuild it from the records the model still holds.
    f.ads->dispatchEvent(AdsModel::ADS_RELOAD_STARTED);
    EXPECT_EQ(share.bannerCount(), 0u);
    f.ads->dispatchEvent(AdsModel::ADS_RELOAD_FINISH);
    EXPECT_EQ(bannerIds(share), (std::vector<int>{1, 2}));

    // The list empties (the table was cleared): the strip stays as it is.
    f.run.app.db->exec("DELETE FROM ads");
    f.run.drain();
    // A second model, created after the rows are deleted, stands for the emptied list. The
    // fixture's own model is left alone, since the strip listens to that one.
    AdsModel empty(f.run.app.ctx);
    f.run.drain();
    f.run.app.ctx.adsModel = &empty;
    share.buildBanners();
    EXPECT_EQ(bannerIds(share), (std::vector<int>{1, 2}));
    // The local model is destroyed before the fixture, so the context has to point back at the
    // fixture's model first.
    f.run.app.ctx.adsModel = f.ads.get();

    // Off the stage the strip no longer listens.
    auto removed = f.h.stage.removeChild(f.menu);
    // The local pointer now owns the menu and keeps the share reference valid. Clearing the
    // fixture's pointer stops its destructor from removing the menu a second time.
    f.menu = nullptr;
    f.ads->dispatchEvent(AdsModel::ADS_RELOAD_STARTED);
    // The same event emptied the strip above, so a count of 2 shows that the listener is gone.
    EXPECT_EQ(share.bannerCount(), 2u);
}

TEST(MainmenuShare, TapOnABannerReportsTheEventAndOpensTheStorePage) {
    MenuOptions o;
    o.ads = 3;
    o.settings = {{"language", "en"}};
    MenuFixture f(o);
    f.toggleAndSettle();
    f.h.tap("mainmenu_share_2");
    auto events = f.run.sender.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (nlohmann::json{{"kind", "ad_link_clicked"}, {"id", 2}, {"title", "Spiel 2"}}))
        << "the German title whatever the language";
    EXPECT_EQ(f.opened, std::vector<std::string>{"https://play.example/2"})
        << "the desktop opens the web store page";
    EXPECT_EQ(f.menu->state(), MainMenu::State::Open);

    // While the menu closes, the fading banners no longer react.
    f.menu->toggle();
    // 50 ms is well inside the 600 ms that the fixture allows for the animation, so the tap lands
    // while the banners are still fading.
    f.h.advance(50);
    f.h.tap("mainmenu_share_1");
    EXPECT_EQ(f.run.sender.events().size(), 1u);
    EXPECT_EQ(f.opened.size(), 1u);
}

// Each system prefers its own link, and the desktop takes the Android one. An empty Android link
// counts as none, so "win" falls back to the iOS page for the second record.
TEST(MainmenuShare, StoreLinkByPlatform) {
    auto record = adRecord(4);
    nlohmann::json onlyIos = {{"link_ios", "https://apps.example/4"}, {"link_android", ""}};
    struct Case {
        const nlohmann::json* record;
        const char* os;
        const char* link;
    } cases[] = {
        {&record, "ios", "https://apps.example/4"},
        {&record, "android", "https://play.example/4"},
        {&record, "win", "https://play.example/4"},
        {&onlyIos, "win", "https://apps.example/4"},
    };
    for (const auto& c : cases) EXPECT_EQ(MainmenuShareButton::storeLink(*c.record, c.os), c.link) << c.os;
}
