// Pictures from the asset store drawn under Mesa (off-screen window, ES 2 renderer): a picture whose
// upload was let go (nothing held it) and one uploaded only when first drawn draw the same pixels as
// the picture drawn right after its load, file for file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/assets/AssetManager.h"
#include "engine/display/Picture.h"
#include "engine/display/Stage.h"
#include "platform/gl/GlRenderer.h"
#include "platform/image/ImageCodec.h"
#include "platform/window/SdlWindow.h"

using namespace engine;
using engine::assets::AssetManager;
namespace fs = std::filesystem;

namespace {

class StoredPictureGl : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::random_device rd;
        dir = fs::temp_directory_path() / ("velna_stored_gl_" + std::to_string(rd()));
        fs::create_directories(dir / "late");
        try {
            platform::window::WindowOptions o;
            o.width = 64, o.height = 32, o.hidden = true;
            window = std::make_unique<platform::window::SdlWindow>(o);
            renderer = std::make_unique<platform::gl::GlRenderer>([this] { window->swap(); });
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no GL ES 2 context here: " << e.what();
        }
        renderer->setKeepPixelsForRestore(false);
        store = std::make_unique<AssetManager>(loop, *renderer, nullptr);
    }
    void TearDown() override {
        stage.reset();
        store.reset();
        renderer.reset();
        window.reset();
        fs::remove_all(dir);
    }

    // A 32x32 picture of opaque colour bands and a half-transparent corner.
    void writePicture(const fs::path& path) {
        std::vector<uint8_t> px(32 * 32 * 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * 32 + x) * 4];
                p[0] = static_cast<uint8_t>(x * 8), p[1] = static_cast<uint8_t>(255 - y * 8),
                p[2] = (x / 8) % 2 ? 200 : 40;
                p[3] = x < 8 && y < 8 ? 128 : 255;
            }
        ASSERT_TRUE(platform::image::writePng(path.string(), 32, 32, px));
    }
    display::Image draw(const std::shared_ptr<display::Texture>& texture) {
        stage = std::make_unique<display::Stage>(64, 32);
        stage->setBackgroundColor(0x000000);
        stage->addNew<display::Picture>(texture);
        renderer->requestCapture();
        stage->render(*renderer);
        return renderer->takeCapture();
    }

    fs::path dir;
    core::ManualClock clock;
    core::RunLoop loop{clock};
    std::unique_ptr<platform::window::SdlWindow> window;
    std::unique_ptr<platform::gl::GlRenderer> renderer;
    std::unique_ptr<AssetManager> store;
    std::unique_ptr<display::Stage> stage;
};

TEST_F(StoredPictureGl, aReleasedPictureAndOneUploadedWhenDrawnDrawAsTheLoadedOne) {
    writePicture(dir / "now.png");
    writePicture(dir / "late" / "later.png");
    store->uploadWhenDrawn({(dir / "late").string()});
    store->enqueue(dir.string());
    store->loadQueue(nullptr);
    loop.drain();
    ASSERT_EQ(store->residentTextureBytes(), 32u * 32 * 4) << "the picture under late/ is only measured";

    auto texture = store->getTexture("now");
    ASSERT_TRUE(texture);
    display::Image loaded = draw(texture);
    ASSERT_FALSE(loaded.empty());

    // The screen goes: nobody holds the picture, and its upload is let go.
    stage.reset();
    texture.reset();
    store->releaseUnused(1'000);
    store->releaseUnused(1'000 + AssetManager::kReleaseAfterMs);
    EXPECT_EQ(store->residentTextureBytes(), 0u);

    // Shown again: read from its file and uploaded as it is drawn.
    display::Image again = draw(store->getTexture("now"));
    EXPECT_EQ(again.rgba, loaded.rgba);
    display::Image later = draw(store->getTexture("later"));
    EXPECT_EQ(later.rgba, loaded.rgba);
    EXPECT_EQ(store->residentTextureBytes(), 2u * 32 * 32 * 4);
}

// The windowed game keeps a retained frame and redraws only what changed (a caret blinking). A
// picture uploaded when drawn that stays on screen outside that area is still shown, so it keeps its
// upload however long only that area is redrawn; once hidden or taken off the stage it is let go.
TEST_F(StoredPictureGl, aPictureShownOutsideTheRedrawnAreaStaysUploaded) {
    writePicture(dir / "late" / "backdrop.png");
    store->uploadWhenDrawn({(dir / "late").string()});
    store->enqueue(dir.string());
    store->loadQueue(nullptr);
    loop.drain();
    renderer->setFrameTarget(platform::gl::GlRenderer::FrameTarget::Retained);
    const size_t pictureBytes = 32u * 32 * 4;

    enum class Leaves { Hidden, Removed };
    for (Leaves leaves : {Leaves::Hidden, Leaves::Removed}) {
        SCOPED_TRACE(leaves == Leaves::Hidden ? "hidden" : "removed");
        stage = std::make_unique<display::Stage>(64, 32);
        auto* backdrop = stage->addNew<display::Picture>(store->getTexture("backdrop"));
        backdrop->setX(32);
        int64_t now = 0;
        auto frame = [&](bool whole) {
            store->releaseUnused(now);
            if (whole)
                stage->setNeedsRender();
            else
                stage->setAreaChanged({2, 2, 4, 12});  // the caret, left of the picture
            stage->render(*renderer);
            now += 530;
        };
        frame(true);
        ASSERT_EQ(store->residentTextureBytes(), pictureBytes);
        ASSERT_TRUE(renderer->lastFrameRetained());

        int partialBefore = renderer->partialFrameCount();
        while (now < 3 * AssetManager::kUndrawnReleaseMs) frame(false);
        ASSERT_GT(renderer->partialFrameCount(), partialBefore) << "only the caret's area was redrawn";
        EXPECT_EQ(store->residentTextureBytes(), pictureBytes) << "shown the whole time: not let go";

        std::unique_ptr<display::DisplayObject> kept;  // off the stage, still holding the picture
        if (leaves == Leaves::Hidden)
            backdrop->setVisible(false);
        else
            kept = stage->removeChild(backdrop);
        frame(true);
        int64_t gone = now;
        while (now < gone + AssetManager::kUndrawnReleaseMs + 1'000) frame(false);
        EXPECT_EQ(store->residentTextureBytes(), 0u) << "off the screen: let go";
    }
}

}  // namespace
