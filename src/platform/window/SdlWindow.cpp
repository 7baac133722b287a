#include "platform/window/SdlWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform::window {

Size fitPortrait(int designWidth, int designHeight, int usableWidth, int usableHeight) {
    if (designWidth <= 0 || designHeight <= 0) return {1, 1};
    if (usableWidth <= 0 || usableHeight <= 0) return {designWidth, designHeight};
    double scale = std::min({1.0, static_cast<double>(usableWidth) / designWidth,
                             static_cast<double>(usableHeight) / designHeight});
    return {std::max(1, static_cast<int>(std::floor(designWidth * scale))),
            std::max(1, static_cast<int>(std::floor(designHeight * scale)))};
}

SdlWindow::SdlWindow(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("cannot start the SDL video subsystem: ") + SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Size size{options.width, options.height};
    if (size.width <= 0 || size.height <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            usable = {0, 0, options.designWidth, options.designHeight};
        // Leave room for the window frame.
        size = fitPortrait(options.designWidth, options.designHeight, usable.w, usable.h - 40);
    }
    Uint32 flags = SDL_WINDOW_OPENGL;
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

Size SdlWindow::size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(m_window, &w, &h);
    return {w, h};
}

void SdlWindow::swap() {
    SDL_GL_SwapWindow(m_window);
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
