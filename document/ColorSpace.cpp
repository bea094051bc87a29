/*
 * Converts colours between red/green/blue and hue/saturation/value and packs or unpacks channel
 * bytes. The two conversions from hue to RGB, one in floats and one in integers, split the colour
 * circle into six 60-degree sectors and choose the channel order by sector. PackRGB and
 * HsvToRgbPacked turn floats into integers through the guarded helpers at the top. Nothing is kept
 * between calls.
 */
#include "document/ColorSpace.h"

#include <cmath>

namespace {

// Converts a float to int by truncation; values that are not numbers give 0 and values beyond the
// int range are held at its ends (a plain conversion would be undefined there).
int TruncToInt(float v)
{
    if (std::isnan(v))
        return 0;
    // The literal is the largest float below 2^31, so each float above it is out of int range.
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

unsigned ChannelByte(float c)
{
    // Adding 0.5 before the truncation rounds to nearest: 0.5 gives 128.
    const float v = c * 255.0f + 0.5f;
    if (!(v >= 0.0f))
        return 0;  // negative or not a number
    if (v >= 255.0f)
        return 255;
    return static_cast<unsigned>(v);
}

}  // namespace

void RgbToHsv(float r, float g, float b, float& hue, float& saturation, float& value)
{
    float max = r;
    if (g > max)
        max = g;
    if (b > max)
        max = b;
    float min = r;
    if (g < min)
        min = g;
    if (b < min)
        min = b;
    const float delta = max - min;
    value = max;
    saturation = max != 0.0f ? delta / max : 0.0f;
    // Black and greys stop here, because their delta is 0 and the hue formulas below divide by it.
    if (saturation == 0.0f) {
        hue = 0.0f;
        return;
    }
    float h = 0.0f;
    if (r == max)
        h = (g - b) * 60.0f / delta;
    else if (g == max)
        h = (b - r) * 60.0f / delta + 120.0f;
    else if (b == max)
        h = (r - g) * 60.0f / delta + 240.0f;
    // Hues between magenta and red come out negative: (1, 0, 0.5) gives -30, stored as 330.
    if (h < 0.0f)
        h += 360.0f;
    if (h > 360.0f)
        h -= 360.0f;
    hue = h;
}

void HsvToRgb(float hue, float saturation, float value, float& r, float& g, float& b)
{
    if (saturation == 0.0f) {
        r = g = b = value;
        return;
    }
    // Wrap the hue into 0..360; a hue that is not a finite number counts as 0.
    float wrapped = std::isfinite(hue) ? hue : 0.0f;
    if (wrapped < 0.0f || wrapped > 360.0f) {
        // fmod keeps the sign, so -30 stays -30 and becomes 330 below, while 750 becomes 30.
        wrapped = std::fmod(wrapped, 360.0f);
        if (wrapped < 0.0f)
            wrapped += 360.0f;
    }
    if (wrapped == 360.0f)
        wrapped = 0.0f;
    const float h = wrapped == 0.0f ? 0.0f : wrapped / 60.0f;
    // The whole part picks the sector and the fraction the place in it: hue 90 gives i = 1 and f =
    // 0.5, so full saturation and value yield (0.5, 1, 0).
    int i = static_cast<int>(h);
    float f = h - static_cast<float>(i);
    if (i >= 6) {  // a hue a rounding step below 360 lands on the start of the circle
        i = 0;
        f = 0.0f;
    }
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (i) {
    case 0: r = value; g = t; b = p; break;
    case 1: r = q; g = value; b = p; break;
    case 2: r = p; g = value; b = t; break;
    case 3: r = p; g = q; b = value; break;
    case 4: r = t; g = p; b = value; break;
    default: r = value; g = p; b = q; break;
    }
}

unsigned HsvToRgbPacked(float hue, float saturation, float value)
{
    const long long V = TruncToInt(value * 255.0f);
    const long long S = TruncToInt(saturation * 255.0f);
    const long long H = TruncToInt(hue * 255.0f);
    long long red, green, blue;
    if (S == 0) {
        red = green = blue = V;
    } else {
        // With the hue scaled by 255 a circle is 360 x 255 = 91800 and a sector has 255 steps. Hue
        // 90 gives H = 22950, pos = 382, k = 1, f = 127; with S = V = 255, q is 128 and the result
        // 0x0000FF80.
        const long long pos = (H % 91800) / 60;  // remainder keeps the sign of H
        const long long k = pos / 255;
        const long long f = pos % 255;
        if (k < 0)
            return 0;
        const long long p = V * (255 - S) / 255;
        const long long q = V * (255 - S * f / 255) / 255;
        const long long t = V * (255 - S * (255 - f) / 255) / 255;
        switch (k) {
        case 0: red = V; green = t; blue = p; break;
        case 1: red = q; green = V; blue = p; break;
        case 2: red = p; green = V; blue = t; break;
        case 3: red = p; green = q; blue = V; break;
        case 4: red = t; green = p; blue = V; break;
        default: red = V; green = p; blue = q; break;
        }
    }
    return static_cast<unsigned>(red) | static_cast<unsigned>(green) << 8 | static_cast<unsigned>(blue) << 16;
}

unsigned PackRGB(float r, float g, float b)
{
    return ChannelByte(r) | ChannelByte(g) << 8 | ChannelByte(b) << 16;
}

void UnpackRGB(unsigned packed, float& r, float& g, float& b)
{
    r = static_cast<float>(packed & 0xFF) / 255.0f;
    g = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
    b = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
}
