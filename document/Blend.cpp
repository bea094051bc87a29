/*
 * Blends an overlay pixel onto an underlying one, both packed with alpha in the top byte, then
 * red, green and blue. BlendPixel and BlendPixelRGB first get the pure mode colour from
 * BlendModeColor, then weight it against the underlying pixel through WeightColor. BlendPixel also
 * computes a combined alpha, while BlendPixelRGB leaves that byte 0. BlendModeColor ignores alpha
 * and transparency and returns a colour with a clear top byte.
 */
#include "document/Blend.h"

#include "document/ColorSpace.h"

namespace {

inline int Red(unsigned p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int Green(unsigned p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int Blue(unsigned p) { return static_cast<int>(p & 0xFF); }

// Does not mask its arguments: a value outside 0..255 would spill into the neighbouring channels,
// so callers clamp first.
inline unsigned Pack(int r, int g, int b)
{
    return static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 | static_cast<unsigned>(b);
}

inline int MaxChannel(unsigned p)
{
    int m = Red(p);
    if (Green(p) > m)
        m = Green(p);
    if (Blue(p) > m)
        m = Blue(p);
    return m;
}

inline int Clamp255(int v) { return v > 255 ? 255 : v; }
inline int Clamp0(int v) { return v < 0 ? 0 : v; }
inline int Abs(int v) { return v < 0 ? -v : v; }
// A zero overlay channel leaves the underlying value as it is, which avoids dividing by zero.
inline int Divide(int u, int o) { return o == 0 ? u : u / o; }

// Channel bytes converted back from hue/saturation/value: each 0..1 value times 255, truncated.
inline int ToByte(float c)
{
    const float v = c * 255.0f;
    // Written as a negated test so that a NaN also ends up as 0 instead of reaching the integer
    // cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<int>(v);
}

unsigned HsvMode(unsigned under, unsigned over, unsigned char mode)
{
    float hu, su, vu, ho, so, vo;
    RgbToHsv(Red(under) / 255.0f, Green(under) / 255.0f, Blue(under) / 255.0f, hu, su, vu);
    RgbToHsv(Red(over) / 255.0f, Green(over) / 255.0f, Blue(over) / 255.0f, ho, so, vo);
    float h = hu, s = su, v = vu;
    // Starts from the underlying colour's hue, saturation and value and replaces just the parts
    // the mode takes from the overlay.
    switch (mode) {
    case BlendColor: h = ho; s = so; break;
    case BlendHue: h = ho; break;
    case BlendSaturation: s = so; break;
    // The value of a colour is its largest channel, so an overlay of (10, 200, 30) supplies 200 /
    // 255.
    default: v = MaxChannel(over) / 255.0f; break;  // BlendValue
    }
    float r, g, b;
    HsvToRgb(h, s, v, r, g, b);
    return Pack(ToByte(r), ToByte(g), ToByte(b));
}

}  // namespace

unsigned BlendModeColor(unsigned under, unsigned over, unsigned char mode, BlendTie tie)
{
    const int ur = Red(under), ug = Green(under), ub = Blue(under);
    const int orr = Red(over), og = Green(over), ob = Blue(over);
    switch (mode) {
    case BlendAdd:
        return Pack(Clamp255(ur + orr), Clamp255(ug + og), Clamp255(ub + ob));
    case BlendSubtract:
        return Pack(Clamp0(ur - orr), Clamp0(ug - og), Clamp0(ub - ob));
    case BlendMultiply:
        // Dividing by 255 keeps the product in range, truncated: 128 and 200 give 25600 / 255 =
        // 100.
        return Pack(ur * orr / 255, ug * og / 255, ub * ob / 255);
    case BlendDivide:
        return Pack(Divide(ur, orr), Divide(ug, og), Divide(ub, ob));
    case BlendDifference:
        return Pack(Abs(ur - orr), Abs(ug - og), Abs(ub - ob));
    case BlendLighten: {
        const int mu = MaxChannel(under), mo = MaxChannel(over);
        // Compares the largest channels and takes one pixel's colour whole, not channel by
        // channel. Pure red 200 and pure green 200 tie at 200; KeepOverlay then picks the overlay,
        // any other tie rule the underlying pixel.
        const bool takeOver = tie == BlendTie::KeepOverlay ? mo >= mu : mo > mu;
        return (takeOver ? over : under) & 0xFFFFFF;
    }
    case BlendDarken: {
        const int mu = MaxChannel(under), mo = MaxChannel(over);
        const bool takeOver = tie == BlendTie::KeepOverlay ? mo <= mu : mo < mu;
        return (takeOver ? over : under) & 0xFFFFFF;
    }
    case BlendColor:
    case BlendHue:
    case BlendSaturation:
    case BlendValue:
        return HsvMode(under, over, mode);
    case BlendInvert:
        // The complement also flips the alpha bits, so the mask is needed to clear them.
        return ~over & 0xFFFFFF;
    case BlendAnd:
        return under & over & 0xFFFFFF;
    case BlendOr:
        return (under | over) & 0xFFFFFF;
    case BlendXor:
        return (under ^ over) & 0xFFFFFF;
    case BlendRed:
        return Pack(orr, ug, ub);
    case BlendGreen:
        return Pack(ur, og, ub);
    case BlendBlue:
        return Pack(ur, ug, ob);
    default:
        // A mode without a case of its own gives the plain overlay colour.
        return over & 0xFFFFFF;
    }
}

// Bits above the low 24 are dropped before the range test: 0x01000032 becomes 50, and 0x00FFFFFF
// becomes -1 and so 0.
int ClampTransparency(int transparency)
{
    // Only the low 24 bits carry the value; shift them up and back to keep their sign.
    const int low = static_cast<int>(static_cast<unsigned>(transparency) << 8) >> 8;
    if (low < 0)
        return 0;
    if (low > 100)
        return 100;
    return low;
}

namespace {

// Weights the mode's colour result against the underlying pixel by the overlay's alpha and the
// transparency; the alpha byte of the result is 0.
inline unsigned WeightColor(unsigned under, unsigned over, unsigned res, int transparency)
{
    return BlendWeighted(under, over, res, BlendWeightOfTransparency(transparency));
}

}  // namespace

unsigned BlendPixel(unsigned under, unsigned over, unsigned char mode, int transparency)
{
    const unsigned res = BlendModeColor(under, over, mode, BlendTie::KeepOverlay);
    // Multiplies the two remaining transparencies and inverts the result. Alphas of 128 and 128
    // give (65535 - 127 x 127) >> 8 = 192, and an opaque pixel on either side gives 255. The
    // transparency argument plays no part here.
    const unsigned alpha = (65535u - (255u - (under >> 24)) * (255u - (over >> 24))) >> 8;
    // The weighted colour has a zero alpha byte, so the new alpha can simply be merged in.
    return WeightColor(under, over, res, transparency) | alpha << 24;
}

unsigned BlendPixelRGB(unsigned under, unsigned over, unsigned char mode, int transparency)
{
    const unsigned res = BlendModeColor(under, over, mode, BlendTie::KeepOverlay);
    return WeightColor(under, over, res, transparency);
}
