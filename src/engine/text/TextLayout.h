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

// Runs turned into glyphs with their fonts, scales, colours, advances and kerning: everything of a
// layout that does not depend on the wrap width, the alignment or the line spacing. A label keeps it
// while only those change (a message bubble measures its text on one line, then wraps it). It points
// into the fonts of the registry it was made with and is good only while that registry's generation
// is unchanged.
struct ShapedText {
    struct Item {
        char32_t cp;
        const Glyph* glyph;  // null for a line break or a missing glyph
        const BitmapFont* font;
        float scale;
        uint32_t color;
        bool bold, italic;
        bool lineBreak;
        float advance;
        float kernBefore;  // kerning with the item before it (0 for the first)
    };
    std::vector<Item> items;
    float defaultLineHeight = 0;  // of a line without glyphs (the format's font)
    float defaultBase = 0;
    bool fontMissing = false;
};

ShapedText shapeText(const std::vector<TextRun>& runs, const TextFormat& format,
                     const FontRegistry& fonts = FontRegistry::shared());
// Lays shaped text out by the format's width, wrap, alignment and line spacing (its font, size and
// colour are those the text was shaped with).
TextLayoutResult layoutShaped(const ShapedText& shaped, const TextFormat& format);
// The width of shaped text on one line, as the layout would draw it without wrapping.
float measureShaped(const ShapedText& shaped);

TextLayoutResult layoutText(const std::vector<TextRun>& runs, const TextFormat& format,
                            const FontRegistry& fonts = FontRegistry::shared());
// The width of the text on one line, as the layout would draw it without wrapping.
float measureLine(const std::vector<TextRun>& runs, const TextFormat& format,
                  const FontRegistry& fonts = FontRegistry::shared());

}  // namespace engine::text
