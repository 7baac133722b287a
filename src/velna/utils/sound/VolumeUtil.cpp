/*
 * Turns the device's volume and mute reports into pauseAll and startAll calls, from the
 * constructor's setup until removeEvents or destruction ends the monitoring.
 */
#include "velna/utils/sound/VolumeUtil.h"

namespace velna {

VolumeUtil::VolumeUtil(DeviceVolume* device, Actions actions)
    : m_device(device), m_actions(std::move(actions)) {
    if (!m_device) return;
    m_device->routeKeysToMusic();
    setupEvents();
}

VolumeUtil::~VolumeUtil() {
    // The monitoring callbacks capture this, so they must end here; the device therefore has to
    // outlive this object.
    removeEvents();
}

void VolumeUtil::setupEvents() {
    if (!m_device) return;
    if (m_listening) m_device->stopMonitoring();
    // The baseline lets the first report count as a return from silence if the volume starts at 0.
    m_lastVolume = m_device->volume();
    m_device->startMonitoring([this](double v) { volumeChanged(v); },
                              [this](bool muted) { muteChanged(muted); });
    m_listening = true;
}

void VolumeUtil::removeEvents() {
    if (!m_device || !m_listening) return;
    m_device->stopMonitoring();
    m_listening = false;
}

bool VolumeUtil::isMuted() const {
    if (!m_device) return false;
    return m_device->muteSwitchOn() || m_device->volume() <= 0;
}

double VolumeUtil::getVolume() const {
    return m_device ? m_device->volume() : -1;
}

void VolumeUtil::volumeChanged(double volume) {
    if (volume <= 0) {
        if (m_actions.musicActive && m_actions.musicActive() && m_actions.pauseAll) m_actions.pauseAll();
    } else if (m_lastVolume <= 0) {
        // Only a rise from silence restarts: 0 to 0.3 does, 0.3 to 0.5 does not.
        if (m_actions.startAll) m_actions.startAll();
    }
    m_lastVolume = volume;
}

void VolumeUtil::muteChanged(bool muted) {
    if (muted) {
        if (m_actions.pauseAll) m_actions.pauseAll();
    } else if (m_actions.startAll) {
        m_actions.startAll();
    }
}

}  // namespace velna
