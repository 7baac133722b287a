/*
 * Works in two stages: shaping turns runs into a flat list of items with font, scale, advance and
 * kerning, then layout cuts that list into index ranges, one per line, and places the glyphs. Line
 * widths are summed by the same rules when breaking, measuring and placing, so a change to one sum
 * must be made in the others too. Coordinates start at the top left of the text and grow
 * downwards.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Utf8.h"

namespace engine::text {

namespace {

using Item = ShapedText::Item;

// A no-break space (U+00A0) does not count, so lines never wrap at it and it is not trimmed at a
// line's end.
bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Line breaks carry a null font, so two in a row have equal fonts; the lineBreak tests keep the
// null from being dereferenced.
float kern(const Item& a, const Item& b) {
    if (a.font != b.font || a.lineBreak || b.lineBreak) return 0;
    return a.font->kerning(a.cp, b.cp) * a.scale;
}

std::vector<Item> itemsOf(const std::vector<TextRun>& runs, const TextFormat& format,
                          const FontRegistry& fonts, bool& missing) {
    // A run whose font cannot be resolved adds no items and sets missing; the other runs are still
    // shaped.
    std::vector<Item> items;
    const std::shared_ptr<BitmapFont> fallback = fonts.fallback();
    for (const TextRun& run : runs) {
        if (run.lineBreak) {
            items.push_back({U'\n', nullptr, nullptr, 1, 0, false, false, true, 0, 0});
            continue;
        }
        ResolvedFont rf = fonts.resolve(run.face ? *run.face : format.font, run.bold, run.italic);
        // An unknown face in the markup falls back to the format's font, keeping the run's bold
        // and italic.
        if (!rf.font && run.face) rf = fonts.resolve(format.font, run.bold, run.italic);
        if (!rf.font) {
            missing = true;
            continue;
        }
        // The run's size wins, then a positive format size, then the font's own. A 32 px font
        // shown at 48 gets scale 1.5.
        float size = run.size ? *run.size : (format.size > 0 ? format.size : rf.font->size());
        float scale = size / rf.font->size();
        uint32_t color = run.color ? *run.color : format.color;
        // Synthetic bold is drawn as two shifted copies, so each advance grows to make room: 1 px
        // up to size 24, 2 px at size 48.
        float boldExtra = rf.syntheticBold ? std::max(1.f, size / 24.f) : 0.f;
        for (char32_t cp : decodeUtf8(run.text)) {
            if (cp == U'\r') continue;
            if (cp == U'\t') cp = U' ';
            // A character the font lacks comes from the fallback font, at the same size, if it has it;
            // otherwise the font's own stand-in ("?") shows.
            if (fallback && fallback != rf.font && cp != 0xA0 && !rf.font->hasGlyph(cp) &&
                fallback->hasGlyph(cp)) {
                // The advance uses the fallback's own scale, since its native size may differ from
                // the run font's.
                const Glyph* g = fallback->glyph(cp);
                float fbScale = size / fallback->size();
                float adv = g->xAdvance * fbScale + boldExtra;
                items.push_back({cp, g, fallback.get(), fbScale, color, rf.syntheticBold, rf.syntheticItalic,
                                 false, adv, 0});
                continue;
            }
            // A null glyph still yields an item with zero advance; its font goes on counting
            // towards the line height.
            const Glyph* g = rf.font->glyph(cp);
            float adv = g ? g->xAdvance * scale + boldExtra : 0;
            items.push_back(
                {cp, g, rf.font.get(), scale, color, rf.syntheticBold, rf.syntheticItalic, false, adv, 0});
        }
    }
    // Each pair of neighbours is looked up once; breaking, measuring and placing all use it.
    for (size_t i = 1; i < items.size(); ++i) items[i].kernBefore = kern(items[i - 1], items[i]);
    return items;
}

// Splits items into lines: index ranges [begin, end) without the spaces at a wrap.
std::vector<std::pair<size_t, size_t>> breakLines(const std::vector<Item>& items, const TextFormat& format) {
    // Greedy: a line takes items until the next visible one would overflow. The result has at
    // least one range, even for no items.
    std::vector<std::pair<size_t, size_t>> lines;
    bool wrap = format.wordWrap && format.width > 0;
    size_t lineStart = 0;
    float x = 0;
    size_t lastSpace = SIZE_MAX;  // index of the space run's first space within the current line
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.lineBreak) {
            // The break item belongs to no range, so two breaks in a row give an empty line.
            lines.emplace_back(lineStart, i);
            lineStart = i + 1, x = 0, lastSpace = SIZE_MAX;
            continue;
        }
        // The first item of a line drops its kerning, because its neighbour stands on the line
        // before.
        float adv = it.advance + (i > lineStart ? it.kernBefore : 0);
        if (isSpace(it.cp)) {
            // Spaces may run past the width without causing a wrap. In a run of several, the first
            // index is kept so that the whole run can be dropped.
            if (lastSpace == SIZE_MAX || !isSpace(items[i - 1].cp)) lastSpace = i;
            x += adv;
            continue;
        }
        // The 0.01 absorbs float rounding when text exactly fills the box. Requiring i > lineStart
        // puts at least one item on each wrapped line; without it a glyph wider than the box would
        // loop forever.
        if (wrap && x + adv > format.width + 0.01f && i > lineStart) {
            if (lastSpace != SIZE_MAX && lastSpace > lineStart) {
                // Break at the last space: the spaces vanish, the word moves down.
                size_t wordStart = lastSpace;
                while (wordStart < i && isSpace(items[wordStart].cp)) ++wordStart;
                // For "ab  cd" overflowing at "d" (index 5), lastSpace is 2 and wordStart 4: the
                // line is [0, 2) and the next starts at "c".
                lines.emplace_back(lineStart, lastSpace);
                lineStart = wordStart;
                i = wordStart - 1;  // re-measure the moved word on the new line
            } else {
                lines.emplace_back(lineStart, i);
                lineStart = i;
                // Undoes the loop's ++i, so the same letter is measured again as the first of the
                // new line.
                --i;
            }
            x = 0, lastSpace = SIZE_MAX;
            continue;
        }
        x += adv;
    }
    // Text ending in a line break therefore gets an empty last line.
    lines.emplace_back(lineStart, items.size());
    return lines;
}

}  // namespace

ShapedText shapeText(const std::vector<TextRun>& runs, const TextFormat& format, const FontRegistry& fonts) {
    ShapedText out;
    out.items = itemsOf(runs, format, fonts, out.fontMissing);
    auto base = fonts.get(format.font);
    float baseScale = base ? (format.size > 0 ? format.size : base->size()) / base->size() : 1.f;
    // Without the format's font, an empty line takes the format's size as its height, or 0 when no
    // size is set.
    out.defaultLineHeight = base ? base->lineHeight() * baseScale : (format.size > 0 ? format.size : 0);
    out.defaultBase = base ? base->baseline() * baseScale : out.defaultLineHeight;
    return out;
}

TextLayoutResult layoutText(const std::vector<TextRun>& runs, const TextFormat& format,
                            const FontRegistry& fonts) {
    return layoutShaped(shapeText(runs, format, fonts), format);
}

TextLayoutResult layoutShaped(const ShapedText& shaped, const TextFormat& format) {
    TextLayoutResult out;
    out.fontMissing = shaped.fontMissing;
    const std::vector<Item>& items = shaped.items;
    const float defaultLineHeight = shaped.defaultLineHeight, defaultBase = shaped.defaultBase;
    // No items means no lines and zero height, although breakLines would return one empty range.
    if (items.empty()) return out;

    auto lines = breakLines(items, format);
    struct LineInfo {
        float width, height, base;
    };
    // Lines are measured before any glyph is placed: alignment without a set width needs the
    // widest line, and each glyph needs its line's common baseline.
    std::vector<LineInfo> infos;
    for (auto [b, e] : lines) {
        // Trailing spaces count for nothing (alignment and width).
        size_t end = e;
        while (end > b && isSpace(items[end - 1].cp)) --end;
        float w = 0, h = 0, bl = 0;
        for (size_t i = b; i < e; ++i) {
            const Item& it = items[i];
            if (it.lineBreak) continue;
            // Height and baseline include trailing spaces; only the width leaves them out.
            h = std::max(h, it.font->lineHeight() * it.scale);
            bl = std::max(bl, it.font->baseline() * it.scale);
            if (i < end) w += it.advance + (i > b ? it.kernBefore : 0);
        }
        if (h == 0) h = defaultLineHeight, bl = defaultBase;
        infos.push_back({w, h, bl});
        out.width = std::max(out.width, w);
    }
    float box = format.width > 0 ? format.width : out.width;
    float top = 0;
    out.glyphs.reserve(items.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        auto [b, e] = lines[li];
        const LineInfo& info = infos[li];
        float x = 0;
        // A 150 px line in a 200 px box starts at 25. An unwrapped line wider than the box starts
        // at a negative x.
        if (format.align == Align::Center) x = (box - info.width) / 2;
        if (format.align == Align::Right) x = box - info.width;
        for (size_t i = b; i < e; ++i) {
            const Item& it = items[i];
            if (it.lineBreak) continue;
            if (i > b) x += it.kernBefore;
            if (it.glyph && it.glyph->texture) {
                float s = it.scale;
                // Lowers smaller fonts onto the shared baseline: with a line base of 30, a font
                // whose scaled baseline is 20 moves down 10.
                float baselineShift = info.base - it.font->baseline() * s;
                out.glyphs.push_back({it.glyph->texture,
                                      {x + it.glyph->xOffset * s, top + baselineShift + it.glyph->yOffset * s,
                                       it.glyph->width * s, it.glyph->height * s},
                                      it.color,
                                      it.bold,
                                      it.italic});
            }
            x += it.advance;
        }
        out.lineWidths.push_back(info.width);
        top += info.height;
        // Spacing goes between lines, not after the last: three 20 px lines with spacing 5 are 70
        // high.
        if (li + 1 < lines.size()) top += format.lineSpacing;
    }
    out.height = top;
    return out;
}

float measureLine(const std::vector<TextRun>& runs, const TextFormat& format, const FontRegistry& fonts) {
    return measureShaped(shapeText(runs, format, fonts));
}

float measureShaped(const ShapedText& shaped) {
    const std::vector<Item>& items = shaped.items;
    // The default format has wrapping off, so only explicit breaks split the text and the widest
    // of those lines is returned.
    TextFormat oneLine;
    auto lines = breakLines(items, oneLine);
    float widest = 0;
    for (auto [b, e] : lines) {
        size_t end = e;
        while (end > b && isSpace(items[end - 1].cp)) --end;
        float w = 0;
        for (size_t i = b; i < end; ++i) w += items[i].advance + (i > b ? items[i].kernBefore : 0);
        widest = std::max(widest, w);
    }
    return widest;
}

}  // namespace engine::text
