#include "velna/view/ChatFlow.h"

#include <algorithm>

#include "velna/Config.h"
#include "velna/control/ChatController.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/StoryValue.h"
#include "velna/model/VariablesModel.h"
#include "velna/utils/date/DateUtil.h"

namespace velna {

namespace {

// A payload that sets the header's battery (any value but false).
bool showsBattery(const nlohmann::json& p) {
    return p.contains("battery") && !(p["battery"].is_boolean() && !p["battery"].get<bool>());
}

}  // namespace

OlderHistory::OlderHistory(ChatFlow& flow, std::weak_ptr<bool> flowAlive, NodeList rows, Before before)
    : m_flow(flow), m_flowAlive(std::move(flowAlive)), m_rows(std::move(rows)), m_before(std::move(before)) {}

std::vector<ChatEntry> OlderHistory::takeBefore(size_t& end, size_t atLeast) const {
    end = std::min(end, m_rows.size());
    auto flowAlive = m_flowAlive.lock();
    if (end == 0 || !flowAlive || !*flowAlive) return {};
    // Every row but an answer of a choice makes an entry of its own; the answers of one choice make
    // one together, with the row after them. A stretch begins after such a row (or at the first).
    size_t start = end, made = 0;
    while (start > 0 && made < atLeast) {
        if (m_rows[--start]->type != "decision") ++made;
    }
    while (start > 0 && m_rows[start - 1]->type == "decision") --start;
    auto entries = m_flow.replayStretch(m_rows, start, end, m_before);
    end = start;
    return entries;
}

ChatFlow::ChatFlow(AppContext& app, ChatController& controller, ChatServices& services, ChatScreen& screen)
    : m_app(app), m_controller(controller), m_services(services), m_screen(screen) {
    m_controller.setChat(this);
}

ChatFlow::~ChatFlow() {
    *m_alive = false;
    if (m_controller.chat() == this) m_controller.setChat(nullptr);
}

void ChatFlow::later(double seconds, std::function<void()> fn) {
    std::erase_if(m_timers, [](const engine::core::Timer& t) { return !t.pending(); });
    std::weak_ptr<bool> alive = m_alive;
    m_timers.push_back(m_app.loop->setTimeout(static_cast<int64_t>(seconds * 1000 + 0.5), [this, alive, fn = std::move(fn)] {
        if (alive.lock() && !m_disposed) fn();
    }));
}

bool ChatFlow::heroineChat() const {
    auto* type = m_app.chatTypesModel ? m_app.chatTypesModel->getActiveType() : nullptr;
    return type && type->default_type == 1;
}

void ChatFlow::passOn(NodeRecord& node) {
    if (m_controller.gameStopped()) return;
    m_app.nodesModel->getNextNode(node, m_controller.messageLoader());
}

std::string ChatFlow::textOf(const NodeRecord& node) const {
    if (!node.nodePayload.contains("text_id")) return {};
    return m_app.langModel->getLang(node.nodePayload["text_id"]);
}

int ChatFlow::getCurrentGap(const std::string& kind) {
    int gap = kind == m_latestMessageType ? GAP_SAMETYPE : GAP_NEWTYPE;
    m_latestMessageType = kind;
    return gap;
}

int64_t ChatFlow::dayKey(const NodeRecord& node) const {
    if (!m_app.dateUtil) return -1;
    // Days are told apart by their date: two days both called "today" when they came are two days.
    const auto date = m_app.dateUtil->localDate(node.date_start);
    return date.year * 10'000 + date.month * 100 + date.day;
}

void ChatFlow::show(const ChatEntry& entry) {
    if (m_stretch)
        m_stretch->push_back(entry);
    else
        m_screen.addEntry(entry);
}

void ChatFlow::checkDay(const NodeRecord& node) {
    if (!m_app.dateUtil) return;
    const int64_t key = dayKey(node);
    if (key == m_latestDay) return;
    ChatEntry entry;
    entry.kind = "DayEntry";
    entry.text = m_app.dateUtil->getFormattedDay(node.date_start);
    entry.time = node.date_start;
    entry.gap = getCurrentGap("DayEntry");
    show(entry);
    m_latestDay = key;
}

void ChatFlow::flushDecisionList(int gap, bool sound) {
    NodeRecord* chosen = nullptr;
    for (auto* option : m_decisionList)
        if (option->status == status::kChosen) {
            chosen = option;
            break;
        }
    if (!chosen) {
        ChatEntry list;
        list.kind = "DecisionList";
        list.gap = gap;
        list.sound = m_decisionListSound;
        for (auto* option : m_decisionList) list.options.push_back(option->id);
        if (!m_decisionList.empty()) {
            list.nodeId = m_decisionList.front()->id;
            list.time = m_decisionList.front()->date_start;
        }
        show(list);
    } else {
        ChatEntry user;
        user.kind = "ChatMessageUser";
        user.nodeId = chosen->id;
        user.text = textOf(*chosen);
        user.time = chosen->date_start;
        user.gap = gap;
        user.tail = true;
        user.sound = sound;
        user.undelivered = story::isUndelivered(chosen->nodePayload);
        user.payload = chosen->nodePayload;
        show(user);
    }
    m_decisionList.clear();
}

void ChatFlow::loadMessage(NodeRecord& node, bool sound, double delaySeconds) {
    if (m_disposed) return;
    m_afterAnswer = false;
    const auto& p = node.nodePayload;
    const std::string& type = node.type;
    // A live message shows the time it came; planned times lie ahead after a skipped wait.
    if (sound && m_app.nodesModel && node.date_start > m_app.now()) m_app.nodesModel->setArrivedAt(node, m_app.now());
    checkDay(node);
    // Payment and social nodes count as the decision kind for gaps.
    int gap = getCurrentGap(type == "payment" || type == "social" ? "decision" : type);

    if (type != "decision" && !m_decisionList.empty() && !m_liveDecision) flushDecisionList(gap, sound);
    const bool tail = gap == GAP_NEWTYPE;

    ChatEntry entry;
    entry.nodeId = node.id;
    entry.time = node.date_start;
    entry.gap = gap;
    entry.sound = sound;
    entry.tail = tail;
    // Only a picture reads its payload (its file and scaling): no other entry carries a copy.
    if (type == "image") entry.payload = p;
    if (type == "payment") {
        if (!m_app.nodesModel->currentNodes().empty()) passOn(*m_app.nodesModel->currentNodes().front());
    } else if (type == "social") {
        entry.kind = "Social";
        later(1, [this, entry] {
            m_screen.addEntry(entry);
            m_screen.scrollToEnd(0.4, false);
            m_screen.setBottomMode("social", {{"type", nullptr}, {"text", ""}});
        });
    } else if (type == "start") {
        entry.kind = "TextToSpeech";
        entry.text = textOf(node);
        show(entry);
    } else if (type == "text") {
        entry.kind = "ChatMessageVelna";
        entry.text = textOf(node);
        show(entry);
    } else if (type == "textstatus") {
        entry.kind = "ChatMessageStatus";
        entry.text = textOf(node);
        show(entry);
    } else if (type == "textuser") {
        entry.text = textOf(node);
        if (heroineChat()) {
            entry.kind = "ChatMessageUser";
            entry.tail = true;
            entry.delay = delaySeconds;
            entry.undelivered = story::isUndelivered(p);
        } else {
            entry.kind = "ChatMessageRight";
        }
        show(entry);
    } else if (type == "decision") {
        if (m_decisionList.empty() || m_liveDecision) {
            m_decisionList.clear();
            m_liveDecision = false;
            m_decisionListSound = false;
        }
        m_decisionList.push_back(&node);
    } else if (type == "image") {
        entry.kind = "ChatPicture";
        show(entry);
    }
    // A stretch of older history only makes its entries.
    if (m_stretch) return;

    if (sound) {
        bool online = (type == "text" && node.status != status::kWaiting) || story::payloadFlag(p, "online_status");
        m_services.setHeaderOnline(online);
    }
    if (showsBattery(p)) m_services.setHeaderBattery(story::payloadText(p, "battery"));
    m_screen.scrollToEnd(0.4, false);
}

void ChatFlow::resumeAfter(const NodeRecord& row) {
    m_latestMessageType = row.type;
    m_latestDay = dayKey(row);
    m_decisionList.clear();
    m_liveDecision = false;
}

std::vector<ChatEntry> ChatFlow::replayStretch(const NodeList& rows, size_t from, size_t to,
                                               const OlderHistory::Before& before) {
    std::vector<ChatEntry> entries;
    if (m_disposed || from >= to || to > rows.size()) return entries;
    // The live chat's state is kept aside while the stretch is made.
    auto latestType = std::move(m_latestMessageType);
    const int64_t latestDay = m_latestDay;
    auto decisionList = std::move(m_decisionList);
    const bool decisionListSound = m_decisionListSound, liveDecision = m_liveDecision,
               afterAnswer = m_afterAnswer;
    if (from == 0) {
        m_latestMessageType = before.latestType;
        m_latestDay = before.latestDay;
        m_decisionList.clear();
        m_liveDecision = false;
    } else {
        resumeAfter(*rows[from - 1]);
    }
    m_stretch = &entries;
    for (size_t i = from; i < to; ++i) loadMessage(*rows[i], false, 0);
    m_stretch = nullptr;
    m_latestMessageType = std::move(latestType);
    m_latestDay = latestDay;
    m_decisionList = std::move(decisionList);
    m_decisionListSound = decisionListSound;
    m_liveDecision = liveDecision;
    m_afterAnswer = afterAnswer;
    return entries;
}

void ChatFlow::getFinishedMessages() {
    if (m_controller.gameStopped() || m_disposed) return;
    std::weak_ptr<bool> alive = m_alive;
    m_app.nodesModel->getFinishedNodes([this, alive](const NodeList& rows) {
        if (!alive.lock() || m_disposed) return;
        m_screen.holdHistory(true);
        // Entries are made now for the newest rows, enough for the list's first page; the rows before
        // them stay rows until the player scrolls up to them. The cut falls after a row that is no
        // answer of a choice, where the replay's state is that row's kind and day.
        size_t cut = rows.size(), made = 0;
        while (cut > 0 && made < REPLAYED_AT_ONCE) {
            if (rows[--cut]->type != "decision") ++made;
        }
        while (cut > 0 && rows[cut - 1]->type == "decision") --cut;
        if (cut > 0) {
            OlderHistory::Before before{m_latestMessageType, m_latestDay};
            m_screen.setOlderHistory(std::make_shared<const OlderHistory>(
                *this, m_alive, NodeList(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(cut)),
                std::move(before)));
            // The header's battery is the one the older rows left, unless a newer row sets it.
            for (size_t i = cut; i-- > 0;) {
                if (showsBattery(rows[i]->nodePayload)) {
                    m_services.setHeaderBattery(story::payloadText(rows[i]->nodePayload, "battery"));
                    break;
                }
            }
            resumeAfter(*rows[cut - 1]);
        }
        for (size_t i = cut; i < rows.size(); ++i) loadMessage(*rows[i], false, 0);
        m_screen.holdHistory(false);
        m_screen.scrollToEnd(0, true);
        m_app.nodesModel->getCurrentNode(m_controller.messageLoader());
        chatIsReady();
    });
}

void ChatFlow::chatIsReady() {
    auto status = m_app.settingsModel->getString("velna_status");
    if (status == "online") m_services.setHeaderOnline(true);
    if (status == "offline") m_services.setHeaderOnline(false);
    m_ready = true;
    m_screen.chatReady();
    events.dispatchEvent(CHAT_IS_READY);
}

void ChatFlow::setDecision(bool isInPast) {
    std::vector<int64_t> ids;
    for (auto* n : m_app.nodesModel->currentNodes()) ids.push_back(n->id);
    // The same choice handed over again (the reminders were scheduled anew, say) is the choice that
    // is shown or about to be: the list stays as it is.
    if (m_liveDecision && ids == m_liveDecisionIds) return;
    m_decisionList.clear();
    for (auto* n : m_app.nodesModel->currentNodes()) m_decisionList.push_back(n);
    m_liveDecision = true;
    m_liveDecisionIds = std::move(ids);
    m_decisionListSound = !isInPast;
    double delay = 0;
    if (!isInPast && !m_controller.speedmode())
        delay = std::max(DELAY_DECISION, m_controller.latestWritingDelay() / 1000.0);
    // The list shows the answers as they are when it is set up; it is dropped when the choice was
    // made or replaced in the meantime.
    auto show = [this, options = m_decisionList] {
        if (!m_liveDecision || options != m_decisionList) return;
        ChatEntry list;
        list.kind = "DecisionList";
        list.gap = getCurrentGap("decision");
        list.sound = m_decisionListSound;
        for (auto* option : options) list.options.push_back(option->id);
        list.nodeId = options.front()->id;
        list.time = options.front()->date_start;
        m_screen.addEntry(list);
        m_screen.scrollToEnd(0.4, false);
        m_screen.setBottomMode("decision", {{"node_id", -1}});
    };
    if (m_decisionList.empty()) return;
    if (delay <= 0)
        show();
    else
        later(delay, show);
}

void ChatFlow::decisionSelected(int64_t nodeId) {
    if (!m_liveDecision) return;
    NodeRecord* picked = nullptr;
    for (auto* n : m_app.nodesModel->currentNodes())
        if (n->id == nodeId) picked = n;
    // As on the drawn list, only an open answer can be picked.
    if (!picked || picked->status != status::kOpen) return;
    m_screen.finishDecisionList(m_decisionList.empty() ? nodeId : m_decisionList.front()->id);
    m_decisionList.clear();
    m_liveDecision = false;
    m_liveDecisionIds.clear();
    // The variable changes and the statuses are written together now; the answer is passed on
    // after the player's message.
    m_app.nodesModel->pickAnswer(*picked);
    later(DELAY_ANSWER, [this, picked] { addUserMessage(*picked, true); });
}

void ChatFlow::addUserMessage(NodeRecord& node, bool sound) {
    double d;
    if (m_controller.speedmode())
        d = 0;
    else if (story::isUndelivered(node.nodePayload))
        d = 2;
    else
        d = static_cast<double>(m_controller.randomRange(1, 4));
    ChatEntry user;
    user.kind = "ChatMessageUser";
    user.nodeId = node.id;
    user.text = textOf(node);
    user.time = node.date_start;
    user.gap = getCurrentGap("textuser");
    user.tail = true;
    user.sound = sound;
    user.delay = d;
    user.undelivered = story::isUndelivered(node.nodePayload);
    user.payload = node.nodePayload;
    m_screen.addEntry(user);
    m_screen.scrollToEnd(0.4, false);
    m_afterAnswer = true;
    NodeRecord* picked = &node;
    later(d + 1, [this, picked] { passOn(*picked); });
}

void ChatFlow::setInput() {
    m_afterAnswer = false;
    m_latestMessageType = "input";
    const auto& current = m_app.nodesModel->currentNodes();
    if (current.empty()) return;
    m_screen.setBottomMode("input", {{"node", current.front()->toRow()}});
}

void ChatFlow::inputSent(const std::string& text) {
    const auto& current = m_app.nodesModel->currentNodes();
    if (current.empty() || current.front()->type != "input" || current.front()->status != status::kOpen)
        return;
    NodeRecord* input = current.front();
    m_screen.setBottomMode("writing_standby", {{"node_id", input->id}});
    auto* variable = m_app.variablesModel->getVariableById(input->nodePayload.value("variable_id", nlohmann::json(-1)));
    std::weak_ptr<bool> alive = m_alive;
    // The text and the input's status are written together; the input is passed on after that.
    m_app.nodesModel->submitInput(*input, variable, text, [this, alive, input] {
        if (!alive.lock()) return;
        later(DELAY_ANSWER, [this, input] { passOn(*input); });
    });
}

void ChatFlow::setPicture() {
    const auto& current = m_app.nodesModel->currentNodes();
    if (current.empty()) return;
    NodeRecord& n = *current.front();
    m_afterAnswer = false;
    // The picture's gap is taken before the day check, so a day separator here does not change it.
    int gap = getCurrentGap("image");
    checkDay(n);
    ChatEntry entry;
    entry.kind = "ChatPicture";
    entry.nodeId = n.id;
    entry.time = n.date_start;
    entry.gap = gap;
    entry.tail = gap == GAP_NEWTYPE;
    entry.sound = true;
    entry.payload = n.nodePayload;
    m_screen.addEntry(entry);
    m_screen.scrollToEnd(0.4, false);
}

void ChatFlow::pictureIsReady(int64_t nodeId) {
    const auto& current = m_app.nodesModel->currentNodes();
    if (current.empty() || current.front()->id != nodeId) return;
    passOn(*current.front());
}

void ChatFlow::socialFinished(int64_t nodeId) {
    const auto& current = m_app.nodesModel->currentNodes();
    if (current.empty() || current.front()->id != nodeId) return;
    passOn(*current.front());
}

void ChatFlow::setCurrentBg() { m_screen.setCurrentBg(m_app.settingsModel->getString("current_bg"), heroineChat()); }

void ChatFlow::setBgBrightness(const nlohmann::json& value) {
    m_screen.setBgBrightness(value);
    m_app.settingsModel->setSetting("bg_brightness", value);
}

void ChatFlow::setBottomMode(const std::string& kind, const nlohmann::json& payload) {
    m_screen.setBottomMode(kind, payload);
}

void ChatFlow::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_timers.clear();
    m_screen.dispose();
}

}  // namespace velna
