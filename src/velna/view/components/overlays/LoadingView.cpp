/*
 * Covers the stage with a backdrop, a spinner and a text line, all driven by the view's
 * visibility, the text and a flag for the line. The setters only change these values and call
 * apply, which brings the children in line with them. Calls made before the children exist are
 * therefore not lost: building ends with the same apply.
 */
#include "velna/view/components/overlays/LoadingView.h"

#include <cmath>

#include "velna/Config.h"

namespace velna {

LoadingView::LoadingView(AppContext& app, ViewServices& views) : MainView(app, views) {
    setName("loading_view");
    setVisible(false);
}

std::string LoadingView::progressLine(const std::string& text, double pct) {
    // A pct of 0.256 adds " (26%)", while the default of -1 leaves the text alone.
    if (pct > -1) return text + " (" + std::to_string(std::lround(pct * 100)) + "%)";
    return text;
}

void LoadingView::onAddedToStage() {
    if (m_backdrop) return;
    const auto& c = *app.config;
    m_backdrop = addNew<engine::display::Picture>(texture("trans"));
    m_backdrop->setName("loading_backdrop");
    m_backdrop->setWidth(float(c.stageWidth));
    m_backdrop->setHeight(float(c.stageHeight));
    m_backdrop->setAlpha(0.8f);

    m_spinner = addNew<PreLoading>(app, views, sx(210), sy(500), sy(0.6));
    m_spinner->setTouchable(false);

    m_progress = addNew<engine::display::Container>();
    m_progress->setName("loading_progress");
    m_progress->setY(sy(550));
    engine::text::TextFormat format{.font = "Lato-Light",
                                    .size = sy(28),
                                    .color = 0xFFFFFF,
                                    .align = engine::text::Align::Center,
                                    .wordWrap = false,
                                    .width = float(c.stageWidth)};
    m_label = m_progress->addNew<engine::ui::Label>(m_text, format);
    m_label->setName("loading_label");
    apply();
}

void LoadingView::setLoading(bool show) {
    setVisible(show);
    // Only the flag is reset; the text stays until the next setProgress.
    if (!show) m_progressVisible = false;
    apply();
}

void LoadingView::setProgress(const std::string& text, double pct) {
    m_text = progressLine(text, pct);
    m_progressVisible = true;
    apply();
}

void LoadingView::apply() {
    if (!m_backdrop) return;
    m_label->setText(m_text);
    m_progress->setVisible(m_progressVisible);
    if (!visible()) {
        m_spinner->stopLoading();
    } else if (!m_spinner->started()) {
        // Started only when not yet running, as each start plays the animation from its beginning
        // and every progress update comes through here.
        m_spinner->startLoading();
    }
}

}  // namespace velna
