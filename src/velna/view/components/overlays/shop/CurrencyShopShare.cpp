/*
 * Fills the row with promo cards from the ads model and follows the reloads of that list while on
 * stage. Entering the stage builds the cards if there are none and starts listening; leaving it
 * ends the listening but keeps the cards. Both build and clear report through the changed
 * callback.
 */
#include "velna/view/components/overlays/shop/CurrencyShopShare.h"

#include "velna/model/StoryValue.h"
#include "velna/net/AdsModel.h"

namespace velna {

CurrencyShopShare::CurrencyShopShare(AppContext& app, ViewServices& views,
                                     CurrencyShopShareButton::OpenUrl openUrl)
    : MainView(app, views), m_openUrl(std::move(openUrl)) {}

void CurrencyShopShare::onAddedToStage() {
    if (m_cards.empty()) build();
    if (!app.adsModel || !m_listeners.empty()) return;
    m_listeners.push_back(app.adsModel->addEventListener(AdsModel::ADS_RELOAD_STARTED,
                                                         [this](const nlohmann::json&) { clear(); }));
    m_listeners.push_back(app.adsModel->addEventListener(AdsModel::ADS_RELOAD_FINISH,
                                                         [this](const nlohmann::json&) { build(); }));
}

void CurrencyShopShare::onRemovedFromStage() {
    m_listeners.clear();
}

void CurrencyShopShare::clear() {
    for (auto* card : m_cards) removeChild(card);
    m_cards.clear();
    if (m_changed) m_changed();
}

void CurrencyShopShare::build() {
    if (!app.adsModel) return;
    std::vector<nlohmann::json> shown;
    for (const auto& record : app.adsModel->getCurrentAds()) {
        if (shown.size() >= kMaxCards) break;
        // A record whose picture has no texture is passed over and takes no place: with the first
        // of three missing, the second and third are shown.
        if (texture(story::payloadText(record, "image_name"))) shown.push_back(record);
    }
    if (shown.empty()) return;
    clear();
    float x = 0;
    for (auto& record : shown) {
        auto* card = addNew<CurrencyShopShareButton>(app, views, std::move(record), m_openUrl);
        card->setName("promo_card_" + std::to_string(m_cards.size()));
        card->setX(x);
        x += CurrencyShopShareButton::kWidth + kGap;
        m_cards.push_back(card);
    }
    // During a build the callback runs twice, with 0 cards from clear and then with the full row.
    if (m_changed) m_changed();
}

}  // namespace velna
