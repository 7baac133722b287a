// Pictures of the stage through the driver's off-screen GL context, checked by regions at three stage
// sizes: the start screen, the chat, the menu, the shop and the call, each where it belongs and
// drawn with the contrast its texts need. VELNA_SHOT_DIR keeps the pictures for a look.
#include <cmath>
#include <fstream>

#include "DriverHarness.h"
#include "platform/image/ImageCodec.h"

using namespace velna;
using namespace velna::testing;
using nlohmann::json;

namespace {

struct Region {
    double r = 0, g = 0, b = 0;
    double lightShare = 0;  // share of pixels brighter than 160 in every channel
    double spread = 0;      // standard deviation of the brightness: text on a ground has contrast
    double brightness() const { return (r + g + b) / 3; }
};

Region measure(const platform::image::DecodedImage& img, double x0, double y0, double x1, double y1) {
    Region out;
    int xs = std::clamp(static_cast<int>(x0), 0, img.width), xe = std::clamp(static_cast<int>(x1), 0, img.width);
    int ys = std::clamp(static_cast<int>(y0), 0, img.height), ye = std::clamp(static_cast<int>(y1), 0, img.height);
    long n = 0, light = 0;
    double sum = 0, sumSq = 0;
    for (int y = ys; y < ye; ++y)
        for (int x = xs; x < xe; ++x) {
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            out.r += p[0], out.g += p[1], out.b += p[2];
            double v = (p[0] + p[1] + p[2]) / 3.0;
            sum += v, sumSq += v * v;
            if (p[0] > 160 && p[1] > 160 && p[2] > 160) ++light;
            ++n;
        }
    if (n) {
        out.r /= n, out.g /= n, out.b /= n, out.lightShare = static_cast<double>(light) / n;
        double mean = sum / n;
        out.spread = std::sqrt(std::max(0.0, sumSq / n - mean * mean));
    }
    return out;
}

Region measure(const platform::image::DecodedImage& img, const json& o) {
    float x = o["x"], y = o["y"], w = o["width"], h = o["height"];
    return measure(img, x, y, x + w, y + h);
}

struct Shots {
    Play& p;
    std::filesystem::path folder;
    bool skipped = false;
    std::string why;
    explicit Shots(Play& play) : p(play) {
        // VELNA_SHOT_DIR keeps the pictures for a look; otherwise they go with the test's folder.
        const char* keep = std::getenv("VELNA_SHOT_DIR");
        folder = keep ? std::filesystem::path(keep) : p.dir.path() / "shots";
        std::filesystem::create_directories(folder);
    }
    // Takes the picture; an empty image when no GL context could be made here.
    platform::image::DecodedImage take(const std::string& name) {
        auto file = folder / (name + "_" + std::to_string(p.options.width) + "x" + std::to_string(p.options.height) + ".png");
        auto error = p.cmd({{"cmd", "screenshot"}, {"file", file.string()}});
        if (!error.is_null()) {
            why = error["message"];
            if (why.find("no off-screen GL context") != std::string::npos) skipped = true;
            ADD_FAILURE_AT(__FILE__, __LINE__) << why;
            return {};
        }
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        auto img = platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(img.width, p.options.width);
        EXPECT_EQ(img.height, p.options.height);
        return img;
    }
};

}  // namespace

// A phone of the design's size, a tall phone and a tablet.
class DriverShot : public ::testing::TestWithParam<std::pair<int, int>> {};

INSTANTIATE_TEST_SUITE_P(Sizes, DriverShot,
                         ::testing::Values(std::pair{640, 1136}, std::pair{1080, 2340}, std::pair{768, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_P(DriverShot, TheChatMenuShopCallAndStartScreenAreDrawnWhereTheyBelong) {
    auto [width, height] = GetParam();
    Play p(PlayOptions{.gl = true, .width = width, .height = height});
    Shots shots(p);
    const double W = width, H = height;

    // The start screen: the button lit over a dark ground.
    ASSERT_TRUE(p.advanceUntil([&] { return contains(p.state()["controls"], "start_button"); }, 10'000, 250));
    p.advance(2000);
    auto start = shots.take("start");
    if (shots.skipped) GTEST_SKIP() << shots.why;
    ASSERT_GT(start.width, 0);
    auto button = p.shown("start_button");
    ASSERT_FALSE(button.is_null());
    EXPECT_GE(button["x"].get<double>(), 0);
    EXPECT_LE(button["x"].get<double>() + button["width"].get<double>(), W + 0.5);
    EXPECT_GT(measure(start, button).spread, 10) << "the button is drawn";
    auto startCorner = measure(start, 0, H * 0.9, W * 0.15, H);
    EXPECT_LT(startCorner.brightness(), 90) << "a dark ground";

    // The chat at the name input: the header on top, the bar at the bottom, messages with text.
    ASSERT_EQ(p.cmd({{"cmd", "tap"}, {"name", "start"}, {"wait_ms", 5000}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("input"));
    p.advance(2000);
    auto chat = shots.take("chat");
    ASSERT_GT(chat.width, 0);
    auto header = p.shown("header_bg");
    auto bar = p.shown("bottom_bg");
    ASSERT_FALSE(header.is_null());
    ASSERT_FALSE(bar.is_null());
    EXPECT_NEAR(header["y"].get<double>(), 0, 1) << "the header at the top";
    EXPECT_NEAR(header["width"].get<double>(), W, 1);
    EXPECT_NEAR(bar["y"].get<double>() + bar["height"].get<double>(), H, 1) << "the bar at the bottom";
    EXPECT_NEAR(bar["width"].get<double>(), W, 1);
    auto headerRegion = measure(chat, header);
    EXPECT_GT(headerRegion.lightShare, 0.005) << "the header's name is drawn in light letters";
    auto message = p.shown("message_15");
    ASSERT_FALSE(message.is_null());
    auto messageRegion = measure(chat, message);
    EXPECT_GT(messageRegion.spread, 15) << "the message's text stands out of its bubble";
    EXPECT_GT(messageRegion.lightShare, 0.01);
    float barTop = bar["y"];
    float headerBottom = header["y"].get<float>() + header["height"].get<float>();
    EXPECT_GE(message["y"].get<float>(), headerBottom - 14);
    EXPECT_LE(message["y"].get<float>() + message["height"].get<float>(), barTop + 14);

    // The menu: the panel inside the stage, drawn lighter than the dim beside it, which darkens the chat.
    ASSERT_EQ(p.tap("btn_menu"), nullptr);
    p.advance(1000);
    auto menu = shots.take("menu");
    ASSERT_GT(menu.width, 0);
    auto panel = p.shown("mainmenu_panel");
    ASSERT_FALSE(panel.is_null());
    double px = panel["x"], py = panel["y"], pw = panel["width"], ph = panel["height"];
    EXPECT_GE(px, -0.5);
    auto menuButton = p.shown("btn_menu");
    ASSERT_FALSE(menuButton.is_null());
    EXPECT_GE(py, menuButton["y"].get<double>() + menuButton["height"].get<double>() / 2)
        << "the panel hangs under the menu button";
    EXPECT_GE(px + pw, menuButton["x"].get<double>() + menuButton["width"].get<double>() / 2)
        << "the panel reaches under the menu button";
    EXPECT_LE(px + pw, W + 0.5);
    EXPECT_LE(py + ph, H + 0.5);
    auto panelRegion = measure(menu, panel);
    auto dimmedBefore = measure(chat, 0, py, std::max(1.0, px - 10), py + ph);
    auto dimmedNow = measure(menu, 0, py, std::max(1.0, px - 10), py + ph);
    EXPECT_LT(dimmedNow.brightness(), dimmedBefore.brightness() + 0.5) << "the dim does not lighten the chat";
    EXPECT_LT(dimmedNow.brightness(), dimmedBefore.brightness() * 0.9 + 1) << "the dim darkens the chat";
    EXPECT_GT(panelRegion.spread, 10) << "the panel's rows and labels are drawn";
    auto label = p.shown("mainmenu_sound_label");
    ASSERT_FALSE(label.is_null());
    EXPECT_GT(measure(menu, label).spread, 15) << "the label has contrast";
    ASSERT_EQ(p.tap("mainmenu_close"), nullptr);
    p.advance(1000);

    // The shop, from the header's balance during the first wait: its panel inside the stage and its
    // balance line drawn.
    ASSERT_EQ(p.cmd({{"cmd", "type"}, {"text", "Kim"}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("decision"));
    ASSERT_EQ(p.cmd({{"cmd", "choose"}, {"index", 0}}), nullptr);
    ASSERT_TRUE(p.advanceUntilBar("busy"));
    p.advance(2000);
    if (!p.state()["popup"].is_null()) p.cmd({{"cmd", "popup"}, {"answer", false}});
    ASSERT_EQ(p.tap("currency_button"), nullptr);
    p.advance(1000);
    auto shop = shots.take("shop");
    ASSERT_GT(shop.width, 0);
    auto shopPanel = p.shown("shop_bg");
    ASSERT_FALSE(shopPanel.is_null());
    // The panel is centred inside the stage, and its balance line starts inside the panel.
    EXPECT_GE(shopPanel["x"].get<double>(), -0.5);
    EXPECT_LE(shopPanel["x"].get<double>() + shopPanel["width"].get<double>(), W + 0.5) << "the shop's panel fits the stage";
    EXPECT_LE(shopPanel["y"].get<double>() + shopPanel["height"].get<double>(), H + 0.5);
    auto balance = p.shown("shop_balance");
    ASSERT_FALSE(balance.is_null());
    auto balanceLine = p.shown("shop_balance_line");
    ASSERT_FALSE(balanceLine.is_null());
    EXPECT_GE(balanceLine["x"].get<double>(), shopPanel["x"].get<double>() + 1)
        << "the balance line starts inside the panel";
    EXPECT_GT(measure(shop, balance).spread, 15) << "the balance is readable";
    EXPECT_GT(measure(shop, p.shown("shop_desc")).spread, 15) << "the description is readable";
    ASSERT_EQ(p.tap("shop_close"), nullptr);
    p.advance(1500);

    // The call, from the header once node 33 has passed: a dark backdrop, the panel and the timer.
    toCall(p);
    ASSERT_EQ(p.tap("phonecall_btn"), nullptr);
    p.advance(6'000);
    auto call = shots.take("call");
    ASSERT_GT(call.width, 0);
    auto callPanel = p.shown("phonecall_panel");
    ASSERT_FALSE(callPanel.is_null());
    EXPECT_GE(callPanel["x"].get<double>(), -0.5);
    EXPECT_LE(callPanel["x"].get<double>() + callPanel["width"].get<double>(), W + 0.5);
    auto timer = p.shown("phonecall_timer");
    ASSERT_FALSE(timer.is_null());
    EXPECT_GT(measure(call, timer).lightShare, 0.01) << "the timer is drawn in white";
    auto hangUp = p.shown("phonecall_hangup");
    ASSERT_FALSE(hangUp.is_null());
    auto red = measure(call, hangUp);
    EXPECT_GT(red.r, red.g + 30) << "the hang-up button is red";
    EXPECT_LE(hangUp["y"].get<double>() + hangUp["height"].get<double>(), H + 0.5) << "the hang-up button is on the stage";
}
