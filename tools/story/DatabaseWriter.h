// Writes the shipped, encrypted game database from a validated story: every table of the current
// schema, the story rows in their fresh state and a settings row for a new game. The file is built
// under a temporary name next to the target and renamed into place only when it is complete, so a
// failed build never leaves a half-written database behind.
#pragma once

#include <filesystem>
#include <string>

#include "tools/story/Story.h"

namespace tools::story {

class DatabaseWriter {
public:
    // modified: the time stamp written into the modified column of node and text rows
    // ("YYYY-MM-DD HH:MM:SS").
    DatabaseWriter(std::string key, std::string modified) : m_key(std::move(key)), m_modified(std::move(modified)) {}

    // Returns an empty text on success, else what went wrong.
    std::string write(const Story& story, const std::filesystem::path& out);

private:
    std::string m_key;
    std::string m_modified;
};

}  // namespace tools::story
