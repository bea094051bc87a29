// Screenshots for review of the scanner manager's windows: the source selection and a SANE
// device's own window. (Kept apart from the threaded scanner tests: the screenshots are drawn with
// Qt's own threads.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win32/WinClock.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinLibrary.h"
#include "tests/print/ScanTestSupport.h"
#include "tests/support/IdleScript.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/Screenshots.h"

// Runs the client against the manager library itself, not a script: first the selection dialog,
// which is cancelled, then a scan whose source window is photographed and cancelled.
TEST(ScannerWindowsScreenshot, SelectionAndSourceWindows)
{
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") ||
                           std::filesystem::exists("/usr/lib/sane/libsane-test.so.1"),
                       "SANE's test backend");
    const std::string& dir = scantest::SaneConfigDir();
    // SANE loads the backends named in this list, so it must be written before the restart below.
    std::ofstream(dir + "/dll.conf") << "test\n";
    std::filesystem::remove(dir + "/test.conf"); // the backend's own defaults
    HMODULE module = LoadLibraryA("TWAIN_32.DLL");
    ASSERT_NE(module, nullptr);
    const scantest::ManagerHooks hooks = scantest::HooksOf(module);
    ASSERT_NE(hooks.restartSane, nullptr);
    hooks.restartSane();
    const auto entry = reinterpret_cast<twain::DSMENTRYPROC>(GetProcAddress(module, "DSM_Entry"));
    {
        // This scope ends before FreeLibrary, because the client calls into the module through the
        // entry and may still do so while it is destroyed.
        scantest::TestHost host;
        PImport client;
        client.SetEntryForTesting(entry);
        host.client = &client;
        bool shot = false;
        lwplatform::test::UseManualClock();
        {
            lwtest::IdleScript script;
            // SelectSource does not return while its dialog is open, so the screenshot and the
            // cancel are queued beforehand and run from the idle script.
            script.Then([&shot] {
                HWND dialog = FindWindowA(nullptr, "Bron selecteren");
                ASSERT_NE(dialog, nullptr);
                QRect area;
                shot = lwtest::SaveScreenshot(lwtest::ComposeTopLevels({dialog}, &area), "scan_select_source.png");
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            });
            client.SelectSource();
        }
        lwplatform::test::UseRealClock();
        EXPECT_TRUE(shot);

        ASSERT_TRUE(client.AcquireScan());
        HWND window = hooks.sourceWindow();
        ASSERT_NE(window, nullptr);
        QRect area;
        EXPECT_TRUE(lwtest::SaveScreenshot(lwtest::ComposeTopLevels({window}, &area), "scan_source_window.png"));
        ASSERT_EQ(hooks.pressSourceButton(IDCANCEL), 1);
        // The press alone does not finish the session: messages have to reach the client before it
        // closes the manager.
        EXPECT_TRUE(scantest::PumpToClientUntil(host, client, [&client] { return !client.ManagerOpen(); }));
        // The client is declared after the host and so dies first; the host must not keep a
        // pointer to it.
        host.client = nullptr;
    }
    FreeLibrary(module);
}
