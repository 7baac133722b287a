/*
 * Shows the player's currency balance and the ways to earn more in a panel that grows over a
 * dimmed stage. build() runs once and stacks the cards, the balance line and the promotion row,
 * moving the lower parts according to which cards are offered. Two things change later: the
 * currencyWasUpdated event makes readBalance() renew the amounts, and a change in the promotions
 * makes fitPanel() adjust the height. show() and hide() animate the panel and the dimming layer
 * together, with m_closing blocking input during the way out.
 */
#include "velna/view/components/overlays/shop/CurrencyShop.h"

#include <algorithm>

#include "engine/assets/AssetManager.h"
#include "engine/display/Picture.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/view/components/overlays/shop/CurrencyShopEarnButton.h"
#include "velna/view/components/overlays/shop/CurrencyShopShare.h"

namespace velna {

namespace {

using engine::text::Align;

// The default width of 0 is for the parts of the balance line, which are measured after creation
// and placed by the result.
engine::text::TextFormat lightFormat(float size, Align align = Align::Left, float width = 0,
                                     bool wrap = false) {
    engine::text::TextFormat format;
    format.font = "Lato-Light";
    format.size = size;
    format.color = 0xFFFFFF;
    format.align = align;
    format.width = width;
    format.wordWrap = wrap;
    return format;
}

}  // namespace

CurrencyShop::CurrencyShop(AppContext& app, ViewServices& views, Hooks hooks)
    : MainView(app, views), m_hooks(std::move(hooks)) {
    setVisible(false);
}

CurrencyShop::~CurrencyShop() = default;

void CurrencyShop::onAddedToStage() {
    if (!m_built) build();
    // Leaving the stage disconnects the listener, so each return connects it again; the check
    // prevents a second connection.
    if (app.rootEvents && !m_currencyListener.connected())
        m_currencyListener = app.rootEvents->addEventListener(
            "currencyWasUpdated", [this](const nlohmann::json&) { readBalance(); });
}

void CurrencyShop::onRemovedFromStage() {
    m_currencyListener.disconnect();
    m_dimTween.cancel();
    // With the tweens cancelled, the completion that would reset m_closing does not come, so it is
    // reset here.
    m_panelTween.cancel();
    m_closing = false;
}

// action points to a member of m_hooks, which lives as long as the shop does. The hook is looked
// up at the tap, and an empty one makes the tap do nothing.
CurrencyShopEarnButton* CurrencyShop::addEarnCard(const std::string& name, const std::string& title,
                                                  const std::string& desc, float y,
                                                  std::function<void()>* action) {
    auto* card = m_panel->addNew<CurrencyShopEarnButton>(app, views, transl(title), transl(desc));
    card->setName(name);
    card->setPosition((kPanelWidth - CurrencyShopEarnButton::kWidth) / 2, y);
    m_connections.push_back(card->triggered().connect([this, action] {
        if (m_closing || !*action) return;
        (*action)();
    }));
    return card;
}

void CurrencyShop::build() {
    m_built = true;
    const float stageW = static_cast<float>(app.config->stageWidth);
    const float stageH = static_cast<float>(app.config->stageHeight);
    // Read once while building, so a later change of the setting does not alter the layout.
    const bool offerwall = app.settingsModel && app.settingsModel->getInt("annecy_active") == 1;

    // The dimming layer takes every touch meant for the chat below.
    auto* dim = addNew<engine::display::Picture>(texture("trans"));
    dim->setName("shop_dim");
    dim->setWidth(stageW);
    dim->setHeight(stageH);
    dim->setAlpha(0);
    m_dim = dim;

    // The panel is laid out in design units and scaled as a whole; it grows about its centre.
    m_panel = addNew<engine::display::Container>();
    m_panel->setName("shop_panel");
    m_panel->setPivotX(kPanelWidth / 2);
    m_panel->setPivotY(kPanelHeight / 2);
    // show() grows the panel from zero, so it is built at that size and cannot flash up at full
    // size first.
    m_panel->setScale(0);
    m_panel->setAlpha(0);

    auto* bg = m_panel->addNew<engine::display::Picture>(texture("shop_bg"));
    bg->setName("shop_bg");
    bg->setWidth(kPanelWidth);
    bg->setHeight(kPanelHeight);
    m_bg = bg;

    auto* desc = m_panel->addNew<engine::ui::Label>(transl("currencyshop_desc"),
                                                    lightFormat(30, Align::Center, 500, true));
    desc->setName("shop_desc");
    desc->setPosition((kPanelWidth - 500) / 2, 60);
    desc->setTouchable(false);

    m_close = m_panel->addNew<engine::ui::Button>(texture("shop_btn_close"));
    m_close->setName("shop_close");
    m_close->setSize(55, 49);
    m_close->setPosition(kPanelWidth - 55 - 20, 20);
    m_connections.push_back(m_close->triggered().connect([this] { hide(); }));

    // The ways to earn Duviduzos, between the description and the balance line. Sharing is offered
    // only where there is a share dialog: elsewhere the card could only fail.
    const bool share = !m_hooks.canShare || m_hooks.canShare();
    float cardY = 190;
    if (share) {
        m_shareCard = addEarnCard("shop_card_share", "social_facebook", "shop_share_desc", cardY, &m_hooks.openShare);
        cardY += kCardStep;
    }
    // The store card takes the first place at 190 when there is no share card, and one step lower
    // otherwise. The offerwall card follows one step below it in either case.
    m_storeCard = addEarnCard("shop_card_store", "social_bewertung", "shop_store_desc", cardY, &m_hooks.gotoStore);
    if (offerwall)
        addEarnCard("shop_card_offerwall", "shop_offerwall", "shop_offerwall_desc", cardY + kCardStep,
                    &m_hooks.redirectToAnnecy);

    // The two constants allow for the share card, so without it everything from the balance line
    // down moves up by one step.
    const float lineY = (offerwall ? kBalanceYOfferwall : kBalanceY) - (share ? 0 : kCardStep);
    m_lineY = lineY;
    auto* line = m_panel->addNew<engine::display::Container>();
    line->setName("shop_balance_line");
    line->setY(lineY);
    line->setTouchable(false);
    // "You currently have [ 0 ] Duviduzos!" as one line centred in the panel, whatever the
    // language makes of its two texts; a line wider than the panel's inner width is scaled down.
    auto* before = line->addNew<engine::ui::Label>(transl("Du hast zurzeit noch"), lightFormat(32));
    before->setY(4);
    auto* box = line->addNew<engine::display::Picture>(texture("shop_darkbg"));
    box->setName("shop_darkbg");
    box->setWidth(kBalanceBoxWidth);
    box->setHeight(46);
    m_balance = line->addNew<engine::ui::Label>("0", lightFormat(32, Align::Center, kBalanceBoxWidth));
    m_balance->setName("shop_balance");
    m_balance->setY(4);
    auto* after = line->addNew<engine::ui::Label>(transl("Duviduzos!"), lightFormat(32));
    after->setY(4);
    // The three parts are laid out from left to right by measured width: text, gap, box, gap,
    // text. The number shares the box's x and width, and its centred format keeps it in the middle
    // whatever its length.
    const float beforeW = before->measureOneLine(), afterW = after->measureOneLine();
    box->setX(beforeW + kBalanceGap);
    m_balance->setX(box->x());
    after->setX(box->x() + kBalanceBoxWidth + kBalanceGap);
    const float lineW = after->x() + afterW;
    const float inner = kPanelWidth - 2 * kPanelInset;
    // A line of 800 units with 500 available gets a scale of 500 / 800 = 0.625. A shorter line
    // keeps scale 1 and is not stretched.
    const float lineScale = lineW > inner ? inner / lineW : 1.f;
    line->setScale(lineScale);
    // The scaled width is what shows on the panel, so the centring has to use it and not lineW
    // alone.
    line->setX((kPanelWidth - lineW * lineScale) / 2);

    auto* headline = m_panel->addNew<engine::ui::Label>(transl("Unsere Apps (Ads)"),
                                                        lightFormat(30, Align::Center, kPanelWidth));
    headline->setName("shop_headline");
    headline->setY(lineY + 70);
    headline->setTouchable(false);

    auto* promos = m_panel->addNew<CurrencyShopShare>(app, views, m_hooks.openUrl);
    promos->setName("shop_promos");
    promos->setPosition((kPanelWidth - CurrencyShopShare::rowWidth()) / 2, lineY + 120);
    // A headline over no games would announce nothing.
    headline->setVisible(promos->cardCount() > 0);
    m_promos = promos;
    // The row can change after the shop is built, so the headline and the panel's height are
    // brought up to date each time. Both captured children belong to the same panel as the row.
    promos->setChanged([this, headline, promos] {
        headline->setVisible(promos->cardCount() > 0);
        fitPanel();
    });

    // Comes after the row and m_lineY are set, since the height is worked out from them.
    fitPanel();
    readBalance();
}

// The balance box is 46 units high, which gives the lowest edge when no games are shown. The
// result never exceeds kPanelHeight, and the pivot moves with it so that the panel stays centred
// on its position.
void CurrencyShop::fitPanel() {
    if (!m_panel || !m_bg) return;
    // Down to the promotion row when it holds games, else to the balance line, and a margin below.
    auto* promos = static_cast<CurrencyShopShare*>(m_promos);
    float bottom = m_lineY + 46;
    if (promos && promos->cardCount() > 0) bottom = promos->y() + promos->height();
    m_panelHeight = std::min(kPanelHeight, bottom + kPanelBottomMargin);
    m_bg->setHeight(m_panelHeight);
    m_panel->setPivotY(m_panelHeight / 2);
}

void CurrencyShop::readBalance() {
    if (!m_balance || !app.settingsModel) return;
    auto* s = app.settingsModel;
    // A negative balance is shown as 0.
    m_balance->setText(std::to_string(std::max<int64_t>(0, s->getInt("premium_currency"))));
    // A reward already paid, or none offered, shows no amount on its card.
    if (m_shareCard) m_shareCard->setReward(s->getInt("fbshare_rewarded") == 0 ? s->getInt("reward_fbshare") : 0);
    m_storeCard->setReward(s->getInt("storelink_rewarded") == 0 ? s->getInt("reward_storelink") : 0);
}

void CurrencyShop::playClick() {
    if (m_hooks.isSoundActive && m_hooks.isSoundActive() && views.assets) views.assets->playSound("click");
}

// May interrupt a closing shop: cancelling the tweens also drops the completion of hide(), so the
// removal hook does not run. The opening then starts again from nothing, even if the panel was
// half closed.
void CurrencyShop::show() {
    if (!m_built || !views.juggler) return;
    m_dimTween.cancel();
    m_panelTween.cancel();
    m_closing = false;
    playClick();
    setVisible(true);
    // A scale of 0 means not yet worked out. It is done on the first showing and kept for later
    // ones.
    if (m_panelScale == 0) {
        const float stageW = static_cast<float>(app.config->stageWidth);
        const float stageH = static_cast<float>(app.config->stageHeight);
        // Centred, with a margin on each side: a panel as wide as the stage would lose its border.
        float scale = sy(1);
        if (kPanelWidth * scale > stageW * kMaxWidthShare) scale = stageW * kMaxWidthShare / kPanelWidth;
        // This limit comes second and can only reduce the scale, so the width limit still holds. A
        // panel 1000 high on a stage of 1200 may reach 1200 / 1000 * 0.9 = 1.08, so a scale of
        // 1.25 is cut to that.
        if (m_panelHeight * scale > stageH * 0.9f) scale = stageH / m_panelHeight * 0.9f;
        m_panelScale = scale;
        m_panel->setPosition(stageW / 2, stageH / 2);
    }
    // hide() takes the button away, so a reopened shop has to bring it back.
    m_close->setVisible(true);
    m_dim->setAlpha(0);
    m_panel->setScale(0);
    m_panel->setAlpha(0);
    m_dimTween = views.juggler->tween(*m_dim, 0.7, {.alpha = 0.9f});
    // The easing overshoots, so the panel briefly grows past m_panelScale before it settles.
    m_panelTween = views.juggler->tween(
        *m_panel, 0.7, {.alpha = 1.f, .scale = m_panelScale, .ease = engine::anim::Ease::EaseInOutBack});
}

void CurrencyShop::hide() {
    if (!m_built || !visible() || m_closing || !views.juggler) return;
    m_closing = true;
    playClick();
    m_close->setVisible(false);
    m_panelTween = views.juggler->tween(
        *m_panel, 0.7, {.alpha = 0.f, .scale = 0.f, .ease = engine::anim::Ease::EaseInOutBack});
    // The dimming layer takes 1.0 second against the panel's 0.7, so its completion marks the end
    // of the whole animation. The hook may remove the shop, so m_closing is reset before it and
    // nothing runs after it.
    m_dimTween = views.juggler->tween(*m_dim, 1.0, {.alpha = 0.f, .onComplete = [this] {
                                                        m_closing = false;
                                                        if (m_hooks.removeCurrencyShop)
                                                            m_hooks.removeCurrencyShop();
                                                        else
                                                            hideNow();
                                                    }});
}

// Ends the showing without sound, animation or hook. Cancelling the tweens keeps a pending hide()
// from reporting the removal later.
void CurrencyShop::hideNow() {
    m_dimTween.cancel();
    m_panelTween.cancel();
    m_closing = false;
    setVisible(false);
}

}  // namespace velna
