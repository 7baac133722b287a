// Base64 encoding and strict decoding with the standard alphabet.
#include "engine/net/Base64.h"

#include <array>
#include <cstdint>

namespace engine::net {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet at compile time: 'A' gives 0, '/' gives 63, and bytes outside it keep -1,
// which decode rejects.
constexpr std::array<int8_t, 256> makeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr auto kTable = makeTable();

}  // namespace

std::string Base64::encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from turning negative and spilling into their
        // neighbours. "Man" gives 19, 22, 5, 46, which is "TWFu".
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One byte fills two symbols, the second ending in four zero bits: "M" gives "TQ==".
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64::decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    size_t symbols = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding) return std::nullopt;  // data after padding
        int8_t v = kTable[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
        // Old bits are never masked off; they shift out at the top, and at most 12 low ones are
        // still pending.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        ++symbols;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    size_t lastGroup = symbols % 4;
    if (lastGroup == 1) return std::nullopt;  // six bits can not make a byte
    if (padding) {
        // "TQ==" has two symbols and needs two signs; "TWFu=" is refused because a full group
        // takes none.
        if (lastGroup == 0 || padding != 4 - lastGroup) return std::nullopt;
    }
    // The bits left over must be zero in canonical Base64.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    // Empty or blank text yields an empty string, not a failure.
    return out;
}

}  // namespace engine::net
