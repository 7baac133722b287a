// The bottom bar's elements, its modes and the typed answer; see ChatBottom.h.
#include "velna/view/components/chat/bottom/ChatBottom.h"

#include <cmath>

#include "engine/display/NineSlice.h"
#include "engine/display/Picture.h"
#include "engine/display/Stage.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "velna/Config.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/StoryValue.h"
#include "velna/view/BusyText.h"

namespace velna {

using engine::display::DisplayObject;
using engine::display::NineSlice;
using engine::display::Picture;
using engine::text::Align;
using engine::text::TextFormat;

namespace {

constexpr const char* kFont = "Lato-Light";
constexpr uint32_t kSkipLabelColor = 0xF7F1DF;

// Draws a picture at the given size; a picture without its texture stays empty.
void fitSize(Picture& p, float w, float h) {
    // Leaving here also keeps the divisions below from dividing by zero.
    if (!p.texture() || p.texture()->width() <= 0 || p.texture()->height() <= 0) return;
    p.setScaleX(w / p.texture()->width());
    p.setScaleY(h / p.texture()->height());
}

// An empty string counts as blank too, because the search then finds nothing.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The input node's payload: the row's payload text parsed, or an object already parsed.
nlohmann::json rowPayload(const nlohmann::json& row) {
    if (!row.is_object() || !row.contains("payload")) return nlohmann::json::object();
    const auto& p = row["payload"];
    if (p.is_object()) return p;
    if (p.is_string()) {
        // Parsing runs with exceptions off: broken text gives a discarded value, which is not an
        // object, so the caller gets the empty object instead of a throw.
        auto parsed = nlohmann::json::parse(p.get<std::string>(), nullptr, false);
        if (parsed.is_object()) return parsed;
    }
    return nlohmann::json::object();
}

}  // namespace

ChatBottom::ChatBottom(AppContext& app, ViewServices& views, ChatBottomHooks hooks)
    : MainView(app, views), m_hooks(std::move(hooks)) {}

ChatBottom::~ChatBottom() = default;

// The controls are laid out in the upper sy(80); the safe space is added below them and is covered
// by the background alone.
float ChatBottom::barHeight() const { return sy(80) + static_cast<float>(app.config->getSafeSpace()); }

void ChatBottom::onAddedToStage() {
    // The children outlive a removal from the stage, so a later return finds them in place and
    // must not add them a second time.
    if (!m_built) build();
}

// Lets go of whatever could still call back into the bar while it is off the stage: tweens,
// delayed calls, the countdown rewrite and the input and skip connections. The children and
// m_built stay.
void ChatBottom::onRemovedFromStage() {
    m_fades.clear();
    m_cursorBlink.cancel();
    m_busyRewrite.cancel();
    detachInput();
    m_skipConn.disconnect();
    m_node = nullptr;
    m_cbInput = nullptr;
}

void ChatBottom::build() {
    // Set before anything is made because the setMode call at the end of this method does nothing
    // to the elements while the flag is false.
    m_built = true;
    const float w = static_cast<float>(app.config->stageWidth);
    const float mid = sy(40);

    m_background = addNew<Picture>(texture("bottom_bg"));
    m_background->setName("bottom_bg");
    fitSize(*m_background, w, barHeight());

    // Centres each icon in one column, 54 wide and starting at 20, so icons of different widths
    // share a middle: the photo icon, 42 wide, starts (54 - 42) / 2 = 6 further in, at 26.
    auto icon = [&](const char* name, float iw, float ih) {
        auto* p = addNew<Picture>(texture(name));
        p->setName(name);
        fitSize(*p, sx(iw), sy(ih));
        p->setPosition(sx(20) + (sx(54) - sx(iw)) / 2, mid - sy(ih) / 2);
        p->setAlpha(0);
        return p;
    };
    m_speechOff = icon("speech_off", 54, 48);
    m_speechOn = icon("speech_on", 54, 48);
    m_busyIcon = icon("busy_icon", 50, 49);
    m_photoIcon = icon("photo_icon", 42, 37);

    // The field runs from right of the icons up to the send button.
    const float left = sx(90);
    // The send button starts 160 from the right edge, so ending the field at 170 leaves a space of
    // 10 between them.
    const float right = w - sx(170);
    const float fieldW = std::max(0.f, right - left);
    m_fieldBg = addNew<NineSlice>(texture("input_bg"), engine::display::Rect{15, 15, 15, 15});
    m_fieldBg->setName("input_bg");
    m_fieldBg->setSize(fieldW, sy(49));
    m_fieldBg->setPosition(left, mid - sy(49) / 2);

    TextFormat inputFormat{.font = kFont, .size = sy(34), .color = color("chatbottom_input")};
    // Matches the inset of 15 on either side used for the position below; the width is also the
    // room setPrompt fits the prompt into.
    m_inputWidth = std::max(0.f, fieldW - sx(30));
    m_input = addNew<engine::ui::TextInput>(m_inputWidth, sy(49), inputFormat);
    m_input->setName("input_text");
    m_input->setPromptFormat({.font = kFont, .size = sy(30), .color = color("chatbottom_input_prompt")});
    m_input->setPosition(left + sx(15), mid - sy(49) / 2);

    // The bar's lines stand inside the text field, clear of its rounded ends and of the buttons.
    m_lineLeft = left + sx(12);
    m_lineWidth = std::max(0.f, fieldW - sx(24));
    m_lineMiddle = mid;
    m_decisionLabel = addNew<engine::ui::Label>("", TextFormat{.font = kFont, .size = sy(30), .color = color("decision_label")});
    m_decisionLabel->setName("decision_label");
    m_decisionLabel->setPosition(m_lineLeft, mid - sy(18));
    m_decisionLabel->setAlpha(0);
    m_busyLabel = addNew<engine::ui::Label>("", TextFormat{.font = kFont, .size = sy(30), .color = color("busy_label")});
    m_busyLabel->setName("busy_label");
    // The bar's lines lie over the text field: they show, they do not take the field's taps.
    m_decisionLabel->setTouchable(false);
    m_busyLabel->setTouchable(false);
    m_busyLabel->setPosition(m_lineLeft, mid - sy(18));
    m_busyLabel->setAlpha(0);

    m_send = addNew<engine::ui::Button>(texture("btn_send"));
    m_send->setName("btn_send");
    m_send->setSize(sx(150), sy(80));
    m_send->setPosition(w - sx(160), 0);
    m_send->setAlpha(0);
    m_sendOff = addNew<Picture>(texture("btn_send_off"));
    m_sendOff->setName("btn_send_off");
    fitSize(*m_sendOff, sx(150), sy(80));
    m_sendOff->setPosition(w - sx(160), 0);
    m_sendOff->setTouchable(false);  // taps reach the send button below
    m_sendOff->setAlpha(0);

    // Icon and word share one group so that a single alpha and a single touch flag govern both;
    // the busy mode blinks and arms the group as a whole.
    m_skipGroup = addNew<engine::display::Container>();
    m_skipGroup->setName("skip_group");
    m_skipGroup->setPosition(w - sx(90), 0);
    m_skip = m_skipGroup->addNew<engine::ui::Button>(texture("btn_skip"));
    m_skip->setName("btn_skip");
    m_skip->setSize(sx(80), sy(80));
    // The word stands below the icon, which leaves the button's lowest quarter free for it.
    m_skipLabel = m_skipGroup->addNew<engine::ui::Label>(
        "skip", TextFormat{.font = kFont, .size = sy(22), .color = kSkipLabelColor, .align = Align::Center, .width = sx(80)});
    m_skipLabel->setName("skip_label");
    m_skipLabel->setTouchable(false);
    m_skipLabel->setY(std::round(sy(54)));
    m_skipGroup->setAlpha(0);
    m_skipGroup->setTouchable(false);

    m_cursor = addNew<Picture>(texture("input_blink"));
    m_cursor->setName("input_blink");
    fitSize(*m_cursor, sx(5), sy(36));
    m_cursor->setPosition(m_lineLeft, mid - sy(18));
    m_cursor->setTouchable(false);
    m_cursor->setAlpha(0);

    // Connected once for the life of the bar, unlike the enter and send connections, which come
    // and go with the input mode. updateSendLook therefore checks the mode itself.
    m_changedConn = m_input->changed().connect([this] { updateSendLook(); });

    setMode("none", {{"node_id", -1}});
}

// --- fades -------------------------------------------------------------------------------------------

void ChatBottom::fade(DisplayObject* obj, float alpha, double seconds, double delay, std::function<void()> done) {
    // Without a juggler the object jumps to its final alpha and done runs at once, so callers must
    // be ready for done before this method returns. It also runs for a null object.
    if (!obj || !views.juggler) {
        if (obj) obj->setAlpha(alpha);
        if (done) done();
        return;
    }
    // The handle is kept until the next setMode or removal from the stage clears the list.
    m_fades.push_back(views.juggler->tween(*obj, seconds, {.alpha = alpha, .delay = delay, .onComplete = std::move(done)}));
}

void ChatBottom::show(DisplayObject* obj, double seconds, double delay) { fade(obj, 1.f, seconds, delay); }

void ChatBottom::hide(DisplayObject* obj, double seconds, double delay) { fade(obj, 0.f, seconds, delay); }

bool ChatBottom::fullyShown(const DisplayObject* obj) const { return obj && obj->alpha() >= 1.f; }

void ChatBottom::stopCursor() {
    m_cursorBlink.cancel();
    if (m_cursor) m_cursor->setAlpha(0);
}

void ChatBottom::startCursor() {
    if (!m_cursor || !views.juggler) return;
    // A blink already running is ended first, or two tweens would drive the same alpha.
    m_cursorBlink.cancel();
    m_cursor->setAlpha(0);
    m_cursorBlink = views.juggler->tween(*m_cursor, 0.7, {.alpha = 1.f, .repeatCount = 0, .reverse = true});
}

// --- modes -------------------------------------------------------------------------------------------

void ChatBottom::setMode(const std::string& mode, const nlohmann::json& payload) {
    // The same mode for the same node changes nothing; the decision mode always applies anew.
    if (mode != "decision" && !m_payload.is_null() && payload.is_object() && payload.contains("node_id") &&
        mode == m_mode && m_payload.is_object() && m_payload.contains("node_id") &&
        m_payload["node_id"] == payload["node_id"])
        return;

    // Reached on any change of mode or node, and also whenever either payload has no node_id,
    // since sameness cannot be told then. Both fields are stored before the branches because
    // setBusyMode, setBusyText and updateSendLook read them.
    m_mode = mode;
    m_payload = payload;
    if (!m_built) return;  // applied once built

    // The send button answers only in the input mode; elsewhere it is hidden and takes no taps.
    m_send->setTouchable(mode == "input");

    // The former mode is taken down before the new one is set up: its fade handles, the typed
    // answer's connections and the skip tap. The branches below can then connect and fade without
    // doubling what was there.
    m_fades.clear();
    detachInput();
    m_skipConn.disconnect();
    m_skipGroup->setTouchable(false);

    if (mode == "none" || mode == "writing_standby") {
        m_node = nullptr;
        m_cbInput = nullptr;
        stopCursor();
        for (DisplayObject* o : {(DisplayObject*)m_photoIcon, (DisplayObject*)m_busyIcon, (DisplayObject*)m_send,
                                 (DisplayObject*)m_input, (DisplayObject*)m_speechOn, (DisplayObject*)m_decisionLabel,
                                 (DisplayObject*)m_busyLabel, (DisplayObject*)m_skipGroup})
            hide(o);
        show(m_speechOff);
        show(m_sendOff);
    } else if (mode == "writing" || mode == "writing_user") {
        // Stays empty when no chat type is active. "writing" names the left side of the chat,
        // "writing_user" the right.
        std::string who;
        if (auto* type = app.chatTypesModel ? app.chatTypesModel->getActiveType() : nullptr)
            who = mode == "writing" ? type->username_left : type->username_right;
        // A name that the language table knows (the player's "Du") is shown in the player's language.
        who = transl(who);
        // Only the first %s is replaced; a translation without one is shown as it stands.
        std::string text = transl("is_writing");
        if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, who);
        // This label also carries the decision, social and photo lines, so it is blanked before
        // its text changes; otherwise the new words would flash up at the old line's alpha.
        m_decisionLabel->setAlpha(0);
        setLine(*m_decisionLabel, text);
        m_node = nullptr;
        m_cbInput = nullptr;
        hide(m_photoIcon);
        hide(m_busyIcon);
        hide(m_busyLabel);
        hide(m_skipGroup);
        hide(m_send, 0.1);
        hide(m_input, 0.1);
        show(m_speechOff, 0.1);
        show(m_decisionLabel, 0.1, DELAY_WIRITNG);
        show(m_speechOn, 0.1, DELAY_WIRITNG);
        show(m_sendOff, 0.1, DELAY_WIRITNG);
    } else if (mode == "input") {
        // Leaving the input mode switches visibility off as well as alpha, so a fade alone would
        // not bring the field back.
        m_input->setVisible(true);
        m_node = payload.is_object() && payload.contains("node") ? payload["node"] : nlohmann::json();
        // A copy of the hook, which resolveInput uses up with the first valid answer; the hook
        // itself stays for the next input node.
        m_cbInput = m_hooks.input;
        stopCursor();
        if (!m_node.is_null()) setPrompt(transl(story::payloadText(rowPayload(m_node), "text_id")));
        // Enter and the send button share one handler. detachInput ran above, so each signal holds
        // a single connection even when the input mode follows itself for another node.
        m_enterConn = m_input->enter().connect([this] { resolveInput(); });
        m_sendConn = m_send->triggered().connect([this] { resolveInput(); });
        for (DisplayObject* o : {(DisplayObject*)m_photoIcon, (DisplayObject*)m_busyIcon, (DisplayObject*)m_speechOn,
                                 (DisplayObject*)m_decisionLabel, (DisplayObject*)m_busyLabel, (DisplayObject*)m_skipGroup})
            hide(o);
        show(m_speechOff);
        show(m_input);
        show(m_send);
        // The disabled look is set directly instead of faded, so it fits the text in the field
        // from the start.
        updateSendLook();
        m_input->setFocus();
    } else if (mode == "decision") {
        m_cbInput = nullptr;
        setLine(*m_decisionLabel, payload.is_null() ? "" : transl("decision_text"));
        m_decisionLabel->setAlpha(0);
        show(m_decisionLabel);
        // Needs the text set first: setLine may shrink or shorten it, and the cursor stands just
        // right of what is really drawn.
        m_cursor->setX(m_decisionLabel->x() + m_decisionLabel->textWidth() + sx(6));
        startCursor();
        for (DisplayObject* o : {(DisplayObject*)m_photoIcon, (DisplayObject*)m_busyIcon, (DisplayObject*)m_speechOn,
                                 (DisplayObject*)m_input, (DisplayObject*)m_busyLabel, (DisplayObject*)m_skipGroup,
                                 (DisplayObject*)m_send})
            hide(o);
        show(m_speechOff);
        show(m_sendOff);
    } else if (mode == "busy") {
        setBusyMode();
    } else if (mode == "social") {
        setLine(*m_decisionLabel, "");
        m_decisionLabel->setAlpha(0);
        show(m_decisionLabel);
        stopCursor();
        for (DisplayObject* o : {(DisplayObject*)m_photoIcon, (DisplayObject*)m_busyIcon, (DisplayObject*)m_speechOn,
                                 (DisplayObject*)m_input, (DisplayObject*)m_busyLabel, (DisplayObject*)m_skipGroup,
                                 (DisplayObject*)m_send})
            hide(o);
        show(m_speechOff);
        show(m_sendOff);
    }

    // Outside the input mode the field takes no typing once it has faded out.
    if (mode != "input") {
        m_input->clearFocus();
        // The mode is read again when the fade ends, because the input mode may have returned by
        // then and needs the field visible.
        fade(m_input, 0.f, kFade, 0, [this] {
            if (m_mode != "input") m_input->setVisible(false);
        });
    }
}

// Picks one of three looks: the photo line for a payload with the image flag, the busy text with
// its skip button, or the plain bar. A photo or busy icon that is already fully opaque fails its
// test, so an image payload arriving with the photo icon up goes on to the text case.
void ChatBottom::setBusyMode() {
    m_busyLabel->setAlpha(0);
    m_decisionLabel->setAlpha(0);
    stopCursor();
    // Runs before the looks are chosen, so the label already holds its fitted text when it fades
    // in.
    setBusyText();

    const bool image = story::payloadFlag(m_payload, "image");
    const std::string text = story::payloadText(m_payload, "text");
    if (image && !fullyShown(m_photoIcon)) {
        // Only "image_busy_2" gives the line for sending a photo; any other value, or none, gives
        // the camera line.
        std::string kind = story::payloadText(m_payload, "text_busy");
        setLine(*m_decisionLabel, transl(kind == "image_busy_2" ? "sendet_foto" : "nutzt_kamera"));
        show(m_photoIcon, kFade, DELAY_PHOTO);
        show(m_decisionLabel, kFade, DELAY_PHOTO);
        hide(m_speechOff, kFade, DELAY_PHOTO);
        hide(m_skipGroup);
        hide(m_busyLabel);
        show(m_sendOff);
    } else if (!text.empty() && !fullyShown(m_busyIcon)) {
        show(m_busyIcon, kFade, DELAY_BUSY);
        show(m_busyLabel, kFade, DELAY_BUSY);
        hide(m_speechOff, kFade, DELAY_BUSY);
        hide(m_sendOff, kFade, DELAY_BUSY);
        hide(m_decisionLabel);
        // Three blinks of 2 s each, then steady; the button works from the moment it comes up, so it
        // never blinks out entirely: a button that takes taps stays in sight.
        m_skipGroup->setAlpha(0);
        // The skip button is raised, connected and made touchable together after the delay, so it
        // takes no taps while it is still invisible. The currency hook runs at the same moment.
        m_fades.push_back(views.juggler->delayedCall(DELAY_BUSY, [this] {
            m_skipGroup->setAlpha(kSkipBlinkLow);
            m_skipConn = m_skip->triggered().connect([this] {
                if (m_hooks.skip) m_hooks.skip();
            });
            m_skipGroup->setTouchable(true);
            if (m_hooks.showCurrency) m_hooks.showCurrency();
            // With reverse on, odd runs go up and even runs go down. The sixth run therefore ends
            // at kSkipBlinkLow, and onComplete is needed to bring the group to full alpha.
            m_fades.push_back(views.juggler->tween(*m_skipGroup, 1.0,
                                                   {.alpha = 1.f, .repeatCount = 6, .reverse = true,
                                                    .onComplete = [this] { show(m_skipGroup); }}));
        }));
    } else {
        // Reached without image flag and text, or when the icon that belongs to them is already
        // up.
        show(m_speechOff);
        show(m_sendOff);
        hide(m_skipGroup);
        hide(m_decisionLabel);
        show(m_busyLabel, kFade, DELAY_BUSY);
    }
    hide(m_input);
    hide(m_speechOn);
}

void ChatBottom::setBusyText() {
    const std::string text = story::payloadText(m_payload, "text");
    // A rewrite that fires after the busy mode has ended lands here too: it empties the label and
    // returns before planning another. Without a language model the raw text is shown, placeholder
    // and all.
    if (m_mode != "busy" || text.empty() || !app.langModel) {
        setLine(*m_busyLabel, text.empty() || m_mode != "busy" ? "" : text);
        return;
    }
    // Without a hook the countdown is passed on as -1.
    int64_t left = m_hooks.busyCountdown ? m_hooks.busyCountdown() : -1;
    std::string filled = fillBusyText(text, left, *app.langModel);
    // The countdown stays readable however the line has to be shortened.
    std::string keep;
    // A difference means that a countdown was filled in; a text without one needs neither a
    // protected part nor a rewrite.
    if (filled != text) {
        // The sentence that holds the countdown is kept whole when the line must be shortened.
        std::string phrase = busyCountdownPhrase(left, *app.langModel);
        // In "At work. Back in 5 min" with the phrase "5 min", at is 17 and the full stop is at 7,
        // so keep starts at 7 + 2 = 9: "Back in 5 min". With no sentence end before it, keep
        // starts at the phrase itself. Either way it runs to the end of the text.
        size_t at = filled.rfind(phrase);
        size_t start = at == std::string::npos ? std::string::npos : filled.find_last_of(".!?", at);
        keep = at == std::string::npos ? phrase : filled.substr(start == std::string::npos || start + 2 > at ? at : start + 2);
    }
    setLine(*m_busyLabel, filled, keep);
    // A text with a countdown is rewritten every minute while the bar stays busy.
    if (filled != text && views.juggler)
        m_busyRewrite = views.juggler->delayedCall(kBusyRewriteSeconds, [this] { setBusyText(); });
}

void ChatBottom::setPrompt(const std::string& text) {
    // The field holds one line: a long prompt is drawn smaller, down to four fifths of its size,
    // and shortened at its end if it still does not fit.
    TextFormat format{.font = kFont, .size = sy(30), .color = color("chatbottom_input_prompt")};
    // A label off the stage does the measuring, so the real field is changed only once the result
    // is known.
    engine::ui::Label probe(text, format);
    const float room = m_inputWidth;
    std::string shown = text;
    const float oneLine = probe.measureOneLine();
    if (room > 0 && oneLine > room) {
        // With sizes of 30 and room for 300, a prompt 360 wide gets 25; one 400 wide would need 22
        // and is held at 24, so the loop below has to shorten it.
        format.size = std::max(sy(30) * 0.8f, std::floor(sy(30) * room / oneLine));
        probe.setFontSize(format.size);
        while (!shown.empty() && probe.measureOneLine() > room) {
            // Looks for a space no nearer the end than the fourth byte from it, so a last word of
            // one or two letters goes together with the word before it. Cutting at a space never
            // splits a multi-byte character.
            size_t cut = shown.find_last_of(' ', shown.size() > 4 ? shown.size() - 4 : 0);
            shown = cut == std::string::npos ? std::string() : shown.substr(0, cut);
            while (!shown.empty() && std::string(",.;:").find(shown.back()) != std::string::npos) shown.pop_back();
            // Measured with the ellipsis, since it takes room in the final prompt, while shown
            // stays without it so that the next cut works on words alone.
            probe.setText(shown + "…");
            // No word was left that fits; the prompt then becomes the ellipsis alone.
            if (shown.empty()) break;
        }
        if (shown != text) shown += "…";
    }
    // Set on every call, because an earlier long prompt may have left a smaller size behind.
    m_input->setPromptFormat(format);
    m_input->setPrompt(shown);
}

void ChatBottom::setLine(engine::ui::Label& label, const std::string& text, const std::string& keep) {
    fitLine(label, text, m_lineWidth, sy(30), keep);
    // Two lines are centred by their measured height; a single line keeps the fixed offset from
    // build, even when drawn smaller.
    label.setY(std::round(m_lineMiddle - (label.lineCount() > 1 ? label.textHeight() / 2 : sy(18))));
}

// Tries the mildest remedy first: full size, a smaller size on one line, two lines at the least
// size, and last of all dropping words. Returns the text as shown, which differs from the one
// passed in only after words were dropped.
std::string ChatBottom::fitLine(engine::ui::Label& label, const std::string& text, float width, float size,
                                const std::string& keep) {
    // The label is used again for line after line, so the wrapping, box and size of an earlier
    // long text must be undone before measuring.
    label.setWordWrap(false);
    label.setBoxWidth(0);
    label.setFontSize(size);
    label.setText(text);
    if (width <= 0 || text.empty()) return text;
    const float oneLine = label.measureOneLine();
    if (oneLine <= width) return text;
    const float least = size * 0.8f;
    // The size at which the line just fits, rounded down to whole pixels, at least the least size.
    const float fitted = std::max(least, std::floor(size * width / oneLine));
    label.setFontSize(fitted);
    if (label.measureOneLine() <= width) return text;
    label.setFontSize(least);
    label.setBoxWidth(width);
    label.setWordWrap(true);
    if (label.lineCount() <= 2) return text;
    // Still too long: words go from the end of the part before keep (or of the whole text), an
    // ellipsis stands where they were.
    size_t keepAt = keep.empty() ? std::string::npos : text.rfind(keep);
    // When keep is empty or does not occur in the text, the whole text is head and words go from
    // its very end.
    std::string head = keepAt == std::string::npos ? text : text.substr(0, keepAt);
    std::string tail = keepAt == std::string::npos ? std::string() : text.substr(keepAt);
    while (!head.empty()) {
        // Starting one byte before the last skips a trailing space. From "Bin im Kino. " with the
        // tail "Noch 5 Minuten", the first pass gives "Bin im… Noch 5 Minuten".
        size_t cut = head.find_last_of(' ', head.size() > 1 ? head.size() - 2 : 0);
        head = cut == std::string::npos ? std::string() : head.substr(0, cut);
        std::string shortened = head + "…" + (tail.empty() ? "" : " " + tail);
        label.setText(shortened);
        if (label.lineCount() <= 2) return shortened;
    }
    // The head is used up: the kept part is shown whole, even if it needs more than two lines.
    label.setText(tail.empty() ? "…" : "… " + tail);
    return label.text();
}

// --- input -------------------------------------------------------------------------------------------

void ChatBottom::detachInput() {
    m_enterConn.disconnect();
    m_sendConn.disconnect();
}

void ChatBottom::updateSendLook() {
    // Changes to the field's text arrive in every mode, but outside the input mode the disabled
    // picture belongs to setMode's fades.
    if (m_mode != "input") return;
    // The disabled look lies over the send button while nothing can be sent; taps still reach it.
    m_sendOff->setAlpha(isBlank(m_input->text()) ? 1.f : 0.f);
}

void ChatBottom::resolveInput() {
    // With no one waiting for an answer, the typed text is simply thrown away.
    if (!m_cbInput) {
        m_input->setText("");
        m_input->setPrompt("");
        return;
    }
    if (m_hooks.playSound) m_hooks.playSound("user_send");
    // The connections and the callback are still in place here, so the player can type a name and
    // send again.
    if (isBlank(m_input->text())) {
        if (m_hooks.infoPopup) m_hooks.infoPopup(transl("enter_name"));
        return;
    }
    // From here the answer counts as given: disconnecting and clearing the callback first means
    // that a second Enter or tap cannot deliver it twice.
    detachInput();
    auto cb = std::move(m_cbInput);
    m_cbInput = nullptr;
    // Taken before the field is emptied below.
    std::string typed = Config::capitaliseWords(m_input->text());
    m_input->setText("");
    m_input->setPrompt("");
    m_input->clearFocus();
    // Called last, from a local copy, because the receiver may set a new mode at once; clearing
    // the field or callback afterwards would wipe what that mode had just set up.
    cb(typed);
}

}  // namespace velna
