// The real wall clock. The only place in the program that reads the system time.
#pragma once

#include "engine/core/Clock.h"

namespace platform {

class SystemClock final : public engine::core::Clock {
public:
    int64_t nowMs() const override;
};

// Local time zone offset from UTC in minutes at the given moment (used for day labels).
int localUtcOffsetMinutes(int64_t epochMs);

}  // namespace platform
