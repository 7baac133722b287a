// The platform's device volume and mute switch, as the volume utility needs them. A phone build
// implements it over its native service; the desktop has no such service and passes none, so the
// game follows the sound and music settings alone.
#pragma once

#include <functional>

namespace velna {

class DeviceVolume {
  public:
    virtual ~DeviceVolume() = default;
    // Volume of the music stream, 0..1.
    virtual double volume() const = 0;
    // The hardware mute switch (phones that have one); false elsewhere.
    virtual bool muteSwitchOn() const = 0;
    // Routes the volume keys to the music stream (done once, when the utility is made).
    virtual void routeKeysToMusic() {}
    // Starts reporting volume changes of the music stream and flips of the mute switch; stop ends it.
    virtual void startMonitoring(std::function<void(double volume)> volumeChanged,
                                 std::function<void(bool muted)> muteChanged) = 0;
    virtual void stopMonitoring() = 0;
};

}  // namespace velna
