// MagicWandTolerance: the colour-tolerance record that the magic-wand panel fills and the magic wand
// and the flood fill hand to the picture. The calling tool writes the colour under the mouse; the
// panel writes the three tolerances (0 to 100) and whether hue, saturation and brightness are
// compared instead of red, green and blue.
#pragma once

#include <cstdint>

struct MagicWandTolerance {
    // 0xAARRGGBB; the selection's flood fill takes its seed colour from the picture instead.
    std::uint32_t color = 0;
    // First, second and third channel: red, green, blue or hue, saturation, brightness.
    std::int32_t tolerance1 = 0;
    std::int32_t tolerance2 = 0;
    std::int32_t tolerance3 = 0;
    // Non-zero: compare hue, saturation and brightness.
    std::uint8_t hsb = 0;
};
