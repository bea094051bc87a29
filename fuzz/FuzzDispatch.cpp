// The replay program of every fuzz target (the lw_fuzzers target of fuzz/CMakeLists.txt): each
// fuzz_<what>.cpp is compiled into it once with its libFuzzer entry points renamed to
// LwFuzzEntry_fuzz_<what> and LwFuzzInit_fuzz_<what> (and its leak checker hook, if it has one, to
// LwFuzzLeaks_fuzz_<what>), listed in the generated table of FuzzDispatch.h. The program's own entry
// points hand over to the target named by LW_FUZZ_TARGET in the environment, so that one link of
// the instrumented libraries serves every target's replay (cmake/LwFuzzReplay.cmake).
#include "FuzzDispatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    return target->initialize ? target->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return SelectedFuzzTarget()->testOneInput(data, size);
}

// Only the leaks the selected target declares as the libraries' own are passed over.
extern "C" const char* __lsan_default_suppressions()
{
    const LwFuzzTarget* target = SelectedFuzzTarget();
    return target && target->leakSuppressions ? target->leakSuppressions() : "";
}
