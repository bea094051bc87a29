/*
 * Fills a 256-entry lookup table with a power curve; a gamma above 1 raises the middle entries.
 */
#include "effects/GammaTable.h"

#include <cmath>

void BuildGammaTable(float gamma, std::uint8_t table[256])
{
    constexpr double k = 1.0 / 255;
    const double exponent = 1.0 / static_cast<double>(gamma);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(static_cast<int>(255.0 * std::pow(i * k, exponent)));
}
