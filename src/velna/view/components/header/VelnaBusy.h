// The header's online line under the title: "online" in the chat type's header_on colour, or the busy
// text in header_busy. It fades in on its first use and stores the state in the setting velna_status,
// from which the chat view restores the line after a start. Owned by the header.
#pragma once

#include <string>

#include "engine/anim/Juggler.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"

namespace velna {

class VelnaBusy : public MainView {
  public:
    static constexpr double kFadeInSeconds = 0.4;

    // Reads its two colours from the active chat type.
    VelnaBusy(AppContext& app, ViewServices& views, float fontSize);

    void setText(const std::string& text = "", bool isBusy = true);
    const std::string& text() const { return m_label->text(); }
    bool isBusy() const { return m_busy; }
    engine::ui::Label& label() const { return *m_label; }

  private:
    engine::ui::Label* m_label;
    engine::anim::AnimHandle m_fade;
    uint32_t m_busyColor, m_onColor;
    bool m_busy = true;
};

}  // namespace velna
