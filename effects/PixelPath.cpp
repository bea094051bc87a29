/*
 * Gives the effects the narrower of two instruction-set paths: the one the processor supports,
 * detected once, and a limit that can be changed at run time.
 */
#include "effects/PixelPath.h"

#include <algorithm>
#include <atomic>

#include "effects/NeighbourKernels.h"

namespace {

std::atomic<int> g_limit{static_cast<int>(PixelPath::Avx512)};

PixelPath ProcessorPath()
{
    // The static initializer runs on the first call, once even with several threads calling.
    static const PixelPath path = [] {
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vbmi"))
            return PixelPath::Avx512;
        if (__builtin_cpu_supports("avx2"))
            return PixelPath::Avx2;
        return PixelPath::Scalar;
    }();
    return path;
}

} // namespace

PixelPath ActivePixelPath()
{
    // The enumerators rise with width, so processor Avx512 (2) under limit Avx2 (1) gives Avx2.
    return static_cast<PixelPath>(std::min(static_cast<int>(ProcessorPath()), g_limit.load(std::memory_order_relaxed)));
}

void LimitPixelPath(PixelPath widest)
{
    g_limit.store(static_cast<int>(widest), std::memory_order_relaxed);
    // The kernels written once for every width keep to the same limit.
    nbkernels::LimitKernelUnits(static_cast<int>(widest));
}
