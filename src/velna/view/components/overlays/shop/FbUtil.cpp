#include "velna/view/components/overlays/shop/FbUtil.h"

namespace velna {

FbUtil::FbUtil(std::shared_ptr<ShareDialog> dialog, std::function<void(bool)> finished)
    : m_dialog(std::move(dialog)), m_finished(std::move(finished)) {
    if (!m_dialog || !m_dialog->isSupported()) return;
    try {
        m_dialog->init();
        m_available = true;
    } catch (...) {
        // A dialog that cannot be set up leaves sharing unavailable; the game runs on without it.
        m_available = false;
    }
}

FbUtil::~FbUtil() {
    *m_alive = false;
}

void FbUtil::shareLink(const std::string& link, const std::string&, const std::string&) {
    if (!m_available) {
        report(false);
        return;
    }
    uint64_t id = ++m_shareId;
    std::weak_ptr<bool> alive = m_alive;
    try {
        m_dialog->shareLink(link, [this, alive, id](ShareDialog::Outcome outcome) {
            // Only the first outcome of the latest share counts.
            if (!alive.lock() || id != m_shareId) return;
            ++m_shareId;
            report(outcome == ShareDialog::Outcome::Completed);
        });
    } catch (...) {
        if (id == m_shareId) {
            ++m_shareId;
            report(false);
        }
    }
}

void FbUtil::report(bool completed) {
    if (m_finished) m_finished(completed);
}

}  // namespace velna
