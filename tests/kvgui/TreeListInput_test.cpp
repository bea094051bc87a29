// The tree list's mouse and keyboard input: click selection, the key table, expansion and check
// boxes, the rubber band, hover notifications, and drag and drop with its refusals.
#include "TreeListTest.h"

#include "platform/win32/WinClock.h"

#include <string>
#include <vector>

namespace {

using kvtest::TreeListTest;

// Row height set in SetUp. The tests write points as n * kRow + 5, which is five pixels into row
// n.
constexpr int kRow = 20;

// Cancels deletions and drops when asked, and records hover items.
class Owner : public CKVTreeListCtrlListener {
public:
    // The refusal travels back through the list itself: the listener sets a bit in its extra
    // field, and the tree looks at it after the call.
    void OnTreeListDeleteRequest(CKV_Sender*, TLCNDragList* list) override
    {
        if (cancel)
            list->extra |= kDragListCancel;
    }
    void OnTreeListHover(CKV_Sender*, HTREEITEM item) override { hovers.push_back(item); }
    bool cancel = false;
    std::vector<HTREEITEM> hovers;
};

class TreeListInput : public TreeListTest {
protected:
    void SetUp() override
    {
        TreeListTest::SetUp();
        tree->SetStyle(KVTV_MULTIPLE_SELECTION);
        tree->SetItemHeight(kRow);
        // The item area is 200 by 150 pixels, which is seven and a half rows. Points beyond it
        // count as outside in the hit tests and drops below.
        const RECT r{0, 0, 200, 150};
        tree->SetRect(0x80000003, &r);
        tree->SetNotify(kvtest::kTreeNotify, &parent);
    }
    void TearDown() override
    {
        if (tree) {
            // The owner is a member of this fixture and must be off the tree's listener list
            // before it is destroyed. The call is also made for tests that never added it.
            tree->RemoveListener(&owner);
            tree->DeleteAllItems();
        }
        TreeListTest::TearDown();
    }
    // Appends n items labelled a, b, c and so on, and returns their handles in row order. The
    // label is one character, so n should stay within 26 to keep to letters.
    std::vector<HTREEITEM> Rows(int n, HTREEITEM under = TVI_ROOT, UINT state = 0)
    {
        std::vector<HTREEITEM> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(tree->InsertItemWithState(std::string(1, static_cast<char>('a' + i)).c_str(), state,
                                                     under, TVI_LAST));
        return rows;
    }
    // Which of the rows are selected, as a string of 0 and 1.
    std::string Selection(const std::vector<HTREEITEM>& rows)
    {
        // 0x02 is the selected bit of the item state.
        std::string s;
        for (HTREEITEM h : rows)
            s += (tree->GetItemState(h) & 0x02) ? '1' : '0';
        return s;
    }
    // SendMessage returns after the window has handled the message, so a test can check the result
    // on the next line without pumping.
    void Send(UINT message, WPARAM flags, int x, int y) { ::SendMessageA(tree->m_hWnd, message, flags, MAKELPARAM(x, y)); }
    void Key(WPARAM key) { ::SendMessageA(tree->m_hWnd, WM_KEYDOWN, key, 1); }

    Owner owner;
};

TEST_F(TreeListInput, ClickSelectionTable)
{
    // The before and after strings hold one digit per row, 1 for selected. The right-click cases
    // pass cause 4 and the others cause 2. With shift the range runs from the selected row to the
    // clicked one in either direction: row 1 selected and row 4 clicked gives rows 1 to 4.
    struct Case {
        const char* name;
        DWORD style;
        const char* before;
        int clicked;
        UINT keys;
        int cause;
        const char* after;
    };
    const DWORD multi = KVTV_MULTIPLE_SELECTION;
    const Case cases[] = {
        {"plain click selects alone", multi, "110000", 3, 0, 2, "000100"},
        {"ctrl adds", multi, "100000", 3, MK_CONTROL, 2, "100100"},
        {"ctrl on a selected item removes only it", multi, "110100", 1, MK_CONTROL, 2, "100100"},
        {"shift selects downwards", multi, "010000", 4, MK_SHIFT, 2, "011110"},
        {"shift selects upwards", multi, "000010", 1, MK_SHIFT, 2, "011110"},
        {"shift without an anchor selects the item", multi, "000000", 2, MK_SHIFT, 2, "001000"},
        {"shift without multiple selection", 0, "010000", 4, MK_SHIFT, 2, "000010"},
        {"right click on a selected item keeps the selection", multi, "011000", 2, 0, 4, "011000"},
        {"right click elsewhere selects it alone", multi, "011000", 4, 0, 4, "000010"},
        {"alternate selection toggles", multi | KVTV_ALTERNATE_SELECTION, "000100", 3, 0, 2, "000000"},
    };
    for (const Case& c : cases) {
        // Fresh items for every case, so that no selection or anchor is carried over from the case
        // before.
        tree->DeleteAllItems();
        tree->SetStyle(c.style);
        const std::vector<HTREEITEM> rows = Rows(6);
        for (size_t i = 0; i < rows.size(); ++i)
            if (c.before[i] == '1')
                tree->ModifyItemState(rows[i], 0x02, 0);
        // Cleared after the starting selection is made, so that only the click's own notifications
        // are counted.
        parent.log.clear();
        tree->ClickSelect(rows[c.clicked], c.keys, c.cause);
        EXPECT_EQ(Selection(rows), c.after) << c.name;
        // One notification is expected even where the selection ends as it began, as with the
        // right click on a selected item.
        EXPECT_EQ(Notifications(TLCN_SELCHANGED), 1) << c.name;
    }
}

TEST_F(TreeListInput, MouseClicksSelectUnlessTheListLeavesItToItsOwner)
{
    const std::vector<HTREEITEM> rows = Rows(4);
    // y is 45, which lies in row 2 (40 to 59).
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 2 * kRow + 5);
    Send(WM_LBUTTONUP, 0, 30, 2 * kRow + 5);
    EXPECT_EQ(Selection(rows), "0010");
    EXPECT_EQ(Notifications(TLCN_LBUTTONDOWN), 1);
    EXPECT_EQ(Notifications(TLCN_LBUTTONUP), 1);
    EXPECT_EQ(tree->HitTest(30, 2 * kRow + 5, nullptr), rows[2]);
    EXPECT_EQ(tree->HitTest(30, 4 * kRow + 5, nullptr), nullptr) << "below the last row";
    EXPECT_EQ(tree->HitTest(250, 5, nullptr), nullptr) << "outside the item area";

    tree->SetStyle(KVTV_MULTIPLE_SELECTION | KVTV_NO_MOUSE_SEL);
    // With KVTV_NO_MOUSE_SEL a press on row 0 must leave row 2 selected.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 5);
    Send(WM_LBUTTONUP, 0, 30, 5);
    EXPECT_EQ(Selection(rows), "0010");

    // Hit tests follow the scroll position and, when asked, the items' margins.
    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    // Makes 24 rows, 480 pixels in an area of 150, so that there is room to scroll by 40.
    Rows(20);
    tree->SetScrollY(2 * kRow, false);
    // The scroll offset is added to the point: 40 + 5 = 45, again row 2.
    EXPECT_EQ(tree->HitTest(30, 5, nullptr), rows[2]);
    tree->SetExStyle(KVTVX_HITTEST_MARGINS);
    // A top margin of 10: y 5 falls inside the margin and names no item, y 15 is past it.
    const RECT margins{0, 10, 0, 0};
    tree->SetItemMargins(rows[2], &margins);
    EXPECT_EQ(tree->HitTest(30, 5, nullptr), nullptr);
    EXPECT_EQ(tree->HitTest(30, 15, nullptr), rows[2]);
}

TEST_F(TreeListInput, SelectItemReplacesTheSelectionAndRefusesNull)
{
    const std::vector<HTREEITEM> rows = Rows(3);
    EXPECT_TRUE(tree->SelectItem(rows[0]));
    // TRUE adds to the selection, while plain SelectItem replaces it.
    EXPECT_TRUE(tree->SelectItemEx(rows[2], TRUE));
    EXPECT_EQ(Selection(rows), "101");
    EXPECT_TRUE(tree->SelectItem(rows[1]));
    EXPECT_EQ(Selection(rows), "010");
    // A refused call returns FALSE and leaves its code as the newest entry of the error history.
    EXPECT_FALSE(tree->SelectItem(nullptr));
    EXPECT_EQ(tree->GetError(0), E_POINTER);
}

TEST_F(TreeListInput, KeyTablePerLayoutModeAndFlow)
{
    // Mode 0 is the tree and mode 1 the icons. Flow 1 fills rows first, so down from item 1 is 1 +
    // 3 = 4. Flow 2 fills columns first, so right from item 0 is 0 + 2 = 2 and left from item 3 is
    // 3 - 2 = 1.
    struct Case {
        const char* name;
        int mode, flow;
        int caret;
        WPARAM key;
        int expected; // -1: the selection stays
    };
    // Icons 64 wide in 200 pixels: three per row; two 64-pixel rows per column in 150.
    const Case cases[] = {
        {"down", 0, 1, 2, VK_DOWN, 3},
        {"up", 0, 1, 2, VK_UP, 1},
        {"up from the first", 0, 1, 0, VK_UP, -1},
        {"left in the tree goes to the first item", 0, 1, 4, VK_LEFT, 0},
        {"icons: down is one row", 1, 1, 1, VK_DOWN, 4},
        {"icons: up from the first row stays", 1, 1, 1, VK_UP, -1},
        {"icons: left at a row start stays", 1, 1, 3, VK_LEFT, -1},
        {"icons: right", 1, 1, 3, VK_RIGHT, 4},
        {"icons: right at a row end stays", 1, 1, 2, VK_RIGHT, -1},
        {"columns: right is one column", 1, 2, 0, VK_RIGHT, 2},
        {"columns: left is one column", 1, 2, 3, VK_LEFT, 1},
    };
    for (const Case& c : cases) {
        tree->DeleteAllItems();
        tree->SetStyle(KVTV_ENABLEKEYBOARD);
        tree->SetLayoutMode(c.mode);
        tree->SetFlow(c.flow);
        const std::vector<HTREEITEM> rows = Rows(7);
        // The selected item is where the key starts from.
        tree->SelectItem(rows[c.caret]);
        Key(c.key);
        std::string expected(7, '0');
        // A negative expectation means that the starting item is still the selected one.
        expected[c.expected < 0 ? c.caret : c.expected] = '1';
        EXPECT_EQ(Selection(rows), expected) << c.name;
    }
}

TEST_F(TreeListInput, KeysExpandCheckAndNotify)
{
    tree->SetStyle(KVTV_ENABLEKEYBOARD | KVTV_CHECKBOXES | KVTV_KEYBOARDNOTIFICATION);
    const std::vector<HTREEITEM> rows = Rows(2, TVI_ROOT, 0x40);
    // Once the first item is expanded the rows are a, its three children, then b. That puts b in
    // row 4, where the click at the end of this test goes.
    Rows(3, rows[0]);
    tree->SelectItem(rows[0]);
    Key(VK_RETURN);
    EXPECT_TRUE(tree->GetItemState(rows[0]) & 0x04);
    EXPECT_EQ(Notifications(TLCN_ITEMEXPANDED), 1);
    Key(VK_SPACE);
    EXPECT_TRUE(tree->GetItemState(rows[0]) & 0x20);
    EXPECT_EQ(Notifications(TLCN_ITEMCHECKED), 1);
    Key(VK_DOWN);
    EXPECT_EQ(tree->GetSelectedItem(), tree->GetChildItem(rows[0]));
    // Backspace selects the parent of the selected item.
    Key(VK_BACK);
    EXPECT_EQ(tree->GetSelectedItem(), rows[0]);
    // Four keys were sent: return, space, down and back.
    EXPECT_EQ(Notifications(TLCN_KEYEVENT), 4);

    // A click in the check-box column flips it too (the first button width without buttons).
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 4 * kRow + 5);
    EXPECT_TRUE(tree->GetItemState(rows[1]) & 0x20);
    EXPECT_FALSE(tree->GetItemState(rows[1]) & 0x02) << "a check-box hit selects nothing";
}

TEST_F(TreeListInput, RecursiveToggleNotifiesEveryExpandedItemAfterwards)
{
    HTREEITEM top = Add("top");
    HTREEITEM mid = Add("mid", top);
    Add("leaf", mid);
    Add("other", top);
    EXPECT_TRUE(tree->ExpandEx(top, TVE_TOGGLE, TRUE));
    // Only top and mid have children, so two items expand. The two leaves send nothing.
    EXPECT_EQ(Notifications(TLCN_ITEMEXPANDED), 2);
    // Collapsing a parent whose child is selected moves the selection up.
    tree->SelectItem(mid);
    tree->Expand(top, TVE_COLLAPSE);
    EXPECT_TRUE(tree->GetItemState(top) & 0x02);
    EXPECT_FALSE(tree->GetItemState(mid) & 0x02);
}

TEST_F(TreeListInput, DeleteKeyDeletesSelectedSubtreesOnceAndHonoursTheCancelBit)
{
    tree->SetStyle(KVTV_ENABLEKEYBOARD | KVTV_MULTIPLE_SELECTION);
    tree->SetExStyle(KVTVX_USE_LISTENER_CALLBACKS);
    tree->AddListener(&owner);
    HTREEITEM p = Add("p");
    HTREEITEM c = Add("c", p);
    Add("c2", p);
    HTREEITEM keep = Add("keep");
    tree->Expand(p, TVE_EXPAND);
    tree->SelectItem(p);
    // The child is now selected along with its parent, so the delete could reach it twice: by its
    // own selection and as part of the parent's subtree.
    tree->SelectItemEx(c, TRUE);

    owner.cancel = true;
    Key(VK_DELETE);
    EXPECT_EQ(tree->GetCount(), 4u) << "the owner refused";
    EXPECT_FALSE(tree->GetDragList().extra & kDragListCancel) << "the bit is cleared afterwards";

    // This only stops the owner from setting the bit again. The second delete also needs the bit
    // from the first to be gone.
    owner.cancel = false;
    Key(VK_DELETE);
    // Three of the four items go: p with both its children.
    EXPECT_EQ(tree->GetCount(), 1u) << "the selected child went with its selected parent, once";
    EXPECT_EQ(tree->GetRootItem(), keep);
}

TEST_F(TreeListInput, RubberBandSelectsWhatItCovers)
{
    tree->SetStyle(KVTV_MULTIPLE_SELECTION | KVTV_MULTISELECT_MOUSE);
    const std::vector<HTREEITEM> rows = Rows(4);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 145); // below the rows, inside the item area
    EXPECT_TRUE(tree->IsBandActive());
    // The band now runs from y 145 up to y 45 and touches rows 2 (40 to 59) and 3 (60 to 79).
    Send(WM_MOUSEMOVE, MK_LBUTTON, 40, 2 * kRow + 5);
    EXPECT_EQ(Selection(rows), "0011");
    // At y 65 the band has shrunk off row 2, which must lose its selection again.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 40, 3 * kRow + 5);
    EXPECT_EQ(Selection(rows), "0001");
    // Letting go ends the band and keeps what it selected.
    Send(WM_LBUTTONUP, 0, 40, 3 * kRow + 5);
    EXPECT_FALSE(tree->IsBandActive());
    EXPECT_EQ(Selection(rows), "0001");
}

TEST_F(TreeListInput, HoverFiresAfterItsTicksAndForgetsDeletedItems)
{
    tree->SetExStyle(KVTVX_USE_LISTENER_CALLBACKS);
    tree->AddListener(&owner);
    const std::vector<HTREEITEM> rows = Rows(3);
    // With ticks of 100 the fourth comes at 400, still short of 450, and the fifth at 500 is the
    // first one past it.
    tree->SetHoverNotify(TRUE, 450);
    // The injected move takes screen coordinates, so the point in row 1 is converted first.
    POINT screen{30, kRow + 5};
    ::ClientToScreen(tree->m_hWnd, &screen);
    lwplatform::InjectMouseMove(screen.x, screen.y);
    // The injected move has to be delivered before the hover item can be asked for.
    kvtest::Pump();
    ASSERT_EQ(tree->GetHoverItem(), rows[1]);
    for (int tick = 1; tick <= 4; ++tick)
        kvtest::Advance(100);
    EXPECT_TRUE(owner.hovers.empty()) << "four ticks";
    kvtest::Advance(100);
    ASSERT_EQ(owner.hovers.size(), 1u) << "the fifth tick";
    EXPECT_EQ(owner.hovers[0], rows[1]);

    tree->DeleteItem(rows[1]);
    // A handle kept after the deletion would point at an element that has gone back to the pool.
    EXPECT_EQ(tree->GetHoverItem(), nullptr);
}

TEST_F(TreeListInput, LeavingWithThePointerOutsideEndsTheTracking)
{
    Rows(3);
    lwplatform::InjectMouseMove(0, 0); // outside the tree
    kvtest::Pump();
    ::PostMessageA(tree->m_hWnd, WM_MOUSELEAVE, 0, 0);
    // The synthetic move of a leave must not ask for the next leave, which would come at once.
    EXPECT_LT(kvtest::Pump(), 50);
    ::SendMessageA(tree->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_LT(kvtest::Pump(), 50);
}

// Runs on the input fixture but replaces its style, so multiple selection is off unless a test
// turns it on and a drag carries one item.
class TreeListDrop : public TreeListInput {
protected:
    void SetUp() override
    {
        TreeListInput::SetUp();
        tree->SetStyle(KVTV_TVS_HASBUTTONS);
    }
    // Presses on one item, moves to a point and releases there.
    void Drag(POINT from, POINT to)
    {
        // The press picks the item, the move makes it a drag, and the release drops it. All three
        // are handled before Drag returns.
        Send(WM_LBUTTONDOWN, MK_LBUTTON, from.x, from.y);
        Send(WM_MOUSEMOVE, MK_LBUTTON, to.x, to.y);
        Send(WM_LBUTTONUP, 0, to.x, to.y);
    }
};

TEST_F(TreeListDrop, ASingleItemMovesBeforeTheRowUnderThePointer)
{
    const std::vector<HTREEITEM> rows = Rows(4, TVI_ROOT, 0x10);
    // d onto the boundary between a and b: half a row is taken off the point.
    Drag({40, 3 * kRow + 5}, {40, kRow + 12});
    // The release is at y 32. Less half a row that is 22, inside row 1, so d goes in front of b.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"a", "d", "b", "c"}));
    EXPECT_EQ(Notifications(TLCN_ITEMSMOVED), 1);
    EXPECT_EQ(tree->GetCount(), 4u);

    // Onto itself: nothing moves, the owner is still asked.
    parent.log.clear();
    Drag({40, kRow + 5}, {40, kRow + 12});
    EXPECT_EQ(Labels(), (std::vector<std::string>{"a", "d", "b", "c"}));
    // The dropping notification comes before the decision to move, so it is sent even when the
    // order stays as it is.
    EXPECT_EQ(Notifications(TLCN_ITEMDROPPING), 1);
    EXPECT_EQ(Notifications(TLCN_ITEMSMOVED), 0);
}

TEST_F(TreeListDrop, GridMarkersStandInTheGridAndFarPointsNameNoItem)
{
    tree->SetStyle(KVTV_TVS_HASBUTTONS | KVTV_PASTECURSOR);
    tree->SetLayoutMode(1); // tiles 64 wide: three in a row of 200
    Rows(5, TVI_ROOT, 0x10);
    // Five tiles fill a row of three and a row of two. x 70 lies in the second tile, which starts
    // at 64, while y 200 is past the second row, which ends at 128.
    EXPECT_EQ(tree->DrawGridDropMarker(1, 1), 1) << "the first place";
    EXPECT_EQ(tree->DrawGridDropMarker(70, 1), 1) << "before the second tile";
    EXPECT_EQ(tree->DrawGridDropMarker(1, 200), 0) << "a row below the grid";
    // Extreme coordinates must give 0 as well, not an index that wrapped round to a valid tile.
    EXPECT_EQ(tree->DrawGridDropMarker(INT32_MAX, INT32_MAX), 0);
    EXPECT_EQ(tree->DrawGridDropMarker(INT32_MIN, INT32_MAX), 0);
}

TEST_F(TreeListDrop, DroppingIntoTheItemsOwnSubtreeMovesNothing)
{
    HTREEITEM p = tree->InsertItemWithState("p", 0x10, TVI_ROOT, TVI_LAST);
    HTREEITEM c = tree->InsertItemWithState("c", 0x10, p, TVI_LAST);
    tree->InsertItemWithState("g1", 0x10, c, TVI_LAST);
    tree->InsertItemWithState("g2", 0x10, c, TVI_LAST);
    // Both levels are opened so that all four items have a row: p 0, c 1, g1 2, g2 3.
    tree->Expand(p, TVE_EXPAND);
    tree->Expand(c, TVE_EXPAND);
    // p (row 0) onto g2 (row 3): the new parent would be c, inside p's own subtree.
    Drag({60, 5}, {60, 3 * kRow + 12});
    // Had the move been made, p and its descendants would have formed a ring that the root no
    // longer reaches.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"p"}));
    EXPECT_EQ(Labels(p), (std::vector<std::string>{"c"}));
    EXPECT_EQ(Labels(c), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(tree->GetCount(), 4u);
    EXPECT_EQ(tree->GetParentItem(p), nullptr);
    // The owner is asked about the drop even though it is then refused.
    EXPECT_EQ(Notifications(TLCN_ITEMDROPPING), 1);
}

TEST_F(TreeListDrop, MultipleOrderKeepsTheDraggedOrderAndDropsOutsideAreReported)
{
    // The owner selects (as the list box does): a press leaves the selection of d and e alone.
    tree->SetStyle(KVTV_TVS_HASBUTTONS | KVTV_MULTIPLE_SELECTION | KVTV_MULTIPLEORDERDRAG | KVTV_NO_MOUSE_SEL);
    const std::vector<HTREEITEM> rows = Rows(5, TVI_ROOT, 0x10);
    tree->SelectItem(rows[3]);
    tree->SelectItemEx(rows[4], TRUE);
    Drag({40, 3 * kRow + 5}, {40, 5});
    // The release at y 5 is in the first row, so both items go to the front, with d still before
    // e.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"d", "e", "a", "b", "c"}));

    parent.log.clear();
    // y 400 is far below the area of 150, so the owner is told of a drop outside and the order
    // stays.
    Drag({40, 5}, {40, 400});
    EXPECT_EQ(Notifications(TLCN_DROPOUTSIDE), 1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"d", "e", "a", "b", "c"}));
}

} // namespace
