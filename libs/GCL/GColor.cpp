/*
 * Converts colours between packed 32-bit words and 16-bit channels, blends them, and derives hue,
 * saturation and brightness. Packing and unpacking all go through Widen and High, so 8-bit values
 * survive a round trip, while the low byte of a channel set by Set16 or Interpolate is dropped on
 * packing.
 */
#include "libs/GCL/GColor.h"

namespace {

// The mask lets callers pass a whole shifted word. 0xFF becomes 0xFF00, not 0xFFFF.
std::uint16_t Widen(std::uint32_t v8) { return static_cast<std::uint16_t>((v8 & 0xFFu) << 8); }
std::uint32_t High(std::uint16_t v16) { return static_cast<std::uint32_t>(v16 >> 8); }

} // namespace

GColor::GColor(std::uint32_t colorRefAlpha) { SetColorRef(colorRefAlpha); }

GColor::GColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
    : red(Widen(r)), green(Widen(g)), blue(Widen(b)), alpha(Widen(a))
{
}

void GColor::SetColorRef(std::uint32_t c)
{
    red = Widen(c);
    green = Widen(c >> 8);
    blue = Widen(c >> 16);
    alpha = Widen(c >> 24);
}

void GColor::SetARGB(std::uint32_t c)
{
    blue = Widen(c);
    green = Widen(c >> 8);
    red = Widen(c >> 16);
    alpha = Widen(c >> 24);
}

void GColor::Set16(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a)
{
    red = r;
    green = g;
    blue = b;
    alpha = a;
}

std::uint32_t GColor::ToColorRef() const { return High(red) | (High(green) << 8) | (High(blue) << 16); }

std::uint32_t GColor::ToColorRefAlpha() const { return ToColorRef() | (High(alpha) << 24); }

std::uint32_t GColor::ToRGB() const { return (High(red) << 16) | (High(green) << 8) | High(blue); }

std::uint32_t GColor::ToARGB() const { return ToRGB() | (High(alpha) << 24); }

namespace {

// first + (pos - start) * (second - first) / (end - start) in 32-bit integer
// arithmetic (wrapping, division truncating toward zero), kept in 16 bits.
std::uint16_t InterpolateChannel(std::uint16_t first, std::uint16_t second, std::int32_t span, std::int32_t offset)
{
    // For example first 0, second 0xFF00, span 255 and offset 51 give 65280 * 51 / 255 = 13056, or
    // 0x3300. With that difference the product wraps from offset 32897 on. The span must not be 0.
    const std::int32_t diff = static_cast<std::int32_t>(second) - static_cast<std::int32_t>(first);
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) * static_cast<std::uint32_t>(diff));
    // 64-bit division: identical to the 32-bit one except that INT32_MIN / -1
    // does not trap.
    const std::int64_t quotient = static_cast<std::int64_t>(product) / span;
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(quotient) + first);
}

} // namespace

GColor GColor::Interpolate(const GColor& first, const GColor& second, int start, int end, int pos)
{
    GColor result;
    // Returns transparent black and keeps a zero span away from the division.
    if (start == end)
        return result;
    // Subtracting as unsigned makes extreme positions wrap instead of overflowing a signed int,
    // which would be undefined.
    const auto span = static_cast<std::int32_t>(static_cast<std::uint32_t>(end) - static_cast<std::uint32_t>(start));
    const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(pos) - static_cast<std::uint32_t>(start));
    result.red = InterpolateChannel(first.red, second.red, span, offset);
    result.green = InterpolateChannel(first.green, second.green, span, offset);
    result.blue = InterpolateChannel(first.blue, second.blue, span, offset);
    result.alpha = 0xFFFF;
    return result;
}

HSB::HSB(const GColor& c)
{
    // Dividing by 65536 keeps each channel below 1: 0xFF00 gives 0.99609375.
    const double r = c.red / 65536.0;
    const double g = c.green / 65536.0;
    const double b = c.blue / 65536.0;
    double max = r;
    if (g > max)
        max = g;
    if (b > max)
        max = b;
    double min = r;
    if (g < min)
        min = g;
    if (b < min)
        min = b;

    brightness = max;
    saturation = max != 0.0 ? (max - min) / max : 0.0;
    // Greys and black have no hue, and leaving here avoids dividing by a zero d below.
    if (saturation == 0.0) {
        hue = 0.0;
        return;
    }
    const double d = max - min;
    // Each branch starts from its channel's third of the colour circle: red 0, green 1/3, blue
    // 2/3. Ties agree: equal red and green with blue 0 give 1/6 by either formula.
    if (max == r)
        hue = (g - b) / (6.0 * d);
    else if (max == g)
        hue = (b - r) / (6.0 * d) + 1.0 / 3.0;
    else
        hue = (r - g) / (6.0 * d) + 2.0 / 3.0;
    // Reds leaning to blue come out negative and wrap round: r 0.5, g 0, b 0.25 give -1/12, which
    // becomes 11/12.
    if (hue < 0.0)
        hue += 1.0;
    else if (hue >= 1.0)
        hue -= 1.0;
}

int BitsPerPixelOfColorMode(std::uint16_t colorMode)
{
    // Listed code by code because the digits do not always tell the depth: 208 gives 8 and 316
    // gives 16, but 400 gives 32, and 203 has no entry and gives 0.
    switch (colorMode) {
    case 101: case 201: case 301: return 1;
    case 102: case 202: case 302: return 2;
    case 103: return 3;
    case 104: case 204: case 304: return 4;
    case 105: return 5;
    case 106: return 6;
    case 107: return 7;
    case 108: case 208: case 308: return 8;
    case 15: return 15;
    case 16: case 216: case 316: return 16;
    case 24: return 24;
    case 32: case 400: return 32;
    case 48: return 48;
    case 64: return 64;
    default: return 0;
    }
}
