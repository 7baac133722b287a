// SDL2_mixer behind MixerDevice. A start position is applied by playing a chunk that shares the
// decoded samples from that offset on (Mix_QuickLoad_RAW over the same buffer), so no copy is made;
// the offset chunk lives until its channel is stopped or given to the next sound.
#include "platform/audio/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>

namespace platform::audio {

namespace {

// The finished callback runs on the audio thread (or inside Mix_HaltChannel); it only forwards the
// channel number. Nothing here is held while SDL_mixer runs, so the audio lock is never taken under ours.
std::mutex g_mutex;
std::function<void(int)> g_onFinished;

void channelFinished(int channel) {
    std::function<void(int)> fn;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        fn = g_onFinished;
    }
    if (fn) fn(channel);
}

void streamFinished() {
    channelFinished(MixerDevice::kStream);
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL finds out whether there is a sound card by asking libasound, which writes every failed lookup
// (no card, no default device) to standard error: a dozen lines on a machine without sound. The
// library SDL loads is the one loaded here, so its error handler is set to one that says nothing;
// the game itself says once that it plays without sound. The library stays loaded for the handler.
void quietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!lib) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&ignoreAlsaError);
    });
}

int toMixVolume(double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME + 0.5); }

}  // namespace

MixerChunk::~MixerChunk() {
    if (m_chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(m_chunk));
}

MixerDevice::MixerDevice() = default;

MixerDevice::~MixerDevice() {
    if (!m_open) return;
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    Mix_HaltChannel(-1);
    releaseChannel(kStream);
    for (auto& [ch, c] : m_offsetChunks) Mix_FreeChunk(c);
    m_offsetChunks.clear();
    m_playing.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerDevice::open(int channels, bool audibleOnly) {
    if (m_open) return true;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_error = SDL_GetError();
        return false;
    }
    // The driver is known once the subsystem is up; opening a device of one that throws everything
    // away, only to close it again, would cost tens of milliseconds (its mixing thread has to stop).
    const char* driver = SDL_GetCurrentAudioDriver();
    if (audibleOnly && driver && SDL_strcasecmp(driver, "dummy") == 0) {
        m_error = "the audio driver discards all sound";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        m_error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Uint16 format = 0;
    Mix_QuerySpec(&m_freq, &format, &m_channels);
    m_bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    Mix_AllocateChannels(channels);
    Mix_ChannelFinished(channelFinished);
    Mix_HookMusicFinished(streamFinished);
    m_open = true;
    return true;
}

std::shared_ptr<MixerChunk> MixerDevice::decode(const uint8_t* data, size_t size, std::string* error) {
    if (!m_open) {
        if (error) *error = "audio device is not open";
        return nullptr;
    }
    // SDL_mixer does not promise that its decoders may run on several threads at once.
    static std::mutex decodeMutex;
    std::lock_guard<std::mutex> lock(decodeMutex);
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk || chunk->alen == 0) {
        if (chunk) Mix_FreeChunk(chunk);
        if (error) *error = chunk ? "no samples" : Mix_GetError();
        return nullptr;
    }
    int64_t bytesPerMs = static_cast<int64_t>(m_freq) * m_channels * m_bytesPerSample;
    int64_t lengthMs = static_cast<int64_t>(chunk->alen) * 1000 / bytesPerMs;
    return std::make_shared<MixerChunk>(chunk, lengthMs);
}

int MixerDevice::play(const std::shared_ptr<MixerChunk>& chunk, int64_t startMs, int loops, double volume) {
    if (!m_open || !chunk) return -1;
    auto* base = static_cast<Mix_Chunk*>(chunk->raw());
    Mix_Chunk* toPlay = base;
    Mix_Chunk* offset = nullptr;
    if (startMs > 0) {
        int frame = m_channels * m_bytesPerSample;
        Uint32 skip = static_cast<Uint32>(startMs * m_freq / 1000) * frame;
        if (skip >= base->alen) return -1;  // starts after its end: nothing to play
        offset = Mix_QuickLoad_RAW(base->abuf + skip, base->alen - skip);
        if (!offset) return -1;
        toPlay = offset;
    }
    int channel = Mix_PlayChannel(-1, toPlay, loops);
    if (channel < 0) {
        if (offset) Mix_FreeChunk(offset);
        return -1;
    }
    Mix_Volume(channel, toMixVolume(volume));
    // The channel was free, so whatever it played before is no longer mixed and can be let go.
    releaseChannel(channel);
    m_playing[channel] = chunk;
    if (offset) m_offsetChunks[channel] = offset;
    return channel;
}

int MixerDevice::playStream(std::shared_ptr<const std::vector<uint8_t>> bytes, int64_t startMs, int loops,
                            double volume) {
    if (!m_open || m_stream || !bytes || bytes->empty() || loops < -1 || loops > 0) return -1;
    int channel = startStream(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), startMs,
                              loops, volume);
    if (channel == kStream) m_streamBytes = std::move(bytes);
    return channel;
}

int MixerDevice::playStreamFile(const std::string& path, int64_t startMs, int loops, double volume) {
    if (!m_open || m_stream || path.empty() || loops < -1 || loops > 0) return -1;
    return startStream(SDL_RWFromFile(path.c_str(), "rb"), startMs, loops, volume);
}

int MixerDevice::startStream(void* source, int64_t startMs, int loops, double volume) {
    auto* rw = static_cast<SDL_RWops*>(source);
    Mix_Music* music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
    if (!music) return -1;
    Mix_VolumeMusic(toMixVolume(volume));
    // loops counts passes after the first, as for channels; SDL2_mixer's music counts -1 as forever
    // and 0 as once.
    if (Mix_PlayMusic(music, loops) != 0) {
        Mix_FreeMusic(music);
        return -1;
    }
    if (startMs > 0) Mix_SetMusicPosition(static_cast<double>(startMs) / 1000.0);
    m_stream = music;
    return kStream;
}

void MixerDevice::release(int channel) {
    if (!m_open) return;
    if (channel == kStream ? Mix_PlayingMusic() != 0 : Mix_Playing(channel) != 0) return;
    releaseChannel(channel);
}

void MixerDevice::releaseChannel(int channel) {
    if (channel == kStream) {
        // Freeing music that still plays halts it first (and reports that, which is expected).
        if (m_stream) Mix_FreeMusic(static_cast<Mix_Music*>(m_stream));
        m_stream = nullptr;
        m_streamBytes.reset();
        return;
    }
    if (auto it = m_offsetChunks.find(channel); it != m_offsetChunks.end()) {
        Mix_FreeChunk(it->second);
        m_offsetChunks.erase(it);
    }
    m_playing.erase(channel);
}

void MixerDevice::setVolume(int channel, double volume) {
    if (!m_open || channel < 0) return;
    if (channel == kStream)
        Mix_VolumeMusic(toMixVolume(volume));
    else
        Mix_Volume(channel, toMixVolume(volume));
}

void MixerDevice::stop(int channel) {
    if (!m_open || channel < 0) return;
    if (channel == kStream) {
        if (m_stream) Mix_HaltMusic();
    } else {
        Mix_HaltChannel(channel);
    }
    releaseChannel(channel);
}

void MixerDevice::pauseAll() {
    if (!m_open) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void MixerDevice::pause(int channel) {
    if (!m_open || channel < 0) return;
    if (channel == kStream)
        Mix_PauseMusic();
    else
        Mix_Pause(channel);
}

void MixerDevice::resume(int channel) {
    if (!m_open || channel < 0) return;
    if (channel == kStream)
        Mix_ResumeMusic();
    else
        Mix_Resume(channel);
}

void MixerDevice::resumeAll() {
    if (!m_open) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

bool MixerDevice::playing(int channel) const {
    if (!m_open || channel < 0) return false;
    return channel == kStream ? m_stream && Mix_PlayingMusic() != 0 : Mix_Playing(channel) != 0;
}

void MixerDevice::setOnFinished(std::function<void(int)> fn) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_onFinished = [inner = std::move(fn)](int channel) {
        if (inner) inner(channel);
    };
}

}  // namespace platform::audio
