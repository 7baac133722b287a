/*
 * Presents an introduction with a start button and, after the tap, plays a logo sequence on fixed
 * times. showText() fades the text and the button in; the tap runs startSequence(), which
 * schedules the logo's entry, its exit and finish() all at once, each counted from the tap. The
 * steps do not wait for one another, so the times must leave room for the animations between them.
 * The pending steps capture this object and are cancelled when it leaves the stage or is
 * destroyed.
 */
#include "velna/view/components/overlays/screens/VelnaStart.h"

#include <algorithm>

#include "engine/assets/AssetManager.h"
#include "engine/display/Picture.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"

namespace velna {

namespace {
constexpr float kLogoWidth = 435, kLogoHeight = 246;
constexpr float kButtonWidth = 361, kButtonHeight = 161;
}  // namespace

VelnaStart::VelnaStart(AppContext& app, ViewServices& views, Hooks hooks)
    : MainView(app, views), m_hooks(std::move(hooks)) {
    setVisible(false);
}

VelnaStart::~VelnaStart() {
    cancelSteps();
}

void VelnaStart::onAddedToStage() {
    if (!m_built) build();
}

void VelnaStart::onRemovedFromStage() {
    cancelSteps();
}

// The list holds the delayed calls as well as the tweens they start, since either may be the one
// running when the screen goes.
void VelnaStart::cancelSteps() {
    for (auto* h : {&m_introFade, &m_buttonFade, &m_logoIn, &m_logoOut, &m_logoInLater, &m_logoOutLater,
                    &m_finishLater})
        h->cancel();
}

void VelnaStart::build() {
    m_built = true;
    const float stageW = static_cast<float>(app.config->stageWidth);
    // The larger scale serves both directions, so logo and button keep their proportions: scales
    // of 1.5 and 1.2 give 1.5.
    m_scale = static_cast<float>(std::max(app.config->stageScaleX, app.config->stageScaleY));

    // The logo grows about its centre, so its picture sits centred on the container's origin.
    m_logo = addNew<engine::display::Container>();
    m_logo->setName("start_logo");
    auto* logo = m_logo->addNew<engine::display::Picture>(texture("start_text"));
    logo->setWidth(kLogoWidth);
    logo->setHeight(kLogoHeight);
    logo->setPosition(-kLogoWidth / 2, -kLogoHeight / 2);
    m_logo->setPosition(stageW / 2, sy(400));
    m_logo->setScale(m_scale);
    m_logo->setAlpha(0);
    m_logo->setTouchable(false);

    engine::text::TextFormat format;
    format.font = "Lato-Light";
    format.size = sy(28);
    format.color = 0xFFFFFF;
    format.align = engine::text::Align::Center;
    format.wordWrap = true;
    const float margin = static_cast<float>(0.04 * stageW * app.config->stageScaleX);
    // At a stage width of 640 and a scale of 1 the margin is 25.6 and the text gets 588.8. The
    // lower limit keeps the wrap width positive when large margins use up the stage.
    format.width = std::max(1.f, stageW - 2 * margin);
    m_intro = addNew<engine::ui::Label>(transl("start_text"), format);
    m_intro->setName("start_intro");
    m_intro->setPosition(margin, sy(250));
    m_intro->setAlpha(0);
    m_intro->setTouchable(false);

    m_button = addNew<engine::ui::Button>(texture("start"));
    m_button->setName("start_button");
    m_button->setSize(kButtonWidth * m_scale, kButtonHeight * m_scale);
    // sy(770) is the button's centre line, so half its height is taken off to get the top edge.
    m_button->setPosition((stageW - kButtonWidth * m_scale) / 2, sy(770) - kButtonHeight * m_scale / 2);
    m_button->setAlpha(0);
    m_tap = m_button->triggered().connect([this] { startSequence(); });
}

void VelnaStart::showText() {
    if (!m_built || !views.juggler) return;
    setVisible(true);
    // Once the sequence runs, the text and the button are on their way out and must not be faded
    // in again.
    if (m_started) return;
    m_introFade = views.juggler->tween(*m_intro, 0.5, {.alpha = 1.f, .delay = 1.0});
    m_buttonFade = views.juggler->tween(*m_button, 0.5, {.alpha = 1.f, .delay = 1.0});
}

void VelnaStart::playSound(const std::string& name) {
    if (m_hooks.isSoundActive && m_hooks.isSoundActive() && views.assets) views.assets->playSound(name);
}

void VelnaStart::startSequence() {
    if (m_started || !views.juggler) return;
    m_started = true;
    m_tap.disconnect();
    // The button stays in place while it fades, so it stops taking touches along with losing its
    // handler.
    m_button->setTouchable(false);
    playSound("click");
    // Stored at the tap, whereas app_init waits until the sequence has reached its end.
    if (app.settingsModel) app.settingsModel->setSetting("batterysave", 1);

    m_introFade = views.juggler->tween(*m_intro, 0.5, {.alpha = 0.f});
    m_buttonFade = views.juggler->tween(*m_button, 0.5, {.alpha = 0.f});
    m_logoInLater = views.juggler->delayedCall(kLogoIn, [this] {
        // The logo drops in from three times size to m_scale, the scale it was built with. It is
        // complete 2.0 seconds after the tap.
        m_logo->setScale(3);
        m_logo->setAlpha(0);
        m_logoIn = views.juggler->tween(
            *m_logo, 0.5, {.alpha = 1.f, .scale = m_scale, .ease = engine::anim::Ease::EaseOutBounce});
        playSound("velna_start");
    });
    // The fade runs from 6.2 to 8.2 seconds, which leaves 2.7 seconds without the logo before
    // finish().
    m_logoOutLater = views.juggler->delayedCall(
        kLogoOut, [this] { m_logoOut = views.juggler->tween(*m_logo, 2.0, {.alpha = 0.f}); });
    m_finishLater = views.juggler->delayedCall(kFinish, [this] { finish(); });
}

void VelnaStart::finish() {
    // Asked first, so a stopped story leaves app_init unset and the screen comes again on a later
    // start.
    if (m_hooks.gameStopped && m_hooks.gameStopped()) return;
    if (app.settingsModel) app.settingsModel->setSetting("app_init", 1);
    // The owner may remove this screen in the hook, so the setting is stored before it and nothing
    // follows it.
    if (m_hooks.finished) m_hooks.finished();
}

}  // namespace velna
