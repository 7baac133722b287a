/*
 * Counts and records what it is told to draw without producing pixels. beginFrame empties the
 * records, the quad, layer and text calls fill them, and the lookups at the end search them, so a
 * frame's results stay readable after endFrame until the next beginFrame. Draw calls are counted
 * even when recording is off.
 */
#include "engine/display/NullRenderer.h"

#include <algorithm>

#include "engine/display/DisplayObject.h"

namespace engine::display {

void NullRenderer::beginFrame(int, int, uint32_t) {
    m_draws.clear();
    m_texts.clear();
    m_layers.clear();
    m_openLayers.clear();
    m_drawCalls = 0;
    m_haveLast = false;
}

void NullRenderer::drawQuad(const QuadCommand& q) {
    const void* src = q.texture ? static_cast<const void*>(q.texture->source().get()) : nullptr;
    // Consecutive quads with the same texture source count as one call, so sources A, A, B, A make
    // three. m_haveLast is needed because null is itself a possible source, that of an untextured
    // quad.
    if (!m_haveLast || src != m_lastSource) ++m_drawCalls;
    m_haveLast = true;
    m_lastSource = src;
    if (!m_recording) return;
    float minX = q.v[0].x, maxX = q.v[0].x, minY = q.v[0].y, maxY = q.v[0].y;
    for (auto& v : q.v) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    DrawRecord r;
    r.texture = q.texture ? q.texture->name() : std::string();
    r.object = q.source ? q.source->name() : std::string();
    r.bounds = {minX, minY, maxX - minX, maxY - minY};
    r.alpha = q.a;
    // Clamps, then rounds to nearest: red 1, green 0.5, blue 0 become 0xFF8000.
    auto byte = [](float f) { return static_cast<uint32_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    r.tint = (byte(q.r) << 16) | (byte(q.g) << 8) | byte(q.b);
    r.layerDepth = static_cast<int>(m_openLayers.size());
    r.source = q.source;
    m_draws.push_back(std::move(r));
}

void NullRenderer::beginLayer(const Rect& stageRect, const Filter&) {
    m_openLayers.push_back(stageRect);
    m_haveLast = false;
}

void NullRenderer::endLayer(const Filter& filter) {
    // Layers close innermost first, so the last opened rectangle belongs to this call; an
    // unmatched call gets an empty one. Nested layers are therefore recorded inner before outer.
    Rect bounds = m_openLayers.empty() ? Rect{} : m_openLayers.back();
    if (!m_openLayers.empty()) m_openLayers.pop_back();
    float value = filter.kind() == Filter::Kind::Blur
                      ? static_cast<const BlurFilter&>(filter).strength()
                      : static_cast<const ColorMatrixFilter&>(filter).brightness();
    ++m_drawCalls;  // the composite
    m_haveLast = false;
    if (m_recording) m_layers.push_back({bounds, filter.kind(), value});
}

void NullRenderer::annotateText(const std::string& text, const Rect& stageRect, float alpha, uint32_t color) {
    if (m_recording) m_texts.push_back({text, stageRect, alpha, color});
}

void NullRenderer::endFrame() {
    ++m_frames;
}

std::vector<DrawRecord> NullRenderer::drawsOfTexture(const std::string& name) const {
    std::vector<DrawRecord> out;
    std::copy_if(m_draws.begin(), m_draws.end(), std::back_inserter(out),
                 [&](const DrawRecord& r) { return r.texture == name; });
    return out;
}

std::vector<DrawRecord> NullRenderer::drawsOfObject(const std::string& name) const {
    std::vector<DrawRecord> out;
    std::copy_if(m_draws.begin(), m_draws.end(), std::back_inserter(out),
                 [&](const DrawRecord& r) { return r.object == name; });
    return out;
}

// Returns the first exact match. The pointer leads into m_texts, so the next beginFrame or
// recorded text can invalidate it.
const TextRecord* NullRenderer::findText(const std::string& text) const {
    for (auto& t : m_texts)
        if (t.text == text) return &t;
    return nullptr;
}

}  // namespace engine::display
