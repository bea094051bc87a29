// Start-up marks: with LW_STARTUP_TRACE set, each mark writes the monotonic clock's time in
// milliseconds, the process's processor time so far (all threads, in milliseconds), its page
// faults so far (those that only mapped a page, then those that read one from disk) and its name
// to standard error, so a start can be timed step by step, on a busy machine too. A test may watch
// the marks in order (StartupMarkWatcher): what the start has done by each of them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

// Called with each mark's name as the start passes it (null: nobody watches).
using StartupMarkWatch = void (*)(const char* name);
inline StartupMarkWatch& StartupMarkWatcher()
{
    static StartupMarkWatch watcher = nullptr;
    return watcher;
}

inline void StartupMark(const char* name)
{
    if (const StartupMarkWatch watch = StartupMarkWatcher())
        watch(name);
    static const bool on = std::getenv("LW_STARTUP_TRACE") != nullptr;
    if (!on)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "startup %.1f %.1f %ld %ld %s\n", now.tv_sec * 1000.0 + now.tv_nsec / 1e6,
                 used.tv_sec * 1000.0 + used.tv_nsec / 1e6, usage.ru_minflt, usage.ru_majflt, name);
}
