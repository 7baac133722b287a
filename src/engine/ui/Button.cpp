/*
 * Follows one touch at a time through its phases and turns it into a state; updateSkin then maps
 * state, size and textures to the picture and label. Whatever changes one of these must call
 * updateSkin afterwards. The toggle variant swaps the base class's skins and hooks into
 * onTriggered.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

Button::Button(std::shared_ptr<display::Texture> up, std::shared_ptr<display::Texture> down,
               std::shared_ptr<display::Texture> disabled) {
    // Must exist before setSkins, whose updateSkin uses it without a null check.
    m_skin = addNew<display::Picture>();
    m_skin->setTouchable(false);
    setSkins(std::move(up), std::move(down), std::move(disabled));
    if (m_up) setSize(m_up->width(), m_up->height());
    m_touchConnection = touched().connect([this](display::TouchEvent& e) { onTouch(e); });
}

void Button::setSkins(std::shared_ptr<display::Texture> up, std::shared_ptr<display::Texture> down,
                      std::shared_ptr<display::Texture> disabled) {
    m_up = std::move(up), m_down = std::move(down), m_disabled = std::move(disabled);
    // The up skin sets the size only while both sides are 0; later skins stretch to the size
    // already there.
    if (m_width == 0 && m_height == 0 && m_up) m_width = m_up->width(), m_height = m_up->height();
    updateSkin();
}

void Button::setSize(float width, float height) {
    m_width = std::max(0.f, width), m_height = std::max(0.f, height);
    updateSkin();
    geometryChanged();
}

Label& Button::setLabel(std::string text, text::TextFormat format) {
    if (!m_label) {
        m_label = addNew<Label>();
        m_label->setTouchable(false);
    }
    format.width = m_width;
    // Left is the format's default, so it is read as "not chosen" and centred; Right is kept.
    if (format.align == text::Align::Left) format.align = text::Align::Center;
    m_label->setFormat(std::move(format));
    m_label->setText(std::move(text));
    updateSkin();
    return *m_label;
}

void Button::setEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    m_state = on ? State::Up : State::Disabled;
    // Forgets a held touch, so its release cannot trigger the button even if it is enabled again
    // by then.
    m_touchId = -1;
    updateSkin();
}

void Button::updateSkin() {
    std::shared_ptr<display::Texture> tex = m_up;
    uint32_t tint = 0xFFFFFF;
    if (m_state == State::Down) {
        if (m_down)
            tex = m_down;
        else
            tint = kPressedTint;
    } else if (m_state == State::Disabled && m_disabled) {
        tex = m_disabled;
    }
    m_skin->setTexture(tex);
    m_skin->setTint(tint);
    // Avoids dividing by zero. A 50 px texture on a 200 px button gets scale 4.
    if (tex && tex->width() > 0 && tex->height() > 0) {
        m_skin->setScaleX(m_width / tex->width());
        m_skin->setScaleY(m_height / tex->height());
    }
    if (m_label) {
        // The width goes first, since wrapping decides the text height used for centring.
        m_label->setBoxWidth(m_width);
        m_label->setY(std::round((m_height - m_label->textHeight()) / 2));
    }
}

display::DisplayObject* Button::hitTest(display::Point local) {
    if (!visible() || !touchable()) return nullptr;
    // Answers for the whole box without asking the children. A disabled button is still hit;
    // onTouch then ignores the touch.
    return display::rectContains(localBounds(), local) ? this : nullptr;
}

void Button::onTouch(display::TouchEvent& e) {
    if (!m_enabled) return;
    bool inside = display::rectContains(localBounds(), e.locationIn(*this));
    switch (e.phase) {
        case display::TouchPhase::Began:
            // -1 means no touch is held; a second finger is ignored until the first is done.
            if (m_touchId >= 0) return;
            m_touchId = e.id;
            m_state = State::Down;
            break;
        case display::TouchPhase::Moved:
            if (e.id != m_touchId) return;
            // The touch stays tracked outside, so sliding back in presses the button again.
            m_state = inside ? State::Down : State::Up;
            break;
        case display::TouchPhase::Ended: {
            if (e.id != m_touchId) return;
            m_touchId = -1;
            m_state = State::Up;
            // State and skin are settled before the handlers run, and nothing follows them, so a
            // handler that disables the button is not overwritten.
            updateSkin();
            if (inside) onTriggered();
            return;
        }
        case display::TouchPhase::Cancelled:
            if (e.id != m_touchId) return;
            m_touchId = -1;
            m_state = State::Up;
            break;
    }
    updateSkin();
}

// The base class is initialised first and gets copies; only then are the parameters moved into the
// members.
ToggleButton::ToggleButton(std::shared_ptr<display::Texture> up, std::shared_ptr<display::Texture> selectedUp,
                           std::shared_ptr<display::Texture> down,
                           std::shared_ptr<display::Texture> selectedDown)
    : Button(up, down),
      m_upTex(std::move(up)),
      m_selUpTex(std::move(selectedUp)),
      m_downTex(std::move(down)),
      m_selDownTex(std::move(selectedDown)) {}

void ToggleButton::setSelected(bool on) {
    if (on == m_selected) return;
    m_selected = on;
    // Skins change before the signal, so listeners see the new look.
    applySkins();
    m_changed.emit(on);
}

void ToggleButton::applySkins() {
    if (m_selected)
        setSkins(m_selUpTex ? m_selUpTex : m_upTex, m_selDownTex ? m_selDownTex : m_downTex);
    else
        setSkins(m_upTex, m_downTex);
}

void ToggleButton::onTriggered() {
    // Flips first, so listeners of the triggered signal already read the new selection.
    if (m_toggle) setSelected(!m_selected);
    Button::onTriggered();
}

}  // namespace engine::ui
