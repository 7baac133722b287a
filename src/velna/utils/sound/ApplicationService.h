// The platform's native application services as the game uses them: the status bar's style and its
// height. A phone build implements it; the desktop has none and passes no service.
#pragma once

#include <cstdint>

namespace velna {

struct StatusBarStyle {
    int style = 2;              // the platform's style number
    uint32_t color = 0x2D2C23;  // RGB
    double alpha = 0;           // fully transparent: the game shows through
    bool hidden = false;
    bool fullScreenWithStatusBar = true;
};

class ApplicationService {
  public:
    virtual ~ApplicationService() = default;
    // May throw when the native extension fails; the utility ignores it.
    virtual void setStatusBar(const StatusBarStyle& style) = 0;
    virtual double statusBarHeight() const = 0;
    // Restores the display after the app comes back from the background.
    virtual void restoreAfterResume() {}
};

}  // namespace velna
