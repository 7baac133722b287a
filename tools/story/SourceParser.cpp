// Line-oriented reading of story source files into blocks of properties.
#include "tools/story/SourceParser.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace tools::story {

namespace {

// A text of nothing but blanks gives an empty text. The carriage return is among the blanks, so
// files with Windows line ends read the same.
std::string trim(const std::string& s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Capitals are left out, so "Title: x" is no property. The dot allows keys such as title.de and
// color.NAME.
bool isKeyChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; }

// Whether s is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow: none below 0x80, otherwise one to three by
        // its high bits. A stray continuation byte or an impossible lead byte gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) return false;
        // The mask strips the length bits. For C3 A4 one byte follows, C3 & 0x1F is 3, and (3 <<
        // 6) | 0x24 gives U+00E4.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size()) return false;
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs this many bytes. C0 80 decodes to 0, which is below
        // 0x80, and is refused as overlong.
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

}  // namespace

const std::vector<std::string>& SourceParser::blockKinds() {
    static const std::vector<std::string> kinds = {"chapter", "node",        "text",   "variable",
                                                   "chattype", "achievement", "reward", "ad"};
    return kinds;
}

// Errors do not stop the reading: a bad line is reported and skipped, so one call finds the
// problems of the whole file. Blocks and properties keep the order of the file.
std::vector<Block> SourceParser::parse(const std::string& text, const std::string& file, Diagnostics& diagnostics) {
    std::vector<Block> blocks;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool inBadBlock = false;  // properties after a broken header are skipped without further errors
    while (std::getline(in, raw)) {
        ++lineNo;
        if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);  // byte order mark
        std::string line = trim(raw);
        // Tested after trimming, so an indented # also starts a comment. A # further along the
        // line belongs to the value.
        if (line.empty() || line[0] == '#') continue;
        SourcePos pos{file, lineNo};
        if (!isUtf8(line)) {
            diagnostics.error(pos, "the line is not valid UTF-8; save the file as UTF-8");
            continue;
        }

        // The first word ends at a blank, so "text_id: a" yields "text_id:" and is no header,
        // while "text a" is one. Headers are tested before properties for this reason.
        auto firstEnd = line.find_first_of(" \t");
        std::string first = line.substr(0, firstEnd);
        const auto& kinds = blockKinds();
        if (std::find(kinds.begin(), kinds.end(), first) != kinds.end()) {
            Block b;
            b.kind = first;
            b.rest = firstEnd == std::string::npos ? std::string() : trim(line.substr(firstEnd));
            b.args = words(b.rest);
            b.pos = pos;
            blocks.push_back(std::move(b));
            inBadBlock = false;
            continue;
        }

        // The key ends at the first colon, so a value may hold further colons: "de: Time: 10" has
        // the key de and the value "Time: 10".
        auto colon = line.find(':');
        std::string key = colon == std::string::npos ? std::string() : trim(line.substr(0, colon));
        bool keyOk = !key.empty() && std::all_of(key.begin(), key.end(), isKeyChar);
        if (!keyOk) {
            diagnostics.error(pos, "expected \"key: value\" or a block header (node, text, chapter, variable, "
                                   "chattype, achievement, reward, ad), found \"" + line + "\"");
            continue;
        }
        if (blocks.empty()) {
            // Reported once per file; the lines that follow before the first header would only
            // repeat it.
            if (!inBadBlock) diagnostics.error(pos, "\"" + key + ":\" stands before any block header");
            inBadBlock = true;
            continue;
        }
        blocks.back().props.push_back({key, trim(line.substr(colon + 1)), pos});
    }
    return blocks;
}

}  // namespace tools::story
