// The OpenGL ES 2.0 renderer of the display list. It draws quads in batches (consecutive quads of
// one texture source become one draw call), clips with the scissor, renders filtered subtrees into
// offscreen textures and composites them through a colour-matrix or a blur shader, captures frames
// for screenshots, and restores every texture from its kept pixels after the GL context was lost.
// It needs a current ES 2 context (the window makes it) for its whole life, and owns its GL objects.
// Textures made here share ownership with the display list and the asset store; the renderer keeps
// only weak references to restore them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Renderer.h"

namespace platform::gl {

class GlRenderer final : public engine::display::Renderer {
  public:
    // swapBuffers is called at the end of every frame (the window's swap); may be empty.
    explicit GlRenderer(std::function<void()> swapBuffers = {});
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    std::shared_ptr<engine::display::TextureSource> createTexture(
        const engine::display::Image& image) override;

    void beginFrame(int width, int height, uint32_t clearColor) override;
    void drawQuad(const engine::display::QuadCommand& quad) override;
    void pushClip(const engine::display::Rect& stageRect) override;
    void popClip() override;
    void beginLayer(const engine::display::Rect& stageRect) override;
    void endLayer(const engine::display::Filter& filter) override;
    void endFrame() override;
    int drawCallCount() const override { return m_lastDrawCalls; }

    // The next frame is read back (before the swap); takeCapture() hands it over, rows top to bottom.
    void requestCapture() { m_captureRequested = true; }
    bool hasCapture() const { return !m_capture.empty(); }
    engine::display::Image takeCapture();

    // The context was lost and a new one is current: GL objects are made again and every live texture
    // re-uploads its pixels. Returns how many textures could not be restored.
    int contextRestored();
    // Forgets every GL object as a lost context would (for tests of the restore path).
    void simulateContextLoss();
    // Off: textures drop their pixels after upload (less memory, no restore).
    void setKeepPixelsForRestore(bool on) { m_keepPixels = on; }

    // Waits until the GPU has finished the frame (benchmarks measure whole frames with it).
    static void finish();
    // "OpenGL ES 3.2 Mesa ..." for logs.
    static std::string versionString();

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
    std::function<void()> m_swap;
    bool m_captureRequested = false;
    bool m_keepPixels = true;
    engine::display::Image m_capture;
    int m_lastDrawCalls = 0;
};

// Writes RGBA pixels (rows top to bottom) as a PNG; false with a message in error on failure.
bool savePng(const engine::display::Image& image, const std::string& path, std::string* error = nullptr);

}  // namespace platform::gl
