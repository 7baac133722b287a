// A texture factory without a GPU: it keeps the size of each upload and counts uploads, so tests can
// tell which pictures reached the "GPU" and how much memory they would take.
#pragma once

#include <memory>

#include "engine/display/Texture.h"

class FakeTextureSource : public engine::display::TextureSource {
public:
    FakeTextureSource(int w, int h) : m_w(w), m_h(h) {}
    int width() const override { return m_w; }
    int height() const override { return m_h; }

private:
    int m_w, m_h;
};

class FakeTextureFactory : public engine::display::TextureFactory {
public:
    std::shared_ptr<engine::display::TextureSource> createTexture(const engine::display::Image& image) override {
        ++uploads;
        bytes += static_cast<size_t>(image.width) * image.height * 4;
        return std::make_shared<FakeTextureSource>(image.width, image.height);
    }
    int uploads = 0;
    size_t bytes = 0;
};
