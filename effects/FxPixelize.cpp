/*
 * Turns the picture into a mosaic in which each cell takes the colour of its top-left source
 * pixel, not an average. Cells are counted from the picture's origin, so their grid does not shift
 * with the rectangle. Each worker builds one row of cell colours and reuses it for the following
 * lines of the same cell row, and CombineRow writes it out with the mask.
 */
#include "effects/FxPixelize.h"

#include <memory>
#include <new>
#include <vector>

#include "effects/FilterFrame.h"

namespace {

// Cells below one pixel would divide by zero.
const ParamTable<PixelizeParams> kTableFxPixelize{
    .params =
        {
            {.key = "X", .field = &PixelizeParams::x, .defaultValue = 5, .panelMin = 1, .panelMax = 200,
             .record = {RecordEntrySpec::Int, 50030, 1, 200, 5}, .clamped = true, .neutral = 1.0},
            {.key = "Y", .field = &PixelizeParams::y, .defaultValue = 5, .panelMin = 1, .panelMax = 200,
             .record = {RecordEntrySpec::Int, 50209, 1, 200, 5}, .clamped = true, .neutral = 1.0},
        },
    .presets = {{0, {10, 10}}},
};

} // namespace

FxPixelize::FxPixelize() : ParamEffect(EffectIdPixelize, kTableFxPixelize)
{
    InitParams();
}

const ParamTable<PixelizeParams>& FxPixelize::Params()
{
    return kTableFxPixelize;
}

bool FxPixelize::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    const PixelizeParams p = Values();
    filterframe::Maps maps;
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, maps, copy);
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const GRect r = maps.r;
    const int n = r.right - r.left;
    const long long pixels = static_cast<long long>(n) * (r.bottom - r.top);
    const int threads = ThreadsFor(r, pixels, 1 << 18);
    // Per thread, the colours of the cell row it last filled.
    std::vector<std::unique_ptr<std::uint32_t[]>> rows(static_cast<std::size_t>(threads));
    // Allocated before any row is drawn, so running out of memory returns false without a
    // half-finished mosaic.
    for (auto& row : rows) {
        row.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)]);
        if (!row)
            return false;
    }
    const PixelPath path = ActivePixelPath();
    RunRows(*this, r, RowPlan(r), threads, std::max(1, (1 << 16) / n), [&](int worker, int y0, int y1) {
        std::uint32_t* colours = rows[static_cast<std::size_t>(worker)].get();
        // No cell row starts at -1, so each band fills its buffer on its first line, even when it
        // begins inside a cell.
        int filled = -1;
        for (int y = y0; y < y1; ++y) {
            const int cellTop = y - y % p.y;
            if (cellTop != filled) {
                const std::uint32_t* s = maps.SrcRow(cellTop);
                for (int x = r.left; x < r.right;) {
                    // The cell may begin left of the rectangle: with X = 10 and r.left = 13,
                    // cellLeft is 10 and end is 20, so seven entries take the colour of column 10.
                    const int cellLeft = x - x % p.x;
                    const int end = std::min(r.right, cellLeft + p.x);
                    std::fill(colours + (x - r.left), colours + (end - r.left), s[cellLeft]);
                    x = end;
                }
                filled = cellTop;
            }
            const std::size_t at = maps.At(r.left, y);
            CombineRow(path, maps.src + at, colours, maps.dst + at, maps.mask ? maps.mask + at : nullptr, n);
        }
    });
    return true;
}
