// The chat view's background changes: a change while a cross-fade still runs is not lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velna/model/SettingsModel.h"
#include "velna/view/Chat.h"
#include "velna/view/bottom/ViewTestFixture.h"
#include "velna/view/components/chat/Backgrounds/AlternativeBg.h"
#include "velna/view/components/chat/Backgrounds/DefaultBg.h"

using namespace velna;
using namespace velna::testing;

namespace {

struct ChatFixture : ViewTestFixture {
    ChatFixture() : ViewTestFixture(story()) {
        run.app.config.appDir = std::string(VELNA_TEST_APP_DIR);
        run.app.config.storageDir = run.app.dir.path() / "storage";
        chat = h.stage.addNew<Chat>(ctx(), views, 100.f, ChatHooks{});
    }
    static StoryBuilder story() {
        StoryBuilder s;
        s.setting("batterysave", 1).setting("bg_brightness", 0.3);
        return s;
    }

    // The chat's backgrounds from the top down: "default" or the alternative's picture name.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (size_t i = chat->numChildren(); i-- > 0;) {
            auto* child = chat->childAt(i);
            if (dynamic_cast<DefaultBg*>(child))
                names.push_back("default");
            else if (auto* alt = dynamic_cast<AlternativeBg*>(child))
                names.push_back(alt->current_bg());
        }
        return names;
    }
    // Each background comes in at index 1, below those already there.
    ChatBackground* newest() const { return dynamic_cast<ChatBackground*>(chat->childAt(1)); }

    Chat* chat = nullptr;
};

}  // namespace

TEST(ChatCrossFade, ChangesDuringAFadeEndOnTheLastWantedBackground) {
    struct Case {
        const char* what;
        std::string first;                 // shown at once
        std::vector<std::string> changes;  // 0.3 s apart, the first starting a cross-fade
        size_t during;                     // backgrounds while the last fade runs
        int64_t inAfter = 1200;            // ms from the last change until the newest is in
    };
    const std::vector<Case> cases = {
        {"two changes", "default", {"stadt", "background"}, 3},
        {"back to the shown one", "default", {"stadt", "default"}, 3},
        {"back from an alternative", "stadt", {"default", "stadt"}, 3},
        {"three changes", "stadt", {"background", "default", "background"}, 4},
        {"the one fading in again", "default", {"stadt", "stadt"}, 2, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChatFixture f;
        f.chat->setCurrentBg(c.first, true);
        ASSERT_EQ(f.shown(), std::vector<std::string>{c.first});
        for (size_t i = 0; i < c.changes.size(); ++i) {
            if (i > 0) f.h.advance(300);
            f.chat->setCurrentBg(c.changes[i], true);
        }
        EXPECT_EQ(f.shown().size(), c.during);
        EXPECT_EQ(f.shown().front(), c.first) << "the shown one fades out on top of the newer ones";
        EXPECT_EQ(f.ctx().settingsModel->getSetting("bg_brightness"), 0);

        // An overtaken fade-in ends without making its background current.
        f.h.advance(c.inAfter - 100);
        EXPECT_EQ(f.shown().size(), c.during);
        EXPECT_LT(f.newest()->alpha(), 1.f);

        f.h.advance(200);
        const std::string last = c.changes.back();
        ASSERT_EQ(f.shown(), std::vector<std::string>{last});
        EXPECT_FLOAT_EQ(f.newest()->alpha(), 1);

        // The newest is current under its name: asking for it again changes nothing, another name fades.
        f.chat->setCurrentBg(last == "default" ? "" : last, true);
        EXPECT_EQ(f.shown().size(), 1u);
        f.chat->setCurrentBg(last == "default" ? "stadt" : "default", true);
        EXPECT_EQ(f.shown().size(), 2u);
        f.h.advance(1300);
        EXPECT_EQ(f.shown().size(), 1u);
    }
}
