/*
 * Opens the full-screen viewer on a 640 x 1136 stage and checks the size it aims for, where it
 * grows from and how it closes. open() gives it a start point and the 371 x 471 size it was shown
 * at; the rest is animation, driven by advancing the clock. A closed viewer takes itself off the
 * stage before the test ends, so the pointer from open() must not be used after that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/Picture.h"
#include "velna/view/bottom/ViewTestFixture.h"
#include "velna/view/components/chat/media/PictureShow.h"

using namespace velna;
using namespace velna::testing;

namespace {

struct ViewerTest : ::testing::Test {
    ViewerTest() : f(StoryBuilder{}, {"graphics/content/main/main", "graphics/content/pictures"}) {}

    PictureShow* open(nlohmann::json data, float x, float y) {
        auto* v = f.h.stage.addChild(std::make_unique<PictureShow>(f.ctx(), f.views, std::move(data), x, y, 371.f, 471.f));
        v->setOnClosed([this] { ++closed; });
        return v;
    }

    ViewTestFixture f;
    int closed = 0;
};

}  // namespace

TEST_F(ViewerTest, TargetSizeByShapeAndScaleType) {
    // A portrait is scaled to the stage height and then shortened by what it is too wide:
    // "lichtung", 480 x 640, would be 852 x 1136, which is 212 too wide, so it ends at 640 x 924.
    // A turned landscape has the same numbers swapped.
    struct Case {
        const char* filename;
        const char* scaleType;
        float w, h, rotation;
    } cases[] = {
        {"lichtung", "", 640, 924, 0},           // portrait: stage height, less the excess width
        {"schild", "", 924, 640, -1.57f},         // landscape: turned along the height
        {"schild", "vertical", 640, 480, 0},      // landscape kept upright at the stage width
        {"gibt_es_nicht", "", 640, 1136 - (1136.f * 640 / 960 - 640), 0},  // missing: "wald" (640 x 960)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename + std::string(" ") + c.scaleType);
        auto* v = open({{"filename", c.filename}, {"scale_type", c.scaleType}}, 200, 300);
        EXPECT_NEAR(v->targetWidth(), c.w, 0.01);
        EXPECT_NEAR(v->targetHeight(), c.h, 0.01);
        EXPECT_FLOAT_EQ(v->targetRotation(), c.rotation);
        f.h.advance(400);
        auto* p = v->picture();
        // The axes are checked apart because the proportions are not kept: "lichtung" ends at 640
        // / 480 = 1.33 across and 924 / 640 = 1.44 down.
        EXPECT_NEAR(p->scaleX() * p->texture()->width(), c.w, 0.5);
        EXPECT_NEAR(p->scaleY() * p->texture()->height(), c.h, 0.5);
        EXPECT_NEAR(p->rotation(), c.rotation, 1e-4);
        EXPECT_NEAR(p->x(), 320, 0.5);
        EXPECT_NEAR(p->y(), 568, 0.5);
        EXPECT_NEAR(f.h.find("picture_show_backdrop").alpha(), 0.8, 1e-4);
        // Makes room for the next case, whose backdrop is looked up by the same name.
        f.h.stage.removeChild(v);
    }
}

TEST_F(ViewerTest, GrowsFromWhereItWasShownAndShrinksBackOnATap) {
    auto* v = open({{"filename", "lichtung"}}, 200, 300);
    auto* p = v->picture();
    EXPECT_FLOAT_EQ(p->x(), 200);
    EXPECT_FLOAT_EQ(p->y(), 300);
    EXPECT_NEAR(p->scaleX() * 480, 371, 0.01) << "starts at the size it was shown";
    f.h.advance(100);
    f.h.tap("picture_show_close");  // a tap during the opening closes too
    EXPECT_TRUE(v->closing());
    // The shrinking is still under way here, and closed is reported at its end, not at the tap.
    f.h.advance(100);
    EXPECT_EQ(closed, 0);
    f.h.advance(300);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(f.h.stage.findByName("picture_show_close"), nullptr) << "the viewer removed itself";
}

TEST_F(ViewerTest, WithoutAStartPointItGrowsAtTheCentre) {
    auto* v = open({{"filename", "lichtung"}, {"scale_type", "vertical"}}, -1, -1);
    EXPECT_FLOAT_EQ(v->picture()->x(), 320);
    EXPECT_FLOAT_EQ(v->picture()->y(), 568);
    f.h.advance(400);
    // Closing from code takes the same path as a tap and reports once.
    v->close();
    f.h.advance(400);
    EXPECT_EQ(closed, 1);
}
