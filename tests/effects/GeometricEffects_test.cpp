// The distortions (dent/bump, twirl, concentric and planar waves) and the lens effects (barrel,
// perspective, chromatic aberration) against their formulas on small fixtures, with the examples
// that show what each must do at the centre, at the edges and with the mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include <immintrin.h>
#include <string>

#include "document/EffectParamRecord.h"
#include "effects/AreaFrame.h"
#include "effects/FxBarrelPin.h"
#include "effects/FxChromAbber.h"
#include "effects/FxConcentricWaves.h"
#include "effects/FxDentBump.h"
#include "effects/FxPerspective.h"
#include "effects/FxPlanarWaves.h"
#include "effects/FxTwirl.h"
#include "effects/NeighbourKernels.h"
#include "effects/PixelPath.h"
#include "effects/TwirlKernels.h"
#include "effects/VectorSine.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/effects/AreaTestSupport.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/effects/KernelUnitSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::RandomMask;
using efftest::Rgb;
constexpr double kPi = std::numbers::pi;

int MaskOf(const PixChannel* mask, int w, int x, int y)
{
    return mask ? mask->GetBits()[y * w + x] : 255;
}

// One byte of a bilinear blend in the precision of Real.
template <class Real>
std::uint32_t Mix(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, Real fx, Real fy,
                  int bytes)
{
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        if (!(bytes >> k & 1))
            continue;
        auto b = [k](std::uint32_t p) { return static_cast<int>(p >> (8 * k) & 0xFF); };
        const Real top = b(p00) + static_cast<Real>(b(p10) - b(p00)) * fx;
        const Real bottom = b(p01) + static_cast<Real>(b(p11) - b(p01)) * fx;
        out |= static_cast<std::uint32_t>(static_cast<int>(top + (bottom - top) * fy)) << (8 * k);
    }
    return out;
}

// The waves' and dent's sample: x0 = trunc, weight raised by 1 when negative; corners outside
// take the pixel's own column or row.
std::uint32_t OwnEdgeSample(const PixMapARGB32& s, double sx, double sy, int x, int y)
{
    const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
    double fx = sx - x0, fy = sy - y0;
    fx += fx < 0;
    fy += fy < 0;
    auto cx = [&](int c) { return c < 0 || c >= s.GetWidth() ? x : c; };
    auto cy = [&](int c) { return c < 0 || c >= s.GetHeight() ? y : c; };
    return Mix<double>(At(s, cx(x0), cy(y0)), At(s, cx(x0 + 1), cy(y0)), At(s, cx(x0), cy(y0 + 1)),
                       At(s, cx(x0 + 1), cy(y0 + 1)), fx, fy, 7);
}

// The lens effects' sample: corners by flooring, outside corners read the background.
template <class Real>
std::uint32_t BackgroundSample(const PixMapARGB32& s, Real sx, Real sy, std::uint32_t bg, int bytes)
{
    int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
    Real fx = sx - ix, fy = sy - iy;
    if (sx < 0) {
        fx = sx - ix + 1;
        --ix;
    }
    if (sy < 0) {
        fy = sy - iy + 1;
        --iy;
    }
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= s.GetWidth() || y >= s.GetHeight() ? bg : At(s, x, y);
    };
    return Mix<Real>(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy, bytes);
}

struct Reference {
    std::string name;
    std::function<std::unique_ptr<LW::Effect>()> make;
    std::uint32_t written; // the bytes the effect writes where the mask is not 0
    bool maskedWhole;      // the mask-0 pixels take the source's alpha too
    // The bytes of pixel (x, y) with mask value m.
    std::function<std::uint32_t(const PixMapARGB32&, int, int, int)> pixel;
};

template <class Fx, class P>
std::function<std::unique_ptr<LW::Effect>()> With(P p)
{
    return [p] {
        auto fx = std::make_unique<Fx>();
        fx->SetValues(p);
        return std::unique_ptr<LW::Effect>(std::move(fx));
    };
}

Reference DentBump(int faktor, bool hq)
{
    return {"dent " + std::to_string(faktor) + (hq ? " hq" : ""), With<FxDentBump>(DentBumpParams{faktor, hq}),
            hq ? 0x00FFFFFFu : 0xFFFFFFFFu, false, [=](const PixMapARGB32& s, int x, int y, int m) {
                const int w = s.GetWidth(), h = s.GetHeight();
                const double cx = w * 0.5, cy = h * 0.5, dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
                const double bigR = std::min(w, h) * 0.5;
                const double k = faktor > 0 ? faktor * 0.00625 : faktor * 0.01;
                double sr = r;
                if (faktor > 0 && r <= bigR)
                    sr = r * (1 + (m / 255.0) * k * (r / bigR) * std::cos((kPi / 2) * (r / bigR)));
                if (faktor <= 0 && r / bigR <= 1)
                    sr = (m * (-k * bigR * std::asin(r / bigR) * 180 / kPi / 90 + (1 + k) * r) + (255 - m) * r) / 255;
                const double sx = cx + sr * (r == 0 ? 1 : dx / r), sy = cy + sr * (r == 0 ? 1 : dy / r);
                if (hq)
                    return OwnEdgeSample(s, sx, sy, x, y);
                const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                return sr >= bigR || ix < 0 || ix >= w || iy < 0 || iy >= h ? At(s, x, y) : At(s, ix, iy);
            }};
}

Reference Twirl(int factor)
{
    return {"twirl " + std::to_string(factor), With<FxTwirl>(TwirlParams{factor}), 0x00FFFFFFu, false,
            [=](const PixMapARGB32& s, int x, int y, int m) {
                const int cx = s.GetWidth() / 2, cy = s.GetHeight() / 2, bigR = std::min(cx, cy);
                const double k = factor != 0 ? -2500.0 / factor : 100000;
                const double r = std::sqrt(double((cx - x) * (cx - x) + (cy - y) * (cy - y)));
                double phi = 10 * std::sqrt(r) / k;
                if (r <= bigR && bigR > 0) {
                    const double c = std::cos((kPi / 2) * (r / bigR));
                    phi = (m / 255.0) * phi * (c * c);
                }
                double theta = x == cx ? (cy - y < 0 ? kPi / 2 : -kPi / 2) : std::atan(double(cy - y) / (cx - x));
                theta += phi;
                if (cx - x > 0)
                    theta += kPi;
                const int sx = static_cast<int>(cx + r * std::cos(theta)), sy = static_cast<int>(cy + r * std::sin(theta));
                const bool inside = r < bigR && sx >= 0 && sy >= 0 && sx < s.GetWidth() && sy < s.GetHeight();
                return inside ? At(s, sx, sy) : At(s, x, y);
            }};
}

Reference Concentric(int wave, int amplitude, bool hq)
{
    return {"concentric " + std::to_string(wave) + "/" + std::to_string(amplitude) + (hq ? " hq" : ""),
            With<FxConcentricWaves>(ConcentricWavesParams{wave, amplitude, hq}), hq ? 0x00FFFFFFu : 0xFFFFFFFFu, true,
            [=](const PixMapARGB32& s, int x, int y, int m) {
                const int w = s.GetWidth(), h = s.GetHeight(), ci = w / 2, cj = h / 2;
                const double r = std::sqrt(double((ci - x) * (ci - x) + (cj - y) * (cj - y)));
                const double sr = r + (m / 255.0) * amplitude * std::sin(r / (wave * 0.25));
                const double sx = w * 0.5 + (r == 0 ? sr : sr * (x - ci) / r);
                const double sy = h * 0.5 + (r == 0 ? sr : sr * (y - cj) / r);
                if (hq)
                    return OwnEdgeSample(s, sx, sy, x, y);
                const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                return ix >= 0 && iy >= 0 && ix < w && iy < h ? At(s, ix, iy) : At(s, x, y);
            }};
}

Reference Planar(const PlanarWavesParams& p)
{
    return {"planar border " + std::to_string(p.border) + (p.hq ? " hq" : "") + " ha " + std::to_string(p.ha),
            With<FxPlanarWaves>(p), p.hq ? 0x00FFFFFFu : 0xFFFFFFFFu, true,
            [=](const PixMapARGB32& s, int x, int y, int m) {
                const int w = s.GetWidth(), h = s.GetHeight();
                const double ha = p.ha * 0.01 * w, va = p.va * 0.01 * h, hk = p.hwl * 90.0 / h, vk = p.vwl * 90.0 / w;
                const double hp = p.hoffset * 0.01 * (2 * kPi), vp = p.voffset * 0.01 * (2 * kPi);
                const float q = static_cast<float>(kPi / 2);
                const double sx = x + std::sin(y * hk * kPi / 180 + hp) / q * ha * (m / 255.0);
                const double sy = y + std::sin(x * vk * kPi / 180 + vp) / q * va * (m / 255.0);
                auto wrap = [](int c, int n) {
                    while (c < 0)
                        c += n;
                    return c % n;
                };
                auto corner = [&](int cx, int cy) -> std::uint32_t {
                    const bool in = cx >= 0 && cy >= 0 && cx < w && cy < h;
                    if (p.border == 0)
                        return in ? At(s, cx, cy) : 0;
                    if (p.border == 1)
                        return At(s, wrap(cx, w), wrap(cy, h));
                    return At(s, cx >= 0 && cx < w ? cx : x, cy >= 0 && cy < h ? cy : y);
                };
                const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
                if (!p.hq) {
                    if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h)
                        return At(s, x0, y0);
                    return p.border == 0 ? 0u : p.border == 1 ? At(s, wrap(x0, w), wrap(y0, h)) : At(s, x, y);
                }
                double fx = sx - x0, fy = sy - y0;
                fx += fx < 0;
                fy += fy < 0;
                return Mix<double>(corner(x0, y0), corner(x0 + 1, y0), corner(x0, y0 + 1), corner(x0 + 1, y0 + 1), fx,
                                   fy, 7);
            }};
}

Reference Barrel(int value, bool avoid, std::int32_t colour)
{
    return {"barrel " + std::to_string(value) + (avoid ? " avoid" : ""),
            With<FxBarrelPin>(BarrelPinParams{value, avoid, colour}), 0xFFFFFFFFu, true,
            [=](const PixMapARGB32& s, int x, int y, int) {
                const double cx = s.GetWidth() * 0.5, cy = s.GetHeight() * 0.5, f = value / 750.0;
                double bigR = (avoid && f > 0) || (!avoid && f < 0) ? std::sqrt(cx * cx + cy * cy)
                                                                    : std::min(s.GetWidth(), s.GetHeight()) * 0.5;
                if (bigR == 0)
                    bigR = 1;
                const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy), a = r / bigR;
                const double sr = bigR * a * ((1 - f) + f * (a * a));
                return BackgroundSample<double>(s, cx + sr * (r == 0 ? 1 : dx / r), cy + sr * (r == 0 ? 1 : dy / r),
                                                static_cast<std::uint32_t>(colour) | 0xFF000000u, 15);
            }};
}

Reference Chromatic(int value)
{
    return {"chromatic " + std::to_string(value), With<FxChromAbber>(ChromAbberParams{value}), 0x00FFFFFFu, false,
            [=](const PixMapARGB32& s, int x, int y, int) {
                const double c = value * 0.0001;
                const double k[3] = {c < 0 ? 1 : 1 - 2 * c, c < 0 ? 1 + c : 1 - c, c < 0 ? 1 + 2 * c : 1};
                const double cx = s.GetWidth() * 0.5, cy = s.GetHeight() * 0.5, dx = x - cx, dy = y - cy;
                const double r = std::sqrt(dx * dx + dy * dy), ux = r == 0 ? 1 : dx / r, uy = r == 0 ? 1 : dy / r;
                std::uint32_t out = 0;
                for (int ch = 0; ch < 3; ++ch)
                    out |= BackgroundSample<double>(s, cx + k[ch] * r * ux, cy + k[ch] * r * uy, 0xFFFFFFFFu, 1 << ch);
                return out;
            }};
}

std::vector<Reference> References()
{
    return {
        DentBump(60, true),  DentBump(100, false), DentBump(-92, true), DentBump(-40, false), DentBump(0, true),
        Twirl(-20),          Twirl(300),           Twirl(0),            Twirl(-500),
        Concentric(20, 10, true), Concentric(3, 40, false), Concentric(100, 1, true),
        Planar({30, 2, 0, 30, 2, 0, true, 0}),   Planar({80, 40, 25, 10, 60, 90, true, 0}),
        Planar({80, 40, 25, 10, 60, 90, false, 0}), Planar({50, 100, 0, 70, 100, 30, true, 1}),
        Planar({50, 100, 0, 70, 100, 30, false, 1}), Planar({0, 15, 40, 100, 20, 0, true, 2}),
        Planar({0, 15, 40, 100, 20, 0, false, 2}),
        Barrel(100, true, 0x123456), Barrel(100, false, 0x00FF00), Barrel(-70, false, 0x0000FF), Barrel(-70, true, 0),
        Chromatic(-100), Chromatic(100), Chromatic(37), Chromatic(0),
    };
}

TEST(GeometricEffectsTest, EveryPixelFollowsTheFormulas)
{
    struct Size {
        int w, h;
    };
    unsigned seed = 40;
    for (const Reference& ref : References())
        for (const Size sz : {Size{31, 22}, Size{18, 27}, Size{1, 9}, Size{9, 1}, Size{2, 3}}) {
            const auto src = RandomMap(sz.w, sz.h, seed++);
            const auto before = RandomMap(sz.w, sz.h, seed++);
            const auto mask = RandomMask(sz.w, sz.h, seed++);
            auto fx = ref.make();
            for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
                const PixMapARGB32 want = areatest::Expected(*before, *src, m, GRect(0, 0, sz.w, sz.h), ref.written,
                                                             ref.maskedWhole, [&](int x, int y) {
                                                                 return ref.pixel(*src, x, y, MaskOf(m, sz.w, x, y));
                                                             });
                EXPECT_EQ(areatest::FirstDifference(areatest::Run(*fx, GRect(0, 0, sz.w, sz.h), *before, *src, m), want),
                          "")
                    << ref.name << " " << sz.w << "x" << sz.h << (m ? " masked" : "");
            }
        }
}

// The perspective's plane, in single precision as it is computed, stays within a pixel of the
// closed form, and its vector path gives the bytes of its plain one.
TEST(GeometricEffectsTest, PerspectiveFollowsTheClosedFormOnEveryPath)
{
    for (auto [depth, front] : {std::pair{15, true}, std::pair{45, true}, std::pair{45, false}, std::pair{7, false},
                                std::pair{0, true}}) {
        for (auto [w, h] : {std::pair{64, 48}, std::pair{101, 37}, std::pair{17, 90}}) {
            const FxPerspective::Plane plane = FxPerspective::MakePlane({depth, front, -1}, w, h);
            const double c = front ? -depth / 45.0 : depth / 45.0;
            for (int y = 0; y < h; y += 3)
                for (int x = 0; x < w; x += 5) {
                    float sx, sy;
                    FxPerspective::SamplePoint(plane, x, y, sx, sy);
                    const double px = x - w / 2.0, py = y - h / 2.0;
                    const double ex =
                        (px * ((1 + c) * h - (h / 2.0) * c) + py * (w / 2.0) * c + (w / 2.0) * h) / (c * py + h);
                    const double ey = h * ((1 + c) * py + h / 2.0) / (c * py + h);
                    ASSERT_NEAR(sx, ex, 1e-3 * w) << depth << " " << x << "," << y;
                    ASSERT_NEAR(sy, ey, 1e-3 * h) << depth << " " << x << "," << y;
                }
            const auto src = RandomMap(w, h, static_cast<unsigned>(w * h + depth));
            const auto before = RandomMap(w, h, 3);
            const auto mask = RandomMask(w, h, 4);
            FxPerspective fx;
            fx.SetValues({depth, front, static_cast<std::int32_t>(0x80112233)});
            for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
                const PixMapARGB32 want = areatest::Expected(*before, *src, m, GRect(0, 0, w, h), 0xFFFFFFFFu, true,
                                                             [&](int x, int y) {
                                                                 float sx, sy;
                                                                 FxPerspective::SamplePoint(plane, x, y, sx, sy);
                                                                 return BackgroundSample<float>(*src, sx, sy, 0x80112233u, 15);
                                                             });
                for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx512}) {
                    efftest::PathLimit limit(path);
                    EXPECT_EQ(areatest::FirstDifference(areatest::Run(fx, GRect(0, 0, w, h), *before, *src, m), want), "")
                        << depth << (front ? " front " : " back ") << w << "x" << h << " path " << int(path);
                }
            }
        }
    }
}

TEST(GeometricEffectsTest, PerspectiveExamples)
{
    // Depth 45 towards the viewer: the top row samples row H/3 and the middle third of the
    // columns, stretched threefold; away from the viewer it samples row -H and shows the
    // background; the centre always maps onto itself.
    const FxPerspective::Plane front = FxPerspective::MakePlane({45, true, -1}, 90, 60);
    const FxPerspective::Plane back = FxPerspective::MakePlane({45, false, -1}, 90, 60);
    float sx, sy;
    FxPerspective::SamplePoint(front, 0, 0, sx, sy);
    EXPECT_NEAR(sy, 20, 1e-3);
    EXPECT_NEAR(sx, 45 - 45 / 3.0, 1e-3);
    FxPerspective::SamplePoint(front, 90, 0, sx, sy);
    EXPECT_NEAR(sx, 45 + 45 / 3.0, 1e-3);
    FxPerspective::SamplePoint(back, 10, 0, sx, sy);
    EXPECT_NEAR(sy, -60, 1e-3);
    for (const auto* plane : {&front, &back}) {
        FxPerspective::SamplePoint(*plane, 45, 30, sx, sy);
        EXPECT_FLOAT_EQ(sx, 45);
        EXPECT_FLOAT_EQ(sy, 30);
    }
    const auto src = RandomMap(90, 60, 5);
    FxPerspective away;
    away.SetValues({45, false, static_cast<std::int32_t>(0xFF00FF00)});
    const PixMapARGB32 out = areatest::Run(away, GRect(0, 0, 90, 60), *src, *src, nullptr);
    EXPECT_EQ(At(out, 30, 0), 0xFF00FF00u);

    // Depth 0 is neutral and maps every pixel onto itself.
    FxPerspective flat;
    flat.SetValues({0, true, -1});
    EXPECT_TRUE(flat.IsNeutral());
    EXPECT_TRUE(efftest::SameBytes(areatest::Run(flat, GRect(0, 0, 90, 60), *RandomMap(90, 60, 6), *src, nullptr), *src));
}

TEST(GeometricEffectsTest, DistortionExamples)
{
    const int w = 40, h = 30;
    const auto src = RandomMap(w, h, 7);
    const auto before = RandomMap(w, h, 8);
    const GRect all(0, 0, w, h);
    // Dent/bump and twirl at 0 are neutral; the twirl still turns a little (k = 100000), the
    // dent/bump maps each pixel onto itself up to rounding.
    FxDentBump dent;
    EXPECT_TRUE(dent.IsNeutral());
    FxTwirl twirl;
    twirl.SetValues({0});
    EXPECT_TRUE(twirl.IsNeutral());
    const auto big = RandomMap(201, 201, 16);
    const PixMapARGB32 barely = areatest::Run(twirl, GRect(0, 0, 201, 201), *big, *big, nullptr);
    EXPECT_FALSE(efftest::SameBytes(barely, *big)); // sqrt(r) / 10000 radians moves a few samples
    // The centre of the dent/bump maps onto the centre.
    EXPECT_EQ(FxDentBump::SampleRadius(100, 0, 15, 255), 0);
    EXPECT_EQ(FxDentBump::SampleRadius(-100, 0, 15, 255), 0);
    // A mask value 0 copies the source colour (never leaves the destination's old bytes).
    PixChannel none(GSize(w, h));
    std::fill(none.GetBits(), none.GetBits() + w * h, 0);
    dent.SetValues({80, true});
    const PixMapARGB32 masked = areatest::Run(dent, all, *before, *src, &none);
    for (int i = 0; i < w * h; ++i)
        ASSERT_EQ(masked.GetBits()[i], (before->GetBits()[i] & 0xFF000000u) | (src->GetBits()[i] & 0x00FFFFFFu));
    // Width or height 1: the twirl keeps every pixel (R = 0).
    const auto line = RandomMap(1, 12, 9);
    twirl.SetValues({-500});
    const PixMapARGB32 same = areatest::Run(twirl, GRect(0, 0, 1, 12), *line, *line, nullptr);
    EXPECT_TRUE(efftest::SameBytes(same, *line));
    // A positive factor turns the content clockwise on the screen: a mark right of the centre
    // shows up below it (20 turns it by about a quarter radian there).
    PixMapARGB32 marks(GSize(101, 101));
    for (int i = 0; i < 101 * 101; ++i)
        marks.GetBits()[i] = 0xFF000000u;
    for (int x = 60; x < 75; ++x)
        marks.GetBits()[50 * 101 + x] = 0xFFFFFFFFu;
    twirl.SetValues({20});
    const PixMapARGB32 turned = areatest::Run(twirl, GRect(0, 0, 101, 101), marks, marks, nullptr);
    int below = 0, above = 0;
    for (int y = 0; y < 101; ++y)
        for (int x = 50; x < 101; ++x)
            if (At(turned, x, y) == 0xFFFFFFFFu)
                (y > 50 ? below : above) += y != 50;
    EXPECT_GT(below, 5);
    EXPECT_EQ(above, 0);
}

TEST(GeometricEffectsTest, PlanarWaveExamples)
{
    const int w = 30, h = 20;
    const auto src = RandomMap(w, h, 10);
    const auto before = RandomMap(w, h, 11);
    const GRect all(0, 0, w, h);
    // No amplitude: every pixel onto itself.
    for (bool hq : {true, false}) {
        FxPlanarWaves still;
        still.SetValues({30, 0, 0, 30, 0, 0, hq, 0});
        const PixMapARGB32 out = areatest::Run(still, all, *before, *src, nullptr);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(out.GetBits()[i] & 0x00FFFFFFu, src->GetBits()[i] & 0x00FFFFFFu) << hq;
    }
    // Border 0 without HQ writes transparent black where the sample falls outside; with HQ the
    // alpha byte is left as it was.
    FxPlanarWaves black;
    black.SetValues({0, 100, 25, 0, 0, 0, false, 0});
    const PixMapARGB32 shifted = areatest::Run(black, all, *before, *src, nullptr);
    EXPECT_EQ(At(shifted, w - 1, 5), 0u);
    black.SetValues({0, 100, 25, 0, 0, 0, true, 0});
    const PixMapARGB32 blended = areatest::Run(black, all, *before, *src, nullptr);
    EXPECT_EQ(At(blended, w - 1, 5), At(*before, w - 1, 5) & 0xFF000000u);
    // Border 1 wraps a sample more than a picture width outside, on either side: an amplitude of
    // 300 % (from a parameter set) shifts by sin(hp) / q x 0.9 W, q = pi / 2.
    EXPECT_EQ(FxPlanarWaves::Wrap(-2 * w - 3, w), w - 3);
    EXPECT_EQ(FxPlanarWaves::Wrap(2 * w + 4, w), 4);
    for (int offset : {25, 75}) {
        FxPlanarWaves wrap;
        GParamSet set;
        wrap.GetParams(set);
        set.SetInt("HWL", 0);
        set.SetInt("HA", 300);
        set.SetInt("HOffset", offset);
        set.SetInt("VA", 0);
        set.SetBool("HQ", false);
        set.SetInt("Border", 1);
        wrap.SetParams(set);
        const PixMapARGB32 wrapped = areatest::Run(wrap, all, *before, *src, nullptr);
        const double shift = std::sin(offset * 0.01 * (2 * kPi)) / static_cast<float>(kPi / 2) * (300 * 0.01 * w);
        ASSERT_GT(std::abs(shift), w);
        for (int x = 0; x < w; ++x) {
            int c = static_cast<int>(x + shift);
            while (c < 0)
                c += w;
            ASSERT_EQ(At(wrapped, x, 7), At(*src, c % w, 7)) << offset << " " << x;
        }
    }
    FxPlanarWaves wrap;
    // A border mode neither panel nor record gives counts as the pixel's own place.
    GParamSet set;
    wrap.GetParams(set);
    set.SetInt("Border", 7);
    wrap.SetParams(set);
    EXPECT_EQ(wrap.Values().border, 2);
    set.SetInt("Border", -1);
    wrap.SetParams(set);
    EXPECT_EQ(wrap.Values().border, 2);
}

TEST(GeometricEffectsTest, LensExamples)
{
    const int w = 48, h = 32;
    const auto src = RandomMap(w, h, 12);
    const GRect all(0, 0, w, h);
    auto countBackground = [&](LW::Effect& fx, std::uint32_t bg) {
        const PixMapARGB32 out = areatest::Run(fx, all, *src, *src, nullptr);
        int n = 0;
        for (int i = 0; i < w * h; ++i)
            n += out.GetBits()[i] == bg;
        return n;
    };
    const std::uint32_t green = 0xFF00FF00u;
    for (auto [value, avoid, expectBackground] :
         {std::tuple{100, true, false}, std::tuple{100, false, true}, std::tuple{-70, false, true},
          std::tuple{-70, true, false}}) {
        FxBarrelPin barrel;
        barrel.SetValues({value, avoid, 0x00FF00});
        EXPECT_EQ(countBackground(barrel, green) > 0, expectBackground) << value << " " << avoid;
    }
    // Between the last column and the next the background is blended in by the weight; exactly
    // on the last column it is not.
    const areaframe::Maps maps{src->GetBits(), nullptr, nullptr, w, h};
    const std::uint32_t last = At(*src, w - 1, 4);
    EXPECT_EQ(areaframe::SampleBackground<double>(maps, w - 1, 4, green, 15), last);
    const std::uint32_t half = areaframe::SampleBackground<double>(maps, w - 0.5, 4, green, 15);
    for (int k = 0; k < 4; ++k) {
        const int a = last >> (8 * k) & 0xFF, b = green >> (8 * k) & 0xFF;
        EXPECT_EQ(static_cast<int>(half >> (8 * k) & 0xFF), static_cast<int>(a + (b - a) * 0.5)) << k;
    }
    // Chromatic aberration: 0 is neutral; at -100 red is sampled at 0.98 of the distance (an
    // enlarged red image), at +100 blue; the channel with factor 1 stays where it is (up to the
    // rounding of the sample point); alpha is never written.
    FxChromAbber chrom;
    EXPECT_TRUE(chrom.IsNeutral());
    const auto before = RandomMap(w, h, 13);
    for (int value : {-100, 100}) {
        chrom.SetValues({value});
        const PixMapARGB32 out = areatest::Run(chrom, all, *before, *src, nullptr);
        const int fixed = value < 0 ? 0 : 2; // blue stays at -100, red at +100
        const int moved = value < 0 ? 2 : 0;
        int near = 0, far = 0;
        for (int i = 0; i < w * h; ++i) {
            ASSERT_EQ(out.GetBits()[i] >> 24, before->GetBits()[i] >> 24);
            const int d = static_cast<int>(out.GetBits()[i] >> (8 * fixed) & 0xFF) -
                          static_cast<int>(src->GetBits()[i] >> (8 * fixed) & 0xFF);
            ASSERT_LE(std::abs(d), 1);
            near += (out.GetBits()[i] >> (8 * moved) & 0xFF) == (src->GetBits()[i] >> (8 * moved) & 0xFF);
            ++far;
        }
        EXPECT_LT(near, far / 4); // the scaled channel has moved almost everywhere
        // The scaled channel at (x, y) is the source's at 0.98 of the distance from the centre.
        const int x = 40, y = 28;
        const double sx = w * 0.5 + 0.98 * (x - w * 0.5), sy = h * 0.5 + 0.98 * (y - h * 0.5);
        EXPECT_NEAR(static_cast<double>(At(out, x, y) >> (8 * moved) & 0xFF),
                    static_cast<double>(BackgroundSample<double>(*src, sx, sy, 0xFFFFFFFFu, 1 << moved) >> (8 * moved)),
                    1.0);
    }
    // A corner outside counts as 255: the top-left pixel's enlarged red samples outside.
    chrom.SetValues({-100});
    PixMapARGB32 dark(GSize(w, h));
    const PixMapARGB32 light = areatest::Run(chrom, all, dark, dark, nullptr);
    EXPECT_GT(At(light, 0, 0) >> 16 & 0xFF, 0u);
}

TEST(GeometricEffectsTest, ResultsDoNotDependOnTilesThreadsOrPlace)
{
    const auto src = RandomMap(77, 41, 14);
    const auto mask = RandomMask(77, 41, 15);
    for (const Reference& ref : References()) {
        auto fx = ref.make();
        areatest::ExpectIndependentOfRendering(*fx, *src, mask.get(), ref.name);
    }
    FxPerspective fx;
    fx.SetValues({33, false, -1});
    areatest::ExpectIndependentOfRendering(fx, *src, mask.get(), "perspective");
}

TEST(GeometricEffectsTest, ParametersRecordsAndPresets)
{
    ProgramStrings strings;
    struct Entry {
        const char* name;
        EffectParamRecord::Kind kind;
        int min, max, value;
    };
    struct Case {
        std::function<std::unique_ptr<LW::Effect>()> make;
        std::uint32_t size;
        std::vector<Entry> entries;
    };
    const auto I = EffectParamRecord::KindInt;
    const auto S = EffectParamRecord::KindSwitch;
    const Case cases[] = {
        {[] { return std::make_unique<FxDentBump>(); }, 168, {{"Deuk/bult", I, -100, 100, 0}, {"Hoge kwaliteit", S, 0, 0, 1}}},
        {[] { return std::make_unique<FxTwirl>(); }, 96, {{"Roteren", I, -500, 500, 0}}},
        {[] { return std::make_unique<FxConcentricWaves>(); }, 248,
         {{"Golflengte", I, 1, 100, 20}, {"Amplitude", I, 1, 100, 10}, {"Hoge kwaliteit", S, 0, 0, 1}}},
        {[] { return std::make_unique<FxPlanarWaves>(); }, 648,
         {{"Horz. golfl.", I, 0, 100, 30}, {"Horz. ampl.", I, 0, 100, 2}, {"Horz. fase", I, 0, 100, 0},
          {"Vert. golfl.", I, 0, 100, 30}, {"Vert. ampl.", I, 0, 100, 2}, {"Vert. fase", I, 0, 100, 0},
          {"Hoge kwaliteit", S, 0, 0, 1}, {"Modus", I, 0, 2, 0}}},
        {[] { return std::make_unique<FxBarrelPin>(); }, 168, {{"Effect", I, -100, 100, 0}, {"Geen randen", S, 0, 0, 0}}},
        {[] { return std::make_unique<FxPerspective>(); }, 96, {{"Tilt (°)", I, -45, 45, 15}}},
        {[] { return std::make_unique<FxChromAbber>(); }, 96, {{"Effect", I, -100, 100, 0}}},
    };
    for (const Case& c : cases) {
        auto fx = c.make();
        const EffectParamRecord* r = fx->GetParamRecord();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetSize(), c.size) << int(fx->GetId());
        ASSERT_EQ(r->GetCount(), c.entries.size());
        for (std::uint32_t i = 0; i < r->GetCount(); ++i) {
            EXPECT_EQ(r->GetKind(i), c.entries[i].kind);
            EXPECT_EQ(r->GetName(i), GString(c.entries[i].name)) << int(fx->GetId()) << " " << i;
            EXPECT_EQ(r->GetValue(i), c.entries[i].value);
            if (c.entries[i].kind == I) {
                EXPECT_EQ(r->GetMin(i), c.entries[i].min);
                EXPECT_EQ(r->GetMax(i), c.entries[i].max);
            }
        }
    }

    // Keys: the dent/bump's "Faktor" with a k, the twirl's "Factor" with a c.
    FxDentBump dent;
    GParamSet set;
    dent.GetParams(set);
    std::int32_t faktor = 1;
    EXPECT_TRUE(set.GetInt("Faktor", faktor));
    EXPECT_EQ(faktor, 0);
    EXPECT_EQ(dent.Values().faktor, 0);
    EXPECT_TRUE(dent.Values().hq);
    dent.SelectPreset(0);
    EXPECT_EQ(dent.Values().faktor, -92);
    FxTwirl twirl;
    GParamSet twirlSet;
    twirl.GetParams(twirlSet);
    std::int32_t factor = 0;
    EXPECT_TRUE(twirlSet.GetInt("Factor", factor));
    EXPECT_EQ(factor, -20);
    EXPECT_EQ(twirl.Values().factor, -20);

    // Values that would be unsafe are held in range.
    struct Clamp {
        std::function<std::unique_ptr<LW::Effect>()> make;
        const char* key;
        std::int32_t in, out;
    };
    const Clamp clamps[] = {
        {[] { return std::make_unique<FxTwirl>(); }, "Factor", 1 << 30, 500},
        {[] { return std::make_unique<FxTwirl>(); }, "Factor", -100000, -500},
        {[] { return std::make_unique<FxDentBump>(); }, "Faktor", -1000, -100},
        {[] { return std::make_unique<FxConcentricWaves>(); }, "Wave", 0, 1},
        {[] { return std::make_unique<FxConcentricWaves>(); }, "Wave", -30, 1},
        {[] { return std::make_unique<FxPerspective>(); }, "Depth", 46, 45},
        {[] { return std::make_unique<FxPerspective>(); }, "Depth", -1000, -45},
    };
    for (const Clamp& c : clamps) {
        auto fx = c.make();
        GParamSet s;
        fx->GetParams(s);
        s.SetInt(c.key, c.in);
        fx->SetParams(s);
        GParamSet back;
        fx->GetParams(back);
        std::int32_t v = 0;
        back.GetInt(c.key, v);
        EXPECT_EQ(v, c.out) << c.key << " " << c.in;
        const auto map = RandomMap(9, 7, 1);
        PixMapARGB32 dst(*map);
        EXPECT_TRUE(fx->Apply(GRect(0, 0, 9, 7), dst, *map, nullptr));
    }

    // The perspective record's one signed entry sets depth and direction; the background turns
    // white.
    FxPerspective persp;
    persp.SetValues({30, true, 0x123});
    persp.GetParamRecord()->SetValue(0, -15);
    persp.SetFromParamRecord();
    EXPECT_EQ(persp.Values().depth, 15);
    EXPECT_FALSE(persp.Values().toFront);
    EXPECT_EQ(persp.Values().background, -1);
    persp.SelectPreset(0);
    EXPECT_FALSE(persp.Values().toFront);
    // The barrel's record carries no colour: white.
    FxBarrelPin barrel;
    barrel.SetValues({10, false, 0x00FF00});
    barrel.GetParamRecord()->SetValue(1, 1);
    barrel.SetFromParamRecord();
    EXPECT_EQ(barrel.Values().color, 0x00FFFFFF);
    EXPECT_TRUE(barrel.Values().avoidBorders);
    FxChromAbber chrom;
    chrom.SelectPreset(0);
    EXPECT_EQ(chrom.Values().value, -100);
}

} // namespace

namespace {

// A map of 5 x 4 blocks from four colours, so many samples blend alike corners and land on whole
// numbers.
std::unique_ptr<PixMapARGB32> BlockMap(int w, int h, unsigned seed)
{
    const std::uint32_t colours[4] = {0xFF102030u, 0x80102031u, 0xFFFF2030u, 0x00000000u};
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map->GetBits()[y * w + x] = colours[(x / 5 * 7 + y / 4 * 3 + seed) % 4];
    return map;
}

// Runs body(label) under each pixel path the effects may be limited to.
void EveryPixelPath(const std::function<void(const std::string&)>& body)
{
    for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx512}) {
        efftest::PathLimit limit(path);
        body("path " + std::to_string(int(path)));
    }
}

// Runs body(label) on each instruction set this processor runs that the vector kernels are
// compiled for.
void EveryKernelUnit(const std::function<void(const std::string&)>& body)
{
    for (const std::int64_t unit : kernelunits::Units()) {
        kernelunits::UnitPin pin(unit);
        body(nbkernels::KernelUnitName(unit));
    }
}

// Every path (or setting `settings` runs the checks under) gives the formula's bytes for each
// reference on maps of random and of block pixels, with and without a mask, over the whole map and
// over a rectangle that starts off the vector grid.
void ExpectEveryPathGivesTheFormulasBytes(const std::vector<Reference>& refs, unsigned seed,
                                          const std::function<void(const std::function<void(const std::string&)>&)>&
                                              settings = EveryPixelPath)
{
    struct Size {
        int w, h;
    };
    for (const Size sz : {Size{203, 151}, Size{64, 257}, Size{600, 70}})
        for (const Reference& ref : refs)
            for (bool blocks : {false, true}) {
                const auto src = blocks ? BlockMap(sz.w, sz.h, seed++) : RandomMap(sz.w, sz.h, seed++);
                const auto before = RandomMap(sz.w, sz.h, seed++);
                const auto mask = RandomMask(sz.w, sz.h, seed++);
                auto fx = ref.make();
                for (const GRect& r : {GRect(0, 0, sz.w, sz.h), GRect(13, 7, sz.w - 5, sz.h - 9)})
                    for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
                        const PixMapARGB32 want = areatest::Expected(
                            *before, *src, m, r, ref.written, ref.maskedWhole,
                            [&](int x, int y) { return ref.pixel(*src, x, y, MaskOf(m, sz.w, x, y)); });
                        settings([&](const std::string& label) {
                            EXPECT_EQ(areatest::FirstDifference(areatest::Run(*fx, r, *before, *src, m), want), "")
                                << ref.name << " " << sz.w << "x" << sz.h << (blocks ? " blocks" : "") << " rect "
                                << r.left << (m ? " masked" : "") << " " << label;
                        });
                    }
            }
}

} // namespace

// The twirl's vector rows decide most pixels from a rotation with series sine and cosine and leave
// those near a pixel boundary to the formula: on maps large enough for turns of many pixels and
// many sample points near boundaries, every path gives the formula's bytes, also in a rectangle
// that starts off the vector grid and on a map several tiles wide.
TEST(GeometricEffectsTest, TwirlVectorRowsGiveTheFormulasBytes)
{
    ExpectEveryPathGivesTheFormulasBytes({Twirl(-500), Twirl(-100), Twirl(0), Twirl(37), Twirl(500)}, 900);
}

// The twirl's kernels are compiled for every instruction set: each one this processor runs gives
// the formula's bytes (so all give the same), whatever its vector width.
TEST(GeometricEffectsTest, TwirlGivesTheFormulasBytesOnEveryInstructionSet)
{
    ASSERT_GE(kernelunits::Units().size(), 2u);
    ExpectEveryPathGivesTheFormulasBytes({Twirl(-500), Twirl(-100), Twirl(37)}, 2900, EveryKernelUnit);
}

// A turned point on a whole number may truncate either way in the kernels' arithmetic: without a
// turn every point inside the circle is the pixel's own, on whole numbers, and is left to the
// formula on every instruction set, mirrored or not; pixels outside the circle or with mask 0 take
// their own index.
TEST(GeometricEffectsTest, TwirlKernelsLeavePointsOnWholeNumbersToTheFormula)
{
    const int w = 100, y = 43;
    const twirlk::TwirlRow row{50, 40, y - 40.0, 40, kPi / 2 / 40, 0.0, w, 80, double(y * w)};
    std::vector<std::uint8_t> mask(w);
    for (int x = 0; x < w; ++x)
        mask[static_cast<std::size_t>(x)] = x % 7 == 0 ? 0 : static_cast<std::uint8_t>(x + 1);
    auto want = [&](int x, bool masked) {
        const bool inside = (x - 50) * (x - 50) + 9 < 40 * 40;
        return inside && !(masked && mask[static_cast<std::size_t>(x)] == 0) ? twirlk::kTwirlExact : y * w + x;
    };
    for (const std::int64_t unit : kernelunits::Units()) {
        kernelunits::UnitPin pin(unit);
        const std::string name = nbkernels::KernelUnitName(unit);
        // An odd count and start, so the last pixels go through the short vector.
        std::vector<std::int32_t> at(w);
        twirlk::TurnedIndices(row, 3, w - 4, mask.data() + 3, at.data());
        for (int x = 3; x < w - 1; ++x)
            ASSERT_EQ(at[static_cast<std::size_t>(x - 3)], want(x, true)) << name << " x " << x;
        twirlk::TurnedIndices(row, 0, w, nullptr, at.data());
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(at[static_cast<std::size_t>(x)], want(x, false)) << name << " x " << x;
        std::vector<std::int32_t> right(64), left(64);
        twirlk::MirroredIndices(row, 51, 64, right.data(), left.data());
        for (int k = 0; k < 64; ++k) {
            if (51 + k < w) {
                ASSERT_EQ(right[static_cast<std::size_t>(k)], want(51 + k, false)) << name << " right " << k;
            }
            if (-14 + k >= 0) {
                ASSERT_EQ(left[static_cast<std::size_t>(k)], want(-14 + k, false)) << name << " left " << k;
            }
        }
    }
}

// The concentric waves' vector rows take the sample point with a series sine and blend in vector
// lanes, leaving points near a pixel boundary and bytes near a whole number to the formula.
TEST(GeometricEffectsTest, ConcentricWavesVectorRowsGiveTheFormulasBytes)
{
    ExpectEveryPathGivesTheFormulasBytes({Concentric(20, 10, true), Concentric(1, 100, true), Concentric(3, 40, false),
                                          Concentric(100, 1, true), Concentric(7, -65536, true), Concentric(7, 70000, true),
                                          Concentric(1, 0, false)},
                                         1300);
}

namespace {

LW_TARGET_AVX512 void SeriesSinCos(const double* a, double* sine, double* cosine)
{
    __m512d s, c;
    vecsine::SinCos(_mm512_loadu_pd(a), s, c);
    _mm512_storeu_pd(sine, s);
    _mm512_storeu_pd(cosine, c);
}

} // namespace

// The distortions' vector rows rely on their sine and cosine staying within 1e-15 of the
// library's for arguments below 2^20 in size, near multiples of pi/2 too.
TEST(GeometricEffectsTest, SeriesSineAndCosineStayWithinTheBoundTheVectorRowsAssume)
{
    if (ActivePixelPath() != PixelPath::Avx512)
        GTEST_SKIP() << "no AVX-512 on this processor";
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> any(-1048575.0, 1048575.0);
    std::uniform_int_distribution<int> quarter(-667544, 667544);
    double worst = 0;
    for (int round = 0; round < 40000; ++round) {
        double a[8], s[8], c[8];
        for (int k = 0; k < 8; ++k) {
            switch (k % 4) {
            case 0: a[k] = any(rng); break;
            case 1: a[k] = quarter(rng) * (kPi / 2); break;
            case 2: a[k] = quarter(rng) * (kPi / 2) + std::ldexp(any(rng), -40); break;
            default: a[k] = std::ldexp(any(rng), -(round % 60)); break;
            }
        }
        SeriesSinCos(a, s, c);
        for (int k = 0; k < 8; ++k) {
            worst = std::max({worst, std::abs(s[k] - std::sin(a[k])), std::abs(c[k] - std::cos(a[k]))});
            ASSERT_LE(std::abs(s[k] - std::sin(a[k])), 1e-15) << a[k];
            ASSERT_LE(std::abs(c[k] - std::cos(a[k])), 1e-15) << a[k];
        }
    }
    RecordProperty("worst", std::to_string(worst));
}
