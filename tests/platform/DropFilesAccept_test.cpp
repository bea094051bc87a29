// Registering a window for dropped files: the accept flag is the window's WS_EX_ACCEPTFILES style,
// set and cleared without touching its other extended styles.
#include "platform/win32/WinUser.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

using DropFilesAcceptTest = WindowSystemTest;

DWORD ExStyle(HWND window)
{
    return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
}

LRESULT CALLBACK CountStyleChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_STYLECHANGED && wParam == static_cast<WPARAM>(GWL_EXSTYLE))
        Log().push_back({window, message, wParam, lParam});
    return LogProc(window, message, wParam, lParam);
}

TEST_F(DropFilesAcceptTest, SetsAndClearsOnlyTheAcceptFlag)
{
    HWND top = MakeTop(WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, WS_EX_TOOLWINDOW);
    HWND child = MakeChild(top, 1, 0, 0, 20, 20);
    ASSERT_EQ(ExStyle(top) & WS_EX_ACCEPTFILES, 0u);

    DragAcceptFiles(top, TRUE);
    EXPECT_EQ(ExStyle(top) & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES);
    EXPECT_EQ(ExStyle(top) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    // Only the window named takes files; its children keep their own flag.
    EXPECT_EQ(ExStyle(child) & WS_EX_ACCEPTFILES, 0u);

    DragAcceptFiles(top, FALSE);
    EXPECT_EQ(ExStyle(top) & WS_EX_ACCEPTFILES, 0u);
    EXPECT_EQ(ExStyle(top) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
}

TEST_F(DropFilesAcceptTest, RepeatedCallsChangeTheStyleOnceAndMissingWindowsAreIgnored)
{
    HWND top = MakeTop(WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
    SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountStyleChanges));
    Log().clear();
    DragAcceptFiles(top, TRUE);
    DragAcceptFiles(top, TRUE);
    EXPECT_EQ(CountOf(top, WM_STYLECHANGED), 1);

    DragAcceptFiles(nullptr, TRUE);
    DestroyWindow(top);
    DragAcceptFiles(top, FALSE);
    EXPECT_FALSE(IsWindow(top));
}

} // namespace
