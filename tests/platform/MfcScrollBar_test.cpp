// The framework's scroll-bar control: creation as a "ScrollBar" window and the scroll information
// calls on its own bar.
#include "WindowTestSupport.h"

#include "platform/mfc/CScrollBar.h"

namespace {

using MfcScrollBar = WindowSystemTest;

TEST_F(MfcScrollBar, CreatesAControlAndWorksOnItsOwnBar)
{
    HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    CWnd parent;
    ASSERT_TRUE(parent.Attach(top));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT{10, 10, 26, 150}, &parent, 40));
    char className[32] = {};
    ::GetClassNameA(bar.GetSafeHwnd(), className, sizeof className);
    EXPECT_STREQ(className, "ScrollBar");
    EXPECT_EQ(bar.GetDlgCtrlID(), 40);

    SCROLLINFO info{};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 95;
    // With the range 0 to 99 and a page of 10, the highest position is 99 - 10 + 1 = 90, so the
    // requested 95 is stored and returned as 90.
    EXPECT_EQ(bar.SetScrollInfo(&info), 90) << "the position is kept within the last page";
    SCROLLINFO read{};
    ASSERT_TRUE(bar.GetScrollInfo(&read, SIF_RANGE | SIF_PAGE));
    EXPECT_EQ(read.nMax, 99);
    EXPECT_EQ(read.nPage, 10u);
    // The return value is the position before the call, which is the 90 kept above and not the 95
    // asked for.
    EXPECT_EQ(bar.SetScrollPos(30), 90);
    EXPECT_EQ(bar.GetScrollPos(), 30);
    bar.ShowScrollBar(FALSE);
    EXPECT_FALSE(bar.IsWindowVisible());
    bar.ShowScrollBar();
    EXPECT_TRUE(bar.IsWindowVisible());
    bar.DestroyWindow();
    // The object only wraps a window made by MakeTop. Detaching keeps its destructor from
    // destroying that window.
    parent.Detach();
}

} // namespace
