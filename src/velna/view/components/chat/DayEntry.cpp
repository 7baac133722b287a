/*
 * Builds a centred pill around its text the first time it reaches the stage, since only then are
 * font and label measured. Each arrival ends hidden, so the entry appears once show is called.
 */
#include "velna/view/components/chat/DayEntry.h"

#include "velna/Config.h"

namespace velna {

DayEntry::DayEntry(AppContext& app, ViewServices& views, std::string text)
    : ChatListEntry(app, views), m_text(std::move(text)) {
    setName("dayentry");
    setTouchable(false);
}

void DayEntry::onAddedToStage() {
    if (!m_pill) {
        m_pill =
            addNew<engine::display::NineSlice>(texture("dayentry_bg"), engine::display::Rect{15, 15, 15, 15});
        m_pill->setName("dayentry_bg");
        engine::text::TextFormat format;
        format.font = "Lato-Light";
        format.size = sy(28);
        format.color = color("message_day");
        m_label = addNew<engine::ui::Label>(m_text, format);
        m_label->setName("dayentry_text");
        const float textLeft = sx(16), textTop = sy(22);
        m_label->setPosition(textLeft, textTop);
        // The last 2 are spare pixels beyond the equal side margins: margins of 16 and a text 100
        // wide give 2 * 16 + 100 + 2 = 134.
        const float width = 2 * textLeft + m_label->textWidth() + 2;
        m_height = 2 * textTop + m_label->textHeight() - 9;
        m_pill->setSize(width, m_height);
        // Pivot at the top centre, placed at half the stage width: every separator is centred.
        setPivotX(width / 2);
        setX(static_cast<float>(app.config->stageWidth) / 2);
    }
    hide();
}

}  // namespace velna
