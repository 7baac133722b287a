// A headless display with the game's generated interface assets, for tests of the windowed views:
// the harness (clock, stage, juggler, recording renderer), a configuration sized to the stage, a run
// context and the view services. The pictures, spinner documents and fonts are loaded once per test
// program (fonts registered under their names, as the app does); no sounds. Header-only; link
// engine_ui, engine_assets and velna_core.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/assets/AssetManager.h"
#include "engine/text/BitmapFont.h"
#include "engine/text/FontRegistry.h"
#include "support/DisplayHarness.h"
#include "velna/AppContext.h"
#include "velna/Config.h"
#include "velna/view/ViewServices.h"

namespace test_support {

inline engine::assets::AssetManager& loadedViewAssets() {
    static engine::core::ManualClock clock;
    static engine::core::RunLoop loop(clock);
    static engine::display::NullRenderer factory;
    static engine::assets::AssetManager* store = [] {
        auto* s =
            new engine::assets::AssetManager(loop, factory, nullptr, nullptr, [](const std::string&) {});
        const std::string a = std::string(std::getenv("VELNA_APP_DIR")) + "/assets/";
        s->enqueue({a + "fonts/bitmap/", a + "animations/loading/", a + "animations/preloading/",
                    a + "graphics/content/main/trans.png", a + "graphics/content/main/trans2.png",
                    a + "graphics/content/main/main/", a + "graphics/content/main/velna/",
                    a + "graphics/content/chat_types/chat_velna/"});
        s->loadQueue([](double) {});
        loop.drain();
        for (const char* name : {"Lato-Light", "Lato-Regular"})
            if (auto font = s->getFont(name))
                engine::text::FontRegistry::shared().add(
                    name, std::make_shared<engine::text::BitmapFont>(*font->description, font->page));
        return s;
    }();
    return *store;
}

struct ViewRig {
    explicit ViewRig(int width = 640, int height = 1136) : h(width, height) {
        config.updateMetrics(width, height);
        ctx.loop = &h.loop;
        ctx.config = &config;
        ctx.views = &views;
    }

    DisplayHarness h;
    velna::Config config;
    velna::AppContext ctx;
    velna::ViewServices views{&h.stage, &h.juggler, &loadedViewAssets(), nullptr};
};

}  // namespace test_support
