// SDL2_image behind the ImageCodec functions. Every surface is converted to ABGR8888 (bytes R, G, B, A
// in memory on little-endian machines), which is the Image layout the display list expects.
#include "platform/image/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <mutex>

namespace platform::image {

namespace {

void initOnce() {
    static std::once_flag flag;
    std::call_once(flag, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

SDL_Surface* surfaceFrom(int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4,
                                              SDL_PIXELFORMAT_RGBA32);
}

}  // namespace

DecodedImage decode(const uint8_t* data, size_t size) {
    initOnce();
    DecodedImage out;
    if (!data || size == 0) {
        out.error = "empty file";
        return out;
    }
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
