// Shelf packing: rows filled left to right with the tallest pictures first. Each picture's border
// pixels are repeated into its padding so that filtered sampling at a region's edge never picks up a
// neighbour.
#include "AtlasPacker.h"

#include <algorithm>
#include <cstring>

namespace assetgen {

namespace {

bool tryPack(std::vector<PackItem*>& order, int padding, int w, int h) {
    int x = 0, y = 0, shelf = 0;
    for (PackItem* it : order) {
        int iw = it->width + 2 * padding, ih = it->height + 2 * padding;
        if (iw > w) return false;
        if (x + iw > w) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + ih > h) return false;
        it->x = x + padding;
        it->y = y + padding;
        x += iw;
        shelf = std::max(shelf, ih);
    }
    return true;
}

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

bool pack(std::vector<PackItem>& items, int padding, int maxSize, PackedPage& page, std::string* error) {
    std::vector<PackItem*> order;
    for (auto& it : items) order.push_back(&it);
    std::sort(order.begin(), order.end(), [](const PackItem* a, const PackItem* b) {
        if (a->height != b->height) return a->height > b->height;
        if (a->width != b->width) return a->width > b->width;
        return a->name < b->name;
    });
    long long area = 0;
    for (auto* it : order) area += static_cast<long long>(it->width + 2 * padding) * (it->height + 2 * padding);
    // Candidate pages from small to large; square-ish first, as GPUs like them.
    std::vector<std::pair<int, int>> sizes;
    for (int w = 16; w <= maxSize; w *= 2)
        for (int h = std::max(16, w / 2); h <= std::min(maxSize, w * 2); h *= 2) sizes.push_back({w, h});
    std::stable_sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        return static_cast<long long>(a.first) * a.second < static_cast<long long>(b.first) * b.second;
    });
    for (auto [w, h] : sizes) {
        if (static_cast<long long>(w) * h < area) continue;
        if (!tryPack(order, padding, w, h)) continue;
        page.width = w;
        page.height = h;
        page.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
        for (auto* it : order) blit(page, *it, padding);
        return true;
    }
    if (error) *error = "the pictures do not fit into " + std::to_string(maxSize) + " x " + std::to_string(maxSize);
    return false;
}

}  // namespace assetgen
