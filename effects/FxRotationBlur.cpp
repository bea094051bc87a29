#include "effects/FxRotationBlur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effects/FilterFrame.h"

namespace {

using P = RotationBlurParams;

// Far beyond 100 the samples per pixel grow without bound; modes outside 0..2 have no range.
const ParamTable<P> kTable{
    .params =
        {
            {.key = "Distance", .field = &P::amount, .defaultValue = 10, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49288, 1, 100, 10}, .clamped = true, .neutral = 1.0},
            {.key = "Mode", .field = &P::mode, .defaultValue = 0, .panelMin = 0, .panelMax = 2,
             .record = {RecordEntrySpec::Int, 49765, 0, 2, 0}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {{0, {58, 0}}},
};

// Cosines and sines of the sample angles l x s (l = -n..n, s = a / n), single precision as the
// samples use them. Pixels at one arc length n share them, so each n is computed once; the table
// keeps at most kMaxEntries, and larger arcs compute their own.
class ArcTable {
public:
    static constexpr std::size_t kMaxEntries = 1 << 22;

    struct Turn {
        float c, s;
    };

    static Turn At(float a, int n, int l)
    {
        const float step = n != 0 ? a / static_cast<float>(n) : a;
        const float angle = static_cast<float>(l) * step;
        return {static_cast<float>(std::cos(static_cast<double>(angle))),
                static_cast<float>(std::sin(static_cast<double>(angle)))};
    }

    // Arcs nFirst..nLast of the total angle a.
    bool Build(float a, int nFirst, int nLast)
    {
        first = nFirst;
        try {
            for (int n = nFirst; n <= nLast && turns.size() + 2 * static_cast<std::size_t>(n) + 1 <= kMaxEntries; ++n) {
                starts.push_back(turns.size());
                for (int l = -n; l <= n; ++l)
                    turns.push_back(At(a, n, l));
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // The turns of arc n from l = -n on, or null when the table does not hold it.
    const Turn* Arc(int n) const
    {
        const std::size_t i = static_cast<std::size_t>(n - first);
        return n >= first && i < starts.size() ? turns.data() + starts[i] : nullptr;
    }

private:
    int first = 0;
    std::vector<std::size_t> starts;
    std::vector<Turn> turns;
};

struct RotationJob {
    filterframe::Maps maps;
    int mode;
    int cx, cy, rmax;
    float a; // total angle
    ArcTable arcs;
};

int Distance(int dx, int dy)
{
    return static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

int ArcLength(const RotationJob& j, int r)
{
    return static_cast<int>(static_cast<float>(std::min(r, j.rmax)) * j.a);
}

std::uint32_t RotationPixel(const RotationJob& j, int x, int y)
{
    const filterframe::Maps& m = j.maps;
    const int n = ArcLength(j, Distance(x - j.cx, y - j.cy));
    const float dx = static_cast<float>(x - j.cx), dy = static_cast<float>(y - j.cy);
    const int first = j.mode == 1 ? 0 : -n, last = j.mode == 2 ? 0 : n;
    const ArcTable::Turn* arc = j.arcs.Arc(n);
    int sum[3] = {0, 0, 0}, count = 0;
    for (int l = first; l <= last; ++l) {
        const ArcTable::Turn t = arc ? arc[l + n] : ArcTable::At(j.a, n, l);
        const int sx = static_cast<int>(dx * t.c - dy * t.s) + j.cx;
        const int sy = static_cast<int>(dx * t.s + dy * t.c) + j.cy;
        if (sx < 0 || sy < 0 || sx >= m.width || sy >= m.height)
            continue;
        const std::uint32_t s = m.src[m.At(sx, sy)];
        sum[0] += static_cast<int>(s & 0xFF);
        sum[1] += static_cast<int>(s >> 8 & 0xFF);
        sum[2] += static_cast<int>(s >> 16 & 0xFF);
        ++count;
    }
    if (count == 0)
        return m.src[m.At(x, y)];
    return static_cast<std::uint32_t>(sum[0] / count) | static_cast<std::uint32_t>(sum[1] / count) << 8 |
           static_cast<std::uint32_t>(sum[2] / count) << 16;
}

} // namespace

FxRotationBlur::FxRotationBlur() : ParamEffect(18, kTable)
{
    InitParams();
}

const ParamTable<P>& FxRotationBlur::Params()
{
    return kTable;
}

bool FxRotationBlur::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    const P p = Values();
    auto j = std::make_unique<RotationJob>();
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, j->maps, copy);
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const Maps& m = j->maps;
    const GRect r = m.r;
    j->mode = p.mode;
    j->cx = m.width / 2;
    j->cy = m.height / 2;
    j->rmax = Distance(j->cx, j->cy);
    j->a = static_cast<float>(p.amount * 0.19634954084936207 * 0.01);
    // The arcs the rectangle's pixels need: from its nearest to its farthest point.
    const int nearX = std::clamp(j->cx, r.left, r.right - 1), nearY = std::clamp(j->cy, r.top, r.bottom - 1);
    const int farX = std::max(std::abs(r.left - j->cx), std::abs(r.right - 1 - j->cx));
    const int farY = std::max(std::abs(r.top - j->cy), std::abs(r.bottom - 1 - j->cy));
    if (!j->arcs.Build(j->a, ArcLength(*j, Distance(nearX - j->cx, nearY - j->cy)), ArcLength(*j, Distance(farX, farY))))
        return false;
    const long long pixels = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    const int threads = ThreadsFor(r, pixels * (2 * ArcLength(*j, j->rmax) + 1), 1 << 20);
    RunRows(*this, r, RowPlan(r, 40000), threads, 2, [&](int, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::size_t i = m.At(x, y);
                const bool selected = !m.mask || m.mask[i] != 0;
                m.dst[i] = filterframe::Put(m.dst[i], selected ? RotationPixel(*j, x, y) : m.src[i], m.src[i], nullptr, 0);
            }
    });
    return true;
}
