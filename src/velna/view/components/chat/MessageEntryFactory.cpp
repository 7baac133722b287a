/*
 * Turns the kind string of a decided chat entry into the matching view object and gives it the
 * entry's gap. The kinds are compared as exact, case-sensitive strings, so a new kind needs its
 * own branch here.
 */
#include "velna/view/components/chat/MessageEntryFactory.h"

#include "velna/view/components/chat/DayEntry.h"
#include "velna/view/components/chat/entries/ChatMessageRight.h"
#include "velna/view/components/chat/entries/ChatMessageStatus.h"
#include "velna/view/components/chat/entries/ChatMessageUser.h"
#include "velna/view/components/chat/entries/ChatMessageVelna.h"
#include "velna/view/components/chat/entries/TextToSpeech.h"

namespace velna {

std::unique_ptr<ChatListEntry> makeMessageEntry(AppContext& app, ViewServices& views,
                                                const ChatEntry& entry) {
    // Stays null when no branch matches, so callers must test the result before using it.
    std::unique_ptr<ChatListEntry> made;
    if (entry.kind == "ChatMessageVelna")
        made = std::make_unique<ChatMessageVelna>(app, views, entry);
    else if (entry.kind == "ChatMessageUser")
        made = std::make_unique<ChatMessageUser>(app, views, entry);
    else if (entry.kind == "ChatMessageRight")
        made = std::make_unique<ChatMessageRight>(app, views, entry);
    else if (entry.kind == "ChatMessageStatus")
        made = std::make_unique<ChatMessageStatus>(app, views, entry);
    else if (entry.kind == "TextToSpeech")
        made = std::make_unique<TextToSpeech>(app, views, entry);
    else if (entry.kind == "DayEntry")
        made = std::make_unique<DayEntry>(app, views, entry.text);
    // Set here once for every kind; without it an entry would keep the base class gap of 0.
    if (made) made->setGap(static_cast<float>(entry.gap));
    return made;
}

}  // namespace velna
