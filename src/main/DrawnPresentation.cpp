#include "main/DrawnPresentation.h"

#include <cstdlib>

#include "engine/assets/HttpFetcher.h"
#include "engine/core/ErrorText.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "platform/gl/GlRenderer.h"
#include "platform/http/HttpClient.h"
#include "platform/window/SdlWindow.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

namespace {

using engine::display::Container;
using engine::display::DisplayObject;

// Whether the object and every parent pass the test.
template <typename Test>
bool allTheWayUp(const DisplayObject* o, Test&& test) {
    for (; o; o = o->parent())
        if (!test(*o)) return false;
    return true;
}

// Visible all the way up: nothing hidden or fully transparent above it.
bool shown(const DisplayObject* o) {
    return allTheWayUp(o, [](const DisplayObject& p) { return p.visible() && p.alpha() > 0; });
}

// Takes taps: a finger on its centre reaches it (or something inside it), as the stage's hit test
// decides — a control that blinks through transparency still takes taps, one under an overlay not.
bool tappable(DisplayObject* o, engine::display::Stage& stage) {
    if (!allTheWayUp(o, [](const DisplayObject& p) { return p.visible() && p.touchable(); })) return false;
    auto b = o->boundsIn(nullptr);
    if (b.width <= 0 || b.height <= 0) return false;
    for (const DisplayObject* hit = stage.hitTest({b.x + b.width / 2, b.y + b.height / 2}); hit; hit = hit->parent())
        if (hit == o) return true;
    return false;
}

bool nameMatches(const std::string& name, const std::string& wanted) {
    if (!wanted.empty() && wanted.back() == '*') return name.compare(0, wanted.size() - 1, wanted, 0, wanted.size() - 1) == 0;
    return name == wanted;
}

// Every object of the tree in drawing order (later ones are drawn above earlier ones).
template <typename Fn>
void walk(DisplayObject* o, Fn&& fn) {
    fn(o);
    if (auto* c = dynamic_cast<Container*>(o))
        for (size_t i = 0; i < c->numChildren(); ++i) walk(c->childAt(i), fn);
}

}  // namespace

DrawnPresentation::DrawnPresentation(engine::core::RunLoop& loop, engine::core::ManualClock& clock,
                                     Config& config, const DrawnOptions& options, Log log)
    : m_loop(loop),
      m_clock(clock),
      m_log(std::move(log)),
      m_stage(options.width, options.height, &clock),
      m_juggler(clock),
      m_frames(loop, m_stage),
      m_sounds(loop, options.soundDevice, true) {
    if (options.gl) {
        // A hidden window of the off-screen video driver holds the GL context; no display is needed.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        try {
            platform::window::WindowOptions w;
            w.width = options.width;
            w.height = options.height;
            w.resizable = false;
            w.hidden = true;
            m_window = std::make_unique<platform::window::SdlWindow>(w);
            m_glSize = {w.width, w.height};
            m_gl = std::make_unique<platform::gl::GlRenderer>([this] { m_window->swap(); });
            // Nothing restores a lost context here: a driver session is short.
            m_gl->setKeepPixelsForRestore(false);
        } catch (const std::exception& e) {
            m_glError = std::string("no off-screen GL context: ") + e.what();
            m_gl.reset();
            m_window.reset();
        }
    } else {
        m_glError = "pictures need the driver started with --gl";
    }
    m_frames.addTicker(&m_juggler);
    // Frames run without drawing; a screenshot draws once.
    m_frames.setRenderer(nullptr);
    m_frames.setErrorHandler([this](std::exception_ptr error) {
        if (m_log) m_log(engine::core::errorText(error));
    });
    engine::display::TextureFactory& textures = m_gl ? static_cast<engine::display::TextureFactory&>(*m_gl) : m_null;
    std::unique_ptr<engine::assets::Fetcher> fetcher = std::make_unique<engine::assets::NoNetworkFetcher>();
    if (options.network) {
        m_http = std::make_unique<platform::http::HttpClient>(loop);
        fetcher = std::make_unique<engine::assets::HttpFetcher>(*m_http);
    }
    m_assets = std::make_unique<engine::assets::AssetManager>(loop, textures, &m_sounds, std::move(fetcher), m_log);
    m_releaser = std::make_unique<engine::assets::TextureReleaser>(*m_assets);
    m_frames.addTicker(m_releaser.get());
    m_services = ViewServices{&m_stage, &m_juggler, m_assets.get(), &m_sounds};
    m_windowViews = std::make_unique<WindowViews>(m_services);
    // The stage is the window: the game's screen is its portrait column, as in the windowed game.
    m_windowViews->fitToStage(config);
    m_windowViews->followStageSize(config, loop);
}

DrawnPresentation::~DrawnPresentation() {
    // The views leave the stage before the asset store and the GL context go.
    m_windowViews.reset();
    m_stage.removeChildren();
    m_releaser.reset();
    m_assets.reset();
}

void DrawnPresentation::resize(int width, int height) {
    // What the window does when the player drags its edge: the stage follows the new size.
    m_stage.setSize(width, height);
}

void DrawnPresentation::advance(int64_t ms) { m_frames.advance(m_clock, ms); }

void DrawnPresentation::tapAt(float x, float y) {
    m_stage.handleTouch(0, engine::display::TouchPhase::Began, x, y);
    advance(50);
    m_stage.handleTouch(0, engine::display::TouchPhase::Ended, x, y);
    advance(16);
}

void DrawnPresentation::drag(float x, float y0, float y1) {
    using engine::display::TouchPhase;
    m_stage.handleTouch(0, TouchPhase::Began, x, y0);
    float dir = y1 > y0 ? 1.f : -1.f;
    for (float y = y0 + dir * 10; dir * (y1 - y) >= 0; y += dir * 10) {
        advance(16);
        m_stage.handleTouch(0, TouchPhase::Moved, x, y);
    }
    m_stage.handleTouch(0, TouchPhase::Ended, x, y1);
    advance(16);
}

DisplayObject* DrawnPresentation::findControl(const std::string& name) {
    DisplayObject* found = nullptr;
    walk(&m_stage, [&](DisplayObject* o) {
        if (nameMatches(o->name(), name) && tappable(o, m_stage)) found = o;
    });
    return found;
}

std::vector<std::string> DrawnPresentation::controls() {
    std::vector<std::string> names;
    walk(&m_stage, [&](DisplayObject* o) {
        if (!o->name().empty() && o->hasTouchListeners() && tappable(o, m_stage)) names.push_back(o->name());
    });
    return names;
}

nlohmann::json DrawnPresentation::inspect(const std::string& name) {
    nlohmann::json found = nlohmann::json::array();
    walk(&m_stage, [&](DisplayObject* o) {
        if (!nameMatches(o->name(), name)) return;
        auto b = o->boundsIn(nullptr);
        nlohmann::json item = {{"name", o->name()},     {"x", b.x},          {"y", b.y},
                               {"width", b.width},      {"height", b.height}, {"shown", shown(o)},
                               {"tappable", tappable(o, m_stage)}};
        if (auto* entry = dynamic_cast<IChatListEntry*>(o)) item["entry_status"] = entry->status();
        // How opaque it is drawn: its alpha times every parent's.
        float alpha = 1;
        for (const DisplayObject* p = o; p; p = p->parent()) alpha *= p->alpha();
        item["alpha"] = alpha;
        // What a player reads on it: a label's text; which of a pair of switches is lit.
        if (auto* label = dynamic_cast<engine::ui::Label*>(o)) item["text"] = label->text();
        if (auto* field = dynamic_cast<engine::ui::TextInput*>(o)) item["text"] = field->text();
        if (auto* toggle = dynamic_cast<engine::ui::ToggleButton*>(o)) item["selected"] = toggle->isSelected();
        if (auto* hit = m_stage.hitTest({b.x + b.width / 2, b.y + b.height / 2})) item["hit"] = hit->name().empty() ? "(unnamed)" : hit->name();
        for (const DisplayObject* p = o; p; p = p->parent())
            if (!p->visible() || p->alpha() <= 0 || !p->touchable()) {
                item["held_by"] = p->name().empty() ? "(unnamed)" : p->name();
                item["held_visible"] = p->visible();
                item["held_alpha"] = p->alpha();
                item["held_touchable"] = p->touchable();
                break;
            }
        found.push_back(item);
    });
    return found;
}

bool DrawnPresentation::shows(const std::string& name) {
    // Visible is enough: an overlay that fades in counts as shown from its first frame.
    bool found = false;
    walk(&m_stage, [&](DisplayObject* o) {
        if (!found && o->name() == name)
            found = allTheWayUp(o, [](const DisplayObject& p) { return p.visible(); });
    });
    return found;
}

std::string DrawnPresentation::screenshot(const std::filesystem::path& file) {
    if (!m_gl) return m_glError;
    // The off-screen driver's surface keeps the size it was made with.
    if (m_stage.stageWidth() > m_glSize.width || m_stage.stageHeight() > m_glSize.height)
        return "pictures are drawn at most at the size the driver started with (" +
               std::to_string(m_glSize.width) + "x" + std::to_string(m_glSize.height) +
               "); start it with --window at the size wanted";
    // Written as it is read back: no frame-sized buffer beside the frame.
    m_gl->requestPngCapture(file.string());
    m_stage.render(*m_gl);
    auto result = m_gl->takePngCapture();
    if (!result) return "the frame could not be read back";
    return *result;
}

}  // namespace velna
