#include "effects/FxBlur.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "effects/FilterFrame.h"
#include "effects/WindowSums.h"

namespace {

// Negative radii would leave an empty box and divide by zero.
const ParamTable<BlurParams> kTableFxBlur{
    .params =
        {
            {.key = "X", .field = &BlurParams::x, .defaultValue = 2, .panelMin = 0, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 49582, 0, 63, 2}, .clamped = true, .neutral = 0.0},
            {.key = "Y", .field = &BlurParams::y, .defaultValue = 2, .panelMin = 0, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 50144, 0, 63, 2}, .clamped = true, .neutral = 0.0},
        },
    .presets = {{0, {3, 3}}},
};

struct BoxJob {
    filterframe::Maps maps;
    int rx, ry;
    int n;       // rectangle width
    int base;    // the map column of column sum 0: left - rx - 1
    int c0, c1;  // the columns the box reaches, clamped to the map
    PixelPath path;
};

// The sums are exact integers, so the column sums run down the rows and the box sums along each
// row in whatever grouping is fastest, and give the running sums' values.
class BoxWorker {
public:
    bool Allocate(const BoxJob& j)
    {
        const std::size_t n = static_cast<std::size_t>(j.n);
        columns = static_cast<std::size_t>(j.n + 2 * j.rx + 1);
        cols.reset(new (std::nothrow) std::int32_t[4 * columns]);
        sums.reset(new (std::nothrow) std::int32_t[4 * n]);
        counts.reset(new (std::nothrow) float[n]);
        out.reset(new (std::nothrow) std::uint32_t[n]);
        widths.reset(new (std::nothrow) int[n]);
        if (!cols || !sums || !counts || !out || !widths)
            return false;
        const GRect& r = j.maps.r;
        for (int x = r.left; x < r.right; ++x)
            widths[static_cast<std::size_t>(x - r.left)] =
                std::min(j.maps.width - 1, x + j.rx) - std::max(0, x - j.rx) + 1;
        return true;
    }

    void Band(const BoxJob& j, int y0, int y1)
    {
        const filterframe::Maps& m = j.maps;
        const GRect& r = m.r;
        std::fill(cols.get(), cols.get() + 4 * columns, 0);
        // Only the columns inside the map take sums; the others stay 0.
        std::int32_t* inside = cols.get() + 4 * (j.c0 - j.base);
        const int count = j.c1 - j.c0 + 1;
        for (int ry = std::max(0, y0 - j.ry); ry <= std::min(m.height - 1, y0 + j.ry); ++ry)
            windowsums::UpdateColumns(j.path, inside, m.SrcRow(ry) + j.c0, nullptr, count);
        for (int y = y0; y < y1; ++y) {
            if (y > y0) {
                const int add = y + j.ry, drop = y - j.ry - 1;
                windowsums::UpdateColumns(j.path, inside, add < m.height ? m.SrcRow(add) + j.c0 : nullptr,
                                          drop >= 0 ? m.SrcRow(drop) + j.c0 : nullptr, count);
            }
            windowsums::SlideRow(j.path, cols.get(), 2 * j.rx + 1, sums.get(), j.n);
            const float rows = static_cast<float>(std::min(m.height - 1, y + j.ry) - std::max(0, y - j.ry) + 1);
            for (int i = 0; i < j.n; ++i)
                counts[static_cast<std::size_t>(i)] = rows * static_cast<float>(widths[static_cast<std::size_t>(i)]);
            windowsums::DivideSums(j.path, sums.get(), counts.get(), out.get(), j.n);
            const std::size_t at = m.At(r.left, y);
            filterframe::CombineRow(j.path, m.src + at, out.get(), m.dst + at, m.mask ? m.mask + at : nullptr, j.n);
        }
    }

private:
    std::size_t columns = 0;
    std::unique_ptr<std::int32_t[]> cols; // four lanes (B, G, R, A) per column
    std::unique_ptr<std::int32_t[]> sums;
    std::unique_ptr<float[]> counts;
    std::unique_ptr<std::uint32_t[]> out;
    std::unique_ptr<int[]> widths; // columns of each box inside the map
};

} // namespace

FxBlur::FxBlur() : ParamEffect(EffectIdBlur, kTableFxBlur)
{
    InitParams();
}

const ParamTable<BlurParams>& FxBlur::Params()
{
    return kTableFxBlur;
}

bool FxBlur::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    const BlurParams p = Values();
    BoxJob job;
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, job.maps, copy);
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const GRect r = job.maps.r;
    job.rx = p.x;
    job.ry = p.y;
    job.n = r.right - r.left;
    job.base = r.left - p.x - 1;
    job.c0 = std::max(0, r.left - p.x);
    job.c1 = std::min(job.maps.width - 1, r.right - 1 + p.x);
    job.path = ActivePixelPath();
    const long long pixels = static_cast<long long>(job.n) * (r.bottom - r.top);
    const int threads = ThreadsFor(r, pixels, 1 << 18);
    std::vector<BoxWorker> workers(static_cast<std::size_t>(threads));
    for (BoxWorker& w : workers)
        if (!w.Allocate(job))
            return false;
    // Larger boxes show progress on smaller rectangles.
    const ProgressPlan plan{160000 / ((p.y + 1) / 5 + 1), r.bottom - r.top - 1, r.top};
    // Each band first sums its box's rows: bands of a few boxes' height keep that small.
    const int band = std::min(RowsPerThread(r, threads), std::max(32, 4 * (2 * p.y + 1)));
    RunRows(*this, r, plan, threads, band,
            [&](int worker, int y0, int y1) { workers[static_cast<std::size_t>(worker)].Band(job, y0, y1); });
    return true;
}
