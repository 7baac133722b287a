// The story as the compiler holds it after reading the sources: nodes with their finished payloads,
// texts per key and language, variables, chat types and the side tables. Every record remembers where
// in the source it was written, so later checks can point there. Plain data; StoryLoader fills it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/story/Diagnostics.h"

namespace tools::story {

inline const std::vector<std::string>& languages() {
    static const std::vector<std::string> langs = {"de", "en"};
    return langs;
}

struct Node {
    int64_t id = 0;
    int chapter = 1;
    std::string type;
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();  // keys in the order written
    std::vector<int64_t> children;
    SourcePos pos;                           // the header line
    std::map<std::string, SourcePos> keyPos;  // where each payload key was written
};

struct Text {
    std::string key;
    std::map<std::string, std::string> byLanguage;  // "de" -> text
    std::map<std::string, SourcePos> langPos;
    SourcePos pos;  // where the key was first used or defined
};

struct Variable {
    int64_t id = 0;
    std::string name;
    std::string type;
    std::string value;
    SourcePos pos;
};

struct ChatType {
    int64_t id = 0;
    std::string name;
    std::string usernameLeft;
    std::string usernameRight;
    std::string atlas;
    int active = 0;
    int defaultType = 0;
    nlohmann::ordered_json colors = nlohmann::ordered_json::object();
    SourcePos pos;
};

// Achievements, rewards and the entries for the other games are rows with fixed columns; they are
// kept as column -> value so the database writer and the update diff treat them alike.
struct TableRow {
    int64_t id = 0;
    nlohmann::ordered_json columns = nlohmann::ordered_json::object();
    SourcePos pos;
};

struct Story {
    std::vector<Node> nodes;
    std::unordered_map<int64_t, size_t> nodeIndex;
    std::vector<Text> texts;  // in the order first met
    std::unordered_map<std::string, size_t> textIndex;
    std::vector<Variable> variables;
    std::vector<ChatType> chatTypes;
    std::vector<TableRow> achievements;
    std::vector<TableRow> rewards;
    std::vector<TableRow> ads;
    // Node ids whose blocks the loader found mistakes in. The checks after loading say nothing more
    // about them (neither about what is missing in them nor about others naming them), so one run
    // reports every mistake once.
    std::set<int64_t> faultyNodes;

    const Node* node(int64_t id) const {
        auto it = nodeIndex.find(id);
        return it == nodeIndex.end() ? nullptr : &nodes[it->second];
    }
    const Text* text(const std::string& key) const {
        auto it = textIndex.find(key);
        return it == textIndex.end() ? nullptr : &texts[it->second];
    }
    const Variable* variable(const std::string& name) const {
        for (const auto& v : variables)
            if (v.name == name) return &v;
        return nullptr;
    }
    const Variable* variableById(int64_t id) const {
        for (const auto& v : variables)
            if (v.id == id) return &v;
        return nullptr;
    }
    const ChatType* chatType(int64_t id) const {
        for (const auto& c : chatTypes)
            if (c.id == id) return &c;
        return nullptr;
    }
};

}  // namespace tools::story
