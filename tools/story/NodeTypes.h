// The node types of the story and the payload keys each may carry, with the form every key's value
// must have. The loader and the validator check payloads against this table; it mirrors what the
// story engine reads, so a key the engine would ignore or misread is refused here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tools::story {

enum class KeyForm {
    Number,         // a JSON number or a text holding a number
    Integer,        // the same, but whole
    Flag,           // 0 or 1, as number or text
    TextId,         // identifier of a text
    Name,           // a non-empty text (asset names, background names, picture side and scale)
    Battery,        // "low", "medium", "high" or false
    ConditionType,  // "lt", "gt", "ne", "eq", "like"
    Scalar,         // a text or a number
    Zugestellt,     // the text "0"
    TextBusy,       // "image_busy_1" or "image_busy_2"
    Brightness,     // a number or ""
    Changes,        // list of variable changes of a decision
    Children,       // list of node ids
    Any,
};

struct NodeType {
    std::string name;
    std::vector<std::string> ownKeys;   // keys of this type beyond the ones every node may carry
    std::vector<std::string> required;  // keys a node of this type cannot do without
};

const std::vector<NodeType>& nodeTypes();
const NodeType* findNodeType(const std::string& name);

// Keys every node may carry (children, type, delay_busy, text_busy_id, ...).
const std::vector<std::string>& commonKeys();

// The form of a known key; Any for keys nobody reads.
KeyForm keyForm(const std::string& key);

// Whether the type may carry the key at all.
bool typeAllowsKey(const NodeType& type, const std::string& key);

// Checks value against form; returns what is wrong, or nothing when it fits.
std::optional<std::string> checkForm(KeyForm form, const nlohmann::ordered_json& value);

// Reads a number given as JSON number or numeric text, the way the engine does.
std::optional<double> readNumber(const nlohmann::ordered_json& value);

}  // namespace tools::story
