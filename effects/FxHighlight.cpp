#include "effects/FxHighlight.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <vector>

#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "document/BevelProfiles.h"

// Evaluation order the shading depends on (all as stated; integer divisions truncate):
//   - the distance of buffer element (t, o) is the least (n - v)^2 + V(n)^2 over the columns n of
//     v - BevelW .. v + BevelW, with V(n) the vertical distance of column n in row u; only values
//     up to BevelW^2 matter, so columns whose V exceeds BevelW are passed over. V is taken from
//     the runs of selected rows above and below u, which give the same numbers as scanning each
//     column up and down;
//   - the 5 x 5 smoothing sums the elements inside the buffer and always divides by 25;
//   - the shading works in doubles in the order written below.
// Rows go to the pixel threads in bands that read only the mask, the previous buffer and the
// source, so every thread count gives the same bytes.

namespace {

constexpr RecordEntrySpec kNoRecordFxHighlight{};
constexpr long long kProgressPixels = 160000;
constexpr long long kThreadGrain = 1 << 15;

// No batch record. Depth, light, smoothing and gloss outside their panel ranges divide by zero,
// raise 0 to a negative power or overflow; BevelW and BevelNr are bounded in Normalize.
const ParamTable<HighlightParams> kTableFxHighlight{
    .params =
        {
            {"Direction", &HighlightParams::direction, 0, 0, 35999, kNoRecordFxHighlight, false, std::nullopt},
            {"BevelW", &HighlightParams::bevelW, 10, 1, 32, kNoRecordFxHighlight, false, std::nullopt},
            {"Depth", &HighlightParams::depth, 75, 1, 100, kNoRecordFxHighlight, true, std::nullopt},
            {"EnvLight", &HighlightParams::envLight, 50, 1, 100, kNoRecordFxHighlight, true, std::nullopt},
            {"Smooth", &HighlightParams::smooth, 100, 0, 100, kNoRecordFxHighlight, true, std::nullopt},
            {"Glanz", &HighlightParams::glanz, 100, 0, 300, kNoRecordFxHighlight, true, std::nullopt},
            {"Inclination", &HighlightParams::inclination, 0, 0, 90, kNoRecordFxHighlight, false, std::nullopt},
            {"Metal", &HighlightParams::metal, 0, 0, 255, kNoRecordFxHighlight, false, std::nullopt},
            {"Color", &HighlightParams::color, 0xFFFFFF, 0, 0xFFFFFF, kNoRecordFxHighlight, false, std::nullopt},
            {"BevelNr", &HighlightParams::bevelNr, 0, 0, 6, kNoRecordFxHighlight, false, std::nullopt},
            {"Edge", &HighlightParams::edge, 1, 0, 1, kNoRecordFxHighlight, false, std::nullopt},
            {"Userdefined", &HighlightParams::userDefined, 1, 0, 1, kNoRecordFxHighlight, false, std::nullopt},
        },
    .presets = {},
};

// Row bands of the three passes, and the progress each reports from the calling thread in row
// order: rows [0, count) in bands; step(row) is called for every row before its band is taken up
// and for the rest at the end.
template <class Body, class Step>
void Rows(int threads, int count, int bandRows, Step&& step, Body&& body)
{
    int reported = 0;
    const int bands = (count + bandRows - 1) / bandRows;
    ParallelChunks(threads, bands, 1, [&](int worker, int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int r0 = b * bandRows, r1 = std::min(count, r0 + bandRows);
            if (worker == 0)
                for (; reported < r1; ++reported)
                    step(reported);
            body(worker, r0, r1);
        }
    });
    for (; reported < count; ++reported)
        step(reported);
}

// The distance pass of one band of buffer rows.
class DistancePass {
public:
    DistancePass(const HighlightParams& p, int W, int H, const std::uint8_t* mask, const GRect& r)
        : B(p.bevelW), W(W), H(H), mask(mask), x0(r.left), y0(r.top), w(r.right - r.left),
          edgeValue(p.edge ? 0 : 255), edge(p.edge), nLo(x0 - 2 - B), nCount(w + 6 + 2 * B)
    {
    }

    // Buffer rows [o0, o1) (0 = picture row y0 - 2) into out, bw = w + 6 bytes a row.
    void Run(int o0, int o1, std::uint8_t* out) const;

private:
    bool Selected(int n, int row) const { return !mask || mask[static_cast<std::size_t>(row) * W + n] >= 128; }
    int Up(int u, int run) const
    {
        if (u >= H + 1)
            return edge ? u - H - 1 : 255;
        if (run >= B)
            return 255;
        if (u - 1 - run < 0)
            return edge ? std::abs(u + 1) : 255;
        return run + 1;
    }
    int Down(int u, int run) const
    {
        if (u <= -2)
            return edge ? -u : 255;
        if (run >= B)
            return 255;
        if (u + 1 + run >= H)
            return edge ? std::abs(u - H - 1) : 255;
        return run + 1;
    }
    // Runs of selected rows directly above (u - 1 upwards) and below, within the picture, capped
    // at B + 1.
    int StepUp(int run, int n, int u) const
    {
        const int j = u - 1;
        return j >= 0 && j < H && Selected(n, j) ? std::min(run + 1, B + 1) : 0;
    }
    int StepDown(int run, int n, int u) const
    {
        const int i = u + 1;
        return i >= 0 && i < H && Selected(n, i) ? std::min(run + 1, B + 1) : 0;
    }

    const int B, W, H;
    const std::uint8_t* mask;
    const int x0, y0, w;
    const int edgeValue;
    const bool edge;
    const int nLo, nCount;
};

void DistancePass::Run(int o0, int o1, std::uint8_t* out) const
{
    const int first = std::max(nLo, 0) - nLo, last = std::min(nLo + nCount, W) - nLo; // columns inside
    const int rowsHere = o1 - o0;
    const int uA = y0 - 2 + o0, uB = y0 - 2 + o1 - 1;
    std::vector<std::uint8_t> up(static_cast<std::size_t>(nCount), 0);
    std::vector<std::uint8_t> down(static_cast<std::size_t>(nCount) * rowsHere, 0);
    std::vector<std::uint8_t> cur(static_cast<std::size_t>(nCount), 0);
    std::vector<int> V(static_cast<std::size_t>(nCount));
    std::vector<int> near(static_cast<std::size_t>(nCount));
    // Runs below, from B + 1 rows under the band upwards: the cap makes the unknown start exact.
    std::fill(cur.begin(), cur.end(), static_cast<std::uint8_t>(B + 1));
    for (int u = uB + B; u >= uA; --u) {
        for (int k = first; k < last; ++k)
            cur[k] = static_cast<std::uint8_t>(StepDown(cur[k], nLo + k, u));
        if (u <= uB)
            std::copy(cur.begin(), cur.end(), down.begin() + static_cast<std::ptrdiff_t>(u - uA) * nCount);
    }
    // Runs above, from B + 1 rows over the band downwards.
    std::fill(up.begin(), up.end(), static_cast<std::uint8_t>(B + 1));
    for (int u = uA - B; u < uA; ++u)
        for (int k = first; k < last; ++k)
            up[k] = static_cast<std::uint8_t>(StepUp(up[k], nLo + k, u));

    const int bw = w + 6;
    const int limit = B * B;
    for (int u = uA; u <= uB; ++u) {
        const std::uint8_t* downRow = down.data() + static_cast<std::ptrdiff_t>(u - uA) * nCount;
        const int uc = std::clamp(u, 0, H - 1);
        for (int k = 0; k < nCount; ++k) {
            if (k < first || k >= last) {
                V[k] = edgeValue;
                continue;
            }
            up[k] = static_cast<std::uint8_t>(StepUp(up[k], nLo + k, u));
            V[k] = Selected(nLo + k, uc) ? std::min(Up(u, up[k]), Down(u, downRow[k])) : 0;
        }
        // Distance to the nearest column whose V can matter (V <= B), both ways.
        int seen = -(1 << 20);
        for (int k = 0; k < nCount; ++k) {
            if (V[k] <= B)
                seen = k;
            near[k] = k - seen;
        }
        seen = 1 << 20;
        for (int k = nCount - 1; k >= 0; --k) {
            if (V[k] <= B)
                seen = k;
            near[k] = std::min(near[k], seen - k);
        }
        std::uint8_t* row = out + static_cast<std::ptrdiff_t>(u - uA) * bw;
        for (int t = 0; t < bw; ++t) {
            const int v = t + B; // index of the column of buffer element t
            if (near[v] > B) {
                row[t] = 255;
                continue;
            }
            int best = limit + 1;
            for (int d = near[v]; d <= B && d * d < best; ++d) {
                const int m = std::min(V[v - d], V[v + d]);
                best = std::min(best, d * d + m * m);
            }
            row[t] = best > limit ? 255 : static_cast<std::uint8_t>(static_cast<int>(std::sqrt(double(best)) * 255) / B);
        }
    }
}

// Buffer rows of one band of the distance pass: each band first follows the runs of selected rows
// from BevelW + 1 rows outside it.
int DistanceBand(const HighlightParams& p)
{
    return std::max(64, 2 * p.bevelW);
}

} // namespace

FxHighlight::FxHighlight(const GFileName& programFolder, const GFileName& userFolder)
    : ParamEffect(EffectIdHighlight, kTableFxHighlight), programFolder(programFolder.WithSeparator()),
      presetFile((userFolder.IsEmpty() ? programFolder : userFolder).WithSeparator() + "fx\\bevel1.dat"),
      deliveredPresetFile(programFolder.WithSeparator() + "fx\\bevel1.dat")
{
    InitParams();
}

const ParamTable<HighlightParams>& FxHighlight::Params()
{
    return kTableFxHighlight;
}

void FxHighlight::Normalize(HighlightParams& p, ParamSource) const
{
    p.bevelW = std::clamp(p.bevelW, 1, 63);
    p.bevelNr = std::clamp(p.bevelNr, 0, kBevelProfileCount - 1);
}

void FxHighlight::SetDefaults()
{
    ParamEffect::SetDefaults();
    SetPresetName(GString(""));
}

GString FxHighlight::GetPresetName() const
{
    std::lock_guard<std::mutex> hold(nameLock);
    return presetName;
}

void FxHighlight::SetPresetName(const GString& name)
{
    std::lock_guard<std::mutex> hold(nameLock);
    presetName = name.Left(63);
}

void FxHighlight::FromPreset(const BevelPreset& block)
{
    HighlightParams p;
    p.direction = block.direction;
    p.bevelW = block.bevelW;
    p.depth = block.depth;
    p.envLight = block.envLight;
    p.smooth = block.smooth;
    p.glanz = block.glanz;
    p.inclination = block.inclination;
    p.metal = block.metal;
    p.color = block.color;
    p.bevelNr = block.bevelNr;
    p.edge = block.edge != 0;
    p.userDefined = block.userDefined != 0;
    SetValues(p);
    SetPresetName(block.name);
}

void FxHighlight::ToPreset(BevelPreset& block) const
{
    const HighlightParams p = Values();
    block.direction = p.direction;
    block.bevelW = p.bevelW;
    block.depth = p.depth;
    block.envLight = p.envLight;
    block.smooth = p.smooth;
    block.glanz = p.glanz;
    block.inclination = p.inclination;
    block.metal = p.metal;
    block.color = p.color;
    block.bevelNr = p.bevelNr;
    block.edge = p.edge ? 1 : 0;
    block.userDefined = p.userDefined ? 1 : 0;
    block.name = GetPresetName();
}

void FxHighlight::BuildHeightTable(int profile, std::uint8_t table[256])
{
    const unsigned char* HighlightParams = kBevelProfiles[std::clamp(profile, 0, kBevelProfileCount - 1)];
    for (int i = 0; i < 256; ++i) {
        const double f = i * 0.125;
        const int p0 = static_cast<int>(f), p1 = std::min(static_cast<int>(f + 1), 31);
        const double q = f - p0;
        table[i] = static_cast<std::uint8_t>(static_cast<int>(HighlightParams[p0] * (1 - q) + q * HighlightParams[p1]));
    }
}

void FxHighlight::BuildGlossTable(std::int32_t glanz, std::int32_t metal, int table[256])
{
    const double g = (glanz + 10) * 0.01;
    const double m = metal / 128.0 + 1;
    for (int j = 0; j < 256; ++j)
        table[j] = static_cast<int>(std::pow((std::sin(j * std::numbers::pi / 255 * m - std::numbers::pi / 2) + 1) * 0.5, 1 / g) * 255);
}

void FxHighlight::Distances(const HighlightParams& p, const std::uint8_t* mask, int W, int H, const GRect& r,
                            std::uint8_t* out, int threads)
{
    const DistancePass distance(p, W, H, mask, r);
    const int bw = r.right - r.left + 6, bh = r.bottom - r.top + 6;
    Rows(
        threads, bh, DistanceBand(p), [](int) {},
        [&](int, int o0, int o1) { distance.Run(o0, o1, out + static_cast<std::size_t>(o0) * bw); });
}

bool FxHighlight::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* maskMap)
{
    if (!(dst.GetSize() == src.GetSize()) || (maskMap && !(maskMap->GetSize() == dst.GetSize())))
        return false;
    const HighlightParams p = Values();
    const int W = dst.GetWidth(), H = dst.GetHeight();
    const GRect r(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, W), std::min(rect.bottom, H));
    if (r.left >= r.right || r.top >= r.bottom)
        return true;
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int bw = w + 6, bh = h + 6;
    const std::size_t cells = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);
    std::unique_ptr<std::uint8_t[]> first(new (std::nothrow) std::uint8_t[cells]);
    std::unique_ptr<std::uint8_t[]> second(new (std::nothrow) std::uint8_t[cells]);
    if (!first || !second)
        return false;

    std::uint8_t T[256];
    BuildHeightTable(p.bevelNr, T);
    int G[256];
    BuildGlossTable(p.glanz, p.metal, G);
    const double dir = p.direction * 0.01;
    const double D = (141 - p.depth) * 0.005;
    const int e = 101 - p.envLight;
    const int S = p.smooth * 255 / 100;
    const double inc = p.inclination * 255.0 / 90; // any incidence from a preset, without overflow
    const double lx = std::sin(dir * std::numbers::pi / 180) * D * (255 - inc);
    const double ly = -std::cos(dir * std::numbers::pi / 180) * D * (255 - inc);
    const int lightDiv = (e + 50) * 128 / 100;

    const bool report = static_cast<long long>(w) * h > kProgressPixels;
    if (report)
        ProgressBegin(4 * h);
    // Row o of `of` rows reports `value` when its percentage is a multiple of 5.
    const auto stepEvery5 = [&](int o, int of, int value) {
        if (report && o * 100LL / of % 5 == 0)
            ProgressStep(value);
    };
    const int threads = PixelThreadsFor(static_cast<long long>(bw) * bh, kThreadGrain);
    const std::uint8_t* mask = maskMap ? maskMap->GetBits() : nullptr;

    // Distance pass over buffer rows; progress for the rows of the rectangle.
    const DistancePass distance(p, W, H, mask, r);
    Rows(
        threads, bh, DistanceBand(p),
        [&](int row) {
            const int o = row - 2;
            if (o >= 0 && o < h)
                stepEvery5(o, h, 2 * o);
        },
        [&](int, int o0, int o1) { distance.Run(o0, o1, first.get() + static_cast<std::size_t>(o0) * bw); });

    // Smoothing into the second buffer.
    Rows(
        threads, bh, 64, [&](int o) { stepEvery5(o, bh, 2 * bh + o); },
        [&](int, int o0, int o1) {
            std::vector<int> column(static_cast<std::size_t>(bw));
            for (int o = o0; o < o1; ++o) {
                std::fill(column.begin(), column.end(), 0);
                for (int k = std::max(0, o - 2); k <= std::min(bh - 1, o + 2); ++k) {
                    const std::uint8_t* src1 = first.get() + static_cast<std::size_t>(k) * bw;
                    for (int t = 0; t < bw; ++t)
                        column[t] += src1[t];
                }
                const std::uint8_t* e0 = first.get() + static_cast<std::size_t>(o) * bw;
                std::uint8_t* out = second.get() + static_cast<std::size_t>(o) * bw;
                int sum = 0;
                for (int t = 0; t < std::min(2, bw); ++t)
                    sum += column[t];
                for (int t = 0; t < bw; ++t) {
                    if (t + 2 < bw)
                        sum += column[t + 2];
                    if (t - 3 >= 0)
                        sum -= column[t - 3];
                    const int s = sum / 25;
                    out[t] = static_cast<std::uint8_t>((s * S + (255 - S) * e0[t]) / 255);
                }
            }
        });
    first.reset();

    // Shading of the rectangle.
    const std::uint32_t* sp = src.GetBits();
    std::uint32_t* dp = dst.GetBits();
    const auto colour = static_cast<std::uint32_t>(p.color);
    Rows(
        threads, h, 64, [&](int o) { stepEvery5(o, h, 3 * h + o); },
        [&](int, int o0, int o1) {
            for (int o = o0; o < o1; ++o) {
                const std::uint8_t* b0 = second.get() + static_cast<std::size_t>(o + 2) * bw + 2;
                const std::uint8_t* b1 = b0 + bw;
                const std::size_t at = static_cast<std::size_t>(r.top + o) * W + r.left;
                for (int t = 0; t < w; ++t) {
                    const int mb = mask ? mask[at + t] : 255;
                    const std::uint32_t s = sp[at + t];
                    if (mb == 0) {
                        dp[at + t] = (dp[at + t] & 0xFF000000u) | (s & 0x00FFFFFFu);
                        continue;
                    }
                    const int tb = T[b0[t]];
                    const int gx = T[b0[t + 1]] - tb, gy = T[b1[t]] - tb;
                    const double L = gx / D + lx, M = gy / D + ly;
                    const double lift = 255 - std::sqrt(L * L + M * M) * 0.525 / D;
                    const int level = lift > 0 ? static_cast<int>(lift) : 0;
                    int R = level * 255 / lightDiv;
                    if (R > 255)
                        R = G[std::min(R, 511) - 256] + 255;
                    std::uint32_t out = dp[at + t] & 0xFF000000u;
                    for (int k = 0; k < 3; ++k) {
                        const int c = static_cast<int>(colour >> (8 * k) & 255);
                        const int v = std::clamp(c * R / 255 + static_cast<int>(s >> (8 * k) & 255) - 255, 0, 255);
                        out |= static_cast<std::uint32_t>(v) << (8 * k);
                    }
                    dp[at + t] = out;
                }
            }
        });
    return true;
}
