// The skinned report list: plain behaviour (no frame, horizontal scrolls swallowed, the
// notifications it keeps and those it passes on, label editing), custom-draw colours, rows and
// the owner-drawn header painted into the layer with the report to the listeners, horizontal
// scrolling in units with the header's offset, the own scroll bars, and the list made by the
// dialog factory.
#include "KVControlTest.h"
#include "KVDesignerTest.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/Screenshots.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVListCtrl.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "platform/win32/WinInput.h"

#include <QImage>

#include <string>
#include <vector>

namespace {

// A parent whose message map hears the list's notifications that the list leaves to it.
class ListCtrlParent : public kvtest::ParentWindow {
    DECLARE_MESSAGE_MAP()
public:
    void OnListNotify(NMHDR* header, LRESULT* result)
    {
        codes.push_back(header->code);
        if (header->code == LVN_ENDLABELEDITA) {
            const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
            editedText = info->item.pszText ? info->item.pszText : "(cancelled)";
            *result = TRUE;
        }
    }
    int Heard(UINT code) const
    {
        int n = 0;
        for (UINT c : codes)
            n += c == code;
        return n;
    }
    std::vector<UINT> codes;
    std::string editedText;
};

BEGIN_MESSAGE_MAP(ListCtrlParent, kvtest::ParentWindow)
ON_NOTIFY_RANGE(NM_CLICK, 0, 0xFFFF, OnListNotify)
ON_NOTIFY_RANGE(LVN_INSERTITEM, 0, 0xFFFF, OnListNotify)
ON_NOTIFY_RANGE(LVN_DELETEITEM, 0, 0xFFFF, OnListNotify)
ON_NOTIFY_RANGE(LVN_DELETEALLITEMS, 0, 0xFFFF, OnListNotify)
ON_NOTIFY_RANGE(LVN_ENDLABELEDITA, 0, 0xFFFF, OnListNotify)
END_MESSAGE_MAP()

class ListCtrlLayerReports : public CKV_ListCtrlListener {
public:
    void OnListLayerReady(CKV_Sender* sender, CKVDCLayer* layer) override
    {
        ++count;
        value = sender->value;
        last = layer;
    }
    int count = 0;
    int value = 0;
    CKVDCLayer* last = nullptr;
};

COLORREF ListCtrlShownPixel(const QImage& shown, int x, int y)
{
    const QRgb v = shown.pixel(x, y);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

class ListCtrl : public kvtest::ControlTest {
protected:
    static constexpr int kListId = 61;
    static constexpr RECT kPlace{10, 10, 210, 130};

    void SetUp() override
    {
        kvtest::ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
    }
    // A report list at kPlace with three columns of the width and the rows "r<n> c<column>".
    void Make(DWORD style, int columnWidth, int rows)
    {
        list = std::make_unique<CKV_ListCtrl>();
        ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | style, kPlace,
                                &parent, kListId));
        for (int c = 0; c < 3; ++c)
            list->InsertColumn(c, ("Col " + std::to_string(c)).c_str(), LVCFMT_LEFT, columnWidth, c);
        AddRows(0, rows);
    }
    void AddRows(int from, int to)
    {
        for (int r = from; r < to; ++r) {
            list->InsertItem(r, ("r" + std::to_string(r) + " c0").c_str());
            for (int c = 1; c < 3; ++c)
                list->SetItemText(r, c, ("r" + std::to_string(r) + " c" + std::to_string(c)).c_str());
        }
    }
    RECT Row(int row) const
    {
        RECT r{};
        r.left = LVIR_BOUNDS;
        list->SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    RECT InParent(HWND window) const
    {
        RECT r{};
        ::GetWindowRect(window, &r);
        ::MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // The layer as it stands, on a canvas of the list's size.
    void CopyLayer(kvtest::Canvas& canvas)
    {
        CKVDCLayer* layer = list->GetLayer();
        const RECT& r = layer->GetRect();
        ::BitBlt(canvas.dc.GetSafeHdc(), 0, 0, r.right, r.bottom, layer->GetHDC(), 0, 0, SRCCOPY);
    }
    // Layer mode over a solid background with the header owner-drawn on its own background.
    void UseLayer(ListCtrlLayerReports& reports)
    {
        auto rows = kvtest::Solid(16, 16, kRowsBackground);
        auto head = kvtest::Solid(16, 16, kHeaderBackground);
        list->SetModeFlags(CKV_ListCtrl::kCustomColors);
        list->SetBackground(*rows);
        list->GetSkinHeader();
        ASSERT_TRUE(list->SetHeaderOwnerDrawn(true));
        list->GetSkinHeader().SetBackground(*head);
        list->SetRowColors(kHighlight, kRowText);
        list->AddListener(&reports);
        ASSERT_TRUE(list->SetLayerMode(true));
        list->RedrawWindow();
        kvtest::Pump();
    }

    static constexpr COLORREF kRowsBackground = RGB(0, 80, 0);
    static constexpr COLORREF kHeaderBackground = RGB(40, 40, 40);
    static constexpr COLORREF kHighlight = RGB(250, 250, 0);
    static constexpr COLORREF kRowText = RGB(0, 0, 200);

    ListCtrlParent parent;
    std::unique_ptr<CKV_ListCtrl> list;
};

TEST_F(ListCtrl, PlainListHasNoFrameSwallowsHorizontalScrollsAndRoutesNotifications)
{
    Make(LVS_EDITLABELS, 100, 3);
    RECT window{}, client{};
    list->GetWindowRect(&window);
    list->GetClientRect(&client);
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(client.bottom, window.bottom - window.top);

    // Columns wider than the list, yet no horizontal scroll moves it.
    const RECT headerBefore = InParent(list->GetHeaderCtrl());
    for (WPARAM w : {MAKEWPARAM(SB_LINERIGHT, 0), MAKEWPARAM(SB_PAGERIGHT, 0), MAKEWPARAM(SB_THUMBPOSITION, 3)}) {
        list->SendMessage(WM_HSCROLL, w, 0);
        EXPECT_EQ(::GetScrollPos(list->GetSafeHwnd(), SB_HORZ), 0);
    }
    EXPECT_EQ(InParent(list->GetHeaderCtrl()).left, headerBefore.left);
    EXPECT_EQ(list->GetLastHPos(), 0);

    // Insertions and deletions stay with the list; a click goes on to the parent after the list
    // gave the row the focus.
    list->DeleteItem(2);
    list->DeleteAllItems();
    AddRows(0, 3);
    EXPECT_EQ(parent.Heard(LVN_INSERTITEM), 0);
    EXPECT_EQ(parent.Heard(LVN_DELETEITEM), 0);
    EXPECT_EQ(parent.Heard(LVN_DELETEALLITEMS), 0);
    kvtest::Pump();
    const RECT row1 = Row(1);
    const RECT place = InParent(list->GetSafeHwnd());
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, 100 + place.left + 20,
                                 100 + place.top + (row1.top + row1.bottom) / 2);
    kvtest::Pump();
    EXPECT_EQ(parent.Heard(NM_CLICK), 1);
    EXPECT_TRUE(list->GetItemState(1, LVIS_FOCUSED) & LVIS_FOCUSED);
    EXPECT_TRUE(list->IsRowSelected(1));

    // Label editing of the first column ends at the parent, which takes the new text.
    HWND edit = list->EditLabel(1);
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextA(edit, "renamed");
    lwplatform::InjectKeyPress(VK_RETURN);
    kvtest::Pump();
    EXPECT_EQ(parent.Heard(LVN_ENDLABELEDITA), 1);
    EXPECT_EQ(parent.editedText, "renamed");
    EXPECT_STREQ(list->GetItemText(1, 0).GetString(), "renamed");

    list->SetRowSelected(1, false);
    EXPECT_FALSE(list->IsRowSelected(1));
    list->SetRowSelected(2, true);
    EXPECT_TRUE(list->IsRowSelected(2));
}

TEST_F(ListCtrl, CustomDrawPaintsSelectedRowsInTheListsSelectionColours)
{
    struct Case {
        const char* name;
        DWORD modeFlags;
        bool custom;
    };
    const Case cases[] = {{"custom colours", CKV_ListCtrl::kCustomColors, true}, {"no mode", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, 60, 3);
        list->SetModeFlags(c.modeFlags);
        list->SetRowSelected(1, true);
        list->RedrawWindow();
        lwplatform::PaintPendingWindows();
        const QImage shown = lwplatform::PresentedTopLevelImage(parent.GetSafeHwnd());
        const RECT place = InParent(list->GetSafeHwnd());
        auto count = [&](int row, COLORREF color) {
            const RECT r = Row(row);
            int n = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = 0; x < 180; ++x)
                    n += ListCtrlShownPixel(shown, place.left + x, place.top + y) == color;
            return n;
        };
        const int rowArea = 180 * (Row(1).bottom - Row(1).top);
        if (c.custom) {
            EXPECT_GT(count(1, RGB(0x73, 0x7B, 0xA5)), rowArea / 2);
            EXPECT_GT(count(1, 0xE5E5E5), 0);
        } else {
            EXPECT_EQ(count(1, RGB(0x73, 0x7B, 0xA5)), 0);
            EXPECT_EQ(count(1, 0xE5E5E5), 0);
        }
        // The unselected row keeps the list's own colours either way.
        EXPECT_EQ(count(0, RGB(0x73, 0x7B, 0xA5)), 0);
        EXPECT_EQ(count(0, 0xE5E5E5), 0);
        list->DestroyWindow();
    }
}

TEST_F(ListCtrl, RowsAndHeaderArePaintedIntoTheLayerAndReported)
{
    Make(0, 80, 20);
    ListCtrlLayerReports reports;
    UseLayer(reports);
    ASSERT_GT(reports.count, 0);
    EXPECT_EQ(reports.value, kListId);
    EXPECT_EQ(reports.last, list->GetLayer());

    list->SetRowSelected(2, true);
    const int before = reports.count;
    kvtest::Pump();
    // One report for the repaint, after the last visible row.
    EXPECT_EQ(reports.count, before + 1);
    EXPECT_EQ(list->GetCurrentRow(), 2);
    kvtest::Canvas canvas(200, 120);
    CopyLayer(canvas);
    const RECT row0 = Row(0);
    const RECT row2 = Row(2);
    const RECT cells0{0, row0.top, 200, row0.bottom};
    const RECT cells2{0, row2.top, 200, row2.bottom};
    // Row 2: the highlight with the current row's text; row 0: the background with the text in
    // the unselected colour.
    EXPECT_GT(canvas.Count(cells2, kHighlight), 200 * (row2.bottom - row2.top) / 2);
    EXPECT_GT(canvas.Count(cells2, kRowText), 0);
    EXPECT_GT(canvas.Count(cells0, kRowsBackground), 200 * (row0.bottom - row0.top) / 2);
    EXPECT_GT(canvas.Count(cells0, CKV_ListCtrl::kUnselectedTextColor), 0);
    EXPECT_EQ(canvas.Count(cells0, kHighlight), 0);

    // The header in the layer: its background, and a 2-pixel divider in its colour at the second
    // column's left edge from 3 pixels below the top.
    RECT header{};
    ::GetClientRect(list->GetHeaderCtrl(), &header);
    ASSERT_GT(header.bottom, 4);
    EXPECT_EQ(canvas.Pixel(40, 1), kHeaderBackground);
    EXPECT_EQ(canvas.Pixel(80, header.bottom - 1), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(81, 3), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(80, 2), kHeaderBackground);
    EXPECT_EQ(canvas.Pixel(82, header.bottom - 1), kHeaderBackground);
    EXPECT_EQ(list->GetSkinHeader().GetTotalWidth(), 240);

    // Another row selected: it becomes current, the old one gives its highlight back.
    list->SetRowSelected(2, false);
    list->SetItemState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    kvtest::Pump();
    EXPECT_EQ(list->GetCurrentRow(), 4);
    CopyLayer(canvas);
    // Row 2 is background again, its text in the highlight colour.
    const int area2 = 200 * (row2.bottom - row2.top);
    EXPECT_GT(canvas.Count(cells2, kRowsBackground), area2 / 2);
    EXPECT_GT(canvas.Count(cells2, kHighlight), 0);
    EXPECT_LT(canvas.Count(cells2, kHighlight), area2 / 4);
    const RECT row4 = Row(4);
    EXPECT_GT(canvas.Count(RECT{0, row4.top, 200, row4.bottom}, kHighlight), 0);

    // A key that changes neither the position nor the selection redraws nothing; one that moves
    // the selection redraws at once.
    list->SetFocus();
    kvtest::Pump();
    int count = reports.count;
    list->SendMessage(WM_KEYDOWN, VK_SHIFT, 0);
    EXPECT_EQ(reports.count, count);
    list->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(reports.count, count + 1);
    EXPECT_TRUE(list->IsRowSelected(5));

    // The current row deleted: no row is current any more.
    EXPECT_EQ(list->GetCurrentRow(), 5);
    list->DeleteItem(5);
    EXPECT_EQ(list->GetCurrentRow(), -1);

    // An empty list reports its bare background.
    count = reports.count;
    list->DeleteAllItems();
    list->RedrawWindow();
    kvtest::Pump();
    EXPECT_GT(reports.count, count);
    CopyLayer(canvas);
    EXPECT_GT(canvas.Count(RECT{0, header.bottom, 200, 120}, kRowsBackground), 190 * (119 - header.bottom));
}

TEST_F(ListCtrl, TextShiftsAtTheIntegerEndsMoveTheTextOutOfItsCells)
{
    for (int shift : {INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(shift);
        Make(0, 80, 5);
        ListCtrlLayerReports reports;
        UseLayer(reports);
        list->SetTextOffset(shift, shift);
        list->GetSkinHeader().SetTextOffset(shift, shift);
        list->SetRowSelected(1, true);
        kvtest::Pump();
        EXPECT_EQ(list->GetCurrentRow(), 1);
        kvtest::Canvas canvas(200, 120);
        CopyLayer(canvas);
        // The current row is all highlight: its text went far out of the cells.
        const RECT row1 = Row(1);
        EXPECT_EQ(canvas.Count(RECT{0, row1.top, 200, row1.bottom}, kHighlight), 200 * (row1.bottom - row1.top));
        // The header keeps only its background and dividers.
        RECT header{};
        ::GetClientRect(list->GetHeaderCtrl(), &header);
        const RECT band{0, 0, 200, header.bottom};
        EXPECT_EQ(canvas.Count(band, kHeaderBackground) + canvas.Count(band, RGB(255, 255, 255)), 200 * header.bottom);
        list->RemoveListener(&reports);
        list->DestroyWindow();
    }
}

TEST_F(ListCtrl, HorizontalScrollMovesTheListAndTheHeaderByUnits)
{
    struct Case {
        const char* name;
        int columnWidth;
        bool moves;
    };
    const Case cases[] = {{"columns wider than the list", 80, true}, {"all columns fit", 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, c.columnWidth, 5);
        ListCtrlLayerReports reports;
        UseLayer(reports);
        const int before = reports.count;
        list->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
        if (!c.moves) {
            EXPECT_EQ(list->GetLastHPos(), 0);
            EXPECT_EQ(::GetScrollPos(list->GetSafeHwnd(), SB_HORZ), 0);
            EXPECT_EQ(list->GetSkinHeader().GetScrollOffset(), 0);
            list->RemoveListener(&reports);
            list->DestroyWindow();
            continue;
        }
        EXPECT_EQ(list->GetLastHPos(), 2);
        EXPECT_EQ(::GetScrollPos(list->GetSafeHwnd(), SB_HORZ), 20);
        EXPECT_EQ(list->GetSkinHeader().GetScrollOffset(), -20);
        EXPECT_GT(reports.count, before);
        // The divider moved with the offset.
        RECT header{};
        ::GetClientRect(list->GetHeaderCtrl(), &header);
        kvtest::Canvas canvas(200, 120);
        CopyLayer(canvas);
        EXPECT_EQ(canvas.Pixel(60, header.bottom - 1), RGB(255, 255, 255));
        EXPECT_EQ(canvas.Pixel(80, header.bottom - 1), kHeaderBackground);
        // The same position again changes nothing; a line back moves one unit.
        const int after = reports.count;
        list->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
        EXPECT_EQ(reports.count, after);
        list->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
        EXPECT_EQ(list->GetLastHPos(), 1);
        EXPECT_EQ(::GetScrollPos(list->GetSafeHwnd(), SB_HORZ), 10);
        EXPECT_EQ(list->GetSkinHeader().GetScrollOffset(), -10);
        list->RemoveListener(&reports);
        list->DestroyWindow();
    }
}

TEST_F(ListCtrl, OwnScrollBarsFollowTheListAndScrollIt)
{
    struct Case {
        const char* name;
        bool rowsAsSteps;
    };
    for (const Case& c : {Case{"rows as steps", true}, Case{"pixels", false}}) {
        SCOPED_TRACE(c.name);
        Make(0, 60, 3);
        auto* vertical = new CKV_ScrollBar;
        auto* horizontal = new CKV_ScrollBar;
        ASSERT_TRUE(vertical->Create(WS_CHILD | SBS_VERT, RECT{0, 0, 16, 50}, &parent, 71));
        ASSERT_TRUE(horizontal->Create(WS_CHILD | SBS_HORZ, RECT{0, 0, 50, 16}, &parent, 72));
        list->SetOwnScrollBars(vertical, horizontal);
        list->SetRowsAsSteps(c.rowsAsSteps);
        list->SetFullRect(kPlace);

        // Three rows fit: the list keeps its whole place and both bars stay hidden.
        list->UpdateScrollState(true);
        EXPECT_EQ(InParent(list->GetSafeHwnd()).right, kPlace.right);
        EXPECT_FALSE(vertical->IsWindowVisible());
        EXPECT_FALSE(horizontal->IsWindowVisible());

        // Thirty rows do not: the list narrows and the vertical bar stands at the right edge.
        AddRows(3, 30);
        const int height = Row(0).bottom - Row(0).top;
        const RECT bar = InParent(vertical->GetSafeHwnd());
        EXPECT_EQ(InParent(list->GetSafeHwnd()).right, kPlace.right - 16);
        EXPECT_EQ(bar.left, kPlace.right - 16);
        EXPECT_EQ(bar.right, kPlace.right);
        EXPECT_EQ(bar.top, kPlace.top);
        EXPECT_EQ(bar.bottom, kPlace.bottom);
        EXPECT_TRUE(vertical->IsWindowVisible());
        EXPECT_FALSE(horizontal->IsWindowVisible());
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        vertical->GetScrollInfo(&info, SIF_ALL);
        const int unit = c.rowsAsSteps ? 1 : height;
        EXPECT_EQ(info.nMax, 30 * unit - 1);
        EXPECT_EQ(static_cast<int>(info.nPage), list->GetCountPerPage() * unit);
        EXPECT_EQ(info.nPos, 0);

        // The bar's thumb moves the list to that row, once.
        list->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5 * unit), reinterpret_cast<LPARAM>(vertical->GetSafeHwnd()));
        EXPECT_EQ(list->GetTopIndex(), 5);
        EXPECT_EQ(list->GetLastVPos(), 5 * unit);
        // A line down from the bar: one row further (the list's own handling and the bar's
        // position agree, nothing moves twice).
        list->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(vertical->GetSafeHwnd()));
        EXPECT_EQ(list->GetTopIndex(), 6);
        EXPECT_EQ(list->GetLastVPos(), 6 * unit);
        // The wheel scrolls the list itself; the bar follows.
        list->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
        vertical->GetScrollInfo(&info, SIF_ALL);
        EXPECT_GT(list->GetTopIndex(), 6);
        EXPECT_EQ(info.nPos, list->GetTopIndex() * unit);

        // Rows deleted until all fit: the list takes its whole place again, the bar hides (the
        // list is measured after each deletion, not when it is announced).
        const int fitting = (kPlace.bottom - kPlace.top) / height;
        while (list->GetItemCount() > fitting + 1)
            list->DeleteItem(list->GetItemCount() - 1);
        EXPECT_EQ(InParent(list->GetSafeHwnd()).right, kPlace.right - 16);
        list->DeleteItem(fitting);
        EXPECT_EQ(InParent(list->GetSafeHwnd()).right, kPlace.right);
        EXPECT_FALSE(vertical->IsWindowVisible());
        list->DestroyWindow();
        list->SetOwnScrollBars(nullptr, nullptr); // owned: deleted
    }
}

TEST_F(ListCtrl, SkinnedOwnBarMovesTheListThroughItsNotifications)
{
    Make(0, 60, 30);
    // A skinned vertical bar: less and more buttons, a thumb fader, two statics.
    auto thumb = kvtest::Solid(16, 16, RGB(90, 90, 90));
    UniButtonTemplate button;
    button.options = KVB_OPT_INIT;
    button.standardDib = thumb.get();
    button.placement = RECT{0, 0, 16, 16};
    StaticTemplate statik;
    statik.options = KVS_OPT_INIT;
    FaderTemplate fader;
    fader.options = KVF_OPT_INIT | KVF_OPT_THUMBDIB;
    fader.flags = KVF_GADGETFADER;
    fader.thumbDib = thumb.get();
    fader.thumbPlacement = RECT{0, 0, 16, 16};
    ScrollBarTemplate t;
    t.options = KVSB_OPT_CREATE | KVSB_OPT_INIT | 0x1F0;
    t.style = WS_CHILD | SBS_VERT;
    t.rect = RECT{250, 10, 266, 130};
    t.flags = KVSB_FLAG_USEKVCONTROLS | KVSB_FLAG_VERTICAL;
    KVTemplateData* records[5] = {&button, &button, &fader, &statik, &statik};
    for (int i = 0; i < 5; ++i) {
        t.parts[i].templateData = records[i];
        t.parts[i].style = WS_CHILD | WS_VISIBLE;
        const DWORD size = i == 2 ? 0 : 16;
        t.parts[i].further[2] = size;
        t.parts[i].further[3] = i >= 3 ? 8 : size;
    }
    auto* bar = new CKV_ScrollBar;
    ASSERT_TRUE(bar->ApplyTemplate(&parent, 73, &t));
    list->SetOwnScrollBars(bar, nullptr);
    list->SetRowsAsSteps(true);
    list->SetFullRect(kPlace);
    list->UpdateScrollState(true);
    EXPECT_EQ(list->GetTopIndex(), 0);

    // The more button moves the thumb by one row; the list follows.
    bar->GetMoreButton()->Click();
    kvtest::Pump();
    EXPECT_EQ(list->GetTopIndex(), 1);
    EXPECT_EQ(list->GetLastVPos(), 1);
    // A host setting the bar's position moves the list there.
    bar->SetScrollPos(10);
    EXPECT_EQ(list->GetTopIndex(), 10);
    // The list scrolled by the wheel: the thumb follows without moving the list again.
    list->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    const int top = list->GetTopIndex();
    EXPECT_LT(top, 10);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    bar->GetScrollInfo(&info, SIF_ALL);
    EXPECT_EQ(info.nPos, top);
    EXPECT_EQ(list->GetLastVPos(), top);
}

using ListCtrlDialog = kvdlgtest::DesignerTest;

TEST_F(ListCtrlDialog, FactoryMakesTheListAtTheIniPlace)
{
    kvdlgtest::SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(dialog.AddControlName("IDC_BTN_LED", kvdlgtest::kLedId, nullptr, nullptr));
    ASSERT_TRUE(Load(dialog, "[dialog]\ncontrolTemplateFile=t.ini\nname=Main\nposition=0,0,300,200\n"
                             "[ROWS]\ncreate=create\ntype=CKV_ListCtrl\ntemplate=list\nposition=10,20,210,120\n"
                             "style=WS_CHILD|WS_VISIBLE|LVS_REPORT\n"));
    const ControlInfo info = Info(dialog, "ROWS");
    auto* rows = dynamic_cast<CKV_ListCtrl*>(info.window);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(info.handle, nullptr);
    char className[64] = {};
    ::GetClassNameA(info.handle, className, sizeof className);
    EXPECT_STREQ(className, "SysListView32");
    const RECT r = dialog.ChildRect(info.handle);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 210);
    EXPECT_EQ(r.bottom, 120);
    EXPECT_EQ(rows->InsertColumn(0, "Name", LVCFMT_LEFT, 100, 0), 0);
    EXPECT_EQ(rows->InsertItem(0, "one"), 0);
    EXPECT_EQ(rows->GetItemCount(), 1);
}

TEST_F(ListCtrlDialog, AnAdoptedListViewLosesItsFrame)
{
    kvdlgtest::SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    HWND item = ::CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 10, 20, 200,
                                  100, dialog.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(1200)),
                                  nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    RECT client{};
    ::GetClientRect(item, &client);
    ASSERT_LT(client.right, 200); // the border is the frame's
    ASSERT_TRUE(dialog.AddControlName("IDC_ROWS", 1200, nullptr, nullptr));
    ASSERT_TRUE(Load(dialog, "[dialog]\ncontrolTemplateFile=t.ini\nname=Main\nposition=0,0,300,200\n"
                             "[IDC_ROWS]\ncreate=subclass\ntype=CKV_ListCtrl\ntemplate=list\n"));
    const ControlInfo info = Info(dialog, "IDC_ROWS");
    ASSERT_NE(dynamic_cast<CKV_ListCtrl*>(info.window), nullptr);
    EXPECT_EQ(info.handle, item);
    ::GetClientRect(item, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
}

// In layer mode each row shows its part of one stretch of the background over the rows' area,
// pixel for pixel the same as that stretch drawn whole (rows without text, none selected).
TEST_F(ListCtrl, RowsShowTheirPartOfOneStretchOfTheBackground)
{
    Make(0, 70, 0);
    for (int r = 0; r < 9; ++r)
        list->InsertItem(r, "");
    ListCtrlLayerReports reports;
    auto rows = kvtest::Solid(12, 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 12; ++x) {
            BYTE* p = rows->RowPointer(y) + x * 3;
            p[0] = static_cast<BYTE>(40 + 5 * y);
            p[1] = static_cast<BYTE>(20 * x);
            p[2] = static_cast<BYTE>((x * 31 + y * 17) & 0xFF);
        }
    list->SetModeFlags(CKV_ListCtrl::kCustomColors);
    list->SetBackground(*rows);
    list->AddListener(&reports);
    ASSERT_TRUE(list->SetLayerMode(true));
    list->RedrawWindow();
    kvtest::Pump();
    ASSERT_GT(reports.count, 0);
    CKVDCLayer* layer = list->GetLayer();
    const RECT& size = layer->GetRect();
    RECT header{};
    ::GetWindowRect(list->GetHeaderCtrl(), &header);
    const int top = header.bottom - header.top;
    kvtest::Canvas shown(size.right, size.bottom);
    CopyLayer(shown);
    kvtest::Canvas whole(size.right, size.bottom);
    ::SetStretchBltMode(whole.dc.GetSafeHdc(), ::GetStretchBltMode(layer->GetHDC()));
    rows->StretchDraw(whole.dc.GetSafeHdc(), 0, top, size.right, size.bottom - top, 0, 0, rows->Width(),
                      rows->AbsHeight(), SRCCOPY);
    int compared = 0, different = 0;
    for (int r = 0; r < 9; ++r) {
        const RECT row = Row(r);
        for (int y = std::max<int>(row.top, top); y < std::min<int>(row.bottom, size.bottom); ++y)
            for (int x = std::max<int>(row.left, 0); x < std::min<int>(row.right, size.right); ++x) {
                ++compared;
                different += shown.Pixel(x, y) != whole.Pixel(x, y) ? 1 : 0;
            }
    }
    EXPECT_GT(compared, 9 * 8 * 100);
    EXPECT_EQ(different, 0) << "of " << compared << " pixels of the rows";
}

TEST_F(ListCtrl, ScreenshotWithSkinnedHeader)
{
    Make(0, 70, 12);
    ListCtrlLayerReports reports;
    // A background with a vertical gradient, a header band in dark blue.
    auto rows = kvtest::Solid(8, 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 8; ++x) {
            BYTE* p = rows->RowPointer(y) + x * 3;
            p[0] = static_cast<BYTE>(60 + y);
            p[1] = static_cast<BYTE>(40 + y / 2);
            p[2] = 30;
        }
    auto head = kvtest::Solid(8, 8, RGB(20, 30, 70));
    list->SetModeFlags(CKV_ListCtrl::kCustomColors);
    list->SetBackground(*rows);
    ASSERT_TRUE(list->SetHeaderOwnerDrawn(true));
    list->GetSkinHeader().SetBackground(*head);
    list->GetSkinHeader().SetTextOffset(4, 0);
    list->SetRowColors(RGB(230, 200, 90), RGB(20, 20, 20));
    list->SetTextOffset(4, 0);
    list->AddListener(&reports);
    ASSERT_TRUE(list->SetLayerMode(true));
    list->SetRowSelected(3, true);
    list->RedrawWindow();
    kvtest::Pump();
    ASSERT_GT(reports.count, 0);
    kvtest::Canvas canvas(200, 120);
    CopyLayer(canvas);
    QImage shot(200, 120, QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            shot.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "kvgui-list-control.png"));

    // The header band on its own dark blue with the column captions; the selected row in the
    // highlight with its texts in the text colour; the other rows' texts on the stretched
    // background, with none of the highlight.
    RECT header{};
    ::GetWindowRect(list->GetHeaderCtrl(), &header);
    const QRect band(0, 0, 200, header.bottom - header.top);
    EXPECT_GT(lwtest::CountColour(shot, band, qRgb(20, 30, 70)), band.width() * band.height() / 2) << "the header";
    EXPECT_GT(lwtest::InkOnGround(shot, band), 3 * 12) << "the column captions";
    const auto rowRect = [&](int row) {
        const RECT r = Row(row);
        return QRect(0, r.top, 200, r.bottom - r.top);
    };
    const QRect selected = rowRect(3);
    EXPECT_GT(lwtest::CountColour(shot, selected, qRgb(230, 200, 90)), selected.width() * selected.height() / 2)
        << "the selected row";
    EXPECT_GT(lwtest::CountColour(shot, selected, qRgb(20, 20, 20), 25), 3 * 8) << "the selected row's texts";
    for (int row : {0, 5}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(lwtest::CountColour(shot, rowRect(row), qRgb(230, 200, 90), 10), 0);
        EXPECT_GT(lwtest::InkOnGround(shot, rowRect(row)), 3 * 8) << "the row's texts";
        EXPECT_GT(lwtest::ColourCount(shot, rowRect(row)), 4) << "the stretched background";
    }
}

} // namespace
