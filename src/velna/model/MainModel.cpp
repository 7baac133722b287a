/*
 * Draws random whole numbers from one shared Mersenne Twister, seeded from the random device on
 * first use; seedRandom makes the sequence repeatable.
 */
#include "velna/model/MainModel.h"

namespace velna {

namespace {
std::mt19937_64& generator() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}
}  // namespace

int64_t MainModel::drawRandomRange(int64_t min, int64_t max) {
    // The distribution requires min <= max.
    if (max < min) std::swap(min, max);
    std::uniform_int_distribution<int64_t> dist(min, max);
    return dist(generator());
}

void MainModel::seedRandom(uint64_t seed) { generator().seed(seed); }

}  // namespace velna
