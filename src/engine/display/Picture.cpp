/*
 * Shows a texture as a single quad. The texture's region, in source pixels, is turned into 0..1
 * coordinates, so a whole picture and an atlas part draw the same way.
 */
#include "engine/display/Picture.h"

namespace engine::display {

Rect textureUv(const Texture& texture, const Rect& r) {
    const auto& source = texture.source();
    float sw = source ? static_cast<float>(source->width()) : 0.f;
    float sh = source ? static_cast<float>(source->height()) : 0.f;
    // A missing or zero-sized source gives the full range, which also avoids dividing by zero.
    if (sw <= 0 || sh <= 0) return {0, 0, 1, 1};
    const Rect& region = texture.region();
    // A region at x 64 in a source 256 wide starts at 64 / 256 = 0.25.
    return {(region.x + r.x) / sw, (region.y + r.y) / sh, r.width / sw, r.height / sh};
}

void Picture::setTexture(std::shared_ptr<Texture> texture) {
    if (texture == m_texture) return;
    m_texture = std::move(texture);
    geometryChanged();
}

Rect Picture::localBounds() const {
    if (!m_texture) return {};
    return {0, 0, m_texture->width(), m_texture->height()};
}

void Picture::draw(const RenderState& state) const {
    if (!m_texture || m_texture->width() <= 0 || m_texture->height() <= 0) return;
    Rect all{0, 0, m_texture->width(), m_texture->height()};
    drawRect(state, all, m_texture.get(), textureUv(*m_texture, all), tint());
}

}  // namespace engine::display
