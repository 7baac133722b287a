/*
 * Turns a parsed skeleton and an atlas cut into named textures into a display object whose pose is
 * a pure function of animation and play time. Starting, stopping or advancing changes those two,
 * and evaluate then rebuilds the whole item list. Drawing and measuring only read that list,
 * looking up each item's texture by name and skipping names the atlas lacks.
 */
#include "velna/view/components/overlays/ArmatureDisplay.h"

#include <algorithm>
#include <limits>

#include "engine/display/Picture.h"
#include "engine/display/Stage.h"

namespace velna {

using engine::display::Point;
using engine::display::Rect;

ArmatureDisplay::Regions ArmatureDisplay::cutAtlas(const nlohmann::json& atlas,
                                                   const std::shared_ptr<engine::display::Texture>& page) {
    Regions regions;
    if (!page || !atlas.is_object() || !atlas.contains("SubTexture") || !atlas["SubTexture"].is_array())
        return regions;
    for (const auto& sub : atlas["SubTexture"]) {
        if (!sub.is_object() || !sub.contains("name") || !sub["name"].is_string()) continue;
        Rect r{sub.value("x", 0.f), sub.value("y", 0.f), sub.value("width", 0.f), sub.value("height", 0.f)};
        // A missing width or height reads as 0, so such an entry is dropped here, while a missing
        // x or y means the page's edge.
        if (r.width <= 0 || r.height <= 0) continue;
        std::string name = sub["name"];
        // When two entries share a name, the later one replaces the earlier.
        regions[name] = page->sub(r, name);
    }
    return regions;
}

std::shared_ptr<const engine::skeleton::SkeletonData> ArmatureDisplay::loadSkeleton(
    const engine::assets::AssetManager& assets, const std::string& name) {
    auto doc = assets.getObject(name);
    if (!doc) return nullptr;
    auto data = engine::skeleton::SkeletonData::parse(*doc);
    if (!data) return nullptr;
    return std::make_shared<const engine::skeleton::SkeletonData>(std::move(*data));
}

ArmatureDisplay::ArmatureDisplay(std::shared_ptr<const engine::skeleton::SkeletonData> data,
                                 std::string armature, Regions regions)
    : m_data(std::move(data)), m_regions(std::move(regions)) {
    setName(armature);
    // Without a document the armature stays null, and evaluate then gives an empty pose.
    if (m_data) m_armature = m_data->armature(armature);
    evaluate();
}

ArmatureDisplay::~ArmatureDisplay() = default;

void ArmatureDisplay::play(const std::string& animation) {
    m_animationName = animation;
    m_animation = m_armature ? m_armature->animation(animation) : nullptr;
    m_time = 0;
    m_playing = true;
    evaluate();
    // The frame signal counts in milliseconds and advanceTime in seconds: 16 ms become 0.016.
    m_frames = enterFrame().connect([this](double ms) {
        advanceTime(ms / 1000.0);
        // Enter-frame alone does not keep frames coming: ask for the next one while playing.
        if (stage()) stage()->requestFrame();
    });
    // The handler asks for frames only from within a frame, so the first one has to be requested
    // here.
    if (stage()) stage()->requestFrame();
}

// The animation name is kept, so animation() still tells what played last.
void ArmatureDisplay::stop() {
    m_frames.disconnect();
    m_playing = false;
    m_animation = nullptr;
    m_time = 0;
    evaluate();
}

void ArmatureDisplay::advanceTime(double seconds) {
    if (!m_playing || seconds <= 0) return;
    m_time += seconds;
    evaluate();
}

// Nothing restarts the animation on return to the stage; the owner has to call play again.
void ArmatureDisplay::onRemovedFromStage() {
    stop();
}

void ArmatureDisplay::evaluate() {
    m_items = m_armature ? engine::skeleton::SkeletonData::evaluate(*m_armature, m_animation, m_time)
                         : std::vector<engine::skeleton::DrawItem>{};
    geometryChanged();
}

// All four corners are transformed because a rotation can make any of them the outermost. A 10 x
// 20 region mapped by (x, y) to (-y, x) spans x -20 to 0 and y 0 to 10. Items with zero alpha
// count here although draw skips them.
Rect ArmatureDisplay::localBounds() const {
    float minX = std::numeric_limits<float>::max(), minY = minX;
    // lowest() is needed rather than min(), which is the smallest positive float and would be
    // wrong for a pose lying wholly at negative coordinates.
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    bool any = false;
    for (const auto& item : m_items) {
        auto it = m_regions.find(item.texture);
        if (it == m_regions.end()) continue;
        const double w = it->second->width(), h = it->second->height();
        for (auto [px, py] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
            double x, y;
            item.transform.apply(px, py, x, y);
            minX = std::min(minX, float(x)), maxX = std::max(maxX, float(x));
            minY = std::min(minY, float(y)), maxY = std::max(maxY, float(y));
            any = true;
        }
    }
    if (!any) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

void ArmatureDisplay::draw(const engine::display::RenderState& state) const {
    for (const auto& item : m_items) {
        auto it = m_regions.find(item.texture);
        if (it == m_regions.end() || item.alpha <= 0) continue;
        const auto& tex = *it->second;
        const double w = tex.width(), h = tex.height();
        Point corners[4];
        // Corners go row by row, not round the edge, and drawCorners receives them in this order.
        const std::pair<double, double> local[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        for (int i = 0; i < 4; ++i) {
            double x, y;
            item.transform.apply(local[i].first, local[i].second, x, y);
            corners[i] = {float(x), float(y)};
        }
        drawCorners(state, corners, &tex, engine::display::textureUv(tex, {0, 0, tex.width(), tex.height()}),
                    tint(), static_cast<float>(item.alpha));
    }
}

}  // namespace velna
