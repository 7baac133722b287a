// One way of earning Duviduzos in the currency shop, as a wide card: sharing the game, rating it in
// the store, or the offerwall. It shows the coin stack, the title and, while the reward is still to be
// earned, its amount; a tap on it is reported through triggered(). Owned by the currency shop's panel.
#pragma once

#include <string>

#include "engine/core/Signal.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"

namespace velna {

class CurrencyShopEarnButton : public MainView {
  public:
    // Card size in the panel's design units.
    static constexpr float kWidth = 560, kHeight = 110;

    CurrencyShopEarnButton(AppContext& app, ViewServices& views, const std::string& title,
                           const std::string& desc);

    // The amount still to be earned here; 0 or less shows none.
    void setReward(int64_t amount);
    engine::core::Signal<>& triggered() { return m_triggered; }

  private:
    engine::ui::Label* m_reward = nullptr;
    engine::core::Signal<> m_triggered;
    engine::core::Connection m_tap;
};

}  // namespace velna
