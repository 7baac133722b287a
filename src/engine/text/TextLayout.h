// Lays styled runs out in lines of glyphs: font size scaling, kerning, line spacing (pixels added
// between lines, negative brings them closer), word wrap at a width (a word wider than the width is
// broken between letters) and horizontal alignment. Pure computation; labels draw the result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Texture.h"
#include "engine/text/FontRegistry.h"
#include "engine/text/HtmlText.h"

namespace engine::text {

enum class Align { Left, Center, Right };

struct TextFormat {
    std::string font;
    float size = 0;  // pixels; 0 uses the font's own size
    uint32_t color = 0xFFFFFF;
    Align align = Align::Left;
    float lineSpacing = 0;
    bool wordWrap = false;
    float width = 0;  // wrap width and alignment box; 0 means unbounded (alignment within the text)
};

struct PlacedGlyph {
    std::shared_ptr<display::Texture> texture;
    display::Rect rect;
    uint32_t color;
    bool syntheticBold;
    bool syntheticItalic;
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> lineWidths;
    float width = 0;   // widest line
    float height = 0;  // all lines with their spacing
    bool fontMissing = false;
};

TextLayoutResult layoutText(const std::vector<TextRun>& runs, const TextFormat& format,
                            const FontRegistry& fonts = FontRegistry::shared());
// The width of the text on one line, as the layout would draw it without wrapping.
float measureLine(const std::vector<TextRun>& runs, const TextFormat& format,
                  const FontRegistry& fonts = FontRegistry::shared());

}  // namespace engine::text
