// The platform's remote-push service, as the push service drives it: set-up, the permission state,
// the permission question, registration and the device token, and the reports the platform sends back.
// Mobile builds implement it over their native push extension; the desktop has none (the push service
// is then given no platform at all).
#pragma once

#include <string>

namespace velna {

// The platform's permission state for remote notifications.
enum class PushAuth { NotDetermined, Authorised, Denied };

// What the service is set up with.
struct PushSetup {
    std::string serviceName = "default";
    std::string senderId;  // the cloud messaging account's sender id (12 decimal digits)
    bool sandbox = false;
    std::string channelId = "defaultChanel";
    std::string channelName = "Default Channel";
};

// The reports of the platform. Remote notifications that arrive, are selected or acted on are left
// to the platform to show, so they have no report here.
class RemotePushListener {
  public:
    virtual ~RemotePushListener() = default;
    virtual void permissionChanged() = 0;
    virtual void tokenChanged(const std::string& token) = 0;
    virtual void registrationSucceeded(const std::string& token) = 0;
    virtual void registrationFailed() = 0;
    virtual void unregistered() = 0;
};

class RemotePush {
  public:
    virtual ~RemotePush() = default;
    virtual bool isSupported() const = 0;
    // Sets the service up and sends its reports to listener from then on. May throw.
    virtual void setup(const PushSetup& setup, RemotePushListener* listener) = 0;
    // No more reports to the listener.
    virtual void stopListening() = 0;
    // The current device token; empty when there is none.
    virtual std::string deviceToken() const = 0;
    virtual PushAuth authStatus() const = 0;
    // Shows the platform's permission question.
    virtual void requestPermission() = 0;
    // Registers the device; the outcome comes as a report.
    virtual void registerDevice() = 0;
};

}  // namespace velna
