// Picture decoding: every PNG layout comes out as 8-bit RGBA, rows top to bottom, not premultiplied;
// broken files give an error instead of pixels; other formats still decode.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/ImageCodec.h"

namespace {

using platform::image::decode;

// A 3x2 picture whose pixels differ in every channel, so a swapped channel or row shows.
std::vector<uint8_t> samplePixels() {
    // The third pixel is blue at alpha 0 and the second is green at alpha 128. Premultiplying
    // would turn them into black and a half-strength green, so an exact comparison catches it.
    return {255, 0,   0,   255, 0,  255, 0,   128, 0,   0,  255, 0,  //
            10,  20,  30,  255, 40, 50,  60,  200, 70,  80, 90,  1};
}

// Encodes pixels given in `format` with libpng's own writer.
std::vector<uint8_t> encode(const std::vector<uint8_t>& pixels, png_uint_32 format, int width, int height,
                            const void* colormap = nullptr, int colormapEntries = 0) {
    // libpng's simplified API needs the struct zeroed, its opaque pointer included, and the
    // version set before any call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colormapEntries);
    png_alloc_size_t size = 0;
    // With a null buffer the call only reports the number of bytes needed. The first 0 keeps
    // 16-bit input at 16 bits, and the second, the row stride, means rows are packed without
    // padding. EXPECT is used because gtest's ASSERT macros cannot return from a function that
    // yields a value.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, colormap));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, colormap));
    // The second call stores the number of bytes it really wrote in size, so the vector ends
    // exactly where the PNG does.
    out.resize(size);
    return out;
}

// An Adam7-interlaced 8-bit RGB picture, which the simplified writer cannot make.
std::vector<uint8_t> encodeInterlacedRgb(const std::vector<uint8_t>& rgb, int width, int height) {
    struct Sink {
        std::vector<uint8_t> bytes;
    } sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback installed, libpng reports a failure by jumping back here. Both
    // structs are freed and an empty vector is returned, which the caller then passes to the
    // decoder as a file without bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the interlaced picture";
        return {};
    }
    // libpng hands over its output in pieces of varying length, and the callback appends them in
    // order to the sink found through the io pointer.
    png_set_write_fn(
        png, &sink,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* s = static_cast<Sink*>(png_get_io_ptr(p));
            s->bytes.insert(s->bytes.end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // For Adam7 this returns 7. It has to follow the IHDR call, which sets the interlace type, and
    // come before the first row.
    int passes = png_set_interlace_handling(png);
    // Each pass is given all the full rows again, and libpng picks the pixels belonging to that
    // pass. A row starts at y * width * 3, so row 1 of a picture 3 wide starts at byte 9.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return sink.bytes;
}

// Keeps the first three of every four bytes, so the 24-byte sample becomes 18. The length must be
// a multiple of 4.
std::vector<uint8_t> dropAlpha(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

// Gives the pixels expected from a file with no alpha channel: colours unchanged, every fourth
// byte 255.
std::vector<uint8_t> opaque(const std::vector<uint8_t>& rgba) {
    auto out = rgba;
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

// Sets IHDR's width and recomputes the chunk's CRC, so only the size is wrong.
void setHeaderWidth(std::vector<uint8_t>& png, uint32_t width) {
    // The signature takes 8 bytes and the length field 4, so the type starts at 12 and the 4-byte
    // width at 16.
    const size_t type = 12, data = 16;  // after the signature and IHDR's length
    // PNG integers are big-endian: 100000 is stored as 00 01 86 A0.
    for (int i = 0; i < 4; ++i) png[data + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    // A chunk's CRC covers its type and data but not its length: 4 + 13 bytes here. It is stored
    // right after the data, at offset 29.
    uLong crc = crc32(0, &png[type], 4 + 13);
    for (int i = 0; i < 4; ++i) png[data + 13 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

TEST(ImageCodec, EveryPngLayoutDecodesToStraightRgba) {
    const auto rgba = samplePixels();
    const std::vector<uint8_t> grey = {0, 60, 120, 180, 240, 255};
    std::vector<uint8_t> greyAsRgba;
    for (uint8_t g : grey) greyAsRgba.insert(greyAsRgba.end(), {g, g, g, 255});
    // Two colours in a palette, the second half transparent (a tRNS chunk).
    const std::vector<uint8_t> palette = {200, 10, 10, 255, 10, 10, 200, 128};
    const std::vector<uint8_t> indices = {0, 1, 1, 0, 0, 1};
    std::vector<uint8_t> paletteAsRgba;
    for (uint8_t i : indices) paletteAsRgba.insert(paletteAsRgba.end(), &palette[i * 4], &palette[i * 4 + 4]);
    // 16-bit channels: the extremes map to 0 and 255 whatever the gamma.
    std::vector<uint16_t> wide = {0, 65535, 0, 65535, 65535, 0, 0, 65535, 0, 0, 65535, 65535,
                                  65535, 65535, 65535, 65535, 0, 0, 0, 65535, 65535, 0, 65535, 65535};
    std::vector<uint8_t> wideBytes(wide.size() * 2);
    std::memcpy(wideBytes.data(), wide.data(), wideBytes.size());
    std::vector<uint8_t> wideAsRgba;
    // Alpha is 65535 in every pixel of wide, so the premultiplied form that libpng's linear
    // formats use leaves the colours as they are.
    for (uint16_t v : wide) wideAsRgba.push_back(v ? 255 : 0);

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"RGBA", encode(rgba, PNG_FORMAT_RGBA, 3, 2), rgba},
        {"RGB", encode(dropAlpha(rgba), PNG_FORMAT_RGB, 3, 2), opaque(rgba)},
        {"grey", encode(grey, PNG_FORMAT_GRAY, 3, 2), greyAsRgba},
        {"palette with transparency", encode(indices, PNG_FORMAT_RGBA_COLORMAP, 3, 2, palette.data(), 2),
         paletteAsRgba},
        {"16 bits a channel", encode(wideBytes, PNG_FORMAT_LINEAR_RGB_ALPHA, 3, 2), wideAsRgba},
        {"interlaced", encodeInterlacedRgb(dropAlpha(rgba), 3, 2), opaque(rgba)},
    };
    for (const auto& c : cases) {
        auto img = decode(c.file.data(), c.file.size());
        // ASSERT ends the test at the first layout that fails to decode, while the EXPECT checks
        // below let the remaining layouts run.
        ASSERT_TRUE(img.ok()) << c.name << ": " << img.error;
        EXPECT_EQ(img.width, 3) << c.name;
        EXPECT_EQ(img.height, 2) << c.name;
        EXPECT_EQ(img.rgba, c.expected) << c.name;
    }
}

TEST(ImageCodec, BrokenPngsGiveAnErrorAndNoPixels) {
    const auto good = encode(samplePixels(), PNG_FORMAT_RGBA, 3, 2);
    auto truncated = std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    auto corrupt = good;
    corrupt[corrupt.size() / 2] ^= 0xff;  // inside the pixel data: its CRC no longer matches
    auto huge = good;
    setHeaderWidth(huge, 100000);  // a header claiming a picture no texture could hold
    // The first 8 bytes are the PNG signature, so the data is recognisable as PNG but holds no
    // chunk at all.
    auto headerOnly = std::vector<uint8_t>(good.begin(), good.begin() + 8);

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {{"truncated", truncated}, {"corrupt", corrupt}, {"huge", huge}, {"signature only", headerOnly}};
    for (const auto& c : cases) {
        auto img = decode(c.file.data(), c.file.size());
        EXPECT_FALSE(img.ok()) << c.name;
        EXPECT_FALSE(img.error.empty()) << c.name;
        // Rows decoded before the fault was met must not be handed out as a partial picture.
        EXPECT_TRUE(img.rgba.empty()) << c.name;
    }
    EXPECT_FALSE(decode(nullptr, 0).ok());
}

TEST(ImageCodec, WrittenPngsAndJpegsReadBack) {
    // The process id keeps test runs going on at the same time from overwriting each other's
    // files.
    auto dir = std::filesystem::temp_directory_path() / ("velna-codec-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto rgba = samplePixels();
    ASSERT_TRUE(platform::image::writePng((dir / "a.png").string(), 3, 2, rgba));
    auto png = read(dir / "a.png");
    auto back = decode(png.data(), png.size());
    ASSERT_TRUE(back.ok()) << back.error;
    // PNG is lossless, so the match must be exact, even for the colour under the fully transparent
    // pixel.
    EXPECT_EQ(back.rgba, rgba);

    // A flat colour survives JPEG's loss closely; the alpha channel comes back opaque.
    std::vector<uint8_t> flat;
    for (int i = 0; i < 16 * 16; ++i) flat.insert(flat.end(), {40, 120, 200, 255});
    ASSERT_TRUE(platform::image::writeJpeg((dir / "a.jpg").string(), 16, 16, flat, 95));
    auto jpg = read(dir / "a.jpg");
    auto decoded = decode(jpg.data(), jpg.size());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The sizes must agree first, because the loop below indexes decoded.rgba by the length of
    // flat.
    ASSERT_EQ(decoded.rgba.size(), flat.size());
    // The tolerance covers alpha too, so a decoded alpha below 251 fails.
    for (size_t i = 0; i < flat.size(); ++i) EXPECT_NEAR(decoded.rgba[i], flat[i], 4) << i;
    std::filesystem::remove_all(dir);
}

}  // namespace
