/*
 * Converts between UTF-8 bytes and code points. Decoding checks every sequence and puts U+FFFD in
 * place of bad input, while encoding writes what it is given without checking. Lengths are counted
 * by decoding, so a replacement counts as one.
 */
#include "engine/text/Utf8.h"

namespace engine::text {

std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    // One code point per byte is the most there can be, so the vector does not grow again.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the top bits and each following byte six more: C3 A9 starts as 3
            // and becomes (3 << 6) | 0x29 = 0xE9.
            extra = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Also keeps the s[i + k] reads below in range.
        if (i + static_cast<size_t>(extra) >= s.size()) {  // truncated sequence at the end
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest value allowed for each count of extra bytes. It rejects overlong forms: C0 80
        // decodes to 0, below 0x80.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Steps over the lead byte alone, so a valid character right after it is still
            // decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// U+20AC, for example, becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string encodeUtf8(const std::vector<char32_t>& cps) {
    std::string s;
    for (char32_t c : cps) appendUtf8(s, c);
    return s;
}

size_t utf8Length(std::string_view s) {
    return decodeUtf8(s).size();
}

void popLastCodePoint(std::string& s) {
    if (s.empty()) return;
    // Continuation bytes have the form 10xxxxxx; walking back over them finds the lead byte, and
    // everything from there is erased.
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}

}  // namespace engine::text
