// Quoting of SQL literals.
#include "tools/story/SqlLiteral.h"

#include <stdexcept>

namespace tools::story {

// The text it's becomes 'it''s'. Doubling is the sole escape SQLite knows inside quotes; a
// backslash stands for itself.
std::string sqlText(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\0') throw std::invalid_argument("a text with a NUL character cannot be written as SQL");
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string sqlLiteral(const nlohmann::ordered_json& value) {
    if (value.is_null()) return "NULL";
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number()) return value.dump();
    // The plain string is taken here, because dump would add JSON quotes and escapes to it.
    if (value.is_string()) return sqlText(value.get<std::string>());
    return sqlText(value.dump());
}

}  // namespace tools::story
