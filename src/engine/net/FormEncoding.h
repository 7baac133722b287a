// application/x-www-form-urlencoded bodies: the form the game server's POST calls carry. Names and
// values are percent-encoded byte by byte; only the unreserved characters stay as they are.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

class FormEncoding {
public:
    static std::string percentEncode(std::string_view value);
    static std::string encode(const std::vector<std::pair<std::string, std::string>>& fields);
};

}  // namespace engine::net
