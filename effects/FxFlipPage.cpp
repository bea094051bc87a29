/*
 * Computes a turned page corner pixel by pixel, without moving any picture content. Measure
 * derives the fold line, the roll and the lifted edge once from the picture size, and BuildSheen
 * prepares the colours of the page's back. For each pixel Apply mirrors or swaps the coordinates
 * so that every corner looks the same to Fold. Fold then picks picture, shaded picture, sheen or
 * background, and blends along the borders between them.
 */
#include "effects/FxFlipPage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/AreaFrame.h"

namespace {

// Extents outside 1..100 would turn the fold's angles into non-numbers.
const ParamTable<FlipPageParams> kTableFxFlipPage{
    .params =
        {
            {.key = "Edge", .field = &FlipPageParams::edge, .defaultValue = 0, .panelMin = 0, .panelMax = 3, .record = {},
             .clamped = false, .neutral = std::nullopt},
            {.key = "Width", .field = &FlipPageParams::width, .defaultValue = 100, .panelMin = 1, .panelMax = 100, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "Height", .field = &FlipPageParams::height, .defaultValue = 100, .panelMin = 1, .panelMax = 100, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "BackgroundColor", .field = &FlipPageParams::background, .defaultValue = 0xFFFFFF, .panelMin = 0,
             .panelMax = 0xFFFFFF, .record = {}, .clamped = false, .neutral = std::nullopt},
            {.key = "PaperColor", .field = &FlipPageParams::paper, .defaultValue = 7109764, .panelMin = 0, .panelMax = 0xFFFFFF,
             .record = {}, .clamped = false, .neutral = std::nullopt},
            {.key = "Vertical", .field = &FlipPageParams::vertical, .defaultValue = 0, .panelMin = 0, .panelMax = 1, .record = {},
             .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {1, 79, 68, 0xFFFFFF, 7109764, 1}}},
};

// A real value truncated to an int; out of reach or not a number it lies beyond every pixel.
int Trunc(double v)
{
    return areaframe::TruncIndex(v);
}

// Each channel (a k + b (256 - k)) >> 8 with k = trunc(256 x), x in 0..1.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double x)
{
    // k reaches 256 at x = 1, so both ends return one colour exactly. Channels 200 and 100 with x
    // = 0.25 give k = 64 and the result 125.
    const int k = static_cast<int>(256 * x);
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= static_cast<std::uint32_t>((areaframe::Byte(a, c) * k + areaframe::Byte(b, c) * (256 - k)) >> 8)
               << (8 * c);
    return out;
}

// Each channel lowered by trunc((t / 255)^2 x 255), not below 0.
std::uint32_t Shade(std::uint32_t c, int t)
{
    const double f = t / 255.0;
    const int q = static_cast<int>(f * f * 255);
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k)
        out |= static_cast<std::uint32_t>(std::max(areaframe::Byte(c, k) - q, 0)) << (8 * k);
    return out;
}

// Constant for one Apply. Distances along the main axis count from x0, except l and x0 themselves;
// b and c are the centre's cross and main coordinates, and r2 is its squared distance from the
// start of the fold.
struct Geometry {
    int l, m;    // lengths of the main and the cross axis
    double x0;   // where the turned part starts on the main axis
    double rho;  // roll radius
    double b, c; // the roll's centre
    double r2;
    double s;    // slope of the fold line
    double alpha;
    double g;    // angle of the lifted edge
    double tg;
    int corner;
};

Geometry Measure(const FlipPageParams& p, int w, int h)
{
    Geometry q;
    q.l = p.vertical ? h : w;
    q.m = p.vertical ? w : h;
    const double g = q.l * (p.vertical ? p.height : p.width) * 0.01;
    const double hh = q.m * (p.vertical ? p.width : p.height) * 0.01;
    q.x0 = q.l - g;
    // The roll is a circle touching both the fold line and the line at main distance g, with b
    // equal to the arc rho x (3 pi / 2 - theta). For a 100 x 100 picture at full extents theta is
    // 45 degrees, rho about 15.8, b about 61.9 and c about 84.2.
    const double theta = std::atan(hh / g);
    const double t = std::tan((std::numbers::pi / 2 - theta) / 2) * hh;
    const double u = (3 * std::numbers::pi / 2 - theta) / (2 * std::numbers::pi);
    q.rho = 1 / (1 / t + 2 * std::numbers::pi * u / hh);
    q.b = 2 * std::numbers::pi * q.rho * u;
    q.c = g - q.rho;
    q.r2 = q.c * q.c + q.b * q.b;
    q.s = hh / g;
    q.alpha = std::atan(hh / g);
    double d = std::sqrt(q.b * q.b + (g - q.rho) * (g - q.rho));
    if (d == 0)
        d = 1;
    const double beta = std::asin(q.rho / d);
    // The fold line is one tangent from the start point to the roll; turning back by twice beta
    // gives the other. In the 100 x 100 case that is about 27.6 degrees.
    q.g = theta - 2 * beta;
    q.tg = std::tan(q.g);
    // With the axes swapped, top right and bottom left trade their mirroring, while corners 1 and
    // 2 keep theirs.
    q.corner = p.vertical && (p.edge == 0 || p.edge == 3) ? 3 - p.edge : p.edge;
    return q;
}

// The colour of point (a, b) on the axes of the turned corner, over the picture's colour c.
std::uint32_t Fold(const Geometry& q, const std::uint32_t sheen[256], std::uint32_t bg, std::uint32_t c, int a, int b)
{
    const int d = Trunc(a - q.x0);
    if (d < 0)
        return c;
    const int f1 = Trunc(d * q.s);
    if (b > f1)
        return c;
    // f1 is the fold line and f2 the lifted edge at this distance. Below f2 only background shows.
    const int f2 = Trunc(d * q.tg);
    std::uint32_t colour = bg;
    if (b >= f2) {
        // The level runs from 0 at the lifted edge to 255 at the fold line; d = 0 has no angle and
        // takes the middle. In the 100 x 100 case d = 80, b = 60 gives 135, and Shade(c, 120)
        // lowers the channels by 56.
        const int level =
            d == 0 ? 128 : std::clamp(Trunc((std::atan(static_cast<double>(b) / d) - q.g) * 255 / (q.alpha - q.g)), 0, 255);
        const double dist = std::sqrt((d - q.c) * (d - q.c) + (b - q.b) * (b - q.b));
        const int di = Trunc(dist), ri = Trunc(q.rho);
        const std::uint32_t shaded = Shade(c, 255 - level);
        if (ri > di)
            colour = shaded;
        else if (static_cast<double>(d) * d + static_cast<double>(b) * b > q.r2)
            colour = b >= q.b ? shaded : bg;
        else
            colour = sheen[level];
        // Softens the roll's rim: the further the pixel lies outside, the less of the shaded
        // picture it keeps.
        if (di == ri)
            colour = Mix(colour, shaded, dist - di);
        if (b == f2)
            colour = Mix(bg, colour, d * q.tg - f2);
    }
    // Comes last and outside the block above, so the fold line is blended into the picture
    // whichever colour was chosen.
    if (b == f1)
        colour = Mix(colour, c, d * q.s - f1);
    return colour;
}

} // namespace

FxFlipPage::FxFlipPage() : ParamEffect(EffectIdFlipPage, kTableFxFlipPage)
{
    InitParams();
}

const ParamTable<FlipPageParams>& FxFlipPage::Params()
{
    return kTableFxFlipPage;
}

void FxFlipPage::BuildSheen(std::uint32_t paper, std::uint32_t sheen[256])
{
    for (int i = 0; i < 256; ++i) {
        const double t = i / 256.0;
        // k stays within 0..256 because both sines are at most 1. Level 0 gives the pure paper
        // colour, and level 128 gives k = 0, which is white.
        const int k = static_cast<int>(256 - 128 * std::sin(std::numbers::pi * t) * (1 + std::sin(5 * std::numbers::pi * t)));
        std::uint32_t e = 0;
        for (int c = 0; c < 3; ++c)
            e |= static_cast<std::uint32_t>((areaframe::Byte(paper, c) * k + 255 * (256 - k)) >> 8) << (8 * c);
        sheen[i] = e;
    }
}

bool FxFlipPage::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const FlipPageParams p = Values();
    std::uint32_t sheen[256];
    BuildSheen(static_cast<std::uint32_t>(p.paper), sheen);
    // Measured on the whole bitmap, not on rect, so a partial update puts the fold in the same
    // place.
    const Geometry q = Measure(p, dst.GetWidth(), dst.GetHeight());
    const std::uint32_t bg = static_cast<std::uint32_t>(p.background) & areaframe::kColour;
    return ApplyAreaPixels(*this, rect, dst, src, mask, [&](const areaframe::Maps& m, int x, int y, std::size_t i) {
        const std::uint32_t c = m.src[i];
        const int a1 = p.vertical ? y : x, b1 = p.vertical ? x : y;
        int a, b;
        // Edge is not clamped, so a value outside 0..3 reaches the default and leaves the
        // picture's colour.
        switch (q.corner) {
        case 0: a = a1, b = b1; break;
        case 1: a = a1, b = q.m - b1; break;
        case 2: a = q.l - a1, b = b1; break;
        case 3: a = q.l - a1, b = q.m - b1; break;
        default: m.PutColour(i, c); return;
        }
        m.PutColour(i, Fold(q, sheen, bg, c, a, b));
    });
}
