// The phone-call overlay on a headless stage with the silent sound system: dialling with its dots,
// the recording of the player's language starting 1200 ms in, the call timer, hanging up by hand and
// by the end of the recording, and the call record marked as opened only once dialling began.
#include <gtest/gtest.h>

#include "support/OverlayFixture.h"
#include "velna/view/components/overlays/phonecall/PhoneCall.h"

using namespace velna;
using velna::testing::OverlayFixture;
using velna::testing::StoryBuilder;
using State = PhoneCall::State;

namespace {

StoryBuilder callStory(const std::string& language = "de", bool withCall = true) {
    StoryBuilder story;
    story.setting("language", language)
        .text("wird_gewaehlt", "Wird gewaehlt", language)
        .text("anruf_text", "Velna ruft an", language);
    if (withCall)
        story.row("phonecalls", {{"filename", "anruf1"}, {"text_id", "anruf_text"}, {"has_clicked", 0}});
    return story;
}

struct CallStage {
    explicit CallStage(StoryBuilder story = callStory(),
                       std::vector<std::pair<std::string, int>> sounds = {{"anruf1_de", 12000},
                                                                          {"anruf1_en", 20000},
                                                                          {"auflegen", 400}})
        : f(story, sounds) {
        call = f.h.stage.addNew<PhoneCall>(f.ctx(), f.views, PhoneCall::Hooks{[this] { ++started; }});
    }
    int64_t clicked() { return f.ctx().phonecallsModel->getCurrentPhonecall()->has_clicked; }
    int64_t storedClicked() {
        f.run.drain();
        auto con = velna::testing::openDirect(f.run.app.workingPath());
        return con->execute("SELECT has_clicked FROM phonecalls").rows.at(0)["has_clicked"].get<int64_t>();
    }
    // Moves the stage's time to ms after show().
    void at(int64_t ms) { f.h.advance(ms - (f.h.clock.nowMs() - shownAt)); }
    void show() {
        shownAt = f.h.clock.nowMs();
        call->show();
    }

    OverlayFixture f;
    PhoneCall* call = nullptr;
    int started = 0;
    int64_t shownAt = 0;
};

// Dialling begins after the 0.4 s fade-in; connecting at 4.4 s fades the line out for 0.3 s, so the
// recording and the call timer start at 4.7 s.
constexpr int64_t kDialAt = 400, kConnectedAt = 4700;

}  // namespace

TEST(PhoneCall, dialsWithCyclingDotsThenCountsTheCallAndHangsUpWhenTheRecordingEnds) {
    CallStage s;
    ASSERT_FALSE(s.f.text("Velna"));  // built hidden
    s.show();
    s.at(200);
    EXPECT_EQ(s.call->state(), State::FadingIn);
    EXPECT_EQ(s.clicked(), 0);
    EXPECT_EQ(s.started, 0);
    EXPECT_TRUE(s.f.text("Velna"));
    EXPECT_TRUE(s.f.text("Velna ruft an"));

    s.at(kDialAt + 50);
    EXPECT_EQ(s.call->state(), State::Dialling);
    EXPECT_EQ(s.clicked(), 1);
    EXPECT_EQ(s.storedClicked(), 1);
    EXPECT_EQ(s.started, 1);

    // A dot every 300 ms: none, one, two, three, then none again.
    std::vector<std::pair<int64_t, std::string>> dots = {{1050, "Wird gewaehlt."},
                                                         {1350, "Wird gewaehlt.."},
                                                         {1650, "Wird gewaehlt..."},
                                                         {1950, "Wird gewaehlt"},
                                                         {2250, "Wird gewaehlt."}};
    for (auto& [ms, text] : dots) {
        s.at(ms);
        EXPECT_EQ(s.f.textsStartingWith("Wird gewaehlt"), std::vector<std::string>{text}) << ms;
    }
    s.at(kConnectedAt - 100);
    EXPECT_EQ(s.call->state(), State::Dialling);
    EXPECT_TRUE(s.f.textsStartingWith("00:").empty());

    // The 12 s recording plays from 1.2 s on, so it ends 10.8 s after the call connected.
    std::vector<std::pair<int64_t, std::string>> timer = {
        {kConnectedAt + 50, "00:01"},   {kConnectedAt + 1050, "00:02"},  {kConnectedAt + 8050, "00:09"},
        {kConnectedAt + 9050, "00:10"}, {kConnectedAt + 10050, "00:11"}, {kConnectedAt + 10750, "00:11"}};
    for (auto& [ms, text] : timer) {
        s.at(ms);
        EXPECT_EQ(s.call->state(), State::Connected) << ms;
        EXPECT_EQ(s.f.textsStartingWith("00:"), std::vector<std::string>{text}) << ms;
        EXPECT_TRUE(s.f.textsStartingWith("Wird").empty()) << ms;
    }
    s.at(kConnectedAt + 10850);
    EXPECT_EQ(s.call->state(), State::HangingUp);
    EXPECT_EQ(s.f.sounds.playingCount(), 1u);  // "auflegen"
    s.at(kConnectedAt + 10800 + 600);
    EXPECT_EQ(s.call->state(), State::Hidden);
    EXPECT_FALSE(s.call->visible());
    EXPECT_FALSE(s.f.text("Velna"));
    EXPECT_EQ(s.started, 1);
}

TEST(PhoneCall, playsTheGermanRecordingOnlyForGermanAndTheEnglishOneForAnyOtherLanguage) {
    // The German recording lasts 12 s, the English one 20 s: the moment of hanging up tells which played.
    std::vector<std::pair<std::string, int64_t>> cases = {{"de", 12000}, {"en", 20000}, {"fr", 20000}};
    for (auto& [language, length] : cases) {
        CallStage s(callStory(language));
        s.show();
        int64_t endsAt = kConnectedAt + length - PhoneCall::kRecordingStartMs;
        s.at(endsAt - 100);
        EXPECT_EQ(s.call->state(), State::Connected) << language;
        s.at(endsAt + 100);
        EXPECT_EQ(s.call->state(), State::HangingUp) << language;
    }
}

TEST(PhoneCall, hangingUpDuringDiallingStopsTheDotsAndStartsNoRecording) {
    CallStage s;
    s.show();
    s.at(1500);
    s.f.h.tap("phonecall_hangup");
    EXPECT_EQ(s.call->state(), State::HangingUp);
    EXPECT_EQ(s.clicked(), 1);  // dialling had begun
    auto line = s.f.textsStartingWith("Wird gewaehlt");
    s.at(1700);
    EXPECT_EQ(s.f.textsStartingWith("Wird gewaehlt"), line);  // the dots stand still while it fades out
    s.at(8000);
    EXPECT_EQ(s.call->state(), State::Hidden);
    EXPECT_EQ(s.f.sounds.playingCount(), 0u);  // no recording ever started; "auflegen" has ended
    EXPECT_TRUE(s.f.textsStartingWith("00:").empty());
}

TEST(PhoneCall, hangingUpDuringTheFadeInLeavesTheCallUnopened) {
    CallStage s;
    s.show();
    s.at(150);
    s.call->hide();
    s.at(8000);
    EXPECT_EQ(s.call->state(), State::Hidden);
    EXPECT_EQ(s.clicked(), 0);
    EXPECT_EQ(s.storedClicked(), 0);
    EXPECT_EQ(s.started, 0);
    EXPECT_FALSE(s.f.text("Velna"));
}

TEST(PhoneCall, showingAgainAfterACallDialsFromTheStart) {
    CallStage s;
    s.show();
    s.at(kConnectedAt + 2050);
    s.call->hide();
    s.at(kConnectedAt + 3000);
    ASSERT_EQ(s.call->state(), State::Hidden);
    s.show();
    s.at(kDialAt + 50);
    EXPECT_EQ(s.call->state(), State::Dialling);
    EXPECT_EQ(s.f.textsStartingWith("Wird gewaehlt"), std::vector<std::string>{"Wird gewaehlt"});
    EXPECT_TRUE(s.f.textsStartingWith("00:").empty());
    s.at(kConnectedAt + 50);
    EXPECT_EQ(s.f.textsStartingWith("00:"), std::vector<std::string>{"00:01"});
}

TEST(PhoneCall, withoutTheRecordingTheLineStaysUntilThePlayerHangsUp) {
    CallStage s(callStory(), {{"auflegen", 400}});
    s.show();
    s.at(30000);
    EXPECT_EQ(s.call->state(), State::Connected);
    EXPECT_TRUE(s.f.textsStartingWith("00:").empty());
    EXPECT_EQ(s.f.textsStartingWith("Wird gewaehlt").size(), 1u);
    s.f.h.tap("phonecall_hangup");
    EXPECT_EQ(s.call->state(), State::HangingUp);
}

TEST(PhoneCall, withoutACallRecordNothingIsShown) {
    CallStage s(callStory("de", false));
    s.show();
    s.at(6000);
    EXPECT_FALSE(s.call->visible());
    EXPECT_EQ(s.call->state(), State::Hidden);
    EXPECT_TRUE(s.f.h.renderer.texts().empty());
    EXPECT_EQ(s.started, 0);
}

TEST(PhoneCall, theOverlayTakesTheTouchesMeantForTheChatBelowIt) {
    CallStage s;
    int below = 0;
    auto button = std::make_unique<engine::ui::Button>();
    button->setSize(640, 1136);
    auto tap = button->triggered().connect([&] { ++below; });
    s.f.h.stage.addChildAt(std::move(button), 0);
    s.show();
    s.at(kDialAt + 50);
    s.f.h.tapAt(20, 20);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(s.call->state(), State::Dialling);
}

TEST(PhoneCall, theCallTimerHasNoMinutesField) {
    std::vector<std::pair<int, std::string>> cases = {
        {1, "00:01"}, {9, "00:09"}, {10, "00:10"}, {75, "00:75"}};
    for (auto& [n, text] : cases) EXPECT_EQ(PhoneCall::formatCallTime(n), text);
}

TEST(PhoneCall, aReplacedOverlayStopsItsRecordingAndItsTimers) {
    CallStage s;
    s.show();
    s.at(kConnectedAt + 1050);
    ASSERT_EQ(s.f.sounds.playingCount(), 1u);  // the recording
    s.f.h.stage.removeChild(s.call);            // the next tap on the header button replaces it
    EXPECT_EQ(s.f.sounds.playingCount(), 0u);
    s.at(kConnectedAt + 20000);
    EXPECT_EQ(s.f.sounds.playingCount(), 0u);
    EXPECT_TRUE(s.f.h.renderer.texts().empty());
}

TEST(PhoneCall, aCallHoldsWhileTheAppIsAwayAndGoesOnWhenThePlayerIsBack) {
    // Left while dialling or while talking: nothing of the call passes meanwhile.
    for (int64_t leaveAt : {kDialAt + 1000, kConnectedAt + 3050}) {
        SCOPED_TRACE(leaveAt);
        CallStage s;
        s.show();
        s.at(leaveAt);
        const State before = s.call->state();
        const auto timerBefore = s.f.textsStartingWith("00:");
        s.call->setActive(false);
        s.at(leaveAt + 60'000);
        EXPECT_EQ(s.call->state(), before) << "a minute away hangs nothing up";
        EXPECT_EQ(s.f.textsStartingWith("00:"), timerBefore) << "the timer holds";
        s.call->setActive(true);
        // Back: dialling goes on to connect, then the 10.8 s of the recording play in full.
        const int64_t connected = before == State::Dialling ? leaveAt + 60'000 + 4'000 + 300 : leaveAt + 60'000 - 3'050;
        s.at(connected + 1'050);
        EXPECT_EQ(s.call->state(), State::Connected);
        s.at(connected + 10'600);
        EXPECT_EQ(s.call->state(), State::Connected) << "the recording is not over yet";
        s.at(connected + 11'500);
        EXPECT_NE(s.call->state(), State::Connected) << "it ends after its full length";
    }
}
