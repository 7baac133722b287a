// Local notifications on the desktop through the freedesktop notification daemon (libnotify). The
// desktop has no scheduler of its own, so due times are timers on the game's run loop: a notification
// that falls due while the window is not in the foreground is shown; one that falls due while it is
// in the foreground is dropped, as on the phones. Cancelling drops pending timers and closes shown
// notifications. Where no daemon answers, the service reports itself unsupported.
//
// Owned by the App for the whole process; it owns its timers and the shown notifications. Scheduled
// notifications live only as long as the process (a closed game cannot remind anybody here).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/RunLoop.h"
#include "platform/notify/NotificationService.h"

namespace platform::notify {

class DesktopNotificationService : public NotificationService {
public:
    // connectToDaemon false skips libnotify entirely and counts as supported: for tests that replace
    // present() and withdraw().
    DesktopNotificationService(engine::core::RunLoop& loop, const std::string& appName, bool connectToDaemon = true);
    ~DesktopNotificationService() override;

    bool isSupported() const override { return m_supported; }
    std::string authStatus() const override { return m_supported ? kAuthorised : kDenied; }
    void setup(const ServiceSetup& setup) override { m_showInForeground = setup.showInForeground; }
    // The desktop asks nobody: permission is granted at once.
    void requestAuthorisation() override;
    void registerForNotifications() override {}
    void schedule(const LocalNotification& notification) override;
    void cancel(int64_t id) override;
    void cancelAll() override;
    void setAppInForeground(bool foreground) override { m_foreground = foreground; }

    size_t pendingCount() const { return m_pending.size(); }

protected:
    // Shows a notification now; returns false when the daemon refused it.
    virtual bool present(int64_t key, const LocalNotification& notification);
    // Closes a shown notification.
    virtual void withdraw(int64_t key);

private:
    void fire(int64_t key);

    struct Pending {
        LocalNotification notification;
        engine::core::Timer timer;
    };

    engine::core::RunLoop& m_loop;
    bool m_connected = false;
    bool m_supported = false;
    bool m_foreground = true;
    bool m_showInForeground = false;
    int64_t m_nextAnonymous = -1;  // keys for notifications without an id
    std::map<int64_t, Pending> m_pending;
    std::map<int64_t, void*> m_shown;  // NotifyNotification objects by key
};

}  // namespace platform::notify
