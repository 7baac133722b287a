// Picture decoding and encoding. PNG files, which are nearly all the game's pictures, are decoded by
// libpng straight into the RGBA8 buffer the caller keeps: one buffer and one pass over it, which
// matters at start-up when some sixty megabytes of pictures are decoded at once. Other formats go
// through SDL2_image, whose surfaces are converted to ABGR8888 (bytes R, G, B, A in memory on
// little-endian machines), the Image layout the display list expects.
#include "platform/image/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cstring>
#include <mutex>

namespace platform::image {

namespace {

// Larger sides than any texture can have; a header claiming more is treated as broken rather than
// allocating gigabytes.
constexpr png_uint_32 kMaxSide = 16384;

void initOnce() {
    static std::once_flag flag;
    std::call_once(flag, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

SDL_Surface* surfaceFrom(int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4,
                                              SDL_PIXELFORMAT_RGBA32);
}

bool isPng(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// Any PNG (palette, grey, 16-bit, interlaced, with transparency chunks or gamma) comes out as 8-bit
// sRGB RGBA, not premultiplied. Truncated or corrupt data gives libpng's message.
DecodedImage decodePng(const uint8_t* data, size_t size) {
    DecodedImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        out.error = image.message[0] ? image.message : "not a readable PNG";
        png_image_free(&image);
        return out;
    }
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        out.error = "picture of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " pixels is out of range";
        png_image_free(&image);
        return out;
    }
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        out.error = image.message[0] ? image.message : "not a readable PNG";
        out.rgba.clear();
        png_image_free(&image);
        return out;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    png_image_free(&image);
    return out;
}

}  // namespace

DecodedImage probePng(const uint8_t* data, size_t size) {
    DecodedImage out;
    if (!data || !isPng(data, size)) {
        out.error = "not a PNG";
        return out;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        out.error = image.message[0] ? image.message : "not a readable PNG";
    } else if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        out.error = "picture of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " pixels is out of range";
    } else {
        out.width = static_cast<int>(image.width);
        out.height = static_cast<int>(image.height);
    }
    png_image_free(&image);
    return out;
}

DecodedImage decode(const uint8_t* data, size_t size) {
    DecodedImage out;
    if (!data || size == 0) {
        out.error = "empty file";
        return out;
    }
    if (isPng(data, size)) return decodePng(data, size);
    initOnce();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        out.error = IMG_GetError();
        if (out.error.empty()) out.error = "not a picture";
        return out;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        out.error = SDL_GetError();
        return out;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.rgba.data() + static_cast<size_t>(y) * out.width * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(out.width) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error) {
    initOnce();
    SDL_Surface* s = surfaceFrom(width, height, rgba);
    if (!s) {
        if (error) *error = "bad pixel buffer";
        return false;
    }
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0 && error) *error = IMG_GetError();
    return rc == 0;
}

bool writeJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, int quality,
               std::string* error) {
    initOnce();
    SDL_Surface* s = surfaceFrom(width, height, rgba);
    if (!s) {
        if (error) *error = "bad pixel buffer";
        return false;
    }
    int rc = IMG_SaveJPG(s, path.c_str(), quality);
    SDL_FreeSurface(s);
    if (rc != 0 && error) *error = IMG_GetError();
    return rc == 0;
}

}  // namespace platform::image
