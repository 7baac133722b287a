/*
 * Converts between JSON values, texts and numbers by one set of rules. Texts are checked against a
 * strict form before conversion, and JSON values of different kinds are brought to a double by one
 * shared helper. The payload readers add the rules for members that are missing or empty, while
 * the comparison and 32-bit readers serve conditions. Conversions that fail give an empty
 * optional, and each caller decides what that means: a fallback, zero, false or a dropped entry.
 */
#include "velna/model/StoryValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velna::story {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Checks the decimal form: an optional sign, digits with an optional fraction (at least one digit in
// all), an optional exponent.
bool isDecimal(const std::string& s) {
    // One index runs through the text, and the form is right only if it ends at the last
    // character. "5." and ".5" pass, since digits on both sides of the point are counted together;
    // "." and "1e" fail.
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == n;
}

// Null, arrays and objects give nothing. An empty text gives 0 through textToNumber, so callers
// that treat it as not given must test for it first.
std::optional<double> jsonToNumber(const nlohmann::json& v) {
    if (v.is_number_integer()) return static_cast<double>(v.get<int64_t>());
    if (v.is_number_unsigned()) return static_cast<double>(v.get<uint64_t>());
    if (v.is_number_float()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string()) return textToNumber(v.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

std::optional<double> textToNumber(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    // A text of nothing but blanks ends here too, and reads as 0.
    if (b == e) return 0.0;
    std::string s = text.substr(b, e - b);
    // "0x" with no digits is too short for this branch and is then refused by isDecimal, as is a
    // signed form such as "-0x10".
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        double value = 0;
        // Adds one digit at a time: "0x1F" gives 1, then 1 * 16 + 15 = 31. The sum is a double, so
        // long texts lose precision instead of wrapping around.
        for (size_t i = 2; i < s.size(); ++i) {
            char c = s[i];
            if (!isHexDigit(c)) return std::nullopt;
            // Setting bit 0x20 turns an upper-case letter into its lower-case form, so 'F' and 'f'
            // both give 15.
            int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * 16 + d;
        }
        return value;
    }
    // strtod alone would also take "inf", "nan" and the leading 12 of "12abc", so the form is
    // checked first.
    if (!isDecimal(s)) return std::nullopt;
    return std::strtod(s.c_str(), nullptr);
}

std::optional<double> payloadNumber(const nlohmann::json& payload, const char* key) {
    if (!payload.is_object()) return std::nullopt;
    auto it = payload.find(key);
    if (it == payload.end() || it->is_null()) return std::nullopt;
    // Without this test an empty text would read as the number 0 and callers would not use their
    // fallback.
    if (it->is_string() && it->get_ref<const std::string&>().empty()) return std::nullopt;
    return jsonToNumber(*it);
}

int64_t payloadInt(const nlohmann::json& payload, const char* key, int64_t fallback) {
    auto n = payloadNumber(payload, key);
    // A text such as "1e999" has a valid form but reads as infinity, which cannot be cut to an
    // integer.
    if (!n || !std::isfinite(*n)) return fallback;
    return static_cast<int64_t>(std::trunc(*n));
}

bool payloadFlag(const nlohmann::json& payload, const char* key) {
    auto n = payloadNumber(payload, key);
    return n && *n == 1.0;
}

// True and false give the empty text here, although toText would write them out as words.
std::string payloadText(const nlohmann::json& payload, const char* key) {
    if (!payload.is_object()) return {};
    auto it = payload.find(key);
    if (it == payload.end()) return {};
    if (it->is_string() || it->is_number()) return toText(*it);
    return {};
}

std::vector<int64_t> childrenOf(const nlohmann::json& payload) {
    std::vector<int64_t> out;
    if (!payload.is_object()) return out;
    auto it = payload.find("children");
    if (it == payload.end() || !it->is_array()) return out;
    out.reserve(it->size());
    for (const auto& c : *it) {
        auto n = jsonToNumber(c);
        // jsonToNumber would read true as 1, so booleans are dropped by hand lest they become node
        // ids. From [12, "13", true, "x"] the result is 12, 13.
        if (c.is_boolean() || !n || !std::isfinite(*n)) continue;
        out.push_back(static_cast<int64_t>(std::trunc(*n)));
    }
    return out;
}

bool isUndelivered(const nlohmann::json& payload) {
    if (!payload.is_object()) return false;
    auto it = payload.find("zugestellt");
    if (it == payload.end() || !it->is_string()) return false;
    const auto& s = it->get_ref<const std::string&>();
    if (s.empty()) return false;
    // The number is compared, not the text, so "0.0" counts as well as "0".
    auto n = textToNumber(s);
    return n && *n == 0.0;
}

int32_t toInt32(const nlohmann::json& value) {
    if (value.is_number_integer()) return static_cast<int32_t>(static_cast<uint32_t>(value.get<int64_t>()));
    if (value.is_number_unsigned()) return static_cast<int32_t>(static_cast<uint32_t>(value.get<uint64_t>()));
    double x = 0;
    if (value.is_number_float()) x = value.get<double>();
    else if (value.is_boolean()) x = value.get<bool>() ? 1 : 0;
    else if (value.is_string()) x = textToNumber(value.get_ref<const std::string&>()).value_or(0.0);
    if (!std::isfinite(x)) return 0;
    // Brings the value into the unsigned 32-bit range before the cast, which is undefined for a
    // double outside it. For -1.5 the cut gives -1, adding 4294967296 gives 4294967295, and the
    // signed reading is -1 again.
    double t = std::fmod(std::trunc(x), 4294967296.0);
    if (t < 0) t += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(t));
}

// The texts "1" and "1.0" differ, but the number 1 equals either. Null becomes the empty text, so
// it equals "" and, read as a number, also 0.
bool valuesEqual(const nlohmann::json& a, const nlohmann::json& b) {
    auto asComparable = [](const nlohmann::json& v) -> nlohmann::json {
        // A value stored without any content reads as the empty text.
        return v.is_null() ? nlohmann::json("") : v;
    };
    nlohmann::json x = asComparable(a), y = asComparable(b);
    if (x.is_string() && y.is_string()) return x.get_ref<const std::string&>() == y.get_ref<const std::string&>();
    auto nx = jsonToNumber(x), ny = jsonToNumber(y);
    if (!nx || !ny) return false;
    return *nx == *ny;
}

std::string toText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
    if (value.is_number_float()) {
        double x = value.get<double>();
        // Catches negative zero too, which to_chars would write as "-0".
        if (x == 0) return "0";
        if (std::isnan(x)) return "NaN";
        if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
        char buf[64];
        // Without a format or precision, to_chars writes the shortest text that reads back as the
        // same double, whatever the locale.
        auto r = std::to_chars(buf, buf + sizeof buf, x);
        return std::string(buf, r.ptr);
    }
    return value.dump();
}

double toNumber(const nlohmann::json& value) { return jsonToNumber(value).value_or(0.0); }

int64_t roundHalfUp(double x) { return static_cast<int64_t>(std::floor(x + 0.5)); }

nlohmann::json numberValue(double x) {
    // The limit lies just below 2 to the power 53, up to which a double holds every whole number
    // exactly, so the cast loses nothing.
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15) return static_cast<int64_t>(x);
    return x;
}

// Counts the lead byte of each character: a two-byte "ä" adds 1, a four-byte emoji adds 2.
size_t utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += (c >= 0xF0) ? 2 : 1;      // four-byte sequences are surrogate pairs
    }
    return units;
}

}  // namespace velna::story
