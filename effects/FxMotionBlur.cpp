/*
 * Blurs along a straight line by averaging up to 63 source pixels spaced one step apart in the
 * chosen direction. Apply turns direction and distance into whole-pixel offsets once, then shares
 * the rows among threads, each worker using its own Buffers. For a row it adds up shifted source
 * rows, counts the samples that fell inside the map, divides, and combines the result with the
 * source under the mask.
 */
#include "effects/FxMotionBlur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "effects/FilterFrame.h"
#include "effects/WindowSums.h"

namespace {

// More samples than the panel's 63 would make the work per pixel grow without bound.
const ParamTable<MotionBlurParams> kTableFxMotionBlur{
    .params =
        {
            {.key = "Degree", .field = &MotionBlurParams::direction, .defaultValue = 0, .panelMin = 0, .panelMax = 359,
             .record = {RecordEntrySpec::Int, 49958, 0, 359, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "Distance", .field = &MotionBlurParams::distance, .defaultValue = 4, .panelMin = 1, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 49466, 1, 63, 4}, .clamped = true, .neutral = 1.0},
        },
    .presets = {{0, {270, 27}}},
};

// Sizes the offset arrays in Apply, so it must not be smaller than the largest distance used
// there.
constexpr int kMaxSamples = 63;

// Working memory for one row, reused for each row a worker handles; sums holds four values per
// pixel.
struct Buffers {
    std::unique_ptr<std::int32_t[]> sums;
    std::unique_ptr<float[]> counts;
    std::unique_ptr<int[]> steps; // count changes from one column to the next
    std::unique_ptr<std::uint32_t[]> out;
    // A failed allocation leaves a null pointer, which makes the result false. steps has one
    // element more than the row because a sample reaching the right edge puts its decrement at
    // index n.
    bool Allocate(int n)
    {
        const std::size_t size = static_cast<std::size_t>(n);
        sums.reset(new (std::nothrow) std::int32_t[4 * size]);
        counts.reset(new (std::nothrow) float[size]);
        steps.reset(new (std::nothrow) int[size + 1]);
        out.reset(new (std::nothrow) std::uint32_t[size]);
        return sums && counts && steps && out;
    }
};

} // namespace

FxMotionBlur::FxMotionBlur() : ParamEffect(EffectIdMotionBlur, kTableFxMotionBlur)
{
    InitParams();
}

const ParamTable<MotionBlurParams>& FxMotionBlur::Params()
{
    return kTableFxMotionBlur;
}

// Offsets in 16.16 fixed point, shifted arithmetically (toward minus infinity).
void FxMotionBlur::SampleOffsets(std::int32_t direction, std::int32_t distance, int* dx, int* dy)
{
    const float theta = static_cast<float>(direction * std::numbers::pi * (1.0 / 180));
    const int a = static_cast<int>(std::cos(static_cast<double>(theta)) * 65536);
    const int b = static_cast<int>(std::sin(static_cast<double>(theta)) * 65536);
    // The samples straddle the pixel and include offset 0. Distance 4 at direction 0 gives k =
    // -2..1 and dx = -2, -1, 0, 1, so an even distance has one more sample on the negative side.
    const int first = -(distance / 2);
    for (int i = 0; i < distance; ++i) {
        const int k = first + i;
        dx[i] = (a * k) >> 16;
        dy[i] = (b * k) >> 16;
    }
}

bool FxMotionBlur::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    const MotionBlurParams p = Values();
    Maps m;
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, m, copy);
    // An empty area counts as success; any other outcome that is not Run is a failure.
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const GRect r = m.r;
    const int e = std::clamp(p.distance, 1, kMaxSamples);
    int dx[kMaxSamples], dy[kMaxSamples];
    SampleOffsets(p.direction, e, dx, dy);
    const int n = r.right - r.left;
    const int threads = ThreadsFor(r, static_cast<long long>(n) * (r.bottom - r.top) * e, 1 << 20);
    std::vector<Buffers> buffers(static_cast<std::size_t>(threads));
    // All buffers are obtained before the first row is computed, so running out of memory cannot
    // leave a partly blurred area.
    for (Buffers& b : buffers)
        if (!b.Allocate(n))
            return false;
    const PixelPath path = ActivePixelPath();
    RunRows(*this, r, RowPlan(r), threads, 4, [&](int worker, int y0, int y1) {
        Buffers& b = buffers[static_cast<std::size_t>(worker)];
        for (int y = y0; y < y1; ++y) {
            std::fill(b.sums.get(), b.sums.get() + 4 * static_cast<std::size_t>(n), 0);
            std::fill(b.steps.get(), b.steps.get() + n + 1, 0);
            // Each sample adds its shifted source row over the columns where it falls inside the
            // map; the counts go up by one over the same columns.
            for (int k = 0; k < e; ++k) {
                const int sy = y + dy[k];
                // Keeps x + dx within the source row. With a map and area 100 wide and dx = -2,
                // columns 2..99 read source columns 0..97.
                const int x0 = std::max(r.left, -dx[k]), x1 = std::min(r.right, m.width - dx[k]);
                if (sy < 0 || sy >= m.height || x0 >= x1)
                    continue;
                windowsums::UpdateColumns(path, b.sums.get() + 4 * (x0 - r.left), m.SrcRow(sy) + x0 + dx[k], nullptr,
                                          x1 - x0);
                // Only the ends of the range are marked: in that example steps[2] goes up and
                // steps[100] goes down, which spares a pass over the columns for each sample.
                ++b.steps[static_cast<std::size_t>(x0 - r.left)];
                --b.steps[static_cast<std::size_t>(x1 - r.left)];
            }
            // The running total of the steps is each column's sample count. Offset 0 is among the
            // samples, so a pixel inside the map has a count of at least 1.
            for (int x = 0, count = 0; x < n; ++x) {
                count += b.steps[static_cast<std::size_t>(x)];
                b.counts[static_cast<std::size_t>(x)] = static_cast<float>(count);
            }
            // Dividing by the real count instead of the distance keeps pixels near the map's
            // border from darkening.
            windowsums::DivideSums(path, b.sums.get(), b.counts.get(), b.out.get(), n);
            const std::size_t at = m.At(r.left, y);
            CombineRow(path, m.src + at, b.out.get(), m.dst + at, m.mask ? m.mask + at : nullptr, n);
        }
    });
    return true;
}
