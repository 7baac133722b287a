// The game's screen in windows of many shapes, through the drawn driver: a portrait window is filled,
// a wide one shows a centred portrait column; every control the player needs lies inside it, the lint
// finds nothing, and a tap at a control's centre reaches it. A new window size lays the game out
// again without losing the chat, its open choice or an open popup.
#include <fstream>

#include "DriverHarness.h"
#include "platform/image/ImageCodec.h"
#include "velna/view/WindowViews.h"

using namespace velna;
using namespace velna::testing;
using nlohmann::json;

namespace {

struct WindowCase {
    int width, height;
    // The screen column expected in it.
    int columnX, columnWidth;
};

struct Box {
    float x = 0, y = 0, width = 0, height = 0;
};

Box boxOf(const json& o) {
    return {o["x"].get<float>(), o["y"].get<float>(), o["width"].get<float>(), o["height"].get<float>()};
}

// The screen column: the root's box (clipped to the column on a wide window).
Box column(Play& p) {
    auto root = p.inspect("root");
    return root.size() == 1 ? boxOf(root[0]) : Box{};
}

// Whether the control is shown whole inside the column, and the column inside the window.
::testing::AssertionResult insideColumn(Play& p, const std::string& name, int windowWidth, int windowHeight) {
    auto o = p.shown(name);
    if (o.is_null()) return ::testing::AssertionFailure() << name << " is not shown";
    Box b = boxOf(o), c = column(p);
    const float slack = 0.5f;
    if (b.width <= 0 || b.height <= 0 || b.x < c.x - slack || b.y < c.y - slack ||
        b.x + b.width > c.x + c.width + slack || b.y + b.height > c.y + c.height + slack || c.x < -slack ||
        c.x + c.width > windowWidth + slack || c.y < -slack || c.y + c.height > windowHeight + slack)
        return ::testing::AssertionFailure() << name << " " << o.dump() << " is not inside the column " << c.x
                                             << "," << c.y << " " << c.width << "x" << c.height;
    if (o["tappable"] != true) return ::testing::AssertionFailure() << name << " takes no taps: " << o.dump();
    return ::testing::AssertionSuccess();
}

// What the lint finds once the screen has settled.
json lintFindings(Play& p) {
    p.advance(1500);
    p.cmd({{"cmd", "lint"}});
    auto lints = p.eventsOf("lint");
    return lints.empty() ? json() : lints.back()["findings"];
}

// A tap at the control's centre given as a point of the window (the stage is the window).
json tapCentre(Play& p, const std::string& name) {
    auto o = p.shown(name);
    if (o.is_null()) return name + " is not shown";
    Box b = boxOf(o);
    return p.cmd({{"cmd", "tap"}, {"x", b.x + b.width / 2}, {"y", b.y + b.height / 2}});
}

// Plays to the first choice with the name typed; the choices open.
void toFirstChoice(Play& p) {
    p.toNameInput();
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    ASSERT_TRUE(p.advanceUntil([&] { return !p.shown("decision_2").is_null(); }, 10'000, 500));
}

class WindowShape : public ::testing::TestWithParam<WindowCase> {};

}  // namespace

TEST_P(WindowShape, TheScreenColumnHoldsEveryControlWhereATapReachesIt) {
    const auto& w = GetParam();
    Play p(PlayOptions{.width = w.width, .height = w.height, .seed = 7});
    Box c = column(p);
    EXPECT_FLOAT_EQ(c.x, static_cast<float>(w.columnX));
    EXPECT_FLOAT_EQ(c.width, static_cast<float>(w.columnWidth));
    EXPECT_FLOAT_EQ(c.y, 0.f);
    EXPECT_FLOAT_EQ(c.height, static_cast<float>(w.height));
    EXPECT_NEAR(c.x + c.width / 2, w.width / 2.0, 0.5) << "centred";
    EXPECT_EQ(p.config.stageWidth, w.columnWidth) << "the views lay themselves out for the column";

    p.toNameInput();
    EXPECT_TRUE(insideColumn(p, "input_text", w.width, w.height));
    EXPECT_TRUE(insideColumn(p, "btn_send", w.width, w.height));
    EXPECT_EQ(lintFindings(p), json::array());
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    ASSERT_TRUE(p.advanceUntil([&] { return !p.shown("decision_2").is_null(); }, 10'000, 500));
    EXPECT_TRUE(insideColumn(p, "decision_1", w.width, w.height));
    EXPECT_TRUE(insideColumn(p, "decision_2", w.width, w.height));
    EXPECT_EQ(lintFindings(p), json::array());

    // Beside the column (where there is one) nothing takes the tap; at the answer's centre it is
    // chosen.
    auto choices = p.state()["choices"];
    if (w.columnX > 0) {
        auto answer = boxOf(p.shown("decision_1"));
        for (float x : {w.columnX / 2.f, w.width - w.columnX / 2.f})
            ASSERT_EQ(p.cmd({{"cmd", "tap"}, {"x", x}, {"y", answer.y + answer.height / 2}}), nullptr);
        p.advance(500);
        EXPECT_EQ(p.state()["choices"], choices) << "a tap beside the column chose nothing";
    }
    size_t from = p.events.size();
    ASSERT_EQ(tapCentre(p, "decision_1"), nullptr);
    p.advance(1000);
    auto user = p.entries("ChatMessageUser", from);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0]["node_id"], choices[0]);

    // The wait that follows: its skip button and the question about notifications.
    ASSERT_TRUE(p.advanceUntilBar("busy"));
    p.advance(2000);
    if (!p.state()["popup"].is_null()) {
        EXPECT_EQ(lintFindings(p), json::array());
        p.cmd({{"cmd", "popup"}, {"answer", false}});
    }
    ASSERT_TRUE(p.advanceUntil([&] { return contains(p.state()["controls"], "btn_skip"); }, 10'000, 500));
    EXPECT_TRUE(insideColumn(p, "btn_skip", w.width, w.height));
    EXPECT_EQ(lintFindings(p), json::array());
}

// The design's phone, a wide and a full-HD landscape window, a narrow phone-like one and a tablet.
INSTANTIATE_TEST_SUITE_P(Windows, WindowShape,
                         ::testing::Values(WindowCase{640, 1136, 0, 640}, WindowCase{900, 700, 253, 394},
                                           WindowCase{1920, 1080, 656, 608}, WindowCase{400, 700, 0, 400},
                                           WindowCase{768, 1024, 0, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(WindowResize, ANewSizeLaysTheChatOutAgainWithItsChoice) {
    Play p(PlayOptions{.width = 640, .height = 1136, .seed = 7});
    toFirstChoice(p);
    auto before = p.state();
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& o : p.inspect("bubble_text"))
            if (o["shown"] == true) out.push_back(o.value("text", ""));
        return out;
    };
    auto shownTexts = texts();
    ASSERT_FALSE(shownTexts.empty());

    // A landscape window: the column narrows, and the views follow once the size has held.
    size_t from = p.events.size();
    ASSERT_EQ(p.cmd({{"cmd", "resize"}, {"width", 900}, {"height", 700}}), nullptr);
    EXPECT_FLOAT_EQ(column(p).width, 394.f) << "the column follows at once";
    p.advance(WindowViews::kRelayoutDelayMs + 3000);
    EXPECT_EQ(p.eventsOf("run_started", from).size(), 1u) << "the views were made again";
    EXPECT_EQ(p.config.stageWidth, 394);
    ASSERT_TRUE(p.advanceUntil([&] { return !p.shown("decision_2").is_null(); }, 10'000, 500));
    auto after = p.state();
    EXPECT_EQ(after["choices"], before["choices"]);
    EXPECT_EQ(after["bar"], "decision");
    EXPECT_TRUE(insideColumn(p, "decision_1", 900, 700));
    EXPECT_TRUE(insideColumn(p, "decision_2", 900, 700));
    EXPECT_EQ(texts(), shownTexts) << "the chat shows the same messages";
    EXPECT_EQ(lintFindings(p), json::array());

    // Wider at the same height: the column keeps its size and is only centred again, at once.
    from = p.events.size();
    ASSERT_EQ(p.cmd({{"cmd", "resize"}, {"width", 1300}, {"height", 700}}), nullptr);
    p.advance(WindowViews::kRelayoutDelayMs + 1000);
    EXPECT_TRUE(p.eventsOf("run_started", from).empty()) << "nothing to lay out again";
    EXPECT_FLOAT_EQ(column(p).x, 453.f);
    EXPECT_TRUE(insideColumn(p, "decision_1", 1300, 700));
    size_t chosen = p.events.size();
    ASSERT_EQ(tapCentre(p, "decision_2"), nullptr);
    p.advance(1000);
    auto user = p.entries("ChatMessageUser", chosen);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0]["node_id"], before["choices"][1]);
}

TEST(WindowResize, TextTypedAndNotSentYetIsKeptAcrossANewSize) {
    Play p(PlayOptions{.width = 640, .height = 1136, .seed = 7});
    p.toNameInput();
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "jo"}, {"send", false}}), nullptr);
    size_t from = p.events.size();
    ASSERT_EQ(p.cmd({{"cmd", "resize"}, {"width", 900}, {"height", 700}}), nullptr);
    p.advance(WindowViews::kRelayoutDelayMs + 3000);
    ASSERT_EQ(p.eventsOf("run_started", from).size(), 1u);
    ASSERT_TRUE(p.advanceUntilBar("input", 10'000, 500));
    EXPECT_EQ(p.text("input_text"), "jo");
    EXPECT_TRUE(insideColumn(p, "input_text", 900, 700));
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "e"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    EXPECT_TRUE(p.sawText("Joe", from)) << "the name typed before and after the new size";
}

TEST(WindowResize, AnOpenPopupStaysOpenAcrossANewSize) {
    Play p(PlayOptions{.width = 640, .height = 1136, .seed = 7});
    toFirstChoice(p);
    p.cmd({{"cmd", "choose"}, {"index", 0}});
    ASSERT_TRUE(p.advanceUntilBar("busy"));
    ASSERT_TRUE(p.advanceUntil([&] { return !p.state()["popup"].is_null(); }, 5000, 500));
    auto popup = p.state()["popup"];
    size_t from = p.events.size();
    ASSERT_EQ(p.cmd({{"cmd", "resize"}, {"width", 1920}, {"height", 1080}}), nullptr);
    p.advance(WindowViews::kRelayoutDelayMs + 3000);
    EXPECT_EQ(p.eventsOf("run_started", from).size(), 1u) << "the views were made again";
    EXPECT_EQ(p.state()["popup"], popup);
    EXPECT_TRUE(insideColumn(p, "popup_box", 1920, 1080));
    EXPECT_TRUE(
        insideColumn(p, p.shown("popup_confirm").is_null() ? "popup_close" : "popup_confirm", 1920, 1080));
    EXPECT_EQ(lintFindings(p), json::array());
    EXPECT_EQ(p.cmd({{"cmd", "popup"}, {"answer", false}}), nullptr);
}

TEST(WindowResize, BadSizesAreRefused) {
    Play p(PlayOptions{.width = 640, .height = 1136});
    for (json bad :
         {json{{"cmd", "resize"}, {"width", 50}, {"height", 700}}, json{{"cmd", "resize"}, {"width", 900}},
          json{{"cmd", "resize"}, {"width", "900"}, {"height", 700}},
          json{{"cmd", "type"}, {"text", "jo"}, {"send", "no"}}})
        EXPECT_NE(p.cmd(bad), nullptr) << bad.dump();
    EXPECT_FLOAT_EQ(column(p).width, 640.f);
}

TEST(ChatReturn, BackInTheAppTheChatShowsItsNewestMessageAgain) {
    // A small screen, so that a few messages fill it.
    Play p(PlayOptions{.width = 900, .height = 700, .seed = 7});
    auto newest = [&] {
        auto velna = p.entries("ChatMessageVelna");
        return velna.empty() ? std::string()
                             : "message_" + std::to_string(velna.back()["node_id"].get<int>());
    };
    auto scroller = [&] { return boxOf(p.inspect("chatlist_scroller")[0]); };
    // Whether the newest message is shown whole inside the list's viewport.
    auto newestInView = [&] {
        auto o = p.shown(newest());
        if (o.is_null()) return false;
        Box b = boxOf(o), s = scroller();
        return b.y >= s.y - 0.5f && b.y + b.height <= s.y + s.height + 0.5f;
    };
    ASSERT_TRUE(playUntil(p, [&] {
        auto bar = p.state()["bar"];
        return p.entries("ChatMessageVelna").size() >= 8 && (bar == "decision" || bar == "input");
    }));
    p.advance(2000);
    ASSERT_TRUE(newestInView());

    // The player scrolls back to read, leaves the app and comes back.
    Box s = scroller();
    float x = s.x + s.width / 2;
    for (int i = 0; i < 3 && newestInView(); ++i) {
        p.cmd({{"cmd", "drag"}, {"x", x}, {"y0", s.y + 40}, {"y1", s.y + s.height - 40}});
        p.advance(2000);
    }
    ASSERT_FALSE(newestInView()) << "the list did not scroll back";
    ASSERT_EQ(p.cmd({{"cmd", "background"}}), nullptr);
    p.advance(30'000);
    ASSERT_EQ(p.cmd({{"cmd", "foreground"}}), nullptr);
    p.advance(1000);
    EXPECT_TRUE(newestInView()) << p.inspect(newest()).dump() << " in "
                                << p.inspect("chatlist_scroller").dump();
}

TEST(WindowResize, APictureAfterANewSizeShowsTheNewLayout) {
    Play p(PlayOptions{.gl = true, .width = 1200, .height = 1136, .seed = 7});
    if (!p.driver->drawn()->glError().empty()) GTEST_SKIP() << p.driver->drawn()->glError();
    p.toNameInput();
    // Smaller than the GL surface: drawn whole, the column in the middle, black beside it.
    ASSERT_EQ(p.cmd({{"cmd", "resize"}, {"width", 900}, {"height", 700}}), nullptr);
    p.advance(WindowViews::kRelayoutDelayMs + 3000);
    auto file = p.dir.path() / "resized.png";
    ASSERT_EQ(p.cmd({{"cmd", "screenshot"}, {"file", file.string()}}), nullptr);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto img = platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(img.width, 900);
    ASSERT_EQ(img.height, 700);
    long litBeside = 0, litInside = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* px = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            bool lit = px[0] || px[1] || px[2];
            (x >= 253 && x < 647 ? litInside : litBeside) += lit;
        }
    EXPECT_EQ(litBeside, 0);
    EXPECT_GT(litInside, 394L * 700 * 9 / 10) << "the column is drawn to its edges";
    // Larger than the surface the driver started with: refused with the reason.
    ASSERT_EQ(p.cmd({{"cmd", "resize"}, {"width", 1300}, {"height", 1136}}), nullptr);
    auto error = p.cmd({{"cmd", "screenshot"}, {"file", file.string()}});
    ASSERT_FALSE(error.is_null());
    EXPECT_NE(error["message"].get<std::string>().find("--window"), std::string::npos) << error.dump();
}
