/*
 * Loads the bitmap fonts, skin pictures and sounds once into a function-local static store and
 * hands tests a pointer to its asset manager. Whichever accessor is called first builds the store.
 * If the font directory does not exist, or loading does not reach full progress, the pointer stays
 * null and the fixture's SetUp skips the test. The store runs on its own clock and loop, separate
 * from each test's display harness.
 */
#include "ChatViewFixture.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/RunLoop.h"
#include "engine/display/NullRenderer.h"
#include "engine/sound/SoundSystem.h"
#include "engine/text/BitmapFont.h"
#include "engine/text/FontRegistry.h"

namespace chat_test {

namespace {
struct Store {
    engine::core::ManualClock clock;
    engine::core::RunLoop loop{clock};
    engine::display::NullRenderer factory;
    engine::sound::SoundSystem sounds{loop, false};  // silent: plays by the clock
    // Declared last so that it is destroyed first, while the loop, factory and sound system handed
    // to it still exist.
    std::unique_ptr<engine::assets::AssetManager> assets;

    Store() {
        const char* env = std::getenv("VELNA_APP_DIR");
        std::filesystem::path dir = std::filesystem::path(env ? env : VELNA_TEST_APP_DIR) / "assets";
        if (!std::filesystem::exists(dir / "fonts/bitmap")) return;
        assets = std::make_unique<engine::assets::AssetManager>(loop, factory, &sounds);
        assets->enqueue({(dir / "fonts/bitmap").string(), (dir / "graphics/content/main/main").string(),
                         (dir / "graphics/content/main/velna").string(),
                         (dir / "graphics/content/main/trans.png").string()});
        for (const char* sound : {"click", "message_velna", "message_user", "texttospeech"})
            assets->enqueue((dir / "sounds" / (std::string(sound) + ".mp3")).string());
        bool done = false;
        assets->loadQueue([&](double p) { done = p >= 1; });
        // Loading progress arrives during this call; anything short of 1 afterwards counts as
        // failure.
        loop.drain();
        if (!done) {
            assets.reset();
            return;
        }
        // Labels find their fonts by name in the shared registry, as the app registers them.
        for (const char* name : {"Lato-Light", "Lato-Regular"})
            if (auto font = assets->getFont(name))
                engine::text::FontRegistry::shared().add(
                    name, std::make_shared<engine::text::BitmapFont>(*font->description, font->page));
    }
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

engine::assets::AssetManager* sharedAssets() {
    return store().assets.get();
}

size_t soundsPlayed() {
    return store().sounds.playingCount();
}

}  // namespace chat_test
