#include "tools/sim/Simulator.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <deque>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/core/RunLoop.h"
#include "main/Driver.h"
#include "velna/App.h"
#include "velna/Config.h"
#include "velna/control/ChatController.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/NodesModel.h"
#include "velna/model/StoryValue.h"
#include "velna/utils/connection/external/RequestSender.h"
#include "velna/utils/connection/local/DBConnection.h"
#include "velna/view/headless/HeadlessViews.h"

namespace velna::sim {

namespace {

// How long the story may rest with nothing running and nothing for the player to do before the run
// counts it as resting for good. Every pause of the game that is not a writing pause or a busy wait
// (an answer's read delay, a fade, a picture coming in) is far shorter.
constexpr int64_t kRestingMs = 3'600'000;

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

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::string clockText(int64_t ms) {
    const int64_t s = ms / 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lldd %02lld:%02lld:%02lld", static_cast<long long>(s / 86400),
                  static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
    return buf;
}

// One run: the game itself under the automation driver with the recorder presentation on a manual
// clock, and a player who acts through the driver's commands as the seed and the options say. What
// the recorder reports becomes the transcript; the game's pacing is the game's own.
class Run : public HeadlessViews::Recorded {
  public:
    Run(const Options& options, uint64_t seed, RunResult& result)
        : m_options(options),
          m_seed(seed),
          m_result(result),
          m_clock(options.startMs),
          m_choiceRng(seed),
          m_eventRng(seed * 31 + 7),
          m_events(result) {
        m_result.seed = seed;
    }

    ~Run() override {
        if (m_driver) m_driver->views().setRecorded(nullptr);
        m_handOvers.disconnect();
        m_failures.disconnect();
        m_driver.reset();
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }

    void play();
    // The first start's open and load, and the playthrough after the first start, into the
    // result's cost.
    void measure();
    // When the game's first start was done: where the playthrough's cost begins.
    double startedWallMs = 0, startedMainCpuMs = 0, startedAllCpuMs = 0;

  private:
    void prepareFolder();
    void setLanguage();
    void startGame();
    // A driver command; an error it answers is the simulator's own fault or the game's.
    void command(const nlohmann::json& cmd);
    // The most frequent command, without its JSON: an error it answers is noted as an "error"
    // event of a command would be.
    void advanceTo(int64_t at) {
        if (auto refused = m_driver->advanceBy(std::max<int64_t>(0, at - m_clock.nowMs())); !refused.empty())
            error("the game refused \"advance\": " + refused);
    }
    void onEvent(const nlohmann::json& event);
    // The chat's entries and the bar's changes, straight from the recorder.
    void entry(const ChatEntry& e) override;
    void bar(const std::string& mode, int64_t nodeId) override;
    void runStarted();
    void handedOver(const NodeRecord& node);
    // Does what the player can do now; false when there is nothing.
    bool act();
    void killAndRestart();
    void goToBackground();
    void comeBack();
    // Whether the story rests on a chapter end without children (it ended there).
    bool atEnd();
    void finish();

    App* app() const { return m_driver ? m_driver->app() : nullptr; }
    NodesModel* nodes() const { return app() ? app()->context().nodesModel : nullptr; }
    NodeRecord* node(int64_t id) const { return nodes() ? nodes()->getNodeById(id) : nullptr; }
    std::string text(const NodeRecord& n, const char* key) const {
        auto* lang = app() ? app()->context().langModel : nullptr;
        if (!lang || !n.nodePayload.contains(key)) return {};
        return lang->getLang(story::toText(n.nodePayload[key]));
    }
    void note(const std::string& line, int64_t nodeId = -1) {
        m_result.transcript.push_back({m_clock.nowMs() - m_options.startMs, line, nodeId});
        if (nodeId >= 0) m_shown.insert(nodeId);
    }
    // A line of the chat for a node. The history a start replays shows only what the transcript
    // lacks (an answer picked just before a kill); what the story shows anew (a loop back after a
    // game over) is a line again.
    void show(int64_t nodeId, const std::string& line) {
        if (nodeId < 0 || (m_replaying && m_shown.count(nodeId))) return;
        note(line, nodeId);
    }
    void error(const std::string& what) { m_result.errors.push_back(what); }

    const Options& m_options;
    uint64_t m_seed;
    RunResult& m_result;
    engine::core::ManualClock m_clock;
    std::mt19937_64 m_choiceRng, m_eventRng;
    std::filesystem::path m_dir;
    Config m_config;
    EventLog m_events;
    std::unique_ptr<Driver> m_driver;
    engine::core::Connection m_handOvers, m_failures;

    std::set<int64_t> m_shown;      // nodes with a line in the transcript
    bool m_replaying = false;       // a start replays the chat's history until its first hand-over
    std::set<int64_t> m_waitsSeen;  // busy waits already measured
    bool m_lookForTaps = false;     // an overlay or a social entry came: something may take a tap
    // The chapter ends without children of the node model that is running (in the order of its
    // records): the places where the story can end. Looked up again for every start (new models)
    // and when the number of records changes; a node's type and children change only with a content
    // update's rows.
    const NodesModel* m_endsOf = nullptr;
    size_t m_endsCount = 0;
    std::vector<NodeRecord*> m_ends;
    bool m_killDue = false, m_backgroundDue = false;
    int64_t m_backgroundUntil = -1;
    int64_t m_lastStepAt = 0;
    size_t m_nextChoice = 0;
    // When the first start entered its phases (wall time, ms): the open's begin and end, the models
    // all in.
    double m_openFrom = -1, m_openTo = -1, m_loadedAt = -1;
};

void Run::prepareFolder() {
    std::random_device rd;
    m_dir =
        std::filesystem::temp_directory_path() / ("velna-sim-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_dir / "app" / "assets" / "db");
    std::filesystem::copy_file(m_options.database, m_dir / "app" / "assets" / "db" / Config::DB_PROD);
    m_config.appDir = m_dir / "app";
    m_config.storageDir = m_dir / "storage";
    m_config.setSettings({{"server_url", "http://127.0.0.1:1"}, {"db_key", m_options.key}});
    m_config.setClock(&m_clock);
    // The copy is thrown away after the run, and a simulated kill is no crash of the process: the
    // database need not wait for the disk on every commit.
    m_config.durableDatabase = m_options.durableDatabase;
}

void Run::setLanguage() {
    if (m_options.language.empty()) return;
    // The game settles the language at its first start; the simulated player reads this one.
    engine::core::RunLoop loop(m_clock);
    DBConnection db(loop, m_config);
    std::optional<DBConnection::OpenResult> opened;
    db.open([&](const DBConnection::OpenResult& r) { opened = r; });
    for (int i = 0; i < 1000 && !opened; ++i) loop.drain();
    if (!opened || !opened->ok)
        throw std::runtime_error(opened ? opened->message : "the database never opened");
    bool written = false;
    db.exec(Statement("UPDATE settings SET language = ?", {m_options.language}),
            [&](std::optional<int64_t>) { written = true; });
    for (int i = 0; i < 1000 && !written; ++i) loop.drain();
    if (!written) throw std::runtime_error("the language could not be written");
}

void Run::startGame() {
    DriverOptions options;
    options.network = false;
    options.drawn = false;
    options.seed = m_seed;
    options.requests = &m_events;
    options.phaseEntered = [this](App::Phase phase) {
        if (m_loadedAt >= 0) return;  // a restart's phases belong to the playthrough
        if (phase == App::Phase::OpeningDatabase) m_openFrom = wallMs();
        if (phase == App::Phase::ReadingSettings) m_openTo = wallMs();
        if (phase == App::Phase::SecondLoad) m_loadedAt = wallMs();
    };
    m_driver =
        std::make_unique<Driver>(m_config, m_clock, options, [this](const nlohmann::json& e) { onEvent(e); });
    m_driver->views().setRecorded(this);
    m_driver->start();
}

void Run::command(const nlohmann::json& cmd) {
    m_driver->handle(cmd);
}

void Run::onEvent(const nlohmann::json& event) {
    const std::string kind = event.value("event", "");
    if (kind == "run_started") {
        runStarted();
    } else if (kind == "overlay") {
        if (event.value("name", "") == "fadetext") {
            if (NodeRecord* n = node(event.value("node_id", int64_t{-1})))
                show(n->id, "~ " + text(*n, "text_id"));
        }
        m_lookForTaps = true;
    } else if (kind == "popup") {
        NodeRecord* front =
            nodes() && !nodes()->currentNodes().empty() ? nodes()->currentNodes().front() : nullptr;
        std::string line = "[popup " + event.value("title", "") + ": " + event.value("text", "") + "]";
        if (front && front->type == "popup")
            show(front->id, line);
        else
            note("-- " + line + " --");
    } else if (kind == "chattype_switch") {
        NodeRecord* front =
            nodes() && !nodes()->currentNodes().empty() ? nodes()->currentNodes().front() : nullptr;
        auto* types = app() ? app()->context().chatTypesModel : nullptr;
        const ChatType* target =
            front && types ? types->getTypeById(story::payloadInt(front->nodePayload, "type_id", -1))
                           : nullptr;
        note("-- chat switches to " + (target ? target->username_left : std::string("?")) + " --");
    } else if (kind == "error") {
        std::string what = event.value("message", "");
        if (event.contains("cmd")) what = "the game refused \"" + event.value("cmd", "") + "\": " + what;
        error(what);
    }
}

void Run::entry(const ChatEntry& e) {
    const std::string& kind = e.kind;
    const int64_t id = e.nodeId;
    const std::string& said = e.text;
    if (kind == "TextToSpeech") {
        show(id, "~ " + said);
    } else if (kind == "ChatMessageVelna") {
        const ChatType* active = app() && app()->context().chatTypesModel
                                     ? app()->context().chatTypesModel->getActiveType()
                                     : nullptr;
        show(id, (active ? active->username_left : std::string("?")) + ": " + said);
    } else if (kind == "ChatMessageStatus") {
        show(id, "*: " + said);
    } else if (kind == "ChatMessageUser" || kind == "ChatMessageRight") {
        // The answers to a choice are the player's own: noted as they are picked (the chat shows a
        // picked answer again as history, as late as the next message after a reload).
        const NodeRecord* n = node(id);
        if (!n || n->type != "decision") show(id, "Du: " + said);
    } else if (kind == "ChatPicture") {
        show(id, "[picture " + story::payloadText(e.payload, "filename") + "]");
    } else if (kind == "Social") {
        show(id, "[social: go on]");
        m_lookForTaps = true;
    }
}

void Run::bar(const std::string& mode, int64_t id) {
    // Busy waits over an hour, measured as the node model measures them.
    if (mode == "busy" && !m_waitsSeen.count(id)) {
        if (NodeRecord* n = node(id)) {
            m_waitsSeen.insert(id);
            if (int64_t busy = nodes()->getBusyTime(*n); busy > 3'600'000)
                m_result.longWaits.push_back({id, busy});
        }
    }
}

void Run::runStarted() {
    // Every start and every reload of the chat makes a new controller and new models.
    m_replaying = true;
    m_endsOf = nullptr;
    m_handOvers.disconnect();
    m_failures.disconnect();
    if (auto* controller = app() ? app()->chatController() : nullptr)
        m_handOvers = controller->nodeHandedOver.connect([this](const NodeRecord& n) { handedOver(n); });
    if (auto* model = nodes())
        m_failures = model->failureCaught.connect([this](const std::string& what) { error(what); });
}

void Run::handedOver(const NodeRecord& n) {
    m_replaying = false;
    ++m_result.steps;
    m_lastStepAt = m_clock.nowMs();
    if (n.type == "anruf") show(n.id, "[phone call " + story::payloadText(n.nodePayload, "filename") + "]");
    if (m_options.killAtSteps.count(m_result.steps) ||
        (m_options.killChance > 0 && std::bernoulli_distribution(m_options.killChance)(m_eventRng)))
        m_killDue = true;
    if (m_options.backgroundAtSteps.count(m_result.steps) ||
        (m_options.backgroundChance > 0 &&
         std::bernoulli_distribution(m_options.backgroundChance)(m_eventRng)))
        m_backgroundDue = true;
}

bool Run::act() {
    auto& views = m_driver->views();
    if (views.popupOpen()) {
        // Questions (the push permission, say) are answered yes, information is closed.
        command({{"cmd", "popup"}, {"answer", true}});
        return true;
    }
    if (m_lookForTaps) {
        m_lookForTaps = false;
        // The first name that takes a tap, as the state lists them.
        if (const std::string control = views.firstTappable(); !control.empty()) {
            if (control == "btn_close") {
                // The game-over screen: the story ends here unless the node goes on.
                const auto& current = nodes() ? nodes()->currentNodes() : NodeList{};
                if (!current.empty() && current.front()->type == "gameover") {
                    show(current.front()->id, "[game over]");
                    if (story::childrenOf(current.front()->nodePayload).empty()) {
                        m_result.ended = true;
                        m_result.end = "game over at node " + std::to_string(current.front()->id);
                        return true;
                    }
                }
            }
            command({{"cmd", "tap"}, {"name", control}});
            m_lookForTaps = true;  // another may be offered after it
            return true;
        }
    }
    if (views.barMode() == "decision") {
        const auto& choices = views.decisionOptions();
        const size_t count = choices.size();
        if (count == 0) return false;
        size_t index;
        if (m_nextChoice < m_options.choices.size())
            index = static_cast<size_t>(m_options.choices[m_nextChoice++]) % count;
        else
            index = std::uniform_int_distribution<size_t>(0, count - 1)(m_choiceRng);
        if (NodeRecord* answer = node(choices[index])) note("> " + text(*answer, "text_id"), answer->id);
        command({{"cmd", "choose"}, {"index", index}});
        return true;
    }
    if (views.barMode() == "input") {
        const auto& current = nodes()->currentNodes();
        note("> typed " + m_options.name, current.empty() ? -1 : current.front()->id);
        command({{"cmd", "type"}, {"text", m_options.name}});
        return true;
    }
    return false;
}

void Run::killAndRestart() {
    ++m_result.kills;
    // The kill comes once the database worker has caught up: what a step wrote is on disk or not
    // depending on how fast the worker ran, and the same seed must play the same story. Kills at any
    // moment of the worker are the real process's kill tests' part.
    m_driver->loop().drain();
    // What the chat showed of nodes that were not passed yet is gone with the app: the restarted
    // chat replays only passed nodes and shows the current ones anew.
    for (size_t i = m_result.transcript.size(); i-- > 0;) {
        const auto& line = m_result.transcript[i];
        if (line.text.rfind("-- killed", 0) == 0) break;
        if (line.nodeId < 0) continue;
        if (NodeRecord* r = node(line.nodeId); r && r->isOpenOrWaiting()) {
            m_shown.erase(line.nodeId);
            m_result.transcript.erase(m_result.transcript.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    note("-- killed and restarted --");
    m_backgroundUntil = -1;
    m_lookForTaps = false;
    m_endsOf = nullptr;
    m_handOvers.disconnect();
    m_failures.disconnect();
    command({{"cmd", "restart"}});
}

void Run::goToBackground() {
    ++m_result.backgrounds;
    int64_t away = m_options.backgroundMs;
    if (away < 0) away = std::uniform_int_distribution<int64_t>(60'000, 12 * 3'600'000)(m_eventRng);
    note("-- in the background for " + clockText(away) + " --");
    m_backgroundUntil = m_clock.nowMs() + away;
    command({{"cmd", "background"}});
}

void Run::comeBack() {
    m_backgroundUntil = -1;
    note("-- back in the app --");
    command({{"cmd", "foreground"}});
}

bool Run::atEnd() {
    NodesModel* model = nodes();
    if (!model) return false;
    if (model != m_endsOf || model->nodes().size() != m_endsCount) {
        m_endsOf = model;
        m_endsCount = model->nodes().size();
        m_ends.clear();
        for (const auto& r : model->nodes())
            if (r->type == "chapterend" && story::childrenOf(r->nodePayload).empty())
                m_ends.push_back(r.get());
    }
    for (NodeRecord* r : m_ends) {
        if (r->status == status::kOpen) {
            m_result.ended = true;
            m_result.end = "end of the story at node " + std::to_string(r->id);
            return true;
        }
    }
    return false;
}

void Run::play() {
    prepareFolder();
    setLanguage();
    startGame();
    // The playthrough's cost is counted from here: the game's first start (open and load) is the
    // start's own figure.
    startedWallMs = wallMs();
    startedMainCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    startedAllCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    m_lastStepAt = m_clock.nowMs();
    while (true) {
        if (!m_result.errors.empty() || m_result.ended) break;
        if (!app() || app()->phase() == App::Phase::Failed) {
            error("the game did not start");
            break;
        }
        if (m_result.steps >= m_options.maxSteps) {
            error("gave up after " + std::to_string(m_result.steps) + " steps");
            break;
        }
        if (m_clock.nowMs() - m_options.startMs > m_options.maxVirtualMs) {
            error("gave up after " + clockText(m_clock.nowMs() - m_options.startMs) + " of story time");
            break;
        }
        const bool running = app()->phase() == App::Phase::Running && nodes();
        // Kills and trips away happen once the database is quiet, as a phone would have finished its
        // writes within milliseconds.
        const bool quiet = app()->context().db && app()->context().db->queue().idle();
        if (running && quiet && m_killDue) {
            m_killDue = false;
            killAndRestart();
            continue;
        }
        if (running && quiet && m_backgroundDue && m_backgroundUntil < 0) {
            m_backgroundDue = false;
            goToBackground();
            continue;
        }
        if (m_backgroundUntil < 0 && act()) continue;
        if (m_result.ended) break;
        const int64_t next = m_driver->loop().nextDueTime();
        if (m_backgroundUntil >= 0 && (next < 0 || next >= m_backgroundUntil)) {
            advanceTo(m_backgroundUntil);
            comeBack();
            continue;
        }
        if (running && m_backgroundUntil < 0) {
            // Nothing is paced and the player has nothing to do: the story may rest for good.
            auto* controller = app()->chatController();
            const bool paced = controller && (controller->writing() || controller->busy());
            if (!paced && !nodes()->stepPending()) {
                if (atEnd()) break;
                if (next < 0 || m_clock.nowMs() - m_lastStepAt >= kRestingMs) {
                    const auto& current = nodes()->currentNodes();
                    int64_t at = !current.empty() ? current.front()->id : -1;
                    std::string what;
                    if (!current.empty()) what = " (a \"" + current.front()->type + "\" node)";
                    if (auto* latest = nodes()->getLatestNodeCached(); current.empty() && latest)
                        at = latest->id;
                    m_result.deadEnd = at;
                    m_result.end = "dead end at node " + std::to_string(at) + what;
                    break;
                }
            }
        }
        if (next < 0) {
            error("the game stopped before its chat ran");
            break;
        }
        advanceTo(next);
    }
    finish();
}

void Run::measure() {
    auto& c = m_result.cost;
    if (m_openFrom < 0 || m_openTo < 0 || m_loadedAt < 0) return;  // the start never got that far
    c.openMs = m_openTo - m_openFrom;
    c.loadMs = m_loadedAt - m_openTo;
    // The rest of the first start (the views) is not the playthrough's: it counts from the start's end.
    c.playWallMs = wallMs() - startedWallMs;
    c.playMainCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - startedMainCpuMs;
    c.playAllCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - startedAllCpuMs;
}

void Run::finish() {
    m_result.virtualMs = m_clock.nowMs() - m_options.startMs;
    if (auto* model = nodes()) {
        m_result.totalNodes = model->nodes().size();
        for (const auto& r : model->nodes()) {
            if (r->status == status::kClosed || r->status == "-1")
                m_result.neverReached.insert(r->id);
            else
                m_result.reached.insert(r->id);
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
        run.measure();
        for (const auto& line : result.transcript) {
            const auto& t = line.text;
            const bool other = t.rfind("Du: ", 0) == 0 || t.rfind("--", 0) == 0 || t.rfind("*: ", 0) == 0 ||
                               t.rfind("~ ", 0) == 0 || t.rfind("[", 0) == 0 || t.rfind("> ", 0) == 0;
            if (!other) ++result.cost.heroineLines;
        }
    } catch (const std::exception& e) {
        result.errors.push_back(e.what());
        if (result.end.empty()) result.end = "engine error";
    }
    return result;
}
namespace {

nlohmann::json toJson(const RunResult& r) {
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& l : r.transcript) lines.push_back({l.atMs, l.text, l.nodeId});
    nlohmann::json waits = nlohmann::json::array();
    for (const auto& w : r.longWaits) waits.push_back({w.nodeId, w.ms});
    return {{"seed", r.seed},
            {"transcript", lines},
            {"chapters", r.chapters},
            {"reached", r.reached},
            {"never", r.neverReached},
            {"total", r.totalNodes},
            {"time", r.virtualMs},
            {"waits", waits},
            {"steps", r.steps},
            {"kills", r.kills},
            {"backgrounds", r.backgrounds},
            {"ended", r.ended},
            {"end", r.end},
            {"dead_end", r.deadEnd ? nlohmann::json(*r.deadEnd) : nlohmann::json()},
            {"errors", r.errors}};
}

RunResult fromJson(const nlohmann::json& j) {
    RunResult r;
    r.seed = j.at("seed").get<uint64_t>();
    for (const auto& l : j.at("transcript"))
        r.transcript.push_back({l[0].get<int64_t>(), l[1].get<std::string>(), l[2].get<int64_t>()});
    r.chapters = j.at("chapters").get<std::vector<int64_t>>();
    r.reached = j.at("reached").get<std::set<int64_t>>();
    r.neverReached = j.at("never").get<std::set<int64_t>>();
    r.totalNodes = j.at("total").get<size_t>();
    r.virtualMs = j.at("time").get<int64_t>();
    for (const auto& w : j.at("waits")) r.longWaits.push_back({w[0].get<int64_t>(), w[1].get<int64_t>()});
    r.steps = j.at("steps").get<int64_t>();
    r.kills = j.at("kills").get<int>();
    r.backgrounds = j.at("backgrounds").get<int>();
    r.ended = j.at("ended").get<bool>();
    r.end = j.at("end").get<std::string>();
    if (!j.at("dead_end").is_null()) r.deadEnd = j.at("dead_end").get<int64_t>();
    r.errors = j.at("errors").get<std::vector<std::string>>();
    return r;
}

struct Child {
    uint64_t seed;
    pid_t pid;
    int fd;
};

// Plays one run in a child process that writes its result to a pipe.
Child spawn(const Options& options, uint64_t seed) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe for a run's process");
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error("no process for a run");
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string out = toJson(simulate(options, seed)).dump();
        size_t written = 0;
        while (written < out.size()) {
            ssize_t n = write(fds[1], out.data() + written, out.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(1);
            written += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    return {seed, pid, fds[0]};
}

RunResult collect(const Child& child) {
    std::string in;
    char buf[65536];
    for (;;) {
        ssize_t n = read(child.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
    }
    close(child.fd);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    auto parsed = nlohmann::json::parse(in, nullptr, false);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && parsed.is_object()) {
        try {
            return fromJson(parsed);
        } catch (const std::exception&) {
        }
    }
    RunResult failed;
    failed.seed = child.seed;
    failed.end = "engine error";
    failed.errors.push_back(WIFSIGNALED(status)
                                ? "the run's process ended by signal " + std::to_string(WTERMSIG(status))
                                : "the run's process ended without a result");
    return failed;
}

}  // namespace

std::vector<RunResult> simulateAll(const Options& options, int jobs) {
    const int runs = std::max(1, options.runs);
    std::vector<RunResult> results;
    if (jobs <= 1 || runs == 1) {
        for (int r = 0; r < runs; ++r)
            results.push_back(simulate(options, options.seed + static_cast<uint64_t>(r)));
        return results;
    }
    // A window of running children, collected in seed order.
    std::deque<Child> running;
    int next = 0;
    while (next < runs || !running.empty()) {
        while (next < runs && static_cast<int>(running.size()) < jobs)
            running.push_back(spawn(options, options.seed + static_cast<uint64_t>(next++)));
        results.push_back(collect(running.front()));
        running.pop_front();
    }
    return results;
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
        for (const auto& w : r.longWaits)
            out << "  wait over an hour: node " << w.nodeId << ", " << clockText(w.ms) << "\n";
        for (const auto& e : r.errors) out << "  error: " << e << "\n";
        if (first)
            neverReached = r.neverReached, first = false;
        else {
            std::set<int64_t> both;
            std::set_intersection(neverReached.begin(), neverReached.end(), r.neverReached.begin(),
                                  r.neverReached.end(), std::inserter(both, both.begin()));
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
