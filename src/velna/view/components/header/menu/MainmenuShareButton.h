// One banner of the cross-promotion strip: the record's banner picture across the whole stage width,
// with the game's title in the player's language in its lower left corner. A tap reports the event
// "ad_link_clicked" and opens the game's store page.
//
// The button owns its picture skin and label; it keeps a copy of its record.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/ui/Button.h"

namespace velna {

class SettingsModel;

class MainmenuShareButton : public engine::ui::Button {
  public:
    static constexpr float kDesignHeight = 230;
    static constexpr float kTitleSize = 26;
    static constexpr float kTitleMargin = 20;

    struct Look {
        float width = 640;
        float height = 230;
        float scale = 1;  // vertical stage scale, for the title's size and margins
        uint32_t titleColor = 0xFFFFFF;
        std::string language = "de";
        std::string os = "win";
    };

    MainmenuShareButton(nlohmann::json record, std::shared_ptr<engine::display::Texture> banner,
                        const Look& look, SettingsModel* settings,
                        std::function<void(const std::string&)> openUrl);

    const nlohmann::json& record() const { return m_record; }
    // The address a tap opens: link_ios on iOS, link_android elsewhere (the desktop included, since the
    // store's web page opens in any browser); the other one when the chosen link is empty.
    static std::string storeLink(const nlohmann::json& record, const std::string& os);
    // The record's title in the language: title_de for "de", else title_en (title_de when that is empty).
    static std::string title(const nlohmann::json& record, const std::string& language);
    // A text member of a record (or of any JSON object); empty when it is missing or no text.
    static std::string field(const nlohmann::json& record, const char* key);

  private:
    void open();

    nlohmann::json m_record;
    std::string m_os;
    SettingsModel* m_settings;
    std::function<void(const std::string&)> m_openUrl;
    engine::core::Connection m_tap;
};

}  // namespace velna
