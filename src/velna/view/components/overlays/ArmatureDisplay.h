// A display object that plays one armature of a skeleton document: each frame it evaluates the pose at
// the time played so far and draws every slot's atlas region with the slot's transform and alpha, back
// to front. Time advances by the elapsed time of every displayed frame while it plays, so the
// animation freezes with the frames when the app is in the background.
//
// Shares the parsed skeleton and the region textures with whoever made them (the asset store owns the
// page texture); owns nothing else.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/display/DisplayObject.h"
#include "engine/display/Texture.h"
#include "engine/skeleton/SkeletonData.h"

namespace velna {

class ArmatureDisplay : public engine::display::DisplayObject {
  public:
    using Regions = std::map<std::string, std::shared_ptr<engine::display::Texture>>;

    // The regions of a spinner atlas description ({"SubTexture": [{name, x, y, width, height}]}) cut
    // from its page texture. Entries without a name or size are left out.
    static Regions cutAtlas(const nlohmann::json& atlas,
                            const std::shared_ptr<engine::display::Texture>& page);

    // A skeleton document of the asset store, parsed; null when it is missing or broken.
    static std::shared_ptr<const engine::skeleton::SkeletonData> loadSkeleton(
        const engine::assets::AssetManager& assets, const std::string& name);

    ArmatureDisplay(std::shared_ptr<const engine::skeleton::SkeletonData> data, std::string armature,
                    Regions regions);
    ~ArmatureDisplay() override;

    // Whether the document holds the armature (otherwise nothing is ever drawn).
    bool valid() const { return m_armature != nullptr; }
    // Plays the animation from its start.
    void play(const std::string& animation);
    // Stops playing and shows the setup pose again.
    void stop();
    bool playing() const { return m_playing; }
    const std::string& animation() const { return m_animationName; }
    // Seconds played since play().
    double time() const { return m_time; }
    // Moves the animation on (the frames do it while playing).
    void advanceTime(double seconds);

    // What the current pose draws (for checks and bounds).
    const std::vector<engine::skeleton::DrawItem>& pose() const { return m_items; }
    engine::display::Rect localBounds() const override;

  protected:
    void draw(const engine::display::RenderState& state) const override;
    void onRemovedFromStage() override;

  private:
    void evaluate();

    std::shared_ptr<const engine::skeleton::SkeletonData> m_data;
    const engine::skeleton::Armature* m_armature = nullptr;
    const engine::skeleton::Animation* m_animation = nullptr;
    std::string m_animationName;
    Regions m_regions;
    std::vector<engine::skeleton::DrawItem> m_items;
    engine::core::Connection m_frames;
    double m_time = 0;
    bool m_playing = false;
};

}  // namespace velna
