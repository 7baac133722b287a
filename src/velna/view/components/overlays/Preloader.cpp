/*
 * Fills the stage with a backdrop, a spinner and a percentage that is kept as text apart from its
 * label. The percentage can thus be set before the view joins the stage, and the label is created
 * with the latest value.
 */
#include "velna/view/components/overlays/Preloader.h"

#include <cmath>

#include "velna/Config.h"

namespace velna {

Preloader::Preloader(AppContext& app, ViewServices& views) : MainView(app, views) {
    setName("preloader");
}

std::string Preloader::pctText(double pct) {
    // 0.5 gives "50 %". The value is not clamped, so 1.2 gives "120 %".
    return std::to_string(std::lround(pct * 100)) + " %";
}

void Preloader::onAddedToStage() {
    // The children are built once; a later return to the stage reuses them.
    if (m_backdrop) return;
    const auto& c = *app.config;
    m_backdrop = addNew<engine::display::Picture>(texture("trans2"));
    m_backdrop->setName("preloader_backdrop");
    m_backdrop->setWidth(float(c.stageWidth));
    m_backdrop->setHeight(float(c.stageHeight));

    m_spinner = addNew<PreLoading>(app, views, sx(210), sy(500), sy(0.6));
    m_spinner->setTouchable(false);
    // Runs from the build on, as nothing here stops it.
    m_spinner->startLoading();

    engine::text::TextFormat format{.font = "Lato-Light",
                                    .size = sy(30),
                                    .color = 0xFFFFFF,
                                    .align = engine::text::Align::Center,
                                    .lineSpacing = -2,
                                    .wordWrap = false,
                                    .width = float(c.stageWidth)};
    m_label = addNew<engine::ui::Label>(m_text, format);
    m_label->setName("preloader_label");
    m_label->setY(sy(550));
}

void Preloader::setPct(double pct) {
    m_text = pctText(pct);
    if (m_label) m_label->setText(m_text);
}

}  // namespace velna
