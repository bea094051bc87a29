// Where a fuzz program run by hand writes what it finds. libFuzzer writes a crash, leak or
// timeout input into the current folder unless told otherwise (-artifact_prefix), which put
// findings at the top of the source tree when a target was run from there. Unless the command
// line names a prefix, each finding goes to fuzz-findings/<target>/ of the build tree that holds
// the program (build-asan/fuzz/<program> → build-asan/fuzz-findings/<target>/), as scripts/fuzz.sh
// puts them.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Adds -artifact_prefix=<build tree>/fuzz-findings/<target>/ to the arguments when none is given.
// The new argument vector lives as long as the program (libFuzzer keeps pointers into it).
inline void LwFuzzDefaultArtifactPrefix(int* argc, char*** argv, const char* target)
{
    if (!argc || !argv || !*argv || !target)
        return;
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0)
            return;
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    std::string dir(exe, static_cast<std::size_t>(n));
    // The program's folder (…/fuzz), then the build tree above it.
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = dir.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return;
        dir.resize(slash);
    }
    std::string findings = dir + "/fuzz-findings";
    mkdir(findings.c_str(), 0755);
    findings += "/";
    findings += target;
    mkdir(findings.c_str(), 0755);
    static std::string flag;
    flag = "-artifact_prefix=" + findings + "/";
    static char** args = nullptr;
    args = static_cast<char**>(std::calloc(static_cast<std::size_t>(*argc) + 2, sizeof(char*)));
    if (!args)
        return;
    args[0] = (*argv)[0];
    args[1] = flag.data();
    for (int i = 1; i < *argc; ++i)
        args[i + 1] = (*argv)[i];
    *argv = args;
    ++*argc;
}
