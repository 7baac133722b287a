/*
 * Turns the current story node into pauses, view calls and service calls. loadCurrentMessage is
 * the hub: it branches on the type of the first current node and either passes the node on at once
 * or leaves that to a timer, a callback or the view. passOn asks the node model for the next
 * nodes, which come back through messageLoader. Types that can wait go through setBusy and
 * busyFinished, which opens the node and loads it a second time for its real effect. Deferred
 * callbacks hold a weak pointer to m_alive, and m_gameStopped ends the chain for good.
 */
#include "velna/control/ChatController.h"

#include <algorithm>

#include "velna/model/ChatTypesModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/NotificationsModel.h"
#include "velna/model/PhonecallsModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/StoryValue.h"
#include "velna/model/VariablesModel.h"

namespace velna {

namespace {

constexpr int64_t kShortestTimer = 300;  // ms; a pause never ends sooner than this once it is shown
constexpr int64_t kPictureDelay = 600;   // ms before an incoming picture is shown

}  // namespace

ChatController::ChatController(AppContext& app, ChatServices& services) : MainController(app), m_services(services) {
    // Read once here, so a later change of the setting reaches only a controller made after it.
    m_speedmode = app.settingsModel && app.settingsModel->getInt("speedmode") != 0;
    if (app.nodesModel) {
        std::weak_ptr<bool> alive = m_alive;
        // An expired m_alive also counts as stopped, because the node model may ask after this
        // controller is gone.
        app.nodesModel->setGameStoppedCheck([this, alive] { return !alive.lock() || m_gameStopped; });
    }
}

ChatController::~ChatController() {
    *m_alive = false;
    // Replaces the check that captured this; from here on the node model sees a stopped game.
    if (app.nodesModel) app.nodesModel->setGameStoppedCheck([] { return true; });
}

NodesCallback ChatController::messageLoader() {
    std::weak_ptr<bool> alive = m_alive;
    return [this, alive](const NodeList& nodes) {
        if (alive.lock()) loadCurrentMessage(nodes);
    };
}

// Reads the model's list afresh on each call, so a timer that fires late acts on the node that is
// current then. Null when there is no current node.
NodeRecord* ChatController::first() const {
    const auto& current = app.nodesModel->currentNodes();
    return current.empty() ? nullptr : current.front();
}

bool ChatController::heroineChat() const {
    auto* type = app.chatTypesModel ? app.chatTypesModel->getActiveType() : nullptr;
    return type && type->default_type == 1;
}

void ChatController::passOn(NodeRecord& node) {
    // A node passed already (by an earlier hand-over of the same nodes) is not passed again: that
    // would run a second chain of steps next to the first.
    if (m_gameStopped || node.status == status::kFinished) return;
    // Every request for a next node in this class goes through this line, so the guard above
    // covers all branches.
    app.nodesModel->getNextNode(node, messageLoader());
}

void ChatController::passOnFirst() {
    if (auto* n = first()) passOn(*n);
}

void ChatController::popupClosed(int64_t nodeId) {
    // Compared by id, so a late answer to an older popup does not clear the mark of a newer one.
    if (m_popupNode == nodeId) m_popupNode = -1;
    // The answer passes the popup's own node while it is still the current one, and nothing else.
    NodeRecord* n = first();
    if (n && n->id == nodeId && n->type == "popup") passOn(*n);
}

void ChatController::later(int64_t ms, std::function<void()> fn) {
    // Drops the timers that have already fired; otherwise the list would grow with each delayed
    // step of the run.
    std::erase_if(m_handOns, [](const engine::core::Timer& t) { return !t.pending(); });
    std::weak_ptr<bool> alive = m_alive;
    // Stopping the game does not cancel these timers. They still fire, and the check inside turns
    // them into no-ops.
    m_handOns.push_back(app.loop->setTimeout(ms, [this, alive, fn = std::move(fn)] {
        if (alive.lock() && !m_gameStopped) fn();
    }));
}

void ChatController::loadCurrentMessage(const NodeList& nodes) {
    if (m_gameStopped) return;
    // Only one pause may run at a time. Cancelling loses no elapsed time, since startWriting and
    // setBusy measure again from the node's date_start.
    clearTimeouts();
    if (nodes.empty()) return;
    // The first node alone decides what happens; the others count only in answerPicked and when
    // busyFinished opens the answers of a choice.
    NodeRecord& n = *nodes.front();
    nodeHandedOver.emit(n);
    const auto& p = n.nodePayload;
    // Taken before the branches because setBusy can open the node at once, while the header test
    // at the end must still know that it came in waiting.
    const bool waiting = n.status == status::kWaiting;

    // Only a JSON false is treated like a missing value; a battery of 0 is still sent to the
    // header.
    if (p.contains("battery") && !(p["battery"].is_boolean() && !p["battery"].get<bool>()))
        m_services.setHeaderBattery(story::payloadText(p, "battery"));

    const std::string& type = n.type;
    if (type == "anruf") {
        if (app.phonecallsModel) app.phonecallsModel->setCurrentPhonecall(p);
        passOn(n);
    } else if (type == "gameover") {
        std::weak_ptr<bool> alive = m_alive;
        // The callback keeps a plain pointer, so the record has to stay at its address until the
        // screen is closed.
        NodeRecord* node = &n;
        m_services.showGameOverScreen([this, alive, node] {
            if (alive.lock()) passOn(*node);
        });
    } else if (type == "popup") {
        if (waiting) {
            setBusy(n);
        } else if (m_popupNode != n.id) {
            // The node model hands the current nodes over again at times (a rescheduling of the
            // reminders ends with a hand-over): the popup that is up for the node stays, and only its
            // answer passes the node on.
            m_popupNode = n.id;
            std::weak_ptr<bool> alive = m_alive;
            const int64_t id = n.id;
            // The yes or no of the answer is ignored: closing the popup either way moves the story
            // on.
            m_services.showPopup(app.langModel->getLang(p.value("text_id", nlohmann::json(""))),
                                 app.langModel->getLang(p.value("title_id", nlohmann::json(""))), "info",
                                 [this, alive, id](bool) {
                                     if (alive.lock()) popupClosed(id);
                                 });
        }
    } else if (type == "bgchange") {
        std::string path = story::payloadText(p, "path");
        // An unchanged path causes neither a write nor a redraw. The setting is stored before the
        // view is told, because setCurrentBg carries no path.
        if (app.settingsModel->getString("current_bg") != path) {
            app.settingsModel->setSetting("current_bg", path);
            if (m_chat) m_chat->setCurrentBg();
        }
        passOn(n);
    } else if (type == "payment" || type == "social") {
        // The view passes a payment on itself and shows the social choice.
        if (m_chat)
            m_chat->loadMessage(n, true, 0);
        else if (type == "payment")
            passOn(n);
    } else if (type == "fadetext") {
        if (waiting) {
            setBusy(n);
        } else {
            std::weak_ptr<bool> alive = m_alive;
            NodeRecord* node = &n;
            m_services.showFadeText(n, [this, alive, node] {
                if (alive.lock()) passOn(*node);
            });
        }
    } else if (type == "delay") {
        if (waiting) {
            // Asked only while push_auth is still empty, and during the wait rather than after it.
            if (story::payloadInt(p, "show_push") == 1 && app.settingsModel->getString("push_auth").empty())
                m_services.askPushPermissions();
            // Null and an empty string leave the brightness as it is; 0 is a real value and goes
            // to the view.
            if (p.contains("bg_brightness") && !p["bg_brightness"].is_null() &&
                !(p["bg_brightness"].is_string() && p["bg_brightness"].get<std::string>().empty())) {
                if (m_chat) m_chat->setBgBrightness(p["bg_brightness"]);
            }
            setBusy(n);
        } else if (!story::payloadFlag(p, "is_stop") || m_services.appActive() || m_forceActive) {
            // An open delay has its waiting behind it. With is_stop set it gets here only while
            // the app is active or while checkCurrentDelay forces it.
            passOn(n);
        }
        // A stopping delay met in the background rests until the app comes back.
    } else if (type == "chattype") {
        if (waiting) {
            setBusy(n);
        } else {
            int64_t target = story::payloadInt(p, "type_id", -1);
            auto* types = app.chatTypesModel;
            if (types && types->getTypeById(target) && target != types->activeTypeId()) {
                std::weak_ptr<bool> alive = m_alive;
                // The node is not passed on here. When it is handed over again its target is
                // already the active type, so the branch below passes it on instead of switching
                // twice.
                types->setTypeActive(target, [this, alive] {
                    if (alive.lock()) m_services.activateChatType();
                });
            } else {
                // The active type, or one that does not exist: nothing to switch to.
                passOn(n);
            }
        }
    } else if (type == "sound") {
        if (waiting) {
            setBusy(n);
        } else {
            m_services.playChatSound(*first());
            passOnFirst();
        }
    } else if (type == "bgsound") {
        // The waiting status is not looked at for this type, so the music changes as soon as the
        // node arrives.
        std::string file = story::payloadText(p, "filename");
        app.settingsModel->setSetting("bgsound", file);
        m_services.switchMusic(file, story::payloadNumber(p, "fadein").value_or(0),
                               story::payloadNumber(p, "fadeout").value_or(0));
        passOn(n);
    } else if (type == "soundoff") {
        if (waiting) {
            setBusy(n);
        } else {
            m_services.fadeChatSounds(p);
            passOnFirst();
        }
    } else if (type == "start") {
        if (m_chat) m_chat->loadMessage(n, true, 0);
        passOn(n);
    } else if (type == "chapterend") {
        passOn(n);
    } else if (type == "input" || type == "decision") {
        // A choice or input reached through a busy wait is offered once the wait is over. A choice
        // whose answer was picked already goes on through the pick's own hand-on.
        if (waiting) {
            setBusy(n);
        } else if (!answerPicked(nodes) && m_chat) {
            // An open choice is not passed on here; the story rests until the player's pick hands
            // it on.
            if (type == "input")
                m_chat->setInput();
            else
                m_chat->setDecision(false);
        }
    } else if (type == "text" || type == "textstatus") {
        if (waiting)
            setBusy(n);
        else
            startWriting(n);
    } else if (type == "textuser") {
        handleTextUser(n);
    } else if (type == "image") {
        if (waiting) {
            setBusy(n);
        } else {
            // Uses later() so that a clearTimeouts in between does not lose the picture. The image
            // node is not passed on by this class.
            later(kPictureDelay, [this] {
                if (m_chat) m_chat->setPicture();
            });
        }
    } else if (type == "notification") {
        std::string body = app.langModel->getLang(p.value("text_id", nlohmann::json("")));
        std::string name;
        if (app.variablesModel)
            if (auto* v = app.variablesModel->getVariableByName("username")) name = story::toText(v->value);
        // The search goes on behind the inserted name, so a name that itself contains the
        // placeholder cannot loop forever. With the name "Ana", "Hi %username%" is replaced at 3
        // and searched again from 6. Without a username the placeholder is just removed.
        for (auto at = body.find("%username%"); at != std::string::npos; at = body.find("%username%", at + name.size()))
            body.replace(at, 10, name);
        if (app.notificationsModel)
            app.notificationsModel->sendNotification(n.id, "Velna", "Velna", body, {{"currencyshop", true}}, "",
                                                     story::payloadInt(p, "delay_notification"));
        passOn(n);
    }
    // Any other type: the story rests on the node.

    if (type != "text") m_latestWritingDelay = 0;
    // This line only ever switches the header to online; a node that shows the partner offline
    // does so in setBusy.
    if ((type == "text" && !waiting) || story::payloadFlag(p, "online_status")) m_services.setHeaderOnline(true);
}

// Looks at all nodes, since the picked answer need not be the first. A finished input counts as
// picked, but a finished decision does not.
bool ChatController::answerPicked(const NodeList& nodes) const {
    for (auto* n : nodes)
        if (n->status == status::kChosen || (n->type == "input" && n->status == status::kFinished))
            return true;
    return false;
}

void ChatController::handleTextUser(NodeRecord& n) {
    // Right after the player's answer to a choice or input, the player's message is theirs too.
    if (heroineChat() && m_chat && m_chat->followsAnswer()) {
        // The player's own answer: sent at once, read after d seconds, the story goes on a second later.
        int64_t d = m_speedmode ? -1 : randomRange(1, 4);
        // A draw of 3 gives a delay of 3 seconds here and a hand-on after 4000 ms. In speed mode d
        // is -1, which makes the hand-on delay 0 ms. The waiting status is not checked on this
        // path.
        m_chat->loadMessage(n, true, static_cast<double>(d));
        NodeRecord* node = &n;
        later((d + 1) * 1000, [this, node] { passOn(*node); });
        return;
    }
    if (n.status == status::kWaiting)
        setBusy(n);
    else
        startWriting(n);
}

// Works out when the message is due and either shows it now or starts the writing pause.
// checkCurrentDelay calls it again for the same node, so the result must depend on the clock and
// not on when the pause was started.
void ChatController::startWriting(NodeRecord& n) {
    int64_t own = app.nodesModel->getWritingDelay(n);
    // A short text straight after a long one keeps the longer pause: 5000 before and 2000 of its
    // own give 5000.
    int64_t wd = std::max(m_latestWritingDelay, own);
    int64_t busy = app.nodesModel->getBusyTime(n, false);
    // A node dated 10000 with a writing delay of 2000 and no busy time is due at 12000. In speed
    // mode 0 is always past, so no pause is shown.
    int64_t due = m_speedmode ? 0 : n.date_start + wd + busy;
    int64_t now = app.now();
    if (now >= due) {
        // A pause that is already over adds its message without sound, since finishWriting passes
        // !past as the sound flag.
        finishWriting(true);
        return;
    }
    // Stores the node's own delay and not the lengthened one, or one long text would slow all that
    // follow. Own delays of 5000, 2000 and 1000 give pauses of 5000, 5000 and 2000. Any type but
    // "text" resets the value in loadCurrentMessage.
    m_latestWritingDelay = own;
    if (m_chat) {
        if (n.type == "text") m_chat->setBottomMode("writing", {{"node_id", n.id}});
        if (n.type == "textuser") m_chat->setBottomMode("writing_user", {{"node_id", n.id}});
    }
    // With 120 ms left of a 2000 ms pause the timer runs 300 ms; a pause of 200 ms stays at 200.
    // The upper bound also keeps a clock that was set back from stretching the pause.
    int64_t t = std::min(wd, std::max(due - now, kShortestTimer));
    std::weak_ptr<bool> alive = m_alive;
    m_timeoutStartWriting = app.loop->setTimeout(t, [this, alive] {
        if (alive.lock()) finishWriting(false);
    });
}

void ChatController::finishWriting(bool past) {
    m_timeoutStartWriting.cancel();
    NodeRecord* n = first();
    if (!n) return;
    if (m_chat) {
        m_chat->setBottomMode("writing_standby", {{"node_id", n->id}});
        // The entry is added before the node is passed on, so that the next node's entry cannot
        // come ahead of it.
        m_chat->loadMessage(*n, !past, 0);
    }
    passOn(*n);
}

// Starts or resumes a busy wait from the node's date_start. It does not pass the node on:
// busyFinished opens it and loads it again.
void ChatController::setBusy(NodeRecord& n) {
    int64_t busy = app.nodesModel->getBusyTime(n, true);
    int64_t due = n.date_start + busy;
    int64_t now = app.now();
    // The wait ran out while nobody was watching, so no countdown or busy bar is shown.
    if (now >= due) {
        busyFinished();
        return;
    }
    const auto& p = n.nodePayload;
    std::string busyText;
    if (p.contains("text_busy_id")) {
        std::string id = story::payloadText(p, "text_busy_id");
        busyText = app.langModel->getLang(id);
        // Getting the id itself back is taken as having no text, and the bar stays blank instead
        // of showing the id.
        if (busyText == id) busyText.clear();
    }
    // A copy, so the extra keys for the bar do not end up in the node's own payload.
    nlohmann::json bar = p;
    bar["node_id"] = n.id;
    bar["text"] = busyText;
    bar["image"] = n.type == "image";
    // With 45000 ms left of 60000 the timer runs 45000; with 100 ms left it runs 300.
    int64_t t = std::min(busy, std::max(due - now, kShortestTimer));
    // Uses now + t and not due, so the shown countdown and the timer end together even when the
    // rest was raised to 300 ms.
    m_services.setBusyCountdown(now + t);
    std::weak_ptr<bool> alive = m_alive;
    m_timeoutBusyFinished = app.loop->setTimeout(t, [this, alive] {
        if (alive.lock()) busyFinished();
    });
    if (m_chat) m_chat->setBottomMode("busy", bar);
    if (busy > 0) {
        // Offline needs an online_status that is present and reads as 0; a missing or unreadable
        // one means online.
        bool offline = p.contains("online_status") && story::payloadNumber(p, "online_status").value_or(1) == 0;
        m_services.setHeaderOnline(!offline);
    }
}

void ChatController::busyFinished() {
    try {
        // Reached from the timer, from setBusy when the wait is already over, and from a paid
        // skip, so both countdown and timer are cleared whichever it was.
        m_services.removeBusyCountdown();
        m_timeoutBusyFinished.cancel();
        NodeRecord* n = first();
        if (!n) return;
        const auto& p = n->nodePayload;
        // A node whose online_status is off leaves the header as setBusy set it.
        if (!p.contains("online_status") || story::payloadFlag(p, "online_status")) m_services.setHeaderOnline(true);
        n->status = status::kOpen;
        if (m_chat) m_chat->setBottomMode("none", {{"node_id", n->id}});
        // The answers of a choice wait together: once the wait is over every one of them can be
        // picked, not only the first.
        if (n->type == "decision")
            for (auto* sibling : app.nodesModel->currentNodes())
                if (sibling != n && sibling->type == "decision" && sibling->status == status::kWaiting)
                    app.nodesModel->saveNode(*sibling, {{"status", status::kOpen}});
        std::weak_ptr<bool> alive = m_alive;
        // The reload waits for the save. The node then comes back open and takes the other path of
        // its branch; a text, for example, goes on to startWriting.
        app.nodesModel->saveNode(*n, {{"status", status::kOpen}}, [this, alive] {
            if (alive.lock()) loadCurrentMessage(app.nodesModel->currentNodes());
        });
    } catch (const std::exception&) {
        // The story rests until the next trigger (a return to the app or the next start).
    }
}

// Measures a running pause against the clock again. One that ran out ends at once, and one that
// did not gets a new timer for the rest.
void ChatController::checkCurrentDelay() {
    if (m_gameStopped) return;
    NodeRecord* n = first();
    if (m_timeoutBusyFinished.pending()) {
        m_timeoutBusyFinished.cancel();
        m_services.removeBusyCountdown();
        if (n) setBusy(*n);
    } else if (m_timeoutStartWriting.pending()) {
        m_timeoutStartWriting.cancel();
        if (n) startWriting(*n);
    } else if (n && story::payloadFlag(n->nodePayload, "is_stop")) {
        // Called on the way back to the foreground, before the app counts as active again.
        m_forceActive = true;
        // The flag is read during this call, in the delay branch, and is reset right after it, so
        // hand-overs that come later go by appActive() again.
        loadCurrentMessage(app.nodesModel->currentNodes());
        m_forceActive = false;
    }
}

void ChatController::skipCurrentDelay() {
    // Only a busy wait can be skipped; a writing pause cannot.
    if (m_gameStopped || !m_timeoutBusyFinished.pending()) return;
    int64_t left = m_services.getBusyCountdown();
    int64_t price = app.nodesModel->getSkipCosts(left);
    int64_t balance = app.settingsModel->getInt("premium_currency");
    if (price <= 0) return;
    std::string text = app.langModel->getLang(price <= balance ? "waiting_skip_desc" : "waiting_skip_notenough");
    // The text has to name %s before %s1, because %s also matches the start of %s1. "Pay %s of
    // %s1" with 5 and 20 becomes "Pay 5 of 20".
    text = LanguageModel::replaceFirst(text, "%s", std::to_string(price));
    text = LanguageModel::replaceFirst(text, "%s1", std::to_string(balance));
    std::weak_ptr<bool> alive = m_alive;
    m_services.showPopup(text, app.langModel->getLang("waiting_skip_title"), "choice", [this, alive](bool yes) {
        if (!alive.lock() || !yes || m_gameStopped) return;
        // The wait may have ended while the question was open: then there is nothing to pay for.
        if (!m_timeoutBusyFinished.pending()) return;
        // Time, price and balance are read again, so the player pays for what is left at the
        // moment of the answer and not for what the question showed.
        int64_t leftNow = m_services.getBusyCountdown();
        int64_t priceNow = app.nodesModel->getSkipCosts(leftNow);
        int64_t balanceNow = app.settingsModel->getInt("premium_currency");
        // A yes without enough currency leads to the shop, and the wait goes on running.
        if (priceNow > balanceNow) {
            m_services.showCurrencyShop();
            return;
        }
        NodeRecord* n = first();
        // Noted before busyFinished, which can move the story on, so the event names the node
        // whose wait was skipped.
        int64_t nodeId = n ? n->id : -1;
        app.settingsModel->setSetting("premium_currency", std::max<int64_t>(0, balanceNow - priceNow));
        m_timeoutBusyFinished.cancel();
        busyFinished();
        // Announced after the setting was written, so it already holds the reduced balance.
        app.currencyWasUpdated();
        app.settingsModel->saveEvent(
            {{"kind", "waiting_skipped"}, {"node_id", nodeId}, {"cost", priceNow}, {"waittime", leftNow}});
    });
}

// Unlike disposeChat alone, this also removes the chat sounds.
void ChatController::stopGame() {
    disposeChat();
    m_services.removeChatSounds();
}

void ChatController::disposeChat() {
    // Set before the view is disposed, so nothing that dispose sets off can move the story on. The
    // flag is never set back: playing on takes a new controller.
    m_gameStopped = true;
    clearTimeouts();
    if (m_chat) {
        m_chat->dispose();
        // With the pointer cleared, later steps skip the view and a second call does not dispose
        // it again.
        m_chat = nullptr;
    }
}

// The countdown shown by the services is left alone; busyFinished and checkCurrentDelay remove it
// themselves.
void ChatController::clearTimeouts() {
    m_timeoutStartWriting.cancel();
    m_timeoutBusyFinished.cancel();
}

void ChatController::showFullscreenPicture(const nlohmann::json& pictureData, double x, double y, double width,
                                           double height) {
    double listX = 0, listY = 0, scroll = 0;
    if (m_chat) m_chat->listGeometry(listX, listY, scroll);
    // Turns a place in the list into the centre on the screen: a list at 20, x 100 and width 200
    // give 220. Each axis given as -1 is passed through as -1.
    double cx = x == -1 ? -1 : listX + x + width / 2;
    // The scroll position is taken off first: a list at 50, y 900, scroll 700 and height 100 give
    // 300.
    double cy = y == -1 ? -1 : listY + (y - scroll) + height / 2;
    nlohmann::json data = {{"filename", pictureData.value("filename", nlohmann::json(""))},
                           {"scale_type", pictureData.value("scale_type", nlohmann::json(""))}};
    m_services.showFullscreenPicture(data, cx, cy, width, height);
}

}  // namespace velna
