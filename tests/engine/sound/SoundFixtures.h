// Sound files made in memory for the tests: a PCM WAV of a given length and MPEG-1 layer III frame
// headers (silent frames are enough for reading lengths).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}

// 16-bit PCM with a quiet square wave.
inline std::vector<uint8_t> makeWav(int ms, int rate = 22050, int channels = 1) {
    uint32_t frames = uint32_t(int64_t(rate) * ms / 1000);
    uint32_t dataBytes = frames * channels * 2;
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    put32(b, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
    put32(b, 16), put16(b, 1), put16(b, uint16_t(channels)), put32(b, rate), put32(b, rate * channels * 2);
    put16(b, uint16_t(channels * 2)), put16(b, 16);
    for (char c : std::string("data")) b.push_back(uint8_t(c));
    put32(b, dataBytes);
    for (uint32_t i = 0; i < frames * channels; ++i) put16(b, uint16_t((i / 50) % 2 ? 800 : -800));
    return b;
}

// frames MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz (417 bytes each, 1152 samples).
inline std::vector<uint8_t> makeMp3Frames(int frames) {
    std::vector<uint8_t> b;
    for (int f = 0; f < frames; ++f) {
        size_t start = b.size();
        b.insert(b.end(), {0xff, 0xfb, 0x90, 0x64});
        b.resize(start + 417, 0);
    }
    return b;
}

}  // namespace soundtest
