// The phone-call overlay: plays the heroine's recorded call the way a phone would. It dials for four
// seconds with animated dots, then plays the recording in the player's language while a call timer
// counts up, and hangs up when the recording ends or the player taps the red button.
//
// The root keeps one overlay in its middle layer and replaces it on every tap of the header's call
// button, so each call plays from the start. The overlay owns its display children, its animations
// and the playing recording; the call record belongs to the phone-call model.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/model/PhonecallsModel.h"
#include "velna/view/MainView.h"

namespace engine::sound {
class SoundChannel;
}

namespace velna {

class PhoneCall : public MainView {
  public:
    // The recording starts this far in: it opens with line noise that the dialling already stood for.
    static constexpr int64_t kRecordingStartMs = 1200;
    static constexpr double kDialSeconds = 4.0;

    enum class State { Hidden, FadingIn, Dialling, Connected, HangingUp };

    struct Hooks {
        // The player has opened the call (it is marked as clicked): the header's button stops blinking.
        std::function<void()> callStarted;
    };

    PhoneCall(AppContext& app, ViewServices& views, Hooks hooks = {});
    ~PhoneCall() override;

    // Starts dialling; nothing when the overlay is visible already or there is no call.
    void show();
    // Hangs up (also the hang-up button and the end of the recording).
    void hide();

    // The app left (false) or came back: the call holds where it is (dialling, or the recording and
    // its timer) and goes on from there, so no part of it passes unheard.
    void setActive(bool active);
    bool held() const { return m_held; }

    State state() const { return m_state; }
    bool hasCall() const { return m_call.has_value(); }
    // The call timer's reading of a count of seconds: "00:0" + n below 10, else "00:" + n (no minutes).
    static std::string formatCallTime(int seconds);

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void build();
    void startDialling();
    void dialTimers();
    void dotTick();
    void connect();
    void startRecording();
    void secondTick();
    void stopEverything();
    engine::ui::Label* addLine(const std::string& name, const std::string& text, double size, double y);

    Hooks m_hooks;
    std::optional<Phonecall> m_call;
    bool m_built = false;
    State m_state = State::Hidden;
    std::string m_diallingText;
    int m_dots = 0;
    int m_seconds = 0;
    bool m_held = false;

    engine::ui::Label* m_stateLine = nullptr;
    engine::ui::Label* m_timerLine = nullptr;
    engine::ui::Button* m_hangUp = nullptr;

    std::shared_ptr<engine::sound::SoundChannel> m_recording;
    engine::core::Connection m_recordingEnded;
    engine::core::Connection m_hangUpTap;
    engine::anim::AnimHandle m_fade;
    engine::anim::AnimHandle m_lineFade;
    engine::anim::AnimHandle m_dotTimer;
    engine::anim::AnimHandle m_secondTimer;
    engine::anim::AnimHandle m_connectLater;
};

}  // namespace velna
