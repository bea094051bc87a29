// Test entry point: every test process gets a private, empty profile folder (the C: drive and the
// temporary folder live there), so tests never touch the user's real files.
// The variables the tests read are given defaults here: ctest's per-test environment holds only
// one entry of a list.
#include "tests/support/ChildTest.h"

#include <gtest/gtest.h>

#include <cstdio>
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

extern "C" const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}

// The font configuration library links its patterns to their elements by offsets, which the leak
// checker cannot follow: the configuration and patterns the font engines keep for the life of the
// process would be reported as lost by every test that measures or draws text.
// SANE's test backend allocates each frame's buffer on its reader thread and frees it there once
// the whole frame is written; a scan ended early (a cancel, a read error) ends that thread by
// cancelling it, and the buffer is lost inside the backend, which the scanner tests do on purpose.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libsane-test.so\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    lwtest::RegisterChildTest();
    // The source tree and its test data, for a test run by hand as well as under ctest.
    setenv("LW_SOURCE_DIR", LW_SOURCE_DIR_DEFAULT, 0);
    setenv("LW_TEST_DATA", LW_SOURCE_DIR_DEFAULT "/tests/data", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The second process of a two-process test shares its parent's profile, and with it the scope
    // of named objects and message sockets; the parent removes the folder.
    char dirTemplate[] = "/tmp/lw-test-XXXXXX";
    const bool child = std::getenv(lwtest::kChildTestVariable) && std::getenv("LW_PROFILE_DIR");
    const char* profile = child ? nullptr : mkdtemp(dirTemplate);
    if (profile)
        setenv("LW_PROFILE_DIR", profile, 1);
    const int rc = RUN_ALL_TESTS();
    // CTest runs a whole suite in one process (cmake/LwTestSuites.cmake) and reports the entry as
    // skipped on this line only: one skipped test among others that passed or failed is not.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (rc == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0 && run.failed_test_count() == 0)
        std::printf("lw-test: every test was skipped\n");
    if (profile) {
        std::error_code ec;
        std::filesystem::remove_all(profile, ec);
    }
    return rc;
}
