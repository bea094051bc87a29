// Screenshots of the standard controls for review, written from the presented images into the
// test's working folder ("screenshots/"): list views in report view (a header glyph, a
// custom-drawn row) and icon view (the large system icons); a tree with a hot-tracked item and an
// open label editor; a status bar with parts and an owner-drawn part beside a tab control; a
// date-time picker with its calendar open; an owner-drawn combo box with a greyed item beside a
// list box with several selected lines; a shown tool tip. Key pixels are checked.
#include "ControlTestSupport.h"

#include "platform/win32/WinImageList.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/Screenshots.h"

#include <QImage>
#include <QLocale>

namespace {

// Arranges standard controls in the logging parent, composes the windows into one picture, saves
// it and counts key colours in it. Each test brings its controls into the wanted state, passes
// ComposeTopLevels the top-level windows that should appear, popups included, and hands the
// returned screen area to CountIn. Drawing left to the parent runs through the handler installed
// by SetUp into Answer, which serves custom draw, item heights and owner draw for whichever
// control asks. The counts are lower bounds, so the checks do not hang on exact glyph shapes.
const COLORREF kTint = RGB(255, 236, 150);
const COLORREF kPartColour = RGB(40, 170, 60);

// The pixels of a colour in a window's client rectangle within a composed picture.
int CountIn(const QImage& picture, const QRect& area, HWND window, const RECT& client, QRgb colour)
{
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    int n = 0;
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x) {
            // Goes from client to screen to picture coordinates: with the client origin at screen
            // x 108 and the area starting at 100, client x 3 is read at 108 + 3 - 100 = 11.
            const QPoint at(origin.x + x - area.left(), origin.y + y - area.top());
            // The valid() test comes first, so points outside the picture are neither read nor
            // counted.
            n += picture.valid(at) && (picture.pixel(at) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
        }
    return n;
}

RECT ClientOf(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

class ControlsScreenshotTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Wider than the base fixture's 420, because the second list view reaches x 280 + 260 =
        // 540.
        SetWindowPos(parent, nullptr, 100, 100, 560, 300, SWP_NOZORDER | SWP_NOACTIVATE);
        // The lambda holds this fixture's pointer; it stays valid because the base TearDown drops
        // the handler before the fixture is destroyed.
        Handler() = [this](HWND, UINT message, WPARAM, LPARAM lParam) { return Answer(message, lParam); };
    }
    void TearDown() override
    {
        // The hook outlives a test unless it is removed, and doing it here also covers a test that
        // an ASSERT ended early.
        lwplatform::SetDateCalendarHook(nullptr);
        ControlTest::TearDown();
    }

    // The parent's drawing: the custom-drawn row, the owner-drawn part, combo and list items.
    std::optional<LRESULT> Answer(UINT message, LPARAM lParam)
    {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
            // The cast is made for any sender, but custom-draw structures share their leading
            // NMCUSTOMDRAW part; the list-view field clrTextBk is touched only once idFrom has
            // shown the sender to be the report list.
            auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
            // Asks for a notification per item; without this answer the item stage below would not
            // arrive and no row would be tinted.
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
                return CDRF_NOTIFYITEMDRAW;
            if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 1 && cd->nmcd.hdr.idFrom == 801)
                cd->clrTextBk = kTint;
            return CDRF_DODEFAULT;
        }
        if (message == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 18;
            return TRUE;
        }
        if (message == WM_DRAWITEM)
            return DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        // Everything else falls back to the default handling in NoteParentProc.
        return std::nullopt;
    }
    static LRESULT DrawItem(const DRAWITEMSTRUCT& dis)
    {
        if (dis.CtlType == ODT_STATIC || dis.hwndItem == nullptr)
            return FALSE;
        char cls[32] = {};
        GetClassNameA(dis.hwndItem, cls, sizeof cls);
        // The status bar is recognised by its class name, ahead of the CtlType test that lets only
        // combo boxes through.
        if (std::string(cls) == "msctls_statusbar32") {
            HBRUSH brush = CreateSolidBrush(kPartColour);
            FillRect(dis.hDC, &dis.rcItem, brush);
            DeleteObject(brush);
            return TRUE;
        }
        // Combo items: item 2 greyed, the selected one highlighted.
        if (dis.CtlType != ODT_COMBOBOX)
            return FALSE;
        const bool selected = (dis.itemState & ODS_SELECTED) != 0;
        // System colour brushes belong to the system and are not deleted, unlike the solid brush
        // above.
        FillRect(dis.hDC, &dis.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        char text[64] = {};
        // An item id of -1 means there is no item to show, so the text stays empty. CB_GETLBTEXT
        // is given no buffer size, so item texts must fit in 64 bytes with their terminator; the
        // longest here has 14 characters.
        if (dis.itemID != static_cast<UINT>(-1))
            SendMessageA(dis.hwndItem, CB_GETLBTEXT, dis.itemID, reinterpret_cast<LPARAM>(text));
        SetBkMode(dis.hDC, TRANSPARENT);
        // Grey is tested before the selection, so item 2 keeps its grey text even while
        // highlighted.
        SetTextColor(dis.hDC, GetSysColor(dis.itemID == 2 ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT r = dis.rcItem;
        r.left += 4;
        DrawTextA(dis.hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
        return TRUE;
    }

    static void AddViewItem(HWND view, int index, const char* text, int image)
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = index;
        // The field is not const because the same structure also retrieves text; an insertion only
        // reads it.
        item.pszText = const_cast<char*>(text);
        item.iImage = image;
        SendMessageA(view, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Draws a downward triangle: row 0 fills x 0 to 7 and row 3 only x 3 to 4. The caller owns the
    // returned bitmap and deletes it.
    static HBITMAP Glyph()
    {
        HDC screen = GetDC(nullptr);
        // Made compatible with the screen, since a fresh memory DC holds a monochrome bitmap and
        // would yield a monochrome one.
        HBITMAP glyph = CreateCompatibleBitmap(screen, 8, 8);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, glyph);
        RECT all{0, 0, 8, 8};
        FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
        for (int row = 0; row < 4; ++row)
            for (int x = row; x < 8 - row; ++x)
                SetPixel(memory, x, 2 + row, RGB(0, 0, 0));
        // A bitmap can be selected into only one DC at a time, so it is released here before the
        // header needs it for drawing.
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return glyph;
    }
};

TEST_F(ControlsScreenshotTest, ListViewsInReportAndIconView)
{
    HWND report = Make("SysListView32", "", LVS_REPORT | WS_BORDER, 8, 8, 260, 150, 801);
    SendMessageA(report, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(lwplatform::SystemSmallIconList()));
    const char* columns[] = {"Name", "Size", "Type"};
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(columns[c]);
        // The widths add up to 110 + 70 + 70 = 250, which fits inside the 260-pixel list.
        column.cx = c == 0 ? 110 : 70;
        column.iSubItem = c;
        SendMessageA(report, LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    HBITMAP glyph = Glyph();
    HWND header = reinterpret_cast<HWND>(SendMessageA(report, LVM_GETHEADER, 0, 0));
    HDITEMA sorted{};
    sorted.mask = HDI_FORMAT | HDI_BITMAP;
    // Setting the format replaces the old one, so HDF_STRING is repeated to keep the caption
    // "Name" beside the glyph.
    sorted.fmt = HDF_STRING | HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
    sorted.hbm = glyph;
    SendMessageA(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&sorted));
    const char* names[] = {"Holiday", "Harbour.jpg", "Notes.txt", "Archive.bin"};
    const int images[] = {1, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
        AddViewItem(report, i, names[i], images[i]);
        LVITEMA sub{};
        // LVM_SETITEMTEXT takes the row from wParam and only the column from the structure; the
        // first row gets an empty size.
        sub.iSubItem = 1;
        sub.pszText = const_cast<char*>(i == 0 ? "" : "24 kB");
        SendMessageA(report, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&sub));
    }

    HWND icons = Make("SysListView32", "", LVS_ICON | WS_BORDER, 280, 8, 260, 150, 802);
    SendMessageA(icons, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(lwplatform::SystemLargeIconList()));
    for (int i = 0; i < 4; ++i)
        AddViewItem(icons, i, names[i], images[i]);
    LVITEMA state{};
    // The mask names the bits to change, so it must include the selected bit or the message would
    // change nothing.
    state.state = state.stateMask = LVIS_SELECTED;
    SendMessageA(icons, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));

    QRect area;
    const QImage shot = lwtest::ComposeTopLevels({parent}, &area);
    ASSERT_TRUE(lwtest::SaveScreenshot(shot, "list_views.png"));
    EXPECT_GT(CountIn(shot, area, report, ClientOf(report), Rgb(kTint)), 100) << "the custom-drawn row";
    EXPECT_GT(CountIn(shot, area, icons, ClientOf(icons), qRgb(0xF2, 0xCC, 0x5C)), 100) << "a large folder";
    // The header draws from this bitmap, so it has to live until the picture has been composed.
    DeleteObject(glyph);
}

TEST_F(ControlsScreenshotTest, TreeWithHotItemAndLabelEditor)
{
    HWND tree = Make("SysTreeView32", "", TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_TRACKSELECT |
                                              TVS_EDITLABELS | WS_BORDER,
                     8, 8, 240, 180, 803);
    SendMessageA(tree, TVM_SETINDENT, 19, 0);
    auto insert = [tree](HTREEITEM parentItem, const char* text) {
        TVINSERTSTRUCTA in{};
        in.hParent = parentItem;
        // Appending keeps the order of the calls, which puts "Family" right after "Winter walks",
        // where the TVGN_NEXT lookup expects it.
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = const_cast<char*>(text);
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
    };
    HTREEITEM albums = insert(TVI_ROOT, "Albums");
    insert(albums, "Summer 2026");
    HTREEITEM winter = insert(albums, "Winter walks");
    insert(albums, "Family");
    // Expanded only once the children exist; items under a collapsed parent have no rectangle to
    // return.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(albums));
    // The pointer over "Family", the label of "Winter walks" being edited.
    RECT family{};
    *reinterpret_cast<HTREEITEM*>(&family) = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(winter)));
    // The message reads the item handle from the start of the RECT and then overwrites it with the
    // rectangle; TRUE limits that to the label's text.
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&family)));
    MoveTo(tree, family.left + 5, (family.top + family.bottom) / 2);
    // MoveTo only injects the move; pumping here makes the item hot before the label editor opens.
    Pump();
    // TVM_EDITLABEL requires the tree to have the focus.
    SetFocus(tree);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(winter)));
    ASSERT_TRUE(edit);
    Pump();

    QRect area;
    const QImage shot = lwtest::ComposeTopLevels({parent}, &area);
    ASSERT_TRUE(lwtest::SaveScreenshot(shot, "tree_view.png"));
    EXPECT_GT(CountIn(shot, area, tree, family, SysRgb(COLOR_HOTLIGHT)), 10) << "the hot item";
    EXPECT_TRUE(IsWindowVisible(edit));
    // TRUE cancels the edit, so the label keeps its old text.
    SendMessageA(tree, TVM_ENDEDITLABELNOW, TRUE, 0);
}

TEST_F(ControlsScreenshotTest, StatusBarPartsAndTabControl)
{
    HWND tabs = Make("SysTabControl32", "", 0, 8, 8, 300, 120, 804);
    const char* captions[] = {"General", "Colours", "Printing"};
    for (int i = 0; i < 3; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(captions[i]);
        SendMessageA(tabs, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
    // Position and size are left at zero because a status bar places itself along the bottom of
    // its parent.
    HWND bar = Make("msctls_statusbar32", "", 0, 0, 0, 0, 0, 805);
    // Right edges rather than widths: the parts span 0 to 120, 120 to 200, 200 to 330, and -1
    // extends the last to the bar's end.
    const int edges[] = {120, 200, 330, -1};
    SendMessageA(bar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
    SendMessageA(bar, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("12 pictures"));
    // With SBT_OWNERDRAW the last argument is a value for the drawing code and not a text pointer;
    // DrawItem does not use it.
    SendMessageA(bar, SB_SETTEXT, 1 | SBT_OWNERDRAW, 0x1234);
    SendMessageA(bar, SB_SETTEXT, 2, reinterpret_cast<LPARAM>("640 x 480"));
    SendMessageA(bar, SB_SETTEXT, 3, reinterpret_cast<LPARAM>("Ready"));

    QRect area;
    const QImage shot = lwtest::ComposeTopLevels({parent}, &area);
    ASSERT_TRUE(lwtest::SaveScreenshot(shot, "status_bar_tabs.png"));
    RECT part{};
    // The rectangle comes back in the bar's client coordinates, the form CountIn takes.
    SendMessageA(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
    EXPECT_GT(CountIn(shot, area, bar, part, Rgb(kPartColour)), 20) << "the owner-drawn part";
    EXPECT_GT(CountIn(shot, area, tabs, ClientOf(tabs), SysRgb(COLOR_BTNTEXT)), 30) << "the tabs' captions";
}

TEST_F(ControlsScreenshotTest, DatePickerWithItsCalendarOpen)
{
    // A default-constructed QLocale copies the current default, which is process-wide and is put
    // back at the end; fixing the locale keeps the picture independent of the machine's settings.
    QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    HWND picker = Make(DATETIMEPICK_CLASSA, "", WS_BORDER, 8, 8, 160, 24, 806);
    SYSTEMTIME day{};
    day.wYear = 2026;
    day.wMonth = 12;
    day.wDay = 14;
    SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
    // Installed before the click, because the picker consults the hook while opening; Show leaves
    // a real calendar window on screen to be pictured.
    lwplatform::SetDateCalendarHook([](const lwplatform::DateCalendarRequest&) {
        return lwplatform::DateCalendarAnswer{lwplatform::DateCalendarAnswer::Show, {}};
    });
    const RECT client = ClientOf(picker);
    // Four pixels in from the right edge lies within the picker's arrow strip.
    Click(picker, client.right - 4, client.bottom / 2);
    HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    ASSERT_TRUE(calendar);

    QRect area;
    // The calendar is a top-level popup and not a child of the parent, so it has to be listed to
    // appear.
    const QImage shot = lwtest::ComposeTopLevels({parent, calendar}, &area);
    ASSERT_TRUE(lwtest::SaveScreenshot(shot, "date_picker_calendar.png"));
    EXPECT_GT(CountIn(shot, area, calendar, ClientOf(calendar), SysRgb(COLOR_HIGHLIGHT)), 50) << "the chosen day";
    EXPECT_GT(CountIn(shot, area, calendar, ClientOf(calendar), SysRgb(COLOR_GRAYTEXT)), 20) << "days of other months";
    Key(VK_ESCAPE);
    QLocale::setDefault(previous);
}

TEST_F(ControlsScreenshotTest, OwnerDrawnComboWithAGreyedItemAndAListWithSeveralLines)
{
    HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 8, 8, 180, 200, 807);
    for (const char* text : {"Normal", "Bold", "Disabled style", "Italic"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    HWND list = Make("ListBox", "", LBS_EXTENDEDSEL | WS_BORDER | WS_VSCROLL, 220, 8, 160, 120, 808);
    for (const char* text : {"Filters", "Brushes", "Frames", "Textures", "Masks"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    SendMessageA(list, LB_SETSEL, TRUE, 3);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    HWND dropped = nullptr;
    // The dropped list is a top-level window, so it is searched for by class name among those. The
    // callback has no captures, as a plain function pointer requires, and writes its result
    // through the LPARAM; the visibility test passes over lists that are not dropped.
    EnumWindows(
        [](HWND w, LPARAM out) {
            char cls[32] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (std::string(cls) == "ComboLBox" && IsWindowVisible(w))
                *reinterpret_cast<HWND*>(out) = w;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&dropped));
    ASSERT_TRUE(dropped);

    QRect area;
    const QImage shot = lwtest::ComposeTopLevels({parent, dropped}, &area);
    ASSERT_TRUE(lwtest::SaveScreenshot(shot, "combo_and_list_box.png"));
    EXPECT_GT(CountIn(shot, area, dropped, ClientOf(dropped), SysRgb(COLOR_GRAYTEXT)), 10) << "the greyed item";
    EXPECT_GT(CountIn(shot, area, list, ClientOf(list), SysRgb(COLOR_HIGHLIGHT)), 2 * 100) << "two selected lines";
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ControlsScreenshotTest, ShownToolTip)
{
    HWND button = Make("Button", "Apply", BS_PUSHBUTTON, 20, 20, 90, 28, 809);
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr,
                               nullptr);
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    // TTF_IDISHWND makes uId a window handle, and TTF_SUBCLASS lets the tip watch that window's
    // mouse messages itself, so the test relays none.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = parent;
    info.uId = reinterpret_cast<UINT_PTR>(button);
    info.lpszText = const_cast<char*>("Apply the effect to the picture");
    SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
    MoveTo(button, 20, 10);
    Pump();
    // A tip's initial delay defaults to the double-click time; moving the test clock 20 ms past it
    // makes the timer due without waiting, and the next Pump delivers it.
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 20);
    Pump();
    ASSERT_TRUE(IsWindowVisible(tip));

    QRect area;
    const QImage shot = lwtest::ComposeTopLevels({parent, tip}, &area);
    ASSERT_TRUE(lwtest::SaveScreenshot(shot, "tool_tip.png"));
    EXPECT_GT(CountIn(shot, area, tip, ClientOf(tip), SysRgb(COLOR_INFOBK)), 100);
    EXPECT_GT(CountIn(shot, area, tip, ClientOf(tip), SysRgb(COLOR_INFOTEXT)), 30);
    DestroyWindow(tip);
}

} // namespace
