// The skeleton evaluator at key times: setup pose, interpolation, parent chains, looping and holding,
// eases, alpha, and the errors a broken document gives.
#include <gtest/gtest.h>

#include "engine/skeleton/SkeletonData.h"

using engine::skeleton::DrawItem;
using engine::skeleton::SkeletonData;
using nlohmann::json;

namespace {

// Parses a small skeleton document, evaluates it at chosen times and compares the draw items with
// positions and alphas worked out separately in the tests. Two tests share this document, so a
// changed number here also changes their expected values. Its bones form the chain root, arm, tip,
// with one slot on root and one on tip, which lets an error in any link show up in the dot's
// position. The last test uses its own short documents, each broken in one way, and looks only at
// the error text.
const char* kDoc = R"({
  "armatures": [{
    "name": "spin",
    "bones": [
      {"name": "root", "x": 100, "y": 50},
      {"name": "arm", "parent": "root", "x": 10, "rotation": 90},
      {"name": "tip", "parent": "arm", "x": 20}
    ],
    "slots": [
      {"name": "back", "bone": "root", "texture": "plate", "x": -5, "y": -5},
      {"name": "dot", "bone": "tip", "texture": "kreis1", "x": -2, "y": -2, "alpha": 0.8}
    ],
    "animations": [
      {"name": "start", "duration": 2, "loop": true, "bones": {
          "root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": -20}, {"time": 2, "x": 0, "y": 0}]},
          "arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 360}]},
          "tip": {"scale": [{"time": 0, "x": 1, "y": 1, "ease": "step"}, {"time": 1, "x": 2, "y": 3}]}},
        "slots": {"dot": {"alpha": [{"time": 0, "value": 0, "ease": "inOut"}, {"time": 1, "value": 1}]}}},
      {"name": "once", "duration": 1, "loop": false, "bones": {
          "root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 40, "y": 0}]}}}
    ]
  }]
})";

struct Point {
    double x, y;
};

// Maps the item's local (0, 0) through its transform, which gives the placed corner of the image
// with the slot offset and all parent bones applied.
Point origin(const DrawItem& item) {
    Point p;
    item.transform.apply(0, 0, p.x, p.y);
    return p;
}

}  // namespace

TEST(SkeletonData, poseAtKeyTimes) {
    std::string error;
    auto data = SkeletonData::parse(json::parse(kDoc), &error);
    ASSERT_TRUE(data) << error;
    // The dot's corner sits at tip (-2,-2). arm turns by 90° (+ animation), tip is 20 along arm.
    struct Case {
        double t;
        double rootX, rootY;  // root translation
        double armDeg;
        double dotAlpha;
    };
    // Animated values build on the setup pose: translation and rotation are added, alpha is
    // multiplied. At 0.5 the root is halfway to its key (10, -20), giving (105, 40), the arm has
    // turned a quarter of 360°, and the dot's 0.8 is halved.
    std::vector<Case> cases = {
        {0.0, 100, 50, 90, 0.0},
        {0.5, 105, 40, 90 + 90, 0.8 * 0.5},  // smoothstep(0.5) = 0.5
        {1.0, 110, 30, 90 + 180, 0.8},
        {2.5, 105, 40, 90 + 90, 0.8 * 0.5},  // loops: 2.5 → 0.5
    };
    for (auto& c : cases) {
        auto items = data->evaluate("spin", "start", c.t);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].texture, "plate");
        EXPECT_EQ(items[1].texture, "kreis1");
        Point back = origin(items[0]);
        EXPECT_NEAR(back.x, c.rootX - 5, 1e-9) << c.t;
        EXPECT_NEAR(back.y, c.rootY - 5, 1e-9) << c.t;
        double r = c.armDeg * 3.14159265358979323846 / 180;
        // The 10 is the arm's offset in root space, which never rotates here; only the 20 along
        // the arm turns with it.
        double tipX = c.rootX + 10 + 20 * std::cos(r), tipY = c.rootY + 20 * std::sin(r);
        // Scale of tip is stepped: 1 until t = 1, then 2 x 3.
        double sx = c.t >= 1 && c.t < 2 ? 2 : 1, sy = c.t >= 1 && c.t < 2 ? 3 : 1;
        // The tip's scale also stretches the slot offset. At t = 1 the corner is (-4, -6), the arm
        // stands at 270° and the tip at (120, 10), so the dot lands on (114, 14).
        double cx = -2 * sx, cy = -2 * sy;  // corner in tip space before the arm's rotation
        Point dot = origin(items[1]);
        EXPECT_NEAR(dot.x, tipX + cx * std::cos(r) - cy * std::sin(r), 1e-9) << c.t;
        EXPECT_NEAR(dot.y, tipY + cx * std::sin(r) + cy * std::cos(r), 1e-9) << c.t;
        EXPECT_NEAR(items[1].alpha, c.dotAlpha, 1e-9) << c.t;
    }
}

TEST(SkeletonData, nonLoopingHoldsItsEndAndUnknownNamesFallBack) {
    auto data = SkeletonData::parse(json::parse(kDoc));
    ASSERT_TRUE(data);
    // Both the exact end and a time far past it must give the last key. Wrapping as in the looping
    // animation would put time 1 back at the start, with x = 95 instead of 135.
    for (double t : {1.0, 5.0}) {
        auto items = data->evaluate("spin", "once", t);
        EXPECT_NEAR(origin(items[0]).x, 100 + 40 - 5, 1e-9);
    }
    // An unknown animation still draws the setup pose, with the slot's own alpha of 0.8, while an
    // unknown armature below draws nothing.
    auto setup = data->evaluate("spin", "no such animation", 0.7);
    ASSERT_EQ(setup.size(), 2u);
    EXPECT_NEAR(origin(setup[0]).x, 95, 1e-9);
    EXPECT_NEAR(setup[1].alpha, 0.8, 1e-9);
    EXPECT_TRUE(data->evaluate("nobody", "start", 0).empty());
}

TEST(SkeletonData, brokenDocumentsNameTheirFault) {
    struct Case {
        const char* doc;
        const char* mentions;
    };
    // All of these are valid JSON, so json::parse accepts them and the refusal comes from
    // SkeletonData. The "later" case shows that a parent bone must be listed before its children.
    std::vector<Case> cases = {
        {R"([])", "not an object"},
        {R"({"armatures": []})", "armatures"},
        {R"({"armatures": [{"name": "a", "bones": []}]})", "no bones"},
        {R"({"armatures": [{"name": "a", "bones": [{"name": "b", "parent": "later"}, {"name": "later"}]}]})", "later"},
        {R"({"armatures": [{"name": "a", "bones": [{"name": "b"}], "slots": [{"name": "s", "bone": "x", "texture": "t"}]}]})", "unknown bone"},
        {R"({"armatures": [{"name": "a", "bones": [{"name": "b", "x": "far"}]}]})", "\"x\""},
        {R"({"armatures": [{"name": "a", "bones": [{"name": "b"}], "animations": [{"name": "n", "duration": 1,
            "bones": {"b": {"rotate": [{"time": 0, "angle": 1, "ease": "bounce"}]}}}]}]})", "bounce"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SkeletonData::parse(json::parse(c.doc), &error)) << c.doc;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.doc << " -> " << error;
    }
}
