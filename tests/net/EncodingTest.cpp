// Base64 and form encoding of the request protocol, and the answer decoder's verdicts.
#include <gtest/gtest.h>

#include "engine/net/Base64.h"
#include "engine/net/FormEncoding.h"
#include "velna/net/NetworkRequest.h"

using engine::net::Base64;
using engine::net::FormEncoding;
using velna::NetworkRequest;

// Pins the text layers of a request with fixed pairs, from the inside out. Base64 must match known
// texts in both directions and refuse malformed ones, and percent-encoding must leave only
// unreserved characters bare. The last two cases use these layers together: the answer decoder
// undoes Base64 and then parses JSON, while the form builder wraps JSON in Base64 and then
// percent-encodes it. The cases share no state.
TEST(Base64, EncodesTheStandardAlphabetWithPaddingAndDecodesBack) {
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"{\"a\":\"\xC3\xBC\"}", "eyJhIjoiw7wifQ=="},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
        {std::string("\0\x01", 2), "AAE="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::encode(c.bytes), c.text);
        auto back = Base64::decode(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(*back, c.bytes);
    }
    // The break falls after a complete group of four, Zm9v for "foo" and YmFy for "bar".
    EXPECT_EQ(*Base64::decode("Zm9v\r\nYmFy"), "foobar") << "line breaks between groups";
    EXPECT_EQ(*Base64::decode("Zm8"), "fo") << "padding may be left out";
}

TEST(Base64, RefusesWhatIsNoBase64) {
    // A lone "Z" carries 6 bits, too few for one byte. "Zh==" leaves the bits 0001 over after its
    // byte, where "Zg==" leaves zeros, so only one spelling of "f" is accepted. The "-" and "_" of
    // the URL alphabet are refused as well.
    for (const char* text : {"{\"success\":true}", "Zm9v!", "Z", "Zm9v=", "Zg==Zg==", "Zg=", "Zh==", "Zm9-", "Zm9_"}) {
        EXPECT_FALSE(Base64::decode(text)) << text;
    }
}

TEST(FormEncoding, PercentEncodesEverythingButUnreservedCharacters) {
    EXPECT_EQ(FormEncoding::encode({{"userdata", "ab+/="}, {"data", "x y&z"}}), "userdata=ab%2B%2F%3D&data=x%20y%26z");
    EXPECT_EQ(FormEncoding::percentEncode("A-z_0.9~\xC3\xBC"), "A-z_0.9~%C3%BC");
}

TEST(AnswerDecoder, GivesTheValueOrTheProtocolsErrorCode) {
    struct Case {
        std::string body;
        int code;
    };
    const Case cases[] = {
        {Base64::encode(R"({"success":true,"x":1})"), 0},
        {Base64::encode("[1,2]"), 0},
        {Base64::encode(" null "), NetworkRequest::kUnreadable},
        {R"({"success":true})", NetworkRequest::kNotBase64Json},
        {Base64::encode("{\"success\":tru"), NetworkRequest::kNotBase64Json},
        {Base64::encode("\"\xFF\""), NetworkRequest::kNotBase64Json},  // not UTF-8
        {"", NetworkRequest::kNotBase64Json},
    };
    // A valid JSON null has a code of its own, apart from text that is not Base64, not complete
    // JSON or not UTF-8.
    for (const auto& c : cases) EXPECT_EQ(NetworkRequest::decodeAnswer(c.body).conError, c.code) << c.body;
    EXPECT_EQ(NetworkRequest::decodeAnswer(Base64::encode(R"({"success":true,"x":1})")).answer["x"], 1);
}

TEST(FormBuilder, SendsDataOnlyWhenTheCallHasData) {
    nlohmann::json user = {{"env", "prod"}, {"os", "win"}, {"lang", "de"}, {"app_id", ""}};
    auto without = NetworkRequest::buildForm(user, nullptr);
    EXPECT_EQ(without.find("&data="), std::string::npos);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(without.rfind("userdata=", 0), 0u);
    auto with = NetworkRequest::buildForm(user, nlohmann::json::object());
    // The text {} becomes e30= in Base64, and percent-encoding turns its "=" into %3D.
    EXPECT_NE(with.find("&data=e30%3D"), std::string::npos) << "an empty object is data too: " << with;
}
