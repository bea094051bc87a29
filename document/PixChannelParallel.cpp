#include "document/PixChannelParallel.h"

namespace {
std::atomic<int> g_threadCount{0};
}

void SetPixelThreadCount(int count)
{
    g_threadCount.store(count < 0 ? 0 : count);
}

int GetPixelThreadCount()
{
    const int n = g_threadCount.load();
    if (n > 0)
        return n;
    const unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : static_cast<int>(std::min(hw, 64u));
}

int PixelThreadsFor(long long items, long long grain)
{
    const long long byWork = grain > 0 ? items / grain : items;
    return static_cast<int>(std::max(1LL, std::min<long long>(GetPixelThreadCount(), byWork)));
}
