// Bakes a TrueType face into a bitmap font: one page picture (white glyphs, coverage in alpha) and its
// description in the BMFont XML format, for the characters of a UTF-8 charset file.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct FontJob {
    std::string ttf;
    std::string charsetFile;
    int pixelSize = 64;
    std::string name;    // font name: the page is name.png, the description name.xml
    std::string outDir;
};

// Writes the two files; false with error set on failure. Characters the face lacks are listed in missing.
bool bakeFont(const FontJob& job, std::vector<uint32_t>& missing, std::string* error);

// The code points of a UTF-8 text, without duplicates and without control characters, sorted.
std::vector<uint32_t> decodeCharset(const std::string& utf8);

}  // namespace assetgen
