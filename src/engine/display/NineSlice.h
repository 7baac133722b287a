// An image stretched by nine-slice scaling: the corners keep their size, the edges stretch in one
// direction and the centre in both. The centre cell is a rectangle of the texture in its pixels
// ("15, 15, 15, 15" is x 15, y 15, width 15, height 15). Width and height set the drawn size.
#pragma once

#include <array>
#include <memory>

#include "engine/display/DisplayObject.h"

namespace engine::display {

class NineSlice : public DisplayObject {
  public:
    struct Slice {
        Rect dest;    // local pixels
        Rect source;  // texture pixels
    };

    NineSlice(std::shared_ptr<Texture> texture, Rect centre);

    void setSize(float width, float height);
    float width() const override { return m_width * std::abs(scaleX()); }
    float height() const override { return m_height * std::abs(scaleY()); }
    void setWidth(float w) override { setSize(w / std::max(1e-6f, std::abs(scaleX())), m_height); }
    void setHeight(float h) override { setSize(m_width, h / std::max(1e-6f, std::abs(scaleY()))); }
    Rect localBounds() const override { return {0, 0, m_width, m_height}; }
    bool drawsWithinBounds() const override { return true; }

    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    void setTexture(std::shared_ptr<Texture> texture, Rect centre);
    // The non-empty cells as drawn, row by row. When the size is smaller than the fixed borders,
    // the borders shrink in proportion and the centre vanishes.
    std::vector<Slice> slices() const;

  protected:
    void draw(const RenderState& state) const override;

  private:
    std::shared_ptr<Texture> m_texture;
    Rect m_centre;
    float m_width = 0, m_height = 0;
};

}  // namespace engine::display
