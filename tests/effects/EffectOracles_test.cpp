// The effects whose definition is a well-known operation, side by side with ImageMagick
// (/usr/bin/convert) on photo-like pictures made here. Each family states its tolerance and why;
// where an effect's arithmetic differs from the common operation on purpose (a cut window at the
// edges, the lower of the two middle ranks, a mirrored curve below the black point) the check shows
// that the difference is that and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "effects/FxBlur.h"
#include "effects/FxConvolution.h"
#include "effects/FxGamma.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxHSB.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxMaximum.h"
#include "effects/FxMedian.h"
#include "effects/FxMinimum.h"
#include "effects/FxMotionBlur.h"
#include "effects/FxNegative.h"
#include "effects/FxPosterize.h"
#include "effects/FxUnsharpMask.h"
#include "tests/imageio/PNMOracle.h"

namespace {

constexpr char kOracleConvert[] = "/usr/bin/convert";

// A small deterministic generator, so the pictures are the same on every run.
struct OracleNoise {
    std::uint32_t state;
    int Next(int span) // -span..span
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(2 * span + 1)) - span;
    }
};

int ClampByteOracle(double v)
{
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

// A photo-like landscape: a sky gradient, a sun with a soft rim, hills with a grassy texture, a
// house with hard edges and dark windows, and sensor noise over everything. The seed moves the
// shapes and the noise.
PixMapARGB32 OracleLandscape(int w, int h, unsigned seed)
{
    PixMapARGB32 map(GSize(w, h));
    OracleNoise noise{seed * 2654435761u + 1};
    const double sunX = w * (0.6 + 0.05 * (seed % 4)), sunY = h * 0.22, sunR = w * 0.09;
    const double phase = seed * 0.7;
    const int houseL = w / 5 + static_cast<int>(seed % 5), houseR = houseL + w / 4;
    const int houseT = h * 45 / 100, houseB = h * 72 / 100;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fy = static_cast<double>(y) / h, fx = static_cast<double>(x) / w;
            double r = 70 + 130 * fy + 10 * fx, g = 130 + 90 * fy, b = 200 + 40 * fy;
            const double d = std::hypot(x - sunX, y - sunY);
            if (d < sunR + 3) {
                const double k = std::clamp((sunR + 3 - d) / 3, 0.0, 1.0);
                r += (255 - r) * k, g += (230 - g) * k, b += (120 - b) * k;
            }
            const double hill = h * (0.6 + 0.08 * std::sin(x * 0.09 + phase));
            if (y >= hill) {
                const double depth = (y - hill) / h;
                const int grass = noise.Next(25);
                r = 60 + grass - 60 * depth, g = 140 + grass - 50 * depth, b = 50 + grass / 2;
            }
            if (x >= houseL && x < houseR && y >= houseT && y < houseB) {
                r = 180, g = 60, b = 40;
                const bool window = ((x - houseL) % 12 >= 3 && (x - houseL) % 12 < 8) && (y - houseT) % 14 >= 4 &&
                                    (y - houseT) % 14 < 10;
                if (window)
                    r = 30, g = 30, b = 40;
            }
            if (y >= houseT - (houseR - houseL) / 3 && y < houseT && x >= houseL && x < houseR &&
                std::abs(x - (houseL + houseR) / 2) < (y - houseT + (houseR - houseL) / 3) * 3 / 2)
                r = 90, g = 40, b = 30;
            const int grain = noise.Next(6);
            map.GetBits()[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>(ClampByteOracle(r + grain)) << 16 |
                                       static_cast<std::uint32_t>(ClampByteOracle(g + grain)) << 8 |
                                       static_cast<std::uint32_t>(ClampByteOracle(b + grain));
        }
    return map;
}

// A night street: a dark ground with bright, saturated lamps and their glow, clipped highlights
// and deep shadows (the ends of every curve).
PixMapARGB32 OracleNightStreet(int w, int h)
{
    PixMapARGB32 map(GSize(w, h));
    OracleNoise noise{77};
    const struct {
        double x, y, radius;
        int r, g, b;
    } lamps[] = {{0.2, 0.3, 6, 255, 200, 80}, {0.7, 0.25, 8, 90, 160, 255}, {0.45, 0.7, 5, 255, 40, 60}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double r = 12 + 10.0 * y / h, g = 14, b = 30 - 10.0 * y / h;
            for (const auto& l : lamps) {
                const double d = std::hypot(x - l.x * w, y - l.y * h);
                const double glow = d < l.radius ? 1.0 : std::exp(-(d - l.radius) / 6);
                r += l.r * glow, g += l.g * glow, b += l.b * glow;
            }
            const int grain = noise.Next(4);
            map.GetBits()[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>(ClampByteOracle(r + grain)) << 16 |
                                       static_cast<std::uint32_t>(ClampByteOracle(g + grain)) << 8 |
                                       static_cast<std::uint32_t>(ClampByteOracle(b + grain));
        }
    return map;
}

struct OraclePhoto {
    const char* name;
    PixMapARGB32 map;
};

std::vector<OraclePhoto> OraclePhotos()
{
    std::vector<OraclePhoto> photos;
    photos.push_back({"landscape 97x73", OracleLandscape(97, 73, 1)});
    photos.push_back({"landscape 120x90", OracleLandscape(120, 90, 6)});
    photos.push_back({"night street 64x80", OracleNightStreet(64, 80)});
    return photos;
}

PixMapARGB32 OracleApplied(LW::Effect& fx, const PixMapARGB32& src)
{
    PixMapARGB32 dst(src);
    EXPECT_TRUE(fx.Apply(GRect(0, 0, src.GetWidth(), src.GetHeight()), dst, src, nullptr));
    return dst;
}

// The picture through ImageMagick once per list of operators, all in one run of the tool; an
// empty map for a result the tool did not give.
std::vector<PixMapARGB32> OracleMagickAll(const PixMapARGB32& src, const std::vector<std::vector<std::string>>& chains)
{
    pnmoracle::TempDir dir;
    const int w = src.GetWidth(), h = src.GetHeight();
    pnmoracle::Picture in;
    in.width = w, in.height = h;
    in.pixels.assign(src.GetBits(), src.GetBits() + static_cast<std::size_t>(w) * h);
    pnmoracle::WriteHostFile(dir.File("in.ppm"), pnmoracle::MakePpm(in));
    // One thread: the tool's thread pool costs more than these small pictures.
    std::vector<std::string> args{kOracleConvert, "-limit", "thread", "1", dir.File("in.ppm")};
    for (std::size_t i = 0; i < chains.size(); ++i) {
        args.insert(args.end(), {"(", "+clone"});
        args.insert(args.end(), chains[i].begin(), chains[i].end());
        args.insert(args.end(), {"-depth", "8", "-write", "PPM:" + dir.File(std::to_string(i) + ".ppm"), "+delete", ")"});
    }
    args.push_back("null:");
    std::vector<PixMapARGB32> results;
    const bool ran = pnmoracle::RunTool(args) == 0;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        const pnmoracle::Picture out =
            ran ? pnmoracle::ParsePnm(pnmoracle::ReadHostFile(dir.File(std::to_string(i) + ".ppm"))) : pnmoracle::Picture{};
        if (out.width <= 0 || out.height <= 0) {
            results.emplace_back(GSize(0, 0));
            continue;
        }
        results.emplace_back(GSize(out.width, out.height));
        std::copy(out.pixels.begin(), out.pixels.end(), results.back().GetBits());
    }
    return results;
}

int OracleChannel(std::uint32_t p, int c)
{
    return static_cast<int>(p >> (8 * c) & 0xFF);
}

// Every channel of every pixel: `allowed(x, y, c, ours, theirs)` says whether the pair may stand.
// The first pair that may not is reported, with the largest difference seen.
void OracleExpectEvery(const PixMapARGB32& ours, const PixMapARGB32& theirs, const std::string& what,
                        const std::function<bool(int, int, int, int, int)>& allowed)
{
    ASSERT_EQ(theirs.GetWidth(), ours.GetWidth()) << what << ": the tool gave no picture of this size";
    ASSERT_EQ(theirs.GetHeight(), ours.GetHeight()) << what << ": the tool gave no picture of this size";
    const int w = ours.GetWidth(), h = ours.GetHeight();
    int worst = 0, bad = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = OracleChannel(ours.GetBits()[y * w + x], c), b = OracleChannel(theirs.GetBits()[y * w + x], c);
                worst = std::max(worst, std::abs(a - b));
                if (!allowed(x, y, c, a, b) && bad++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) + ": " +
                            std::to_string(a) + " against " + std::to_string(b);
            }
    EXPECT_EQ(bad, 0) << what << ": " << bad << " channels off, first at " << first << " (largest difference "
                      << worst << ")";
}

void OracleExpectWithin(const PixMapARGB32& ours, const PixMapARGB32& theirs, int tolerance, const std::string& what)
{
    OracleExpectEvery(ours, theirs, what,
                       [&](int, int, int, int a, int b) { return std::abs(a - b) <= tolerance; });
}

std::string OraclePercent(double fraction)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9f%%", fraction * 100);
    return text;
}

class EffectOracles : public ::testing::Test {
protected:
    void SetUp() override { PNMORACLE_REQUIRE(kOracleConvert); }
    std::vector<OraclePhoto> photos = OraclePhotos();
};

// Point operations. Invert is exact. Gamma: the effect truncates 255 x (i x k)^(1/g) with k the
// constant 1/255 used as a multiplier, the tool rounds from its 16-bit result: one level at most.
TEST_F(EffectOracles, InvertAndGammaMatchNegateAndGamma)
{
    const float gammas[] = {0.5f, 1.0f, 1.8f, 2.8f};
    for (const OraclePhoto& photo : photos) {
        std::vector<std::vector<std::string>> chains{{"-negate"}};
        for (float gamma : gammas)
            chains.push_back({"-gamma", std::to_string(gamma)});
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        FxNegative negative;
        OracleExpectWithin(OracleApplied(negative, photo.map), theirs[0], 0, std::string(photo.name) + " invert");
        for (std::size_t i = 0; i < std::size(gammas); ++i) {
            FxGamma fx;
            fx.SetValues({gammas[i], gammas[i], gammas[i], true});
            OracleExpectWithin(OracleApplied(fx, photo.map), theirs[i + 1], 1,
                               std::string(photo.name) + " gamma " + std::to_string(gammas[i]));
        }
    }
}

// Posterize: the tool (without dithering) rounds each value to the nearest of its levels, spaced
// 255 / (levels - 1); the effect cuts the range into equal bins and gives each bin a multiple of
// the whole step 255 / (levels - 1), truncated, the top level held at 255. So the two may part by
// one level where a value lies between the tool's rounding point and the effect's bin edge, and
// the effect's values lie on its own grid; nothing else differs.
TEST_F(EffectOracles, PosterizeDiffersFromPosterizeOnlyByItsBinsAndItsGrid)
{
    const int levels[] = {2, 3, 4, 6, 16};
    for (const OraclePhoto& photo : photos) {
        std::vector<std::vector<std::string>> chains;
        for (int n : levels)
            chains.push_back({"+dither", "-posterize", std::to_string(n)});
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(levels); ++i) {
            const int n = levels[i];
            const int q = 255 / (n - 1);
            FxPosterize fx;
            fx.SetValues({n});
            OracleExpectEvery(OracleApplied(fx, photo.map), theirs[i],
                              std::string(photo.name) + " posterize " + std::to_string(n),
                              [&](int, int, int, int a, int b) {
                                  const bool onGrid = a == 255 || a % q == 0;
                                  const int ours = a == 255 ? n - 1 : a / q;
                                  const int tools = static_cast<int>(std::lround(b * (n - 1) / 255.0));
                                  return onGrid && ours <= n - 1 && std::abs(ours - tools) <= 1;
                              });
        }
    }
}

// Levels: the input range, gamma and output range of one channel table are -level and +level.
// Each of the effect's two tables (the channel's, then the grey one at its defaults) truncates
// where the tool rounds once: two levels at most. Outside the input range the effect's map goes on
// where the tool clips: below the black point the mirrored curve lies below the tool's value (down
// to 0), above the white point the map rises above the tool's (up to 255). Nothing else differs.
TEST_F(EffectOracles, LevelsMatchLevelAndPlusLevelWithinTheInputRange)
{
    const struct {
        int inLow, inHigh, outLow, outHigh;
        double gamma;
    } cases[] = {{30, 220, 0, 255, 1.6}, {0, 200, 40, 230, 0.7}, {60, 255, 25, 255, 1.0}};
    for (const OraclePhoto& photo : photos) {
        std::vector<std::vector<std::string>> chains;
        for (const auto& c : cases)
            chains.push_back({"-level",
                              OraclePercent(c.inLow / 255.0) + "," + OraclePercent(c.inHigh / 255.0) + "," +
                                  std::to_string(c.gamma),
                              "+level", OraclePercent(c.outLow / 255.0) + "," + OraclePercent(c.outHigh / 255.0)});
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            LevelsParams p;
            p.inLow = {c.inLow, c.inLow, c.inLow, 0};
            p.inHigh = {c.inHigh, c.inHigh, c.inHigh, 255};
            p.outLow = {c.outLow, c.outLow, c.outLow, 0};
            p.outHigh = {c.outHigh, c.outHigh, c.outHigh, 255};
            p.gamma = {c.gamma, c.gamma, c.gamma, 1.0};
            FxLevelBalance fx;
            fx.SetValues(p);
            const int w = photo.map.GetWidth();
            OracleExpectEvery(OracleApplied(fx, photo.map), theirs[i],
                              std::string(photo.name) + " levels " + std::to_string(c.inLow) + ".." +
                                  std::to_string(c.inHigh),
                              [&](int x, int y, int ch, int ours, int tool) {
                                  const int in = OracleChannel(photo.map.GetBits()[y * w + x], ch);
                                  if (in < c.inLow)
                                      return ours <= tool + 2;
                                  if (in > c.inHigh)
                                      return ours >= tool - 2;
                                  return std::abs(ours - tool) <= 2;
                              });
        }
    }
}

// Hue, saturation and brightness: the effect turns the wheel backwards (its blue byte takes the
// conversion's red place), so a shift of H degrees is the tool's HSB modulation by -H degrees; a
// lowered saturation or brightness scales it by (100 + S) %, as the tool's modulation does. (Raised,
// the effect moves them toward 1 by that share instead of multiplying, which the tool has no
// operator for.) Both convert through floats and round: one level at most.
TEST_F(EffectOracles, HsbShiftsMatchModulateInHsb)
{
    const HSBParams cases[] = {{30, 0, 0}, {120, 0, 0}, {200, 0, 0}, {300, 0, 0}, {0, -40, 0}, {0, 0, -25}, {250, -70, -10}};
    for (const OraclePhoto& photo : photos) {
        std::vector<std::vector<std::string>> chains;
        for (const HSBParams& c : cases) {
            int turn = (360 - c.hue) % 360; // the tool's turn, -180..180 degrees as 0..200 %
            if (turn > 180)
                turn -= 360;
            chains.push_back({"-define", "modulate:colorspace=HSB", "-modulate",
                              std::to_string(100 + c.brightness) + "," + std::to_string(100 + c.saturation) + "," +
                                  std::to_string(100 + turn / 1.8)});
        }
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            FxHSB fx;
            fx.SetValues(cases[i]);
            OracleExpectWithin(OracleApplied(fx, photo.map), theirs[i], 1,
                               std::string(photo.name) + " hsb " + std::to_string(cases[i].hue) + "," +
                                   std::to_string(cases[i].saturation) + "," + std::to_string(cases[i].brightness));
        }
    }
}

// Minimum and maximum of a (2a + 1) x (2b + 1) window: exact, edges included (the effect cuts the
// window at the edges, the tool repeats the edge pixels, which changes no minimum or maximum).
// Median: the effect takes the lower of the two middle ranks (the smallest value whose count
// reaches n / 2 of the n samples), the tool the middle one; wherever the window lies inside the
// picture the effect's value is therefore between the window's minimum and the tool's median.
TEST_F(EffectOracles, RankFiltersMatchTheStatisticsOfTheirWindow)
{
    const std::pair<int, int> radii[] = {{1, 1}, {2, 1}, {0, 3}};
    for (const OraclePhoto& photo : photos) {
        std::vector<std::vector<std::string>> chains;
        for (const auto& [a, b] : radii) {
            const std::string window = std::to_string(2 * a + 1) + "x" + std::to_string(2 * b + 1);
            for (const char* statistic : {"Minimum", "Maximum", "Median"})
                chains.push_back({"-statistic", statistic, window});
        }
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(radii); ++i) {
            const int a = radii[i].first, b = radii[i].second;
            const std::string what = std::string(photo.name) + " radii " + std::to_string(a) + "," + std::to_string(b);
            const PixMapARGB32& low = theirs[3 * i];
            FxMinimum minimum;
            minimum.SetValues({a, b});
            OracleExpectWithin(OracleApplied(minimum, photo.map), low, 0, what + " minimum");
            FxMaximum maximum;
            maximum.SetValues({a, b});
            OracleExpectWithin(OracleApplied(maximum, photo.map), theirs[3 * i + 1], 0, what + " maximum");
            FxMedian median;
            median.SetValues({a, b});
            const int w = photo.map.GetWidth(), h = photo.map.GetHeight();
            int below = 0;
            OracleExpectEvery(OracleApplied(median, photo.map), theirs[3 * i + 2], what + " median",
                              [&](int x, int y, int c, int ours, int tool) {
                                  if (x < a || y < b || x >= w - a || y >= h - b)
                                      return true; // a cut window against a repeated edge: other samples
                                  below += ours < tool;
                                  return ours <= tool && ours >= OracleChannel(low.GetBits()[y * w + x], c);
                              });
            // On noisy photos the two middle ranks often differ: the lower one shows.
            EXPECT_GT(below, 0) << what;
        }
    }
}

// Box blur: the mean of the window, truncated by the effect and rounded by the tool (one level).
// At the edges the effect cuts the window where the tool repeats the edge pixels: only pixels
// within the radius of an edge may differ more.
TEST_F(EffectOracles, BoxBlurMatchesTheMeanOfItsWindowAwayFromTheEdges)
{
    const std::pair<int, int> radii[] = {{1, 1}, {3, 2}, {0, 4}, {6, 6}};
    for (const OraclePhoto& photo : photos) {
        std::vector<std::vector<std::string>> chains;
        for (const auto& [rx, ry] : radii)
            chains.push_back({"-statistic", "Mean", std::to_string(2 * rx + 1) + "x" + std::to_string(2 * ry + 1)});
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(radii); ++i) {
            const int rx = radii[i].first, ry = radii[i].second;
            FxBlur fx;
            fx.SetValues({rx, ry});
            const int w = photo.map.GetWidth(), h = photo.map.GetHeight();
            int edgeDifferences = 0;
            OracleExpectEvery(OracleApplied(fx, photo.map), theirs[i],
                              std::string(photo.name) + " box " + std::to_string(rx) + "," + std::to_string(ry),
                              [&](int x, int y, int, int ours, int tool) {
                                  if (std::abs(ours - tool) <= 1)
                                      return true;
                                  ++edgeDifferences;
                                  return x < rx || y < ry || x >= w - rx || y >= h - ry;
                              });
            if (rx > 0 && ry > 0) {
                EXPECT_GT(edgeDifferences, 0) << photo.name << " " << rx << "," << ry << ": the cut window shows at the edges";
            }
        }
    }
}

// Gaussian blur: the effect correlates rows and columns with its own taps (2r + 1 samples of the
// normal curve over -3.3..3.3, taken at the start of each slice, so not symmetric about the centre)
// and repeats the edge pixels. The tool correlating with the same taps, normalised, and the same
// edges gives the same picture but for the effect's truncation: one level at most.
// The tool's operators for the correlation with the Gaussian taps of radius r, normalised, along
// the columns and then the rows, with the edge pixels repeated.
std::vector<std::string> OracleGaussOperators(int r)
{
    const int n = 2 * r + 1;
    std::string taps;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<int>(static_cast<double>(i) / n * 1024) * 6.6 / 1024 - 3.3;
        char tap[40];
        std::snprintf(tap, sizeof tap, "%s%.17g", i ? "," : "", std::exp(-x * x / 2) * 0.15915494309189535);
        taps += tap;
    }
    return {"-virtual-pixel", "edge", "-define", "convolve:scale=!", "-morphology", "Correlate",
            "1x" + std::to_string(n) + ":" + taps, "-morphology", "Correlate", std::to_string(n) + "x1:" + taps};
}

TEST_F(EffectOracles, GaussianBlurIsTheCorrelationWithItsStatedTaps)
{
    const int radii[] = {1, 2, 4, 7};
    std::vector<std::vector<std::string>> chains;
    for (int r : radii)
        chains.push_back(OracleGaussOperators(r));
    for (const OraclePhoto& photo : photos) {
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(radii); ++i) {
            FxGaussBlur fx;
            fx.SetValues({radii[i]});
            OracleExpectWithin(OracleApplied(fx, photo.map), theirs[i], 1,
                               std::string(photo.name) + " gaussian " + std::to_string(radii[i]));
        }
    }
}

// Unsharp mask without a threshold: twice the picture less its Gaussian blur (the taps above),
// limited to 0..255. The effect's blur is truncated before the difference: two levels at most.
TEST_F(EffectOracles, UnsharpMaskIsTwiceThePictureLessItsBlur)
{
    const int radii[] = {1, 3, 6};
    std::vector<std::vector<std::string>> chains;
    for (int r : radii) {
        std::vector<std::string> chain{"(", "+clone"};
        const std::vector<std::string> blur = OracleGaussOperators(r);
        chain.insert(chain.end(), blur.begin(), blur.end());
        chain.insert(chain.end(), {")", "-compose", "Mathematics", "-define", "compose:args=0,-1,2,0", "-composite"});
        chains.push_back(chain);
    }
    for (const OraclePhoto& photo : photos) {
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(radii); ++i) {
            FxUnsharpMask fx;
            fx.SetValues({radii[i], 0});
            OracleExpectWithin(OracleApplied(fx, photo.map), theirs[i], 2,
                               std::string(photo.name) + " unsharp " + std::to_string(radii[i]));
        }
    }
}

// The user filter: the 5 x 5 kernel applied as written (a correlation), edge pixels repeated, the
// sum divided by the divisor and the bias added. The effect truncates the quotient toward zero, the
// tool rounds once: one level at most.
TEST_F(EffectOracles, UserFilterIsTheCorrelationWithItsKernel)
{
    const ConvolutionParams cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -1, 8, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0}, 4, 0},
        {{1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 4, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1}, 44, 0},
        {{0, 0, 0, 0, 0, 0, -2, -1, 0, 0, 0, -1, 1, 1, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 3}, 1, 128},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -2, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, -20},
    };
    std::vector<std::vector<std::string>> chains;
    for (const ConvolutionParams& c : cases) {
        std::string kernel = "5x5:";
        for (int i = 0; i < 25; ++i)
            kernel += (i ? "," : "") + std::to_string(c.kernel[static_cast<std::size_t>(i)]);
        chains.push_back({"-virtual-pixel", "edge", "-define", "convolve:scale=" + std::to_string(1.0 / c.divisor), "-bias",
                          OraclePercent(c.bias / 255.0), "-morphology", "Correlate", kernel});
    }
    for (const OraclePhoto& photo : photos) {
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            FxConvolution fx;
            fx.SetValues(cases[i]);
            OracleExpectWithin(OracleApplied(fx, photo.map), theirs[i], 1,
                               std::string(photo.name) + " user filter " + std::to_string(i));
        }
    }
}

// Motion blur at 0, 90 and 180 degrees: the mean of its samples, a correlation with a line of
// ones. At 90 degrees the sine times 65536 falls just below 65536 (and at 180 the cosine just above
// -65536: the angle is a 32-bit float), so the steps on one side of the pixel land a sample short:
// the centre counts twice and the line ends a sample early; the tool's kernels state that. The effect averages only the samples inside the picture where the tool repeats the
// edge pixels, and it truncates where the tool rounds: one level, except within the line's reach of
// an edge.
TEST_F(EffectOracles, MotionBlurIsTheMeanAlongItsLine)
{
    struct Case {
        int direction, distance;
        std::string kernel; // the tool's, with its origin
        int before, after;  // the line's reach before and after the pixel
    };
    const Case cases[] = {
        {0, 4, "4x1+2+0:1,1,1,1", 2, 1},
        {0, 9, "9x1+4+0:1,1,1,1,1,1,1,1,1", 4, 4},
        {90, 4, "1x3+0+2:1,1,2", 2, 0},
        {90, 5, "1x4+0+2:1,1,2,1", 2, 1},
        {180, 4, "3x1+1+0:1,2,1", 1, 1},
    };
    std::vector<std::vector<std::string>> chains;
    for (const Case& c : cases)
        chains.push_back({"-virtual-pixel", "edge", "-define", "convolve:scale=!", "-morphology", "Correlate", c.kernel});
    for (const OraclePhoto& photo : photos) {
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        const int w = photo.map.GetWidth(), h = photo.map.GetHeight();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            FxMotionBlur fx;
            fx.SetValues({c.direction, c.distance});
            const bool across = c.direction == 90;
            OracleExpectEvery(OracleApplied(fx, photo.map), theirs[i],
                              std::string(photo.name) + " motion " + std::to_string(c.direction) + "/" +
                                  std::to_string(c.distance),
                              [&](int x, int y, int, int ours, int tool) {
                                  if (std::abs(ours - tool) <= 1)
                                      return true;
                                  const int at = across ? y : x, size = across ? h : w;
                                  return at < c.before || at >= size - c.after;
                              });
        }
    }
}

// Resampling (the picture operation behind scaling) and the quarter turns. Shrinking averages
// areas, each source pixel counting by the part of it under the output pixel, as the tool's -scale
// does; enlarging takes the source position p x (old / new) of output p (no half-pixel offset),
// nearest or between two neighbours, the last sample repeated past the end: the tool's -sample with
// its offset at 0, and its bilinear interpolation through the matching affine map. The operation
// rounds once like the tool; their float and 16-bit steps may part by one level. Quarter turns
// are exact (the map's turn is counter-clockwise, the tool's angles clockwise).
TEST_F(EffectOracles, ResamplingAndQuarterTurnsMatchScaleSampleAndRotate)
{
    for (const OraclePhoto& photo : photos) {
        const int w = photo.map.GetWidth(), h = photo.map.GetHeight();
        struct Case {
            GSize size;
            int filter;
            int tolerance;
        };
        const Case cases[] = {
            {GSize(w / 2, h / 2), 1, 1},
            {GSize(w * 5 / 12, h * 2 / 5), 1, 1},
            {GSize(w * 5 / 2, h * 7 / 3), 0, 0},
            {GSize(w * 5 / 2, h * 7 / 3), 1, 1},
        };
        std::vector<std::vector<std::string>> chains;
        for (const Case& c : cases) {
            const std::string size = std::to_string(c.size.cx) + "x" + std::to_string(c.size.cy) + "!";
            if (c.size.cx < w) {
                chains.push_back({"-scale", size});
            } else if (c.filter == 0) {
                chains.push_back({"-define", "sample:offset=0", "-sample", size});
            } else {
                // Output centre p + 0.5 comes from source position c p + 0.5 (the tool counts
                // pixel centres at +0.5): dst = src / c + 0.5 - 0.5 / c.
                const double cx = static_cast<double>(w) / c.size.cx, cy = static_cast<double>(h) / c.size.cy;
                char affine[160];
                std::snprintf(affine, sizeof affine, "%.17g,0,0,%.17g,%.17g,%.17g", 1 / cx, 1 / cy, 0.5 - 0.5 / cx,
                              0.5 - 0.5 / cy);
                chains.push_back({"-virtual-pixel", "edge", "-filter", "point", "-interpolate", "bilinear", "-define",
                                  "distort:viewport=" + std::to_string(c.size.cx) + "x" + std::to_string(c.size.cy) +
                                      "+0+0",
                                  "-distort", "AffineProjection", affine});
            }
        }
        chains.push_back({"-rotate", "-90"});
        chains.push_back({"-rotate", "180"});
        const std::vector<PixMapARGB32> theirs = OracleMagickAll(photo.map, chains);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            PixMapARGB32 ours(photo.map);
            ASSERT_TRUE(ours.Resample(c.size, c.filter, nullptr));
            // Where p x old / new is a whole number the tool's sampling takes the pixel before it;
            // the operation takes the pixel at it, as stated. Only those rows and columns differ.
            const auto whole = [&](int x, int y) {
                return c.filter == 0 && c.size.cx > w &&
                       ((x * w) % c.size.cx == 0 || (y * h) % c.size.cy == 0);
            };
            OracleExpectEvery(ours, theirs[i],
                              std::string(photo.name) + " to " + std::to_string(c.size.cx) + "x" +
                                  std::to_string(c.size.cy) + " filter " + std::to_string(c.filter),
                              [&](int x, int y, int, int a, int b) {
                                  return std::abs(a - b) <= c.tolerance || whole(x, y);
                              });
        }
        PixMapARGB32 turned(photo.map);
        ASSERT_TRUE(turned.Rotate90());
        OracleExpectWithin(turned, theirs[std::size(cases)], 0, std::string(photo.name) + " quarter turn");
        PixMapARGB32 half(photo.map);
        ASSERT_TRUE(half.Rotate180());
        OracleExpectWithin(half, theirs[std::size(cases) + 1], 0, std::string(photo.name) + " half turn");
    }
}


// Free rotation: the map's corners, turned about its centre and cut to whole pixels, span the new
// map, and every new pixel takes the bilinear mix of the source point the affine map through those
// corners gives. The tool's affine distortion through the same three corners (pixel centres at
// +0.5 on both sides) with bilinear interpolation and no resampling filter is the same operation:
// the effect truncates its mix where the tool rounds, one level. Within two pixels of the source's
// edges the effect softens the border into the fill on purpose, so only the inside is compared.
TEST_F(EffectOracles, FreeRotationIsTheAffineMapThroughItsPlacedCorners)
{
    const double degrees[] = {13, -37, 100};
    for (const OraclePhoto& photo : photos) {
        const int w = photo.map.GetWidth(), h = photo.map.GetHeight();
        for (double deg : degrees) {
            const double a = deg * std::numbers::pi / 180;
            const double ca = std::cos(a), sa = std::sin(a);
            const double offsets[4][2] = {{-w / 2.0, -h / 2.0}, {w / 2.0, -h / 2.0}, {w / 2.0, h / 2.0},
                                          {-w / 2.0, h / 2.0}};
            double px[4], py[4];
            for (int i = 0; i < 4; ++i) {
                px[i] = std::trunc(ca * offsets[i][0] - sa * offsets[i][1]);
                py[i] = std::trunc(sa * offsets[i][0] + ca * offsets[i][1]);
            }
            const double minX = *std::min_element(px, px + 4), minY = *std::min_element(py, py + 4);
            const int nw = static_cast<int>(*std::max_element(px, px + 4) - minX);
            const int nh = static_cast<int>(*std::max_element(py, py + 4) - minY);
            for (int i = 0; i < 4; ++i) {
                px[i] -= minX;
                py[i] -= minY;
            }
            PixMapARGB32 ours(photo.map);
            ASSERT_TRUE(ours.Rotate(false, a, 0, 0, GColor(0, 0, 0, 255), nullptr));
            const std::string what = std::string(photo.name) + " turned " + std::to_string(static_cast<int>(deg));
            ASSERT_EQ(ours.GetWidth(), nw) << what;
            ASSERT_EQ(ours.GetHeight(), nh) << what;
            char points[400];
            std::snprintf(points, sizeof points, "0.5,0.5 %.17g,%.17g %.17g,0.5 %.17g,%.17g 0.5,%.17g %.17g,%.17g",
                          px[0] + 0.5, py[0] + 0.5, w + 0.5, px[1] + 0.5, py[1] + 0.5, h + 0.5, px[3] + 0.5,
                          py[3] + 0.5);
            const std::vector<PixMapARGB32> theirs = OracleMagickAll(
                photo.map, {{"-virtual-pixel", "black", "-filter", "point", "-interpolate", "bilinear", "-define",
                             "distort:viewport=" + std::to_string(nw) + "x" + std::to_string(nh) + "+0+0", "-distort",
                             "Affine", points}});
            // The source point of a new pixel, by the affine map through the placed corners.
            const double e1x = px[1] - px[0], e1y = py[1] - py[0], e2x = px[3] - px[0], e2y = py[3] - py[0];
            const double den = e2x * e1y - e2y * e1x;
            const auto inside = [&](int x, int y) {
                const double dx = x - px[0], dy = y - py[0];
                const double j = w * ((e2x * dy - e2y * dx) / den), k = h * ((dx * e1y - dy * e1x) / den);
                return j >= 2 && j <= w - 3 && k >= 2 && k <= h - 3;
            };
            OracleExpectEvery(ours, theirs[0], what, [&](int x, int y, int, int va, int vb) {
                return !inside(x, y) || std::abs(va - vb) <= 1;
            });
        }
    }
}

} // namespace
