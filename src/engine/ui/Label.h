// A text control: bitmap-font text with size, colour, alignment, line spacing and word wrap, plain or
// in the HTML subset of engine/text (HTML is the default when the app says so at start). The label
// lays out lazily and again when its font is registered later. Its width is the box width when one
// is set (text aligns and wraps in it), else the width of its text.
#pragma once

#include <string>

#include "engine/display/DisplayObject.h"
#include "engine/text/TextLayout.h"

namespace engine::ui {

class Label : public display::DisplayObject {
  public:
    explicit Label(std::string text = {}, text::TextFormat format = {});

    // Whether new labels read their text as HTML; the app sets this once before building views.
    static void setHtmlByDefault(bool on);
    static bool htmlByDefault();

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    bool isHtml() const { return m_html; }
    void setHtml(bool on);

    const text::TextFormat& format() const { return m_format; }
    void setFormat(text::TextFormat format);
    void setFont(std::string name);
    void setFontSize(float size);
    void setColor(uint32_t rgb);
    void setAlign(text::Align align);
    void setLineSpacing(float pixels);
    void setWordWrap(bool on);
    // The box the text wraps and aligns in; 0 for none (the label is as wide as its text).
    void setBoxWidth(float width);
    float boxWidth() const { return m_format.width; }
    void setFontRegistry(const text::FontRegistry* fonts);

    // Size of the laid-out text (widest line, all lines) in local pixels.
    float textWidth() const;
    float textHeight() const;
    // Width of the text on one line, whatever the wrapping (message bubbles size themselves by it).
    float measureOneLine() const;
    int lineCount() const;
    // The box around the drawn glyphs in local pixels (empty when nothing is drawn).
    display::Rect textBounds() const;
    // The runs the text parses to (HTML or plain).
    std::vector<text::TextRun> runs() const;
    // The text as the player reads it: markup removed, entities decoded, line breaks as "\n".
    const std::string& visibleText() const;

    float width() const override;
    float height() const override;
    // Setting the width sets the box width; the height cannot be set (it follows the text).
    void setWidth(float w) override;
    void setHeight(float h) override {}
    display::Rect localBounds() const override;

  protected:
    void draw(const display::RenderState& state) const override;

  private:
    // The text, its font, size or colour changed: shaped and laid out again.
    void invalidate();
    // Only the wrap width, the alignment or the line spacing changed: laid out again from the
    // shaped text.
    void invalidateLayout();
    void refreshInputs() const;
    const text::ShapedText& shaped() const;
    const text::TextLayoutResult& layout() const;

    std::string m_text;
    bool m_html;
    text::TextFormat m_format;
    const text::FontRegistry* m_fonts;
    mutable text::ShapedText m_shaped;
    mutable text::TextLayoutResult m_layout;
    mutable std::string m_visibleText;
    mutable bool m_shapeDirty = true;
    mutable bool m_shapedHeld = false;
    mutable bool m_dirty = true;
    mutable uint64_t m_fontGeneration = 0;
};

}  // namespace engine::ui
