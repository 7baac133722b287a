/*
 * Setters only mark what is out of date; the work happens when a size, the visible text or a
 * drawing is asked for. There are two levels: shaping (text, fonts, colour) and layout (width,
 * alignment, spacing), and redoing the first forces the second. The const getters therefore update
 * cached members, and drawing uses the same cached layout as the size queries.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/display/Picture.h"

namespace engine::ui {

namespace {
// Read once in the constructor, so a change does not affect labels that already exist.
bool g_htmlByDefault = false;
constexpr float kItalicSlant = 0.2f;  // horizontal shift per pixel of height for synthetic italics
}  // namespace

void Label::setHtmlByDefault(bool on) {
    g_htmlByDefault = on;
}
bool Label::htmlByDefault() {
    return g_htmlByDefault;
}

Label::Label(std::string text, text::TextFormat format)
    : m_text(std::move(text)),
      m_html(g_htmlByDefault),
      m_format(std::move(format)),
      m_fonts(&text::FontRegistry::shared()) {}

// For changes that alter the glyphs or their colour; those that only move glyphs use
// invalidateLayout and can reuse a shape still held.
void Label::invalidate() {
    m_shapeDirty = true;
    invalidateLayout();
}

void Label::invalidateLayout() {
    m_dirty = true;
    geometryChanged();
}

void Label::setText(std::string t) {
    if (t == m_text) return;
    m_text = std::move(t);
    invalidate();
}

void Label::setHtml(bool on) {
    if (on == m_html) return;
    m_html = on;
    invalidate();
}

void Label::setFormat(text::TextFormat format) {
    m_format = std::move(format);
    invalidate();
}

void Label::setFont(std::string name) {
    m_format.font = std::move(name);
    invalidate();
}
void Label::setFontSize(float size) {
    m_format.size = size;
    invalidate();
}
void Label::setColor(uint32_t rgb) {
    // Colour is stored in each shaped item, so changing it needs a new shape. Bits above the low
    // 24 are dropped.
    m_format.color = rgb & 0xFFFFFF;
    invalidate();
}
void Label::setAlign(text::Align align) {
    m_format.align = align;
    invalidateLayout();
}
void Label::setLineSpacing(float pixels) {
    m_format.lineSpacing = pixels;
    invalidateLayout();
}
void Label::setWordWrap(bool on) {
    m_format.wordWrap = on;
    invalidateLayout();
}
void Label::setBoxWidth(float width) {
    m_format.width = std::max(0.f, width);
    invalidateLayout();
}
void Label::setFontRegistry(const text::FontRegistry* fonts) {
    // Only the pointer is kept, so a registry passed in must outlive its use by the label.
    m_fonts = fonts ? fonts : &text::FontRegistry::shared();
    invalidate();
}

std::vector<text::TextRun> Label::runs() const {
    return m_html ? text::parseHtml(m_text) : text::plainRuns(m_text);
}

// Runs before any cache is used. A new registry generation means the glyph and font pointers in
// m_shaped may no longer hold, so the shape is dropped and a layout forced, even if no setter was
// called.
void Label::refreshInputs() const {
    if (m_shapeDirty || m_fontGeneration != m_fonts->generation()) {
        m_shapeDirty = false;
        m_fontGeneration = m_fonts->generation();
        m_shapedHeld = false;
        m_dirty = true;
    }
}

// The reference is good until the next layout, which empties m_shaped.
const text::ShapedText& Label::shaped() const {
    refreshInputs();
    if (!m_shapedHeld) {
        auto parsed = runs();
        m_shaped = text::shapeText(parsed, m_format, *m_fonts);
        // Built from the same parse as the shape and kept apart from it, so it outlasts the
        // release of m_shaped in layout().
        m_visibleText.clear();
        for (const auto& r : parsed) m_visibleText += r.lineBreak ? std::string("\n") : r.text;
        m_shapedHeld = true;
    }
    return m_shaped;
}

const text::TextLayoutResult& Label::layout() const {
    refreshInputs();
    if (m_dirty) {
        m_layout = text::layoutShaped(shaped(), m_format);
        m_dirty = false;
        // The shaped text serves the measuring and wrapping before a layout (a bubble measures its
        // text on one line, then wraps it); once laid out it is let go, so a label holds its glyphs
        // once. A later change of width or alignment shapes again.
        m_shaped = {};
        m_shapedHeld = false;
    }
    return m_layout;
}

const std::string& Label::visibleText() const {
    // Called for its side effect: it brings m_visibleText up to date.
    layout();
    return m_visibleText;
}

float Label::textWidth() const {
    return layout().width;
}
float Label::textHeight() const {
    return layout().height;
}
int Label::lineCount() const {
    return static_cast<int>(layout().lineWidths.size());
}
float Label::measureOneLine() const {
    // Skips the layout, so the shape stays held and a following setBoxWidth wraps it without
    // shaping again.
    return text::measureShaped(shaped());
}

display::Rect Label::textBounds() const {
    const auto& l = layout();
    if (l.glyphs.empty()) return {};
    // Starts from the first glyph rather than from 0, so text set away from the origin does not
    // stretch the box back to it.
    float left = l.glyphs.front().rect.x, top = l.glyphs.front().rect.y;
    float right = left + l.glyphs.front().rect.width, bottom = top + l.glyphs.front().rect.height;
    for (const auto& g : l.glyphs) {
        left = std::min(left, g.rect.x);
        top = std::min(top, g.rect.y);
        right = std::max(right, g.rect.x + g.rect.width);
        bottom = std::max(bottom, g.rect.y + g.rect.height);
    }
    return {left, top, right - left, bottom - top};
}

display::Rect Label::localBounds() const {
    const auto& l = layout();
    // With a box width set, that is the width, whether the text is narrower or sticks out.
    return {0, 0, m_format.width > 0 ? m_format.width : l.width, l.height};
}

float Label::width() const {
    return localBounds().width * std::abs(scaleX());
}
float Label::height() const {
    return localBounds().height * std::abs(scaleY());
}
void Label::setWidth(float w) {
    // Changes the wrap box, not the scale: at scale 2 a width of 200 gives a box of 100, and
    // width() returns 200 again. A zero scale takes w as it is.
    setBoxWidth(scaleX() != 0 ? w / std::abs(scaleX()) : w);
}

void Label::draw(const display::RenderState& state) const {
    const auto& l = layout();
    if (l.glyphs.empty()) return;
    display::Rect box = display::transformRect(state.matrix, localBounds());
    state.renderer.annotateText(m_visibleText, box, state.alpha, m_format.color);
    // Glyphs start on whole device pixels: sampled between two pixels, a thin stroke (the bar of a
    // "7") would fade or vanish. Only where the text is not turned, so a rotation stays smooth.
    const auto& m = state.matrix;
    // Zero b and c mean no rotation or skew; a and d must not be zero because the snapping divides
    // by them.
    const bool upright = m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0;
    for (const auto& g : l.glyphs) {
        display::Rect r = g.rect;
        if (upright) {
            const float x = m.a * r.x + m.tx, y = m.d * r.y + m.ty;
            // The rounding step is taken in device pixels and divided back into local units: with
            // a = 2, tx = 0 and r.x = 5.2, x is 10.4, rounds to 10, and r.x becomes 5.0.
            r.x += (std::round(x) - x) / m.a;
            r.y += (std::round(y) - y) / m.d;
        }
        float slant = g.syntheticItalic ? kItalicSlant * r.height : 0;
        // Only the top corners get the slant, so the foot stays in place: a glyph 20 high leans 4
        // to the right.
        display::Point c[4] = {{r.x + slant, r.y},
                               {r.x + r.width + slant, r.y},
                               {r.x, r.y + r.height},
                               {r.x + r.width, r.y + r.height}};
        display::Rect full{0, 0, g.texture->width(), g.texture->height()};
        display::Rect uv = display::textureUv(*g.texture, full);
        drawCorners(state, c, g.texture.get(), uv, g.color);
        if (g.syntheticBold) {
            // The second copy thickens the strokes sideways, by 2 for a glyph 48 high and by at
            // least 1.
            float dx = std::max(1.f, r.height / 24.f);
            for (auto& p : c) p.x += dx;
            drawCorners(state, c, g.texture.get(), uv, g.color);
        }
    }
}

}  // namespace engine::ui
