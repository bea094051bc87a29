// The working tip of a brush, derived from its grey-level tip mask in four steps: scale (with the
// opacity), flatten, soften and rotate.
#pragma once

#include <cstdint>
#include <vector>

namespace LW {

// The tip settings the rebuild reads, already limited to their safe ranges (size 1..1024,
// pressure 0..100, soft 0..100, flat 0..100; rotate in degrees, any value).
struct BrushTipSettings {
    int size = 1;
    int pressure = 100;
    int soft = 0;
    int flat = 0;
    int rotate = 0;
};

// Builds the working tip of mask (maskSide x maskSide bytes, maskSide 1..1024) into tip, row by
// row, and answers its side. Throws std::bad_alloc when the work memory cannot be had (tip is
// then unchanged).
int BuildBrushTip(const std::uint8_t* mask, int maskSide, const BrushTipSettings& settings,
                  std::vector<std::uint8_t>& tip);

// The single steps, for checks. Each works on a side x side tip in place (rotation answers the
// new side).
void ScaleBrushTip(const std::uint8_t* mask, int maskSide, int size, int pressure, std::vector<std::uint8_t>& tip);
void FlattenBrushTip(std::vector<std::uint8_t>& tip, int side, int flat);
void SoftenBrushTip(std::vector<std::uint8_t>& tip, int side, int soft);
int RotateBrushTip(std::vector<std::uint8_t>& tip, int side, int rotate);

} // namespace LW
