// Playback bookkeeping. Every device channel that ends produces exactly one finished notice (posted from
// the audio thread). A channel that was stopped, or whose device channel was reused before its notice
// arrived, is settled at once and its pending notice is counted off in m_ignoreFinished, so a notice can
// never end the wrong sound.
#include "engine/sound/SoundSystem.h"

#include <algorithm>
#include <limits>

#include "engine/sound/SoundProbe.h"
#include "platform/audio/MixerDevice.h"
#include "platform/fs/Paths.h"

namespace engine::sound {


void SoundChannel::setVolume(double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    m_volume = volume;
    if (m_system && m_playing) m_system->setChannelVolume(*this, volume);
}

void SoundChannel::pause() {
    if (m_system && m_playing) m_system->pauseChannel(*this);
}

void SoundChannel::resume() {
    if (m_system && m_playing) m_system->resumeChannel(*this);
}

void SoundChannel::stop() {
    if (m_system && m_playing) m_system->stopChannel(*this);
    m_playing = false;
}

SoundSystem::SoundSystem(core::RunLoop& loop, bool useDevice, bool audibleOnly) : m_loop(loop) {
    if (!useDevice) return;
    auto device = std::make_unique<platform::audio::MixerDevice>();
    if (!device->open(32, audibleOnly)) {
        m_deviceError = device->error();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    device->setOnFinished([this, alive, &loop](int channel) {
        loop.post([this, alive, channel] {
            if (alive.lock()) onDeviceFinished(channel);
        });
    });
    m_device = std::move(device);
}

SoundSystem::~SoundSystem() {
    m_alive.reset();
    m_decoder.reset();  // joins: a decoding under way ends before the device closes
    for (auto& [id, ch] : m_channels) {
        ch->m_playing = false;
        ch->m_system = nullptr;
        ch->m_endTimer.cancel();
    }
    if (m_device) m_device->setOnFinished(nullptr);
    m_device.reset();
}

std::shared_ptr<Sound> SoundSystem::decode(const uint8_t* data, size_t size, std::string* error,
                                           const std::string& file) const {
    if (m_device) {
        if (auto length = probeLengthMs(data, size, nullptr); length && *length > m_keepEncodedFromMs) {
            if (!file.empty()) return std::make_shared<Sound>(*length, nullptr, nullptr, file);
            return std::make_shared<Sound>(*length, nullptr,
                                           std::make_shared<const std::vector<uint8_t>>(data, data + size));
        }
        auto chunk = m_device->decode(data, size, error);
        if (!chunk) return nullptr;
        return std::make_shared<Sound>(chunk->lengthMs(), chunk);
    }
    auto length = probeLengthMs(data, size, error);
    if (!length) return nullptr;
    return std::make_shared<Sound>(*length);
}

std::shared_ptr<SoundChannel> SoundSystem::play(const std::shared_ptr<Sound>& sound, int64_t startMs, int loops,
                                                double volume) {
    if (!sound) return nullptr;
    startMs = std::max<int64_t>(0, startMs);
    if (startMs >= sound->lengthMs()) return nullptr;
    volume = std::clamp(volume, 0.0, 1.0);
    std::shared_ptr<SoundChannel> channel(new SoundChannel(this, m_nextId++, volume));
    if (m_device && (sound->chunk() || sound->decodedWhenPlayed())) {
        if (auto samples = sound->samples()) {
            if (!startOnDevice(*channel, samples, startMs, loops)) return nullptr;
        } else if (!startStream(*channel, sound, startMs, loops)) {
            decodeForPlay(sound, channel->m_id, startMs, loops);
        }
    } else if (loops >= 0) {
        int64_t pass = sound->lengthMs() - startMs;
        int64_t total = pass * (static_cast<int64_t>(loops) + 1);
        channel->m_remainingMs = total;
        if (!m_paused) armEndTimer(*channel, total);
    }
    m_channels[channel->m_id] = channel;
    return channel;
}

bool SoundSystem::startOnDevice(SoundChannel& channel, const std::shared_ptr<platform::audio::MixerChunk>& chunk,
                                int64_t startMs, int loops) {
    int dc = m_device->play(chunk, startMs, loops, channel.m_volume);
    if (dc < 0) return false;
    adopt(channel, dc);
    return true;
}

bool SoundSystem::startStream(SoundChannel& channel, const std::shared_ptr<Sound>& sound, int64_t startMs,
                              int loops) {
    // One sound at a time plays from its bytes (in practice the music, which starts first and plays on);
    // others are decoded for playing.
    if (!sound->decodedWhenPlayed() || loops > 0 || !m_device->streamFree()) return false;
    int dc = sound->encoded() ? m_device->playStream(sound->encoded(), startMs, loops, channel.m_volume)
                              : m_device->playStreamFile(sound->file(), startMs, loops, channel.m_volume);
    if (dc < 0) return false;
    adopt(channel, dc);
    return true;
}

void SoundSystem::adopt(SoundChannel& channel, int dc) {
    // A device channel still listed here has ended and its notice is on the way.
    if (auto it = m_byDeviceChannel.find(dc); it != m_byDeviceChannel.end()) {
        ++m_ignoreFinished[dc];
        finish(it->second);
    }
    channel.m_deviceChannel = dc;
    m_byDeviceChannel[dc] = channel.m_id;
    if (m_paused) m_device->pauseAll();
    if (channel.m_paused) m_device->pause(dc);
}

void SoundSystem::decodeForPlay(const std::shared_ptr<Sound>& sound, uint64_t channelId, int64_t startMs, int loops) {
    if (!m_decoder) m_decoder = std::make_unique<core::WorkerPool>(1);
    std::weak_ptr<bool> alive = m_alive;
    auto token = std::make_shared<core::WorkToken>(m_loop.beginWork());
    platform::audio::MixerDevice* device = m_device.get();
    core::RunLoop* loop = &m_loop;
    m_decoder->push([this, alive, sound, channelId, startMs, loops, device, loop, token]() mutable {
        std::string error;
        std::shared_ptr<platform::audio::MixerChunk> chunk;
        if (auto bytes = sound->encoded()) {
            chunk = device->decode(bytes->data(), bytes->size(), &error);
        } else {
            // Read again from its file; a file gone since leaves the sound silent (it ends at once).
            if (auto read = platform::fs::readFileBytes(sound->file()); read && !read->empty())
                chunk = device->decode(read->data(), read->size(), &error);
        }
        loop->post([this, alive, sound, channelId, startMs, loops, chunk] {
            if (!alive.lock()) return;
            auto it = m_channels.find(channelId);
            if (it == m_channels.end()) return;  // stopped before it could start
            auto channel = it->second;
            // Another channel may have decoded the same sound meanwhile; both play the first samples.
            auto samples = sound->samples();
            if (!samples && chunk) {
                sound->m_decoded = chunk;
                samples = chunk;
            }
            // Samples that cannot be had, or no free channel: the sound ends at once.
            if (!samples || !startOnDevice(*channel, samples, startMs, loops)) finish(channelId);
        });
        token.reset();
    });
}

void SoundSystem::armEndTimer(SoundChannel& channel, int64_t delayMs) {
    channel.m_endsAt = m_loop.now() + delayMs;
    uint64_t id = channel.m_id;
    channel.m_endTimer = m_loop.setTimeout(delayMs, [this, id] { finish(id); });
}

void SoundSystem::finish(uint64_t id) {
    auto it = m_channels.find(id);
    if (it == m_channels.end()) return;
    auto channel = it->second;
    m_channels.erase(it);
    if (channel->m_deviceChannel >= 0) m_byDeviceChannel.erase(channel->m_deviceChannel);
    channel->m_playing = false;
    channel->m_endTimer.cancel();
    channel->m_ended.emit();
}

void SoundSystem::onDeviceFinished(int deviceChannel) {
    if (auto ig = m_ignoreFinished.find(deviceChannel); ig != m_ignoreFinished.end()) {
        if (--ig->second == 0) m_ignoreFinished.erase(ig);
        return;
    }
    auto it = m_byDeviceChannel.find(deviceChannel);
    if (it == m_byDeviceChannel.end()) return;
    finish(it->second);
    // The channel has not been reused since it ended (that would have settled this notice), so its
    // samples can go: a sound decoded for playing is let go with its last channel.
    m_device->release(deviceChannel);
}

void SoundSystem::stopChannel(SoundChannel& channel) {
    auto keep = m_channels.find(channel.m_id);
    if (keep == m_channels.end()) return;
    if (channel.m_deviceChannel >= 0) {
        ++m_ignoreFinished[channel.m_deviceChannel];
        m_byDeviceChannel.erase(channel.m_deviceChannel);
        m_device->stop(channel.m_deviceChannel);
    }
    channel.m_endTimer.cancel();
    channel.m_playing = false;
    m_channels.erase(keep);
}

void SoundSystem::setChannelVolume(SoundChannel& channel, double volume) {
    if (m_device && channel.m_deviceChannel >= 0) m_device->setVolume(channel.m_deviceChannel, volume);
}

void SoundSystem::pauseChannel(SoundChannel& channel) {
    if (channel.m_paused || !m_channels.count(channel.m_id)) return;
    channel.m_paused = true;
    if (channel.m_deviceChannel >= 0) {
        m_device->pause(channel.m_deviceChannel);
    } else if (channel.m_endsAt >= 0) {
        channel.m_remainingMs = std::max<int64_t>(0, channel.m_endsAt - m_loop.now());
        channel.m_endsAt = -1;
        channel.m_endTimer.cancel();
    }
}

void SoundSystem::resumeChannel(SoundChannel& channel) {
    if (!channel.m_paused || !m_channels.count(channel.m_id)) return;
    channel.m_paused = false;
    if (m_paused) return;  // everything holds; resumeAll lets it go on
    if (channel.m_deviceChannel >= 0)
        m_device->resume(channel.m_deviceChannel);
    else if (channel.m_remainingMs >= 0 && channel.m_endsAt < 0)
        armEndTimer(channel, channel.m_remainingMs);
}

void SoundSystem::pauseAll() {
    if (m_paused) return;
    m_paused = true;
    if (m_device) m_device->pauseAll();
    for (auto& [id, ch] : m_channels) {
        if (ch->m_deviceChannel >= 0 || ch->m_endsAt < 0) continue;
        ch->m_remainingMs = std::max<int64_t>(0, ch->m_endsAt - m_loop.now());
        ch->m_endsAt = -1;
        ch->m_endTimer.cancel();
    }
}

void SoundSystem::resumeAll() {
    if (!m_paused) return;
    m_paused = false;
    if (m_device) m_device->resumeAll();
    for (auto& [id, ch] : m_channels) {
        // A channel paused by itself keeps holding.
        if (ch->m_paused) {
            if (ch->m_deviceChannel >= 0) m_device->pause(ch->m_deviceChannel);
            continue;
        }
        if (ch->m_deviceChannel >= 0 || ch->m_remainingMs < 0) continue;
        armEndTimer(*ch, ch->m_remainingMs);
    }
}

void SoundSystem::stopAll() {
    auto channels = m_channels;
    for (auto& [id, ch] : channels) ch->stop();
}

}  // namespace engine::sound
