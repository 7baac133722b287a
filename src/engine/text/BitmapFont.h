// A bitmap font read from the BMFont XML format (root "font" with info, common, pages, chars and
// kernings). The page picture is a Texture the caller supplies (the asset store loads it); glyphs are
// sub-textures of it. Parsing errors throw std::runtime_error naming what is wrong.
//
// Reading the XML is the costly part, and needs no texture: FontDescription::parse does it on any
// thread (the asset store's workers), and a BitmapFont made from the description then only checks
// the glyphs against the page and cuts their sub-textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/display/Texture.h"

namespace engine::text {

struct Glyph {
    char32_t id = 0;
    float x = 0, y = 0, width = 0, height = 0;  // in the page, pixels
    float xOffset = 0, yOffset = 0, xAdvance = 0;
    std::shared_ptr<display::Texture> texture;  // null for empty glyphs (space)
};

// What the XML of a bitmap font says, without its page picture.
struct FontDescription {
    struct GlyphMetrics {
        char32_t id = 0;
        float x = 0, y = 0, width = 0, height = 0;
        float xOffset = 0, yOffset = 0, xAdvance = 0;
        size_t line = 1;  // of its <char> element, for errors found against the page
    };
    struct Kerning {
        char32_t first = 0, second = 0;
        float amount = 0;
    };

    std::string face;
    float size = 0, lineHeight = 0, base = 0;
    bool bold = false, italic = false;
    std::string pageFile;
    std::vector<GlyphMetrics> glyphs;  // in file order (a later one of the same id wins)
    // As parse() leaves them: by pair, one per pair (of two for one pair, the later in the file).
    // A font made from a description in any other order sorts them so itself.
    std::vector<Kerning> kernings;

    // Reads BMFont XML; throws std::runtime_error naming the line and the problem. Multi-page fonts
    // are refused: the fonts of this app fit one page.
    static FontDescription parse(const std::string& xmlText);
};

class BitmapFont {
  public:
    BitmapFont(std::string xmlText, std::shared_ptr<display::Texture> page);
    // From a description read before; throws when a glyph lies outside the page.
    BitmapFont(const FontDescription& description, std::shared_ptr<display::Texture> page);

    const std::string& face() const { return m_face; }
    // The size the glyphs were rendered at; labels scale from it.
    float size() const { return m_size; }
    float lineHeight() const { return m_lineHeight; }
    float baseline() const { return m_base; }
    bool bold() const { return m_bold; }
    bool italic() const { return m_italic; }
    const std::string& pageFile() const { return m_pageFile; }
    const std::shared_ptr<display::Texture>& page() const { return m_page; }

    // The glyph of a code point; characters the font lacks fall back to "?" (or nothing).
    const Glyph* glyph(char32_t cp) const;
    bool hasGlyph(char32_t cp) const { return m_glyphs.count(cp) != 0; }
    float kerning(char32_t first, char32_t second) const;
    size_t glyphCount() const { return m_glyphs.size(); }

  private:
    std::string m_face;
    float m_size = 0, m_lineHeight = 0, m_base = 0;
    bool m_bold = false, m_italic = false;
    std::string m_pageFile;
    std::shared_ptr<display::Texture> m_page;
    std::unordered_map<char32_t, Glyph> m_glyphs;
    std::vector<FontDescription::Kerning> m_kernings;  // by pair, one per pair: a binary search
};

}  // namespace engine::text
