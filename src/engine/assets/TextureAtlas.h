// A texture atlas: one root texture and named regions within it, read from an XML description
//   <TextureAtlas imagePath="main.png">
//     <SubTexture name="icon_tick" x="0" y="0" width="17" height="13"
//                 [frameX="-2" frameY="-1" frameWidth="21" frameHeight="15"]/>
//   </TextureAtlas>
// The optional frame gives the untrimmed size and where the region sits in it (frameX/Y are ≤ 0, as
// offsets of the frame from the region). The atlas shares its root texture with every sub-texture.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/Texture.h"

namespace engine::assets {

struct AtlasRegion {
    std::string name;
    display::Rect region;                    // in root texture pixels
    std::optional<display::Rect> frame;      // x, y = frameX, frameY; width, height = untrimmed size
};

struct AtlasDescription {
    std::string imagePath;  // as written in the description
    std::vector<AtlasRegion> regions;
};

class TextureAtlas {
public:
    TextureAtlas(std::shared_ptr<display::Texture> texture, std::vector<AtlasRegion> regions);

    // Parses an XML description. Nothing, with error set, when it is not a complete TextureAtlas or a
    // SubTexture lacks its name or a numeric x, y, width or height.
    static std::optional<AtlasDescription> parseXml(const std::string& xml, std::string* error = nullptr);

    const std::shared_ptr<display::Texture>& texture() const { return m_texture; }
    // The sub-texture of that name, or null.
    std::shared_ptr<display::Texture> getTexture(const std::string& name) const;
    const AtlasRegion* region(const std::string& name) const;
    // Sorted names that begin with prefix.
    std::vector<std::string> getNames(const std::string& prefix = {}) const;
    size_t size() const { return m_subs.size(); }
    // Whether anything besides the atlas shares its root texture, one of its sub-textures or the
    // picture behind them (the atlas object itself is not counted).
    bool texturesSharedOutside() const;

private:
    std::shared_ptr<display::Texture> m_texture;
    std::vector<AtlasRegion> m_regions;
    std::map<std::string, std::pair<size_t, std::shared_ptr<display::Texture>>> m_subs;
};

}  // namespace engine::assets
