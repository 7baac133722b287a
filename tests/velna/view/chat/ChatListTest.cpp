// The chat list: stacking with gaps and anchors, paging of the history, culling by the viewport, the
// top-button events and the button itself, scrolling to the end, removal and the clean-up.
#include <gtest/gtest.h>

#include "ChatViewFixture.h"
#include "velna/view/components/chat/ButtonTop.h"
#include "velna/view/components/chat/ChatList.h"
#include "velna/view/components/chat/EmptySpace.h"
#include "velna/view/components/chat/MessageEntryFactory.h"
#include "velna/view/components/chat/entries/ChatMessageUser.h"
#include "velna/view/components/chat/entries/ChatMessageVelna.h"

using namespace velna;
using chat_test::FixedEntry;

namespace {

class ChatListTest : public chat_test::ChatViewTest {
protected:
    // A list of the usual height with the given history waiting in it; not yet on stage.
    std::unique_ptr<ChatList> makeList(int history = 0, float entryHeight = 100, float gap = 8) {
        auto list = std::make_unique<ChatList>(ctx, views, ChatList::listHeight(config, 120, 100));
        for (int i = 0; i < history; ++i)
            list->addItem(
                std::make_unique<FixedEntry>(ctx, views, i, entryHeight, gap, "message", &disposed));
        return list;
    }
    FixedEntry* add(ChatList& list, int id, float height, float gap, const std::string& type = "message") {
        return static_cast<FixedEntry*>(
            list.addItem(std::make_unique<FixedEntry>(ctx, views, id, height, gap, type, &disposed)));
    }
    std::vector<int> idsInList(const ChatList& list) {
        std::vector<int> ids;
        for (auto* e : list.items())
            if (auto* f = dynamic_cast<FixedEntry*>(e)) ids.push_back(f->id);
        return ids;
    }
    float bottomOf(const ChatListEntry* e) { return e->y() + e->entryHeight(); }

    std::vector<int> disposed;
};

TEST_F(ChatListTest, heightLeavesRoomForHeaderAndBottomBar) {
    EXPECT_FLOAT_EQ(ChatList::listHeight(config, 120, 100), 1136 - 120 - 100 + 13);
    auto* list = onStage(makeList());
    EXPECT_FLOAT_EQ(list->scrollContent()->viewportHeight(), 929);
    EXPECT_FLOAT_EQ(list->scrollContent()->viewportWidth(), 637);
    EXPECT_FLOAT_EQ(list->scrollContent()->decelerationRate(), 0.998f);
    ASSERT_TRUE(list->isReady());
    // Only the trailing spacer: 1 by 20, the insertion point at the top.
    ASSERT_EQ(list->items().size(), 1u);
    EXPECT_EQ(list->items().back(), list->spacer());
    EXPECT_FLOAT_EQ(list->spacer()->spaceHeight(), 20);
}

TEST_F(ChatListTest, entriesStackBelowEachOtherWithTheirGaps) {
    auto* list = onStage(makeList());
    auto* a = add(*list, 1, 100, 30);
    auto* b = add(*list, 2, 50, 8);
    auto* c = add(*list, 3, 70, 30);
    EXPECT_FLOAT_EQ(a->y(), 30);
    EXPECT_FLOAT_EQ(b->y(), 138);
    EXPECT_FLOAT_EQ(c->y(), 218);
    EXPECT_FLOAT_EQ(list->spacer()->y(), 288);
    EXPECT_EQ(list->items().back(), list->spacer());
    EXPECT_EQ(list->latestEntry(), nullptr);
    // The content ends with the 20 points of margin below the last entry.
    EXPECT_FLOAT_EQ(list->scrollContent()->contentHeight(), 308);
}

TEST_F(ChatListTest, aPlayersMessageTakesTheFinishedDecisionListsPlace) {
    auto* list = onStage(makeList());
    add(*list, 1, 100, 30);
    auto* decision = add(*list, 2, 300, 30, "decision");
    EXPECT_EQ(list->latestEntry(), decision);
    EXPECT_FLOAT_EQ(list->spacer()->spaceHeight(), 7);
    decision->hide();
    decision->setInactiveEntry(true);

    auto* answer = add(*list, 3, 60, 30, "messageuser");
    EXPECT_FLOAT_EQ(answer->y(), decision->y());  // no gap of its own
    EXPECT_EQ(list->latestEntry(), answer);
    EXPECT_FLOAT_EQ(list->spacer()->spaceHeight(), 7);
    EXPECT_FLOAT_EQ(list->spacer()->y(), bottomOf(decision));  // never moves up on adding

    auto* reply = add(*list, 4, 80, 30);
    EXPECT_FLOAT_EQ(reply->y(), bottomOf(answer) + 30);  // below the answer, not the taller list
    EXPECT_EQ(list->latestEntry(), nullptr);
    EXPECT_FLOAT_EQ(list->spacer()->spaceHeight(), 20);
    // The insertion point stays below the taller decision list until an entry reaches past it.
    EXPECT_FLOAT_EQ(list->spacer()->y(), bottomOf(decision));
    auto* tall = add(*list, 5, 200, 8);
    EXPECT_FLOAT_EQ(tall->y(), bottomOf(decision) + 8);
    EXPECT_FLOAT_EQ(list->spacer()->y(), bottomOf(tall));
}

TEST_F(ChatListTest, marginBelowTheLastEntryFollowsTheAnchorKinds) {
    struct Case {
        const char* type;
        float margin;
    } cases[] = {{"messageuser", 7}, {"messagestatus", 7}, {"decision", 7},
                 {"message", 20},    {"dayentry", 20},     {"picture", 20}};
    for (const auto& c : cases) {
        auto* list = onStage(makeList());
        add(*list, 1, 100, 30, "messagestatus");
        add(*list, 2, 100, 30, c.type);
        EXPECT_FLOAT_EQ(list->spacer()->spaceHeight(), c.margin) << c.type;
        auto gone = h.stage.removeChild(list);
    }
}

TEST_F(ChatListTest, aLongHistoryPagesInTwentyAtATimeKeepingTheView) {
    auto list = makeList(45);
    EXPECT_EQ(list->pendingCount(), 45u);
    EXPECT_FALSE(list->isReady());
    auto* l = onStage(std::move(list));
    ASSERT_TRUE(l->isReady());
    std::vector<int> newest;
    for (int i = 25; i < 45; ++i) newest.push_back(i);
    EXPECT_EQ(idsInList(*l), newest);
    EXPECT_EQ(l->pendingCount(), 25u);
    l->scrollToEnd(true, 0);
    ASSERT_GT(l->scrollPosition(), 1);

    // The player gets to the very top before the next page has come in ahead (a jump): the page
    // comes in above at once, and the entry that was first follows 40 points of it.
    auto* oldFirst = l->items().front();
    l->scrollContent()->setVerticalScrollPosition(0);
    l->refreshList();
    EXPECT_EQ(l->pendingCount(), 5u);
    EXPECT_EQ(l->items().size(), 41u);
    EXPECT_EQ(static_cast<FixedEntry*>(l->items().front())->id, 5);
    const float pageBottom = bottomOf(l->items()[19]);
    EXPECT_FLOAT_EQ(l->scrollPosition(), pageBottom - 40);
    EXPECT_FLOAT_EQ(oldFirst->y() - l->scrollPosition(), 40 + oldFirst->gap());
    // The entries now in view are shown at once.
    EXPECT_EQ(l->items()[19]->status(), IChatListEntry::STATUS_SHOWN);
    EXPECT_EQ(oldFirst->status(), IChatListEntry::STATUS_SHOWN);

    l->scrollContent()->setVerticalScrollPosition(0);
    l->refreshList();
    EXPECT_EQ(l->pendingCount(), 0u);
    EXPECT_EQ(l->items().size(), 46u);
    for (size_t i = 0; i + 1 < l->items().size(); ++i)
        EXPECT_EQ(static_cast<FixedEntry*>(l->items()[i])->id, static_cast<int>(i)) << "chronological order";
    l->scrollContent()->setVerticalScrollPosition(0);
    l->refreshList();
    EXPECT_EQ(l->items().size(), 46u);
}

TEST_F(ChatListTest, aHistoryAddedWhileHeldOnStagePagesAsOneAddedBeforeTheStage) {
    // The replay of the history arrives after the list is on stage: held, it waits as a history does.
    auto* l = onStage(makeList(0));
    ASSERT_TRUE(l->isReady());
    l->holdHistory(true);
    for (int i = 0; i < 45; ++i) {
        add(*l, i, 100, 8);
        // A refresh at the very top while held (an entry's set-up may cause one) loads nothing yet.
        l->refreshList();
    }
    EXPECT_EQ(l->pendingCount(), 45u);
    EXPECT_EQ(l->items().size(), 1u) << "only the spacer";
    l->holdHistory(false);
    std::vector<int> newest;
    for (int i = 25; i < 45; ++i) newest.push_back(i);
    EXPECT_EQ(idsInList(*l), newest);
    EXPECT_EQ(l->pendingCount(), 25u);
    l->scrollToEnd(true, 0);
    // What comes after the history is placed below it.
    auto* live = add(*l, 100, 100, 8, "messageuser");
    EXPECT_EQ(idsInList(*l).back(), 100);
    EXPECT_FLOAT_EQ(live->y(), bottomOf(l->items()[19]) + 8);
    // The very top pages the older entries in, above.
    l->scrollContent()->setVerticalScrollPosition(0);
    l->refreshList();
    EXPECT_EQ(l->pendingCount(), 5u);
    EXPECT_EQ(static_cast<FixedEntry*>(l->items().front())->id, 5);
}

TEST_F(ChatListTest, onlyTheVeryTopLoadsAPage) {
    struct Case {
        float position;
        size_t pendingAfter;
    } cases[] = {{0.5f, 10}, {1.f, 30}, {0.f, 10}, {200.f, 30}};
    for (const auto& c : cases) {
        auto* l = onStage(makeList(50));
        l->scrollContent()->setVerticalScrollPosition(c.position);
        ASSERT_FLOAT_EQ(l->scrollPosition(), c.position);
        l->refreshList();
        EXPECT_EQ(l->pendingCount(), c.pendingAfter) << c.position;
        auto gone = h.stage.removeChild(l);
    }
}

TEST_F(ChatListTest, aShortHistoryIsShownWholeAndNeverPages) {
    auto* l = onStage(makeList(12));
    EXPECT_EQ(l->pendingCount(), 0u);
    EXPECT_EQ(l->items().size(), 13u);
    l->scrollToEnd(true, 0);
    l->scrollContent()->setVerticalScrollPosition(0);
    l->refreshList();
    EXPECT_EQ(l->items().size(), 13u);
}

TEST_F(ChatListTest, anInactiveEntryTakesNoRoomWhenAPageIsStacked) {
    auto list = makeList();
    list->addItem(std::make_unique<FixedEntry>(ctx, views, 0, 100, 30));
    auto* inactive = list->addItem(std::make_unique<FixedEntry>(ctx, views, 1, 300, 30, "decision"));
    inactive->setInactiveEntry(true);
    inactive->setY(555);
    auto* after = list->addItem(std::make_unique<FixedEntry>(ctx, views, 2, 100, 30));
    onStage(std::move(list));
    EXPECT_FLOAT_EQ(inactive->y(), 555);  // keeps its old place
    EXPECT_FLOAT_EQ(after->y(), 30 + 100 + 30);
}

// Scrolling up near the top brings the next page in ahead of the player, over a few frames, and puts
// it above without moving what is on screen, whatever the player is doing meanwhile.
TEST_F(ChatListTest, aPageComingInAboveKeepsTheEntryInViewAtTheSameScreenPlace) {
    enum class Doing { Resting, Dragging, Scrolling };
    struct Case {
        const char* what;
        Doing doing;
        float entryHeight;
        float position;  // within one viewport height of the top
    } cases[] = {
        {"resting near the top", Doing::Resting, 100, 300},
        {"resting, tall entries", Doing::Resting, 400, 300},
        {"resting, half a screen down", Doing::Resting, 100, 700},
        {"dragging up slowly", Doing::Dragging, 100, 300},
        {"in an animated scroll up", Doing::Scrolling, 100, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* l = onStage(makeList(60, c.entryHeight, 8));
        l->scrollToEnd(true, 0);
        l->scrollContent()->setVerticalScrollPosition(c.position);
        l->refreshList();
        ASSERT_EQ(l->pendingCount(), 40u);
        float finger = 400;
        if (c.doing == Doing::Dragging) {
            h.stage.handleTouch(0, engine::display::TouchPhase::Began, 25, finger);
            finger += 100;  // past the slop; from here the content follows the finger
            h.stage.handleTouch(0, engine::display::TouchPhase::Moved, 25, finger);
        }
        const float fingerStart = finger;
        if (c.doing == Doing::Scrolling) l->scrollContent()->scrollToPosition(0, 16);
        // The topmost entry in view, and where the player sees it.
        FixedEntry* seen = nullptr;
        for (auto* e : l->items())
            if (!seen && e->y() + e->entryHeight() >= l->scrollPosition()) seen = static_cast<FixedEntry*>(e);
        auto screenY = [&] { return seen->y() - l->scrollPosition(); };
        const float seenAt = screenY();
        auto* oldFirst = l->items().front();
        float last = seenAt;
        int frames = 0;
        while (l->items().front() == oldFirst || l->unplacedCount() > 0) {
            ASSERT_LT(++frames, 60) << "the page did not come in";
            if (c.doing == Doing::Dragging) {
                finger += 2;
                h.stage.handleTouch(0, engine::display::TouchPhase::Moved, 25, finger);
            }
            h.advance(16);
            const float now = screenY();
            if (c.doing == Doing::Resting) {
                EXPECT_FLOAT_EQ(now, seenAt) << "frame " << frames;
            }
            if (c.doing == Doing::Dragging) {
                EXPECT_NEAR(now, seenAt + (finger - fingerStart), 0.01) << "frame " << frames;
            }
            // The animation moves the content down a little each frame, never by a page.
            if (c.doing == Doing::Scrolling) {
                EXPECT_GE(now, last - 0.01f) << "frame " << frames;
                EXPECT_LT(now, last + 10) << "frame " << frames;
            }
            last = now;
        }
        EXPECT_GT(frames, 1) << "spread over frames";
        EXPECT_EQ(l->pendingCount(), 20u);
        EXPECT_TRUE(c.doing == Doing::Resting || l->scrollContent()->isScrolling()) << "the movement goes on";
        // The new page is stacked above, in order, and the old entries follow it as before.
        for (size_t i = 0; i + 1 < l->items().size(); ++i) {
            auto* e = static_cast<FixedEntry*>(l->items()[i]);
            EXPECT_EQ(e->id, static_cast<int>(i) + 20);
            EXPECT_FLOAT_EQ(e->y(), static_cast<float>(i) * (c.entryHeight + 8) + 8);
        }
        if (c.doing == Doing::Dragging)
            h.stage.handleTouch(0, engine::display::TouchPhase::Ended, 25, finger);
        auto gone = h.stage.removeChild(l);
    }
}

TEST_F(ChatListTest, aFastFlingThroughManyPagesShowsEveryEntryInOrder) {
    auto list = std::make_unique<ChatList>(ctx, views, ChatList::listHeight(config, 120, 100));
    // Entries of different heights, as messages, pictures and day separators are.
    const int count = 230;
    for (int i = 0; i < count; ++i)
        list->addItem(std::make_unique<FixedEntry>(ctx, views, i, 40.f + static_cast<float>((i * 37) % 300),
                                                   i % 4 == 0 ? 30.f : 8.f, "message", &disposed));
    auto* l = onStage(std::move(list));
    l->scrollToEnd(true, 0);
    std::vector<int> firstShown;  // ids in the order they were first shown
    auto record = [&] {
        for (auto* e : l->items())
            if (auto* f = dynamic_cast<FixedEntry*>(e);
                f && f->shows > 0 &&
                std::find(firstShown.begin(), firstShown.end(), f->id) == firstShown.end())
                firstShown.push_back(f->id);
    };
    // Fast throws upwards (80 points a frame at the release), one after the other, until the first
    // entry is in view.
    auto fling = [&] {
        using engine::display::TouchPhase;
        h.stage.handleTouch(0, TouchPhase::Began, 25, 150);
        for (float y = 230; y <= 950; y += 80) {
            h.advance(16);
            h.stage.handleTouch(0, TouchPhase::Moved, 25, y);
        }
        h.stage.handleTouch(0, TouchPhase::Ended, 25, 950);
    };
    int throws = 0, topBeforeTheEnd = 0;
    auto watch = l->scrollContent()->scrolled().connect([&] {
        if (l->scrollPosition() < 1 && l->pendingCount() > 0) ++topBeforeTheEnd;
    });
    while (l->pendingCount() > 0 || l->unplacedCount() > 0 || l->scrollPosition() > 0) {
        ASSERT_LT(++throws, 200);
        fling();
        for (int f = 0; f < 200 && l->scrollContent()->isScrolling(); ++f) {
            h.advance(16);
            record();
        }
        record();
    }
    ASSERT_EQ(l->items().size(), static_cast<size_t>(count) + 1);
    float lastBottom = 0;
    for (int i = 0; i < count; ++i) {
        auto* e = static_cast<FixedEntry*>(l->items()[static_cast<size_t>(i)]);
        EXPECT_EQ(e->id, i) << "chronological order";
        EXPECT_FLOAT_EQ(e->y(), lastBottom + e->gap());
        lastBottom = e->y() + e->entryHeight();
    }
    EXPECT_FLOAT_EQ(l->spacer()->y(), lastBottom);
    // Entries were shown as they passed through the view on the way up (the view is checked every
    // sixth frame while it moves, so a fling may pass some between two checks), and the first ones
    // are in view at the end.
    EXPECT_GT(firstShown.size(), static_cast<size_t>(count) / 2);
    EXPECT_EQ(topBeforeTheEnd, 0) << "the pages came in ahead of the throws";
    EXPECT_TRUE(l->items().front()->visible());
    // Scrolled back down screen by screen, every entry is shown where it is.
    const float view = l->scrollContent()->viewportHeight();
    for (float p = 0; p <= l->scrollContent()->maxVerticalScrollPosition() + view; p += view / 2) {
        l->scrollContent()->setVerticalScrollPosition(p);
        l->refreshList();
        record();
    }
    EXPECT_EQ(firstShown.size(), static_cast<size_t>(count));
}

TEST_F(ChatListTest, reachingTheFirstEntryStopsPaging) {
    struct Case {
        const char* what;
        int history;
    } cases[] = {{"a page and a bit", 25}, {"three pages exactly", 60}, {"a short history", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* l = onStage(makeList(c.history, 100, 8));
        l->scrollToEnd(true, 0);
        l->scrollContent()->scrollToPosition(0, 0.5);
        for (int i = 0;
             i < 400 && (l->pendingCount() > 0 || l->unplacedCount() > 0 || l->scrollPosition() > 0); ++i) {
            if (!l->scrollContent()->isScrolling()) l->scrollContent()->scrollToPosition(0, 0.5);
            h.advance(16);
        }
        ASSERT_EQ(l->pendingCount(), 0u);
        ASSERT_EQ(l->unplacedCount(), 0u);
        EXPECT_EQ(static_cast<FixedEntry*>(l->items().front())->id, 0);
        EXPECT_FLOAT_EQ(l->items().front()->y(), 8);
        // At the first entry nothing more comes and the list asks for no more frames of its own.
        const float content = l->scrollContent()->contentHeight();
        h.advance(2000);
        EXPECT_FALSE(h.stage.frameRequested());
        l->scrollContent()->setVerticalScrollPosition(0);
        l->refreshList();
        h.advance(500);
        EXPECT_EQ(l->items().size(), static_cast<size_t>(c.history) + 1);
        EXPECT_FLOAT_EQ(l->scrollContent()->contentHeight(), content);
        auto gone = h.stage.removeChild(l);
    }
}

TEST_F(ChatListTest, nothingComesInAheadWhileTheHistoryIsHeld) {
    auto* l = onStage(makeList(0));
    l->holdHistory(true);
    for (int i = 0; i < 45; ++i) add(*l, i, 100, 8);
    l->scrollContent()->setVerticalScrollPosition(0);
    h.advance(500);
    EXPECT_EQ(l->pendingCount(), 45u);
    EXPECT_EQ(l->unplacedCount(), 0u);
    l->holdHistory(false);
    EXPECT_EQ(l->pendingCount(), 25u);
}

TEST_F(ChatListTest, onlyEntriesInTheViewportAreVisible) {
    auto* l = onStage(makeList(20, 100, 8));  // 20 entries of 108 points: about 2.3 screens
    l->scrollToEnd(true, 0);
    auto check = [&](const char* when) {
        const float top = l->scrollPosition(), bottom = top + l->scrollContent()->viewportHeight();
        for (auto* e : l->items()) {
            if (e == l->spacer()) continue;
            const bool inView = e->y() + e->entryHeight() >= top && e->y() <= bottom;
            EXPECT_EQ(e->visible(), inView) << when << " entry at " << e->y();
            EXPECT_EQ(e->status(), inView ? IChatListEntry::STATUS_SHOWN : IChatListEntry::STATUS_HIDDEN)
                << when;
        }
    };
    check("at the end");
    h.advance(50);
    const size_t drawnAtEnd = h.renderer.draws().size();
    EXPECT_LT(drawnAtEnd, 12u);  // about nine entries of twenty

    // An animated scroll refreshes every sixth frame on the way, and once more at its end.
    auto* topEntry = static_cast<FixedEntry*>(l->items()[0]);
    l->scrollContent()->scrollToPosition(300, 0.5);
    h.advance(6 * 17);
    EXPECT_TRUE(l->scrollContent()->isScrolling());
    h.advance(700);
    EXPECT_FALSE(l->scrollContent()->isScrolling());
    check("after scrolling up");
    EXPECT_FALSE(topEntry->visible());  // 300 points down, the first entry is out of view
}

TEST_F(ChatListTest, theCullingRunsEverySixthFrameWhileScrolling) {
    auto* l = onStage(makeList(20, 100, 8));
    l->scrollToEnd(true, 0);
    auto* early = static_cast<FixedEntry*>(l->items()[5]);  // top 6 * 108 - 100 = 548
    ASSERT_FALSE(early->visible());
    // Counted in frames that moved the list (one advance may hold a frame or none).
    int framesUntilShown = 0;
    auto moved = l->scrollContent()->scrolled().connect([&] {
        if (!early->visible()) ++framesUntilShown;
    });
    l->scrollContent()->scrollToPosition(0, 2.0);
    for (int i = 0; i < 200 && !early->visible(); ++i) h.advance(16);
    ASSERT_TRUE(early->visible());
    EXPECT_EQ(framesUntilShown % ChatList::LIST_REFRESH, 0) << framesUntilShown;
}

TEST_F(ChatListTest, topButtonEventsFollowTheDistanceToTheEnd) {
    auto* l = onStage(makeList(20, 100, 8));
    std::vector<std::string> events;
    auto s = l->events.addEventListener(ChatList::SHOW_TOPBUTTON, [&](auto&) { events.push_back("show"); });
    auto hd = l->events.addEventListener(ChatList::HIDE_TOPBUTTON, [&](auto&) { events.push_back("hide"); });
    l->scrollToEnd(true, 0);
    const float end = l->scrollPosition();
    const float view = l->scrollContent()->viewportHeight();
    struct Case {
        float position;
        const char* event;
    } cases[] = {{end, "hide"}, {end - view + 1, "hide"}, {end - view - 1, "show"}, {0.5f, "show"}};
    for (const auto& c : cases) {
        events.clear();
        l->scrollContent()->setVerticalScrollPosition(c.position);
        l->refreshList();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), c.event) << c.position;
    }
}

TEST_F(ChatListTest, theTopButtonFadesAndScrollsToTheEnd) {
    auto* l = onStage(makeList(20, 100, 8));
    auto* button = onStage(std::make_unique<ButtonTop>(ctx, views));
    auto show = l->events.addEventListener(ChatList::SHOW_TOPBUTTON, [&](auto&) { button->show(true); });
    auto hide = l->events.addEventListener(ChatList::HIDE_TOPBUTTON, [&](auto&) { button->show(false); });
    auto scroll =
        button->events.addEventListener(ButtonTop::SCROLL_BOTTOM, [&](auto&) { l->scrollToEnd(true); });
    button->show(false);
    h.advance(250);
    EXPECT_FALSE(button->visible());

    l->scrollToEnd(true, 0);
    const float end = l->scrollPosition();
    l->scrollContent()->setVerticalScrollPosition(0);
    l->refreshList();
    EXPECT_TRUE(button->visible());
    EXPECT_FLOAT_EQ(button->alpha(), 0);
    h.advance(100);
    EXPECT_GT(button->alpha(), 0);
    EXPECT_LT(button->alpha(), 1);
    button->show(true);  // already asked for: the fade goes on
    h.advance(150);
    EXPECT_FLOAT_EQ(button->alpha(), 1);

    h.tap("button_top");
    h.advance(600);
    EXPECT_FLOAT_EQ(l->scrollPosition(), end);
    EXPECT_FALSE(button->visible());
    // The thumb hidden for the scroll comes back 0.2 s after the movement ended.
    EXPECT_TRUE(l->scrollBar()->thumb()->visible());
    EXPECT_FLOAT_EQ(l->scrollBar()->thumb()->alpha(), 1);
}

TEST_F(ChatListTest, aNewEntryDoesNotPullTheViewWhileThePlayerDrags) {
    auto* l = onStage(makeList(20, 100, 8));
    l->scrollToEnd(true, 0);
    const float end = l->scrollPosition();
    // The player holds the list, dragged some way down (towards older entries).
    h.stage.handleTouch(0, engine::display::TouchPhase::Began, 25, 300);
    for (float y = 310; y <= 500; y += 10) {
        h.advance(16);
        h.stage.handleTouch(0, engine::display::TouchPhase::Moved, 25, y);
    }
    ASSERT_TRUE(l->scrollContent()->isScrolling());
    const float held = l->scrollPosition();
    ASSERT_LT(held, end);
    add(*l, 99, 100, 30);
    l->scrollToEnd(false, 0.4);
    h.advance(500);
    EXPECT_FLOAT_EQ(l->scrollPosition(), held);
    l->scrollToEnd(true, 0.4);
    h.advance(500);
    EXPECT_FLOAT_EQ(l->scrollPosition(), l->scrollContent()->maxVerticalScrollPosition());
    h.stage.handleTouch(0, engine::display::TouchPhase::Ended, 25, 500);
}

TEST_F(ChatListTest, anEntryAddedWhileTheListScrollsToTheEndIsFollowed) {
    auto* l = onStage(makeList(20, 100, 8));
    l->scrollToEnd(true, 0);
    add(*l, 98, 100, 30);
    l->scrollToEnd(false, 0.4);
    h.advance(100);
    ASSERT_TRUE(l->scrollContent()->isScrolling());
    // The next entry comes while the list is still on its way to the previous end.
    auto* last = add(*l, 99, 100, 30);
    l->scrollToEnd(false, 0.4);
    h.advance(1500);
    EXPECT_FLOAT_EQ(l->scrollPosition(), l->scrollContent()->maxVerticalScrollPosition());
    EXPECT_EQ(last->status(), IChatListEntry::STATUS_SHOWN) << "the new entry is in view";
}

TEST_F(ChatListTest, scrollToEndBeforeTheListIsReadyDoesNothing) {
    auto list = makeList(5);
    list->scrollToEnd(true, 0);
    EXPECT_FALSE(list->isReady());
    EXPECT_EQ(list->scrollContent(), nullptr);
}

TEST_F(ChatListTest, removingAnEntryClosesTheHole) {
    auto* l = onStage(makeList());
    auto* a = add(*l, 1, 100, 30);
    auto* b = add(*l, 2, 50, 30);
    auto* c = add(*l, 3, 70, 30);
    auto removed = l->removeItem(b);
    ASSERT_EQ(removed.get(), b);
    EXPECT_TRUE(disposed.empty());  // handed back, not disposed
    EXPECT_FLOAT_EQ(c->y(), bottomOf(a));
    EXPECT_FLOAT_EQ(l->spacer()->y(), bottomOf(c));

    // Removing the last entry moves the spacer up to the bottom of the one before it.
    auto last = l->removeItem(c);
    EXPECT_FLOAT_EQ(l->spacer()->y(), bottomOf(a));
    // Not in the list, or the spacer itself: nothing happens.
    EXPECT_EQ(l->removeItem(c), nullptr);
    EXPECT_EQ(l->removeItem(l->spacer()), nullptr);
    EXPECT_EQ(l->items().size(), 2u);
}

TEST_F(ChatListTest, leavingTheStageDisposesEveryEntryFirstToLast) {
    auto* l = onStage(makeList(3));
    add(*l, 10, 100, 30);
    auto gone = h.stage.removeChild(l);
    EXPECT_EQ(disposed, (std::vector<int>{0, 1, 2, 10}));
    EXPECT_EQ(l->scrollContent(), nullptr);
    EXPECT_TRUE(l->items().empty());
    EXPECT_EQ(l->latestEntry(), nullptr);
}

// The list with real entries, as the chat view feeds it: a replayed history, then live messages.
TEST_F(ChatListTest, liveMessagesAppearAtTheEndWithTheirFirstAppearance) {
    auto list = makeList();
    for (int i = 0; i < 30; ++i) {
        ChatEntry e = entry(i % 3 == 2 ? "ChatMessageUser" : "ChatMessageVelna",
                            "Nachricht " + std::to_string(i), i % 3 == 0 ? 30 : 8, i % 3 != 1);
        e.nodeId = i;
        list->addItem(makeMessageEntry(ctx, views, e));
    }
    auto* l = onStage(std::move(list));
    l->scrollToEnd(true, 0);
    h.advance(50);
    ASSERT_NE(h.renderer.findText("Nachricht 29"), nullptr);
    EXPECT_EQ(h.renderer.findText("Nachricht 10"), nullptr);  // paged in but scrolled away
    EXPECT_EQ(l->pendingCount(), 10u);

    // A live heroine message without a tail: added below, shown as the list scrolls to it, sliding in.
    auto live = entry("ChatMessageVelna", "Bist du da?", 8, false, true);
    auto* velna = static_cast<ChatMessageVelna*>(l->addItem(makeMessageEntry(ctx, views, live)));
    EXPECT_FLOAT_EQ(velna->y(), l->items()[l->items().size() - 3]->y() +
                                    l->items()[l->items().size() - 3]->entryHeight() + 8);
    l->scrollToEnd(false, 0.4);
    h.advance(700);
    EXPECT_FLOAT_EQ(l->scrollPosition(), l->scrollContent()->maxVerticalScrollPosition());
    EXPECT_TRUE(velna->visible());
    EXPECT_TRUE(velna->shownOnce());
    EXPECT_FLOAT_EQ(velna->bubbleGroup()->y(), 0);
    ASSERT_NE(h.renderer.findText("Bist du da?"), nullptr);

    // The player's answer: an anchor with 7 points below it, its ticks counted from its first show.
    auto answer = entry("ChatMessageUser", "Ja", 30, true, true);
    answer.delay = 2;
    auto* user = static_cast<ChatMessageUser*>(l->addItem(makeMessageEntry(ctx, views, answer)));
    EXPECT_EQ(l->latestEntry(), user);
    EXPECT_FLOAT_EQ(l->spacer()->spaceHeight(), 7);
    l->scrollToEnd(false, 0.4);
    h.advance(1000);
    EXPECT_TRUE(user->firstTick()->visible());
    EXPECT_FLOAT_EQ(user->firstTick()->alpha(), 1);
    EXPECT_FLOAT_EQ(user->secondTick()->alpha(), 0);
    h.advance(1500);
    EXPECT_FLOAT_EQ(user->secondTick()->alpha(), 1);
    EXPECT_FLOAT_EQ(l->scrollContent()->contentHeight(), user->y() + user->entryHeight() + 7);
}

TEST_F(ChatListTest, thePlayerDragsTheListAnywhereOnItsUntouchableMessages) {
    auto list = makeList();
    for (int i = 0; i < 20; ++i)
        list->addItem(makeMessageEntry(ctx, views, entry("ChatMessageVelna", "Hallo " + std::to_string(i))));
    auto* l = onStage(std::move(list));
    l->scrollToEnd(true, 0);
    const float end = l->scrollPosition();
    ASSERT_GT(end, 300);
    struct Case {
        float x;
        const char* where;
    } cases[] = {{100, "on a bubble"}, {600, "beside the bubbles"}};
    for (const auto& c : cases) {
        l->scrollToEnd(true, 0);
        h.drag(c.x, 300, 600);
        h.advance(2000);
        EXPECT_LT(l->scrollPosition(), end - 150) << c.where;
    }
}

}  // namespace
