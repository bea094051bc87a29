#include "KVControlTest.h"
#include "kvgui/Source/KVFaderTemplates.h"
#include "kvgui/Source/KVFlagVocabulary.h"
#include "kvgui/Source/KVListBox.h"
#include "kvgui/Source/KVListTemplates.h"
#include "kvgui/Source/KVScrollBar.h"
#include "platform/win32/WinInput.h"

#include <QImage>

using namespace kvtest;

namespace {

class SelChangeParent : public ParentWindow {
    DECLARE_MESSAGE_MAP()
public:
    void OnSelChange() { ++changes; }
    int changes = 0;
};

BEGIN_MESSAGE_MAP(SelChangeParent, ParentWindow)
ON_CONTROL_RANGE(LBN_SELCHANGE, 0, 0xFFFF, OnSelChange)
END_MESSAGE_MAP()

COLORREF ListShownPixel(HWND top, int x, int y)
{
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(top);
    const QRgb v = shown.pixel(x, y);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

class ListBox : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
        bar.style = WS_CHILD | WS_VISIBLE | SBS_VERT;
    }
    // A list box at (10, 10), 120 x 80, made through its template with the flags.
    void Make(CKV_ListBox& list, DWORD flags, DWORD extraOptions = 0)
    {
        ListBoxTemplate t;
        t.options = KVL_OPT_CREATE | KVL_OPT_INIT | KVL_OPT_SETCOLOR | KVL_OPT_SETITEMHEIGHT | extraOptions;
        t.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
        t.rect = {10, 10, 130, 90};
        t.flags = flags;
        t.textColor = RGB(0, 0, 0);
        t.backgroundColor = RGB(200, 220, 240);
        t.selectedTextColor = RGB(255, 255, 255);
        t.backgroundSelectedColor = RGB(150, 0, 0);
        t.itemHeight = 16;
        t.vScrollBar = &bar;
        ASSERT_TRUE(list.ApplyTemplate(&parent, 40, &t));
    }
    SCROLLINFO BarInfo(CKV_ListBox& list)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        list.GetOwnScrollBar(true)->GetScrollInfo(&info, SIF_ALL);
        return info;
    }
    SelChangeParent parent;
    ScrollBarTemplate bar;
};

TEST_F(ListBox, OwnVerticalBarMirrorsTheList)
{
    CKV_ListBox list;
    Make(list, KVL_FLG_KV_VSCROLLBAR, KVL_OPT_KVSCROLLBARS | KVL_OPT_HIDE_SCROLLBARS);
    ASSERT_NE(list.GetOwnScrollBar(true), nullptr);
    EXPECT_EQ(list.GetOwnScrollBar(false), nullptr);
    // Empty: range 0 to -1 (the bar keeps an inverted range as empty), page 1, position 0.
    SCROLLINFO info = BarInfo(list);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_LE(info.nMax, 0);
    EXPECT_EQ(info.nPage, 1u);
    EXPECT_EQ(info.nPos, 0);
    // The bar stands at the list's right edge, as tall as the list.
    RECT listRect{}, barRect{};
    list.GetWindowRect(&listRect);
    list.GetOwnScrollBar(true)->GetWindowRect(&barRect);
    EXPECT_EQ(barRect.left, listRect.right);
    EXPECT_EQ(barRect.top, listRect.top);
    EXPECT_EQ(barRect.bottom, listRect.bottom);
    // The own bar replaces the frame: the client area is the whole window.
    RECT client{};
    list.GetClientRect(&client);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 80);

    for (int i = 0; i < 10; ++i)
        list.AddString("item");
    list.SetTopIndex(3);
    list.UpdateScrollBars();
    info = BarInfo(list);
    EXPECT_EQ(info.nMax, 9);
    EXPECT_EQ(info.nPage, 5u); // 80 / 16
    EXPECT_EQ(info.nPos, 3);
}

TEST_F(ListBox, TheFlagNamedReflectKeepsSelectionChangesFromTheParent)
{
    for (const bool reflect : {false, true}) {
        SCOPED_TRACE(reflect);
        CKV_ListBox list;
        Make(list, reflect ? KVL_FLG_REFLECT_TO_PARENT : 0);
        list.AddString("one");
        list.AddString("two");
        parent.changes = 0;
        RECT r{};
        list.GetWindowRect(&r);
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, r.left + 10, r.top + 16 + 8);
        Pump();
        EXPECT_EQ(list.GetCurSel(), 1);
        EXPECT_EQ(parent.changes, reflect ? 0 : 1);
        list.DestroyWindow();
    }
}

TEST_F(ListBox, ItemsAndBackgroundInTheirColours)
{
    CKV_ListBox list;
    Make(list, 0);
    list.AddString("one");
    list.AddString("two");
    list.SetCurSel(1);
    const HWND top = parent.GetSafeHwnd();
    RECT r{};
    list.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    RECT client{};
    list.GetClientRect(&client);
    POINT origin{0, 0};
    ::ClientToScreen(list.GetSafeHwnd(), &origin);
    ::ScreenToClient(top, &origin);
    // Unselected item, selected item, empty area below the items.
    EXPECT_EQ(ListShownPixel(top, origin.x + 100, origin.y + 2), RGB(200, 220, 240));
    EXPECT_EQ(ListShownPixel(top, origin.x + 100, origin.y + 16 + 2), RGB(150, 0, 0));
    EXPECT_EQ(ListShownPixel(top, origin.x + 100, origin.y + 60), RGB(200, 220, 240));
    HBRUSH first = list.GetBackgroundBrush();
    ASSERT_NE(first, nullptr);
    // New colours: the brush is made again at the next repaint.
    list.SetColors(RGB(0, 0, 0), RGB(10, 100, 10), RGB(255, 255, 255), RGB(0, 0, 150));
    EXPECT_EQ(list.GetBackgroundBrush(), nullptr);
    list.Invalidate(TRUE);
    EXPECT_EQ(ListShownPixel(top, origin.x + 100, origin.y + 60), RGB(10, 100, 10));
    EXPECT_EQ(ListShownPixel(top, origin.x + 100, origin.y + 16 + 2), RGB(0, 0, 150));
    EXPECT_NE(list.GetBackgroundBrush(), nullptr);
}

TEST_F(ListBox, UpdatingUnchangedBarsRepaintsNothing)
{
    // Every style bit a skin may set, both own bars: a repaint must not keep the bars and the
    // list invalidating each other.
    ListBoxTemplate t;
    t.options = KVL_OPT_CREATE | KVL_OPT_INIT | KVL_OPT_SETCOLOR | KVL_OPT_KVSCROLLBARS | KVL_OPT_HIDE_SCROLLBARS;
    t.style = (0xFFFFFF66u & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
    t.rect = {191, 191, 191, 191};
    t.flags = 0xFFFFFFFFu;
    t.vScrollBar = &bar;
    t.hScrollBar = &bar;
    CKV_ListBox list;
    ASSERT_TRUE(list.ApplyTemplate(&parent, 42, &t));
    for (const char* name : {"one", "two", "three"})
        list.AddString(name);
    Pump();
    list.SetWindowPos(nullptr, 0, 0, 60, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    lwplatform::PaintPendingWindows();
    Pump();
    lwplatform::PaintPendingWindows();
    // Nothing changed: updating the bars leaves every window painted.
    list.UpdateScrollBars();
    for (HWND w : {list.GetSafeHwnd(), list.GetOwnScrollBar(true)->GetSafeHwnd(),
                   list.GetOwnScrollBar(false)->GetSafeHwnd()})
        EXPECT_FALSE(::GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(ListBox, NullRecordIsAcceptedAndFailedStepsAnswerFalse)
{
    CKV_ListBox list;
    EXPECT_TRUE(list.ApplyTemplate(nullptr, 1, nullptr));
    ListBoxTemplate t;
    t.options = KVL_OPT_SUBCLASS;
    EXPECT_FALSE(list.ApplyTemplate(&parent, 99, &t));
    // An own bar without its template fails.
    t.options = KVL_OPT_CREATE | KVL_OPT_INIT | KVL_OPT_KVSCROLLBARS;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = {0, 0, 50, 50};
    t.flags = KVL_FLG_KV_VSCROLLBAR;
    EXPECT_FALSE(list.ApplyTemplate(&parent, 41, &t));
    EXPECT_FALSE(CKV_ListBox().HideScrollBars());
}

} // namespace
