// Shared pieces of the benchmark programs: outside tools run as processes, a photograph-like test
// picture and its anymap form, a private folder for the files a benchmark works on, the
// thread-count arguments of the parallel pixel benchmarks and the timing of one run after another.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/BenchUnits.h"
#include "libs/GCL/GFileName.h"
#include "platform/win32/WinPath.h"

extern char** environ;

namespace bench {

// Runs the program (args[0], a full path) with an argument list and no shell; standard input
// from /dev/null, standard output to the file given, standard error discarded. Its exit status,
// or -1 when it could not be run or did not exit normally.
inline int RunTool(const std::vector<std::string>& args, const std::string& out = "/dev/null")
{
    std::vector<std::string> copy(args);
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveTool(const char* path)
{
    return ::access(path, X_OK) == 0;
}

// A virtual X server of a benchmark's own; the server picks a free display number itself
// (-displayfd) and the object ends it.
struct VirtualXServer {
    pid_t pid = -1;
    std::string display;
    explicit VirtualXServer(const std::vector<std::string>& screenArgs)
    {
        int fds[2] = {-1, -1};
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        const int serverFd = fds[1] == 3 ? 4 : 3;
        std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", std::to_string(serverFd), "-nolisten", "tcp"};
        args.insert(args.end(), screenArgs.begin(), screenArgs.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], serverFd);
        pid_t started = -1;
        const bool ok = posix_spawn(&started, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string answer;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ok && answer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd wait{fds[0], POLLIN, 0};
            if (poll(&wait, 1, 100) > 0) {
                char chunk[32];
                const ssize_t n = read(fds[0], chunk, sizeof chunk);
                if (n <= 0)
                    break; // the server ended without serving
                answer.append(chunk, static_cast<std::size_t>(n));
            }
        }
        close(fds[0]);
        if (!ok)
            return;
        if (answer.find('\n') == std::string::npos || answer.find_first_of("0123456789") != 0) {
            kill(started, SIGTERM);
            waitpid(started, nullptr, 0);
            return;
        }
        pid = started;
        display = ":" + answer.substr(0, answer.find('\n'));
    }
    ~VirtualXServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;
};

// A smooth picture with some noise, like a photograph; 0xAARRGGBB, opaque, rows top-down.
inline std::vector<std::uint32_t> PhotoLikePixels(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t state = 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t noise = (state >> 28);
            const std::uint32_t r = (x * 255 / width + noise) & 255;
            const std::uint32_t g = (y * 255 / height + noise) & 255;
            const std::uint32_t b = ((x + y) * 255 / (width + height)) & 255;
            pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return pixels;
}

// The picture as a binary PPM file, the input of the outside tools' writers.
inline std::vector<std::uint8_t> PpmBytes(const std::vector<std::uint32_t>& pixels, std::uint32_t width,
                                          std::uint32_t height)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.reserve(bytes.size() + pixels.size() * 3);
    for (std::uint32_t v : pixels) {
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// A private folder under /tmp, removed with everything in it on destruction; known by its host
// path and by its Windows-form name (with a trailing separator) for the codecs.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag)
    {
        std::string name = "/tmp/lw-bench-" + tag + "-XXXXXX";
        if (!mkdtemp(name.data()))
            std::abort();
        m_host = name;
        m_windows = GFileName(lwplatform::FromHostPath(m_host).c_str());
        m_windows.AddSeparator();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Host() const { return m_host; }
    std::string HostFile(const std::string& name) const { return m_host + "/" + name; }
    GFileName File(const char* name) const { return m_windows + name; }

private:
    std::string m_host;
    GFileName m_windows;
};

// The parallel pixel benchmarks take a thread count as their second argument, 0 for all cores:
// the processors this program may run on (taskset, a container's share), not those the machine has,
// so that a run limited to some processors gives ours and the peer one thread per processor each.
inline int AllCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

inline int ThreadsOf(const benchmark::State& state, int arg = 1)
{
    return state.range(arg) == 0 ? AllCores() : static_cast<int>(state.range(arg));
}

// The times of one case over the repetitions of a run: assigning a time adds it, reading gives the
// median of those added so far, so a ratio printed with the last repetition is one of medians.
// The median of the values (0 for none).
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Seconds of a CPU clock (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID).
inline double ClockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class RunSeconds {
public:
    RunSeconds& operator=(double seconds)
    {
        m_runs.push_back(seconds);
        return *this;
    }
    operator double() const
    {
        return Median(m_runs);
    }

private:
    std::vector<double> m_runs;
};

// Our own times by case, kept so a peer's benchmark can report its ratio to ours.
inline std::map<std::string, RunSeconds>& OurSeconds()
{
    static std::map<std::string, RunSeconds> seconds;
    return seconds;
}

// A peer's benchmark reports ours/peer, our time for the same case over its own (below 1: we are
// faster), when ours has run; and the thread count. Both are the medians of the repetitions run
// so far (--benchmark_repetitions), not the last repetition's times.
// The peer's times are kept by the calling function and the case.
inline void ReportRatio(benchmark::State& state, const std::string& key, double peerSeconds, int threads,
                        const char* peerFunction = __builtin_FUNCTION())
{
    static std::map<std::string, RunSeconds> peers;
    RunSeconds& peer = peers[std::string(peerFunction) + "\n" + key];
    peer = peerSeconds;
    const auto it = OurSeconds().find(key);
    if (it != OurSeconds().end() && peerSeconds > 0)
        state.counters["ours/peer"] = it->second / static_cast<double>(peer);
    state.counters["threads"] = threads;
}

// Runs the body once to warm up (pages touched, tables and caches built), then once an iteration;
// each run's time is also the iteration's manual time. Answers the mean seconds of a run.
template <class Body>
double MeanRunSeconds(benchmark::State& state, Body&& body)
{
    body();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    return total / static_cast<double>(state.iterations());
}

} // namespace bench
