// The cross-promotion strip of the main menu: a headline ("Unsere Apps (Ads)") over the banners of the
// first two records of the cross-promotion list whose pictures are loaded, stacked downwards so that
// the last banner ends at the strip's origin. The menu places the origin at the bottom-left corner of
// the screen.
//
// While on stage the strip follows the list model: "adsReloadStarted" removes every banner,
// "adsReloadFinish" builds them again from the list (an empty list leaves the strip as it is). The
// strip owns its headline and banners; the list model owns the records, the banners keep copies.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Label.h"
#include "velna/view/MainView.h"
#include "velna/view/components/header/menu/MainmenuShareButton.h"

namespace velna {

class MainmenuShare : public MainView {
  public:
    static constexpr int kMaxBanners = 2;
    static constexpr float kHeadlineGap = 50;
    static constexpr float kHeadlineSize = 28;

    MainmenuShare(AppContext& app, ViewServices& views, std::function<void(const std::string&)> openUrl);
    ~MainmenuShare() override;

    // Rebuilds the banners from the current list; nothing changes when the list is empty.
    void buildBanners();
    void removeBanners();

    size_t bannerCount() const { return m_banners.size(); }
    const std::vector<MainmenuShareButton*>& banners() const { return m_banners; }
    // Height of the banners together, in pixels.
    float contentHeight() const;

    void dispose() override;

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void layout();

    std::function<void(const std::string&)> m_openUrl;
    engine::ui::Label* m_headline = nullptr;
    std::vector<MainmenuShareButton*> m_banners;
    std::vector<engine::core::Connection> m_listeners;
};

}  // namespace velna
