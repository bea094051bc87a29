/*
 * Checks a skinned list box that is built from a template record on a real parent window, then
 * driven by injected clicks, scroll messages and direct calls. Results are read from the list,
 * from its own scroll bars, from the pixels shown and from what the parent received. The fixtures
 * hold the parent and the template records, and the list under test is a local of each test that
 * uses them. Painting and posted messages have to be flushed before a picture or an update region
 * is looked at, which is why many steps are followed by Pump() or PaintPendingWindows().
 */
#include "KVControlTest.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVListBox.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "platform/win32/WinInput.h"

#include <QImage>

using namespace kvtest;

namespace {

// Records what gets through to the parent: selection changes as a count, scroll messages by their
// sender. It notes a scroll message before handing it on, so normal handling is unchanged.
class SelChangeParent : public ParentWindow {
    DECLARE_MESSAGE_MAP()
public:
    void OnSelChange() { ++changes; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // For these messages lParam carries the handle of the scroll bar control, which lets a
        // test tell one bar's messages from another's.
        if (message == WM_VSCROLL || message == WM_HSCROLL)
            scrollSenders.push_back(reinterpret_cast<HWND>(lParam));
        return ParentWindow::WindowProc(message, wParam, lParam);
    }
    int changes = 0;
    std::vector<HWND> scrollSenders;
};

BEGIN_MESSAGE_MAP(SelChangeParent, ParentWindow)
ON_CONTROL_RANGE(LBN_SELCHANGE, 0, 0xFFFF, OnSelChange)
END_MESSAGE_MAP()

COLORREF ListShownPixel(HWND top, int x, int y)
{
    // Painting is deferred, so without this the picture could still show the state before the last
    // change.
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(top);
    const QRgb v = shown.pixel(x, y);
    // QRgb and COLORREF hold red and blue in opposite places, so the value is rebuilt channel by
    // channel instead of being cast.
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
        // The option bits choose which parts of the record are applied. Callers that want own bars
        // must add the bits for them through extraOptions, besides setting the flags.
        t.options = KVL_OPT_CREATE | KVL_OPT_INIT | KVL_OPT_SETCOLOR | KVL_OPT_SETITEMHEIGHT | extraOptions;
        t.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
        t.rect = {10, 10, 130, 90};
        t.flags = flags;
        t.textColor = RGB(0, 0, 0);
        t.backgroundColor = RGB(200, 220, 240);
        t.selectedTextColor = RGB(255, 255, 255);
        t.backgroundSelectedColor = RGB(150, 0, 0);
        // With a height of 80 and no frame, 16 pixels an item gives five whole rows, the page size
        // the tests expect.
        t.itemHeight = 16;
        t.vScrollBar = &bar;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(list.ApplyTemplate(&parent, 40, &t));
    }
    // Reads the own vertical bar, so the list must have been made with one.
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
    // Only the vertical flag was given, so no horizontal bar is made.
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
    // The template asks for WS_BORDER and WS_VSCROLL, yet the client area is the full 130 - 10 =
    // 120 by 90 - 10 = 80.
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 80);

    for (int i = 0; i < 10; ++i)
        list.AddString("item");
    // Ten items with five visible allow a top index up to 5, so 3 is reached without being cut
    // back.
    list.SetTopIndex(3);
    list.UpdateScrollBars();
    info = BarInfo(list);
    // The range runs over item indexes, so ten items end at 9.
    EXPECT_EQ(info.nMax, 9);
    EXPECT_EQ(info.nPage, 5u); // 80 / 16
    EXPECT_EQ(info.nPos, 3);
}

// Skinned bars (buttons, fader, statics) beside the list; the horizontal one steps by messages.
class ListBoxOwnBars : public ListBox {
protected:
    void SetUp() override
    {
        ListBox::SetUp();
        button.options = KVB_OPT_INIT;
        // The records keep plain pointers to this image. It belongs to the fixture and so outlives
        // every list a test makes.
        button.standardDib = thumb.get();
        button.placement = RECT{0, 0, 16, 16};
        statik.options = KVS_OPT_INIT;
        for (FaderTemplate* f : {&verticalFader, &horizontalFader}) {
            f->options = KVF_OPT_INIT | KVF_OPT_THUMBDIB;
            f->thumbDib = thumb.get();
            f->thumbPlacement = RECT{0, 0, 16, 16};
        }
        verticalFader.flags = KVF_GADGETFADER;
        horizontalFader.flags = KVF_GADGETFADER | KVF_HORIZONTAL;
        // Bar() stores the addresses of the part records, not copies, so those records must stay
        // in place until the template has been applied.
        vertical = Bar(true);
        horizontal = Bar(false);
    }
    ScrollBarTemplate Bar(bool isVertical)
    {
        ScrollBarTemplate t;
        t.options = KVSB_OPT_CREATE | KVSB_OPT_INIT | 0x1F0;
        t.style = WS_CHILD | WS_VISIBLE | (isVertical ? SBS_VERT : 0);
        t.flags = KVSB_FLAG_USEKVCONTROLS | (isVertical ? KVSB_FLAG_VERTICAL
                                                        : KVSB_FLAG_HORIZONTAL | KVSB_FLAG_NOINTERNALUPDATE);
        // The order of the parts matters: two buttons, the fader, then two statics. Only the fader
        // differs between the two directions.
        KVTemplateData* records[5] = {&button, &button, isVertical ? &verticalFader : &horizontalFader, &statik,
                                      &statik};
        for (int i = 0; i < 5; ++i) {
            t.parts[i].templateData = records[i];
            t.parts[i].style = WS_CHILD | WS_VISIBLE;
            // This gives the buttons 16 and 16, the fader 0 and 0, and the statics 16 and 8.
            const DWORD size = i == 2 ? 0 : 16;
            t.parts[i].further[2] = size;
            t.parts[i].further[3] = i >= 3 ? 8 : size;
        }
        return t;
    }
    static void ClickCentre(CWnd* w)
    {
        // Brings the window up to date first; the click then goes to its centre in screen
        // coordinates, as GetWindowRect() reports them.
        lwplatform::PaintPendingWindows();
        RECT r{};
        w->GetWindowRect(&r);
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Pump();
        Advance(600); // no double clicks, no auto-repeat left over
    }
    std::unique_ptr<CKV_DIB> thumb = Solid(16, 16, RGB(90, 90, 90));
    UniButtonTemplate button;
    StaticTemplate statik;
    FaderTemplate verticalFader;
    FaderTemplate horizontalFader;
    ScrollBarTemplate vertical;
    ScrollBarTemplate horizontal;
};

TEST_F(ListBoxOwnBars, OwnBarsScrollTheListAndNotTheDialog)
{
    ListBoxTemplate t;
    t.options = KVL_OPT_CREATE | KVL_OPT_INIT | KVL_OPT_SETITEMHEIGHT | KVL_OPT_KVSCROLLBARS | KVL_OPT_HIDE_SCROLLBARS;
    t.style = WS_CHILD | WS_VISIBLE | LBS_NOTIFY;
    t.rect = {10, 10, 130, 90};
    t.flags = KVL_FLG_KV_VSCROLLBAR | KVL_FLG_KV_HSCROLLBAR;
    t.itemHeight = 16;
    t.vScrollBar = &vertical;
    t.hScrollBar = &horizontal;
    CKV_ListBox list;
    ASSERT_TRUE(list.ApplyTemplate(&parent, 43, &t));
    // Twenty items overflow the height, and the long first one overflows the width, so both bars
    // have something to scroll.
    for (int i = 0; i < 20; ++i)
        list.AddString(i == 0 ? "a first item far wider than the list box is, so that it scrolls sideways"
                              : "item");
    list.UpdateScrollBars();
    CKV_ScrollBar* vbar = list.GetOwnScrollBar(true);
    CKV_ScrollBar* hbar = list.GetOwnScrollBar(false);
    ASSERT_TRUE(vbar && vbar->GetMoreButton() && vbar->GetLessButton());
    ASSERT_TRUE(hbar && hbar->GetMoreButton());
    // Drops whatever arrived while the list was being built and filled; only senders from the
    // clicks below count.
    parent.scrollSenders.clear();

    // The vertical bar moves itself and reports its position: the list follows.
    ClickCentre(vbar->GetMoreButton());
    EXPECT_EQ(list.GetTopIndex(), 1);
    ClickCentre(vbar->GetMoreButton());
    EXPECT_EQ(list.GetTopIndex(), 2);
    ClickCentre(vbar->GetLessButton());
    EXPECT_EQ(list.GetTopIndex(), 1);
    EXPECT_EQ(BarInfo(list).nPos, 1);

    // The horizontal bar asks by line messages: the list moves its items and the bar keeps the place.
    const HWND top = parent.GetSafeHwnd();
    POINT origin{0, 0};
    ::MapWindowPoints(list.GetSafeHwnd(), top, &origin, 1);
    lwplatform::PaintPendingWindows();
    // The copy owns its pixels, so later painting cannot change the picture it is compared with.
    const QImage before = lwplatform::PresentedTopLevelImage(top).copy(origin.x, origin.y, 120, 80);
    ClickCentre(hbar->GetMoreButton());
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    hbar->GetScrollInfo(&info, SIF_POS | SIF_RANGE);
    // One click is one line step of the list, not one pixel.
    EXPECT_EQ(info.nPos, CKV_ListBox::kHorizontalLine);
    lwplatform::PaintPendingWindows();
    EXPECT_NE(lwplatform::PresentedTopLevelImage(top).copy(origin.x, origin.y, 120, 80), before);
    ClickCentre(hbar->GetLessButton());
    hbar->GetScrollInfo(&info, SIF_POS);
    EXPECT_EQ(info.nPos, 0);
    lwplatform::PaintPendingWindows();
    // Scrolling back must restore the picture exactly, which would catch leftovers from moving the
    // items.
    EXPECT_EQ(lwplatform::PresentedTopLevelImage(top).copy(origin.x, origin.y, 120, 80), before);

    // Neither bar's messages reached the dialog.
    for (HWND sender : parent.scrollSenders) {
        // Only the two own bars are ruled out as senders, so other scroll messages would not fail
        // the test.
        EXPECT_NE(sender, vbar->GetSafeHwnd());
        EXPECT_NE(sender, hbar->GetSafeHwnd());
    }
}

TEST_F(ListBoxOwnBars, EachScrollCodeOfTheOwnBarsMovesTheListWithinItsRange)
{
    ListBoxTemplate t;
    t.options = KVL_OPT_CREATE | KVL_OPT_INIT | KVL_OPT_SETITEMHEIGHT | KVL_OPT_KVSCROLLBARS;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = {10, 10, 130, 90};
    t.flags = KVL_FLG_KV_VSCROLLBAR | KVL_FLG_KV_HSCROLLBAR;
    t.itemHeight = 16;
    t.vScrollBar = &vertical;
    t.hScrollBar = &horizontal;
    CKV_ListBox list;
    ASSERT_TRUE(list.ApplyTemplate(&parent, 44, &t));
    for (int i = 0; i < 20; ++i)
        list.AddString(i == 0 ? "a first item far wider than the list box is, so that it scrolls sideways" : "item");
    list.UpdateScrollBars();
    const HWND vbar = list.GetOwnScrollBar(true)->GetSafeHwnd();
    const HWND hbar = list.GetOwnScrollBar(false)->GetSafeHwnd();
    SCROLLINFO h{};
    h.cbSize = sizeof h;
    list.GetOwnScrollBar(false)->GetScrollInfo(&h, SIF_RANGE | SIF_PAGE);
    const int page = static_cast<int>(h.nPage);
    // The last position still shows a full page. With a range of 0 to 299 and a page of 120, for
    // example, it would be 299 - 120 + 1 = 180.
    const int lastLeft = h.nMax - page + 1;
    // Leaves room for the page steps below, so that they are not cut short at either end.
    ASSERT_GT(lastLeft, 2 * page);
    struct Case {
        bool vertical;
        WORD code;
        WORD thumb;
        int expected; // top index, or the horizontal bar's position
    };
    // 20 items, a page of rows: the last top index shows the last page.
    const int rows = static_cast<int>(BarInfo(list).nPage);
    ASSERT_GE(rows, 3);
    const int lastTop = 20 - rows;
    // The cases form one sequence: each starts where the one before it ended. With five rows the
    // last top is 15, and the vertical ones go 1, 6, 12, 15, 15, 15, 10, 0, 0. Steps past an end,
    // such as the thumb at 200, stop at that end. Reordering or removing a case changes the
    // expected values after it.
    const Case cases[] = {
        {true, SB_LINEDOWN, 0, 1},
        {true, SB_PAGEDOWN, 0, 1 + rows},
        {true, SB_THUMBPOSITION, 12, 12},
        {true, SB_BOTTOM, 0, lastTop},
        {true, SB_LINEDOWN, 0, lastTop},
        {true, SB_THUMBTRACK, 200, lastTop},
        {true, SB_PAGEUP, 0, lastTop - rows},
        {true, SB_TOP, 0, 0},
        {true, SB_LINEUP, 0, 0},
        {false, SB_LINERIGHT, 0, CKV_ListBox::kHorizontalLine},
        {false, SB_PAGERIGHT, 0, CKV_ListBox::kHorizontalLine + page},
        {false, SB_LINELEFT, 0, page},
        {false, SB_RIGHT, 0, lastLeft},
        {false, SB_LINERIGHT, 0, lastLeft},
        {false, SB_PAGELEFT, 0, lastLeft - page},
        {false, SB_LEFT, 0, 0},
        {false, SB_LINELEFT, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.code);
        // The scroll code goes in the low word and the thumb position in the high word, with the
        // bar as sender. The message is sent straight to the list, so its handler is tested
        // without the bar's mouse handling.
        list.SendMessage(c.vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(c.code, c.thumb),
                         reinterpret_cast<LPARAM>(c.vertical ? vbar : hbar));
        if (c.vertical) {
            // The list and its bar are checked together, because a step that moved only one of
            // them would leave them out of step.
            EXPECT_EQ(list.GetTopIndex(), c.expected);
            EXPECT_EQ(BarInfo(list).nPos, c.expected);
        } else {
            list.GetOwnScrollBar(false)->GetScrollInfo(&h, SIF_POS);
            EXPECT_EQ(h.nPos, c.expected);
        }
    }
}

TEST_F(ListBox, TheFlagNamedReflectKeepsSelectionChangesFromTheParent)
{
    for (const bool reflect : {false, true}) {
        SCOPED_TRACE(reflect);
        CKV_ListBox list;
        Make(list, reflect ? KVL_FLG_REFLECT_TO_PARENT : 0);
        list.AddString("one");
        list.AddString("two");
        // Reset after filling the list, so that only the click below is counted.
        parent.changes = 0;
        RECT r{};
        list.GetWindowRect(&r);
        // The first item takes 16 pixels and half of the next is 8, so the click lands in the
        // middle of the second item, index 1.
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, r.left + 10, r.top + 16 + 8);
        Pump();
        EXPECT_EQ(list.GetCurSel(), 1);
        // The selection itself changes in both rounds; with the flag set the parent just does not
        // hear of it.
        EXPECT_EQ(parent.changes, reflect ? 0 : 1);
        // The next round makes a list with the same id at the same place, so this one has to go
        // first.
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
    // Setting colours drops the old brush at once, and none exists until something is painted.
    EXPECT_EQ(list.GetBackgroundBrush(), nullptr);
    list.Invalidate(TRUE);
    // The second colour passed is the background and the fourth the selected background, as this
    // sample and the next show.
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
    // WS_POPUP and WS_CHILD exclude each other, so the popup bit is taken out before the child bit
    // is made sure of.
    t.style = (0xFFFFFF66u & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
    // The rectangle is empty, so the list starts without any area and gets its real size from
    // SetWindowPos() below.
    t.rect = {191, 191, 191, 191};
    t.flags = 0xFFFFFFFFu;
    t.vScrollBar = &bar;
    // One record serves both bars.
    t.hScrollBar = &bar;
    CKV_ListBox list;
    ASSERT_TRUE(list.ApplyTemplate(&parent, 42, &t));
    for (const char* name : {"one", "two", "three"})
        list.AddString(name);
    Pump();
    list.SetWindowPos(nullptr, 0, 0, 60, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    // Painting, pumping and painting again lets any repaint or message caused by the first pass
    // settle before the check.
    lwplatform::PaintPendingWindows();
    Pump();
    lwplatform::PaintPendingWindows();
    // Nothing changed: updating the bars leaves every window painted.
    list.UpdateScrollBars();
    // GetUpdateRect() answers zero when a window has no area waiting to be painted. All three
    // windows are asked, since the list and its bars could each invalidate another.
    for (HWND w : {list.GetSafeHwnd(), list.GetOwnScrollBar(true)->GetSafeHwnd(),
                   list.GetOwnScrollBar(false)->GetSafeHwnd()})
        EXPECT_FALSE(::GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(ListBox, NullRecordIsAcceptedAndFailedStepsAnswerFalse)
{
    CKV_ListBox list;
    // Without a record there is nothing to apply, so even a null parent is accepted.
    EXPECT_TRUE(list.ApplyTemplate(nullptr, 1, nullptr));
    ListBoxTemplate t;
    // Subclassing needs an existing child with the given id, and the parent has none with 99.
    t.options = KVL_OPT_SUBCLASS;
    EXPECT_FALSE(list.ApplyTemplate(&parent, 99, &t));
    // An own bar without its template fails.
    t.options = KVL_OPT_CREATE | KVL_OPT_INIT | KVL_OPT_KVSCROLLBARS;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = {0, 0, 50, 50};
    t.flags = KVL_FLG_KV_VSCROLLBAR;
    EXPECT_FALSE(list.ApplyTemplate(&parent, 41, &t));
    // A list that never got a window has no bars to hide and must say so.
    EXPECT_FALSE(CKV_ListBox().HideScrollBars());
}

} // namespace
