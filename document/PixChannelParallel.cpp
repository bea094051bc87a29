#include "document/PixChannelParallel.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#ifdef __linux__
#include <sched.h>
#endif
#include <thread>

namespace {

std::atomic<int> g_threadCount{0};

// At most this many pool workers: with the calling thread, the cap of GetPixelThreadCount.
constexpr int kMaxWorkers = 63;

// How long a waiting thread polls before it sleeps: long enough to catch the next call of a
// loop of calls, short enough that idle workers do not keep cores busy.
constexpr std::chrono::microseconds kSpin{50};

// Polls done() for up to kSpin; true once it holds.
template <class Done>
bool SpinUntil(Done&& done)
{
    const auto end = std::chrono::steady_clock::now() + kSpin;
    for (unsigned i = 1;; ++i) {
        if (done())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= end)
            return false;
    }
}

// One call's work shared with pool workers. The caller waits until every worker that took the
// job has finished; `pending` drops under `mutex` so the caller, which takes the mutex before it
// returns, never destroys the job while a worker still holds it.
struct Job {
    PixelWork work;
    void* context;
    std::atomic<int> pending;
    std::mutex mutex;
    std::condition_variable done;

    void Finish()
    {
        std::lock_guard lock(mutex);
        if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
            done.notify_one();
    }

    void Wait()
    {
        SpinUntil([&] { return pending.load(std::memory_order_acquire) == 0; });
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return pending.load(std::memory_order_acquire) == 0; });
    }
};

// A pool thread. A caller claims an idle worker and posts its job; the worker takes the job,
// runs it and only then becomes idle again. A job the worker has not taken yet is revoked once the
// caller has run out of work, so a call never waits for a worker that is slow to wake.
struct Worker {
    std::atomic<bool> claimed{false};
    std::atomic<Job*> job{nullptr}; // posted, not yet taken
    int index = 0;                  // written before the job is posted
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false; // under mutex
    std::thread thread;

    void Post(Job* posted, int worker)
    {
        index = worker;
        {
            std::lock_guard lock(mutex);
            job.store(posted, std::memory_order_release);
        }
        wake.notify_one();
    }

    // True when the job was still waiting and is now withdrawn; the worker is idle again.
    bool Revoke(Job* posted)
    {
        if (!job.compare_exchange_strong(posted, nullptr, std::memory_order_acq_rel))
            return false;
        claimed.store(false, std::memory_order_release);
        return true;
    }

    // The next job posted, or null once the pool stops.
    Job* Take()
    {
        for (;;) {
            if (!SpinUntil([&] { return job.load(std::memory_order_acquire) != nullptr; })) {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stop || job.load(std::memory_order_acquire) != nullptr; });
                if (stop && job.load(std::memory_order_acquire) == nullptr)
                    return nullptr;
            }
            if (Job* taken = job.exchange(nullptr, std::memory_order_acq_rel))
                return taken;
        }
    }

    void Loop()
    {
        while (Job* current = Take()) {
            current->work(current->context, index);
            claimed.store(false, std::memory_order_release);
            current->Finish();
        }
    }
};

// Set once the pool has been destroyed at exit; later calls run on the calling thread alone.
std::atomic<bool> g_poolClosed{false};

class Pool {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    ~Pool()
    {
        g_poolClosed.store(true);
        const int started = m_started.load(std::memory_order_acquire);
        for (int i = 0; i < started; ++i) {
            Worker& w = *m_workers[static_cast<size_t>(i)];
            {
                std::lock_guard lock(w.mutex);
                w.stop = true;
            }
            w.wake.notify_one();
            w.thread.join();
        }
    }

    // Claims up to `wanted` idle workers into `out`, first starting workers up to that number;
    // returns how many were claimed.
    int Claim(int wanted, std::array<Worker*, kMaxWorkers>& out)
    {
        Grow(wanted);
        const int started = m_started.load(std::memory_order_acquire);
        int got = 0;
        for (int i = 0; i < started && got < wanted; ++i) {
            Worker* w = m_workers[static_cast<size_t>(i)].get();
            bool idle = false;
            if (!w->claimed.load(std::memory_order_relaxed) &&
                w->claimed.compare_exchange_strong(idle, true, std::memory_order_acquire))
                out[static_cast<size_t>(got++)] = w;
        }
        return got;
    }

private:
    // Starts workers until there are `wanted`; stops at the first thread that cannot be started.
    void Grow(int wanted)
    {
        if (m_started.load(std::memory_order_acquire) >= wanted)
            return;
        std::lock_guard lock(m_grow);
        for (int n = m_started.load(std::memory_order_relaxed); n < wanted; ++n) {
            auto w = std::make_unique<Worker>();
            try {
                w->thread = std::thread(&Worker::Loop, w.get());
            } catch (const std::system_error&) {
                return;
            }
            m_workers[static_cast<size_t>(n)] = std::move(w);
            m_started.store(n + 1, std::memory_order_release);
        }
    }

    std::mutex m_grow;
    std::array<std::unique_ptr<Worker>, kMaxWorkers> m_workers;
    std::atomic<int> m_started{0};
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

// The processors the calling thread may run on: a program limited to some (taskset, a container's
// share) gains nothing from more threads than those, which would only take turns on them. At most 64.
int PixelUsableProcessors()
{
    unsigned n = 0;
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        n = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    if (n == 0)
        n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 64u));
}

} // namespace

void SetPixelThreadCount(int count)
{
    g_threadCount.store(count < 0 ? 0 : count);
}

int GetPixelThreadCount()
{
    const int n = g_threadCount.load();
    if (n > 0)
        return n;
    return PixelUsableProcessors();
}

int PixelThreadsFor(long long items, long long grain)
{
    const long long byWork = grain > 0 ? items / grain : items;
    return static_cast<int>(std::max(1LL, std::min<long long>(GetPixelThreadCount(), byWork)));
}

void RunOnPixelWorkers(int threads, PixelWork work, void* context)
{
    std::array<Worker*, kMaxWorkers> helpers;
    const int got =
        threads > 1 && !g_poolClosed.load() ? ThePool().Claim(std::min(threads - 1, kMaxWorkers), helpers) : 0;
    Job job{work, context, {got}, {}, {}};
    for (int i = 0; i < got; ++i)
        helpers[static_cast<size_t>(i)]->Post(&job, i + 1);
    work(context, 0);
    for (int i = 0; i < got; ++i)
        if (helpers[static_cast<size_t>(i)]->Revoke(&job))
            job.pending.fetch_sub(1, std::memory_order_relaxed);
    if (got > 0)
        job.Wait();
}
