// Building and following the cross-promotion strip.
#include "velna/view/components/header/menu/MainmenuShare.h"

#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/net/AdsModel.h"

namespace velna {

MainmenuShare::MainmenuShare(AppContext& app, ViewServices& views,
                             std::function<void(const std::string&)> openUrl)
    : MainView(app, views), m_openUrl(std::move(openUrl)) {
    setName("mainmenu_share");
}

MainmenuShare::~MainmenuShare() = default;

// May run more than once: the headline is made only the first time, while the listeners are
// connected again after a removal has cleared them.
void MainmenuShare::onAddedToStage() {
    if (!m_headline) {
        m_headline = addNew<engine::ui::Label>(
            transl("Unsere Apps (Ads)"), engine::text::TextFormat{.font = "Lato-Light",
                                                                  .size = sy(kHeadlineSize),
                                                                  .color = color("menu_text"),
                                                                  .align = engine::text::Align::Center});
        m_headline->setName("mainmenu_share_headline");
        m_headline->setTouchable(false);
        layout();
    }
    if (app.adsModel && m_listeners.empty()) {
        m_listeners.push_back(app.adsModel->addEventListener(
            AdsModel::ADS_RELOAD_STARTED, [this](const nlohmann::json&) { removeBanners(); }));
        m_listeners.push_back(app.adsModel->addEventListener(
            AdsModel::ADS_RELOAD_FINISH, [this](const nlohmann::json&) { buildBanners(); }));
    }
    // The list may have finished loading before the strip was on stage, so the banners are not
    // left to the next reload event.
    buildBanners();
}

void MainmenuShare::onRemovedFromStage() {
    m_listeners.clear();
}

// The listeners go first, so that no later reload event can build banners again.
void MainmenuShare::dispose() {
    m_listeners.clear();
    removeBanners();
}

// The list is checked before the old banners are removed, which is why an empty one leaves them
// standing. Records skipped below for lack of a picture are not replaced, so fewer than two
// banners may result.
void MainmenuShare::buildBanners() {
    if (!app.adsModel) return;
    auto records = app.adsModel->getCurrentAds(kMaxBanners);
    if (records.empty()) return;
    removeBanners();
    MainmenuShareButton::Look look;
    look.width = static_cast<float>(app.config->stageWidth);
    look.height = sy(MainmenuShareButton::kDesignHeight);
    look.scale = sy(1);
    look.titleColor = color("menu_text");
    look.language = app.settingsModel ? app.settingsModel->getString("language") : "de";
    look.os = app.config->os();
    for (const auto& record : records) {
        // A record shows only once its card picture is in; its banner picture is what is drawn.
        if (!texture(MainmenuShareButton::field(record, "image_name"))) continue;
        auto banner = texture(MainmenuShareButton::field(record, "banner_name"));
        if (!banner) continue;
        m_banners.push_back(
            addNew<MainmenuShareButton>(record, std::move(banner), look, app.settingsModel, m_openUrl));
    }
    layout();
}

// The pointers are cleared together with the children, since layout and contentHeight walk
// m_banners. The closing layout hides the headline.
void MainmenuShare::removeBanners() {
    for (auto* b : m_banners) removeChild(b);
    m_banners.clear();
    layout();
}

float MainmenuShare::contentHeight() const {
    float h = 0;
    for (auto* b : m_banners) h += b->height();
    return h;
}

// Works upwards from the origin. Two banners of 230 at scale 1 give a content height of 460: they
// sit at -460 and -230, the second ends at 0, and the headline goes to -460 - 50 = -510.
void MainmenuShare::layout() {
    float y = -contentHeight();
    for (auto* b : m_banners) {
        b->setPosition(0, y);
        y += b->height();
    }
    if (m_headline) {
        m_headline->setBoxWidth(static_cast<float>(app.config->stageWidth));
        m_headline->setPosition(0, -contentHeight() - sy(kHeadlineGap));
        // A headline over no banners would announce nothing.
        m_headline->setVisible(!m_banners.empty());
    }
}

}  // namespace velna
