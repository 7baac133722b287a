// The asset store loads pictures from web addresses through the HTTP client, and a failed download
// is skipped like a missing file.
#include <gtest/gtest.h>

#include <fstream>

#include "NetFixture.h"
#include "engine/assets/FakeTextureFactory.h"
#include "engine/assets/HttpFetcher.h"
#include "platform/image/ImageCodec.h"
#include "support/TestDatabase.h"

using namespace engine;

// Runs a download through the real chain: a loopback server, the HTTP client, the fetcher and the
// asset store, with only the texture factory faked. One address yields a picture made on the spot
// and the other an error, and the queue must still finish.
TEST(HttpFetcher, PicturesFromWebAddressesLoadAndFailuresAreSkipped) {
    velna::testing::TempDir dir;
    auto png = (dir.path() / "icon.png").string();
    // 8 by 4 pixels with four bytes each, 128 bytes in all.
    std::vector<uint8_t> px(8 * 4 * 4, 0xC0);
    ASSERT_TRUE(platform::image::writePng(png, 8, 4, px));
    std::ifstream in(png, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});

    velna::testing::ScriptedServer server;
    server.script("/promo/ad_icon.png", {200, bytes});
    server.script("/promo/broken.png", {500, "no"});

    core::ManualClock clock;
    core::RunLoop loop(clock);
    platform::http::HttpClient http(loop);
    FakeTextureFactory factory;
    sound::SoundSystem sounds(loop, false);
    std::vector<std::string> log;
    assets::AssetManager store(loop, factory, &sounds, std::make_unique<assets::HttpFetcher>(http),
                               [&](const std::string& line) { log.push_back(line); });
    store.enqueue({server.baseUrl() + "/promo/ad_icon.png", server.baseUrl() + "/promo/broken.png"});
    double last = 0;
    store.loadQueue([&](double p) { last = p; });
    // The downloads finish through the run loop, so it is drained until progress reaches 1. The
    // limit of 200 rounds keeps a stuck download from hanging the test.
    for (int i = 0; i < 200 && last < 1; ++i) loop.drain(100);
    ASSERT_EQ(last, 1);
    // The texture is found by its file name without folder and extension.
    auto tex = store.getTexture("ad_icon");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 8);
    EXPECT_EQ(tex->height(), 4);
    EXPECT_EQ(store.getTexture("broken"), nullptr);
    ASSERT_EQ(log.size(), 1u) << "one line for the failed download";
    EXPECT_NE(log[0].find("broken.png"), std::string::npos);
}
