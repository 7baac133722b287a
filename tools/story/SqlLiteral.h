// SQL literals for the statements of content updates. Those statements are data files that the app
// runs as written, so values cannot be bound; they are written as literals here, quoted and escaped
// the way SQLite reads them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tools::story {

// 'text' with every quote doubled. Text holding a NUL character cannot be a literal and throws
// std::invalid_argument.
std::string sqlText(const std::string& text);

// A literal for a JSON value: NULL, 0/1 for booleans, numbers as written, texts quoted; arrays and
// objects become their JSON text, quoted.
std::string sqlLiteral(const nlohmann::ordered_json& value);

}  // namespace tools::story
