// A renderer without a GPU. It records what the last frame would have drawn (texture name, stage
// box, alpha, tint, the drawing object's name, texts of text controls, filter layers) so that view
// tests and the headless app can check the screen, and it makes textures that only know their size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/Renderer.h"

namespace engine::display {

class NullTextureSource final : public TextureSource {
  public:
    NullTextureSource(int width, int height) : m_width(width), m_height(height) {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool restore() override { return true; }

  private:
    int m_width, m_height;
};

struct DrawRecord {
    std::string texture;  // the texture's name; empty for a solid quad
    std::string object;   // name of the display object that drew it
    Rect bounds;          // stage pixels (axis-aligned box of the quad)
    float alpha = 1;
    uint32_t tint = 0xFFFFFF;
    int layerDepth = 0;  // how many filter layers enclose it
    const class DisplayObject* source = nullptr;
};

struct TextRecord {
    std::string text;  // as the player reads it (markup removed)
    Rect bounds;
    float alpha = 1;
    uint32_t color = 0;
};

struct LayerRecord {
    Rect bounds;
    Filter::Kind kind;
    float value;  // brightness or blur strength
};

class NullRenderer : public Renderer {
  public:
    std::shared_ptr<TextureSource> createTexture(const Image& image) override {
        return std::make_shared<NullTextureSource>(image.width, image.height);
    }
    // A named texture of the given size, for tests.
    static std::shared_ptr<Texture> makeTexture(int width, int height, std::string name) {
        return Texture::whole(std::make_shared<NullTextureSource>(width, height), std::move(name));
    }

    void beginFrame(int width, int height, uint32_t clearColor) override;
    void drawQuad(const QuadCommand& quad) override;
    void pushClip(const Rect& stageRect) override { m_clipDepth++; }
    void popClip() override { m_clipDepth--; }
    void beginLayer(const Rect& stageRect, const Filter& filter) override;
    void endLayer(const Filter& filter) override;
    void annotateText(const std::string& text, const Rect& stageRect, float alpha, uint32_t color) override;
    void endFrame() override;

    // Recording can be switched off for long headless runs; frames are still counted.
    void setRecording(bool on) { m_recording = on; }

    int frameCount() const { return m_frames; }
    const std::vector<DrawRecord>& draws() const { return m_draws; }
    const std::vector<TextRecord>& texts() const { return m_texts; }
    const std::vector<LayerRecord>& layers() const { return m_layers; }
    // The draws of one texture, or of one object name.
    std::vector<DrawRecord> drawsOfTexture(const std::string& name) const;
    std::vector<DrawRecord> drawsOfObject(const std::string& name) const;
    const TextRecord* findText(const std::string& text) const;
    // Consecutive quads of one texture source count as one draw call, as on the GPU.
    int drawCallCount() const override { return m_drawCalls; }

  private:
    bool m_recording = true;
    int m_frames = 0;
    int m_clipDepth = 0;
    int m_drawCalls = 0;
    const void* m_lastSource = nullptr;
    bool m_haveLast = false;
    std::vector<DrawRecord> m_draws;
    std::vector<TextRecord> m_texts;
    std::vector<LayerRecord> m_layers;
    std::vector<Rect> m_openLayers;
};

}  // namespace engine::display
