// The little XML the asset store reads: atlas descriptions (TextureAtlas/SubTexture) and bitmap-font
// descriptions (font/page). This is a tag scanner, not a general XML parser: it finds the root element,
// walks start tags with their attributes and tells whether the root is closed, which is what telling a
// complete description from a truncated one needs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine::assets {

struct XmlTag {
    std::string name;
    std::map<std::string, std::string> attributes;  // values with entities decoded
};

struct XmlDocument {
    std::string root;          // name of the root element
    std::vector<XmlTag> tags;  // every start tag (root first), in document order
    bool complete = false;     // the root element is closed
};

// Nothing, with error set, when the text is not well-formed enough to scan.
std::optional<XmlDocument> scanXml(const std::string& text, std::string* error = nullptr);

}  // namespace engine::assets
