// The first-start screen: an introduction text and a start button; the tap on it starts the logo
// sequence (the logo bounces in with a jingle and fades away) before the chat begins. It runs on every
// start until its sequence has reached its end once (the setting app_init).
//
// The chat view makes it as its own child and removes it when it reports that it has finished. The
// screen owns its display children and its pending steps; leaving the stage cancels them.
#pragma once

#include <functional>

#include "engine/anim/Juggler.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"

namespace velna {

class VelnaStart : public MainView {
  public:
    // Times of the logo sequence, in seconds from the tap on the start button.
    static constexpr double kLogoIn = 1.5;
    static constexpr double kLogoOut = 6.2;
    static constexpr double kFinish = 10.9;

    struct Hooks {
        // Whether interface sounds may play now; none: they never do.
        std::function<bool()> isSoundActive;
        // Whether the story was stopped meanwhile (a change of chat type); then the screen ends silently.
        std::function<bool()> gameStopped;
        // The sequence has run to its end: the chat view removes the screen and loads the chat.
        std::function<void()> finished;
    };

    VelnaStart(AppContext& app, ViewServices& views, Hooks hooks);
    ~VelnaStart() override;

    // Shows the screen; the introduction and the start button fade in a second later.
    void showText();
    bool sequenceStarted() const { return m_started; }

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void build();
    void startSequence();
    void playSound(const std::string& name);
    void finish();
    void cancelSteps();

    Hooks m_hooks;
    bool m_built = false;
    bool m_started = false;
    float m_scale = 1;
    engine::display::Container* m_logo = nullptr;
    engine::ui::Label* m_intro = nullptr;
    engine::ui::Button* m_button = nullptr;
    engine::core::Connection m_tap;
    engine::anim::AnimHandle m_introFade, m_buttonFade, m_logoIn, m_logoOut, m_logoInLater, m_logoOutLater,
        m_finishLater;
};

}  // namespace velna
