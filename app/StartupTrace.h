// Start-up marks: with LW_STARTUP_TRACE set, each mark writes the monotonic clock's time in
// milliseconds, the process's processor time so far (all threads, in milliseconds) and its name
// to standard error, so a start can be timed step by step, on a busy machine too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

inline void StartupMark(const char* name)
{
    static const bool on = std::getenv("LW_STARTUP_TRACE") != nullptr;
    if (!on)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    std::fprintf(stderr, "startup %.1f %.1f %s\n", now.tv_sec * 1000.0 + now.tv_nsec / 1e6,
                 used.tv_sec * 1000.0 + used.tv_nsec / 1e6, name);
}
