/*
 * Turns local contrast into brightness. Apply first bends the 256 possible differences into one
 * lookup table, shared by the three colour channels. Each band then goes row by row: the window
 * minimum arrives in a callback, is subtracted from the source into a scratch row, and that row
 * passes through the table into the destination. Errors inside a band are collected in a shared
 * flag that Apply checks at the end.
 */
#include "effects/FxEdges.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/ByteRowKernels.h"
#include "document/PixChannelMorph.h"
#include "effects/AreaFrame.h"
#include "effects/TableLookup.h"

namespace {

// Radii above 7 and intensities below 0 (e divides by zero at -50) are held in range.
const ParamTable<EdgesParams> kTableFxEdges{
    .params =
        {
            {.key = "X", .field = &EdgesParams::x, .defaultValue = 3, .panelMin = 0, .panelMax = 7,
             .record = {RecordEntrySpec::Int, 49582, 0, 7, 1}, .clamped = true, .neutral = std::nullopt},
            {.key = "Y", .field = &EdgesParams::y, .defaultValue = 3, .panelMin = 0, .panelMax = 7,
             .record = {RecordEntrySpec::Int, 50144, 0, 7, 1}, .clamped = true, .neutral = std::nullopt},
            {.key = "Intensity", .field = &EdgesParams::intensity, .defaultValue = 80, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49608, 0, 100, 50}, .clamped = true, .neutral = std::nullopt},
            {.key = "Contour", .field = &EdgesParams::contour, .defaultValue = 0, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49646, 0, 1, 0}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

// Work memory of a band. The row callback fills diff and reads it back before the next row, so
// bands running at the same time must not share it.
struct ScratchFxEdges {
    WindowExtremeBuffers buffers;
    std::vector<std::uint32_t> diff; // source - minimum of one row
};

} // namespace

FxEdges::FxEdges() : ParamEffect(EffectIdEdges, kTableFxEdges)
{
    InitParams();
}

const ParamTable<EdgesParams>& FxEdges::Params()
{
    return kTableFxEdges;
}

void FxEdges::BuildCurve(const EdgesParams& p, std::uint8_t curve[256])
{
    // Intensity 0 gives e = 2, 50 gives 1 and 100 gives 2/3. A difference of 64 thus becomes 16,
    // 64 or 101: higher values bring out weak edges.
    const double e = 1 / (1.5 - (100 - p.intensity) * 0.01);
    for (int v = 0; v < 256; ++v) {
        const int c = static_cast<int>(std::pow(v / 255.0, e) * 255);
        curve[v] = static_cast<std::uint8_t>(p.contour ? 255 - c : c);
    }
}

// The window minimum comes from the radius-independent window extremes; since the window holds
// the pixel, every byte of source - minimum is its own difference without borrows.
bool FxEdges::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const EdgesParams p = Values();
    ChannelTables tables;
    BuildCurve(p, tables.blue);
    std::memcpy(tables.green, tables.blue, 256);
    std::memcpy(tables.red, tables.blue, 256);
    const TableLookupOp op(tables);
    const PixelPath path = ActivePixelPath();
    areaframe::Options opt;
    // Integer division leaves two steps: 160000 for a vertical radius of 0..3 and 80000 for 4..7.
    opt.progressPixels = 160000 / ((p.y + 1) / 5 + 1);
    opt.progressPerRow = true;
    opt.minBandRows = 16;
    // The band callback returns nothing and bands may run in parallel, so a failure is reported
    // through this atomic flag.
    std::atomic<bool> failed{false};
    const bool ran = ApplyAreaWith<ScratchFxEdges>(*this, rect, dst, src, mask, opt, [&](const areaframe::Maps& m,
                                                                                   ScratchFxEdges& scratch, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        // The job describes the whole source map, so windows can reach neighbours outside the
        // rectangle; the ranges passed to WindowExtremeRows limit only the output.
        const WindowExtremeJob job{reinterpret_cast<const unsigned char*>(m.src), static_cast<std::size_t>(m.width) * 4,
                                   m.width, m.height, 4, p.x, p.y, false};
        std::vector<std::uint32_t>& diff = scratch.diff;
        try {
            diff.resize(static_cast<std::size_t>(x1 - x0));
        } catch (const std::bad_alloc&) {
            failed = true;
            return;
        }
        const bool done = WindowExtremeRows(job, x0, x1, y0, y1, scratch.buffers, [&](int y, const unsigned char* bytes) {
            const std::size_t at = m.Index(x0, y);
            const std::uint32_t* s = m.src + at;
            byterows::DifferenceBytes(reinterpret_cast<unsigned char*>(diff.data()),
                                      reinterpret_cast<const unsigned char*>(s), bytes, diff.size() * 4);
            pointframe::Row(path, op, diff.data(), m.dst + at, nullptr, x1 - x0);
            // Row has written curved differences across the whole span, so pixels with mask 0 get
            // their source colour back afterwards.
            if (m.mask)
                for (std::size_t k = 0; k < diff.size(); ++k)
                    if (m.mask[at + k] == 0)
                        m.PutColour(at + k, s[k]);
        });
        if (!done)
            failed = true;
    });
    return ran && !failed;
}
