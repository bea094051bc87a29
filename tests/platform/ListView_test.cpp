// List views in list mode driven by injected input: columns running top to bottom and scrolling
// sideways, plain, Ctrl and Shift clicks with LVN_ITEMCHANGED for every changed item, keys,
// NM_DBLCLK and NM_RETURN, and the item messages.
#include "ControlTestSupport.h"

#include <climits>
#include <set>

namespace {

// One LVN_ITEMCHANGED, cut down to the item and its full state before and after. The defaulted
// equality lets a test compare a whole vector of these with an expected list, so the order of the
// notifications is checked along with their content.
struct Change {
    int item;
    UINT oldState;
    UINT newState;
    bool operator==(const Change&) const = default;
};

class ListViewTest : public ControlTest {
protected:
    // Builds a view of `count` items and then starts recording. The handler goes in after the
    // insert loop, so it sees nothing of the filling, and Notes is emptied after the pump, so a
    // test starts with an empty record.
    HWND MakeView(int count, DWORD style = LVS_LIST | LVS_SHOWSELALWAYS)
    {
        view = Make("SysListView32", "", style | WS_TABSTOP, 10, 10, 260, 120);
        SendMessageA(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(lwplatform::SystemSmallIconList()));
        for (int i = 0; i < count; ++i) {
            const std::string text = "File " + std::to_string(i) + ".png";
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
            item.iItem = i;
            // LVITEMA declares pszText as a plain char pointer even where the message only reads
            // it. The string lives until the end of this pass, which is long enough because
            // SendMessageA returns only when the insert is done.
            item.pszText = const_cast<char*>(text.c_str());
            item.lParam = 1000 + i;
            SendMessageA(view, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        }
        Handler() = [this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_ITEMCHANGED) {
                const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
                // Holds only while each item still has the index it was inserted with. A test that
                // inserts in the middle shifts the later items and must put in its own handler
                // before it changes any state, as ItemMessages does.
                EXPECT_EQ(nm->lParam, 1000 + nm->iItem);
                changes.push_back({nm->iItem, nm->uOldState, nm->uNewState});
            }
            return std::nullopt;
        };
        Pump();
        Notes().clear();
        return view;
    }
    RECT ItemRect(int index, int code = LVIR_BOUNDS) const
    {
        // LVM_GETITEMRECT reads the wanted part (bounds, icon or label) from the left field and
        // then overwrites the whole rectangle with the answer.
        RECT r{code, 0, 0, 0};
        EXPECT_TRUE(SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    std::set<int> Selected() const
    {
        std::set<int> out;
        // LVM_GETNEXTITEM searches after the given index and leaves that index out, so -1 starts
        // at item 0 and feeding each hit back in moves forward until -1 ends the loop.
        for (int i = -1; (i = static_cast<int>(SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out.insert(i);
        return out;
    }
    int Focused() const { return static_cast<int>(SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)); }
    // Clicks just inside the label's left edge, at half its height, with the modifiers held around
    // the click and let go in reverse order. The rectangle is read afresh each time because
    // scrolling moves the items.
    void ClickItem(int index, bool shift = false, bool control = false)
    {
        const RECT r = ItemRect(index, LVIR_LABEL);
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, true);
        if (control)
            lwplatform::InjectKey(VK_CONTROL, true);
        Click(view, r.left + 4, (r.top + r.bottom) / 2);
        if (control)
            lwplatform::InjectKey(VK_CONTROL, false);
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        Pump();
        // Moves the clock past the double click time, so that the next ClickItem on the same item
        // counts as a new single click. Tests that want a double click call Click directly.
        lwplatform::test::AdvanceClock(1000);
    }

    HWND view = nullptr;
    // Grows until a test clears it; clear it just before the action whose notifications are to be
    // compared.
    std::vector<Change> changes;
};

TEST_F(ListViewTest, ColumnsRunTopToBottomAndScrollSideways)
{
    MakeView(40);
    EXPECT_TRUE(GetWindowLongA(view, GWL_STYLE) & WS_HSCROLL);
    EXPECT_FALSE(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL);
    RECT client{};
    GetClientRect(view, &client);
    const RECT first = ItemRect(0);
    const int height = first.bottom - first.top;
    // Whole rows only: with a client height of 100 and items 16 high this gives 6, so items 0 to 5
    // fill the first column and item 6 opens the second.
    const int rows = static_cast<int>(client.bottom / height);
    // The checks below need item 1 in the first column and an item with index `rows` to exist, so
    // the test stops here if either fails.
    ASSERT_GT(rows, 1);
    ASSERT_LT(rows, 40);
    EXPECT_EQ(ItemRect(1).top, first.bottom);
    EXPECT_EQ(ItemRect(1).left, first.left);
    EXPECT_EQ(ItemRect(rows).top, first.top) << "the next column starts at the top";
    const int column = ItemRect(rows).left - first.left;
    EXPECT_GT(column, ItemRect(0, LVIR_LABEL).left - first.left);
    // The icon sits left of the label.
    EXPECT_LT(ItemRect(0, LVIR_ICON).left, ItemRect(0, LVIR_LABEL).left);

    // Making the last item visible scrolls whole columns sideways.
    EXPECT_TRUE(SendMessageA(view, LVM_ENSUREVISIBLE, 39, FALSE));
    const RECT last = ItemRect(39);
    EXPECT_GE(last.left, 0);
    EXPECT_LE(last.right, client.right);
    EXPECT_GT(GetScrollPos(view, SB_HORZ), 0);
    // The scroll position counts columns, not pixels: at position 2 the first item lies two column
    // widths left of the client edge.
    EXPECT_EQ(ItemRect(0).left, -GetScrollPos(view, SB_HORZ) * column);
    SendMessageA(view, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(ItemRect(0).left, 0);
    // Painted: the first label's text is drawn in the window text colour somewhere.
    const RECT label = ItemRect(0, LVIR_LABEL);
    EXPECT_GT(CountPixels(view, label, SysRgb(COLOR_WINDOWTEXT)), 10);
}

TEST_F(ListViewTest, CtrlAndShiftClicksSelectSeveralWithANotificationPerChange)
{
    MakeView(12);
    struct Step {
        int item;
        bool shift;
        bool control;
        std::set<int> selected;
    };
    // The steps run on one view and each builds on the selection and anchor left by the one
    // before. Ctrl on 5 adds it and makes it the anchor, so Shift on 8 gives 5 to 8 and drops 2.
    // Ctrl on 6 takes 6 out but still moves the anchor there, so Shift on 3 gives 3 to 6.
    const Step steps[] = {
        {2, false, false, {2}},      {5, false, true, {2, 5}},       {8, true, false, {5, 6, 7, 8}},
        {6, false, true, {5, 7, 8}}, {3, true, false, {3, 4, 5, 6}}, {9, false, false, {9}},
    };
    for (const Step& step : steps) {
        const std::set<int> before = Selected();
        changes.clear();
        ClickItem(step.item, step.shift, step.control);
        EXPECT_EQ(Selected(), step.selected) << step.item;
        EXPECT_EQ(Focused(), step.item);
        // One LVN_ITEMCHANGED for each item whose selection changed.
        std::set<int> flipped;
        // Entries where only the focus bit moved are skipped. The insert fails for an item already
        // in the set, which catches a second selection notice for the same item.
        for (const Change& c : changes)
            if ((c.oldState ^ c.newState) & LVIS_SELECTED) {
                EXPECT_TRUE(flipped.insert(c.item).second) << "item " << c.item << " told twice";
                EXPECT_EQ((c.newState & LVIS_SELECTED) != 0, step.selected.count(c.item) == 1);
            }
        std::set<int> expected;
        // Items in exactly one of the two sets must have been told. Going from {2, 5} to {5, 6, 7,
        // 8} expects {2, 6, 7, 8}; item 5 stays selected and must not be reported.
        for (int i = 0; i < 12; ++i)
            if (before.count(i) != step.selected.count(i))
                expected.insert(i);
        EXPECT_EQ(flipped, expected) << step.item;
    }
    EXPECT_EQ(CountCode(WM_NOTIFY, NM_CLICK, view), 6);
    // The selection of an item that keeps the focus shows in the highlight.
    const RECT label = ItemRect(9, LVIR_LABEL);
    EXPECT_EQ(Pixel(view, label.left + 1, label.top + 1), SysRgb(COLOR_HIGHLIGHT));
    // A click on nothing clears the selection.
    RECT client{};
    GetClientRect(view, &client);
    // Twelve items leave the bottom right corner of the client area empty; a longer list could put
    // an item there.
    Click(view, client.right - 2, client.bottom - 2);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(ListViewTest, ShiftKeysExtendFromAProgramMadeSelection)
{
    MakeView(12);
    // No click comes first in this test to give the view the keyboard focus, so it is set by hand.
    SetFocus(view);
    LVITEMA state{};
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // The anchor has to follow from this message alone. Two Shift+Down presses then reach 4, and
    // Shift+Up shrinks the range back to 3 instead of starting a new one.
    SendMessageA(view, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    Key(VK_DOWN, true);
    Key(VK_DOWN, true);
    EXPECT_EQ(Selected(), (std::set<int>{2, 3, 4})) << "the focused item is the anchor";
    Key(VK_UP, true);
    EXPECT_EQ(Selected(), (std::set<int>{2, 3}));
}

TEST_F(ListViewTest, KeysDoubleClickAndReturn)
{
    MakeView(12);
    ClickItem(4);
    changes.clear();
    Key(VK_DOWN);
    EXPECT_EQ(Selected(), (std::set<int>{5}));
    // The selection moves completely before the focus does. Item 4 therefore passes through a
    // state of focus without selection, and item 5 through selection without focus, and each old
    // state equals the new state last reported for that item.
    EXPECT_EQ(changes, (std::vector<Change>{{4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_FOCUSED},
                                            {5, 0, LVIS_SELECTED},
                                            {4, LVIS_FOCUSED, 0},
                                            {5, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED}}));
    Key(VK_DOWN, true);
    EXPECT_EQ(Selected(), (std::set<int>{5, 6})) << "Shift extends from the anchor";
    Key(VK_HOME);
    EXPECT_EQ(Selected(), (std::set<int>{0}));
    Key(VK_END);
    EXPECT_EQ(Focused(), 11);
    Key(VK_RETURN);
    EXPECT_EQ(CountCode(WM_NOTIFY, NM_RETURN, view), 1);
    // Measured only now, because VK_END may have scrolled the view.
    const RECT r = ItemRect(3, LVIR_LABEL);
    // Two clicks on one spot with no clock advance between them make the double click.
    Click(view, r.left + 3, r.top + 3);
    Click(view, r.left + 3, r.top + 3);
    EXPECT_EQ(CountCode(WM_NOTIFY, NM_DBLCLK, view), 1);
    EXPECT_EQ(Focused(), 3);
}

// The second press of a double click selects the item under the pointer before NM_DBLCLK, also
// when the list lost its selection between the two presses (a file dialog that opened a folder).
TEST_F(ListViewTest, TheSecondPressOfADoubleClickSelectsTheItemItIsOn)
{
    MakeView(12);
    std::set<int> selectedAtDoubleClick;
    // Keeps a copy of the handler from MakeView, since the assignment below replaces it; the new
    // one passes each message on, so the lParam check and the recording go on.
    auto recordChanges = Handler();
    Handler() = [&, recordChanges](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // The selection is sampled inside the notification, because a look after the click could
        // not tell whether the item was selected before or after NM_DBLCLK.
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == NM_DBLCLK)
            selectedAtDoubleClick = Selected();
        return recordChanges(w, message, wParam, lParam);
    };
    const RECT r = ItemRect(3, LVIR_LABEL);
    Click(view, r.left + 3, r.top + 3);
    ASSERT_EQ(Selected(), (std::set<int>{3}));
    LVITEMA clear{};
    clear.stateMask = LVIS_SELECTED;
    // A zero state under the LVIS_SELECTED mask clears that bit alone, and index -1 applies it to
    // every item; the focus is not touched.
    SendMessageA(view, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    ASSERT_TRUE(Selected().empty());
    Click(view, r.left + 3, r.top + 3);
    EXPECT_EQ(CountCode(WM_NOTIFY, NM_DBLCLK, view), 1);
    EXPECT_EQ(selectedAtDoubleClick, (std::set<int>{3}));
    EXPECT_EQ(Selected(), (std::set<int>{3}));
}

TEST_F(ListViewTest, ItemMessages)
{
    MakeView(3);
    // The text is cut at a whole character within the caller's size.
    LVITEMA insert{};
    insert.mask = LVIF_TEXT | LVIF_PARAM;
    insert.iItem = 1;
    insert.lParam = 1001; // the new item takes index 1
    // Five bytes of UTF-8: two, one and two. The buffer of five keeps one for the terminator, and
    // the fourth byte would be half a character, so three bytes are copied. The 'x' filling shows
    // that the terminator is really written.
    insert.pszText = const_cast<char*>("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(SendMessageA(view, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)), 1);
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    LVITEMA read{};
    read.pszText = small;
    read.cchTextMax = sizeof small;
    EXPECT_EQ(SendMessageA(view, LVM_GETITEMTEXT, 1, reinterpret_cast<LPARAM>(&read)), 3);
    EXPECT_STREQ(small, "\xC3\xA9t");
    EXPECT_EQ(SendMessageA(view, LVM_GETITEMTEXT, 9, reinterpret_cast<LPARAM>(&read)), 0);
    EXPECT_EQ(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0), 4);

    // LVM_SETITEMSTATE with -1 reaches every item, each told; a refusal keeps an item as it was.
    Handler() = [this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // Replaces the handler from MakeView, whose lParam check no longer fits: the insert at 1
        // moved the old items 1 and 2 to 2 and 3 with their old lParam values.
        if (message != WM_NOTIFY)
            return std::nullopt;
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // A nonzero answer to LVN_ITEMCHANGING refuses the change, so item 2 stays unselected and
        // sends no LVN_ITEMCHANGED. The message for all items still reports success, with three of
        // the four changed.
        if (nm->hdr.code == LVN_ITEMCHANGING && nm->iItem == 2)
            return 1;
        if (nm->hdr.code == LVN_ITEMCHANGED)
            changes.push_back({nm->iItem, nm->uOldState, nm->uNewState});
        return std::nullopt;
    };
    LVITEMA state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    EXPECT_TRUE(SendMessageA(view, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(Selected(), (std::set<int>{0, 1, 3}));
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(SendMessageA(view, LVM_GETITEMSTATE, 3, LVIS_SELECTED | LVIS_FOCUSED), static_cast<LRESULT>(LVIS_SELECTED));
    EXPECT_FALSE(SendMessageA(view, LVM_SETITEMSTATE, 7, reinterpret_cast<LPARAM>(&state)));
    // A search may start after any int: after the last item, or the largest int, nothing is found.
    EXPECT_EQ(SendMessageA(view, LVM_GETNEXTITEM, 1, LVNI_SELECTED), 3);
    EXPECT_EQ(SendMessageA(view, LVM_GETNEXTITEM, 3, LVNI_SELECTED), -1);
    // Adding one to this start index would overflow an int, so the search has to end without that
    // step.
    EXPECT_EQ(SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(INT_MAX), LVNI_ALL), -1);

    EXPECT_TRUE(SendMessageA(view, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    // An empty list has nothing to scroll to, so the style bit must be off.
    EXPECT_FALSE(GetWindowLongA(view, GWL_STYLE) & WS_HSCROLL);
}

} // namespace
