// Real frames under Mesa: an offscreen SDL window (SDL_VIDEODRIVER=offscreen, EGL, no X server),
// the ES 2 renderer, and the colours of screen regions (not exact bytes): quads, textures, tint,
// alpha, clipping, both filters, the screenshot's row order, PNG writing and the lost-context path.
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/Juggler.h"
#include "engine/core/Clock.h"
#include "engine/display/Picture.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"
#include "engine/ui/ScrollContainer.h"
#include "platform/gl/GlRenderer.h"
#include "platform/window/SdlWindow.h"

using namespace engine::display;
using platform::gl::GlRenderer;

namespace {

struct Rgb {
    int r, g, b;
};

// Mean colour of a rectangle of a captured frame.
Rgb meanColor(const Image& img, int x0, int y0, int w, int h) {
    long sum[3] = {0, 0, 0};
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + c];
    long n = static_cast<long>(w) * h;
    return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
}

void expectNear(Rgb actual, Rgb expected, int tolerance, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

Image solidImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    Image img;
    img.width = w, img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4)
        img.rgba[i] = r, img.rgba[i + 1] = g, img.rgba[i + 2] = b, img.rgba[i + 3] = a;
    return img;
}

class GlRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        try {
            platform::window::WindowOptions o;
            o.width = 320, o.height = 480, o.hidden = true;
            window = std::make_unique<platform::window::SdlWindow>(o);
            renderer = std::make_unique<GlRenderer>([this] { window->swap(); });
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no GL ES 2 context here: " << e.what();
        }
    }
    void TearDown() override {
        stage.reset();
        renderer.reset();
        window.reset();
    }
    Image frame() {
        renderer->requestCapture();
        stage->render(*renderer);
        return renderer->takeCapture();
    }
    std::unique_ptr<platform::window::SdlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<Stage> stage = std::make_unique<Stage>(320, 480);
};

TEST_F(GlRenderTest, DrawsQuadsTexturesTintAlphaAndClipsInTheRightRows) {
    stage->setBackgroundColor(0x000000);
    stage->addNew<Quad>(160.f, 100.f, 0xFF0000);  // top left: red
    auto blue = Texture::whole(renderer->createTexture(solidImage(16, 16, 0, 0, 255)), "blue");
    auto* pic = stage->addNew<Picture>(blue);  // top right: blue, scaled up
    pic->setPosition(160, 0);
    pic->setWidth(160), pic->setHeight(100);
    auto white = Texture::whole(renderer->createTexture(solidImage(8, 8, 255, 255, 255)), "white");
    auto* tinted = stage->addNew<Picture>(white);  // green through the tint
    tinted->setPosition(0, 200), tinted->setScale(10), tinted->setTint(0x00FF00);
    auto* half = stage->addNew<Quad>(80.f, 80.f, 0xFFFFFF);  // half-transparent white
    half->setPosition(200, 200), half->setAlpha(0.5f);
    auto* clip = stage->addNew<Container>();  // clipped to 40 px high
    clip->setPosition(0, 400);
    clip->setClipRect(Rect{0, 0, 320, 40});
    clip->addNew<Quad>(320.f, 80.f, 0xFFFF00);

    Image img = frame();
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 480);
    expectNear(meanColor(img, 10, 10, 140, 80), {255, 0, 0}, 3, "red quad at the top (rows top to bottom)");
    expectNear(meanColor(img, 170, 10, 140, 80), {0, 0, 255}, 3, "blue texture");
    expectNear(meanColor(img, 10, 210, 60, 60), {0, 255, 0}, 3, "tinted texture");
    expectNear(meanColor(img, 210, 210, 60, 60), {128, 128, 128}, 4, "alpha 0.5 over black");
    expectNear(meanColor(img, 10, 405, 300, 30), {255, 255, 0}, 3, "inside the clip");
    expectNear(meanColor(img, 10, 445, 300, 30), {0, 0, 0}, 3, "cut off by the clip");
    EXPECT_EQ(renderer->drawCallCount(), 5) << "one call per texture change and one after the clip";
}

// Pixels premultiplied before they reach the renderer (the asset store's workers do it) are taken as
// they are: the same picture, premultiplied by the renderer or before, draws the same.
TEST_F(GlRenderTest, ImagesMarkedPremultipliedDrawAsThePlainOnes) {
    EXPECT_TRUE(renderer->premultipliesAlpha());
    stage->setBackgroundColor(0x000000);
    Image plain = solidImage(16, 16, 255, 128, 0, 128);
    Image marked = plain;
    premultiplyAlpha(marked);
    ASSERT_TRUE(marked.premultiplied);
    ASSERT_EQ(marked.rgba[0], 128);
    auto* left = stage->addNew<Picture>(Texture::whole(renderer->createTexture(plain), "plain"));
    left->setScale(10);
    auto* right = stage->addNew<Picture>(Texture::whole(renderer->createReloadableTexture(marked), "marked"));
    right->setPosition(160, 0), right->setScale(10);
    auto* copied = stage->addNew<Picture>(Texture::whole(renderer->createTexture(marked), "copied"));
    copied->setPosition(0, 200), copied->setScale(10);

    Image img = frame();
    Rgb expected{128, 64, 0};
    expectNear(meanColor(img, 10, 10, 140, 140), expected, 2, "premultiplied by the renderer");
    expectNear(meanColor(img, 170, 10, 140, 140), expected, 2, "marked, taken over");
    expectNear(meanColor(img, 10, 210, 140, 140), expected, 2, "marked, copied");
}

// Grey pictures (the font pages: white glyphs, premultiplied) are uploaded with two bytes a pixel;
// scaled and filtered they draw exactly as the same pixels uploaded in full colour, whether the
// renderer packs them itself or takes them packed already (the asset store's workers do it).
TEST_F(GlRenderTest, GreyPicturesDrawTheSamePixelsAsColouredOnes) {
    stage->setBackgroundColor(0x204060);
    Image grey;
    grey.width = 16, grey.height = 16;
    grey.rgba.resize(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &grey.rgba[(static_cast<size_t>(y) * 16 + x) * 4];
            auto a = static_cast<uint8_t>((x * 37 + y * 11) % 256);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(a * ((x + y) % 3) / 2);  // premultiplied: at most a
            p[3] = a;
        }
    grey.premultiplied = true;
    // The same picture with one texel of colour in its last corner: uploaded in full colour.
    Image coloured = grey;
    uint8_t* corner = &coloured.rgba[(15 * 16 + 15) * 4];
    corner[0] = 40, corner[1] = 0, corner[2] = 0, corner[3] = 255;
    auto* a = stage->addNew<Picture>(Texture::whole(renderer->createTexture(grey), "grey"));
    a->setScale(9.3f);
    auto* b = stage->addNew<Picture>(Texture::whole(renderer->createTexture(coloured), "coloured"));
    b->setPosition(0, 200), b->setScale(9.3f);
    EXPECT_TRUE(renderer->packsGreyPixels());
    Image packed = grey;
    packGreyPixels(packed);
    ASSERT_EQ(packed.luminanceAlpha.size(), 16u * 16u * 2u);
    auto* p = stage->addNew<Picture>(Texture::whole(renderer->createReloadableTexture(packed), "packed"));
    p->setPosition(160, 0), p->setScale(9.3f);
    Image img = frame();
    // Compared where the coloured texel cannot reach through the filter (its last two texels away).
    const int side = static_cast<int>(13 * 9.3f);
    int differing = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 4; ++c)
                differing += img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + c] !=
                             img.rgba[(static_cast<size_t>(y + 200) * img.width + x) * 4 + c];
    EXPECT_EQ(differing, 0);
    int differingPacked = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int ch = 0; ch < 4; ++ch)
                differingPacked += img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + ch] !=
                                   img.rgba[(static_cast<size_t>(y) * img.width + x + 160) * 4 + ch];
    EXPECT_EQ(differingPacked, 0) << "packed on the way in";
    EXPECT_GT(meanColor(img, 0, 0, side, side).r, 0x20) << "the grey picture was drawn";
}

TEST_F(GlRenderTest, BrightnessAndBlurFiltersRenderThroughLayers) {
    auto* dark = stage->addNew<Container>();
    dark->addNew<Quad>(100.f, 100.f, 0x808080);
    auto brightness = std::make_shared<ColorMatrixFilter>();
    brightness->setBrightness(-0.5f);
    dark->setFilter(brightness);

    auto* sharp = stage->addNew<Container>();
    sharp->setPosition(150, 150);
    sharp->addNew<Quad>(100.f, 100.f, 0xFFFFFF);
    sharp->setFilter(std::make_shared<BlurFilter>(10.f));

    Image img = frame();
    expectNear(meanColor(img, 20, 20, 60, 60), {0, 0, 0}, 4, "0.5 minus 0.5 is black");
    brightness->setBrightness(0.3f);
    img = frame();
    expectNear(meanColor(img, 20, 20, 60, 60), {205, 205, 205}, 5, "0.5 plus 0.3");
    // The blur spreads white over the edge: just outside is no longer black, the centre stays white.
    Rgb outside = meanColor(img, 143, 190, 4, 20);
    Rgb centre = meanColor(img, 190, 190, 20, 20);
    EXPECT_GT(outside.r, 20);
    EXPECT_GT(centre.r, 240);
}

// A filtered object that changes size as it animates keeps the layers of its current size only: the
// last size's go as soon as a new size is made, and a size drawn again is reused, not grown.
TEST_F(GlRenderTest, AFilteredObjectChangingSizeKeepsTheLayersOfOneSize) {
    stage->setBackgroundColor(0x000000);
    auto* blurred = stage->addNew<Container>();
    blurred->setPosition(40, 40);
    auto* quad = blurred->addNew<Quad>(100.f, 100.f, 0xFFFFFF);
    blurred->setFilter(std::make_shared<BlurFilter>(6.f));
    auto drawAt = [&](float side) {
        quad->setWidth(side), quad->setHeight(side);
        stage->render(*renderer);
        return renderer->layerBytes();
    };
    const size_t small = drawAt(100);
    ASSERT_GT(small, 0u);
    EXPECT_EQ(drawAt(100), small) << "the same size again reuses its layers";
    const size_t large = drawAt(200);
    EXPECT_GT(large, small);
    EXPECT_EQ(drawAt(200), large) << "the small layers went when the large ones were made";
    EXPECT_EQ(drawAt(100), small) << "and the large ones when the small came back";
    // What the blur draws is the same whether its layers were made now or reused.
    Image made = frame();
    Image reused = frame();
    EXPECT_EQ(made.rgba, reused.rgba);
}

// Pixels of every colour and opacity, none like its neighbours: a picture moved or cut by a pixel shows.
Image noiseImage(int w, int h) {
    Image img;
    img.width = w, img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    uint32_t seed = 12345;
    for (auto& c : img.rgba) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t i = 3; i < img.rgba.size(); i += 16) img.rgba[i] = 255;  // some opaque pixels too
    return img;
}

// A brightness-filtered object that reaches past the frame (a background wider than the stage, a
// drifting strip) is drawn through a layer of what the frame can show only, not of its whole box,
// and gives the same pixels: each frame below is compared with the same scene drawn in a frame that
// holds the object whole (larger, the scene moved by whole pixels), past each edge, under a clip, one
// inside another, and in a partial frame whose area cuts through the layer. (A blur keeps the layer
// of its whole box; its taps between texels do not give exactly the same pixels at another place.)
TEST_F(GlRenderTest, ABrightnessLayerHoldsWhatTheFrameShowsAndDrawsTheSamePixels) {
    auto noise = Texture::whole(renderer->createTexture(noiseImage(280, 230)), "noise");
    constexpr int kW = 120, kH = 200, kDx = 100,
                  kDy = 140;  // the small frame, and where it lies in the large
    constexpr size_t kFrameLayer = static_cast<size_t>(kW) * kH * 4, kWholeBox = 280 * 230 * 4;
    auto brightness = [] {
        auto f = std::make_shared<ColorMatrixFilter>();
        f->setBrightness(-0.35f);
        return std::shared_ptr<Filter>(f);
    };
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Filter>()> filter;
        float x, y;  // the object in the small frame
        size_t maxLayerBytes;
        bool clipped = false;
        std::function<std::shared_ptr<Filter>()> inner = {};  // a filter on a part of the object
    };
    const Case cases[] = {
        {"past the left, right and top edges", brightness, -80, -20, kFrameLayer},
        {"past the left, right and bottom edges", brightness, -80, 90, kFrameLayer},
        {"under a clip", brightness, -80, -20, static_cast<size_t>(78) * 151 * 4, true},
        // The inner part (the picture at 0.43, from x = 100) reaches past the right edge too.
        {"one inside another", brightness, -80, 90, kFrameLayer + static_cast<size_t>(100) * 99 * 4, false,
         brightness},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto build = [&](float dx, float dy, bool withPart = true) {
            stage = std::make_unique<Stage>(kW + 2 * kDx, kH + 2 * kDy);
            stage->setBackgroundColor(0x305070);
            auto* holder = stage->addNew<Container>();
            if (c.clipped) holder->setClipRect(Rect{dx + 10, dy + 20.5f, 77, 150});
            auto* object = holder->addNew<Container>();
            object->setPosition(c.x + dx, c.y + dy);
            object->addNew<Picture>(noise);
            auto* part = object->addNew<Container>();
            part->setPosition(100, 60);
            auto* scaled = part->addNew<Picture>(noise);
            scaled->setScale(0.43f), scaled->setAlpha(0.8f), scaled->setVisible(withPart);
            if (c.inner) part->setFilter(c.inner());
            object->setFilter(c.filter());
        };
        build(kDx, kDy);
        Image whole = frame();
        if (c.inner) {
            // The reference shows the inner part in every row it covers (a layer cut wrongly would cut
            // it in the reference too): 100 + 120.4 wide from the object's left, 60 + 98.9 from its top.
            build(kDx, kDy, false);
            Image without = frame();
            int rows = 0;
            const int left = static_cast<int>(c.x) + kDx + 100, top = static_cast<int>(c.y) + kDy + 60;
            for (int y = top; y < top + 98; ++y)
                rows += std::memcmp(&whole.rgba[(static_cast<size_t>(y) * whole.width + left) * 4],
                                    &without.rgba[(static_cast<size_t>(y) * without.width + left) * 4],
                                    120 * 4) != 0;
            EXPECT_EQ(rows, 98) << "the inner part shows in every row of the reference";
        }
        GlRenderer cut([this] { window->swap(); });
        build(0, 0);
        stage->setSize(kW, kH);
        cut.requestCapture();
        stage->render(cut);
        Image shown = cut.takeCapture();
        ASSERT_EQ(shown.width, kW);
        ASSERT_EQ(shown.height, kH);
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            differing +=
                std::memcmp(&shown.rgba[static_cast<size_t>(y) * kW * 4],
                            &whole.rgba[(static_cast<size_t>(y + kDy) * whole.width + kDx) * 4], kW * 4) != 0;
        EXPECT_EQ(differing, 0) << "rows differing from the object drawn whole";
        EXPECT_GT(cut.layerBytes(), 0u);
        EXPECT_LE(cut.layerBytes(), c.maxLayerBytes) << "the whole box would be " << kWholeBox;
    }

    // A partial frame (a caret over the object blinks) redraws its area through the layer cut to it.
    int age = 1;
    renderer->setBufferAge([&age] { return age; });
    stage = std::make_unique<Stage>(kW, kH);
    stage->setBackgroundColor(0x305070);
    auto* object = stage->addNew<Container>();
    object->setPosition(-80, -20);
    object->addNew<Picture>(noise);
    object->setFilter(brightness());
    auto* caret = stage->addNew<Quad>(3, 30, 0xFFFFFF);
    caret->setPosition(60.5f, 50.25f);
    Image on = frame();
    caret->setVisible(false);
    Image off = frame();
    caret->setVisible(true);
    Image onAgain = frame();
    EXPECT_EQ(renderer->partialFrameCount(), 2);
    EXPECT_LE(renderer->layerBytes(), static_cast<size_t>(7 * 34 * 4)) << "the layer of the caret's box";
    EXPECT_TRUE(onAgain.rgba == on.rgba) << "partial frames through the cut layer equal whole ones";
    age = 0;
    caret->setVisible(false);
    Image offWhole = frame();
    EXPECT_EQ(renderer->partialFrameCount(), 2);
    EXPECT_TRUE(offWhole.rgba == off.rgba);
}

// Resident memory in KiB (Linux), for what the software rasteriser keeps in process memory.
long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Under Mesa's software rasteriser a texture lives in process memory, and the rasteriser may keep
// the ones the last frame drew referenced until it begins another scene (in the game: a background
// let go after its cross-fade kept its 4 MiB until the next drawn frame; this small scene does not
// always show that). After freeReleased() the memory of a picture let go after it was drawn is
// back, the window's pixels are as they were (a retained or preserved back buffer is drawn over in
// part later), and the next frame draws as it would have, into the window and the retained frame.
TEST_F(GlRenderTest, ATextureLetGoAfterItWasDrawnGivesItsMemoryBackWithoutAnotherFrame) {
    const std::string version = GlRenderer::versionString();
    if (version.find("llvmpipe") == std::string::npos && version.find("softpipe") == std::string::npos)
        GTEST_SKIP() << "textures are not in process memory under " << version;
#if defined(__GLIBC__)
    // As the game sets it: glibc would otherwise raise its mmap threshold once the first large
    // buffer is freed and keep the later ones in the heap, where freeing them shows in no figure.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Before any frame there is nothing drawn to let go of.
    renderer->createTexture(solidImage(8, 8, 1, 2, 3)).reset();
    renderer->freeReleased();

    auto windowPixels = [] {
        std::vector<uint8_t> px(320 * 480 * 4);
        glReadPixels(0, 0, 320, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    for (auto target : {GlRenderer::FrameTarget::Window, GlRenderer::FrameTarget::Retained}) {
        SCOPED_TRACE(target == GlRenderer::FrameTarget::Window ? "window" : "retained frame");
        renderer->setFrameTarget(target);
        stage = std::make_unique<Stage>(320, 480);
        stage->setBackgroundColor(0x204060);
        auto big =
            Texture::whole(renderer->createReloadableTexture(solidImage(1024, 1024, 200, 100, 50)), "big");
        auto* picture = stage->addNew<Picture>(big);
        picture->setScale(0.5f);
        auto* caret = stage->addNew<Quad>(20, 20, 0xFFFFFF);  // drawn after it, with another texture
        caret->setPosition(200, 300);
        stage->render(*renderer);
        renderer->finish();
        const std::vector<uint8_t> drawn = windowPixels();
        const long held = residentKiB();

        big.reset();
        stage->removeChild(picture).reset();  // the last holder: the GL texture is deleted
        renderer->freeReleased();
        EXPECT_LT(residentKiB(), held - 3 * 1024) << "the texture's 4 MiB went back when it was let go";
        EXPECT_EQ(windowPixels(), drawn) << "nothing on screen changed";
        renderer->freeReleased();  // nothing deleted since: nothing to do
        EXPECT_EQ(windowPixels(), drawn);

        // The next frame draws as it would have: the picture gone, the caret in place.
        Image next = frame();
        expectNear(meanColor(next, 202, 302, 16, 16), {255, 255, 255}, 2, "the caret");
        expectNear(meanColor(next, 20, 20, 100, 100), {0x20, 0x40, 0x60}, 2, "the picture is gone");
    }
}

// A frame written to PNG as it is read back, in bands of rows, holds the same pixels as the frame
// captured whole, row order included (480 rows: the last band is a short one); a file that cannot be
// written is reported and left behind nowhere.
TEST_F(GlRenderTest, AFrameWrittenAsPngWhileReadBackHoldsTheCapturedPixels) {
    auto noise = Texture::whole(renderer->createTexture(noiseImage(150, 200)), "noise");
    stage->setBackgroundColor(0x305070);
    auto* pic = stage->addNew<Picture>(noise);
    pic->setScale(2.1f), pic->setPosition(7.5f, 40.25f);
    Image captured = frame();
    auto path =
        std::filesystem::temp_directory_path() / ("velna-png-capture-" + std::to_string(getpid()) + ".png");
    EXPECT_FALSE(renderer->takePngCapture()) << "nothing before a frame";
    renderer->requestPngCapture(path.string());
    stage->setNeedsRender();
    stage->render(*renderer);
    auto result = renderer->takePngCapture();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "");
    EXPECT_FALSE(renderer->takePngCapture()) << "taken once";
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(rgba->w, captured.width);
    ASSERT_EQ(rgba->h, captured.height);
    int differing = 0;
    for (int y = 0; y < rgba->h; ++y)
        differing +=
            std::memcmp(static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                        &captured.rgba[static_cast<size_t>(y) * captured.width * 4],
                        static_cast<size_t>(captured.width) * 4) != 0;
    SDL_FreeSurface(rgba);
    EXPECT_EQ(differing, 0) << "rows differing from the captured frame";
    std::filesystem::remove(path);

    renderer->requestPngCapture("/nonexistent-dir/x.png");
    stage->setNeedsRender();
    stage->render(*renderer);
    result = renderer->takePngCapture();
    ASSERT_TRUE(result);
    EXPECT_NE(result->find("/nonexistent-dir/x.png"), std::string::npos) << *result;
}

TEST_F(GlRenderTest, ScreenshotIsWrittenAsPngAndTexturesSurviveALostContext) {
    auto red = Texture::whole(renderer->createTexture(solidImage(4, 4, 255, 0, 0)), "red");
    auto* pic = stage->addNew<Picture>(red);
    pic->setScale(20);
    Image img = frame();
    auto path = std::filesystem::temp_directory_path() / "velna-render-test.png";
    std::string error;
    ASSERT_TRUE(platform::gl::savePng(img, path.string(), &error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
    EXPECT_FALSE(platform::gl::savePng(img, "/nonexistent-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);

    Image broken;
    broken.width = broken.height = 8;  // no pixels behind the size
    EXPECT_THROW(renderer->createTexture(broken), std::invalid_argument);
    EXPECT_THROW(renderer->createTexture(solidImage(70000, 1, 0, 0, 0)), std::invalid_argument);

    renderer->simulateContextLoss();
    EXPECT_EQ(renderer->contextRestored(), 0);
    img = frame();
    expectNear(meanColor(img, 10, 10, 60, 60), {255, 0, 0}, 3, "restored texture");
}

// Textures whose pixels the asset store can decode again keep no copy when the switch is off; a lost
// context then restores them from what the reload function gives, and counts those it cannot.
TEST_F(GlRenderTest, ReloadableTexturesKeepNoPixelsAndComeBackThroughTheReloadFunction) {
    renderer->setKeepPixelsForRestore(false);
    auto green = Texture::whole(renderer->createReloadableTexture(solidImage(4, 4, 0, 255, 0)), "green");
    auto kept = Texture::whole(renderer->createTexture(solidImage(4, 4, 0, 0, 255)), "kept");
    EXPECT_EQ(renderer->texturesKeepingPixels(), 1);  // only the one nothing could give again
    auto* a = stage->addNew<Picture>(green);
    a->setScale(20);
    auto* b = stage->addNew<Picture>(kept);
    b->setScale(20);
    b->setX(100);

    renderer->simulateContextLoss();
    EXPECT_EQ(renderer->contextRestored(), 1) << "without a reload function the dropped pixels are gone";
    renderer->simulateContextLoss();
    const TextureSource* asked = nullptr;
    EXPECT_EQ(renderer->contextRestored([&](const TextureSource* source) -> std::optional<Image> {
        asked = source;
        return solidImage(4, 4, 0, 255, 0);
    }),
              0);
    EXPECT_EQ(asked, green->source().get());
    Image img = frame();
    expectNear(meanColor(img, 10, 10, 60, 60), {0, 255, 0}, 3, "reloaded texture");
    expectNear(meanColor(img, 110, 10, 60, 60), {0, 0, 255}, 3, "kept texture");

    renderer->simulateContextLoss();
    EXPECT_EQ(renderer->contextRestored([](const TextureSource*) { return solidImage(2, 2, 0, 0, 0); }), 1)
        << "pixels of another size are refused";
}

// A caret-like quad that blinks changes only its own area: with a back buffer that still holds the
// last frame, that area alone is drawn again, and the picture equals a whole redraw; a back buffer
// of unknown content, a size change or any other change give whole frames.
TEST_F(GlRenderTest, AVisibilityChangeOfAQuadRedrawsOnlyItsAreaWithTheSamePixels) {
    int age = 1;
    renderer->setBufferAge([&age] { return age; });
    auto blue = Texture::whole(renderer->createTexture(solidImage(4, 4, 0, 0, 255)), "blue");
    auto* back = stage->addNew<Picture>(blue);
    back->setScale(80);
    back->setAlpha(0.5f);
    auto* caret = stage->addNew<Quad>(3, 30, 0xFFFFFF);
    caret->setPosition(40.5f, 50.25f);
    Image shown = frame();
    EXPECT_EQ(renderer->partialFrameCount(), 0) << "the first frame is whole";

    caret->setVisible(false);
    EXPECT_FALSE(stage->needsFullRender());
    Image hidden = frame();
    EXPECT_EQ(renderer->partialFrameCount(), 1);
    caret->setVisible(true);
    Image again = frame();
    EXPECT_EQ(renderer->partialFrameCount(), 2);
    EXPECT_EQ(again.rgba, shown.rgba) << "partial frames leave the same pixels as whole ones";
    expectNear(meanColor(hidden, 41, 52, 2, 26), meanColor(shown, 10, 200, 20, 20), 3, "caret gone");
    expectNear(meanColor(again, 41, 52, 2, 26), {255, 255, 255}, 3, "caret back");

    age = 0;  // unknown content: whole frame
    caret->setVisible(false);
    Image whole = frame();
    EXPECT_EQ(renderer->partialFrameCount(), 2);
    EXPECT_EQ(whole.rgba, hidden.rgba);

    age = 1;
    caret->setVisible(true);
    back->setX(1);  // a change anywhere else: whole frame
    frame();
    EXPECT_EQ(renderer->partialFrameCount(), 2);
}

// A scene for runs of small changes: a picture behind, a list of messages that scrolls, a layer
// under a brightness filter, a picture that fades and a caret, built on a stage of the caller's.
struct ChangingScene {
    Stage& stage;
    engine::core::ManualClock clock;
    engine::anim::Juggler juggler{clock};
    engine::ui::ScrollContainer* list = nullptr;
    Picture* fading = nullptr;
    Quad* caret = nullptr;
    void addMessage(int i) {
        auto* m = list->addNew<Quad>(200.f, 70.f, 0xE0E0E0 - static_cast<uint32_t>(i) * 0x101010);
        m->setPosition(i % 2 ? 90.f : 10.f, static_cast<float>(i) * 80.f);
        m->setAlpha(0.9f);
    }
    ChangingScene(Stage& s, GlRenderer& r) : stage(s) {
        auto blue = Texture::whole(r.createTexture(solidImage(4, 4, 30, 60, 200)), "blue");
        auto* back = stage.addNew<Picture>(blue);
        back->setScale(80);
        back->setAlpha(0.7f);
        list = stage.addNew<engine::ui::ScrollContainer>(300.f, 200.f);
        list->setPosition(10, 100);
        for (int i = 0; i < 3; ++i) addMessage(i);
        auto* dimmed = stage.addNew<Container>();
        dimmed->setPosition(20, 330);
        dimmed->addNew<Quad>(120.f, 40.f, 0xC08040);
        auto brightness = std::make_shared<ColorMatrixFilter>();
        brightness->setBrightness(-0.3f);
        dimmed->setFilter(brightness);
        fading = stage.addNew<Picture>(blue);
        fading->setPosition(200.3f, 330.6f);
        fading->setScale(10);
        caret = stage.addNew<Quad>(3, 30, 0xFFFFFF);
        caret->setPosition(40.5f, 420.25f);
    }
    void toggleCaret() { caret->setVisible(!caret->visible()); }
    void advance(int64_t ms) {
        clock.advance(ms);
        juggler.advanceTo(clock.nowMs());
    }
};

// Frames drawn into the retained frame: after a run of small changes (a caret blinking, a fade, a
// message arriving in a list, a scroll, a resize) both the retained frame and the window it is copied
// to hold exactly the pixels that a whole redraw straight into the window gives. The caret and the
// fade redraw only their boxes; a filtered layer elsewhere on the stage is drawn over correctly.
TEST_F(GlRenderTest, TheRetainedFrameAfterPartialUpdatesEqualsAWholeRedraw) {
    renderer->setFrameTarget(GlRenderer::FrameTarget::Retained);
    GlRenderer whole([this] { window->swap(); });  // the reference: whole frames into the window
    ChangingScene scene(*stage, *renderer);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool partial;
    };
    const Step steps[] = {
        {"first frame", [] {}, false},
        {"caret off", [&] { scene.caret->setVisible(false); }, true},
        {"caret on", [&] { scene.caret->setVisible(true); }, true},
        {"a fade half way",
         [&] {
             scene.juggler.tween(*scene.fading, 1.0, {.alpha = 0.2f}).detach();
             scene.advance(500);
         },
         true},
        {"the fade's end", [&] { scene.advance(600); }, true},
        {"a message arrives", [&] { scene.addMessage(3); }, false},
        {"the list scrolls", [&] { scene.list->setVerticalScrollPosition(75.5f); }, false},
        {"caret off after the scroll", [&] { scene.caret->setVisible(false); }, true},
        {"a smaller window", [&] { stage->setSize(300, 440); }, false},
        {"caret on at the new size", [&] { scene.caret->setVisible(true); }, true},
    };
    for (const auto& step : steps) {
        step.change();
        int before = renderer->partialFrameCount();
        Image shown = frame();
        EXPECT_EQ(renderer->partialFrameCount() - before, step.partial ? 1 : 0) << step.what;
        EXPECT_TRUE(renderer->lastFrameRetained()) << step.what;
        Image kept = renderer->readRetainedFrame();

        stage->setNeedsRender();
        whole.requestCapture();
        stage->render(whole);
        Image reference = whole.takeCapture();
        ASSERT_EQ(reference.width, stage->stageWidth()) << step.what;
        ASSERT_EQ(kept.width, reference.width) << step.what;
        ASSERT_EQ(kept.height, reference.height) << step.what;
        // Compared without printing a megabyte of pixels when they differ.
        EXPECT_TRUE(kept.rgba == reference.rgba) << step.what << ": the retained frame";
        EXPECT_TRUE(shown.rgba == reference.rgba) << step.what << ": the window";
    }
    EXPECT_FALSE(whole.lastFrameRetained());
}

// Retained only while the window does not know its back buffer's age; with a known age the frame
// goes straight to the window (partial there too) and the retained frame is given back.
TEST_F(GlRenderTest, TheRetainedFrameIsUsedWhileTheBackBufferAgeIsUnknown) {
    int age = 0;
    renderer->setBufferAge([&age] { return age; });
    renderer->setFrameTarget(GlRenderer::FrameTarget::RetainedWhenAgeUnknown);
    stage->addNew<Quad>(100.f, 100.f, 0x804020);
    auto* caret = stage->addNew<Quad>(3, 30, 0xFFFFFF);
    caret->setPosition(140, 50);
    struct Case {
        int age;
        bool retained, partial;
    };
    const Case cases[] = {
        {0, true, false}, {0, true, true}, {1, false, true}, {1, false, true}, {0, true, false}};
    for (const auto& c : cases) {
        age = c.age;
        caret->setVisible(!caret->visible());
        int before = renderer->partialFrameCount();
        frame();
        EXPECT_EQ(renderer->lastFrameRetained(), c.retained) << "age " << c.age;
        EXPECT_EQ(renderer->partialFrameCount() - before, c.partial ? 1 : 0) << "age " << c.age;
        EXPECT_EQ(renderer->readRetainedFrame().empty(), !c.retained) << "age " << c.age;
    }
}

// Where the back buffer's age is unknown but the window can show a box of it, frames go straight to
// the back buffer and are shown by copying from it, which leaves it holding the last frame: small
// changes redraw only their box there and show just that box, with no retained frame. After a swap
// (whole frames, here followed by scribbling over the back buffer, as a window may leave anything in
// it) the next small change is drawn whole and shown by a copy. A run of steps is played twice on
// the same scene, once with whole frames only for the reference pixels, once with the renderer under
// test; each frame's window pixels must equal the reference. A window that turns out unable to show a
// box gets the frame swapped, and later frames go to the retained frame.
TEST_F(GlRenderTest, FramesShownByCopiesFromTheBackBufferEqualWholeRedraws) {
    using Scene = ChangingScene;
    enum Shown { Swapped, Copied, BoxCopied };
    struct Step {
        const char* what;
        std::function<void(Scene&)> change;
        Shown shown;
    };
    const Step steps[] = {
        {"first frame", [](Scene&) {}, Swapped},
        {"caret off after the swap", [](Scene& s) { s.toggleCaret(); }, Copied},
        {"caret on", [](Scene& s) { s.toggleCaret(); }, BoxCopied},
        {"caret off", [](Scene& s) { s.toggleCaret(); }, BoxCopied},
        {"a fade half way",
         [](Scene& s) {
             s.juggler.tween(*s.fading, 1.0, {.alpha = 0.2f}).detach();
             s.advance(500);
         },
         BoxCopied},
        {"the fade's end", [](Scene& s) { s.advance(600); }, BoxCopied},
        {"a message arrives", [](Scene& s) { s.addMessage(3); }, Swapped},
        {"the list scrolls", [](Scene& s) { s.list->setVerticalScrollPosition(75.5f); }, Swapped},
        {"caret on after the scroll", [](Scene& s) { s.toggleCaret(); }, Copied},
        {"caret off", [](Scene& s) { s.toggleCaret(); }, BoxCopied},
        {"a smaller window", [](Scene& s) { s.stage.setSize(300, 440); }, Swapped},
        {"caret on at the new size", [](Scene& s) { s.toggleCaret(); }, Copied},
        {"caret off at the new size", [](Scene& s) { s.toggleCaret(); }, BoxCopied},
    };

    // The reference: whole frames into the window.
    std::vector<Image> reference;
    {
        GlRenderer whole([this] { window->swap(); });
        Stage own(320, 480);
        Scene scene(own, whole);
        for (const auto& step : steps) {
            step.change(scene);
            scene.stage.setNeedsRender();
            whole.requestCapture();
            scene.stage.render(whole);
            reference.push_back(whole.takeCapture());
        }
    }

    int swaps = 0;
    bool windowCan = true;
    std::vector<std::array<int, 4>> boxes;
    GlRenderer tested([&] {
        ++swaps;
        window->swap();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    tested.setBufferAge([] { return 0; });
    tested.setFrameTarget(GlRenderer::FrameTarget::RetainedWhenAgeUnknown);
    tested.setAreaPresenter([&](int x, int y, int w, int h) {
        if (windowCan) boxes.push_back({x, y, w, h});
        return windowCan;
    });
    Stage own(320, 480);
    Scene scene(own, tested);
    auto render = [&] {
        tested.requestCapture();
        scene.stage.render(tested);
        return tested.takeCapture();
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        step.change(scene);
        int partialBefore = tested.partialFrameCount(), swapsBefore = swaps;
        size_t boxesBefore = boxes.size();
        Image shown = render();
        EXPECT_EQ(tested.partialFrameCount() - partialBefore, step.shown == BoxCopied ? 1 : 0) << step.what;
        EXPECT_EQ(swaps - swapsBefore, step.shown == Swapped ? 1 : 0) << step.what;
        EXPECT_EQ(tested.lastFrameCopied(), step.shown != Swapped) << step.what;
        EXPECT_FALSE(tested.lastFrameRetained()) << step.what;
        EXPECT_TRUE(tested.readRetainedFrame().empty()) << step.what << ": no retained frame";
        if (step.shown == Copied) {
            ASSERT_EQ(boxes.size(), boxesBefore + 1) << step.what;
            std::array<int, 4> window{0, 0, scene.stage.stageWidth(), scene.stage.stageHeight()};
            EXPECT_EQ(boxes.back(), window) << step.what << ": the whole window";
        }
        ASSERT_EQ(shown.width, reference[i].width) << step.what;
        ASSERT_EQ(shown.height, reference[i].height) << step.what;
        EXPECT_TRUE(shown.rgba == reference[i].rgba) << step.what << ": the window";
    }
    // The caret's box at the new size, in whole pixels and one more, cut at the window's bottom edge:
    // x 39..45, rows 419..440 from the top, the bottom 21 rows as GL counts them.
    EXPECT_EQ(boxes.back(), (std::array<int, 4>{39, 0, 6, 21}));

    windowCan = false;
    scene.toggleCaret();
    render();
    EXPECT_EQ(swaps, 5) << "a box the window cannot show: the frame (whole in the back buffer) is swapped";
    scene.toggleCaret();
    render();
    EXPECT_TRUE(tested.lastFrameRetained()) << "then the retained frame";
    EXPECT_FALSE(tested.lastFrameCopied());
}

// Where the window can show a part of its back buffer, a partial frame of the retained frame shows
// only its box, which holds the retained frame's pixels there; a window that cannot, a whole frame
// or a screenshot get the whole frame and a swap.
TEST_F(GlRenderTest, APartialRetainedFrameShowsOnlyItsBoxWhereTheWindowCan) {
    bool windowCan = true;
    int swaps = 0;
    std::vector<std::array<int, 4>> shown;
    renderer = std::make_unique<GlRenderer>([&] {
        ++swaps;
        window->swap();
    });
    renderer->setFrameTarget(GlRenderer::FrameTarget::Retained);
    renderer->setAreaPresenter([&](int x, int y, int w, int h) {
        if (windowCan) shown.push_back({x, y, w, h});
        return windowCan;
    });
    stage->addNew<Quad>(320.f, 480.f, 0x204060);
    auto* caret = stage->addNew<Quad>(3, 30, 0xFFFFFF);
    caret->setPosition(40.5f, 50.25f);
    auto render = [&](bool capture) {
        if (capture) renderer->requestCapture();
        stage->render(*renderer);
        return renderer->takeCapture();
    };
    render(false);
    EXPECT_EQ(swaps, 1) << "a whole frame is swapped";

    caret->setVisible(false);
    render(false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(swaps, 1) << "the box alone is shown";
    // The caret's box in whole pixels and one more: x 40.5..43.5, y 50.25..80.25 (rows 49..82 from
    // the top, 398..431 from the bottom).
    EXPECT_EQ(shown[0], (std::array<int, 4>{39, 398, 6, 33}));
    Image kept = renderer->readRetainedFrame();
    std::vector<uint8_t> box(static_cast<size_t>(6) * 33 * 4);
    glReadPixels(39, 480 - 49 - 33, 6, 33, GL_RGBA, GL_UNSIGNED_BYTE, box.data());
    for (int row = 0; row < 33; ++row)
        for (int col = 0; col < 6; ++col)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(box[(static_cast<size_t>(32 - row) * 6 + col) * 4 + c],
                          kept.rgba[(static_cast<size_t>(49 + row) * 320 + 39 + col) * 4 + c])
                    << "the back buffer holds the retained frame in the box, at " << col << "," << row;

    caret->setVisible(true);
    Image captured = render(true);
    EXPECT_EQ(shown.size(), 1u) << "a screenshot takes the whole frame";
    EXPECT_EQ(swaps, 2);
    EXPECT_TRUE(captured.rgba == renderer->readRetainedFrame().rgba);

    windowCan = false;
    caret->setVisible(false);
    render(false);
    EXPECT_EQ(swaps, 3) << "a window that cannot show a box gets the whole frame";
    EXPECT_EQ(renderer->areaPresentCount(), 1);
}

TEST(WindowFitTest, PortraitDesignFitsTheUsableScreen) {
    struct Case {
        int usableW, usableH, w, h;
    };
    const Case cases[] = {
        {1920, 1040, 585, 1040}, {3840, 2160, 640, 1136}, {500, 2000, 500, 887}, {0, 0, 640, 1136}};
    for (auto c : cases) {
        auto s = platform::window::fitPortrait(640, 1136, c.usableW, c.usableH);
        EXPECT_EQ(s.width, c.w) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(s.height, c.h) << c.usableW << "x" << c.usableH;
    }
}

}  // namespace
