// The player's Duviduzo balance in the header: the coin "currency_icon_header" and the balance beside
// it. Hidden until show() (only in the heroine's own chat type); it reads the setting premium_currency
// when shown and again on every currencyWasUpdated of the root. A tap toggles the currency shop.
//
// Owned by the header; its right edge is kept where the header puts it as the number changes width.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Signal.h"
#include "engine/display/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"

namespace velna {

class Currency : public MainView {
  public:
    // enabled: whether the active chat type is the default one (otherwise it never shows). resized
    // runs after the width changed (the header moves the phone-call button along).
    Currency(AppContext& app, ViewServices& views, float scale, bool enabled, std::function<void()> tapped,
             std::function<void()> resized = nullptr);

    // Makes the display visible with the balance read now; nothing when it already shows.
    void show();
    int64_t balance() const { return m_balance; }
    void setRightEdge(float x);

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void readBalance();
    void layout();

    float m_scale;
    bool m_enabled;
    std::function<void()> m_tapped, m_resized;
    engine::display::Picture* m_icon;
    engine::ui::Label* m_label;
    engine::ui::Button* m_button;
    engine::core::Connection m_tap, m_updates;
    int64_t m_balance = 0;
    float m_rightEdge = 0;
};

}  // namespace velna
