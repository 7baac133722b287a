// The share service: shares the game's link through the social network's share dialog and reports
// whether the share was completed, which alone can earn the share reward. The dialog itself is a
// platform service (ShareDialog); the desktop has none, so there the service reports itself
// unsupported and every share ends as failed, paying nothing.
//
// The root makes one share service per process; the service keeps no reference to the dialog's
// outcome after it has reported it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velna {

// The platform's share dialog for a link.
class ShareDialog {
  public:
    enum class Outcome { Completed, Cancelled, Failed };
    using OutcomeFn = std::function<void(Outcome)>;

    virtual ~ShareDialog() = default;
    virtual bool isSupported() const = 0;
    // Prepares the dialog and switches on the collection of the advertising identifier and of
    // advertiser tracking. May throw; sharing is then unavailable.
    virtual void init() = 0;
    // Opens the dialog with content that holds only the link; outcome runs once for this dialog.
    virtual void shareLink(const std::string& link, OutcomeFn outcome) = 0;
};

class FbUtil {
  public:
    // finished gets true for a completed share and false for a cancelled or failed one (the root's
    // fbShareFinished). dialog may be null: no share dialog on this platform.
    FbUtil(std::shared_ptr<ShareDialog> dialog, std::function<void(bool)> finished);
    ~FbUtil();
    FbUtil(const FbUtil&) = delete;
    FbUtil& operator=(const FbUtil&) = delete;

    bool isSupported() const { return m_available; }
    // Title and description are taken for the platforms whose dialogs show them; the content that is
    // shared holds only the link.
    void shareLink(const std::string& link, const std::string& title = {},
                   const std::string& description = {});

  private:
    void report(bool completed);

    std::shared_ptr<ShareDialog> m_dialog;
    std::function<void(bool)> m_finished;
    bool m_available = false;
    // One share at a time; a later share replaces the wait for the earlier one's outcome.
    uint64_t m_shareId = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
