// The strip below the chat list: shows who is typing, that the heroine is busy (with the wait's
// countdown and the skip button), that she uses the camera, that an answer is awaited, or a text field
// with a send button. It holds no story logic: the chat controller and the chat view switch it with
// setMode and it hands typed text back through its hooks.
//
// Made once by the chat view; owns its display children, fades and the busy text's rewrite timer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Juggler.h"
#include "engine/core/Signal.h"
#include "velna/view/MainView.h"

namespace engine::display {
class Picture;
class NineSlice;
}  // namespace engine::display
namespace engine::ui {
class Button;
class Label;
class TextInput;
}  // namespace engine::ui

namespace velna {

// What the bar reaches outside itself. Every member may be empty: that action is then left out.
struct ChatBottomHooks {
    // The typed answer, words already capitalised.
    std::function<void(const std::string&)> input;
    // The skip button was tapped (the chat controller's skipCurrentDelay).
    std::function<void()> skip;
    // The skip button came up: the header shows the player's balance.
    std::function<void()> showCurrency;
    // Milliseconds left of the running wait, or -1 (the main menu's countdown).
    std::function<int64_t()> busyCountdown;
    // An information popup with the default title.
    std::function<void(const std::string& text)> infoPopup;
    // Plays an interface sound; the owner checks whether sound is active.
    std::function<void(const std::string& name)> playSound;
};

class ChatBottom : public MainView {
public:
    static constexpr double DELAY_WIRITNG = 0.3;
    static constexpr double DELAY_BUSY = 3;
    static constexpr double DELAY_PHOTO = 3;
    static constexpr double kFade = 0.2;
    static constexpr double kBusyRewriteSeconds = 60;
    // The skip button blinks between this and full opacity.
    static constexpr float kSkipBlinkLow = 0.3f;

    ChatBottom(AppContext& app, ViewServices& views, ChatBottomHooks hooks = {});
    ~ChatBottom() override;

    void setHooks(ChatBottomHooks hooks) { m_hooks = std::move(hooks); }
    void setMode(const std::string& mode = "none", const nlohmann::json& payload = nullptr);

    const std::string& mode() const { return m_mode; }
    const nlohmann::json& payload() const { return m_payload; }
    // Height of the bar on screen: 80 design points plus the safe space.
    float barHeight() const;
    bool built() const { return m_built; }

    // The elements, for the chat view's placement and for tests.
    engine::ui::TextInput* textField() const { return m_input; }
    engine::ui::Label* decisionLabel() const { return m_decisionLabel; }
    engine::ui::Label* busyLabel() const { return m_busyLabel; }
    engine::display::Container* skipGroup() const { return m_skipGroup; }
    engine::ui::Label* skipLabel() const { return m_skipLabel; }
    // The width the bar's lines have inside the text field.
    float lineWidth() const { return m_lineWidth; }

    // Fits a line of the bar into width: at the bar's size when it fits, else at a smaller size down
    // to four fifths, else on two lines at that size, else shortened with an ellipsis before keep (a
    // tail of text, e.g. the countdown, that stays readable) or at its end. Returns the text set.
    static std::string fitLine(engine::ui::Label& label, const std::string& text, float width, float size,
                               const std::string& keep = {});

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void build();
    void setBusyMode();
    void setBusyText();
    // Sets a line of the bar (the decision or busy label) fitted into the field and centred on the bar.
    void setLine(engine::ui::Label& label, const std::string& text, const std::string& keep = {});
    // The input node's question as the field's prompt, fitted into the field's one line.
    void setPrompt(const std::string& text);
    void resolveInput();
    void detachInput();
    void updateSendLook();

    void show(engine::display::DisplayObject* obj, double seconds = kFade, double delay = 0);
    void hide(engine::display::DisplayObject* obj, double seconds = kFade, double delay = 0);
    void fade(engine::display::DisplayObject* obj, float alpha, double seconds, double delay,
              std::function<void()> done = {});
    void stopCursor();
    void startCursor();
    bool fullyShown(const engine::display::DisplayObject* obj) const;

    ChatBottomHooks m_hooks;
    std::string m_mode = "none";
    nlohmann::json m_payload;
    nlohmann::json m_node;  // the input node's row while its answer is pending
    std::function<void(const std::string&)> m_cbInput;
    bool m_built = false;

    engine::display::Picture* m_background = nullptr;
    engine::display::Picture* m_speechOff = nullptr;
    engine::display::Picture* m_speechOn = nullptr;
    engine::display::Picture* m_busyIcon = nullptr;
    engine::display::Picture* m_photoIcon = nullptr;
    engine::display::NineSlice* m_fieldBg = nullptr;
    engine::ui::TextInput* m_input = nullptr;
    engine::ui::Label* m_decisionLabel = nullptr;
    engine::ui::Label* m_busyLabel = nullptr;
    engine::ui::Button* m_send = nullptr;
    engine::display::Picture* m_sendOff = nullptr;
    engine::display::Container* m_skipGroup = nullptr;
    engine::ui::Button* m_skip = nullptr;
    engine::ui::Label* m_skipLabel = nullptr;
    float m_lineLeft = 0, m_lineWidth = 0, m_lineMiddle = 0, m_inputWidth = 0;
    engine::display::Picture* m_cursor = nullptr;

    std::vector<engine::anim::AnimHandle> m_fades;
    engine::anim::AnimHandle m_cursorBlink;
    engine::anim::AnimHandle m_busyRewrite;
    engine::core::Connection m_enterConn, m_sendConn, m_skipConn, m_changedConn;
};

}  // namespace velna
