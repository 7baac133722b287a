// The node type table and the payload value forms.
#include "tools/story/NodeTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace tools::story {

// Built once and kept until the program ends, so pointers from findNodeType stay valid. A required
// key may be a common one: delay needs delay_busy, which is missing from its ownKeys because
// commonKeys already allows it.
const std::vector<NodeType>& nodeTypes() {
    static const std::vector<NodeType> types = {
        {"start", {"text_id"}, {"text_id"}},
        {"text", {"text_id"}, {"text_id"}},
        {"textuser", {"text_id", "zugestellt"}, {"text_id"}},
        {"textstatus", {"text_id"}, {"text_id"}},
        {"decision", {"text_id", "variables", "zugestellt"}, {"text_id"}},
        {"condition", {"variable_id", "condition_type", "condition_value"},
         {"variable_id", "condition_type", "condition_value"}},
        {"image", {"filename", "side", "x", "y", "scale_type", "text_busy"}, {"filename"}},
        {"input", {"text_id", "variable_id"}, {"text_id", "variable_id"}},
        {"chapterend", {"next_chapter_id"}, {}},
        {"bgsound", {"filename", "fadein", "fadeout"}, {"filename"}},
        {"sound", {"filename", "loop", "fadein"}, {"filename"}},
        {"soundoff", {"fadesound", "fadeout"}, {}},
        {"chattype", {"type_id"}, {"type_id"}},
        {"delay", {"show_push", "bg_brightness"}, {"delay_busy"}},
        {"fadetext", {"text_id"}, {"text_id"}},
        {"payment", {}, {}},
        {"bgchange", {"path"}, {"path"}},
        {"popup", {"text_id", "title_id"}, {"text_id", "title_id"}},
        {"gameover", {}, {}},
        {"social", {}, {}},
        {"anruf", {"filename", "text_id"}, {"filename", "text_id"}},
        {"notification", {"text_id", "delay_notification"}, {"text_id", "delay_notification"}},
    };
    return types;
}

// The match is exact and case-sensitive. An unknown name gives nullptr, which the caller must test
// before use.
const NodeType* findNodeType(const std::string& name) {
    for (const auto& t : nodeTypes())
        if (t.name == name) return &t;
    return nullptr;
}

const std::vector<std::string>& commonKeys() {
    static const std::vector<std::string> keys = {"children",      "type",   "delay_busy",    "text_busy_id",
                                                  "is_stop",       "delay_writing", "online_status", "battery"};
    return keys;
}

// The form hangs on the key alone, not on the node type: filename has the same form in image,
// sound and anruf. A new key in nodeTypes needs an entry here too, or it falls to Any and
// checkForm accepts whatever value it has.
KeyForm keyForm(const std::string& key) {
    static const std::map<std::string, KeyForm> forms = {
        {"children", KeyForm::Children},     {"type", KeyForm::Name},
        {"delay_busy", KeyForm::Number},     {"text_busy_id", KeyForm::TextId},
        {"is_stop", KeyForm::Flag},          {"delay_writing", KeyForm::Number},
        {"online_status", KeyForm::Flag},    {"battery", KeyForm::Battery},
        {"text_id", KeyForm::TextId},        {"title_id", KeyForm::TextId},
        {"variables", KeyForm::Changes},     {"zugestellt", KeyForm::Zugestellt},
        {"variable_id", KeyForm::Integer},   {"condition_type", KeyForm::ConditionType},
        {"condition_value", KeyForm::Scalar}, {"next_chapter_id", KeyForm::Integer},
        {"type_id", KeyForm::Integer},       {"filename", KeyForm::Name},
        {"side", KeyForm::Name},             {"x", KeyForm::Number},
        {"y", KeyForm::Number},              {"scale_type", KeyForm::Name},
        {"text_busy", KeyForm::TextBusy},    {"loop", KeyForm::Flag},
        {"fadein", KeyForm::Number},         {"fadeout", KeyForm::Number},
        {"fadesound", KeyForm::Integer},     {"show_push", KeyForm::Flag},
        {"bg_brightness", KeyForm::Brightness}, {"path", KeyForm::Name},
        {"delay_notification", KeyForm::Number},
    };
    auto it = forms.find(key);
    return it == forms.end() ? KeyForm::Any : it->second;
}

// Common keys are looked up first and then the type's own, so battery passes for a payment node
// although that type has no keys of its own.
bool typeAllowsKey(const NodeType& type, const std::string& key) {
    const auto& common = commonKeys();
    return std::find(common.begin(), common.end(), key) != common.end() ||
           std::find(type.ownKeys.begin(), type.ownKeys.end(), key) != type.ownKeys.end();
}

// The number 5 gives 5 and the text "2.5" gives 2.5. Booleans, null, lists and objects give
// nothing, as does a text with more than a number in it.
std::optional<double> readNumber(const nlohmann::ordered_json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const auto& s = value.get_ref<const std::string&>();
    // Needed because strtod reads nothing from an empty text and leaves end at its start, which is
    // also its end; the test below would then take it for 0.
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use: for "12px" end points at the p, so the
    // text is refused. The finite test also turns away "inf" and "nan", which strtod accepts.
    if (end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;  // 1e999 is no number here
    return d;
}

// Most messages begin with "must be", so that the caller can put the key's name in front. An empty
// result means the value fits.
std::optional<std::string> checkForm(KeyForm form, const nlohmann::ordered_json& value) {
    auto isText = [&] { return value.is_string(); };
    switch (form) {
        case KeyForm::Number:
            if (!readNumber(value)) return "must be a number, found " + value.dump();
            if (*readNumber(value) < 0) return "must not be negative, found " + value.dump();
            return std::nullopt;
        case KeyForm::Integer: {
            auto n = readNumber(value);
            // Whole means without a fraction, not written without a point: 3.0 passes, while 2.5
            // fails because its floor is 2. Negative values pass here, unlike in Number.
            if (!n || std::floor(*n) != *n) return "must be a whole number, found " + value.dump();
            return std::nullopt;
        }
        case KeyForm::Flag: {
            auto n = readNumber(value);
            // The texts "0" and "1" pass as well as the numbers. JSON true and false are refused,
            // since readNumber gives nothing for booleans.
            if (!n || (*n != 0 && *n != 1)) return "must be 0 or 1, found " + value.dump();
            return std::nullopt;
        }
        case KeyForm::TextId:
        case KeyForm::Name:
            // A bare number is refused, which is why StoryLoader turns a text key such as 12 into
            // the text "12" before storing it.
            if (!isText() || value.get_ref<const std::string&>().empty())
                return "must be a non-empty text, found " + value.dump();
            return std::nullopt;
        case KeyForm::Battery:
            // Of the two booleans just false is accepted; true falls through to the message.
            if (value.is_boolean() && !value.get<bool>()) return std::nullopt;
            if (isText() && (value == "low" || value == "medium" || value == "high")) return std::nullopt;
            return "must be low, medium, high or false, found " + value.dump();
        case KeyForm::ConditionType:
            if (isText() && (value == "lt" || value == "gt" || value == "ne" || value == "eq" || value == "like"))
                return std::nullopt;
            return "must be one of lt, gt, ne, eq, like, found " + value.dump();
        case KeyForm::Scalar:
            if (isText() || value.is_number()) return std::nullopt;
            return "must be a text or a number, found " + value.dump();
        case KeyForm::Zugestellt:
            // The number 0 is refused. In a source file zugestellt: 0 is read as a number, and
            // quotes around the 0 make it the text wanted here.
            if (isText() && value == "0") return std::nullopt;
            return "must be the text \"0\" (written zugestellt: \"0\"); the app ignores any other value, "
                   "found " + value.dump();
        case KeyForm::TextBusy:
            if (isText() && (value == "image_busy_1" || value == "image_busy_2")) return std::nullopt;
            return "must be image_busy_1 or image_busy_2, found " + value.dump();
        case KeyForm::Brightness:
            // The empty text has to be named on its own, because readNumber gives nothing for it.
            if (value.is_number() || (isText() && (value == "" || readNumber(value)))) return std::nullopt;
            return "must be a number or \"\", found " + value.dump();
        case KeyForm::Changes:
            if (!value.is_array()) return "must be a list of variable changes";
            for (const auto& c : value) {
                // The three keys must be known to exist before they are read below: c is const,
                // and operator[] on a const object must not be given a missing key. The value of
                // change_val itself is not examined.
                if (!c.is_object() || !c.contains("variable_id") || !c.contains("change_type") ||
                    !c.contains("change_val"))
                    return "every change needs variable_id, change_type and change_val";
                if (c["change_type"] != "set" && c["change_type"] != "add" && c["change_type"] != "sub")
                    return "change_type must be set, add or sub, found " + c["change_type"].dump();
            }
            return std::nullopt;
        case KeyForm::Children:
            // This looks at the outer shape alone; the entries are not checked one by one.
            if (!value.is_array()) return "must be a list of node ids";
            return std::nullopt;
        case KeyForm::Any: return std::nullopt;
    }
    // Every form returns inside the switch; this line gives the function a result for a value
    // outside the enum.
    return std::nullopt;
}

}  // namespace tools::story
