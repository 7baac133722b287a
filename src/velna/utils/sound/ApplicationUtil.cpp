/*
 * Forwards calls to a service that may be null, and swallows exceptions from styling the status
 * bar and from the restore after a resume.
 */
#include "velna/utils/sound/ApplicationUtil.h"

namespace velna {

ApplicationUtil::ApplicationUtil(ApplicationService* service, std::string os)
    : m_service(service), m_os(std::move(os)) {
    setStatusBar();
}

void ApplicationUtil::setStatusBar() {
    if (!m_service) return;
    // A failing native extension must not stop the game.
    try {
        m_service->setStatusBar(StatusBarStyle{});
    } catch (...) {
    }
}

double ApplicationUtil::statusBarHeight() const {
    // "win" gives 0 even when a service was passed in.
    if (!m_service || m_os == "win") return 0;
    return m_service->statusBarHeight();
}

void ApplicationUtil::restoreAfterResume() {
    if (!m_service) return;
    try {
        m_service->restoreAfterResume();
    } catch (...) {
    }
}

}  // namespace velna
