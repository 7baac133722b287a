// Textures as the display list and the asset store share them. A Texture is a rectangle of a root
// texture (a whole picture, or a sub-texture of an atlas); the root owns the GPU object, made by the
// renderer's TextureFactory from decoded RGBA pixels. Keeping the pixels' source lets a lost GL context
// restore every texture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::display {

// Decoded pixels, RGBA8, rows top to bottom; not premultiplied unless marked so.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // The colours are multiplied by their alpha already (premultiplyAlpha), as a renderer that wants
    // them so would do when uploading.
    bool premultiplied = false;
    // The same pixels as luminance and alpha, two bytes each, for a picture whose red, green and blue
    // are equal in every pixel (packGreyPixels); empty when they are not, or when nobody looked.
    std::vector<uint8_t> luminanceAlpha;
    // packGreyPixels looked at these pixels: an empty luminanceAlpha then means they are not grey.
    bool greyLooked = false;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Whether every pixel's red, green and blue are equal (white glyphs on a clear ground, premultiplied
// or not: the font pages).
inline bool isGrey(const uint8_t* rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, rgba += 4)
        if (rgba[0] != rgba[1] || rgba[0] != rgba[2]) return false;
    return true;
}

// The pixels as luminance and alpha, two bytes each, when they are grey; empty when they are not.
inline std::vector<uint8_t> luminanceAlphaOf(const uint8_t* rgba, size_t pixels) {
    if (!isGrey(rgba, pixels)) return {};
    std::vector<uint8_t> out(pixels * 2);
    for (size_t i = 0; i < pixels; ++i) out[2 * i] = rgba[4 * i], out[2 * i + 1] = rgba[4 * i + 3];
    return out;
}

// Fills the image's luminanceAlpha when it is grey, so that a renderer that keeps such pictures at
// two bytes a pixel takes them so without looking at every pixel again (on the main thread, while it
// uploads), and marks the image looked at. Nothing for an image that is not grey or has fewer pixels
// than its size.
inline void packGreyPixels(Image& image) {
    image.luminanceAlpha.clear();
    image.greyLooked = false;
    if (image.empty()) return;
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.rgba.size() < pixels * 4) return;
    image.luminanceAlpha = luminanceAlphaOf(image.rgba.data(), pixels);
    image.greyLooked = true;
}

// Multiplies every pixel's colour by its alpha, rounded, and marks the image so; nothing for an
// image marked already. Opaque pixels are left as they are. A packed form of the pixels before is
// dropped (packGreyPixels again after this).
inline void premultiplyAlpha(Image& image) {
    if (image.premultiplied) return;
    image.luminanceAlpha.clear();
    image.greyLooked = false;
    auto& px = image.rgba;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        unsigned a = px[i + 3];
        if (a == 255) continue;  // most pixels of a picture are opaque: nothing to do
        px[i] = static_cast<uint8_t>((px[i] * a + 127) / 255);
        px[i + 1] = static_cast<uint8_t>((px[i + 1] * a + 127) / 255);
        px[i + 2] = static_cast<uint8_t>((px[i + 2] * a + 127) / 255);
    }
    image.premultiplied = true;
}

// The GPU side of a root texture. Renderers subclass it; the null renderer keeps only the size.
class TextureSource {
public:
    virtual ~TextureSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Backend handle (a GL texture name, or 0 without a GPU).
    virtual uint32_t handle() const { return 0; }
    // The renderer skipped a quad of this texture because the frame redraws only a changed area and
    // keeps the rest: the texture still shows, and counts as drawn without being made ready to draw.
    virtual void shownUndrawn() const {}
    // Re-uploads the pixels after the context was lost; false when the pixels are gone.
    virtual bool restore() { return false; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Texture {
public:
    Texture(std::shared_ptr<TextureSource> source, Rect region, std::string name = {})
        : m_source(std::move(source)), m_region(region), m_name(std::move(name)) {}

    // A texture covering all of its source.
    static std::shared_ptr<Texture> whole(std::shared_ptr<TextureSource> source, std::string name = {}) {
        Rect r{0, 0, static_cast<float>(source->width()), static_cast<float>(source->height())};
        return std::make_shared<Texture>(std::move(source), r, std::move(name));
    }
    // A sub-texture (atlas region) sharing this texture's source; region is in source pixels.
    std::shared_ptr<Texture> sub(Rect region, std::string name = {}) const {
        return std::make_shared<Texture>(m_source, region, std::move(name));
    }

    float width() const { return m_region.width; }
    float height() const { return m_region.height; }
    const Rect& region() const { return m_region; }
    const std::shared_ptr<TextureSource>& source() const { return m_source; }
    const std::string& name() const { return m_name; }

private:
    std::shared_ptr<TextureSource> m_source;
    Rect m_region;
    std::string m_name;
};

// Made by the renderer; called on the main thread only (GPU upload).
class TextureFactory {
public:
    virtual ~TextureFactory() = default;
    virtual std::shared_ptr<TextureSource> createTexture(const Image& image) = 0;
    // The same for pixels that the caller can give again (decoded from a file it still has), so the
    // renderer need not keep a copy to restore the texture after the GPU context was lost. Takes the
    // pixels over, so a renderer may convert them in place instead of copying.
    virtual std::shared_ptr<TextureSource> createReloadableTexture(Image image) { return createTexture(image); }
    // Whether the textures hold premultiplied alpha. Such a factory also takes images marked
    // premultiplied as they are, so a caller may premultiply them elsewhere (on a decoding thread).
    virtual bool premultipliesAlpha() const { return false; }
    // Whether the textures of grey pictures hold luminance and alpha. Such a factory takes an image's
    // luminanceAlpha (packGreyPixels) as those pixels, so a caller may pack them on a decoding thread.
    virtual bool packsGreyPixels() const { return false; }
    // Called between frames after textures were let go: a renderer whose driver keeps the memory of
    // deleted textures until it draws again (a software rasteriser holding the last frame's) gives
    // it back now.
    virtual void freeReleased() {}
};

}  // namespace engine::display
