/*
 * Builds a centred text line with a spacer under it when first added to the stage, and leaves it
 * hidden until show() is called. The group pointer doubles as the "already built" flag, so adding
 * the entry again keeps its parts but hides it once more. Text changes and the first build both go
 * through layoutText(), which keeps the spacer and the reported height in step.
 */
#include "velna/view/components/chat/entries/ChatMessageStatus.h"

#include "velna/Config.h"
#include "velna/view/components/chat/ChatViewHelpers.h"
#include "velna/view/components/chat/EmptySpace.h"
#include "velna/view/components/chat/entries/ChatMessageBubble.h"

namespace velna {

namespace {
constexpr float kTextTop = 25;
constexpr float kMarginBelow = 50;
}  // namespace

ChatMessageStatus::ChatMessageStatus(AppContext& app, ViewServices& views, const ChatEntry& entry)
    : ChatListEntry(app, views), m_entry(entry) {
    setName("messagestatus_" + std::to_string(entry.nodeId));
    setTouchable(false);
}

void ChatMessageStatus::onAddedToStage() {
    if (!m_group) {
        m_group = addNew<engine::display::Container>();
        m_group->setName("status_group");
        engine::text::TextFormat format;
        format.font = "Lato-Light";
        format.size = sy(30);
        format.color = kTextColor;
        format.align = engine::text::Align::Center;
        format.lineSpacing = -2;
        format.wordWrap = true;
        format.width = static_cast<float>(app.config->stageWidth);
        m_text = m_group->addNew<engine::ui::Label>(m_entry.text, format);
        m_text->setName("status_text");
        m_text->setY(kTextTop);
        m_margin = m_group->addChild(std::make_unique<EmptySpace>(app, views, 1, kMarginBelow));
        layoutText();
        // The sound belongs to building the parts, not to show(), so adding the entry again does
        // not repeat it while the group exists.
        if (m_entry.sound) playChatSound(app, views, "message_velna");
    }
    hide();
}

void ChatMessageStatus::onRemovedFromStage() {
    m_slide = {};
}

void ChatMessageStatus::layoutText() {
    // With a text 40 high the spacer starts at 25 + 40 = 65 and the entry is 65 + 50 = 115 high.
    const float textBottom = kTextTop + m_text->textHeight();
    m_margin->setY(textBottom);
    m_height = textBottom + kMarginBelow;
}

void ChatMessageStatus::setBubbleText(const std::string& text) {
    m_entry.text = text;
    // Before the parts exist the new text is only stored; onAddedToStage() builds the label from
    // it.
    if (!m_text) return;
    m_text->setText(text);
    layoutText();
}

void ChatMessageStatus::show() {
    m_status = STATUS_SHOWN;
    setAlpha(1);
    setVisible(true);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Only the first showing of a live entry slides, and m_shownOnce is set even when no slide
        // runs.
        if (m_entry.sound && m_group && views.juggler) {
            m_group->setY(ChatMessageBubble::kSlideDistance);
            m_slide = views.juggler->tween(*m_group, ChatMessageBubble::kSlideSeconds, {.y = 0.f});
        }
    }
    markMessageRead(app, m_entry.nodeId);
}

void ChatMessageStatus::hide() {
    m_status = STATUS_HIDDEN;
    setVisible(false);
}

void ChatMessageStatus::dispose() {
    // The slide is let go before its target group is removed. The null pointers let a later adding
    // build everything afresh.
    m_slide = {};
    removeChildren();
    m_group = nullptr;
    m_text = nullptr;
    m_margin = nullptr;
}

}  // namespace velna
