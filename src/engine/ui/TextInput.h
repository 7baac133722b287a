// A single-line text field: typed UTF-8 text (from the stage's keyboard input while focused), a
// prompt shown while empty, a blinking caret at the end of the text, backspace, an enter signal and
// a maximum length in characters. A tap focuses it; the window turns system text input on while a
// field has the focus. Text wider than the field scrolls so its end stays visible.
#pragma once

#include <string>

#include "engine/core/Signal.h"
#include "engine/display/Container.h"
#include "engine/display/Quad.h"
#include "engine/ui/Label.h"

namespace engine::ui {

class TextInput : public display::Container {
  public:
    static constexpr double kCaretBlinkMs = 530;

    TextInput(float width, float height, text::TextFormat format = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::string& prompt() const { return m_prompt; }
    void setPrompt(std::string prompt);
    // The prompt's font, size and colour (its alignment follows the text).
    void setPromptFormat(text::TextFormat format);
    void setTextFormat(text::TextFormat format);
    // 0 for no limit; counted in characters (code points), not bytes.
    void setMaxLength(int characters) { m_maxLength = std::max(0, characters); }
    int maxLength() const { return m_maxLength; }
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }

    void setSize(float width, float height);
    float width() const override { return m_width * std::abs(scaleX()); }
    float height() const override { return m_height * std::abs(scaleY()); }

    void setFocus();
    void clearFocus();
    bool hasFocus() const { return m_focused; }
    bool caretVisible() const { return m_focused && m_caret->visible(); }

    core::Signal<>& enter() { return m_enter; }
    core::Signal<>& changed() { return m_changed; }
    core::Signal<bool>& focusSignal() { return m_focusSignal; }

    display::Rect localBounds() const override { return {0, 0, m_width, m_height}; }
    display::DisplayObject* hitTest(display::Point local) override;

    void handleText(const std::string& utf8) override;
    void handleKey(display::Key key) override;
    void focusChanged(bool focused) override;

  private:
    void refresh();
    void onFrame(double ms);

    float m_width, m_height;
    std::string m_text, m_prompt;
    int m_maxLength = 0;
    bool m_editable = true;
    bool m_focused = false;
    double m_blinkMs = 0;
    int64_t m_lastBlinkClock = -1;  // clock time of the last blink step, -1 when not blinking
    Label* m_label;
    Label* m_promptLabel;
    display::Quad* m_caret;
    core::Signal<> m_enter, m_changed;
    core::Signal<bool> m_focusSignal;
    core::Connection m_touchConnection, m_frameConnection;
};

}  // namespace engine::ui
