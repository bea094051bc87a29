// The gradient as the document reads it, and the settings of a gradient fill.
//
// Gradients (their stops and colours) belong to the gradient library of the tools; a layer's
// gradient fill only samples one through ColorAt. GradientFillSettings is the plain record of the
// gradient panel's values, captured when the fill is asked for.
#pragma once

#include <cstdint>

class GradientBase {
public:
    GradientBase() = default;
    GradientBase(const GradientBase&) = delete;
    GradientBase& operator=(const GradientBase&) = delete;
    virtual ~GradientBase() = default;

    // The colour at pos within from..to: red in bits 0-7, green in 8-15, blue in 16-23 and the
    // transparency (0 opaque) in 24-31; 0 when to < from.
    virtual std::uint32_t ColorAt(int from, int to, int pos) const = 0;
};

// Shapes of a gradient fill.
enum GradientFillMode : int {
    GradientLinear = 0,
    GradientCircle = 1,
    GradientConical = 2,
    GradientSquare = 3,
    GradientRectangle = 4,
};

struct GradientFillSettings {
    int fillMode = GradientLinear;  // a GradientFillMode; the fill refuses other numbers
    bool colorCountLimited = false; // use colorCount colours instead of the full 16384
    int colorCount = 16384;         // below 1 counts as 1
    bool repeat = false;            // levels before the start mirror those after it
    int repetitions = 0;            // extra runs between start and end, every other one backwards
};
