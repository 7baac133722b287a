// Reads every ".story" file under a source folder and turns its blocks into the Story: node payloads
// are assembled from the writer's lines, names of variables and chat types are resolved to ids, and
// the texts written next to a node are filed under keys derived from the node id. Problems of form
// and of names are reported with file and line; the deeper checks of the graph are StoryValidator's.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/story/Diagnostics.h"
#include "tools/story/SourceParser.h"
#include "tools/story/Story.h"

namespace tools::story {

class StoryLoader {
public:
    explicit StoryLoader(Diagnostics& diagnostics) : m_diag(diagnostics) {}

    // Loads all files of the folder (recursively, in path order).
    Story loadFolder(const std::filesystem::path& folder);

    // Loads already read files, given as (name, content) pairs; the folder loader ends here too.
    Story loadSources(const std::vector<std::pair<std::string, std::string>>& files);

    // Text keys of the texts written inside a node block: the main text, the popup title and the busy
    // text. They are derived from the node id so they stay put when nodes are moved or rewritten.
    static std::string mainTextKey(int64_t nodeId) { return std::to_string(nodeId * 10); }
    static std::string titleTextKey(int64_t nodeId) { return std::to_string(nodeId * 10 + 1); }
    static std::string busyTextKey(int64_t nodeId) { return std::to_string(nodeId * 10 + 2); }

    // Reads a written value: "quoted" text, a number, true or false, otherwise the bare text.
    static nlohmann::ordered_json parseLiteral(const std::string& value, std::string* error = nullptr);

private:
    void loadText(const Block& b, Story& story);
    void loadVariable(const Block& b, Story& story);
    void loadChatType(const Block& b, Story& story);
    void loadTableRow(const Block& b, Story& story);
    void loadNode(const Block& b, int chapter, Story& story);
    void resolveColorBases(Story& story);

    void addText(Story& story, const std::string& key, const std::string& lang, const std::string& text,
                 const SourcePos& pos);
    void noteTextUse(Story& story, const std::string& key, const SourcePos& pos);
    std::optional<int64_t> parseId(const std::string& word, const SourcePos& pos, const std::string& what);

    Diagnostics& m_diag;
    // Chat types that take their colours from another one: type id -> (base id, where it was written).
    std::map<int64_t, std::pair<int64_t, SourcePos>> m_colorBase;
};

}  // namespace tools::story
