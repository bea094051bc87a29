// Reproducible pseudo-random numbers: the number for a given seed and index is
// always the same, whatever was asked before, so a preview and the final
// rendering of a noise effect give identical pixels. No state beyond the seed.
#pragma once

#include <cstdint>

class GRandom {
public:
    // A seed of 0 is replaced by a number from the C library's generator.
    explicit GRandom(std::uint32_t seed);

    // Stores the seed as given, 0 included.
    void SetSeed(std::uint32_t seed) { m_seed = seed; }
    std::uint32_t GetSeed() const { return m_seed; }

    // A number in [0, bound) derived from the seed and the index only; a bound
    // of 0 gives 0.
    std::uint32_t Next(std::uint32_t bound, std::uint32_t index) const;

private:
    std::uint32_t m_seed;
};
