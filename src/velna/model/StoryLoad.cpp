/*
 * Turns stored story data into values the engine can use. A payload that starts with a brace is
 * first tried with a small one-pass reader that walks two pointers over the text and builds the
 * JSON value directly. As soon as that reader meets something it does not handle, false travels up
 * through its nested calls and the whole text is parsed again by nlohmann's parser. Table cells
 * take a separate, simpler path that picks the text form by the cell's kind.
 */
#include "velna/model/StoryLoad.h"

#include <charconv>

#include "velna/model/StoryValue.h"

namespace velna::story {

namespace {

using nlohmann::json;

// A recursive reader of the plain JSON the compiled story writes. Every function returns false for
// what it leaves to nlohmann's parser; the caller then throws its partial value away.
class PlainJsonReader {
  public:
    // Keeps only pointers into the text, so the text must outlive the reader.
    explicit PlainJsonReader(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    // The whole text as one value with nothing but white space after it.
    bool document(json& out) {
        space();
        if (!value(out, 0)) return false;
        space();
        return m_at == m_end;
    }

  private:
    // Bounds the recursion. The outermost container has depth 0, so 32 nested levels are read here
    // and the 33rd is refused.
    static constexpr int kMaxDepth = 32;

    void space() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) ++m_at;
    }

    // Picks the reader by the first character and expects the caller to have skipped white space.
    // Only containers use depth, and they pass depth + 1 to their members.
    bool value(json& out, int depth) {
        if (m_at == m_end) return false;
        switch (*m_at) {
            case '{':
                return object(out, depth);
            case '[':
                return array(out, depth);
            case '"': {
                std::string text;
                if (!string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't':
                return literal("true", json(true), out);
            case 'f':
                return literal("false", json(false), out);
            case 'n':
                return literal("null", json(nullptr), out);
            default:
                return number(out);
        }
    }

    // The length is compared first so that the view never reaches past the end. What follows the
    // word is not looked at: in "truex" the x is left over, and the caller refuses it because it
    // expects a comma, a closing bracket or the end.
    bool literal(std::string_view word, json value, json& out) {
        if (static_cast<size_t>(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        out = std::move(value);
        return true;
    }

    bool object(json& out, int depth) {
        if (depth >= kMaxDepth) return false;
        ++m_at;  // '{'
        out = json::object();
        // Members are written straight into the map inside out, so out must not be assigned again
        // while this reference is in use.
        auto& members = *out.get_ptr<json::object_t*>();
        space();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            // After a comma the loop comes back here and needs another key, so {"a":1,} is
            // refused.
            space();
            if (m_at == m_end || *m_at != '"') return false;
            std::string key;
            if (!string(key)) return false;
            space();
            if (m_at == m_end || *m_at != ':') return false;
            ++m_at;
            space();
            json member;
            if (!value(member, depth + 1)) return false;
            members[std::move(key)] = std::move(member);  // of a key given twice the last one counts
            space();
            if (m_at == m_end) return false;
            if (*m_at == ',') {
                ++m_at;
                continue;
            }
            if (*m_at != '}') return false;
            ++m_at;
            return true;
        }
    }

    bool array(json& out, int depth) {
        if (depth >= kMaxDepth) return false;
        ++m_at;  // '['
        out = json::array();
        auto& items = *out.get_ptr<json::array_t*>();
        space();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            // In [1,] the loop returns here after the comma, value() hands the closing bracket to
            // number(), and that fails for want of a digit.
            space();
            json item;
            if (!value(item, depth + 1)) return false;
            items.push_back(std::move(item));
            space();
            if (m_at == m_end) return false;
            if (*m_at == ',') {
                ++m_at;
                continue;
            }
            if (*m_at != ']') return false;
            ++m_at;
            return true;
        }
    }

    // Texts without escapes, control characters or bytes outside ASCII (those need the full parser's
    // decoding and its check of UTF-8).
    bool string(std::string& out) {
        // The caller has already seen the opening quote. Because no escapes are accepted, the text
        // between the quotes can be copied in one piece, and the first quote met is the closing
        // one.
        ++m_at;  // '"'
        const char* from = m_at;
        for (; m_at != m_end; ++m_at) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                out.assign(from, m_at);
                ++m_at;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
        }
        return false;
    }

    // A number by JSON's grammar. Whole numbers become unsigned, or signed with a minus, as in
    // nlohmann's parser; those out of 64 bits, and fractions that do not read exactly into a
    // finite double, go to the full parser.
    bool number(json& out) {
        const char* from = m_at;
        // The scan moves this copy; m_at follows only once the number has been converted.
        const char* at = m_at;
        const bool negative = at != m_end && *at == '-';
        if (negative) ++at;
        auto digits = [&] {
            const char* first = at;
            while (at != m_end && *at >= '0' && *at <= '9') ++at;
            return at != first;
        };
        if (at == m_end) return false;
        // A leading zero stands alone, as JSON demands. Of "01" only the 0 is taken, and the
        // caller then refuses the 1 that is left.
        if (*at == '0') {
            ++at;
        } else if (!digits()) {
            return false;
        }
        bool whole = true;
        if (at != m_end && *at == '.') {
            ++at;
            if (!digits()) return false;
            whole = false;
        }
        if (at != m_end && (*at == 'e' || *at == 'E')) {
            ++at;
            if (at != m_end && (*at == '+' || *at == '-')) ++at;
            if (!digits()) return false;
            whole = false;
        }
        if (whole && negative) {
            int64_t n = 0;
            auto [end, ec] = std::from_chars(from, at, n);
            // The conversion must use exactly the characters the grammar check accepted. A value
            // below the 64-bit range sets ec and goes to the full parser.
            if (ec != std::errc() || end != at) return false;
            out = n;
        } else if (whole) {
            uint64_t n = 0;
            auto [end, ec] = std::from_chars(from, at, n);
            // 18446744073709551615 still fits here; one more sets ec and is left to the full
            // parser.
            if (ec != std::errc() || end != at) return false;
            out = n;
        } else {
            double x = 0;
            auto [end, ec] = std::from_chars(from, at, x);
            if (ec != std::errc() || end != at) return false;
            out = x;
        }
        m_at = at;
        return true;
    }

    const char* m_at;
    const char* m_end;
};

}  // namespace

// Only a text whose first visible character is an opening brace can give an object, so others skip
// the quick reader.
nlohmann::json parsePayload(std::string_view text) {
    json out;
    const auto first = text.find_first_not_of(" \t\n\r");
    if (first != std::string_view::npos && text[first] == '{' && PlainJsonReader(text).document(out))
        return out;
    // Replaces whatever the quick reader had built before it gave up. With exceptions turned off,
    // malformed text gives a discarded value, which is no object and so ends as {}, just like a
    // valid list such as [1].
    out = json::parse(text, nullptr, false);
    if (!out.is_object()) return json::object();
    return out;
}

std::string cellText(const platform::sql::Cursor& c, int column) {
    using Kind = platform::sql::Cursor::Kind;
    switch (c.kind(column)) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return std::to_string(c.integer(column));
        case Kind::Float:
            // Going through toText drops a needless fraction: 2.0 becomes "2", while 2.5 stays
            // "2.5".
            return toText(c.value(column));
        default:
            return std::string(c.text(column));
    }
}

}  // namespace velna::story
