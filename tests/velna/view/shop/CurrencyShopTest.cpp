// The currency shop on a headless stage: the balance and the rewards still to be earned, read again on
// currencyWasUpdated; the offerwall card and the lower balance line only while the offerwall is
// active; the cards' actions; opening and closing; and the row of the maker's other games.
#include <gtest/gtest.h>

#include "support/OverlayFixture.h"
#include "velna/model/SettingsModel.h"
#include "velna/net/AdsModel.h"
#include "velna/net/AnnecyModel.h"
#include "velna/view/components/overlays/shop/CurrencyShop.h"
#include "velna/view/components/overlays/shop/CurrencyShopShare.h"
#include "velna/view/components/overlays/shop/FbUtil.h"

using namespace velna;
using velna::testing::OverlayFixture;
using velna::testing::StoryBuilder;

namespace {

// The two rewards are in opposite states, the share one open and the store one paid, so a single
// shop shows both what is offered and what is left out. The result is returned by value, and a
// test may add rows to it.
StoryBuilder shopStory(int annecy = 0) {
    StoryBuilder story;
    story.setting("premium_currency", 25)
        .setting("annecy_active", annecy)
        .setting("reward_fbshare", 10)
        .setting("fbshare_rewarded", 0)
        .setting("reward_storelink", 5)
        .setting("storelink_rewarded", 1)
        .setting("app_id", "abc123")
        .text("Du hast zurzeit noch", "Du hast")
        .text("Duviduzos!", "Duviduzos!");
    return story;
}

// The shop is not built here but by make(), so that a test can first prepare settings, hooks or
// the ads model, and can build a second shop on the same context. pictures names the pictures that
// count as loaded.
struct ShopStage {
    explicit ShopStage(StoryBuilder story = shopStory(), std::vector<std::string> pictures = {})
        : f(story, {{"click", 100}}, pictures) {}
    // Fills in sound as on unless the test brings its own hook. shop then points to the newest
    // shop; a previous one has to be removed by the test.
    CurrencyShop& make(CurrencyShop::Hooks hooks = {}) {
        if (!hooks.isSoundActive) hooks.isSoundActive = [] { return true; };
        shop = f.h.stage.addNew<CurrencyShop>(f.ctx(), f.views, std::move(hooks));
        return *shop;
    }
    // 800 ms outlast the opening animation, so positions and alphas have settled when a test
    // looks.
    void open() {
        shop->show();
        f.h.advance(800);
    }
    // The setting has to be written before the event, since the shop reads the balance when the
    // event arrives. The 20 ms let a frame draw the new text.
    void setBalance(int64_t amount) {
        f.ctx().settingsModel->setSetting("premium_currency", amount);
        f.ctx().currencyWasUpdated();
        f.h.advance(20);
    }
    OverlayFixture f;
    CurrencyShop* shop = nullptr;
};

}  // namespace

TEST(CurrencyShop, showsTheBalanceAndReadsItAgainOnCurrencyWasUpdated) {
    ShopStage s;
    s.make();
    s.f.h.advance(100);
    EXPECT_FALSE(s.f.text("25"));  // built hidden
    s.open();
    ASSERT_TRUE(s.f.text("25"));
    EXPECT_TRUE(s.f.text("Du hast"));
    EXPECT_TRUE(s.f.text("Duviduzos!"));
    EXPECT_TRUE(s.f.text("+10"));  // the share reward is still to be earned
    EXPECT_FALSE(s.f.text("+5"));  // the store reward was paid already

    s.setBalance(40);
    EXPECT_FALSE(s.f.text("25"));
    EXPECT_TRUE(s.f.text("40"));
    // Writing the flag announces nothing by itself. The event sent by the next setBalance() makes
    // the shop read the rewards along with the balance.
    s.f.ctx().settingsModel->setSetting("fbshare_rewarded", 1);
    s.setBalance(50);
    EXPECT_TRUE(s.f.text("50"));
    EXPECT_FALSE(s.f.text("+10"));
}

TEST(CurrencyShop, aNewShopShowsTheCurrentBalance) {
    ShopStage s;
    s.make();
    s.f.h.stage.removeChild(s.shop);  // disposed after a share
    // Set without currencyWasUpdated, so 35 can only appear if the new shop reads the balance
    // itself and keeps nothing from the old one.
    s.f.ctx().settingsModel->setSetting("premium_currency", 35);
    s.make();
    s.open();
    EXPECT_TRUE(s.f.text("35"));
}

TEST(CurrencyShop, theOfferwallCardAndTheLowerBalanceLineComeOnlyWithAnActiveOfferwall) {
    // Indexed by the annecy setting: [0] without the offerwall, [1] with it. The expected
    // difference is 30 * 0.94 = 28.2 stage units.
    float lineY[2] = {0, 0};
    for (int annecy : {0, 1}) {
        ShopStage s(shopStory(annecy));
        s.make();
        s.open();
        // The card must not exist at all, which is stricter than not being visible.
        EXPECT_EQ(s.f.h.stage.findByName("shop_card_offerwall") != nullptr, annecy == 1) << annecy;
        EXPECT_EQ(s.f.h.renderer.findText("shop_offerwall") != nullptr, annecy == 1) << annecy;
        // From the panel's top: the panel's height follows what it holds.
        lineY[annecy] = s.f.text("25")->bounds.y - s.f.h.find("shop_bg").boundsIn(nullptr).y;
    }
    // 30 design units; the panel takes 94 % of a 640 x 1136 stage's width
    EXPECT_NEAR(lineY[1] - lineY[0], 30 * CurrencyShop::kMaxWidthShare, 0.5);
}

TEST(CurrencyShop, withoutAShareDialogTheShareCardIsLeftOutAndThePanelEndsBelowItsLastRow) {
    for (bool canShare : {true, false}) {
        SCOPED_TRACE(canShare);
        ShopStage s;
        CurrencyShop::Hooks hooks;
        // Other tests leave this hook unset and still find the share card: only an explicit false
        // removes it.
        hooks.canShare = [canShare] { return canShare; };
        s.make(hooks);
        s.open();
        EXPECT_EQ(s.f.h.stage.findByName("shop_card_share") != nullptr, canShare);
        auto store = s.f.h.find("shop_card_store").boundsIn(nullptr);
        auto panel = s.f.h.find("shop_bg").boundsIn(nullptr);
        auto line = s.f.h.find("shop_balance_line").boundsIn(nullptr);
        // Turns design units into stage units, using the width at which the panel really stands.
        // Without the share card the store card moves up from 310 to 190 design units and takes
        // the first place.
        const float scale = panel.width / CurrencyShop::kPanelWidth;
        // The first card stands where it always does, below the description.
        EXPECT_NEAR(store.y - panel.y, (canShare ? 310 : 190) * scale, 1);
        EXPECT_GT(line.y, store.y + store.height);
        // No games to show: the panel ends a margin below the balance line, not at its full height.
        EXPECT_NEAR(panel.y + panel.height, line.y + line.height + CurrencyShop::kPanelBottomMargin * scale, 4 * scale);
        // With neither games nor a share card the panel has to shrink clearly, to less than three
        // quarters of its full height.
        EXPECT_LT(panel.height, CurrencyShop::kPanelHeight * scale * 0.75f);
        EXPECT_NEAR(panel.y + panel.height / 2, 1136 / 2.f, 1) << "centred";
    }
}

TEST(CurrencyShop, theCardsShareRateAndOpenTheOfferwallThroughTheRoot) {
    ShopStage s(shopStory(1));
    std::vector<std::string> calls;
    std::vector<std::string> opened;
    // The second argument replaces opening a browser: the address is only recorded.
    AnnecyModel annecy(s.f.ctx(), [&](const std::string& url) { opened.push_back(url); });
    // Designated initialisers must follow the order in which Hooks declares its members. Hooks not
    // named stay empty, apart from the sound hook that make() adds.
    s.make({.openShare = [&] { calls.push_back("share"); },
            .gotoStore = [&] { calls.push_back("store"); },
            .redirectToAnnecy =
                [&] {
                    calls.push_back("offerwall");
                    annecy.redirectToAnnecy();
                }});
    s.open();
    for (const char* card : {"shop_card_share", "shop_card_store", "shop_card_offerwall"}) s.f.h.tap(card);
    EXPECT_EQ(calls, (std::vector<std::string>{"share", "store", "offerwall"}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://127.0.0.1:1/annecy/redirectTo?app_id=abc123");
    // The offerwall card was tapped last, so its event is the last one sent. The app_id in the
    // opened address comes from the story's settings.
    auto events = s.f.run.sender.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["kind"], "annecy_clicked");
}

TEST(CurrencyShop, aShareOnTheDesktopEndsAsFailedAndPaysNothing) {
    ShopStage s;
    std::vector<bool> outcomes;
    // Built with nullptr there is no share dialog behind it, so shareLink() reports false through
    // the callback.
    FbUtil fb(nullptr, [&](bool completed) { outcomes.push_back(completed); });
    EXPECT_FALSE(fb.isSupported());
    int updates = 0;
    // A reward that was paid would announce itself through this event, so the count has to stay 0.
    auto listener = s.f.ctx().rootEvents->addEventListener("currencyWasUpdated",
                                                           [&](const nlohmann::json&) { ++updates; });
    s.make({.openShare = [&] { fb.shareLink("https://velna.example/de/"); }});
    s.open();
    s.f.h.tap("shop_card_share");
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(updates, 0);
    // Balance, reward flag and sent events are checked separately: a failed share may leave no
    // trace in any of them.
    EXPECT_TRUE(s.f.text("25"));
    EXPECT_EQ(s.f.ctx().settingsModel->getInt("fbshare_rewarded"), 0);
    EXPECT_TRUE(s.f.run.sender.events().empty());
}

TEST(CurrencyShop, opensWithTheDimmingAndThePanelAndClosesThroughTheRoot) {
    ShopStage s;
    int removed = 0;
    // Counts taps that get through to a button filling the whole stage beneath the shop.
    int below = 0;
    auto button = std::make_unique<engine::ui::Button>();
    button->setSize(640, 1136);
    auto tap = button->triggered().connect([&] { ++below; });
    s.f.h.stage.addChildAt(std::move(button), 0);
    // Plays the root's part, but hides the shop instead of removing it, so that the same object
    // can be opened again below. s.shop is read when the hook runs, by which time make() has set
    // it.
    s.make({.removeCurrencyShop = [&] {
        ++removed;
        s.shop->hideNow();
    }});
    // Not open(), because the click and the half-finished fade have to be seen before the 800 ms
    // are over.
    s.shop->show();
    EXPECT_EQ(s.f.sounds.playingCount(), 1u);  // click
    s.f.h.advance(350);
    auto bg = s.f.h.renderer.drawsOfTexture("shop_bg").at(0);
    EXPECT_LT(bg.alpha, 1.f);
    s.f.h.advance(400);
    EXPECT_NEAR(s.f.h.renderer.drawsOfTexture("trans").at(0).alpha, 0.9f, 1e-3);
    bg = s.f.h.renderer.drawsOfTexture("shop_bg").at(0);
    EXPECT_NEAR(bg.alpha, 1.f, 1e-3);
    // Centred, with a margin on either side, so that its border stays in view.
    EXPECT_NEAR(bg.bounds.width, 640 * CurrencyShop::kMaxWidthShare, 0.5);
    EXPECT_NEAR(bg.bounds.x + bg.bounds.width / 2, 320, 0.5);
    EXPECT_NEAR(bg.bounds.y + bg.bounds.height / 2, 568, 0.5);
    s.f.h.tapAt(20, 1120);  // on the dimming layer, outside the panel
    EXPECT_EQ(below, 0);

    s.f.h.tap("shop_close");
    // The tap only begins the closing. The hook runs when the animation has ended, between 900 and
    // 1100 ms later.
    EXPECT_TRUE(s.shop->closing());
    s.f.h.advance(900);
    EXPECT_EQ(removed, 0);
    s.f.h.advance(200);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(s.shop->visible());

    // The built shop serves the next opening; opening during a closing cancels it.
    s.shop->show();
    s.f.h.advance(800);
    s.f.h.tap("shop_close");
    s.f.h.advance(300);
    // Only 300 ms into the closing, so its end is still pending. The 2000 ms that follow go far
    // beyond it, and removed staying at 1 shows that it was cancelled.
    s.shop->show();
    s.f.h.advance(2000);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(s.shop->visible());
    EXPECT_NEAR(s.f.h.renderer.drawsOfTexture("shop_bg").at(0).alpha, 1.f, 1e-3);
}

TEST(CurrencyShop, showsTheFirstTwoOtherGamesWhosePictureIsLoadedAndOpensTheirStorePage) {
    // Titles and links differ by language and by store, so the text and address that come out tell
    // which variant was picked.
    auto ad = [](int id, const std::string& picture) {
        return nlohmann::json{{"db_id", id},
                              {"title_de", "Spiel " + std::to_string(id)},
                              {"title_en", "Game " + std::to_string(id)},
                              {"description_de", "Beschreibung"},
                              {"description_en", "Description"},
                              {"image_name", picture},
                              {"link_ios", "https://ios.example/" + std::to_string(id)},
                              {"link_android", "https://android.example/" + std::to_string(id)}};
    };
    // Game 7 is skipped because its picture is not loaded and takes up no place; 8 and 9 fill the
    // two places, and 10 is left out although its picture is there.
    StoryBuilder story = shopStory();
    story.row("ads", ad(7, "missing_picture"))
        .row("ads", ad(8, "promo_b"))
        .row("ads", ad(9, "promo_c"))
        .row("ads", ad(10, "promo_d"));
    ShopStage s(story, {"promo_b", "promo_c", "promo_d"});
    AdsModel ads(s.f.ctx());
    s.f.run.drain();
    // The context keeps a plain pointer to the local ads, and it has to be set before make() so
    // that the shop finds the list.
    s.f.ctx().adsModel = &ads;
    std::vector<std::string> opened;
    s.make({.openUrl = [&](const std::string& url) { opened.push_back(url); }});
    s.open();
    EXPECT_TRUE(s.f.text("Spiel 8"));  // language "de"
    EXPECT_TRUE(s.f.text("Spiel 9"));
    EXPECT_FALSE(s.f.text("Spiel 7"));
    EXPECT_FALSE(s.f.text("Spiel 10"));

    // The cards count from 0, so this is the second one, game 9.
    s.f.h.tap("promo_card_1");
    EXPECT_EQ(opened, std::vector<std::string>{"https://android.example/9"});
    auto events = s.f.run.sender.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "ad_link_clicked");
    EXPECT_EQ(events[0]["id"], 9);
    // The event carries the title in the player's language, as shown on the card.
    EXPECT_EQ(events[0]["title"], "Spiel 9");

    // A reload of the list empties the row and builds it again when it is done.
    ads.dispatchEvent(AdsModel::ADS_RELOAD_STARTED);
    s.f.h.advance(20);
    EXPECT_FALSE(s.f.text("Spiel 8"));
    ads.dispatchEvent(AdsModel::ADS_RELOAD_FINISH);
    s.f.h.advance(20);
    EXPECT_TRUE(s.f.text("Spiel 8"));
    // ads is declared after s and so is destroyed before it. Removing the shop and clearing the
    // pointer first keeps both from reaching a list that no longer exists.
    s.f.h.stage.removeChild(s.shop);
    s.f.ctx().adsModel = nullptr;
}
