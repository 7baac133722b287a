#include "velna/utils/random/RandomSource.h"

#include <utility>

#include "velna/AppContext.h"

namespace velna {

RandomSource RandomSource::fromEntropy() {
    std::random_device device;
    const uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    return RandomSource(seed);
}

int64_t RandomSource::range(int64_t min, int64_t max) {
    if (max < min) std::swap(min, max);
    return std::uniform_int_distribution<int64_t>(min, max)(m_generator);
}

int64_t AppContext::randomRange(int64_t min, int64_t max) const {
    if (random) return random->range(min, max);
    // Contexts made by hand (tests, tools) that bring no source of their own.
    static RandomSource fallback = RandomSource::fromEntropy();
    return fallback.range(min, max);
}

}  // namespace velna
