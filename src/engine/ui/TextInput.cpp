/*
 * Shows one line of editable text with two labels and a caret quad. Typed text and backspace build
 * a new string and pass it to setText(), which cuts it to the maximum, stores it, calls refresh()
 * and emits changed. refresh() copies the strings into the labels and places everything; onFrame()
 * blinks the caret while focused. The focused state changes only in focusChanged(), while
 * setFocus() and clearFocus() merely ask the stage.
 */
#include "engine/ui/TextInput.h"

#include <cmath>

#include "engine/display/Stage.h"
#include "engine/text/Utf8.h"

namespace engine::ui {

TextInput::TextInput(float width, float height, text::TextFormat format) : m_width(width), m_height(height) {
    // Wrapping is turned off in each format the field takes, as the layout in refresh() counts on
    // a single line.
    format.wordWrap = false;
    m_promptLabel = addNew<Label>(std::string(), format);
    m_label = addNew<Label>(std::string(), format);
    m_promptLabel->setHtml(false);
    m_label->setHtml(false);
    m_promptLabel->setTouchable(false);
    m_label->setTouchable(false);
    m_caret = addNew<display::Quad>(2.f, height * 0.7f, format.color);
    m_caret->setTouchable(false);
    m_caret->setVisible(false);
    setClipRect(display::Rect{0, 0, width, height});
    m_touchConnection = touched().connect([this](display::TouchEvent& e) {
        if (e.phase == display::TouchPhase::Ended && m_editable &&
            display::rectContains(localBounds(), e.locationIn(*this)))
            setFocus();
    });
    m_frameConnection = enterFrame().connect([this](double ms) { onFrame(ms); });
    // Comes last, since it uses both labels and the caret.
    refresh();
}

void TextInput::setText(std::string t) {
    if (m_maxLength > 0) {
        // Cut by code points, because cutting bytes could split a UTF-8 sequence.
        auto cps = text::decodeUtf8(t);
        if (cps.size() > static_cast<size_t>(m_maxLength)) {
            cps.resize(static_cast<size_t>(m_maxLength));
            t = text::encodeUtf8(cps);
        }
    }
    // Compared after the cut, so typing into a full field emits no changed signal.
    if (t == m_text) return;
    m_text = std::move(t);
    refresh();
    m_changed.emit();
}

void TextInput::setPrompt(std::string prompt) {
    m_prompt = std::move(prompt);
    refresh();
}

void TextInput::setPromptFormat(text::TextFormat format) {
    format.wordWrap = false;
    format.align = m_label->format().align;
    m_promptLabel->setFormat(std::move(format));
    refresh();
}

void TextInput::setTextFormat(text::TextFormat format) {
    format.wordWrap = false;
    // The colour is read before the format is moved into the label.
    m_caret->setColor(format.color);
    m_label->setFormat(std::move(format));
    refresh();
}

void TextInput::setEditable(bool on) {
    m_editable = on;
    if (!on) clearFocus();
}

void TextInput::setSize(float width, float height) {
    m_width = width, m_height = height;
    setClipRect(display::Rect{0, 0, width, height});
    m_caret->setHeight(height * 0.7f);
    refresh();
}

void TextInput::setFocus() {
    if (stage()) stage()->setFocus(this);
}

void TextInput::clearFocus() {
    // Gives up only its own focus; another holder keeps it.
    if (stage() && stage()->focus() == this) stage()->setFocus(nullptr);
}

display::DisplayObject* TextInput::hitTest(display::Point local) {
    if (!visible() || !touchable()) return nullptr;
    // The field answers for its whole box without asking its children, so empty space beside the
    // text takes taps too.
    return display::rectContains(localBounds(), local) ? this : nullptr;
}

void TextInput::handleText(const std::string& utf8) {
    if (!m_editable) return;
    // Control characters are keys, not text.
    std::string clean;
    // Line breaks and tabs drop out here as well, which keeps pasted text on one line.
    for (char32_t cp : text::decodeUtf8(utf8))
        if (cp >= 0x20 && cp != 0x7F) text::appendUtf8(clean, cp);
    if (clean.empty()) return;
    std::string next = m_text + clean;
    if (m_maxLength > 0 && text::utf8Length(next) > static_cast<size_t>(m_maxLength)) {
        auto cps = text::decodeUtf8(next);
        cps.resize(static_cast<size_t>(m_maxLength));
        next = text::encodeUtf8(cps);
    }
    // Restarts the blink in its visible half, so the caret shows while the player types.
    m_blinkMs = 0;
    setText(std::move(next));
}

void TextInput::handleKey(display::Key key) {
    if (!m_editable) return;
    if (key == display::Key::Backspace && !m_text.empty()) {
        std::string next = m_text;
        text::popLastCodePoint(next);
        m_blinkMs = 0;
        setText(std::move(next));
    } else if (key == display::Key::Enter) {
        m_enter.emit();
    }
}

void TextInput::focusChanged(bool focused) {
    // Set before refresh(), which shows the caret by it, and before the signal, so handlers see
    // the new state.
    m_focused = focused;
    m_blinkMs = 0;
    refresh();
    m_focusSignal.emit(focused);
}

void TextInput::onFrame(double ms) {
    if (!m_focused) {
        // Forgets the clock, so time spent without focus is not added to the blink later.
        m_lastBlinkClock = -1;
        return;
    }
    auto* s = stage();
    int64_t clockNow = s ? s->now() : 0;
    // With a clock the blink follows it (frame times are capped after a sleep); without one, frames.
    if (clockNow > 0 && m_lastBlinkClock > 0)
        m_blinkMs += static_cast<double>(clockNow - m_lastBlinkClock);
    else
        m_blinkMs += ms;
    m_lastBlinkClock = clockNow;
    // Even periods show the caret, odd ones hide it: 600 ms falls in period 1 and is off, 1100 ms
    // in period 2 and is on.
    bool on = static_cast<int64_t>(m_blinkMs / kCaretBlinkMs) % 2 == 0;
    m_caret->setVisible(on);
    if (!s) return;
    // The caret needs a frame only when it turns on or off: with a clock the loop may sleep until
    // then instead of drawing at full rate while the field waits for the player.
    if (int64_t now = s->now(); now > 0) {
        // At 600 ms the caret is 70 ms into its period, so the next frame is wanted in 460 ms.
        // Rounding up keeps that frame from coming just before the toggle.
        double untilToggle = kCaretBlinkMs - std::fmod(m_blinkMs, kCaretBlinkMs);
        s->requestFrameAt(now + static_cast<int64_t>(std::ceil(untilToggle)));
    } else {
        s->requestFrame();
    }
}

void TextInput::refresh() {
    m_label->setText(m_text);
    m_promptLabel->setText(m_prompt);
    m_promptLabel->setVisible(m_text.empty());
    float textW = m_label->textWidth();
    float textH = m_label->textHeight() > 0 ? m_label->textHeight() : m_promptLabel->textHeight();
    float y = std::round((m_height - textH) / 2);
    // Keep the end of the text (and the caret) inside the field.
    float x = std::min(0.f, m_width - textW - 4.f);
    // Text that fits starts at 0. In a field 200 wide, text of 250 gets x = -54, so it ends at 196
    // and the caret stands at 197, still inside.
    m_label->setPosition(x, y);
    m_promptLabel->setPosition(0, std::round((m_height - m_promptLabel->textHeight()) / 2));
    m_caret->setPosition(std::min(x + textW + 1.f, m_width - 3.f),
                         std::round((m_height - m_caret->height()) / 2));
    m_caret->setVisible(m_focused);
}

}  // namespace engine::ui
