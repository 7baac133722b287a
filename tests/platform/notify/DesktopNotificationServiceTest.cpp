// The desktop notification service: due times on the run loop, nothing shown while the window is in
// the foreground, cancelling, and "unsupported" when no notification daemon answers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/notify/DesktopNotificationService.h"

namespace platform::notify {
namespace {

// Drives the desktop notification service with a hand-moved clock and run loop, so waits of
// minutes pass at once. The subclass overrides the two output hooks and stores their calls: a
// shown notification becomes "key:body", a withdrawn one its key. The tests schedule notes,
// advance the loop and compare these lists. The last test uses the plain service instead, to see
// how it behaves with no bus to talk to.
class RecordingDesktop : public DesktopNotificationService {
public:
    explicit RecordingDesktop(engine::core::RunLoop& loop) : DesktopNotificationService(loop, "Velna", false) {}
    std::vector<std::string> shown;
    std::vector<int64_t> withdrawn;

protected:
    bool present(int64_t key, const LocalNotification& n) override {
        shown.push_back(std::to_string(key) + ":" + n.body);
        return true;
    }
    void withdraw(int64_t key) override { withdrawn.push_back(key); }
};

LocalNotification note(std::optional<int64_t> id, const std::string& body, int64_t delay) {
    LocalNotification n;
    n.id = id;
    n.title = "Velna";
    n.body = body;
    n.delaySeconds = delay;
    return n;
}

TEST(DesktopNotifications, ShownWhenDueInTheBackgroundOnly) {
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    RecordingDesktop service(loop);
    service.setup({"defaultChanel", "Default Channel", false, {}});
    service.schedule(note(1, "in the foreground", 10));
    service.schedule(note(2, "later", 60));
    service.schedule(note(std::nullopt, "soon", 30));
    loop.advance(clock, 20'000);
    EXPECT_TRUE(service.shown.empty());  // fell due while the window was in front
    // From here the clock runs from 20 s to 70 s, so the notes due at 30 s and 60 s fire in due
    // order, not in the order scheduled. A note without an id is shown under key -1.
    service.setAppInForeground(false);
    loop.advance(clock, 50'000);
    EXPECT_EQ(service.shown, (std::vector<std::string>{"-1:soon", "2:later"}));
    EXPECT_EQ(service.pendingCount(), 0u);
}

TEST(DesktopNotifications, CancellingAndReplacing) {
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    RecordingDesktop service(loop);
    service.setAppInForeground(false);
    service.schedule(note(5, "first", 10));
    // The same id replaces the waiting note: at 30 s only this one, due at 20 s, has been shown.
    service.schedule(note(5, "replaced", 20));
    service.schedule(note(6, "dropped", 15));
    service.cancel(6);
    loop.advance(clock, 30'000);
    EXPECT_EQ(service.shown, (std::vector<std::string>{"5:replaced"}));
    service.schedule(note(7, "never", 100));
    service.cancelAll();
    loop.advance(clock, 200'000);
    EXPECT_EQ(service.shown.size(), 1u);
    // Only the single cancel reaches withdraw; neither the replacement nor cancelAll adds a key.
    EXPECT_EQ(service.withdrawn, (std::vector<int64_t>{6}));
}

TEST(DesktopNotifications, PermissionIsGrantedAtOnce) {
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    RecordingDesktop service(loop);
    // Starts empty, so the match below can only come from the signal.
    std::string state;
    auto c = service.authorisationChanged.connect([&](const std::string& s) { state = s; });
    service.requestAuthorisation();
    loop.runPending();
    EXPECT_EQ(state, kAuthorised);
    EXPECT_EQ(service.authStatus(), kAuthorised);
}

TEST(DesktopNotifications, UnsupportedWithoutADaemon) {
    // Must be set before the service is built; the 1 overwrites a session address that already
    // exists.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velna-bus", 1);
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    DesktopNotificationService service(loop, "Velna");
    EXPECT_FALSE(service.isSupported());
    EXPECT_EQ(service.authStatus(), kDenied);
    service.setAppInForeground(false);
    // The loop is not run after this, so the count of 0 does not come from a timer that fired.
    service.schedule(note(1, "x", 0));
    EXPECT_EQ(service.pendingCount(), 0u);
}

}  // namespace
}  // namespace platform::notify
