/*
 * Keeps scheduled notifications behind run loop timers and hands them to libnotify when due.
 * schedule() files one in m_pending under a key, its timer calls fire(), and present() records the
 * libnotify object in m_shown under the same key. It stays there until withdraw() closes it or the
 * destructor releases it. Sharing the key lets cancel() reach both stages.
 */
#include "platform/notify/DesktopNotificationService.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <vector>

namespace platform::notify {

DesktopNotificationService::DesktopNotificationService(engine::core::RunLoop& loop, const std::string& appName,
                                                       bool connectToDaemon)
    : m_loop(loop) {
    if (!connectToDaemon) {
        m_supported = true;
        return;
    }
    if (!notify_is_initted() && !notify_init(appName.c_str())) return;
    m_connected = true;
    // Asking for the server's identity is the cheapest way to learn whether a daemon answers.
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *specVersion = nullptr;
    m_supported = notify_get_server_info(&name, &vendor, &version, &specVersion);
    g_free(name), g_free(vendor), g_free(version), g_free(specVersion);
}

DesktopNotificationService::~DesktopNotificationService() {
    m_pending.clear();
    for (auto& [key, shown] : m_shown) g_object_unref(G_OBJECT(shown));
    m_shown.clear();
    if (m_connected) notify_uninit();
}

void DesktopNotificationService::requestAuthorisation() {
    if (!m_supported) return;
    m_loop.post([this] { authorisationChanged.emit(kAuthorised); });
}

void DesktopNotificationService::schedule(const LocalNotification& notification) {
    if (!m_supported) return;
    // Notifications without an id get -1, then -2 and so on, so each can be scheduled without
    // replacing the one before.
    const int64_t key = notification.id ? *notification.id : m_nextAnonymous--;
    Pending pending{notification, {}};
    // A delay of 5 becomes 5000; a negative delay counts as 0.
    pending.timer = m_loop.setTimeout(std::max<int64_t>(0, notification.delaySeconds) * 1000, [this, key] { fire(key); });
    m_pending.erase(key);  // an id scheduled again replaces the earlier one
    m_pending.emplace(key, std::move(pending));
}

void DesktopNotificationService::fire(int64_t key) {
    auto it = m_pending.find(key);
    if (it == m_pending.end()) return;
    LocalNotification n = std::move(it->second.notification);
    // The notification is moved out first because erasing destroys its entry. Erasing before the
    // foreground test means a dropped notification no longer counts as pending.
    m_pending.erase(it);
    if (m_foreground && !m_showInForeground) return;
    if (present(key, n)) notificationReceived.emit(n);
}

void DesktopNotificationService::cancel(int64_t id) {
    m_pending.erase(id);
    withdraw(id);
}

void DesktopNotificationService::cancelAll() {
    m_pending.clear();
    std::vector<int64_t> keys;
    // The keys are copied because withdraw() erases from m_shown, which would invalidate a loop
    // over the map itself.
    for (const auto& [key, shown] : m_shown) keys.push_back(key);
    for (int64_t key : keys) withdraw(key);
}

bool DesktopNotificationService::present(int64_t key, const LocalNotification& n) {
    // Without this, m_shown[key] below would overwrite the old pointer and lose its reference.
    withdraw(key);
    NotifyNotification* shown = notify_notification_new(n.title.c_str(), n.body.c_str(), nullptr);
    if (!shown) return false;
    GError* error = nullptr;
    if (!notify_notification_show(shown, &error)) {
        if (error) g_error_free(error);
        g_object_unref(G_OBJECT(shown));
        return false;
    }
    m_shown[key] = shown;
    return true;
}

void DesktopNotificationService::withdraw(int64_t key) {
    auto it = m_shown.find(key);
    if (it == m_shown.end()) return;
    auto* shown = static_cast<NotifyNotification*>(it->second);
    notify_notification_close(shown, nullptr);
    g_object_unref(G_OBJECT(shown));
    m_shown.erase(it);
}

}  // namespace platform::notify
