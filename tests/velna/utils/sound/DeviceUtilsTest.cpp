/*
 * Tests VolumeUtil and ApplicationUtil against fakes of the device services. FakeVolume keeps the
 * callbacks it is handed, and a test plays the device by calling turnTo or onMute; the pause and
 * start calls that result are collected in order by VolumeRig. FakeApplication counts the status
 * bar styles it receives or throws instead. Both utilities are also run with a null service, which
 * stands for a platform without support.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "velna/utils/sound/ApplicationUtil.h"
#include "velna/utils/sound/VolumeUtil.h"

using namespace velna;

namespace {

class FakeVolume : public DeviceVolume {
  public:
    double level = 0.5;
    bool muteSwitch = false;
    bool monitoring = false;
    std::function<void(double)> onVolume;
    std::function<void(bool)> onMute;

    double volume() const override { return level; }
    bool muteSwitchOn() const override { return muteSwitch; }
    void startMonitoring(std::function<void(double)> v, std::function<void(bool)> m) override {
        monitoring = true, onVolume = std::move(v), onMute = std::move(m);
    }
    void stopMonitoring() override { monitoring = false; }
    // The level changes before the callback runs, so a handler that reads volume() sees the new
    // value. While monitoring is off, only the level changes.
    void turnTo(double v) {
        level = v;
        if (monitoring) onVolume(v);
    }
};

// The actions capture this, so the rig has to outlive the VolumeUtil that holds them; the tests
// declare it first.
struct VolumeRig {
    FakeVolume device;
    std::vector<std::string> calls;
    bool musicActive = true;
    VolumeUtil::Actions actions() {
        return {[this] { calls.push_back("pause"); }, [this] { calls.push_back("start"); },
                [this] { return musicActive; }};
    }
};

TEST(VolumeUtil, WithoutPlatformSupportNothingIsMutedOrHeard) {
    std::vector<std::string> calls;
    VolumeUtil util(
        nullptr, {[&] { calls.push_back("pause"); }, [&] { calls.push_back("start"); }, [] { return true; }});
    util.setupEvents();
    util.removeEvents();
    EXPECT_FALSE(util.isSupported());
    EXPECT_FALSE(util.isMuted());
    // -1 means that no volume can be read, as distinct from 0, which counts as muted.
    EXPECT_EQ(util.getVolume(), -1);
    EXPECT_TRUE(calls.empty());
}

TEST(VolumeUtil, VolumeDownPausesAndBackUpStarts) {
    VolumeRig rig;
    VolumeUtil util(&rig.device, rig.actions());
    EXPECT_TRUE(rig.device.monitoring) << "listens from its creation";
    // Four turns may give only two calls: one for reaching 0 and one for leaving it, none for
    // moves between audible levels.
    rig.device.turnTo(0.3);
    rig.device.turnTo(0);
    EXPECT_TRUE(util.isMuted());
    rig.device.turnTo(0.2);
    rig.device.turnTo(0.4);
    EXPECT_FALSE(util.isMuted());
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"pause", "start"}));

    // Music not active (app away, music off): volume 0 pauses nothing, but coming back up still starts.
    rig.calls.clear();
    rig.musicActive = false;
    rig.device.turnTo(0);
    rig.device.turnTo(0.5);
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"start"}));

    util.removeEvents();
    rig.device.turnTo(0);
    EXPECT_EQ(rig.calls.size(), 1u) << "no events while not listening";
    // Set directly, without a callback, so 0.6 can only come from reading the device again.
    rig.device.level = 0.6;
    util.setupEvents();
    EXPECT_EQ(util.getVolume(), 0.6);
}

TEST(VolumeUtil, MuteSwitchPausesAndUnmuteStarts) {
    VolumeRig rig;
    VolumeUtil util(&rig.device, rig.actions());
    // The switch and the callback's argument are kept in step, so the outcome does not depend on
    // which of them is read.
    rig.device.muteSwitch = true;
    rig.device.onMute(true);
    EXPECT_TRUE(util.isMuted());
    rig.device.muteSwitch = false;
    rig.device.onMute(false);
    EXPECT_FALSE(util.isMuted());
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"pause", "start"}));
}

class FakeApplication : public ApplicationService {
  public:
    int styled = 0;
    bool fail = false;
    StatusBarStyle last;
    void setStatusBar(const StatusBarStyle& s) override {
        if (fail) throw std::runtime_error("extension failed");
        ++styled, last = s;
    }
    double statusBarHeight() const override { return 48; }
};

TEST(ApplicationUtil, StatusBarHeightAndStyleByPlatform) {
    // The height needs both a service and a fitting platform: the fake reports 48, yet "win" gives
    // 0. styled is compared before the test itself calls setStatusBar.
    struct Case {
        bool service;
        const char* os;
        double height;
        int styled;
    } cases[] = {{false, "win", 0, 0}, {false, "android", 0, 0}, {true, "win", 0, 1}, {true, "ios", 48, 1}};
    for (const auto& c : cases) {
        FakeApplication app;
        ApplicationUtil util(c.service ? &app : nullptr, c.os);
        EXPECT_EQ(util.statusBarHeight(), c.height) << c.os;
        EXPECT_EQ(app.styled, c.styled) << c.os;
        util.setStatusBar();
        EXPECT_EQ(util.isSupported(), c.service);
    }
    FakeApplication app;
    ApplicationUtil util(&app, "android");
    // The test has not called setStatusBar here: constructing the utility already sent the style.
    EXPECT_EQ(app.last.style, 2);
    EXPECT_EQ(app.last.color, 0x2D2C23u);
    EXPECT_EQ(app.last.alpha, 0);
    EXPECT_FALSE(app.last.hidden);
}

TEST(ApplicationUtil, FailingExtensionIsIgnored) {
    FakeApplication app;
    app.fail = true;
    // The fake throws during construction as well as in the call below, and neither may let the
    // exception out. The height is still read, as only the styling fails.
    ApplicationUtil util(&app, "android");
    util.setStatusBar();
    EXPECT_EQ(util.statusBarHeight(), 48);
}

}  // namespace
