/*
 * Runs a dialog through the states Hidden, Opening, Shown, Closing and back to Hidden. A request
 * is either queued or opened; opening copies it into the fields, and apply writes them to the
 * children and starts the animations. A tap leads to close, which begins the closing, answers the
 * caller and then opens the next queued request. The state guards each step, including the ends of
 * animations that a newer request may have overtaken.
 */
#include "velna/view/components/overlays/Popup.h"

#include "velna/Config.h"

namespace velna {

namespace {
constexpr const char* kOkText = "Ok";
}

Popup::Popup(AppContext& app, ViewServices& views) : MainView(app, views) {
    setName("popup");
    setVisible(false);
}

Popup::~Popup() = default;

engine::text::TextFormat Popup::format(float size, float width, bool wrap) const {
    // Box children are laid out in design points; the box's own scale brings them to the screen.
    return {.font = "Lato-Light",
            .size = size,
            .color = 0xFFFFFF,
            .align = engine::text::Align::Center,
            .wordWrap = wrap,
            .width = width};
}

// A popup requested before the children existed is still in Opening, so apply shows it now.
void Popup::onAddedToStage() {
    build();
    apply();
}

// Requests still open or waiting are dropped without an answer, and the state goes back to Hidden
// so that a return to the stage shows nothing.
void Popup::onRemovedFromStage() {
    m_callback = nullptr;
    m_queue.clear();
    m_dimTween.cancel();
    m_boxTween.cancel();
    if (m_state != State::Hidden) {
        m_state = State::Hidden;
        setVisible(false);
    }
}

void Popup::build() {
    if (m_dim) return;
    const auto& c = *app.config;
    m_dim = addNew<engine::display::Picture>(texture("trans"));
    m_dim->setName("popup_dim");
    m_dim->setWidth(float(c.stageWidth));
    m_dim->setHeight(float(c.stageHeight));
    m_dim->setAlpha(0);

    m_box = addNew<engine::display::Container>();
    m_box->setName("popup_box");
    // With the pivot in the middle, the box grows and shrinks around its centre instead of its top
    // left corner.
    m_box->setPivotX(kBoxWidth / 2);
    m_box->setPivotY(kBoxHeight / 2);
    m_box->setPosition(float(c.stageWidth) / 2, float(c.stageHeight) * 0.4f);
    m_box->setScale(0);
    m_box->setAlpha(0);
    auto* bg = m_box->addNew<engine::display::Picture>(texture("popup_bg"));
    bg->setName("popup_bg");
    bg->setWidth(kBoxWidth);
    bg->setHeight(kBoxHeight);

    m_title = m_box->addNew<engine::ui::Label>("", format(34, 540, false));
    m_title->setName("popup_title");
    // A width of 540 at x 50 leaves 50 on both sides of the 640 wide box.
    m_title->setPosition(50, 50);
    m_content = m_box->addNew<engine::ui::Label>("", format(28, 540, true));
    m_content->setName("popup_text");
    m_content->setPosition(50, 120);

    // Two buttons on one row near the bottom of the box (the box's body spans x 20..620).
    const float rowY = kBoxHeight - kButtonHeight - 32;
    auto skin = texture("popup_btn");
    m_confirm = m_box->addNew<engine::ui::Button>(skin);
    m_confirm->setName("popup_confirm");
    m_confirm->setSize(kButtonWidth, kButtonHeight);
    // The buttons lie 8 either side of the middle: this one spans x 31 to 312, the other 328 to
    // 609.
    m_confirm->setPosition(kBoxWidth / 2 - 8 - kButtonWidth, rowY);
    m_close = m_box->addNew<engine::ui::Button>(skin);
    m_close->setName("popup_close");
    m_close->setSize(kButtonWidth, kButtonHeight);
    m_close->setPosition(kBoxWidth / 2 + 8, rowY);
    m_confirm->setLabel(transl("Ja"), format(26, 0, false));
    m_close->setLabel(transl("Nein"), format(26, 0, false));

    m_confirmTap = m_confirm->triggered().connect([this] { close(true); });
    m_closeTap = m_close->triggered().connect([this] { close(false); });
}

void Popup::show(const std::string& text, const std::string& title, const std::string& mode,
                 std::function<void(bool)> callback) {
    Request request{text, title, mode, std::move(callback)};
    if (m_state == State::Opening || m_state == State::Shown)
        m_queue.push_back(std::move(request));
    else
        open(std::move(request));
}

void Popup::open(Request request) {
    m_callback = std::move(request.callback);
    m_text = std::move(request.text);
    m_titleText = std::move(request.title);
    m_mode = std::move(request.mode);
    m_state = State::Opening;
    apply();
}

// Called both when a request opens and when the view joins the stage; whichever comes second finds
// both the children and the Opening state and does the work.
void Popup::apply() {
    if (!m_dim || m_state != State::Opening) return;
    const auto& c = *app.config;
    m_title->setText(m_titleText);
    m_content->setText(m_text);
    const bool info = m_mode == "info";
    m_close->setAlpha(1);
    // The same button serves both modes, so its text is set again for each popup.
    m_close->label()->setText(info ? kOkText : transl("Nein"));
    m_confirm->setAlpha(info ? 0.f : 1.f);
    // The previous close disabled both buttons.
    m_confirm->setEnabled(true);
    m_close->setEnabled(true);
    setVisible(true);

    if (!m_boxScale) {
        // The scale is worked out once and kept. On a stage 600 wide with a vertical scale of 1,
        // the 640 wide box does not fit, so the scale becomes 600 / 640 x 0.9, about 0.84, and the
        // box 540 wide. The height check can only reduce it further.
        float s = float(c.stageScaleY);
        if (kBoxWidth * s > c.stageWidth) s = float(c.stageWidth) / kBoxWidth * 0.9f;
        if (kBoxHeight * s > c.stageHeight) s = float(c.stageHeight) / kBoxHeight * 0.9f;
        m_boxScale = s;
    }

    // A popup that replaces a closing one finds the dim and the box half faded, so both start
    // again from zero.
    m_dim->setAlpha(0);
    m_dimTween = views.juggler->tween(*m_dim, kOpenSeconds, {.alpha = kDimAlpha});
    m_box->setScale(0);
    m_box->setAlpha(0);
    m_boxTween = views.juggler->tween(
        *m_box, kOpenSeconds,
        {.alpha = 1.f, .scale = *m_boxScale, .ease = engine::anim::Ease::EaseInOutBack, .onComplete = [this] {
             // The popup may already have been answered while it was opening; Closing must then
             // not turn into Shown.
             if (m_state == State::Opening) m_state = State::Shown;
         }});
}

void Popup::close(bool confirmed) {
    // Only an open popup can be answered, so a second tap during the closing does nothing.
    if (m_state != State::Opening && m_state != State::Shown) return;
    // Taken out of the field before it runs, because the callback may call show(), which stores a
    // new one there.
    auto callback = std::move(m_callback);
    m_callback = nullptr;
    m_state = State::Closing;
    m_confirm->setEnabled(false);
    m_close->setEnabled(false);
    m_dimTween = views.juggler->tween(*m_dim, kDimCloseSeconds, {.alpha = 0.f});
    m_boxTween = views.juggler->tween(
        *m_box, kOpenSeconds,
        {.alpha = 0.f, .scale = 0.f, .ease = engine::anim::Ease::EaseInOutBack, .onComplete = [this] {
             // A popup opened during the closing has moved the state on, and this ending must not
             // hide it.
             if (m_state != State::Closing) return;
             m_state = State::Hidden;
             // The dim fades for 1.0 s but the box is gone after 0.7 s, so the rest of the fade is
             // cut short.
             m_dimTween.cancel();
             setVisible(false);
         }});
    // The answer comes after the closing has begun, so that a caller who opens the next popup from
    // here gets it shown rather than closed by this tap.
    if (callback) callback(confirmed);
    // Otherwise the first one that waited shows.
    if (m_state == State::Closing && !m_queue.empty()) {
        // Opens without waiting for the closing animation. If the callback opened a popup itself,
        // the state is Opening and the queue stays as it is.
        auto next = std::move(m_queue.front());
        m_queue.pop_front();
        open(std::move(next));
    }
}

}  // namespace velna
