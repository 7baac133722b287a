// The heroine's phone battery in the header: three pictures (low, medium, high) of which at most one is
// opaque, cross-faded when the story sets another state. No picture shows until the first state.
// Owned by the header.
#pragma once

#include <array>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/display/Picture.h"
#include "velna/view/MainView.h"

namespace velna {

class VelnaBattery : public MainView {
  public:
    static constexpr double kFadeSeconds = 0.2;

    // scale: the vertical stage scale (pictures of 44 x 24 design points).
    VelnaBattery(AppContext& app, ViewServices& views, float scale);

    // "low", "medium" or "high"; the same state again, "false" and "" (no state given) change nothing;
    // any other text is remembered and changes no picture.
    void setBatteryState(const std::string& state);
    const std::string& state() const { return m_state; }

  private:
    std::array<engine::display::Picture*, 3> m_pictures{};
    std::array<engine::anim::AnimHandle, 3> m_fades;
    std::string m_state = "none";
};

}  // namespace velna
