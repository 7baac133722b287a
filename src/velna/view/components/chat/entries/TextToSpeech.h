// The opening line of the story: a small centred pill with a microphone icon and one line of text.
// Owns its pill, icon and label.
#pragma once

#include "engine/display/NineSlice.h"
#include "engine/display/Picture.h"
#include "engine/ui/Label.h"
#include "velna/view/ChatFlow.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

class TextToSpeech : public ChatListEntry {
public:
    TextToSpeech(AppContext& app, ViewServices& views, const ChatEntry& entry);

    std::string type() const override { return "texttospeech"; }
    void show() override;
    float entryHeight() const override { return m_height; }
    void setBubbleText(const std::string& text);

    engine::display::NineSlice* pill() const { return m_pill; }
    engine::ui::Label* textLabel() const { return m_text; }

protected:
    void onAddedToStage() override;

private:
    void layoutPill();

    ChatEntry m_entry;
    engine::display::NineSlice* m_pill = nullptr;
    engine::display::Picture* m_icon = nullptr;
    engine::ui::Label* m_text = nullptr;
    float m_height = 0;
};

}  // namespace velna
