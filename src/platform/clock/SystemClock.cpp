/*
 * Reads the system wall clock as epoch milliseconds and looks up the local UTC offset for a given
 * moment.
 */
#include "platform/clock/SystemClock.h"

#include <chrono>
#include <ctime>

namespace platform {

int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int localUtcOffsetMinutes(int64_t epochMs) {
    std::time_t t = static_cast<std::time_t>(epochMs / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff counts seconds east of UTC, so 19800 gives 330.
    return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace platform
