#include "libs/GCL/GRandom.h"

#include <cstdlib>

GRandom::GRandom(std::uint32_t seed) : m_seed(seed)
{
    if (m_seed == 0)
        m_seed = static_cast<std::uint32_t>(std::rand()) % 2147483647u;
}

std::uint32_t GRandom::Next(std::uint32_t bound, std::uint32_t index) const
{
    if (bound == 0)
        return 0;
    const std::uint32_t s = m_seed;
    const std::uint32_t i = index;
    // All steps wrap modulo 2^32; the first division is signed and truncates
    // toward zero, which gives different numbers than an unsigned one.
    const std::int32_t t = static_cast<std::int32_t>(15u * i - 1u);
    const std::uint32_t q = static_cast<std::uint32_t>(t / 13);
    const std::uint32_t k = (q + (i >> 1)) ^ 0x94D374B5u;
    const std::uint32_t h = ((k * s - s) + (~i * ~s)) ^ s;
    const std::uint32_t r = ((h * s) + (~h * ~s)) ^ s;
    return r % bound;
}
