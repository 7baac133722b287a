// UTF-8 helpers for the text code: decoding to code points (invalid bytes become U+FFFD, so broken
// input shows a replacement glyph instead of vanishing), encoding, and counting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

std::vector<char32_t> decodeUtf8(std::string_view s);
void appendUtf8(std::string& out, char32_t cp);
std::string encodeUtf8(const std::vector<char32_t>& cps);
size_t utf8Length(std::string_view s);
// Removes the last code point (for backspace); no-op on empty text.
void popLastCodePoint(std::string& s);

}  // namespace engine::text
