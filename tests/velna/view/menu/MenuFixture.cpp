// Builds the main menu's test world; see MenuFixture.h.
#include "MenuFixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/text/BitmapFont.h"
#include "engine/text/FontRegistry.h"
#include "platform/image/ImageCodec.h"

namespace velna::testing {

namespace {

// Fills the story database from the options: settings, texts in German and English, one chat type
// with the menu colours, and the promotion records.
StoryBuilder story(const MenuOptions& o) {
    StoryBuilder b;
    nlohmann::json settings = {{"sound", 1}, {"music", 1}, {"language", "de"}, {"push_auth", ""}};
    // Test settings replace defaults of the same name and add new ones, so {"language", "en"}
    // changes the language while sound and music stay at 1.
    settings.update(o.settings);
    for (auto it = settings.begin(); it != settings.end(); ++it) b.setting(it.key(), it.value());
    const std::pair<const char*, std::pair<const char*, const char*>> texts[] = {
        {"mainmenu_title", {"Menü", "Menu"}},
        {"sound", {"Ton", "Sound"}},
        {"sprache", {"Sprache", "Language"}},
        {"push", {"Push", "Push"}},
        {"ein", {"ein", "on"}},
        {"aus", {"aus", "off"}},
        {"news zu velna", {"News zu Velna", "Velna news"}},
        {"weitere spiele", {"Weitere Spiele", "More games"}},
        {"support", {"Support", "Support"}},
        {"push_popup_title", {"Push-Nachrichten", "Push messages"}},
        {"push_popup_content", {"Möchtest du benachrichtigt werden?", "Do you want to be notified?"}},
        {"Unsere Apps (Ads)", {"Unsere Apps", "Our apps"}},
    };
    for (const auto& [key, t] : texts) b.text(key, t.first, "de").text(key, t.second, "en");
    nlohmann::json colors = {
        {"menu_text", 0xE8EEF4}, {"menu_button_active", 0x0E141B}, {"menu_button_inactive", 0xC9D4E0}};
    b.chatType(1, "Velna", 1, 1, nlohmann::json{{"colors", colors}}.dump());
    // Ids start at 1 to match the picture names. With ads at 0 the loop adds no row and the table
    // stays empty.
    for (int id = 1; id <= o.ads; ++id) {
        auto row = adRecord(id);
        row["id"] = id;
        b.row("ads", row);
    }
    return b;
}

// The font registry is shared by the whole process while a fixture is built for each case, so the
// static flag makes later calls return at once.
void registerTestFonts() {
    static bool done = false;
    if (done) return;
    done = true;
    std::ifstream in(std::string(VELNA_TEST_SOURCE_DIR) + "/tests/engine/text/fixtures/mini-font.xml");
    std::stringstream xml;
    xml << in.rdbuf();
    // The null renderer needs no real image here: a texture with a size and a name is enough for
    // the font to refer to.
    auto page = engine::display::NullRenderer::makeTexture(128, 64, "mini_0");
    auto font = std::make_shared<engine::text::BitmapFont>(xml.str(), page);
    for (const char* name : {"Lato-Light", "Lato-Regular"})
        engine::text::FontRegistry::shared().add(name, font);
}

}  // namespace

// The record has no "id" column, which story() adds when it inserts the row. Tests that just need
// the fields, such as the store link test, use it without a database.
nlohmann::json adRecord(int id) {
    std::string n = std::to_string(id);
    return {{"db_id", id},
            {"title_de", "Spiel " + n},
            {"title_en", "Game " + n},
            {"image_path", "http://127.0.0.1:1/img" + n + ".png"},
            {"image_name", "img" + n},
            {"banner_path", "http://127.0.0.1:1/ban" + n + ".png"},
            {"banner_name", "ban" + n},
            {"link_ios", "https://apps.example/" + n},
            {"link_android", "https://play.example/" + n}};
}

// Members are initialised in the order the header declares them, so options is filled before
// story() reads it, and the harness exists before the store takes its loop and renderer. The body
// then goes from settings to pictures to the model and last to the menu, as each step uses the
// ones before it.
MenuFixture::MenuFixture(MenuOptions o)
    : options(std::move(o)), run(story(options)), store(h.loop, h.renderer, nullptr) {
    registerTestFonts();
    auto& ctx = run.app.ctx;
    auto& config = run.app.config;
    // Works on a copy and writes it back whole, so the web links are added without losing the
    // other settings.
    nlohmann::json settings = config.settings();
    settings["web_links"] = {{"site_de", "https://velna.example/de/"},
                             {"site_int", "https://velna.example/en/"},
                             {"games_de", "https://velna.example/de/spiele"},
                             {"games_int", "https://velna.example/en/games"}};
    config.setSettings(settings);
    // The layout metrics and the stage must get the same size, or positions worked out from one
    // would not match the other.
    config.updateMetrics(options.width, options.height);
    h.stage.setSize(options.width, options.height);

    std::vector<std::string> names = {"trans", "mainmenu_bg", "mainmenu_btn_off", "mainmenu_btn_on"};
    for (int id = 1; id <= options.ads; ++id) {
        names.push_back("img" + std::to_string(id));
        names.push_back("ban" + std::to_string(id));
    }
    // One 4 x 4 image with four bytes per pixel, 64 bytes in all, serves for each picture. Tests
    // tell the pictures apart by texture name.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0xFF);
    for (const auto& name : names) {
        if (options.missingPictures.count(name)) continue;
        std::string error;
        if (!platform::image::writePng((pictureDir.path() / (name + ".png")).string(), 4, 4, pixels, &error))
            throw std::runtime_error(error);
    }
    store.enqueue(pictureDir.path().string());
    bool loaded = false;
    // The flag stays true once progress has reached 1, whatever later calls report.
    store.loadQueue([&](double p) { loaded = loaded || p >= 1; });
    // The limit of 1000 rounds turns a load that never finishes into an exception instead of a
    // hanging test.
    for (int i = 0; i < 1000 && !loaded; ++i) h.loop.drain();
    if (!loaded) throw std::runtime_error("pictures never loaded");

    views = ViewServices{&h.stage, &h.juggler, &store, nullptr};
    ctx.views = &views;
    ctx.loop = &h.loop;
    // The picture hook reports completion at once, so the model does not wait for downloads. The
    // pictures themselves are already in the store.
    ads = std::make_unique<AdsModel>(
        ctx, AdsPictures{[](const std::vector<std::string>&, std::function<void()> done) { done(); }, {}});
    ctx.adsModel = ads.get();
    // The database answers on the run's own loop, not on the harness's, so it has to be emptied
    // here before the menu is built.
    run.drain();

    MainMenu::Hooks hooks;
    hooks.isSoundActive = [this] { return run.engine->settings->getInt("sound") == 1; };
    hooks.playSound = [this](const std::string& name) { calls.push_back(name); };
    hooks.startChatSounds = [this] { calls.push_back("startChatSounds"); };
    hooks.pauseChatSounds = [this] { calls.push_back("pauseChatSounds"); };
    hooks.startMusic = [this] { calls.push_back("startMusic"); };
    hooks.stopMusic = [this] { calls.push_back("stopMusic"); };
    // As in the app, the reload drops the menu while it is still handling the tap.
    hooks.reload = [this] {
        calls.push_back("reload");
        // The returned owner is dropped, which destroys the menu on the spot. The null pointer
        // then tells the destructor that nothing is left to remove.
        h.stage.removeChild(menu);
        menu = nullptr;
    };
    hooks.showPopup = [this](const std::string& text, const std::string& title, const std::string& mode,
                             std::function<void(bool)> answer) {
        // The answer callback is kept and not called, so a test decides when and how the popup is
        // answered.
        popups.push_back({text, title, mode, std::move(answer)});
    };
    hooks.savePushPermission = [this](bool yes) {
        pushAnswers.push_back(yes);
        run.engine->settings->setSetting("push_auth", yes ? "authorized" : "denied");
    };
    hooks.openUrl = [this](const std::string& url) { opened.push_back(url); };
    if (options.anchorHook) hooks.anchor = [this] { return options.anchor; };
    // The menu joins the stage before prepareAds() runs, so it is in place when the model prepares
    // its records. One frame of 16 ms follows.
    menu = h.stage.addNew<MainMenu>(ctx, views, std::move(hooks));
    ads->prepareAds();
    h.advance(16);
}

// The menu goes first, while the model and the context it was built with are still there. The
// context then drops its pointers to the fixture's members and returns to the run's own loop,
// because the harness is destroyed before the run.
MenuFixture::~MenuFixture() {
    if (menu) h.stage.removeChild(menu);
    ads.reset();
    run.app.ctx.adsModel = nullptr;
    run.app.ctx.views = nullptr;
    run.app.ctx.loop = &run.app.loop;
}

void MenuFixture::toggleAndSettle() {
    menu->toggle();
    h.advance(600);
}

// Throws with the name when the object found is of another type, so a wrong name gives a readable
// failure and not a null dereference.
engine::ui::ToggleButton& MenuFixture::pairButton(const std::string& name) {
    auto* b = dynamic_cast<engine::ui::ToggleButton*>(&h.find(name));
    if (!b) throw std::runtime_error(name + " is no pair button");
    return *b;
}

}  // namespace velna::testing
