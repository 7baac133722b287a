// One story sound, started by a "sound" node: the asset named by the payload's filename, played once
// or looping (payload loop = 1), optionally fading in over the payload's fadein seconds. It can be
// silenced while it keeps running (the app in the background, sound switched off), played on, and
// faded out. The registry (ChatSounds) owns it; it owns its channel and its volume fade.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/assets/AssetManager.h"
#include "velna/utils/sound/VolumeFade.h"

namespace velna {

class ChatSound {
  public:
    // ended is told when the sound has played to its end by itself or has faded out; the owner may
    // destroy the sound from there.
    ChatSound(int64_t nodeId, const nlohmann::json& payload, engine::anim::Juggler& juggler,
              engine::assets::AssetManager& assets, std::function<bool()> soundActive,
              std::function<void(ChatSound&)> ended);
    ~ChatSound();
    ChatSound(const ChatSound&) = delete;
    ChatSound& operator=(const ChatSound&) = delete;

    // The first call starts the sound from its beginning; later calls play it on. Volume: rises from 0
    // to 1 over fadein seconds when fading in and sound is active; otherwise 1 at once, or 0 when
    // sound is not active.
    void playSound(bool fadein = true);
    // Falls to volume 0 over that time, then stops and reports the end.
    void fadeOut(double seconds);
    // Volume 0 at once; the sound keeps running.
    void pauseMusic();
    // Stops the sound; nothing is reported.
    void dispose();

    int64_t nodeId() const { return m_nodeId; }
    const std::string& filename() const { return m_filename; }
    double volume() const { return m_volume; }
    bool playing() const { return m_channel && m_channel->playing(); }

  private:
    void setVolume(double volume);
    void finished();

    int64_t m_nodeId;
    std::string m_filename;
    bool m_loop;
    double m_fadein;
    engine::assets::AssetManager& m_assets;
    std::function<bool()> m_soundActive;
    std::function<void(ChatSound&)> m_ended;
    std::shared_ptr<engine::sound::SoundChannel> m_channel;
    engine::core::Connection m_endedConnection;
    bool m_started = false;
    double m_volume = 0;
    VolumeFade m_fade;
};

}  // namespace velna
