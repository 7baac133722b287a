// Decodes pictures (PNG through libpng; JPEG and GIF over SDL2_image) from memory into RGBA8 pixels and
// writes PNG and JPEG files. Safe to call from worker threads: it touches no video or GPU state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::image {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, not premultiplied
    std::string error;          // set when decoding failed
    bool ok() const { return error.empty() && width > 0 && height > 0; }
};

// Decodes a whole picture file held in memory. A truncated or corrupt file gives an error, not a throw.
DecodedImage decode(const uint8_t* data, size_t size);

// The size of a PNG from its header, without decoding the pixels; an error for anything else (other
// formats are decoded to learn their size) and for a header that libpng refuses.
DecodedImage probePng(const uint8_t* data, size_t size);

// Writes RGBA8 pixels as a PNG file (no time stamp, so the same pixels give the same bytes).
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error = nullptr);

// Writes the pixels as a baseline JPEG of the given quality (alpha is dropped).
bool writeJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, int quality,
               std::string* error = nullptr);

}  // namespace platform::image
