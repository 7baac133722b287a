/*
 * Music plays on one channel whose level is driven by one fade, and m_volume holds that level even
 * when no channel exists. play() reads the file name and opens the channel at the current level,
 * so callers bring the volume to 0 first and start the rise afterwards.
 */
#include "velna/utils/sound/BgMusic.h"

namespace velna {

BgMusic::BgMusic(engine::anim::Juggler& juggler, engine::assets::AssetManager& assets,
                 std::function<bool()> musicActive, std::function<std::string()> bgsound)
    : m_assets(assets),
      m_musicActive(std::move(musicActive)),
      m_bgsound(std::move(bgsound)),
      m_fade(
          juggler, [this] { return m_volume; }, [this](double v) { setVolume(v); }) {}

BgMusic::~BgMusic() {
    m_fade.cancel();
    if (m_channel) m_channel->stop();
}

void BgMusic::startMusic() {
    if (!m_musicActive()) return;
    // Below full volume a repeated call starts over: at 0.35 the level drops to 0 and the 30 s
    // rise begins again, on the same track.
    if (playing() && m_volume >= kMaxVolume) return;
    m_fade.cancel();
    setVolume(kStartVolume);
    if (!playing()) play();
    m_fade.to(kMaxVolume, kFadeInSeconds);
}

void BgMusic::switchSound(double fadeinSeconds, double fadeoutSeconds) {
    if (!m_musicActive()) return;
    // The new file is read when the fade-out ends, so a setting changed during the fade still
    // counts.
    m_fade.to(kStartVolume, fadeoutSeconds, [this, fadeinSeconds] {
        if (m_channel) m_channel->stop();
        m_channel.reset();
        play();
        m_fade.to(kMaxVolume, fadeinSeconds);
    });
}

void BgMusic::stopMusic() {
    // A switch's fade-out may be running without a track; its end must not start one after a stop.
    m_fade.cancel();
    if (!m_channel) return;
    // Disconnected before the stop, so that an end reported from within stop() cannot reset
    // m_channel during the call.
    m_ended.disconnect();
    m_channel->stop();
    m_channel.reset();
    m_volume = kStartVolume;
}

void BgMusic::pauseMusic() {
    m_fade.cancel();
    setVolume(kStartVolume);
}

void BgMusic::setVolume(double volume) {
    m_volume = volume;
    if (m_channel) m_channel->setVolume(volume);
}

void BgMusic::play() {
    m_currentFile = m_bgsound();
    m_ended.disconnect();
    // A file that is not loaded plays nothing; the next startMusic tries again.
    m_channel = m_assets.playSound(m_currentFile, 0, -1, m_volume);
    if (m_channel) m_ended = m_channel->ended().connect([this] { m_channel.reset(); });
}

}  // namespace velna
