// The blend engine: one overlay pixel combined with one underlying pixel by a blend mode and a
// transparency. Pixels are 32-bit words 0xAARRGGBB.
#pragma once

// Blend modes (their names, one per line in mode order, are string 49810). Any other number
// behaves like BlendNormal.
enum BlendMode : unsigned char {
    BlendNormal = 0,
    BlendAdd = 1,
    BlendSubtract = 2,
    BlendMultiply = 3,
    BlendDivide = 4,
    BlendDifference = 5,
    BlendLighten = 6,
    BlendDarken = 7,
    BlendColor = 8,
    BlendHue = 9,
    BlendSaturation = 10,
    BlendValue = 11,
    BlendInvert = 12,
    BlendAnd = 13,
    BlendOr = 14,
    BlendXor = 15,
    BlendRed = 16,
    BlendGreen = 17,
    BlendBlue = 18,
};

constexpr int BlendModeCount = 19;

// String-table entry holding the names of the blend modes, one per line.
constexpr unsigned BlendModeNamesStringId = 49810;

// Which pixel the lighten and darken modes keep when the largest colour channels of both pixels
// are equal: the blend functions keep the overlay, the map mixing keeps the underlying pixel.
enum class BlendTie { KeepOverlay, KeepUnder };

// The colour result of a mode (the red, green and blue bytes; the alpha byte of the result is 0).
unsigned BlendModeColor(unsigned under, unsigned over, unsigned char mode, BlendTie tie);

// Transparency in per cent as the blend functions use it: the low 24 bits (taken as a signed
// value) clamped to 0..100, since values read from files can lie anywhere.
int ClampTransparency(int transparency);

// The blended pixel: the mode's colour weighted by the overlay's alpha and the transparency
// (0 applies the overlay fully, 100 not at all); alpha combines both alphas.
unsigned BlendPixel(unsigned under, unsigned over, unsigned char mode, int transparency);

// The same colour as BlendPixel with the alpha byte of the result 0.
unsigned BlendPixelRGB(unsigned under, unsigned over, unsigned char mode, int transparency);

// The weight of the overlay the blend functions derive from a transparency.
inline int BlendWeightOfTransparency(int transparency) { return 255 - ClampTransparency(transparency) * 256 / 100; }

// The under colour moved toward the mode's colour res by the overlay's alpha and the weight k of
// BlendWeightOfTransparency; alpha byte 0. BlendPixelRGB in normal mode is
// BlendWeighted(under, over, over, k), for loops that blend many pixels of one layer.
inline unsigned BlendWeighted(unsigned under, unsigned over, unsigned res, int k)
{
    int a = static_cast<int>(over >> 24);
    if (a >= 128)
        a += 1;
    const int wU = 255 - ((k * a) >> 8);
    const auto channel = [&](int shift) {
        const int u = static_cast<int>((under >> shift) & 0xFF);
        const int r = static_cast<int>((res >> shift) & 0xFF);
        return static_cast<unsigned>((wU * (u - r) + r * 256) >> 8) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}
