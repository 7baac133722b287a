// Splits one story source file into blocks. A block starts with a header line ("node 12 text",
// "text decision_text", "chattype 1 velna") and holds the "key: value" lines that follow it, up to
// the next header. Blank lines and lines starting with '#' are skipped. The parser knows nothing of
// what the blocks mean; StoryLoader gives them their meaning.
#pragma once

#include <string>
#include <vector>

#include "tools/story/Diagnostics.h"

namespace tools::story {

struct Property {
    std::string key;
    std::string value;  // trimmed, otherwise exactly as written
    SourcePos pos;
};

struct Block {
    std::string kind;               // chapter, node, text, variable, chattype, achievement, reward, ad
    std::vector<std::string> args;  // the words after the kind
    std::string rest;               // everything after the kind, trimmed (text keys may hold blanks)
    SourcePos pos;
    std::vector<Property> props;
};

class SourceParser {
public:
    static const std::vector<std::string>& blockKinds();

    // Parses text that came from file; problems of form go to diagnostics, the rest is returned.
    static std::vector<Block> parse(const std::string& text, const std::string& file, Diagnostics& diagnostics);
};

}  // namespace tools::story
