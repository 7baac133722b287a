#include "platform/window/SdlWindow.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform::window {

namespace {

// EGL and GLX as SDL loaded them, looked up by name so that neither library is linked here. They are
// taken from the libraries already in the process, never through SDL_GL_GetProcAddress: under GLX
// that answers every name with a dispatch stub, also for EGL's.
constexpr int kEglDraw = 0x3059, kEglRenderBuffer = 0x3086, kEglSingleBuffer = 0x3085,
              kEglSwapBehavior = 0x3093, kEglBufferPreserved = 0x3094, kEglBufferAge = 0x313D,
              kEglExtensions = 0x3055, kEglLargestPbuffer = 0x3058, kGlxBackBufferAge = 0x20F4;

bool hasWord(const char* list, const char* word) {
    if (!list) return false;
    size_t n = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// The libraries of `names` that are loaded already (SDL loaded them), each opened once and held while
// functions are looked up in them: a dlopen of a library that is not loaded searches the library
// path for it, so asking again for every function cost a search per function and library.
class LoadedLibraries {
  public:
    explicit LoadedLibraries(const char* const* names) {
        for (const char* const* name = names; *name; ++name)
            if (void* handle = dlopen(*name, RTLD_NOW | RTLD_NOLOAD)) m_handles.push_back(handle);
    }
    ~LoadedLibraries() {
        for (void* handle : m_handles) dlclose(handle);  // the libraries stay: SDL holds them
    }
    LoadedLibraries(const LoadedLibraries&) = delete;
    LoadedLibraries& operator=(const LoadedLibraries&) = delete;
    // The first of the libraries that has it, or null.
    template <class F>
    F function(const char* name) const {
        for (void* handle : m_handles)
            if (void* fn = dlsym(handle, name)) return reinterpret_cast<F>(fn);
        return nullptr;
    }

  private:
    std::vector<void*> m_handles;
};

const char* const kEglLibraries[] = {"libEGL.so.1", "libEGL.so", nullptr};
const char* const kGlxLibraries[] = {"libGLX.so.0", "libGL.so.1", "libGL.so", nullptr};

using EglGetDisplay = void* (*)();
using EglGetSurface = void* (*)(int);
using EglQuerySurface = unsigned (*)(void*, void*, int, int*);
using EglQueryString = const char* (*)(void*, int);
using GlxGetDisplay = void* (*)();
using GlxGetDrawable = unsigned long (*)();
using GlxQueryExtensions = const char* (*)(void*, int);
using GlxQueryDrawable = void (*)(void*, unsigned long, int, unsigned int*);
using GlxCopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);

struct GlxFunctions {
    explicit GlxFunctions(const LoadedLibraries& glx)
        : getDisplay(glx.function<GlxGetDisplay>("glXGetCurrentDisplay")),
          getDrawable(glx.function<GlxGetDrawable>("glXGetCurrentDrawable")),
          extensions(glx.function<GlxQueryExtensions>("glXQueryExtensionsString")),
          query(glx.function<GlxQueryDrawable>("glXQueryDrawable")),
          copySubBuffer(glx.function<GlxCopySubBuffer>("glXCopySubBufferMESA")) {}
    GlxGetDisplay getDisplay;
    GlxGetDrawable getDrawable;
    GlxQueryExtensions extensions;
    GlxQueryDrawable query;
    GlxCopySubBuffer copySubBuffer;
    bool available() const { return getDisplay && getDrawable && extensions; }
};

}  // namespace

// The EGL functions are looked up at once; the GLX ones when first asked for, which a window whose
// context draws to an EGL surface (the off-screen driver's) never does.
struct SdlWindow::GlFunctions {
    GlFunctions() {
        LoadedLibraries egl(kEglLibraries);
        eglGetDisplay = egl.function<EglGetDisplay>("eglGetCurrentDisplay");
        eglGetSurface = egl.function<EglGetSurface>("eglGetCurrentSurface");
        eglQuery = egl.function<EglQuerySurface>("eglQuerySurface");
        eglQueryString = egl.function<EglQueryString>("eglQueryString");
    }
    EglGetDisplay eglGetDisplay = nullptr;
    EglGetSurface eglGetSurface = nullptr;
    EglQuerySurface eglQuery = nullptr;
    EglQueryString eglQueryString = nullptr;
    bool hasEgl() const { return eglGetDisplay && eglGetSurface && eglQuery && eglQueryString; }

    const GlxFunctions& glx() const {
        if (!m_glx) m_glx.emplace(LoadedLibraries(kGlxLibraries));
        return *m_glx;
    }

  private:
    mutable std::optional<GlxFunctions> m_glx;
};

Size fitPortrait(int designWidth, int designHeight, int usableWidth, int usableHeight) {
    if (designWidth <= 0 || designHeight <= 0) return {1, 1};
    if (usableWidth <= 0 || usableHeight <= 0) return {designWidth, designHeight};
    double scale = std::min({1.0, static_cast<double>(usableWidth) / designWidth,
                             static_cast<double>(usableHeight) / designHeight});
    return {std::max(1, static_cast<int>(std::floor(designWidth * scale))),
            std::max(1, static_cast<int>(std::floor(designHeight * scale)))};
}

SdlWindow::SdlWindow(const WindowOptions& options) : m_forcedRatio(options.pixelRatio) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("cannot start the SDL video subsystem: ") + SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws in painter's order and clips with the scissor: it tests neither depth nor
    // stencil, so the window gets no such buffer (under a software rasteriser one more buffer of the
    // window's size in process memory).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Size size{options.width, options.height};
    if (size.width <= 0 || size.height <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            usable = {0, 0, options.designWidth, options.designHeight};
        // Leave room for the window frame.
        size = fitPortrait(options.designWidth, options.designHeight, usable.w, usable.h - 40);
    }
    // On a scaled screen (macOS, Wayland) the drawable gets the device's pixels, not the points'.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                size.width, size.height, flags);
    if (!m_window) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open the window: " + reason);
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        std::string reason = SDL_GetError();
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot create an OpenGL ES 2.0 context: " + reason);
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
}

SdlWindow::~SdlWindow() {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

float SdlWindow::pixelRatio() const {
    if (m_forcedRatio > 0) return m_forcedRatio;
    int points = 0, pixels = 0, h = 0;
    SDL_GetWindowSize(m_window, &points, &h);
    SDL_GL_GetDrawableSize(m_window, &pixels, &h);
    return points > 0 && pixels > 0 ? static_cast<float>(pixels) / static_cast<float>(points) : 1.f;
}

void SdlWindow::toggleFullscreen() {
    setFullscreen(!fullscreen());
}

void SdlWindow::setFullscreen(bool on) {
    if (on == fullscreen()) return;
    if (on) {
        SDL_GetWindowSize(m_window, &m_windowedSize.width, &m_windowedSize.height);
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(m_window, 0);
    // Not every video driver gives the window its size back (the off-screen one keeps the
    // screen's): the size it had before is asked for again.
    if (m_windowedSize.width > 0 && m_windowedSize.height > 0)
        SDL_SetWindowSize(m_window, m_windowedSize.width, m_windowedSize.height);
}

bool SdlWindow::fullscreen() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

Size SdlWindow::size() const {
    int w = 0, h = 0;
    if (m_forcedRatio > 0) {
        SDL_GetWindowSize(m_window, &w, &h);
        return {static_cast<int>(std::lround(w * m_forcedRatio)),
                static_cast<int>(std::lround(h * m_forcedRatio))};
    }
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(m_window, &w, &h);
    return {w, h};
}

void SdlWindow::swap() {
    SDL_GL_SwapWindow(m_window);
}

namespace {

int eglBufferAge(const SdlWindow::GlFunctions& f) {
    if (!f.hasEgl()) return -1;
    void* display = f.eglGetDisplay();
    void* surface = display ? f.eglGetSurface(kEglDraw) : nullptr;
    if (!surface) return -1;  // not EGL
    int value = 0;
    // Swapping has no effect on a pbuffer (the off-screen driver's surface) nor on a single-buffered
    // window: what was drawn stays. Only a pbuffer answers EGL_LARGEST_PBUFFER; other surfaces
    // leave the value alone.
    int pbuffer = -1;
    if (f.eglQuery(display, surface, kEglLargestPbuffer, &pbuffer) && pbuffer != -1) return 1;
    if (f.eglQuery(display, surface, kEglRenderBuffer, &value) && value == kEglSingleBuffer) return 1;
    if (f.eglQuery(display, surface, kEglSwapBehavior, &value) && value == kEglBufferPreserved) return 1;
    if (hasWord(f.eglQueryString(display, kEglExtensions), "EGL_EXT_buffer_age") &&
        f.eglQuery(display, surface, kEglBufferAge, &value))
        return std::max(0, value);
    return 0;
}

int glxBufferAge(const GlxFunctions& glx) {
    if (!glx.available() || !glx.query) return 0;
    void* display = glx.getDisplay();
    unsigned long drawable = display ? glx.getDrawable() : 0;
    if (!drawable) return 0;
    // The extension list of the default screen; buffer age is a client and server extension.
    if (!hasWord(glx.extensions(display, 0), "GLX_EXT_buffer_age")) return 0;
    unsigned int age = 0;
    glx.query(display, drawable, kGlxBackBufferAge, &age);
    return static_cast<int>(age);
}

}  // namespace

const SdlWindow::GlFunctions& SdlWindow::glFunctions() const {
    // Looked up on first use, when the context is current: a lookup (dlopen, dlsym, dlclose of each
    // library) every frame cost more than the rest of a small frame's set-up.
    if (!m_glFunctions) m_glFunctions = std::make_unique<GlFunctions>();
    return *m_glFunctions;
}

bool SdlWindow::presentArea(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const GlxFunctions& glx = glFunctions().glx();
    if (!glx.available() || !glx.copySubBuffer) return false;
    void* display = glx.getDisplay();
    unsigned long drawable = display ? glx.getDrawable() : 0;
    if (!drawable || !hasWord(glx.extensions(display, 0), "GLX_MESA_copy_sub_buffer")) return false;
    glx.copySubBuffer(display, drawable, x, y, width, height);
    return true;
}

int SdlWindow::backBufferAge() const {
    const GlFunctions& f = glFunctions();
    int age = eglBufferAge(f);
    return age >= 0 ? age : glxBufferAge(f.glx());
}

void SdlWindow::setTitle(const std::string& title) {
    SDL_SetWindowTitle(m_window, title.c_str());
}

float SdlWindow::pixelsPerInch() const {
    float ddpi = 0;
    int display = SDL_GetWindowDisplayIndex(m_window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) return ddpi;
    return 96.f;
}

uint32_t SdlWindow::id() const {
    return SDL_GetWindowID(m_window);
}

}  // namespace platform::window
