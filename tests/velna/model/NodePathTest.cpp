// The node path: the stretch from a node up to the next point where the story must stop, with the
// reverse order in which sibling sets are collected and the forecast of condition sets.
#include <gtest/gtest.h>

#include "support/StoryFixture.h"

namespace velna {
namespace {

using nlohmann::json;
using Ids = std::vector<int64_t>;

// The empty list gives an empty array under "children", a case kept apart from a missing key and
// from the value false.
json kids(Ids ids) { return {{"children", ids}}; }

// One story with the node to start from and the ids expected in path order, so a right set of ids
// in the wrong order fails.
struct PathCase {
    const char* name;
    std::function<void(testing::StoryBuilder&)> build;
    int64_t from;
    Ids expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of PathCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class NodePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(NodePath, FollowsThePathRule) {
    const auto& c = GetParam();
    testing::StoryBuilder story;
    // The condition cases compare with this value, and cond() refers to it by id 1.
    story.variable(1, "v", "1");
    c.build(story);
    testing::StoryRun run(story);
    EXPECT_EQ(run.nodes().getNodePath(c.from, true), c.expected);
    // A new path starts clean: the same call gives the same path.
    EXPECT_EQ(run.nodes().getNodePath(c.from, true), c.expected);
}

// Without children the key is left out altogether, which is what the case of a condition that
// leads nowhere needs.
json cond(const char* type, json value, Ids children = {}) {
    json p = {{"variable_id", 1}, {"condition_type", type}, {"condition_value", value}};
    if (!children.empty()) p["children"] = children;
    return p;
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// A case that ends early gives its nodes further children where it can, as in
// MissingChildEndsThePath: node 3 exists, yet the path ends at node 1 because node 2 is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodePath,
    ::testing::Values(
        PathCase{"DecisionSiblingsInReverse",
                 [](auto& s) {
                     // The answers are listed as 3, 4, 5 and come out as 5, 4, 3.
                     s.node(1, "text", kids({2})).node(2, "text", kids({3, 4, 5}));
                     s.node(3, "decision").node(4, "decision").node(5, "decision");
                 },
                 1, {1, 2, 5, 4, 3}},
        PathCase{"StopsAtInputEvenWithChildren",
                 [](auto& s) { s.node(1, "text", kids({2})).node(2, "input", kids({3})).node(3, "text"); }, 1, {1, 2}},
        PathCase{"StopsAtChattype",
                 [](auto& s) { s.node(1, "text", kids({2})).node(2, "chattype", kids({3})).node(3, "text"); }, 1, {1, 2}},
        PathCase{"StopsAtStoppingDelayGivenAsText",
                 [](auto& s) {
                     // The stopping node itself belongs to the path; only what follows it is left
                     // out.
                     s.node(1, "text", kids({2})).node(2, "delay", {{"is_stop", "1"}, {"children", {3}}}).node(3, "text");
                 },
                 1, {1, 2}},
        PathCase{"RunsThroughDelayWithoutStop",
                 [](auto& s) {
                     // An is_stop of 0 and a missing is_stop both let the path run on.
                     s.node(1, "delay", {{"is_stop", 0}, {"children", {2}}}).node(2, "delay", kids({3})).node(3, "text");
                 },
                 1, {1, 2, 3}},
        PathCase{"ChildrenFalseEndsThePath",
                 [](auto& s) { s.node(1, "text", {{"children", false}}); }, 1, {1}},
        PathCase{"EmptyChildrenEndThePath", [](auto& s) { s.node(1, "text", {{"children", json::array()}}); }, 1, {1}},
        PathCase{"SingleDecisionChildIsWalkedThrough",
                 [](auto& s) { s.node(1, "text", kids({2})).node(2, "decision", kids({3})).node(3, "text"); }, 1,
                 {1, 2, 3}},
        PathCase{"MissingChildEndsThePath", [](auto& s) { s.node(1, "text", kids({2, 3})).node(3, "text"); }, 1, {1}},
        PathCase{"UnknownStartGivesNothing", [](auto& s) { s.node(1, "text"); }, 7, {}},
        PathCase{"ConditionsForecastTheLastHoldingChild",
                 [](auto& s) {
                     // Both hold; the forecast tests the last child first.
                     s.node(1, "text", kids({10, 11}));
                     // The number 1 and the text "1" both equal the stored "1", so only the order
                     // of testing decides, and node 11 wins over node 10.
                     s.node(10, "condition", cond("eq", 1, {20})).node(11, "condition", cond("eq", "1", {21}));
                     s.node(20, "text").node(21, "text");
                 },
                 1, {1, 11, 21}},
        PathCase{"NoConditionHoldsTakesTheLastChild",
                 [](auto& s) {
                     s.node(1, "text", kids({10, 11, 12}));
                     // The variable holds 1, so 5, 6 and 7 all fail. The path then falls back to
                     // node 12 and goes on through its child 22 to the input at 23.
                     s.node(10, "condition", cond("eq", 5, {20})).node(11, "condition", cond("eq", 6, {21}));
                     s.node(12, "condition", cond("eq", 7, {22}));
                     s.node(20, "text").node(21, "text").node(22, "text", kids({23})).node(23, "input");
                 },
                 1, {1, 12, 22, 23}},
        PathCase{"ConditionWithoutChildrenEndsThePath",
                 [](auto& s) {
                     // Node 11 holds and is taken into the path even though it leads nowhere; node
                     // 10 does not step in for it.
                     s.node(1, "text", kids({10, 11}));
                     s.node(10, "condition", cond("eq", 5)).node(11, "condition", cond("eq", 1));
                 },
                 1, {1, 11}},
        PathCase{"ALoopWithoutStopEndsWhereItCloses",
                 [](auto& s) { s.node(1, "text", kids({2})).node(2, "text", kids({1})); }, 1, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velna
