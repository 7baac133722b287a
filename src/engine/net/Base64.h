// Base64 with the standard alphabet and padding, as the game server protocol uses it for both the
// form fields it sends and the answers it reads. Pure functions; no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

class Base64 {
public:
    static std::string encode(std::string_view bytes);
    // Strict decoding: only the standard alphabet; line breaks and blanks between groups are skipped;
    // padding may be left out but must be right when present. Anything else is no Base64 at all.
    static std::optional<std::string> decode(std::string_view text);
};

}  // namespace engine::net
