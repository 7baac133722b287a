// Brightness, fades and image placement shared by the chat backgrounds; see ChatBackground.h.
#include "velna/view/components/chat/Backgrounds/ChatBackground.h"

#include <algorithm>

#include "engine/anim/Tween.h"
#include "engine/display/Filter.h"
#include "engine/display/Picture.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"

namespace velna {

// The brightness is kept in m_currentBrightness, and each step of its tween writes the new value
// there and to the filter, so the two move together. A derived background has to call attachFilter
// before animateBrightness, which does nothing without a filter. Alpha fades have a handle of
// their own and can overlap a brightness change.
ChatBackground::ChatBackground(AppContext& app, ViewServices& views) : MainView(app, views) { setTouchable(false); }

ChatBackground::~ChatBackground() = default;

double ChatBackground::appliedBrightness() const { return m_filter ? m_filter->brightness() : 0; }

// std::stod reads a leading number and ignores the rest, so "0.5x" gives 0.5; "abc" and numbers
// out of range throw and give 0, as do null and booleans.
double ChatBackground::brightnessValue(const nlohmann::json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

double ChatBackground::storedBrightness() const {
    return app.settingsModel ? brightnessValue(app.settingsModel->getSetting("bg_brightness")) : 0;
}

void ChatBackground::attachFilter() {
    m_filter = std::make_shared<engine::display::ColorMatrixFilter>();
    // Starts from the value held so far, 0 on a new background, so the stored brightness is
    // reached gradually after the build.
    m_filter->setBrightness(static_cast<float>(m_currentBrightness));
    setFilter(m_filter);
}

void ChatBackground::animateBrightness(double value) {
    if (value == m_currentBrightness || !m_filter) return;
    if (!views.juggler) {
        m_currentBrightness = value;
        m_filter->setBrightness(static_cast<float>(value));
        return;
    }
    auto t = std::make_unique<engine::anim::Tween>(nullptr, kBrightnessSeconds);
    t->animate([this] { return static_cast<float>(m_currentBrightness); },
               [this](float v) {
                   m_currentBrightness = v;
                   m_filter->setBrightness(v);
               },
               static_cast<float>(value));
    m_brightness = views.juggler->add(std::move(t));
}

void ChatBackground::fadeTo(float alpha, double seconds, std::function<void()> done) {
    if (!views.juggler || seconds <= 0) {
        // A fade still running would overwrite the alpha set here. On this path done runs before
        // fadeTo returns.
        m_fade.cancel();
        setAlpha(alpha);
        if (done) done();
        return;
    }
    m_fade = views.juggler->tween(*this, seconds, {.alpha = alpha, .onComplete = std::move(done)});
}

float ChatBackground::imageScale() const { return std::max(1.f, static_cast<float>(app.config->stageScaleY)); }

void ChatBackground::placeImage(engine::display::Picture& image) const {
    if (!image.texture()) return;
    // With the pivot at the middle of the top edge, scaling spreads evenly to both sides: a
    // texture 800 wide at scale 1 on a stage 640 wide has its pivot at 320 and reaches from -80 to
    // 720.
    image.setPivotX(image.texture()->width() / 2);
    image.setPivotY(0);
    image.setScale(imageScale());
    image.setPosition(static_cast<float>(app.config->stageWidth) / 2, 0);
}

}  // namespace velna
