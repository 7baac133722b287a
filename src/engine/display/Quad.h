// A solid rectangle of one colour (the tint). Its width and height are its own size, not a scale.
#pragma once

#include "engine/display/DisplayObject.h"

namespace engine::display {

class Quad : public DisplayObject {
  public:
    Quad(float width, float height, uint32_t rgb = 0xFFFFFF) : m_width(width), m_height(height) {
        setTint(rgb);
    }

    uint32_t color() const { return tint(); }
    void setColor(uint32_t rgb) { setTint(rgb); }

    float width() const override { return m_width * std::abs(scaleX()); }
    float height() const override { return m_height * std::abs(scaleY()); }
    void setWidth(float w) override { setField(m_width, scaleX() != 0 ? w / std::abs(scaleX()) : w); }
    void setHeight(float h) override { setField(m_height, scaleY() != 0 ? h / std::abs(scaleY()) : h); }
    Rect localBounds() const override { return {0, 0, m_width, m_height}; }
    bool drawsWithinBounds() const override { return true; }

  protected:
    void draw(const RenderState& state) const override {
        drawRect(state, localBounds(), nullptr, {0, 0, 1, 1}, tint());
    }

  private:
    float m_width, m_height;
};

}  // namespace engine::display
