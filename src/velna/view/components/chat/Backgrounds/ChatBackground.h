// What both chat backgrounds share: a brightness filter over the whole background whose value moves
// gradually, fades for the chat view's cross-fades, and the placement of a background image (its own
// size, enlarged by the vertical scale above 1, hanging from the top centre).
//
// Base of DefaultBg and AlternativeBg; the chat view owns the backgrounds. Neither reacts to touches.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/Juggler.h"
#include "velna/view/MainView.h"

namespace engine::display {
class ColorMatrixFilter;
class Picture;
}  // namespace engine::display

namespace velna {

class ChatBackground : public MainView {
public:
    static constexpr double kBrightnessSeconds = 1.5;

    ChatBackground(AppContext& app, ViewServices& views);
    ~ChatBackground() override;

    // -1 black .. 0 unchanged .. 1 white, reached over 1.5 s.
    virtual void setBrightness(double value) = 0;
    // Stops what moves by itself (the default background's fog); brightness changes run on.
    virtual void stopAnimations() {}

    double currentBrightness() const { return m_currentBrightness; }
    // The filter's value now (0 before the background is built).
    double appliedBrightness() const;
    bool built() const { return m_built; }

    // Fades the whole background to alpha over seconds, then calls done (cross-fades of the chat view).
    void fadeTo(float alpha, double seconds, std::function<void()> done = {});
    void stopFade() { m_fade.cancel(); }

    // A number from a setting or payload value (numbers or texts holding numbers); 0 when unusable.
    static double brightnessValue(const nlohmann::json& value);

protected:
    // Puts the filter on the background; call when the layers are in place.
    void attachFilter();
    void animateBrightness(double value);
    // The stored setting bg_brightness.
    double storedBrightness() const;
    void placeImage(engine::display::Picture& image) const;
    float imageScale() const;

    bool m_built = false;
    double m_currentBrightness = 0;
    std::shared_ptr<engine::display::ColorMatrixFilter> m_filter;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
    engine::anim::AnimHandle m_brightness, m_fade;
};

}  // namespace velna
