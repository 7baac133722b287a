/*
 * Puts single chat pictures on a test stage and checks how they come in, how they are cut to their
 * frame and which texture they take. PictureTest loads the textures and turns the picture's hooks
 * into counters and lists; add() wraps a payload into a ChatEntry and hands both to a ChatPicture.
 * A live picture waits out its writing delay under a blur after show(), then reports ready, plays
 * its sound and sharpens, while one from the history is ready straight away.
 */
#include <gtest/gtest.h>

#include "engine/display/Filter.h"
#include "engine/display/Picture.h"
#include "velna/Config.h"
#include "velna/view/bottom/ViewTestFixture.h"
#include "velna/view/components/chat/media/ChatPicture.h"

using namespace velna;
using namespace velna::testing;

namespace {

// Loaded before a picture is built, because a ChatPicture has its texture, or the fallback "bg",
// as soon as it is constructed.
const std::vector<std::string> kFolders = {"fonts/bitmap", "graphics/content/main/main",
                                           "graphics/content/main/velna", "graphics/content/pictures",
                                           "animations/loading"};

// Both nodes carry the same picture and differ in their state: the tests use 40, still open, for
// live pictures and 41, finished, for those from the history.
StoryBuilder pictureStory(const std::string& language = "de") {
    StoryBuilder s;
    s.setting("language", language);
    s.node(40, "image", {{"filename", "lichtung"}, {"delay_writing", 5}}, "open");
    s.node(41, "image", {{"filename", "lichtung"}, {"delay_writing", 5}}, "finished");
    return s;
}

struct PictureTest {
    explicit PictureTest(const StoryBuilder& story, double scale = 1) : f(story, {}) {
        // Has to be set before add(), since the picture measures its frame with it: 371 x 471 at
        // scale 1 becomes 742 x 942 at scale 2.
        f.run.app.config.stageScaleX = f.run.app.config.stageScaleY = scale;
        f.load(kFolders);
        hooks.ready = [this] { ++ready; };
        // Keeps the data of each opening, but just the latest size.
        hooks.open = [this](const nlohmann::json& data, double, double, double w, double h) {
            opened.push_back(data);
            shownW = w, shownH = h;
        };
        hooks.playSound = [this](const std::string& s) { sounds.push_back(s); };
    }

    // The sound flag is what makes the entry live. The stage owns the new picture, so the returned
    // pointer is borrowed.
    ChatPicture* add(int64_t nodeId, nlohmann::json payload, bool live) {
        ChatEntry e;
        e.kind = "ChatPicture";
        e.nodeId = nodeId;
        e.sound = live;
        e.payload = std::move(payload);
        return f.h.stage.addChild(std::make_unique<ChatPicture>(f.ctx(), f.views, e, hooks));
    }

    ViewTestFixture f;
    ChatPictureHooks hooks;
    // A count and not a flag, so that a second report would be noticed.
    int ready = 0;
    std::vector<nlohmann::json> opened;
    std::vector<std::string> sounds;
    double shownW = 0, shownH = 0;
};

// Gives 0 when there is no filter as well as for a blur of strength 0; a test that needs the
// filter gone has to check filter() itself.
float blurOf(const ChatPicture& p) {
    auto* blur = dynamic_cast<engine::display::BlurFilter*>(p.picture()->filter().get());
    return blur ? blur->strength() : 0;
}

}  // namespace

TEST(ChatPicture, LivePictureComesInAfterItsWritingDelayAndReportsOnce) {
    PictureTest t(pictureStory());
    auto* pic = t.add(40, {{"filename", "lichtung"}, {"delay_writing", 5}}, true);
    EXPECT_FALSE(pic->visible()) << "hidden until the list shows it";
    pic->show();
    EXPECT_FLOAT_EQ(blurOf(*pic), 10);
    EXPECT_TRUE(t.f.h.find("picture_loading").visible());

    t.f.h.advance(1000);
    t.f.h.tap("picture_button");
    ASSERT_EQ(t.opened.size(), 1u) << "the viewer opens while the picture is still coming in";
    EXPECT_EQ(t.opened[0]["filename"], "lichtung");
    // The viewer is told the size of the frame, not that of the cut picture inside it.
    EXPECT_FLOAT_EQ(t.shownW, ChatPicture::kFrameWidth);
    EXPECT_FLOAT_EQ(t.shownH, ChatPicture::kFrameHeight);

    // Still short of the 5 s delay, so the blur stays at 10 and nothing is reported. The next 250
    // ms cross the delay and stop while the blur is falling.
    t.f.h.advance(3800);  // 4.9 s
    EXPECT_EQ(t.ready, 0);
    EXPECT_FLOAT_EQ(blurOf(*pic), 10);
    t.f.h.advance(250);
    EXPECT_EQ(t.ready, 1);
    EXPECT_EQ(t.sounds, std::vector<std::string>{"image_received"});
    EXPECT_FALSE(t.f.h.find("picture_loading").visible());
    float during = blurOf(*pic);
    EXPECT_GT(during, 0);
    EXPECT_LT(during, 10);
    EXPECT_EQ(during, std::floor(during)) << "the blur falls in whole steps";
    t.f.h.advance(400);
    EXPECT_EQ(pic->picture()->filter(), nullptr);
    EXPECT_EQ(pic->currentBlur(), 0);
    // Long enough for a leftover timer to show itself: the report must not come a second time.
    t.f.h.advance(10'000);
    EXPECT_EQ(t.ready, 1);
}

// The list stacks a picture by entryHeight, which the picture keeps: it must be its bounds' height
// at every moment, while the loading ring spins and after the picture came in.
TEST(ChatPicture, TheHeightTheListStacksByIsItsBoundsHeightThroughoutItsComingIn) {
    struct Case {
        const char* name;
        int64_t node;
        bool live;
    } cases[] = {{"live, with its writing delay", 40, true}, {"from the history", 41, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureTest t(pictureStory());
        auto* pic = t.add(c.node, {{"filename", "lichtung"}, {"delay_writing", 2}}, c.live);
        EXPECT_GT(pic->entryHeight(), 0);
        EXPECT_FLOAT_EQ(pic->entryHeight(), pic->height());
        pic->show();
        // 200 frames of 16 ms are 3.2 s, which covers the 2 s delay, the end of the loading ring
        // and the sharpening, so a height that is wrong for a single frame is caught.
        for (int frame = 0; frame < 200; ++frame) {
            t.f.h.advance(16);
            ASSERT_FLOAT_EQ(pic->entryHeight(), pic->height()) << "frame " << frame;
        }
        EXPECT_TRUE(pic->cameIn());
        // A part that grows makes the picture taller, and the height follows.
        auto* part = t.f.h.stage.findByName("picture_button");
        ASSERT_NE(part, nullptr);
        const float before = pic->entryHeight();
        part->setY(part->y() + 100);
        EXPECT_GT(pic->height(), before);
        EXPECT_FLOAT_EQ(pic->entryHeight(), pic->height());
    }
}

TEST(ChatPicture, HistoryAndSpeedModePicturesAreSharpAtOnce) {
    struct Case {
        const char* name;
        int64_t node;
        bool live;
        int speedmode;
    } cases[] = {{"history", 41, false, 0}, {"speed mode", 40, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto story = pictureStory();
        story.setting("speedmode", c.speedmode);
        PictureTest t(story);
        auto* pic = t.add(c.node, {{"filename", "lichtung"}, {"delay_writing", 5}}, c.live);
        // Ready is reported during add(), before show() and before any time passes; the 5 s in the
        // payload do not count in these two cases.
        EXPECT_EQ(t.ready, 1);
        EXPECT_TRUE(pic->cameIn());
        t.f.h.advance(400);
        EXPECT_EQ(pic->picture()->filter(), nullptr);
        // The sound depends on the entry being live and not on the waiting: speed mode skips the
        // delay but still plays it.
        EXPECT_EQ(t.sounds.size(), c.live ? 1u : 0u);
    }
}

// In English the name with "_en" is tried first, then the plain name, then "bg". So "schild"
// becomes "schild_en", while "lichtung" has no variant and keeps its name. An empty name ends at
// "bg" too.
TEST(ChatPicture, PicksTheLanguageVariantAndFallsBackToBg) {
    struct Case {
        const char* language;
        const char* filename;
        const char* shown;
    } cases[] = {{"en", "schild", "schild_en"},
                 {"de", "schild", "schild"},
                 {"en", "lichtung", "lichtung"},
                 {"de", "gibt_es_nicht", "bg"},
                 {"de", "", "bg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.filename);
        PictureTest t(pictureStory(c.language));
        auto* pic = t.add(40, {{"filename", c.filename}}, true);
        ASSERT_NE(pic->picture()->texture(), nullptr);
        EXPECT_EQ(pic->picture()->texture()->name(), c.shown);
        EXPECT_FLOAT_EQ(pic->picture()->alpha(), ChatPicture::PICTURE_ALPHA);
    }
}

TEST(ChatPicture, VisibleCutWidensANarrowPictureAndFitsALargeOneToTheFrame) {
    {
        // At scale 2 the frame (742 x 942) is wider than the 480 x 640 picture.
        PictureTest t(pictureStory(), 2);
        // The shift comes as a string here and must count like the number 0.1. It is a share of
        // the frame's width, so the picture moves left by 74.2 and is widened to 816.2 to still
        // reach the right edge at 742.
        auto* pic = t.add(40, {{"filename", "lichtung"}, {"x", "0.1"}}, true);
        EXPECT_NEAR(pic->picture()->width(), 742 * 1.1, 0.01);
        EXPECT_NEAR(pic->picture()->height(), 742 * 1.1 / 0.75, 0.01);
        EXPECT_NEAR(pic->picture()->x(), -74.2, 0.01);
        EXPECT_FLOAT_EQ(pic->picture()->y(), 0);
    }
    // At scale 1 the 480 x 640 picture is larger than the 371 x 471 frame: it is scaled down, its
    // proportions kept, until it just covers the frame with its shift.
    struct Case {
        // The picture must cover the frame plus its shift on both axes, and the larger need wins.
        // For 0.1 and 0.2 the width asks for 371 x 1.1 = 408.1, so a height of 544.1, but the
        // height asks for 471 x 1.2 = 565.2, so the picture becomes 423.9 x 565.2.
        double x, y;
        float width, height, left, top;
    } cases[] = {
        {0, 0, 371, 371 / 0.75f, 0, 0},
        {0.1, 0.2, 471 * 1.2f * 0.75f, 471 * 1.2f, -37.1f, -94.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        PictureTest t(pictureStory());
        auto* pic = t.add(40, {{"filename", "lichtung"}, {"x", c.x}, {"y", c.y}}, true);
        auto* p = pic->picture();
        EXPECT_NEAR(p->width(), c.width, 0.05);
        EXPECT_NEAR(p->height(), c.height, 0.05);
        EXPECT_NEAR(p->width() / p->height(), 0.75, 1e-3) << "proportions kept";
        EXPECT_NEAR(p->x(), c.left, 0.01);
        EXPECT_NEAR(p->y(), c.top, 0.01);
        // In the shifted case the right edge is at 423.9 - 37.1 = 386.8, beyond the frame, and the
        // bottom at 565.2 - 94.2 = 471, exactly on it; hence the small tolerance.
        EXPECT_GE(p->x() + p->width(), 371 - 0.05) << "no empty band on the right";
        EXPECT_GE(p->y() + p->height(), 471 - 0.05) << "none at the bottom";
    }
}

TEST(ChatPicture, SidesPlaceTheEntry) {
    PictureTest t(pictureStory());
    auto* left = t.add(40, {{"filename", "lichtung"}}, true);
    auto* right = t.add(40, {{"filename", "lichtung"}, {"side", "right"}}, true);
    EXPECT_FLOAT_EQ(left->posX(), 31);
    // Solved for posX() this is 640 - 55 - 20 - 371 = 194.
    EXPECT_FLOAT_EQ(right->posX() + 371 + 20, 640 - 55);
    EXPECT_FLOAT_EQ(right->x(), right->posX());
}
