/*
 * Lays a full-stage picture with a close button over the game and reports back once the player has
 * closed it. The children are built once, on first joining the stage, and show() and hide() then
 * only fade them. show() keeps the caller's callback in m_closed, and hide() runs it when the
 * fade-out is complete. m_closing marks that fade-out, during which the screen is still visible
 * but takes no second hide().
 */
#include "velna/view/components/overlays/screens/GameOverScreen.h"

#include "engine/display/Picture.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"

namespace velna {

GameOverScreen::GameOverScreen(AppContext& app, ViewServices& views) : MainView(app, views) {
    setVisible(false);
    setAlpha(0);
}

GameOverScreen::~GameOverScreen() = default;

void GameOverScreen::onAddedToStage() {
    if (!m_built) build();
}

// The fades act on this screen and its button, so they must not run on once it has left the stage.
void GameOverScreen::onRemovedFromStage() {
    m_fade.cancel();
    m_closeFade.cancel();
}

void GameOverScreen::build() {
    m_built = true;
    const float stageW = static_cast<float>(app.config->stageWidth);
    const float stageH = static_cast<float>(app.config->stageHeight);

    // The story is held while the screen shows, so the chat below must not take taps meanwhile.
    auto* backdrop = addNew<engine::display::Picture>(texture("trans"));
    backdrop->setName("gameover_backdrop");
    backdrop->setWidth(stageW);
    backdrop->setHeight(stageH);
    backdrop->setAlpha(0.9f);

    // The picture carries its words: every language but German has its English variant.
    const bool german = app.settingsModel && app.settingsModel->getString("language") == "de";
    // A missing English picture falls back to "over", so the screen still has a picture. Without a
    // settings model the language counts as not German.
    auto picture = german ? nullptr : texture("over_en");
    auto* over = addNew<engine::display::Picture>(picture ? picture : texture("over"));
    over->setName("gameover_picture");
    // The picture is only ever enlarged; on a smaller stage it keeps its own size. The scale is
    // set before the centring below reads the width.
    if (app.config->stageScaleY > 1) over->setScale(sy(1));
    over->setPosition((stageW - over->width()) / 2, 0);
    over->setTouchable(false);

    const float size = sy(72);
    m_close = addNew<engine::ui::Button>(texture("btn_close"));
    m_close->setName("gameover_close");
    m_close->setSize(size, size);
    // The margins are stage pixels and do not scale: a 72-pixel button on a 640-pixel stage gets x
    // = 640 - 30 - 72 = 538.
    m_close->setPosition(stageW - 30 - size, 40);
    m_close->setAlpha(0);
    m_tap = m_close->triggered().connect([this] { hide(); });
}

void GameOverScreen::show(std::function<void()> closed) {
    // The screen stays visible until its fade-out ends, so a call during that time is ignored and
    // its callback is not kept.
    if (!m_built || visible() || !views.juggler) return;
    m_closed = std::move(closed);
    m_closing = false;
    setAlpha(0);
    setVisible(true);
    m_close->setAlpha(0);
    m_fade = views.juggler->tween(*this, 0.5, {.alpha = 1.f});
    // The button starts 0.9 seconds in, after the screen's own half-second fade, and is fully
    // drawn at 1.3 seconds.
    m_closeFade = views.juggler->tween(*m_close, 0.4, {.alpha = 1.f, .delay = 0.9});
}

void GameOverScreen::hide() {
    if (!visible() || m_closing || !views.juggler) return;
    m_closing = true;
    m_fade = views.juggler->tween(*this, 0.3, {.alpha = 0.f, .onComplete = [this] {
                                                   // Both flags are reset before the callback runs,
                                                   // because show() would refuse a screen that is still
                                                   // visible.
                                                   setVisible(false);
                                                   m_closing = false;
                                                   // The callback may show this screen again (a second
                                                   // game-over node right after): take it out first.
                                                   auto closed = std::move(m_closed);
                                                   // Moving from a std::function leaves its content
                                                   // unspecified, so it is emptied here. Doing this
                                                   // after the call would wipe a callback that a new
                                                   // show() has just stored.
                                                   m_closed = nullptr;
                                                   if (closed) closed();
                                               }});
}

}  // namespace velna
