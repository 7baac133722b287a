// The sound card as SDL2_mixer sees it. One MixerDevice per process opens the audio output; chunks are
// decoded sounds in the device's format, channels play them. Besides the channels there is one stream:
// a sound played from its file's bytes, decoded bit by bit as the device mixes it (SDL2_mixer's music),
// so that a long track never lies decoded in memory; it counts as the channel kStream. Opening fails on a
// machine without an audio device; the caller then runs silently. The channel-finished callback comes on
// SDL's audio thread: the device hands it to the onFinished function, which must only post work elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace platform::audio {

class MixerChunk;

class MixerDevice {
public:
    MixerDevice();
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    // Opens the audio output (44.1 kHz stereo). Returns false, with error() set, when there is none,
    // and with audibleOnly also when the driver throws every sample away (SDL's "dummy" driver).
    bool open(int channels = 32, bool audibleOnly = false);
    bool isOpen() const { return m_open; }
    const std::string& error() const { return m_error; }

    // Decodes a whole file (MP3, WAV, OGG) into the device format. Null when it is not a sound. Safe to
    // call from worker threads (decodes run one at a time).
    std::shared_ptr<MixerChunk> decode(const uint8_t* data, size_t size, std::string* error);

    // Starts a chunk on a free channel; loops 0 plays once, -1 forever. Returns the channel or -1.
    int play(const std::shared_ptr<MixerChunk>& chunk, int64_t startMs, int loops, double volume);

    // The stream's channel number (beyond every mixing channel).
    static constexpr int kStream = 1 << 16;
    // Whether nothing plays on the stream (or what played there has ended and been released).
    bool streamFree() const { return m_open && !m_stream; }
    // Plays a file's bytes (MP3, OGG, WAV) on the stream, kept until it has ended and been released
    // or is stopped: once (loops 0) or forever (-1). Returns kStream, or -1 when the stream is taken
    // or the bytes cannot be played.
    int playStream(std::shared_ptr<const std::vector<uint8_t>> bytes, int64_t startMs, int loops,
                   double volume);
    // The same, read from the file as it plays (nothing of it is held in memory but the decoder's
    // buffers); -1 as well when the file cannot be opened.
    int playStreamFile(const std::string& path, int64_t startMs, int loops, double volume);
    void setVolume(int channel, double volume);
    void stop(int channel);
    // Lets go of what a channel that has ended by itself played (it is kept until then, or until the
    // channel is reused).
    void release(int channel);
    void pauseAll();
    void resumeAll();
    // One channel holds where it is and goes on from there.
    void pause(int channel);
    void resume(int channel);
    bool playing(int channel) const;

    // Called on the audio thread with the channel that ended (by itself or by stop()).
    void setOnFinished(std::function<void(int channel)> fn);

private:
    void releaseChannel(int channel);
    // Plays an SDL_RWops (taken over: closed with the music) on the stream.
    int startStream(void* source, int64_t startMs, int loops, double volume);

    bool m_open = false;
    // Main thread only: what each channel plays, kept alive until the channel is reused or stopped.
    std::map<int, std::shared_ptr<MixerChunk>> m_playing;
    std::map<int, Mix_Chunk*> m_offsetChunks;
    void* m_stream = nullptr;                                   // the Mix_Music on the stream
    std::shared_ptr<const std::vector<uint8_t>> m_streamBytes;  // read by the stream while it plays
    std::string m_error;
    int m_freq = 0;
    int m_channels = 0;
    int m_bytesPerSample = 0;
};

// One decoded sound. Its length comes from the decoded byte count: alen * 1000 / (freq * channels * bytes).
class MixerChunk {
public:
    MixerChunk(void* chunk, int64_t lengthMs) : m_chunk(chunk), m_lengthMs(lengthMs) {}
    ~MixerChunk();
    MixerChunk(const MixerChunk&) = delete;
    MixerChunk& operator=(const MixerChunk&) = delete;
    int64_t lengthMs() const { return m_lengthMs; }
    void* raw() const { return m_chunk; }

private:
    void* m_chunk;
    int64_t m_lengthMs;
};

}  // namespace platform::audio
