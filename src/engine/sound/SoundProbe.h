// Reads the length of a sound file from its headers without decoding it (WAV, MP3, Ogg Vorbis), so the
// game knows how long a sound lasts even when it runs without an audio device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace engine::sound {

// The length in milliseconds, or nothing (with error set) when the bytes are not a sound we know.
std::optional<int64_t> probeLengthMs(const uint8_t* data, size_t size, std::string* error = nullptr);

}  // namespace engine::sound
