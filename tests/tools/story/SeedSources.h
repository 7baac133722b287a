// Test helper: a small complete story (every node type, two chats, one chapter) kept beside the tests
// in tests/tools/story/seed, read as (name, content) pairs that tests change and hand to
// StoryLoader::loadSources. It is a frozen copy of the game's first story, so the shipped story can
// grow without moving these tests. Names are relative to the seed folder.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/story/Diagnostics.h"
#include "tools/story/Story.h"
#include "tools/story/StoryLoader.h"
#include "tools/story/StoryValidator.h"

namespace tools::story::testing {

using Sources = std::vector<std::pair<std::string, std::string>>;

// The game's settings file (its database key builds the databases).
inline std::filesystem::path configFile() {
    const char* src = std::getenv("VELNA_SOURCE_DIR");
    return std::filesystem::path(src ? src : ".") / "content" / "config" / "velna.json";
}

inline std::filesystem::path seedFolder() {
    const char* src = std::getenv("VELNA_SOURCE_DIR");
    return std::filesystem::path(src ? src : ".") / "tests" / "tools" / "story" / "seed";
}

inline Sources seedSources() {
    Sources out;
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(seedFolder()))
        if (e.is_regular_file() && e.path().extension() == ".story") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        std::ifstream in(p);
        std::ostringstream s;
        s << in.rdbuf();
        out.emplace_back(std::filesystem::relative(p, seedFolder()).generic_string(), s.str());
    }
    if (out.empty()) throw std::runtime_error("no seed story under " + seedFolder().string());
    return out;
}

// Replaces the first occurrence of from in the named file; throws when it is not there, so a test
// whose fixture drifted from the seed fails loudly.
inline void replaceIn(Sources& sources, const std::string& file, const std::string& from, const std::string& to) {
    for (auto& [name, content] : sources)
        if (name == file) {
            auto at = content.find(from);
            if (at == std::string::npos) throw std::runtime_error("\"" + from + "\" is not in " + file);
            content.replace(at, from.size(), to);
            return;
        }
    throw std::runtime_error("no source file " + file);
}

// Loads and validates; the diagnostics stay in diag.
inline Story loadChecked(const Sources& sources, Diagnostics& diag) {
    StoryLoader loader(diag);
    Story story = loader.loadSources(sources);
    StoryValidator(diag).validate(story, "story");
    return story;
}

}  // namespace tools::story::testing
