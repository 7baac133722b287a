/*
 * Runs one phone call as a chain of timed steps on the juggler. Joining the stage fetches the call
 * and builds the picture; show() then fades in, and each step's completion starts the next:
 * dialling, connecting, the recording with its timer, and last hide(). m_state tells which step is
 * running, and setActive() uses it to decide what to pause or restart. The callbacks capture this
 * object, so stopEverything() has to cut them before the overlay fades out, leaves the stage or is
 * destroyed.
 */
#include "velna/view/components/overlays/phonecall/PhoneCall.h"

#include <algorithm>

#include "engine/assets/AssetManager.h"
#include "engine/display/Picture.h"
#include "engine/sound/SoundSystem.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"

namespace velna {

namespace {

using engine::display::Picture;

// The panel's design size; it is drawn at the vertical stage scale.
constexpr double kPanelWidth = 582;
constexpr double kPanelHeight = 1136;
// Where the state line and the call timer sit inside the panel.
constexpr double kStateLineY = 800;

}  // namespace

PhoneCall::PhoneCall(AppContext& app, ViewServices& views, Hooks hooks)
    : MainView(app, views), m_hooks(std::move(hooks)) {
    // show() takes a visible overlay for a running call, so it has to start out hidden.
    setVisible(false);
}

PhoneCall::~PhoneCall() {
    stopEverything();
}

// There is no carry into minutes: 9 gives "00:09", 10 gives "00:10" and 75 gives "00:75".
std::string PhoneCall::formatCallTime(int seconds) {
    return (seconds < 10 ? "00:0" : "00:") + std::to_string(seconds);
}

// m_built is set even when there is no call. The overlay then stays without children, and show()
// refuses to run because m_call is empty.
void PhoneCall::onAddedToStage() {
    if (m_built) return;
    m_built = true;
    if (app.phonecallsModel) m_call = app.phonecallsModel->getCurrentPhonecall();
    if (m_call) build();
}

// Leaving the stage ends the call at once, without the hang-up sound or the fade. The children
// stay, so a later return to the stage does not build them again.
void PhoneCall::onRemovedFromStage() {
    stopEverything();
    m_state = State::Hidden;
    setVisible(false);
}

// The label becomes a child of the overlay, not of the panel, so the panel's position is added by
// hand. The panel must therefore be placed before the first line is added. The text gets 522
// design units of the 582, 30 in from each side.
engine::ui::Label* PhoneCall::addLine(const std::string& name, const std::string& text, double size,
                                      double y) {
    float scale = sy(1);
    engine::text::TextFormat format;
    format.font = "Lato-Regular";
    format.size = static_cast<float>(size) * scale;
    format.color = 0xFFFFFF;
    format.align = engine::text::Align::Center;
    format.wordWrap = true;
    format.width = static_cast<float>(kPanelWidth - 60) * scale;
    auto* line = addNew<engine::ui::Label>(text, format);
    line->setName(name);
    auto* panel = childByName("phonecall_panel");
    line->setX((panel ? panel->x() : 0) + 30 * scale);
    line->setY(static_cast<float>(y) * scale + (panel ? panel->y() : 0));
    return line;
}

// Needs a call in m_call, because the description line reads its text_id.
void PhoneCall::build() {
    const float stageW = static_cast<float>(app.config->stageWidth);
    const float stageH = static_cast<float>(app.config->stageHeight);
    const float scale = sy(1);

    // The backdrop covers the chat, the header and the main menu, and takes every touch meant for them.
    auto* backdrop = addNew<Picture>(texture("phonecall_trans"));
    backdrop->setName("phonecall_backdrop");
    backdrop->setWidth(stageW);
    backdrop->setHeight(stageH);
    backdrop->setAlpha(0.95f);

    auto* panel = addNew<engine::display::Container>();
    panel->setName("phonecall_panel");
    panel->setX((stageW - static_cast<float>(kPanelWidth) * scale) / 2);
    // A stage lower than the scaled panel would give a negative y; the limit of 0 keeps the top of
    // the panel in view and lets the bottom run over instead.
    panel->setY(std::max(0.f, (stageH - static_cast<float>(kPanelHeight) * scale) / 2));
    // The panel container itself is not scaled, so each picture's place and size are converted
    // from design units here. The pictures give up touches, which leaves the hang-up button as the
    // panel's touch target.
    auto place = [&](const std::string& name, double x, double y, double w, double h) {
        auto* p = panel->addNew<Picture>(texture(name));
        p->setName(name);
        p->setX(static_cast<float>(x) * scale);
        p->setY(static_cast<float>(y) * scale);
        p->setWidth(static_cast<float>(w) * scale);
        p->setHeight(static_cast<float>(h) * scale);
        p->setTouchable(false);
    };
    place("phonecall_bg", 0, 0, kPanelWidth, kPanelHeight);
    place("phonecall_head", 0, 0, kPanelWidth, 220);
    place("phonecall_avatar", (kPanelWidth - 220) / 2, 250, 220, 220);
    place("phonecall_middle", 0, 560, kPanelWidth, 60);
    place("phonecall_call", (kPanelWidth - 100) / 2, 680, 100, 100);
    place("phonecall_foot", 0, kPanelHeight - 260, kPanelWidth, 260);

    m_hangUp = panel->addNew<engine::ui::Button>(texture("phonecall_auflegen"));
    m_hangUp->setName("phonecall_hangup");
    m_hangUp->setSize(162 * scale, 162 * scale);
    m_hangUp->setX(static_cast<float>((kPanelWidth - 162) / 2) * scale);
    // The button sits 49 units below the top edge of the foot picture: 1136 - 260 + 49 = 925.
    m_hangUp->setY(static_cast<float>(kPanelHeight - 260 + 49) * scale);
    m_hangUpTap = m_hangUp->triggered().connect([this] { hide(); });

    addLine("phonecall_name", "Velna", 72, 40)->setTouchable(false);
    addLine("phonecall_mobil", transl("Mobil"), 32, 140)->setTouchable(false);
    addLine("phonecall_desc", transl(m_call->text_id), 32, 630)->setTouchable(false);
    m_stateLine = addLine("phonecall_state", "", 36, kStateLineY);
    m_stateLine->setTouchable(false);
    // The timer shares the state line's place, so the two take turns: one is hidden before the
    // other is shown.
    m_timerLine = addLine("phonecall_timer", "", 36, kStateLineY);
    m_timerLine->setTouchable(false);
    m_timerLine->setVisible(false);
    // Kept without dots, so that each tick can build its text from a clean start.
    m_diallingText = transl("wird_gewaehlt");
}

// An overlay that is still fading out counts as visible too, so a new call cannot begin until the
// last one has gone.
void PhoneCall::show() {
    if (!m_call || !m_built || visible() || !views.juggler) return;
    m_dots = 0;
    m_stateLine->setText(m_diallingText);
    m_stateLine->setAlpha(0);
    m_stateLine->setVisible(true);
    m_timerLine->setVisible(false);
    m_timerLine->setText("");
    m_state = State::FadingIn;
    setAlpha(0);
    setVisible(true);
    m_fade = views.juggler->tween(*this, 0.4, {.alpha = 1.f, .onComplete = [this] { startDialling(); }});
}

void PhoneCall::startDialling() {
    m_state = State::Dialling;
    // Marked once the overlay stands: a call hung up during the fade-in still counts as unopened.
    m_call->has_clicked = 1;
    if (app.phonecallsModel) app.phonecallsModel->setClicked();
    if (m_hooks.callStarted) m_hooks.callStarted();
    m_lineFade = views.juggler->tween(*m_stateLine, 0.3, {.alpha = 1.f});
    // While the app is away the timers wait; setActive(true) finds the Dialling state and starts
    // them.
    if (!m_held) dialTimers();
}

// Used for the first start and for the return of the app. Both timers begin from zero, so a call
// held after three seconds of dialling dials for the full four seconds again.
void PhoneCall::dialTimers() {
    m_dotTimer = views.juggler->delayedCall(
        0.3, [this] { dotTick(); }, 0);
    m_connectLater = views.juggler->delayedCall(kDialSeconds, [this] { connect(); });
}

void PhoneCall::setActive(bool active) {
    if (active == !m_held) return;
    // The flag is recorded in every state. A hold during a fade has no timer to stop here, but
    // startDialling() and startRecording() look at it when they run.
    m_held = !active;
    if (!views.juggler) return;
    if (m_held) {
        if (m_state == State::Dialling) {
            m_dotTimer.cancel();
            m_connectLater.cancel();
        } else if (m_state == State::Connected && m_recording) {
            m_recording->pause();
            m_secondTimer.cancel();
        }
        return;
    }
    if (m_state == State::Dialling) {
        dialTimers();
    } else if (m_state == State::Connected && m_recording) {
        m_recording->resume();
        m_secondTimer = views.juggler->delayedCall(
            1.0, [this] { secondTick(); }, 0);
    }
}

void PhoneCall::dotTick() {
    // The text is written before the count moves on, so the ticks show 0, 1, 2 and 3 dots and then
    // 0 again, a round of 1.2 seconds.
    m_stateLine->setText(m_diallingText + std::string(static_cast<size_t>(m_dots), '.'));
    m_dots = m_dots >= 3 ? 0 : m_dots + 1;
}

void PhoneCall::connect() {
    // The dots stop first; a later tick would go on rewriting the line while it fades and after
    // the recording has begun.
    m_dotTimer.cancel();
    m_lineFade =
        views.juggler->tween(*m_stateLine, 0.3, {.alpha = 0.f, .onComplete = [this] { startRecording(); }});
}

void PhoneCall::startRecording() {
    m_state = State::Connected;
    // Any language but "de", and a missing settings model, leads to the English recording.
    std::string language = app.settingsModel ? app.settingsModel->getString("language") : "";
    std::string name = m_call->filename + (language == "de" ? "_de" : "_en");
    // The recording plays whatever the sound and music settings say: the player asked for the call.
    if (views.assets) m_recording = views.assets->playSound(name, kRecordingStartMs, 0, 1.0);
    if (!m_recording) {
        // Without the recording the overlay keeps its dialling line until the player hangs up.
        m_stateLine->setText(m_diallingText);
        m_stateLine->setAlpha(1);
        return;
    }
    m_stateLine->setVisible(false);
    m_recordingEnded = m_recording->ended().connect([this] { hide(); });
    // The app may have left while the line was fading. The recording is then paused right after
    // its start, and setActive(true) resumes it together with the timer.
    if (m_held) m_recording->pause();
    // The timer opens at "00:01", and the first tick a second later makes it "00:02".
    m_seconds = 1;
    m_timerLine->setText(formatCallTime(m_seconds));
    m_timerLine->setVisible(true);
    if (!m_held)
        m_secondTimer = views.juggler->delayedCall(
            1.0, [this] { secondTick(); }, 0);
}

void PhoneCall::secondTick() {
    ++m_seconds;
    m_timerLine->setText(formatCallTime(m_seconds));
}

void PhoneCall::stopEverything() {
    // Disconnected before the stop, so that an end reported by stopping cannot call hide() again.
    m_recordingEnded.disconnect();
    if (m_recording) m_recording->stop();
    m_recording.reset();
    m_secondTimer.cancel();
    m_dotTimer.cancel();
    m_connectLater.cancel();
    m_lineFade.cancel();
    m_fade.cancel();
}

void PhoneCall::hide() {
    // A second tap, or the recording ending during the fade-out, must not restart the hang-up.
    if (!visible() || m_state == State::HangingUp || m_state == State::Hidden || !views.juggler) return;
    // This also cancels a fade-in still under way, so startDialling() does not run afterwards. It
    // comes before the new fade is stored in m_fade, which it would otherwise cancel.
    stopEverything();
    m_state = State::HangingUp;
    if (views.assets) views.assets->playSound("auflegen", 0, 0, 1.0);
    m_fade = views.juggler->tween(*this, 0.4, {.alpha = 0.f, .delay = 0.1, .onComplete = [this] {
                                                   setVisible(false);
                                                   m_state = State::Hidden;
                                               }});
}

}  // namespace velna
