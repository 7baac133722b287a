// One card of the cross-promotion row in the currency shop: the title of one of the maker's other
// games, its picture and its description, in the player's language. A touch that ends on the card
// reports the click and opens the game's store page. Owned by the row (CurrencyShopShare).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "velna/view/MainView.h"

namespace velna {

class CurrencyShopShareButton : public MainView {
  public:
    static constexpr float kWidth = 200;
    static constexpr float kPictureSize = 180;

    using OpenUrl = std::function<void(const std::string& url)>;

    // record: one entry of the cross-promotion list.
    CurrencyShopShareButton(AppContext& app, ViewServices& views, nlohmann::json record, OpenUrl openUrl);

    const nlohmann::json& record() const { return m_record; }

  private:
    void onTouch(engine::display::TouchEvent& e);
    void open();

    nlohmann::json m_record;
    OpenUrl m_openUrl;
    engine::core::Connection m_touch;
};

}  // namespace velna
