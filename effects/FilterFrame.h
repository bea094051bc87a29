// The frame of the neighbourhood filters (blurs, sharpening, convolution, pixel copies), whose
// output pixel reads other source pixels than its own:
//   - the maps (and the mask) must have one size; the rectangle is clipped to them, and an empty
//     one writes nothing and the effect ran;
//   - when the destination is the source itself, the filter reads an unchanged copy;
//   - each filter states its own progress plan: the pixel count above which a range opens, the
//     range's steps and the row a step counts from; the steps come from the calling thread, in
//     row order, whatever the number of threads;
//   - rows go in bands to the pixel threads; a band writes only its own rows and reads only the
//     source, so every thread count gives the same bytes;
//   - a pixel whose mask byte is 0 keeps the source's colour bytes; alpha keeps the destination's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <immintrin.h>

#include "document/Effect.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/Avx512Ops.h"
#include "effects/PixelPath.h"

namespace filterframe {

constexpr std::uint32_t kColour = 0x00FFFFFFu;
constexpr std::uint32_t kAlpha = 0xFF000000u;

// The pixels one call works on.
struct Maps {
    const std::uint32_t* src = nullptr; // the source, or its copy when dst is src
    std::uint32_t* dst = nullptr;
    const std::uint8_t* mask = nullptr; // null: every pixel selected
    int width = 0;
    int height = 0;
    GRect r; // clipped, not empty

    std::size_t At(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    const std::uint32_t* SrcRow(int y) const { return src + At(0, y); }
};

enum class Prepared { Run, Empty, Refused };

// Checks and clips; Refused (nothing written) when the sizes differ or the copy of an aliased
// source cannot be had, Empty when the clipped rectangle is empty. `copy` keeps the source's copy.
inline Prepared Prepare(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, const PixChannel* mask,
                        Maps& maps, std::unique_ptr<PixMapARGB32>& copy)
{
    if (!(dst.GetSize() == src.GetSize()) || (mask && !(mask->GetSize() == dst.GetSize())))
        return Prepared::Refused;
    const GRect r(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, dst.GetWidth()),
                  std::min(rect.bottom, dst.GetHeight()));
    if (r.left >= r.right || r.top >= r.bottom)
        return Prepared::Empty;
    const PixMapARGB32* from = &src;
    if (&dst == &src) {
        try {
            copy = std::make_unique<PixMapARGB32>(src);
        } catch (...) {
            return Prepared::Refused;
        }
        from = copy.get();
    }
    maps.src = from->GetBits();
    maps.dst = dst.GetBits();
    maps.mask = mask ? mask->GetBits() : nullptr;
    maps.width = dst.GetWidth();
    maps.height = dst.GetHeight();
    maps.r = r;
    return Prepared::Run;
}

// When a filter opens its progress range and what its steps report.
struct ProgressPlan {
    long long limit; // a range opens when the rectangle has more pixels than this
    int total;       // the range's steps
    int base;        // row y reports y - base
};

// The usual plan: above 160 000 pixels, (rows - 1) steps, each row its offset from the top.
inline ProgressPlan RowPlan(const GRect& r, long long limit = 160000)
{
    return {limit, r.bottom - r.top - 1, r.top};
}

// Runs rows(worker, y0, y1) over the rectangle's rows in chunks of chunkRows on at most `threads`
// threads (worker 0..threads-1, for buffers of its own), with the plan's progress.
template <class Rows>
void RunRows(LW::Effect& effect, const GRect& r, const ProgressPlan& plan, int threads, int chunkRows, Rows&& rows)
{
    const int height = r.bottom - r.top;
    const long long pixels = static_cast<long long>(r.right - r.left) * height;
    const bool report = pixels > plan.limit;
    if (report)
        effect.ProgressBegin(plan.total);
    int reported = r.top;
    auto reportUpTo = [&](int y) {
        for (; reported < y; ++reported)
            effect.ProgressStep(reported - plan.base);
    };
    ParallelChunks(threads, height, chunkRows, [&](int worker, int y0, int y1) {
        if (report && worker == 0)
            reportUpTo(r.top + y1);
        rows(worker, r.top + y0, r.top + y1);
    });
    if (report)
        reportUpTo(r.bottom);
}

// Threads for a job of `work` units on the rectangle (at least one row each).
inline int ThreadsFor(const GRect& r, long long work, long long grain = 1 << 20)
{
    return std::min(PixelThreadsFor(work, grain), std::max(1, r.bottom - r.top));
}

// One chunk of rows per thread: for filters whose bands start with a costly set-up.
inline int RowsPerThread(const GRect& r, int threads)
{
    const int height = r.bottom - r.top;
    return (height + threads - 1) / threads;
}

// The destination's alpha with the colour of `value`, or of the source where the mask is 0.
inline std::uint32_t Put(std::uint32_t dst, std::uint32_t value, std::uint32_t source, const std::uint8_t* m,
                         std::size_t i)
{
    const std::uint32_t v = !m || m[i] != 0 ? value : source;
    return (dst & kAlpha) | (v & kColour);
}

// d[i] = its own alpha with the colour of v[i] (of s[i] where the mask is 0), for n pixels.
void CombineRow(PixelPath path, const std::uint32_t* s, const std::uint32_t* v, std::uint32_t* d,
                const std::uint8_t* m, int n);

} // namespace filterframe
