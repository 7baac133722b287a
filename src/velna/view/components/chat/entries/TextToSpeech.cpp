/*
 * Lays out an icon and a line of text on a background whose width follows the text. The parts are
 * built on the first adding to the stage, where a live entry also plays its sound; each adding
 * leaves the pill hidden until show(). The x position is set once, and layoutPill() keeps the pill
 * centred by moving the pivot whenever the text changes.
 */
#include "velna/view/components/chat/entries/TextToSpeech.h"

#include "velna/Config.h"
#include "velna/view/components/chat/ChatViewHelpers.h"

namespace velna {

namespace {
constexpr float kIconLeft = 20;
constexpr float kIconTop = 10;
constexpr float kPillRightMargin = 20;
}  // namespace

TextToSpeech::TextToSpeech(AppContext& app, ViewServices& views, const ChatEntry& entry)
    : ChatListEntry(app, views), m_entry(entry) {
    setName("texttospeech_" + std::to_string(entry.nodeId));
    setTouchable(false);
}

void TextToSpeech::onAddedToStage() {
    if (!m_pill) {
        m_pill = addNew<engine::display::NineSlice>(texture("texttospeech_bg"),
                                                    engine::display::Rect{15, 15, 15, 15});
        m_pill->setName("texttospeech_bg");
        m_icon = addNew<engine::display::Picture>(texture("micro_icon"));
        m_icon->setName("micro_icon");
        m_icon->setWidth(sy(31));
        m_icon->setHeight(sy(41));
        m_icon->setPosition(kIconLeft, kIconTop);
        engine::text::TextFormat format;
        format.font = "Lato-Light";
        format.size = sy(28);
        format.color = color("texttospeech");
        m_text = addNew<engine::ui::Label>(m_entry.text, format);
        m_text->setName("texttospeech_text");
        // The text starts after the icon's left margin, the icon's width and a gap; layoutPill()
        // reads this x back to find the pill's width.
        m_text->setPosition(kIconLeft + sy(31) + sx(13), sy(16));
        layoutPill();
        setX(static_cast<float>(app.config->stageWidth) / 2);
        if (m_entry.sound) playChatSound(app, views, "texttospeech");
    }
    hide();
}

void TextToSpeech::layoutPill() {
    // If sx() and sy() left sizes unchanged, the text would start at 20 + 31 + 13 = 64; a text 200
    // wide would give a pill of 284 by 61 with its pivot at 142.
    const float width = m_text->x() + m_text->textWidth() + kPillRightMargin;
    m_height = 2 * kIconTop + sy(41);
    m_pill->setSize(width, m_height);
    // Pivot at the top centre, placed at half the stage width.
    setPivotX(width / 2);
}

void TextToSpeech::setBubbleText(const std::string& text) {
    m_entry.text = text;
    // Without a label yet, storing the text is enough, since the build reads m_entry.text.
    if (!m_text) return;
    m_text->setText(text);
    layoutPill();
}

void TextToSpeech::show() {
    m_status = STATUS_SHOWN;
    setAlpha(1);
    setVisible(true);
}

}  // namespace velna
