// Test entry point: every test process gets a private, empty profile folder (the C: drive and the
// temporary folder live there), so tests never touch the user's real files.
// The variables the tests read are given defaults here: ctest's per-test environment holds only
// one entry of a list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// The font configuration library links its patterns to their elements by offsets, which the leak
// checker cannot follow: the configuration and patterns the font engines keep for the life of the
// process would be reported as lost by every test that measures or draws text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The source tree and its test data, for a test run by hand as well as under ctest.
    setenv("LW_SOURCE_DIR", LW_SOURCE_DIR_DEFAULT, 0);
    setenv("LW_TEST_DATA", LW_SOURCE_DIR_DEFAULT "/tests/data", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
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
