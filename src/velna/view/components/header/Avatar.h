// The chat partner's picture at the left of the header ("header_avatar", 95 x 95 design points). In
// the heroine's own chat type an invisible button over it opens her profile picture full screen.
// Owned by the header.
#pragma once

#include <functional>

#include "engine/core/Signal.h"
#include "engine/display/Picture.h"
#include "engine/ui/Button.h"
#include "velna/view/MainView.h"

namespace velna {

class Avatar : public MainView {
  public:
    // tapped may be empty: the avatar does not react.
    Avatar(AppContext& app, ViewServices& views, float scale, std::function<void(Avatar&)> tapped);

    bool tappable() const { return m_button != nullptr; }

  private:
    engine::ui::Button* m_button = nullptr;
    engine::core::Connection m_tap;
};

}  // namespace velna
