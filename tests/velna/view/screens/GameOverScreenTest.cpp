// The game-over screen on a headless stage: it fades in, holds the story until the player closes it,
// closes once per showing, and serves the next game-over node again.
#include <gtest/gtest.h>

#include "support/OverlayFixture.h"
#include "velna/view/components/overlays/screens/GameOverScreen.h"

using namespace velna;
using velna::testing::OverlayFixture;
using velna::testing::StoryBuilder;

namespace {

// The stage inside f owns the screen; the pointer is only for access.
struct OverStage {
    OverStage() : f(StoryBuilder()) { screen = f.h.stage.addNew<GameOverScreen>(f.ctx(), f.views); }
    // Gives 0 both for a transparent draw and for none at all. Where the difference matters, the
    // tests ask drawsOfTexture() itself.
    float alphaOf(const std::string& texture) {
        auto draws = f.h.renderer.drawsOfTexture(texture);
        return draws.empty() ? 0.f : draws[0].alpha;
    }
    OverlayFixture f;
    GameOverScreen* screen = nullptr;
};

}  // namespace

TEST(GameOverScreen, holdsUntilClosedThenHandsTheStoryOnOnce) {
    OverStage s;
    int closed = 0;
    s.f.h.advance(100);
    EXPECT_TRUE(s.f.h.renderer.drawsOfTexture("over").empty());
    s.screen->show([&] { ++closed; });
    s.f.h.advance(550);
    EXPECT_NEAR(s.alphaOf("over"), 1.f, 1e-3);
    EXPECT_EQ(s.alphaOf("btn_close"), 0.f);  // fades in from 0.9 s on
    // 550 + 800 = 1350 ms after show(), when the button's later fade-in is over too.
    s.f.h.advance(800);
    EXPECT_NEAR(s.alphaOf("btn_close"), 1.f, 1e-3);

    // Ten minutes without a tap: no timer may close the screen.
    s.f.h.advance(10 * 60 * 1000);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(s.screen->shown());

    s.f.h.tap("gameover_close");
    s.f.h.tap("gameover_close");  // during the fade-out: nothing more
    // The callback belongs to the end of the fade-out, not to the tap, so it is still outstanding
    // here and has come 300 ms later.
    EXPECT_EQ(closed, 0);
    s.f.h.advance(300);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(s.screen->visible());
    EXPECT_TRUE(s.f.h.renderer.drawsOfTexture("over").empty());
    // Aims at the close button's place by coordinates, (574, 76) on the 640 wide stage. The hidden
    // screen must not run its callback a second time.
    s.f.h.tapAt(640 - 30 - 36, 40 + 36);
    EXPECT_EQ(closed, 1);
}

TEST(GameOverScreen, theCloseButtonReactsWhileStillTransparent) {
    OverStage s;
    int closed = 0;
    s.screen->show([&] { ++closed; });
    // At 100 ms the button's fade-in, due from 0.9 s on, has not begun.
    s.f.h.advance(100);
    s.f.h.tap("gameover_close");
    s.f.h.advance(400);
    EXPECT_EQ(closed, 1);
}

TEST(GameOverScreen, aSecondGameOverReusesTheScreenAndEachShowingIsClosedByThePlayer) {
    OverStage s;
    std::vector<int> closedNodes;
    s.screen->show([&] { closedNodes.push_back(1); });
    // The ignored call must not replace the first callback either: 99 would then turn up in
    // closedNodes.
    s.screen->show([&] { closedNodes.push_back(99); });  // while shown: ignored
    s.f.h.advance(1500);
    s.f.h.tap("gameover_close");
    s.f.h.advance(400);
    // Once closed, the screen accepts a new callback, and the old one is not called again.
    s.screen->show([&] { closedNodes.push_back(2); });
    s.f.h.advance(60000);
    EXPECT_EQ(closedNodes, std::vector<int>{1});
    EXPECT_TRUE(s.screen->shown());
    s.f.h.tap("gameover_close");
    s.f.h.advance(400);
    EXPECT_EQ(closedNodes, (std::vector<int>{1, 2}));
}

TEST(GameOverScreen, theChatBelowTakesNoTapsWhileTheScreenShows) {
    OverStage s;
    int below = 0;
    auto button = std::make_unique<engine::ui::Button>();
    button->setSize(640, 1136);
    auto tap = button->triggered().connect([&] { ++below; });
    s.f.h.stage.addChildAt(std::move(button), 0);
    // Shown without a callback, so closing has to work with nothing to call.
    s.screen->show();
    s.f.h.advance(1500);
    s.f.h.tapAt(320, 900);
    EXPECT_EQ(below, 0);
    s.f.h.tap("gameover_close");
    s.f.h.advance(400);
    // The same tap now arrives, which proves that the button was reachable and that the screen had
    // held the first tap back.
    s.f.h.tapAt(320, 900);
    EXPECT_EQ(below, 1);
}
