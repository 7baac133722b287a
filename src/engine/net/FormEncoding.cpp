// Percent-encoding of form fields for the game server's POST calls.
#include "engine/net/FormEncoding.h"

namespace engine::net {

std::string FormEncoding::percentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() + value.size() / 8);
    // Unsigned, so that c >> 4 stays within 0..15 for bytes from 0x80 up; UTF-8 text is escaped
    // byte by byte.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // A space, 0x20, becomes "%20", not '+'.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string FormEncoding::encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Even a field with empty name and value leaves '=', so this is true for the first field
        // only: a="b c", d="" gives "a=b%20c&d=".
        if (!out.empty()) out += '&';
        out += percentEncode(name);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

}  // namespace engine::net
