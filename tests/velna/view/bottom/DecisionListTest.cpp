/*
 * Checks how a DecisionList lays out, shows, sounds and answers on a headless stage. Each test
 * picks nodes from a small story by id, has them made into a list, then moves time with advance()
 * and sends taps by display name. What the list does in return is read from its display state and
 * from two vectors, one filled by the answer callback and one by the sound hook. Fades run on the
 * fixture's clock, so alpha values mean something only relative to the milliseconds advanced since
 * show().
 */
#include <gtest/gtest.h>

#include "velna/view/bottom/ViewTestFixture.h"
#include "velna/view/components/chat/bottom/ChatBottom.h"
#include "velna/view/components/chat/bottom/Decision.h"
#include "velna/view/components/chat/bottom/DecisionList.h"

using namespace velna;
using namespace velna::testing;

namespace {

// Nodes 21 to 23 carry the three short texts, 24 the long one, and 25 and 26 repeat the first two
// so that lists of four and five can be built. Only 31 and 32 are finished, for the history case.
StoryBuilder optionsStory(int defaultType = 1) {
    StoryBuilder s;
    s.chatType(1, "Velna", 1, defaultType);
    s.text("o1", "Ja").text("o2", "Nein").text("o3", "Vielleicht");
    s.text("o_long", "Eine sehr lange Antwort, die über mehrere Zeilen laufen muss, weil sie so viel sagt");
    for (int i = 1; i <= 3; ++i) s.node(20 + i, "decision", {{"text_id", "o" + std::to_string(i)}}, "open");
    s.node(24, "decision", {{"text_id", "o_long"}}, "open");
    s.node(25, "decision", {{"text_id", "o1"}}, "open");
    s.node(26, "decision", {{"text_id", "o2"}}, "open");
    s.node(31, "decision", {{"text_id", "o1"}}, "finished");
    s.node(32, "decision", {{"text_id", "o2"}}, "finished");
    return s;
}

struct ListTest : ::testing::Test {
    // The default argument gives the default constructor that TEST_F needs, while a derived
    // fixture can pass another chat type.
    explicit ListTest(int defaultType = 1)
        : f(optionsStory(defaultType), {"fonts/bitmap", "graphics/content/main/main", "graphics/content/main/velna"}) {}

    // The stage owns the list and the returned pointer only borrows it. The sound hook has to be
    // in place before addChild, since the appear sound is already recorded when make() returns,
    // without any show().
    DecisionList* make(std::vector<int64_t> ids, bool sound = true) {
        std::vector<NodeRecord*> nodes;
        for (auto id : ids) nodes.push_back(&f.run.node(id));
        auto list = std::make_unique<DecisionList>(f.ctx(), f.views, nodes,
                                                   [this](int64_t id) { answers.push_back(id); }, sound);
        list->setSoundHook([this](const std::string& s) { sounds.push_back(s); });
        return f.h.stage.addChild(std::move(list));
    }

    ViewTestFixture f;
    std::vector<int64_t> answers;
    std::vector<std::string> sounds;
};

}  // namespace

TEST_F(ListTest, LaysOutByOptionCountAndWrapsMoreThanThreeIntoRowsOnTheStage) {
    struct Case {
        std::vector<int64_t> ids;
        size_t columns;
        float width;
        float leastHeight;
        std::vector<std::string> backgrounds;
    } cases[] = {
        {{21}, 1, 630, 161, {"decision_long_1"}},
        {{21, 22}, 2, 311, 121, {"decision_long_1", "decision_long_2"}},
        {{21, 22, 23}, 3, 640.f / 3 - 8, 161, {"decision_short_1", "decision_short_2", "decision_short_3"}},
        {{21, 22, 23, 25}, 2, 311, 121, {"decision_long_1", "decision_long_2", "decision_long_1", "decision_long_2"}},
        {{21, 22, 23, 25, 26},
         3,
         640.f / 3 - 8,
         161,
         {"decision_short_1", "decision_short_2", "decision_short_3", "decision_short_1", "decision_short_2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids.size());
        auto* list = make(c.ids);
        EXPECT_FALSE(list->visible()) << "hidden until the chat list shows it";
        ASSERT_EQ(list->decisions().size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) {
            auto* d = list->decisions()[i];
            // Options fill row by row: with five in three columns, index 4 gives column 1, row 1,
            // and the option above it is index 1.
            const size_t column = i % c.columns, row = i / c.columns;
            EXPECT_EQ(d->backgroundName(), c.backgrounds[i]);
            EXPECT_FLOAT_EQ(d->bubbleWidth(), c.width);
            // Left margin 7 and gap 5: two columns of 311 start at 7 and 323, and the second ends
            // at 634, inside the 640 stage.
            EXPECT_FLOAT_EQ(d->x(), 7 + column * (c.width + 5));
            EXPECT_GE(d->bubbleHeight(), c.leastHeight);
            EXPECT_LE(d->x() + d->bubbleWidth(), 640.f) << "on the stage";
            if (row == 0) {
                EXPECT_FLOAT_EQ(d->y(), 0);
            } else {
                // Below the row above and its pointers, which overlap that row's bottom edge by half.
                auto* above = list->decisions()[i - c.columns];
                EXPECT_GE(d->y(), above->y() + above->bubbleHeight() + 37.f / 2);
            }
        }
        // Leaves the stage empty for the next case.
        f.h.stage.removeChild(list);
    }
}

TEST_F(ListTest, OptionsShareTheTallestHeightAndHaveAPointerInTheHeroinesChat) {
    auto* list = make({21, 24});
    auto* shortOne = list->decisions()[0];
    auto* longOne = list->decisions()[1];
    EXPECT_GT(longOne->bubbleHeight(), 121.f) << "the long text needs more than the least height";
    EXPECT_FLOAT_EQ(shortOne->bubbleHeight(), longOne->bubbleHeight());
    EXPECT_EQ(shortOne->text(), "Ja");
    auto* pointer = shortOne->findByName("decision_pfeil");
    ASSERT_NE(pointer, nullptr);
    // Half of the 37 point pointer hangs below the bubble, hence the 18.5 the next row must leave
    // free.
    EXPECT_FLOAT_EQ(pointer->y(), shortOne->bubbleHeight() - 37.f / 2);
    // One sound for the whole list, not one per option.
    EXPECT_EQ(sounds, std::vector<std::string>{"decision_appear"});
}

struct OtherChatListTest : ListTest {
    OtherChatListTest() : ListTest(0) {}
};

TEST_F(OtherChatListTest, OptionsHaveNoPointer) {
    auto* list = make({21, 22});
    EXPECT_EQ(list->decisions()[0]->findByName("decision_pfeil"), nullptr);
}

TEST_F(ListTest, ATapAnswersOnceAndTheFinishedListStaysHidden) {
    auto* bar = f.h.stage.addNew<ChatBottom>(f.ctx(), f.views);
    bar->setY(1136 - bar->barHeight());
    // Starts the bar in a mode other than "none", so the later check proves that the tap changed
    // it.
    bar->setMode("decision", {{"node_id", -1}});
    auto* list = make({21, 22, 23});
    list->setBottom(bar);
    list->show();
    // Half of the 0.3 s fade; the wide bounds allow for frame steps.
    f.h.advance(150);
    EXPECT_GT(list->group()->alpha(), 0.2f);
    EXPECT_LT(list->group()->alpha(), 0.8f) << "the first show fades in over 0.3 s";
    f.h.advance(300);
    // Drops the appear sound so that only sounds caused by the taps are compared.
    sounds.clear();

    // Names count from 1, so decision_2 is node 22. Neither the repeated tap nor one on another
    // option may add an answer.
    f.h.tap("decision_2");
    f.h.tap("decision_2");
    f.h.tap("decision_1");
    EXPECT_EQ(answers, std::vector<int64_t>{22});
    EXPECT_EQ(sounds, std::vector<std::string>{"decision_click"});
    EXPECT_EQ(list->selectedNode(), &f.run.node(22));
    EXPECT_EQ(bar->mode(), "none") << "the tap quiets the bar";

    list->decisionFinished();
    EXPECT_FALSE(list->visible());
    EXPECT_TRUE(list->inactiveEntry());
    list->show();
    EXPECT_FALSE(list->visible()) << "a finished list never shows again";

    // The callback here only notes the id, so the test sets the chosen status on the record
    // itself.
    f.run.node(22).status = status::kChosen;
    EXPECT_EQ(list->getChosenDecision(), &f.run.node(22));
}

TEST_F(ListTest, HistoryListIsSilentAndFinishedOptionsAreDimmedAndDeaf) {
    auto* list = make({31, 32}, false);
    list->show();
    EXPECT_FLOAT_EQ(list->group()->alpha(), 0) << "fades in from 0";
    f.h.advance(400);
    // The dimming sits on each option, apart from the group's alpha that the fade drives.
    for (auto* d : list->decisions()) EXPECT_FLOAT_EQ(d->alpha(), 0.5f);
    f.h.tap("decision_1");
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(sounds.empty());
    list->hide();
    // No time is advanced after this call, so a second fade would leave alpha below 1.
    list->show();
    EXPECT_FLOAT_EQ(list->group()->alpha(), 1) << "later shows are immediate";
}

TEST_F(ListTest, AListShownBeforeItReachesTheStageFadesInThere) {
    // A reload replays the chat before the chat is on stage: the list is told to show first.
    std::vector<NodeRecord*> nodes{&f.run.node(21), &f.run.node(22)};
    // Built without make(), which would put the list on the stage before show() could be called.
    auto list = std::make_unique<DecisionList>(f.ctx(), f.views, nodes, [this](int64_t id) { answers.push_back(id); });
    list->show();
    auto* placed = f.h.stage.addChild(std::move(list));
    f.h.advance(400);
    ASSERT_NE(placed->group(), nullptr);
    EXPECT_TRUE(placed->visible());
    EXPECT_FLOAT_EQ(placed->group()->alpha(), 1);
    f.h.tap("decision_1");
    EXPECT_EQ(answers, std::vector<int64_t>{21});
}
