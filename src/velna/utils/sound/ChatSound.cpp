/*
 * The first playSound opens the channel and later calls only set its volume, so a silenced sound
 * resumes where it has got to. An end comes either from the channel or from a completed fade-out,
 * and both report through finished(). dispose() cuts the connection and the fade, and so ends the
 * sound without a report.
 */
#include "velna/utils/sound/ChatSound.h"

#include "velna/model/StoryValue.h"

namespace velna {

ChatSound::ChatSound(int64_t nodeId, const nlohmann::json& payload, engine::anim::Juggler& juggler,
                     engine::assets::AssetManager& assets, std::function<bool()> soundActive,
                     std::function<void(ChatSound&)> ended)
    : m_nodeId(nodeId),
      m_filename(story::payloadText(payload, "filename")),
      m_loop(story::payloadFlag(payload, "loop")),
      m_fadein(story::payloadNumber(payload, "fadein").value_or(0)),
      m_assets(assets),
      m_soundActive(std::move(soundActive)),
      m_ended(std::move(ended)),
      m_fade(
          juggler, [this] { return m_volume; }, [this](double v) { setVolume(v); }) {}

ChatSound::~ChatSound() {
    dispose();
}

void ChatSound::playSound(bool fadein) {
    const bool active = m_soundActive();
    // An inactive sound still starts, at volume 0, so that a later call can make it audible
    // midway.
    const double start = (fadein || !active) ? 0.0 : 1.0;
    if (!m_started) {
        // Set even if no channel comes back: a sound that failed to start, has ended or was
        // disposed of is not started again.
        m_started = true;
        m_volume = start;
        // A looping sound runs until it is faded out or the game stops; -1 loops without end.
        m_channel = m_assets.playSound(m_filename, 0, m_loop ? -1 : 0, start);
        if (m_channel) m_endedConnection = m_channel->ended().connect([this] { finished(); });
    }
    if (!m_channel) return;
    m_fade.cancel();
    if (fadein && active) {
        setVolume(0);
        m_fade.to(1, m_fadein);
    } else {
        setVolume(start);
    }
}

void ChatSound::fadeOut(double seconds) {
    m_fade.to(0, seconds, [this] {
        // Disposing first disconnects the channel's own end report, so the end is told once;
        // finished() comes last because it may destroy this object.
        dispose();
        finished();
    });
}

void ChatSound::pauseMusic() {
    m_fade.cancel();
    setVolume(0);
}

void ChatSound::dispose() {
    m_fade.cancel();
    m_endedConnection.disconnect();
    if (m_channel) m_channel->stop();
    m_channel.reset();
}

void ChatSound::setVolume(double volume) {
    m_volume = volume;
    if (m_channel) m_channel->setVolume(volume);
}

void ChatSound::finished() {
    // The owner may destroy this object from the callback: nothing of it is touched afterwards.
    auto ended = m_ended;
    // Calls the local copy, since m_ended would be destroyed together with this object while still
    // running.
    if (ended) ended(*this);
}

}  // namespace velna
