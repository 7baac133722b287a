/*
 * Shows the balance kept in the settings and holds its right edge still while the number grows or
 * shrinks. A new balance and a new edge both end in layout(), which measures the label, sizes the
 * button to icon plus number and moves the whole view. If the view moved, the resized callback
 * lets the owner place its neighbour again.
 */
#include "velna/view/components/header/Currency.h"

#include <algorithm>

#include "velna/model/SettingsModel.h"

namespace velna {

Currency::Currency(AppContext& app, ViewServices& views, float scale, bool enabled,
                   std::function<void()> tapped, std::function<void()> resized)
    : MainView(app, views),
      m_scale(scale),
      m_enabled(enabled),
      m_tapped(std::move(tapped)),
      m_resized(std::move(resized)) {
    setName("header_currency");
    setVisible(false);
    m_icon = addNew<engine::display::Picture>(texture("currency_icon_header"));
    m_icon->setName("currency_icon_header");
    m_icon->setWidth(60 * scale);
    m_icon->setHeight(60 * scale);
    m_label =
        addNew<engine::ui::Label>("0", engine::text::TextFormat{.font = "Lato-Light", .size = 32 * scale});
    m_label->setName("currency_balance");
    // An invisible button over icon and number: a touch that ends on the display toggles the shop.
    m_button = addNew<engine::ui::Button>();
    m_button->setName("currency_button");
    m_tap = m_button->triggered().connect([this] {
        if (m_tapped) m_tapped();
    });
    layout();
}

void Currency::onAddedToStage() {
    // Listens only while on the stage, and does so even while hidden.
    if (app.rootEvents)
        m_updates = app.rootEvents->addEventListener("currencyWasUpdated",
                                                     [this](const nlohmann::json&) { readBalance(); });
}

void Currency::onRemovedFromStage() {
    m_updates.disconnect();
}

void Currency::show() {
    if (!m_enabled || visible()) return;
    readBalance();
    setVisible(true);
}

void Currency::readBalance() {
    // Without a settings model, or with a negative stored value, the balance is 0.
    m_balance = app.settingsModel ? std::max<int64_t>(0, app.settingsModel->getInt("premium_currency")) : 0;
    m_label->setText(std::to_string(m_balance));
    layout();
}

void Currency::setRightEdge(float x) {
    m_rightEdge = x;
    layout();
}

void Currency::layout() {
    const float icon = 60 * m_scale;
    m_label->setPosition(icon + 6 * m_scale, (icon - m_label->height()) / 2);
    const float width = m_label->x() + m_label->width();
    m_button->setSize(width, icon);
    // With the edge at 900 and a width of 140 the view goes to 760; at a width of 160 it goes to
    // 740.
    const float x = m_rightEdge - width;
    // The callback comes after setX so that the owner reads the new place. The constructor's own
    // layout() can already trigger it, before the owner holds a pointer to this object.
    if (x != this->x()) {
        setX(x);
        if (m_resized) m_resized();
    }
}

}  // namespace velna
