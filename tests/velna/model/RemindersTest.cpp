// The reminder series for the stop of a dated stretch, the notification model's sending rules and
// permission reports, and scheduling again after a permission grant.
#include <gtest/gtest.h>

#include "support/StoryFixture.h"
#include "velna/model/NotificationTexts.h"

namespace velna {
namespace {

using nlohmann::json;
using Ids = std::vector<int64_t>;

// nlohmann reads a brace list of pairs that each begin with a string as an object, so `kids({4})`
// becomes {"children":[4]}.
json kids(Ids ids) { return {{"children", ids}}; }

// A stretch whose stop (node 4) is due ten minutes after it is dated.
testing::StoryBuilder tenMinuteStory() {
    testing::StoryBuilder story;
    // Without this grant no reminder is scheduled at all. Tests that need another state set the
    // same key again on the returned builder, before they construct the StoryRun.
    story.setting("push_auth", "authorized");
    story.node(1, "text", kids({4}), "open");
    // The fifth is taken from `delay_busy`: 500 + 500 / 5 = 600 seconds.
    story.node(4, "delay", {{"is_stop", 1}, {"delay_busy", 500}, {"children", {5}}});  // 600 s with the fifth
    story.node(5, "text");
    return story;
}

// Fills in each German pool text and compares the whole result, because a test can't know which
// entry was picked. Only `de` is looked at, so this helper fits stories that run in German.
bool inPool(const std::vector<ReminderText>& pool, const std::string& text, const std::string& name) {
    for (const auto& entry : pool) {
        std::string t = entry.de;
        // 10 is the length of "%username%". The search starts from the front after each
        // replacement, so a name that itself held the placeholder would keep this loop from
        // ending.
        for (size_t p; (p = t.find("%username%")) != std::string::npos;) t.replace(p, 10, name);
        if (t == text) return true;
    }
    return false;
}

TEST(Reminders, SeriesForAStopTenMinutesAhead) {
    auto story = tenMinuteStory();
    story.variable(7, "username", "Mia");
    testing::StoryRun run(story);
    run.nodes().getCurrentNode(run.recorder());
    run.drain();
    // The text of node 1 has no delay_writing: 3 s, then the busy time of the stop itself.
    const int64_t due = 3 + 600;
    // The first reminder comes with the stop at 603 s, the next 900 s after it, the third another
    // 3600 s later. From there the gap is 43200 s, twelve hours: 4500 + 43200 = 47700, then 90900,
    // 134100 and 177300.
    const int64_t expected[] = {due, due + 900, due + 4500, due + 47700, due + 90900, due + 134100, due + 177300};
    ASSERT_EQ(run.notifier.scheduled.size(), 7u);
    for (size_t k = 0; k < 7; ++k) {
        const auto& n = run.notifier.scheduled[k];
        // The ids run on from the stop's node id, 4 to 10 here, while the payload of all seven
        // names node 4 itself.
        EXPECT_EQ(*n.id, 4 + static_cast<int64_t>(k));
        EXPECT_EQ(n.delaySeconds, expected[k]) << k;
        EXPECT_EQ(n.title, "Velna");
        EXPECT_EQ(n.alert, "Velna");
        EXPECT_EQ(json::parse(*n.payload), json({{"node_id", 4}}));
        EXPECT_FALSE(n.category.has_value());
        EXPECT_EQ(n.body.find("%username%"), std::string::npos);
        // The first three reminders draw on the new pool and the last four on the old one. With a
        // name stored, any entry of the right pool may come up, so membership is checked and not
        // one fixed text.
        EXPECT_TRUE(inPool(k < 3 ? notificationTextsNew() : notificationTextsOld(), n.body, "Mia")) << n.body;
    }
    // One cancellation for the whole series: a cancel before each reminder would count seven and
    // wipe the ones just set.
    EXPECT_EQ(run.notifier.cancelAllCount, 1);
    EXPECT_EQ(run.handOvers, (std::vector<Ids>{{1}}));
}

TEST(Reminders, WithoutANameTheFirstTextOfEachPool) {
    // Two ways of having no name: no variable row at all, and a row whose value is empty. Each is
    // paired with another language, so the choice of `de` or `en` is checked as well.
    struct Case {
        bool hasVariable;
        const char* language;
    } cases[] = {{false, "de"}, {true, "en"}};
    for (const auto& c : cases) {
        auto story = tenMinuteStory();
        story.setting("language", c.language);
        if (c.hasVariable) story.variable(7, "username", "");
        testing::StoryRun run(story);
        run.nodes().getCurrentNode(run.recorder());
        run.drain();
        ASSERT_EQ(run.notifier.scheduled.size(), 7u);
        for (size_t k = 0; k < 7; ++k) {
            // The first entry can stand in for all because it holds no placeholder in either
            // language, which PoolsHoldTheirTextsInBothLanguages checks.
            const auto& first = (k < 3 ? notificationTextsNew() : notificationTextsOld()).front();
            EXPECT_EQ(run.notifier.scheduled[k].body, first.forLanguage(c.language)) << k;
        }
    }
}

TEST(Reminders, TheStoryContentsOwnTextsWinOverTheBuiltInPools) {
    auto story = tenMinuteStory();
    story.variable(7, "username", "Mia");
    story.text("reminder_new_1", "Bin wieder da.");
    story.text("reminder_new_2", "%username%, wieder da!");
    story.text("reminder_old_1", "Wo bist du?");
    testing::StoryRun run(story);
    run.nodes().getCurrentNode(run.recorder());
    run.drain();
    ASSERT_EQ(run.notifier.scheduled.size(), 7u);
    // Two own texts exist for the new kind, so either may appear in each of the three places. The
    // second one shows that the name is filled into story texts too.
    for (size_t k = 0; k < 3; ++k) {
        const auto& body = run.notifier.scheduled[k].body;
        EXPECT_TRUE(body == "Bin wieder da." || body == "Mia, wieder da!") << body;
    }
    // A single own text leaves no choice, so the four late reminders must all carry it.
    for (size_t k = 3; k < 7; ++k) EXPECT_EQ(run.notifier.scheduled[k].body, "Wo bist du?");
}

TEST(Reminders, NothingIsScheduledWithoutPermission) {
    // Each row breaks one condition and keeps the other two: the stored `push_auth` must be
    // "authorized", the platform must support notifications, and its state must be "authorised".
    // The setting and the platform spell the word differently, and the two spellings are not
    // interchangeable.
    struct Case {
        const char* pushAuth;
        bool supported;
        const char* platformState;
    } cases[] = {
        {"denied", true, "authorised"}, {"", true, "authorised"}, {"authorized", false, "authorised"},
        {"authorized", true, "denied"}, {"authorized", true, "not_determined"},
    };
    for (const auto& c : cases) {
        auto story = tenMinuteStory();
        story.setting("push_auth", c.pushAuth);
        testing::StoryRun run(story);
        // Support and state have to be set before getCurrentNode, since dating the stop is what
        // would schedule the series.
        run.notifier.supported = c.supported;
        run.notifier.state = c.platformState;
        run.nodes().getCurrentNode(run.recorder());
        run.drain();
        EXPECT_TRUE(run.notifier.scheduled.empty()) << c.pushAuth << c.platformState;
        EXPECT_EQ(run.handOvers.size(), 1u);  // the story is not held up
    }
}

TEST(Reminders, ScheduledAgainAfterAGrant) {
    auto story = tenMinuteStory();
    story.setting("push_auth", "");
    testing::StoryRun run(story);
    run.nodes().getCurrentNode(run.recorder());
    run.drain();
    // Proves that the seven reminders found below come from resetCurrentNotification and not from
    // the first walk.
    ASSERT_TRUE(run.notifier.scheduled.empty());
    // The run's clock counts milliseconds, so this is 100 s, and 503 - 100 gives the 403 expected
    // below. With the fifth included it would be 503.
    run.advance(100'000);
    run.engine->settings->setSetting("push_auth", "authorized");
    run.nodes().resetCurrentNotification();
    run.drain();
    // Node 4 is the closed node with the latest date; its due time is its date plus the busy time
    // without the added fifth: 3 s + 500 s after the dating, 100 s of which have passed.
    ASSERT_EQ(run.notifier.scheduled.size(), 7u);
    EXPECT_EQ(*run.notifier.scheduled[0].id, 4);
    EXPECT_EQ(run.notifier.scheduled[0].delaySeconds, 403);
    // The resumption's callback was used up by the first hand-over; no step is pending.
    EXPECT_EQ(run.handOvers.size(), 1u);
}

TEST(Notifications, SendingRulesAndSetUp) {
    testing::StoryBuilder story;
    testing::StoryRun run(story);
    auto& model = *run.engine->notifications;
    EXPECT_TRUE(run.notifier.setUp);
    EXPECT_EQ(run.notifier.lastSetup.channelId, "defaultChanel");
    ASSERT_EQ(run.notifier.lastSetup.categories.size(), 1u);
    EXPECT_EQ(run.notifier.lastSetup.categories[0].actionId, "ANSWER_IDENTIFIER");
    // An empty body or an empty title each drops the notification; neither call may reach the
    // notifier.
    model.sendNotification(12, "", "Title", "");
    model.sendNotification(12, "", "", "Body");
    EXPECT_TRUE(run.notifier.sent.empty());
    // The id -1 stands for none and reaches the platform as an empty optional, while the delay of
    // 30 s and the payload pass through unchanged.
    model.sendNotification(-1, "", "Title", "Body", {{"currencyshop", true}}, "", 30);
    ASSERT_EQ(run.notifier.sent.size(), 1u);
    const auto& n = run.notifier.sent[0];
    EXPECT_FALSE(n.id.has_value());
    EXPECT_EQ(n.alert, "Velna");
    EXPECT_EQ(n.smallIcon, "ic_stat_chat");
    EXPECT_EQ(n.delaySeconds, 30);
    EXPECT_EQ(json::parse(*n.payload), json({{"currencyshop", true}}));
    model.cancelNotifications();
    EXPECT_TRUE(run.notifier.scheduled.empty());
}

TEST(Notifications, PermissionReportsAndActions) {
    testing::StoryBuilder story;
    story.node(1, "text", {}, "open");
    testing::StoryRun run(story);
    auto& model = *run.engine->notifications;
    // The platform's "authorised" is stored as "authorized", the spelling that scheduling compares
    // with.
    run.notifier.authorisationChanged.emit("authorised");
    run.drain();
    EXPECT_EQ(run.storedSetting("push_auth"), "authorized");
    // Gives the denial something to clear: the report must both store the new state and leave no
    // notification scheduled.
    model.sendNotification(3, "", "T", "B");
    run.notifier.authorisationChanged.emit("denied");
    run.drain();
    EXPECT_EQ(run.storedSetting("push_auth"), "denied");
    EXPECT_TRUE(run.notifier.scheduled.empty());

    int skips = 0;
    // The model calls this hook to skip a delay; replacing it with a counter shows which taps lead
    // to a skip.
    model.skipCurrentDelay = [&] { ++skips; };
    platform::notify::LocalNotification tapped;
    // A tap on a stop's reminder carries `node_id` and must not skip the delay. Only the
    // `currencyshop` payload below does, although both arrive with the same action id.
    tapped.payload = json({{"node_id", 4}}).dump();
    run.notifier.actionPerformed.emit(tapped, "ANSWER_IDENTIFIER");
    EXPECT_EQ(skips, 0);
    tapped.payload = json({{"currencyshop", true}}).dump();
    run.notifier.actionPerformed.emit(tapped, "ANSWER_IDENTIFIER");
    EXPECT_EQ(skips, 1);
    // The tapped payload has no `node_id`, and the event reports 0 in its place.
    EXPECT_EQ(run.sender.events().back(), json({{"kind", "skip_notification_clicked"}, {"node_id", 0}}));

    // After softDispose the same tap no longer reaches the hook, so the count stays at 1.
    model.softDispose();
    run.notifier.actionPerformed.emit(tapped, "ANSWER_IDENTIFIER");
    EXPECT_EQ(skips, 1);

    // checkAuth depends on the platform state: with the notifier's state as it stands it
    // registers, with "not_determined" it asks the user for permission instead.
    model.checkAuth();
    EXPECT_EQ(run.notifier.registrations, 1);
    run.notifier.state = "not_determined";
    model.checkAuth();
    EXPECT_EQ(run.notifier.permissionRequests, 1);
}

TEST(Notifications, PoolsHoldTheirTextsInBothLanguages) {
    // `deNamed` and `enNamed` count the texts that hold the placeholder. They may differ within a
    // pool, as 9 and 10 do, so a text can use the name in one language only. Adding or changing a
    // pool text means adjusting these numbers.
    struct Case {
        const std::vector<ReminderText>* pool;
        size_t size;
        int deNamed, enNamed;
    } cases[] = {{&notificationTextsNew(), 27, 9, 10}, {&notificationTextsOld(), 12, 7, 7}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.pool->size(), c.size);
        int de = 0, en = 0;
        for (const auto& t : *c.pool) {
            EXPECT_FALSE(t.de.empty());
            EXPECT_FALSE(t.en.empty());
            de += t.de.find("%username%") != std::string::npos;
            en += t.en.find("%username%") != std::string::npos;
        }
        EXPECT_EQ(de, c.deNamed);
        EXPECT_EQ(en, c.enNamed);
        // The first text is the one used when no name is known, so it must read well without one.
        // The test is stricter than the placeholder and forbids any percent sign.
        EXPECT_EQ(c.pool->front().de.find('%'), std::string::npos);
        EXPECT_EQ(c.pool->front().en.find('%'), std::string::npos);
    }
}

}  // namespace
}  // namespace velna
