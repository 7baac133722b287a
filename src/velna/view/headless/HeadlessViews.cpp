/*
 * Stands between the game and its views as a recorder: it turns what the game shows into JSON
 * events, forwards the calls to drawn views when present has set them, and otherwise plays the
 * screens' part itself with timers and tap handlers. HeadlessChatScreen does the same for the chat
 * and writes into the state of its HeadlessViews. runStarted and attachFlow supply the app and the
 * flow that choose, type, tap and skip act on, and runEnded clears the run's state. Those commands
 * return an empty string on success and otherwise the reason they refused.
 */
#include "velna/view/headless/HeadlessViews.h"

#include <limits>

#include "velna/App.h"
#include "velna/Config.h"
#include "velna/control/ChatController.h"
#include "velna/model/NodesModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/StoryValue.h"
#include "velna/view/BusyText.h"

namespace velna {

// The chat list and bottom bar of the headless chat: entries become events.
class HeadlessChatScreen : public ChatScreen {
public:
    // inner may be null; then track stands in for the drawn chat and reports pictures and Social
    // entries to the flow itself.
    HeadlessChatScreen(HeadlessViews& views, std::unique_ptr<ChatScreen> inner)
        : m_views(views), m_inner(std::move(inner)) {}
    ChatScreen* inner() const { return m_inner.get(); }

    void addEntry(const ChatEntry& e) override {
        record(e);
        if (m_inner) m_inner->addEntry(e);
    }
    // The recorder reports the whole history as the replay makes it, the older part first; the drawn
    // list makes its entries only as the player scrolls up to them.
    void setOlderHistory(std::shared_ptr<const OlderHistory> older) override {
        size_t end = older ? older->rows() : 0;
        if (older)
            for (const auto& e : older->takeBefore(end, std::numeric_limits<size_t>::max())) record(e);
        // Moved only here, since the loop above still reads through older.
        if (m_inner) m_inner->setOlderHistory(std::move(older));
    }
    void record(const ChatEntry& e) {
        // Counting and tracking come before the choice of output, so state, choose and the picture
        // timers work the same whether entries go to m_recorded or out as events.
        ++m_views.m_entries;
        track(e);
        if (m_views.m_recorded) {
            m_views.m_recorded->entry(e);
            return;
        }
        // Member by member in the order of the keys, each placed at the end: an initializer list
        // would build every pair as an array first, and a look-up per key is not needed.
        nlohmann::json ev(nlohmann::json::value_t::object);
        // The end is the right hint only while the keys rise in alphabetical order, so a new key
        // belongs between its neighbours; one out of order would still be sorted in, but after a
        // search.
        auto& members = ev.get_ref<nlohmann::json::object_t&>();
        members.emplace_hint(members.end(), "event", "entry");
        members.emplace_hint(members.end(), "gap", e.gap);
        members.emplace_hint(members.end(), "kind", e.kind);
        members.emplace_hint(members.end(), "node_id", e.nodeId);
        members.emplace_hint(members.end(), "sound", e.sound);
        members.emplace_hint(members.end(), "tail", e.tail);
        members.emplace_hint(members.end(), "text", e.text);
        members.emplace_hint(members.end(), "time", e.time);
        if (e.kind == "ChatMessageUser") {
            ev["ticks"] = e.undelivered ? "undelivered" : "read";
            ev["read_after"] = e.delay;
        }
        if (e.kind == "DecisionList") ev["options"] = e.options;
        if (e.kind == "ChatPicture") ev["filename"] = story::payloadText(e.payload, "filename");
        m_views.emit(ev);
    }
    // What the recorder keeps of an entry, and what it starts for it, event or not.
    void track(const ChatEntry& e) {
        if (e.kind == "DecisionList") {
            // Options of an entry with sound count only while a flow is attached; those of a
            // silent entry are kept even before attachFlow, and choose refuses them until the flow
            // is there.
            if (m_views.m_flow && e.sound) m_views.m_decisionOptions = e.options;
            if (!e.sound) m_views.m_decisionOptions = e.options;
        }
        if (e.kind == "ChatPicture") {
            // The picture comes in over its writing delay, then reports that it is in.
            double seconds = story::payloadNumber(e.payload, "delay_writing").value_or(0);
            // The id is copied because the entry is only borrowed and may be gone when the timer
            // fires.
            int64_t id = e.nodeId;
            if (e.sound && !m_inner) {
                // A delay_writing of 2.5 reports after 2500 ms, and a missing one counts as 0. The
                // flow is looked up on firing, because runEnded may have cleared it by then.
                m_views.m_timers.push_back(m_views.m_loop.setTimeout(static_cast<int64_t>(seconds * 1000), [this, id] {
                    if (m_views.m_flow) m_views.m_flow->pictureIsReady(id);
                }));
            }
        }
        // A later Social entry replaces the handler of an earlier one, so a tap on social answers
        // the latest.
        if (e.kind == "Social" && !m_inner)
            m_views.m_overlays["social"] = [this, id = e.nodeId] {
                if (m_views.m_flow) m_views.m_flow->socialFinished(id);
            };
    }
    void finishDecisionList(int64_t firstOptionId) override {
        // With the options gone, choose refuses until the next decision list has been tracked.
        m_views.m_decisionOptions.clear();
        m_views.emit({{"event", "decision_finished"}, {"node_id", firstOptionId}});
        if (m_inner) m_inner->finishDecisionList(firstOptionId);
    }
    void holdHistory(bool hold) override {
        if (m_inner) m_inner->holdHistory(hold);
    }
    void scrollToEnd(double delaySeconds, bool force) override {
        if (m_inner) m_inner->scrollToEnd(delaySeconds, force);
    }
    void setBottomMode(const std::string& kind, const nlohmann::json& payload) override {
        // Mode and payload are stored first because busyLabel reads them from m_views. The pending
        // rewrite is cancelled before busyLabel can start a new one; left running, it would put
        // out a label for a bar that has been replaced.
        m_views.m_barMode = kind;
        m_views.m_barPayload = payload;
        m_busyRewrite.cancel();
        if (m_views.m_recorded) {
            int64_t nodeId = -1;
            if (payload.is_object()) {
                if (auto it = payload.find("node_id"); it != payload.end() && it->is_number_integer())
                    nodeId = it->get<int64_t>();
                // The label is made all the same: a countdown in it is rewritten while it holds.
                if (payload.contains("text")) busyLabel();
                // A node in the payload wins over node_id, as it is read last.
                if (auto it = payload.find("node"); it != payload.end())
                    nodeId = it->value("id", int64_t{-1});
            }
            m_views.m_recorded->bar(kind, nodeId);
        } else {
            nlohmann::json ev(nlohmann::json::value_t::object);
            ev["event"] = "bar";
            ev["mode"] = kind;
            if (payload.is_object()) {
                if (payload.contains("node_id")) ev["node_id"] = payload["node_id"];
                if (payload.contains("text")) ev["label"] = busyLabel();
                if (payload.contains("image")) ev["image"] = payload["image"];
                if (payload.contains("node")) ev["node_id"] = payload["node"].value("id", -1);
            }
            m_views.emit(ev);
        }
        if (m_inner) m_inner->setBottomMode(kind, payload);
    }
    // The busy text with its countdown in words; rewritten every 60 s while it holds the countdown.
    std::string busyLabel() {
        std::string text = m_views.m_barPayload.value("text", "");
        auto* app = m_views.m_app;
        // Only a busy bar with a text and a loaded language model can have its countdown filled
        // in; otherwise the text goes out as it came.
        if (m_views.m_barMode != "busy" || text.empty() || !app || !app->context().langModel) return text;
        std::string filled = fillBusyText(text, m_views.getBusyCountdown(), *app->context().langModel);
        // A changed text means a countdown was filled in, so it will age. The rewrite calls
        // busyLabel again, which sets the next timer, and the chain goes on until the text comes
        // back unchanged or setBottomMode cancels it.
        if (filled != text) {
            m_busyRewrite = m_views.m_loop.setTimeout(60'000, [this] {
                m_views.emit({{"event", "bar_label"}, {"label", busyLabel()}});
            });
        }
        return filled;
    }
    void setCurrentBg(const std::string& wanted, bool heroineChat) override {
        m_views.emit({{"event", "background"}, {"name", heroineChat ? wanted : "background"}});
        if (m_inner) m_inner->setCurrentBg(wanted, heroineChat);
    }
    void setBgBrightness(const nlohmann::json& value) override {
        m_views.emit({{"event", "background_brightness"}, {"value", value}});
        if (m_inner) m_inner->setBgBrightness(value);
    }
    void chatReady() override {
        if (m_inner) m_inner->chatReady();
    }
    void dispose() override {
        m_views.emit({{"event", "chat_closed"}});
        if (m_inner) m_inner->dispose();
    }

private:
    HeadlessViews& m_views;
    std::unique_ptr<ChatScreen> m_inner;  // the drawn chat, when there is one
    engine::core::Timer m_busyRewrite;
};

HeadlessViews::HeadlessViews(engine::core::RunLoop& loop, Emit emit) : m_loop(loop), m_emit(std::move(emit)) {}

// views draws the preloader, start screen, fades, loading and chat; services draws popups, header,
// sounds and overlays. Each is tested on its own, and a null one leaves its half to the recorder.
// Both must stay valid for as long as they are set here.
void HeadlessViews::present(AppViews* views, ChatServices* services) {
    m_inner = views;
    m_innerServices = services;
}

void HeadlessViews::firstStageLoaded() {
    if (m_inner) m_inner->firstStageLoaded();
}

void HeadlessViews::showPreloader() {
    emit({{"event", "overlay"}, {"name", "preloader"}, {"shown", true}});
    if (m_inner) m_inner->showPreloader();
}

void HeadlessViews::setPreloaderProgress(double p) {
    if (m_inner) m_inner->setPreloaderProgress(p);
}

void HeadlessViews::hidePreloader() {
    emit({{"event", "overlay"}, {"name", "preloader"}, {"shown", false}});
    if (m_inner) m_inner->hidePreloader();
}

void HeadlessViews::setActive(bool active) {
    m_active = active;
    if (m_inner) m_inner->setActive(active);
}

void HeadlessViews::runStarted(App& app) {
    m_app = &app;
    if (m_inner) m_inner->runStarted(app);
    emit({{"event", "run_started"}});
    if (auto* events = app.context().rootEvents) {
        m_currency = events->addEventListener("currencyWasUpdated", [this](const nlohmann::json&) {
            if (m_app && m_app->context().settingsModel)
                emit({{"event", "balance"}, {"balance", m_app->context().settingsModel->getInt("premium_currency")}});
        });
    }
}

// Ends what the run could still call back into: the currency listener, the flow, the waiting
// popups, the tap handlers and the timers. Popups still open are dropped without their answer
// being called. The bar mode none makes choose, type and skip refuse from here on.
void HeadlessViews::runEnded() {
    m_currency.disconnect();
    m_flow = nullptr;
    m_popup.reset();
    m_popupQueue.clear();
    m_overlays.clear();
    m_decisionOptions.clear();
    m_timers.clear();
    m_barMode = "none";
    m_countdown.reset();
    if (m_inner) m_inner->runEnded();
    emit({{"event", "run_ended"}});
}

std::unique_ptr<ChatScreen> HeadlessViews::createChatScreen() {
    return std::make_unique<HeadlessChatScreen>(*this, m_inner ? m_inner->createChatScreen() : nullptr);
}

void HeadlessViews::attachFlow(ChatScreen& screen, ChatFlow& flow) {
    m_flow = &flow;
    // The cast needs a screen made by createChatScreen. The drawn views get their own screen, not
    // the wrapper around it.
    auto* inner = static_cast<HeadlessChatScreen&>(screen).inner();
    if (m_inner && inner) m_inner->attachFlow(*inner, flow);
    emit({{"event", "chat_opened"}});
}

void HeadlessViews::showStartScreen(std::function<void()> done) {
    emit({{"event", "overlay"}, {"name", "start"}, {"shown", true}});
    if (m_inner) {
        m_inner->showStartScreen([this, done] {
            emit({{"event", "overlay"}, {"name", "start"}, {"shown", false}});
            if (done) done();
        });
        return;
    }
    // With no drawn screen, start becomes a name that tap accepts, and nothing goes on until it is
    // tapped.
    m_overlays["start"] = [this, done] {
        // The button takes its first tap only; the logo sequence runs 10.9 s from it.
        m_overlays.erase("start");
        m_timers.push_back(m_loop.setTimeout(10'900, [this, done] {
            emit({{"event", "overlay"}, {"name", "start"}, {"shown", false}});
            // As the drawn start screen does: the greeting is not shown again.
            bool stopped = !m_app || !m_app->chatController() || m_app->chatController()->gameStopped();
            // Without an app or a chat controller the run counts as stopped: app_init stays as it
            // was, and done still runs.
            if (!stopped && m_app->context().settingsModel) m_app->context().settingsModel->setSetting("app_init", 1);
            done();
        }));
    };
}

void HeadlessViews::showFatalError(const std::string& message, const std::string& advice) {
    emit({{"event", "error"}, {"message", message}, {"advice", advice}});
    if (m_inner) m_inner->showFatalError(message, advice);
}

void HeadlessViews::fadeRoot(double alpha, double seconds, double delay, std::function<void()> done) {
    emit({{"event", "fade"}, {"alpha", alpha}, {"seconds", seconds}, {"delay", delay}});
    if (m_inner) {
        m_inner->fadeRoot(alpha, seconds, delay, std::move(done));
        return;
    }
    // Shared, so that a restarted fade can hand the same callback to a new timer without copying
    // or losing it.
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    // Keeps the whole fade for restartFade, which replaces the pending timer and runs the full
    // time again: 0.5 s with a delay of 1 s takes 1500 ms, and a restart after 1000 ms puts the
    // end at 2500 ms.
    m_fadeRestart = [this, alpha, seconds, delay, finish] {
        m_fade = m_loop.setTimeout(static_cast<int64_t>((seconds + delay) * 1000), [this, alpha, finish] {
            // Nothing is animated without drawn views: rootAlpha gives the old value until the
            // timer fires and then jumps to the target.
            m_rootAlpha = alpha;
            // Cleared before the callback, which may start the next fade; clearing afterwards
            // would wipe that fade's restart.
            m_fadeRestart = nullptr;
            if (*finish) (*finish)();
        });
    };
    m_fadeRestart();
}

bool HeadlessViews::restartFade() {
    bool restarted = false;
    if (m_inner) {
        restarted = m_inner->restartFade();
    } else if (m_fade.pending() && m_fadeRestart) {
        // Only a fade still waiting for its timer can start over; a finished one has cleared
        // m_fadeRestart.
        m_fadeRestart();
        restarted = true;
    }
    if (restarted) emit({{"event", "fade_restarted"}});
    return restarted;
}

double HeadlessViews::rootAlpha() const { return m_inner ? m_inner->rootAlpha() : m_rootAlpha; }
double HeadlessViews::headerAlpha() const { return m_inner ? m_inner->headerAlpha() : 1; }
bool HeadlessViews::rendering() const { return m_inner ? m_inner->rendering() : true; }

void HeadlessViews::startLoading() {
    emit({{"event", "loading"}, {"shown", true}});
    if (m_inner) m_inner->loading().startLoading();
}
void HeadlessViews::setLoadingProgress(const std::string& text, double pct) {
    emit({{"event", "loading"}, {"text", text}, {"pct", pct}});
    if (m_inner) m_inner->loading().setLoadingProgress(text, pct);
}
void HeadlessViews::stopLoading() {
    emit({{"event", "loading"}, {"shown", false}});
    if (m_inner) m_inner->loading().stopLoading();
}

void HeadlessViews::setHeaderOnline(bool online) {
    if (m_innerServices) m_innerServices->setHeaderOnline(online);
    // The drawn header gets each call, but the event goes out only on a change: online twice in a
    // row is reported once at most.
    if (online == m_headerOnline) return;
    m_headerOnline = online;
    emit({{"event", "header"}, {"status", online ? "benutzer_online" : "user_offline"}});
}

void HeadlessViews::setHeaderBattery(const std::string& level) {
    m_battery = level;
    emit({{"event", "header"}, {"battery", level}});
    if (m_innerServices) m_innerServices->setHeaderBattery(level);
}

void HeadlessViews::showPopup(const std::string& text, const std::string& title, const std::string& mode,
                              std::function<void(bool)> answer) {
    // One popup at a time: one that comes while another shows waits for it to be answered.
    PendingPopup popup{text, title, mode, std::move(answer)};
    if (m_popup)
        m_popupQueue.push_back(std::move(popup));
    else
        openPopup(std::move(popup));
}

void HeadlessViews::openPopup(PendingPopup popup) {
    // Only the mode choice offers yes and no; any other mode has the single button ok.
    emit({{"event", "popup"}, {"text", popup.text}, {"title", popup.title}, {"mode", popup.mode},
          {"buttons", popup.mode == "choice" ? nlohmann::json{"yes", "no"} : nlohmann::json{"ok"}}});
    if (m_innerServices) {
        // The drawn popup takes the answer; the recorder only notes that it was given.
        auto answer = std::move(popup.answer);
        // Kept without an answer as a sign that a popup is open: showPopup then queues the next
        // one and state lists it.
        m_popup = PendingPopup{popup.text, popup.title, popup.mode, nullptr};
        m_innerServices->showPopup(popup.text, popup.title, popup.mode, [this, answer](bool yes) {
            // Reset before the answer runs, so a popup opened from the answer shows at once.
            // popupAnswered then finds m_popup set and leaves the queue alone until that one is
            // answered too.
            m_popup.reset();
            emit({{"event", "popup_closed"}, {"answer", yes}});
            if (answer) answer(yes);
            popupAnswered();
        });
        return;
    }
    m_popup = std::move(popup);
}

void HeadlessViews::popupAnswered() {
    // The answer may have opened the next popup itself; otherwise the first waiting one shows.
    if (m_popup || m_popupQueue.empty()) return;
    // Taken off the queue before it is opened, since a drawn popup's answer leads back into this
    // method.
    auto next = std::move(m_popupQueue.front());
    m_popupQueue.pop_front();
    openPopup(std::move(next));
}

void HeadlessViews::showGameOverScreen(std::function<void()> closed) {
    emit({{"event", "overlay"}, {"name", "gameover"}, {"shown", true}});
    if (m_innerServices) {
        m_innerServices->showGameOverScreen([this, closed] {
            emit({{"event", "overlay"}, {"name", "gameover"}, {"shown", false}});
            if (closed) closed();
        });
        return;
    }
    m_overlays["btn_close"] = [this, closed] {
        m_overlays.erase("btn_close");
        emit({{"event", "overlay"}, {"name", "gameover"}, {"shown", false}});
        closed();
    };
}

void HeadlessViews::showFadeText(NodeRecord& node, std::function<void()> done) {
    emit({{"event", "overlay"}, {"name", "fadetext"}, {"node_id", node.id}});
    if (m_innerServices) {
        m_innerServices->showFadeText(node, std::move(done));
        return;
    }
    // Without drawn views the text counts as finished after 4 s; the timer is held in m_timers,
    // which runEnded empties.
    m_timers.push_back(m_loop.setTimeout(4000, std::move(done)));
}

void HeadlessViews::askPushPermissions() {
    if (m_innerServices)
        m_innerServices->askPushPermissions();
    else if (m_app)
        m_app->askPushPermissions();
}

void HeadlessViews::activateChatType() {
    emit({{"event", "chattype_switch"}});
    if (m_innerServices)
        m_innerServices->activateChatType();
    else if (m_app)
        m_app->activateChatType();
}

void HeadlessViews::switchMusic(const std::string& filename, double fadein, double fadeout) {
    emit({{"event", "music"}, {"file", filename}, {"fadein", fadein}, {"fadeout", fadeout}});
    if (m_innerServices) m_innerServices->switchMusic(filename, fadein, fadeout);
}

void HeadlessViews::playChatSound(NodeRecord& node) {
    emit({{"event", "sound"}, {"file", story::payloadText(node.nodePayload, "filename")}, {"node_id", node.id},
          {"loop", story::payloadFlag(node.nodePayload, "loop")}});
    if (m_innerServices) m_innerServices->playChatSound(node);
}

void HeadlessViews::fadeChatSounds(const nlohmann::json& payload) {
    emit({{"event", "sound_off"}, {"fadesound", story::payloadInt(payload, "fadesound")}});
    if (m_innerServices) m_innerServices->fadeChatSounds(payload);
}

void HeadlessViews::removeChatSounds() {
    emit({{"event", "sounds_removed"}});
    if (m_innerServices) m_innerServices->removeChatSounds();
}

void HeadlessViews::setBusyCountdown(int64_t endTime) {
    emit({{"event", "countdown"}, {"end", endTime}});
    if (m_innerServices) {
        m_innerServices->setBusyCountdown(endTime);
        return;
    }
    // A new end time replaces the running countdown; with drawn services m_countdown is not
    // touched, since they keep the time.
    m_countdown = std::make_unique<CountdownTimer>(m_loop, endTime);
}

void HeadlessViews::removeBusyCountdown() {
    m_countdown.reset();
    if (m_innerServices) m_innerServices->removeBusyCountdown();
}

int64_t HeadlessViews::getBusyCountdown() const {
    // As the main menu reads it: the time left at the countdown's last one-second step, none once
    // it has run out.
    if (m_innerServices) return m_innerServices->getBusyCountdown();
    // -1 stands for no countdown; state passes it on as countdown_ms.
    if (!m_countdown || !m_countdown->running()) return -1;
    return m_countdown->remaining().value_or(-1);
}

void HeadlessViews::showCurrencyShop() {
    // Drawn, the shop's own visibility is reported by the driver, wherever the shop was opened from.
    if (m_innerServices) {
        m_innerServices->showCurrencyShop();
        return;
    }
    emit({{"event", "overlay"}, {"name", "currencyshop"}, {"shown", true}});
}

void HeadlessViews::showFullscreenPicture(const nlohmann::json& data, double cx, double cy, double w, double h) {
    // Drawn, the viewer closes itself on a tap: the driver reports it opening and closing.
    if (m_innerServices) {
        m_innerServices->showFullscreenPicture(data, cx, cy, w, h);
        return;
    }
    emit({{"event", "overlay"}, {"name", "picture"}, {"shown", true}, {"filename", data.value("filename", "")}});
}

std::string HeadlessViews::choose(size_t index) {
    // Options alone do not open a choice: the bar must be in decision mode and a flow attached.
    if (!m_flow || m_decisionOptions.empty() || m_barMode != "decision") return "no choice is open";
    if (index >= m_decisionOptions.size()) return "there are only " + std::to_string(m_decisionOptions.size()) + " answers";
    // Copied first, since the flow may finish the list during the call and so empty
    // m_decisionOptions.
    int64_t id = m_decisionOptions[index];
    m_flow->decisionSelected(id);
    return {};
}

std::string HeadlessViews::type(const std::string& text) {
    if (!m_flow || m_barMode != "input") return "no input is open";
    if (text.find_first_not_of(' ') == std::string::npos) return "an empty text cannot be sent";
    m_flow->inputSent(Config::capitaliseWords(text));
    return {};
}

std::string HeadlessViews::answerPopup(bool yes) {
    if (!m_popup) return "no popup is open";
    // Moved out and reset before the answer is called, for the same reason as in openPopup: the
    // answer may show a popup of its own.
    auto popup = std::move(*m_popup);
    m_popup.reset();
    emit({{"event", "popup_closed"}, {"answer", yes}});
    // Outside choice mode there is only ok, so the answer gets true even if yes is false.
    if (popup.answer) popup.answer(popup.mode == "choice" ? yes : true);
    popupAnswered();
    return {};
}

std::string HeadlessViews::tap(const std::string& name) {
    auto it = m_overlays.find(name);
    if (it == m_overlays.end()) return "nothing named " + name + " can be tapped now";
    // A copy, because the handlers of start and btn_close erase their own map entry while they run
    // and would destroy the function being executed.
    auto fn = it->second;
    // The Social handler does not erase itself, so the entry goes here and a second tap finds
    // nothing.
    if (name == "social") m_overlays.erase(it);
    fn();
    return {};
}

std::string HeadlessViews::skip() {
    if (!m_app || !m_app->chatController()) return "the chat is not running";
    if (m_barMode != "busy") return "no wait is running";
    // The bar offers the skip button only for a wait with a busy text that is not a picture's.
    if (m_barPayload.value("text", "").empty() || m_barPayload.value("image", false))
        return "this wait cannot be skipped";
    m_app->chatController()->skipCurrentDelay();
    return {};
}

nlohmann::json HeadlessViews::state() const {
    nlohmann::json s = {{"event", "state"}, {"bar", m_barMode}, {"header_online", m_headerOnline},
                        {"battery", m_battery}, {"entries", m_entries}, {"active", m_active}};
    s["countdown_ms"] = getBusyCountdown();
    if (m_popup) s["popup"] = {{"text", m_popup->text}, {"title", m_popup->title}, {"mode", m_popup->mode}};
    nlohmann::json overlays = nlohmann::json::array();
    for (const auto& [name, fn] : m_overlays) overlays.push_back(name);
    s["tappable"] = overlays;
    // The place of an id in this list is the index choose expects, and the names under tappable
    // are those tap accepts.
    s["choices"] = m_decisionOptions;
    if (m_app) {
        auto& ctx = m_app->context();
        s["phase"] = static_cast<int>(m_app->phase());
        // balance and current appear only while their models exist, so a reader must allow for
        // missing keys.
        if (ctx.settingsModel) s["balance"] = ctx.settingsModel->getInt("premium_currency");
        if (ctx.nodesModel) {
            nlohmann::json current = nlohmann::json::array();
            for (auto* n : ctx.nodesModel->currentNodes())
                current.push_back({{"id", n->id}, {"type", n->type}, {"status", n->status}});
            s["current"] = current;
        }
    }
    return s;
}

}  // namespace velna
