/*
 * Builds a message bubble when the entry joins the stage, sizes it around its text and time, and
 * leaves it hidden for a later show. Virtual hooks supply the look, the extras beside the time and
 * the first appearance. Text changes go through setBubbleText, which repeats the layout, and the
 * layout also yields the height the entry reports. The group pointer doubles as the built flag:
 * while it is set, joining the stage again builds nothing.
 */
#include "velna/view/components/chat/entries/ChatMessageBubble.h"

#include <algorithm>

#include "velna/Config.h"
#include "velna/utils/date/DateUtil.h"
#include "velna/view/components/chat/ChatViewHelpers.h"

namespace velna {

namespace {
constexpr float kBubbleShare = 0.8f;  // widest bubble: share of the stage width
constexpr float kStartHeight = 134;   // bubble height before the first layout
constexpr float kTailTop = 15;
constexpr float kTailEdge = 11;     // tail's outer edge from the stage edge
constexpr float kTailToBubble = 7;  // bubble edge beyond the tail's width
}  // namespace

ChatMessageBubble::ChatMessageBubble(AppContext& app, ViewServices& views, const ChatEntry& entry)
    : ChatListEntry(app, views), m_entry(entry) {
    setTouchable(false);
}

ChatMessageBubble::~ChatMessageBubble() = default;

void ChatMessageBubble::onAddedToStage() {
    if (m_group) return;
    // Asked for here and not in the constructor, where a virtual call would not reach the
    // subclass.
    m_style = style();
    const float stageW = static_cast<float>(app.config->stageWidth);
    m_group = addNew<engine::display::Container>();
    m_group->setName("bubble_group");

    m_tail = m_group->addNew<engine::display::Picture>(texture(m_style.tailTexture));
    m_tail->setName("bubble_tail");
    const float tailW = sy(24), tailH = sy(20);
    m_tail->setWidth(tailW);
    m_tail->setHeight(tailH);
    m_tail->setPosition(m_style.rightSide ? stageW - kTailEdge - tailW : kTailEdge, kTailTop);
    m_tail->setVisible(m_entry.tail);

    m_bubble = m_group->addNew<engine::display::NineSlice>(texture(m_style.bubbleTexture), m_style.centre);
    m_bubble->setName("bubble");
    m_bubble->setSize(kBubbleShare * stageW, kStartHeight);
    m_group->setChildIndex(m_bubble, 0);  // the tail overlaps the bubble's edge

    engine::text::TextFormat textFormat;
    textFormat.font = "Lato-Light";
    textFormat.size = sy(30);
    textFormat.color = color(m_style.textColorKey);
    textFormat.lineSpacing = m_style.lineSpacing;
    textFormat.wordWrap = true;
    m_text = m_group->addNew<engine::ui::Label>(std::string{}, textFormat);
    m_text->setName("bubble_text");

    m_timeGroup = m_group->addNew<engine::display::Container>();
    m_timeGroup->setName("bubble_time_group");
    engine::text::TextFormat timeFormat;
    timeFormat.font = "Lato-Light";
    timeFormat.size = sy(18);
    timeFormat.color = color("message_time");
    // Without a date helper or with a negative time the label stays empty, but it is still made
    // because the layout measures it.
    std::string time =
        app.dateUtil && m_entry.time >= 0 ? app.dateUtil->getTime(m_entry.time) : std::string{};
    m_time = m_timeGroup->addNew<engine::ui::Label>(time, timeFormat);
    m_time->setName("bubble_time");
    // Must come before the first layout, which reads timeGroupWidth, and a subclass may count its
    // extras in that width.
    buildTimeExtras(*m_timeGroup);

    setBubbleText(m_entry.text);
    if (live()) playChatSound(app, views, m_style.sound);
    hide();
}

void ChatMessageBubble::onRemovedFromStage() {
    m_slide = {};
}

float ChatMessageBubble::timeGroupWidth() const {
    return m_time ? m_time->textWidth() : 0;
}

void ChatMessageBubble::setBubbleText(const std::string& text) {
    m_entry.text = text;
    if (!m_text) return;  // laid out when the entry joins the stage
    m_text->setText(text);
    layoutBubble();
}

void ChatMessageBubble::layoutBubble() {
    const float stageW = static_cast<float>(app.config->stageWidth);
    const float tailW = sy(24);
    const float maxWidth = kBubbleShare * stageW;
    const float P = m_style.sideMargin;

    // The width rule: measured on one line, a text narrower than the bubble gets a bubble just wide
    // enough for it (or for the time); a wider one wraps at the bubble width less the margin.
    m_text->setBoxWidth(0);
    const float oneLine = m_text->measureOneLine();
    float bubbleW = maxWidth;
    // On a stage 640 wide the limit is 512. With a margin of 40, a text of 200 and a time of 60
    // give a bubble of max(100, 240) = 240; a text of 600 wraps at 472 inside a bubble of 512.
    if (oneLine < maxWidth) {
        bubbleW = std::max(timeGroupWidth() + P, oneLine + P);
    } else {
        m_text->setBoxWidth(maxWidth - P);
    }

    // With a 24-pixel tail a left bubble starts at 31 while the tail covers 11 to 35, so they
    // overlap by 4 pixels; the right side mirrors this.
    const float bubbleX =
        m_style.rightSide ? stageW - (tailW + kTailToBubble) - bubbleW : tailW + kTailToBubble;
    m_text->setPosition(bubbleX + m_style.textInset, m_style.textTop);
    // Heights add up downwards: a text top of 35, a text 36 high and a gap of 10 put the time at
    // 81, and a time 22 high with no bottom margin ends the bubble at 103.
    const float timeTop = m_style.textTop + m_text->textHeight() + m_style.timeGapBelow;
    m_timeGroup->setPosition(bubbleX + bubbleW - m_style.timeGapRight - timeGroupWidth(), timeTop);
    m_height = timeTop + m_time->textHeight() + m_style.bottomMargin;
    m_bubble->setPosition(bubbleX, 0);
    m_bubble->setSize(bubbleW, m_height);
}

void ChatMessageBubble::show() {
    m_status = STATUS_SHOWN;
    setAlpha(1);
    setVisible(true);
    if (!m_shownOnce) {
        m_shownOnce = true;
        firstAppearance();
    }
    // Runs on each show, not just the first, for styles that ask for it.
    if (m_style.marksRead) markMessageRead(app, m_entry.nodeId);
}

void ChatMessageBubble::hide() {
    m_status = STATUS_HIDDEN;
    setVisible(false);
}

void ChatMessageBubble::dispose() {
    m_slide = {};
    removeChildren();
    // The pointers are cleared along with the children, so that a later setBubbleText only stores
    // its text and slideIn returns early.
    m_group = nullptr;
    m_tail = nullptr;
    m_bubble = nullptr;
    m_text = nullptr;
    m_timeGroup = nullptr;
    m_time = nullptr;
}

void ChatMessageBubble::firstAppearance() {
    if (live() && !showArrow()) slideIn();
}

void ChatMessageBubble::slideIn() {
    if (!m_group || !views.juggler) return;
    // Moves the group inside the entry, not the entry itself, so the slide leaves the entry's own
    // position and reported height alone. Without a juggler the group simply stays at 0.
    m_group->setY(kSlideDistance);
    m_slide = views.juggler->tween(*m_group, kSlideSeconds, {.y = 0.f});
}

ChatMessageBubble::Style ChatMessageBubble::rightSideStyle() {
    // Fields not set below keep their defaults, such as a bottom margin of 0 and no read mark.
    Style s;
    s.rightSide = true;
    s.tailTexture = "bubble_arrow_right";
    s.bubbleTexture = "message_right_bg";
    s.centre = {15, 15, 15, 15};
    s.textColorKey = "message_right";
    s.lineSpacing = -4;
    s.textTop = 35;
    s.sideMargin = 40;
    // Half the side margin, so a one-line text that sets the bubble's width has 20 pixels free on
    // both sides.
    s.textInset = 20;
    s.timeGapRight = 10;
    s.timeGapBelow = 10;
    s.sound = "message_user";
    return s;
}

}  // namespace velna
