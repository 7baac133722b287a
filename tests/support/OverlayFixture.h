// A stage for the tests of the overlays (phone call, start and game-over screens, currency shop): the
// story models of a small database, a headless display, a silent sound system and an asset store
// loaded with stand-ins for the interface pictures, the two fonts and the sounds the overlays play.
// Header-only; link velna_story_test_support, engine_ui, engine_assets and platform_image.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/sound/SoundFixtures.h"
#include "engine/sound/SoundSystem.h"
#include "engine/text/FontRegistry.h"
#include "platform/image/ImageCodec.h"
#include "support/DisplayHarness.h"
#include "support/StoryFixture.h"
#include "velna/view/ViewServices.h"

namespace velna::testing {

struct OverlayFixture {
    // Every picture the overlays draw, as regions of one small atlas.
    static inline const std::vector<std::string> kPictures = {"trans",
                                                              "phonecall_trans",
                                                              "phonecall_bg",
                                                              "phonecall_head",
                                                              "phonecall_middle",
                                                              "phonecall_foot",
                                                              "phonecall_avatar",
                                                              "phonecall_call",
                                                              "phonecall_auflegen",
                                                              "start_text",
                                                              "start",
                                                              "over",
                                                              "btn_close",
                                                              "shop_bg",
                                                              "shop_btn_close",
                                                              "shop_darkbg",
                                                              "shop_listentry_bg",
                                                              "coin_icon_3"};

    // sounds: asset name -> length in ms, written as WAV files.
    explicit OverlayFixture(const StoryBuilder& story, std::vector<std::pair<std::string, int>> sounds = {},
                            std::vector<std::string> extraPictures = {})
        : run(story) {
        run.app.config.stageWidth = 640;
        run.app.config.stageHeight = 1136;
        run.app.config.stageScaleX = 1;
        run.app.config.stageScaleY = 1;
        writeAssets(sounds, extraPictures);
        bool done = false;
        assets.enqueue(folder.path().string() + "/");
        assets.loadQueue([&](double p) { done = done || p >= 1; });
        for (int i = 0; i < 1000 && !done; ++i) h.loop.drain();
        if (!done) throw std::runtime_error("test assets never loaded");
        auto& fonts = engine::text::FontRegistry::shared();
        std::ifstream in(std::string(VELNA_TEST_SOURCE_DIR) + "/tests/engine/text/fixtures/mini-font.xml");
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto font = std::make_shared<engine::text::BitmapFont>(
            xml, engine::display::NullRenderer::makeTexture(128, 64, "mini"));
        fonts.add("Lato-Regular", font);
        fonts.add("Lato-Light", font);
    }

    // The views go first: they stop their sounds and animations while the services still exist.
    ~OverlayFixture() { h.stage.removeChildren(); }

    AppContext& ctx() { return run.app.ctx; }
    // Whether a text was on screen in the last frame drawn (drawn, not fully transparent).
    const engine::display::TextRecord* text(const std::string& t) {
        auto* r = h.renderer.findText(t);
        return r && r->alpha > 0.001f ? r : nullptr;
    }
    // The texts on screen that start with prefix.
    std::vector<std::string> textsStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& r : h.renderer.texts())
            if (r.text.rfind(prefix, 0) == 0 && r.alpha > 0.001f) out.push_back(r.text);
        return out;
    }

    StoryRun run;
    test_support::DisplayHarness h;
    engine::sound::SoundSystem sounds{h.loop, false};
    TempDir folder;
    engine::assets::AssetManager assets{h.loop, h.renderer, &sounds,
                                        std::make_unique<engine::assets::NoNetworkFetcher>(),
                                        [](const std::string&) {}};
    ViewServices views{&h.stage, &h.juggler, &assets, &sounds};

  private:
    void writeAssets(const std::vector<std::pair<std::string, int>>& sounds,
                     const std::vector<std::string>& extra) {
        auto names = kPictures;
        names.insert(names.end(), extra.begin(), extra.end());
        // Regions of 8 x 8 side by side; their names are what the recording renderer reports.
        int w = 8 * static_cast<int>(names.size()) + 8, hgt = 8;
        std::vector<uint8_t> px(static_cast<size_t>(w) * hgt * 4, 0xff);
        platform::image::writePng((folder.path() / "ui.png").string(), w, hgt, px);
        std::ofstream xml(folder.path() / "ui.xml");
        xml << "<TextureAtlas imagePath=\"ui.png\">";
        for (size_t i = 0; i < names.size(); ++i)
            xml << "<SubTexture name=\"" << names[i] << "\" x=\"" << i * 8
                << "\" y=\"0\" width=\"8\" height=\"8\"/>";
        xml << "</TextureAtlas>";
        xml.close();
        for (const auto& [name, ms] : sounds) {
            auto bytes = soundtest::makeWav(ms, 8000);
            std::ofstream(folder.path() / (name + ".wav"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }
};

}  // namespace velna::testing
