// A notification service that records what the game would have scheduled and cancelled, with a
// settable support flag and permission state. Tests call the report signals to play the platform.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/notify/NotificationService.h"

namespace velna::testing {

class FakeNotificationService : public platform::notify::NotificationService {
public:
    bool supported = true;
    std::string state = platform::notify::kAuthorised;
    std::vector<platform::notify::LocalNotification> scheduled;  // pending, in scheduling order
    std::vector<platform::notify::LocalNotification> sent;       // everything ever scheduled
    int cancelAllCount = 0;
    int permissionRequests = 0;
    int registrations = 0;
    bool setUp = false;
    platform::notify::ServiceSetup lastSetup;

    bool isSupported() const override { return supported; }
    std::string authStatus() const override { return state; }
    void setup(const platform::notify::ServiceSetup& s) override {
        setUp = true;
        lastSetup = s;
    }
    void requestAuthorisation() override { ++permissionRequests; }
    void registerForNotifications() override { ++registrations; }
    void schedule(const platform::notify::LocalNotification& n) override {
        scheduled.push_back(n);
        sent.push_back(n);
    }
    void cancel(int64_t id) override {
        std::erase_if(scheduled, [id](const auto& n) { return n.id && *n.id == id; });
    }
    void cancelAll() override {
        ++cancelAllCount;
        scheduled.clear();
    }
};

}  // namespace velna::testing
