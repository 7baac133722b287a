// The push service over a recording remote-push platform: nothing at all where remote push is not
// supported or its set-up fails; otherwise the set-up values, the token handed to the settings model
// (stored in push_id and sent with the device registration), the permission states and the reports.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/StoryFixture.h"
#include "velna/model/SettingsModel.h"
#include "velna/utils/push/PushService.h"

using namespace velna;
using velna::testing::StoryBuilder;
using velna::testing::StoryRun;

namespace {

// A test sets the fields to choose how the platform behaves, then reads the recorded set-ups and
// counters. Later platform events are played by calling the listener directly.
class FakePush : public RemotePush {
  public:
    bool supported = true;
    bool setupFails = false;
    std::string token;
    PushAuth auth = PushAuth::NotDetermined;
    std::vector<PushSetup> setups;
    // Not owned; set from setup until stopListening, so null means that nobody is listening.
    RemotePushListener* listener = nullptr;
    int permissionQuestions = 0, registrations = 0;

    bool isSupported() const override { return supported; }
    void setup(const PushSetup& s, RemotePushListener* l) override {
        setups.push_back(s);
        // The listener is kept before the failure is thrown, so a test can tell whether the
        // service takes it back after a failed set-up.
        listener = l;
        if (setupFails) throw std::runtime_error("no push extension");
    }
    void stopListening() override { listener = nullptr; }
    std::string deviceToken() const override { return token; }
    PushAuth authStatus() const override { return auth; }
    void requestPermission() override { ++permissionQuestions; }
    void registerDevice() override { ++registrations; }
};

// One app run with a recording platform. The constructor argument is the push_id already stored
// before the run starts, empty for a fresh installation. A PushService declared after this object
// is destroyed before it, so the platform is still there when the service stops listening.
struct PushRun {
    explicit PushRun(const std::string& pushId = "") : run(StoryBuilder().setting("push_id", pushId)) {
        run.app.config.setSettings({{"server_url", "http://127.0.0.1:1"},
                                    {"db_key", velna::testing::kTestKey},
                                    {"push_sender_id", "123456789012"}});
    }
    std::string pushId() { return run.app.ctx.settingsModel->getString("push_id"); }
    // The push ids sent with device registrations, in order.
    std::vector<std::string> registrationsSent() {
        std::vector<std::string> out;
        // Other requests are skipped. A registration that carries no push_id counts as an empty
        // one, so it would show up in the comparison.
        for (const auto& [path, data] : run.sender.requests)
            if (path == "devices/saveInfo") out.push_back(data.value("push_id", ""));
        return out;
    }
    StoryRun run;
    FakePush platform;
    int notificationChecks = 0;
    // The callback holds this, so a PushRun must stay where it was built and not be copied or
    // moved.
    std::function<void()> notificationCheck = [this] { ++notificationChecks; };
};

}  // namespace

// Variant 0 has no platform, variant 1 an unsupported one, and variant 2 one whose set-up throws.
// A token and a granted permission are on offer each time, so a service that went on regardless
// would register or store "tok". The exception must not leave the constructor.
TEST(PushService, withoutRemotePushThereIsNoSetUpNoTokenAndNothingElseChanges) {
    for (int variant = 0; variant < 3; ++variant) {
        PushRun r;
        r.platform.token = "tok";
        r.platform.auth = PushAuth::Authorised;
        r.platform.supported = variant != 1;
        r.platform.setupFails = variant == 2;
        PushService push(r.run.app.ctx, variant == 0 ? nullptr : &r.platform, r.notificationCheck);
        EXPECT_FALSE(push.isSupported()) << variant;
        push.checkAuth();
        EXPECT_EQ(r.platform.registrations + r.platform.permissionQuestions, 0) << variant;
        EXPECT_EQ(r.pushId(), "") << variant;
        EXPECT_TRUE(r.run.sender.requests.empty()) << variant;
        EXPECT_EQ(r.platform.listener, nullptr) << variant;
        // Only the failing platform is asked to set up at all; an unsupported one is left before
        // that.
        EXPECT_EQ(r.platform.setups.size(), variant == 2 ? 1u : 0u) << variant;
    }
}

// Constructing the service is enough to pick up a token the platform already has: it goes into the
// settings, is stored and is sent once.
TEST(PushService, setsUpTheServiceAndHandsOnTheTokenOnlyWhenNoneIsStored) {
    PushRun fresh;
    fresh.platform.token = "tok1";
    PushService push(fresh.run.app.ctx, &fresh.platform);
    ASSERT_EQ(fresh.platform.setups.size(), 1u);
    // This reference stays valid because setup isn't called again on this platform; another entry
    // could move the vector's contents.
    const auto& s = fresh.platform.setups[0];
    EXPECT_EQ(s.serviceName, "default");
    EXPECT_EQ(s.senderId, "123456789012");
    EXPECT_FALSE(s.sandbox);
    EXPECT_EQ(s.channelId, "defaultChanel");
    EXPECT_EQ(s.channelName, "Default Channel");
    EXPECT_EQ(fresh.pushId(), "tok1");
    EXPECT_EQ(fresh.run.storedSetting("push_id"), "tok1");
    EXPECT_EQ(fresh.registrationsSent(), std::vector<std::string>{"tok1"});

    PushRun stored("old");
    stored.platform.token = "tok1";
    PushService again(stored.run.app.ctx, &stored.platform);
    // A stored id wins over the platform's differing token, and no registration is sent for it.
    EXPECT_EQ(stored.pushId(), "old");
    EXPECT_TRUE(stored.registrationsSent().empty());
}

// Granted permission leads to a device registration, an undecided one to a question, and a refusal
// to neither, so a player who said no isn't asked again. No token is set, so the constructor has
// none to hand on.
TEST(PushService, checkAuthRegistersAsksOrDoesNothingByThePermissionState) {
    struct Case {
        PushAuth auth;
        int registrations, questions;
        const char* name;
    };
    for (const auto& c :
         {Case{PushAuth::Authorised, 1, 0, "authorized"},
          Case{PushAuth::NotDetermined, 0, 1, "not_determined"}, Case{PushAuth::Denied, 0, 0, "denied"}}) {
        PushRun r;
        r.platform.auth = c.auth;
        PushService push(r.run.app.ctx, &r.platform);
        push.checkAuth();
        EXPECT_EQ(r.platform.registrations, c.registrations) << c.name;
        EXPECT_EQ(r.platform.permissionQuestions, c.questions) << c.name;
        EXPECT_STREQ(PushService::authName(push.authStatus()), c.name);
    }
}

// Plays one device's life in order: the question, the grant, the token, its loss and a new token.
// Each step builds on the state left by the one before.
TEST(PushService, aLaterGrantRegistersAndUnregistrationClearsTheTokenUntilTheNextRegistration) {
    PushRun r;
    PushService push(r.run.app.ctx, &r.platform, r.notificationCheck);
    ASSERT_NE(r.platform.listener, nullptr);
    push.checkAuth();
    EXPECT_EQ(r.platform.permissionQuestions, 1);

    // The state changes before the event is played, so a service that looks it up on the event
    // finds the grant.
    r.platform.auth = PushAuth::Authorised;
    r.platform.listener->permissionChanged();
    EXPECT_EQ(r.platform.registrations, 1);
    r.platform.listener->registrationSucceeded("tok1");
    EXPECT_EQ(r.pushId(), "tok1");
    // A successful registration also runs the notification check, here for the first time.
    EXPECT_EQ(r.notificationChecks, 1);

    // Losing the registration empties the id both in memory and in the database. That matters for
    // the next token, since a stored id would keep a new one out at start.
    r.platform.listener->unregistered();
    EXPECT_EQ(r.pushId(), "");
    EXPECT_EQ(r.run.storedSetting("push_id"), "");
    r.platform.listener->registrationFailed();
    EXPECT_EQ(r.pushId(), "");
    r.platform.listener->tokenChanged("tok2");
    EXPECT_EQ(r.pushId(), "tok2");
    // Two registrations in all: clearing the id sent no empty one, and the failure sent nothing.
    EXPECT_EQ(r.registrationsSent(), (std::vector<std::string>{"tok1", "tok2"}));
}

// The inner block ends the service's life while the platform lives on; a listener left behind
// would point to a destroyed object.
TEST(PushService, stopsListeningWhenDropped) {
    PushRun r;
    {
        PushService push(r.run.app.ctx, &r.platform);
        EXPECT_NE(r.platform.listener, nullptr);
    }
    EXPECT_EQ(r.platform.listener, nullptr);
}
