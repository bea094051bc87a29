// The gamma table of the colour effects: entry i = trunc(255 x (i x k)^(1 / gamma)), k the
// constant 1/255 used as a multiplier, all in double precision. (Because i x k may fall a hair
// below i / 255, a gamma of exactly 1 maps 24 values one step lower: 33, 37, 41, ...)
#pragma once

#include <cstdint>

// gamma >= 0 and not a number nowhere: the effects clamp it first.
void BuildGammaTable(float gamma, std::uint8_t table[256]);
