// The chat controller paces a small story on the manual clock, with recorders in place of the chat
// view and the rest of the app.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/TestDatabase.h"
#include "velna/control/ChatController.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/NodesModel.h"
#include "velna/model/PhonecallsModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/StoryEngine.h"
#include "velna/model/VariablesModel.h"

using namespace velna;
using namespace velna::testing;
using nlohmann::json;

namespace {

// One message as the chat received it, with the clock time of the call, so that tests can check
// the pacing as well as the order.
struct Shown {
    int64_t id;
    bool sound;
    double delay;
    int64_t at;
};

// The clock must be set before the first message, because loadMessage reads it; Story does so
// before it creates anything else.
struct RecordingChat : ChatPresenter {
    engine::core::ManualClock* clock = nullptr;
    std::vector<Shown> shown;
    std::vector<std::pair<std::string, json>> bar;
    // Stands for the latest message until one has been shown, and then follows the type of the
    // last node loaded.
    std::string latest = "text";
    int decisions = 0, inputs = 0, pictures = 0, disposed = 0;
    void loadMessage(NodeRecord& node, bool sound, double delay) override {
        shown.push_back({node.id, sound, delay, clock->nowMs()});
        latest = node.type;
    }
    void setDecision(bool) override { ++decisions; }
    void setInput() override { ++inputs; }
    void setPicture() override { ++pictures; }
    void setCurrentBg() override {}
    void setBgBrightness(const json&) override {}
    std::string latestMessageType() const override { return latest; }
    // Keeps every change of the bottom bar in order, so the last entry is what the player
    // currently sees.
    void setBottomMode(const std::string& kind, const json& payload) override { bar.emplace_back(kind, payload); }
    void dispose() override { ++disposed; }
    bool wasShown(int64_t id) const {
        for (auto& s : shown)
            if (s.id == id) return true;
        return false;
    }
    // Gives the first showing of a node. Throwing makes a test fail with the node's id instead of
    // reading an entry that is not there. The reference holds only until the next message is
    // added.
    const Shown& get(int64_t id) const {
        for (auto& s : shown)
            if (s.id == id) return s;
        throw std::runtime_error("node " + std::to_string(id) + " was not shown");
    }
};

// Popups stay unanswered until the test calls their callback. The game over screen and the fade
// text report back at once, so a story does not stop at them.
struct RecordingServices : ChatServices {
    engine::core::ManualClock* clock = nullptr;
    std::vector<bool> online;
    std::vector<std::string> popups;
    // Only the answer of the latest popup, for tests that expect just one.
    std::function<void(bool)> popupAnswer;
    // Every show's answer, as a queue of popups keeps them.
    std::vector<std::function<void(bool)>> popupAnswers;
    int64_t countdownEnd = -1;
    int shopOpened = 0, reloads = 0, pushAsked = 0;
    bool active = true;
    void setHeaderOnline(bool on) override { online.push_back(on); }
    void setHeaderBattery(const std::string&) override {}
    void showPopup(const std::string& text, const std::string&, const std::string&, std::function<void(bool)> answer) override {
        popups.push_back(text);
        // Copied before the move below, which would leave nothing to store here.
        popupAnswers.push_back(answer);
        popupAnswer = std::move(answer);
    }
    void showGameOverScreen(std::function<void()> closed) override { closed(); }
    void showFadeText(NodeRecord&, std::function<void()> done) override { done(); }
    void askPushPermissions() override { ++pushAsked; }
    void activateChatType() override { ++reloads; }
    void switchMusic(const std::string&, double, double) override {}
    void playChatSound(NodeRecord&) override {}
    void fadeChatSounds(const json&) override {}
    void removeChatSounds() override {}
    void setBusyCountdown(int64_t end) override { countdownEnd = end; }
    void removeBusyCountdown() override { countdownEnd = -1; }
    // The end is a point on the clock and the result is what remains until then: an end of 150 000
    // read at 6 000 gives 144 000. Without a countdown the result is -1.
    int64_t getBusyCountdown() const override { return countdownEnd < 0 ? -1 : countdownEnd - clock->nowMs(); }
    void showCurrencyShop() override { ++shopOpened; }
    void showFullscreenPicture(const json&, double, double, double, double) override {}
    bool appActive() const override { return active; }
};

// Builds the INSERT for one story node in chapter 1 and chat type 1. Both dates start at -1, as
// for a node that has not been reached. Nodes are closed by default, so a story marks its first
// node as open and the controller finds its way from there through the children.
std::string node(int64_t id, const std::string& type, json payload, const std::string& status = "closed") {
    std::string p = payload.dump();
    std::string escaped;
    // Doubles each single quote, since the JSON stands inside a quoted SQL string: it's becomes
    // it''s.
    for (char c : p) escaped += c == '\'' ? std::string("''") : std::string(1, c);
    return "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, read, chat_type_id) "
           "VALUES (" + std::to_string(id) + ", 1, '" + type + "', '" + escaped + "', '" + status + "', 0, -1, -1, 0, 1)";
}

// Rows that the stories share. Type 1 is active and type 2 exists but is not, which gives the
// chattype test something to switch to. Variable 1 is the target of the input nodes that end most
// stories. In the skip texts %s takes the price and %s1 the balance.
std::vector<std::string> commonRows() {
    return {
        "INSERT INTO chat_types (id, name, username_left, username_right, atlas, active, default_type, payload) "
        "VALUES (1, 'velna', 'Velna', 'Du', 'velna', 1, 1, '{\"colors\":{}}')",
        "INSERT INTO chat_types (id, name, username_left, username_right, atlas, active, default_type, payload) "
        "VALUES (2, 'other', 'Mara', 'Jonas', 'other', 0, 0, '{}')",
        "INSERT INTO texts (identifier, language, text) VALUES ('t_hi', 'de', 'Hallo, bist du da?')",
        "INSERT INTO texts (identifier, language, text) VALUES ('busy', 'de', 'Velna ist weg: %delay_countdown%')",
        "INSERT INTO texts (identifier, language, text) VALUES ('waiting_skip_desc', 'de', 'Kostet %s, du hast %s1')",
        "INSERT INTO texts (identifier, language, text) VALUES ('waiting_skip_notenough', 'de', 'Zu wenig: %s von %s1')",
        "INSERT INTO texts (identifier, language, text) VALUES ('waiting_skip_title', 'de', 'Überspringen?')",
        "INSERT INTO variables (id, type, name, value) VALUES (1, 'input', 'username', '')",
    };
}

// The controller is declared last and so destroyed first, before the engine, the services and the
// chat it works with. The three raw pointers lead into the engine: kill() leaves them dangling
// until start() sets them again.
struct Story {
    TestApp app;
    RecordingChat chat;
    RecordingServices services;
    std::unique_ptr<StoryEngine> engine;
    std::unique_ptr<ChatController> controller;
    NodesModel* nodes = nullptr;
    SettingsModel* settings = nullptr;
    ChatTypesModel* chatTypes = nullptr;

    explicit Story(std::vector<std::string> rows, json settingsOverrides = {}) {
        chat.clock = services.clock = &app.clock;
        // Fixed to German because the shared texts exist only in that language.
        settingsOverrides["language"] = "de";
        // Each row goes to the very front, so the shared rows run before the story's nodes, in
        // reverse order among themselves.
        for (auto& r : commonRows()) rows.insert(rows.begin(), r);
        createDatabase(app.shippedPath(), 6, settingsOverrides, rows);
        // The fatal assertions of the test library cannot be used in a constructor, so a failed
        // open is thrown instead.
        if (!app.open().ok) throw std::runtime_error("open failed");
        start();
    }
    // Builds the models and the controller as one run of the app does, and asks for the current node.
    void start() {
        engine = std::make_unique<StoryEngine>(app.ctx, nullptr);
        // The models must have read their tables before the controller is built on them and the
        // current node is asked for.
        app.drain();
        nodes = engine->nodes.get();
        settings = engine->settings.get();
        chatTypes = engine->chatTypes.get();
        controller = std::make_unique<ChatController>(app.ctx, services);
        // The chat has to be in place before the first node arrives, or there would be nowhere to
        // show it.
        controller->setChat(&chat);
        nodes->getCurrentNode(controller->messageLoader());
        app.drain();
    }
    // Ends the run as a killed process would: nothing is written on the way out.
    void kill() {
        // The controller goes before the engine whose models it uses. Only the messages and bar
        // changes are cleared for the next run; counters such as inputs keep their values.
        controller.reset();
        engine.reset();
        chat.shown.clear();
        chat.bar.clear();
    }
    void advance(int64_t ms) { app.advance(ms); }
    int64_t now() const { return app.clock.nowMs(); }
};

}  // namespace

TEST(ChatController, LiveMessageComesAfterItsWritingPauseWithSound) {
    // The start node is open and appears without any time passing, while its child has to wait for
    // its writing pause.
    Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
             node(2, "text", {{"text_id", "t_hi"}, {"children", {3}}}),
             node(3, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
    ASSERT_TRUE(s.chat.wasShown(1));
    EXPECT_FALSE(s.chat.wasShown(2));
    ASSERT_FALSE(s.chat.bar.empty());
    EXPECT_EQ(s.chat.bar.back().first, "writing");
    EXPECT_EQ(s.chat.bar.back().second["node_id"], 2);
    s.advance(10'000);
    ASSERT_TRUE(s.chat.wasShown(2));
    EXPECT_TRUE(s.chat.get(2).sound);
    NodeRecord* n2 = s.nodes->getNodeById(2);
    // The pause is the writing delay, counted from the moment the message was handed over.
    EXPECT_NEAR(static_cast<double>(s.chat.get(2).at), static_cast<double>(n2->date_start + s.nodes->getWritingDelay(*n2)), 1);
    EXPECT_EQ(s.chat.inputs, 1) << "the input node that follows waits for the player";
}

TEST(ChatController, MessageDueWhileTheAppWasClosedIsShownAtOnceWithoutSound) {
    Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
             node(2, "text", {{"text_id", "t_hi"}, {"children", {3}}}),
             node(3, "text", {{"text_id", "t_hi"}, {"children", {4}}}),
             node(4, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
    s.kill();
    // Moves the clock alone. Controller and engine are gone, so the ten minutes pass without any
    // part of the story running.
    s.app.clock.advance(10 * 60 * 1000);
    s.start();
    ASSERT_TRUE(s.chat.wasShown(2));
    ASSERT_TRUE(s.chat.wasShown(3)) << "every node of the stretch that is due follows at once";
    EXPECT_FALSE(s.chat.get(2).sound);
    EXPECT_FALSE(s.chat.get(3).sound);
    EXPECT_EQ(s.chat.inputs, 1);
}

TEST(ChatController, LongBusyWaitGetsItsAddedFifthAndEndsSilently) {
    Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
             node(2, "text", {{"text_id", "t_hi"}, {"delay_busy", 120}, {"text_busy_id", "busy"}, {"children", {3}}}),
             node(3, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
    NodeRecord* n2 = s.nodes->getNodeById(2);
    ASSERT_EQ(n2->status, "waiting");
    ASSERT_FALSE(s.chat.bar.empty());
    EXPECT_EQ(s.chat.bar.back().first, "busy");
    EXPECT_EQ(s.chat.bar.back().second["text"], "Velna ist weg: %delay_countdown%");
    // The configured wait is 120 000 ms and a fifth of it is 24 000 ms, which together make 144
    // 000 ms.
    EXPECT_EQ(s.services.countdownEnd - s.now(), 144'000) << "120 s and a fifth";
    // Stops one millisecond before the end, so the single step after it proves the exact moment.
    s.advance(s.services.countdownEnd - s.now() - 1);
    EXPECT_FALSE(s.chat.wasShown(2));
    s.advance(1);
    ASSERT_TRUE(s.chat.wasShown(2));
    EXPECT_FALSE(s.chat.get(2).sound) << "its due time lies before the end of the wait";
    EXPECT_EQ(n2->status != "waiting", true);
}

TEST(ChatController, ShortBusyWaitIsFollowedByTheWritingPause) {
    // The busy text key has no row in the texts table, which is the case the first check is about.
    Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
             node(2, "text", {{"text_id", "t_hi"}, {"delay_busy", 30}, {"text_busy_id", "missing_key"}, {"children", {3}}}),
             node(3, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
    NodeRecord* n2 = s.nodes->getNodeById(2);
    EXPECT_EQ(s.chat.bar.back().second["text"], "") << "a busy text without a text shows nothing";
    // Goes to exactly 30 s after the node's start. The bar has changed to writing by then, so a
    // wait this short gets no added fifth; with one it would stay busy until 36 s.
    s.advance(n2->date_start + 30'000 - s.now());
    EXPECT_FALSE(s.chat.wasShown(2));
    EXPECT_EQ(s.chat.bar.back().first, "writing");
    // Enough for the writing pause. The message then counts as live and comes with sound, unlike
    // the one after the long wait.
    s.advance(6'000);
    ASSERT_TRUE(s.chat.wasShown(2));
    EXPECT_TRUE(s.chat.get(2).sound);
}

TEST(ChatController, StoppingDelayWaitsForTheForeground) {
    Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
             node(2, "delay", {{"delay_busy", 60}, {"is_stop", 1}, {"children", {3}}}),
             node(3, "text", {{"text_id", "t_hi"}, {"children", {4}}}),
             node(4, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
    s.services.active = false;
    // Three hours are far beyond the 60 s of the delay, so only the missing foreground can be
    // holding the story back.
    s.advance(3 * 3600 * 1000);
    EXPECT_FALSE(s.chat.wasShown(3)) << "nothing happens while the app is away";
    // The active flag is still false here. The call itself counts as the return of the player,
    // whatever appActive() says.
    s.controller->checkCurrentDelay();  // the app comes back
    s.advance(20'000);
    EXPECT_TRUE(s.chat.wasShown(3));
}

TEST(ChatController, StoryPopupPassesItsNodeExactlyOnce) {
    // The node model hands the current nodes over again when the reminders are scheduled anew (the
    // player allowed push messages on the way back to the app), and a popup may report an answer
    // that came late. Either way the popup's node is passed once and the story goes on once.
    enum class Extra { None, HandedOverAgain, AnsweredTwice };
    for (Extra extra : {Extra::None, Extra::HandedOverAgain, Extra::AnsweredTwice}) {
        SCOPED_TRACE(static_cast<int>(extra));
        Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
                 node(2, "popup", {{"text_id", "t_hi"}, {"title_id", "t_hi"}, {"children", {3}}}),
                 node(3, "text", {{"text_id", "t_hi"}, {"children", {4}}}),
                 node(4, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
        std::map<int64_t, int> handedOver;
        // Connected after the story has started, so nodes handed over during construction are not
        // counted. The checks below therefore look only at nodes 3 and 4, which come after the
        // popup.
        auto conn = s.controller->nodeHandedOver.connect([&](const NodeRecord& n) { ++handedOver[n.id]; });
        s.advance(1000);
        ASSERT_EQ(s.services.popups.size(), 1u);
        if (extra == Extra::HandedOverAgain) {
            s.services.active = false;
            s.advance(3600 * 1000);
            // Makes the node model hand over the current nodes again while the popup is still
            // waiting.
            s.nodes->resetCurrentNotification();
            s.app.drain();
            s.controller->checkCurrentDelay();
            s.services.active = true;
            EXPECT_EQ(s.services.popups.size(), 1u) << "the popup that is up is not shown again";
            EXPECT_EQ(s.nodes->getNodeById(2)->status, "open") << "and still waits for its answer";
        }
        // Every answer at once, as a player closes popups that were stacked on each other.
        auto answers = s.services.popupAnswers;
        // The answers were copied first, because an answer moves the story on and a further popup
        // would append to the recorder's list during the loop. Declining passes the node as well:
        // a story popup only has to be closed.
        for (auto& answer : answers) answer(false);
        if (extra == Extra::AnsweredTwice) answers.front()(false);
        s.advance(20'000);
        EXPECT_EQ(s.nodes->getNodeById(2)->status, "finished");
        // A second pass through the popup would show up here as 2, even if the chat itself dropped
        // the repeated message.
        EXPECT_EQ(handedOver[3], 1);
        EXPECT_EQ(handedOver[4], 1);
        auto isNode3 = [](const Shown& m) { return m.id == 3; };
        EXPECT_EQ(std::count_if(s.chat.shown.begin(), s.chat.shown.end(), isNode3), 1);
        EXPECT_EQ(s.chat.inputs, 1);
    }
}

TEST(ChatController, ChatTypeNodeSwitchesOnlyToAnotherExistingType) {
    // Type 1 is already active and type 99 has no row, so both are passed over and the story
    // reaches the input node. Type 2 asks for one reload, and this controller does not go on to
    // the next node.
    struct Case {
        int64_t typeId;
        int reloads;
        bool passedOn;
    } cases[] = {{1, 0, true}, {2, 1, false}, {99, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeId);
        Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
                 node(2, "chattype", {{"type_id", c.typeId}, {"children", {3}}}),
                 node(3, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
        s.advance(1000);
        EXPECT_EQ(s.services.reloads, c.reloads);
        EXPECT_EQ(s.chat.inputs == 1, c.passedOn);
        if (c.reloads) {
            EXPECT_EQ(s.chatTypes->activeTypeId(), c.typeId);
        }
    }
}

TEST(ChatController, SkippingAWaitPaysOrOpensTheShop) {
    // The price is 25 in both cases. A balance of 30 pays it and keeps 5, while 20 is too little
    // and stays untouched.
    struct Case {
        int64_t balance;
        int64_t balanceAfter;
        bool skipped;
    } cases[] = {{30, 5, true}, {20, 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.balance);
        // 7 500 s plus a fifth is 2.5 hours: 25 Duviduzos with the shipped price rule.
        Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
                 node(2, "text", {{"text_id", "t_hi"}, {"delay_busy", 7500}, {"children", {3}}}),
                 node(3, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})},
                {{"premium_currency", c.balance}});
        int updates = 0;
        auto conn = s.app.rootEvents.addEventListener("currencyWasUpdated", [&](const json&) { ++updates; });
        // Only asks. Nothing is paid until the popup is answered.
        s.controller->skipCurrentDelay();
        ASSERT_EQ(s.services.popups.size(), 1u);
        EXPECT_EQ(s.services.popups[0], c.skipped ? "Kostet 25, du hast 30" : "Zu wenig: 25 von 20");
        // The same yes means two things: with enough currency it pays for the skip, otherwise it
        // leads to the shop and the wait goes on.
        s.services.popupAnswer(true);
        s.app.drain();
        EXPECT_EQ(s.settings->getInt("premium_currency"), c.balanceAfter);
        EXPECT_EQ(s.services.shopOpened, c.skipped ? 0 : 1);
        // The balance is announced only when it has changed, so opening the shop sends no event.
        EXPECT_EQ(updates, c.skipped ? 1 : 0);
        EXPECT_EQ(s.controller->busy(), !c.skipped);
        if (c.skipped) {
            s.advance(6000);  // the message still gets its writing pause
            EXPECT_TRUE(s.chat.wasShown(2));
        }
    }
}

TEST(ChatController, SkipAnsweredAfterTheWaitEndedCostsNothing) {
    Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
             node(2, "text", {{"text_id", "t_hi"}, {"delay_busy", 600}, {"children", {3}}}),
             node(3, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})},
            {{"premium_currency", 30}});
    s.controller->skipCurrentDelay();
    // The wait of 600 s ends after 720 s with its added fifth, well within this hour. When the yes
    // arrives there is nothing left to skip, so the balance must stay at 30.
    s.advance(3600 * 1000);  // the wait ends while the question is still open
    s.services.popupAnswer(true);
    s.app.drain();
    EXPECT_EQ(s.settings->getInt("premium_currency"), 30);
    // The late answer must not push the story on a second time either.
    EXPECT_EQ(s.chat.inputs, 1);
}

TEST(ChatController, ReturningToTheForegroundRemeasuresTheWait) {
    Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
             node(2, "text", {{"text_id", "t_hi"}, {"delay_busy", 600}, {"children", {3}}}),
             node(3, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
    // The clock jumps as after a night away without any timer running on the way.
    s.app.clock.advance(8 * 3600 * 1000);
    // The timer set for the wait has not fired, so the check has to compare the due time with the
    // clock itself. Draining is then enough to bring the message, as no time is left to wait.
    s.controller->checkCurrentDelay();
    s.app.drain();
    EXPECT_TRUE(s.chat.wasShown(2));
    EXPECT_FALSE(s.chat.get(2).sound);
}

TEST(ChatController, StoppedGameDoesNothingMore) {
    Story s({node(1, "start", {{"text_id", "t_hi"}, {"children", {2}}}, "open"),
             node(2, "text", {{"text_id", "t_hi"}, {"children", {3}}}),
             node(3, "input", {{"text_id", "t_hi"}, {"variable_id", 1}})});
    // Node 2 is still in its writing pause at this point, so a timer is pending that must not show
    // anything later.
    s.controller->stopGame();
    EXPECT_EQ(s.chat.disposed, 1);
    // A minute is much longer than the pause, so the message would have appeared by now if the
    // game were still running.
    s.advance(60'000);
    EXPECT_FALSE(s.chat.wasShown(2));
    EXPECT_TRUE(s.controller->gameStopped());
}
