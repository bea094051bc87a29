// The scanner window's read on the source's worker thread, as ThreadSanitizer runs it: the page is
// read while the window's thread goes on, the ready message brings it to the client, which opens
// it; a second scan in the same process works the same. (SANE's test backend is only read to the
// end here: a read it is made to stop ends its own reader thread by cancelling it, which the
// sanitizer's runtime cannot follow.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win32/WinLibrary.h"
#include "tests/scan/ScanTestSupport.h"
#include "tests/support/OutsideTools.h"

TEST(TwainWorker, TheWindowsScanIsReadOnTheWorkerAndOpened)
{
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") ||
                           std::filesystem::exists("/usr/lib/sane/libsane-test.so.1"),
                       "SANE's test backend");
    const std::string& dir = scantest::SaneConfigDir();
    std::ofstream(dir + "/dll.conf") << "test\n";
    std::filesystem::remove(dir + "/test.conf"); // the backend's own defaults: grey, 8 bits, 50 dpi
    HMODULE module = LoadLibraryA("TWAIN_32.DLL");
    ASSERT_NE(module, nullptr);
    const scantest::ManagerHooks hooks = scantest::HooksOf(module);
    ASSERT_NE(hooks.restartSane, nullptr);
    hooks.restartSane();
    const auto entry = reinterpret_cast<twain::DSMENTRYPROC>(GetProcAddress(module, "DSM_Entry"));
    {
        scantest::TestHost host;
        for (int scan = 1; scan <= 2; ++scan) {
            SCOPED_TRACE(scan);
            PImport client;
            client.SetEntryForTesting(entry);
            host.client = &client;
            ASSERT_TRUE(client.AcquireScan());
            ASSERT_TRUE(scantest::ScanFromSourceWindow(module, host, client));
            host.client = nullptr;
            ASSERT_EQ(host.pictures.size(), static_cast<std::size_t>(scan));
            const GSize size = host.pictures.back()->GetBackground()->GetPixMap()->GetSize();
            EXPECT_GT(size.cx, 0);
            EXPECT_GT(size.cy, 0);
            EXPECT_EQ(hooks.sourceWindow(), nullptr);
        }
        EXPECT_EQ(host.closedCalls, 2);
    }
    FreeLibrary(module);
}
