// Row-parallel loops of the channel operations. Work is split into bands of whole rows that
// never write the same bytes and only read the unchanged input, so the result does not depend on
// the number of threads.
#pragma once

#include <algorithm>
#include <atomic>

#include "document/GProgressListener.h"

// Threads the channel operations use: 0 (the default) means one per processor the calling thread
// may run on.
void SetPixelThreadCount(int count);
int GetPixelThreadCount();

// The number of threads to use for a job of `items` units, each at least `grain` units large.
int PixelThreadsFor(long long items, long long grain);

using PixelWork = void (*)(void* context, int worker) noexcept;

// Runs work(context, 0) on the calling thread and work(context, w) for w = 1, 2, ... on up to
// threads-1 workers of a pool kept for the process; returns once every call has returned.
// Workers busy in another call (a concurrent or a nested one) or that could not be started are
// left out, so fewer calls (down to only worker 0) may be made than asked for.
void RunOnPixelWorkers(int threads, PixelWork work, void* context);

// Runs body(worker, begin, end) over [0, count) in chunks of `chunk` on up to `threads` threads
// (the calling thread is one of them). `worker` is 0..threads-1, so each thread can use its own
// preallocated buffers; every chunk runs exactly once, whatever the number of threads taking part.
template <class Body>
void ParallelChunks(int threads, int count, int chunk, Body&& body)
{
    if (count <= 0)
        return;
    chunk = std::max(chunk, 1);
    const int chunks = (count - 1) / chunk + 1;
    if (threads <= 1 || chunks == 1) {
        body(0, 0, count);
        return;
    }
    std::atomic<int> next{0};
    auto run = [&](int worker) {
        for (;;) {
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= chunks)
                return;
            const int begin = i * chunk;
            body(worker, begin, count - begin > chunk ? begin + chunk : count);
        }
    };
    const PixelWork work = [](void* context, int worker) noexcept { (*static_cast<decltype(run)*>(context))(worker); };
    RunOnPixelWorkers(std::min(threads, chunks), work, &run);
}

// ParallelChunks over the rows 0..height-1 with the progress calls of a row loop: with `report`,
// SetMainProgressPercent(0) first, p = y*100/height for each row y whose p is a multiple of 5,
// and 0 at the end. The calls come from the calling thread, in row order, each made once its row
// has been taken up by a worker, so the sequence is the same whatever the number of threads.
template <class Body>
void ParallelRows(int threads, int height, int chunk, bool report, Body&& body)
{
    int reported = 0;
    auto reportUpTo = [&](int rows) {
        for (; reported < rows; ++reported) {
            const int p = static_cast<int>(static_cast<long long>(reported) * 100 / height);
            if (p % 5 == 0)
                SetMainProgressPercent(p);
        }
    };
    if (report)
        SetMainProgressPercent(0);
    ParallelChunks(threads, height, chunk, [&](int worker, int begin, int end) {
        if (report && worker == 0)
            reportUpTo(end);
        body(worker, begin, end);
    });
    if (report) {
        reportUpTo(height);
        SetMainProgressPercent(0);
    }
}
