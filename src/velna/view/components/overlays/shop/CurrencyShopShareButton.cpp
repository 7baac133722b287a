/*
 * Lays out one promo card from a JSON record and turns a touch into a logged click and an opened
 * link. The constructor picks the texts by language, and onTouch hands over to open only when the
 * touch ends inside the card. The record is kept because open reads the id, title and link from it
 * later.
 */
#include "velna/view/components/overlays/shop/CurrencyShopShareButton.h"

#include "engine/display/Picture.h"
#include "engine/ui/Label.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/StoryValue.h"

namespace velna {

CurrencyShopShareButton::CurrencyShopShareButton(AppContext& app, ViewServices& views, nlohmann::json record,
                                                 OpenUrl openUrl)
    : MainView(app, views), m_record(std::move(record)), m_openUrl(std::move(openUrl)) {
    // Any language but de, and missing settings too, gives the English texts.
    const bool de = app.settingsModel && app.settingsModel->getString("language") == "de";
    engine::text::TextFormat format;
    format.font = "Lato-Light";
    format.size = 22;
    format.color = 0xFFFFFF;
    format.align = engine::text::Align::Center;
    format.width = kWidth;
    auto* title =
        addNew<engine::ui::Label>(story::payloadText(m_record, de ? "title_de" : "title_en"), format);
    title->setName("promo_title");

    auto* picture = addNew<engine::display::Picture>(texture(story::payloadText(m_record, "image_name")));
    picture->setName("promo_picture");
    picture->setWidth(kPictureSize);
    picture->setHeight(kPictureSize);
    picture->setPosition((kWidth - kPictureSize) / 2, 34);

    format.size = 20;
    format.wordWrap = true;
    auto* desc = addNew<engine::ui::Label>(
        story::payloadText(m_record, de ? "description_de" : "description_en"), format);
    desc->setName("promo_desc");
    desc->setPosition(0, 34 + kPictureSize + 8);

    m_touch = touched().connect([this](engine::display::TouchEvent& e) { onTouch(e); });
}

void CurrencyShopShareButton::onTouch(engine::display::TouchEvent& e) {
    if (e.phase != engine::display::TouchPhase::Ended) return;
    // A finger that slides off the card before lifting lands outside the bounds and opens nothing.
    if (engine::display::rectContains(localBounds(), e.locationIn(*this))) open();
}

void CurrencyShopShareButton::open() {
    // The click is saved before the link is looked up, so it counts even when the record has no
    // link; the event carries title_de in either language.
    if (app.settingsModel)
        app.settingsModel->saveEvent({{"kind", "ad_link_clicked"},
                                      {"id", m_record.value("db_id", nlohmann::json())},
                                      {"title", m_record.value("title_de", nlohmann::json())}});
    // Every system other than ios takes the Android link.
    std::string link = story::payloadText(m_record, app.config->os() == "ios" ? "link_ios" : "link_android");
    if (m_openUrl && !link.empty()) m_openUrl(link);
}

}  // namespace velna
