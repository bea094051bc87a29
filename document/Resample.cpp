// The resampler works in two passes per output row: source rows are first resampled horizontally
// into float rows, then those are combined vertically into the output row, which is rounded to
// bytes.
//
// Evaluation order (the results depend on it, so it is fixed here and the tests pin it):
//  - Positions are doubles: the source position of output p on an axis of a source samples and n
//    outputs is u = (p x a) / n (the product first, so whole positions come out exact); e = floor(u)
//    clamped to 0, and t = (float)(u - e).
//  - Sample arithmetic is float. Linear: s[e] + t (s[e+1] - s[e]). Horizontal cubic: the polynomial
//    0.5 (((2 P1 + (P2 - P0) t) + (2 P0 - 5 P1 + 4 P2 - P3) t^2) + (3 P1 - P0 - 3 P2 + P3) t^3) summed
//    in that order, with t^2 = t t and t^3 = t^2 t. Vertical cubic: the weights
//    0.5 ((-t^3 + 2 t^2) - t), 0.5 ((3 t^3 - 5 t^2) + 2), 0.5 ((-3 t^3 + 4 t^2) + t), 0.5 (t^3 - t^2)
//    applied as ((w0 R0 + w1 R1) + w2 R2) + w3 R3.
//  - Area averaging: output p covers [p a / n, (p + 1) a / n); each source sample j inside gets the
//    weight (its covered fraction) / (a / n), computed in double and stored as float; the output is
//    the float sum of sample x weight in ascending j, starting from 0. Rows are accumulated the
//    same way, in ascending source row order.
//  - A float becomes a byte as 0 below 0 (or not a number), 255 above 255, else trunc(v + 0.5).
// Every path (any thread count, any bytes per pixel) performs exactly these operations.
#include "document/Resample.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"

namespace {

enum class AxisKind { Equal, Enlarge, Shrink };

struct Tap {
    int index;
    float weight;
};

// Where each output sample of one axis reads its source.
struct AxisPlan {
    AxisKind kind = AxisKind::Equal;
    int sourceCount = 0;
    int outputCount = 0;
    // Enlarging: e and t per output.
    std::vector<int> base;
    std::vector<float> frac;
    // Shrinking: the taps of output p are taps[first[p] .. first[p + 1]).
    std::vector<int> first;
    std::vector<Tap> taps;
};

bool MakePlan(int a, int n, AxisPlan& plan)
{
    try {
        plan.sourceCount = a;
        plan.outputCount = n;
        if (a == n) {
            plan.kind = AxisKind::Equal;
            return true;
        }
        if (a < n) {
            plan.kind = AxisKind::Enlarge;
            plan.base.resize(static_cast<std::size_t>(n));
            plan.frac.resize(static_cast<std::size_t>(n));
            for (int p = 0; p < n; ++p) {
                const double u = static_cast<double>(p) * a / n;
                double e = std::floor(u);
                if (e < 0)
                    e = 0;
                plan.base[static_cast<std::size_t>(p)] = static_cast<int>(e);
                plan.frac[static_cast<std::size_t>(p)] = static_cast<float>(u - e);
            }
            return true;
        }
        plan.kind = AxisKind::Shrink;
        const double c = static_cast<double>(a) / n;
        plan.first.resize(static_cast<std::size_t>(n) + 1);
        plan.taps.reserve(static_cast<std::size_t>(a) + static_cast<std::size_t>(n));
        for (int p = 0; p < n; ++p) {
            plan.first[static_cast<std::size_t>(p)] = static_cast<int>(plan.taps.size());
            const double start = static_cast<double>(p) * a / n;
            const double end = static_cast<double>(p + 1) * a / n;
            int j = static_cast<int>(std::floor(start));
            for (; j < a && j < end; ++j) {
                const double lo = start > j ? start : static_cast<double>(j);
                const double hi = end < j + 1 ? end : static_cast<double>(j + 1);
                if (hi > lo)
                    plan.taps.push_back({j, static_cast<float>((hi - lo) / c)});
            }
        }
        plan.first[static_cast<std::size_t>(n)] = static_cast<int>(plan.taps.size());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Horizontal pass over one source row into floats; BPP is the pixel size when known at compile
// time, 0 for the general case.
template <int BPP>
void ResampleRow(const unsigned char* src, float* out, const AxisPlan& plan, int bppRuntime, char filter)
{
    const int bpp = BPP ? BPP : bppRuntime;
    const int a = plan.sourceCount;
    const int n = plan.outputCount;
    switch (plan.kind) {
    case AxisKind::Equal:
        for (std::size_t i = 0, count = static_cast<std::size_t>(n) * bpp; i < count; ++i)
            out[i] = static_cast<float>(src[i]);
        return;
    case AxisKind::Shrink:
        for (int p = 0; p < n; ++p) {
            float* o = out + static_cast<std::size_t>(p) * bpp;
            for (int ch = 0; ch < bpp; ++ch)
                o[ch] = 0.0f;
            for (int k = plan.first[static_cast<std::size_t>(p)]; k < plan.first[static_cast<std::size_t>(p) + 1]; ++k) {
                const Tap tap = plan.taps[static_cast<std::size_t>(k)];
                const unsigned char* s = src + static_cast<std::size_t>(tap.index) * bpp;
                for (int ch = 0; ch < bpp; ++ch)
                    o[ch] += static_cast<float>(s[ch]) * tap.weight;
            }
        }
        return;
    case AxisKind::Enlarge:
        break;
    }
    if (filter < 0 || filter > 2)
        return;  // an unknown filter writes nothing
    for (int p = 0; p < n; ++p) {
        const int e = plan.base[static_cast<std::size_t>(p)];
        const float t = plan.frac[static_cast<std::size_t>(p)];
        float* o = out + static_cast<std::size_t>(p) * bpp;
        const unsigned char* s1 = src + static_cast<std::size_t>(e) * bpp;
        if (filter == 0) {
            for (int ch = 0; ch < bpp; ++ch)
                o[ch] = static_cast<float>(s1[ch]);
        } else if (filter == 1) {
            if (e < a - 1) {
                const unsigned char* s2 = s1 + bpp;
                for (int ch = 0; ch < bpp; ++ch) {
                    const float p1 = static_cast<float>(s1[ch]);
                    o[ch] = p1 + t * (static_cast<float>(s2[ch]) - p1);
                }
            } else {
                for (int ch = 0; ch < bpp; ++ch)
                    o[ch] = static_cast<float>(s1[ch]);
            }
        } else {
            const unsigned char* s0 = e < 1 ? s1 : s1 - bpp;
            const unsigned char* s2 = e >= a - 1 ? s1 : s1 + bpp;
            const unsigned char* s3 = e >= a - 2 ? s1 : s1 + 2 * bpp;
            const float t2 = t * t;
            const float t3 = t2 * t;
            for (int ch = 0; ch < bpp; ++ch) {
                const float P0 = static_cast<float>(s0[ch]), P1 = static_cast<float>(s1[ch]);
                const float P2 = static_cast<float>(s2[ch]), P3 = static_cast<float>(s3[ch]);
                o[ch] = 0.5f * (2.0f * P1 + (P2 - P0) * t + (2.0f * P0 - 5.0f * P1 + 4.0f * P2 - P3) * t2 +
                                (3.0f * P1 - P0 - 3.0f * P2 + P3) * t3);
            }
        }
    }
}

void ResampleRowAny(const unsigned char* src, float* out, const AxisPlan& plan, int bpp, char filter)
{
    switch (bpp) {
    case 1: ResampleRow<1>(src, out, plan, bpp, filter); break;
    case 3: ResampleRow<3>(src, out, plan, bpp, filter); break;
    case 4: ResampleRow<4>(src, out, plan, bpp, filter); break;
    default: ResampleRow<0>(src, out, plan, bpp, filter); break;
    }
}

inline unsigned char ToByte(float v)
{
    v = v > 0.0f ? v : 0.0f;  // also catches a value that is not a number
    v = v < 255.0f ? v : 255.0f;
    return static_cast<unsigned char>(static_cast<int>(v + 0.5f));
}

// The work memory of one thread: four horizontally resampled source rows (kept by source row
// index so each is computed once per window) and the output float row.
struct Worker {
    std::size_t rowFloats = 0;
    float* memory = nullptr;
    int cached[4] = {-1, -1, -1, -1};

    ~Worker() { std::free(memory); }

    bool Allocate(std::size_t floats)
    {
        rowFloats = floats;
        memory = static_cast<float*>(std::calloc(floats * 5, sizeof(float)));
        return memory != nullptr;
    }
    float* Out() { return memory + 4 * rowFloats; }

    const float* SourceRow(int row, const unsigned char* src, std::size_t srcRowBytes, const AxisPlan& plan, int bpp,
                           char filter)
    {
        for (int s = 0; s < 4; ++s)
            if (cached[s] == row)
                return memory + static_cast<std::size_t>(s) * rowFloats;
        // Replace the slot holding the lowest row: rows are asked for in ascending windows.
        int slot = 0;
        for (int s = 1; s < 4; ++s)
            if (cached[s] < cached[slot])
                slot = s;
        float* dst = memory + static_cast<std::size_t>(slot) * rowFloats;
        ResampleRowAny(src + static_cast<std::size_t>(row) * srcRowBytes, dst, plan, bpp, filter);
        cached[slot] = row;
        return dst;
    }
};

}  // namespace

bool ResampleBitmap(const unsigned char* src, unsigned char* dst, int newWidth, int newHeight, int oldWidth,
                    int oldHeight, int bytesPerPixel, char filter, GProgressListener* progress)
{
    // An empty source has no row to read, an empty target nothing to fill.
    if (!src || !dst || newWidth <= 0 || newHeight <= 0 || oldWidth <= 0 || oldHeight <= 0 || bytesPerPixel <= 0)
        return false;
    const std::size_t rowFloats = static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t srcRowBytes = static_cast<std::size_t>(oldWidth) * static_cast<std::size_t>(bytesPerPixel);

    AxisPlan horizontal, vertical;
    const int threads = PixelThreadsFor(static_cast<long long>(newWidth) * newHeight, 1 << 17);
    std::vector<std::unique_ptr<Worker>> workers;
    bool ok = MakePlan(oldWidth, newWidth, horizontal) && MakePlan(oldHeight, newHeight, vertical);
    if (ok) {
        try {
            for (int w = 0; w < threads && ok; ++w) {
                workers.push_back(std::make_unique<Worker>());
                ok = workers.back()->Allocate(rowFloats);
            }
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        if (progress)
            progress->End();
        return false;
    }

    if (progress)
        progress->Begin(static_cast<unsigned>(newHeight));
    std::atomic<int> rowsDone{0};
    int reported = 0;

    auto body = [&](int workerIndex, int begin, int end) {
        Worker& w = *workers[static_cast<std::size_t>(workerIndex)];
        float* out = w.Out();
        for (int i = begin; i < end; ++i) {
            const float* result = out;
            switch (vertical.kind) {
            case AxisKind::Equal:
                result = w.SourceRow(i, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                break;
            case AxisKind::Shrink: {
                for (std::size_t x = 0; x < rowFloats; ++x)
                    out[x] = 0.0f;
                const int k0 = vertical.first[static_cast<std::size_t>(i)];
                const int k1 = vertical.first[static_cast<std::size_t>(i) + 1];
                for (int k = k0; k < k1; ++k) {
                    const Tap tap = vertical.taps[static_cast<std::size_t>(k)];
                    const float* row = w.SourceRow(tap.index, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                    for (std::size_t x = 0; x < rowFloats; ++x)
                        out[x] += row[x] * tap.weight;
                }
                break;
            }
            case AxisKind::Enlarge: {
                const int h = vertical.base[static_cast<std::size_t>(i)];
                const float t = vertical.frac[static_cast<std::size_t>(i)];
                if (filter == 0) {
                    result = w.SourceRow(h, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                } else if (filter == 1) {
                    if (h < oldHeight - 1) {
                        const float* r0 = w.SourceRow(h, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                        const float* r1 = w.SourceRow(h + 1, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                        for (std::size_t x = 0; x < rowFloats; ++x)
                            out[x] = r0[x] + t * (r1[x] - r0[x]);
                    } else {
                        result = w.SourceRow(h, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                    }
                } else if (filter == 2) {
                    const int i0 = h < 1 ? h : h - 1;
                    const int i2 = h >= oldHeight - 1 ? h : h + 1;
                    const int i3 = h >= oldHeight - 2 ? h : h + 2;
                    const float* r0 = w.SourceRow(i0, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                    const float* r1 = w.SourceRow(h, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                    const float* r2 = w.SourceRow(i2, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                    const float* r3 = w.SourceRow(i3, src, srcRowBytes, horizontal, bytesPerPixel, filter);
                    const float t2 = t * t;
                    const float t3 = t2 * t;
                    const float w0 = 0.5f * (-t3 + 2.0f * t2 - t);
                    const float w1 = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
                    const float w2 = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
                    const float w3 = 0.5f * (t3 - t2);
                    for (std::size_t x = 0; x < rowFloats; ++x)
                        out[x] = w0 * r0[x] + w1 * r1[x] + w2 * r2[x] + w3 * r3[x];
                }
                // An unknown filter leaves the float row as it was.
                break;
            }
            }
            unsigned char* d = dst + static_cast<std::size_t>(i) * rowFloats;
            for (std::size_t x = 0; x < rowFloats; ++x)
                d[x] = ToByte(result[x]);
            const int done = rowsDone.fetch_add(1) + 1;
            // Progress is reported from the calling thread only (worker 0).
            if (progress && workerIndex == 0 && done > reported) {
                reported = done;
                progress->Step(static_cast<unsigned>(done));
            }
        }
    };
    // Bands of whole output rows; each thread keeps its own row cache, so a source row at a band
    // edge may be resampled twice, always to the same floats.
    ParallelChunks(threads, newHeight, threads > 1 ? 32 : newHeight, body);
    if (progress) {
        if (reported < newHeight)
            progress->Step(static_cast<unsigned>(newHeight));
        progress->End();
    }
    return true;
}
