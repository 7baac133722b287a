// The background music: one track of the asset store, looped for as long as the app runs, whose volume
// fades between 0 and 0.7. The file is the setting bgsound, read only when no track is playing, so a
// paused track keeps its place and a new file is first heard after a stop or a switch.
//
// Made once by the root and kept across reloads. It owns its channel and its volume fade; the juggler,
// the asset store and the two functions it is given must outlive it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/assets/AssetManager.h"
#include "velna/utils/sound/VolumeFade.h"

namespace velna {

class BgMusic {
  public:
    static constexpr double kStartVolume = 0;
    static constexpr double kMaxVolume = 0.7;
    static constexpr double kFadeInSeconds = 30;

    // musicActive: whether music may be heard now; bgsound: the file the setting names.
    BgMusic(engine::anim::Juggler& juggler, engine::assets::AssetManager& assets,
            std::function<bool()> musicActive, std::function<std::string()> bgsound);
    ~BgMusic();
    BgMusic(const BgMusic&) = delete;
    BgMusic& operator=(const BgMusic&) = delete;

    // Fades the music in over 30 s, starting the bgsound file when no track plays; nothing when the
    // music may not be heard or is already at full volume.
    void startMusic();
    // Fades the playing track out, then starts the bgsound file from its beginning and fades it in.
    void switchSound(double fadeinSeconds, double fadeoutSeconds);
    // Stops and forgets the track (a later startMusic reads bgsound again).
    void stopMusic();
    // Silences the track at once; it keeps running.
    void pauseMusic();

    const std::string& getCurrentFile() const { return m_currentFile; }
    double volume() const { return m_volume; }
    bool playing() const { return m_channel && m_channel->playing(); }

  private:
    void setVolume(double volume);
    void play();

    engine::assets::AssetManager& m_assets;
    std::function<bool()> m_musicActive;
    std::function<std::string()> m_bgsound;
    std::shared_ptr<engine::sound::SoundChannel> m_channel;
    engine::core::Connection m_ended;
    std::string m_currentFile;
    double m_volume = kStartVolume;
    VolumeFade m_fade;
};

}  // namespace velna
