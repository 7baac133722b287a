/*
 * Builds a wide card from a background button, a coin picture and three labels, and passes taps on
 * to whoever listens to triggered(). The background alone takes touches, so a tap anywhere on the
 * card counts. The reward label stays hidden until setReward gets an amount above zero.
 */
#include "velna/view/components/overlays/shop/CurrencyShopEarnButton.h"

#include "engine/display/Picture.h"

namespace velna {

CurrencyShopEarnButton::CurrencyShopEarnButton(AppContext& app, ViewServices& views, const std::string& title,
                                               const std::string& desc)
    : MainView(app, views) {
    // The card's background is the touch area; everything drawn over it lets touches through.
    auto* area = addNew<engine::ui::Button>(texture("shop_listentry_bg"));
    area->setName("earn_area");
    area->setSize(kWidth, kHeight);
    m_tap = area->triggered().connect([this] { m_triggered.emit(); });

    auto* coins = addNew<engine::display::Picture>(texture("coin_icon_3"));
    coins->setWidth(96);
    coins->setHeight(80);
    coins->setPosition(20, (kHeight - 80) / 2);
    coins->setTouchable(false);

    engine::text::TextFormat format;
    format.font = "Lato-Regular";
    format.size = 28;
    format.color = 0xFFFFFF;
    format.width = 300;
    format.wordWrap = true;
    auto* titleLabel = addNew<engine::ui::Label>(title, format);
    titleLabel->setPosition(136, 18);
    titleLabel->setTouchable(false);

    format.font = "Lato-Light";
    format.size = 22;
    auto* descLabel = addNew<engine::ui::Label>(desc, format);
    descLabel->setPosition(136, 58);
    descLabel->setTouchable(false);

    format.font = "Lato-Regular";
    format.size = 30;
    format.width = 100;
    format.wordWrap = false;
    format.align = engine::text::Align::Right;
    m_reward = addNew<engine::ui::Label>("", format);
    // The 100 wide label starts at 440 and ends at 540, which leaves 20 units to the card's right
    // edge, as the coins have on the left.
    m_reward->setPosition(kWidth - 120, (kHeight - 36) / 2);
    m_reward->setTouchable(false);
    m_reward->setVisible(false);
}

void CurrencyShopEarnButton::setReward(int64_t amount) {
    m_reward->setVisible(amount > 0);
    // Hiding leaves the old text in the label: 50 shows +50, and a later 0 only hides it.
    if (amount > 0) m_reward->setText("+" + std::to_string(amount));
}

}  // namespace velna
