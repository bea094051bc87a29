// Colours handed to the VCL-style controls. Their colour values carry no alpha: a ColorVCL answers
// ToColorRefAlpha with the plain colour reference 0x00BBGGRR, fit for a pen, brush or font.
#pragma once

#include "libs/GCL/GColor.h"

#include <cstdint>

class ColorVCL : public GColor {
public:
    // All channels 0.
    ColorVCL() = default;
    // From 8-bit red, green, blue and alpha.
    ColorVCL(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) : GColor(r, g, b, a) {}
    // A copy of the colour (channels and the further words).
    ColorVCL(const GColor& c) : GColor(c) {}
    ColorVCL(const ColorVCL&) = default;
    ColorVCL& operator=(const ColorVCL&) = default;
    // From a colour reference with alpha, 0xAABBGGRR.
    explicit ColorVCL(std::uint32_t colorRefAlpha) : GColor(colorRefAlpha) {}
    // Built from what another colour object answers to ToColorRefAlpha: its channels and alpha as
    // that object reports them, nothing else. A null pointer gives all channels 0.
    explicit ColorVCL(const GColor* other);
    ~ColorVCL() override;

    // Copies the channel words and the further words.
    void Assign(const ColorVCL& other);
    // The VCL colour: ToColorRefAlpha, i.e. 0x00BBGGRR.
    int ToTColor() const { return static_cast<int>(ToColorRefAlpha()); }
    // The low 24 bits of GColor::ToColorRefAlpha: a colour reference without alpha.
    std::uint32_t ToColorRefAlpha() const override;

    // GColor::Interpolate as a ColorVCL: per channel first + (pos - from) x (second - first) /
    // (to - from) on the 16-bit values with integer division, alpha opaque; all channels 0 when
    // from equals to.
    static ColorVCL Interpolate(const GColor& first, const GColor& second, int from, int to, int pos);
};
