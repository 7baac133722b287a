// A chat-screen component under test: a small story run (texts, settings, chat type, nodes) for the
// models, a headless stage with juggler and recording renderer, and the real generated assets the
// component asks for, loaded through the asset store with the recording renderer as texture factory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/text/BitmapFont.h"
#include "engine/text/FontRegistry.h"
#include "support/DisplayHarness.h"
#include "support/StoryFixture.h"
#include "velna/view/ViewServices.h"

namespace velna::testing {

struct ViewTestFixture {
    // folders: asset folders below the generated assets/ to load ("fonts/bitmap", ...).
    explicit ViewTestFixture(const StoryBuilder& story, const std::vector<std::string>& folders = {})
        : run(story), assets(h.loop, h.renderer, nullptr, std::make_unique<engine::assets::NoNetworkFetcher>(),
                             [](const std::string&) {}) {
        run.app.config.stageWidth = 640;
        run.app.config.stageHeight = 1136;
        views.stage = &h.stage;
        views.juggler = &h.juggler;
        views.assets = &assets;
        run.app.ctx.views = &views;
        load(folders);
    }

    // The views leave the stage while the asset store and the models still exist, as in the app.
    ~ViewTestFixture() { h.stage.removeChildren(); }

    static std::string assetDir() { return std::string(VELNA_TEST_APP_DIR) + "/assets/"; }

    void load(const std::vector<std::string>& folders) {
        if (folders.empty()) return;
        for (const auto& f : folders) assets.enqueue(assetDir() + f);
        bool done = false;
        assets.loadQueue([&](double p) { done = p >= 1; });
        for (int i = 0; i < 500 && !done; ++i) h.loop.drain();
        // Labels find their fonts in the registry, as the app's font loading leaves them.
        for (const char* name : {"Lato-Light", "Lato-Regular"}) {
            auto font = assets.getFont(name);
            if (font)
                engine::text::FontRegistry::shared().add(name, std::make_shared<engine::text::BitmapFont>(*font->description, font->page));
        }
    }

    AppContext& ctx() { return run.app.ctx; }

    test_support::DisplayHarness h;
    StoryRun run;
    engine::assets::AssetManager assets;
    ViewServices views;
};

}  // namespace velna::testing
