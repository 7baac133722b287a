// The story graph and its progress. Holds every node record in memory (in the order of the load:
// `sort`, then `chapter_id`), keeps each in step with its row, and advances the story: passing a node,
// reaching its children with the next value of the reach counter, dating the stretch ahead up to the
// next stop in real time, scheduling the reminders for that stop, and handing the current nodes to
// the chat controller. It also answers the condition and decision rules, read marks, skip prices, the
// replay list of the active chat type and the merge of rows changed by a content update.
//
// One instance per run; it owns its records (raw pointers to them stay valid for its life). It reads
// the other models of the run through the context, and writes only through the statement queue, so
// writes run in the order they were made.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Signal.h"
#include "velna/model/MainModel.h"
#include "velna/model/NodeRecord.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

struct StoryVariable;
using NodeList = std::vector<NodeRecord*>;
using NodesCallback = std::function<void(const NodeList&)>;
// Length in milliseconds of a sound asset, or none when it is not found.
using SoundLengthFn = std::function<std::optional<int64_t>(const std::string& filename)>;

class NodesModel : public MainModel {
public:
    static constexpr int64_t WRITING_DELAY_MULT = 50;
    static constexpr int64_t WRITING_DELAY_MIN = 3000;
    static constexpr int64_t WRITING_DELAY_MAX = 5500;
    // Gaps of the seven reminders in seconds, each to the one before, the first from the due time.
    static constexpr std::array<int64_t, 7> notificationSteps = {0, 900, 3600, 43200, 43200, 43200, 43200};

    static constexpr const char* MESSAGE_RECEIVED = "messageReceived";
    static constexpr const char* MESSAGE_WAS_READ = "messageWasRead";

    // Every node type of the content.
    static const std::vector<std::string>& nodeTypes();

    explicit NodesModel(AppContext& app);
    ~NodesModel() override;

    bool loaded() const { return m_loaded; }
    const std::vector<std::unique_ptr<NodeRecord>>& nodes() const { return m_nodes; }
    const NodeList& currentNodes() const { return m_currentNodes; }
    const NodeList& finishedNodes() const { return m_finishedNodes; }

    NodeRecord* getNodeById(int64_t id) const;
    static nlohmann::json cloneObject(const nlohmann::json& value) { return value; }

    // The stretch from a node up to and including the next point where the story must stop (an
    // input, a chat type switch, a stopping delay or a choice); init starts a new path.
    std::vector<int64_t> getNodePath(int64_t id, bool init = true);
    // The replay list of the active chat type (its passed messages, answers and pictures in the
    // order they were reached); callback gets it once, after everything queued before has run.
    void getFinishedNodes(std::function<void(const NodeList&)> callback);
    // Sets the given fields of the record (column -> value) and writes them to its row; callback runs
    // once the write has run. Names that are no column of `nodes` are ignored.
    void saveNode(NodeRecord& record, const nlohmann::json& fields, std::function<void()> callback = nullptr);

    // Passes node (unless fetchOnly) and reaches its children; the new current nodes go to callback
    // after dating. The callback stays set and receives every later hand-over.
    void getNextNode(NodeRecord& node, NodesCallback callback, bool fetchOnly = false);
    // Finds the current nodes after a start or reload; they go to callback (once) after dating.
    void getCurrentNode(NodesCallback callback);
    // Hands currentNodes to the pending callback.
    void execCB();
    // currentNodes becomes the records whose ids the rows carry, in row order.
    void setCurrentNodes(const Rows& rows);

    // The first node whose condition holds, or none.
    NodeRecord* resolveCondition(const NodeList& nodes) const;
    bool conditionHolds(const NodeRecord& node) const;
    // Applies the decision's variable changes and writes each variable it names.
    void resolveDecision(NodeRecord& node);
    // The player's pick of an answer among the current nodes, as one unit: the decision's variable
    // changes, the answer "chosen" and its siblings "finished" are committed together, so a
    // restart at any later moment finds the choice made exactly once and resumes after it. The answer
    // is passed on later (getNextNode); until then the pick is pending. written runs after the commit.
    void pickAnswer(NodeRecord& answer, std::function<void()> written = nullptr);
    // The same for an input: the variable takes the text and the input is "finished", committed
    // together (variable may be null when the input names none).
    void submitInput(NodeRecord& input, StoryVariable* variable, const std::string& text,
                     std::function<void()> written = nullptr);
    // A picked answer or sent input waits for its hand-on, or a step waits for its children or its
    // hand-over: the story is moving although no node is open or waiting.
    bool stepPending() const { return m_pendingPick != -1 || m_stepsInFlight > 0; }
    // Marks the node read and with it every finished text and picture not read yet, all under one
    // commit.
    void setMessageRead(NodeRecord& node);
    // The finished texts and pictures of the active chat type not read yet.
    int getUnreadMessages() const;
    // The open and waiting records, in the order of the load.
    NodeList openOrWaitingNodes() const;

    // Dates the stretch ahead of a newly reached node; ends with the hand-over.
    void setNodeDates(NodeRecord& node);
    int64_t getWritingDelay(const NodeRecord& node) const;
    // Busy time of a node in milliseconds: delay_busy scaled by the delay bonus and rounded; waits of
    // 60 s or more get a fifth added when withAddedFifth is set. 0 when delay_busy is not given.
    int64_t getBusyTime(const NodeRecord& node, bool withAddedFifth = true) const;
    int64_t getSkipCosts(int64_t ms) const;
    NodeRecord* getCurrentNodeCached() const;
    // The latest passed node: the one with the highest sort among finished nodes and chosen answers
    // and conditions (their unchosen siblings do not count). The story resumes after it.
    NodeRecord* getLatestNodeCached() const;
    // Merges the rows a content update marked with the time stamp modified; callback runs after.
    void syncNodesFrom(const std::string& modified, std::function<void()> callback = nullptr);

    // Schedules the seven reminders for a stop node; ends with the hand-over.
    void setNotifications(NodeRecord& node, int64_t chattypeId, int64_t dueTime);
    // Schedules the reminders again after the player granted permission.
    void resetCurrentNotification();

    // A message came in before the time planned for it (a skipped wait): its time becomes the moment
    // the player saw it, in memory and stored, so that the chat and its history show when it came.
    void setArrivedAt(NodeRecord& node, int64_t ms);

    // Hooks of other modules: the sound module's lengths, and whether the chat controller stopped
    // the game (the model then refuses to advance).
    void setSoundLength(SoundLengthFn fn) { m_soundLength = std::move(fn); }
    void setGameStoppedCheck(std::function<bool()> fn) { m_gameStopped = std::move(fn); }

    // A failure that was caught (inside a hand-over callback or the resumption); the story rests then.
    engine::core::Signal<const std::string&> failureCaught;

private:
  // The path walk of getNodePath, handing each id it appends to take; the walk ends early when
  // take returns false (the path then holds what was appended so far) and reports whether it ran
  // to its own end.
  bool walkPath(int64_t id, bool init, const std::function<bool(int64_t)>& take);
  void load();
  void finishLoad();
  // Files the record under the indexes below by its status, type and read mark; called wherever
  // the model changes one of them (or takes a record from a row).
  void indexRecord(NodeRecord& record);
  size_t placeOf(const NodeRecord* record) const;
  NodeRecord* addRecord(const Row& row);
  void assignFromRow(NodeRecord& record, const Row& row);
  // Writes the named columns of the record's row. Inside a step (the queue's group open) a write
  // without callback is held back and merged with the row's other writes of the step into one
  // statement, queued before anything else is queued and before the step's group closes.
  void writeColumns(const NodeRecord& record, const std::vector<const char*>& columns,
                    std::function<void()> callback = nullptr);
  void writeHeld();
  struct HeldWrite {
      const NodeRecord* record = nullptr;
      uint16_t columns = 0;                   // a bit per column written
      uint8_t count = 0;
      std::array<uint8_t, 10> order{};        // the columns, in the order first written
      std::array<nlohmann::json, 10> values;  // by column, as taken at the write
  };
  void passNode(NodeRecord& node);
  // The variables a decision's changes name, changed in memory (skipped when missing).
  std::vector<StoryVariable*> applyDecision(NodeRecord& node);
  void reachChildren(const std::vector<int64_t>& children, int64_t next);
  // Reaches the children now, under the step's commit; they become current and are handed over
  // once it is done.
  void reachAtOnce(const std::vector<int64_t>& children, int64_t next);
  void childrenArrived(const NodeList& reached, int64_t next);
  void handOver(NodeList nodes);
  // A step of the story (passing, reaching, dating): its writes are queued as one group under one
  // commit. Steps nest.
  class StepScope {
    public:
      explicit StepScope(NodesModel& model);
      ~StepScope();
      StepScope(const StepScope&) = delete;
      StepScope& operator=(const StepScope&) = delete;

    private:
      NodesModel& m_model;
  };
    void report(const nlohmann::json& event);
    void cancelNotifications();
    int64_t activeChatTypeId() const;
    void guarded(const char* where, const std::function<void()>& fn);

    std::vector<std::unique_ptr<NodeRecord>> m_nodes;
    std::unordered_map<int64_t, NodeRecord*> m_byId;
    // Place of each record in m_nodes (the order of the load; new records go to the end).
    std::unordered_map<const NodeRecord*, size_t> m_place;
    // The finished texts and pictures not read yet, and the open and waiting records: what a shown
    // line and the checks of the story's place need, without a pass over every record. Each is
    // checked again where it is used, so a record changed behind the model's back is not taken for
    // what it was.
    std::unordered_set<NodeRecord*> m_unread;
    std::unordered_set<NodeRecord*> m_openOrWaiting;
    NodeList m_currentNodes;
    NodeList m_finishedNodes;
    bool m_loaded = false;

    // Working state of the path rule.
    std::vector<int64_t> m_currentNodePath;
    bool m_decisionReached = false;
    std::vector<int64_t> m_decisionChildren;
    NodeList m_decisions;

    // The answer or input picked and not yet passed on (-1: none); steps waiting for their children
    // or for the commit before their hand-over.
    int64_t m_pendingPick = -1;
    int m_stepsInFlight = 0;
    // Steps reaching their children now (their hand-over waits for their commit), whether the
    // outermost one ends with a hand-over; reads of a content update's rows not yet merged into
    // the records.
    int m_stepping = 0;
    bool m_handOverDue = false;
    int m_syncsInFlight = 0;
    // Writes held back inside the open step (writeColumns), and whether the queue holds their flush.
    std::vector<HeldWrite> m_heldWrites;
    bool m_holding = false;

    NodesCallback m_cbCurrentNode;
    NodesCallback m_cbNextNode;

    SoundLengthFn m_soundLength;
    std::function<bool()> m_gameStopped;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
