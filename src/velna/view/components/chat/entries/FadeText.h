// A full-screen overlay for a fade-text node: a dark backdrop fades in, then one line of white text
// fades in, stays, and fades out. When the text is fully shown the owner is told (it hides the header
// and the chat view); when the text is gone it is told again (it moves the story on). The overlay
// stays as a backdrop afterwards and never removes itself. It owns its pictures and animations; the
// callbacks are the owner's and are not called once the overlay has left the stage.
#pragma once

#include <functional>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/display/Picture.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"

namespace velna {

class FadeText : public MainView {
public:
    static constexpr double kBackdropFadeIn = 1;
    static constexpr double kTextDelay = 1.5;
    static constexpr double kTextFadeIn = 2;
    static constexpr double kTextHold = 3.5;
    static constexpr double kTextFadeOut = 1.5;

    FadeText(AppContext& app, ViewServices& views, std::string text, std::function<void()> textShown,
             std::function<void()> finished);

    engine::display::Picture* backdrop() const { return m_backdrop; }
    engine::ui::Label* textLabel() const { return m_text; }

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    std::string m_textValue;
    std::function<void()> m_textShown, m_finished;
    engine::display::Picture* m_backdrop = nullptr;
    engine::ui::Label* m_text = nullptr;
    engine::anim::AnimHandle m_backdropFade, m_textIn, m_textOut;
    bool m_started = false;
};

}  // namespace velna
