// The game's one source of chance: every draw of the game (the read delays of the player's messages,
// a picked line of a text pool, the fog of the background, the device's first id) comes from the
// source in the app context. Seeded, two runs that do the same draw the same numbers; the windowed
// game seeds it from the system's entropy.
#pragma once

#include <cstdint>
#include <random>

namespace velna {

class RandomSource {
  public:
    explicit RandomSource(uint64_t seed) : m_seed(seed), m_generator(seed) {}
    // A source seeded from the system's entropy.
    static RandomSource fromEntropy();

    // A whole number drawn evenly from min to max, both included (the bounds may come in either order).
    int64_t range(int64_t min, int64_t max);
    uint64_t seed() const { return m_seed; }

  private:
    uint64_t m_seed;
    std::mt19937_64 m_generator;
};

}  // namespace velna
