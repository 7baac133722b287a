/*
 * Describes the left-hand bubble purely as data: it fills a fresh Style rather than adapting
 * rightSideStyle(), and leaves the rest to ChatMessageBubble.
 */
#include "velna/view/components/chat/entries/ChatMessageVelna.h"

namespace velna {

ChatMessageVelna::ChatMessageVelna(AppContext& app, ViewServices& views, const ChatEntry& entry)
    : ChatMessageBubble(app, views, entry) {
    setName("message_" + std::to_string(entry.nodeId));
}

ChatMessageBubble::Style ChatMessageVelna::style() const {
    Style s;
    s.rightSide = false;
    s.tailTexture = "bubble_arrow";
    s.bubbleTexture = "message_bg";
    s.centre = {25, 25, 25, 25};
    s.textColorKey = "message_left";
    s.lineSpacing = -2;
    s.textTop = 55;
    // The margins and gaps from here on go through sx() or sy(), while textTop and lineSpacing are
    // set as plain numbers.
    s.sideMargin = sx(60);
    s.textInset = sx(30);
    s.timeGapRight = sx(20);
    s.timeGapBelow = sy(20);
    s.bottomMargin = sy(10);
    s.sound = "message_velna";
    s.marksRead = true;
    return s;
}

}  // namespace velna
