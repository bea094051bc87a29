// Owner-drawn combo boxes (items and field measured and drawn by the parent, also when the style
// comes after creation), typing asked through WM_CHARTOITEM, and a combo box whose edit field is
// destroyed by someone else.
#include "ControlTestSupport.h"

#include "platform/win32/WinSystem.h"
#include "platform/win32/WinWindowHost.h"

#include <set>

namespace {

// The fields are copied out because the system's record is only good while WM_MEASUREITEM is being
// handled. An item of -1, as an unsigned number, means the field and not a list item.
struct Measure {
    UINT type;
    UINT id;
    UINT item;
};

// Builds a box with known items and lets the parent record and answer its owner-draw messages, so
// a test can compare what was asked with what ended up on the screen.
class ComboOwnerDrawTest : public ControlTest {
protected:
    HWND MakeBox(DWORD kind)
    {
        HWND combo = Make("ComboBox", "", kind | WS_TABSTOP, 10, 10, 150, 200, 100);
        for (const char* t : {"zero", "one", "two", "three", "four", "five"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        // Each item carries 1000 plus its index, so a draw record can be checked against its item:
        // item 2 must arrive with 1002.
        for (int i = 0; i < 6; ++i)
            SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), 1000 + i);
        // Drops whatever was noted while the box was built, so that tests count only what they
        // cause themselves.
        Notes().clear();
        return combo;
    }
    static void AddStyle(HWND window, DWORD style)
    {
        // The present style is read and kept; writing the new bits alone would clear the box's
        // kind, WS_VISIBLE and the rest.
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(GetWindowLongA(window, GWL_STYLE) | style));
    }
    // The dropped list is a top-level window and not a child of the box, so it is searched for by
    // class name. A hidden list is passed over, and the result is null when none is open.
    static HWND OpenList()
    {
        for (HWND w : lwplatform::TopLevelWindows(true)) {
            char name[32] = {};
            GetClassNameA(w, name, sizeof name);
            if (std::string(name) == "ComboLBox" && IsWindowVisible(w))
                return w;
        }
        return nullptr;
    }
    static int Selected(HWND combo) { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }

    // Draws: the parent fills each item it is asked for in a colour of its own and remembers the
    // records.
    void DrawInParent(std::vector<Measure>& measures, std::vector<DRAWITEMSTRUCT>& draws)
    {
        // The handler keeps references to both vectors, so they must outlive every message the
        // parent gets while it is installed.
        Handler() = [&measures, &draws](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_MEASUREITEM) {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
                measures.push_back({mis->CtlType, mis->CtlID, mis->itemID});
                // Two different heights show which answer was used where: 24 for the field, 20 for
                // the items.
                mis->itemHeight = mis->itemID == static_cast<UINT>(-1) ? 24 : 20;
                return TRUE;
            }
            if (message == WM_DRAWITEM) {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                // The copy outlives the message but its hDC does not; only the plain values may be
                // used later.
                draws.push_back(*dis);
                HBRUSH brush = CreateSolidBrush((dis->itemState & ODS_COMBOBOXEDIT) ? RGB(0, 200, 0) : RGB(0, 0, 200));
                FillRect(dis->hDC, &dis->rcItem, brush);
                DeleteObject(brush);
                return TRUE;
            }
            return std::nullopt;
        };
    }
};

TEST_F(ComboOwnerDrawTest, ItemsAndFieldAreMeasuredAndDrawnByTheParentAlsoWhenTheStyleCameLate)
{
    std::vector<Measure> measures;
    std::vector<DRAWITEMSTRUCT> draws;
    DrawInParent(measures, draws);
    HWND combo = MakeBox(CBS_DROPDOWNLIST);
    AddStyle(combo, CBS_OWNERDRAWFIXED | CBS_HASSTRINGS); // as a class library taking the box over
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    Pump();
    lwplatform::PaintPendingWindows();
    // Painting the closed box has asked for the field's height only. The items are first measured
    // by the time CB_GETITEMHEIGHT below has answered, which brings the count to two.
    ASSERT_EQ(measures.size(), 1u);
    EXPECT_EQ(measures[0].type, ODT_COMBOBOX);
    EXPECT_EQ(measures[0].id, 100u);
    EXPECT_EQ(measures[0].item, static_cast<UINT>(-1)) << "the field first";
    RECT client{};
    GetClientRect(combo, &client);
    EXPECT_EQ(client.bottom, 24 + 2 + 4) << "the field is as high as its owner asked, with the edges";
    ASSERT_FALSE(draws.empty());
    const DRAWITEMSTRUCT field = draws.back();
    EXPECT_EQ(field.CtlType, ODT_COMBOBOX);
    EXPECT_EQ(field.hwndItem, combo);
    EXPECT_EQ(field.itemID, 2u);
    EXPECT_EQ(field.itemData, 1002u);
    EXPECT_TRUE(field.itemState & ODS_COMBOBOXEDIT);
    EXPECT_FALSE(field.itemState & ODS_DISABLED);
    // qRgb sets the alpha byte to 255, so it is masked off before comparing with a bare colour.
    EXPECT_EQ(Pixel(combo, field.rcItem.left + 3, client.bottom / 2), qRgb(0, 200, 0) & 0xFFFFFFu);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 20);
    ASSERT_EQ(measures.size(), 2u);
    EXPECT_EQ(measures[1].item, 0u) << "the items once, fixed height";

    // The open list: each shown item drawn for the combo box, the highlighted one selected.
    draws.clear();
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    lwplatform::PaintPendingWindows();
    // A set, because an item may be drawn more than once while the list opens.
    std::set<UINT> items;
    for (const DRAWITEMSTRUCT& d : draws) {
        if (d.itemState & ODS_COMBOBOXEDIT)
            continue;
        EXPECT_EQ(d.CtlType, ODT_COMBOBOX);
        EXPECT_EQ(d.hwndItem, combo);
        EXPECT_EQ(d.itemData, 1000u + d.itemID);
        EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, d.itemID == 2u) << d.itemID;
        items.insert(d.itemID);
    }
    EXPECT_EQ(items, (std::set<UINT>{0, 1, 2, 3, 4, 5}));
    // Rows are 20 high, so y = 70 is the middle of item 3, one that is not highlighted.
    EXPECT_EQ(Pixel(list, 5, 20 * 3 + 10), qRgb(0, 0, 200) & 0xFFFFFFu);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(measures.size(), 2u) << "measured once";

    // Disabled, and without a selection: the field says so.
    draws.clear();
    // An index of -1 clears the selection. Both changes are made before painting, and the last
    // record is the one that must show them together.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EnableWindow(combo, FALSE);
    lwplatform::PaintPendingWindows();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().itemID, static_cast<UINT>(-1));
    EXPECT_TRUE(draws.back().itemState & ODS_DISABLED);
    EXPECT_TRUE(draws.back().itemState & ODS_COMBOBOXEDIT);
}

// A subclass answering WM_CHARTOITEM as the table says, remembering what it was asked.
struct CharToItem {
    // Returned as it stands unless destroy is set, which takes precedence.
    LRESULT answer = -1;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int asked = 0;
    bool destroy = false;
    WNDPROC previous = nullptr;
};
// A window procedure is a plain function and cannot capture a test's locals, so the answers and
// the record of questions are shared through this global.
CharToItem g_charToItem;

LRESULT CALLBACK CharToItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHARTOITEM) {
        ++g_charToItem.asked;
        g_charToItem.wParam = wParam;
        g_charToItem.lParam = lParam;
        if (g_charToItem.destroy) {
            // The box is gone when this returns, and -1 still asks for the default letter search,
            // so the control has to notice that its window no longer exists.
            DestroyWindow(window);
            return -1;
        }
        return g_charToItem.answer;
    }
    return CallWindowProcA(g_charToItem.previous, window, message, wParam, lParam);
}

TEST_F(ComboOwnerDrawTest, TypingAsksWmCharToItemAndItsAnswerDecides)
{
    HWND combo = MakeBox(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    // The reset comes before the subclassing, since it would otherwise wipe the previous procedure
    // that CharToItemProc hands all other messages to.
    g_charToItem = CharToItem{};
    g_charToItem.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CharToItemProc)));
    SetFocus(combo);
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    struct Case {
        const char* what;
        LRESULT answer;
        int selected;
        int changes;
    };
    // The rows build on each other and cannot be reordered: the selection starts at 1, stays
    // there, moves to 2 by the search, to 5 by the answer, and then stays at 5 because 99 is
    // beyond the six items and -7 has no meaning.
    const Case cases[] = {
        {"-2 keeps typing off", -2, 1, 0},
        {"-1 takes the letter search", -1, 2, 1}, // "t" finds "two"
        {"an index selects it", 5, 5, 1},
        {"an index beyond the count", 99, 5, 0},
        {"another negative answer", -7, 5, 0},
    };
    for (const Case& c : cases) {
        Notes().clear();
        g_charToItem.answer = c.answer;
        // Taken before typing, because the message reports the selection as it was when the key
        // arrived.
        const int caret = Selected(combo);
        Type("t");
        EXPECT_EQ(LOWORD(g_charToItem.wParam), 't') << c.what;
        // Read as a signed 16-bit number, so that a box without a selection would compare equal to
        // -1.
        EXPECT_EQ(static_cast<short>(HIWORD(g_charToItem.wParam)), caret) << c.what;
        EXPECT_NE(g_charToItem.lParam, 0) << c.what;
        EXPECT_EQ(Selected(combo), c.selected) << c.what;
        EXPECT_EQ(CountCode(WM_COMMAND, CBN_SELCHANGE, combo), c.changes) << c.what;
    }
    // In the open list an answer moves the highlight; Enter then chooses it.
    Key(VK_F4);
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    // The handle was recorded by the last letter typed while the list was still closed, so this
    // shows that the message names the same list window closed or open.
    EXPECT_EQ(reinterpret_cast<HWND>(g_charToItem.lParam), list);
    g_charToItem.answer = 3;
    // No item begins with "x", so only the answer 3 can have moved the highlight.
    Type("x");
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    Key(VK_RETURN);
    EXPECT_EQ(Selected(combo), 3);

    // Without owner drawing nothing is asked.
    HWND plain = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 10, 60, 150, 200, 101);
    SendMessageA(plain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("tea"));
    SetFocus(plain);
    const int asked = g_charToItem.asked;
    Type("t");
    EXPECT_EQ(Selected(plain), 0);
    EXPECT_EQ(g_charToItem.asked, asked);

    // A handler that destroys the box.
    SetFocus(combo);
    g_charToItem.destroy = true;
    Type("z");
    EXPECT_FALSE(IsWindow(combo));
}

TEST_F(ComboOwnerDrawTest, ADestroyedEditFieldLeavesAWorkingDropDownList)
{
    // With WS_EX_NOPARENTNOTIFY the edit field's destruction sends no WM_PARENTNOTIFY, so in the
    // second round the box has to find out in some other way.
    struct Way {
        const char* what;
        DWORD exStyle;
    };
    for (const Way way : {Way{"parent told", 0u}, Way{"parent not told", WS_EX_NOPARENTNOTIFY}}) {
        HWND combo = MakeBox(CBS_DROPDOWN);
        HWND edit = GetDlgItem(combo, IDC_COMBOEDIT);
        ASSERT_NE(edit, nullptr) << way.what;
        SetWindowLongA(edit, GWL_EXSTYLE, static_cast<LONG>(GetWindowLongA(edit, GWL_EXSTYLE) | way.exStyle));
        SetFocus(combo);
        DestroyWindow(edit);
        EXPECT_FALSE(IsWindow(edit));
        // With no edit field to hold it, the text must come from the selected item: "one", three
        // characters long.
        SendMessageA(combo, CB_SETCURSEL, 1, 0);
        EXPECT_EQ(TextOf(combo), "one") << way.what;
        EXPECT_EQ(SendMessageA(combo, WM_GETTEXTLENGTH, 0, 0), 3) << way.what;
        SetFocus(combo);
        // There is no edit field to pass the focus on to, so the box must keep it.
        EXPECT_EQ(GetFocus(), combo) << way.what;
        Click(combo, 20, 8); // the whole field opens the list now
        HWND list = OpenList();
        ASSERT_NE(list, nullptr) << way.what;
        const int itemHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
        Notes().clear();
        // Aims at the middle of the fifth row; with a height of 20 that would be y = 90. The
        // height is asked for because it is not fixed by this test.
        Click(list, 20, 4 * itemHeight + itemHeight / 2);
        EXPECT_EQ(Selected(combo), 4) << way.what;
        EXPECT_EQ(TextOf(combo), "four") << way.what;
        // Compared as a whole list, so the order counts and an extra notification fails too. The
        // notes were cleared after the list opened, which keeps CBN_DROPDOWN out.
        EXPECT_EQ(Codes(WM_COMMAND, combo), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP})) << way.what;
        Key(VK_DOWN);
        EXPECT_EQ(Selected(combo), 5) << way.what;
        // A drop-down list has no free text, so setting "two" must select the item of that name,
        // index 2.
        EXPECT_TRUE(SetWindowTextA(combo, "two")) << way.what;
        EXPECT_EQ(Selected(combo), 2) << way.what;
        lwplatform::PaintPendingWindows();
        // The next round makes its box with the same id and in the same place, so this one has to
        // go first.
        DestroyWindow(combo);
    }
}

} // namespace
