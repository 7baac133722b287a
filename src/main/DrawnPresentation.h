// The drawn views of the game under the automation driver: the stage with the root's layers, the
// tween juggler and frame loop on the driver's manual clock, the asset store and a silent sound
// system. Frames run (tweens, enter-frame, culling) without being drawn; with an off-screen GL
// context the current stage can be drawn into a picture on request. Hit tests, taps and the text
// field's keyboard input work on the stage as they do in the window.
//
// One instance per game process: a restart of the driver makes a new one, as a new process would.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Juggler.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/TextureReleaser.h"
#include "engine/core/RunLoop.h"
#include "engine/display/FrameLoop.h"
#include "engine/display/NullRenderer.h"
#include "engine/display/Stage.h"
#include "engine/sound/SoundSystem.h"
#include "velna/Config.h"
#include "velna/view/ViewServices.h"
#include "velna/view/WindowViews.h"

namespace platform::window {
class SdlWindow;
}
namespace platform::gl {
class GlRenderer;
}
namespace platform::http {
class HttpClient;
}

namespace velna {

struct DrawnOptions {
    int width = 640, height = 1136;
    // Draw with an off-screen GL context so that screenshots can be taken.
    bool gl = false;
    // Pictures named by web addresses (the cross-promotion entries) are downloaded; otherwise they
    // fail to load.
    bool network = false;
    // Sound on SDL's audio device in real time, as the windowed game plays it (a device nobody can
    // hear gives the silent clock mode); otherwise silently on the manual clock.
    bool soundDevice = false;
};

class DrawnPresentation {
public:
    using Log = std::function<void(const std::string&)>;
    DrawnPresentation(engine::core::RunLoop& loop, engine::core::ManualClock& clock, Config& config,
                      const DrawnOptions& options, Log log);
    ~DrawnPresentation();

    WindowViews& views() { return *m_windowViews; }
    ViewServices& services() { return m_services; }
    engine::assets::AssetManager& assets() { return *m_assets; }
    engine::display::Stage& stage() { return m_stage; }
    // Runs after every frame that changed the picture (the driver's lint mode); empty for none.
    void setAfterFrame(std::function<void()> after) { m_frames.setAfterFrame(std::move(after)); }

    // The window takes a new size (stage pixels): the column is placed again at once and the views
    // are laid out again once the size has held (WindowViews::followStageSize). Pictures can be
    // taken only up to the size the GL surface was made with.
    void resize(int width, int height);
    // Moves the manual clock: timers, tweens and frames run at their times.
    void advance(int64_t ms);
    // A finger down and up at a stage point, with the short hold a real tap has.
    void tapAt(float x, float y);
    // A finger drawn from (x, y0) to (x, y1) in steps of 10 px every 16 ms (a throw when long).
    void drag(float x, float y0, float y1);
    // The topmost visible control with that name (or, for a name ending in "*", that prefix), or null.
    engine::display::DisplayObject* findControl(const std::string& name);
    // Names of the visible controls that take taps now, in drawing order.
    std::vector<std::string> controls();
    // Every object with that name (or prefix, ending in "*"): name, bounds, shown, tappable and the
    // first hidden or untouchable object above it.
    nlohmann::json inspect(const std::string& name);
    // Whether an object with that name is on stage and visible (transparent or not).
    bool shows(const std::string& name);
    // Keyboard text for the focused text field.
    void typeText(const std::string& utf8) { m_stage.handleText(utf8); }

    // Draws the stage and saves it as PNG; returns an error text (empty on success).
    std::string screenshot(const std::filesystem::path& file);
    // Why pictures cannot be taken (empty when they can).
    const std::string& glError() const { return m_glError; }

private:
    engine::core::RunLoop& m_loop;
    engine::core::ManualClock& m_clock;
    Log m_log;
    std::unique_ptr<platform::window::SdlWindow> m_window;
    std::unique_ptr<platform::gl::GlRenderer> m_gl;
    std::string m_glError;
    struct {
        int width = 0, height = 0;
    } m_glSize;  // of the GL surface
    engine::display::NullRenderer m_null;
    engine::display::Stage m_stage;
    engine::anim::Juggler m_juggler;
    engine::display::FrameLoop m_frames;
    engine::sound::SoundSystem m_sounds;
    std::unique_ptr<platform::http::HttpClient> m_http;
    std::unique_ptr<engine::assets::AssetManager> m_assets;
    std::unique_ptr<engine::assets::TextureReleaser> m_releaser;
    ViewServices m_services;
    std::unique_ptr<WindowViews> m_windowViews;
};

}  // namespace velna
