// Atlas descriptions and the sub-textures cut from the root texture. Regions that reach outside the
// root texture are refused when the atlas is built, so no sub-texture ever samples beyond its picture.
#include "engine/assets/TextureAtlas.h"

#include <charconv>

#include "engine/assets/XmlTags.h"

namespace engine::assets {

namespace {

// An absent attribute and one that is not wholly a number both give nothing. The end check refuses
// "17px", and from_chars skips no leading blanks, so " 17" fails as well.
std::optional<float> number(const std::map<std::string, std::string>& attrs, const char* key) {
    auto it = attrs.find(key);
    if (it == attrs.end()) return std::nullopt;
    const std::string& s = it->second;
    float value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

// One bad SubTexture fails the whole description. Whether a region fits the picture is not checked
// here, since only the constructor has the root texture.
std::optional<AtlasDescription> TextureAtlas::parseXml(const std::string& xml, std::string* error) {
    auto doc = scanXml(xml, error);
    if (!doc) return std::nullopt;
    auto fail = [&](const std::string& what) -> std::optional<AtlasDescription> {
        if (error) *error = what;
        return std::nullopt;
    };
    if (doc->root != "TextureAtlas") return fail("root element is <" + doc->root + ">, not <TextureAtlas>");
    if (!doc->complete) return fail("the description ends before </TextureAtlas>");
    AtlasDescription out;
    // The first tag is the root element, and it exists because scanXml fails on text without any
    // element.
    if (auto it = doc->tags.front().attributes.find("imagePath"); it != doc->tags.front().attributes.end())
        out.imagePath = it->second;
    for (size_t i = 1; i < doc->tags.size(); ++i) {
        const XmlTag& t = doc->tags[i];
        // Other elements are passed over, so a description may carry extra ones.
        if (t.name != "SubTexture") continue;
        auto name = t.attributes.find("name");
        auto x = number(t.attributes, "x"), y = number(t.attributes, "y");
        auto w = number(t.attributes, "width"), h = number(t.attributes, "height");
        if (name == t.attributes.end() || name->second.empty()) return fail("a SubTexture without a name");
        if (!x || !y || !w || !h || *w <= 0 || *h <= 0)
            return fail("SubTexture \"" + name->second + "\" lacks a valid x, y, width or height");
        AtlasRegion r{name->second, display::Rect{*x, *y, *w, *h}, std::nullopt};
        auto fw = number(t.attributes, "frameWidth"), fh = number(t.attributes, "frameHeight");
        // A frame needs both sizes; with either missing the offsets are ignored too. A 17x13
        // region with frame -2, -1, 21, 15 sits 2 pixels from the left and 1 from the top of its
        // untrimmed picture.
        if (fw && fh) {
            r.frame = display::Rect{number(t.attributes, "frameX").value_or(0),
                                    number(t.attributes, "frameY").value_or(0), *fw, *fh};
        }
        out.regions.push_back(std::move(r));
    }
    return out;
}

// The texture must not be null, as its region is read at once. Refused regions stay in m_regions
// but get no entry in m_subs, so lookups by name do not find them.
TextureAtlas::TextureAtlas(std::shared_ptr<display::Texture> texture, std::vector<AtlasRegion> regions)
    : m_texture(std::move(texture)), m_regions(std::move(regions)) {
    const display::Rect& root = m_texture->region();
    for (size_t i = 0; i < m_regions.size(); ++i) {
        const AtlasRegion& r = m_regions[i];
        // Touching the edge is allowed: in a root 100 wide, x 83 with width 17 fits and x 84 does
        // not.
        if (r.region.x < 0 || r.region.y < 0 || r.region.x + r.region.width > root.width ||
            r.region.y + r.region.height > root.height)
            continue;
        // Descriptions count from the root texture's own corner, so its offset is added: a root at
        // x 10 and a region at x 5 give 15.
        display::Rect abs{root.x + r.region.x, root.y + r.region.y, r.region.width, r.region.height};
        // The first region of a name wins, as lookups by name find the first.
        m_subs.emplace(r.name, std::make_pair(i, m_texture->sub(abs, r.name)));
    }
}

std::shared_ptr<display::Texture> TextureAtlas::getTexture(const std::string& name) const {
    auto it = m_subs.find(name);
    return it == m_subs.end() ? nullptr : it->second.second;
}

// The pointer leads into m_regions and is valid only as long as the atlas.
const AtlasRegion* TextureAtlas::region(const std::string& name) const {
    auto it = m_subs.find(name);
    return it == m_subs.end() ? nullptr : &m_regions[it->second.first];
}

std::vector<std::string> TextureAtlas::getNames(const std::string& prefix) const {
    std::vector<std::string> out;
    // Names sharing a prefix lie side by side in the sorted map, so the walk can stop at the first
    // mismatch. An empty prefix lists them all.
    for (auto it = m_subs.lower_bound(prefix); it != m_subs.end() && it->first.starts_with(prefix); ++it)
        out.push_back(it->first);
    return out;
}

bool TextureAtlas::texturesSharedOutside() const {
    if (!m_texture) return false;
    // One reference is the atlas's own, as is one per sub-texture in m_subs.
    if (m_texture.use_count() > 1) return true;
    for (const auto& [name, sub] : m_subs)
        if (sub.second.use_count() > 1) return true;
    // The root and every sub-texture hold the picture; anyone else holding it cut a texture of their own.
    return m_texture->source().use_count() > static_cast<long>(1 + m_subs.size());
}

}  // namespace engine::assets
