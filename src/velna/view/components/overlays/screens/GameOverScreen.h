// The game-over screen: shown when the story reaches a game-over node, it holds the story until the
// player closes it; then the story goes on with the node that follows.
//
// The root makes one on first use and keeps it, hidden between showings, in its middle layer. The
// screen owns its display children and animations; whoever shows it hands in what closing it does.
#pragma once

#include <functional>

#include "engine/anim/Juggler.h"
#include "engine/ui/Button.h"
#include "velna/view/MainView.h"

namespace velna {

class GameOverScreen : public MainView {
  public:
    GameOverScreen(AppContext& app, ViewServices& views);
    ~GameOverScreen() override;

    // Fades the screen in; closed runs once the player has closed it (the story passes the node on).
    // Nothing while the screen is already shown.
    void show(std::function<void()> closed = {});
    // Fades the screen out, then hides it and runs the closed callback of this showing.
    void hide();
    bool shown() const { return visible() && !m_closing; }

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void build();

    bool m_built = false;
    bool m_closing = false;
    std::function<void()> m_closed;
    engine::ui::Button* m_close = nullptr;
    engine::core::Connection m_tap;
    engine::anim::AnimHandle m_fade, m_closeFade;
};

}  // namespace velna
