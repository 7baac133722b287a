// What the game needs of the platform's local notifications: set-up, permission, scheduling with a
// delay, cancelling, and reports of permission changes and of taps and actions. The game's
// notification model talks only to this interface; the desktop build implements it with
// freedesktop notifications, tests with a recording fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Signal.h"

namespace platform::notify {

// The platform's permission states.
inline constexpr const char* kAuthorised = "authorised";
inline constexpr const char* kNotDetermined = "not_determined";
inline constexpr const char* kDenied = "denied";

struct LocalNotification {
    std::optional<int64_t> id;  // none: the platform picks one
    std::string alert;
    std::string title;
    std::string body;
    std::string smallIcon;
    std::string largeIcon;
    std::optional<std::string> category;
    std::optional<std::string> payload;  // JSON text
    int64_t delaySeconds = 0;
    bool repeat = false;
};

struct ActionCategory {
    std::string id;
    std::string actionTitle;
    std::string actionId;
    std::string actionIcon;
};

struct ServiceSetup {
    std::string channelId;
    std::string channelName;
    bool showInForeground = false;
    std::vector<ActionCategory> categories;
};

class NotificationService {
public:
    virtual ~NotificationService() = default;

    virtual bool isSupported() const = 0;
    virtual std::string authStatus() const = 0;
    virtual void setup(const ServiceSetup& setup) = 0;
    virtual void requestAuthorisation() = 0;
    virtual void registerForNotifications() = 0;
    virtual void schedule(const LocalNotification& notification) = 0;
    virtual void cancel(int64_t id) = 0;
    virtual void cancelAll() = 0;
    // The app tells the service whether its window is in the foreground (notifications are not shown
    // then on platforms that decide it themselves).
    virtual void setAppInForeground(bool foreground) {}

    // Reports of the platform, on the main thread.
    engine::core::Signal<const std::string&> authorisationChanged;
    engine::core::Signal<const LocalNotification&> notificationReceived;
    engine::core::Signal<const LocalNotification&> notificationSelected;
    engine::core::Signal<const LocalNotification&, const std::string&> actionPerformed;
};

}  // namespace platform::notify
