/*
 * Takes the offer to rate, share or go on through one whole use. The hooks and the sounds write
 * into one list, so their order is checked along with their number. Going on ends the offer, so it
 * has to be tapped last.
 */
#include <gtest/gtest.h>

#include "velna/model/SettingsModel.h"
#include "velna/view/bottom/ViewTestFixture.h"
#include "velna/view/components/chat/media/Social.h"
#include "velna/view/components/chat/media/SocialItem.h"

using namespace velna;
using namespace velna::testing;

namespace {

StoryBuilder socialStory() {
    StoryBuilder s;
    // Starts at 0, so that the 1 read later comes from the taps.
    s.setting("delay_bonus", 0);
    s.text("social_bewertung", "Bewerte uns").text("social_facebook", "Teilen").text("social_weiter", "Weiter");
    return s;
}

}  // namespace

TEST(Social, RateShareThenGoOn) {
    ViewTestFixture f(socialStory(), {"fonts/bitmap", "graphics/content/main/velna"});
    std::vector<std::string> calls;
    SocialHooks hooks;
    hooks.openStore = [&] { calls.push_back("store"); };
    hooks.share = [&] { calls.push_back("share"); };
    hooks.goOn = [&] { calls.push_back("go on"); };
    hooks.playSound = [&](const std::string& s) { calls.push_back(s); };
    auto* social = f.h.stage.addChild(std::make_unique<Social>(f.ctx(), f.views, true, hooks));
    EXPECT_FALSE(social->visible());
    ASSERT_EQ(social->items().size(), 3u);
    // The items are 204.33 wide with gaps of 5, so they start at 7, 216.33 and 425.67.
    const float width = 640.f / 3 - 9;
    const char* texts[] = {"Bewerte uns", "Teilen", "Weiter"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(social->items()[i]->x(), 7 + i * (width + 5));
        EXPECT_FLOAT_EQ(social->items()[i]->bubbleWidth(), width);
        EXPECT_EQ(social->items()[i]->text(), texts[i]);
    }
    social->show();
    f.h.advance(400);
    EXPECT_FLOAT_EQ(social->group()->alpha(), 1);

    f.h.tap("social_bewertung");
    f.h.tap("social_facebook");
    // The first sound belongs to show(); after that the click comes before the action it
    // announces.
    EXPECT_EQ(calls, (std::vector<std::string>{"decision_appear", "decision_click", "store", "decision_click", "share"}));
    f.run.drain();
    auto events = f.run.sender.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["kind"], "vote_clicked");
    EXPECT_EQ(events[1]["kind"], "share_clicked");
    // Rating and sharing together leave 1, not 2.
    EXPECT_EQ(f.ctx().settingsModel->getInt("delay_bonus"), 1);
    EXPECT_TRUE(social->visible()) << "the offer stays after rating and sharing";

    f.h.tap("social_weiter");
    EXPECT_EQ(calls.back(), "go on");
    // Counting the calls also catches a click sound without an action.
    size_t n = calls.size();
    f.h.tap("social_weiter");
    f.h.tap("social_bewertung");
    EXPECT_EQ(calls.size(), n) << "after going on the items no longer listen";
}
