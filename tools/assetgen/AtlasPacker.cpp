// Shelf packing: rows filled left to right with the tallest pictures first, on the page width that
// gives the least area.
#include "AtlasPacker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace assetgen {

namespace {

// Fills shelves of width w; returns the height used, or -1 when an item is wider than w.
int shelfHeight(std::vector<PackItem*>& order, int padding, int w) {
    int x = 0, y = 0, shelf = 0;
    for (PackItem* it : order) {
        int iw = it->width + 2 * padding, ih = it->height + 2 * padding;
        if (iw > w) return -1;
        if (x + iw > w) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        it->x = x + padding;
        it->y = y + padding;
        x += iw;
        shelf = std::max(shelf, ih);
    }
    return y + shelf;
}

int roundUp4(int v) { return (v + 3) / 4 * 4; }

void blit(PackedPage& page, const PackItem& it, int padding) {
    for (int dy = -padding; dy < it.height + padding; ++dy) {
        int sy = std::clamp(dy, 0, it.height - 1);
        for (int dx = -padding; dx < it.width + padding; ++dx) {
            int sx = std::clamp(dx, 0, it.width - 1);
            const uint8_t* src = &it.rgba[(static_cast<size_t>(sy) * it.width + sx) * 4];
            uint8_t* dst = &page.rgba[(static_cast<size_t>(it.y + dy) * page.width + (it.x + dx)) * 4];
            std::memcpy(dst, src, 4);
        }
    }
}

}  // namespace

bool pack(std::vector<PackItem>& items, int padding, int maxSize, PackedPage& page, std::string* error,
          uint32_t clear, bool extrude) {
    std::vector<PackItem*> order;
    for (auto& it : items) order.push_back(&it);
    std::sort(order.begin(), order.end(), [](const PackItem* a, const PackItem* b) {
        if (a->height != b->height) return a->height > b->height;
        if (a->width != b->width) return a->width > b->width;
        return a->name < b->name;
    });
    int widest = 1;
    for (auto* it : order) widest = std::max(widest, it->width + 2 * padding);
    // Page widths from the widest item up, in steps of 4 pixels; the smallest page wins (the squarer
    // one on a tie). Sizes are multiples of 4, not powers of two: the renderer takes any size.
    int bestW = 0, bestH = 0;
    for (int w = roundUp4(widest); w <= maxSize; w += 4) {
        int h = shelfHeight(order, padding, w);
        if (h < 0 || roundUp4(h) > maxSize) continue;
        h = roundUp4(h);
        long long area = static_cast<long long>(w) * h, best = static_cast<long long>(bestW) * bestH;
        if (bestW == 0 || area < best || (area == best && std::abs(w - h) < std::abs(bestW - bestH))) {
            bestW = w;
            bestH = h;
        }
    }
    if (bestW == 0) {
        if (error) *error = "the pictures do not fit into " + std::to_string(maxSize) + " x " + std::to_string(maxSize);
        return false;
    }
    shelfHeight(order, padding, bestW);
    page.width = bestW;
    page.height = bestH;
    page.rgba.resize(static_cast<size_t>(bestW) * bestH * 4);
    for (size_t i = 0; i < page.rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c) page.rgba[i + c] = static_cast<uint8_t>(clear >> (24 - 8 * c));
    for (auto* it : order) blit(page, *it, extrude ? padding : 0);
    return true;
}

}  // namespace assetgen
