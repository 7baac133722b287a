// What the display list asks of a renderer: textured or solid quads in stage pixels, clipping, and
// offscreen layers for filters. The display list walks itself and calls these in painter's order; the
// renderer owns its GPU objects and makes textures (TextureFactory). Implementations: NullRenderer
// (records, for tests and the headless app) and the OpenGL ES 2 renderer of the platform layer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/display/Filter.h"
#include "engine/display/Texture.h"

namespace engine::display {

class DisplayObject;

struct Vertex {
    float x, y;  // stage pixels
    float u, v;  // 0..1 within the texture source
};

// One quad: corners top-left, top-right, bottom-left, bottom-right. Colour is not premultiplied; its
// alpha carries the object's accumulated alpha.
struct QuadCommand {
    const Texture* texture = nullptr;  // null draws a solid colour
    Vertex v[4];
    float r = 1, g = 1, b = 1, a = 1;
    const DisplayObject* source = nullptr;  // the object that drew it (for recording)
};

class Renderer : public TextureFactory {
  public:
    ~Renderer() override = default;

    virtual void beginFrame(int width, int height, uint32_t clearColor) = 0;
    // Begins a frame that draws only inside area (stage pixels) over what the target still shows
    // from the frame before; the whole tree is walked as usual and everything outside area is left
    // as it was. Returns false when the renderer cannot keep the rest of the last frame (the caller
    // then draws a whole frame with beginFrame).
    virtual bool beginPartialFrame(int width, int height, uint32_t clearColor, const Rect& area) { return false; }
    virtual void drawQuad(const QuadCommand& quad) = 0;
    // Clips later quads to an axis-aligned stage rectangle (intersected with the current clip).
    virtual void pushClip(const Rect& stageRect) = 0;
    virtual void popClip() = 0;
    // Redirects later quads into an offscreen layer covering stageRect, until endLayer composites the
    // layer through the filter (the same one given here). A renderer may leave out of the layer what
    // the frame cannot show where the filter's result does not change by it.
    virtual void beginLayer(const Rect& stageRect, const Filter& filter) = 0;
    virtual void endLayer(const Filter& filter) = 0;
    // A text control says what it shows before it draws its glyphs; recorders keep it, GPUs ignore it.
    virtual void annotateText(const std::string& text, const Rect& stageRect, float alpha, uint32_t color) {}
    virtual void endFrame() = 0;

    // Number of GPU draw calls in the last frame (0 without a GPU).
    virtual int drawCallCount() const { return 0; }
};

}  // namespace engine::display
