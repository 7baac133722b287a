// Banner of one cross-promotion record: its look and what a tap does.
#include "velna/view/components/header/menu/MainmenuShareButton.h"

#include "engine/ui/Label.h"
#include "velna/model/SettingsModel.h"

namespace velna {

// The same picture serves as both button skins. The constructor reads m_record, not the parameter,
// which has been moved from by then.
MainmenuShareButton::MainmenuShareButton(nlohmann::json record,
                                         std::shared_ptr<engine::display::Texture> banner, const Look& look,
                                         SettingsModel* settings,
                                         std::function<void(const std::string&)> openUrl)
    : engine::ui::Button(banner, banner),
      m_record(std::move(record)),
      m_os(look.os),
      m_settings(settings),
      m_openUrl(std::move(openUrl)) {
    // The id is written as JSON: the number 7 gives "mainmenu_share_7", a text id keeps its
    // quotes, and a missing one becomes 0.
    setName("mainmenu_share_" + m_record.value("db_id", nlohmann::json(0)).dump());
    setSize(look.width, look.height);
    auto* label = addNew<engine::ui::Label>(
        title(m_record, look.language),
        engine::text::TextFormat{
            .font = "Lato-Regular", .size = kTitleSize * look.scale, .color = look.titleColor});
    label->setTouchable(false);
    // Placed from the bottom up: with height 230, scale 1 and a label 30 high, y is 230 - 20 - 30
    // = 180.
    label->setPosition(kTitleMargin * look.scale, look.height - kTitleMargin * look.scale - label->height());
    m_tap = triggered().connect([this] { open(); });
}

// Checks the type before reading, so a number or null under the key gives an empty string instead
// of an exception.
std::string MainmenuShareButton::field(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string MainmenuShareButton::storeLink(const nlohmann::json& record, const std::string& os) {
    std::string ios = field(record, "link_ios"), android = field(record, "link_android");
    if (os == "ios") return ios.empty() ? android : ios;
    return android.empty() ? ios : android;
}

std::string MainmenuShareButton::title(const nlohmann::json& record, const std::string& language) {
    std::string de = field(record, "title_de");
    if (language == "de") return de;
    std::string en = field(record, "title_en");
    return en.empty() ? de : en;
}

// The event is saved before the link is looked up, so a tap counts even when the record has no
// link. It carries the German title whatever language is shown.
void MainmenuShareButton::open() {
    if (m_settings) {
        m_settings->saveEvent({{"kind", "ad_link_clicked"},
                               {"id", m_record.value("db_id", nlohmann::json())},
                               {"title", m_record.value("title_de", nlohmann::json())}});
    }
    std::string link = storeLink(m_record, m_os);
    if (m_openUrl && !link.empty()) m_openUrl(link);
}

}  // namespace velna
