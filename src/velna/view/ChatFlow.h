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
    // The node's payload; only a picture reads it (its file and scaling), so the live chat's other
    // messages leave it empty.
    nlohmann::json payload;
};

class ChatFlow;

// The older part of a replayed history: the rows of the replay list before the newest page. They
// become entries only when the chat list reaches them, a stretch at a time, each exactly as the
// replay of the whole history in one go would have made it (gaps, day separators, answers). So a
// start with a long history makes no more entries than one with a short history.
class OlderHistory {
public:
    // Where the replay stood before the first row (the flow's state at the replay's start).
    struct Before {
        std::string latestType;
        int64_t latestDay = -1;
    };
    OlderHistory(ChatFlow& flow, std::weak_ptr<bool> flowAlive, NodeList rows, Before before);

    // Rows of the replay list it holds, oldest first.
    size_t rows() const { return m_rows.size(); }
    // The entries of the stretch of rows that ends before row `end`, in their order: the shortest
    // stretch that gives at least `atLeast` entries, or all rows before `end`. `end` moves back to
    // the stretch's first row, so repeated calls walk towards the oldest entry. Nothing once `end`
    // is 0 or the chat is gone.
    std::vector<ChatEntry> takeBefore(size_t& end, size_t atLeast) const;

private:
    ChatFlow& m_flow;
    std::weak_ptr<bool> m_flowAlive;
    NodeList m_rows;
    Before m_before;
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
    // While held, before the newest entries are added: the older part of the history, which the
    // list pages in from when the player scrolls past the entries it holds.
    virtual void setOlderHistory(std::shared_ptr<const OlderHistory> older) = 0;
    virtual void setBottomMode(const std::string& kind, const nlohmann::json& payload) = 0;
    virtual void setCurrentBg(const std::string& wanted, bool heroineChat) = 0;
    virtual void setBgBrightness(const nlohmann::json& value) = 0;
    // The history is in: the list fades in, and once it is in the background stands still.
    virtual void chatReady() {}
    virtual void dispose() = 0;
};

class ChatFlow : public ChatPresenter {
public:
    static constexpr const char* CHAT_IS_READY = "chatIsReady";
    static constexpr int GAP_SAMETYPE = 8;
    static constexpr int GAP_NEWTYPE = 30;
    static constexpr double DELAY_DECISION = 1;
    static constexpr double DELAY_ANSWER = 0.3;
    // A replay with a longer history makes entries at once for about this many of its newest rows
    // (a page of the chat list); the older rows stay an OlderHistory.
    static constexpr size_t REPLAYED_AT_ONCE = 20;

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
    friend class OlderHistory;
    // The entries of rows [from, to) of a replay list as the replay makes them, with the replay's
    // state before row `from` (the row before it, or `before` for the first row); nothing else of
    // the chat changes. Row to - 1 is no answer of a choice.
    std::vector<ChatEntry> replayStretch(const NodeList& rows, size_t from, size_t to,
                                         const OlderHistory::Before& before);
    // The replay's state after a row that is no answer of a choice.
    void resumeAfter(const NodeRecord& row);
    int64_t dayKey(const NodeRecord& node) const;
    // Adds an entry to the screen, or to the stretch being made.
    void show(const ChatEntry& entry);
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
    int64_t m_latestDay = -1;  // year, month and day of the newest entry (20260105)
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
    std::vector<ChatEntry>* m_stretch = nullptr;  // set while a stretch of older history is made
    std::vector<engine::core::Timer> m_timers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
