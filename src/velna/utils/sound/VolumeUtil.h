// Watches the device's volume and mute switch and silences the music and the story sounds while the
// player has silenced the phone, and brings them back when the volume returns. Without a platform
// service (the desktop) it reports no volume (-1), is never muted, and listening does nothing.
//
// Made once by the root when the app starts and kept for the whole run. It does not own the device
// service; the callbacks are the root's (pause or start both music and story sounds).
#pragma once

#include <functional>

#include "velna/utils/sound/DeviceVolume.h"

namespace velna {

class VolumeUtil {
  public:
    struct Actions {
        std::function<void()> pauseAll;  // pauseMusic and pauseChatSounds
        std::function<void()> startAll;  // startMusic and startChatSounds
        std::function<bool()> musicActive;
    };

    // device may be null: no platform support.
    VolumeUtil(DeviceVolume* device, Actions actions);
    ~VolumeUtil();

    bool isSupported() const { return m_device != nullptr; }
    void setupEvents();
    void removeEvents();
    bool isMuted() const;
    // The device volume of the music stream, or -1 without platform support.
    double getVolume() const;

  private:
    void volumeChanged(double volume);
    void muteChanged(bool muted);

    DeviceVolume* m_device;
    Actions m_actions;
    double m_lastVolume = -1;
    bool m_listening = false;
};

}  // namespace velna
