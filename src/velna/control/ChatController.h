// Paces the story: acts on the current node that the node model hands over. Messages come after a
// writing pause, busy waits show their countdown and end on time, effects are performed, and in each
// case the next node is asked for once the current one is done. Every pause is measured against the
// node's real-time date, so a pause that ran out while the app was away ends at once.
//
// One controller per run of the app, made by the root after the header and menu. It owns its two
// timers; the chat view registers itself through setChat(). It never touches the database itself.
#pragma once

#include <memory>

#include "engine/core/RunLoop.h"
#include "engine/core/Signal.h"
#include "velna/control/ChatHost.h"
#include "velna/control/MainController.h"
#include "velna/model/NodesModel.h"

namespace velna {

class ChatController : public MainController {
public:
    ChatController(AppContext& app, ChatServices& services);
    ~ChatController() override;

    void setChat(ChatPresenter* chat) { m_chat = chat; }
    ChatPresenter* chat() const { return m_chat; }

    // The callback of every getNextNode and getCurrentNode call.
    void loadCurrentMessage(const NodeList& nodes);
    // Told of every node handed to the controller, before it is handled (the story simulator counts
    // its steps by it).
    engine::core::Signal<const NodeRecord&> nodeHandedOver;
    NodesCallback messageLoader();

    void checkCurrentDelay();
    void skipCurrentDelay();
    void stopGame();
    void disposeChat();
    void clearTimeouts();
    void showFullscreenPicture(const nlohmann::json& pictureData, double x, double y, double width, double height);

    int64_t latestWritingDelay() const { return m_latestWritingDelay; }
    bool speedmode() const { return m_speedmode; }
    bool gameStopped() const { return m_gameStopped; }
    bool writing() const { return m_timeoutStartWriting.pending(); }
    bool busy() const { return m_timeoutBusyFinished.pending(); }

private:
    void passOn(NodeRecord& node);
    void passOnFirst();
    // The story popup of the node was closed.
    void popupClosed(int64_t nodeId);
    void startWriting(NodeRecord& node);
    void finishWriting(bool past);
    void setBusy(NodeRecord& node);
    void busyFinished();
    void handleTextUser(NodeRecord& node);
    // The player has answered the handed-over choice or input already; its hand-on is under way.
    bool answerPicked(const NodeList& nodes) const;
    NodeRecord* first() const;
    bool heroineChat() const;
    // Runs fn after the given delay unless the game was stopped by then; not cancelled by clearTimeouts.
    void later(int64_t ms, std::function<void()> fn);

    ChatServices& m_services;
    ChatPresenter* m_chat = nullptr;
    engine::core::Timer m_timeoutStartWriting;
    engine::core::Timer m_timeoutBusyFinished;
    std::vector<engine::core::Timer> m_handOns;
    int64_t m_latestWritingDelay = 0;
    bool m_gameStopped = false;
    bool m_speedmode = false;
    bool m_forceActive = false;  // set while a return to the foreground re-checks a stop
    int64_t m_popupNode = -1;    // the node whose story popup is up, until it is answered
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
