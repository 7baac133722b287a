// The day separator of the chat list: a centred pill with the day ("heute", "gestern", a weekday or a
// date) above the first message of a new calendar day. Owns its pill and label.
#pragma once

#include "engine/display/NineSlice.h"
#include "engine/ui/Label.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

class DayEntry : public ChatListEntry {
public:
    DayEntry(AppContext& app, ViewServices& views, std::string text);

    std::string type() const override { return "dayentry"; }
    float entryHeight() const override { return m_height; }
    const std::string& text() const { return m_text; }
    engine::ui::Label* label() const { return m_label; }
    engine::display::NineSlice* pill() const { return m_pill; }

protected:
    void onAddedToStage() override;

private:
    std::string m_text;
    engine::display::NineSlice* m_pill = nullptr;
    engine::ui::Label* m_label = nullptr;
    float m_height = 0;
};

}  // namespace velna
