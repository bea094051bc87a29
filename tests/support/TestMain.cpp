// Test entry point: every test process gets a private, empty profile folder (the C: drive and the
// temporary folder live there), so tests never touch the user's real files. Tests run headless and
// find the source tree's data whether started by ctest or by hand.
#include "tests/support/ChildTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Under the sanitizers every report ends the test process with a failure, leaks included; the
// environment's *SAN_OPTIONS still win.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:halt_on_error=1:abort_on_error=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

// Not leaks of ours: fontconfig keeps its configuration and font patterns for the life of the
// process (Qt's font database asks for them once and never frees them).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    lwtest::RegisterChildTest();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LW_SOURCE_DIR", LW_SOURCE_ROOT, 0);
    setenv("LW_TEST_DATA", LW_SOURCE_ROOT "/tests/data", 0);
    char dirTemplate[] = "/tmp/lw-test-XXXXXX";
    const char* profile = mkdtemp(dirTemplate);
    if (profile)
        setenv("LW_PROFILE_DIR", profile, 1);
    const int rc = RUN_ALL_TESTS();
    if (profile) {
        std::error_code ec;
        std::filesystem::remove_all(profile, ec);
    }
    return rc;
}
