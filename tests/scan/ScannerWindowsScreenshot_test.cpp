// Screenshots for review of the scanner manager's windows: the source selection and a SANE
// device's own window. (Kept apart from the threaded scanner tests: the screenshots are drawn with
// Qt's own threads.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinLibrary.h"
#include "tests/scan/ScanTestSupport.h"
#include "tests/support/IdleScript.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/Screenshots.h"

// Photographs two windows in one session of the manager. The selection dialog holds up
// SelectSource until it is answered, so its checks run from an idle script; the source window
// stays open after AcquireScan returns, so its checks run in line.
TEST(ScannerWindowsScreenshot, SelectionAndSourceWindows)
{
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") ||
                           std::filesystem::exists("/usr/lib/sane/libsane-test.so.1"),
                       "SANE's test backend");
    const std::string& dir = scantest::SaneConfigDir();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // restartSane makes SANE read the folder again.
    std::ofstream(dir + "/dll.conf") << "test\n";
    // The folder is shared by the scanner tests of the process, so settings written by an earlier
    // one could still be here.
    std::filesystem::remove(dir + "/test.conf"); // the backend's own defaults
    HMODULE module = LoadLibraryA("TWAIN_32.DLL");
    ASSERT_NE(module, nullptr);
    const scantest::ManagerHooks hooks = scantest::HooksOf(module);
    ASSERT_NE(hooks.restartSane, nullptr);
    hooks.restartSane();
    const auto entry = reinterpret_cast<twain::DSMENTRYPROC>(GetProcAddress(module, "DSM_Entry"));
    {
        // This scope ends before FreeLibrary, so the client, which was given an entry point inside
        // the library, is destroyed while the library is still loaded.
        scantest::TestHost host;
        PImport client;
        client.SetEntryForTesting(entry);
        host.client = &client;
        bool shot = false;
        lwplatform::test::UseManualClock();
        {
            lwtest::IdleScript script;
            // Queued before SelectSource is called, since that call returns only once this step
            // has answered the dialog.
            script.Then([&shot] {
                HWND dialog = FindWindowA(nullptr, "Bron selecteren");
                // A failed ASSERT leaves only this lambda, not the test; shot then stays false and
                // the check after the script reports it too.
                ASSERT_NE(dialog, nullptr);
                QRect area;
                const QImage image = lwtest::ComposeTopLevels({dialog}, &area);
                shot = lwtest::SaveScreenshot(image, "scan_select_source.png");
                // The list holds the test backend's two devices, each written on its line, the
                // first chosen; the buttons and the label carry their texts.
                EXPECT_GE(lwtest::ExpectControlsDrawn(image, area.topLeft(), dialog), 4);
                // Without this flag, a dialog with no visible list box would skip the checks in
                // the loop and pass.
                bool listed = false;
                for (const lwtest::ChildWindow& child : lwtest::VisibleChildWindows(dialog)) {
                    if (child.className != "ListBox")
                        continue;
                    listed = true;
                    ASSERT_EQ(::SendMessageA(child.window, LB_GETCOUNT, 0, 0), 2);
                    const QRect list = lwtest::WindowRectIn(child.window, area.topLeft());
                    for (int line = 0; line < 2; ++line) {
                        char text[64] = {};
                        ::SendMessageA(child.window, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
                        EXPECT_EQ(std::string(text), "test:" + std::to_string(line));
                        RECT item{};
                        ::SendMessageA(child.window, LB_GETITEMRECT, static_cast<WPARAM>(line),
                                       reinterpret_cast<LPARAM>(&item));
                        // The item's rectangle is moved by the list's corner into image
                        // coordinates, then drawn in by two pixels on each side so that marks
                        // along the edge don't count as text. An item 100 by 16 at the corner of a
                        // list at 10,20 gives a band 96 by 12 at 12,22.
                        const QRect band = QRect(list.left() + item.left, list.top() + item.top, item.right - item.left,
                                                 item.bottom - item.top)
                                               .adjusted(2, 2, -2, -2);
                        EXPECT_GT(lwtest::InkOnGround(image, band), 20) << "line " << line;
                    }
                }
                EXPECT_TRUE(listed) << "no list of sources";
                // Cancel lets SelectSource return without changing the source, so the scan below
                // still opens the default one.
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            });
            client.SelectSource();
        }
        // The manual clock serves only the scripted dialog; the source window is handled on the
        // real one.
        lwplatform::test::UseRealClock();
        EXPECT_TRUE(shot);

        ASSERT_TRUE(client.AcquireScan());
        HWND window = hooks.sourceWindow();
        ASSERT_NE(window, nullptr);
        QRect area;
        const QImage image = lwtest::ComposeTopLevels({window}, &area);
        EXPECT_TRUE(lwtest::SaveScreenshot(image, "scan_source_window.png"));
        // The chosen device's own window, named after it, with its option fields and buttons drawn.
        char title[64] = {};
        ::GetWindowTextA(window, title, sizeof title);
        EXPECT_STREQ(title, "test:0");
        EXPECT_GE(lwtest::ExpectControlsDrawn(image, area.topLeft(), window), 10);
        // No page is being read, so this button closes the window instead of stopping a scan. The
        // client learns of it through messages, so the manager is closed only after the pumping
        // below.
        ASSERT_EQ(hooks.pressSourceButton(IDCANCEL), 1);
        EXPECT_TRUE(scantest::PumpToClientUntil(host, client, [&client] { return !client.ManagerOpen(); }));
        // The client is declared after the host and so destroyed first; clearing the pointer keeps
        // the window procedure from calling a client that is gone.
        host.client = nullptr;
    }
    FreeLibrary(module);
}
