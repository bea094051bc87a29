// The replay program of every fuzz target (the lw_fuzzers target of fuzz/CMakeLists.txt): each
// fuzz_<what>.cpp is compiled into it once with its libFuzzer entry points renamed to
// LwFuzzEntry_fuzz_<what> and LwFuzzInit_fuzz_<what> (and its leak checker hook, if it has one, to
// LwFuzzLeaks_fuzz_<what>), listed in the generated table of FuzzDispatch.h. The program's own entry
// points hand over to the target named by LW_FUZZ_TARGET in the environment, so that one link of
// the instrumented libraries serves every target's replay (cmake/LwFuzzReplay.cmake).
#include "FuzzDispatch.h"

#include "FuzzArtifacts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const LwFuzzTarget* SelectedFuzzTarget()
{
    static const LwFuzzTarget* const selected = [] {
        const char* name = std::getenv("LW_FUZZ_TARGET");
        if (!name)
            return static_cast<const LwFuzzTarget*>(nullptr);
        for (std::size_t i = 0; i < kLwFuzzTargetCount; ++i)
            if (std::strcmp(kLwFuzzTargets[i].name, name) == 0)
                return &kLwFuzzTargets[i];
        return static_cast<const LwFuzzTarget*>(nullptr);
    }();
    return selected;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const LwFuzzTarget* target = SelectedFuzzTarget();
    if (!target) {
        const char* name = std::getenv("LW_FUZZ_TARGET");
        std::fprintf(stderr, "LW_FUZZ_TARGET %s%s%s: the fuzz target to run, one of:\n", name ? "names no target (" : "is not set",
                     name ? name : "", name ? ")" : "");
        for (std::size_t i = 0; i < kLwFuzzTargetCount; ++i)
            std::fprintf(stderr, "  %s\n", kLwFuzzTargets[i].name);
        std::exit(2);
    }
    LwFuzzDefaultArtifactPrefix(argc, argv, target->name);
    return target->initialize ? target->initialize(argc, argv) : 0;
}

namespace {

double ProcessCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

// With LW_FUZZ_CPU_TIMES set (the replay does), each input's processor time (every thread of this
// process, user and system) is written after it runs: the replay judges an input by the work it
// costs, which does not grow when the machine is busy, as the clock time the fuzzer reports does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool report = std::getenv("LW_FUZZ_CPU_TIMES") != nullptr;
    if (!report)
        return SelectedFuzzTarget()->testOneInput(data, size);
    const double before = ProcessCpuMilliseconds();
    const int result = SelectedFuzzTarget()->testOneInput(data, size);
    std::fprintf(stderr, "lw-fuzz: input of %zu bytes took %.0f ms of processor time\n", size,
                 ProcessCpuMilliseconds() - before);
    return result;
}

// Only the leaks the selected target declares as the libraries' own are passed over.
extern "C" const char* __lsan_default_suppressions()
{
    const LwFuzzTarget* target = SelectedFuzzTarget();
    return target && target->leakSuppressions ? target->leakSuppressions() : "";
}
