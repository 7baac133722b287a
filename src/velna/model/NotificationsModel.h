// The game's local notifications over the platform service: set-up, permission, sending and
// cancelling. The reminder series itself is the node model's (it knows the story's stops); this model
// only sends what it is given. Notifications live in the platform once scheduled; the app keeps no
// list of them.
//
// Does not own the service (the App does; it outlives a reload); softDispose stops listening to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Signal.h"
#include "platform/notify/NotificationService.h"
#include "velna/model/MainModel.h"

namespace velna {

class NotificationsModel : public MainModel {
public:
    static constexpr const char* kChannelId = "defaultChanel";
    static constexpr const char* kChannelName = "Default Channel";
    static constexpr const char* kCategory = "DECISION";
    static constexpr const char* kActionTitle = "Antworten";
    static constexpr const char* kActionId = "ANSWER_IDENTIFIER";
    static constexpr const char* kIcon = "ic_stat_chat";

    // service may be null: the platform then has no notifications.
    NotificationsModel(AppContext& app, platform::notify::NotificationService* service);
    ~NotificationsModel() override;

    bool isSupported() const;
    std::string authStatus() const;
    // "authorised": registers; "not_determined": asks the player; "denied": nothing.
    void checkAuth();

    void sendNotification(int64_t id = -1, std::string alert = "", const std::string& title = "",
                          const std::string& body = "", const nlohmann::json& payload = nullptr,
                          const std::string& category = "", int64_t delaySeconds = 0, bool repeat = false);
    void cancelNotifications();
    void cancelNotification(int64_t id);
    // Stops listening to the service; the next run's model sets it up again.
    void softDispose();

    // Set by whoever runs the chat: offers to skip the running wait (the notification action).
    std::function<void()> skipCurrentDelay;
    // Called when the platform reports a new permission state and the reminders should be scheduled
    // again (iOS only, where the grant arrives as a report).
    std::function<void()> permissionGranted;

private:
    void setUp();
    void onAuthorisationChanged(const std::string& state);
    void onAction(const platform::notify::LocalNotification& notification, const std::string& actionId);

    platform::notify::NotificationService* m_service;
    std::vector<engine::core::Connection> m_connections;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
