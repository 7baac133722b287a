/*
 * Cuts a texture into up to nine cells and draws each as its own quad at the object's current
 * size. The two axes are split independently, and a cell pairs one horizontal span with one
 * vertical span, in texture pixels and in local pixels. Nothing is cached: each draw works out the
 * cells afresh from the texture, centre and size.
 */
#include "engine/display/NineSlice.h"

#include <algorithm>

#include "engine/display/Picture.h"

namespace engine::display {

namespace {
// Splits one axis into three spans: fixed start, stretched middle, fixed end.
struct Axis {
    float src[4];
    float dst[4];
};

// Both fixed spans are clamped so that together they fit in the texture. With texture size 45 and
// centre 15, 15, a drawn size of 100 gives dst 0, 15, 85, 100; a drawn size of 20 scales the 30
// fixed pixels by 2/3 and gives 0, 10, 10, 20.
Axis splitAxis(float textureSize, float centreStart, float centreSize, float drawnSize) {
    float start = std::clamp(centreStart, 0.f, textureSize);
    float end = std::clamp(textureSize - (centreStart + centreSize), 0.f, textureSize - start);
    Axis a{{0, start, textureSize - end, textureSize}, {}};
    float fixed = start + end;
    if (drawnSize >= fixed) {
        a.dst[0] = 0, a.dst[1] = start, a.dst[2] = drawnSize - end, a.dst[3] = drawnSize;
    } else {
        float k = fixed > 0 ? drawnSize / fixed : 0;
        a.dst[0] = 0, a.dst[1] = start * k, a.dst[2] = start * k, a.dst[3] = drawnSize;
    }
    return a;
}
}  // namespace

NineSlice::NineSlice(std::shared_ptr<Texture> texture, Rect centre)
    : m_texture(std::move(texture)), m_centre(centre) {
    if (m_texture) m_width = m_texture->width(), m_height = m_texture->height();
}

void NineSlice::setSize(float width, float height) {
    width = std::max(0.f, width), height = std::max(0.f, height);
    if (width == m_width && height == m_height) return;
    m_width = width, m_height = height;
    geometryChanged();
}

// The drawn size is kept even when the new texture has other dimensions.
void NineSlice::setTexture(std::shared_ptr<Texture> texture, Rect centre) {
    m_texture = std::move(texture);
    m_centre = centre;
    markChanged();
}

std::vector<NineSlice::Slice> NineSlice::slices() const {
    std::vector<Slice> out;
    if (!m_texture) return out;
    Axis h = splitAxis(m_texture->width(), m_centre.x, m_centre.width, m_width);
    Axis v = splitAxis(m_texture->height(), m_centre.y, m_centre.height, m_height);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect dest{h.dst[col], v.dst[row], h.dst[col + 1] - h.dst[col], v.dst[row + 1] - v.dst[row]};
            Rect src{h.src[col], v.src[row], h.src[col + 1] - h.src[col], v.src[row + 1] - v.src[row]};
            if (dest.width <= 0 || dest.height <= 0 || src.width <= 0 || src.height <= 0) continue;
            out.push_back({dest, src});
        }
    }
    return out;
}

void NineSlice::draw(const RenderState& state) const {
    for (const Slice& s : slices())
        drawRect(state, s.dest, m_texture.get(), textureUv(*m_texture, s.source), tint());
}

}  // namespace engine::display
