// The pieces of the story's load that read stored values: a node's payload text into the JSON object
// the engine works with, and a table cell as text by the rules of a row.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/sql/SqlConnection.h"

namespace velna::story {

// The payload of a node: the JSON object its text holds; anything else (no JSON, another kind of
// value, trailing text) reads as an empty object. The payloads of the compiled story (objects of
// plain keys, short ASCII texts, whole numbers and lists of them) are read by a parser of their own,
// which builds the same value nlohmann's parser does; everything it does not take on (escapes,
// bytes outside ASCII, deep nesting, numbers it cannot read exactly, malformed text) goes to
// nlohmann's parser, so the result is always that of nlohmann::json::parse.
nlohmann::json parsePayload(std::string_view text);

// A cell as text, as a row's value would read: texts as they are, integers in decimal, other
// numbers by toText, null as the empty text.
std::string cellText(const platform::sql::Cursor& cursor, int column);

}  // namespace velna::story
