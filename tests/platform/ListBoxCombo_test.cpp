// List boxes and combo boxes driven by injected input: items (sorted and not), bounded text,
// selection notifications for the user's changes only, keys, the frame bar and integral height;
// the combo box's popup list (lines, place, choice by mouse and keys, closing unchanged), the
// edit field's CBN_EDITCHANGE, and a combo box destroyed by its own notification.
#include "ControlTestSupport.h"

#include "platform/win32/WinSystem.h"
#include "platform/win32/WinWindowHost.h"

#include <cctype>
#include <cstring>

namespace {

// Reads the items back through messages, so a test compares what the control holds. The defaults
// are the list box messages; a combo box caller passes the matching CB_ ones. For each item the
// length comes first, then a buffer of one byte more, because the text message also writes a
// terminator; the resize drops that byte again, otherwise comparisons with plain strings would
// fail.
std::vector<std::string> Items(HWND list, UINT count = LB_GETCOUNT, UINT get = LB_GETTEXT, UINT length = LB_GETTEXTLEN)
{
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, count, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::string text(static_cast<std::size_t>(SendMessageA(list, length, static_cast<WPARAM>(i), 0)) + 1, '\0');
        SendMessageA(list, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(text.size() - 1);
        out.push_back(text);
    }
    return out;
}

std::string FoldCaseForTest(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for a negative char other than EOF,
    // which a letter beyond ASCII can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class ListBoxTest : public ControlTest {
protected:
    // Builds a list that shows exactly the given number of rows. The item height is known only
    // once the control exists, so the list is created 10 pixels high, asked for it and then
    // resized.
    HWND MakeList(DWORD style, int rows = 5, int id = 100)
    {
        HWND list = Make("ListBox", "", style | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 10, id,
                         WS_EX_CLIENTEDGE);
        const int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        // The 4 extra pixels are the client edge, 2 above and 2 below, so 5 rows give a client
        // area of 5 * h. LBS_NOINTEGRALHEIGHT keeps the control from adjusting this height.
        SetWindowPos(list, nullptr, 0, 0, 150, rows * h + 4, SWP_NOMOVE | SWP_NOZORDER);
        return list;
    }
    static void Add(HWND list, std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    static int ItemHeight(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)); }
};

TEST_F(ListBoxTest, ItemsSortedAndNot)
{
    HWND list = MakeList(LBS_NOTIFY);
    Add(list, {"b", "A", "c"});
    EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "A", "c"}));
    // An insertion returns the new item's index: "x" goes to 1 and gives b, x, A, c; index -1
    // appends, at 4. With five items, 9 lies past the end and is refused.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("x")), 1);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("end")), 4);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("far")), LB_ERR);
    // A deletion returns how many items remain, here 4. Valid indexes are then 0 to 3, so 4 is
    // refused.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 4);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 4, 0), LB_ERR);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"x", "A", "c", "end"}));
    // The search begins after the index in wParam, with -1 meaning from the top, and ignores case,
    // so "a" finds "A". Started after 1 it passes "c" and "end" and comes back to 1.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("a")), 1);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, 1, reinterpret_cast<LPARAM>("a")), 1) << "wraps around";
    // "e" begins "end", but a prefix is not enough for the exact search.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("e")), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 2, 77), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 9, 0), LB_ERR);
    char out[8];
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(out)), LB_ERR);
    // The selection follows the items it is on.
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    // An item put in front moves the selected "c" from 2 to 3. Deleting the selected item leaves
    // no selection rather than passing it to a neighbour.
    SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first"));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    SendMessageA(list, LB_DELETESTRING, 3, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);

    HWND sorted = MakeList(LBS_SORT, 5, 101);
    Add(sorted, {"pear", "Apple", "fig", "apple", "Banana"});
    const auto items = Items(sorted);
    // The order ignores case, so neighbours are compared folded. "Apple" and "apple" are equal
    // under it and may come in either order, which is why the first item is checked by its length
    // alone.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_LE(FoldCaseForTest(items[i - 1]), FoldCaseForTest(items[i]));
    EXPECT_EQ(items.front().size(), 5u);
    EXPECT_EQ(items.back(), "pear");
}

TEST_F(ListBoxTest, OnlyTheUsersChangesNotify)
{
    HWND list = MakeList(LBS_NOTIFY);
    Add(list, {"alpha", "beta", "gamma", "delta", "beta two"});
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(CountCode(WM_COMMAND, LBN_SELCHANGE, list), 0);
    const int h = ItemHeight(list);
    // Two pixels into the third row, since row i starts at i * h; that is index 2, "gamma".
    Click(list, 20, 2 * h + 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(CountCode(WM_COMMAND, LBN_SELCHANGE, list), 1);
    Click(list, 20, 2 * h + 2); // the same item again: no change, no notification
    EXPECT_EQ(CountCode(WM_COMMAND, LBN_SELCHANGE, list), 1);
    EXPECT_EQ(CountCode(WM_COMMAND, LBN_DBLCLK, list), 1) << "the second click was a double click";

    struct Step {
        int key;
        const char* typed;
        int selected;
    };
    // Starting from index 2: Down gives 3, Home 0, End 4. A typed letter looks for the next item
    // starting with it after the selection, so "b" wraps from 4 to "beta" at 1, then goes on to
    // "beta two" at 4. Nothing starts with "z", so 4 stays.
    const Step steps[] = {{VK_DOWN, nullptr, 3}, {VK_HOME, nullptr, 0}, {VK_END, nullptr, 4},
                          {0, "b", 1},         {0, "b", 4},           {0, "z", 4}};
    for (const Step& step : steps) {
        // Cleared before each step, so the count below belongs to that one key.
        Notes().clear();
        if (step.key)
            Key(step.key);
        else
            Type(step.typed);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), step.selected) << step.key;
        // "z" is the one step that leaves the selection where it was, so it must send no
        // LBN_SELCHANGE.
        const bool moved = !(step.typed && std::string(step.typed) == "z");
        EXPECT_EQ(CountCode(WM_COMMAND, LBN_SELCHANGE, list), moved ? 1 : 0) << step.key;
    }
    // Without LBS_NOTIFY the user's changes are silent.
    HWND quiet = MakeList(0, 5, 101);
    Add(quiet, {"one", "two"});
    Notes().clear();
    Click(quiet, 20, h + 2);
    EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(Codes(WM_COMMAND, quiet).empty() ||
                Codes(WM_COMMAND, quiet) == std::vector<UINT>{});
}

TEST_F(ListBoxTest, ScrollBarTopIndexAndIntegralHeight)
{
    HWND list = MakeList(LBS_NOTIFY, 5);
    // MakeList asks for WS_VSCROLL, yet the style bit is absent while the items fit; the list
    // shows and hides its bar by setting this bit itself.
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) << "nothing to scroll yet";
    for (int i = 0; i < 20; ++i)
        Add(list, {"item"});
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    SetFocus(list);
    Key(VK_END);
    // End selects item 19, and the list scrolls just far enough to show it on the last of 5 rows:
    // 20 - 5 = 15.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 15);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(list, SB_VERT, &info);
    EXPECT_EQ(info.nPos, 15);
    // The range counts item indexes, 0 to 19, and a page is the 5 visible rows. The largest
    // position is therefore 19 - 5 + 1 = 15, the same as the largest top index.
    EXPECT_EQ(info.nMax, 19);
    EXPECT_EQ(info.nPage, 5u);
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 3, 0), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 40, 0), LB_ERR);
    // The wheel is injected at a screen point, so the client point is converted first. One notch
    // towards the user scrolls three lines, from 3 to 6.
    const POINT at = ScreenOf(list, 10, 10);
    lwplatform::InjectMouseWheel(-WHEEL_DELTA, at.x, at.y);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 6);
    // The frame bar's arrow scrolls the list.
    RECT r{};
    GetWindowRect(list, &r);
    // Eight pixels in from the bottom right corner of the window rectangle lies on the bar's down
    // arrow, outside the client area. One click moves one line, from 6 to 7.
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, r.right - 8, r.bottom - 8);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 7);

    // Whole items only, unless LBS_NOINTEGRALHEIGHT.
    HWND integral = Make("ListBox", "", 0, 200, 10, 100, 57, 102);
    GetClientRect(integral, &r);
    EXPECT_EQ(r.bottom % ItemHeight(integral), 0);
    HWND free = Make("ListBox", "", LBS_NOINTEGRALHEIGHT, 200, 100, 100, 57, 103);
    GetClientRect(free, &r);
    EXPECT_EQ(r.bottom, 57);
}

TEST_F(ListBoxTest, PaintsTheSelection)
{
    HWND list = MakeList(0);
    Add(list, {"one", "two"});
    const int h = ItemHeight(list);
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    // x = 140 lies well to the right of the short texts, so the pixel read is row background and
    // not part of a letter; y is the middle of the row.
    EXPECT_EQ(Pixel(list, 140, h + h / 2), SysRgb(COLOR_HIGHLIGHT));
    EXPECT_EQ(Pixel(list, 140, h / 2), SysRgb(COLOR_WINDOW));
    // The parent is asked for the colours on painting. How often the list paints is not fixed,
    // hence at least once.
    EXPECT_GE(CountCode(WM_CTLCOLORLISTBOX, 0, list), 1);
}

// ---------------------------------------------------------------------------------------------
class ComboTest : public ControlTest {
protected:
    // Makes a combo box whose item texts name their own index, so "three" is item 3 and expected
    // values can be read directly. The notes are cleared last, so a test starts with an empty
    // record.
    HWND MakeCombo(DWORD kind, int id = 100, int y = 10)
    {
        HWND combo = Make("ComboBox", "", kind | WS_VSCROLL | WS_TABSTOP, 10, y, 150, 200, id);
        for (const char* t : {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        Notes().clear();
        return combo;
    }
    // The open list is a popup and not a child of the combo box, so it is looked up by class name
    // among the top-level windows. The first match is returned, so a test should have one list
    // open at a time; nullptr means none was found.
    static HWND OpenList()
    {
        for (HWND w : lwplatform::TopLevelWindows(true)) {
            char name[32] = {};
            GetClassNameA(w, name, sizeof name);
            if (std::string(name) == "ComboLBox")
                return w;
        }
        return nullptr;
    }
    static int Selected(HWND combo) { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }
};

TEST_F(ComboTest, ListOpensAsAPopupOfTheGivenLinesAndAClickChooses)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    RECT field{};
    GetWindowRect(combo, &field);
    // The height of 200 given at creation includes the room for the dropped list, not just the
    // field.
    EXPECT_LT(field.bottom - field.top, 40) << "the field keeps its own height";
    // Zero lines are refused and the earlier 4 stays in force, as the list height below shows.
    EXPECT_TRUE(SendMessageA(combo, CB_SETMINVISIBLE, 4, 0));
    EXPECT_FALSE(SendMessageA(combo, CB_SETMINVISIBLE, 0, 0));
    Click(combo, 20, 8);
    EXPECT_EQ(Codes(WM_COMMAND, combo), std::vector<UINT>{CBN_DROPDOWN});
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_CHILD);
    RECT placed{};
    GetWindowRect(list, &placed);
    const int itemHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    // Four lines plus a border of one pixel above and below.
    EXPECT_EQ(placed.bottom - placed.top, 4 * itemHeight + 2);
    EXPECT_EQ(placed.top, field.bottom);
    EXPECT_EQ(placed.left, field.left);
    EXPECT_EQ(GetActiveWindow(), parent) << "the list takes no activation";

    // A click on the third line: one CBN_SELCHANGE, CBN_SELENDOK with the chosen text already
    // the window text, then CBN_CLOSEUP.
    Notes().clear();
    std::string textAtEndOk;
    // Records the text at the moment CBN_SELENDOK arrives; read after the click, it could not show
    // whether the text was set before or after the notification. Returning nullopt leaves the
    // message to its usual handling.
    Handler() = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK)
            textAtEndOk = TextOf(combo);
        return std::nullopt;
    };
    Click(list, 20, 2 * itemHeight + itemHeight / 2);
    // The handler refers to locals of this test, so it is removed as soon as the click is done.
    Handler() = nullptr;
    EXPECT_EQ(Codes(WM_COMMAND, combo), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(textAtEndOk, "two");
    EXPECT_EQ(Selected(combo), 2);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(TextOf(combo), "two");
}

TEST_F(ComboTest, EscapeClickOutsideAndCancelModeCloseUnchanged)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    // Starting from a real selection lets the loop tell "unchanged" from "none".
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_TRUE(Codes(WM_COMMAND, combo).empty()) << "CB_SETCURSEL sends nothing";
    const int itemHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    struct Way {
        const char* what;
        std::function<void()> close;
    };
    // Each way must leave the list closed, because the next round opens it with a click on the
    // field, and that same click closes an open list, as the fourth way shows.
    const Way ways[] = {
        {"escape", [] { Key(VK_ESCAPE); }},
        {"click outside", [this] { Click(parent, 380, 280); }},
        {"cancel mode", [combo] { SendMessageA(combo, WM_CANCELMODE, 0, 0); }},
        {"click on the field", [combo] { Click(combo, 20, 8); }},
        {"focus elsewhere", [this, combo] { EXPECT_EQ(GetFocus(), combo); SetFocus(parent); }},
    };
    for (const Way& way : ways) {
        Click(combo, 20, 8);
        ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << way.what;
        HWND list = OpenList();
        ASSERT_NE(list, nullptr);
        MoveTo(list, 20, 5 * itemHeight + 2); // highlights another line
        Pump();
        Notes().clear();
        way.close();
        EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << way.what;
        EXPECT_EQ(Selected(combo), 1) << way.what;
        EXPECT_EQ(Codes(WM_COMMAND, combo), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP})) << way.what;
        // The capture must be given back however the list closes, or mouse input would keep going
        // to the wrong window.
        EXPECT_EQ(GetCapture(), nullptr) << way.what;
    }
}

TEST_F(ComboTest, KeysChooseOpenAndStepTheClosedList)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    SetFocus(combo);
    struct Step {
        int key;
        const char* typed;
        int selected;
        int changes;
    };
    // From no selection, Down gives 0, then 1, and Up returns to 0. After End at 9, "t" wraps to
    // "two" at 2 and a second "t" goes on to "three" at 3. The second Home finds 0 already
    // selected, so it sends nothing.
    const Step steps[] = {{VK_DOWN, nullptr, 0, 1}, {VK_DOWN, nullptr, 1, 1}, {VK_UP, nullptr, 0, 1},
                          {VK_END, nullptr, 9, 1},  {0, "t", 2, 1},           {0, "t", 3, 1},
                          {VK_HOME, nullptr, 0, 1}, {VK_HOME, nullptr, 0, 0}};
    for (const Step& step : steps) {
        Notes().clear();
        if (step.key)
            Key(step.key);
        else
            Type(step.typed);
        EXPECT_EQ(Selected(combo), step.selected) << step.key;
        EXPECT_EQ(CountCode(WM_COMMAND, CBN_SELCHANGE, combo), step.changes) << step.key;
    }
    // F4 opens; arrows move the highlight without choosing; Enter chooses.
    Notes().clear();
    // The selection is 0 here, so two Downs bring the highlight to 2. CBN_SELCHANGE waits for
    // Enter, unlike the closed list, where each step that changes the selection reports it at
    // once.
    Key(VK_F4);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(CountCode(WM_COMMAND, CBN_SELCHANGE, combo), 0);
    Key(VK_RETURN);
    EXPECT_EQ(Selected(combo), 2);
    EXPECT_EQ(Codes(WM_COMMAND, combo), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    // Alt+Down opens too.
    lwplatform::InjectKey(VK_MENU, true);
    Key(VK_DOWN);
    // Alt is released before the list is checked; left down, it would turn the Escape that follows
    // into Alt+Escape.
    lwplatform::InjectKey(VK_MENU, false);
    Pump();
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboTest, DropDownFieldTypingAndSortedItems)
{
    HWND combo = Make("ComboBox", "", CBS_DROPDOWN | CBS_SORT | WS_TABSTOP, 10, 10, 150, 120, 100);
    for (const char* t : {"pear", "apple", "Fig"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // Sorting ignores case: by byte value "Fig" would come before "apple".
    EXPECT_EQ(Items(combo, CB_GETCOUNT, CB_GETLBTEXT, CB_GETLBTEXTLEN), (std::vector<std::string>{"apple", "Fig", "pear"}));
    HWND edit = GetDlgItem(combo, IDC_COMBOEDIT);
    ASSERT_NE(edit, nullptr);
    SetFocus(combo);
    EXPECT_EQ(GetFocus(), edit) << "the field takes the focus";
    Notes().clear();
    Type("pe");
    // One notification for each typed character.
    EXPECT_EQ(CountCode(WM_COMMAND, CBN_EDITCHANGE, combo), 2);
    EXPECT_EQ(TextOf(combo), "pe");
    // A selection writes the field without CBN_EDITCHANGE.
    Notes().clear();
    // Index 1 in sorted order is "Fig", not the second string added.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(TextOf(combo), "Fig");
    EXPECT_EQ(CountCode(WM_COMMAND, CBN_EDITCHANGE, combo), 0);
    // Down in the field steps the selection, as the user's change.
    Key(VK_DOWN);
    EXPECT_EQ(Selected(combo), 2);
    EXPECT_EQ(TextOf(combo), "pear");
    EXPECT_EQ(CountCode(WM_COMMAND, CBN_SELCHANGE, combo), 1);
    // The drop button opens the list.
    RECT client{};
    GetClientRect(combo, &client);
    // Six pixels in from the right edge falls on the drop button, not on the edit field.
    Click(combo, client.right - 6, client.bottom / 2);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), edit);
    // Bounded reads through the combo box.
    char text[3];
    // A buffer of 3 holds two characters and the terminator, so "pear" is cut to "pe", and the
    // returned 2 leaves the terminator out.
    EXPECT_EQ(SendMessageA(combo, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 2);
    EXPECT_STREQ(text, "pe");
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 5, 0), CB_ERR);
}

TEST_F(ComboTest, ListOpensAboveWhenTheWorkAreaHasNoRoomBelow)
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // A popup 40 pixels high on the bottom edge of the work area: with the field placed 5 pixels
    // down, fewer than 35 remain below its top, too few for the field and the list.
    HWND low = CreateWindowExA(0, "NoteParent", "", WS_POPUP | WS_VISIBLE, 50, work.bottom - 40, 200, 40, nullptr,
                               nullptr, nullptr, nullptr);
    HWND combo = MakeCombo(CBS_DROPDOWNLIST, 100, 5);
    // MakeCombo creates the combo box in the fixture's parent, so it is moved into the low window
    // afterwards and then placed relative to that one.
    SetParent(combo, low);
    MoveWindow(combo, 10, 5, 150, 20, TRUE);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    RECT placed{};
    RECT field{};
    GetWindowRect(list, &placed);
    GetWindowRect(combo, &field);
    // Opened upwards, the list touches the field's top edge without covering it.
    EXPECT_EQ(placed.bottom, field.top);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(list));
}

TEST_F(ComboTest, ComboDestroyedByItsOwnNotification)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    // lParam of WM_COMMAND is the control's window, so the combo box is destroyed while it is
    // still sending CBN_SELCHANGE. CBN_SELENDOK and CBN_CLOSEUP would normally follow, so after
    // sending, its code must not rely on the window still existing.
    Handler() = [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE)
            DestroyWindow(reinterpret_cast<HWND>(lParam));
        return std::nullopt;
    };
    Click(combo, 20, 8);
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    // Read before the click, as the combo box cannot be asked once it is gone.
    const int itemHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    Click(list, 20, 3 * itemHeight + 2);
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace

namespace {

TEST_F(ComboTest, SelectStringIsSilentAndTheDroppedRectangleIsTheOpenLists)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    // Unlike the exact search, this one matches the start of an item, ignoring case: from the top
    // "T" finds "two" at 2, and after 2 it finds "three". A failed search leaves the selection at
    // 3.
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("T")), 2);
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, 2, reinterpret_cast<LPARAM>("t")), 3) << "after wParam";
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, 3, reinterpret_cast<LPARAM>("zz")), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(TextOf(combo), "three");
    EXPECT_TRUE(Codes(WM_COMMAND, combo).empty());
    RECT closed{};
    // Asked before the first opening, to compare with the rectangle of the open list below.
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&closed)), CB_OKAY);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    RECT field{};
    RECT placed{};
    GetWindowRect(combo, &field);
    GetWindowRect(list, &placed);
    RECT open{};
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open));
    // The rectangle spans field and list together; min and max make the check hold whether the
    // list opens below or above.
    EXPECT_EQ(open.top, std::min(field.top, placed.top));
    EXPECT_EQ(open.bottom, std::max(field.bottom, placed.bottom));
    EXPECT_EQ(open.left, field.left);
    EXPECT_EQ(open.right, field.right);
    EXPECT_TRUE(EqualRect(&open, &closed)) << "the same while closed";
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

// A press and release sent by another window (not injected) to the arrow open the list and
// leave it open, as a click on the arrow does.
TEST_F(ComboTest, PressAndReleaseSentToTheArrowLeaveTheListOpen)
{
    for (DWORD kind : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
        HWND combo = MakeCombo(kind);
        RECT client{};
        GetClientRect(combo, &client);
        // Mouse messages carry client coordinates, x in the low word and y in the high word.
        const LPARAM arrow = MAKELPARAM(client.right - 5, client.bottom / 2);
        SendMessageA(combo, WM_LBUTTONDOWN, MK_LBUTTON, arrow);
        SendMessageA(combo, WM_LBUTTONUP, 0, arrow);
        // Lets anything posted by the press and release run first, so a list that closes late is
        // noticed too.
        Pump();
        EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << kind;
        EXPECT_EQ(Codes(WM_COMMAND, combo), std::vector<UINT>{CBN_DROPDOWN}) << kind;
        HWND list = OpenList();
        ASSERT_NE(list, nullptr) << kind;
        EXPECT_TRUE(IsWindowVisible(list)) << kind;
        // Closed and destroyed before the next kind, which uses the same id and place, so OpenList
        // cannot pick up the earlier list.
        SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
        DestroyWindow(combo);
    }
}

} // namespace

namespace {

// The open list shows its widest item whole, wider than a narrow field, moved left so that it stays
// on the work area; a list whose items fit the field is as wide as the field.
TEST_F(ComboTest, TheOpenListShowsItsWidestItemWholeOnTheWorkArea)
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The field ends 40 pixels before the work area's right edge.
    SetWindowPos(parent, nullptr, work.right - 110, work.top + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const char* wide = "Vermenigvuldiging van de kleuren";
    HWND narrow = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 60, 200, 101);
    HWND roomy = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 60, 60, 200, 102);
    for (const char* t : {"Normaal", wide})
        SendMessageA(narrow, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    for (const char* t : {"Rood", "Groen"})
        SendMessageA(roomy, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));

    SendMessageA(narrow, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    RECT placed{};
    GetWindowRect(list, &placed);
    HDC dc = GetDC(list);
    // A fresh device context holds the system font, so the list's own font is selected before
    // measuring; otherwise the width would belong to other letters. The old font goes back before
    // the release.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    SIZE text{};
    GetTextExtentPoint32A(dc, wide, static_cast<int>(std::strlen(wide)), &text);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // The 4 pixels on top of the text allow for the list's borders and a little space beside the
    // text.
    EXPECT_GE(placed.right - placed.left, text.cx + 4) << "the widest item is cut";
    EXPECT_LE(placed.right, work.right);
    EXPECT_GE(placed.left, work.left);
    SendMessageA(narrow, CB_SHOWDROPDOWN, FALSE, 0);

    SendMessageA(roomy, CB_SHOWDROPDOWN, TRUE, 0);
    // The narrow list was closed first, so the lookup now finds the list of the second combo box.
    list = OpenList();
    ASSERT_NE(list, nullptr);
    RECT field{};
    GetWindowRect(roomy, &field);
    GetWindowRect(list, &placed);
    EXPECT_EQ(placed.left, field.left);
    EXPECT_EQ(placed.right, field.right);
    SendMessageA(roomy, CB_SHOWDROPDOWN, FALSE, 0);
}

} // namespace
