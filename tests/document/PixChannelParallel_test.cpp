// The parallel loops over the pixel worker pool: every chunk runs once, worker numbers stay in
// range and belong to one thread each, and calls made at once from several threads, from inside
// a body, or many times in a row all finish with the same coverage.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sched.h>

#include "document/PixChannelParallel.h"
#include "tests/document/ProgressFake.h"

namespace {

// What one call of ParallelChunks did: how often each item ran and, per worker number, the
// threads that used it.
struct Record {
    explicit Record(int count) : runs(static_cast<size_t>(count)) {}

    std::vector<std::atomic<int>> runs;
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> calls; // worker, thread
    std::vector<std::pair<int, int>> ranges;            // begin, end
};

// Checks the record of ParallelChunks(threads, count, chunk) made on the calling thread.
void ExpectOneCoverage(Record& rec, int threads, int count, int chunk)
{
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(rec.runs[static_cast<size_t>(i)].load(), 1) << "item " << i;
    // One thread: a single call over everything.
    const int step = threads <= 1 ? std::max(count, 1) : std::max(chunk, 1);
    for (const auto& [begin, end] : rec.ranges) {
        EXPECT_EQ(begin % step, 0) << begin;
        EXPECT_EQ(end, std::min(count, begin + step)) << begin;
    }
    std::vector<std::set<std::thread::id>> threadsOf(static_cast<size_t>(std::max(threads, 1)));
    std::set<std::thread::id> all;
    for (const auto& [worker, id] : rec.calls) {
        ASSERT_GE(worker, 0);
        ASSERT_LT(worker, std::max(threads, 1));
        threadsOf[static_cast<size_t>(worker)].insert(id);
        if (worker == 0) {
            EXPECT_EQ(id, std::this_thread::get_id()) << "worker 0 is the calling thread";
        }
    }
    size_t used = 0;
    for (const auto& ids : threadsOf) {
        EXPECT_LE(ids.size(), 1u) << "a worker number shared by several threads";
        used += ids.size();
        all.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(all.size(), used) << "a thread under several worker numbers";
}

void RecordedChunks(Record& rec, int threads, int count, int chunk)
{
    ParallelChunks(threads, count, chunk, [&](int worker, int begin, int end) {
        for (int i = begin; i < end; ++i)
            ++rec.runs[static_cast<size_t>(i)];
        std::lock_guard lock(rec.mutex);
        rec.calls.emplace_back(worker, std::this_thread::get_id());
        rec.ranges.emplace_back(begin, end);
    });
}

TEST(ParallelChunks, RunsEveryChunkOnceOnNumberedWorkers)
{
    struct Case {
        int threads, count, chunk;
    };
    const Case cases[] = {
        {1, 100, 7},  {2, 100, 7},   {3, 100, 7},   {8, 100, 7},  {8, 1000, 1}, {8, 64, 64}, {8, 65, 64},
        {8, 1, 1},    {8, 0, 4},     {8, -5, 4},    {8, 50, 0},   {8, 50, -3},  {3, 7, 100}, {0, 30, 2},
        {-2, 30, 2},  {64, 500, 3},  {200, 500, 1}, {5, 5, 1},    {8, 9, 1},
    };
    for (const Case& c : cases) {
        Record rec(std::max(c.count, 0));
        RecordedChunks(rec, c.threads, c.count, c.chunk);
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " items, chunk " << c.chunk);
        ExpectOneCoverage(rec, c.threads, std::max(c.count, 0), c.chunk);
        EXPECT_EQ(rec.ranges.empty(), c.count <= 0);
    }
}

TEST(ParallelChunks, ChunksNearTheTopOfTheRangeDoNotOverflow)
{
    const int chunk = 1 << 30;
    std::mutex mutex;
    std::set<std::pair<int, int>> ranges;
    ParallelChunks(4, INT_MAX, chunk, [&](int, int begin, int end) {
        std::lock_guard lock(mutex);
        ranges.emplace(begin, end);
    });
    const std::set<std::pair<int, int>> expected{{0, chunk}, {chunk, INT_MAX}};
    EXPECT_EQ(ranges, expected);
}

TEST(ParallelChunks, SharesChunksAmongPoolWorkers)
{
    // The first chunk holds back until a chunk has run under another worker number, which only
    // happens when pool workers take part; the deadline keeps a broken pool from hanging the test.
    std::array<std::atomic<int>, 4> ran{}, used{};
    ParallelChunks(4, 64, 1, [&](int worker, int begin, int) {
        used[static_cast<size_t>(worker)] = 1;
        if (begin != 0) {
            ++ran[static_cast<size_t>(worker)];
            return;
        }
        auto othersRan = [&] {
            int n = 0;
            for (int w = 0; w < 4; ++w)
                n += w == worker ? 0 : ran[static_cast<size_t>(w)].load();
            return n;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (othersRan() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    int workers = 0;
    for (const auto& u : used)
        workers += u.load();
    EXPECT_GE(workers, 2) << "a single thread ran every chunk";
}

TEST(ParallelChunks, ManySmallCallsInARow)
{
    std::atomic<long long> sum{0};
    const int calls = 20000;
    for (int k = 0; k < calls; ++k)
        ParallelChunks(1 + k % 8, 8, 1, [&](int worker, int begin, int end) {
            EXPECT_LT(worker, 1 + k % 8);
            for (int i = begin; i < end; ++i)
                sum += i + 1;
        });
    EXPECT_EQ(sum.load(), 36LL * calls);
}

TEST(ParallelChunks, CallersOnSeveralThreadsAtOnce)
{
    const int callers = 4, rounds = 300;
    std::atomic<int> faults{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < callers; ++t) {
        pool.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                const int threads = 2 + (t + r) % 7, count = 40 + r % 23, chunk = 1 + r % 5;
                Record rec(count);
                RecordedChunks(rec, threads, count, chunk);
                ExpectOneCoverage(rec, threads, count, chunk);
                if (testing::Test::HasFailure())
                    ++faults;
            }
        });
    }
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST(ParallelChunks, NestedCallsRunEveryInnerChunkOnce)
{
    const int outer = 16, inner = 50, innermost = 6;
    std::vector<std::atomic<int>> runs(outer * inner * innermost);
    std::atomic<int> badWorker{0};
    ParallelChunks(8, outer, 1, [&](int, int o0, int o1) {
        for (int o = o0; o < o1; ++o)
            ParallelChunks(8, inner, 3, [&](int w, int i0, int i1) {
                badWorker += w < 0 || w >= 8;
                for (int i = i0; i < i1; ++i)
                    ParallelChunks(3, innermost, 1, [&](int v, int j0, int j1) {
                        badWorker += v < 0 || v >= 3;
                        for (int j = j0; j < j1; ++j)
                            ++runs[static_cast<size_t>((o * inner + i) * innermost + j)];
                    });
            });
    });
    EXPECT_EQ(badWorker.load(), 0);
    for (size_t k = 0; k < runs.size(); ++k)
        ASSERT_EQ(runs[k].load(), 1) << k;
}

TEST(ParallelChunks, NestedCallsFromSeveralThreadsAtOnce)
{
    std::atomic<long long> sum{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] {
            for (int r = 0; r < 50; ++r)
                ParallelChunks(8, 10, 1, [&](int, int a, int b) {
                    for (int o = a; o < b; ++o)
                        ParallelChunks(8, 100, 7, [&](int, int i0, int i1) {
                            for (int i = i0; i < i1; ++i)
                                sum += i;
                        });
                });
        });
    for (auto& th : callers)
        th.join();
    EXPECT_EQ(sum.load(), 3LL * 50 * 10 * 4950);
}

TEST(ParallelRows, ReportsProgressFromTheCallingThreadInRowOrder)
{
    for (int threads : {1, 2, 8}) {
        for (int height : {1, 37, 400}) {
            ProgressFake fake; // records without a lock: a call from a worker would race
            std::vector<std::atomic<int>> rows(static_cast<size_t>(height));
            ParallelRows(threads, height, 4, true, [&](int, int y0, int y1) {
                for (int y = y0; y < y1; ++y)
                    ++rows[static_cast<size_t>(y)];
            });
            EXPECT_EQ(fake.Percents(), ExpectedRowProgress(height)) << threads << " threads, " << height;
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(rows[static_cast<size_t>(y)].load(), 1) << y;
        }
    }
}

} // namespace

// Left at its default, the thread count follows the processors the calling thread may run on (a
// program started under taskset or in a container's share), not the processors the machine has.
TEST(PixelThreads, DefaultCountIsTheProcessorsTheThreadMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed))
            cpus.push_back(c);
    ASSERT_FALSE(cpus.empty());
    SetPixelThreadCount(0);
    EXPECT_EQ(GetPixelThreadCount(), std::min(static_cast<int>(cpus.size()), 64));
    // A thread of its own, limited to one processor and then to two (where there are two).
    for (size_t n : {size_t{1}, size_t{2}}) {
        if (n > cpus.size())
            continue;
        int seen = -1;
        std::thread limited([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (size_t i = 0; i < n; ++i)
                CPU_SET(cpus[i], &some);
            if (sched_setaffinity(0, sizeof some, &some) == 0)
                seen = GetPixelThreadCount();
        });
        limited.join();
        EXPECT_EQ(seen, static_cast<int>(n)) << "limited to " << n << " processors";
    }
    // A count set explicitly is kept whatever the processors.
    SetPixelThreadCount(3);
    EXPECT_EQ(GetPixelThreadCount(), 3);
    SetPixelThreadCount(0);
}
