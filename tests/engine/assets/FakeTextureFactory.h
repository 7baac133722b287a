// A texture factory without a GPU: it keeps the size of each upload and counts uploads, so tests can
// tell which pictures reached the "GPU" and how much memory they would take.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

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
        if (keepImages) images.push_back(image);
        bytes += static_cast<size_t>(image.width) * image.height * 4;
        auto source = std::make_shared<FakeTextureSource>(image.width, image.height);
        made.push_back(source);
        return source;
    }
    bool premultipliesAlpha() const override { return premultiplies; }
    bool packsGreyPixels() const override { return packsGrey; }
    // Records how many uploads were still alive each time the store asked for released ones to go.
    void freeReleased() override { liveAtFree.push_back(live()); }
    // Uploads still alive (not let go by everyone who held them).
    long live() const {
        return std::count_if(made.begin(), made.end(), [](const auto& w) { return !w.expired(); });
    }
    std::vector<std::weak_ptr<engine::display::TextureSource>> made;
    int uploads = 0;
    size_t bytes = 0;
    bool premultiplies = false;  // asks for premultiplied pixels, as the GL renderer does
    bool packsGrey = false;      // asks for grey pictures packed as luminance and alpha, as it does too
    bool keepImages = false;     // keeps a copy of every image handed over, in images
    std::vector<engine::display::Image> images;
    std::vector<long> liveAtFree;
};
