/*
 * Plays a fixed sequence of fades, started by the first adding to the stage and driven by the
 * juggler. The backdrop and text fades start together, the text's with a delay, and the text's
 * fade-out is created only when its fade-in completes. The owner's callbacks hang on the ends of
 * the two text fades.
 */
#include "velna/view/components/chat/entries/FadeText.h"

#include "velna/Config.h"

namespace velna {

FadeText::FadeText(AppContext& app, ViewServices& views, std::string text, std::function<void()> textShown,
                   std::function<void()> finished)
    : MainView(app, views),
      m_textValue(std::move(text)),
      m_textShown(std::move(textShown)),
      m_finished(std::move(finished)) {
    setName("fadetext");
}

void FadeText::onAddedToStage() {
    // The sequence runs once per object; adding it again neither builds the parts twice nor
    // restarts the fades.
    if (m_started) return;
    m_started = true;
    const float w = static_cast<float>(app.config->stageWidth),
                h = static_cast<float>(app.config->stageHeight);
    m_backdrop = addNew<engine::display::Picture>(texture("trans"));
    m_backdrop->setName("fadetext_bg");
    m_backdrop->setWidth(w);
    m_backdrop->setHeight(h);
    m_backdrop->setAlpha(0);

    engine::text::TextFormat format;
    format.font = "Lato-Light";
    format.size = sy(46);
    format.color = 0xFFFFFF;
    format.align = engine::text::Align::Center;
    format.width = w;
    m_text = addNew<engine::ui::Label>(m_textValue, format);
    m_text->setName("fadetext_text");
    m_text->setY(0.4f * h);
    m_text->setAlpha(0);

    // views.juggler must be set by now. Counted from here, the backdrop is full at 1 s, the text
    // fades in from 1.5 to 3.5 s, holds until 7 s and is gone at 8.5 s.
    m_backdropFade = views.juggler->tween(*m_backdrop, kBackdropFadeIn, {.alpha = 1.f});
    m_textIn = views.juggler->tween(*m_text, kTextFadeIn,
                                    {.alpha = 1.f, .delay = kTextDelay, .onComplete = [this] {
                                         if (m_textShown) m_textShown();
                                         m_textOut = views.juggler->tween(
                                             *m_text, kTextFadeOut,
                                             {.alpha = 0.f, .delay = kTextHold, .onComplete = [this] {
                                                  if (m_finished) m_finished();
                                              }});
                                     }});
}

void FadeText::onRemovedFromStage() {
    // Letting go of the handles ends the sequence, which keeps the callbacks, with their captured
    // this, from running after removal.
    m_backdropFade = {};
    m_textIn = {};
    m_textOut = {};
}

}  // namespace velna
