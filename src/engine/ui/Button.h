// A button with picture skins for up, down and disabled, an optional centred label, and a triggered
// signal that fires when a touch that began on the button ends on it. Without a skin it is an
// invisible touch area of its size. A touch that a scroller takes over (cancelled) never triggers.
#pragma once

#include <memory>

#include "engine/core/Signal.h"
#include "engine/display/Container.h"
#include "engine/display/Picture.h"
#include "engine/ui/Label.h"

namespace engine::ui {

class Button : public display::Container {
  public:
    enum class State { Up, Down, Disabled };
    // Without a down skin the up skin is darkened while pressed.
    static constexpr uint32_t kPressedTint = 0xC8C8C8;

    explicit Button(std::shared_ptr<display::Texture> up = nullptr,
                    std::shared_ptr<display::Texture> down = nullptr,
                    std::shared_ptr<display::Texture> disabled = nullptr);

    void setSkins(std::shared_ptr<display::Texture> up, std::shared_ptr<display::Texture> down = nullptr,
                  std::shared_ptr<display::Texture> disabled = nullptr);
    // The button's own size (skins stretch to it, the label centres in it).
    void setSize(float width, float height);
    float width() const override { return m_width * std::abs(scaleX()); }
    float height() const override { return m_height * std::abs(scaleY()); }
    void setWidth(float w) override { setSize(w / std::max(1e-6f, std::abs(scaleX())), m_height); }
    void setHeight(float h) override { setSize(m_width, h / std::max(1e-6f, std::abs(scaleY()))); }

    // Creates or changes the label shown over the skin.
    Label& setLabel(std::string text, text::TextFormat format = {});
    Label* label() const { return m_label; }

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    State state() const { return m_state; }

    core::Signal<>& triggered() { return m_triggered; }

    display::Rect localBounds() const override { return {0, 0, m_width, m_height}; }
    // Its own box, as the hit test sees it, also when it has no skin to take the size from.
    display::Rect boundsIn(const display::DisplayObject* targetSpace) const override { return DisplayObject::boundsIn(targetSpace); }
    display::DisplayObject* hitTest(display::Point local) override;

  protected:
    virtual void onTriggered() { m_triggered.emit(); }
    void updateSkin();

  private:
    void onTouch(display::TouchEvent& e);

    std::shared_ptr<display::Texture> m_up, m_down, m_disabled;
    display::Picture* m_skin = nullptr;
    Label* m_label = nullptr;
    float m_width = 0, m_height = 0;
    bool m_enabled = true;
    State m_state = State::Up;
    int m_touchId = -1;
    core::Signal<> m_triggered;
    core::Connection m_touchConnection;
};

// A button that flips its selected state on every trigger (when toggling is on) and shows the
// selected skins while selected.
class ToggleButton : public Button {
  public:
    ToggleButton(std::shared_ptr<display::Texture> up, std::shared_ptr<display::Texture> selectedUp,
                 std::shared_ptr<display::Texture> down = nullptr,
                 std::shared_ptr<display::Texture> selectedDown = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool on);
    // Off: the button only triggers and the owner decides the selection.
    void setToggleOnTrigger(bool on) { m_toggle = on; }
    core::Signal<bool>& changed() { return m_changed; }

  protected:
    void onTriggered() override;

  private:
    void applySkins();
    std::shared_ptr<display::Texture> m_upTex, m_selUpTex, m_downTex, m_selDownTex;
    bool m_selected = false;
    bool m_toggle = true;
    core::Signal<bool> m_changed;
};

}  // namespace engine::ui
