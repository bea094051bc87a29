// Tree views driven by injected input: expansion asked of the parent (every time for the user,
// once for TVM_EXPAND), children filled lazily from cChildren, TVN_DELETEITEM for whole subtrees,
// hit tests, selection notifications and the drop highlight, sorting one level, scrolling, drags
// and WM_SETREDRAW folding an update into one paint.
#include "ControlTestSupport.h"

#include <cstring>

namespace {

// Checks a tree view's expansion, deletion, selection, sorting, scrolling, dragging and painting
// from the parent's side. A test calls MakeTree, fills the tree through Add and, where the
// parent's answers matter, installs a handler that records notifications or replies to them. Input
// is then sent as messages or injected at points worked out from ItemRect and ButtonOf, and the
// outcome is read back through State, Next, Hit and the logged notifications. The helpers all work
// on the member tree, so they need a live window there.
class TreeViewTest : public ControlTest {
protected:
    HWND MakeTree(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT)
    {
        tree = Make("SysTreeView32", "", style | WS_TABSTOP, 10, 10, 220, 160);
        return tree;
    }
    // A children value of 1 promises children that do not exist yet, which gives the item a button
    // and lets a handler fill it on expansion. The result is null when the tree refuses the
    // insert, as with a deleted parent.
    HTREEITEM Add(HTREEITEM under, const char* text, LPARAM param = 0, int children = 0, HTREEITEM after = TVI_LAST) const
    {
        TVINSERTSTRUCTA insert{};
        insert.hParent = under;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        insert.item.pszText = const_cast<char*>(text);
        insert.item.lParam = param;
        insert.item.cChildren = children;
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    // The handle travels in the first bytes of the rectangle that the message then fills. With
    // label true only the text's box is returned, otherwise the whole row. An item hidden under a
    // closed parent has no rectangle and fails the expectation.
    RECT ItemRect(HTREEITEM item, bool label = true) const
    {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);
        EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, label, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    UINT State(HTREEITEM item) const
    {
        TVITEMA it{};
        it.mask = TVIF_STATE;
        it.hItem = item;
        // Asks for all 16 low state bits, so callers can test whichever flag they need.
        it.stateMask = 0xFFFF;
        SendMessageA(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
        return it.state;
    }
    bool IsExpanded(HTREEITEM item) const { return (State(item) & TVIS_EXPANDED) != 0; }
    std::string Text(HTREEITEM item) const
    {
        char text[64] = {};
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
        return text;
    }
    // The item matters only for relative codes such as TVGN_CHILD and TVGN_NEXT; for the root, the
    // caret, the first visible row or the drop target it stays null.
    HTREEITEM Next(UINT code, HTREEITEM item = nullptr) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // Takes the first child and then follows its siblings, so the texts come in display order and
    // from one level only. TVI_ROOT as the argument lists the top level.
    std::vector<std::string> ChildTexts(HTREEITEM under) const
    {
        std::vector<std::string> out;
        for (HTREEITEM c = Next(TVGN_CHILD, under); c; c = Next(TVGN_NEXT, c))
            out.push_back(Text(c));
        return out;
    }
    UINT Hit(int x, int y, HTREEITEM* item = nullptr) const
    {
        TVHITTESTINFO info{{x, y}, 0, nullptr};
        SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
        if (item)
            *item = info.hItem;
        return info.flags;
    }
    // The middle of an item's expand button: half an indent left of its label (no images).
    POINT ButtonOf(HTREEITEM item) const
    {
        // Half of the default indent of 19 is 9.5, hence the 10. With an image list the icon lies
        // between button and label, and this point would land on the icon instead.
        const RECT label = ItemRect(item);
        return POINT{label.left - 10, (label.top + label.bottom) / 2};
    }
    // Moves the clock on by a second, so that a click that follows is not taken as the second half
    // of a double click.
    static void Later() { lwplatform::test::AdvanceClock(1000); }

    HWND tree = nullptr;
};

TEST_F(TreeViewTest, UsersExpansionAsksEveryTimeTvmExpandOnlyTheFirstTime)
{
    MakeTree();
    HTREEITEM root = Add(TVI_ROOT, "Folder", 1, 1);
    Add(TVI_ROOT, "Other");
    // Both variables are captured by reference, so the test can read the count and switch the
    // refusal on or off without installing a new handler.
    int expanding = 0;
    bool refuse = false;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY)
            return std::nullopt;
        const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lParam);
        if (nm->hdr.code != TVN_ITEMEXPANDING)
            return std::nullopt;
        ++expanding;
        EXPECT_EQ(nm->itemNew.hItem, root);
        EXPECT_EQ(nm->itemNew.lParam, 1);
        if (refuse)
            return 1;
        // Children are added only on opening and only while there are none, so being asked again
        // does not fill the folder twice.
        if (nm->action == TVE_EXPAND && !Next(TVGN_CHILD, root)) {
            Add(root, "Child one");
            Add(root, "Child two");
        }
        return 0;
    };

    // TVM_EXPAND asks the first time only.
    EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
    EXPECT_EQ(expanding, 1);
    EXPECT_EQ(CountCode(WM_NOTIFY, TVN_ITEMEXPANDED, tree), 1);
    EXPECT_EQ(ChildTexts(root), (std::vector<std::string>{"Child one", "Child two"}));
    // This flag is what keeps TVM_EXPAND from asking again; the toggle below reopens the item with
    // the count still at 1.
    EXPECT_TRUE(State(root) & TVIS_EXPANDEDONCE);
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(root));
    SendMessageA(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(root));
    EXPECT_TRUE(IsExpanded(root));
    EXPECT_EQ(expanding, 1);
    // The rounds below expect to start from a closed item.
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(root));
    Pump();

    // The user's ways ask every time, both ways.
    SetFocus(tree);
    // The key presses act on the caret item, so the root has to be selected first.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    struct Way {
        const char* name;
        std::function<void()> act;
    };
    // Each action toggles the root from its current state. The keys are chosen by that state
    // because each one works in a single direction: Left closes an open item but would not open a
    // closed one.
    const Way ways[] = {
        {"button", [&] { const POINT b = ButtonOf(root); Click(tree, b.x, b.y); }},
        {"double click", [&] {
             const RECT label = ItemRect(root);
             Click(tree, label.left + 3, label.top + 3);
             Click(tree, label.left + 3, label.top + 3);
         }},
        {"right and left", [&] { Key(IsExpanded(root) ? VK_LEFT : VK_RIGHT); }},
        {"keypad", [&] { Key(IsExpanded(root) ? VK_SUBTRACT : VK_ADD); }},
    };
    for (const Way& way : ways) {
        // Each way opens first and then closes, so it leaves the item closed for the next one.
        for (bool open : {true, false}) {
            // Without the pause the button clicks of successive rounds, which hit the same spot,
            // could be joined into a double click.
            Later();
            const int before = expanding;
            way.act();
            // Exactly one question per action: in the double click the first click only selects,
            // and the second one toggles.
            EXPECT_EQ(expanding, before + 1) << way.name;
            EXPECT_EQ(IsExpanded(root), open) << way.name;
        }
    }

    // A refusal keeps the item closed and says nothing more.
    refuse = true;
    // Empties the log, which still holds the TVN_ITEMEXPANDED notices of the rounds above, so that
    // the count of 0 below speaks for this click alone.
    Notes().clear();
    Later();
    const POINT b = ButtonOf(root);
    Click(tree, b.x, b.y);
    EXPECT_FALSE(IsExpanded(root));
    EXPECT_EQ(CountCode(WM_NOTIFY, TVN_ITEMEXPANDED, tree), 0);
    // TVM_EXPAND does not ask (the item was expanded once), so nothing refuses it.
    const int asked = expanding;
    EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
    EXPECT_EQ(expanding, asked);
    EXPECT_TRUE(IsExpanded(root));
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(root));
    refuse = false;

    // Collapsing with a reset drops the children; TVM_EXPAND asks again and fills anew.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    Notes().clear();
    // The reset flag goes together with TVE_COLLAPSE. Besides deleting both children it clears
    // TVIS_EXPANDEDONCE, so the next TVM_EXPAND asks again, and the handler, finding no child,
    // adds the two anew.
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(root));
    EXPECT_EQ(CountCode(WM_NOTIFY, TVN_DELETEITEM, tree), 2);
    EXPECT_EQ(Next(TVGN_CHILD, root), nullptr);
    EXPECT_FALSE(State(root) & TVIS_EXPANDEDONCE);
    const int before = expanding;
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    EXPECT_EQ(expanding, before + 1);
    EXPECT_EQ(ChildTexts(root).size(), 2u);
}

TEST_F(TreeViewTest, ButtonsComeFromCChildrenAndGoWhenNothingIsFilled)
{
    MakeTree();
    HTREEITEM promised = Add(TVI_ROOT, "Promised", 0, 1);
    HTREEITEM plain = Add(TVI_ROOT, "Plain", 0, 0);
    HTREEITEM empty = Add(TVI_ROOT, "Empty", 0, 1);
    // These points stay valid below because the root items remain closed and their rows do not
    // move.
    const POINT onPromised = ButtonOf(promised);
    const POINT onPlain = ButtonOf(plain);
    EXPECT_EQ(Hit(onPromised.x, onPromised.y), TVHT_ONITEMBUTTON);
    EXPECT_EQ(Hit(onPlain.x, onPlain.y), TVHT_ONITEMINDENT);
    // A child inserted under a plain item gives it a button.
    Add(plain, "Late child");
    // The insert passed no child count for the parent; having a real child is enough to turn the
    // indent area into a button.
    EXPECT_EQ(Hit(onPlain.x, onPlain.y), TVHT_ONITEMBUTTON);

    // Nothing filled on expansion: the button goes, the item stays closed.
    TVITEMA item{};
    item.mask = TVIF_CHILDREN;
    item.hItem = empty;
    SendMessageA(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.cChildren, 1);
    const POINT onEmpty = ButtonOf(empty);
    // No handler is installed here, so the question is sent but nobody adds a child.
    Click(tree, onEmpty.x, onEmpty.y);
    EXPECT_EQ(CountCode(WM_NOTIFY, TVN_ITEMEXPANDING, tree), 1);
    EXPECT_FALSE(IsExpanded(empty));
    // The same structure is used again: its mask and handle are still set, and cChildren is
    // overwritten, going from 1 to 0.
    SendMessageA(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.cChildren, 0);
    EXPECT_EQ(Hit(onEmpty.x, onEmpty.y), TVHT_ONITEMINDENT);

    // Without root lines the roots have no button column at all.
    DestroyWindow(tree);
    // TVS_LINESATROOT is left out this time, so even a root item that promises children starts at
    // the left edge.
    MakeTree(TVS_HASBUTTONS | TVS_SHOWSELALWAYS);
    HTREEITEM top = Add(TVI_ROOT, "Top", 0, 1);
    EXPECT_EQ(ItemRect(top).left, 0);
}

TEST_F(TreeViewTest, DeletingASubtreeNotifiesEveryItemChildrenFirst)
{
    MakeTree();
    std::vector<LPARAM> deleted;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TVN_DELETEITEM) {
            const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lParam);
            // For a deletion the item is described in itemOld; its lParam identifies it in the
            // expected order.
            deleted.push_back(nm->itemOld.lParam);
            // The item is still there while the parent hears of it.
            EXPECT_EQ(Text(nm->itemOld.hItem).empty(), false);
        }
        return std::nullopt;
    };
    HTREEITEM a = Add(TVI_ROOT, "A", 1);
    HTREEITEM a1 = Add(a, "A1", 11);
    Add(a1, "A1x", 111);
    Add(a, "A2", 12);
    HTREEITEM b = Add(TVI_ROOT, "B", 2);
    Add(b, "B1", 21);
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 6);

    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    // Children go before their parent and siblings in order: A1x (111), A1 (11), A2 (12), then A
    // (1). That removes 4 of the 6 items.
    EXPECT_EQ(deleted, (std::vector<LPARAM>{111, 11, 12, 1}));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 2);
    // Handles of deleted items are refused.
    EXPECT_FALSE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a1)));
    // The deleted handle is refused as a parent too, so nothing is inserted and B is left as the
    // first root.
    EXPECT_EQ(Add(a, "orphan"), nullptr);
    EXPECT_EQ(Next(TVGN_ROOT), b);

    // TVI_ROOT deletes everything; destroying the tree tells of what is left.
    deleted.clear();
    Add(TVI_ROOT, "C", 3);
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // B1 (21) comes before its parent B (2), and C (3) follows as the next root.
    EXPECT_EQ(deleted, (std::vector<LPARAM>{21, 2, 3}));
    deleted.clear();
    Add(TVI_ROOT, "D", 4);
    // Destroying the window sends the same notice for the item still in it, so a parent can
    // release what it keeps per item.
    DestroyWindow(tree);
    EXPECT_EQ(deleted, (std::vector<LPARAM>{4}));
}

TEST_F(TreeViewTest, HitTestSelectionAndTheDropHighlight)
{
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    HIMAGELIST icons = lwplatform::SystemSmallIconList();
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(icons));
    HTREEITEM first = Add(TVI_ROOT, "First", 0, 1);
    HTREEITEM second = Add(TVI_ROOT, "Second");
    const RECT label = ItemRect(first);
    const RECT row = ItemRect(first, false);
    const int y = (label.top + label.bottom) / 2;
    HTREEITEM hit = nullptr;
    struct Case {
        int x;
        UINT flags;
    };
    // Measured from the label leftwards: 8 pixels reach the middle of the 16 pixel icon, and 16
    // for the icon, 1 for the gap and 10 for half an indent reach the button.
    const Case cases[] = {{label.left + 2, TVHT_ONITEMLABEL}, {label.left - 8, TVHT_ONITEMICON},
                          {label.left - 16 - 1 - 10, TVHT_ONITEMBUTTON}, {label.right + 5, TVHT_ONITEMRIGHT}};
    for (const Case& c : cases) {
        EXPECT_EQ(Hit(c.x, y, &hit), c.flags) << c.x;
        EXPECT_EQ(hit, first);
    }
    // Four row heights down from the top of the first row, while only two rows are filled.
    EXPECT_EQ(Hit(label.left, row.bottom + 3 * (row.bottom - row.top), &hit), TVHT_NOWHERE);
    EXPECT_EQ(hit, nullptr);

    // A click on the label selects with TVN_SELCHANGING, TVN_SELCHANGED (by mouse), then NM_CLICK.
    std::vector<std::pair<UINT, UINT>> seen; // code, action
    bool refuse = false;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY)
            return std::nullopt;
        const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lParam);
        if (nm->hdr.code == TVN_SELCHANGING || nm->hdr.code == TVN_SELCHANGED) {
            seen.emplace_back(nm->hdr.code, nm->action);
            if (nm->hdr.code == TVN_SELCHANGING && refuse)
                return 1;
        } else if (nm->hdr.code == NM_CLICK) {
            // NM_CLICK does not come with the tree's own structure, so action is not read for it
            // and 0 is recorded.
            seen.emplace_back(nm->hdr.code, 0);
        }
        return std::nullopt;
    };
    const RECT secondLabel = ItemRect(second);
    Click(tree, secondLabel.left + 3, (secondLabel.top + secondLabel.bottom) / 2);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, UINT>>{
                        {TVN_SELCHANGING, TVC_BYMOUSE}, {TVN_SELCHANGED, TVC_BYMOUSE}, {NM_CLICK, 0}}));
    EXPECT_EQ(Next(TVGN_CARET), second);
    EXPECT_TRUE(State(second) & TVIS_SELECTED);
    // Selected and focused: the label is painted in the highlight.
    EXPECT_EQ(Pixel(tree, secondLabel.right - 1, secondLabel.top + 2), SysRgb(COLOR_HIGHLIGHT));
    seen.clear();
    refuse = true;
    Key(VK_UP);
    EXPECT_EQ(Next(TVGN_CARET), second) << "refused by TVN_SELCHANGING";
    // Only TVN_SELCHANGING was sent; after the refusal no TVN_SELCHANGED follows.
    EXPECT_EQ(seen.size(), 1u);
    refuse = false;
    // Without the focus TVS_SHOWSELALWAYS keeps the selection shown, in the face colour.
    SetFocus(parent);
    EXPECT_EQ(Pixel(tree, secondLabel.right - 1, secondLabel.top + 2), SysRgb(COLOR_BTNFACE));

    // The drop highlight marks a target without moving the caret or notifying.
    Notes().clear();
    seen.clear();
    EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(first)));
    EXPECT_EQ(Next(TVGN_DROPHILITE), first);
    EXPECT_EQ(Next(TVGN_CARET), second);
    EXPECT_TRUE(State(first) & TVIS_DROPHILITED);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Pixel(tree, label.right - 1, label.top + 2), SysRgb(COLOR_HIGHLIGHT));
    // A null item removes the highlight, and the label goes back to the window colour because the
    // first item was never selected.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    EXPECT_EQ(Next(TVGN_DROPHILITE), nullptr);
    EXPECT_EQ(Pixel(tree, label.right - 1, label.top + 2), SysRgb(COLOR_WINDOW));
}

TEST_F(TreeViewTest, SortedInsertsAndSortingOneLevel)
{
    MakeTree();
    for (const char* name : {"pear", "Apple", "fig", "banana"})
        Add(TVI_ROOT, name, 0, 0, TVI_SORT);
    // Each insert finds its own place: Apple goes before pear, fig between them, and banana
    // between Apple and fig.
    EXPECT_EQ(ChildTexts(TVI_ROOT), (std::vector<std::string>{"Apple", "banana", "fig", "pear"}));
    HTREEITEM first = Next(TVGN_ROOT);
    HTREEITEM z = Add(first, "zeta", 0, 0, TVI_FIRST);
    // Inserted out of order on purpose, to show later that sorting the level above leaves them
    // alone.
    Add(z, "y");
    Add(z, "x");
    Add(first, "alpha", 0, 0, TVI_LAST);
    Add(first, "mu", 0, 0, z); // right after zeta
    // zeta went in first and alpha last, and mu was placed directly after zeta, so it separates
    // the two.
    EXPECT_EQ(ChildTexts(first), (std::vector<std::string>{"zeta", "mu", "alpha"}));
    EXPECT_TRUE(SendMessageA(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(first)));
    EXPECT_EQ(ChildTexts(first), (std::vector<std::string>{"alpha", "mu", "zeta"}));
    EXPECT_EQ(ChildTexts(z), (std::vector<std::string>{"y", "x"})) << "one level only";
}

TEST_F(TreeViewTest, FrameBarsKeysAndTheWheelScroll)
{
    MakeTree();
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(Add(TVI_ROOT, ("Item " + std::to_string(i)).c_str()));
    EXPECT_TRUE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
    SetFocus(tree);
    Key(VK_END);
    EXPECT_EQ(Next(TVGN_CARET), items.back());
    const int visible = static_cast<int>(SendMessageA(tree, TVM_GETVISIBLECOUNT, 0, 0));
    // The last item sits in the bottom row, so the first row shows item 40 minus the visible
    // count: with 8 rows that is item 32, and the scroll position counts items in the same way.
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[static_cast<std::size_t>(40 - visible)]);
    EXPECT_EQ(GetScrollPos(tree, SB_VERT), 40 - visible);
    Key(VK_HOME);
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items.front());
    // The frame bar's arrow scrolls one row; the wheel three.
    SendMessageA(tree, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[1]);
    RECT r{};
    GetWindowRect(tree, &r);
    // A negative delta turns the wheel towards the user. One notch moves three rows, from item 1
    // to item 4. The pointer is given in screen coordinates, over the middle of the tree.
    lwplatform::InjectMouseWheel(-WHEEL_DELTA, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Pump();
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[4]);
    EXPECT_TRUE(SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[30])));
    // Item 30 lies below the view and is scrolled just far enough to become the last row. With 8
    // rows the first one is then 31 - 8 = 23.
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[static_cast<std::size_t>(31 - visible)]);
    // Ensuring a hidden child visible expands its parent (TVM_EXPAND: asked once).
    HTREEITEM child = Add(items[35], "Inside");
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(child));
    EXPECT_TRUE(IsExpanded(items[35]));
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, items[35]), child);
}

TEST_F(TreeViewTest, DraggingAnItemBeginsADrag)
{
    MakeTree();
    Add(TVI_ROOT, "One", 1);
    HTREEITEM two = Add(TVI_ROOT, "Two", 2);
    HTREEITEM dragged = nullptr;
    POINT at{};
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TVN_BEGINDRAG) {
            const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lParam);
            dragged = nm->itemNew.hItem;
            at = nm->ptDrag;
        }
        return std::nullopt;
    };
    const RECT label = ItemRect(two);
    const int y = (label.top + label.bottom) / 2;
    Press(tree, label.left + 3, y);
    // 27 pixels across and 20 down with the button held is far enough to count as a drag and not
    // as a shaky click.
    MoveTo(tree, label.left + 30, y + 20);
    Pump();
    Release(tree, label.left + 30, y + 20);
    Pump();
    EXPECT_EQ(dragged, two);
    // The notice reports where the button went down, not the point 27 pixels further on that the
    // pointer had reached.
    EXPECT_EQ(at.x, label.left + 3);
    // A press that turned into a drag is not reported as a click as well.
    EXPECT_EQ(CountCode(WM_NOTIFY, NM_CLICK, tree), 0);
    // A right click reports NM_RCLICK, then asks for the context menu at the pointer unless the
    // parent took the click.
    std::vector<POINT> menus;
    LRESULT rightClickAnswer = 0;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CONTEXTMENU) {
            // The macros keep the sign, which matters for screen positions left of or above the
            // primary monitor.
            menus.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == NM_RCLICK)
            return rightClickAnswer;
        return std::nullopt;
    };
    // Both the injected click and the point in WM_CONTEXTMENU use screen coordinates, so they can
    // be compared directly.
    const POINT p = ScreenOf(tree, label.left + 3, y);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Right, p.x, p.y);
    Pump();
    EXPECT_EQ(CountCode(WM_NOTIFY, NM_RCLICK, tree), 1);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].x, p.x);
    EXPECT_EQ(menus[0].y, p.y);
    rightClickAnswer = 1;
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Right, p.x, p.y);
    Pump();
    // The nonzero answer to NM_RCLICK marks the click as handled, so no second menu request was
    // added.
    EXPECT_EQ(menus.size(), 1u);
    // The handler refers to local variables of this test, so it is taken out before they go out of
    // scope.
    Handler() = nullptr;
}

// Counts the tree's paints through a window procedure put in front of the class's.
WNDPROC g_treeProc = nullptr;
// The count and the saved procedure are globals because a window procedure is a plain function and
// cannot capture a test's variables.
int g_treePaints = 0;
// Every message is passed on, WM_PAINT included: the class's own procedure has to validate the
// window, or it would be asked to paint again and again.
LRESULT CALLBACK CountingTreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        ++g_treePaints;
    return CallWindowProcA(g_treeProc, window, message, wParam, lParam);
}

TEST_F(TreeViewTest, SetRedrawFoldsAnUpdateIntoOnePaint)
{
    MakeTree();
    g_treeProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingTreeProc)));
    // Gets the first paint of the new window out of the way, so that counting starts from a
    // settled tree.
    lwplatform::PaintPendingWindows();
    g_treePaints = 0;
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    HTREEITEM root = Add(TVI_ROOT, "Root");
    for (int i = 0; i < 20; ++i) {
        Add(root, "child", i, 0, TVI_SORT);
        // Offers the tree a chance to paint after each insert; with redraw off it must not take
        // it.
        lwplatform::PaintPendingWindows();
    }
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    lwplatform::PaintPendingWindows();
    EXPECT_EQ(g_treePaints, 0);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    lwplatform::PaintPendingWindows();
    // The root, 20 inserts and the expansion together cost a single paint.
    EXPECT_EQ(g_treePaints, 1);
    // Turning redraw off can clear the window's visible style, so this checks that turning it on
    // has brought the style back.
    EXPECT_TRUE(IsWindowVisible(tree));
    // The scroll bar caught up with the update.
    EXPECT_TRUE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(TreeViewTest, TreeDestroyedByItsOwnNotification)
{
    MakeTree();
    HTREEITEM root = Add(TVI_ROOT, "Root", 0, 1);
    Add(TVI_ROOT, "Other");
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // The window goes away in the middle of its handling of the click. Once the handler
        // returns, the control must not carry on expanding an item that no longer exists.
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TVN_ITEMEXPANDING)
            DestroyWindow(tree);
        return std::nullopt;
    };
    const POINT b = ButtonOf(root);
    Click(tree, b.x, b.y);
    EXPECT_FALSE(IsWindow(tree));
}

} // namespace
