/*
 * Takes the shared right-hand bubble style and overrides just its bottom margin, so everything
 * else follows rightSideStyle() and ChatMessageBubble.
 */
#include "velna/view/components/chat/entries/ChatMessageRight.h"

namespace velna {

ChatMessageRight::ChatMessageRight(AppContext& app, ViewServices& views, const ChatEntry& entry)
    : ChatMessageBubble(app, views, entry) {
    setName("messageright_" + std::to_string(entry.nodeId));
}

ChatMessageBubble::Style ChatMessageRight::style() const {
    Style s = rightSideStyle();
    s.bottomMargin = sy(10);
    return s;
}

}  // namespace velna
