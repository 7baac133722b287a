// A right-hand message in a chat type other than the heroine's own: the player's side of a group
// chat, without delivery marks.
#pragma once

#include "velna/view/components/chat/entries/ChatMessageBubble.h"

namespace velna {

class ChatMessageRight : public ChatMessageBubble {
public:
    ChatMessageRight(AppContext& app, ViewServices& views, const ChatEntry& entry);
    std::string type() const override { return "messageright"; }

protected:
    Style style() const override;
};

}  // namespace velna
