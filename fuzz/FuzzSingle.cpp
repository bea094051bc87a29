// The libFuzzer entry points of a program with one fuzz target (LW_FUZZ_ONE, e.g. fuzz_png), whose
// source was compiled with its own entry points renamed (cmake/LwHelpers.cmake, lw_fuzz).
#include "FuzzArtifacts.h"

#include <cstddef>
#include <cstdint>

#define LW_FUZZ_JOIN2(a, b) a##b
#define LW_FUZZ_JOIN(a, b) LW_FUZZ_JOIN2(a, b)
#define LW_FUZZ_ENTRY LW_FUZZ_JOIN(LwFuzzEntry_, LW_FUZZ_ONE)
#define LW_FUZZ_INIT LW_FUZZ_JOIN(LwFuzzInit_, LW_FUZZ_ONE)
#define LW_FUZZ_LEAKS LW_FUZZ_JOIN(LwFuzzLeaks_, LW_FUZZ_ONE)
#define LW_FUZZ_STR2(a) #a
#define LW_FUZZ_STR(a) LW_FUZZ_STR2(a)

extern "C" int LW_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LW_FUZZ_INIT(int* argc, char*** argv);
extern "C" __attribute__((weak)) const char* LW_FUZZ_LEAKS();

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    LwFuzzDefaultArtifactPrefix(argc, argv, LW_FUZZ_STR(LW_FUZZ_ONE));
    return LW_FUZZ_INIT ? LW_FUZZ_INIT(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return LW_FUZZ_ENTRY(data, size);
}

extern "C" const char* __lsan_default_suppressions()
{
    return LW_FUZZ_LEAKS ? LW_FUZZ_LEAKS() : "";
}
