#include "velna/utils/sound/BgMusic.h"

namespace velna {

BgMusic::BgMusic(engine::anim::Juggler& juggler, engine::assets::AssetManager& assets,
                 std::function<bool()> musicActive, std::function<std::string()> bgsound)
    : m_juggler(juggler), m_assets(assets), m_musicActive(std::move(musicActive)), m_bgsound(std::move(bgsound)) {}

BgMusic::~BgMusic() {
    m_fade.cancel();
    if (m_channel) m_channel->stop();
}

void BgMusic::startMusic() {
    if (!m_musicActive()) return;
    if (playing() && m_volume >= kMaxVolume) return;
    m_fade.cancel();
    setVolume(kStartVolume);
    if (!playing()) play();
    fadeTo(kMaxVolume, kFadeInSeconds);
}

void BgMusic::switchSound(double fadeinSeconds, double fadeoutSeconds) {
    if (!m_musicActive()) return;
    fadeTo(kStartVolume, fadeoutSeconds, [this, fadeinSeconds] {
        if (m_channel) m_channel->stop();
        m_channel.reset();
        play();
        fadeTo(kMaxVolume, fadeinSeconds);
    });
}

void BgMusic::stopMusic() {
    // A switch's fade-out may be running without a track; its end must not start one after a stop.
    m_fade.cancel();
    if (!m_channel) return;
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

void BgMusic::fadeTo(double volume, double seconds, std::function<void()> done) {
    m_fade.cancel();
    if (seconds <= 0) {
        setVolume(volume);
        if (done) done();
        return;
    }
    auto tween = std::make_unique<engine::anim::Tween>(nullptr, seconds);
    tween->animate([this] { return static_cast<float>(m_volume); }, [this](float v) { setVolume(v); },
                   static_cast<float>(volume));
    // The last step lands exactly on the target, whatever float rounding did on the way.
    tween->onComplete([this, volume, done = std::move(done)]() mutable {
        setVolume(volume);
        // The next step may start a fade of its own: this one lets go of its handle first.
        auto next = std::move(done);
        m_fade.detach();
        if (next) next();
    });
    m_fade = m_juggler.add(std::move(tween));
}

void BgMusic::play() {
    m_currentFile = m_bgsound();
    m_ended.disconnect();
    // A file that is not loaded plays nothing; the next startMusic tries again.
    m_channel = m_assets.playSound(m_currentFile, 0, -1, m_volume);
    if (m_channel) m_ended = m_channel->ended().connect([this] { m_channel.reset(); });
}

}  // namespace velna
