// List views in the icon, small-icon and report views driven by injected input: layout and keys
// of each view, report columns kept by the header (callback texts and images, LVCF_IMAGE, column
// drags, header notices seen by a subclass), sorting with any comparison, custom and owner
// drawing, NM_CLICK after the click's state change, LVN_BEGINDRAG beyond the drag distance, the
// delete notices, and header bitmaps.
#include "ControlTestSupport.h"

#include "platform/win32/WinSystem.h"

#include <random>
#include <set>

namespace {

// The helpers work on the window in the view member, which MakeView replaces. A test that makes
// several views destroys the old one before it asks for the next.
class ListViewViewsTest : public ControlTest {
protected:
    // Item i gets the text "Item i" and the parameter 1000 + i, values several tests check later.
    // The image list is set before the items come in, because they refer to image 0.
    // LVS_SHOWSELALWAYS keeps the selection painted when the view lacks the focus.
    HWND MakeView(DWORD style, int count, int id = 100)
    {
        view = Make("SysListView32", "", style | WS_TABSTOP | LVS_SHOWSELALWAYS, 10, 10, 300, 200, id);
        SendMessageA(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(lwplatform::SystemSmallIconList()));
        for (int i = 0; i < count; ++i)
            AddItem(i, "Item " + std::to_string(i), 1000 + i);
        Pump();
        // Drops what the insertions sent, so that a test counts its own notices only.
        Notes().clear();
        return view;
    }
    // A raw pointer takes the place of the text and is meant for LPSTR_TEXTCALLBACK; the image is
    // then left to a callback as well. The const_cast is sound because an insertion only reads the
    // text.
    void AddItem(int index, const std::string& text, LPARAM param, LPSTR raw = nullptr) const
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = index;
        item.pszText = raw ? raw : const_cast<char*>(text.c_str());
        item.lParam = param;
        item.iImage = raw ? I_IMAGECALLBACK : 0;
        SendMessageA(view, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    // The image index is filled in either way, but it counts only when LVCF_IMAGE is in the mask.
    // The column's position and its sub-item are the same number here, so later checks can use one
    // for the other until columns are reordered.
    void AddColumn(int index, const char* text, int width, bool image = false) const
    {
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | (image ? LVCF_IMAGE : 0u);
        c.pszText = const_cast<char*>(text);
        c.cx = width;
        c.iSubItem = index;
        c.iImage = 0;
        SendMessageA(view, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c));
    }
    // LVM_GETITEMRECT reads the wanted part of the item from the rectangle's left field on entry,
    // so the code goes in there and is overwritten by the answer.
    RECT ItemRect(int index, int code = LVIR_BOUNDS) const
    {
        RECT r{code, 0, 0, 0};
        SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // The loop has no step of its own: its condition asks for the next selected item after i and
    // stores the answer back in i. It starts at -1, before the first item, and stops when the view
    // answers -1.
    std::set<int> Selected() const
    {
        std::set<int> out;
        for (int i = -1; (i = static_cast<int>(SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out.insert(i);
        return out;
    }
    // Searching from -1 covers the whole list; with no focused item the result is -1.
    int Focused() const { return static_cast<int>(SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)); }
    HWND Header() const { return reinterpret_cast<HWND>(SendMessageA(view, LVM_GETHEADER, 0, 0)); }
    // Gives the column indexes from left to right as shown. The vector is sized from the header's
    // own count, so the view has room for all of them.
    std::vector<int> Order() const
    {
        std::vector<int> order(static_cast<std::size_t>(SendMessageA(Header(), HDM_GETITEMCOUNT, 0, 0)));
        SendMessageA(view, LVM_GETCOLUMNORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
        return order;
    }
    // The buffer takes 63 characters and the terminator, so longer texts come back cut. It starts
    // zeroed and reads as an empty string if the view writes nothing.
    std::string ItemText(int index, int sub) const
    {
        char text[64] = {};
        LVITEMA item{};
        item.iSubItem = sub;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(view, LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Moving the clock on keeps the next click from becoming the second half of a double click.
    // Tests that depend on the time between two clicks call Click directly.
    void ClickAt(int x, int y)
    {
        Click(view, x, y);
        lwplatform::test::AdvanceClock(1000);
    }

    // Keeps its old value after DestroyWindow, until the next MakeView.
    HWND view = nullptr;
};

TEST_F(ListViewViewsTest, EachViewLaysOutItsItemsAndTheKeysFollowTheLayout)
{
    struct Case {
        DWORD style;
        const char* name;
        bool rowsAcross; // the next item sits right of the previous one
        int right;       // the item the Right key reaches from item 0
        int down;        // the item the Down key reaches from item 0
    };
    MakeView(LVS_ICON, 30);
    SendMessageA(view, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(lwplatform::SystemSmallIconList()));
    // How many icons fit in a row depends on the layout, so it is measured on a trial view by
    // counting the items that share item 0's top. The count must be between 1 and 30, or the Down
    // key would have no second row to reach.
    int perRow = 0;
    while (perRow < 30 && ItemRect(perRow).top == ItemRect(0).top)
        ++perRow;
    ASSERT_GT(perRow, 1);
    ASSERT_LT(perRow, 30);
    DestroyWindow(view);
    // Right does nothing in the report view, as a row has no neighbour. The -1 for the list view
    // marks a value worked out below from the client height.
    const Case cases[] = {
        {LVS_ICON, "icon", true, 1, perRow},
        {LVS_REPORT, "report", false, 0, 1},
        {LVS_LIST, "list", false, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeView(c.style, 30);
        SendMessageA(view, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(lwplatform::SystemSmallIconList()));
        AddColumn(0, "Name", 120);
        const RECT a = ItemRect(0);
        const RECT b = ItemRect(1);
        if (c.rowsAcross) {
            EXPECT_EQ(b.top, a.top);
            EXPECT_EQ(b.left, a.right);
        } else {
            EXPECT_EQ(b.top, a.bottom);
            EXPECT_EQ(b.left, a.left);
        }
        SetFocus(view);
        // The height is taken from the label because the icon view puts the label below the
        // picture; the middle of the label belongs to the item in each of the views.
        ClickAt((a.left + a.right) / 2, (ItemRect(0, LVIR_LABEL).top + ItemRect(0, LVIR_LABEL).bottom) / 2);
        ASSERT_EQ(Focused(), 0);
        Key(VK_RIGHT);
        RECT client{};
        GetClientRect(view, &client);
        // In the list view Right goes to the next column: as many items on as a column holds.
        const int right = c.right >= 0 ? c.right : static_cast<int>(client.bottom / (a.bottom - a.top));
        EXPECT_EQ(Focused(), right);
        // Back to item 0, since the Down target is defined from there and Right may have moved the
        // focus.
        Key(VK_HOME);
        Key(VK_DOWN);
        EXPECT_EQ(Focused(), c.down);
        EXPECT_EQ(Selected(), (std::set<int>{c.down}));
        // The anchor is the item Down reached. In the report view that is 1, and Shift+Down
        // selects 1 and 2. With four icons to a row it is 4, and Shift+Down reaches 8, selecting 4
        // to 8. Both come to c.down + 1 items.
        Key(VK_DOWN, true);
        EXPECT_EQ(Selected().size(), static_cast<std::size_t>(c.down + 1)) << "Shift extends the selection";
        Key(VK_END);
        EXPECT_EQ(Selected(), (std::set<int>{29}));
        // The last item was scrolled into view.
        const RECT last = ItemRect(29);
        EXPECT_GE(last.top, 0);
        EXPECT_LE(last.bottom, client.bottom);
        DestroyWindow(view);
    }
}

TEST_F(ListViewViewsTest, IconViewsArrangeAgainWhenResizedAndTheViewChangesThroughTheStyle)
{
    MakeView(LVS_SMALLICON, 12);
    // The distance from one item to the next. A window of two such widths and a little more has no
    // room for a third item, so item 2 has to start the second row.
    const int firstRowWidth = ItemRect(1).left - ItemRect(0).left;
    ASSERT_GT(firstRowWidth, 0);
    SetWindowPos(view, nullptr, 0, 0, firstRowWidth * 2 + 4, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ItemRect(2).left, ItemRect(0).left) << "two to a row now";
    EXPECT_EQ(ItemRect(2).top, ItemRect(0).bottom);
    EXPECT_TRUE(SendMessageA(view, LVM_ARRANGE, LVA_ALIGNLEFT, 0));
    EXPECT_EQ(ItemRect(1).top, ItemRect(0).bottom) << "top to bottom";
    EXPECT_EQ(ItemRect(1).left, ItemRect(0).left);

    // The view type is a field of several bits and not a flag, so it is cleared through
    // LVS_TYPEMASK before the new one goes in. LVS_ICON is zero, so the clearing is what makes the
    // change.
    SetWindowLongA(view, GWL_STYLE, static_cast<LONG>((GetWindowLongA(view, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_ICON));
    // The left alignment set above filled columns first; this brings the rows back before the
    // spacing is measured.
    SendMessageA(view, LVM_ARRANGE, LVA_ALIGNTOP, 0);
    // The answer is the earlier spacing with the width in its low word. It is kept to check that
    // -1 brings the same width back.
    const LRESULT old = SendMessageA(view, LVM_SETICONSPACING, 0, MAKELPARAM(90, 70));
    EXPECT_GT(LOWORD(static_cast<DWORD_PTR>(old)), 0);
    EXPECT_EQ(ItemRect(0).right - ItemRect(0).left, 90);
    EXPECT_EQ(ItemRect(0).bottom - ItemRect(0).top, 70);
    SendMessageA(view, LVM_SETICONSPACING, 0, MAKELPARAM(-1, -1));
    EXPECT_EQ(ItemRect(0).right - ItemRect(0).left, LOWORD(static_cast<DWORD_PTR>(old))) << "-1 restores the default";
    // The icon sits above the label in the icon view.
    EXPECT_LE(ItemRect(0, LVIR_ICON).bottom, ItemRect(0, LVIR_LABEL).top);
}

TEST_F(ListViewViewsTest, ReportColumnsWithCallbackTextsImagesAndHeaderImageSpace)
{
    MakeView(LVS_REPORT, 0);
    AddColumn(0, "Name", 100, true);
    AddColumn(1, "Size", 80);
    std::vector<std::pair<int, int>> asked; // item, sub-item
    // Plays the parent that supplies texts and images on demand. The mask tells which of the two
    // the view wants, and the items asked for are recorded so the test can see that stored
    // sub-item texts aren't requested.
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != LVN_GETDISPINFOA)
            return std::nullopt;
        auto* nm = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        if (nm->item.mask & LVIF_TEXT) {
            asked.emplace_back(nm->item.iItem, nm->item.iSubItem);
            // Over 400 characters, far more than the 64-byte buffer of ItemText, so the cut at
            // cchTextMax is really exercised.
            const std::string text = "cb" + std::to_string(nm->item.iItem) + std::string(400, 'x');
            // Written within the handed-out buffer only.
            std::snprintf(nm->item.pszText, static_cast<std::size_t>(nm->item.cchTextMax), "%s", text.c_str());
        }
        if (nm->item.mask & LVIF_IMAGE)
            nm->item.iImage = 2;
        return 0;
    };
    // The callback pointer makes AddItem leave the image to the callback too, so item 0 stores
    // neither.
    AddItem(0, "", 7, LPSTR_TEXTCALLBACK);
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char*>("12 KB");
    // This text is stored in the item, which is why the handler must never be asked for sub-item
    // 1.
    EXPECT_TRUE(SendMessageA(view, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(ItemText(0, 1), "12 KB");
    EXPECT_EQ(ItemText(0, 0).substr(0, 4), "cb0x");
    EXPECT_EQ(ItemText(0, 0).size(), 63u) << "cut to the caller's buffer";
    lwplatform::PaintPendingWindows();
    EXPECT_FALSE(asked.empty());

    // Rows sit below the header; the sub-item column starts at the first column's right edge.
    HWND header = Header();
    ASSERT_TRUE(header);
    RECT headerRect{};
    GetWindowRect(header, &headerRect);
    // The header takes the top of the client area, so the first row starts at a distance equal to
    // the header's height.
    EXPECT_EQ(ItemRect(0).top, headerRect.bottom - headerRect.top);
    EXPECT_EQ(SendMessageA(view, LVM_GETCOLUMNWIDTH, 1, 0), 80);
    // Only the column given LVCF_IMAGE has image space in its header.
    HDITEMA h{};
    h.mask = HDI_FORMAT;
    SendMessageA(header, HDM_GETITEM, 0, reinterpret_cast<LPARAM>(&h));
    EXPECT_TRUE(h.fmt & HDF_IMAGE);
    SendMessageA(header, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&h));
    EXPECT_FALSE(h.fmt & HDF_IMAGE);
    LVCOLUMNA c{};
    c.mask = LVCF_IMAGE | LVCF_WIDTH;
    SendMessageA(view, LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&c));
    // The structure started with a zero, so the -1 has to come from the view and means that the
    // column has no image.
    EXPECT_EQ(c.iImage, -1);
    EXPECT_EQ(c.cx, 80);
    // Painted: the header draws the image from its list in the image column only.
    SendMessageA(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(lwplatform::SystemSmallIconList()));
    // Scans column by column from the left and returns how far from the start the first pixel in
    // the caption's colour lies, or -1 if there is none.
    const auto FirstText = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 2; y < 16; ++y)
                if (Pixel(header, x, y) == SysRgb(COLOR_BTNTEXT))
                    return x - from;
        return -1;
    };
    // Both scans begin two pixels inside their column (0 to 100 and 100 to 180), so the two
    // offsets can be compared directly. Should the first caption be missing, its -1 fails the
    // comparison as well.
    const int withImage = FirstText(2, 98);
    const int without = FirstText(102, 178);
    ASSERT_GE(without, 0);
    EXPECT_GE(withImage, without + 16) << "the image column's caption sits right of its image";
    // The text callback was asked with the item's own sub-item only for the first column.
    for (const auto& a : asked)
        EXPECT_EQ(a.second, 0);
}

TEST_F(ListViewViewsTest, ColumnDragsChangeTheOrderAndArraysAreChecked)
{
    MakeView(LVS_REPORT, 3);
    AddColumn(0, "A", 60);
    AddColumn(1, "B", 60);
    AddColumn(2, "C", 60);
    // The first argument is the mask of bits to change and the second their new values. The same
    // mask with a zero value takes the style away at the end of the test.
    SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    EXPECT_TRUE(GetWindowLongA(Header(), GWL_STYLE) & HDS_DRAGDROP);
    HWND header = Header();
    // The press is in column A (0 to 60). The move to 60 goes far enough to start a drag, and the
    // next one reaches column C (120 to 180), so A is dropped last. Pumping after each step lets
    // the header handle the moves one at a time.
    Press(header, 20, 8);
    Pump();
    MoveTo(header, 60, 8);
    Pump();
    MoveTo(header, 150, 8);
    Pump();
    Release(header, 150, 8);
    Pump();
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0}));
    // The first column now draws its label at its new place.
    EXPECT_EQ(ItemRect(0, LVIR_LABEL).right, 180);

    // One entry is asked for, and the untouched -1 behind it shows that nothing was written past
    // the count.
    int guard[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(SendMessageA(view, LVM_GETCOLUMNORDERARRAY, 1, reinterpret_cast<LPARAM>(guard)));
    EXPECT_EQ(guard[0], 1);
    EXPECT_EQ(guard[1], -1) << "at most the caller's count";
    const int twice[3] = {0, 0, 1};
    // Column 0 appears twice and column 2 not at all, so this isn't a permutation. The shorter
    // array fails because its count differs from the number of columns. Neither attempt may change
    // the order, which is checked after both.
    EXPECT_FALSE(SendMessageA(view, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(twice)));
    const int shortArray[2] = {0, 1};
    EXPECT_FALSE(SendMessageA(view, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(shortArray)));
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0}));
    const int back[3] = {0, 1, 2};
    EXPECT_TRUE(SendMessageA(view, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(back)));
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));

    // Without the extended style the header has no column drags.
    SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, 0);
    EXPECT_FALSE(GetWindowLongA(Header(), GWL_STYLE) & HDS_DRAGDROP);
}

// The view's own window procedure, held in a global because a window procedure gets no user
// pointer. It has to be set while SubclassProc is installed.
WNDPROC g_viewProc = nullptr;
std::vector<UINT> g_subclassSaw;

// The header sends its notices to its parent window, the view, where this procedure notes the code
// first. The message must then go on to the view's own procedure, which is what makes the rows
// follow a new column width.
LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY)
        g_subclassSaw.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
    return CallWindowProcA(g_viewProc, window, message, wParam, lParam);
}

TEST_F(ListViewViewsTest, HeaderNoticesReachASubclassAndAColumnClickReachesTheParent)
{
    MakeView(LVS_REPORT, 3);
    AddColumn(0, "A", 60);
    AddColumn(1, "B", 60);
    // Globals outlive the fixture, so entries from an earlier run are dropped.
    g_subclassSaw.clear();
    g_viewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    HWND header = Header();
    // A divider drag of the first column.
    Press(header, 59, 8);
    Pump();
    MoveTo(header, 90, 8);
    Pump();
    Release(header, 90, 8);
    Pump();
    EXPECT_NE(std::find(g_subclassSaw.begin(), g_subclassSaw.end(), HDN_ENDTRACK), g_subclassSaw.end());
    // The drag began at 59, one pixel inside the divider at 60, and went 31 to the right: 60 + 31
    // = 91.
    EXPECT_EQ(SendMessageA(view, LVM_GETCOLUMNWIDTH, 0, 0), 91);
    EXPECT_EQ(ItemRect(0, LVIR_LABEL).right, 91) << "the rows follow the new width";
    std::vector<int> clicked;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_COLUMNCLICK)
            clicked.push_back(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        return std::nullopt;
    };
    // After the drag column A covers 0 to 91 and B 91 to 151, so x = 120 is on B.
    Click(header, 120, 8);
    EXPECT_EQ(clicked, std::vector<int>{1});
    // Put back before the test ends, so that the view's destruction runs through its own
    // procedure.
    SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
}

// Ignores the items and answers -1, 0 or 1 at random, so its answers contradict each other. The
// generator is seeded again only when the seed changes: one sort draws a running sequence, and the
// same seed starts the same sequence. The remainder is cast to int before the subtraction, because
// an unsigned 0 - 1 would wrap.
int CALLBACK RandomCompare(LPARAM, LPARAM, LPARAM seed)
{
    static std::mt19937 random;
    static LPARAM seeded = -1;
    if (seeded != seed) {
        random.seed(static_cast<unsigned>(seed));
        seeded = seed;
    }
    return static_cast<int>(random() % 3) - 1;
}

// A positive answer puts the first item behind the second, so the larger parameter comes first.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM)
{
    return a < b ? 1 : a > b ? -1 : 0;
}

// Integer division makes items of the same ten equal: 36 and 30 both give 3. The ties show whether
// a sort is stable.
int CALLBACK ByTens(LPARAM a, LPARAM b, LPARAM)
{
    return static_cast<int>(a / 10 - b / 10);
}

TEST_F(ListViewViewsTest, SortingKeepsEveryItemWhateverTheComparisonAnswers)
{
    MakeView(LVS_REPORT, 0);
    for (int i = 0; i < 37; ++i)
        AddItem(i, "x", i);
    // Reads the parameters in display order. Each item carries its number as its parameter, so the
    // result shows where every item went.
    const auto Params = [&] {
        std::vector<LPARAM> out;
        for (int i = 0; i < 37; ++i) {
            LVITEMA item{};
            item.mask = LVIF_PARAM;
            item.iItem = i;
            SendMessageA(view, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
            out.push_back(item.lParam);
        }
        return out;
    };
    // With such a comparison no particular order can be expected. Sorting the parameters
    // afterwards and finding 0 to 36 once each shows that no item was lost or doubled.
    for (LPARAM seed = 1; seed <= 5; ++seed) {
        EXPECT_TRUE(SendMessageA(view, LVM_SORTITEMS, static_cast<WPARAM>(seed), reinterpret_cast<LPARAM>(RandomCompare)));
        std::vector<LPARAM> params = Params();
        std::sort(params.begin(), params.end());
        for (int i = 0; i < 37; ++i)
            ASSERT_EQ(params[static_cast<std::size_t>(i)], i) << "seed " << seed;
    }
    SendMessageA(view, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(ByParamDescending));
    EXPECT_EQ(Params().front(), 36);
    EXPECT_EQ(Params().back(), 0);
    // Stable: equal keys keep their order (36..30 stay descending within the tens).
    SendMessageA(view, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(ByTens));
    // The list stood at 36 down to 0 before this sort. Grouping by tens without touching ties
    // gives 9 to 0, 19 to 10, 29 to 20 and 36 to 30, so it starts with 9, 8, 7 and ends with 30.
    const std::vector<LPARAM> tens = Params();
    EXPECT_EQ(std::vector<LPARAM>(tens.begin(), tens.begin() + 3), (std::vector<LPARAM>{9, 8, 7}));
    EXPECT_EQ(tens.back(), 30);
}

TEST_F(ListViewViewsTest, CustomDrawStagesColoursAndAClearedSelection)
{
    MakeView(LVS_REPORT, 4);
    AddColumn(0, "Name", 200);
    // Lets the selection colour run over the whole row; the samples at x = 150 lie far right of
    // the labels.
    SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // With the focus, selected rows are painted in COLOR_HIGHLIGHT, which the check of row 1
    // expects.
    SetFocus(view);
    LVITEMA state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageA(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    SendMessageA(view, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    std::vector<std::pair<DWORD, DWORD_PTR>> stages;
    const COLORREF tint = RGB(10, 200, 30);
    // Each row takes a different path: 0 gets a background colour, 1 stays as the view draws it, 2
    // loses its selected state and 3 is skipped. Item notices come only because the answer to
    // CDDS_PREPAINT asks for them, and the closing ones because each item asks for those.
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != NM_CUSTOMDRAW)
            return std::nullopt;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        stages.emplace_back(cd->nmcd.dwDrawStage, cd->nmcd.dwItemSpec);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW | 0x80000000u; // an unknown bit changes nothing
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            if (cd->nmcd.dwItemSpec == 0)
                cd->clrTextBk = tint;
            if (cd->nmcd.dwItemSpec == 2) {
                EXPECT_TRUE(cd->nmcd.uItemState & CDIS_SELECTED);
                // With the flag still set the row would be painted in the selection colours;
                // clearing it lets the colour set on the next line show.
                cd->nmcd.uItemState &= ~CDIS_SELECTED;
                cd->clrTextBk = RGB(200, 20, 20);
            }
            // Even the skipped row asks for its closing notice, which keeps the recorded stages in
            // pairs.
            if (cd->nmcd.dwItemSpec == 3)
                return CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT;
            return CDRF_NOTIFYPOSTPAINT;
        }
        return CDRF_DODEFAULT;
    };
    InvalidateRect(view, nullptr, TRUE);
    lwplatform::PaintPendingWindows();
    // One notice for the whole view and two for each of the four rows make nine. Row k has its
    // pair at 1 + 2k and 2 + 2k, so the last row uses 7 and 8.
    ASSERT_GE(stages.size(), 9u);
    EXPECT_EQ(stages[0].first, CDDS_PREPAINT);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(stages[1 + 2 * k], (std::pair<DWORD, DWORD_PTR>{CDDS_ITEMPREPAINT, k}));
        EXPECT_EQ(stages[2 + 2 * k], (std::pair<DWORD, DWORD_PTR>{CDDS_ITEMPOSTPAINT, k}));
    }
    const auto Middle = [&](int i) {
        const RECT r = ItemRect(i);
        return Pixel(view, 150, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ(Middle(0), Rgb(tint));
    // The text background spans the row; the item's picture is drawn over it.
    const RECT icon0 = ItemRect(0, LVIR_ICON);
    ASSERT_GT(icon0.right - icon0.left, 0);
    // Fewer tinted pixels than the icon's area means that the picture covers part of the tint.
    EXPECT_LT(CountPixels(view, icon0, Rgb(tint)), (icon0.right - icon0.left) * (icon0.bottom - icon0.top));
    EXPECT_EQ(Middle(1), SysRgb(COLOR_HIGHLIGHT));
    EXPECT_EQ(Middle(2), Rgb(RGB(200, 20, 20))) << "the cleared selection paints the handler's colours";
    // The skipped row leaves no text.
    const RECT skipped = ItemRect(3);
    // All the pixels across the column's 200 must be plain window background, so neither label,
    // picture nor selection was drawn.
    EXPECT_EQ(CountPixels(view, RECT{0, skipped.top, 200, skipped.bottom}, SysRgb(COLOR_WINDOW)),
              200 * (skipped.bottom - skipped.top));
}

TEST_F(ListViewViewsTest, OnlyTheItemsInTheInvalidAreaAreDrawn)
{
    MakeView(LVS_REPORT, 6);
    AddColumn(0, "Name", 200);
    // Works off the first full paint before the handler starts recording; otherwise the small
    // rectangle below would merge with an area that is still invalid.
    lwplatform::PaintPendingWindows();
    std::vector<DWORD_PTR> drawn;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != NM_CUSTOMDRAW)
            return std::nullopt;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
            drawn.push_back(cd->nmcd.dwItemSpec);
        return cd->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    };
    // The icon of one row is enough to bring up that row, and its neighbours must stay out of the
    // drawing.
    const RECT third = ItemRect(3, LVIR_ICON);
    InvalidateRect(view, &third, FALSE);
    lwplatform::PaintPendingWindows();
    EXPECT_EQ(drawn, std::vector<DWORD_PTR>{3});
    drawn.clear();
    // Invalidating everything as a counter-check: all six rows are reported, so the single entry
    // above was due to the small area.
    InvalidateRect(view, nullptr, FALSE);
    lwplatform::PaintPendingWindows();
    EXPECT_EQ(drawn.size(), 6u);
}

TEST_F(ListViewViewsTest, ClickNoticesFollowTheStateChangeAndAStateSetToItselfIsSilent)
{
    MakeView(LVS_REPORT, 3);
    AddColumn(0, "Name", 150);
    std::vector<std::pair<UINT, int>> order; // code, item
    std::vector<POINT> menus;                 // where WM_CONTEXTMENU asked for a menu
    // Captured by reference and changed during the test: a nonzero answer to NM_RCLICK says that
    // the parent dealt with the click itself.
    LRESULT rightClickAnswer = 0;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CONTEXTMENU) {
            // The position is in screen coordinates packed into two signed halves, so the macros
            // that keep the sign are used.
            menus.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        if (message != WM_NOTIFY)
            return std::nullopt;
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->code == NM_RCLICK) {
            order.emplace_back(hdr->code, reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
            return rightClickAnswer;
        }
        if (hdr->code == NM_CLICK)
            order.emplace_back(hdr->code, reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        if (hdr->code == LVN_ITEMCHANGED)
            order.emplace_back(hdr->code, reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem);
        return std::nullopt;
    };
    const RECT r = ItemRect(1, LVIR_LABEL);
    ClickAt(r.left + 5, (r.top + r.bottom) / 2);
    ASSERT_FALSE(order.empty());
    // The state notices come first and NM_CLICK last, so a parent that reads the selection while
    // handling the click sees the new one.
    EXPECT_EQ(order.back(), (std::pair<UINT, int>{NM_CLICK, 1}));
    EXPECT_EQ(order.front().first, LVN_ITEMCHANGED);
    order.clear();
    // y = 190 is below the three rows. A click there names item -1 and clears the selection.
    ClickAt(r.left + 5, 190);
    EXPECT_EQ(order.back(), (std::pair<UINT, int>{NM_CLICK, -1}));
    EXPECT_TRUE(Selected().empty());
    const POINT at = ScreenOf(view, r.left + 5, (r.top + r.bottom) / 2);
    order.clear();
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Right, at.x, at.y);
    Pump();
    EXPECT_EQ(order.back(), (std::pair<UINT, int>{NM_RCLICK, 1}));
    // The right click then asks for the context menu at the pointer (screen coordinates), unless
    // the parent took it.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].x, at.x);
    EXPECT_EQ(menus[0].y, at.y);
    rightClickAnswer = 1;
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Right, at.x, at.y);
    Pump();
    // Still the one menu from the first right click.
    EXPECT_EQ(menus.size(), 1u);
    rightClickAnswer = 0;

    // A state set to what it is notifies and repaints nothing.
    lwplatform::PaintPendingWindows();
    order.clear();
    LVITEMA same{};
    same.mask = LVIF_STATE;
    same.iItem = 1;
    // The state is read from the view and set back unchanged, once by each message.
    // LVM_SETITEMSTATE takes the item from its first argument, while LVM_SETITEM needs the index
    // and mask in the structure.
    same.state = SendMessageA(view, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED);
    same.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    EXPECT_TRUE(SendMessageA(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&same)));
    EXPECT_TRUE(SendMessageA(view, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&same)));
    EXPECT_TRUE(order.empty());
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(view, &update, FALSE));
    // The drop highlight is drawn like a selection.
    LVITEMA drop{};
    drop.state = LVIS_DROPHILITED;
    drop.stateMask = LVIS_DROPHILITED;
    // Item 2 isn't selected at this point, so the highlight colour in its label can come only from
    // the drop state.
    SendMessageA(view, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&drop));
    const RECT label = ItemRect(2, LVIR_LABEL);
    EXPECT_EQ(Pixel(view, label.left + 1, label.top + 1), SysRgb(COLOR_HIGHLIGHT));
}

TEST_F(ListViewViewsTest, BeginDragOnlyBeyondTheDragDistanceAndThenNoClick)
{
    MakeView(LVS_REPORT, 3);
    AddColumn(0, "Name", 150);
    const RECT r = ItemRect(0, LVIR_LABEL);
    const int y = (r.top + r.bottom) / 2;
    // The drag area is centred on the press, so half of SM_CXDRAG lies to each side. For a metric
    // of 4 a move of 2 pixels still counts as a click, and a move of 3 starts the drag.
    const int threshold = GetSystemMetrics(SM_CXDRAG) / 2;
    Press(view, r.left + 10, y);
    Pump();
    MoveTo(view, r.left + 10 + threshold, y);
    Pump();
    EXPECT_EQ(CountCode(WM_NOTIFY, LVN_BEGINDRAG, view), 0);
    MoveTo(view, r.left + 10 + threshold + 1, y);
    Pump();
    EXPECT_EQ(CountCode(WM_NOTIFY, LVN_BEGINDRAG, view), 1);
    // Moving on in the same drag must not send a second LVN_BEGINDRAG, and the release that ends a
    // drag isn't a click.
    MoveTo(view, r.left + 40, y);
    Pump();
    Release(view, r.left + 40, y);
    Pump();
    EXPECT_EQ(CountCode(WM_NOTIFY, LVN_BEGINDRAG, view), 1);
    EXPECT_EQ(CountCode(WM_NOTIFY, NM_CLICK, view), 0);
}

TEST_F(ListViewViewsTest, OwnerDrawnRowsAndTheDeleteNotices)
{
    MakeView(LVS_REPORT | LVS_OWNERDRAWFIXED, 3);
    AddColumn(0, "Name", 150);
    std::vector<std::pair<UINT, ULONG_PTR>> drawn;
    // What the parent answers to LVN_DELETEALLITEMS; the loop at the end tries both values.
    LRESULT deleteAllAnswer = 0;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_DRAWITEM) {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            EXPECT_EQ(dis->CtlType, ODT_LISTVIEW);
            drawn.emplace_back(dis->itemID, dis->itemData);
            FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_INFOBK));
            return TRUE;
        }
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_DELETEALLITEMS)
            return deleteAllAnswer;
        return std::nullopt;
    };
    InvalidateRect(view, nullptr, TRUE);
    lwplatform::PaintPendingWindows();
    // The item data handed to the parent is the parameter MakeView gave each item, and one full
    // paint asks for each row once, from top to bottom.
    EXPECT_EQ(drawn, (std::vector<std::pair<UINT, ULONG_PTR>>{{0, 1000}, {1, 1001}, {2, 1002}}));
    EXPECT_EQ(Pixel(view, 100, (ItemRect(1).top + ItemRect(1).bottom) / 2), SysRgb(COLOR_INFOBK));

    AddItem(3, "new", 1003);
    EXPECT_EQ(CountCode(WM_NOTIFY, LVN_INSERTITEM, view), 1);
    EXPECT_TRUE(SendMessageA(view, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(CountCode(WM_NOTIFY, LVN_DELETEITEM, view), 1);
    // Answering nonzero tells the view to leave out the separate LVN_DELETEITEM notices. The items
    // are deleted in both cases.
    for (const LRESULT answer : {LRESULT{0}, LRESULT{1}}) {
        Notes().clear();
        deleteAllAnswer = answer;
        // Fills up to three items. The first pass finds three already there and adds none; the
        // second starts from the emptied view and adds them all.
        for (int i = static_cast<int>(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0)); i < 3; ++i)
            AddItem(i, "again", 2000 + i);
        EXPECT_TRUE(SendMessageA(view, LVM_DELETEALLITEMS, 0, 0));
        EXPECT_EQ(CountCode(WM_NOTIFY, LVN_DELETEALLITEMS, view), 1);
        EXPECT_EQ(CountCode(WM_NOTIFY, LVN_DELETEITEM, view), answer ? 0 : 3);
        EXPECT_EQ(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0), 0);
    }
}

TEST_F(ListViewViewsTest, ScrollTopIndexAndCountPerPageInReportView)
{
    MakeView(LVS_REPORT, 40);
    AddColumn(0, "Name", 150);
    const int perPage = static_cast<int>(SendMessageA(view, LVM_GETCOUNTPERPAGE, 0, 0));
    const int height = ItemRect(0).bottom - ItemRect(0).top;
    ASSERT_GT(perPage, 2);
    EXPECT_TRUE(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL);
    // LVM_SCROLL counts in pixels, while the scroll bar and the top index count in rows, so three
    // row heights become position 3.
    EXPECT_TRUE(SendMessageA(view, LVM_SCROLL, 0, 3 * height));
    EXPECT_EQ(SendMessageA(view, LVM_GETTOPINDEX, 0, 0), 3);
    SCROLLINFO info{sizeof info, 0x17, 0, 0, 0, 0, 0};
    GetScrollInfo(view, SB_VERT, &info);
    EXPECT_EQ(info.nPos, 3);
    EXPECT_EQ(info.nMax, 39);
    EXPECT_EQ(static_cast<int>(info.nPage), perPage);
    SendMessageA(view, LVM_SCROLL, 0, 1000 * height);
    // Scrolling far too much stops when the last row is at the bottom: with 10 rows to a page the
    // top index would be 30.
    EXPECT_EQ(SendMessageA(view, LVM_GETTOPINDEX, 0, 0), 40 - perPage);
    LVHITTESTINFO hit{};
    const RECT first = ItemRect(40 - perPage, LVIR_LABEL);
    // A point just inside the label of the topmost row, which tests the hit test in a scrolled
    // view.
    hit.pt = POINT{first.left + 3, first.top + 2};
    EXPECT_EQ(SendMessageA(view, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 40 - perPage);
    EXPECT_TRUE(hit.flags & LVHT_ONITEM);
}

// ---------------------------------------------------------------------------------------------
TEST_F(ListViewViewsTest, HeaderBitmapRightOfTheCaptionThenRemoved)
{
    // A header on its own, without a list view, so the fixture's view stays unset here.
    HWND header = Make("SysHeader32", "", HDS_BUTTONS, 10, 10, 300, 24);
    HDC screen = GetDC(nullptr);
    HBITMAP glyph = CreateCompatibleBitmap(screen, 8, 8);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, glyph);
    RECT all{0, 0, 8, 8};
    HBRUSH green = CreateSolidBrush(RGB(0, 180, 0));
    FillRect(memory, &all, green);
    // The bitmap is taken out of the memory context before that is deleted, because a bitmap can
    // be selected into only one context at a time and the header needs it for drawing.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    HDITEMA item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_BITMAP;
    item.pszText = const_cast<char*>("Name");
    item.cxy = 150;
    item.fmt = HDF_STRING | HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
    item.hbm = glyph;
    SendMessageA(header, HDM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    // qRgb sets the top byte to 255; the mask removes it and leaves just red, green and blue.
    const QRgb g = qRgb(0, 180, 0) & 0xFFFFFFu;
    const RECT right{100, 0, 150, 24};
    const RECT left{0, 0, 50, 24};
    // 64 is the full 8 by 8, so the bitmap is neither cut off nor stretched.
    EXPECT_EQ(CountPixels(header, right, g), 64) << "the whole bitmap right of the caption";
    EXPECT_EQ(CountPixels(header, left, g), 0);
    const int caption = CountPixels(header, left, SysRgb(COLOR_BTNTEXT));
    EXPECT_GT(caption, 5);
    // Only the format is in the mask, so the text and width stay as they were and just the flag
    // that shows the bitmap goes.
    item.mask = HDI_FORMAT;
    item.fmt = HDF_STRING;
    SendMessageA(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(CountPixels(header, right, g), 0);
    EXPECT_EQ(CountPixels(header, left, SysRgb(COLOR_BTNTEXT)), caption) << "the caption stays";
    // The test made the bitmap and the brush, so it deletes them itself, the bitmap only after the
    // header has stopped showing it.
    DeleteObject(glyph);
    DeleteObject(green);
}

TEST_F(ListViewViewsTest, AnOwnerDrawnHeaderColumnLeftUndrawnIsDrawnAsTheHeaderWould)
{
    MakeView(LVS_REPORT, 1);
    AddColumn(0, "Caption", 150);
    HWND header = Header();
    HDITEMA item{};
    // With nothing but the format in the mask the header keeps the caption's text, which it needs
    // to draw the column itself.
    item.mask = HDI_FORMAT;
    item.fmt = HDF_OWNERDRAW;
    SendMessageA(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    int asked = 0;
    // Answers FALSE, meaning that nothing was drawn. The control type is checked because the same
    // message could also come from other controls.
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_DRAWITEM && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType == ODT_HEADER) {
            ++asked;
            return FALSE;
        }
        return std::nullopt;
    };
    InvalidateRect(header, nullptr, TRUE);
    const int text = CountPixels(header, RECT{0, 0, 150, 16}, SysRgb(COLOR_BTNTEXT));
    EXPECT_GE(asked, 1) << "the list view's parent was asked";
    EXPECT_GT(text, 5) << "the caption drawn";
}

} // namespace

namespace {

TEST_F(ListViewViewsTest, LabelEditingAcceptedRefusedRejectedAndCancelled)
{
    MakeView(LVS_REPORT | LVS_EDITLABELS, 3);
    AddColumn(0, "Name", 150);
    bool refuseBegin = false;
    bool acceptEnd = true;
    // One entry for each LVN_ENDLABELEDIT: the text that was entered, or no value if the notice
    // came without one.
    std::vector<std::optional<std::string>> ended;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY)
            return std::nullopt;
        // Reading the notice through this type is fine before the code is known, since it begins
        // with the plain NMHDR and only that part is used until the code matches.
        const auto* nm = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
        // A nonzero answer forbids the editing, so no edit control appears.
        if (nm->hdr.code == LVN_BEGINLABELEDITA)
            return refuseBegin ? 1 : 0;
        if (nm->hdr.code == LVN_ENDLABELEDITA) {
            ended.push_back(nm->item.pszText ? std::optional<std::string>(nm->item.pszText) : std::nullopt);
            return acceptEnd ? TRUE : FALSE;
        }
        return std::nullopt;
    };
    // The two flags set the parent's answers. The key ends the editing; it is 0 in the refused
    // case, where there is nothing to end.
    struct Case {
        const char* what;
        bool refuse;
        bool accept;
        int key;
        std::string label;
    };
    const Case cases[] = {
        {"accepted", false, true, VK_RETURN, "Renamed"},
        {"rejected by a FALSE answer", false, false, VK_RETURN, "Item 1"},
        {"cancelled with Escape", false, true, VK_ESCAPE, "Item 1"},
        {"refused by the begin notice", true, true, 0, "Item 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The accepted case renames the item, so each case starts by setting the label back.
        LVITEMA reset{};
        reset.iSubItem = 0;
        reset.pszText = const_cast<char*>("Item 1");
        SendMessageA(view, LVM_SETITEMTEXT, 1, reinterpret_cast<LPARAM>(&reset));
        refuseBegin = c.refuse;
        acceptEnd = c.accept;
        ended.clear();
        HWND edit = reinterpret_cast<HWND>(SendMessageA(view, LVM_EDITLABEL, 1, 0));
        if (c.refuse) {
            EXPECT_EQ(edit, nullptr);
            continue;
        }
        ASSERT_TRUE(edit);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(view, LVM_GETEDITCONTROL, 0, 0)), edit);
        // The expected label is "Renamed" alone, so the editor has to start with its text selected
        // and typing replaces it.
        Type("Renamed");
        Key(c.key);
        ASSERT_EQ(ended.size(), 1u);
        // Enter hands over the text even when the parent then rejects it; Escape sends the notice
        // without a text.
        EXPECT_EQ(ended[0].has_value(), c.key == VK_RETURN);
        EXPECT_EQ(ItemText(1, 0), c.label);
        EXPECT_FALSE(IsWindow(edit));
    }
    // A slow second click on the focused item's label starts it.
    const RECT label = ItemRect(2, LVIR_LABEL);
    refuseBegin = false;
    SetFocus(view);
    ClickAt(label.left + 4, (label.top + label.bottom) / 2);
    // Click instead of ClickAt, so the clock stands still until the next line moves it just beyond
    // the double-click time. Only then does the view know that no double click follows, and it
    // opens the editor. The first click used ClickAt so that the two don't pair up.
    Click(view, label.left + 4, (label.top + label.bottom) / 2);
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 10);
    Pump();
    HWND edit = reinterpret_cast<HWND>(SendMessageA(view, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(edit);
    Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(edit));
}

} // namespace

namespace {

TEST_F(ListViewViewsTest, HugeColumnWidthsAndScrollsStayInRange)
{
    MakeView(LVS_REPORT, 3);
    // 0x6C6C6C6C is 1819044972, so two such widths already add up to more than a 32-bit int can
    // hold. Were they kept as given, the row's right edge could wrap to the left of its start,
    // which the rectangle check would show.
    AddColumn(0, "A", 0x6C6C6C6C);
    AddColumn(1, "B", 0x6C6C6C6C);
    AddColumn(2, "C", 0x6C6C6C6C);
    EXPECT_LE(SendMessageA(view, LVM_GETCOLUMNWIDTH, 0, 0), 32767) << "a width is kept within bounds";
    EXPECT_GE(ItemRect(0).right, ItemRect(0).left);
    EXPECT_TRUE(SendMessageA(view, LVM_SCROLL, 0x7FFFFFFF, 0x7FFFFFFF));
    // The smallest int in both directions must end at the top of the list instead of overflowing
    // the position.
    EXPECT_TRUE(SendMessageA(view, LVM_SCROLL, static_cast<WPARAM>(INT_MIN), static_cast<LPARAM>(INT_MIN)));
    EXPECT_EQ(SendMessageA(view, LVM_GETTOPINDEX, 0, 0), 0);
    lwplatform::PaintPendingWindows();
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    item.cxy = INT_MAX;
    // Sets the width through the header itself, a way that doesn't pass through the view's own
    // column messages.
    SendMessageA(Header(), HDM_SETITEM, 2, reinterpret_cast<LPARAM>(&item));
    RECT r{};
    SendMessageA(Header(), HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_GE(r.right, r.left);
    // A sub-item index far beyond any column is refused instead of growing the item.
    LVITEMA far{};
    far.iSubItem = 0x3FFFFFFF;
    far.pszText = const_cast<char*>("x");
    EXPECT_FALSE(SendMessageA(view, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&far)));
    // LVM_SETITEMTEXT needs no mask, but LVM_SETITEM changes only what the mask names.
    far.mask = LVIF_TEXT;
    EXPECT_FALSE(SendMessageA(view, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&far)));
    // Index 5 is also beyond the three columns, yet it is small enough to be stored and read back.
    far.iSubItem = 5;
    EXPECT_TRUE(SendMessageA(view, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&far)));
    EXPECT_EQ(ItemText(0, 5), "x");
}

TEST_F(ListViewViewsTest, InfoTipAfterTheHoverDelayWithTheParentsText)
{
    MakeView(LVS_REPORT, 4);
    AddColumn(0, "Name", 120);
    SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    // The text is copied when the request comes in, because the answer is then written into the
    // same buffer.
    struct Ask {
        int item;
        std::string given; // the buffer's text on entry
        int size;
    };
    std::vector<Ask> asks;
    // The handler reads this by reference, so changing it later changes what the next tip says.
    std::string answer = "Taken on 3 May";
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != LVN_GETINFOTIPA)
            return std::nullopt;
        auto* nm = reinterpret_cast<NMLVGETINFOTIPA*>(lParam);
        // Has to come before the snprintf, which overwrites the text the view put there.
        asks.push_back({nm->iItem, nm->pszText, nm->cchTextMax});
        std::snprintf(nm->pszText, static_cast<std::size_t>(nm->cchTextMax), "%s", answer.c_str());
        return 0;
    };
    // The tip is a top-level "tooltips_class32" window that shows after the double-click time.
    auto shownTip = [] {
        HWND found = nullptr;
        // The callback has no captures, so it can be passed as a plain function; the result
        // travels through the pointer in its last argument. It checks for visibility as well,
        // since a tooltip window may exist while hidden.
        EnumWindows(
            [](HWND w, LPARAM out) {
                char cls[64] = {};
                GetClassNameA(w, cls, sizeof cls);
                if (std::string(cls) == TOOLTIPS_CLASSA && IsWindowVisible(w))
                    *reinterpret_cast<HWND*>(out) = w;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    };
    const RECT second = ItemRect(2);
    MoveTo(view, second.left + 20, (second.top + second.bottom) / 2);
    Pump();
    // Stops 20 short of the delay, where nothing may have been asked. The 40 added below then ends
    // 20 past it.
    lwplatform::test::AdvanceClock(GetDoubleClickTime() - 20);
    Pump();
    EXPECT_TRUE(asks.empty());
    EXPECT_EQ(shownTip(), nullptr);
    lwplatform::test::AdvanceClock(40);
    Pump();
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].item, 2);
    EXPECT_EQ(asks[0].given, "Item 2") << "the item's text on entry";
    EXPECT_GT(asks[0].size, 80);
    HWND tip = shownTip();
    ASSERT_TRUE(tip);
    RECT tipRect{};
    GetWindowRect(tip, &tipRect);
    // The rectangle is moved to the window's own origin, as GetWindowRect answers in screen
    // coordinates. Pixels in the text colour show that the tip has painted its text and isn't just
    // an empty window.
    EXPECT_GT(CountPixels(tip, RECT{0, 0, tipRect.right - tipRect.left, tipRect.bottom - tipRect.top}, SysRgb(COLOR_INFOTEXT)), 20);

    // Another item starts a new wait and a new request; empty space and an empty text show nothing.
    const RECT first = ItemRect(0);
    MoveTo(view, first.left + 20, (first.top + first.bottom) / 2);
    Pump();
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 20);
    Pump();
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[1].item, 0);
    answer.clear();
    // Below the four rows and right of the column, so no item is under the pointer. The tip has to
    // disappear, and no request is made, as the count of 3 after the next move confirms.
    MoveTo(view, 150, 190);
    Pump();
    lwplatform::test::AdvanceClock(GetDoubleClickTime() * 2);
    Pump();
    EXPECT_EQ(shownTip(), nullptr);
    MoveTo(view, second.left + 20, (second.top + second.bottom) / 2);
    Pump();
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 20);
    Pump();
    // The parent was asked for item 2 again, so it is the empty answer that keeps the tip away.
    EXPECT_EQ(asks.size(), 3u);
    EXPECT_EQ(shownTip(), nullptr) << "an empty text shows nothing";

    // Without the style nothing is asked; the view's destruction takes its tip along.
    SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, 0);
    MoveTo(view, first.left + 20, (first.top + first.bottom) / 2);
    Pump();
    lwplatform::test::AdvanceClock(GetDoubleClickTime() * 2);
    Pump();
    EXPECT_EQ(asks.size(), 3u);
    // Switched on again to get a visible tip once more, so that there is one to lose when the view
    // is destroyed.
    SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    answer = "x";
    MoveTo(view, second.left + 20, (second.top + second.bottom) / 2);
    Pump();
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 20);
    Pump();
    ASSERT_TRUE(shownTip());
    DestroyWindow(view);
    Pump();
    EXPECT_EQ(shownTip(), nullptr);
}

} // namespace
