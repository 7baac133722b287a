// The app's one modal dialog: a box with a title, a text and one or two buttons over a dimmed screen,
// telling its caller through a callback whether the player confirmed. One popup shows at a time: a
// show() while another is open waits in a queue and follows once that one is answered (every caller's
// callback runs); a show() during a closing replaces the closing at once.
//
// The root makes one per chat build and puts it into its top layer. It builds its children when it
// joins the display and owns them; leaving the display forgets the callback and stops the animations.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/display/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"

namespace velna {

class Popup : public MainView {
  public:
    static constexpr float kBoxWidth = 640;
    static constexpr float kBoxHeight = 427;
    static constexpr float kButtonWidth = 281;
    static constexpr float kButtonHeight = 65;
    static constexpr double kOpenSeconds = 0.7;
    static constexpr double kDimCloseSeconds = 1.0;
    static constexpr float kDimAlpha = 0.9f;

    enum class State { Hidden, Opening, Shown, Closing };

    Popup(AppContext& app, ViewServices& views);
    ~Popup() override;

    // mode "info" shows one button ("Ok", answering false; the invisible confirm button on the left
    // still answers true); any other mode shows "Ja" and "Nein". callback may be empty.
    void show(const std::string& text = "", const std::string& title = "Info",
              const std::string& mode = "info", std::function<void(bool)> callback = nullptr);

    State state() const { return m_state; }
    // How many popups wait behind the one shown.
    size_t waiting() const { return m_queue.size(); }
    // The box scale, fixed by the first show().
    std::optional<float> boxScale() const { return m_boxScale; }
    engine::ui::Button* confirmButton() const { return m_confirm; }
    engine::ui::Button* closeButton() const { return m_close; }
    engine::ui::Label* titleLabel() const { return m_title; }
    engine::ui::Label* contentLabel() const { return m_content; }

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    void build();
    void apply();
    void close(bool confirmed);
    engine::text::TextFormat format(float size, float width, bool wrap) const;

    engine::display::Picture* m_dim = nullptr;
    engine::display::Container* m_box = nullptr;
    engine::ui::Label* m_title = nullptr;
    engine::ui::Label* m_content = nullptr;
    engine::ui::Button* m_confirm = nullptr;
    engine::ui::Button* m_close = nullptr;
    engine::core::Connection m_confirmTap, m_closeTap;
    engine::anim::AnimHandle m_dimTween, m_boxTween;

    struct Request {
        std::string text, title, mode;
        std::function<void(bool)> callback;
    };
    void open(Request request);

    std::deque<Request> m_queue;
    std::function<void(bool)> m_callback;
    std::string m_text, m_titleText, m_mode = "info";
    std::optional<float> m_boxScale;
    State m_state = State::Hidden;
};

}  // namespace velna
