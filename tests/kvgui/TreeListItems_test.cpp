// The tree list's items through its interface: insertion, deletion, moving, navigation, item
// records, the error history, and a randomized comparison with a plain model of the tree.
#include "TreeListTest.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>

namespace {

using kvtest::TreeListTest;

class TreeListItems : public TreeListTest {};

TEST_F(TreeListItems, InsertionPlacesItemsWhereAsked)
{
    // An empty tree has no root item, so the answer is null and not TVI_ROOT.
    EXPECT_EQ(tree->GetRootItem(), nullptr);
    // A null parent means the top level, and a null sibling is accepted too.
    HTREEITEM b = tree->InsertItem("b", nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(tree->GetRootItem(), b);
    EXPECT_EQ(tree->GetCount(), 1u);
    HTREEITEM d = Add("d");
    // From here the order grows as a b d, then a b c d, then a b c d e.
    Add("a", TVI_ROOT, TVI_FIRST);
    Add("c", TVI_ROOT, b);
    Add("e", nullptr, d);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    HTREEITEM child = Add("x", b, TVI_FIRST);
    EXPECT_EQ(tree->GetParentItem(child), b);
    // Top-level items answer null for their parent, not TVI_ROOT. The randomized test below
    // depends on this.
    EXPECT_EQ(tree->GetParentItem(b), nullptr);
    EXPECT_TRUE(tree->ItemHasChildren(b));
    EXPECT_EQ(tree->GetCount(), 6u);

    const std::string hundred(100, 'q');
    // The stored text is cut at 67 bytes.
    EXPECT_EQ(std::string(tree->GetItemText(Add(hundred.c_str())).GetString()), hundred.substr(0, 67));
    // 66 ASCII bytes and a two-byte character: the character does not fit and is not split.
    const std::string mixed = std::string(66, 'a') + "\xC3\xA9";
    // 66 + 2 = 68 bytes is one too many, so the cut falls before the two-byte character and leaves
    // 66.
    EXPECT_EQ(std::string(tree->GetItemText(Add(mixed.c_str())).GetString()), std::string(66, 'a'));
    tree->DeleteAllItems();
}

TEST_F(TreeListItems, RefusedInsertionsChangeNothing)
{
    HTREEITEM a = Add("a");
    HTREEITEM b = Add("b");
    HTREEITEM a1 = Add("a1", a);
    HTREEITEM b1 = Add("b1", b);
    // Takes b out of the tree while b1 stays its child. The last two cases need that to offer b a
    // parent inside its own subtree.
    tree->UnlinkItem(b);
    TreeElement* moved = CKVTreeListCtrl::Element(b);
    // A null element means that a new item is inserted by its text. Otherwise the given element is
    // linked in. The item added as "top" in the first case is a top-level one, so it is not a
    // sibling among the children of a.
    struct Case {
        const char* what;
        TreeElement* element;
        HTREEITEM parent;
        HTREEITEM after;
    } cases[] = {
        {"after an item of another parent", nullptr, a, TVI_ROOT == a ? nullptr : Add("top")},
        {"after the root", nullptr, TVI_ROOT, TVI_ROOT},
        {"sorted insertion", nullptr, TVI_ROOT, TVI_SORT},
        {"an element still linked", CKVTreeListCtrl::Element(a1), TVI_ROOT, TVI_LAST},
        {"an element under its own child", moved, b1, TVI_LAST},
        {"an element under itself", moved, b, TVI_LAST},
    };
    for (const Case& c : cases) {
        // Taken anew for every case, so each refusal is measured against the state just before it.
        const UINT count = tree->GetCount();
        const auto before = Labels(a);
        HTREEITEM h = c.element ? tree->InsertElement(c.element, c.parent, c.after)
                                : tree->InsertItem("new", c.parent, c.after);
        EXPECT_EQ(h, nullptr) << c.what;
        EXPECT_EQ(tree->GetError(0), E_INVALIDARG) << c.what;
        EXPECT_EQ(tree->GetCount(), count) << c.what;
        EXPECT_EQ(Labels(a), before) << c.what;
    }
    // Refused, the unlinked subtree can still go back.
    EXPECT_EQ(tree->InsertElement(moved, a, a1), b);
    EXPECT_EQ(Labels(a), (std::vector<std::string>{"a1", "b"}));
    EXPECT_EQ(Labels(b), (std::vector<std::string>{"b1"}));
    tree->DeleteAllItems();
}

TEST_F(TreeListItems, DeletingASubtreeCountsAndNotifiesEveryItem)
{
    tree->SetNotify(kvtest::kTreeNotify, &parent);
    HTREEITEM top = Add("top");
    HTREEITEM keep = Add("keep");
    HTREEITEM x = Add("x", top);
    Add("x1", x);
    Add("x2", x);
    Add("y", top);
    Add("z", top);
    EXPECT_EQ(tree->GetCount(), 7u);
    EXPECT_TRUE(tree->DeleteItem(top));
    EXPECT_EQ(tree->GetCount(), 1u);
    // One notification for each of the six items that went: top, x, x1, x2, y and z.
    EXPECT_EQ(Notifications(TLCN_ITEMSREMOVED), 6);
    EXPECT_EQ(tree->GetRootItem(), keep);
    EXPECT_FALSE(tree->DeleteItem(nullptr));
    EXPECT_EQ(tree->GetError(0), E_POINTER);
    EXPECT_FALSE(tree->DeleteAllItems()) << "deleting the root answers 0";
    EXPECT_EQ(tree->GetCount(), 0u);
    EXPECT_EQ(TreeElementPool().PoolCount(), 0) << "the last item released the pool";
}

TEST_F(TreeListItems, UnlinkAndInsertElementMoveAWholeSubtree)
{
    HTREEITEM a = Add("a");
    HTREEITEM b = Add("b");
    HTREEITEM a1 = Add("a1", a);
    Add("a11", a1);
    Add("a12", a1);
    const UINT count = tree->GetCount();
    EXPECT_TRUE(tree->UnlinkItem(a1));
    // The count goes from 5 to 4 although a11 and a12 left the tree along with a1. Linking the
    // element back adds one again, so the two steps balance.
    EXPECT_EQ(tree->GetCount(), count - 1) << "only the unlinked element leaves the count";
    EXPECT_FALSE(tree->ItemHasChildren(a));
    EXPECT_EQ(tree->InsertElement(CKVTreeListCtrl::Element(a1), b, TVI_FIRST), a1);
    EXPECT_EQ(tree->GetCount(), count);
    EXPECT_EQ(tree->GetParentItem(a1), b);
    // The children were never touched: they moved because their parent did.
    EXPECT_EQ(Labels(a1), (std::vector<std::string>{"a11", "a12"}));
    tree->DeleteAllItems();
}

TEST_F(TreeListItems, DisplayOrderNavigationClimbsAndDescends)
{
    // a (expanded) { a1 (expanded) { a11, a12 }, a2 (collapsed) { a21 } }, b
    HTREEITEM a = Add("a");
    HTREEITEM a1 = Add("a1", a);
    HTREEITEM a11 = Add("a11", a1);
    HTREEITEM a12 = Add("a12", a1);
    HTREEITEM a2 = Add("a2", a);
    HTREEITEM a21 = Add("a21", a2);
    HTREEITEM b = Add("b");
    tree->Expand(a, TVE_EXPAND);
    tree->Expand(a1, TVE_EXPAND);

    std::vector<HTREEITEM> order;
    // TVI_ROOT as the start gives the first row, and null after the last row ends the walk.
    for (HTREEITEM h = tree->GetNextVisibleItem(TVI_ROOT); h; h = tree->GetNextVisibleItem(h))
        order.push_back(h);
    EXPECT_EQ(order, (std::vector<HTREEITEM>{a, a1, a11, a12, a2, b}));
    // a21 has no next sibling, nor has its parent a2, so the search climbs to a and takes its
    // sibling b.
    EXPECT_EQ(tree->GetNextVisibleItem(a21), b) << "the last child of a collapsed item climbs";
    // The previous sibling a1 is expanded, so the search goes down to its last child.
    EXPECT_EQ(tree->GetPrevVisibleItem(a2), a12) << "the deepest last expanded descendant";
    EXPECT_EQ(tree->GetPrevVisibleItem(b), a2);
    EXPECT_EQ(tree->GetPrevVisibleItem(a11), a1);
    EXPECT_EQ(tree->GetPrevVisibleItem(a), nullptr);

    // Selects an item hidden under the collapsed a2, so that the caret code and GetSelectedItem
    // can be told apart below.
    tree->SetItemState(a21, 0x02);
    const struct {
        HTREEITEM item;
        UINT code;
        HTREEITEM expected;
    } codes[] = {
        {nullptr, TVGN_ROOT, a}, {a1, TVGN_NEXT, a2}, {a2, TVGN_PREVIOUS, a1}, {a11, TVGN_PARENT, a1},
        {a, TVGN_CHILD, a1}, {a12, TVGN_NEXTVISIBLE, a2}, {a, TVGN_PREVIOUSVISIBLE, nullptr},
        {a, TVGN_DROPHILITE, nullptr}, {nullptr, TVGN_CARET, a21}, {a, 42, nullptr},
    };
    for (const auto& c : codes)
        EXPECT_EQ(tree->GetNextItem(c.item, c.code), c.expected) << "code " << c.code;
    // The caret code found a21 in the table above, but GetSelectedItem does not report a selection
    // that has no visible row.
    EXPECT_EQ(tree->GetSelectedItem(), nullptr) << "a21 is below a collapsed item";
    tree->DeleteAllItems();
}

TEST_F(TreeListItems, RelatedItems)
{
    // p { c1 { g1, g2 }, c2, c3 }
    HTREEITEM p = Add("p");
    HTREEITEM c1 = Add("c1", p);
    HTREEITEM g1 = Add("g1", c1);
    HTREEITEM g2 = Add("g2", c1);
    HTREEITEM c2 = Add("c2", p);
    HTREEITEM c3 = Add("c3", p);
    // Selected are c1, g2 and c2, while p, g1 and c3 are not. No item is expanded.
    tree->SetItemState(c2, 0x02);
    tree->SetItemState(g2, 0x02);
    tree->SetItemState(c1, 0x02);
    // Relation 2 steps depth first and enters collapsed items too: c1 gives g1, and c2, which has
    // no children, gives c3. Relation 4 looks back for a selected item: c2 gives g2, c3 gives c2,
    // and c1 gives null because only the unselected p comes before it. A relation of 3 gives null,
    // as does a null item.
    const struct {
        HTREEITEM item;
        UINT relation;
        HTREEITEM expected;
    } cases[] = {
        {c1, 1, c2}, {c3, 1, nullptr}, {g2, 1, nullptr}, {p, 1, c1},
        {c1, 2, g1}, {g1, 2, g2}, {c2, 2, c3},
        {c2, 4, g2}, {c3, 4, c2}, {c1, 4, nullptr},
        {c3, 8, g2}, {c2, 8, g2}, {g1, 8, g1},
        {p, 16, c1}, {c2, 16, c2}, {c1, 3, nullptr}, {nullptr, 1, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree->GetRelatedItem(c.item, c.relation), c.expected)
            << tree->GetItemText(c.item ? c.item : p).GetString() << " relation " << c.relation;
    tree->DeleteAllItems();
}

TEST_F(TreeListItems, ItemRecordsAndStates)
{
    HTREEITEM a = tree->InsertItemWithState("a", 77, 0x30, TVI_ROOT, TVI_LAST);
    Add("child", a);
    // 0x30 was asked for and the tree added the shown bit 0x01.
    EXPECT_EQ(tree->GetItemState(a), 0x31u);
    // The return value is the state before the call.
    EXPECT_EQ(tree->SetItemState(a, 0), 0x31u);
    EXPECT_EQ(tree->GetItemState(a), 0x01u) << "the shown bit stays";
    tree->Expand(a, TVE_EXPAND);
    tree->SetItemState(a, 0x100);
    // 0x100 was set, and the shown bit 0x01 and the expanded bit 0x04 were kept.
    EXPECT_EQ(tree->GetItemState(a), 0x105u) << "the expanded bit changes only through Expand";
    // The second argument holds the bits to set and the third those to clear: 0x105 plus 0x02 less
    // 0x100 is 0x07.
    EXPECT_EQ(tree->ModifyItemState(a, 0x02, 0x100), 0x105u);
    EXPECT_EQ(tree->GetItemState(a), 0x07u);

    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = a;
    // The handle field is filled in, but without its mask bit the call must not use it.
    EXPECT_FALSE(tree->GetItem(&item)) << "TVIF_HANDLE is required";
    EXPECT_EQ(tree->GetError(0), E_POINTER);
    item.mask |= TVIF_HANDLE;
    ASSERT_TRUE(tree->GetItem(&item));
    // The record was passed with a null text pointer, so the call itself points it at text instead
    // of filling a buffer of the caller's.
    EXPECT_STREQ(item.pszText, "a");
    EXPECT_EQ(item.lParam, 77);
    EXPECT_EQ(item.state, 0x07u);
    EXPECT_EQ(item.cChildren, 1);
    EXPECT_EQ(item.iImage, -1);

    TVITEMA set{};
    set.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_PARAM;
    set.hItem = a;
    set.iImage = 4;
    // The mask has no TVIF_SELECTEDIMAGE, so this 9 must be ignored.
    set.iSelectedImage = 9;
    set.lParam = 5;
    ASSERT_TRUE(tree->SetItem(&set));
    // Both start at 0, so that the -1 read below can only come from the call.
    int image = 0, selected = 0;
    tree->GetItemImage(a, &image, &selected);
    EXPECT_EQ(image, 4);
    EXPECT_EQ(selected, -1) << "the selected image is kept";
    EXPECT_EQ(tree->GetItemData(a), 5);
    tree->DeleteAllItems();
}

TEST_F(TreeListItems, ErrorHistoryAndRecordSizes)
{
    // The root is not an item with data, so asking for it fails like a null handle does.
    EXPECT_EQ(tree->GetItemData(TVI_ROOT), -1);
    EXPECT_EQ(tree->GetError(0), E_POINTER);
    // The cast gives the braced list a single element type, which a bare nullptr would not.
    for (HTREEITEM special : {static_cast<HTREEITEM>(nullptr), TVI_FIRST, TVI_LAST, TVI_SORT})
        EXPECT_EQ(tree->GetItemData(special), -1);
    // Eleven failures: the second one's code ends in the last place.
    tree->GetImageList(1); // E_INVALIDARG
    tree->GetImageList(7); // E_INVALIDARG
    // Index 0 is the newest error and ten are kept. After eleven failures the first has dropped
    // out, so index 9 holds the second, an E_INVALIDARG, and 0 to 8 hold these nine.
    for (int i = 0; i < 9; ++i)
        tree->GetItemData(nullptr);
    EXPECT_EQ(tree->GetError(9), E_INVALIDARG);
    EXPECT_EQ(tree->GetError(8), E_POINTER);
    // An index outside 0 to 9 answers E_FAIL.
    EXPECT_EQ(tree->GetError(10), E_FAIL);
    EXPECT_EQ(tree->GetError(-1), E_FAIL);

    KVTLAppearance appearance;
    appearance.flags = 0x60;
    appearance.lineColor = 0x123456;
    // The size field must be right before the record is accepted: 100 is refused, 108 taken.
    appearance.size = 100;
    EXPECT_FALSE(tree->SetAppearance(&appearance));
    appearance.size = 108;
    EXPECT_TRUE(tree->SetAppearance(&appearance));
    KVTLAppearance read;
    // Flag 0x20 by itself is enough to get the line colour back, although it was set with 0x60.
    read.flags = 0x20;
    read.size = 107;
    EXPECT_FALSE(tree->GetAppearance(&read));
    read.size = 108;
    ASSERT_TRUE(tree->GetAppearance(&read));
    EXPECT_EQ(read.lineColor, 0x123456u);

    KVTLVersionInfo version;
    // One byte short is refused, and the record must come back untouched.
    version.size = 271;
    EXPECT_FALSE(tree->GetVersionInfo(&version));
    EXPECT_EQ(version.version, 0u) << "nothing written";
    version.size = 272;
    ASSERT_TRUE(tree->GetVersionInfo(&version));
    EXPECT_EQ(version.version, 2u);
}

TEST_F(TreeListItems, CollapsingMovesSelectionsUpAndNotifies)
{
    tree->SetNotify(kvtest::kTreeNotify, &parent);
    HTREEITEM a = Add("a");
    HTREEITEM a1 = Add("a1", a);
    HTREEITEM a11 = Add("a11", a1);
    HTREEITEM leaf = Add("leaf");
    EXPECT_TRUE(tree->Expand(a, TVE_EXPAND));
    tree->Expand(a1, TVE_EXPAND);
    tree->Expand(leaf, TVE_EXPAND);
    EXPECT_FALSE(tree->GetItemState(leaf) & 0x04) << "an item without children does not expand";
    // Only a and a1 opened. The leaf had nothing to expand and sent nothing.
    EXPECT_EQ(Notifications(TLCN_ITEMEXPANDED), 2);
    tree->SetItemState(a11, 0x02);
    tree->Expand(a, TVE_COLLAPSE);
    // The mask keeps the selected bit 0x02 and the expanded bit 0x04. The selection climbed two
    // levels, past a1, to the item that is still visible.
    EXPECT_EQ(tree->GetItemState(a) & 0x06, 0x02u) << "collapsed, and the selection climbed to it";
    EXPECT_EQ(tree->GetItemState(a1) & 0x06, 0x04u) << "a child keeps its own expansion";
    EXPECT_EQ(tree->GetItemState(a11) & 0x02, 0u);
    EXPECT_EQ(Notifications(TLCN_ITEMCOLLAPSED), 1);
    tree->Expand(a, TVE_TOGGLE);
    EXPECT_TRUE(tree->GetItemState(a) & 0x04);
    // This collapse also deletes the children: a1 and a11 go, which leaves a and leaf.
    tree->Expand(a, TVE_COLLAPSERESET);
    EXPECT_FALSE(tree->ItemHasChildren(a));
    EXPECT_EQ(tree->GetCount(), 2u);
    tree->DeleteAllItems();
}

// A plain model of the tree: parents and ordered child lists by label id.
struct Model {
    std::map<int, int> parent; // id -> parent id (0 = root); linked items only
    // Unlinked items keep their child lists here, so a detached subtree can still be checked and
    // put back whole.
    std::map<int, std::vector<int>> children;
    // Follows the tree's own count, which drops by one when a subtree is unlinked. It can
    // therefore be larger than the number of linked items in the parent map.
    int itemCount = 0;
};

TEST_F(TreeListItems, RandomOperationsAgreeWithAPlainModel)
{
    // A fixed seed gives the same operations on every run, so a failing step can be reached again.
    std::mt19937 random(20261214);
    std::map<int, HTREEITEM> handles; // every live item, linked or not
    std::map<HTREEITEM, int> ids;
    Model model;
    std::vector<int> unlinked;
    int nextId = 1;
    // The vector must not be empty, since the remainder would divide by zero.
    auto pick = [&](const std::vector<int>& from) { return from[random() % from.size()]; };
    auto linkedIds = [&]() {
        std::vector<int> out;
        for (auto& [id, p] : model.parent)
            out.push_back(id);
        return out;
    };
    // Id 0 stands for the root. The id must be a live one, because the map's subscript would add a
    // null handle for an unknown id.
    auto handleOf = [&](int id) { return id == 0 ? TVI_ROOT : handles[id]; };
    // Drops an item and its descendants from the model's lists and both handle maps. The child
    // list is erased after the loop that walks it. New map entries made by the recursion do not
    // move that list.
    std::function<void(int)> forget = [&](int id) {
        for (int c : model.children[id])
            forget(c);
        model.children.erase(id);
        ids.erase(handles[id]);
        handles.erase(id);
    };

    for (int step = 0; step < 4000; ++step) {
        const std::vector<int> linked = linkedIds();
        const int op = static_cast<int>(random() % 9);
        // Three of the nine operations insert, and so does every step that finds nothing linked,
        // since the others need an item to work on.
        if (op <= 2 || linked.empty()) { // insert, sometimes after a wrong sibling
            const int p = linked.empty() || random() % 3 == 0 ? 0 : pick(linked);
            auto& siblings = model.children[p];
            // 0 appends, 1 puts the item first, 2 places it after a real sibling, and 3 after a
            // random linked item that may belong to another parent. Without siblings 2 appends as
            // well.
            const int where = static_cast<int>(random() % 4);
            HTREEITEM after = TVI_LAST;
            size_t pos = siblings.size();
            int wrongAfter = 0;
            if (where == 1) {
                after = TVI_FIRST;
                pos = 0;
            } else if (where == 2 && !siblings.empty()) {
                const size_t i = random() % siblings.size();
                after = handles[siblings[i]];
                pos = i + 1;
            } else if (where == 3 && !linked.empty()) {
                wrongAfter = pick(linked);
                after = handles[wrongAfter];
            }
            const int id = nextId++;
            // The label is the id in decimal, which the sort step below relies on.
            HTREEITEM h = tree->InsertItem(std::to_string(id).c_str(), handleOf(p), after);
            if (wrongAfter && model.parent[wrongAfter] != p) {
                ASSERT_EQ(h, nullptr) << "step " << step;
                // Skips the comparison at the end of the step. A change wrongly made by the
                // refused call shows at the next step that reaches it.
                continue;
            }
            if (wrongAfter)
                pos = std::find(siblings.begin(), siblings.end(), wrongAfter) - siblings.begin() + 1;
            ASSERT_NE(h, nullptr) << "step " << step;
            handles[id] = h;
            ids[h] = id;
            siblings.insert(siblings.begin() + static_cast<long>(pos), id);
            model.parent[id] = p;
            ++model.itemCount;
        } else if (op == 3) { // delete
            const int id = pick(linked);
            auto& siblings = model.children[model.parent[id]];
            siblings.erase(std::find(siblings.begin(), siblings.end(), id));
            std::function<int(int)> count = [&](int x) {
                int n = 1;
                for (int c : model.children[x])
                    n += count(c);
                return n;
            };
            // Deleting takes the whole subtree off the count, where unlinking takes off one.
            model.itemCount -= count(id);
            std::function<void(int)> unparent = [&](int x) {
                for (int c : model.children[x])
                    unparent(c);
                model.parent.erase(x);
            };
            // Must come before forget, which erases the child lists that this walk follows.
            unparent(id);
            // The handle is read from the map here, so forget may drop it only afterwards.
            ASSERT_TRUE(tree->DeleteItem(handles[id]));
            forget(id);
        } else if (op == 4) { // unlink
            const int id = pick(linked);
            auto& siblings = model.children[model.parent[id]];
            siblings.erase(std::find(siblings.begin(), siblings.end(), id));
            std::function<void(int)> unparent = [&](int x) {
                for (int c : model.children[x])
                    unparent(c);
                model.parent.erase(x);
            };
            // The descendants are no longer linked either, but their child lists and handles stay.
            unparent(id);
            --model.itemCount;
            ASSERT_TRUE(tree->UnlinkItem(handles[id]));
            unlinked.push_back(id);
        } else if (op == 5 && !unlinked.empty()) { // re-insert, sometimes into its own subtree
            const size_t i = random() % unlinked.size();
            const int id = unlinked[i];
            // The usual targets are the linked items. One time in four the item and its own
            // descendants are added, to provoke a cycle.
            std::vector<int> targets = linked;
            std::function<void(int)> own = [&](int x) {
                targets.push_back(x);
                for (int c : model.children[x])
                    own(c);
            };
            if (random() % 4 == 0)
                own(id);
            const int p = targets.empty() || random() % 3 == 0 ? 0 : pick(targets);
            // A target that is not linked can only have come from the item's own subtree, so a
            // missing parent entry marks a cycle.
            const bool cycle = p != 0 && (p == id || !model.parent.count(p));
            HTREEITEM h = tree->InsertElement(CKVTreeListCtrl::Element(handles[id]), handleOf(p), TVI_LAST);
            if (cycle) {
                ASSERT_EQ(h, nullptr) << "step " << step;
                // The item stays in the unlinked list and may be tried again later.
                continue;
            }
            ASSERT_EQ(h, handles[id]) << "step " << step;
            unlinked.erase(unlinked.begin() + static_cast<long>(i));
            model.children[p].push_back(id);
            std::function<void(int, int)> reparent = [&](int x, int px) {
                model.parent[x] = px;
                for (int c : model.children[x])
                    reparent(c, x);
            };
            // Gives the whole subtree its parent entries back, which makes its items pickable
            // again.
            reparent(id, p);
            // One for the whole subtree, the counterpart of the unlink step.
            ++model.itemCount;
        } else if (op == 6) { // sort a random list
            const int p = linked.empty() || random() % 2 ? 0 : pick(linked);
            const bool ascending = random() % 2;
            tree->SortChildren(handleOf(p), ascending, FALSE);
            auto& siblings = model.children[p];
            // Labels compare as text, so 10 comes before 9 in ascending order. Only the children
            // of p are sorted and deeper lists keep their order. Ids are unique, so there are no
            // ties.
            std::stable_sort(siblings.begin(), siblings.end(), [&](int a, int b) {
                const std::string x = std::to_string(a), y = std::to_string(b);
                return ascending ? x < y : y < x;
            });
        } else if (!linked.empty()) { // expand or collapse
            // Also reached by the re-insert operation when nothing is unlinked. The model does not
            // record expansion, so the checks below show that it leaves lists, parents and count
            // alone.
            tree->Expand(handles[pick(linked)], random() % 2 ? TVE_EXPAND : TVE_COLLAPSE);
        }

        // Every child list, parent and count against the model.
        ASSERT_EQ(static_cast<int>(tree->GetCount()), model.itemCount) << "step " << step;
        // Unlinked subtrees are compared too, because their ids keep their handles and child
        // lists.
        for (auto& [p, kids] : model.children) {
            if (p != 0 && !handles.count(p))
                continue;
            std::vector<int> actual;
            for (HTREEITEM h = tree->GetChildItem(handleOf(p)); h; h = tree->GetNextSiblingItem(h)) {
                actual.push_back(ids[h]);
                const HTREEITEM up = tree->GetParentItem(h);
                // A null parent stands for the root, id 0 in the model.
                ASSERT_EQ(up ? ids[up] : 0, p) << "step " << step;
            }
            ASSERT_EQ(actual, kids) << "step " << step << " parent " << p;
            // The root is named by a constant and not by an item handle, so its stored child count
            // is not looked at here.
            TreeElement* e = p == 0 ? nullptr : CKVTreeListCtrl::Element(handles[p]);
            if (e) {
                ASSERT_EQ(e->children.count, static_cast<int>(kids.size()));
            }
        }
    }
    // Items left unlinked are given back before the tree goes.
    for (int id : unlinked)
        tree->InsertElement(CKVTreeListCtrl::Element(handles[id]), TVI_ROOT, TVI_LAST);
    // Deletion starts from the root and would not reach unlinked elements, which would keep the
    // pool from being released.
    tree->DeleteAllItems();
    EXPECT_EQ(TreeElementPool().PoolCount(), 0);
}

} // namespace
