// Reading a node's payload: the plain objects of the compiled story through the load's own parser,
// everything else as nlohmann's parser reads it, with the same value (kinds of numbers included) in
// every case, and an empty object for whatever is no JSON object.
#include <gtest/gtest.h>

#include "velna/model/StoryLoad.h"

namespace velna {
namespace {

using nlohmann::json;

// The value nlohmann's parser gives, as the load read payloads before.
json referenceRead(const std::string& text) {
    auto parsed = json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : json::object();
}

// Equal values of the same kinds all the way down (json's == takes 5 and 5u and 5.0 as equal).
bool sameValue(const json& a, const json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !sameValue(it.value(), b[it.key()])) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    if (a.is_number_float()) return a.dump() == b.dump();  // -0.0 and 0.0 apart
    return a == b;
}

std::string nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST(PayloadRead, EveryFormReadsAsNlohmannReadsIt) {
    const std::string cases[] = {
        // what the compiled story writes
        R"({"type":"text","delay_writing":2,"text_id":"13880","children":[1389]})",
        R"({"type":"condition","variable_id":2,"condition_type":"gt","condition_value":1,"children":[1392]})",
        R"({"variables":[{"variable_id":2,"change_type":"add","change_val":-1},{"variable_id":3,"change_type":"set","change_val":"x"}],"children":[5,6,7]})",
        R"({"is_stop":"1","delay_busy":"600","loop":true,"online":false,"x":null,"children":[]})",
        "{}",
        " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n",
        // numbers of every kind
        R"({"n":0,"m":-0,"i":-42,"u":18446744073709551615,"big":18446744073709551616,"neg":-9223372036854775808,)"
        R"("under":-9223372036854775809,"f":2.5,"e":1e3,"E":1E-2,"g":-0.0,"h":12.50,"huge":1e400,"tiny":4e-320})",
        // texts the full parser takes on
        R"({"t":"a\"b\\c\/d\n\t","u":"\u00e4\ud83d\ude00"})",
        "{\"t\":\"Gr\xc3\xbc\xc3\x9f\xe2\x82\xac\"}",
        "\xef\xbb\xbf{\"bom\":1}",
        // of a key given twice the last one counts
        R"({"k":1,"k":[2],"j":{"a":1,"a":2}})",
        "{\"deep\":" + nested(40) + "}",
        "{\"deepish\":" + nested(30) + "}",
        // malformed or no object: empty
        "",
        "   ",
        "-1",
        "[1]",
        "null",
        "\"text\"",
        "no json",
        "{",
        "}",
        "{\"a\"}",
        "{\"a\":}",
        "{\"a\":1,}",
        "{,}",
        "{\"a\":[1,]}",
        "{\"a\":01}",
        "{\"a\":1.}",
        "{\"a\":.5}",
        "{\"a\":+1}",
        "{\"a\":-}",
        "{\"a\":1e}",
        "{\"a\":tru}",
        "{\"a\":nul}",
        "{\"a\":1} x",
        "{\"a\":1}{}",
        "{'a':1}",
        "{a:1}",
        "{\"a\":\"open}",
        "{\"a\":\"tab\there\"}",
        "{\"a\":\"\xff\"}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\":1}\n\x01",
        std::string("{\"a\":1}\0", 8),
        "{\"a\":[1,2}",
        "{\"a\":{\"b\":1]}",
        "{\"a\" 1}",
        "\xef\xbb{}",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        const json expected = referenceRead(text);
        const json read = story::parsePayload(text);
        EXPECT_TRUE(sameValue(read, expected)) << read.dump() << " instead of " << expected.dump();
    }
}

TEST(PayloadRead, ValuesOfThePlainForms) {
    json p = story::parsePayload(
        R"({"children":[5,6],"delay_writing":2,"change_val":-1,"text_id":"7","k":1,"k":2})");
    EXPECT_EQ(p["children"], json({5, 6}));
    EXPECT_TRUE(p["delay_writing"].is_number_unsigned());
    EXPECT_TRUE(p["change_val"].is_number_integer() && !p["change_val"].is_number_unsigned());
    EXPECT_EQ(p["text_id"], "7");
    EXPECT_EQ(p["k"], 2);
    EXPECT_EQ(story::parsePayload("no json"), json::object());
    EXPECT_EQ(story::parsePayload("[1,2]"), json::object());
    EXPECT_EQ(story::parsePayload(R"({"a":1} trailing)"), json::object());
}

}  // namespace
}  // namespace velna
