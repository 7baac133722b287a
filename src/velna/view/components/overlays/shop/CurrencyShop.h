// The currency shop: an overlay that shows the player's Duviduzo balance and the ways to earn more
// (sharing the game, rating it in the store, the offerwall while it is active) and the maker's other
// games. It opens with the panel growing out of the screen's centre and closes the same way back.
//
// The root makes it on first use, keeps it hidden in its middle layer between openings and drops it
// after a share. The shop owns its display children and animations; every action outside it (share,
// store, offerwall, closing) goes through the hooks the root hands in.
#pragma once

#include <functional>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"

namespace velna {

class CurrencyShopEarnButton;
class CurrencyShopShare;

class CurrencyShop : public MainView {
  public:
    // The panel's design size.
    static constexpr float kPanelWidth = 640, kPanelHeight = 1000;
    // Top of the balance line in the panel; lower while the offerwall is active, to make room for it.
    static constexpr float kBalanceY = 540, kBalanceYOfferwall = 570;
    static constexpr float kBalanceBoxWidth = 120, kBalanceGap = 10, kPanelInset = 40;
    // The panel takes at most this share of the stage's width.
    static constexpr float kMaxWidthShare = 0.94f;
    // From one earning card to the next, and the panel's margin below its last row.
    static constexpr float kCardStep = 120, kPanelBottomMargin = 50;
    float panelHeight() const { return m_panelHeight; }

    struct Hooks {
        std::function<bool()> isSoundActive{};
        std::function<void()> openShare{};
        // Whether the platform has a share dialog; without one the share card is left out. Unset
        // counts as supported.
        std::function<bool()> canShare{};
        std::function<void()> gotoStore{};
        std::function<void()> redirectToAnnecy{};
        // Opens a store page of one of the maker's other games.
        std::function<void(const std::string& url)> openUrl{};
        // The end of closing: the root's removeCurrencyShop without disposal. None: the shop hides itself.
        std::function<void()> removeCurrencyShop{};
    };

    CurrencyShop(AppContext& app, ViewServices& views, Hooks hooks);
    ~CurrencyShop() override;

    void show();
    void hide();
    // Hides at once, without animation (the root's removeCurrencyShop).
    void hideNow();
    bool closing() const { return m_closing; }
    // The panel's scale, fixed on the first opening (0 before).
    float panelScale() const { return m_panelScale; }

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void build();
    void readBalance();
    void playClick();
    CurrencyShopEarnButton* addEarnCard(const std::string& name, const std::string& title,
                                        const std::string& desc, float y, std::function<void()>* action);

    // Fits the panel's height to what it holds (the cross-promotion row may come and go).
    void fitPanel();

    Hooks m_hooks;
    float m_panelHeight = kPanelHeight;
    float m_lineY = 0;
    engine::display::Picture* m_bg = nullptr;
    engine::display::Container* m_promos = nullptr;
    bool m_built = false;
    bool m_closing = false;
    float m_panelScale = 0;
    engine::display::DisplayObject* m_dim = nullptr;
    engine::display::Container* m_panel = nullptr;
    engine::ui::Button* m_close = nullptr;
    engine::ui::Label* m_balance = nullptr;
    CurrencyShopEarnButton* m_shareCard = nullptr;
    CurrencyShopEarnButton* m_storeCard = nullptr;
    std::vector<engine::core::Connection> m_connections;
    engine::core::Connection m_currencyListener;
    engine::anim::AnimHandle m_dimTween, m_panelTween;
};

}  // namespace velna
