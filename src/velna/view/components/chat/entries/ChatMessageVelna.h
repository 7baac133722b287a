// The heroine's message: a left-hand bubble with her text and the time. Showing it marks her
// messages read while it is still unread.
#pragma once

#include "velna/view/components/chat/entries/ChatMessageBubble.h"

namespace velna {

class ChatMessageVelna : public ChatMessageBubble {
public:
    ChatMessageVelna(AppContext& app, ViewServices& views, const ChatEntry& entry);
    std::string type() const override { return "message"; }

protected:
    Style style() const override;
};

}  // namespace velna
