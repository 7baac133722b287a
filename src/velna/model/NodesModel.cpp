#include "velna/model/NodesModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "velna/Config.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/NotificationTexts.h"
#include "velna/model/NotificationsModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/StoryLoad.h"
#include "velna/model/StoryValue.h"
#include "velna/model/VariablesModel.h"

namespace velna {

namespace {

int64_t rowInt(const Row& row, const char* key, int64_t fallback) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return fallback;
    if (it->is_number_integer()) return it->get<int64_t>();
    auto n = story::payloadNumber(row, key);
    return n && std::isfinite(*n) ? static_cast<int64_t>(*n) : fallback;
}

std::string rowText(const Row& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return {};
    return story::toText(*it);
}

bool isTextType(const std::string& type) { return type == "text" || type == "textuser" || type == "textstatus"; }

bool isStopType(const std::string& type) { return type == "decision" || type == "input" || type == "chattype"; }

// A message of hers the player has not seen yet: what a read mark marks.
bool isUnreadMessage(const NodeRecord& r) {
    return r.read == 0 && r.status == status::kFinished && (r.type == "text" || r.type == "image");
}

}  // namespace

nlohmann::json NodeRecord::toRow() const {
    return {{"id", id},         {"chapter_id", chapter_id}, {"chat_type_id", chat_type_id}, {"type", type},
            {"payload", payload}, {"status", status},      {"sort", sort},                 {"date_start", date_start},
            {"date_delay", date_delay}, {"read", read},    {"modified", modified}};
}

const std::vector<std::string>& NodesModel::nodeTypes() {
    static const std::vector<std::string> types = {
        "start",    "text",     "textuser", "textstatus", "decision", "condition", "image",   "input",
        "chapterend", "bgsound", "sound",   "soundoff",   "chattype", "delay",     "fadetext", "payment",
        "bgchange", "popup",    "gameover", "social",     "anruf",    "notification"};
    return types;
}

NodesModel::NodesModel(AppContext& app) : MainModel(app) { load(); }

NodesModel::~NodesModel() {
    *m_alive = false;
    // A step cut short: its held writes are queued rather than lost, and the queue keeps no call
    // into this model.
    if (m_holding && app.db) app.db->queue().holdBack(nullptr);
}

namespace {

// The columns a record holds, in the order of NodeRecord; a row's columns are matched by name.
constexpr std::array<const char*, 11> kRecordColumns = {
    "id",   "chapter_id", "chat_type_id", "type", "payload", "status",
    "sort", "date_start", "date_delay",   "read", "modified"};

// Steps the rows of `nodes` straight into records on the database thread, without a row object per
// node. A column that does not hold what its field needs (a text where a number belongs, a float) is
// read by the same rules as a row.
struct RecordReader {
    std::array<int, kRecordColumns.size()> at{};  // column index per field, -1 when absent
    bool mapped = false;

    void map(const platform::sql::Cursor& c) {
        at.fill(-1);
        for (int i = 0; i < c.columns(); ++i)
            for (size_t f = 0; f < kRecordColumns.size(); ++f)
                if (at[f] < 0 && std::string_view(c.name(i)) == kRecordColumns[f]) at[f] = i;
        mapped = true;
    }
    int64_t integer(const platform::sql::Cursor& c, size_t field, int64_t fallback) const {
        const int i = at[field];
        if (i < 0) return fallback;
        switch (c.kind(i)) {
            case platform::sql::Cursor::Kind::Null:
                return fallback;
            case platform::sql::Cursor::Kind::Integer:
                return c.integer(i);
            default:
                return rowInt(Row{{kRecordColumns[field], c.value(i)}}, kRecordColumns[field], fallback);
        }
    }
    std::string text(const platform::sql::Cursor& c, size_t field) const {
        const int i = at[field];
        return i < 0 ? std::string() : story::cellText(c, i);
    }
    std::unique_ptr<NodeRecord> read(const platform::sql::Cursor& c) {
        if (!mapped) map(c);
        auto r = std::make_unique<NodeRecord>();
        r->id = integer(c, 0, 0);
        r->chapter_id = integer(c, 1, 1);
        r->chat_type_id = integer(c, 2, -1);
        r->type = text(c, 3);
        r->payload = text(c, 4);
        if (at[5] >= 0 && c.kind(at[5]) != platform::sql::Cursor::Kind::Null) r->status = text(c, 5);
        r->sort = integer(c, 6, 0);
        r->date_start = integer(c, 7, -1);
        r->date_delay = integer(c, 8, -1);
        r->read = integer(c, 9, 0);
        r->modified = text(c, 10);
        return r;  // the payload is parsed by the taker
    }
};

}  // namespace

void NodesModel::load() {
    // One pass over the table on the database thread turns every row into its record and hands them
    // to the main thread in chunks, which parses their payloads and indexes them while the worker
    // reads on. At the end the main thread puts the records into the order of the load.
    constexpr size_t kChunk = 2048;
    using Chunk = std::vector<std::unique_ptr<NodeRecord>>;
    std::weak_ptr<bool> alive = m_alive;
    auto take = [this, alive](const std::shared_ptr<Chunk>& chunk) {
        if (!alive.lock()) return;
        for (auto& r : *chunk) {
            r->nodePayload = story::parsePayload(r->payload);
            m_byId.emplace(r->id, r.get());  // the first record with an id is found
            indexRecord(*r);
            m_nodes.push_back(std::move(r));
        }
    };
    app.db->queue().withConnection(
        [loop = app.loop, take](platform::sql::SqlConnection& con) {
            RecordReader reader;
            auto chunk = std::make_shared<Chunk>();
            auto send = [&] {
                if (chunk->empty()) return;
                loop->post([take, chunk] { take(chunk); });
                chunk = std::make_shared<Chunk>();
            };
            con.forEachRow("SELECT * FROM nodes ORDER BY id", {}, [&](const platform::sql::Cursor& c) {
                chunk->push_back(reader.read(c));
                if (chunk->size() == kChunk) send();
            });
            send();
        },
        [this, alive] {
            if (!alive.lock()) return;
            finishLoad();
        });
}

void NodesModel::finishLoad() {
    auto loadOrder = [](const auto& a, const auto& b) {
        return a->sort != b->sort ? a->sort < b->sort : a->chapter_id < b->chapter_id;
    };
    // A story that was never played is in that order already (by id).
    if (!std::is_sorted(m_nodes.begin(), m_nodes.end(), loadOrder))
        std::stable_sort(m_nodes.begin(), m_nodes.end(), loadOrder);
    m_place.clear();
    m_place.reserve(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i) m_place.emplace(m_nodes[i].get(), i);
    m_loaded = true;
    dispatchEvent(MODEL_WAS_INITIATED);
}

void NodesModel::assignFromRow(NodeRecord& r, const Row& row) {
    r.id = rowInt(row, "id", 0);
    r.chapter_id = rowInt(row, "chapter_id", 1);
    r.chat_type_id = rowInt(row, "chat_type_id", -1);
    r.type = rowText(row, "type");
    r.payload = rowText(row, "payload");
    r.status = row.contains("status") && !row["status"].is_null() ? rowText(row, "status") : "-1";
    r.sort = rowInt(row, "sort", 0);
    r.date_start = rowInt(row, "date_start", -1);
    r.date_delay = rowInt(row, "date_delay", -1);
    r.read = rowInt(row, "read", 0);
    r.modified = rowText(row, "modified");
    r.nodePayload = story::parsePayload(r.payload);
    indexRecord(r);
}

size_t NodesModel::placeOf(const NodeRecord* r) const {
    auto it = m_place.find(r);
    return it == m_place.end() ? m_nodes.size() : it->second;
}

void NodesModel::indexRecord(NodeRecord& r) {
    if (isUnreadMessage(r))
        m_unread.insert(&r);
    else
        m_unread.erase(&r);
    if (r.isOpenOrWaiting())
        m_openOrWaiting.insert(&r);
    else
        m_openOrWaiting.erase(&r);
}

NodeRecord* NodesModel::addRecord(const Row& row) {
    auto record = std::make_unique<NodeRecord>();
    assignFromRow(*record, row);
    NodeRecord* raw = record.get();
    m_nodes.push_back(std::move(record));
    m_place.emplace(raw, m_nodes.size() - 1);
    m_byId.emplace(raw->id, raw);  // the first record with an id is the one found
    return raw;
}

NodeRecord* NodesModel::getNodeById(int64_t id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

// ---- node path ---------------------------------------------------------------------------------

std::vector<int64_t> NodesModel::getNodePath(int64_t id, bool init) {
    walkPath(id, init, [](int64_t) { return true; });
    return m_currentNodePath;
}

bool NodesModel::walkPath(int64_t id, bool init, const std::function<bool(int64_t)>& take) {
    if (init) {
        m_currentNodePath.clear();
        m_decisionReached = false;
        m_decisionChildren.clear();
        m_decisions.clear();
    }
    // Outside a set of siblings the walk depends on the id alone (the forecast changes no variable),
    // so meeting an id a second time there would repeat forever: the path ends instead.
    std::unordered_set<int64_t> walked;
    // Every id goes onto the path; the walk ends early when take turns it down.
    auto append = [&](int64_t pathId) {
        m_currentNodePath.push_back(pathId);
        return take(pathId);
    };
    int64_t visit = id;
    while (true) {
        NodeRecord* rec = getNodeById(visit);
        if (!rec) break;
        if (m_decisionReached && m_decisionChildren.empty()) {
            m_decisions.push_back(rec);
            if (m_decisions.front()->type == "condition") {
                NodeRecord* taken = resolveCondition(m_decisions);
                if (!taken) taken = m_decisions.front();
                if (!append(taken->id)) return false;
                m_decisionReached = false;
                m_decisionChildren.clear();
                m_decisions.clear();
                auto children = story::childrenOf(taken->nodePayload);
                if (children.empty()) break;
                visit = children.front();
                continue;
            }
            for (auto* d : m_decisions)
                if (!append(d->id)) return false;
            break;
        }
        if (m_decisionReached) {
            m_decisions.push_back(rec);
            visit = m_decisionChildren.back();
            m_decisionChildren.pop_back();
            continue;
        }
        if (!walked.insert(visit).second) break;
        const auto& type = rec->type;
        if (type == "input" || type == "chattype" || (type == "delay" && story::payloadFlag(rec->nodePayload, "is_stop"))) {
            append(rec->id);
            break;
        }
        auto children = story::childrenOf(rec->nodePayload);
        if (children.empty()) {
            append(rec->id);
            break;
        }
        if (!append(rec->id)) return false;
        if (children.size() == 1) {
            visit = children.front();
            continue;
        }
        m_decisionReached = true;
        m_decisionChildren = children;  // a copy: the record's own list stays intact
        visit = m_decisionChildren.back();
        m_decisionChildren.pop_back();
    }
    return true;
}

// ---- replay list and writes --------------------------------------------------------------------

void NodesModel::getFinishedNodes(std::function<void(const NodeList&)> callback) {
    // Every row has its record, and every write of a row follows the change of its record, so the
    // list is taken from the records, once everything queued before has run (where its read of the
    // table would have stood): the table is read once per run, by the load.
    const int64_t chatType = activeChatTypeId();
    std::weak_ptr<bool> alive = m_alive;
    app.db->queue().afterQueued([this, alive, chatType, callback = std::move(callback)] {
        if (!alive.lock()) return;
        static const std::array<std::string_view, 6> kShown = {"start",      "text",     "textuser",
                                                               "textstatus", "decision", "image"};
        m_finishedNodes.clear();
        for (const auto& r : m_nodes) {
            if (r->date_start == -1 || r->chat_type_id != chatType) continue;
            if (r->status != status::kFinished && r->status != status::kChosen) continue;
            if (std::find(kShown.begin(), kShown.end(), r->type) == kShown.end()) continue;
            m_finishedNodes.push_back(r.get());
        }
        std::sort(m_finishedNodes.begin(), m_finishedNodes.end(),
                  [](const NodeRecord* a, const NodeRecord* b) {
                      if (a->sort != b->sort) return a->sort < b->sort;
                      if (a->chapter_id != b->chapter_id) return a->chapter_id < b->chapter_id;
                      return a->id < b->id;
                  });
        if (callback) callback(m_finishedNodes);
    });
}

void NodesModel::setArrivedAt(NodeRecord& node, int64_t ms) {
    if (node.date_start <= ms) return;
    node.date_start = ms;
    writeColumns(node, {"date_start"});
}

namespace {

// The columns a write of a node can name.
constexpr std::array<std::string_view, 10> kWritableColumns = {
    "chapter_id", "chat_type_id", "type", "payload", "status", "sort", "date_start", "date_delay", "read", "modified"};

int writableColumn(std::string_view column) {
    for (size_t i = 0; i < kWritableColumns.size(); ++i)
        if (kWritableColumns[i] == column) return static_cast<int>(i);
    return -1;
}

nlohmann::json columnValue(const NodeRecord& r, int column) {
    switch (column) {
        case 0: return r.chapter_id;
        case 1: return r.chat_type_id;
        case 2: return r.type;
        case 3: return r.payload;
        case 4: return r.status;
        case 5: return r.sort;
        case 6: return r.date_start;
        case 7: return r.date_delay;
        case 8: return r.read;
        default: return r.modified;
    }
}

}  // namespace

void NodesModel::writeColumns(const NodeRecord& r, const std::vector<const char*>& columns,
                              std::function<void()> callback) {
    auto& queue = app.db->queue();
    if (!callback && queue.grouping()) {
        // Inside a step: held back and merged with the row's other writes until anything else is
        // queued or the step ends (writeHeld). The values are taken now, as a write queued now
        // would have bound them.
        HeldWrite* held = nullptr;
        for (auto& h : m_heldWrites)
            if (h.record == &r) held = &h;
        for (const char* c : columns) {
            const int column = writableColumn(c);
            if (column < 0) continue;
            if (!held) {
                held = &m_heldWrites.emplace_back();
                held->record = &r;
            }
            const auto bit = static_cast<uint16_t>(1u << column);
            if (!(held->columns & bit)) {
                held->columns |= bit;
                held->order[held->count++] = static_cast<uint8_t>(column);
            }
            held->values[static_cast<size_t>(column)] = columnValue(r, column);
        }
        if (!m_heldWrites.empty() && !m_holding) {
            m_holding = true;
            // Only the model itself is captured (no allocation per step); the destructor releases
            // a hold still open.
            queue.holdBack([this] { writeHeld(); });
        }
        return;
    }
    std::string sql = "UPDATE nodes SET ";
    Params params;
    params.reserve(columns.size() + 1);
    bool first = true;
    for (const char* c : columns) {
        // Column names are literals of this file; only values travel as parameters.
        const int column = writableColumn(c);
        if (column < 0) continue;
        if (!first) sql += ", ";
        sql += c;
        sql += " = ?";
        params.push_back(columnValue(r, column));
        first = false;
    }
    if (first) {
        if (callback) app.loop->post(std::move(callback));
        return;
    }
    sql += " WHERE id = ?";
    params.push_back(r.id);
    if (callback)
        app.db->exec(Statement(std::move(sql), std::move(params)),
                     [callback = std::move(callback)](std::optional<int64_t>) { callback(); });
    else
        app.db->exec(Statement(std::move(sql), std::move(params)));
}

void NodesModel::writeHeld() {
    // One update per row, its columns in the order they were first written; rows in the order of
    // their first write. Only writes of rows of this table by id were held together, and those of
    // different rows do not depend on each other's order. Queuing runs no completion, so nothing
    // is held anew meanwhile; the list keeps its room for the next step.
    m_holding = false;
    for (auto& h : m_heldWrites) {
        std::string sql = "UPDATE nodes SET ";
        Params params;
        params.reserve(h.count + 1u);
        for (uint8_t k = 0; k < h.count; ++k) {
            if (k > 0) sql += ", ";
            sql += kWritableColumns[h.order[k]];
            sql += " = ?";
            params.push_back(std::move(h.values[h.order[k]]));
        }
        sql += " WHERE id = ?";
        params.push_back(h.record->id);
        app.db->exec(Statement(std::move(sql), std::move(params)));
    }
    m_heldWrites.clear();
}

void NodesModel::saveNode(NodeRecord& r, const nlohmann::json& fields, std::function<void()> callback) {
    std::vector<const char*> columns;
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const auto& k = it.key();
            const auto& v = it.value();
            if (k == "chapter_id") r.chapter_id = story::toInt32(v), columns.push_back("chapter_id");
            else if (k == "chat_type_id") r.chat_type_id = rowInt(fields, "chat_type_id", -1), columns.push_back("chat_type_id");
            else if (k == "type") r.type = story::toText(v), columns.push_back("type");
            else if (k == "payload") {
                r.payload = v.is_string() ? v.get<std::string>() : v.dump();
                r.nodePayload = story::parsePayload(r.payload);
                columns.push_back("payload");
            } else if (k == "status") r.status = story::toText(v), columns.push_back("status");
            else if (k == "sort") r.sort = rowInt(fields, "sort", 0), columns.push_back("sort");
            else if (k == "date_start") r.date_start = rowInt(fields, "date_start", -1), columns.push_back("date_start");
            else if (k == "date_delay") r.date_delay = rowInt(fields, "date_delay", -1), columns.push_back("date_delay");
            else if (k == "read") r.read = rowInt(fields, "read", 0), columns.push_back("read");
            else if (k == "modified") r.modified = story::toText(v), columns.push_back("modified");
        }
    }
    indexRecord(r);
    writeColumns(r, columns, std::move(callback));
}

// ---- passing, reaching and the hand-over -------------------------------------------------------

int64_t NodesModel::activeChatTypeId() const { return app.chatTypesModel ? app.chatTypesModel->activeTypeId() : -1; }

void NodesModel::report(const nlohmann::json& event) {
    if (app.settingsModel) app.settingsModel->saveEvent(event);
}

void NodesModel::cancelNotifications() {
    if (app.notificationsModel) app.notificationsModel->cancelNotifications();
}

void NodesModel::guarded(const char* where, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        failureCaught.emit(std::string(where) + ": " + e.what());
    } catch (...) {
        failureCaught.emit(std::string(where) + ": unknown failure");
    }
}

void NodesModel::passNode(NodeRecord& node) {
    const auto& type = node.type;
    if (type == "decision" || type == "condition") {
        for (auto* n : m_currentNodes) {
            n->status = n->id == node.id ? status::kChosen : status::kFinished;
            indexRecord(*n);
            writeColumns(*n, {"status"});
        }
        return;
    }
    if (type == "chapterend")
        report({{"kind", "chapter_reached"}, {"chapter_id", story::payloadInt(node.nodePayload, "next_chapter_id", 0)}});
    else if (type == "start")
        report({{"kind", "chapter_reached"}, {"chapter_id", 1}});
    node.status = status::kFinished;
    indexRecord(node);
    writeColumns(node, {"status"});
}

void NodesModel::getNextNode(NodeRecord& node, NodesCallback callback, bool fetchOnly) {
    if (m_gameStopped && m_gameStopped()) return;
    StepScope step(*this);
    m_cbNextNode = std::move(callback);
    // The pending answer is carried on now (or the story resumes after it).
    if (node.id == m_pendingPick) m_pendingPick = -1;
    auto children = story::childrenOf(node.nodePayload);
    if (!fetchOnly) {
        // The end of the story: the node stays open and nothing moves.
        if (node.type == "chapterend" && children.empty()) return;
        passNode(node);
    }
    int64_t next = (app.settingsModel ? app.settingsModel->getInt("node_sort") : 0) + 1;
    if (app.settingsModel) app.settingsModel->setSetting("node_sort", next);

    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
    if (m_syncsInFlight == 0) {
        // The children are reached at once from the records, which every write went through, and
        // their reaching and dating join the passing under the step's one commit.
        if (m_stepping > 0) {  // a step inside a step (a condition, a chapter end): the same group
            reachChildren(children, next);
            return;
        }
        reachAtOnce(children, next);
        return;
    }
    // A content update's rows are still on their way into the records: the children are reached once
    // they are merged (everything queued before has completed), as a second commit.
    std::weak_ptr<bool> alive = m_alive;
    ++m_stepsInFlight;
    app.db->queue().afterQueued([this, alive, children = std::move(children), next] {
        if (!alive.lock()) return;
        --m_stepsInFlight;
        StepScope later(*this);
        reachChildren(children, next);
    });
}

void NodesModel::reachAtOnce(const std::vector<int64_t>& children, int64_t next) {
    // The chat goes on with the nodes it has until the step's group is committed: only then do the
    // reached nodes become the current ones and are handed over (execCB). So the controller never
    // runs inside the step it started, is never handed nodes that a kill could still take back, and
    // the hand-over comes at the same place in the queue however fast the disk is (the same seed
    // plays the same story on the manual clock, kills included).
    const NodeList shown = m_currentNodes;
    m_handOverDue = false;
    ++m_stepping;
    try {
        reachChildren(children, next);
    } catch (...) {
        --m_stepping;
        throw;
    }
    --m_stepping;
    NodeList reached = std::move(m_currentNodes);
    m_currentNodes = shown;
    const bool handOverDue = m_handOverDue;
    std::weak_ptr<bool> alive = m_alive;
    ++m_stepsInFlight;
    app.db->queue().afterQueued([this, alive, reached = std::move(reached), handOverDue] {
        if (!alive.lock()) return;
        --m_stepsInFlight;
        m_currentNodes = reached;
        if (handOverDue) handOver(reached);
    });
}

void NodesModel::reachChildren(const std::vector<int64_t>& children, int64_t next) {
    // The children with a record, each once, in ascending id: what the table holds of them, as every
    // row of it has its record (records are never removed, and a content update's new rows are
    // merged in before the story moves on).
    NodeList reached;
    for (int64_t id : children)
        if (NodeRecord* r = getNodeById(id)) reached.push_back(r);
    childrenArrived(reached, next);
}

void NodesModel::childrenArrived(const NodeList& reached, int64_t next) {
    m_currentNodes = reached;
    if (m_currentNodes.empty()) {
        // Children that do not exist: the story rests at the passed node.
        cancelNotifications();
        return;
    }
    const int64_t chatType = activeChatTypeId();
    NodeRecord& first = *m_currentNodes.front();
    first.chat_type_id = chatType;
    for (auto* n : m_currentNodes) n->sort = next;

    if (first.type == "social") report({{"kind", "social_reached"}});
    if (first.type == "gameover") {
        cancelNotifications();
        report({{"kind", "gameover_reached"}});
    }

    if (first.type == "chapterend") {
        for (auto* n : m_currentNodes) writeColumns(*n, {"sort"});
        first.status = status::kOpen;
        indexRecord(first);
        writeColumns(first, {"status", "chat_type_id"});
        if (story::childrenOf(first.nodePayload).empty()) return;  // the end of the story
        getNextNode(first, m_cbNextNode);
        return;
    }
    if (first.type == "condition") {
        for (auto* n : m_currentNodes) writeColumns(*n, n == &first ? std::vector<const char*>{"sort", "chat_type_id"}
                                                                        : std::vector<const char*>{"sort"});
        NodeRecord* taken = resolveCondition(m_currentNodes);
        if (!taken) taken = &first;
        getNextNode(*taken, m_cbNextNode);
        return;
    }
    for (auto* n : m_currentNodes) {
        auto busy = story::payloadNumber(n->nodePayload, "delay_busy");
        n->status = busy && *busy > 0 ? status::kWaiting : status::kOpen;
        n->chat_type_id = chatType;
        indexRecord(*n);
        writeColumns(*n, {"sort", "status", "chat_type_id"});
    }
    setNodeDates(first);
}

NodesModel::StepScope::StepScope(NodesModel& model) : m_model(model) {
    m_model.app.db->queue().beginGroup();
}

NodesModel::StepScope::~StepScope() {
    m_model.app.db->queue().endGroup();
}

void NodesModel::execCB() {
    if (m_stepping > 0) {
        // A step reaching its children at once hands them over after its commit (reachAtOnce).
        m_handOverDue = true;
        return;
    }
    // Reached from a completion of the queue (a resumption, a later reaching): already a later turn
    // of the loop than whatever started it.
    handOver(m_currentNodes);
}

void NodesModel::handOver(NodeList nodes) {  // a copy: the callback may replace currentNodes while it runs
    if (m_cbCurrentNode) {
        NodesCallback cb = std::move(m_cbCurrentNode);
        m_cbCurrentNode = nullptr;
        guarded("hand-over", [&] { cb(nodes); });
    } else if (m_cbNextNode) {
        NodesCallback cb = m_cbNextNode;  // stays set; a copy survives its replacement during the call
        guarded("hand-over", [&] {
            dispatchEvent(MESSAGE_RECEIVED);
            cb(nodes);
        });
    }
}

void NodesModel::setCurrentNodes(const Rows& rows) {
    m_currentNodes.clear();
    for (const auto& row : rows) {
        if (!row.contains("id")) continue;
        if (auto* r = getNodeById(rowInt(row, "id", 0))) m_currentNodes.push_back(r);
    }
}

void NodesModel::getCurrentNode(NodesCallback callback) {
    m_cbCurrentNode = std::move(callback);
    std::weak_ptr<bool> alive = m_alive;
    // The open and waiting nodes of a known type but "condition", latest sort first, then by id: read
    // from the records (which every write of the rows went through) once everything queued before
    // has completed, where a read of the table would have stood.
    app.db->queue().afterQueued([this, alive] {
        if (!alive.lock()) return;
        const auto& types = nodeTypes();
        NodeList open;
        for (const auto& r : m_nodes)
            if (r->isOpenOrWaiting() && r->type != "condition" &&
                std::find(types.begin(), types.end(), r->type) != types.end())
                open.push_back(r.get());
        std::sort(open.begin(), open.end(), [](const NodeRecord* a, const NodeRecord* b) {
            return a->sort != b->sort ? a->sort > b->sort : a->id < b->id;
        });
        guarded("resumption", [&] {
            StepScope step(*this);
            if (!open.empty()) {
                m_currentNodes = std::move(open);
                setNodeDates(*m_currentNodes.front());
                return;
            }
            // Nothing open: the story goes on after the latest passed node, without passing it
            // again. A picked answer whose hand-on a restart cut off is such a node, so the choice
            // is carried on exactly once; a chosen condition leads into its own branch; a node
            // passed just before a kill leads to its children, whatever its type or chat.
            NodeRecord* node = getLatestNodeCached();
            if (!node) return;
            NodesCallback cb = m_cbCurrentNode;
            getNextNode(*node, std::move(cb), true);
        });
    });
}

// ---- conditions, decisions, read marks ---------------------------------------------------------

bool NodesModel::conditionHolds(const NodeRecord& node) const {
    if (!app.variablesModel) return false;
    const auto& p = node.nodePayload;
    auto vid = p.find("variable_id");
    if (vid == p.end()) return false;
    const StoryVariable* variable = app.variablesModel->getVariableById(*vid);
    if (!variable) return false;
    const std::string type = story::payloadText(p, "condition_type");
    const nlohmann::json& expected = p.contains("condition_value") ? p["condition_value"] : nlohmann::json();
    const nlohmann::json& value = variable->value;
    if (type == "lt") return story::toInt32(value) < story::toInt32(expected);
    if (type == "gt") return story::toInt32(value) > story::toInt32(expected);
    if (type == "eq") return story::valuesEqual(value, expected);
    if (type == "ne") return !story::valuesEqual(value, expected);
    if (type == "like") return story::toText(value).find(story::toText(expected)) != std::string::npos;
    return false;
}

NodeRecord* NodesModel::resolveCondition(const NodeList& nodes) const {
    for (auto* n : nodes)
        if (n && conditionHolds(*n)) return n;
    return nullptr;
}

std::vector<StoryVariable*> NodesModel::applyDecision(NodeRecord& node) {
    std::vector<StoryVariable*> changed;
    if (!app.variablesModel) return changed;
    auto it = node.nodePayload.find("variables");
    if (it == node.nodePayload.end() || !it->is_array()) return changed;
    for (const auto& change : *it) {
        if (!change.is_object() || !change.contains("variable_id")) continue;
        StoryVariable* variable = app.variablesModel->getVariableById(change["variable_id"]);
        if (!variable) continue;
        const std::string kind = story::payloadText(change, "change_type");
        const nlohmann::json& val = change.contains("change_val") ? change["change_val"] : nlohmann::json();
        if (kind == "set") variable->value = val;
        else if (kind == "add") variable->value = story::numberValue(story::toNumber(variable->value) + story::toNumber(val));
        else if (kind == "sub") variable->value = story::numberValue(story::toNumber(variable->value) - story::toNumber(val));
        changed.push_back(variable);
    }
    return changed;
}

void NodesModel::resolveDecision(NodeRecord& node) {
    for (auto* variable : applyDecision(node)) app.variablesModel->saveVariable(*variable);
}

void NodesModel::pickAnswer(NodeRecord& answer, std::function<void()> written) {
    // An answer that was picked already is not picked again: its changes count once.
    if (answer.status == status::kChosen) {
        if (written) app.loop->post(std::move(written));
        return;
    }
    std::vector<Statement> statements;
    for (auto* variable : applyDecision(answer))
        statements.push_back(VariablesModel::saveStatement(*variable));
    bool among = false;
    for (auto* n : m_currentNodes) {
        if (n->type != "decision") continue;
        among = among || n == &answer;
        n->status = n == &answer ? status::kChosen : status::kFinished;
        indexRecord(*n);
        statements.push_back(Statement("UPDATE nodes SET status = ? WHERE id = ?", {n->status, n->id}));
    }
    if (!among) {
        answer.status = status::kChosen;
        indexRecord(answer);
        statements.push_back(
            Statement("UPDATE nodes SET status = ? WHERE id = ?", {answer.status, answer.id}));
    }
    m_pendingPick = answer.id;
    app.db->commitTogether(std::move(statements), std::move(written));
}

void NodesModel::submitInput(NodeRecord& input, StoryVariable* variable, const std::string& text,
                             std::function<void()> written) {
    if (input.status == status::kFinished) {
        if (written) app.loop->post(std::move(written));
        return;
    }
    std::vector<Statement> statements;
    if (variable) {
        variable->value = text;
        statements.push_back(VariablesModel::saveStatement(*variable));
    }
    input.status = status::kFinished;
    indexRecord(input);
    statements.push_back(Statement("UPDATE nodes SET status = ? WHERE id = ?", {input.status, input.id}));
    m_pendingPick = input.id;
    app.db->commitTogether(std::move(statements), std::move(written));
}

void NodesModel::setMessageRead(NodeRecord& node) {
    // The marks of one shown line are written together, under one commit (or with the step they
    // are made in). The shown node's own mark is written too, so that it survives a restart.
    StepScope group(*this);
    node.read = 1;
    indexRecord(node);
    writeColumns(node, {"read"});
    // The messages still unread, in the order of the load (as the marks were always written).
    NodeList unread;
    unread.reserve(m_unread.size());
    for (NodeRecord* r : m_unread)
        if (isUnreadMessage(*r)) unread.push_back(r);
    m_unread.clear();
    std::sort(unread.begin(), unread.end(),
              [this](const NodeRecord* a, const NodeRecord* b) { return placeOf(a) < placeOf(b); });
    for (NodeRecord* r : unread) {
        r->read = 1;
        writeColumns(*r, {"read"});
    }
    dispatchEvent(MESSAGE_WAS_READ);
}

int NodesModel::getUnreadMessages() const {
    const int64_t active = activeChatTypeId();
    int count = 0;
    for (const NodeRecord* r : m_unread)
        if (isUnreadMessage(*r) && r->chat_type_id == active) ++count;
    return count;
}

NodeList NodesModel::openOrWaitingNodes() const {
    NodeList open;
    for (NodeRecord* r : m_openOrWaiting)
        if (r->isOpenOrWaiting()) open.push_back(r);
    std::sort(open.begin(), open.end(),
              [this](const NodeRecord* a, const NodeRecord* b) { return placeOf(a) < placeOf(b); });
    return open;
}

// ---- dating ------------------------------------------------------------------------------------

int64_t NodesModel::getBusyTime(const NodeRecord& node, bool withAddedFifth) const {
    auto busy = story::payloadNumber(node.nodePayload, "delay_busy");
    if (!busy || !std::isfinite(*busy)) return 0;
    const double bonus = app.settingsModel ? app.settingsModel->getDelayBonus() : 1.0;
    int64_t ms = story::roundHalfUp(*busy * bonus) * 1000;
    if (withAddedFifth && *busy >= 60) ms += story::roundHalfUp(static_cast<double>(ms) * Config::WAITING_MULTIPLIER);
    return ms;
}

int64_t NodesModel::getWritingDelay(const NodeRecord& node) const {
    double raw = 0;
    auto writing = story::payloadNumber(node.nodePayload, "delay_writing");
    if (writing && std::isfinite(*writing)) {
        raw = *writing * 1000;
        if (isTextType(node.type)) {
            const auto& p = node.nodePayload;
            std::string id = p.contains("text_id") ? story::toText(p["text_id"]) : std::string();
            std::string text = app.langModel ? app.langModel->getLang(id) : id;
            if (!text.empty()) raw = static_cast<double>(WRITING_DELAY_MULT * story::utf16Length(text));
        }
    }
    raw = std::clamp(raw, static_cast<double>(WRITING_DELAY_MIN), static_cast<double>(WRITING_DELAY_MAX));
    return static_cast<int64_t>(raw);
}

void NodesModel::setNodeDates(NodeRecord& node) {
    if (node.date_start > -1) {
        execCB();
        return;
    }
    const int64_t now = app.now();

    // The path's records, each id once at its first place, ids without a record left out. The dating
    // below ends at the first record that is no stop type once a stop was reached, so the walk ends
    // there too: what lies beyond (after a branch that goes on straight to the answers, the whole
    // rest of the story) would never be dated.
    NodeList records;
    std::unordered_set<int64_t> seen;
    bool stopSeen = false;
    walkPath(node.id, true, [&](int64_t id) {
        if (!seen.insert(id).second) return true;
        NodeRecord* r = getNodeById(id);
        if (!r) return true;
        const bool stopType = isStopType(r->type);
        if (stopSeen && !stopType) return false;
        if (stopType || story::payloadFlag(r->nodePayload, "is_stop")) stopSeen = true;
        records.push_back(r);
        return true;
    });

    int64_t t = now;
    bool stopReached = false;
    NodeRecord* stop = nullptr;
    int64_t prev = 0;
    int64_t chatTypeId = -1;
    for (auto* r : records) {
        const auto& type = r->type;
        const bool stopType = isStopType(type);
        if (stopReached && !stopType) break;
        if (stopType || story::payloadFlag(r->nodePayload, "is_stop")) {
            stopReached = true;
            stop = r;
        }
        r->date_start = t;
        writeColumns(*r, {"date_start"});
        if (isTextType(type)) {
            int64_t wd = getWritingDelay(*r);
            t += std::max(prev, wd);
            prev = wd;
        } else if (type == "chattype") {
            prev = 0;
            chatTypeId = story::payloadInt(r->nodePayload, "type_id", -1);
        } else {
            prev = 0;
        }
        if (story::payloadNumber(r->nodePayload, "delay_busy")) t += getBusyTime(*r);
        if (type == "start") t += 1;
        if (type == "sound" && !story::payloadFlag(r->nodePayload, "loop") && m_soundLength) {
            if (auto len = m_soundLength(story::payloadText(r->nodePayload, "filename"))) t += *len;
        }
    }

    const bool gameover = !m_currentNodes.empty() && m_currentNodes.front()->type == "gameover";
    const bool authorized = app.settingsModel && app.settingsModel->getString("push_auth") == "authorized";
    if (!gameover && stop && authorized) setNotifications(*stop, chatTypeId, t);
    else execCB();
}

int64_t NodesModel::getSkipCosts(int64_t ms) const {
    const int64_t multiplier = app.settingsModel ? app.settingsModel->getInt("skipcosts_multiplier", 0) : 0;
    const int64_t maximum = app.settingsModel ? app.settingsModel->getInt("skipcosts_max", 0) : 0;
    const double hours = static_cast<double>(ms) / 3'600'000.0;
    if (hours < 1) return multiplier;
    return std::min(story::roundHalfUp(hours * static_cast<double>(multiplier)), maximum);
}

NodeRecord* NodesModel::getCurrentNodeCached() const {
    NodeRecord* first = nullptr;
    for (NodeRecord* r : m_openOrWaiting)
        if (r->isOpenOrWaiting() && (!first || placeOf(r) < placeOf(first))) first = r;
    return first;
}

NodeRecord* NodesModel::getLatestNodeCached() const {
    NodeRecord* best = nullptr;
    for (const auto& r : m_nodes) {
        const bool answer = r->type == "decision" || r->type == "condition";
        bool candidate = answer ? r->status == status::kChosen : r->status == status::kFinished;
        if (candidate && (!best || r->sort > best->sort)) best = r.get();
    }
    return best;
}

void NodesModel::syncNodesFrom(const std::string& modified, std::function<void()> callback) {
    std::weak_ptr<bool> alive = m_alive;
    ++m_syncsInFlight;
    app.db->query(Statement("SELECT * FROM nodes WHERE modified = ?", {modified}),
                  [this, alive, callback = std::move(callback)](std::optional<Rows> rows) {
                      if (!alive.lock()) return;
                      --m_syncsInFlight;
                      if (rows) {
                          for (const auto& row : *rows) {
                              NodeRecord* record = getNodeById(rowInt(row, "id", 0));
                              if (!record) {
                                  addRecord(row);
                              } else if (record->modified < rowText(row, "modified")) {
                                  // The same object takes the new fields, so currentNodes sees them.
                                  assignFromRow(*record, row);
                              }
                          }
                      }
                      if (callback) callback();
                  });
}

// ---- reminders ---------------------------------------------------------------------------------

void NodesModel::setNotifications(NodeRecord& node, int64_t chattypeId, int64_t dueTime) {
    auto* notifications = app.notificationsModel;
    const bool authorized = app.settingsModel && app.settingsModel->getString("push_auth") == "authorized";
    if (node.type == "gameover" || !authorized || !notifications || !notifications->isSupported() ||
        notifications->authStatus() != platform::notify::kAuthorised) {
        execCB();
        return;
    }
    notifications->cancelNotifications();

    const ChatType* chatType = nullptr;
    if (app.chatTypesModel)
        chatType = chattypeId == -1 ? app.chatTypesModel->getActiveType() : app.chatTypesModel->getTypeById(chattypeId);
    const std::string title = chatType ? chatType->username_left : std::string();

    int64_t delay = story::roundHalfUp(static_cast<double>(dueTime - app.now()) / 1000.0);
    const std::string language = app.settingsModel->getString("language");
    std::string name;
    if (app.variablesModel)
        if (auto* v = app.variablesModel->getVariableByName("username")) name = story::toText(v->value);

    const auto newPool = reminderPool(false, app.langModel, language);
    const auto oldPool = reminderPool(true, app.langModel, language);
    for (size_t k = 0; k < notificationSteps.size(); ++k) {
        const auto& pool = notificationSteps[k] >= 43200 ? oldPool : newPool;
        std::string text;
        if (name.empty()) {
            text = pool.front();
        } else {
            text = pool[static_cast<size_t>(randomRange(0, static_cast<int64_t>(pool.size()) - 1))];
            const std::string placeholder = "%username%";
            for (size_t pos = 0; (pos = text.find(placeholder, pos)) != std::string::npos; pos += name.size())
                text.replace(pos, placeholder.size(), name);
        }
        delay += notificationSteps[k];
        notifications->sendNotification(node.id + static_cast<int64_t>(k), title, title, text, {{"node_id", node.id}}, "",
                                        delay);
    }
    execCB();
}

void NodesModel::resetCurrentNotification() {
    auto* notifications = app.notificationsModel;
    const bool authorized = app.settingsModel && app.settingsModel->getString("push_auth") == "authorized";
    if (!authorized || !notifications || !notifications->isSupported() ||
        notifications->authStatus() != platform::notify::kAuthorised) {
        execCB();
        return;
    }
    notifications->cancelNotifications();
    // Only dated nodes have a due time; an undated one would announce her return at once.
    std::weak_ptr<bool> alive = m_alive;
    app.db->query(Statement("SELECT id, status, date_start, payload FROM nodes WHERE status IN (?, ?, ?)"
                            " AND date_start != -1 ORDER BY date_start DESC LIMIT 1",
                            {"closed", "waiting", "-1"}),
                  [this, alive](std::optional<Rows> rows) {
                      if (!alive.lock() || !rows || rows->empty()) return;
                      NodeRecord* node = getNodeById(rowInt((*rows)[0], "id", 0));
                      if (!node) return;
                      int64_t due = rowInt((*rows)[0], "date_start", -1) + getBusyTime(*node, false);
                      setNotifications(*node, -1, due);
                  });
}

}  // namespace velna
