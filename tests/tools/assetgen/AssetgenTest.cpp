// The generator's own pieces: the atlas packer places pictures without overlap, inside the page and
// independently of the input order; the charset reader decodes UTF-8 and drops what is no character.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "AtlasPacker.h"
#include "FontBaker.h"

using assetgen::PackItem;

namespace {

// Reduces the raw mt19937 output by modulo, because the standard fixes that sequence but not the
// results of its distributions: a seed gives the same sizes on any platform. Widths run from 1 to
// 120 and heights from 1 to 90. Picture i is filled with byte i + 1, so its pixels identify it and
// are never 0.
std::vector<PackItem> someItems(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<PackItem> items;
    for (int i = 0; i < 40; ++i) {
        int w = 1 + rng() % 120, h = 1 + rng() % 90;
        items.push_back({"p" + std::to_string(i), w, h, std::vector<uint8_t>(size_t(w) * h * 4, uint8_t(i + 1)), 0, 0});
    }
    return items;
}

}  // namespace

TEST(AtlasPacker, placesEveryPictureApartInsideThePage) {
    for (int padding : {0, 1, 2}) {
        auto items = someItems(3);
        assetgen::PackedPage page;
        std::string error;
        ASSERT_TRUE(assetgen::pack(items, padding, 2048, page, &error)) << error;
        EXPECT_EQ(page.width % 4, 0);
        EXPECT_EQ(page.height % 4, 0);
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& a = items[i];
            EXPECT_GE(a.x, padding);
            EXPECT_GE(a.y, padding);
            EXPECT_LE(a.x + a.width + padding, page.width);
            EXPECT_LE(a.y + a.height + padding, page.height);
            for (size_t j = i + 1; j < items.size(); ++j) {
                const auto& b = items[j];
                // Both pictures bring their own padding, so the gap is twice the padding. With
                // padding 2, a picture at x 2 of width 10 needs its right neighbour at x 16 or
                // later. Being clear on one axis is enough.
                bool apart = a.x + a.width + 2 * padding <= b.x || b.x + b.width + 2 * padding <= a.x ||
                             a.y + a.height + 2 * padding <= b.y || b.y + b.height + 2 * padding <= a.y;
                EXPECT_TRUE(apart) << a.name << " and " << b.name << " with padding " << padding;
            }
            // The picture's own pixels arrived where it was placed.
            size_t corner = (size_t(a.y) * page.width + a.x) * 4;
            EXPECT_EQ(page.rgba[corner], uint8_t(i + 1));
        }
    }
}

// Comparing the page bytes also compares the placement, since each picture has its own fill value.
TEST(AtlasPacker, resultDoesNotDependOnInputOrder) {
    auto items = someItems(5);
    auto shuffled = items;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(9));
    assetgen::PackedPage a, b;
    ASSERT_TRUE(assetgen::pack(items, 1, 2048, a, nullptr));
    ASSERT_TRUE(assetgen::pack(shuffled, 1, 2048, b, nullptr));
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.rgba == b.rgba);
}

TEST(AtlasPacker, refusesWhatDoesNotFit) {
    // The height of 10 would fit; the width of 300 alone exceeds the page limit of 256, which the
    // message has to name.
    std::vector<PackItem> items = {{"big", 300, 10, std::vector<uint8_t>(300 * 10 * 4), 0, 0}};
    assetgen::PackedPage page;
    std::string error;
    EXPECT_FALSE(assetgen::pack(items, 1, 256, page, &error));
    EXPECT_NE(error.find("256"), std::string::npos);
}

TEST(Charset, decodesUtf8AndDropsControlsAndBrokenTails) {
    std::string text = "Aä€\n\tA\xf0\x9f\x98\x80 Ж";
    text += "\xe2\x82";  // a cut-off euro sign at the end
    // The expected list is ascending and holds the repeated A once, although the text starts with
    // A and has its first space later.
    auto cps = assetgen::decodeCharset(text);
    EXPECT_EQ(cps, (std::vector<uint32_t>{0x20, 0x41, 0xe4, 0x416, 0x20ac, 0x1f600}));
}
