/*
 * Extends the right-hand bubble with delivery marks placed after the time. All the marks are
 * created invisible, and firstAppearance() then reveals either the cross or the two ticks through
 * reveal(). Each mark has its own fade handle, and these are let go when the entry leaves the
 * stage.
 */
#include "velna/view/components/chat/entries/ChatMessageUser.h"

namespace velna {

namespace {
constexpr float kMarkGap = 5;  // the marks start this far right of the time
}

ChatMessageUser::ChatMessageUser(AppContext& app, ViewServices& views, const ChatEntry& entry)
    : ChatMessageBubble(app, views, entry) {
    setName("messageuser_" + std::to_string(entry.nodeId));
}

ChatMessageBubble::Style ChatMessageUser::style() const {
    Style s = rightSideStyle();
    s.bottomMargin = 10;
    return s;
}

void ChatMessageUser::buildTimeExtras(engine::display::Container& group) {
    const float w = sy(17), h = sy(13);
    const float timeW = m_time->textWidth();
    const float top = (m_time->textHeight() - h) / 2;  // centred on the time's line
    auto mark = [&](const char* name, const char* textureName, float x) {
        auto* p = group.addNew<engine::display::Picture>(texture(textureName));
        p->setName(name);
        p->setWidth(w);
        p->setHeight(h);
        p->setPosition(x, top);
        p->setVisible(false);
        return p;
    };
    // The cross and first tick share one place because only one of them is revealed. With a time
    // 60 wide and marks 24 wide, both start at 65 and the second tick at 89.
    m_cross = mark("icon_x", "icon_x", timeW + kMarkGap);
    m_tick1 = mark("tick_1", "icon_tick", timeW + kMarkGap);
    m_tick2 = mark("tick_2", "icon_tick", timeW + w + kMarkGap);
}

float ChatMessageUser::timeGroupWidth() const {
    if (!m_time) return 0;
    // Always reserves room for two marks, also for the single cross; the width must match the
    // positions in buildTimeExtras().
    return m_time->textWidth() + kMarkGap + 2 * sy(17);
}

void ChatMessageUser::reveal(engine::display::Picture* mark, double delaySeconds, bool animate,
                             engine::anim::AnimHandle& handle) {
    if (!mark) return;
    mark->setVisible(true);
    if (!animate || !views.juggler) {
        mark->setAlpha(1);
        return;
    }
    // The mark is already visible but fully transparent, so nothing is seen until the delay has
    // passed.
    mark->setAlpha(0);
    handle = views.juggler->tween(*mark, kMarkFadeSeconds, {.alpha = 1.f, .delay = delaySeconds});
}

void ChatMessageUser::firstAppearance() {
    if (live()) slideIn();
    if (undelivered()) {
        reveal(m_cross, kUndeliveredDelay, live(), m_crossFade);
        return;
    }
    reveal(m_tick1, kFirstTickDelay, live(), m_tick1Fade);
    // The second tick depends on its own delay rather than on live(): a delay of 0 shows it at
    // once, even on a live message.
    reveal(m_tick2, delay(), delay() > 0, m_tick2Fade);
}

void ChatMessageUser::onRemovedFromStage() {
    ChatMessageBubble::onRemovedFromStage();
    m_crossFade = {};
    m_tick1Fade = {};
    m_tick2Fade = {};
}

}  // namespace velna
