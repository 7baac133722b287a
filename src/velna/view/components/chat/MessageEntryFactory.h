// Makes the chat list entry for one entry the chat flow decided: the message bubbles, the status
// line, the opening line and the day separator. Kinds made elsewhere (answers, pictures, the social
// offer) give null. The caller owns the entry and hands it to the chat list.
#pragma once

#include <memory>

#include "velna/view/ChatFlow.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

std::unique_ptr<ChatListEntry> makeMessageEntry(AppContext& app, ViewServices& views, const ChatEntry& entry);

}  // namespace velna
