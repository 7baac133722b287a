#include "velna/view/components/chat/entries/ChatMessageRight.h"

namespace velna {

ChatMessageRight::ChatMessageRight(AppContext& app, ViewServices& views, const ChatEntry& entry)
    : ChatMessageBubble(app, views, entry) {
    setName("messageright_" + std::to_string(entry.nodeId));
}

ChatMessageBubble::Style ChatMessageRight::style() const {
    Style s;
    s.rightSide = true;
    s.tailTexture = "bubble_arrow_right";
    s.bubbleTexture = "message_right_bg";
    s.centre = {15, 15, 15, 15};
    s.textColorKey = "message_right";
    s.lineSpacing = -4;
    s.textTop = 35;
    s.sideMargin = 40;
    s.textInset = 20;
    s.timeGapRight = 10;
    s.timeGapBelow = 10;
    s.bottomMargin = sy(10);
    s.sound = "message_user";
    return s;
}

}  // namespace velna
