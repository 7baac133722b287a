// The generated asset tree: every name the game's views ask for is there after the two loading stages,
// the spinners' skeletons fit their atlases, the icons have their sizes, and generating again from the
// same sources gives the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/assets/AssetManager.h"
#include "engine/assets/FakeTextureFactory.h"
#include "engine/skeleton/SkeletonData.h"
#include "platform/image/ImageCodec.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The environment variable wins over the path compiled in as `fallback`, so a built test can be
// pointed at another tree. A variable that is set but empty still counts as set and gives an empty
// path, not the fallback.
fs::path envPath(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? fs::path(v) : fs::path(fallback);
}

// Binary mode keeps the bytes as they are on disk, which the byte comparisons below rely on. A
// file that cannot be opened gives an empty string and no error, so a comparison of two files must
// also check that the content is not empty.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the tests against the tree the build generated. `app` points at its "assets" folder, not at
// the application folder above it.
class AssetTree : public ::testing::Test {
protected:
    void SetUp() override {
        app = envPath("VELNA_APP_DIR", VELNA_TEST_APP_DIR) / "assets";
        // A skip in SetUp also keeps the test body from running, so a build without generated
        // content reports skipped tests instead of a row of missing files.
        if (!fs::exists(app / "graphics")) GTEST_SKIP() << "assets not generated (VELNA_BUILD_CONTENT off)";
    }
    fs::path app;
};

// What the two loading stages enqueue for the heroine's chat type with the default background.
std::vector<std::string> bothStages(const fs::path& a, const std::string& chatTypeAtlas) {
    // `chatTypeAtlas` is just the last path component, such as "chat_velna". The same word is
    // later the name under which the atlas is asked for.
    return {(a / "fonts/bitmap").string(),
            (a / "animations/loading").string(),
            (a / "animations/preloading").string(),
            (a / "graphics/content/main/trans.png").string(),
            (a / "graphics/content/main/trans2.png").string(),
            (a / "graphics/content/main/main").string(),
            (a / "graphics/content/pictures").string(),
            (a / "sounds").string(),
            (a / "sounds/anrufe").string(),
            (a / "graphics/content/main/velna").string(),
            (a / "graphics/content/bgs/default").string(),
            (a / "graphics/content/chat_types" / chatTypeAtlas).string()};
}

}  // namespace

TEST_F(AssetTree, everyNameTheViewsUseIsLoaded) {
    // The order of these locals matters: the store is given the loop, the factory, the sound
    // system and a callback writing to `log`, so they are declared before it and destroyed after
    // it.
    core::ManualClock clock;
    core::RunLoop loop(clock);
    FakeTextureFactory factory;
    sound::SoundSystem sounds(loop, false);
    std::vector<std::string> log;
    // Messages from the store are collected rather than printed, so the test can demand that
    // loading had nothing to report.
    assets::AssetManager store(loop, factory, &sounds, nullptr, [&](const std::string& l) { log.push_back(l); });
    store.enqueue(bothStages(app, "chat_velna"));
    double last = 0;
    // The callback overwrites `last`, so after the drain it holds the final progress report. It
    // stays 0 if no progress is reported at all.
    store.loadQueue([&](double p) { last = p; });
    loop.drain();
    // Compared exactly: the last report has to be 1.0 itself, not a sum of fractions that ends
    // just beside it.
    EXPECT_EQ(last, 1.0);
    // `log.front()` is evaluated only when the expectation fails, which means the log has an
    // entry. On an empty log it is not reached.
    EXPECT_TRUE(log.empty()) << log.front();

    const std::vector<std::string> textures = {
        "bg", "trans", "trans2", "loading", "preloading", "scrollbar", "button_top", "dayentry_bg",
        "bubble_arrow", "bubble_arrow_right", "message_bg", "message_right_bg", "icon_x", "icon_tick",
        "texttospeech_bg", "micro_icon", "bottom_bg", "speech_off", "speech_on", "busy_icon", "photo_icon",
        "input_bg", "btn_send", "btn_send_off", "btn_skip", "input_blink", "decision_long_1", "decision_long_2",
        "decision_short_1", "decision_short_2", "decision_short_3", "decision_pfeil", "wald", "breit", "fog",
        "foreground_1", "header_bg", "header_avatar", "phonecall_btn", "currency_icon_header", "battery_1",
        "battery_2", "battery_3", "btn_menu", "mainmenu_bg", "mainmenu_btn_off", "mainmenu_btn_on", "popup_bg",
        "phonecall_trans", "phonecall_bg", "phonecall_head", "phonecall_middle", "phonecall_foot",
        "phonecall_avatar", "phonecall_call", "phonecall_auflegen", "over", "btn_close", "start_text", "start",
        "shop_bg", "shop_btn_close", "shop_darkbg", "shop_listentry_bg", "coin_icon_3", "velnaprofil",
        "lichtung", "schild", "schild_en"};
    for (auto& name : textures) EXPECT_TRUE(store.getTexture(name)) << "texture " << name;
    const std::vector<std::string> soundNames = {
        "click", "message_velna", "message_user", "texttospeech", "user_send", "decision_appear",
        "decision_click", "image_received", "auflegen", "velna_start", "loop", "regen", "herzschlag",
        "anruf1_de", "anruf1_en"};
    for (auto& name : soundNames) {
        auto s = store.getSound(name);
        // An ASSERT, because the next line dereferences `s`. One missing sound therefore ends the
        // test, while a missing texture above is noted and the loop goes on.
        ASSERT_TRUE(s) << "sound " << name;
        EXPECT_GT(s->lengthMs(), 20) << name;
    }
    // The cast is there because EXPECT_NEAR works on doubles. The loop may be 100 ms off 96 s, so
    // 95,900 to 96,100 ms passes.
    EXPECT_NEAR(static_cast<double>(store.getSound("loop")->lengthMs()), 96'000, 100);
    EXPECT_GT(store.getSound("anruf1_de")->lengthMs(), 1200);  // the call overlay starts 1200 ms in
    // These names live beside the textures: "loading" and "preloading" are also in the texture
    // list above, and both lookups have to succeed.
    for (auto& name : {"loading", "loading_skeleton", "preloading", "preloading_skeleton"})
        EXPECT_TRUE(store.getObject(name)) << "object " << name;
    for (auto& name : {"Lato-Light", "Lato-Regular"}) {
        auto font = store.getFont(name);
        ASSERT_TRUE(font) << name;
        // 8364 is the decimal form of U+20AC. The closing quote belongs to the search text, so a
        // longer id starting with the same digits does not match.
        EXPECT_NE(font->xml.find("<char id=\"8364\""), std::string::npos) << name << " lacks the euro sign";
    }
    // An atlas is asked for by the last component of its enqueued path:
    // "graphics/content/main/velna" answers to "velna".
    for (auto& atlas : {"main", "velna", "chat_velna"}) EXPECT_TRUE(store.getTextureAtlas(atlas)) << atlas;
    // The names are listed by prefix, so "karte" brings its variant and nothing else, and "notiz"
    // (a picture no longer shipped) brings only the notebook page and its variant.
    EXPECT_EQ(store.getTextureNames("karte"), (std::vector<std::string>{"karte", "karte_en"}));
    EXPECT_EQ(store.getTextureNames("notiz"), (std::vector<std::string>{"notizbuch", "notizbuch_en"}));

    // The other chat types' stage and a named background.
    store.enqueue({(app / "graphics/content/main/alternative").string(),
                   (app / "graphics/content/bgs/background").string(),
                   (app / "graphics/content/chat_types/chat_gruppe").string(),
                   (app / "graphics/content/bgs/stadt.png").string(), (app / "graphics/content/bgs/stadt.jpg").string()});
    // Loads into the same store, on top of the first two stages. The log is not cleared in
    // between, so the check after the drain covers both loads.
    store.loadQueue([](double) {});
    loop.drain();
    EXPECT_TRUE(log.empty());
    for (auto& name : {"alternative", "chat_gruppe"}) EXPECT_TRUE(store.getTextureAtlas(name)) << name;
    for (auto& name : {"background", "stadt", "gruppenprofil"}) EXPECT_TRUE(store.getTexture(name)) << name;
}

// The channel mode of an MP3's first frame: true for stereo or joint stereo, false for mono.
bool mp3IsStereo(const fs::path& p) {
    // A missing file reads as empty, skips the scan and ends in the failure below.
    std::string bytes = readAll(p);
    // Scans byte by byte, so leading data such as a tag is stepped over until something looks like
    // a frame header. The bound `i + 3` keeps the fourth header byte inside the string.
    for (size_t i = 0; i + 3 < bytes.size(); ++i) {
        // Without the cast, a signed char holding 0xFF would be -1 and never equal 0xFF in the
        // sync test.
        auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        // A frame starts with eleven set bits: 0xFF, then a byte whose top three bits are set. The
        // top two bits of the fourth byte are the channel mode, where 3 is mono: 0xC4 >> 6 is 3
        // and gives false, 0x44 >> 6 is 1 (joint stereo) and gives true. Dual channel, mode 2,
        // counts as stereo here too.
        if (b(0) == 0xFF && (b(1) & 0xE0) == 0xE0) return (b(3) >> 6) != 3;
    }
    // The ASSERT macros need a void function, so the failure is recorded by hand. Without it, the
    // `false` returned next would pass for a mono file.
    ADD_FAILURE() << p << " has no MPEG frame";
    return false;
}

// The assets the later chapters name: each chat type's own folder with its avatar and profile picture,
// the pictures with their English variants, the quay background, the story sounds and the second call.
TEST_F(AssetTree, laterChaptersFindTheirAssets) {
    core::ManualClock clock;
    core::RunLoop loop(clock);
    FakeTextureFactory factory;
    sound::SoundSystem sounds(loop, false);
    std::vector<std::string> log;
    assets::AssetManager store(loop, factory, &sounds, nullptr, [&](const std::string& l) { log.push_back(l); });
    store.enqueue({(app / "graphics/content/pictures").string(), (app / "sounds").string(),
                   (app / "sounds/anrufe").string(), (app / "graphics/content/bgs/kai.jpg").string()});
    store.loadQueue([](double) {});
    loop.drain();
    EXPECT_TRUE(log.empty()) << log.front();

    // Each entry pairs the prefix asked for with the complete list it must bring, in order.
    // "hafen" thus also fails if a variant turns up that is not listed here.
    const std::vector<std::pair<std::string, std::vector<std::string>>> pictures = {
        {"mira_foto", {"mira_foto"}},
        {"schluessel", {"schluessel"}},
        {"mira_zimmer", {"mira_zimmer"}},
        {"notizbuch", {"notizbuch", "notizbuch_en"}},
        {"karte", {"karte", "karte_en"}},
        {"strassenbahn", {"strassenbahn"}},
        {"hafen", {"hafen"}},
        {"schild", {"schild", "schild_en"}},
        {"lagerhalle", {"lagerhalle"}},
        {"taschenlampe", {"taschenlampe"}},
        {"morgen", {"morgen"}},
        {"bahnhof", {"bahnhof"}},
        {"strandhuette", {"strandhuette"}},
    };
    for (auto& [name, variants] : pictures) EXPECT_EQ(store.getTextureNames(name), variants) << name;
    EXPECT_TRUE(store.getTexture("kai"));

    // Both bounds are in milliseconds and inclusive.
    struct Timed {
        const char* name;
        int64_t minMs, maxMs;
    };
    // The waves and the gulls loop, so their length is exact; the music loops run at least 90 s; the
    // call is spoken at a calm pace after 1.2 s of line.
    for (const Timed& t : std::vector<Timed>{{"schritte", 2500, 3600},
                                             {"tuer", 1500, 2500},
                                             {"sirene", 5000, 7000},
                                             {"wellen", 11'950, 12'100},
                                             {"moewen", 11'950, 12'100},
                                             {"loop_nacht", 90'000, 96'200},
                                             {"anruf2_de", 25'000, 42'000},
                                             {"anruf2_en", 25'000, 42'000}}) {
        auto s = store.getSound(t.name);
        ASSERT_TRUE(s) << t.name;
        EXPECT_GE(s->lengthMs(), t.minMs) << t.name;
        EXPECT_LE(s->lengthMs(), t.maxMs) << t.name;
    }
    // Read from the files on disk, since the channel mode is a property of the encoded MP3 and not
    // asked of the store.
    EXPECT_TRUE(mp3IsStereo(app / "sounds/loop_nacht.mp3"));
    EXPECT_FALSE(mp3IsStereo(app / "sounds/wellen.mp3"));

    const std::vector<std::pair<std::string, std::string>> chatTypes = {
        {"chat_mira", "miraprofil"},     {"chat_tom", "tomprofil"},         {"chat_nummer", "nummerprofil"},
        {"chat_gruppe", "gruppenprofil"}, {"chat_reuter", "reuterprofil"}, {"chat_archiv", "archivprofil"}};
    for (auto& [folder, profile] : chatTypes) {
        // Each chat type brings its own texture under this one shared name. Unless it is removed
        // first, the avatar left by the previous folder would satisfy the check for a folder that
        // has none.
        store.removeTexture("header_avatar");
        store.enqueue({(app / "graphics/content/chat_types" / folder).string()});
        store.loadQueue([](double) {});
        loop.drain();
        EXPECT_TRUE(store.getTextureAtlas(folder)) << folder;
        EXPECT_TRUE(store.getTexture(profile)) << folder;
        EXPECT_TRUE(store.getTexture("header_avatar")) << folder;
    }
    EXPECT_TRUE(log.empty()) << log.front();
}

// A call text's '#' lines set the voice and are not spoken: the build speaks exactly what espeak-ng
// speaks for the remaining text with those settings.
TEST_F(AssetTree, callSettingsPickTheVoiceAndAreNotSpoken) {
    fs::path src = envPath("VELNA_SOURCE_DIR", VELNA_TEST_SOURCE_DIR) / "content/assets";
    std::random_device rd;
    // The random suffix keeps test runs going on at the same time out of each other's files.
    fs::path tmp = fs::temp_directory_path() / ("velna_call_" + std::to_string(rd()));
    fs::create_directories(tmp);
    // Quotes a path for the shell, so that spaces in it survive. The path itself must not contain
    // a single quote.
    auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the text
    // is complete on disk before a command reads it.
    std::ofstream(tmp / "probe_de.txt") << "#variant f4\n#pitch 62\n#speed 170\nHallo; ich bin es.\n";
    // The same sentence without the settings, as input for the direct espeak-ng run.
    std::ofstream(tmp / "plain.txt") << "Hallo; ich bin es.\n";
    // "#voice" is not among the settings used above (variant, pitch, speed) and stands for a
    // mistyped one.
    std::ofstream(tmp / "wrong_de.txt") << "#voice f4\nHallo.\n";
    // Each run gets its own work folder, so the failing text cannot pick up results of the good
    // one. The -D values stand before -P because cmake hands a script only the definitions that
    // precede it.
    auto speak = [&](const char* text, const char* work) {
        return std::system(("cmake -DTEXT=" + q(tmp / text) + " -DOUT=" + q(tmp / work / "out.mp3") + " -DWORK=" +
                            q(tmp / work) + " -DESPEAK=espeak-ng -DSOX=sox -DLAME=lame -P " +
                            q(src / "cmake/speak_call.cmake") + " >/dev/null 2>&1")
                               .c_str());
    };
    ASSERT_EQ(speak("probe_de.txt", "probe"), 0);
    // The probe's settings written as options: variant f4 becomes `de+f4`, speed 170 becomes `-s
    // 170`, pitch 62 becomes `-p 62`.
    ASSERT_EQ(std::system(("espeak-ng -v de+f4 -s 170 -p 62 -w " + q(tmp / "direct.wav") + " -f " + q(tmp / "plain.txt"))
                              .c_str()),
              0);
    // The script's intermediate WAV is compared, not the finished MP3, so later sound processing
    // and encoding play no part in the result.
    std::string built = readAll(tmp / "probe/spoken.wav"), direct = readAll(tmp / "direct.wav");
    // Two unreadable files would both be empty and compare equal; this rules that out.
    EXPECT_FALSE(built.empty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole WAV files, as EXPECT_EQ
    // would.
    EXPECT_TRUE(built == direct) << "the settings were spoken or not applied";
    EXPECT_NE(speak("wrong_de.txt", "wrong"), 0) << "an unknown setting must stop the build";
    fs::remove_all(tmp);
}

// Works on the JSON files directly, without the store: first the atlas regions and their sizes,
// then what the skeleton draws, checked against those regions.
TEST_F(AssetTree, spinnerSkeletonsFitTheirAtlases) {
    struct Spinner {
        // Also the stem of both files: "loading" leads to loading.json and loading_skeleton.json
        // in the folder of that name.
        std::string folder;
        std::vector<std::string> armatures;
        // Region name with its expected width and height.
        std::vector<std::pair<std::string, std::pair<int, int>>> regions;
    };
    std::vector<Spinner> spinners = {
        {"preloading", {"loader"}, {{"loader blase", {340, 171}}, {"kreis1", {52, 52}}, {"kreis2", {52, 52}},
                                     {"kreis3", {52, 52}}}},
        {"loading", {"tween/loading_blue", "tween/loading_black", "tween/loading_white"},
         {{"mc/loading_black_mc", {99, 99}}, {"mc/loading_blue_mc", {99, 99}}, {"mc/loading_green_mc", {99, 99}},
          {"mc/loading_red_mc", {99, 99}}, {"mc/loading_white_mc", {99, 99}}, {"mc/loading_yellow_mc", {99, 99}}}},
    };
    for (auto& sp : spinners) {
        fs::path dir = app / "animations" / sp.folder;
        auto atlas = nlohmann::json::parse(readAll(dir / (sp.folder + ".json")));
        std::map<std::string, std::pair<int, int>> regions;
        for (auto& s : atlas["SubTexture"]) regions[s["name"]] = {s["width"], s["height"]};
        // `operator[]` gives {0, 0} for a region the atlas lacks, which matches none of the
        // expected sizes, so a missing region fails here as well.
        for (auto& [name, size] : sp.regions) EXPECT_EQ(regions[name], size) << sp.folder << " " << name;
        std::string error;
        auto skel = skeleton::SkeletonData::parse(nlohmann::json::parse(readAll(dir / (sp.folder + "_skeleton.json"))),
                                                  &error);
        ASSERT_TRUE(skel) << error;
        for (auto& arm : sp.armatures) {
            const auto* a = skel->armature(arm);
            ASSERT_TRUE(a) << arm;
            ASSERT_TRUE(a->animation("start")) << arm;
            // Sampled at the start and at two later times, since what an animation shows can
            // change as it runs.
            for (double t : {0.0, 0.3, 0.7}) {
                auto items = skel->evaluate(arm, "start", t);
                // An empty result would let the loop below pass without checking a single texture.
                ASSERT_FALSE(items.empty());
                for (auto& item : items) EXPECT_TRUE(regions.count(item.texture)) << item.texture;
            }
        }
    }
}

TEST_F(AssetTree, launcherIconsHaveTheirSizes) {
    for (int size : {29, 36, 48, 57, 58, 72, 76, 96, 114, 120, 144, 152, 512}) {
        // 57 gives "icon_57x57.png". The size is then taken from the decoded image, so a file with
        // the right name and the wrong pixels fails.
        std::string name = "icon_" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        std::string bytes = readAll(app / "graphics/app_icons" / name);
        auto img = platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // The dimensions mean nothing without a decoded image, so the test stops at the first icon
        // that does not decode.
        ASSERT_TRUE(img.ok()) << name;
        EXPECT_EQ(img.width, size);
        EXPECT_EQ(img.height, size);
    }
}

TEST_F(AssetTree, charsetCoversTheLettersTheTextsNeed) {
    std::string charset = readAll(app / "fonts/charset.txt");
    // The search is by bytes, so this source and the charset file must both be UTF-8 with
    // precomposed letters: "ä" is found as C3 A4, not as an "a" followed by a combining mark.
    // UTF-8 sequences do not match inside one another, so a hit is the real character.
    for (const char* s : {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß", "é", "ñ", "ç", "ğ", "İ", "ş", "§", "€", "£", "¥", "$",
                          "₣", "„", "“", "”", "‚", "‘", "…", "–", "Ё", "Ђ", "џ", "?", "!", "%"})
        EXPECT_NE(charset.find(s), std::string::npos) << s;
}

// Generating again from the same sources, with the build's own commands, gives the same bytes.
TEST_F(AssetTree, regeneratingGivesTheSameBytes) {
    fs::path src = envPath("VELNA_SOURCE_DIR", VELNA_TEST_SOURCE_DIR) / "content/assets";
    fs::path bin = envPath("VELNA_BIN_DIR", VELNA_TEST_BIN_DIR);
    std::random_device rd;
    fs::path tmp = fs::temp_directory_path() / ("velna_regen_" + std::to_string(rd()));
    fs::create_directories(tmp);
    // The ASSERT leaves just the lambda. A failed command is recorded with its text, and the test
    // goes on to the remaining commands and comparisons.
    auto run = [](const std::string& cmd) {
        int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
        ASSERT_EQ(rc, 0) << cmd;
    };
    auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
    // Name, size and charset have to be those of the build; a changed option there must be changed
    // here too, or the bytes differ for that reason alone.
    run(q(bin / "velna_assetgen") + " font --ttf /usr/share/fonts/truetype/lato/Lato-Regular.ttf --size 64 --charset " +
        q(src / "fonts/charset.txt") + " --name Lato-Regular --out " + q(tmp));
    // These PNGs are the input of the atlas command that follows, so they have to be rendered
    // first.
    for (auto* part : {"loader_blase", "kreis1", "kreis2", "kreis3"})
        run("rsvg-convert " + q(src / "animations/preloading/parts" / (std::string(part) + ".svg")) + " -o " +
            q(tmp / (std::string(part) + ".png")));
    run(q(bin / "velna_assetgen") + " atlas --name preloading --format json --out " + q(tmp / "atlas") + " --names " +
        q(src / "animations/preloading/names.json") + " " + q(tmp / "kreis1.png") + " " + q(tmp / "kreis2.png") + " " +
        q(tmp / "kreis3.png") + " " + q(tmp / "loader_blase.png"));
    run("cmake -DRECIPE=" + q(src / "sounds/click.sox") + " -DOUT=" + q(tmp / "click.mp3") + " -DWORK=" +
        q(tmp / "work") + " -DSOX=sox -DLAME=lame -P " + q(src / "cmake/render_sound.cmake"));
    run("cmake -DTEXT=" + q(src / "calls/anruf1_en.txt") + " -DOUT=" + q(tmp / "anruf1_en.mp3") + " -DWORK=" +
        q(tmp / "call") + " -DESPEAK=espeak-ng -DSOX=sox -DLAME=lame -P " + q(src / "cmake/speak_call.cmake"));
    // Freshly made file first, the build's file second. The pairs cover one font, one atlas, one
    // sound effect and one spoken call, each with the files its step produces.
    std::vector<std::pair<fs::path, fs::path>> pairs = {
        {tmp / "Lato-Regular.png", app / "fonts/bitmap/Lato-Regular.png"},
        {tmp / "Lato-Regular.xml", app / "fonts/bitmap/Lato-Regular.xml"},
        {tmp / "atlas/preloading.png", app / "animations/preloading/preloading.png"},
        {tmp / "atlas/preloading.json", app / "animations/preloading/preloading.json"},
        {tmp / "click.mp3", app / "sounds/click.mp3"},
        {tmp / "anruf1_en.mp3", app / "sounds/anrufe/anruf1_en.mp3"},
    };
    for (auto& [again, built] : pairs) {
        std::string a = readAll(again), b = readAll(built);
        // Without this, a pair in which both files are missing would compare equal and pass.
        EXPECT_FALSE(a.empty()) << again;
        EXPECT_TRUE(a == b) << again.filename() << " differs from the build's " << built;
    }
    fs::remove_all(tmp);
}
