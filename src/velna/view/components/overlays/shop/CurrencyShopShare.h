// The cross-promotion row of the currency shop: cards for the first two of the maker's other games
// whose picture is loaded, side by side. It empties itself when the cross-promotion list starts
// reloading and builds again when the reload is done; an empty list leaves the row as it was.
// Owned by the currency shop's panel; it owns its cards.
#pragma once

#include <functional>

#include <vector>

#include "engine/core/Signal.h"
#include "velna/view/components/overlays/shop/CurrencyShopShareButton.h"

namespace velna {

class CurrencyShopShare : public MainView {
  public:
    static constexpr size_t kMaxCards = 2;
    static constexpr float kGap = 40;

    CurrencyShopShare(AppContext& app, ViewServices& views, CurrencyShopShareButton::OpenUrl openUrl);

    // Width the row takes in the panel's design units.
    static float rowWidth() { return kMaxCards * CurrencyShopShareButton::kWidth + (kMaxCards - 1) * kGap; }
    size_t cardCount() const { return m_cards.size(); }
    // Called after the row was built or emptied (the shop shows its headline only over cards).
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void build();
    void clear();

    CurrencyShopShareButton::OpenUrl m_openUrl;
    std::function<void()> m_changed;
    std::vector<CurrencyShopShareButton*> m_cards;
    std::vector<engine::core::Connection> m_listeners;
};

}  // namespace velna
