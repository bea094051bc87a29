/*
 * Keeps one process-wide sink in an atomic pointer and turns a listener's step counts into
 * percentages for it. Begin stores the step total, Step scales a count into the listener's range
 * and forwards it only when the percentage changes, and End may hide the bar.
 */
#include "document/GProgressListener.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace {
std::atomic<ProgressSink*> g_sink{nullptr};
}

ProgressSink* SetProgressSink(ProgressSink* sink)
{
    return g_sink.exchange(sink);
}

ProgressSink* GetProgressSink()
{
    return g_sink.load();
}

void SetMainProgress(int done, int total)
{
    if (ProgressSink* sink = g_sink.load())
        sink->SetMainProgress(done, total);
}

void SetMainProgressPercent(int percent)
{
    SetMainProgress(percent, 100);
}

void ProgressListener::SetRange(const ProgressRange& range)
{
    from = range.from;
    to = range.to;
}

void ProgressListener::Begin(unsigned newTotal)
{
    total = newTotal;
    last = 0;
}

// With the range 50 to 100 and 200 steps, Step(50) gives 50 x 50 / 200 + 50 = 62.
void ProgressListener::Step(unsigned done)
{
    // A task begun with no steps would divide by zero; it counts as one step.
    const std::int64_t steps = total == 0 ? 1 : total;
    // 64-bit: done x (to - from) overflows 32 bits for large step counts.
    std::int64_t p = static_cast<std::int64_t>(done) * (static_cast<std::int64_t>(to) - from) / steps + from;
    if (p > std::numeric_limits<int>::max())
        p = std::numeric_limits<int>::max();
    if (p < std::numeric_limits<int>::min())
        p = std::numeric_limits<int>::min();
    const int percent = static_cast<int>(p);
    if (percent == last)
        return;
    last = percent;
    SetMainProgress(percent, 100);
}

void ProgressListener::End()
{
    // A listener for 0 to 50 leaves the bar up for the task that follows.
    if (to == 100)
        SetMainProgress(0, 1);
}
