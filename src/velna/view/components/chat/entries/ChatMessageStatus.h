// A status line of the chat: one centred red text across the whole stage width with a spacer below
// it as its bottom margin. Showing it marks the heroine's messages read while it is still unread.
// Owns its group, label and spacer.
#pragma once

#include "engine/anim/Juggler.h"
#include "engine/ui/Label.h"
#include "velna/view/ChatFlow.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

class EmptySpace;

class ChatMessageStatus : public ChatListEntry {
public:
    static constexpr uint32_t kTextColor = 0xFF4040;

    ChatMessageStatus(AppContext& app, ViewServices& views, const ChatEntry& entry);

    std::string type() const override { return "messagestatus"; }
    void show() override;
    void hide() override;
    void dispose() override;
    float entryHeight() const override { return m_height; }
    void setBubbleText(const std::string& text);

    bool shownOnce() const { return m_shownOnce; }
    engine::display::Container* group() const { return m_group; }
    engine::ui::Label* textLabel() const { return m_text; }

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void layoutText();

    ChatEntry m_entry;
    engine::display::Container* m_group = nullptr;
    engine::ui::Label* m_text = nullptr;
    EmptySpace* m_margin = nullptr;
    float m_height = 0;
    bool m_shownOnce = false;
    engine::anim::AnimHandle m_slide;
};

}  // namespace velna
