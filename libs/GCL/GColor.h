// Colour value: red, green, blue and alpha as 16-bit channels holding an 8-bit
// value in the high byte (8-bit v is stored as v * 256). Packed forms take the
// high byte of each channel:
//   ARGB                        0xAARRGGBB  (pixels of the 32-bit pixel maps)
//   RGB                         0x00RRGGBB
//   colour reference with alpha 0xAABBGGRR
//   colour reference            0x00BBGGRR
#pragma once

#include <cstdint>

class GColor {
public:
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint16_t alpha = 0;
    // Carried along by copies; no meaning to the colour itself.
    std::uint32_t userData = 0;
    std::uint16_t userTag = 0;

    // Transparent black.
    GColor() = default;
    // From a colour reference with alpha, 0xAABBGGRR.
    explicit GColor(std::uint32_t colorRefAlpha);
    GColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    GColor(const GColor&) = default;
    GColor& operator=(const GColor&) = default;
    virtual ~GColor() = default;

    void SetColorRef(std::uint32_t colorRefAlpha);  // 0xAABBGGRR
    void SetARGB(std::uint32_t argb);               // 0xAARRGGBB
    void Set16(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a);

    virtual std::uint32_t ToColorRef() const;       // 0x00BBGGRR
    virtual std::uint32_t ToColorRefAlpha() const;  // 0xAABBGGRR
    std::uint32_t ToRGB() const;                    // 0x00RRGGBB
    std::uint32_t ToARGB() const;                   // 0xAARRGGBB

    // The colour at pos on the range start..end, channel by channel on the
    // 16-bit values with integer division truncating toward zero; alpha is
    // opaque. Equal start and end give GColor() (all 0). Positions outside the
    // range extrapolate.
    static GColor Interpolate(const GColor& first, const GColor& second, int start, int end, int pos);
};

// Hue, saturation and brightness of a colour, each in [0, 1).
class HSB {
public:
    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;

    HSB() = default;
    explicit HSB(const GColor& c);
    virtual ~HSB() = default;
};

// Bits per pixel of a picture format's colour-mode code; 0 for unknown codes.
int BitsPerPixelOfColorMode(std::uint16_t colorMode);
