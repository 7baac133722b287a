// The game's link to the platform's application services: styles the status bar that stays visible
// over the full-screen game and tells the header how tall it is. Without a service (the desktop,
// operating system "win") every call does nothing and the status bar height is 0.
//
// Made once by the root before anything else is built; it does not own the service.
#pragma once

#include <string>

#include "velna/utils/sound/ApplicationService.h"

namespace velna {

class ApplicationUtil {
  public:
    // service may be null: no platform support. os is Config::os().
    ApplicationUtil(ApplicationService* service, std::string os);

    bool isSupported() const { return m_service != nullptr; }
    void setStatusBar();
    double statusBarHeight() const;
    void restoreAfterResume();

  private:
    ApplicationService* m_service;
    std::string m_os;
};

}  // namespace velna
