// The chat screen's story logic, apart from how it is drawn: which entry each node becomes, with which
// gap and day separator; the replay of the history on opening; and the three flows the player takes
// part in (choosing an answer, typing an input, receiving a picture), each passing its node on when it
// is done. The chat view draws what this decides through a ChatScreen; the headless driver records it.
//
// One per chat view; it implements the presenter the chat controller talks to. It owns its timers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/RunLoop.h"
#include "engine/core/Signal.h"
#include "velna/AppContext.h"
#include "velna/control/ChatHost.h"
#include "velna/model/NodesModel.h"

namespace velna {

class ChatController;

// One entry of the chat list as the flow decides it.
struct ChatEntry {
    std::string kind;        // TextToSpeech, ChatMessageVelna, ChatMessageStatus, ChatMessageUser,
                             // ChatMessageRight, ChatPicture, Social, DecisionList, DayEntry
    int64_t nodeId = -1;
    std::string text;        // the message text (already looked up), or the day label
    int64_t time = -1;       // the node's date
    int gap = 0;
    bool tail = false;
    bool sound = false;
    double delay = 0;        // seconds until the read tick (player's messages)
    bool undelivered = false;
    std::vector<int64_t> options;  // decision list: the answer nodes, in order
    nlohmann::json payload;
};

// What the chat view draws; the flow calls it, the view calls the flow back when the player acts.
class ChatScreen {
public:
    virtual ~ChatScreen() = default;
    virtual void addEntry(const ChatEntry& entry) = 0;
    // A decision list that was shown is finished: it stops taking input and hides.
    virtual void finishDecisionList(int64_t firstOptionId) = 0;
    virtual void scrollToEnd(double delaySeconds, bool force) = 0;
    // Around the replay of the history: the entries added while held are the history, of which the
    // list shows the newest page and pages older ones in as the player scrolls up.
    virtual void holdHistory(bool /*hold*/) {}
    virtual void setBottomMode(const std::string& kind, const nlohmann::json& payload) = 0;
    virtual void setCurrentBg(const std::string& wanted, bool heroineChat) = 0;
    virtual void setBgBrightness(const nlohmann::json& value) = 0;
    virtual void dispose() = 0;
};

class ChatFlow : public ChatPresenter {
public:
    static constexpr const char* CHAT_IS_READY = "chatIsReady";
    static constexpr int GAP_SAMETYPE = 8;
    static constexpr int GAP_NEWTYPE = 30;
    static constexpr double DELAY_DECISION = 1;
    static constexpr double DELAY_ANSWER = 0.3;

    ChatFlow(AppContext& app, ChatController& controller, ChatServices& services, ChatScreen& screen);
    ~ChatFlow() override;

    // Replays the history of the active chat type, then asks for the current node.
    void getFinishedMessages();
    void chatIsReady();

    // ChatPresenter
    void loadMessage(NodeRecord& node, bool sound, double delaySeconds) override;
    void setDecision(bool isInPast) override;
    void setInput() override;
    void setPicture() override;
    void setCurrentBg() override;
    void setBgBrightness(const nlohmann::json& value) override;
    std::string latestMessageType() const override { return m_latestMessageType; }
    bool followsAnswer() const override {
        return m_afterAnswer || m_latestMessageType == "decision" || m_latestMessageType == "input";
    }
    void setBottomMode(const std::string& kind, const nlohmann::json& payload) override;
    void dispose() override;

    // What the player does, reported by the view.
    void decisionSelected(int64_t nodeId);
    void inputSent(const std::string& text);
    void pictureIsReady(int64_t nodeId);
    void socialFinished(int64_t nodeId);

    void addUserMessage(NodeRecord& node, bool sound);
    int getCurrentGap(const std::string& kind);
    void checkDay(const NodeRecord& node);

    engine::core::EventDispatcher events;  // "chatIsReady"
    bool ready() const { return m_ready; }

private:
    std::string textOf(const NodeRecord& node) const;
    void flushDecisionList(int gap, bool sound);
    void later(double seconds, std::function<void()> fn);
    bool heroineChat() const;
    void passOn(NodeRecord& node);

    AppContext& m_app;
    ChatController& m_controller;
    ChatServices& m_services;
    ChatScreen& m_screen;
    std::string m_latestMessageType;
    std::string m_latestDay;
    // The decision list being built from replayed or handed-over answers, or the live choice.
    std::vector<NodeRecord*> m_decisionList;
    bool m_decisionListSound = true;
    bool m_liveDecision = false;
    std::vector<int64_t> m_liveDecisionIds;  // the answers of the live choice, as handed over
    // The player's answer to a choice was the last message: a message of theirs that follows is
    // their answer too.
    bool m_afterAnswer = false;
    bool m_ready = false;
    bool m_disposed = false;
    std::vector<engine::core::Timer> m_timers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
