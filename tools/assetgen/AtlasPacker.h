// Packs pictures into one texture: a shelf packer over the pictures sorted by height (then name, so the
// result never depends on the order of the inputs), on the page (sides multiples of 4) of least area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct PackItem {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    int x = 0, y = 0;  // set by pack()
};

struct PackedPage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Places every item with `padding` pixels around it; false when they do not fit in maxSize². The page
// outside the items is `clear` (RGBA), transparent black unless told otherwise. With extrude, each
// item's border pixels are repeated into its padding (right for pictures whose edges are opaque, such
// as stretched bars); without, the padding stays clear (right for glyphs, whose outside is empty).
bool pack(std::vector<PackItem>& items, int padding, int maxSize, PackedPage& page, std::string* error,
          uint32_t clear = 0, bool extrude = true);

}  // namespace assetgen
