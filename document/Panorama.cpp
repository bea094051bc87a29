// The panorama merge: the layout of the elements side by side, the rendering of one row of the
// merged picture (the dialog's preview and the merge share it) and the merged picture itself.
//
// All column and width arithmetic is 64-bit: several pictures under the loaders' pixel cap side
// by side, at the largest zoom step, pass the 32-bit range.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "document/Blend.h"
#include "document/Layer.h"
#include "document/OperationServices.h"
#include "document/Panorama.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "document/ShellServices.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"

namespace LW {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

std::int64_t Saturated(std::int64_t v, std::int64_t factor)
{
    std::int64_t r = 0;
    if (!__builtin_mul_overflow(v, factor, &r))
        return r;
    return (v < 0) != (factor < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

bool FitsInt32(std::int64_t v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The size of an element: its picture's, or that of its own pixels.
void ElementSize(const MergeElem& e, std::int64_t& w, std::int64_t& h)
{
    if (e.isPicture) {
        w = e.picture ? e.picture->GetWidth() : 0;
        h = e.picture ? e.picture->GetHeight() : 0;
        return;
    }
    w = std::max<std::int32_t>(e.width, 0);
    h = std::max<std::int32_t>(e.height, 0);
}

// A visible object of an element's picture, as the row renderer reads it.
struct ObjectRows {
    const std::uint32_t* bits;
    std::int64_t x, y, w, h;
    std::uint8_t mode;
    int transparency;
};

// What the renderer reads of one element, taken once before the rows are rendered.
struct Prepared {
    const std::uint32_t* bits = nullptr; // null: the element has no pixels to show
    std::int64_t w = 0, h = 0, x = 0, y = 0;
    std::int64_t fadeWidth = 0; // bw: pixels over which the element fades in
    std::int64_t fadeStart = 0; // bs: pixels of the overlap left of the fade
    std::vector<ObjectRows> objects;
};

std::vector<Prepared> Prepare(const MergeElemVector& elements)
{
    std::vector<Prepared> out;
    out.reserve(elements.size());
    for (const MergeElem* e : elements) {
        Prepared p;
        if (!e) {
            out.push_back(std::move(p));
            continue;
        }
        ElementSize(*e, p.w, p.h);
        p.x = e->x;
        p.y = e->y;
        const std::int64_t bw = std::int64_t(e->blendWidth) * e->overlap / 100;
        p.fadeWidth = bw;
        p.fadeStart = std::int64_t(e->blendPos) * (std::int64_t(e->overlap) - bw) / 100;
        if (e->isPicture && e->picture) {
            const Picture& pic = *e->picture;
            p.bits = pic.GetBackground()->GetPixMap()->GetBits();
            for (int i = 1; i < pic.GetLayerCount(); ++i) {
                const Layer* l = pic.GetLayer(i);
                if (!l->IsVisible())
                    continue;
                const GPoint at = l->GetPosition();
                p.objects.push_back(ObjectRows{l->GetPixMap()->GetBits(), at.x, at.y, l->GetWidth(), l->GetHeight(),
                                               l->GetMixOp(), l->GetMixTransp()});
            }
        } else if (!e->isPicture) {
            p.bits = e->pixels;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Clamps the blend values into 0..100 and stores them back into the elements.
void ClampBlends(const MergeElemVector& elements)
{
    for (MergeElem* e : elements) {
        if (!e)
            continue;
        e->blendWidth = std::clamp(e->blendWidth, 0, 100);
        e->blendPos = std::clamp(e->blendPos, 0, 100);
    }
}

// Mixes the scratch pixel into the output pixel by the weight of the new one (0..256).
// Each channel is (s x weight + o x (256 - weight)) >> 8; red and blue are computed together in
// one word, as a channel's sum stays below 2^16 and so never carries into its neighbour.
inline std::uint32_t Mix(std::uint32_t out, std::uint32_t scratch, unsigned weight)
{
    const unsigned old = 256 - weight;
    const std::uint32_t rb = (((scratch & 0x00FF00FFu) * weight + (out & 0x00FF00FFu) * old) >> 8) & 0x00FF00FFu;
    const std::uint32_t g = ((((scratch >> 8) & 0xFFu) * weight + ((out >> 8) & 0xFFu) * old) >> 8) << 8;
    return (out & 0xFF000000u) | rb | g;
}

// n source pixels into the output with their top byte set.
void CopyOpaquePanorama(const std::uint32_t* src, std::uint32_t* out, std::int64_t n)
{
    std::int64_t k = 0;
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; k + 4 <= n; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_or_si128(v, opaque));
    }
#endif
    for (; k < n; ++k)
        out[k] = src[k] | 0xFF000000u;
}

// One element without objects over output columns [start, end) of the row: its source row is
// sampled column by column (no scratch row) and faded in over the earlier elements. The source
// column is stepped instead of divided for every pixel, and the fade's three parts (left of it:
// nothing, inside: mixed, right: the element alone) are found once, so the work per pixel is a
// load and a store outside the fade. Output columns start + x0 and beyond are not negative.
void RenderElementSpan(const Prepared& e, const std::uint32_t* line, std::int64_t firstColumn, std::int64_t start,
                       std::int64_t end, std::int64_t x0, int z, std::uint32_t* out)
{
    const std::int64_t f = z > 0 ? 2 * std::int64_t(z) : (z < 0 ? -2 * std::int64_t(z) : 1);
    // Output column i samples source column c(i) = q(i) - e.x, with q stepping by 1 every f
    // columns (enlarged), by f every column (reduced) or by 1 (1:1). phase counts the columns
    // already spent on the current q when enlarged.
    std::int64_t c = firstColumn;
    std::int64_t phase = z > 0 ? (start + x0) % f : 0;
    const std::int64_t advance = z < 0 ? f : 1;
    auto step = [&]() {
        if (z > 0) {
            if (++phase == f) {
                phase = 0;
                ++c;
            }
        } else {
            c += advance;
        }
    };
    auto sample = [&](std::int64_t col) -> std::uint32_t {
        const std::int64_t sx = std::max<std::int64_t>(col, 0);
        return !line || sx >= e.w ? kWhite : line[sx];
    };
    std::int64_t i = start;
    // Left of the fade: the earlier elements stay.
    while (i < end && std::max<std::int64_t>(c, 0) < e.fadeStart) {
        step();
        ++i;
    }
    // The fade: weight l x 256 / fadeWidth of the element, where 0 leaves the output alone. l
    // only grows, so the quotient is carried along with its remainder instead of divided anew:
    // the weight rises 256 times at most over the whole fade.
    std::int64_t lastL = -1, weight = 0, rest = 0;
    if (z == 0 && line && i < end && c >= e.fadeStart && c < e.w) {
        // 1:1 inside the source row: l and the source column step by one together.
        const std::int64_t l0 = c - e.fadeStart;
        const std::int64_t n = std::min({end - i, e.fadeWidth - l0, e.w - c});
        weight = l0 * 256 / std::max<std::int64_t>(e.fadeWidth, 1);
        rest = l0 * 256 % std::max<std::int64_t>(e.fadeWidth, 1);
        const std::uint32_t* src = line + c;
        std::uint32_t* dst = out + i;
        for (std::int64_t k = 0; k < n; ++k) {
            if (weight != 0)
                dst[k] = Mix(dst[k], src[k], static_cast<unsigned>(weight));
            rest += 256;
            while (rest >= e.fadeWidth) {
                rest -= e.fadeWidth;
                ++weight;
            }
        }
        if (n > 0) {
            // The weight and rest carried are those of the next column's l.
            lastL = l0 + n;
            i += n;
            c += n;
        }
    }
    while (i < end) {
        const std::int64_t l = std::max<std::int64_t>(c, 0) - e.fadeStart;
        if (l >= e.fadeWidth)
            break;
        if (lastL < 0) {
            weight = l * 256 / e.fadeWidth;
            rest = l * 256 % e.fadeWidth;
        } else if (l != lastL) {
            rest += (l - lastL) * 256;
            while (rest >= e.fadeWidth) {
                rest -= e.fadeWidth;
                ++weight;
            }
        }
        lastL = l;
        if (weight != 0)
            out[i] = Mix(out[i], sample(c), static_cast<unsigned>(weight));
        step();
        ++i;
    }
    if (i >= end)
        return;
    // The element alone. At 1:1 and inside the source row this is a straight copy.
    if (z == 0 && line && c >= 0 && c + (end - i) <= e.w) {
        CopyOpaquePanorama(line + c, out + i, end - i);
        return;
    }
    if (z > 0 && line && c >= 0) {
        // Each source pixel fills f output columns (fewer at the span's ends).
        while (i < end) {
            const std::uint32_t p = (c < e.w ? line[c] : kWhite) | 0xFF000000u;
            const std::int64_t n = std::min<std::int64_t>(f - phase, end - i);
            std::fill_n(out + i, n, p);
            i += n;
            phase = 0;
            ++c;
        }
        return;
    }
    for (; i < end; ++i) {
        out[i] = (sample(c) & 0x00FFFFFFu) | 0xFF000000u;
        step();
    }
}

// One output row: white, then every element in list order over the earlier ones.
void RenderRow(const std::vector<Prepared>& prepared, int row, std::int64_t x0, std::int64_t y0, int z,
               std::uint32_t* scratch, std::uint32_t* out, int length)
{
    std::fill_n(out, std::max(length, 0), kWhite);
    const std::int64_t sourceRow = RevertZoomStep(std::int64_t(row) + y0, z);
    for (const Prepared& e : prepared) {
        const std::int64_t sy = sourceRow - e.y;
        if (sy < 0 || sy >= e.h)
            continue;
        const std::int64_t ax = ApplyZoomStep(-e.x, z) + x0;
        const std::int64_t start = ax < 0 ? -ax : 0;
        const std::int64_t end = std::min<std::int64_t>(ApplyZoomStep(e.w, z) - ax, length);
        if (start >= length || start >= end)
            continue;
        // The source column under output column i.
        auto column = [&](std::int64_t i) { return RevertZoomStep(i + x0, z) - e.x; };

        const std::uint32_t* line = e.bits ? e.bits + sy * e.w : nullptr;
        if (e.objects.empty() && start + x0 >= 0) {
            RenderElementSpan(e, line, column(start), start, end, x0, z, out);
            continue;
        }

        // The columns left of the fade keep what the earlier elements drew: only the rest of the
        // element's span is rendered into the scratch row.
        std::int64_t first = start;
        if (z == 0)
            first = std::clamp<std::int64_t>(e.x + e.fadeStart - x0, start, end);
        const std::uint32_t* src = e.bits ? e.bits + sy * e.w : nullptr;
        if (z == 0 && src) {
            std::memcpy(scratch + first, src + column(first), static_cast<std::size_t>(end - first) * 4);
        } else {
            for (std::int64_t i = first; i < end; ++i) {
                const std::int64_t sx = std::max<std::int64_t>(column(i), 0);
                scratch[i] = !src || sx >= e.w ? kWhite : src[sx];
            }
        }
        for (const ObjectRows& o : e.objects) {
            if (sy < o.y || sy >= o.y + o.h)
                continue;
            const std::uint32_t* orow = o.bits + (sy - o.y) * o.w;
            for (std::int64_t i = first; i < end; ++i) {
                const std::int64_t c = column(i) - o.x;
                if (c < 0 || c >= o.w)
                    continue;
                const std::uint32_t p = orow[c];
                if ((p >> 24) != 0)
                    scratch[i] = BlendPixelRGB(scratch[i], p, o.mode, o.transparency);
            }
        }
        // The cross-fade: nothing of the element left of the fade, then a linear fade over
        // fadeWidth columns, then the element alone.
        for (std::int64_t i = first; i < end; ++i) {
            const std::int64_t l = std::max<std::int64_t>(column(i), 0) - e.fadeStart;
            if (l < 0)
                continue;
            if (l >= e.fadeWidth) {
                out[i] = (scratch[i] & 0x00FFFFFFu) | 0xFF000000u;
                continue;
            }
            const auto weight = static_cast<unsigned>(l * 256 / e.fadeWidth);
            out[i] = weight == 0 ? out[i] : Mix(out[i], scratch[i], weight);
        }
    }
}

} // namespace

std::int64_t ApplyZoomStep(std::int64_t v, int z)
{
    if (z > 0)
        return Saturated(v, 2 * std::int64_t(z));
    if (z < 0)
        return v / (-2 * std::int64_t(z));
    return v;
}

std::int64_t RevertZoomStep(std::int64_t v, int z)
{
    if (z > 0)
        return v / (2 * std::int64_t(z));
    if (z < 0)
        return Saturated(v, -2 * std::int64_t(z));
    return v;
}

GSize Picture::CalcPanoramaSize(const MergeElemVector& elements)
{
    if (elements.empty() || std::find(elements.begin(), elements.end(), nullptr) != elements.end())
        return GSize(0, 0);
    const std::size_t n = elements.size();
    std::vector<std::int64_t> xs(n), ys(n);
    std::int64_t w = 0, h = 0;
    ElementSize(*elements[0], w, h);
    std::int64_t a = w;
    for (std::size_t k = 1; k < n; ++k) {
        const MergeElem& e = *elements[k];
        ElementSize(e, w, h);
        xs[k] = a - e.overlap;
        ys[k] = ys[k - 1] + e.offsetY;
        // Nothing lies above the top: the earlier elements move down instead.
        if (ys[k] < 0) {
            const std::int64_t down = -ys[k];
            for (std::size_t j = 0; j < k; ++j)
                ys[j] += down;
            ys[k] = 0;
        }
        a += w - e.overlap;
    }
    std::int64_t height = 0;
    for (std::size_t k = 0; k < n; ++k) {
        ElementSize(*elements[k], w, h);
        height = std::max(height, ys[k] + h);
        if (!FitsInt32(xs[k]) || !FitsInt32(ys[k]))
            return GSize(0, 0);
    }
    if (a <= 0 || height <= 0 || !FitsInt32(a) || !FitsInt32(height))
        return GSize(0, 0);
    for (std::size_t k = 0; k < n; ++k) {
        elements[k]->x = static_cast<std::int32_t>(xs[k]);
        elements[k]->y = static_cast<std::int32_t>(ys[k]);
    }
    return GSize(static_cast<std::int32_t>(a), static_cast<std::int32_t>(height));
}

void Picture::RenderPanoramaRow(const MergeElemVector& elements, int row, PanoramaView& view, std::uint32_t* out,
                                int length)
{
    if (!out || length <= 0)
        return;
    ClampBlends(elements);
    const std::vector<Prepared> prepared = Prepare(elements);
    RenderRow(prepared, row, view.scrollX, view.scrollY, view.zoomStep, view.scratch, out, length);
}

Picture* Picture::CreatePanorama(const MergeElemVector& elements, bool cropToCommonHeight)
{
    const GSize size = CalcPanoramaSize(elements);
    if (size.cx <= 0 || size.cy <= 0)
        return nullptr;
    std::int64_t top = 0, bottom = size.cy;
    if (cropToCommonHeight) {
        std::int64_t commonTop = 0, commonBottom = size.cy;
        for (const MergeElem* e : elements) {
            std::int64_t w = 0, h = 0;
            ElementSize(*e, w, h);
            commonTop = std::max<std::int64_t>(commonTop, e->y);
            commonBottom = std::min<std::int64_t>(commonBottom, e->y + h);
        }
        if (commonBottom - commonTop >= 10) {
            top = commonTop;
            bottom = commonBottom;
        }
    }
    const int width = size.cx;
    const int rows = static_cast<int>(bottom - top);
    std::unique_ptr<Picture> result;
    std::vector<Prepared> prepared;
    try {
        result = std::make_unique<Picture>(GSize(width, rows));
        ClampBlends(elements);
        prepared = Prepare(elements);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }

    // Many wide pictures are merged in four vertical strips, so one pass touches a quarter of every
    // source row; the rows of a strip are shared among the pixel threads.
    const int strips = elements.size() < 4 || width <= 1000 ? 1 : 4;
    std::unique_ptr<ProgressDialog> dialog(CreateProgressDialog());
    if (dialog) {
        dialog->SetCaption(LoadGStr(PanoramaProgressStringId));
        dialog->SetMaximum(strips * rows);
        dialog->Show();
    }
    const int threads = PixelThreadsFor(static_cast<long long>(width) * rows, 1 << 18);
    std::vector<std::unique_ptr<std::uint32_t[]>> scratch;
    try {
        for (int t = 0; t < threads; ++t)
            scratch.push_back(std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(width)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::uint32_t* pixels = result->GetBackground()->GetPixMap()->GetBits();
    const int stripWidth = width / strips;
    int x0 = 0;
    for (int k = 0; k < strips; ++k) {
        const int length = k == strips - 1 ? width - x0 : stripWidth;
        std::atomic<int> done{0};
        int shown = 0;
        ParallelChunks(threads, rows, 16, [&](int worker, int begin, int end) {
            for (int r = begin; r < end; ++r) {
                std::uint32_t* out = pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + x0;
                RenderRow(prepared, static_cast<int>(top) + r, x0, 0, 0, scratch[static_cast<std::size_t>(worker)].get(),
                          out, length);
            }
            done += end - begin;
            // The dialog belongs to the calling thread, which is worker 0.
            if (worker == 0 && dialog) {
                const int now = done.load();
                dialog->Advance(now - shown);
                shown = now;
            }
        });
        if (dialog)
            dialog->Advance(rows - shown);
        x0 += length;
    }
    dialog.reset();

    result->SetModified(true);
    GString name = LoadGStr(PanoramaNameStringId);
    if (PictureShell* shell = GetPictureShell())
        name += GString(shell->NextUntitledNumber());
    result->SetFileName(GFileName(name));
    return result.release();
}

} // namespace LW
