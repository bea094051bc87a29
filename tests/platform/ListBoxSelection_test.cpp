// List boxes of several selected items, owner-drawn list boxes and the horizontal extent, driven
// by injected input: the selection by clicks and keys with Shift and Ctrl, one LBN_SELCHANGE per
// user action, LB_GETSELITEMS within the caller's room, WM_MEASUREITEM/WM_DRAWITEM (also for a
// style added after creation) and the horizontal bar scrolling the items.
#include "ControlTestSupport.h"

namespace {

// Shared helpers turn item indexes into injected clicks and read the selection back as a sorted
// index vector, so the tests compare plain lists of numbers. The clicks take the normal input
// path, while the reading goes through list box messages.
class ListBoxSelectionTest : public ControlTest {
protected:
    // The caller's style is added to a fixed set. LBS_NOTIFY is needed for LBN_SELCHANGE to reach
    // the parent at all, and LBS_NOINTEGRALHEIGHT keeps the height from being rounded to whole
    // items.
    HWND MakeList(DWORD style, int id = 100)
    {
        HWND list = Make("ListBox", "", style | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 10, 10,
                         150, 120, id, WS_EX_CLIENTEDGE);
        for (const char* t : {"zero", "one", "two", "three", "four", "five"})
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        // Cleared last, so that notices from creating and filling the list don't count in the
        // tests.
        Notes().clear();
        return list;
    }
    static int ItemHeight(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)); }
    // Modifiers go down before the click and up after it, in reverse order, so they are held while
    // the button messages are handled. The click lands two pixels into the row: with rows 21 high,
    // index 3 gives y = 65. The sum takes no account of scrolling, so the list must stand at its
    // top.
    static void ClickItem(HWND list, int index, bool shift = false, bool control = false)
    {
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, true);
        if (control)
            lwplatform::InjectKey(VK_CONTROL, true);
        Click(list, 20, index * ItemHeight(list) + 2);
        if (control)
            lwplatform::InjectKey(VK_CONTROL, false);
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        Pump();
        lwplatform::test::AdvanceClock(1000); // no double clicks between steps
    }
    // The room for 16 indexes exceeds the six items of MakeList. A list that answers LB_ERR gives
    // an empty vector, just like one with nothing selected.
    static std::vector<int> Selected(HWND list)
    {
        std::vector<int> out(16, -1);
        const auto n = SendMessageA(list, LB_GETSELITEMS, out.size(), reinterpret_cast<LPARAM>(out.data()));
        // A negative answer is caught before the cast; as an unsigned size, -1 would ask for an
        // enormous vector.
        out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return out;
    }
};

TEST_F(ListBoxSelectionTest, ExtendedSelectionByClicksAndKeys)
{
    HWND list = MakeList(LBS_EXTENDEDSEL);
    // One user action with the state expected after it. The steps build on each other: each starts
    // from the selection, anchor and caret the step before it left, so reordering them changes the
    // expected values.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int> selected;
        int caret;
        int notices;
    };
    // The click on 4 sets the anchor for the Shift keys. Shift+Down selects 4 to 5; the two
    // Shift+Up steps take the caret to 4 and then 3, giving {4} and then {3, 4}, hence two
    // notices. Ctrl+Up moves the caret to 2 silently, so the plain Down lands on 3. Clicking 3
    // again changes nothing and gives no notice.
    const Step steps[] = {
        {"click", [&] { ClickItem(list, 1); }, {1}, 1, 1},
        {"shift+click", [&] { ClickItem(list, 3, true); }, {1, 2, 3}, 3, 1},
        {"ctrl+click toggles", [&] { ClickItem(list, 2, false, true); }, {1, 3}, 2, 1},
        {"ctrl+click adds", [&] { ClickItem(list, 5, false, true); }, {1, 3, 5}, 5, 1},
        {"click selects one", [&] { ClickItem(list, 4); }, {4}, 4, 1},
        {"shift+down", [&] { Key(VK_DOWN, true); }, {4, 5}, 5, 1},
        {"shift+up twice", [&] { Key(VK_UP, true); Key(VK_UP, true); }, {3, 4}, 3, 2},
        {"ctrl+up moves the caret only", [&] { Key(VK_UP, false, true); }, {3, 4}, 2, 0},
        {"down selects one", [&] { Key(VK_DOWN); }, {3}, 3, 1},
        {"click the only selected item", [&] { ClickItem(list, 3); }, {3}, 3, 0},
    };
    for (const Step& step : steps) {
        // Emptied per step, so the count below belongs to this action alone.
        Notes().clear();
        step.act();
        EXPECT_EQ(Selected(list), step.selected) << step.what;
        EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), step.caret) << step.what;
        EXPECT_EQ(CountCode(WM_COMMAND, LBN_SELCHANGE, list), step.notices) << step.what;
    }
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
}

TEST_F(ListBoxSelectionTest, MultipleSelectionTogglesAndMessagesStaySilentAndBounded)
{
    HWND list = MakeList(LBS_MULTIPLESEL);
    // Plain clicks toggle in this style: 0, 2 and 4 go on, then the second click on 2 takes it
    // off. That leaves {0, 4} after four notices, as switching an item off notifies too.
    ClickItem(list, 0);
    ClickItem(list, 2);
    ClickItem(list, 4);
    ClickItem(list, 2);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 4}));
    EXPECT_EQ(CountCode(WM_COMMAND, LBN_SELCHANGE, list), 4);
    Key(VK_DOWN); // the caret moves; Space toggles it
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 4}));
    // The last click left the caret on 2 and Down moved it to 3, so 3 is the item Space adds.
    Key(VK_SPACE);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 3, 4}));

    Notes().clear();
    // Index -1 addresses all the items at once. Taking item 1 out again leaves {0, 2, 3, 4, 5}, on
    // which the buffer and delete checks below depend.
    EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, -1), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageA(list, LB_SETSEL, FALSE, 1), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 2, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 9), LB_ERR);
    EXPECT_EQ(CountCode(WM_COMMAND, LBN_SELCHANGE, list), 0) << "LB_SETSEL never notifies";

    // A buffer smaller than the selection gets only what fits.
    int room[3] = {-1, -1, -1};
    // The array has three places but the message is told two. The first two selected indexes, 0
    // and 2, fit; the third place is a guard that must keep its -1.
    EXPECT_EQ(SendMessageA(list, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(room)), 2);
    EXPECT_EQ(room[0], 0);
    EXPECT_EQ(room[1], 2);
    EXPECT_EQ(room[2], -1);

    // Deleting an item keeps the other selections.
    SendMessageA(list, LB_DELETESTRING, 0, 0);
    // Item 0 was selected and is gone, and the others move up by one: {2, 3, 4, 5} becomes {1, 2,
    // 3, 4}.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3, 4}));

    // A list of one selection refuses the messages of several.
    HWND single = Make("ListBox", "", LBS_NOTIFY, 200, 10, 100, 80, 101);
    EXPECT_EQ(SendMessageA(single, LB_SETSEL, TRUE, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
    // The buffer really holds three entries, so the error can come only from the kind of list.
    EXPECT_EQ(SendMessageA(single, LB_GETSELITEMS, 3, reinterpret_cast<LPARAM>(room)), LB_ERR);
}

TEST_F(ListBoxSelectionTest, SelectedLinesPaintHighlightedAndTheCaretCarriesTheFocus)
{
    HWND list = MakeList(LBS_EXTENDEDSEL);
    SetFocus(list);
    ClickItem(list, 1);
    ClickItem(list, 3, false, true);
    // The samples are taken at x = 100, right of the short labels, and halfway down the row, so
    // they hit background and not text or a focus rectangle along the row's edge.
    const int h = ItemHeight(list);
    for (int i : {1, 3})
        EXPECT_EQ(Pixel(list, 100, i * h + h / 2), SysRgb(COLOR_HIGHLIGHT)) << i;
    for (int i : {0, 2, 4})
        EXPECT_EQ(Pixel(list, 100, i * h + h / 2), SysRgb(COLOR_WINDOW)) << i;
}

// Copies of the fields to be checked later, since the DRAWITEMSTRUCT is only good while its
// message is being handled.
struct Drawn {
    UINT item;
    UINT state;
    ULONG_PTR data;
    RECT rect;
};

TEST_F(ListBoxSelectionTest, OwnerDrawnItemsAreMeasuredOnceAndDrawnWithTheirState)
{
    int measured = 0;
    UINT measuredId = 0;
    std::vector<Drawn> drawn;
    // Installed before a list is made, because a list created with LBS_OWNERDRAWFIXED asks for its
    // item height during creation.
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            EXPECT_EQ(mis->CtlType, ODT_LISTBOX);
            measuredId = mis->CtlID;
            ++measured;
            mis->itemHeight = 21;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            drawn.push_back({dis->itemID, dis->itemState, dis->itemData, dis->rcItem});
            // Neither colour is one the list uses for its own rows in the test above, so finding
            // them shows that the handler did the drawing.
            FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush((dis->itemState & ODS_SELECTED) ? COLOR_HOTLIGHT : COLOR_INFOBK));
            return TRUE;
        }
        return std::nullopt;
    };
    // The second pass uses another id, so a measuredId left over from the first can't satisfy its
    // check.
    for (const bool lateStyle : {false, true}) {
        SCOPED_TRACE(lateStyle ? "style added after creation" : "style at creation");
        measured = 0;
        drawn.clear();
        const DWORD owner = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
        const int id = lateStyle ? 101 : 100;
        HWND list = MakeList(LBS_EXTENDEDSEL | (lateStyle ? 0 : owner), id);
        // The owner-draw bits are merged into the current style; writing them alone would drop
        // LBS_EXTENDEDSEL and the rest.
        if (lateStyle)
            SetWindowLongA(list, GWL_STYLE, static_cast<LONG>(GetWindowLongA(list, GWL_STYLE) | owner));
        SendMessageA(list, LB_SETITEMDATA, 2, 0x5150);
        SendMessageA(list, LB_SETSEL, TRUE, 2);
        SendMessageA(list, LB_SETSEL, TRUE, 4);
        // Painting everything twice shows that the height of a fixed owner-drawn list isn't asked
        // for again with each paint.
        InvalidateRect(list, nullptr, TRUE);
        lwplatform::PaintPendingWindows();
        InvalidateRect(list, nullptr, TRUE);
        lwplatform::PaintPendingWindows();
        EXPECT_EQ(measured, 1);
        EXPECT_EQ(measuredId, static_cast<UINT>(id));
        EXPECT_EQ(ItemHeight(list), 21);
        ASSERT_FALSE(drawn.empty());
        for (const Drawn& d : drawn) {
            EXPECT_EQ((d.state & ODS_SELECTED) != 0, d.item == 2 || d.item == 4) << d.item;
            EXPECT_EQ(d.rect.top, static_cast<int>(d.item) * 21);
            if (d.item == 2) {
                EXPECT_EQ(d.data, 0x5150u);
            }
        }
        // Rows are 21 high, so y = 52 lies in item 2 (42 to 62), which is selected, and y = 31 in
        // item 1, which isn't.
        EXPECT_EQ(Pixel(list, 50, 2 * 21 + 10), SysRgb(COLOR_HOTLIGHT));
        EXPECT_EQ(Pixel(list, 50, 1 * 21 + 10), SysRgb(COLOR_INFOBK));
        // The strings stay kept.
        char text[16] = {};
        SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, "three");
        // Both passes put their list at the same place, so the first has to go before the second
        // is made.
        DestroyWindow(list);
    }
}

TEST_F(ListBoxSelectionTest, HorizontalExtentBringsTheBarAndScrollsTheItems)
{
    HWND list = Make("ListBox", "", WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 10, 10, 120, 100, 100);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("wide"));
    // Selecting the item paints its label in COLOR_HIGHLIGHTTEXT, the colour the pixel counts
    // below look for.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) << "nothing wider than the client yet";
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 400, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 400);
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL);
    const int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    // The label starts a few pixels in; after scrolling it is gone from the left edge.
    RECT label{0, 0, 30, h};
    const QRgb highlightText = SysRgb(COLOR_HIGHLIGHTTEXT);
    EXPECT_GT(CountPixels(list, label, highlightText), 0);
    SendMessageA(list, WM_HSCROLL, SB_PAGERIGHT, 0);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(list, SB_HORZ, &info);
    RECT client{};
    GetClientRect(list, &client);
    // One page is the client width. The range runs from 0 to 399 for an extent of 400, so a whole
    // page still fits before the end.
    EXPECT_EQ(info.nPos, client.right);
    EXPECT_EQ(info.nMax, 399);
    EXPECT_EQ(CountPixels(list, label, highlightText), 0);
    EXPECT_EQ(Pixel(list, 5, h / 2), SysRgb(COLOR_HIGHLIGHT)) << "the selected row runs the whole extent";
    // Through the frame bar's left arrow.
    RECT r{};
    GetWindowRect(list, &r);
    // Six pixels in from the window's lower left corner is on the horizontal bar's left arrow. The
    // coordinates come from GetWindowRect because the injected click takes screen positions.
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, r.left + 6, r.bottom - 6);
    Pump();
    GetScrollInfo(list, SB_HORZ, &info);
    EXPECT_LT(info.nPos, client.right);
    // An extent of 50 fits the client, so the bar goes and the position returns to the left edge,
    // which brings the label's pixels back.
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 50, 0);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL);
    EXPECT_GT(CountPixels(list, label, highlightText), 0);
}

TEST_F(ListBoxSelectionTest, ScrollMessagesFromAScrollBarControlCarryTheirPosition)
{
    HWND list = Make("ListBox", "", WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 10, 10, 120, 60, 100);
    // Twenty items in a window 60 high leave enough to scroll for 5 to be a possible top index.
    for (int i = 0; i < 20; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 400, 0);
    HWND bar = Make("ScrollBar", "", SBS_VERT, 140, 10, 15, 60, 101);
    // A scroll-bar control beside the list gives the thumb position in the high word.
    SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 5);
    SendMessageA(list, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), reinterpret_cast<LPARAM>(bar));
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(list, SB_HORZ, &info);
    EXPECT_EQ(info.nPos, 100);
    // The list's own bar: its tracking position counts, not the high word.
    SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 9), 0);
    // Nobody is dragging the list's own bar, so its tracking position is still 5 and the 9 in the
    // high word has no effect.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 5);
}

} // namespace
