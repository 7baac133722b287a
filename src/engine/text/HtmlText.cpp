/*
 * Turns plain text or a small subset of HTML into a flat list of styled text runs and line breaks.
 * The HTML parser gathers decoded text in a buffer and keeps a stack of styles; the buffer is
 * flushed into runs under the top style before a tag changes that style or breaks the line.
 * Flushing goes through the plain text splitter, so line breaks in the source behave alike in
 * both. Malformed markup does not throw: it is kept as text, ignored or read leniently.
 */
#include "engine/text/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/text/Utf8.h"

namespace engine::text {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can have where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The formatting in force inside one open tag. An empty optional means that no enclosing tag has
// set the value.
struct Style {
    std::string tag;
    bool bold = false, italic = false;
    std::optional<uint32_t> color;
    std::optional<std::string> face;
    std::optional<float> size;
};

// Appends text with its entities decoded.
void appendDecoded(std::string& out, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            size_t semi = s.find(';', i);
            // The distance limit leaves at most nine characters between '&' and ';', so an
            // ampersand in running text is not paired with a distant semicolon. "&#x1F600;" has a
            // distance of 8 and fits.
            if (semi != std::string_view::npos && semi - i <= 10) {
                std::string ent = lower(s.substr(i + 1, semi - i - 1));
                static const std::map<std::string, char32_t> kNamed{
                    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
                auto it = kNamed.find(ent);
                // Zero stands for "not recognised": unknown names, failed conversions and "&#0;"
                // all reach the plain copy below, which keeps the '&' as text.
                char32_t cp = 0;
                if (it != kNamed.end()) {
                    cp = it->second;
                } else if (ent.size() > 1 && ent[0] == '#') {
                    try {
                        cp = ent[1] == 'x' ? static_cast<char32_t>(std::stoul(ent.substr(2), nullptr, 16))
                                           : static_cast<char32_t>(std::stoul(ent.substr(1)));
                    } catch (const std::exception&) {
                        cp = 0;
                    }
                }
                if (cp != 0 && cp <= 0x10FFFF) {
                    appendUtf8(out, cp);
                    i = semi;
                    continue;
                }
            }
        }
        out += s[i];
    }
}

// Accepts quoted, unquoted and missing values. Keys are lowercased so that lookups ignore case,
// and a repeated key keeps its last value.
std::map<std::string, std::string> parseAttributes(std::string_view s) {
    std::map<std::string, std::string> attrs;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t k = i;
        while (i < s.size() && s[i] != '=' && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::string key = lower(s.substr(k, i - k));
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size() || s[i] != '=') {
            if (!key.empty()) attrs[key] = "";
            continue;
        }
        ++i;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::string value;
        if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
            char q = s[i++];
            size_t end = s.find(q, i);
            // An unclosed quote takes the rest of the tag. i may then end one past the size, which
            // the loop conditions tolerate.
            if (end == std::string_view::npos) end = s.size();
            value = std::string(s.substr(i, end - i));
            i = end + 1;
        } else {
            size_t start = i;
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            value = std::string(s.substr(start, i - start));
        }
        std::string decoded;
        appendDecoded(decoded, value);
        attrs[key] = decoded;
    }
    return attrs;
}

TextRun lineBreakRun() {
    TextRun r;
    r.lineBreak = true;
    return r;
}

}  // namespace

std::optional<uint32_t> parseColor(std::string_view s) {
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    // Prefixes go before the length check, so "#ff8800", "0xff8800" and "ff8800" are all read as
    // six digits.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    if (s.size() != 6 && s.size() != 3) return std::nullopt;
    // With only hex digits left, std::stoul below cannot throw or accept a sign.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    uint32_t v = static_cast<uint32_t>(std::stoul(std::string(s), nullptr, 16));
    if (s.size() == 3) {
        uint32_t r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
        // Multiplying by 17 doubles a hex digit: "f80" gives 15, 8 and 0, which become 255, 136
        // and 0, the same as "ff8800".
        v = (r * 17) << 16 | (g * 17) << 8 | (b * 17);
    }
    return v;
}

// Empty pieces add no text run, but each newline adds a break: "a\r\n\nb" gives a, break, break,
// b. Empty input gives no runs.
std::vector<TextRun> plainRuns(std::string_view text) {
    std::vector<TextRun> runs;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string_view piece =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        if (!piece.empty()) {
            TextRun r;
            r.text = std::string(piece);
            runs.push_back(std::move(r));
        }
        if (nl == std::string_view::npos) break;
        runs.push_back(lineBreakRun());
        start = nl + 1;
    }
    return runs;
}

std::vector<TextRun> parseHtml(std::string_view html) {
    std::vector<TextRun> runs;
    // The bottom entry is the default style. It is never popped, so stack.back() is valid
    // throughout.
    std::vector<Style> stack{Style{}};
    std::string pending;
    // Gives the pending text the style on top of the stack at this moment, so it must run before
    // the stack changes. Otherwise text would take the style of the tag that follows it.
    auto flush = [&] {
        if (pending.empty()) return;
        const Style& s = stack.back();
        // Line breaks inside the text break lines as in plain text.
        for (auto& r : plainRuns(pending)) {
            if (!r.lineBreak) {
                r.bold = s.bold, r.italic = s.italic, r.color = s.color, r.face = s.face, r.size = s.size;
            }
            runs.push_back(std::move(r));
        }
        pending.clear();
    };
    size_t i = 0;
    while (i < html.size()) {
        char c = html[i];
        if (c != '<') {
            size_t next = html.find('<', i);
            if (next == std::string_view::npos) next = html.size();
            appendDecoded(pending, html.substr(i, next - i));
            i = next;
            continue;
        }
        size_t close = html.find('>', i);
        // A '<' counts as a tag only with a letter or '/' right after it and a '>' somewhere
        // later, so "a < b" stays text.
        bool looksLikeTag = close != std::string_view::npos && i + 1 < html.size() &&
                            (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/');
        if (!looksLikeTag) {
            pending += '<';
            ++i;
            continue;
        }
        std::string_view inner = html.substr(i + 1, close - i - 1);
        i = close + 1;
        bool closing = !inner.empty() && inner[0] == '/';
        if (closing) inner.remove_prefix(1);
        bool selfClosing = !inner.empty() && inner.back() == '/';
        if (selfClosing) inner.remove_suffix(1);
        size_t nameEnd = 0;
        while (nameEnd < inner.size() && !std::isspace(static_cast<unsigned char>(inner[nameEnd]))) ++nameEnd;
        std::string name = lower(inner.substr(0, nameEnd));
        if (name == "br") {
            flush();
            runs.push_back(lineBreakRun());
            continue;
        }
        if (name == "p") {
            // The flush must come first, so that the check below sees text still pending. As an
            // existing break is not doubled, a closing and an opening p in a row give one break.
            flush();
            // A paragraph starts and ends on its own line.
            if (!runs.empty() && !runs.back().lineBreak) runs.push_back(lineBreakRun());
            continue;
        }
        bool known = name == "b" || name == "strong" || name == "i" || name == "em" || name == "font";
        // Unknown tags vanish without a flush, so the text on both sides joins into one run.
        if (!known) continue;
        flush();
        if (closing) {
            // Closes the innermost open tag of that name; tags opened inside it close with it.
            for (size_t k = stack.size(); k-- > 1;) {
                if (stack[k].tag == name) {
                    stack.resize(k);
                    break;
                }
            }
            continue;
        }
        if (selfClosing) continue;
        // Starting from a copy of the enclosing style makes nesting add up: a font tag inside b
        // stays bold and changes only the attributes it sets.
        Style s = stack.back();
        s.tag = name;
        if (name == "b" || name == "strong") s.bold = true;
        if (name == "i" || name == "em") s.italic = true;
        if (name == "font") {
            auto attrs = parseAttributes(inner.substr(nameEnd));
            if (auto it = attrs.find("color"); it != attrs.end())
                if (auto col = parseColor(it->second)) s.color = col;
            if (auto it = attrs.find("face"); it != attrs.end() && !it->second.empty()) s.face = it->second;
            if (auto it = attrs.find("size"); it != attrs.end()) {
                try {
                    float v = std::stof(it->second);
                    if (v > 0) s.size = v;
                } catch (const std::exception&) {
                }
            }
        }
        stack.push_back(std::move(s));
    }
    flush();
    return runs;
}

}  // namespace engine::text
