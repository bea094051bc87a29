#include "effects/FxPennora.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "document/ColorSpace.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GRandom.h"

// Evaluation order the strokes depend on:
//   - the generator is seeded with kSeed at every Apply and each draw is indexed by position and
//     colour (32-bit wrapping arithmetic), so the result never depends on the order or division
//     of the rendering;
//   - every division is an integer division truncating toward zero, every real-to-integer
//     conversion truncates toward zero;
//   - the stamp's brush coordinates of local point q are u = (U0 + qy x Uy) + qx x Ux and
//     v = (V0 + qy x Vy) + qx x Vx (the inverse affine map of the turned square), evaluated per
//     pixel, so a pixel's value does not depend on where a row or band starts;
//   - strokes are computed once per cell and drawn in cell order; rows are drawn in bands, each
//     band drawing every stroke that reaches it in that order, so every thread count gives the
//     same bytes.

namespace {

constexpr RecordEntrySpec kNoRecordFxPennora{};

// No batch record. The panel ranges are those of the panel; values from presets are used as they
// are, except those Normalize bounds.
const ParamTable<PennoraParams> kTableFxPennora{
    .params =
        {
            {"UserDefined", &PennoraParams::userDefined, 1, 0, 1, kNoRecordFxPennora, false, std::nullopt},
            {"BrushDensity", &PennoraParams::brushDensity, 33, 1, 40, kNoRecordFxPennora, false, std::nullopt},
            {"BgType", &PennoraParams::bgType, 0, 0, 1, kNoRecordFxPennora, false, std::nullopt},
            {"BgColor", &PennoraParams::bgColor, 0xFFFFFF, 0, 0xFFFFFF, kNoRecordFxPennora, false, std::nullopt},
            {"BrushType", &PennoraParams::brushType, 0, 0, 1, kNoRecordFxPennora, false, std::nullopt},
            {"BrushRelief", &PennoraParams::brushRelief, 0, 0, 3, kNoRecordFxPennora, false, std::nullopt},
            {"BrushColor", &PennoraParams::brushColor, 0, 0, 0xFFFFFF, kNoRecordFxPennora, false, std::nullopt},
            {"MinSize", &PennoraParams::minSize, 18, 1, 100, kNoRecordFxPennora, false, std::nullopt},
            {"MaxSize", &PennoraParams::maxSize, 24, 1, 100, kNoRecordFxPennora, false, std::nullopt},
            {"SizeType", &PennoraParams::sizeType, 0, 0, 11, kNoRecordFxPennora, false, std::nullopt},
            {"SizeVar", &PennoraParams::sizeVar, 0, 0, 98, kNoRecordFxPennora, false, std::nullopt},
            {"MinOrient", &PennoraParams::minOrient, 0, 0, 359, kNoRecordFxPennora, false, std::nullopt},
            {"MaxOrient", &PennoraParams::maxOrient, 120, 0, 359, kNoRecordFxPennora, false, std::nullopt},
            {"OrientType", &PennoraParams::orientType, 2, 0, 11, kNoRecordFxPennora, false, std::nullopt},
            {"OrientVar", &PennoraParams::orientVar, 20, 0, 100, kNoRecordFxPennora, false, std::nullopt},
            {"MinTransp", &PennoraParams::minTransp, 0, 0, 100, kNoRecordFxPennora, false, std::nullopt},
            {"MaxTransp", &PennoraParams::maxTransp, 0, 0, 100, kNoRecordFxPennora, false, std::nullopt},
            {"TranspType", &PennoraParams::transpType, 0, 0, 11, kNoRecordFxPennora, false, std::nullopt},
            {"TranspVar", &PennoraParams::transpVar, 0, 0, 100, kNoRecordFxPennora, false, std::nullopt},
            {"ColorHVar", &PennoraParams::colorHVar, 0, 0, 255, kNoRecordFxPennora, false, std::nullopt},
            {"ColorSVar", &PennoraParams::colorSVar, 0, 0, 255, kNoRecordFxPennora, false, std::nullopt},
            {"ColorBVar", &PennoraParams::colorBVar, 0, 0, 255, kNoRecordFxPennora, false, std::nullopt},
            {"PlaceVert", &PennoraParams::placeVert, 80, 0, 100, kNoRecordFxPennora, false, std::nullopt},
            {"PlaceHorz", &PennoraParams::placeHorz, 80, 0, 100, kNoRecordFxPennora, false, std::nullopt},
            {"PlaceType", &PennoraParams::placeType, 0, 0, 11, kNoRecordFxPennora, false, std::nullopt},
            {"PaperRelief", &PennoraParams::paperRelief, 50, 0, 255, kNoRecordFxPennora, false, std::nullopt},
            {"PaperThreshold", &PennoraParams::paperThreshold, 0, 0, 255, kNoRecordFxPennora, false, std::nullopt},
        },
    .presets = {},
};

// Covered areas above this many pixels report progress.
constexpr long long kProgressPixelsFxPennora = 90000;
constexpr long long kThreadGrainFxPennora = 1 << 16;

std::uint8_t ByteFxPennora(std::uint32_t v, int k)
{
    return static_cast<std::uint8_t>(v >> (8 * k));
}

struct Colour {
    int c[3];
};

// One stroke as drawn: the stamp's box, its inverse map and its colour and opacity.
struct Stroke {
    int x0 = 0, y0 = 0, side = 0;
    double u0 = 0, ux = 0, uy = 0, v0 = 0, vx = 0, vy = 0;
    int c[3] = {0, 0, 0};
    int a0 = 0;
};

// Narrows the columns [lo, hi) of a row to those where a + qx x d lies strictly between `from`
// and `to` (qx = j - x0 + 1), keeping a column more on either side; an empty range when none.
void Narrow(double a, double d, double from, double to, int x0, double& lo, double& hi)
{
    if (d == 0) {
        if (!(a > from && a < to))
            hi = lo;
        return;
    }
    double q0 = (from - a) / d, q1 = (to - a) / d;
    if (q0 > q1)
        std::swap(q0, q1);
    lo = std::max(lo, std::floor(q0) - 1 + x0 - 1);
    hi = std::min(hi, std::ceil(q1) + 1 + x0 - 1 + 1);
    if (hi < lo)
        hi = lo;
}

// The fixed data of one Apply.
class Painter {
public:
    Painter(const PennoraParams& p, int w, int h, const std::uint32_t* src, std::uint32_t* dst, const std::uint8_t* mask,
            const CharMap* brush, const CharMap* paper)
        : p(p), W(w), H(h), src(src), dst(dst), mask(mask), brush(brush), paper(paper), random(FxPennora::kSeed),
          cell(43 - p.brushDensity), cols(w / cell + 1), rows(h / cell + 1)
    {
    }

    // Background over the rows [y0, y1) of the rectangle; the bounds of the pixels written.
    void Background(const GRect& r, int y0, int y1, GRect& covered) const;
    // The paper and mask pass over the rows [y0, y1) of the rectangle.
    void Paper(const GRect& r, int y0, int y1) const;
    // Draws every stroke of the grid rows [r0, r1] that reaches the rows [y0, y1) of the covered
    // area.
    void Strokes(const GRect& area, int r0, int r1, int c0, int c1, int y0, int y1) const;

    int Cell() const { return cell; }
    int Cols() const { return cols; }
    int Rows() const { return rows; }

private:
    std::uint32_t Src(std::int64_t x, std::int64_t y) const
    {
        return src[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)];
    }
    Colour SampleColour(int x, int y) const;
    int SourceValue(int type, std::int64_t x, std::int64_t y, const Colour& c) const;
    int Vary(int v, std::int32_t percent, std::uint32_t index) const;
    void VaryColour(Colour& c, std::int64_t x, std::int64_t y) const;
    // False when nothing of the stroke of that cell can be seen in the area.
    bool MakeStroke(int col, int row, const GRect& area, Stroke& s) const;
    bool MakeStamp(int size, std::int64_t angle, std::int64_t x, std::int64_t y, const GRect& area, Stroke& s) const;
    void Draw(const Stroke& s, const GRect& area, int y0, int y1) const;
    // The brush byte under brush coordinates (u, v); 0 outside the brush (inside false).
    int Sample(double u, double v, bool& inside) const
    {
        const double fx = brush->GetWidth() * u, fy = brush->GetHeight() * v;
        inside = fx > -1.0 && fx < brush->GetWidth() && fy > -1.0 && fy < brush->GetHeight();
        return inside ? brush->At(static_cast<int>(fx), static_cast<int>(fy)) : 0;
    }

    const PennoraParams p;
    const int W, H;
    const std::uint32_t* src;
    std::uint32_t* dst;
    const std::uint8_t* mask;
    const CharMap* brush;
    const CharMap* paper;
    const GRandom random;
    const int cell, cols, rows;
};

Colour Painter::SampleColour(int x, int y) const
{
    int sum[3] = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint32_t v = Src(std::clamp(x + dx, 0, W - 1), std::clamp(y + dy, 0, H - 1));
            for (int k = 0; k < 3; ++k)
                sum[k] += ByteFxPennora(v, k);
        }
    return Colour{{sum[0] / 9, sum[1] / 9, sum[2] / 9}};
}

int Painter::SourceValue(int type, std::int64_t x, std::int64_t y, const Colour& c) const
{
    return FxPennora::ValueSource(type, x, y, W, H, c.c[0], c.c[1], c.c[2]);
}

int Painter::Vary(int v, std::int32_t percent, std::uint32_t index) const
{
    if (percent == 0)
        return v;
    const std::int64_t span = std::int64_t{percent} * 256 / 100;
    const std::int64_t n = random.Next(static_cast<std::uint32_t>(span), index);
    return static_cast<int>(std::clamp<std::int64_t>(v + n - span / 2, 0, 255));
}

void Painter::VaryColour(Colour& c, std::int64_t x, std::int64_t y) const
{
    if (p.colorHVar == 0 && p.colorSVar == 0 && p.colorBVar == 0)
        return;
    const std::uint32_t sum = static_cast<std::uint32_t>(c.c[0] + c.c[1] + c.c[2]);
    const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y), uw = static_cast<std::uint32_t>(W);
    // The size of each move is a draw of 0..variation; its direction a second draw of the index's
    // complement.
    const auto move = [&](std::int32_t variation, std::uint32_t index) {
        const float n = static_cast<float>(random.Next(static_cast<std::uint32_t>(variation) + 1u, index));
        return random.Next(2, ~index) == 0 ? n : -n;
    };
    float h, s, b;
    RgbToHsv(c.c[0] / 255.0f, c.c[1] / 255.0f, c.c[2] / 255.0f, h, s, b);
    h += move(p.colorHVar, sum + ux + uy * uw) / 255.0f * 359.0f;
    if (h < 0.0f)
        h += 359.0f;
    else if (h > 359.0f)
        h -= 359.0f;
    if (s != 0.0f)
        s = std::clamp(s + move(p.colorSVar, sum + ux - uy * uw) / 255.0f, 0.0f, 1.0f);
    b = std::clamp(b + move(p.colorBVar, sum + ux * uw - uy) / 255.0f, 0.0f, 1.0f);
    float r, g, bl;
    HsvToRgb(h, s, b, r, g, bl);
    const unsigned packed = PackRGB(r, g, bl);
    c = Colour{{static_cast<int>(packed & 255), static_cast<int>(packed >> 8 & 255), static_cast<int>(packed >> 16 & 255)}};
}

bool Painter::MakeStroke(int col, int row, const GRect& area, Stroke& s) const
{
    const int cx = col * cell + cell / 2, cy = row * cell + cell / 2;
    Colour c = SampleColour(cx, cy);
    const int a = (SourceValue(p.placeType, cx, cy, c) - 128) * (cell / 2) / 128;
    std::int64_t x = cx, y = cy;
    if (p.placeHorz != 0)
        x += std::int64_t{a} * p.placeHorz / 100;
    if (p.placeVert != 0)
        y += std::int64_t{a} * p.placeVert / 100;
    int sv = SourceValue(p.sizeType, x, y, c);
    int ov = SourceValue(p.orientType, x, y, c);
    int tv = SourceValue(p.transpType, x, y, c);
    const std::uint32_t sum = static_cast<std::uint32_t>(c.c[0] + c.c[1] + c.c[2]);
    const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y), uw = static_cast<std::uint32_t>(W);
    sv = Vary(sv, p.sizeVar, (sum + ux + uy * uw) * 28475u);
    ov = Vary(ov, p.orientVar, (sum + ux * uw + uy) * 1897u);
    tv = Vary(tv, p.transpVar, (sum + ux * uw - 2u * uy) * 35322u);
    const int size = sv * (p.maxSize - p.minSize) / 255 + p.minSize;
    const std::int64_t angle = std::int64_t{ov * 359 / 255} * (std::int64_t{p.maxOrient} - p.minOrient) / 359 + p.minOrient;
    const int t0 = p.minTransp * 255 / 100, t1 = p.maxTransp * 255 / 100;
    const int transparency = t0 + (t1 - t0) * tv / 255;
    if (p.brushType == 1)
        c = Colour{{ByteFxPennora(static_cast<std::uint32_t>(p.brushColor), 0), ByteFxPennora(static_cast<std::uint32_t>(p.brushColor), 1),
                    ByteFxPennora(static_cast<std::uint32_t>(p.brushColor), 2)}};
    VaryColour(c, x, y);
    std::copy(c.c, c.c + 3, s.c);
    s.a0 = 255 - transparency;
    return MakeStamp(size, angle, x, y, area, s);
}

bool Painter::MakeStamp(int size, std::int64_t angle, std::int64_t x, std::int64_t y, const GRect& area, Stroke& s) const
{
    if (size == 0)
        return false;
    const double h = size / 2.0;
    const double turn = static_cast<double>(angle) * std::numbers::pi / 180;
    // The brush's top-left, top-right, bottom-right and bottom-left corners, turned by decreasing
    // their polar angles, then moved by (h, h).
    double kx[4] = {-h, h, h, -h}, ky[4] = {-h, -h, h, h};
    for (int k = 0; k < 4; ++k) {
        const double radius = std::sqrt(kx[k] * kx[k] + ky[k] * ky[k]);
        const double phi = std::atan2(ky[k], kx[k]) - turn;
        kx[k] = radius * std::cos(phi) + h;
        ky[k] = radius * std::sin(phi) + h;
    }
    const double lx = std::trunc(*std::min_element(kx, kx + 4)), ly = std::trunc(*std::min_element(ky, ky + 4));
    for (int k = 0; k < 4; ++k) {
        kx[k] -= lx;
        ky[k] -= ly;
    }
    const int ex = static_cast<int>(*std::max_element(kx, kx + 4)), ey = static_cast<int>(*std::max_element(ky, ky + 4));
    const int side = std::max(ex, ey) + 1, half = side / 2;
    // The covered area's bounds are inclusive.
    if (x + half < area.left || x - half > area.right - 1 || y + half < area.top || y - half > area.bottom - 1)
        return false;
    s.x0 = static_cast<int>(x - half);
    s.y0 = static_cast<int>(y - half);
    s.side = side;
    // q = K1 + u (K2 - K1) + v (K4 - K1), solved for u and v.
    const double ax = kx[1] - kx[0], ay = ky[1] - ky[0], bx = kx[3] - kx[0], by = ky[3] - ky[0];
    const double det = ax * by - ay * bx;
    s.ux = by / det;
    s.uy = -bx / det;
    s.u0 = (ky[0] * bx - kx[0] * by) / det;
    s.vx = -ay / det;
    s.vy = ax / det;
    s.v0 = (kx[0] * ay - ky[0] * ax) / det;
    return true;
}

void Painter::Draw(const Stroke& s, const GRect& area, int y0, int y1) const
{
    const int top = std::max({s.y0, area.top, y0}), bottom = std::min({s.y0 + s.side, area.bottom, y1});
    const int left = std::max(s.x0, area.left), right = std::min(s.x0 + s.side, area.right);
    std::int64_t relief = 4 - std::int64_t{p.brushRelief};
    if (relief == 0)
        relief = 3;
    const double bw = brush->GetWidth(), bh = brush->GetHeight();
    for (int i = top; i < bottom; ++i) {
        const double qy = i - s.y0;
        const double ur = s.u0 + qy * s.uy, vr = s.v0 + qy * s.vy;
        const double ur1 = s.u0 + (qy + 1) * s.uy, vr1 = s.v0 + (qy + 1) * s.vy;
        std::uint32_t* row = dst + static_cast<std::size_t>(i) * static_cast<std::size_t>(W);
        // Outside the brush the sample is 0 and the pixel stays as it is: only the columns whose
        // (u, v) can fall inside are visited, with a column to spare on either side.
        double lo = left, hi = right;
        Narrow(ur, s.ux, -1 / bw, 1, s.x0, lo, hi);
        Narrow(vr, s.vx, -1 / bh, 1, s.x0, lo, hi);
        const int jLo = static_cast<int>(std::max<double>(left, lo)), jHi = static_cast<int>(std::min<double>(right, hi));
        for (int j = jLo; j < jHi; ++j) {
            const double qx = j - s.x0 + 1;
            bool inside;
            const int g1 = Sample(ur + qx * s.ux, vr + qx * s.vx, inside);
            if (g1 == 0) // alpha 0 in either form: the pixel stays
                continue;
            std::uint32_t d = row[j];
            std::uint32_t out = d & 0xFF000000u;
            if (p.brushRelief == 0) {
                const int alpha = s.a0 * g1 / 255;
                for (int k = 0; k < 3; ++k)
                    out |= static_cast<std::uint32_t>(((255 - alpha) * ByteFxPennora(d, k) + s.c[k] * alpha) / 255) << (8 * k);
            } else {
                bool inside2;
                const int g2 = Sample(ur1 + (qx + 1) * s.ux, vr1 + (qx + 1) * s.vx, inside2);
                const std::int64_t diff = (inside2 ? g1 - g2 : g1) / relief;
                const int alpha = g1 * s.a0 / 255;
                for (int k = 0; k < 3; ++k) {
                    const int c = static_cast<int>(std::clamp<std::int64_t>(s.c[k] - diff, 0, 255));
                    out |= static_cast<std::uint32_t>((alpha * c + (255 - alpha) * ByteFxPennora(d, k)) / 255) << (8 * k);
                }
            }
            row[j] = out;
        }
    }
}

void Painter::Strokes(const GRect& area, int r0, int r1, int c0, int c1, int y0, int y1) const
{
    Stroke s;
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            if (MakeStroke(col, row, area, s) && s.y0 < y1 && s.y0 + s.side > y0)
                Draw(s, area, y0, y1);
}

void Painter::Background(const GRect& r, int y0, int y1, GRect& covered) const
{
    if (p.bgType != 0 && p.bgType != 1)
        return;
    const auto bg = static_cast<std::uint32_t>(p.bgColor) & 0x00FFFFFFu;
    for (int y = y0; y < y1; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
        for (int x = r.left; x < r.right; ++x) {
            if (mask && mask[at + x] == 0)
                continue;
            const std::uint32_t colour = p.bgType == 0 ? bg : src[at + x] & 0x00FFFFFFu;
            dst[at + x] = (dst[at + x] & 0xFF000000u) | colour;
            covered.left = std::min(covered.left, x);
            covered.right = std::max(covered.right, x + 1);
            covered.top = std::min(covered.top, y);
            covered.bottom = std::max(covered.bottom, y + 1);
        }
    }
}

void Painter::Paper(const GRect& r, int y0, int y1) const
{
    const bool emboss = paper && !paper->IsEmpty() && (p.paperRelief != 0 || p.paperThreshold != 0);
    const auto bg = static_cast<std::uint32_t>(p.bgColor);
    for (int y = y0; y < y1; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
        for (int x = r.left; x < r.right; ++x) {
            const int m = mask ? mask[at + x] : 255;
            const std::uint32_t d = dst[at + x], sp = src[at + x];
            int rk[3] = {ByteFxPennora(d, 0), ByteFxPennora(d, 1), ByteFxPennora(d, 2)};
            if (emboss) {
                const int pv = paper->At(x % paper->GetWidth(), y % paper->GetHeight());
                if (pv < p.paperThreshold) {
                    for (int k = 0; k < 3; ++k)
                        rk[k] = ByteFxPennora(bg, k);
                } else {
                    const std::int64_t o = std::int64_t{pv - 128} * p.paperRelief / 255;
                    for (int k = 0; k < 3; ++k)
                        rk[k] = static_cast<int>(std::clamp<std::int64_t>(rk[k] + o, 0, 255));
                }
            }
            std::uint32_t out = d & 0xFF000000u;
            for (int k = 0; k < 3; ++k)
                out |= static_cast<std::uint32_t>((rk[k] * m + (255 - m) * ByteFxPennora(sp, k)) / 255) << (8 * k);
            dst[at + x] = out;
        }
    }
}

// The threads for a job over that many pixels.
int ThreadsFor(long long pixels)
{
    return PixelThreadsFor(pixels, kThreadGrainFxPennora);
}

} // namespace

FxPennora::FxPennora(const GFileName& programFolder, const GFileName& userFolder)
    : ParamEffect(EffectIdPainterly, kTableFxPennora), baseFolder(programFolder.WithSeparator() + "fx\\"),
      presets(baseFolder, userFolder.IsEmpty() ? GFileName() : GFileName(userFolder.WithSeparator() + "fx\\"))
{
    presets.Fill();
    InitParams();
}

FxPennora::~FxPennora() = default;

const ParamTable<PennoraParams>& FxPennora::Params()
{
    return kTableFxPennora;
}

void FxPennora::Normalize(PennoraParams& p, ParamSource) const
{
    // A cell of 43 - density pixels must be at least one pixel; sizes and transparencies outside
    // the panel's ranges would overflow or make a stamp box run for hours.
    p.brushDensity = std::clamp(p.brushDensity, 1, 42);
    p.minSize = std::clamp(p.minSize, 0, 100);
    p.maxSize = std::clamp(p.maxSize, 0, 100);
    p.minTransp = std::clamp(p.minTransp, 0, 100);
    p.maxTransp = std::clamp(p.maxTransp, 0, 100);
}

void FxPennora::GetParams(GParamSet& set) const
{
    {
        std::lock_guard<std::mutex> hold(mapLock);
        set.SetString("Brush", brushName);
        set.SetString("Paper", paperName);
    }
    ParamEffect::GetParams(set);
}

void FxPennora::SetParams(const GParamSet& set)
{
    const std::lock_guard<std::recursive_mutex> change(changeLock);
    {
        std::lock_guard<std::mutex> hold(mapLock);
        set.GetString("Brush", brushName);
        set.GetString("Paper", paperName);
    }
    ParamEffect::SetParams(set);
    SyncMaps(false);
}

void FxPennora::SetDefaults()
{
    const std::lock_guard<std::recursive_mutex> change(changeLock);
    {
        std::lock_guard<std::mutex> hold(mapLock);
        brushName = "t_brush2.bmp";
        paperName = "canvas.bmp";
    }
    ParamEffect::SetDefaults();
    SyncMaps(true);
}

void FxPennora::SyncMaps(bool force)
{
    GString brush, paper;
    bool brushStale, paperStale;
    {
        std::lock_guard<std::mutex> hold(mapLock);
        brush = brushName;
        paper = paperName;
        brushStale = force || !brushMap || brushMap->GetName() != brush;
        paperStale = force || !paperMap || paperMap->GetName() != paper;
    }
    // Read outside the map lock (a caller holds changeLock, so a render waits for the whole change).
    auto newBrush = brushStale ? std::make_shared<const CharMap>(brush, CharMap::Brush, baseFolder) : nullptr;
    auto newPaper = paperStale ? std::make_shared<const CharMap>(paper, CharMap::Paper, baseFolder) : nullptr;
    std::lock_guard<std::mutex> hold(mapLock);
    if (newBrush)
        brushMap = std::move(newBrush);
    if (newPaper)
        paperMap = std::move(newPaper);
}

GString FxPennora::GetBrushName() const
{
    std::lock_guard<std::mutex> hold(mapLock);
    return brushName;
}

GString FxPennora::GetPaperName() const
{
    std::lock_guard<std::mutex> hold(mapLock);
    return paperName;
}

void FxPennora::LoadBrush(const GString& name)
{
    const std::lock_guard<std::recursive_mutex> change(changeLock);
    auto map = std::make_shared<const CharMap>(name, CharMap::Brush, baseFolder);
    std::lock_guard<std::mutex> hold(mapLock);
    brushName = name;
    brushMap = std::move(map);
}

void FxPennora::LoadPaper(const GString& name)
{
    const std::lock_guard<std::recursive_mutex> change(changeLock);
    auto map = std::make_shared<const CharMap>(name, CharMap::Paper, baseFolder);
    std::lock_guard<std::mutex> hold(mapLock);
    paperName = name;
    paperMap = std::move(map);
}

void FxPennora::TakePreset(const GString& brush, const GString& paper, const PennoraParams& p)
{
    const std::lock_guard<std::recursive_mutex> change(changeLock);
    {
        std::lock_guard<std::mutex> hold(mapLock);
        brushName = brush;
        paperName = paper;
    }
    SetValues(p);
}

std::shared_ptr<const CharMap> FxPennora::GetBrushMap() const
{
    std::lock_guard<std::mutex> hold(mapLock);
    return brushMap;
}

std::shared_ptr<const CharMap> FxPennora::GetPaperMap() const
{
    std::lock_guard<std::mutex> hold(mapLock);
    return paperMap;
}

void FxPennora::SelectPreset(int n)
{
    if (n < 0 || n >= static_cast<int>(std::size(kPresetOrder)))
        return;
    const int m = kPresetOrder[n];
    if (m < presets.GetCount())
        SelectListPreset(m);
}

void FxPennora::SelectListPreset(int m)
{
    if (m < 0 || m >= presets.GetCount())
        return;
    LoadListPreset(m);
    selectedPreset = m;
    if (EffectPanel* panel = GetPanel())
        panel->UpdateControls();
}

void FxPennora::LoadListPreset(int m)
{
    if (m < 0 || m >= presets.GetCount())
        return;
    presets.SetSelected(m);
    selectedPreset = m;
    const std::lock_guard<std::recursive_mutex> change(changeLock);
    ReadPennoraPreset(*this, presets.GetName(m));
    SyncMaps(true);
}

int FxPennora::ValueSource(int type, std::int64_t xIn, std::int64_t yIn, int W, int H, int c0, int c1, int c2)
{
    const std::int64_t x = std::clamp<std::int64_t>(xIn, 0, W - 1), y = std::clamp<std::int64_t>(yIn, 0, H - 1);
    int v = 0;
    switch (type) {
    case 0: v = static_cast<int>(GRandom(kSeed).Next(256, static_cast<std::uint32_t>(x) * static_cast<std::uint32_t>(y))); break;
    case 1: v = std::max({c0, c1, c2}); break;
    case 2:
    case 3: {
        float hue, sat, val;
        RgbToHsv(c0 / 255.0f, c1 / 255.0f, c2 / 255.0f, hue, sat, val);
        v = type == 2 ? static_cast<int>(hue * 255.0f / 360.0f) : static_cast<int>(sat * 255.0f);
        break;
    }
    case 4: v = static_cast<int>(y * 255 / H); break;
    case 5: v = static_cast<int>(x * 255 / W); break;
    case 6: {
        const int cx = W / 2, cy = H / 2;
        const double radius = std::sqrt(double(cx) * cx + double(cy) * cy);
        const double d = std::sqrt(double(x - cx) * double(x - cx) + double(y - cy) * double(y - cy));
        v = radius == 0 ? 0 : static_cast<int>(255 * d / radius);
        break;
    }
    case 7: {
        const int cx = W / 2, cy = H / 2;
        v = static_cast<int>((std::atan2(double(cy - y), double(cx - x)) + std::numbers::pi) * 255 / (2 * std::numbers::pi));
        break;
    }
    case 8: v = c0; break;
    case 9: v = c1; break;
    case 10: v = c2; break;
    case 11: v = (c0 + c1 + c2) / 3; break;
    default: break;
    }
    return v & 255;
}

bool FxPennora::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    if (!(dst.GetSize() == src.GetSize()) || (mask && !(mask->GetSize() == dst.GetSize())))
        return false;
    // The parameters and bitmaps of one moment: changes hold changeLock from start to end.
    std::unique_lock<std::recursive_mutex> change(changeLock);
    const PennoraParams p = Values();
    const std::shared_ptr<const CharMap> brush = GetBrushMap(), paper = GetPaperMap();
    change.unlock();
    if (!brush)
        return true;
    const int W = dst.GetWidth(), H = dst.GetHeight();
    const GRect r(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, W), std::min(rect.bottom, H));
    if (r.left >= r.right || r.top >= r.bottom)
        return true;
    // The strokes take their colours from the untouched source.
    std::optional<PixMapARGB32> sourceCopy;
    if (src.GetBits() == dst.GetBits())
        sourceCopy.emplace(src);
    const std::uint32_t* s = sourceCopy ? sourceCopy->GetBits() : src.GetBits();
    const Painter painter(p, W, H, s, dst.GetBits(), mask ? mask->GetBits() : nullptr, brush.get(), paper.get());

    const int height = r.bottom - r.top;
    const int threads = ThreadsFor(static_cast<long long>(r.right - r.left) * height);
    // Background, with the bounds of the pixels it wrote.
    const int bandRows = std::max(1, (1 << 16) / (r.right - r.left));
    const int bands = (height + bandRows - 1) / bandRows;
    std::vector<GRect> bounds(static_cast<std::size_t>(bands), GRect(W, H, 0, 0));
    ParallelChunks(threads, bands, 1, [&](int, int b0, int b1) {
        for (int b = b0; b < b1; ++b)
            painter.Background(r, r.top + b * bandRows, std::min(r.bottom, r.top + (b + 1) * bandRows),
                               bounds[static_cast<std::size_t>(b)]);
    });
    GRect area(W, H, 0, 0);
    for (const GRect& b : bounds)
        area = GRect(std::min(area.left, b.left), std::min(area.top, b.top), std::max(area.right, b.right),
                     std::max(area.bottom, b.bottom));

    if (area.left < area.right) {
        const int cell = painter.Cell();
        const int reach = static_cast<int>(std::sqrt(2.0) * std::max(p.minSize, p.maxSize) + 1) / cell;
        const int c0 = std::clamp(area.left / cell - reach - 1, 0, painter.Cols() - 1);
        const int c1 = std::clamp((area.right - 1) / cell + reach + 1, 0, painter.Cols() - 1);
        const int r0 = std::clamp(area.top / cell - reach - 1, 0, painter.Rows() - 1);
        const int r1 = std::clamp((area.bottom - 1) / cell + reach + 1, 0, painter.Rows() - 1);
        const bool report = std::int64_t{area.bottom - 1 - area.top} * (area.right - 1 - area.left) > kProgressPixelsFxPennora;
        if (report)
            ProgressBegin(r1 - r0 + 1);
        // A stroke lands within cell / 2 x |PlaceVert| / 100 of its cell's centre row, and its box
        // (at most size x sqrt 2 + 2 pixels a side) reaches less than half a side and two rows
        // around that. A stroke near a band's edge is computed by both bands (a small part of
        // the work beside drawing); many bands keep the threads evenly loaded.
        const int sideMax = static_cast<int>(std::max(p.minSize, p.maxSize) * 1.415 + 2);
        const std::int64_t margin =
            std::int64_t{cell / 2} * std::abs(std::int64_t{p.placeVert}) / 100 + sideMax / 2 + 3;
        const int strokeRows = std::max<int>(64, static_cast<int>(std::min<std::int64_t>(2 * margin, 1 << 20)));
        const int strokeBands = (area.bottom - area.top + strokeRows - 1) / strokeRows;
        const auto rowOf = [&](std::int64_t y) {
            const std::int64_t t = y - cell / 2;
            return t >= 0 ? t / cell : -((-t + cell - 1) / cell);
        };
        int reported = r0;
        ParallelChunks(threads, strokeBands, 1, [&](int worker, int b0, int b1) {
            for (int b = b0; b < b1; ++b) {
                const int y0 = area.top + b * strokeRows, y1 = std::min(area.bottom, y0 + strokeRows);
                const int lo = static_cast<int>(std::max<std::int64_t>(r0, rowOf(y0 - margin)));
                const int hi = static_cast<int>(std::min<std::int64_t>(r1, rowOf(y1 - 1 + margin) + 1));
                if (report && worker == 0)
                    for (; reported <= hi; ++reported)
                        ProgressStep(reported);
                painter.Strokes(area, lo, hi, c0, c1, y0, y1);
            }
        });
        if (report)
            for (; reported <= r1; ++reported)
                ProgressStep(reported);
    }

    ParallelChunks(threads, bands, 1, [&](int, int b0, int b1) {
        for (int b = b0; b < b1; ++b)
            painter.Paper(r, r.top + b * bandRows, std::min(r.bottom, r.top + (b + 1) * bandRows));
    });
    return true;
}
