// The desktop window with its OpenGL ES 2.0 context. It opens in portrait at the design size scaled
// down to fit the usable part of the screen, may be resized, and swaps the frame. Creation throws
// std::runtime_error with SDL's reason when no window or no ES 2 context can be made; the app then
// runs on with the null renderer. One window per process; it owns the SDL video subsystem while
// it lives.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace platform::window {

struct WindowOptions {
    std::string title = "Velna";
    int designWidth = 640;
    int designHeight = 1136;
    // 0: fit the design size to the usable screen.
    int width = 0;
    int height = 0;
    bool resizable = true;
    bool hidden = false;
    bool vsync = false;  // the frame loop paces itself
    // Above 0: the window answers as if its drawable had this many pixels per window point (a HiDPI
    // screen), whatever SDL reports. For tests of the point-to-pixel mapping on drivers that have
    // no scaled screens; what is drawn still fills only the real drawable.
    float pixelRatio = 0;
};

struct Size {
    int width, height;
};

// The largest size of the design's aspect ratio that fits the usable area (never larger than the
// design itself).
Size fitPortrait(int designWidth, int designHeight, int usableWidth, int usableHeight);

class SdlWindow {
  public:
    explicit SdlWindow(const WindowOptions& options = {});
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Drawable size in pixels (the stage size).
    Size size() const;
    void swap();
    // How many frames old the back buffer is right now: 1 when it still holds the frame last
    // swapped (a single-buffered surface, a preserving one, or an EGL/GLX buffer age of 1), n for
    // the frame n swaps ago, 0 when its content is unknown.
    int backBufferAge() const;
    // Shows only this box of the back buffer (drawable pixels, rows from the bottom as GL counts
    // them) in the window, leaving the rest of what it shows, where the window system can
    // (GLX_MESA_copy_sub_buffer, as Mesa's software GLX under Xvfb has); false when it cannot, and
    // nothing was shown.
    bool presentArea(int x, int y, int width, int height);
    void setTitle(const std::string& title);
    // Screen density for distances measured in inches (96 when SDL does not know).
    float pixelsPerInch() const;
    // Drawable pixels per window point (2 on a doubled HiDPI screen): mouse positions come in points.
    float pixelRatio() const;
    // Between a window and the whole screen (the desktop's size, no mode switch); the size change
    // arrives as a window event.
    void toggleFullscreen();
    void setFullscreen(bool on);
    bool fullscreen() const;
    SDL_Window* handle() const { return m_window; }
    uint32_t id() const;

    // The EGL and GLX entry points backBufferAge() and presentArea() call, looked up once for the
    // window's context (the libraries stay loaded while it lives).
    struct GlFunctions;

  private:
    const GlFunctions& glFunctions() const;

    SDL_Window* m_window = nullptr;
    mutable std::unique_ptr<GlFunctions> m_glFunctions;
    void* m_context = nullptr;
    float m_forcedRatio = 0;
    Size m_windowedSize{0, 0};  // before the full screen
};

}  // namespace platform::window
