// Registration of the device for remote push notifications, so that the game server can reach the
// player: sets up the platform's remote-push service, asks for permission once the player has agreed
// in the app, and hands every device token to the settings model, which stores it (push_id) and sends
// it with the device registration. Where the platform has no remote push (the desktop) set-up does
// nothing, no token is ever handed on, and the rest of the app is unaffected.
//
// The root makes one push service when the chat first starts and keeps it across reloads, so the
// service reaches the models of the current run through the context each time it needs them. It does
// not own the platform service.
#pragma once

#include <functional>
#include <string>

#include "velna/AppContext.h"
#include "velna/utils/push/RemotePush.h"

namespace velna {

class PushService : private RemotePushListener {
  public:
    // platform may be null: no remote push here. checkNotificationAuth has the notification model
    // check its own permission after a registration (none: nothing).
    PushService(AppContext& app, RemotePush* platform, std::function<void()> checkNotificationAuth = nullptr);
    ~PushService() override;
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;

    // Authorised: registers the device; not determined: asks the player; denied: nothing.
    void checkAuth();
    bool isSupported() const;
    PushAuth authStatus() const;
    // The text the platform uses for a permission state ("authorized", "not_determined", "denied").
    static const char* authName(PushAuth auth);

  private:
    void permissionChanged() override;
    void tokenChanged(const std::string& token) override;
    void registrationSucceeded(const std::string& token) override;
    void registrationFailed() override {}
    void unregistered() override;
    void saveToken(const std::string& token);

    AppContext& m_app;
    RemotePush* m_platform;
    std::function<void()> m_checkNotificationAuth;
    bool m_ready = false;
};

}  // namespace velna
