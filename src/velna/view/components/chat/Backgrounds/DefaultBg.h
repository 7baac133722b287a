// The heroine's default chat background: a wide back image, two bands of drifting fog that now and
// then cross-fade between their normal and a dark red tint, and a front image with the trees. The fog
// moves only while the setting batterysave is 0 and until stopAnimations.
//
// Made and owned by the chat view. Builds its layers when added to the stage (loading their folder
// first if the textures are not there) and releases the textures when it leaves the stage.
#pragma once

#include "velna/view/components/chat/Backgrounds/ChatBackground.h"

namespace velna {

class ParallaxImage;

class DefaultBg : public ChatBackground {
public:
    static constexpr float kFogSpeed = 20;
    static constexpr float kFogTop = 105;
    static constexpr uint32_t kRedFog = 0x7F0000;
    static constexpr double kFogFadeSeconds = 4.6;
    static constexpr int kFogWaitMin = 30, kFogWaitMax = 120;

    DefaultBg(AppContext& app, ViewServices& views);
    ~DefaultBg() override;

    // A value of exactly 1 counts as 0; before the layers are built the request changes nothing.
    void setBrightness(double value) override;
    void stopAnimations() override;

    ParallaxImage* fog1() const { return m_fog1; }
    ParallaxImage* fog2() const { return m_fog2; }
    bool fogCycleRunning() const { return m_fogWait.active() || m_fogFade1.active(); }

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void build();
    void waitForFog();
    void switchFog();

    bool m_loading = false;
    bool m_still = false;  // stopped for good
    ParallaxImage* m_fog1 = nullptr;
    ParallaxImage* m_fog2 = nullptr;
    engine::anim::AnimHandle m_fogWait, m_fogFade1, m_fogFade2;
};

}  // namespace velna
