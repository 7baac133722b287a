// Sound playback for the game. SoundSystem decodes sounds (MP3, WAV, OGG) and plays them on channels
// with a start position, a loop count and a volume; each channel announces its end on the main thread.
// With an audio device (SDL2_mixer) the device plays them; without one (a server, a test) the system
// runs silently on the RunLoop's clock: lengths are read from the file headers and end notices fall due
// when the sound would have ended. The system owns every playing channel until it ends or is stopped;
// callers keep a shared_ptr to a channel only to change or stop it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RunLoop.h"
#include "engine/core/Signal.h"
#include "engine/core/WorkerPool.h"

namespace platform::audio {
class MixerDevice;
class MixerChunk;
}  // namespace platform::audio

namespace engine::sound {

class SoundSystem;

// A sound asset. Short sounds are decoded to samples when loaded; long ones (music, recordings) keep
// their file's path, or the bytes when they came from no file. One long sound at a time, played once
// or forever, streams from the file or those bytes (the device decodes it as it mixes); the others
// are decoded when played, and their samples are let go when no channel plays them any more:
// decoded, a minute of music is ten megabytes.
class Sound {
public:
    explicit Sound(int64_t lengthMs, std::shared_ptr<platform::audio::MixerChunk> chunk = nullptr,
                   std::shared_ptr<const std::vector<uint8_t>> encoded = nullptr, std::string file = {})
        : m_lengthMs(lengthMs),
          m_chunk(std::move(chunk)),
          m_encoded(std::move(encoded)),
          m_file(std::move(file)) {}
    // Length of one pass in milliseconds.
    int64_t lengthMs() const { return m_lengthMs; }
    // The samples of a sound decoded when loaded; null for one decoded when played.
    const std::shared_ptr<platform::audio::MixerChunk>& chunk() const { return m_chunk; }
    // The file's bytes of a sound decoded when played.
    const std::shared_ptr<const std::vector<uint8_t>>& encoded() const { return m_encoded; }
    // Or, for a long sound from a file, that file: it is read again when played, nothing is kept.
    const std::string& file() const { return m_file; }
    bool decodedWhenPlayed() const { return m_encoded || !m_file.empty(); }
    // The samples a channel is playing now, if any: the loaded ones or those decoded for playing.
    std::shared_ptr<platform::audio::MixerChunk> samples() const { return m_chunk ? m_chunk : m_decoded.lock(); }

private:
    friend class SoundSystem;
    int64_t m_lengthMs;
    std::shared_ptr<platform::audio::MixerChunk> m_chunk;
    std::shared_ptr<const std::vector<uint8_t>> m_encoded;
    std::string m_file;
    std::weak_ptr<platform::audio::MixerChunk> m_decoded;  // main thread only
};

// One sound being played.
class SoundChannel {
public:
    // Raised once on the main thread when the sound has played to its end (not after stop()).
    core::Signal<>& ended() { return m_ended; }
    double volume() const { return m_volume; }
    void setVolume(double volume);
    // Stops at once; no end notice follows. Safe to call twice or after the end.
    void stop();
    bool playing() const { return m_playing; }
    // Holds the sound where it is (its end moves on with the pause) and goes on from there.
    void pause();
    void resume();
    bool paused() const { return m_paused; }

private:
    friend class SoundSystem;
    SoundChannel(SoundSystem* system, uint64_t id, double volume) : m_system(system), m_id(id), m_volume(volume) {}

    SoundSystem* m_system;
    uint64_t m_id;
    double m_volume;
    bool m_playing = true;
    bool m_paused = false;
    int m_deviceChannel = -1;
    int64_t m_remainingMs = -1;  // clock mode: time left when paused; -1 for endless
    int64_t m_endsAt = -1;       // clock mode: due time of the end, -1 for endless
    core::Timer m_endTimer;
    core::Signal<> m_ended;
};

class SoundSystem {
public:
    // Tries the audio device when useDevice is set; falls back to the silent clock mode. With
    // audibleOnly, a device that nobody can hear (SDL's dummy driver) is closed again and the clock
    // mode used instead, so nothing is decoded to samples or mixed in real time for nothing.
    explicit SoundSystem(core::RunLoop& loop, bool useDevice = true, bool audibleOnly = false);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    bool hasDevice() const { return m_device != nullptr; }
    // Why the device could not be opened (empty when it was, or was not asked for).
    const std::string& deviceError() const { return m_deviceError; }

    // Thread-safe. Null, with error set, when the bytes are not a sound. With a device, a sound longer
    // than keepEncodedFromMs() keeps its bytes and is decoded when played. The interface's sounds
    // (taps, message tones: under a second) stay decoded and start at once; the story's sounds of a
    // few seconds (steps, a door, a heartbeat) are decoded in a few milliseconds when they play, and
    // their samples (176 KB a second) are not kept between plays.
    // A long sound whose bytes came from `file` keeps only the file's path and reads it again when
    // played (the music: 1.5 MB of MP3 each, held for the whole run otherwise).
    std::shared_ptr<Sound> decode(const uint8_t* data, size_t size, std::string* error = nullptr,
                                  const std::string& file = {}) const;
    static constexpr int64_t kKeepEncodedFromMs = 1'000;
    int64_t keepEncodedFromMs() const { return m_keepEncodedFromMs; }
    // Set before decoding anything.
    void setKeepEncodedFromMs(int64_t ms) { m_keepEncodedFromMs = ms; }

    // Plays from startMs, repeating loops more times (0 once, -1 forever); volume 0..1. Null when the
    // start lies beyond the end or no channel is free. A long sound streams when the device's stream
    // is free and it plays once or forever; otherwise it is decoded on a worker thread first and
    // starts when its samples are ready (tens of milliseconds); the channel is playing from the call
    // on, and a stop before the start keeps it silent.
    std::shared_ptr<SoundChannel> play(const std::shared_ptr<Sound>& sound, int64_t startMs = 0, int loops = 0,
                                       double volume = 1.0);

    // Holds every channel where it is; end notices wait too.
    void pauseAll();
    void resumeAll();
    bool paused() const { return m_paused; }
    void stopAll();
    size_t playingCount() const { return m_channels.size(); }

private:
    friend class SoundChannel;
    void stopChannel(SoundChannel& channel);
    void pauseChannel(SoundChannel& channel);
    void resumeChannel(SoundChannel& channel);
    void setChannelVolume(SoundChannel& channel, double volume);
    void finish(uint64_t id);
    void onDeviceFinished(int deviceChannel);
    void armEndTimer(SoundChannel& channel, int64_t delayMs);
    bool startOnDevice(SoundChannel& channel, const std::shared_ptr<platform::audio::MixerChunk>& chunk,
                       int64_t startMs, int loops);
    bool startStream(SoundChannel& channel, const std::shared_ptr<Sound>& sound, int64_t startMs, int loops);
    void adopt(SoundChannel& channel, int deviceChannel);
    void decodeForPlay(const std::shared_ptr<Sound>& sound, uint64_t channelId, int64_t startMs, int loops);

    core::RunLoop& m_loop;
    std::unique_ptr<platform::audio::MixerDevice> m_device;
    std::string m_deviceError;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::map<uint64_t, std::shared_ptr<SoundChannel>> m_channels;
    std::map<int, uint64_t> m_byDeviceChannel;
    std::map<int, int> m_ignoreFinished;  // device notices that belong to channels already settled
    uint64_t m_nextId = 1;
    bool m_paused = false;
    int64_t m_keepEncodedFromMs = kKeepEncodedFromMs;
    std::unique_ptr<core::WorkerPool> m_decoder;  // one thread, made on the first sound decoded when played
};

}  // namespace engine::sound
