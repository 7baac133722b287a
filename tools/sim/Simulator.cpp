#include "tools/sim/Simulator.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/core/RunLoop.h"
#include "velna/Config.h"
#include "velna/model/StoryEngine.h"
#include "velna/model/StoryValue.h"
#include "velna/utils/connection/external/RequestSender.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna::sim {

namespace {

namespace notify = platform::notify;

// Notifications are counted, never shown: the simulated player is always reachable.
class CountingNotifications : public notify::NotificationService {
public:
    int scheduled = 0;
    bool isSupported() const override { return true; }
    std::string authStatus() const override { return notify::kAuthorised; }
    void setup(const notify::ServiceSetup&) override {}
    void requestAuthorisation() override {}
    void registerForNotifications() override {}
    void schedule(const notify::LocalNotification&) override { ++scheduled; }
    void cancel(int64_t) override {}
    void cancelAll() override {}
};

// The game server as far as the story is concerned: it hears the reported events.
class EventLog : public RequestSender {
public:
    explicit EventLog(RunResult& result) : m_result(result) {}
    void sendRequest(const std::string& path, const nlohmann::json& data, Callback, bool, bool) override {
        if (path == "devices/saveEvent" && data.value("kind", "") == "chapter_reached")
            m_result.chapters.push_back(story::payloadInt(data, "chapter_id", 0));
    }

private:
    RunResult& m_result;
};

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string clockText(int64_t ms) {
    const int64_t s = ms / 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lldd %02lld:%02lld:%02lld", static_cast<long long>(s / 86400),
                  static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
    return buf;
}

class Run {
public:
    Run(const Options& options, uint64_t seed, RunResult& result)
        : m_options(options), m_result(result), m_clock(options.startMs), m_loop(m_clock), m_choiceRng(seed),
          m_timeRng(seed ^ 0x9E3779B97F4A7C15ULL), m_eventRng(seed * 31 + 7), m_events(result) {
        m_result.seed = seed;
        MainModel::seedRandom(seed);
    }

    ~Run() {
        m_engine.reset();
        m_db.reset();
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }

    void play();

private:
    // ---- the app around the story -------------------------------------------------------------
    void prepareFolder();
    void openDatabase();
    void startModels();
    void killAndRestart();
    void reload();
    void goToBackground();
    void comeBack();

    // ---- the chat controller and chat view ------------------------------------------------------
    NodesModel& nodes() { return *m_engine->nodes; }
    void load(const NodeList& list);
    void handle();
    void passOn(NodeRecord* node);
    void startWriting(NodeRecord* n);
    void finishWriting(bool past);
    void setBusy(NodeRecord* n);
    void busyFinished();
    void show(NodeRecord* n, const std::string& line);
    void choose();
    void type();
    void note(const std::string& line) { m_result.transcript.push_back({m_clock.nowMs() - m_options.startMs, line}); }
    void error(const std::string& what) { m_result.errors.push_back(what); }
    std::string text(const nlohmann::json& payload, const char* key) {
        return m_engine->language->getLang(payload.contains(key) ? story::toText(payload[key]) : std::string());
    }
    NodesCallback loader() {
        return [this](const NodeList& list) { load(list); };
    }

    const Options& m_options;
    RunResult& m_result;
    engine::core::ManualClock m_clock;
    engine::core::RunLoop m_loop;
    std::mt19937_64 m_choiceRng, m_timeRng, m_eventRng;
    std::filesystem::path m_dir;
    Config m_config;
    AppContext m_ctx;
    engine::core::EventDispatcher m_rootEvents;
    CountingNotifications m_notifications;
    EventLog m_events;
    std::unique_ptr<DBConnection> m_db;
    std::unique_ptr<StoryEngine> m_engine;
    engine::core::Connection m_failures;

    NodeList m_current;
    engine::core::Timer m_writing, m_busy, m_handOn;
    int64_t m_latestWritingDelay = 0;
    std::string m_latestMessageType;
    bool m_awaitingChoice = false, m_awaitingInput = false;
    bool m_pendingReload = false;
    bool m_killDue = false, m_backgroundDue = false;
    int64_t m_backgroundUntil = -1;
    enum class Suspended { Nothing, Busy, Writing } m_suspended = Suspended::Nothing;
    size_t m_nextChoice = 0;
};

void Run::prepareFolder() {
    std::random_device rd;
    m_dir = std::filesystem::temp_directory_path() / ("velna-sim-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_dir / "app" / "assets" / "db");
    std::filesystem::copy_file(m_options.database, m_dir / "app" / "assets" / "db" / Config::DB_PROD);
    m_config.appDir = m_dir / "app";
    m_config.storageDir = m_dir / "storage";
    m_config.setSettings({{"server_url", "http://127.0.0.1:1"}, {"db_key", m_options.key}});
    m_config.setClock(&m_clock);
    m_ctx.loop = &m_loop;
    m_ctx.config = &m_config;
    m_ctx.con = &m_events;
    m_ctx.rootEvents = &m_rootEvents;
}

void Run::openDatabase() {
    m_db = std::make_unique<DBConnection>(m_loop, m_config);
    m_ctx.db = m_db.get();
    std::optional<DBConnection::OpenResult> opened;
    m_db->open([&](const DBConnection::OpenResult& r) { opened = r; });
    for (int i = 0; i < 1000 && !opened; ++i) m_loop.drain();
    if (!opened || !opened->ok) throw std::runtime_error(opened ? opened->message : "the database never opened");
    if (!m_options.language.empty()) {
        // The game settles the language at its first start; the simulated player reads this one.
        bool written = false;
        m_db->exec(Statement("UPDATE settings SET language = ?", {m_options.language}),
                   [&](std::optional<int64_t>) { written = true; });
        for (int i = 0; i < 1000 && !written; ++i) m_loop.drain();
    }
}

void Run::startModels() {
    m_engine = std::make_unique<StoryEngine>(m_ctx, &m_notifications);
    for (int i = 0; i < 1000 && !m_engine->ready(); ++i) m_loop.drain();
    if (!m_engine->ready()) throw std::runtime_error("the models never announced themselves");
    m_failures = nodes().failureCaught.connect([this](const std::string& what) { error(what); });
    // The chat view: replay the active chat type's history, then ask for the current node.
    nodes().getFinishedNodes([this](const Rows& rows) {
        m_latestMessageType = rows.empty() ? std::string() : story::toText(rows.back()["type"]);
    });
    nodes().getCurrentNode(loader());
    m_loop.drain();
    // The start-up check for a stalled story: nothing open or waiting, so the children of the latest
    // passed node are reached without passing it again.
    if (m_current.empty() && !nodes().getCurrentNodeCached()) {
        if (auto* latest = nodes().getLatestNodeCached()) nodes().getNextNode(*latest, loader(), true);
    }
}

void Run::killAndRestart() {
    ++m_result.kills;
    // What the chat showed of nodes that were not passed yet is gone with the app: the restarted
    // chat replays only passed nodes and shows the current ones anew.
    for (size_t i = m_result.transcript.size(); i-- > 0;) {
        const auto& line = m_result.transcript[i];
        if (line.text.rfind("-- killed", 0) == 0) break;
        if (line.nodeId < 0) continue;
        if (NodeRecord* r = nodes().getNodeById(line.nodeId); r && r->isOpenOrWaiting())
            m_result.transcript.erase(m_result.transcript.begin() + static_cast<std::ptrdiff_t>(i));
    }
    note("-- killed and restarted --");
    m_ctx.appActive = true;
    m_backgroundUntil = -1;
    m_suspended = Suspended::Nothing;
    m_writing.cancel(), m_busy.cancel(), m_handOn.cancel();
    m_current.clear();
    m_awaitingChoice = m_awaitingInput = false;
    m_latestWritingDelay = 0;
    m_engine.reset();
    m_db.reset();
    openDatabase();
    startModels();
}

void Run::reload() {
    m_writing.cancel(), m_busy.cancel(), m_handOn.cancel();
    m_current.clear();
    m_awaitingChoice = m_awaitingInput = false;
    m_latestWritingDelay = 0;
    m_engine.reset();
    m_loop.drain();
    startModels();
}

void Run::goToBackground() {
    ++m_result.backgrounds;
    int64_t away = m_options.backgroundMs;
    if (away < 0) away = std::uniform_int_distribution<int64_t>(60'000, 12 * 3'600'000)(m_eventRng);
    note("-- in the background for " + clockText(away) + " --");
    m_ctx.appActive = false;
    // The app is suspended: its pauses stop and are measured again on return.
    m_suspended = m_busy.pending() ? Suspended::Busy : m_writing.pending() ? Suspended::Writing : Suspended::Nothing;
    m_writing.cancel(), m_busy.cancel();
    m_backgroundUntil = m_clock.nowMs() + away;
}

void Run::comeBack() {
    m_backgroundUntil = -1;
    m_ctx.appActive = true;
    note("-- back in the app --");
    m_engine->notifications->cancelNotifications();
    // The controller measures the pause that ran again against its date; a stop that waited for
    // the player is handled again and passed on.
    const Suspended was = std::exchange(m_suspended, Suspended::Nothing);
    if (m_current.empty()) return;
    NodeRecord* n = m_current.front();
    if (was == Suspended::Busy) setBusy(n);
    else if (was == Suspended::Writing) startWriting(n);
    else if (story::payloadFlag(n->nodePayload, "is_stop")) handle();
}

// ---- the chat controller ------------------------------------------------------------------------

void Run::load(const NodeList& list) {
    m_current = list;
    m_writing.cancel(), m_busy.cancel();
    if (m_current.empty()) return;
    handle();
}

void Run::passOn(NodeRecord* node) { nodes().getNextNode(*node, loader()); }

void Run::show(NodeRecord* n, const std::string& line) {
    m_latestMessageType = n->type;
    m_result.transcript.push_back({m_clock.nowMs() - m_options.startMs, line, n->id});
}

void Run::handle() {
    if (m_current.empty()) return;
    NodeRecord* n = m_current.front();
    const auto& p = n->nodePayload;
    const bool waiting = n->status == status::kWaiting;
    ++m_result.steps;
    if (m_options.killAtSteps.count(m_result.steps) ||
        (m_options.killChance > 0 && std::bernoulli_distribution(m_options.killChance)(m_eventRng)))
        m_killDue = true;
    if (m_options.backgroundAtSteps.count(m_result.steps) ||
        (m_options.backgroundChance > 0 && std::bernoulli_distribution(m_options.backgroundChance)(m_eventRng)))
        m_backgroundDue = true;

    const auto& type = n->type;
    if (type != "text") m_latestWritingDelay = 0;
    if (waiting) {
        // A choice or input reached through a wait is offered when the wait is over.
        setBusy(n);
        return;
    }
    if (type == "text" || type == "textstatus") {
        startWriting(n);
    } else if (type == "textuser") {
        const ChatType* active = m_engine->chatTypes->getActiveType();
        const bool answer = active && active->default_type == 1 &&
                            (m_latestMessageType == "decision" || m_latestMessageType == "input");
        if (!answer) {
            startWriting(n);
            return;
        }
        const int64_t d = std::uniform_int_distribution<int64_t>(1, 4)(m_timeRng);
        show(n, "Du: " + text(p, "text_id"));
        m_handOn = m_loop.setTimeout((d + 1) * 1000, [this, n] { passOn(n); });
    } else if (type == "image") {
        m_handOn = m_loop.setTimeout(600, [this, n] {
            show(n, "[picture " + story::payloadText(n->nodePayload, "filename") + "]");
            passOn(n);
        });
    } else if (type == "decision") {
        m_awaitingChoice = true;
    } else if (type == "input") {
        m_awaitingInput = true;
    } else if (type == "chattype") {
        const int64_t target = story::payloadInt(p, "type_id", -1);
        if (target != m_engine->chatTypes->activeTypeId() && m_engine->chatTypes->getTypeById(target)) {
            note("-- chat switches to " + m_engine->chatTypes->getTypeById(target)->username_left + " --");
            m_engine->chatTypes->setTypeActive(target, [this] { m_pendingReload = true; });
        } else {
            passOn(n);
        }
    } else if (type == "delay") {
        // A stop waits for the player to be in the app.
        if (!story::payloadFlag(p, "is_stop") || m_ctx.appActive) passOn(n);
    } else if (type == "start") {
        show(n, "~ " + text(p, "text_id"));
        passOn(n);
    } else if (type == "fadetext") {
        note("~ " + text(p, "text_id"));
        m_handOn = m_loop.setTimeout(3000, [this, n] { passOn(n); });
    } else if (type == "popup") {
        note("[popup " + text(p, "title_id") + ": " + text(p, "text_id") + "]");
        passOn(n);
    } else if (type == "gameover") {
        note("[game over]");
        if (story::childrenOf(p).empty()) {
            m_result.ended = true;
            m_result.end = "game over at node " + std::to_string(n->id);
        }
        passOn(n);
    } else if (type == "social") {
        show(n, "[social: go on]");
        passOn(n);
    } else if (type == "anruf") {
        m_engine->phonecalls->setCurrentPhonecall(p);
        note("[phone call " + story::payloadText(p, "filename") + "]");
        passOn(n);
    } else if (type == "notification") {
        std::string body = text(p, "text_id");
        m_engine->notifications->sendNotification(n->id, "Velna", "Velna", body, {{"currencyshop", true}}, "",
                                                  story::payloadInt(p, "delay_notification", 0));
        passOn(n);
    } else if (type == "chapterend") {
        if (story::childrenOf(p).empty()) {
            m_result.ended = true;
            m_result.end = "end of the story at node " + std::to_string(n->id);
            return;
        }
        passOn(n);
    } else if (type == "sound" || type == "soundoff" || type == "bgsound" || type == "bgchange" || type == "payment") {
        passOn(n);
    } else {
        error("node " + std::to_string(n->id) + " has the unknown type \"" + type + "\"");
    }
}

void Run::startWriting(NodeRecord* n) {
    const int64_t own = nodes().getWritingDelay(*n);
    const int64_t wd = std::max(m_latestWritingDelay, own);
    const int64_t busy = nodes().getBusyTime(*n, false);
    const int64_t due = n->date_start + wd + busy;
    const int64_t now = m_clock.nowMs();
    if (now >= due) {
        finishWriting(true);
        return;
    }
    m_latestWritingDelay = own;
    m_writing = m_loop.setTimeout(std::min(wd, std::max<int64_t>(due - now, 300)), [this] { finishWriting(false); });
}

void Run::finishWriting(bool past) {
    NodeRecord* n = m_current.front();
    const ChatType* active = m_engine->chatTypes->getActiveType();
    std::string who = n->type == "textstatus" ? "*" : n->type == "textuser" ? "Du" : (active ? active->username_left : "?");
    // A message of the past comes without sound; the transcript reads the same.
    (void)past;
    if (n->type == "text") ++m_result.cost.heroineLines;
    show(n, who + ": " + text(n->nodePayload, "text_id"));
    passOn(n);
}

void Run::setBusy(NodeRecord* n) {
    const int64_t busy = nodes().getBusyTime(*n);
    const int64_t due = n->date_start + busy;
    const int64_t now = m_clock.nowMs();
    if (busy > 3'600'000) m_result.longWaits.push_back({n->id, busy});
    if (now >= due) {
        busyFinished();
        return;
    }
    m_busy = m_loop.setTimeout(std::min(busy, std::max<int64_t>(due - now, 300)), [this] { busyFinished(); });
}

void Run::busyFinished() {
    m_busy.cancel();
    NodeRecord* n = m_current.front();
    if (n->type == "decision")
        for (auto* sibling : m_current)
            if (sibling != n && sibling->type == "decision" && sibling->status == status::kWaiting)
                nodes().saveNode(*sibling, {{"status", status::kOpen}});
    nodes().saveNode(*n, {{"status", status::kOpen}}, [this] { handle(); });
}

void Run::choose() {
    m_awaitingChoice = false;
    NodeList options;
    for (auto* n : m_current)
        if (n->type == "decision") options.push_back(n);
    if (options.empty()) return;
    size_t index;
    if (m_nextChoice < m_options.choices.size()) index = static_cast<size_t>(m_options.choices[m_nextChoice++]) % options.size();
    else index = std::uniform_int_distribution<size_t>(0, options.size() - 1)(m_choiceRng);
    NodeRecord* chosen = options[index];
    m_latestMessageType = "decision";
    note("> " + text(chosen->nodePayload, "text_id"));
    // The pick is one unit (variables and statuses in one commit), then it is passed on.
    nodes().pickAnswer(*chosen);
    passOn(chosen);
}

void Run::type() {
    m_awaitingInput = false;
    NodeRecord* n = m_current.front();
    nodes().submitInput(
        *n, m_engine->variables->getVariableById(n->nodePayload.value("variable_id", nlohmann::json())),
        m_options.name);
    m_latestMessageType = "input";
    note("> typed " + m_options.name);
    passOn(n);
}

void Run::play() {
    prepareFolder();
    double t0 = wallMs();
    openDatabase();
    m_result.cost.openMs = wallMs() - t0;
    t0 = wallMs();
    startModels();
    m_result.cost.loadMs = wallMs() - t0;
    const double wall0 = wallMs(), main0 = cpuMs(CLOCK_THREAD_CPUTIME_ID),
                 all0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    while (true) {
        m_loop.drain();
        if (!m_result.errors.empty() || m_result.ended) break;
        if (m_result.steps >= m_options.maxSteps) {
            error("gave up after " + std::to_string(m_result.steps) + " steps");
            break;
        }
        if (m_clock.nowMs() - m_options.startMs > m_options.maxVirtualMs) {
            error("gave up after " + clockText(m_clock.nowMs() - m_options.startMs) + " of story time");
            break;
        }
        const bool quiet = m_db->queue().idle();
        if (quiet && m_pendingReload) {
            m_pendingReload = false;
            reload();
            continue;
        }
        if (quiet && m_killDue) {
            m_killDue = false;
            killAndRestart();
            continue;
        }
        if (quiet && m_backgroundDue && m_ctx.appActive) {
            m_backgroundDue = false;
            goToBackground();
            continue;
        }
        if (m_awaitingChoice && m_ctx.appActive) {
            choose();
            continue;
        }
        if (m_awaitingInput && m_ctx.appActive) {
            type();
            continue;
        }
        int64_t next = m_loop.nextDueTime();
        if (m_backgroundUntil >= 0 && (next < 0 || next >= m_backgroundUntil)) {
            m_loop.advance(m_clock, m_backgroundUntil - m_clock.nowMs());
            comeBack();
            continue;
        }
        if (next < 0) {
            // Nothing will happen any more. Reaching a chapter end without children ends the story
            // inside the node model, which hands nothing over: it rests there, open.
            for (const auto& r : nodes().nodes()) {
                if (r->type == "chapterend" && r->status == status::kOpen && story::childrenOf(r->nodePayload).empty()) {
                    m_result.ended = true;
                    m_result.end = "end of the story at node " + std::to_string(r->id);
                }
            }
            if (m_result.ended) break;
            // The story rests without having ended.
            int64_t at = !m_current.empty() ? m_current.front()->id : -1;
            if (auto* latest = nodes().getLatestNodeCached(); m_current.empty() && latest) at = latest->id;
            m_result.deadEnd = at;
            m_result.end = "dead end at node " + std::to_string(at);
            break;
        }
        m_loop.advance(m_clock, std::max<int64_t>(0, next - m_clock.nowMs()));
    }
    m_result.virtualMs = m_clock.nowMs() - m_options.startMs;
    m_result.cost.playWallMs = wallMs() - wall0;
    m_result.cost.playMainCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - main0;
    m_result.cost.playAllCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - all0;
    if (m_engine) {
        m_result.totalNodes = nodes().nodes().size();
        for (const auto& r : nodes().nodes()) {
            if (r->status == status::kClosed || r->status == "-1") m_result.neverReached.insert(r->id);
            else m_result.reached.insert(r->id);
        }
    }
    if (m_result.end.empty()) m_result.end = m_result.errors.empty() ? "stopped" : "engine error";
}

}  // namespace

std::vector<std::string> RunResult::lines() const {
    std::vector<std::string> out;
    for (const auto& l : transcript)
        if (l.text.rfind("--", 0) != 0) out.push_back(l.text);
    return out;
}

RunResult simulate(const Options& options, uint64_t seed) {
    RunResult result;
    try {
        Run run(options, seed, result);
        run.play();
    } catch (const std::exception& e) {
        result.errors.push_back(e.what());
        if (result.end.empty()) result.end = "engine error";
    }
    return result;
}

std::string report(const std::vector<RunResult>& runs) {
    std::ostringstream out;
    std::set<int64_t> neverReached;
    bool first = true;
    for (const auto& r : runs) {
        out << "run with seed " << r.seed << ": " << r.end << "\n";
        out << "  steps " << r.steps << ", story time " << clockText(r.virtualMs) << ", kills " << r.kills
            << ", trips to the background " << r.backgrounds << "\n";
        out << "  coverage " << r.reached.size() << " of " << r.totalNodes << " nodes";
        if (r.totalNodes) out << " (" << (100 * r.reached.size() / r.totalNodes) << " %)";
        out << "\n  chapters";
        for (auto c : r.chapters) out << " " << c;
        out << "\n";
        for (const auto& w : r.longWaits) out << "  wait over an hour: node " << w.nodeId << ", " << clockText(w.ms) << "\n";
        for (const auto& e : r.errors) out << "  error: " << e << "\n";
        if (first) neverReached = r.neverReached, first = false;
        else {
            std::set<int64_t> both;
            std::set_intersection(neverReached.begin(), neverReached.end(), r.neverReached.begin(), r.neverReached.end(),
                                  std::inserter(both, both.begin()));
            neverReached = std::move(both);
        }
    }
    out << "never reached in any run: " << neverReached.size() << " nodes";
    size_t shown = 0;
    for (auto id : neverReached) {
        if (shown++ == 50) {
            out << " ...";
            break;
        }
        out << " " << id;
    }
    out << "\n";
    return out.str();
}

}  // namespace velna::sim
