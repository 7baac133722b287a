// Geometry of the display list: transforms, bounds, hit testing through rotated and scaled
// containers, nine-slice cells, and what the recording renderer sees.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/display/NineSlice.h"
#include "engine/display/NullRenderer.h"
#include "engine/display/Picture.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"

using namespace engine::display;

namespace {

struct HitCase {
    float x, y;
    const char* expected;  // name of the hit object, "stage" for none
};

class HitTestTest : public ::testing::Test {
  protected:
    // outer: at (100,100), scaled 2x, rotated 90 degrees clockwise; inner quad 20x10 at (10,0) inside.
    void SetUp() override {
        auto* outer = stage.addNew<Container>();
        outer->setName("outer");
        outer->setPosition(100, 100);
        outer->setScale(2);
        outer->setRotation(std::numbers::pi_v<float> / 2);
        auto* q = outer->addNew<Quad>(20.f, 10.f);
        q->setName("quad");
        q->setX(10);
        auto* pivoted = stage.addNew<Quad>(40.f, 40.f);
        pivoted->setName("pivoted");
        pivoted->setPivotX(20), pivoted->setPivotY(20);
        pivoted->setPosition(300, 300);
        pivoted->setRotation(std::numbers::pi_v<float> / 4);
    }
    Stage stage{640, 1136};
};

TEST_F(HitTestTest, FindsObjectsThroughRotationScaleAndPivot) {
    // After rotation by 90 degrees, local (x, y) maps to (100 - 2y, 100 + 2x).
    const HitCase cases[] = {
        {95, 125, "quad"},      // local (12.5, 2.5)
        {81, 159, "quad"},      // local (29.5, 9.5), near the far corner
        {85, 125, "quad"},      // local (12.5, 7.5)
        {105, 125, "stage"},    // local y negative
        {95, 115, "stage"},     // local x 7.5 < 10
        {300, 300, "pivoted"},  // the pivot itself
        {300, 327, "pivoted"},  // inside the rotated diamond (half diagonal 28.3)
        {318, 318, "stage"},    // the unrotated corner region is outside the diamond
    };
    for (const auto& c : cases) {
        DisplayObject* hit = stage.hitTest({c.x, c.y});
        std::string name = hit == &stage ? "stage" : hit->name();
        EXPECT_EQ(name, c.expected) << "at " << c.x << "," << c.y;
    }
}

TEST_F(HitTestTest, InvisibleAndUntouchableSubtreesAreSkippedButTransparentOnesAreNot) {
    auto* outer = stage.childByName("outer");
    outer->setAlpha(0);
    EXPECT_EQ(stage.hitTest({95, 125})->name(), "quad");
    outer->setTouchable(false);
    EXPECT_EQ(stage.hitTest({95, 125}), &stage);
    outer->setTouchable(true);
    outer->setVisible(false);
    EXPECT_EQ(stage.hitTest({95, 125}), &stage);
}

TEST_F(HitTestTest, BoundsAndCoordinateConversion) {
    auto* quad = stage.findByName("quad");
    Rect b = quad->boundsIn(nullptr);
    EXPECT_NEAR(b.x, 80, 1e-3);
    EXPECT_NEAR(b.y, 120, 1e-3);
    EXPECT_NEAR(b.width, 20, 1e-3);
    EXPECT_NEAR(b.height, 40, 1e-3);
    Point g = quad->localToGlobal({0, 0});
    EXPECT_NEAR(g.x, 100, 1e-3);
    EXPECT_NEAR(g.y, 120, 1e-3);
    Point back = quad->globalToLocal(g);
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
    // Bounds of the quad in the space of its sibling "pivoted" and back agree with the stage box.
    auto* pivoted = stage.childByName("pivoted");
    Rect inSibling = quad->boundsIn(pivoted);
    EXPECT_GT(inSibling.width, 0);
    EXPECT_NEAR(stage.childByName("outer")->width(), 20, 1e-3);
}

TEST(DisplayObjectTest, SettingWidthScalesAndQuadsResizeThemselves) {
    auto tex = NullRenderer::makeTexture(50, 20, "pic");
    Picture pic(tex);
    pic.setWidth(100);
    EXPECT_FLOAT_EQ(pic.scaleX(), 2);
    EXPECT_FLOAT_EQ(pic.width(), 100);
    Quad q(10, 10);
    q.setWidth(30);
    EXPECT_FLOAT_EQ(q.scaleX(), 1);
    EXPECT_FLOAT_EQ(q.width(), 30);
}

struct SliceCase {
    float width, height;
    std::vector<Rect> dests;  // expected destination cells, row by row
};

TEST(NineSliceTest, CellsStretchOnlyInTheMiddle) {
    // A 45x45 texture with the centre cell 15,15,15,15: borders of 15 on every side.
    auto tex = NullRenderer::makeTexture(45, 45, "bg");
    const SliceCase cases[] = {
        {100,
         60,
         {{0, 0, 15, 15},
          {15, 0, 70, 15},
          {85, 0, 15, 15},
          {0, 15, 15, 30},
          {15, 15, 70, 30},
          {85, 15, 15, 30},
          {0, 45, 15, 15},
          {15, 45, 70, 15},
          {85, 45, 15, 15}}},
        {45,
         45,
         {{0, 0, 15, 15},
          {15, 0, 15, 15},
          {30, 0, 15, 15},
          {0, 15, 15, 15},
          {15, 15, 15, 15},
          {30, 15, 15, 15},
          {0, 30, 15, 15},
          {15, 30, 15, 15},
          {30, 30, 15, 15}}},
        // Narrower than both borders: they shrink to half each, the middle column vanishes.
        {15, 30, {{0, 0, 7.5f, 15}, {7.5f, 0, 7.5f, 15}, {0, 15, 7.5f, 15}, {7.5f, 15, 7.5f, 15}}},
    };
    for (const auto& c : cases) {
        NineSlice n(tex, {15, 15, 15, 15});
        n.setSize(c.width, c.height);
        auto slices = n.slices();
        ASSERT_EQ(slices.size(), c.dests.size()) << c.width << "x" << c.height;
        for (size_t i = 0; i < slices.size(); ++i) {
            EXPECT_FLOAT_EQ(slices[i].dest.x, c.dests[i].x) << i;
            EXPECT_FLOAT_EQ(slices[i].dest.y, c.dests[i].y) << i;
            EXPECT_FLOAT_EQ(slices[i].dest.width, c.dests[i].width) << i;
            EXPECT_FLOAT_EQ(slices[i].dest.height, c.dests[i].height) << i;
        }
    }
    // Source cells always cover the texture's own border pixels.
    NineSlice n(tex, {15, 15, 15, 15});
    n.setSize(100, 60);
    auto s = n.slices();
    EXPECT_FLOAT_EQ(s[4].source.x, 15);
    EXPECT_FLOAT_EQ(s[4].source.width, 15);
    EXPECT_FLOAT_EQ(s[8].source.x, 30);
}

TEST(RecordingRendererTest, RecordsTexturePositionAlphaTintAndSkipsHidden) {
    Stage stage(200, 200);
    auto atlas = NullRenderer::makeTexture(64, 64, "atlas");
    auto sub = atlas->sub({32, 0, 16, 16}, "icon");
    auto* group = stage.addNew<Container>();
    group->setPosition(10, 20);
    group->setAlpha(0.5f);
    auto* icon = group->addNew<Picture>(sub);
    icon->setName("icon1");
    icon->setTint(0xFF0000);
    icon->setAlpha(0.5f);
    auto* hidden = group->addNew<Picture>(sub);
    hidden->setVisible(false);
    NullRenderer r;
    stage.render(r);
    ASSERT_EQ(r.draws().size(), 1u);
    const DrawRecord& d = r.draws()[0];
    EXPECT_EQ(d.texture, "icon");
    EXPECT_EQ(d.object, "icon1");
    EXPECT_FLOAT_EQ(d.bounds.x, 10);
    EXPECT_FLOAT_EQ(d.bounds.y, 20);
    EXPECT_FLOAT_EQ(d.bounds.width, 16);
    EXPECT_FLOAT_EQ(d.alpha, 0.25f);
    EXPECT_EQ(d.tint, 0xFF0000u);
}

TEST(RecordingRendererTest, ConsecutiveQuadsOfOneSourceAreOneDrawCall) {
    Stage stage(200, 200);
    auto atlas = NullRenderer::makeTexture(64, 64, "atlas");
    auto other = NullRenderer::makeTexture(8, 8, "other");
    for (int i = 0; i < 5; ++i) stage.addNew<Picture>(atlas->sub({float(i) * 8, 0, 8, 8}));
    stage.addNew<Picture>(other);
    stage.addNew<Picture>(atlas);
    NullRenderer r;
    stage.render(r);
    EXPECT_EQ(r.draws().size(), 7u);
    EXPECT_EQ(r.drawCallCount(), 3);
}

TEST(FilterTest, FilteredSubtreeIsDrawnThroughALayerAndValueChangesRedraw) {
    Stage stage(200, 200);
    auto* bg = stage.addNew<Container>();
    bg->addNew<Quad>(50.f, 50.f, 0x808080);
    auto brightness = std::make_shared<ColorMatrixFilter>();
    bg->setFilter(brightness);
    NullRenderer r;
    stage.render(r);
    EXPECT_TRUE(r.layers().empty()) << "an identity filter draws directly";
    brightness->setBrightness(0.3f);
    EXPECT_TRUE(stage.needsRender());
    stage.render(r);
    ASSERT_EQ(r.layers().size(), 1u);
    EXPECT_EQ(r.layers()[0].kind, Filter::Kind::ColorMatrix);
    EXPECT_FLOAT_EQ(r.layers()[0].value, 0.3f);
    EXPECT_EQ(r.draws()[0].layerDepth, 1);
    brightness->setBrightness(5);  // clamped
    EXPECT_FLOAT_EQ(brightness->brightness(), 1);

    auto blur = std::make_shared<BlurFilter>(10.f);
    bg->setFilter(blur);
    stage.render(r);
    ASSERT_EQ(r.layers().size(), 1u);
    EXPECT_EQ(r.layers()[0].kind, Filter::Kind::Blur);
    // The layer grows by the blur radius on every side.
    EXPECT_FLOAT_EQ(r.layers()[0].bounds.x, -blur->radius());
    EXPECT_FLOAT_EQ(r.layers()[0].bounds.width, 50 + 2 * blur->radius());
}

TEST(ContainerTest, OwnershipLookupAndReordering) {
    Stage stage(100, 100);
    auto* a = stage.addNew<Quad>(1.f, 1.f);
    a->setName("a");
    auto* box = stage.addNew<Container>();
    auto* b = box->addNew<Quad>(1.f, 1.f);
    b->setName("b");
    EXPECT_EQ(stage.findByName("b"), b);
    EXPECT_EQ(b->stage(), &stage);
    EXPECT_THROW(box->addChildAt(std::unique_ptr<DisplayObject>(), 0), std::invalid_argument);
    stage.setChildIndex(a, 5);
    EXPECT_EQ(stage.childAt(1), a);
    auto owned = box->removeChild(b);
    ASSERT_TRUE(owned);
    EXPECT_EQ(b->stage(), nullptr);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(box->removeChild(b), nullptr) << "not a child any more";
    // The object handed back can be put elsewhere.
    stage.addChild(std::move(owned));
    EXPECT_EQ(b->parent(), &stage);
}

TEST(ContainerTest, AddedAndRemovedEventsReachTheWholeSubtreeOnce) {
    Stage stage(100, 100);
    auto view = std::make_unique<Container>();
    auto* child = view->addNew<Quad>(1.f, 1.f);
    int added = 0, removed = 0;
    auto c1 = child->addedToStage().connect([&] { ++added; });
    auto c2 = child->removedFromStage().connect([&] { ++removed; });
    auto* raw = stage.addChild(std::move(view));
    EXPECT_EQ(added, 1);
    auto back = stage.removeChild(raw);
    EXPECT_EQ(removed, 1);
    stage.addChild(std::move(back));
    EXPECT_EQ(added, 2);
}

TEST(StageTest, ResizeSignalsAndMarksForRedraw) {
    Stage stage(640, 1136);
    NullRenderer r;
    stage.render(r);
    EXPECT_FALSE(stage.needsRender());
    int w = 0, h = 0;
    auto c = stage.resized().connect([&](int nw, int nh) { w = nw, h = nh; });
    stage.setSize(320, 700);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 700);
    EXPECT_TRUE(stage.needsRender());
}

TEST(StageTest, ChangesOffStageDoNotMarkButOnStageDo) {
    Stage stage(100, 100);
    NullRenderer r;
    Quad loose(5, 5);
    stage.render(r);
    loose.setX(3);
    EXPECT_FALSE(stage.needsRender());
    auto* q = stage.addNew<Quad>(5.f, 5.f);
    stage.render(r);
    q->setX(3);
    EXPECT_TRUE(stage.needsRender());
    stage.render(r);
    q->setX(3);  // same value: nothing changed
    EXPECT_FALSE(stage.needsRender());
}

}  // namespace

namespace {

// Accepts or refuses partial frames and says which kind each frame was.
class PartialRecorder : public NullRenderer {
  public:
    bool accept = true;
    std::vector<std::string> frames;
    Rect lastArea;
    void beginFrame(int width, int height, uint32_t clearColor) override {
        frames.push_back("whole");
        NullRenderer::beginFrame(width, height, clearColor);
    }
    bool beginPartialFrame(int width, int height, uint32_t clearColor, const Rect& area) override {
        if (!accept) return false;
        frames.push_back("partial");
        lastArea = area;
        NullRenderer::beginFrame(width, height, clearColor);
        return true;
    }
};

}  // namespace

// Showing, hiding, fading or tinting a quad or a picture changes only its stage box (whole pixels
// around it); anything that may reach further (a container, a filter above, any other change in the
// same frame) makes the next frame whole, and so does a renderer that cannot keep the last frame.
TEST(ChangedAreaTest, ShowingFadingOrTintingALeafGivesAPartialFrameOfItsBox) {
    enum class Change { Hide, Fade, Tint };
    struct Case {
        const char* what;
        Change change;
        bool picture, filterAbove, changeContainer, alsoMove, rendererAccepts;
        const char* expected;
    };
    const Case cases[] = {
        {"quad", Change::Hide, false, false, false, false, true, "partial"},
        {"quad faded", Change::Fade, false, false, false, false, true, "partial"},
        {"quad tinted", Change::Tint, false, false, false, false, true, "partial"},
        {"picture faded", Change::Fade, true, false, false, false, true, "partial"},
        {"quad under a filter", Change::Hide, false, true, false, false, true, "whole"},
        {"quad faded under a filter", Change::Fade, false, true, false, false, true, "whole"},
        {"container", Change::Hide, false, false, true, false, true, "whole"},
        {"container faded", Change::Fade, false, false, true, false, true, "whole"},
        {"quad and a move", Change::Hide, false, false, false, true, true, "whole"},
        {"renderer refuses", Change::Hide, false, false, false, false, false, "whole"},
    };
    for (const auto& c : cases) {
        Stage stage(200, 100);
        PartialRecorder renderer;
        renderer.accept = c.rendererAccepts;
        auto* group = stage.addNew<Container>();
        group->setPosition(10, 20);
        group->setScale(2);
        if (c.filterAbove) group->setFilter(std::make_shared<BlurFilter>(2));
        DisplayObject* leaf = nullptr;
        if (c.picture)
            leaf = group->addNew<Picture>(NullRenderer::makeTexture(5, 10, "pic"));
        else
            leaf = group->addNew<Quad>(5.f, 10.25f);
        leaf->setPosition(3.5f, 1);
        auto* other = stage.addNew<Quad>(4.f, 4.f);
        stage.render(renderer);

        DisplayObject* changed = c.changeContainer ? static_cast<DisplayObject*>(group) : leaf;
        if (c.change == Change::Hide) changed->setVisible(false);
        if (c.change == Change::Fade) changed->setAlpha(0.4f);
        if (c.change == Change::Tint) changed->setTint(0x336699);
        if (c.alsoMove) other->setX(50);
        EXPECT_TRUE(stage.needsRender()) << c.what;
        stage.render(renderer);
        EXPECT_FALSE(stage.needsRender()) << c.what;
        ASSERT_EQ(renderer.frames.size(), 2u) << c.what;
        EXPECT_EQ(renderer.frames[1], c.expected) << c.what;
        if (std::string(c.expected) == "partial") {
            // Stage box x 17..27, y 22..42.5 (the picture's to 42), widened to whole pixels and one more.
            EXPECT_FLOAT_EQ(renderer.lastArea.x, 16);
            EXPECT_FLOAT_EQ(renderer.lastArea.y, 21);
            EXPECT_FLOAT_EQ(renderer.lastArea.width, 12);
            EXPECT_FLOAT_EQ(renderer.lastArea.height, c.picture ? 22 : 23);
        }
    }
}

TEST(ChangedAreaTest, AreasOfOneFrameAddUpAndStayOnTheStage) {
    Stage stage(100, 100);
    PartialRecorder renderer;
    stage.render(renderer);
    stage.setAreaChanged({-20, -20, 10, 10});  // off the stage: nothing to draw
    EXPECT_FALSE(stage.needsRender());
    stage.setAreaChanged({90, 10, 30, 10});
    stage.setAreaChanged({10, 50, 5, 5});
    EXPECT_FALSE(stage.needsFullRender());
    stage.render(renderer);
    EXPECT_EQ(renderer.frames.back(), "partial");
    EXPECT_FLOAT_EQ(renderer.lastArea.x, 10);
    EXPECT_FLOAT_EQ(renderer.lastArea.y, 10);
    EXPECT_FLOAT_EQ(renderer.lastArea.width, 90);
    EXPECT_FLOAT_EQ(renderer.lastArea.height, 45);
}

// A picture is packed as luminance and alpha only when every pixel's red, green and blue are equal
// and it has all its pixels; premultiplying afterwards drops the packed form, which no longer shows
// the pixels.
TEST(PictureForms, greyPicturesArePackedAsLuminanceAndAlphaAndOnlyThey) {
    struct Case {
        const char* name;
        std::vector<uint8_t> rgba;
        std::vector<uint8_t> packed;
    };
    const Case cases[] = {
        {"grey", {10, 10, 10, 200, 0, 0, 0, 0}, {10, 200, 0, 0}},
        {"green differs", {10, 10, 10, 200, 0, 1, 0, 0}, {}},
        {"blue differs", {10, 10, 11, 200, 0, 0, 0, 0}, {}},
        {"pixels missing", {10, 10, 10, 200}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image{2, 1, c.rgba};
        image.luminanceAlpha = {1, 2, 3};  // from before: replaced
        packGreyPixels(image);
        EXPECT_EQ(image.luminanceAlpha, c.packed);
    }
    Image image{2, 1, {200, 200, 200, 128, 0, 0, 0, 0}};
    packGreyPixels(image);
    ASSERT_FALSE(image.luminanceAlpha.empty());
    premultiplyAlpha(image);
    EXPECT_TRUE(image.luminanceAlpha.empty()) << "packed from the pixels before";
    packGreyPixels(image);
    EXPECT_EQ(image.luminanceAlpha, (std::vector<uint8_t>{100, 128, 0, 0}));
}
