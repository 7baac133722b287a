// The asset store's promises: names, kinds, order of replacement, progress, skipped files, the limit of
// three files at a time, atlases and fonts paired with their pictures, and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>

#include "engine/assets/AssetManager.h"
#include "engine/assets/FakeTextureFactory.h"
#include "engine/sound/SoundFixtures.h"
#include "platform/image/ImageCodec.h"

using namespace engine;
using engine::assets::AssetManager;
namespace fs = std::filesystem;

namespace {

class AssetStore : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("velna_assets_" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& rel) const { return (dir / rel).string(); }

    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    void write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        write(rel, std::string(bytes.begin(), bytes.end()));
    }
    void png(const std::string& rel, int w, int h) {
        fs::create_directories((dir / rel).parent_path());
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0x80);
        ASSERT_TRUE(platform::image::writePng(path(rel), w, h, px));
    }
    std::string bytesOf(const std::string& rel) {
        std::ifstream in(dir / rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Loads the queue to its end and returns every progress value reported.
    std::vector<double> load() {
        std::vector<double> progress;
        store.loadQueue([&](double p) { progress.push_back(p); });
        loop.drain();
        return progress;
    }

    fs::path dir;
    core::ManualClock clock;
    core::RunLoop loop{clock};
    FakeTextureFactory factory;
    sound::SoundSystem sounds{loop, false};
    std::vector<std::string> log;
    AssetManager store{loop, factory, &sounds, nullptr, [this](const std::string& l) { log.push_back(l); }};
};

// Holds every request until the test answers it, to watch how many run at once.
class HeldFetcher : public assets::Fetcher {
public:
    struct Request {
        std::string url;
        Done done;
    };
    void fetch(const std::string& url, Done done) override {
        pending.push_back({url, std::move(done)});
        maxPending = std::max(maxPending, pending.size());
    }
    std::vector<Request> pending;
    size_t maxPending = 0;
};

}  // namespace

TEST(AssetName, isTheFileNameWithoutFolderAndExtension) {
    std::vector<std::pair<std::string, std::string>> cases = {
        {"assets/sounds/click.mp3", "click"},
        {"/abs/path/trans2.png", "trans2"},
        {"assets/animations/preloading/loader%20blase.png", "loader blase"},
        {"https://example.org/ads/card%20one.jpg?v=3#x", "card one"},
        {"noext", "noext"},
        {"archive.tar.gz", "archive.tar"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(AssetManager::assetName(in), out) << in;
}

TEST_F(AssetStore, emptyQueueMissingFilesAndEmptyFoldersReportOneAtOnce) {
    // The missing ones come twice, as a second load lists them again.
    std::vector<std::vector<std::string>> cases = {
        {}, {path("nothing.png"), path("no/folder/")}, {path("empty")}, {path("nothing.png"), path("no/folder/")}};
    fs::create_directories(dir / "empty");
    for (auto& items : cases) {
        store.enqueue(items);
        std::vector<double> progress;
        store.loadQueue([&](double p) { progress.push_back(p); });
        EXPECT_EQ(progress, std::vector<double>{1.0});  // synchronously, before any loop turn
    }
    // Each missing file is said once, by its path; an empty folder is no fault.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("missing " + path("nothing.png")), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("missing " + path("no/folder/")), std::string::npos) << log[1];
}

TEST_F(AssetStore, progressRisesThroughFilesAndBuildsAndEndsWithOneExactlyOnce) {
    for (int i = 0; i < 6; ++i) png("pics/p" + std::to_string(i) + ".png", 4, 4);
    png("ui/main.png", 32, 32);
    write("ui/main.xml", R"(<TextureAtlas imagePath="main.png"><SubTexture name="x" x="0" y="0" width="8" height="8"/></TextureAtlas>)");
    png("ui/other.png", 16, 16);
    write("ui/other.xml", R"(<TextureAtlas imagePath="other.png"><SubTexture name="y" x="0" y="0" width="8" height="8"/></TextureAtlas>)");
    store.enqueue({path("pics"), path("ui")});
    auto progress = load();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0), 1);
    EXPECT_EQ(progress.back(), 1.0);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LT(progress[i - 1], progress[i]);
    // Ten files take the range up to 0.9, the two atlases the rest.
    EXPECT_NEAR(progress[9], 0.9, 1e-12);
    EXPECT_NEAR(progress[10], 0.95, 1e-12);
    EXPECT_TRUE(store.getTextureAtlas("main"));
    EXPECT_TRUE(store.getTextureAtlas("other"));
}

TEST_F(AssetStore, brokenFilesAreSkippedWithOneLineNamingEachAndTheRestLoads) {
    png("good.png", 8, 8);
    std::string goodPng = bytesOf("good.png");
    write("trunc.png", goodPng.substr(0, goodPng.size() / 2));
    write("garbage.jpg", std::string(300, 'j'));
    write("empty.gif", std::string());
    write("noise.mp3", std::string(3000, 'm'));
    auto wav = soundtest::makeWav(200);
    write("cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30));
    write("broken.json", R"({"a": [1, 2)");
    write("cut_atlas.xml", R"(<TextureAtlas imagePath="good.png"><SubTexture name="q" x="0" y="0" wid)");
    write("cut_font.fnt", R"(<font><info face="Lato"/><page id="0" file="good.png"/><chars count="1">)");
    write("orphan.xml", R"(<TextureAtlas imagePath="absent.png"><SubTexture name="z" x="0" y="0" width="1" height="1"/></TextureAtlas>)");
    write("fine.json", R"({"ok": true})");
    store.enqueue(path(""));
    auto progress = load();
    EXPECT_EQ(progress.back(), 1.0);
    std::vector<std::string> broken = {"trunc.png",  "garbage.jpg",   "empty.gif",    "noise.mp3", "cut.wav",
                                       "broken.json", "cut_atlas.xml", "cut_font.fnt", "orphan.xml"};
    EXPECT_EQ(log.size(), broken.size());
    for (auto& name : broken) {
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& l) { return l.find(name) != std::string::npos; }),
                  1)
            << name;
    }
    EXPECT_TRUE(store.getTexture("good"));
    EXPECT_TRUE(store.getObject("fine"));
    EXPECT_FALSE(store.getTexture("trunc"));
    EXPECT_FALSE(store.getSound("noise"));
    EXPECT_FALSE(store.getObject("broken"));
    EXPECT_FALSE(store.getTextureAtlas("good"));
}

TEST_F(AssetStore, plainTextureWinsOverAtlasSubTextureAndNamesCoverBoth) {
    png("atlas/main.png", 64, 64);
    write("atlas/main.xml", R"(<TextureAtlas imagePath="main.png">
        <SubTexture name="btn_send" x="0" y="0" width="30" height="20"/>
        <SubTexture name="btn_send_off" x="30" y="0" width="30" height="20"/>
        <SubTexture name="bubble" x="0" y="20" width="10" height="10"/>
      </TextureAtlas>)");
    png("plain/btn_send.png", 5, 5);
    png("plain/btn_skip.png", 6, 6);
    store.enqueue({path("atlas"), path("plain")});
    load();
    auto send = store.getTexture("btn_send");
    ASSERT_TRUE(send);
    EXPECT_FLOAT_EQ(send->width(), 5);  // the plain picture, not the 30 × 20 region
    auto off = store.getTexture("btn_send_off");
    ASSERT_TRUE(off);
    EXPECT_FLOAT_EQ(off->width(), 30);
    EXPECT_EQ(off->source(), store.getTextureAtlas("main")->texture()->source());
    EXPECT_FALSE(store.getTexture("main"));  // the atlas picture is no plain texture any more
    EXPECT_EQ(store.getTextureNames("btn_"), (std::vector<std::string>{"btn_send", "btn_send_off", "btn_skip"}));
    EXPECT_EQ(store.getTextureNames("bu"), std::vector<std::string>{"bubble"});
    EXPECT_TRUE(store.getTextureNames("zzz").empty());

    store.removeTexture("btn_send");
    EXPECT_FLOAT_EQ(store.getTexture("btn_send")->width(), 30);  // now the sub-texture shows through
    store.removeTextureAtlas("main");
    EXPECT_FALSE(store.getTexture("btn_send"));
    EXPECT_FALSE(store.getTextureAtlas("main"));
    EXPECT_EQ(store.getTextureNames(""), std::vector<std::string>{"btn_skip"});
}

TEST_F(AssetStore, laterAssetOfTheSameNameAndKindReplacesTheEarlier) {
    png("a/pic.png", 4, 4);
    png("b/pic.png", 9, 9);
    write("a/data.json", R"({"v": 1})");
    write("b/data.json", R"({"v": 2})");
    store.enqueue({path("a"), path("b")});
    load();
    EXPECT_FLOAT_EQ(store.getTexture("pic")->width(), 9);  // same batch: the one enqueued later
    EXPECT_EQ((*store.getObject("data"))["v"], 2);
    auto earlier = store.getTexture("pic");
    store.enqueue(path("a/pic.png"));
    load();
    EXPECT_FLOAT_EQ(store.getTexture("pic")->width(), 4);  // a later load replaces it again
    EXPECT_FLOAT_EQ(earlier->width(), 9);                  // holders of the old one keep it
    // A picture and a JSON object of the same name are different kinds and both stay.
    write("c/pic.json", "[1]");
    store.enqueue(path("c"));
    load();
    EXPECT_TRUE(store.getTexture("pic"));
    EXPECT_TRUE(store.getObject("pic"));
}

// A file that a load lists twice (a folder and a folder inside it) is read and uploaded once, and
// what it registers by name ends as if both had loaded: the later listing still wins over a file of
// the same name listed between them.
TEST_F(AssetStore, aFileListedTwiceInOneLoadIsReadOnceAndEndsAsTheLaterListing) {
    png("a/sub/pic.png", 5, 5);
    png("a/z.png", 3, 3);
    png("b/pic.png", 9, 9);
    store.enqueue({path("a"), path("b"), path("a/sub")});
    auto progress = load();
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0), 1);
    EXPECT_EQ(factory.uploads, 3) << "a/sub/pic.png once";
    ASSERT_TRUE(store.getTexture("pic"));
    EXPECT_FLOAT_EQ(store.getTexture("pic")->width(), 5) << "listed last, through a/sub";
    EXPECT_TRUE(store.getTexture("z"));
}

TEST_F(AssetStore, hiddenFilesAndFoldersAreSkipped) {
    png("f/visible.png", 2, 2);
    png("f/.hidden.png", 2, 2);
    png("f/.git/inside.png", 2, 2);
    png("f/sub/deep.png", 2, 2);
    store.enqueue(path("f"));
    EXPECT_EQ(store.queueLength(), 2u);
    load();
    EXPECT_EQ(store.getTextureNames(), (std::vector<std::string>{"deep", "visible"}));
    EXPECT_EQ(factory.uploads, 2);
}

TEST_F(AssetStore, atMostThreeFilesAtATimeAndAddressesAreNamedLikeFiles) {
    auto fetcher = std::make_unique<HeldFetcher>();
    HeldFetcher* held = fetcher.get();
    store.setFetcher(std::move(fetcher));
    png("src.png", 3, 3);
    std::string pngBytes = bytesOf("src.png");
    for (int i = 0; i < 7; ++i) store.enqueue("https://cdn.example/ads/card%20" + std::to_string(i) + ".png?x=1");
    std::vector<double> progress;
    store.loadQueue([&](double p) { progress.push_back(p); });
    EXPECT_EQ(held->pending.size(), 3u);
    int answered = 0;
    while (!held->pending.empty()) {
        auto req = std::move(held->pending.front());
        held->pending.erase(held->pending.begin());
        if (answered++ == 4) req.done(std::nullopt, "HTTP 404");
        else req.done(std::vector<uint8_t>(pngBytes.begin(), pngBytes.end()), "");
        loop.drain();
        EXPECT_LE(held->pending.size(), 3u);
    }
    EXPECT_EQ(held->maxPending, 3u);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_EQ(store.getTextureNames("card "), (std::vector<std::string>{"card 0", "card 1", "card 2", "card 3",
                                                                       "card 5", "card 6"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("card%204"), std::string::npos);
    EXPECT_NE(log[0].find("HTTP 404"), std::string::npos);
}

TEST_F(AssetStore, theDefaultFetcherFailsAddressesWithALine) {
    store.enqueue("http://example.org/a.png");
    auto progress = load();
    EXPECT_EQ(progress, (std::vector<double>{0.9, 1.0}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("http://example.org/a.png"), std::string::npos);

    // Failures that come back at once do not pile up on the stack.
    log.clear();
    for (int i = 0; i < 20000; ++i) store.enqueue("https://example.org/p" + std::to_string(i) + ".png");
    progress = load();
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_EQ(log.size(), 20000u);
}

TEST_F(AssetStore, fontsPairWithTheirPageAndOtherKindsLoad) {
    png("fonts/Lato-Light.png", 32, 32);
    std::string fontXml = R"(<?xml version="1.0"?><font><info face="Lato Light" size="64"/>
      <common lineHeight="77" base="63" scaleW="32" scaleH="32" pages="1"/>
      <pages><page id="0" file="Lato-Light.png"/></pages><chars count="0"></chars></font>)";
    write("fonts/Lato-Light.fnt", fontXml);
    write("sounds/click.wav", soundtest::makeWav(120));
    write("misc/charset.txt", "abc");
    write("misc/loading_skeleton.json", R"({"armatures": []})");
    write("misc/sniffed.dat", "  [1, 2, 3]");
    store.enqueue({path("fonts"), path("sounds"), path("misc")});
    load();
    auto font = store.getFont("Lato-Light");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->xml, fontXml);
    ASSERT_TRUE(font->page);
    EXPECT_FLOAT_EQ(font->page->width(), 32);
    EXPECT_FALSE(store.getTexture("Lato-Light"));
    auto click = store.getSound("click");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->lengthMs(), 120);
    EXPECT_EQ(*store.getByteArray("charset"), std::vector<uint8_t>({'a', 'b', 'c'}));
    EXPECT_TRUE(store.getObject("loading_skeleton")->is_object());
    EXPECT_EQ(store.getObject("sniffed")->size(), 3u);

    int ended = 0;
    auto channel = store.playSound("click", 20, 1, 0.5);
    ASSERT_TRUE(channel);
    auto conn = channel->ended().connect([&] { ++ended; });
    loop.advance(clock, 199);
    EXPECT_EQ(ended, 0);
    loop.advance(clock, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(store.playSound("no_such_sound"), nullptr);
    store.removeSound("click");
    EXPECT_FALSE(store.getSound("click"));
}

// Fonts are read on the loading workers; the font made from that reading on the main thread must be
// the one its XML makes, glyph for glyph. The game's own fonts where they are built, and a font with
// kernings and a glyph given twice.
TEST_F(AssetStore, fontsReadOnTheWorkersMakeTheSameFontsAsTheirXml) {
    png("fonts/Mini.png", 64, 32);
    write("fonts/Mini.fnt",
          R"(<font><info face="Mini" size="-20" bold="1"/><common lineHeight="24" base="19" pages="1"/>
      <pages><page id="0" file="Mini.png"/></pages><chars count="4">
      <char id="65" x="0" y="0" width="10" height="14" xoffset="1" yoffset="5" xadvance="11"/>
      <char id="86" x="10" y="0" width="10" height="14" xoffset="0" yoffset="5" xadvance="10"/>
      <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="6"/>
      <char id="65" x="20" y="0" width="9" height="14" xoffset="1" yoffset="5" xadvance="12"/>
      </chars><kernings count="2"><kerning first="65" second="86" amount="-2"/>
      <kerning first="65" second="86" amount="-3"/></kernings></font>)");
    std::vector<std::string> names = {"Mini"};
    store.enqueue(path("fonts"));
    const fs::path shipped = fs::path(VELNA_TEST_APP_DIR) / "assets/fonts/bitmap";
    if (fs::exists(shipped / "Lato-Light.xml")) {
        store.enqueue(shipped.string());
        names.insert(names.end(), {"Lato-Light", "Lato-Regular", "DejaVuSans"});
    }
    load();
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto asset = store.getFont(name);
        ASSERT_TRUE(asset);
        ASSERT_TRUE(asset->description);
        text::BitmapFont read(*asset->description, asset->page), parsed(asset->xml, asset->page);
        EXPECT_EQ(read.face(), parsed.face());
        EXPECT_EQ(read.size(), parsed.size());
        EXPECT_EQ(read.lineHeight(), parsed.lineHeight());
        EXPECT_EQ(read.baseline(), parsed.baseline());
        EXPECT_EQ(read.bold(), parsed.bold());
        EXPECT_EQ(read.pageFile(), parsed.pageFile());
        ASSERT_EQ(read.glyphCount(), parsed.glyphCount());
        ASSERT_GT(read.glyphCount(), 0u);
        for (const auto& m : asset->description->glyphs) {
            const text::Glyph *a = read.glyph(m.id), *b = parsed.glyph(m.id);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(std::tie(a->x, a->y, a->width, a->height, a->xOffset, a->yOffset, a->xAdvance),
                      std::tie(b->x, b->y, b->width, b->height, b->xOffset, b->yOffset, b->xAdvance))
                << "glyph " << static_cast<uint32_t>(m.id);
            ASSERT_EQ(!a->texture, !b->texture);
            if (a->texture) {
                EXPECT_EQ(a->texture->source(), asset->page->source());
                EXPECT_EQ(std::tie(a->texture->region().x, a->texture->region().y),
                          std::tie(b->texture->region().x, b->texture->region().y));
            }
        }
        for (const auto& k : asset->description->kernings)
            EXPECT_EQ(read.kerning(k.first, k.second), parsed.kerning(k.first, k.second));
    }
    // The later of two entries wins, as in the XML.
    text::BitmapFont mini(*store.getFont("Mini")->description, store.getFont("Mini")->page);
    EXPECT_EQ(mini.glyph(U'A')->xAdvance, 12);
    EXPECT_EQ(mini.kerning(U'A', U'V'), -3);
    EXPECT_EQ(mini.size(), 20);
}

// A font whose XML is well formed but no usable font is skipped with one line when it is loaded, as
// a broken picture is, instead of failing later on the main thread.
TEST_F(AssetStore, aFontTheWorkersCannotReadIsSkippedWithOneLine) {
    png("fonts/NoCommon.png", 8, 8);
    write("fonts/NoCommon.fnt",
          R"(<font><info face="x" size="10"/><pages><page id="0" file="NoCommon.png"/></pages></font>)");
    png("fonts/Fine.png", 8, 8);
    write(
        "fonts/Fine.fnt",
        R"(<font><info face="y" size="10"/><common lineHeight="12"/><pages><page id="0" file="Fine.png"/></pages></font>)");
    store.enqueue(path("fonts"));
    load();
    EXPECT_FALSE(store.getFont("NoCommon"));
    EXPECT_TRUE(store.getFont("Fine"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("NoCommon.fnt"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("<common> is missing"), std::string::npos) << log[0];
}

TEST_F(AssetStore, overlappingLoadsEachEndOnceAndPixelsCanBeReloaded) {
    png("one/a.png", 2, 2);
    png("two/b.png", 3, 3);
    std::vector<double> first, second;
    store.enqueue(path("one"));
    store.loadQueue([&](double p) { first.push_back(p); });
    store.enqueue(path("two"));
    store.loadQueue([&](double p) { second.push_back(p); });
    loop.drain();
    EXPECT_EQ(first, (std::vector<double>{0.9, 1.0}));
    EXPECT_EQ(second, (std::vector<double>{0.9, 1.0}));
    auto pixels = store.reloadPixels(store.getTexture("b")->source().get());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 3);
    EXPECT_EQ(pixels->rgba.size(), 3u * 3 * 4);
}

TEST_F(AssetStore, destroyingTheStoreMidLoadCallsNothingBack) {
    for (int i = 0; i < 20; ++i) png("many/p" + std::to_string(i) + ".png", 16, 16);
    int calls = 0;
    {
        AssetManager local(loop, factory, &sounds);
        local.enqueue(path("many"));
        local.loadQueue([&](double) { ++calls; });
    }
    loop.drain();
    EXPECT_EQ(calls, 0);
}

// Prefetching decodes ahead and registers nothing; a load then takes the decoded result over, so a
// file changed after its prefetch comes in as it was (which is why only shipped files are prefetched).
TEST_F(AssetStore, aLoadTakesOverWhatWasPrefetchedAndNothingIsRegisteredBefore) {
    png("start/a.png", 2, 2);
    png("start/b.png", 4, 4);
    store.prefetch({path("start"), "https://example.invalid/c.png"});
    EXPECT_EQ(store.prefetchedCount(), 2u);  // addresses are not prefetched
    loop.drain();
    EXPECT_FALSE(store.getTexture("a"));
    EXPECT_EQ(factory.uploads, 0);

    png("start/b.png", 8, 8);  // changed after its prefetch
    store.enqueue(path("start"));
    EXPECT_EQ(load(), (std::vector<double>{0.45, 0.9, 1.0}));
    ASSERT_TRUE(store.getTexture("a"));
    ASSERT_TRUE(store.getTexture("b"));
    EXPECT_EQ(store.getTexture("b")->width(), 4);
    EXPECT_EQ(factory.uploads, 2);
    EXPECT_EQ(store.prefetchedCount(), 0u);
}

TEST_F(AssetStore, forgottenPrefetchesAreDecodedAgainByTheLoad) {
    png("start/b.png", 4, 4);
    store.prefetch({path("start")});
    loop.drain();
    store.forgetPrefetched();
    png("start/b.png", 8, 8);
    store.enqueue(path("start/b.png"));
    load();
    ASSERT_TRUE(store.getTexture("b"));
    EXPECT_EQ(store.getTexture("b")->width(), 8);
}

// A load that comes while the prefetch is still at work: files being decoded are waited for, files
// not begun are decoded by the load itself, and the load ends once with everything in its order.
TEST_F(AssetStore, aLoadDuringThePrefetchGetsEveryFileOnce) {
    for (int i = 0; i < 12; ++i) png("many/p" + std::to_string(i) + ".png", 8 + i, 8);
    png("many/p0.png", 8, 8);
    store.prefetch({path("many")});
    store.enqueue(path("many"));
    store.enqueue(path("late.png"));  // missing: skipped quietly
    EXPECT_EQ(load().back(), 1.0);
    EXPECT_EQ(factory.uploads, 12);
    for (int i = 0; i < 12; ++i) {
        auto t = store.getTexture("p" + std::to_string(i));
        ASSERT_TRUE(t) << i;
        EXPECT_EQ(t->width(), 8 + i);
    }
    EXPECT_EQ(store.prefetchedCount(), 0u);
    EXPECT_FALSE(store.loading());
}

// Files whose prefetch is in need no decoding slot: a load of many of them completes in one turn of
// the loop (work posted behind it, as the story's load at a start, runs after the whole load, not
// after its first three files), and beside them a file not prefetched still loads.
TEST_F(AssetStore, aLoadOfPrefetchedFilesCompletesInOneTurnOfTheLoop) {
    for (int i = 0; i < 10; ++i) png("start/p" + std::to_string(i) + ".png", 4, 4);
    store.prefetch({path("start")});
    loop.drain();
    EXPECT_EQ(store.prefetchedCount(), 10u);
    store.enqueue(path("start"));
    bool done = false, doneBeforeLaterWork = false;
    store.loadQueue([&](double p) { done = p >= 1; });
    loop.post([&] { doneBeforeLaterWork = done; });
    loop.drain();
    EXPECT_TRUE(doneBeforeLaterWork);
    EXPECT_EQ(factory.uploads, 10);

    png("other/q.png", 4, 4);
    store.prefetch({path("start")});  // again: decoded anew
    loop.drain();
    store.enqueue({path("start"), path("other/q.png")});
    EXPECT_EQ(load().back(), 1.0);
    EXPECT_TRUE(store.getTexture("q"));
    EXPECT_TRUE(store.getTexture("p9"));
}

// A factory that wants premultiplied alpha gets the pictures premultiplied by the workers (whether
// prefetched or loaded) and marked so; any other gets them as decoded. One that keeps grey pictures
// as luminance and alpha gets those packed too, from the pixels it is handed (premultiplied or not),
// and a coloured picture unpacked. Pixels read again for a lost context are always as decoded,
// unmarked.
TEST_F(AssetStore, picturesArePremultipliedOnTheWorkersForAFactoryThatWantsIt) {
    png("start/a.png", 2, 2);  // every channel 0x80, alpha 0x80 too
    png("late/b.png", 3, 3);
    {
        std::vector<uint8_t> px(4 * 4 * 4, 0x80);
        px[1] = 0x81;  // one green that differs: not grey
        ASSERT_TRUE(platform::image::writePng(path("late/c.png"), 4, 4, px));
    }
    struct Case {
        bool premultiplies, packs;
        uint8_t colour;
    };
    for (Case c : {Case{false, false, 0x80}, Case{true, false, 0x40}, Case{true, true, 0x40},
                   Case{false, true, 0x80}}) {
        SCOPED_TRACE(std::string(c.premultiplies ? "premultiplying" : "plain") +
                     (c.packs ? ", packing" : ""));
        FakeTextureFactory own;
        own.premultiplies = c.premultiplies;
        own.packsGrey = c.packs;
        own.keepImages = true;
        AssetManager local(loop, own, &sounds);
        local.prefetch({path("start")});
        loop.drain();
        local.enqueue(std::vector<std::string>{path("start"), path("late")});
        local.loadQueue({});
        loop.drain();
        ASSERT_EQ(own.images.size(), 3u);
        for (const auto& image : own.images) {
            EXPECT_EQ(image.premultiplied, c.premultiplies);
            EXPECT_EQ(image.rgba[0], c.colour);
            EXPECT_EQ(image.rgba[2], c.colour);
            EXPECT_EQ(image.rgba[3], 0x80) << "alpha stays";
            const bool grey = image.width != 4;
            if (!c.packs || !grey) {
                EXPECT_TRUE(image.luminanceAlpha.empty()) << image.width << "x" << image.height;
                continue;
            }
            ASSERT_EQ(image.luminanceAlpha.size(), static_cast<size_t>(image.width) * image.height * 2);
            for (size_t i = 0; i < image.luminanceAlpha.size(); i += 2) {
                EXPECT_EQ(image.luminanceAlpha[i], c.colour);
                EXPECT_EQ(image.luminanceAlpha[i + 1], 0x80);
            }
        }
        auto again = local.reloadPixels(local.getTexture("a")->source().get());
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->premultiplied);
        EXPECT_EQ(again->rgba[0], 0x80);
    }
}

// A picture's upload lasts while anything besides the store holds the picture: a view's texture, a
// sub-texture of its atlas, a texture cut from its source. Nobody holding it for kReleaseAfterMs lets
// the upload go; the name stays, and drawing it (the renderer asks for its handle) uploads it again
// from its file, at its size.
TEST_F(AssetStore, aPictureNobodyHoldsLetsItsUploadGoAndComesBackWhenDrawn) {
    png("a.png", 4, 4);
    png("sheet.png", 8, 8);
    write(
        "sheet.xml",
        R"(<TextureAtlas imagePath="sheet.png"><SubTexture name="x" x="0" y="0" width="4" height="4"/></TextureAtlas>)");
    store.enqueue(path(""));
    load();
    ASSERT_EQ(factory.uploads, 2);
    constexpr int64_t kWait = AssetManager::kReleaseAfterMs;
    auto plain = store.getTexture("a");
    auto sub = store.getTexture("x");
    int64_t t = 1'000'000;
    store.releaseUnused(t);
    store.releaseUnused(t + 10 * kWait);
    EXPECT_EQ(factory.live(), 2) << "both held";

    plain.reset();
    t += 20 * kWait;
    store.releaseUnused(t);
    store.releaseUnused(t + kWait - 1);
    EXPECT_EQ(factory.live(), 2) << "not for long enough yet";
    store.releaseUnused(t + kWait);
    EXPECT_EQ(factory.live(), 1);
    ASSERT_FALSE(factory.liveAtFree.empty());
    EXPECT_EQ(factory.liveAtFree.back(), 1) << "the renderer is asked to give back what the sweep let go, after it";
    EXPECT_EQ(store.residentTextureBytes(), 8u * 8 * 4) << "the atlas page alone";

    // The atlas page goes only when neither a sub-texture nor a texture cut from it is held.
    auto cut = std::make_shared<display::Texture>(sub->source(), display::Rect{4, 4, 4, 4});
    sub.reset();
    t += 20 * kWait;
    store.releaseUnused(t);
    store.releaseUnused(t + kWait);
    EXPECT_EQ(factory.live(), 1);
    cut.reset();
    store.releaseUnused(t + 2 * kWait);
    store.releaseUnused(t + 3 * kWait);
    EXPECT_EQ(factory.live(), 0);
    EXPECT_EQ(store.residentTextureBytes(), 0u);

    auto again = store.getTexture("a");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width(), 4);
    EXPECT_EQ(factory.uploads, 2) << "nothing uploaded until it is drawn";
    again->source()->handle();
    EXPECT_EQ(factory.uploads, 3);
    EXPECT_EQ(factory.live(), 1);
    EXPECT_EQ(store.residentTextureBytes(), 4u * 4 * 4);
    auto pixels = store.reloadPixels(again->source().get());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 4);
    EXPECT_TRUE(log.empty());
}

// Pictures under an uploadWhenDrawn() path are only measured by the load and uploaded when first
// drawn; held but not drawn for kUndrawnReleaseMs (a chat picture far out of sight) they go again.
// A file that has become unreadable by the time it is drawn stays blank, with one line.
TEST_F(AssetStore, picturesUploadedWhenDrawnWaitForTheirFirstDrawAndGoWhenNotDrawnForLong) {
    png("late/p.png", 8, 6);
    png("late/q.png", 2, 2);
    png("now.png", 3, 3);
    store.uploadWhenDrawn({path("late/")});
    store.enqueue(path(""));
    load();
    EXPECT_EQ(factory.uploads, 1) << "only now.png";
    auto now = store.getTexture("now");
    auto p = store.getTexture("p");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width(), 8);
    EXPECT_EQ(p->height(), 6);

    int64_t t = 1'000'000;
    store.releaseUnused(t);
    p->source()->handle();
    EXPECT_EQ(factory.uploads, 2);
    EXPECT_EQ(factory.live(), 2);
    store.releaseUnused(t + AssetManager::kUndrawnReleaseMs - 1);
    EXPECT_EQ(factory.live(), 2) << "held, drawn lately";
    store.releaseUnused(t + AssetManager::kUndrawnReleaseMs);
    EXPECT_EQ(factory.live(), 1) << "held, but not drawn for long";
    p->source()->handle();
    EXPECT_EQ(factory.uploads, 3);

    auto q = store.getTexture("q");
    ASSERT_TRUE(q);
    write("late/q.png", "no longer a picture");
    EXPECT_EQ(q->source()->handle(), 0u);
    q->source()->handle();
    EXPECT_EQ(factory.uploads, 3);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("q.png"), std::string::npos);
}
