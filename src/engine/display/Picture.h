// Picture: the display object that shows a texture (a whole picture or an atlas sub-texture) at its
// natural size; width and height scale it. (Image, in Texture.h, is the decoded pixel buffer.) The
// picture shares ownership of its texture with the asset store.
#pragma once

#include <memory>

#include "engine/display/DisplayObject.h"

namespace engine::display {

class Picture : public DisplayObject {
  public:
    explicit Picture(std::shared_ptr<Texture> texture = nullptr) : m_texture(std::move(texture)) {}

    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    // Keeps the current scale; call setWidth/setHeight afterwards to fit a new size.
    void setTexture(std::shared_ptr<Texture> texture);

    Rect localBounds() const override;
    bool drawsWithinBounds() const override { return true; }

  protected:
    void draw(const RenderState& state) const override;

  private:
    std::shared_ptr<Texture> m_texture;
};

// The part of a texture's source that a region covers, in 0..1 units.
Rect textureUv(const Texture& texture, const Rect& regionInTexture);

}  // namespace engine::display
