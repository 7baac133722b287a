// Header readers for the three sound formats the game ships. WAV: the data chunk's size over the byte
// rate. MP3: every frame is walked (after an ID3v2 tag) and its samples summed, which is exact for
// constant and variable bit rates alike. Ogg Vorbis: the granule position of the last page is the
// sample count, the identification header gives the rate.
#include "engine/sound/SoundProbe.h"

#include <cstring>

namespace engine::sound {

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

std::optional<int64_t> wavLength(const uint8_t* d, size_t n, std::string* error) {
    uint32_t byteRate = 0;
    size_t pos = 12;
    while (pos + 8 <= n) {
        uint32_t size = le32(d + pos + 4);
        if (std::memcmp(d + pos, "fmt ", 4) == 0 && pos + 8 + 16 <= n) {
            byteRate = le32(d + pos + 8 + 8);
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            if (byteRate == 0) break;
            // A truncated file counts only the samples it really holds.
            uint64_t have = std::min<uint64_t>(size, n - (pos + 8));
            if (have == 0) break;
            return static_cast<int64_t>(have * 1000 / byteRate);
        }
        pos += 8 + size + (size & 1);
    }
    if (error) *error = "WAV file without format or samples";
    return std::nullopt;
}

// Bit rates in kbit/s for MPEG-1 layer III and MPEG-2/2.5 layer III.
const int kBitrateV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const int kBitrateV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
const int kRate[3] = {44100, 48000, 32000};

std::optional<int64_t> mp3Length(const uint8_t* d, size_t n, std::string* error) {
    size_t pos = 0;
    if (n >= 10 && std::memcmp(d, "ID3", 3) == 0) {
        size_t tag = (size_t(d[6] & 0x7f) << 21) | (size_t(d[7] & 0x7f) << 14) | (size_t(d[8] & 0x7f) << 7) |
                     size_t(d[9] & 0x7f);
        pos = 10 + tag + ((d[5] & 0x10) ? 10 : 0);
    }
    uint64_t samples = 0;
    int rate = 0;
    int frames = 0;
    while (pos + 4 <= n) {
        const uint8_t* h = d + pos;
        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) {
            if (frames > 0) break;  // trailing tag or garbage after the frames
            ++pos;                  // resynchronise before the first frame
            continue;
        }
        int version = (h[1] >> 3) & 3;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
        int layer = (h[1] >> 1) & 3;    // 1 = layer III
        int bitrateIndex = h[2] >> 4;
        int rateIndex = (h[2] >> 2) & 3;
        int padding = (h[2] >> 1) & 1;
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
            if (frames > 0) break;
            ++pos;
            continue;
        }
        int sampleRate = kRate[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        int kbps = version == 3 ? kBitrateV1[bitrateIndex] : kBitrateV2[bitrateIndex];
        int perFrame = version == 3 ? 1152 : 576;
        size_t frameBytes = static_cast<size_t>(perFrame / 8 * kbps * 1000 / sampleRate + padding);
        if (frameBytes < 4) break;
        if (pos + frameBytes > n && frames > 0) break;  // truncated last frame
        rate = sampleRate;
        samples += perFrame;
        ++frames;
        pos += frameBytes;
    }
    // One lone frame header is as likely to be chance bytes as a sound.
    if (frames < 2 || rate == 0) {
        if (error) *error = "no MP3 frames";
        return std::nullopt;
    }
    return static_cast<int64_t>(samples * 1000 / rate);
}

std::optional<int64_t> oggLength(const uint8_t* d, size_t n, std::string* error) {
    uint32_t rate = 0;
    // The identification header follows the first page header: "\x01vorbis", version, channels, rate.
    for (size_t i = 0; i + 16 <= n && i < 512; ++i) {
        if (d[i] == 1 && std::memcmp(d + i + 1, "vorbis", 6) == 0) {
            rate = le32(d + i + 12);
            break;
        }
    }
    int64_t granule = -1;
    for (size_t i = n >= 14 ? n - 14 : 0; i-- > 0;) {
        if (std::memcmp(d + i, "OggS", 4) == 0) {
            granule = static_cast<int64_t>(le32(d + i + 6)) | (static_cast<int64_t>(le32(d + i + 10)) << 32);
            if (granule >= 0) break;
        }
    }
    if (rate == 0 || granule <= 0) {
        if (error) *error = "Ogg file without Vorbis header or samples";
        return std::nullopt;
    }
    return granule * 1000 / rate;
}

}  // namespace

std::optional<int64_t> probeLengthMs(const uint8_t* data, size_t size, std::string* error) {
    if (!data || size < 12) {
        if (error) *error = "too short for a sound";
        return std::nullopt;
    }
    if (std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
        return wavLength(data, size, error);
    }
    if (std::memcmp(data, "OggS", 4) == 0) return oggLength(data, size, error);
    return mp3Length(data, size, error);
}

}  // namespace engine::sound
