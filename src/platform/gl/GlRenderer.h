// The OpenGL ES 2.0 renderer of the display list. It draws quads in batches (consecutive quads of
// one texture source become one draw call), clips with the scissor, renders filtered subtrees into
// offscreen textures and composites them through a colour-matrix or a blur shader, captures frames
// for screenshots, and restores every texture after the GL context was lost: from its kept pixels, or
// for textures whose pixels the asset store can decode again, from the store. When the window tells
// how old its back buffer is, a frame that changes only a small area (a caret blinking) redraws just
// that area over the last frame instead of every pixel, which matters under a software rasteriser.
// Where the back buffer's content is unknown after a swap (no buffer age, as under Xvfb), frames can
// be drawn into a retained frame instead: an offscreen texture of the window's size that keeps the
// last frame, where small changes are redrawn, and which is copied to the window whole.
// It needs a current ES 2 context (the window makes it) for its whole life, and owns its GL objects.
// Textures made here share ownership with the display list and the asset store; the renderer keeps
// only weak references to restore them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
    // Keeps no copy of the pixels unless setKeepPixelsForRestore(true): a lost context asks the
    // PixelSource given to contextRestored() for them.
    std::shared_ptr<engine::display::TextureSource> createReloadableTexture(
        engine::display::Image image) override;
    bool premultipliesAlpha() const override { return true; }
    // Grey pictures (the font pages) are kept as luminance and alpha.
    bool packsGreyPixels() const override { return true; }
    // Has the GL driver give back the memory of textures deleted since the last call (see
    // engine::display::TextureFactory). Between frames only, with the context current.
    void freeReleased() override;

    // How many frames old the window's back buffer is when a frame begins (EGL/GLX buffer age):
    // 1 when it still holds the last frame, 0 when unknown. Without it every frame draws every pixel.
    void setBufferAge(std::function<int()> bufferAge) { m_bufferAge = std::move(bufferAge); }

    // Where frames are drawn. Window: straight into the back buffer (partial frames only where the
    // buffer age allows). Retained: into the retained frame, then one copy to the back buffer; a
    // frame that changes a small area redraws only that area. RetainedWhenAgeUnknown: while the
    // back buffer's age is unknown (0), retained, or, where the window can show a box of its back
    // buffer (setAreaPresenter), into the back buffer, shown by copying from it: that leaves the
    // back buffer as it was, so it holds the last frame and small changes redraw only their area
    // there, without a retained frame and its copy. Whole frames are swapped as usual, but for one
    // that stands in for a partial frame (after a swap), which is shown by a copy as well. With a
    // known age, the window. When the retained frame cannot be made (no framebuffer objects of
    // that size), frames go to the window.
    enum class FrameTarget { Window, Retained, RetainedWhenAgeUnknown };
    void setFrameTarget(FrameTarget target) { m_frameTarget = target; }
    // Shows only a box of the back buffer in the window instead of swapping (window pixels, rows
    // from the bottom as GL counts them); false when the window cannot, and nothing was shown.
    // With it, a partial frame of the retained frame copies and shows just its box.
    using AreaPresenter = std::function<bool(int x, int y, int width, int height)>;
    void setAreaPresenter(AreaPresenter present) { m_presentArea = std::move(present); }
    // Frames so far that showed only their box.
    int areaPresentCount() const { return m_areaPresents; }
    // Whether the last frame was shown by copying from the back buffer, which keeps it (see
    // FrameTarget::RetainedWhenAgeUnknown).
    bool lastFrameCopied() const { return m_lastCopied; }
    // Whether the last frame was drawn into the retained frame.
    bool lastFrameRetained() const { return m_lastRetained; }
    // The retained frame's pixels as the last frame left them, rows top to bottom (opaque); empty
    // when there is none. For tests: it must equal what a whole redraw shows.
    engine::display::Image readRetainedFrame();

    void beginFrame(int width, int height, uint32_t clearColor) override;
    bool beginPartialFrame(int width, int height, uint32_t clearColor,
                           const engine::display::Rect& area) override;
    void drawQuad(const engine::display::QuadCommand& quad) override;
    void pushClip(const engine::display::Rect& stageRect) override;
    void popClip() override;
    void beginLayer(const engine::display::Rect& stageRect, const engine::display::Filter& filter) override;
    void endLayer(const engine::display::Filter& filter) override;
    void endFrame() override;
    int drawCallCount() const override { return m_lastDrawCalls; }
    // Frames so far that redrew only an area over the last frame.
    int partialFrameCount() const { return m_partialFrames; }

    // The next frame is read back (before the swap); takeCapture() hands it over, rows top to bottom.
    void requestCapture() { m_captureRequested = true; }
    bool hasCapture() const { return !m_capture.empty(); }
    engine::display::Image takeCapture();
    // The next frame is written to a PNG file (RGBA, opaque) as it is read back, a band of rows at a
    // time, with no buffer of the frame's size; takePngCapture() then says how it went: an empty text
    // when written, else why not. None before that frame was drawn.
    void requestPngCapture(std::string path) { m_pngPath = std::move(path); }
    std::optional<std::string> takePngCapture() { return std::exchange(m_pngResult, std::nullopt); }

    // Decodes a texture's pixels again (AssetManager::reloadPixels); none when it cannot.
    using PixelSource =
        std::function<std::optional<engine::display::Image>(const engine::display::TextureSource*)>;
    // The context was lost and a new one is current: GL objects are made again and every live texture
    // re-uploads its pixels, kept ones or those that reload gives. Returns how many textures could
    // not be restored.
    int contextRestored(const PixelSource& reload = {});
    // Forgets every GL object as a lost context would (for tests of the restore path).
    void simulateContextLoss();
    // On (the default): reloadable textures keep a copy of their pixels too. Off: they drop it after
    // the upload (less memory; a lost context reloads them). Textures from createTexture always keep
    // theirs, since nothing else could give them again.
    void setKeepPixelsForRestore(bool on) { m_keepPixels = on; }
    // Textures that hold a copy of their pixels now (for tests and memory checks).
    int texturesKeepingPixels() const;
    // Bytes of the offscreen layers the renderer keeps for filters (four per pixel).
    size_t layerBytes() const;

    // Waits until the GPU has finished the frame (benchmarks measure whole frames with it).
    static void finish();
    // "OpenGL ES 3.2 Mesa ..." for logs.
    static std::string versionString();

  private:
    void startFrame(int width, int height, uint32_t clearColor);
    // Whether this frame goes to the retained frame (made or resized here when needed).
    bool retainThisFrame(int width, int height, int age);
    int backBufferAge() const { return m_bufferAge ? m_bufferAge() : 0; }
    // Whether frames with a back buffer of this age are shown by copying from it.
    bool showsByCopy(int age) const {
        return m_frameTarget == FrameTarget::RetainedWhenAgeUnknown && age < 1 && m_presentArea &&
               !m_copyUnavailable;
    }
    // Under showsByCopy: no retained frame (given back when there is one).
    void dropRetained();

    struct Impl;
    std::unique_ptr<Impl> m;
    std::function<void()> m_swap;
    std::function<int()> m_bufferAge;
    FrameTarget m_frameTarget = FrameTarget::Window;
    bool m_lastRetained = false;
    AreaPresenter m_presentArea;
    int m_areaPresents = 0;
    // Shown by copies since the last swap: the back buffer holds the last frame.
    bool m_backKept = false;
    bool m_copyWhole = false;    // the next whole frame stands in for a partial one
    bool m_presentCopy = false;  // this frame is shown by a copy
    bool m_lastCopied = false;
    bool m_copyUnavailable = false;  // the window could not show a box once: swaps from then on
    bool m_captureRequested = false;
    bool m_keepPixels = true;
    engine::display::Image m_capture;
    std::string m_pngPath;
    std::optional<std::string> m_pngResult;
    int m_lastDrawCalls = 0;
    int m_partialFrames = 0;
};

// Writes RGBA pixels (rows top to bottom) as a PNG; false with a message in error on failure.
bool savePng(const engine::display::Image& image, const std::string& path, std::string* error = nullptr);

}  // namespace platform::gl
