// The full-screen picture viewer: a dimmed backdrop and the picture, grown from where it was shown to
// fill the screen (turned a quarter turn for a landscape picture unless its scale type is "vertical"),
// and a tap anywhere that shrinks it back and closes the viewer.
//
// Made for each tap on a picture (or on the header's avatar) and added to the top layer, which owns
// it; it removes itself from there once closed.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/Juggler.h"
#include "engine/core/Signal.h"
#include "velna/view/MainView.h"

namespace engine::display {
class Picture;
}  // namespace engine::display
namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace velna {

class PictureShow : public MainView {
public:
    static constexpr float kTurn = -1.57f;
    static constexpr float kBackdropAlpha = 0.8f;

    // pictureData {filename, scale_type}; the picture's centre on the stage where it was shown (-1, -1
    // for none: it grows at the stage centre); the size at which it was shown.
    PictureShow(AppContext& app, ViewServices& views, nlohmann::json pictureData, float startX, float startY,
                float shownWidth, float shownHeight);
    ~PictureShow() override;

    // Runs once the viewer has closed, just before it leaves its parent.
    void setOnClosed(std::function<void()> fn) { m_onClosed = std::move(fn); }
    void close();

    float targetWidth() const { return m_targetW; }
    float targetHeight() const { return m_targetH; }
    float targetRotation() const { return m_targetRotation; }
    engine::display::Picture* picture() const { return m_picture; }
    bool closing() const { return m_closing; }

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void build();
    void computeTarget(float w, float h);
    bool hasStart() const { return m_startX != -1 || m_startY != -1; }

    nlohmann::json m_data;
    float m_startX, m_startY, m_shownW, m_shownH;
    float m_ownW = 0, m_ownH = 0;
    float m_targetW = 0, m_targetH = 0, m_targetRotation = 0;
    bool m_built = false;
    bool m_closing = false;
    engine::display::Picture* m_backdrop = nullptr;
    engine::display::Picture* m_picture = nullptr;
    engine::ui::Button* m_closeArea = nullptr;
    engine::core::Connection m_closeTap;
    engine::anim::AnimHandle m_backdropFade, m_pictureTween;
    std::function<void()> m_onClosed;
};

}  // namespace velna
