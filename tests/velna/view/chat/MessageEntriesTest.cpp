// The message entries: the width rule of the bubbles, tails, slide-ins, the player's delivery marks
// and their delays, read marks, the status and opening lines, the day separator, the fade text and
// the factory the chat view calls.
#include <gtest/gtest.h>

#include "ChatViewFixture.h"
#include "support/StoryFixture.h"
#include "velna/model/NodesModel.h"
#include "velna/view/components/chat/DayEntry.h"
#include "velna/view/components/chat/MessageEntryFactory.h"
#include "velna/view/components/chat/entries/ChatMessageRight.h"
#include "velna/view/components/chat/entries/ChatMessageStatus.h"
#include "velna/view/components/chat/entries/ChatMessageUser.h"
#include "velna/view/components/chat/entries/ChatMessageVelna.h"
#include "velna/view/components/chat/entries/FadeText.h"
#include "velna/view/components/chat/entries/TextToSpeech.h"

using namespace velna;

namespace {

// Long enough to need at least two lines even at the full bubble width, so it drives every case
// where the width limit applies.
constexpr const char* kLong =
    "Ich bin am Waldrand angekommen und es ist so still hier, dass ich meinen eigenen Atem hören kann.";

class MessageEntriesTest : public chat_test::ChatViewTest {
protected:
    using ChatViewTest::ChatViewTest;

    // Builds a bubble of the wanted class directly, without the factory, and gives it to the
    // stage. The stage owns it from then on, so the returned pointer is good only while the bubble
    // stays there.
    template <typename T>
    T* bubble(const ChatEntry& e) {
        return onStage(std::make_unique<T>(ctx, views, e));
    }
    float stageW() const { return static_cast<float>(config.stageWidth); }
    // A text whose one-line width at the bubble's font lies strictly between from and to.
    std::string textBetween(float from, float to) {
        // The probe must use the font and scaled size of the bubble's own label; with any other
        // format the measured width would say nothing about where the bubble wraps.
        engine::text::TextFormat f;
        f.font = "Lato-Light";
        f.size = static_cast<float>(30 * config.stageScaleY);
        engine::ui::Label probe("", f);
        std::string s;
        for (int i = 0; i < 400; ++i) {
            // Every sixth character is a space, so the text has places to break. A test that
            // expects one line therefore proves that the bubble chose not to wrap, not that it
            // could not.
            s += (i % 6 == 5) ? ' ' : 'a' + static_cast<char>(i % 26);
            probe.setText(s);
            float w = probe.measureOneLine();
            // A text ending in a space is passed over and grows by one more letter.
            if (w > from && w < to && s.back() != ' ') return s;
            // Appending only makes the text wider, so once the upper bound is reached no later
            // step can succeed.
            if (w >= to) break;
        }
        // This records a failure but does not stop the caller, which goes on with the unsuitable
        // text.
        ADD_FAILURE() << "no text between " << from << " and " << to;
        return s;
    }
};

TEST_F(MessageEntriesTest, aShortHeroineMessageGetsABubbleJustWideEnoughForItsWordOrTime) {
    auto* m = bubble<ChatMessageVelna>(entry("ChatMessageVelna", "Hallo?"));
    // Horizontal padding of a left-hand bubble: 30 on each side of the text at scale 1. A text 90
    // wide above a narrower time gives a bubble 150 wide.
    const float P = 60;
    const float textW = m->textLabel()->measureOneLine();
    const float timeW = m->timeLabel()->textWidth();
    EXPECT_FLOAT_EQ(m->bubble()->width(), std::max(textW, timeW) + P);
    EXPECT_EQ(m->textLabel()->lineCount(), 1);
    // Left side: bubble after the tail, text inset, time at the right end below the text.
    EXPECT_FLOAT_EQ(m->bubble()->x(), 24 + 7);
    EXPECT_FLOAT_EQ(m->textLabel()->x(), 24 + 7 + 30);
    EXPECT_FLOAT_EQ(m->textLabel()->y(), 55);
    // The time label sits in a group of its own, so its place in the bubble is read from the
    // parent. The group's right edge stays 20 inside the bubble's right edge.
    EXPECT_FLOAT_EQ(m->timeLabel()->parent()->x() + timeW, m->bubble()->x() + m->bubble()->width() - 20);
    EXPECT_FLOAT_EQ(m->timeLabel()->parent()->y(), 55 + m->textLabel()->textHeight() + 20);
    // Heights stack up from the text: with a text 36 high and a time 20 high, the time starts at
    // 55 + 36 + 20 = 111 and the bubble ends at 111 + 20 + 10 = 141.
    EXPECT_FLOAT_EQ(m->bubble()->height(), m->timeLabel()->parent()->y() + m->timeLabel()->textHeight() + 10);
    EXPECT_FLOAT_EQ(m->entryHeight(), m->bubble()->height());
    EXPECT_EQ(m->timeLabel()->text(), "09:41");

    // One letter: the time is wider and sets the width.
    auto* tiny = bubble<ChatMessageVelna>(entry("ChatMessageVelna", "k"));
    // Guards the premise: if the letter were wider than the time, the next check would no longer
    // show that the time can set the width.
    ASSERT_LT(tiny->textLabel()->measureOneLine(), tiny->timeLabel()->textWidth());
    EXPECT_FLOAT_EQ(tiny->bubble()->width(), tiny->timeLabel()->textWidth() + P);
}

TEST_F(MessageEntriesTest, aLongHeroineMessageWrapsInsideTheFullBubbleWidth) {
    auto* m = bubble<ChatMessageVelna>(entry("ChatMessageVelna", kLong));
    // On the 640 wide stage the full bubble is 512 wide, which leaves 512 - 60 = 452 for the
    // wrapped text.
    EXPECT_FLOAT_EQ(m->bubble()->width(), 0.8f * stageW());
    EXPECT_FLOAT_EQ(m->textLabel()->boxWidth(), 0.8f * stageW() - 60);
    EXPECT_GE(m->textLabel()->lineCount(), 2);
    EXPECT_LE(m->textLabel()->textWidth(), 0.8f * stageW() - 60);
    // Taller text, taller bubble.
    auto* shortOne = bubble<ChatMessageVelna>(entry("ChatMessageVelna", "Hallo?"));
    EXPECT_GT(m->bubble()->height(), shortOne->bubble()->height());
}

// Pins down which width decides about wrapping. The one-line text is compared with the full bubble
// width of 512, not with the 452 left inside the padding. A text 480 wide therefore stays on one
// line and its bubble grows to 480 + 60 = 540, beyond the width of a wrapped one. Comparing with
// 452 instead would break this test.
TEST_F(MessageEntriesTest, aTextJustShortOfTheBubbleWidthStaysOnOneLine) {
    const float W = 0.8f * stageW();
    // The bounds keep 2 units away from both limits, here 454 to 510, so that rounding in the
    // measurement cannot tip the text to the other side.
    auto* m = bubble<ChatMessageVelna>(entry("ChatMessageVelna", textBetween(W - 60 + 2, W - 2)));
    const float textW = m->textLabel()->measureOneLine();
    EXPECT_EQ(m->textLabel()->lineCount(), 1);
    EXPECT_FLOAT_EQ(m->bubble()->width(), textW + 60);
    EXPECT_GT(m->bubble()->width(), W);
}

TEST_F(MessageEntriesTest, setBubbleTextLaysTheBubbleOutAgain) {
    auto* m = bubble<ChatMessageVelna>(entry("ChatMessageVelna", kLong));
    // Goes from long to short and back, because the new layout must undo the wrapped box width as
    // well as set it. A layout that could only grow or only shrink would fail one of the two
    // halves.
    m->setBubbleText("Hallo?");
    EXPECT_EQ(m->textLabel()->lineCount(), 1);
    EXPECT_FLOAT_EQ(m->bubble()->width(), m->textLabel()->measureOneLine() + 60);
    m->setBubbleText(kLong);
    EXPECT_FLOAT_EQ(m->bubble()->width(), 0.8f * stageW());
}

TEST_F(MessageEntriesTest, rightHandBubblesKeepTheirRightEdgeAndCountTheMarksInTheTimeGroup) {
    // On the 640 wide stage this is 609. Bubbles on this side grow to the left: the full width of
    // 512 puts the left edge at 97, while a short text moves only the left edge.
    const float rightEdge = stageW() - (24 + 7);
    auto* user = bubble<ChatMessageUser>(entry("ChatMessageUser", "ok"));
    auto* right = bubble<ChatMessageRight>(entry("ChatMessageRight", "ok"));
    auto* longUser = bubble<ChatMessageUser>(entry("ChatMessageUser", kLong));
    // The casts give the list one common element type, which the loop needs because the pointers
    // are of two different classes.
    for (auto* b : {static_cast<ChatMessageBubble*>(user), static_cast<ChatMessageBubble*>(right),
                    static_cast<ChatMessageBubble*>(longUser)})
        EXPECT_FLOAT_EQ(b->bubble()->x() + b->bubble()->width(), rightEdge) << b->name();
    // "ok" is narrower than the time with its marks: the group (time, 5, two marks of 17) sets the width.
    const float timeW = user->timeLabel()->textWidth();
    // Padding is 20 on each side here, against 30 for the left-hand bubble. With a time 60 wide
    // the group takes 60 + 5 + 34 = 99 and the bubble 139.
    EXPECT_FLOAT_EQ(user->bubble()->width(), timeW + 5 + 2 * 17 + 40);
    // This kind has no delivery marks, so the bare time competes with the text for the width.
    EXPECT_FLOAT_EQ(right->bubble()->width(), std::max(right->textLabel()->measureOneLine(), timeW) + 40);
    EXPECT_FLOAT_EQ(longUser->bubble()->width(), 0.8f * stageW());
    EXPECT_FLOAT_EQ(user->textLabel()->y(), 35);
    EXPECT_FLOAT_EQ(user->textLabel()->x(), user->bubble()->x() + 20);
    // The marks sit right of the time; the second tick follows the first.
    EXPECT_FLOAT_EQ(user->notDeliveredMark()->x(), timeW + 5);
    EXPECT_FLOAT_EQ(user->firstTick()->x(), timeW + 5);
    EXPECT_FLOAT_EQ(user->secondTick()->x(), timeW + 17 + 5);
    EXPECT_EQ(user->tail()->texture()->name(), "bubble_arrow_right");
    EXPECT_FLOAT_EQ(user->tail()->x() + user->tail()->width(), stageW() - 11);
}

// A 768 x 1024 tablet: horizontal scale 1.2, vertical about 0.9; scaled margins follow the scales.
class TabletEntriesTest : public chat_test::ChatViewTest {
protected:
    TabletEntriesTest() : ChatViewTest(768, 1024) {}
};

// Shows which scale each measure follows. Text padding goes with the horizontal scale: 60 becomes
// 72 and the inset of 30 becomes 36. The font size, the tail's height and the room of 24 beside
// the bubble go with the vertical one, so 24 becomes about 21.6. The extra 7 is not scaled at all.
// On the 640 wide stage these differences cannot be seen.
TEST_F(TabletEntriesTest, marginsAndSizesFollowTheScaleFactors) {
    auto* m =
        h.stage.addChild(std::make_unique<ChatMessageVelna>(ctx, views, entry("ChatMessageVelna", "Hallo?")));
    const float sx = static_cast<float>(config.stageScaleX), sy = static_cast<float>(config.stageScaleY);
    ASSERT_NEAR(sx, 1.2f, 1e-6);
    const float textW = m->textLabel()->measureOneLine();
    EXPECT_FLOAT_EQ(m->bubble()->width(), std::max(textW, m->timeLabel()->textWidth()) + 60 * sx);
    EXPECT_FLOAT_EQ(m->tail()->height(), 20 * sy);
    EXPECT_FLOAT_EQ(m->bubble()->x(), 24 * sy + 7);
    EXPECT_FLOAT_EQ(m->textLabel()->x(), 24 * sy + 7 + 30 * sx);
    EXPECT_NEAR(m->textLabel()->format().size, 30 * sy, 1e-4);
    auto* wide =
        h.stage.addChild(std::make_unique<ChatMessageVelna>(ctx, views, entry("ChatMessageVelna", kLong)));
    // The share of 0.8 applies to the real stage width, giving 614.4, with no further scale
    // factor.
    EXPECT_FLOAT_EQ(wide->bubble()->width(), 0.8f * 768);
}

// The slide-in rule differs by kind. Left-hand and ChatMessageRight bubbles slide only when live
// and without a tail, whereas a ChatMessageUser bubble slides when live even with its tail.
// Entries that are not live appear in place.
TEST_F(MessageEntriesTest, theTailShowsOnlyWithTheFlagAndALiveBubbleWithoutItSlidesIn) {
    struct Case {
        const char* kind;
        bool tail, live, slides;
    } cases[] = {
        {"ChatMessageVelna", true, true, false},   {"ChatMessageVelna", false, true, true},
        {"ChatMessageVelna", false, false, false}, {"ChatMessageRight", false, true, true},
        {"ChatMessageRight", true, true, false},   {"ChatMessageUser", true, true, true},
        {"ChatMessageUser", true, false, false},
    };
    for (const auto& c : cases) {
        auto made = makeMessageEntry(ctx, views, entry(c.kind, "Hallo?", 8, c.tail, c.live));
        // The factory returns the general entry type; the cast holds because every kind in the
        // table is a bubble.
        auto* b = static_cast<ChatMessageBubble*>(onStage(std::move(made)));
        const std::string what = std::string(c.kind) + (c.tail ? " tail" : "") + (c.live ? " live" : "");
        EXPECT_EQ(b->tail()->visible(), c.tail) << what;
        EXPECT_EQ(b->status(), IChatListEntry::STATUS_HIDDEN) << what;
        EXPECT_FALSE(b->visible()) << what;
        b->show();
        EXPECT_TRUE(b->visible());
        // Read before any time passes, so this is the starting offset: 22 below the resting place
        // for a slide, 0 otherwise.
        EXPECT_FLOAT_EQ(b->bubbleGroup()->y(), c.slides ? 22.f : 0.f) << what;
        h.advance(100);
        if (c.slides) {
            EXPECT_GT(b->bubbleGroup()->y(), 0) << what;
            EXPECT_LT(b->bubbleGroup()->y(), 22) << what;
        }
        // Brings the total to 250 ms, by which time the slide has to be over.
        h.advance(150);
        EXPECT_FLOAT_EQ(b->bubbleGroup()->y(), 0) << what;
        // Later shows only make it visible again.
        b->hide();
        // The entry has already slid in once. Starting the slide again here would put the group
        // back at 22 whenever a hidden entry is shown anew.
        b->show();
        EXPECT_FLOAT_EQ(b->bubbleGroup()->y(), 0) << what;
        auto gone = h.stage.removeChild(b);
    }
}

TEST_F(MessageEntriesTest, theDrawnTailFollowsTheFlag) {
    auto* withTail = bubble<ChatMessageVelna>(entry("ChatMessageVelna", "eins", 30, true));
    auto* without = bubble<ChatMessageVelna>(entry("ChatMessageVelna", "zwei", 8, false));
    withTail->show();
    without->show();
    h.advance(20);
    // Counts what was really drawn, not the visible flag. The two text checks below make sure both
    // bubbles were rendered, so the single tail is not due to an absent bubble.
    EXPECT_EQ(h.renderer.drawsOfTexture("bubble_arrow").size(), 1u);
    ASSERT_NE(h.renderer.findText("eins"), nullptr);
    ASSERT_NE(h.renderer.findText("zwei"), nullptr);
}

// The delivery marks of the player's message, by time since its first show.
TEST_F(MessageEntriesTest, deliveryMarksAppearAfterTheirDelays) {
    struct Mark {
        double at;                  // seconds after the first show
        // An alpha of 0 and a value of -1 are different states: 0 is a visible mark that has yet
        // to fade in, -1 a mark that is not shown for this message.
        float cross, tick1, tick2;  // alpha of each mark, -1 for not visible
    };
    struct Case {
        const char* what;
        bool live, undelivered;
        double delay;
        std::vector<Mark> marks;
    } cases[] = {
        {"live, read after 3 s",
         true,
         false,
         3,
         {{0.0, -1, 0, 0}, {0.5, -1, 0, 0}, {0.9, -1, 1, 0}, {2.9, -1, 1, 0}, {3.3, -1, 1, 1}}},
        {"from the history", false, false, 0, {{0.0, -1, 1, 1}}},
        {"history with a delay", false, false, 2, {{0.0, -1, 1, 0}, {2.3, -1, 1, 1}}},
        {"live in speed mode", true, false, 0, {{0.0, -1, 0, 1}, {0.9, -1, 1, 1}}},
        {"live, not delivered",
         true,
         true,
         2,
         {{0.0, 0, -1, -1}, {1.3, 0, -1, -1}, {1.7, 1, -1, -1}, {5, 1, -1, -1}}},
        {"not delivered, from the history", false, true, 0, {{0.0, 1, -1, -1}}},
    };
    for (const auto& c : cases) {
        auto e = entry("ChatMessageUser", "Ja", 30, true, c.live);
        e.delay = c.delay;
        e.undelivered = c.undelivered;
        auto* m = bubble<ChatMessageUser>(e);
        // Until the first show no mark is visible, whichever of them the message will use.
        for (auto* mark : {m->notDeliveredMark(), m->firstTick(), m->secondTick()})
            EXPECT_FALSE(mark->visible()) << c.what;
        m->show();
        double now = 0;
        for (const auto& expect : c.marks) {
            // Table times count from the first show, so only the difference is advanced. Adding
            // 0.5 rounds to the nearest millisecond: 3.3 - 2.9 comes out just under 0.4 in
            // floating point and would otherwise be cut to 399.
            h.advance(static_cast<int64_t>((expect.at - now) * 1000 + 0.5));
            now = expect.at;
            auto alphaOf = [](engine::display::Picture* p) { return p->visible() ? p->alpha() : -1.f; };
            EXPECT_FLOAT_EQ(alphaOf(m->notDeliveredMark()), expect.cross) << c.what << " at " << expect.at;
            EXPECT_FLOAT_EQ(alphaOf(m->firstTick()), expect.tick1) << c.what << " at " << expect.at;
            EXPECT_FLOAT_EQ(alphaOf(m->secondTick()), expect.tick2) << c.what << " at " << expect.at;
        }
        auto gone = h.stage.removeChild(m);
    }
}

TEST_F(MessageEntriesTest, showingAnUnreadHeroineMessageMarksItReadOnce) {
    velna::testing::StoryBuilder story;
    story.node(1, "text", {{"text_id", "t1"}}, "finished")
        .node(2, "textstatus", {{"text_id", "t2"}}, "finished");
    velna::testing::StoryRun run(story);
    // The entry reaches the nodes through the context, so the model must be set before the message
    // is shown.
    ctx.nodesModel = &run.nodes();
    int reads = 0;
    auto listen = run.nodes().addEventListener(NodesModel::MESSAGE_WAS_READ, [&](auto&) { ++reads; });

    auto e = entry("ChatMessageVelna", "Hallo?");
    e.nodeId = 1;
    auto* m = bubble<ChatMessageVelna>(e);
    EXPECT_EQ(reads, 0);  // set-up alone does not read it
    m->show();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(run.node(1).read, 1);
    // Showing the message again must not send the event a second time, since the node already
    // counts as read.
    m->hide();
    m->show();
    EXPECT_EQ(reads, 1);
    // The node in memory changes during show; the stored copy is checked only after the pending
    // work has run.
    run.drain();
    EXPECT_EQ(run.storedNode(1)["read"], 1);

    // The status line reads too; the player's message does not.
    auto s = entry("ChatMessageStatus", "Velna ist offline");
    s.nodeId = 2;
    onStage(std::make_unique<ChatMessageStatus>(ctx, views, s))->show();
    EXPECT_EQ(run.node(2).read, 1);
    EXPECT_EQ(reads, 2);
    auto u = entry("ChatMessageUser", "Ja");
    u.nodeId = 3;
    bubble<ChatMessageUser>(u)->show();
    EXPECT_EQ(reads, 2);
}

TEST_F(MessageEntriesTest, theStatusLineIsCentredRedTextWithItsMarginBelow) {
    auto* s = onStage(std::make_unique<ChatMessageStatus>(
        ctx, views, entry("ChatMessageStatus", "Velna ist offline", 30, true, true)));
    EXPECT_EQ(s->type(), "messagestatus");
    EXPECT_FLOAT_EQ(s->textLabel()->y(), 25);
    // The margins are 25 above and 50 below, so a text 36 high makes an entry 111 high.
    EXPECT_FLOAT_EQ(s->entryHeight(), 25 + s->textLabel()->textHeight() + 50);
    s->show();
    // The entry was made with the tail flag set, so unlike a left-hand bubble the status line
    // slides in regardless of it.
    EXPECT_FLOAT_EQ(s->group()->y(), 22);  // live: slides in
    h.advance(250);
    EXPECT_FLOAT_EQ(s->group()->y(), 0);
    const auto* drawn = h.renderer.findText("Velna ist offline");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->color, 0xFF4040u);
    EXPECT_NEAR(drawn->bounds.x + drawn->bounds.width / 2, stageW() / 2, 1.5);
}

TEST_F(MessageEntriesTest, theOpeningLineIsACentredPillAroundIconAndText) {
    auto* t = onStage(std::make_unique<TextToSpeech>(ctx, views, entry("TextToSpeech", "Velna spricht")));
    EXPECT_EQ(t->type(), "texttospeech");
    // The text starts at 20 + 31 + 13 = 64 inside the pill. A text 150 wide ends at 214, and the
    // closing margin of 20 makes the pill 234 wide.
    const float textRight = 20 + 31 + 13 + t->textLabel()->textWidth();
    EXPECT_FLOAT_EQ(t->pill()->width(), textRight + 20);
    EXPECT_FLOAT_EQ(t->entryHeight(), 2 * 10 + 41);
    t->show();
    h.advance(20);
    auto box = t->pill()->boundsIn(nullptr);
    EXPECT_NEAR(box.x + box.width / 2, stageW() / 2, 0.01);
    EXPECT_NE(h.renderer.findText("Velna spricht"), nullptr);
    EXPECT_EQ(h.renderer.drawsOfTexture("micro_icon").size(), 1u);
}

TEST_F(MessageEntriesTest, theDaySeparatorShowsItsDayCentredWhateverItsLength) {
    // Three lengths, because a pill with a fixed width or a fixed left edge could look centred for
    // one of them by chance.
    for (const char* day : {"heute", "Mittwoch", "3. Januar 2026"}) {
        auto* d = onStage(std::make_unique<DayEntry>(ctx, views, day));
        EXPECT_EQ(d->type(), "dayentry");
        // A label 100 wide gives 32 + 100 + 2 = 134.
        EXPECT_FLOAT_EQ(d->pill()->width(), 2 * 16 + d->label()->textWidth() + 2) << day;
        EXPECT_FLOAT_EQ(d->entryHeight(), 2 * 22 + d->label()->textHeight() - 9) << day;
        d->show();
        h.advance(20);
        const auto* drawn = h.renderer.findText(day);
        ASSERT_NE(drawn, nullptr) << day;
        auto box = d->pill()->boundsIn(nullptr);
        EXPECT_NEAR(box.x + box.width / 2, stageW() / 2, 0.01) << day;
        EXPECT_NEAR(drawn->bounds.x - box.x, 16, 1.5) << day;
        auto gone = h.stage.removeChild(d);
    }
}

// The fade runs by itself from the moment the view is on the stage; nobody calls show. Measured
// from the start, the checks fall at 1020, 3400, 3600, 7000 and 8700 ms, on both sides of the two
// callbacks at about 3500 and 8500 ms.
TEST_F(MessageEntriesTest, theFadeTextCallsBackWhenShownAndWhenGone) {
    std::vector<std::pair<std::string, int64_t>> calls;
    const int64_t start = h.clock.nowMs();
    auto* f = onStage(std::make_unique<FadeText>(
        ctx, views, "Drei Tage später", [&] { calls.emplace_back("shown", h.clock.nowMs() - start); },
        [&] { calls.emplace_back("finished", h.clock.nowMs() - start); }));
    h.advance(1020);
    // The backdrop is fully there before the text begins to appear.
    EXPECT_FLOAT_EQ(f->backdrop()->alpha(), 1);
    EXPECT_FLOAT_EQ(f->textLabel()->alpha(), 0);
    h.advance(2380);
    // At 3400 ms, just ahead of the first callback, neither may have fired.
    EXPECT_TRUE(calls.empty());
    h.advance(200);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(static_cast<double>(calls[0].second), 3500, 35);
    EXPECT_FLOAT_EQ(f->textLabel()->alpha(), 1);
    h.advance(3400);
    EXPECT_FLOAT_EQ(f->textLabel()->alpha(), 1);  // held until 7 s
    h.advance(1700);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, "finished");
    EXPECT_NEAR(static_cast<double>(calls[1].second), 8500, 35);
    // The backdrop stays.
    EXPECT_FLOAT_EQ(f->backdrop()->alpha(), 1);
    // The view does not take itself off the stage after the last callback; that is left to its
    // user.
    EXPECT_TRUE(f->stage());
}

TEST_F(MessageEntriesTest, aLiveEntryPlaysItsSoundOnlyWhileSoundIsOn) {
    // Runs 24 combinations, of which five expect a sound: setting on, live, and any kind but the
    // day separator.
    for (int soundSetting : {1, 0}) {
        velna::testing::StoryBuilder story;
        story.setting("sound", soundSetting);
        velna::testing::StoryRun run(story);
        ctx.settingsModel = run.app.ctx.settingsModel;
        for (const char* kind : {"ChatMessageVelna", "ChatMessageUser", "ChatMessageRight",
                                 "ChatMessageStatus", "TextToSpeech", "DayEntry"}) {
            for (bool live : {true, false}) {
                // The store is shared and its sounds never end, so the count carries over from
                // earlier entries. Only the difference across one entry's creation and staging
                // tells what that entry started.
                const size_t before = chat_test::soundsPlayed();
                auto* e = onStage(makeMessageEntry(ctx, views, entry(kind, "Hallo", 30, true, live)));
                const bool plays = soundSetting == 1 && live && std::string(kind) != "DayEntry";
                EXPECT_EQ(chat_test::soundsPlayed() - before, plays ? 1u : 0u)
                    << kind << (live ? " live" : "") << " sound " << soundSetting;
                auto gone = h.stage.removeChild(e);
            }
        }
        // The model belongs to the run of this iteration, which is destroyed at the closing brace;
        // without the reset the context would keep a dangling pointer.
        ctx.settingsModel = nullptr;
    }
}

// A null type marks kinds this factory does not make: it returns null for them, so a caller has to
// test the result before using it. The gap of 8 differs from the helper's default of 30, which
// shows that the value is carried over from the entry.
TEST_F(MessageEntriesTest, theFactoryMakesTheMessageKindsWithTheirGaps) {
    struct Case {
        const char* kind;
        const char* type;
    } cases[] = {{"ChatMessageVelna", "message"},
                 {"ChatMessageUser", "messageuser"},
                 {"ChatMessageRight", "messageright"},
                 {"ChatMessageStatus", "messagestatus"},
                 {"TextToSpeech", "texttospeech"},
                 {"DayEntry", "dayentry"},
                 {"DecisionList", nullptr},
                 {"ChatPicture", nullptr},
                 {"Social", nullptr}};
    for (const auto& c : cases) {
        auto made = makeMessageEntry(ctx, views, entry(c.kind, "Hallo", 8));
        if (!c.type) {
            EXPECT_EQ(made, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.kind;
        EXPECT_EQ(made->type(), c.type);
        EXPECT_FLOAT_EQ(made->gap(), 8);
    }
}

}  // namespace
