// FxEdges (29): every channel becomes its difference from the minimum of a rectangular
// neighbourhood (a morphological gradient), bent through an intensity curve and, for contours,
// inverted into dark lines on white.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct EdgesParams {
    std::int32_t x = 3;          // horizontal radius 0..7 (finds vertical edges)
    std::int32_t y = 3;          // vertical radius 0..7 (finds horizontal edges)
    std::int32_t intensity = 80; // curve of the result; 50 is linear
    bool contour = false;        // invert the result
};

class FxEdges : public ParamEffect<EdgesParams> {
public:
    FxEdges();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<EdgesParams>& Params();
    // The table a difference goes through: trunc((v / 255)^e x 255), e = 1 / (1.5 - (100 -
    // intensity) / 100), inverted for contours.
    static void BuildCurve(const EdgesParams& p, std::uint8_t curve[256]);
};
