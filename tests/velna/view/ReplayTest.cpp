// The replay of the history on opening: a long history makes entries at once only for its newest
// rows, and the older part, made a stretch at a time as the list pages it in, gives exactly the
// entries the replay of every row in one go gives (gaps, day separators, answers of choices).
#include <gtest/gtest.h>

#include <limits>

#include "support/TestDatabase.h"
#include "velna/control/ChatController.h"
#include "velna/model/NodesModel.h"
#include "velna/model/StoryEngine.h"
#include "velna/view/ChatFlow.h"

using namespace velna;
using namespace velna::testing;
using nlohmann::json;

namespace {

struct Services : ChatServices {
    std::vector<std::string> battery;
    void setHeaderOnline(bool) override {}
    void setHeaderBattery(const std::string& level) override { battery.push_back(level); }
    void showPopup(const std::string&, const std::string&, const std::string&,
                   std::function<void(bool)>) override {}
    void showGameOverScreen(std::function<void()> closed) override { closed(); }
    void showFadeText(NodeRecord&, std::function<void()> done) override { done(); }
    void askPushPermissions() override {}
    void activateChatType() override {}
    void switchMusic(const std::string&, double, double) override {}
    void playChatSound(NodeRecord&) override {}
    void fadeChatSounds(const json&) override {}
    void removeChatSounds() override {}
    void setBusyCountdown(int64_t) override {}
    void removeBusyCountdown() override {}
    int64_t getBusyCountdown() const override { return -1; }
    void showCurrencyShop() override {}
    void showFullscreenPicture(const json&, double, double, double, double) override {}
    bool appActive() const override { return true; }
};

struct Screen : ChatScreen {
    std::vector<ChatEntry> entries;
    std::shared_ptr<const OlderHistory> older;
    void addEntry(const ChatEntry& e) override { entries.push_back(e); }
    void setOlderHistory(std::shared_ptr<const OlderHistory> o) override { older = std::move(o); }
    void finishDecisionList(int64_t) override {}
    void scrollToEnd(double, bool) override {}
    void setBottomMode(const std::string&, const json&) override {}
    void setCurrentBg(const std::string&, bool) override {}
    void setBgBrightness(const json&) override {}
    void dispose() override {}
};

// What the list and the recorder see of an entry.
json seen(const ChatEntry& e) {
    return {{"kind", e.kind},      {"id", e.nodeId},   {"text", e.text},
            {"time", e.time},      {"gap", e.gap},     {"tail", e.tail},
            {"sound", e.sound},    {"delay", e.delay}, {"undelivered", e.undelivered},
            {"options", e.options}};
}
std::vector<json> seen(const std::vector<ChatEntry>& entries) {
    std::vector<json> out;
    for (const auto& e : entries) out.push_back(seen(e));
    return out;
}

// A history of n passed rows in the heroine's chat, five hours apart (so days change), with status
// lines, the player's answers, the answers of choices (one chosen of three, or none chosen) and a
// battery level on the rows named in `battery`.
std::vector<std::string> historyRows(int n, const std::vector<int>& battery) {
    // One transaction: a commit per row would take seconds.
    std::vector<std::string> rows = {"BEGIN",
                                     "INSERT INTO chat_types (id, name, username_left, username_right, "
                                     "atlas, active, default_type, payload) "
                                     "VALUES (1, 'velna', 'Velna', 'Du', 'velna', 1, 1, '{\"colors\":{}}')"};
    const int64_t start = 1'760'000'000'000;
    int64_t id = 1, sort = 1;
    for (int i = 0; i < n; ++i, ++sort) {
        const int64_t date = start + i * 5 * 3'600'000LL;
        auto row = [&](const std::string& type, const std::string& status, json payload) {
            rows.push_back(
                "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, "
                "read,"
                " chat_type_id) VALUES (" +
                std::to_string(id++) + ", 1, '" + type + "', '" + payload.dump() + "', '" + status + "', " +
                std::to_string(sort) + ", " + std::to_string(date) + ", 0, 1, 1)");
        };
        json payload = {{"text_id", "t" + std::to_string(i)}, {"children", json::array()}};
        if (std::find(battery.begin(), battery.end(), i) != battery.end())
            payload["battery"] = std::to_string(i) + "%";
        if (i % 9 == 4 || i % 9 == 7) {
            // Three answers of one choice: the first chosen at 4, none at 7 (shown as a finished list).
            for (int a = 0; a < 3; ++a)
                row("decision", i % 9 == 4 && a == 0 ? "chosen" : "finished", payload);
        } else {
            row(i % 5 == 2 ? "textuser" : i % 13 == 6 ? "textstatus" : "text", "finished", payload);
        }
    }
    rows.push_back("COMMIT");
    return rows;
}

struct Replay {
    TestApp app;
    Services services;
    std::unique_ptr<StoryEngine> engine;
    std::unique_ptr<ChatController> controller;

    Replay(int n, const std::vector<int>& battery) {
        createDatabase(app.shippedPath(), 6, {{"language", "de"}}, historyRows(n, battery));
        if (!app.open().ok) throw std::runtime_error("open failed");
        engine = std::make_unique<StoryEngine>(app.ctx, nullptr, [](int64_t) { return 60; });
        app.drain();
        controller = std::make_unique<ChatController>(app.ctx, services);
    }

    // The replay as it was made before: every row of the replay list through loadMessage, in order.
    std::vector<json> everyRowInOneGo() {
        Screen screen;
        ChatFlow flow(app.ctx, *controller, services, screen);
        NodeList rows;
        engine->nodes->getFinishedNodes([&](const NodeList& r) { rows = r; });
        app.drain();
        for (auto* row : rows) flow.loadMessage(*row, false, 0);
        return seen(screen.entries);
    }
};

}  // namespace

TEST(Replay, TheOlderHistoryMadeInStretchesGivesTheEntriesOfTheWholeReplay) {
    struct Case {
        const char* name;
        int rows;
        std::vector<int> battery;
        size_t stretch;  // entries the list asks for at a time
    } cases[] = {
        {"a short history is made whole at once", 12, {3}, 20},
        {"a long one in pages of the list", 400, {5, 300}, 20},
        {"in single entries", 120, {}, 1},
        {"the battery of an old row only", 200, {10}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replay reference(c.rows, c.battery);
        const auto expected = reference.everyRowInOneGo();
        const auto expectedBattery = reference.services.battery;

        Replay replay(c.rows, c.battery);
        Screen screen;
        ChatFlow flow(replay.app.ctx, *replay.controller, replay.services, screen);
        flow.getFinishedMessages();
        replay.app.drain();
        ASSERT_TRUE(flow.ready());
        const auto newest = seen(screen.entries);
        if (c.rows < static_cast<int>(ChatFlow::REPLAYED_AT_ONCE)) {
            EXPECT_EQ(screen.older, nullptr);
            EXPECT_EQ(newest, expected);
            continue;
        }
        ASSERT_NE(screen.older, nullptr);
        EXPECT_GE(newest.size(), ChatFlow::REPLAYED_AT_ONCE) << "the first page is made at once";
        EXPECT_LE(newest.size(), 3 * ChatFlow::REPLAYED_AT_ONCE) << "and not much more";
        // The list walks back from the newest older entry to the oldest.
        std::vector<json> all = newest;
        size_t end = screen.older->rows();
        for (int guard = 0; end > 0 && guard < 10'000; ++guard) {
            auto stretch = seen(screen.older->takeBefore(end, c.stretch));
            ASSERT_GE(stretch.size(), end > 0 ? c.stretch : 1u);
            all.insert(all.begin(), stretch.begin(), stretch.end());
        }
        EXPECT_EQ(end, 0u);
        EXPECT_TRUE(screen.older->takeBefore(end, c.stretch).empty()) << "nothing before the first row";
        EXPECT_EQ(all, expected);
        // The recorder's way: the whole older part in one go.
        size_t whole = screen.older->rows();
        auto inOneGo = seen(screen.older->takeBefore(whole, std::numeric_limits<size_t>::max()));
        inOneGo.insert(inOneGo.end(), newest.begin(), newest.end());
        EXPECT_EQ(inOneGo, expected);
        // The header shows the battery the whole replay left it with.
        ASSERT_EQ(replay.services.battery.empty(), expectedBattery.empty());
        if (!expectedBattery.empty()) {
            EXPECT_EQ(replay.services.battery.back(), expectedBattery.back());
        }
    }
}

TEST(Replay, AStretchMadeLaterLeavesTheLiveChatAsItWas) {
    Replay replay(300, {});
    Screen screen;
    ChatFlow flow(replay.app.ctx, *replay.controller, replay.services, screen);
    flow.getFinishedMessages();
    replay.app.drain();
    ASSERT_NE(screen.older, nullptr);
    const size_t shown = screen.entries.size();
    flow.getCurrentGap("live");  // the kind of the newest entry, as a live one would set it
    size_t end = screen.older->rows();
    EXPECT_FALSE(screen.older->takeBefore(end, 20).empty());
    EXPECT_EQ(screen.entries.size(), shown) << "older entries go to the list that asked, not to the screen";
    EXPECT_EQ(flow.getCurrentGap("live"), ChatFlow::GAP_SAMETYPE)
        << "the next entry still follows the newest";
}
