// The story's value readings and the condition rule: payload numbers given as numbers or texts, the
// integer reading with hexadecimal texts and 32-bit wrap, equality, text and "like".
#include <gtest/gtest.h>

#include "support/StoryFixture.h"
#include "velna/model/StoryValue.h"

namespace velna {
namespace {

using nlohmann::json;

// The reading gives an optional, so "no number" stays apart from a real zero. Blanks around a text
// are ignored, but the rest must be a number to its end: " 7 " gives 7, while "5x", "abc", "" and
// null give no value. A text may also be hexadecimal ("0x1F" is 31) or have an exponent ("1e3" is
// 1000), and true counts as 1.
TEST(StoryValue, PayloadNumbersReadTheSameFromNumbersAndTexts) {
    struct Case {
        json value;
        std::optional<double> expected;
    } cases[] = {
        {500, 500},      {"500", 500}, {" 7 ", 7},      {"1", 1},          {"2.5", 2.5},   {"0x1F", 31},
        {"", std::nullopt}, {nullptr, std::nullopt}, {"abc", std::nullopt}, {"5x", std::nullopt}, {true, 1},
        {"-3", -3},      {"1e3", 1000},
    };
    for (const auto& c : cases) {
        json payload = {{"k", c.value}};
        EXPECT_EQ(story::payloadNumber(payload, "k"), c.expected) << c.value.dump();
    }
    // A key that is absent reads like null, not like 0.
    EXPECT_EQ(story::payloadNumber(json::object(), "k"), std::nullopt);
    EXPECT_TRUE(story::payloadFlag({{"is_stop", "1"}}, "is_stop"));
    EXPECT_TRUE(story::payloadFlag({{"is_stop", 1}}, "is_stop"));
    EXPECT_FALSE(story::payloadFlag({{"is_stop", 0}}, "is_stop"));
    // An empty text has no number at all, and the flag still has to come out as false.
    EXPECT_FALSE(story::payloadFlag({{"is_stop", ""}}, "is_stop"));
}

// An entry that can't be read as a number is dropped by itself and the rest keep their order:
// {"x", 9} gives just 9. A "children" value that is no list, such as false, gives no children, the
// same as an absent key.
TEST(StoryValue, ChildrenAcceptNumbersAndTextsAndNothingElse) {
    EXPECT_EQ(story::childrenOf({{"children", {3, "4", " 5"}}}), (std::vector<int64_t>{3, 4, 5}));
    EXPECT_TRUE(story::childrenOf({{"children", false}}).empty());
    EXPECT_TRUE(story::childrenOf({{"children", json::array()}}).empty());
    EXPECT_TRUE(story::childrenOf(json::object()).empty());
    EXPECT_EQ(story::childrenOf({{"children", {"x", 9}}}), (std::vector<int64_t>{9}));
}

// The type decides here as well as the value: the text "0" means undelivered, the number 0 does
// not. Reading this field through payloadFlag or payloadNumber would lose that difference.
TEST(StoryValue, UndeliveredOnlyForTextZero) {
    EXPECT_TRUE(story::isUndelivered({{"zugestellt", "0"}}));
    EXPECT_FALSE(story::isUndelivered({{"zugestellt", 0}}));
    EXPECT_FALSE(story::isUndelivered({{"zugestellt", ""}}));
    EXPECT_FALSE(story::isUndelivered({{"zugestellt", "1"}}));
    EXPECT_FALSE(story::isUndelivered(json::object()));
}

// Fractions are cut toward zero (-2.9 gives -2) and unreadable values give 0 instead of an error.
// Larger values keep their low 32 bits: 4294967296 is 2^32 and gives 0, 2147483648 becomes the
// smallest int32_t, and "0xFFFFFFFF" becomes -1.
TEST(StoryValue, IntegerReadingWrapsAndReadsHex) {
    struct Case {
        json value;
        int32_t expected;
    } cases[] = {
        {5, 5},        {-5, -5},        {2.9, 2},        {-2.9, -2},      {"abc", 0},      {"", 0},
        {" 12 ", 12},  {"0x10", 16},    {"0xFFFFFFFF", -1}, {4294967296LL, 0}, {2147483648LL, -2147483647 - 1},
        {"3.7", 3},    {nullptr, 0},    {"0xZZ", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(story::toInt32(c.value), c.expected) << c.value.dump();
}

// Two texts compare as texts, so "05" and "5" differ. With a number on one side the text is read
// as a number, so "05" equals 5 and "0x10" equals 16. The empty text and null equal 0, but "abc"
// does not, although toInt32 reads it as 0.
TEST(StoryValue, EqualityAndText) {
    struct Case {
        json a, b;
        bool equal;
    } cases[] = {
        {"5", 5, true},   {"05", 5, true},  {"05", "5", false}, {"", 0, true},   {"abc", 0, false},
        {"abc", "abc", true}, {2.5, "2.5", true}, {"0x10", 16, true}, {7, 7.0, true}, {nullptr, 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(story::valuesEqual(c.a, c.b), c.equal) << c.a.dump() << " " << c.b.dump();
    EXPECT_EQ(story::toText(5), "5");
    EXPECT_EQ(story::toText(2.5), "2.5");
    // A whole number held as a double is written without a fraction.
    EXPECT_EQ(story::toText(7.0), "7");
    EXPECT_EQ(story::toText(nullptr), "");
    EXPECT_EQ(story::roundHalfUp(2.5), 3);
    // Ties go up toward positive infinity, so -2.5 gives -2, where std::round would give -3.
    EXPECT_EQ(story::roundHalfUp(-2.5), -2);
    // The count is in UTF-16 units, not in bytes or characters: three characters of one unit each
    // and an emoji that takes a surrogate pair make 1 + 1 + 1 + 2 = 5.
    EXPECT_EQ(story::utf16Length("aé€😀"), 5u);
}

// "eq" follows valuesEqual, while "lt" and "gt" compare 32-bit readings. That is why 4294967297 is
// not equal to 1 but is less than 2: it wraps to 1. In the same way "abc" is less than 1, as it
// reads as 0. "like" looks for the expected text inside the value's text, minding upper and lower
// case, and an empty expected text matches every value tried here. An unknown type never holds.
TEST(Conditions, TestsOnVariables) {
    testing::StoryBuilder story;
    story.variable(1, "v", "");
    testing::StoryRun run(story);
    struct Case {
        json value;
        const char* type;
        json expected;
        bool holds;
    } cases[] = {
        {"5", "eq", 5, true},       {"05", "eq", "5", false},    {"05", "eq", 5, true},   {"5", "ne", 5, false},
        {"abc", "lt", 1, true},     {"3", "gt", "2", true},      {"0x10", "gt", 15, true}, {"2", "lt", "0x1", false},
        {"Hannah", "like", "an", true}, {"Hannah", "like", "An", false}, {"", "like", "", true}, {"x", "like", "", true},
        {12, "like", "2", true},    {"5", "unknown", 5, false},  {"", "eq", 0, true},     {4294967297LL, "eq", 1, false},
        {4294967297LL, "lt", 2, true},
    };
    auto* variable = run.engine->variables->getVariableById(1);
    ASSERT_NE(variable, nullptr);
    for (const auto& c : cases) {
        // The value is put straight into the engine's variable, so one run serves all the cases.
        variable->value = c.value;
        NodeRecord node;
        node.type = "condition";
        node.nodePayload = {{"variable_id", "1"}, {"condition_type", c.type}, {"condition_value", c.expected}};
        EXPECT_EQ(run.nodes().conditionHolds(node), c.holds) << c.value.dump() << " " << c.type << " " << c.expected.dump();
    }
    // An unknown variable makes the condition false. "like" with an empty text is used because it
    // would hold for an existing variable, even an empty one.
    NodeRecord missing;
    missing.nodePayload = {{"variable_id", 99}, {"condition_type", "like"}, {"condition_value", ""}};
    EXPECT_FALSE(run.nodes().conditionHolds(missing));
}

// Each change works on the value in memory and is stored too. Adding 2 to the text "5" gives the
// number 7, and subtracting the text "2" from "5" gives 3. The entry for the unknown variable 99
// is passed over, and the unknown type "mul" leaves variable 1 at 7 rather than 21.
TEST(Decisions, ChangesAreAppliedInOrderAndWritten) {
    testing::StoryBuilder story;
    story.variable(1, "points", "5").variable(2, "mood", "").variable(3, "count", "5");
    story.node(10, "decision",
               {{"variables",
                 {{{"variable_id", 1}, {"change_type", "add"}, {"change_val", 2}},
                  {{"variable_id", 2}, {"change_type", "set"}, {"change_val", "happy"}},
                  {{"variable_id", 3}, {"change_type", "sub"}, {"change_val", "2"}},
                  {{"variable_id", 99}, {"change_type", "set"}, {"change_val", 1}},
                  {{"variable_id", 1}, {"change_type", "mul"}, {"change_val", 3}}}}});
    testing::StoryRun run(story);
    run.nodes().resolveDecision(run.node(10));
    auto& vars = *run.engine->variables;
    EXPECT_EQ(vars.getVariableById(1)->value, json(7));
    EXPECT_EQ(vars.getVariableById(2)->value, json("happy"));
    EXPECT_EQ(vars.getVariableById(3)->value, json(3));
    // After a restart the values come from the database, where they are texts: the number 7 comes
    // back as "7". Code that compares them must cope with both kinds.
    run.restart();
    EXPECT_EQ(run.engine->variables->getVariableById(1)->value, json("7"));
    EXPECT_EQ(run.engine->variables->getVariableById(3)->value, json("3"));
    EXPECT_EQ(run.engine->variables->getVariableByName("mood")->value, json("happy"));
}

}  // namespace
}  // namespace velna
