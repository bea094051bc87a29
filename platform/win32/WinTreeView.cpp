// The "SysTreeView32" class: items in a tree with checked handles, expansion (asked of the parent
// by TVN_ITEMEXPANDING), the caret and the drop highlight, hit tests, one sorted level, the frame
// scroll bars, WM_SETREDRAW holding painting, the indent, hot tracking and label editing.
#include "platform/win32/WinControlInternal.h"

#include <unordered_map>
#include <vector>

namespace lwplatform::controls {

namespace {

// Pixels per level until TVM_SETINDENT replaces it with a value clamped to kMinIndent..kMaxIndent.
constexpr int kIndent = 19;
constexpr int kMinIndent = 5;
constexpr int kMaxIndent = 255;
constexpr UINT_PTR kEditTimerWinTreeView = 1;
// Odd, so the box has a middle pixel for the plus and minus strokes: 9 / 2 is 4, giving 4 pixels
// on either side of the centre.
constexpr int kButtonBox = 9;
constexpr int kLabelPadWinTreeView = 2;
constexpr int kWheelRowsWinTreeView = 3;
constexpr int kHorizontalLineWinTreeView = 8;

using ItemId = ULONG_PTR;

// Items refer to one another by id and not by pointer, so a link to an item deleted meanwhile
// makes Find return null instead of dangling.
struct Node {
    std::string text;
    int width = -1; // of the label in the tree's font, measured when first needed
    int image = 0;
    int selectedImage = 0;
    LPARAM param = 0;
    // TVIS_ bits, without selection and drop highlight: those live in TreeState::caret and
    // TreeState::drop, and Describe merges them in.
    UINT state = 0;
    int children = 0; // cChildren: non-zero shows a button before any child is there
    // 0 for an item at the root.
    ItemId parent = 0;
    std::vector<ItemId> kids;
};

// One line of the flattened tree. Its position in the vector from Rows is the index that
// TreeState::top counts in, and it goes stale once items are added, deleted, sorted, expanded or
// collapsed.
struct Row {
    ItemId id;
    int level; // columns of indentation left of the item's icon or label
};

struct TreeState : ControlState {
    // Owns the nodes. Being on the heap, they keep their address when the map grows, so a Node*
    // stays good until that item is erased.
    std::unordered_map<ItemId, std::unique_ptr<Node>> nodes;
    std::vector<ItemId> roots;
    // Starts at 1 and only goes up: 0 is free to mean "no item" or "the root", and the handle of a
    // deleted item is not handed to a later one.
    ItemId nextId = 1;
    ItemId caret = 0;
    ItemId drop = 0;
    int top = 0;     // the first row shown
    int scrollX = 0; // pixels scrolled sideways
    HIMAGELIST images = nullptr;
    bool focused = false;
    // While false, Refresh and UpdateBars return at once; the Refresh in WM_SETREDRAW catches up
    // when it turns true again.
    bool redraw = true;
    bool updatingBars = false;
    bool pressing = false; // the left button went down on the tree and is held
    ItemId pressed = 0;    // the item it went down on
    POINT pressAt{};
    // Has to be taken at the press: by the time LeftUp tests it, Select has made the pressed item
    // the caret.
    bool pressOnCaret = false; // the press was on the label of the item already selected
    int indent = kIndent;
    ItemId hot = 0;       // TVS_TRACKSELECT: the item under the pointer
    // Null when no edit is open. EndEdit clears it before doing anything else, which makes a
    // nested end a no-op.
    HWND edit = nullptr;  // the label editor
    ItemId editing = 0;
};

using TreePtr = std::shared_ptr<TreeState>;

// A handle is the id itself in pointer clothing and must not be dereferenced; id 0 maps to the
// null handle and back.
HTREEITEM HandleOf(ItemId id)
{
    return reinterpret_cast<HTREEITEM>(id);
}

ItemId IdOf(HTREEITEM item)
{
    return reinterpret_cast<ItemId>(item);
}

// Null for id 0 as well, since no node is stored under it; loops that climb parents end on this.
Node* Find(TreeState& s, ItemId id)
{
    auto it = s.nodes.find(id);
    return it == s.nodes.end() ? nullptr : it->second.get();
}

Node* Find(TreeState& s, HTREEITEM item)
{
    return Find(s, IdOf(item));
}

bool IsRootHandle(HTREEITEM item)
{
    return item == nullptr || item == TVI_ROOT;
}

// The list that holds the item, by reference, so callers can edit it in place. An item whose
// parent is 0 gets the root list. The node must still be in the map, because its parent field
// leads to the list.
std::vector<ItemId>& SiblingsOf(TreeState& s, ItemId id)
{
    Node* n = Find(s, id);
    Node* parent = n ? Find(s, n->parent) : nullptr;
    return parent ? parent->kids : s.roots;
}

bool HasButton(const Node& n)
{
    return !n.kids.empty() || n.children != 0;
}

bool Expanded(const Node& n)
{
    return (n.state & TVIS_EXPANDED) != 0;
}

// Whether the tree draws a button column left of the items at the root.
bool RootColumn(HWND window)
{
    const DWORD style = StyleOf(window);
    return (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
}

// Walks depth first, so children follow their parent directly. With a root column, an expanded A
// holding B, then a sibling C, gives A at level 1, B at 2, C at 1. Children of a collapsed item
// are left out.
void AddRows(TreeState& s, const std::vector<ItemId>& ids, int level, std::vector<Row>& rows)
{
    for (ItemId id : ids) {
        rows.push_back({id, level});
        Node* n = Find(s, id);
        if (n && Expanded(*n))
            AddRows(s, n->kids, level + 1, rows);
    }
}

// The items shown one below the other: the roots and the children of expanded items.
std::vector<Row> Rows(HWND window, TreeState& s)
{
    // Built afresh on each call, so it reflects the present state; code that has notified the
    // parent has to call it again before using row numbers.
    std::vector<Row> rows;
    // Level 1 leaves one indent of room for the roots' own buttons and lines; at level 0 the roots
    // sit at the left edge and get neither.
    AddRows(s, s.roots, RootColumn(window) ? 1 : 0, rows);
    return rows;
}

// -1 also for an item that exists but is hidden under a collapsed ancestor.
int RowOf(const std::vector<Row>& rows, ItemId id)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Width and height are both 0 without an image list, and the layout then leaves no room for an
// icon.
int ImageWidth(const TreeState& s, int* height = nullptr)
{
    int cx = 0;
    int cy = 0;
    if (s.images)
        ImageList_GetIconSize(s.images, &cx, &cy);
    if (height)
        *height = cy;
    return cx;
}

// Text and icon both have to fit: a line height of 13 with 16 pixel icons gives max(15, 17) = 17.
// The result is at least 1, which the divisions by it rely on.
int RowHeight(const TreeState& s)
{
    int iconHeight = 0;
    ImageWidth(s, &iconHeight);
    return std::max(LineHeightOf(FontOf(s)) + 2, iconHeight + 1);
}

// Whole rows only: 100 pixels at 17 a row gives 5, and the cut sixth does not count. At least 1,
// so paging and clamping still work in a tiny window.
int VisibleRows(HWND window, const TreeState& s)
{
    RECT client{};
    GetClientRect(window, &client);
    return std::max(1, static_cast<int>(client.bottom / RowHeight(s)));
}

// Measures on first use and caches the bare text width in the node; the padding on both sides is
// added on return and is not part of the cache. Whatever changes the text must set width back to
// -1.
int LabelWidth(HWND window, const TreeState& s, Node& n)
{
    if (n.width < 0) {
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, FontOf(s));
        n.width = TextWidth(dc, n.text);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    return n.width + 2 * kLabelPadWinTreeView;
}

// The parts of a row in client coordinates.
struct RowLayout {
    RECT row{};
    RECT button{};
    RECT icon{};
    RECT label{};
    bool hasButton = false;
};

// Works out the parts of one row, where index is its position among the rows and not on screen;
// rows above the view get negative y. The row must come from a current Rows call, as its item is
// looked up without a null check.
RowLayout LayOutRow(HWND window, TreeState& s, const Row& row, int index)
{
    RowLayout l;
    RECT client{};
    GetClientRect(window, &client);
    const int height = RowHeight(s);
    const int y = (index - s.top) * height;
    // Level 2 with an indent of 19 and scrollX 10 gives 2 * 19 - 10 = 28.
    const int left = row.level * s.indent - s.scrollX;
    Node& n = *Find(s, row.id);
    l.row = RECT{0, y, client.right, y + height};
    l.hasButton = (StyleOf(window) & TVS_HASBUTTONS) && row.level > 0 && HasButton(n);
    // The button is centred half an indent left of the item: with left 28 and indent 19, cx is 19
    // and the box runs from 15 to 24, right edge exclusive, which is 9 pixels. The rectangle is
    // filled in even without a button, because DrawLines takes its column from it.
    const int cx = left - s.indent / 2;
    const int cy = y + height / 2;
    l.button = RECT{cx - kButtonBox / 2, cy - kButtonBox / 2, cx + kButtonBox / 2 + 1, cy + kButtonBox / 2 + 1};
    const int iconWidth = ImageWidth(s);
    l.icon = RECT{left, y, left + iconWidth, y + height};
    // One pixel separates icon and label; without images the label starts right at the indent.
    const int labelLeft = left + (iconWidth ? iconWidth + 1 : 0);
    l.label = RECT{labelLeft, y, labelLeft + LabelWidth(window, s, n), y + height};
    return l;
}

// Scroll bars and the view follow the rows. Showing a bar resizes the client area, which comes
// back here through WM_SIZE: the flag keeps that from nesting.
void UpdateBars(HWND window, TreeState& s)
{
    if (s.updatingBars || !s.redraw)
        return;
    s.updatingBars = true;
    const std::vector<Row> rows = Rows(window, s);
    const int visible = VisibleRows(window, s);
    // Keeps the last page full: with 30 rows and 10 visible, top is at most 20. This also pulls
    // the view back after items were deleted or collapsed.
    s.top = std::clamp(s.top, 0, std::max(0, static_cast<int>(rows.size()) - visible));
    // The range is inclusive, hence the count less 1. With the page size set, the bar itself stops
    // at 29 - 10 + 1 = 20 in that case, which agrees with the clamp above, and it disappears when
    // the rows fit on one page.
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, static_cast<int>(rows.size()) - 1),
                 static_cast<UINT>(visible), s.top, 0};
    SetScrollInfo(window, SB_VERT, &v, TRUE);
    // Covers all shown rows and not just those in view, so the horizontal range does not jump
    // while scrolling down. Adding scrollX turns the client coordinate back into a distance from
    // the start of the content.
    int width = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        width = std::max<int>(width, LayOutRow(window, s, rows[i], static_cast<int>(i)).label.right + s.scrollX);
    // Read after the vertical bar is set, because showing or hiding that bar changes the client
    // width.
    RECT client{};
    GetClientRect(window, &client);
    s.scrollX = std::clamp(s.scrollX, 0, std::max(0, width - static_cast<int>(client.right)));
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, width - 1),
                 static_cast<UINT>(std::max(1, static_cast<int>(client.right))), s.scrollX, 0};
    SetScrollInfo(window, SB_HORZ, &h, TRUE);
    s.updatingBars = false;
}

// The common last step after a change to the tree: recompute the bars and clamp the view, then
// repaint. Skipping it while redraw is off makes long runs of inserts cheap.
void Refresh(HWND window, TreeState& s)
{
    if (!s.redraw)
        return;
    UpdateBars(window, s);
    Redraw(window);
}

// Takes a target row outside the range too and clamps it, so callers can add and subtract without
// checking. Nothing is repainted when the view would stay where it is.
void SetTop(HWND window, TreeState& s, int top)
{
    const int count = static_cast<int>(Rows(window, s).size());
    top = std::clamp(top, 0, std::max(0, count - VisibleRows(window, s)));
    if (top == s.top)
        return;
    s.top = top;
    Refresh(window, s);
}

void SetScrollX(HWND window, TreeState& s, int x)
{
    // Only the lower bound is applied here; the upper one depends on the widest row, which
    // UpdateBars measures during the refresh.
    s.scrollX = std::max(0, x);
    Refresh(window, s);
}

// Fills the head of an item record as notifications carry it.
void Describe(TreeState& s, ItemId id, TVITEMA& item)
{
    // For an unknown id just the mask and the handle are filled in, and the other fields keep the
    // caller's values.
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    item.hItem = HandleOf(id);
    Node* n = Find(s, id);
    if (!n)
        return;
    // Caret and drop target are single ids in the tree, so at most one item reports each of these
    // bits.
    item.state = n->state | (id == s.caret ? TVIS_SELECTED : 0u) | (id == s.drop ? TVIS_DROPHILITED : 0u);
    item.stateMask = 0xFFFF;
    item.lParam = n->param;
    item.iImage = n->image;
    item.iSelectedImage = n->selectedImage;
    item.cChildren = HasButton(*n) ? 1 : 0;
}

// Sends an NMTREEVIEWA and returns the parent's answer. An id of 0 leaves that side of the record
// zeroed. The parent's handler may change or destroy the tree in the meantime, so after this call
// check alive and look nodes up again.
LRESULT NotifyTree(HWND window, TreeState& s, UINT code, UINT action, ItemId oldId, ItemId newId, POINT pt = {})
{
    NMTREEVIEWA nm{};
    nm.action = action;
    if (oldId)
        Describe(s, oldId, nm.itemOld);
    if (newId)
        Describe(s, newId, nm.itemNew);
    nm.ptDrag = pt;
    return NotifyParent(window, nm.hdr, code);
}

// Declared ahead because the functions form a ring: Select calls EnsureVisible, that calls Expand,
// and Expand calls Select.
void EnsureVisible(HWND window, const TreePtr& s, ItemId id);

// Moves the caret; TVN_SELCHANGING may refuse. False when refused or the tree went away.
bool Select(HWND window, const TreePtr& s, ItemId id, UINT cause)
{
    // Choosing the present caret succeeds without a notice and without scrolling.
    if (id == s->caret)
        return true;
    const ItemId old = s->caret;
    if (NotifyTree(window, *s, TVN_SELCHANGING, cause, old, id) != 0 || !s->alive)
        return false;
    // The handler of TVN_SELCHANGING may have deleted the target. An id of 0 is allowed and clears
    // the selection.
    if (id && !Find(*s, id))
        return false;
    s->caret = id;
    // Opening ancestors can notify the parent again, hence another look at alive below.
    if (id)
        EnsureVisible(window, s, id);
    if (!s->alive)
        return false;
    Refresh(window, *s);
    // The old item may have been deleted by one of the handlers; it is then reported as none.
    NotifyTree(window, *s, TVN_SELCHANGED, cause, Find(*s, old) ? old : 0, id);
    return s->alive;
}

bool IsBelow(TreeState& s, ItemId id, ItemId ancestor)
{
    // Climbs through the parents and compares each with the ancestor, so an item does not count as
    // below itself.
    for (Node* n = Find(s, id); n; n = Find(s, n->parent))
        if (n->parent == ancestor)
            return true;
    return false;
}

// Deletes an item's subtree, children first, with TVN_DELETEITEM for each; the parent may delete
// items or the tree itself while it is told.
void DeleteSubtree(HWND window, const TreePtr& s, ItemId id)
{
    Node* n = Find(*s, id);
    if (!n)
        return;
    // A copy, because the recursion removes each child from the node's own list while this loop
    // runs.
    const std::vector<ItemId> kids = n->kids;
    for (ItemId kid : kids) {
        DeleteSubtree(window, s, kid);
        if (!s->alive)
            return;
    }
    // A handler called for a child may already have deleted this item.
    if (!Find(*s, id))
        return;
    // Sent while the node is still in the map, so the parent receives its lParam in itemOld and
    // can release what hangs on it.
    NotifyTree(window, *s, TVN_DELETEITEM, 0, id, 0);
    if (!s->alive)
        return;
    n = Find(*s, id);
    if (!n)
        return;
    // Unlinking has to come before the erase: SiblingsOf finds the right list through the node
    // itself. A leftover id in that list would break the layout, which expects a node for every
    // row.
    auto& siblings = SiblingsOf(*s, id);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    // A deleted caret is dropped without TVN_SELCHANGING or TVN_SELCHANGED, and no neighbour takes
    // its place.
    if (s->caret == id)
        s->caret = 0;
    if (s->drop == id)
        s->drop = 0;
    s->nodes.erase(id);
}

void DeleteChildren(HWND window, const TreePtr& s, ItemId id)
{
    // Id 0 has no node and so means the roots, which empties the whole tree.
    Node* n = Find(*s, id);
    // Copied for the same reason as in DeleteSubtree; an id a handler has removed meanwhile is
    // skipped there.
    const std::vector<ItemId> kids = n ? n->kids : s->roots;
    for (ItemId kid : kids) {
        DeleteSubtree(window, s, kid);
        if (!s->alive)
            return;
    }
}

// Expands, collapses or toggles an item. The parent is asked every time for the user's actions
// and for TVM_EXPAND until the item was expanded once.
bool Expand(HWND window, const TreePtr& s, ItemId id, UINT code, bool user)
{
    Node* n = Find(*s, id);
    if (!n)
        return false;
    // Strips modifier flags such as TVE_COLLAPSERESET, which would spoil the comparisons below.
    UINT action = code & TVE_ACTIONMASK;
    if (action == TVE_TOGGLE)
        action = Expanded(*n) ? TVE_COLLAPSE : TVE_EXPAND;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE)
        return false;
    const bool expand = action == TVE_EXPAND;
    const bool reset = !expand && (code & TVE_COLLAPSERESET);
    // Nothing to open: true if the item is open already, false if it has neither children nor a
    // promise of them.
    if (expand && (Expanded(*n) || !HasButton(*n)))
        return Expanded(*n);
    // Collapsing a collapsed item succeeds silently, but with a reset it goes on, since the
    // children still have to be deleted.
    if (!expand && !Expanded(*n) && !reset)
        return true;
    // TVIS_EXPANDEDONCE is what silences TVM_EXPAND: after the first expansion it opens and closes
    // the item without notices, while actions by mouse or keyboard still send them.
    const bool notify = user || !(n->state & TVIS_EXPANDEDONCE);
    if (notify && (NotifyTree(window, *s, TVN_ITEMEXPANDING, action, 0, id) != 0 || !s->alive))
        return false;
    // This is where a parent that fills items on demand inserts the children, or deletes the item,
    // so the node is looked up again.
    n = Find(*s, id);
    if (!n)
        return false;
    if (expand) {
        n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        if (n->kids.empty()) {
            // Nothing was filled in: the item loses its button.
            n->state &= ~TVIS_EXPANDED;
            n->children = 0;
        }
    } else {
        n->state &= ~TVIS_EXPANDED;
        // A caret inside the closing branch would become invisible, so it moves up to the closed
        // item. Selecting that item opens its ancestors but not the item itself, and the branch
        // stays closed.
        if (s->caret && IsBelow(*s, s->caret, id) && !Select(window, s, id, TVC_UNKNOWN))
            return false;
    }
    if (reset) {
        // Node::children is left alone, so an item that was given a non-zero cChildren keeps its
        // button and can be filled again.
        DeleteChildren(window, s, id);
        if (!s->alive)
            return false;
        // With the bit cleared, the next TVM_EXPAND asks the parent again, which gives it the
        // chance to supply the deleted children anew.
        if ((n = Find(*s, id)) != nullptr)
            n->state &= ~TVIS_EXPANDEDONCE;
    }
    Refresh(window, *s);
    // The children of a reset went with notices, and their handlers may have taken this item too.
    if (notify && Find(*s, id))
        NotifyTree(window, *s, TVN_ITEMEXPANDED, action, 0, id);
    return true;
}

// Expands the item's ancestors and scrolls it into view.
void EnsureVisible(HWND window, const TreePtr& s, ItemId id)
{
    // Ids and not pointers, because each expansion may notify the parent and nodes may vanish.
    std::vector<ItemId> ancestors;
    for (Node* n = Find(*s, id); n && n->parent; n = Find(*s, n->parent))
        ancestors.push_back(n->parent);
    // Collected from the nearest ancestor upwards and walked backwards, so the outermost opens
    // first.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        Node* n = Find(*s, *it);
        if (n && !Expanded(*n))
            Expand(window, s, *it, TVE_EXPAND, false);
        if (!s->alive)
            return;
    }
    // Still -1 if the parent refused to open one of the ancestors; the view then stays put.
    const int row = RowOf(Rows(window, *s), id);
    if (row < 0)
        return;
    // Scrolls as little as possible: a row above the view becomes the first, one below becomes the
    // last. Row 12 with 10 visible and top 0 gives 12 - 10 + 1 = 3, showing rows 3 to 12.
    const int visible = VisibleRows(window, *s);
    if (row < s->top)
        SetTop(window, *s, row);
    else if (row >= s->top + visible)
        SetTop(window, *s, row - visible + 1);
}

// Copies just the fields named in the mask, for a new node as well as an existing one. A null text
// or LPSTR_TEXTCALLBACKA leaves the text as it is, and new text drops the cached width.
void ApplyItem(Node& n, const TVITEMA& item)
{
    if ((item.mask & TVIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACKA) {
        n.text = item.pszText;
        n.width = -1;
    }
    if (item.mask & TVIF_IMAGE)
        n.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        n.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM)
        n.param = item.lParam;
    if (item.mask & TVIF_CHILDREN)
        n.children = item.cChildren;
    if (item.mask & TVIF_STATE) {
        // Selection and the drop highlight belong to TVM_SELECTITEM.
        const UINT settable = (TVIS_BOLD | TVIS_CUT | TVIS_EXPANDED | TVIS_EXPANDEDONCE) & item.stateMask;
        // Bits outside stateMask survive: a mask of TVIS_BOLD with state 0 clears bold and leaves
        // the expansion alone.
        n.state = (n.state & ~settable) | (item.state & settable);
    }
}

// Adds an item without telling the parent. An unknown hParent fails with null, while an
// hInsertAfter that is not among the siblings falls back to the end.
HTREEITEM Insert(HWND window, TreeState& s, const TVINSERTSTRUCTA* insert)
{
    if (!insert)
        return nullptr;
    ItemId parentId = 0;
    if (!IsRootHandle(insert->hParent)) {
        if (!Find(s, insert->hParent))
            return nullptr;
        parentId = IdOf(insert->hParent);
    }
    Node* parent = Find(s, parentId);
    std::vector<ItemId>& siblings = parent ? parent->kids : s.roots;
    auto node = std::make_unique<Node>();
    node->parent = parentId;
    ApplyItem(*node, insert->item);
    std::size_t at = siblings.size();
    const HTREEITEM after = insert->hInsertAfter;
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        // Goes past siblings that compare equal, so equal names stay in order of insertion. The
        // scan stops at the first greater text and therefore expects the siblings to be sorted.
        at = 0;
        while (at < siblings.size() && CompareNoCase(Find(s, siblings[at])->text, node->text) <= 0)
            ++at;
    } else if (after != TVI_LAST && after != nullptr) {
        const auto it = std::find(siblings.begin(), siblings.end(), IdOf(after));
        if (it != siblings.end())
            at = static_cast<std::size_t>(it - siblings.begin()) + 1;
    }
    const ItemId id = s.nextId++;
    // The list and the map must both have the item before Refresh, which lays out each row by
    // looking up its node. Growing the map does not move the parent's node, so the siblings
    // reference stays valid.
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), id);
    s.nodes.emplace(id, std::move(node));
    Refresh(window, s);
    return HandleOf(id);
}

// Sorts one level by text, or the whole subtree with recurse; a parentId of 0 takes the roots. The
// sort is stable, so items with equal text keep their order. Ids merely change places, so handles
// and caret are unaffected.
void SortChildren(TreeState& s, ItemId parentId, bool recurse)
{
    Node* parent = Find(s, parentId);
    std::vector<ItemId>& kids = parent ? parent->kids : s.roots;
    std::stable_sort(kids.begin(), kids.end(),
                     [&](ItemId a, ItemId b) { return CompareNoCase(Find(s, a)->text, Find(s, b)->text) < 0; });
    if (recurse)
        for (ItemId kid : kids)
            SortChildren(s, kid, true);
}

HTREEITEM NextItem(HWND window, TreeState& s, UINT code, HTREEITEM item)
{
    // The root, the caret and the drop target do not depend on the item passed in.
    if (code == TVGN_ROOT)
        return s.roots.empty() ? nullptr : HandleOf(s.roots.front());
    if (code == TVGN_CARET)
        return HandleOf(s.caret);
    if (code == TVGN_DROPHILITE)
        return HandleOf(s.drop);
    const std::vector<Row> rows = Rows(window, s);
    if (code == TVGN_FIRSTVISIBLE)
        return s.top < static_cast<int>(rows.size()) ? HandleOf(rows[static_cast<std::size_t>(s.top)].id) : nullptr;
    // A null handle or TVI_ROOT has no node, so the first child of the root is answered before the
    // lookup below would reject it.
    if (code == TVGN_CHILD && IsRootHandle(item))
        return s.roots.empty() ? nullptr : HandleOf(s.roots.front());
    Node* n = Find(s, item);
    if (!n)
        return nullptr;
    const ItemId id = IdOf(item);
    switch (code) {
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        const std::vector<ItemId>& siblings = SiblingsOf(s, id);
        const auto it = std::find(siblings.begin(), siblings.end(), id);
        if (code == TVGN_NEXT)
            return it + 1 < siblings.end() ? HandleOf(*(it + 1)) : nullptr;
        return it != siblings.begin() ? HandleOf(*(it - 1)) : nullptr;
    }
    case TVGN_PARENT:
        return HandleOf(n->parent);
    case TVGN_CHILD:
        return n->kids.empty() ? nullptr : HandleOf(n->kids.front());
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        // Steps through the rows as shown, across levels, unlike TVGN_NEXT and TVGN_PREVIOUS,
        // which stay among siblings. A hidden item has no row and gives null, as does stepping
        // past either end.
        const int row = RowOf(rows, id);
        const int next = row < 0 ? -1 : row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
        return next >= 0 && next < static_cast<int>(rows.size()) ? HandleOf(rows[static_cast<std::size_t>(next)].id)
                                                                  : nullptr;
    }
    default:
        return nullptr;
    }
}

HTREEITEM HitTest(HWND window, TreeState& s, TVHITTESTINFO& info)
{
    info.hItem = nullptr;
    RECT client{};
    GetClientRect(window, &client);
    const POINT p = info.pt;
    // Outside the client area the flags add up: (-5, -5) gives TVHT_ABOVE | TVHT_TOLEFT. Inside it
    // exactly one flag is set.
    info.flags = 0;
    if (p.y < 0)
        info.flags |= TVHT_ABOVE;
    if (p.y >= client.bottom)
        info.flags |= TVHT_BELOW;
    if (p.x < 0)
        info.flags |= TVHT_TOLEFT;
    if (p.x >= client.right)
        info.flags |= TVHT_TORIGHT;
    if (info.flags)
        return nullptr;
    const std::vector<Row> rows = Rows(window, s);
    // With top 4 and rows of 17 pixels, y = 40 falls in row 4 + 40 / 17 = 6.
    const int index = s.top + p.y / RowHeight(s);
    if (index >= static_cast<int>(rows.size())) {
        info.flags = TVHT_NOWHERE;
        return nullptr;
    }
    const RowLayout l = LayOutRow(window, s, rows[static_cast<std::size_t>(index)], index);
    info.hItem = HandleOf(rows[static_cast<std::size_t>(index)].id);
    // Tested first, because the button lies inside the indent and would otherwise be reported as
    // such. Two extra pixels on either side make it easier to hit, and the full row height counts.
    // The tests after it go from left to right, each relying on the ones before.
    if (l.hasButton && p.x >= l.button.left - 2 && p.x < l.button.right + 2)
        info.flags = TVHT_ONITEMBUTTON;
    else if (p.x < l.icon.left)
        info.flags = TVHT_ONITEMINDENT;
    else if (p.x < l.icon.right)
        info.flags = TVHT_ONITEMICON;
    else if (p.x < l.label.right)
        info.flags = TVHT_ONITEMLABEL;
    else
        info.flags = TVHT_ONITEMRIGHT;
    return info.hItem;
}

// Every other pixel of a horizontal or vertical line.
void DrawDottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour)
{
    // Equal x values mean a vertical line, anything else a horizontal one at y0. The end is
    // included, and the start must not lie beyond it or nothing is drawn.
    if (x0 == x1)
        for (int y = y0; y <= y1; y += 2)
            SetPixel(dc, x0, y, colour);
    else
        for (int x = x0; x <= x1; x += 2)
            SetPixel(dc, x, y0, colour);
}

void DrawLines(HWND window, TreeState& s, HDC dc, const Row& row, const RowLayout& l)
{
    if (!(StyleOf(window) & TVS_HASLINES) || row.level == 0)
        return;
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    // The connecting line runs through the middle of the button's column, whether or not this row
    // has a button.
    const int cx = (l.button.left + l.button.right) / 2;
    const int cy = (l.row.top + l.row.bottom) / 2;
    const Node& n = *Find(s, row.id);
    const std::vector<ItemId>& siblings = SiblingsOf(s, row.id);
    // The line ends at the middle of the last sibling and begins at the middle of the very first
    // root; elsewhere it runs the full height and joins the neighbouring rows.
    const bool last = siblings.back() == row.id;
    const bool first = n.parent == 0 && siblings.front() == row.id;
    DrawDottedLine(dc, cx, first ? cy : l.row.top, cx, last ? cy : l.row.bottom - 1, grey);
    DrawDottedLine(dc, cx, cy, cx + kHorizontalLineWinTreeView, cy, grey);
    // The lines of ancestors that have siblings further down pass through this row.
    ItemId ancestor = n.parent;
    // Each step moves one indent left and one ancestor up. For a row at level 3, k = 1 is its
    // parent's column and k = 2 the grandparent's. The loop stops before level 0, where the roots
    // have no column.
    for (int k = 1; ancestor && row.level - k >= 1; ++k) {
        const std::vector<ItemId>& up = SiblingsOf(s, ancestor);
        if (up.back() != ancestor)
            DrawDottedLine(dc, cx - k * s.indent, l.row.top, cx - k * s.indent, l.row.bottom - 1, grey);
        ancestor = Find(s, ancestor)->parent;
    }
}

void DrawButton(HDC dc, const RowLayout& l, bool expanded)
{
    // Painted over the lines from DrawLines, so the box has to come after them.
    FillRect(dc, &l.button, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &l.button, GetSysColorBrush(COLOR_GRAYTEXT));
    const int cx = (l.button.left + l.button.right) / 2;
    const int cy = (l.button.top + l.button.bottom) / 2;
    // In a 9 pixel box the stroke is 5 wide and 1 high, 2 pixels clear of the edge; a collapsed
    // item gets the upright stroke as well and so shows a plus.
    RECT minus{l.button.left + 2, cy, l.button.right - 2, cy + 1};
    FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (!expanded) {
        RECT plus{cx, l.button.top + 2, cx + 1, l.button.bottom - 2};
        FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
}

void PaintRow(HWND window, TreeState& s, HDC dc, const Row& row, int index)
{
    const RowLayout l = LayOutRow(window, s, row, index);
    Node& n = *Find(s, row.id);
    DrawLines(window, s, dc, row, l);
    if (l.hasButton)
        DrawButton(dc, l, Expanded(n));
    const bool caret = row.id == s.caret;
    // The caret item uses its selected image even when the tree has no focus and the label is not
    // highlighted.
    if (s.images)
        ImageList_Draw(s.images, caret ? n.selectedImage : n.image, dc, l.icon.left,
                       l.icon.top + (l.icon.bottom - l.icon.top - RowHeight(s) + 1) / 2, ILD_TRANSPARENT);
    const bool showCaret = caret && (s.focused || (StyleOf(window) & TVS_SHOWSELALWAYS));
    // A drop target takes over the highlight: while one is set, the caret row is not lit, so a
    // single row stands out during a drag.
    const bool lit = row.id == s.drop || (showCaret && !s.drop);
    COLORREF text = Enabled(window) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    if (lit) {
        // Without focus, a caret kept visible by TVS_SHOWSELALWAYS gets the button face and normal
        // text; the drop target keeps the full highlight colours regardless of focus.
        const bool strong = s.focused || row.id == s.drop;
        FillRect(dc, &l.label, GetSysColorBrush(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        if (strong)
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // The hot-tracked item is underlined in the hot-track colour.
    const bool hot = row.id == s.hot && !lit && (StyleOf(window) & TVS_TRACKSELECT);
    if (hot)
        text = GetSysColor(COLOR_HOTLIGHT);
    SetTextColor(dc, text);
    RECT label = l.label;
    label.left += kLabelPadWinTreeView;
    // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
    DrawTextA(dc, n.text.c_str(), static_cast<int>(n.text.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (hot) {
        // The bottom pixel line of the vertically centred text: a row from 0 to 17 with a line
        // height of 13 gives (17 + 13) / 2 - 1 = 14.
        const int base = (l.label.top + l.label.bottom + LineHeightOf(FontOf(s))) / 2 - 1;
        RECT underline{label.left, base, l.label.right - kLabelPadWinTreeView, base + 1};
        FillRect(dc, &underline, GetSysColorBrush(COLOR_HOTLIGHT));
    }
    if (caret && s.focused)
        DrawFocusRect(dc, &l.label);
}

void Paint(HWND window, TreeState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    // The saved state brings the original font back into the DC before EndPaint.
    const int saved = SaveDC(dc);
    // The background is filled here because WM_ERASEBKGND is answered without drawing.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    const std::vector<Row> rows = Rows(window, s);
    // One more than the whole rows, to cover the partly visible one at the bottom.
    const int visible = VisibleRows(window, s) + 1;
    for (int i = s.top; i < static_cast<int>(rows.size()) && i < s.top + visible; ++i)
        PaintRow(window, s, dc, rows[static_cast<std::size_t>(i)], i);
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

void Scroll(HWND window, TreeState& s, int bar, WPARAM wParam)
{
    const bool vertical = bar == SB_VERT;
    RECT client{};
    GetClientRect(window, &client);
    const int page = vertical ? VisibleRows(window, s) : std::max<int>(1, client.right);
    // Vertical positions count rows and horizontal ones pixels, so a sideways step is one indent.
    // The horizontal codes have the same values as the vertical ones, which lets one switch serve
    // both bars.
    const int line = vertical ? 1 : s.indent;
    const int at = vertical ? s.top : s.scrollX;
    int to = at;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: to = at - line; break;
    case SB_LINEDOWN: to = at + line; break;
    case SB_PAGEUP: to = at - page; break;
    case SB_PAGEDOWN: to = at + page; break;
    case SB_TOP: to = 0; break;
    // Simply far past the end; clamping during SetTop or the refresh brings it back to the last
    // position.
    case SB_BOTTOM: to = 1 << 29; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message carries just 16 bits of the thumb position, so the full value is read from
        // the bar.
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, bar, &info);
        to = info.nTrackPos;
        break;
    }
    default: return;
    }
    if (vertical)
        SetTop(window, s, to);
    else
        SetScrollX(window, s, to);
}

// The keys: Up/Down, PgUp/PgDn, Home/End move the caret; Left collapses or goes to the parent,
// Right expands or goes to the first child; the keypad's + and - expand and collapse.
bool Key(HWND window, const TreePtr& s, WPARAM key)
{
    // Returns true when the key was meant for the tree, even if nothing moved; otherwise the
    // caller passes it to DefWindowProcA. An empty tree takes no keys.
    const std::vector<Row> rows = Rows(window, *s);
    if (rows.empty())
        return false;
    // -1 without a caret. Up, Down, PgUp and Left alone to one side, the moves then land on or
    // start from row 0: Down goes to -1 + 1 = 0, and PgDn counts from 0.
    const int at = RowOf(rows, s->caret);
    const int last = static_cast<int>(rows.size()) - 1;
    // One less than a full page, so a row from the old view stays visible for orientation.
    const int page = std::max(1, VisibleRows(window, *s) - 1);
    auto go = [&](int row) { return Select(window, s, rows[static_cast<std::size_t>(std::clamp(row, 0, last))].id, TVC_BYKEYBOARD); };
    Node* n = Find(*s, s->caret);
    switch (key) {
    case VK_UP: go(at < 0 ? 0 : at - 1); return true;
    case VK_DOWN: go(at + 1); return true;
    case VK_PRIOR: go(at - page); return true;
    case VK_NEXT: go(std::max(0, at) + page); return true;
    case VK_HOME: go(0); return true;
    case VK_END: go(last); return true;
    case VK_ADD:
        if (n)
            Expand(window, s, s->caret, TVE_EXPAND, true);
        return true;
    case VK_SUBTRACT:
        if (n)
            Expand(window, s, s->caret, TVE_COLLAPSE, true);
        return true;
    case VK_LEFT:
        if (n && Expanded(*n))
            Expand(window, s, s->caret, TVE_COLLAPSE, true);
        else if (n && n->parent)
            Select(window, s, n->parent, TVC_BYKEYBOARD);
        return true;
    case VK_RIGHT:
        if (n && !Expanded(*n) && HasButton(*n))
            Expand(window, s, s->caret, TVE_EXPAND, true);
        else if (n && !n->kids.empty())
            Select(window, s, n->kids.front(), TVC_BYKEYBOARD);
        return true;
    default:
        return false;
    }
}

ItemId ItemAtPoint(HWND window, TreeState& s, POINT p, UINT* flags)
{
    TVHITTESTINFO info{p, 0, nullptr};
    HitTest(window, s, info);
    *flags = info.flags;
    return IdOf(info.hItem);
}

// A press on an item holds the capture: moving beyond the drag distance begins a drag, a release
// without one selects the item. Either way NM_CLICK follows a release that was no drag.
void LeftDown(HWND window, const TreePtr& s, POINT p)
{
    // Taking the focus runs handlers in the parent, which may destroy the tree, hence the check
    // that follows.
    if (GetFocus() != window)
        SetFocus(window);
    if (!s->alive)
        return;
    UINT flags = 0;
    const ItemId id = ItemAtPoint(window, *s, p, &flags);
    if (id && flags == TVHT_ONITEMBUTTON) {
        Expand(window, s, id, TVE_TOGGLE, true);
        return;
    }
    // A press beside the items is still tracked with pressed at 0, so its release sends NM_CLICK
    // without selecting.
    s->pressed = id && (flags & TVHT_ONITEM) ? id : 0;
    s->pressOnCaret = id && id == s->caret && (flags & TVHT_ONITEMLABEL);
    // A pending edit from an earlier click must not open in the middle of this press.
    KillTimer(window, kEditTimerWinTreeView);
    s->pressAt = p;
    s->pressing = true;
    SetCapture(window);
}

// TVS_TRACKSELECT: the item under the pointer is drawn hot until the pointer leaves it.
void TrackHot(HWND window, TreeState& s, POINT p, bool inside)
{
    // Called for each mouse move, so it repaints only when the hot item changes. With inside false
    // the point is ignored and the hot item is cleared.
    if (!(StyleOf(window) & TVS_TRACKSELECT))
        return;
    UINT flags = 0;
    const ItemId id = inside ? ItemAtPoint(window, s, p, &flags) : 0;
    const ItemId hot = id && (flags & TVHT_ONITEM) ? id : 0;
    if (hot == s.hot)
        return;
    s.hot = hot;
    Redraw(window);
    if (hot) {
        // A leave request is used up once WM_MOUSELEAVE arrives, so it is made again whenever
        // another item becomes hot.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
    }
}

// ---------------------------------------------------------------------------------------------
// Label editing.

LRESULT NotifyLabel(HWND window, TreeState& s, UINT code, ItemId id, LPSTR text)
{
    NMTVDISPINFOA nm{};
    Describe(s, id, nm.item);
    nm.item.mask |= TVIF_TEXT;
    nm.item.pszText = text;
    nm.item.cchTextMax = text ? static_cast<int>(std::strlen(text)) + 1 : 0;
    return NotifyParent(window, nm.hdr, code);
}

void EndEdit(HWND window, const std::weak_ptr<TreeState>& weak, bool accept)
{
    // The editor's callback holds a weak reference, as it may fire after the tree's state is gone.
    auto s = weak.lock();
    if (!s || !s->alive || !s->edit)
        return;
    // Cleared before the focus moves: if that or destroying the editor ends the edit once more,
    // the nested call finds no editor and returns.
    HWND edit = std::exchange(s->edit, nullptr);
    const ItemId id = std::exchange(s->editing, 0);
    // Has to be read while the editor window still exists.
    std::string text = WindowText(edit);
    if (GetFocus() == edit)
        SetFocus(window);
    const bool known = Find(*s, id) != nullptr;
    const LRESULT answer = known ? NotifyLabel(window, *s, TVN_ENDLABELEDITA, id, accept ? text.data() : nullptr) : 0;
    // The editor goes after the notice, whatever the handler did to the tree.
    if (IsWindow(edit))
        DestroyWindow(edit);
    // The new text is taken over only when the edit was accepted and the parent answered non-zero.
    if (!s->alive || !accept || !answer)
        return;
    if (Node* n = Find(*s, id)) {
        n->text = text;
        n->width = -1;
        Refresh(window, *s);
    }
}

HWND BeginEdit(HWND window, const TreePtr& s, ItemId id)
{
    KillTimer(window, kEditTimerWinTreeView);
    // A second edit first closes the one in progress and keeps its text. That notifies the parent,
    // so the item is looked up after it and not before.
    if (s->edit)
        EndLabelEditor(s->edit, true);
    Node* n = Find(*s, id);
    if (!s->alive || !n)
        return nullptr;
    EnsureVisible(window, s, id);
    // The notice gets a copy, so the handler's buffer is not the node's own string, which it may
    // change or free by altering the item.
    std::string text = n->text;
    if (!s->alive || NotifyLabel(window, *s, TVN_BEGINLABELEDITA, id, text.data()) != 0 || !s->alive)
        return nullptr;
    // Rows are computed after the notice, since its handler may have moved, hidden or deleted the
    // item.
    const std::vector<Row> rows = Rows(window, *s);
    const int row = RowOf(rows, id);
    if (row < 0 || !Find(*s, id))
        return nullptr;
    const RowLayout l = LayOutRow(window, *s, rows[static_cast<std::size_t>(row)], row);
    std::weak_ptr<TreeState> weak = s;
    s->editing = id;
    s->edit = BeginLabelEditor(window, l.label, Find(*s, id)->text, FontOf(*s),
                               [window, weak](bool accept) { EndEdit(window, weak, accept); });
    // If no editor came up, the tree must not go on regarding the item as being edited.
    if (!s->edit)
        s->editing = 0;
    return s->edit;
}

void LeftMove(HWND window, const TreePtr& s, POINT p)
{
    TrackHot(window, *s, p, true);
    if (!s->pressing || !s->pressed || (StyleOf(window) & TVS_DISABLEDRAGDROP))
        return;
    // Both distances must stay within the system's drag size for the press to remain a click.
    if (std::abs(p.x - s->pressAt.x) <= GetSystemMetrics(SM_CXDRAG) &&
        std::abs(p.y - s->pressAt.y) <= GetSystemMetrics(SM_CYDRAG))
        return;
    const ItemId id = s->pressed;
    // Ends the press before the capture is released, so the coming button release neither selects
    // nor sends NM_CLICK.
    s->pressing = false;
    if (GetCapture() == window)
        ReleaseCapture();
    // Reports the point of the press and not the present one, so the parent can tell where on the
    // item it was grabbed.
    if (Find(*s, id))
        NotifyTree(window, *s, TVN_BEGINDRAG, 0, 0, id, s->pressAt);
}

void LeftUp(HWND window, const TreePtr& s)
{
    if (!s->pressing)
        return;
    // Cleared first, because releasing the capture sends WM_CAPTURECHANGED back into this window.
    s->pressing = false;
    if (GetCapture() == window)
        ReleaseCapture();
    // If the parent refuses the selection or the tree goes away, neither the edit timer nor
    // NM_CLICK follows.
    if (s->pressed && Find(*s, s->pressed) && !Select(window, s, s->pressed, TVC_BYMOUSE))
        return;
    // A click on the label of the item already selected edits it after the double-click time,
    // unless a double click comes first.
    if (s->pressOnCaret && (StyleOf(window) & TVS_EDITLABELS))
        SetTimer(window, kEditTimerWinTreeView, GetDoubleClickTime(), nullptr);
    NotifySimple(window, NM_CLICK);
}

void DoubleClick(HWND window, const TreePtr& s, POINT p)
{
    // The first click of the pair may have started the edit timer.
    KillTimer(window, kEditTimerWinTreeView);
    UINT flags = 0;
    const ItemId id = ItemAtPoint(window, *s, p, &flags);
    if (id && flags == TVHT_ONITEMBUTTON) {
        Expand(window, s, id, TVE_TOGGLE, true);
        return;
    }
    // A non-zero answer means the parent handled the double click, and the item is not toggled.
    if (NotifySimple(window, NM_DBLCLK) != 0 || !s->alive)
        return;
    if (id && (flags & TVHT_ONITEM))
        Expand(window, s, id, TVE_TOGGLE, true);
}

LRESULT ItemMessage(HWND window, const TreePtr& s, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT ViewMessage(HWND window, const TreePtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Taken from lParam for every message, but meaningful just for the mouse messages with client
    // coordinates.
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        Paint(window, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETREDRAW:
        s->redraw = wParam != 0;
        Refresh(window, *s);
        return 0;
    case WM_SIZE:
        Refresh(window, *s);
        return 0;
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        Redraw(window);
        NotifySimple(window, s->focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        LeftDown(window, s, p);
        return 0;
    case WM_MOUSEMOVE:
        LeftMove(window, s, p);
        return 0;
    case WM_LBUTTONUP:
        LeftUp(window, s);
        return 0;
    // Losing the capture to another window abandons the press: the release will not arrive here.
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != window)
            s->pressing = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        DoubleClick(window, s, p);
        return 0;
    case WM_MOUSELEAVE:
        TrackHot(window, *s, p, false);
        return 0;
    case WM_TIMER:
        if (wParam == kEditTimerWinTreeView) {
            // Window timers repeat, so it is stopped at the first tick. The caret may have changed
            // or gone since the click.
            KillTimer(window, kEditTimerWinTreeView);
            if (s->caret && !s->edit)
                BeginEdit(window, s, s->caret);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_RBUTTONUP:
        // Unless the parent takes the right click (a nonzero answer), the tree asks for its
        // context menu at the pointer.
        if (NotifySimple(window, NM_RCLICK) == 0 && IsWindow(window)) {
            POINT screen = p;
            ClientToScreen(window, &screen);
            // WM_CONTEXTMENU carries screen coordinates, unlike the click it comes from.
            SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(screen.x, screen.y));
        }
        return 0;
    case WM_KEYDOWN:
        return Key(window, s, wParam) ? 0 : DefWindowProcA(window, message, wParam, lParam);
    case WM_VSCROLL:
    case WM_HSCROLL:
        Scroll(window, *s, message == WM_VSCROLL ? SB_VERT : SB_HORZ, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        // One notch forward is 120 and moves up 3 rows; -240 moves down 6. SetTop clamps the
        // result.
        SetTop(window, *s, s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelRowsWinTreeView);
        return 0;
    default:
        return ItemMessage(window, s, message, wParam, lParam);
    }
}

LRESULT GetItem(TreeState& s, TVITEMA* item)
{
    if (!item)
        return FALSE;
    Node* n = Find(s, item->hItem);
    if (!n)
        return FALSE;
    // Describe fills a separate record, and just the fields the caller asked for are copied, so
    // the rest of the caller's structure stays untouched.
    const UINT mask = item->mask;
    TVITEMA full{};
    Describe(s, IdOf(item->hItem), full);
    if (mask & TVIF_TEXT)
        CopyBounded(n->text, item->pszText, item->cchTextMax);
    if (mask & TVIF_IMAGE)
        item->iImage = full.iImage;
    if (mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = full.iSelectedImage;
    if (mask & TVIF_PARAM)
        item->lParam = full.lParam;
    // A zero stateMask is taken as a request for the low 16 bits.
    if (mask & TVIF_STATE)
        item->state = full.state & (item->stateMask ? item->stateMask : 0xFFFFu);
    if (mask & TVIF_CHILDREN)
        item->cChildren = full.cChildren;
    return TRUE;
}

LRESULT ItemRect(HWND window, TreeState& s, BOOL labelOnly, RECT* rect)
{
    if (!rect)
        return FALSE;
    // On entry the rectangle's first bytes hold the item's handle, so it must be copied out before
    // the result overwrites it.
    HTREEITEM item{};
    std::memcpy(&item, rect, sizeof item);
    const std::vector<Row> rows = Rows(window, s);
    const int row = Find(s, item) ? RowOf(rows, IdOf(item)) : -1;
    if (row < 0)
        return FALSE;
    const RowLayout l = LayOutRow(window, s, rows[static_cast<std::size_t>(row)], row);
    *rect = labelOnly ? l.label : l.row;
    return TRUE;
}

LRESULT SelectItem(HWND window, const TreePtr& s, WPARAM code, HTREEITEM item)
{
    // A null item becomes id 0, which clears the caret or the drop highlight; a non-null handle
    // that is unknown is refused.
    const ItemId id = Find(*s, item) ? IdOf(item) : 0;
    if (item && !id)
        return FALSE;
    switch (code) {
    case TVGN_CARET:
        return Select(window, s, id, TVC_UNKNOWN);
    case TVGN_DROPHILITE:
        s->drop = id;
        Refresh(window, *s);
        return TRUE;
    case TVGN_FIRSTVISIBLE: {
        const int row = RowOf(Rows(window, *s), id);
        if (row < 0)
            return FALSE;
        // Near the end the row may not reach the top, because SetTop keeps the last page full.
        SetTop(window, *s, row);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LRESULT ItemMessage(HWND window, const TreePtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* item = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
    case TVM_INSERTITEMA:
        return reinterpret_cast<LRESULT>(Insert(window, *s, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)));
    case TVM_DELETEITEM:
        if (IsRootHandle(item))
            DeleteChildren(window, s, 0);
        else if (Find(*s, item))
            DeleteSubtree(window, s, IdOf(item));
        else
            return FALSE;
        // One refresh after the whole deletion, as DeleteSubtree does not repaint; the handlers
        // may have destroyed the tree by then.
        if (s->alive)
            Refresh(window, *s);
        return TRUE;
    case TVM_EXPAND:
        return Expand(window, s, IdOf(item), static_cast<UINT>(wParam), false);
    case TVM_GETITEMA:
        return GetItem(*s, reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA: {
        const auto* in = reinterpret_cast<const TVITEMA*>(lParam);
        Node* n = in ? Find(*s, in->hItem) : nullptr;
        if (!n)
            return FALSE;
        ApplyItem(*n, *in);
        Refresh(window, *s);
        return TRUE;
    }
    case TVM_GETINDENT:
        return s->indent;
    case TVM_SETINDENT:
        s->indent = std::clamp(static_cast<int>(wParam), kMinIndent, kMaxIndent);
        for (auto& [id, node] : s->nodes)
            node->width = -1;
        Refresh(window, *s);
        return 0;
    case TVM_EDITLABELA:
        return reinterpret_cast<LRESULT>(BeginEdit(window, s, IdOf(reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s->edit);
    case TVM_ENDEDITLABELNOW:
        if (!s->edit)
            return FALSE;
        // A non-zero wParam cancels the edit, zero accepts it.
        EndLabelEditor(s->edit, wParam == 0);
        return TRUE;
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(s->nodes.size());
    case TVM_GETVISIBLECOUNT:
        return VisibleRows(window, *s);
    case TVM_GETITEMHEIGHT:
        return RowHeight(*s);
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(NextItem(window, *s, static_cast<UINT>(wParam), item));
    case TVM_SELECTITEM:
        return SelectItem(window, s, wParam, item);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        return info ? reinterpret_cast<LRESULT>(HitTest(window, *s, *info)) : 0;
    }
    case TVM_GETITEMRECT:
        return ItemRect(window, *s, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
    case TVM_ENSUREVISIBLE:
        if (!Find(*s, item))
            return FALSE;
        EnsureVisible(window, s, IdOf(item));
        return TRUE;
    case TVM_SORTCHILDREN:
        if (!IsRootHandle(item) && !Find(*s, item))
            return FALSE;
        SortChildren(*s, IsRootHandle(item) ? 0 : IdOf(item), wParam != 0);
        Refresh(window, *s);
        return TRUE;
    case TVM_SETIMAGELIST: {
        if (wParam != TVSIL_NORMAL)
            return 0;
        // The previous list goes back to the caller, and this code does not destroy it.
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lParam);
        Refresh(window, *s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
        return wParam == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(s->images) : 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT DispatchWinTreeView(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<TreeState>(
        window, message, wParam, lParam,
        [](HWND w, const std::shared_ptr<TreeState>& s, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_DESTROY) {
                // An open editor goes with the tree without ending; the parent hears of every item
                // while the tree still exists.
                if (s->edit)
                    ForgetLabelEditor(std::exchange(s->edit, nullptr));
                // Id 0 stands for the roots, so the deletion covers the whole tree.
                DeleteChildren(w, s, 0);
                return 0;
            }
            return ViewMessage(w, s, m, wp, lp);
        },
        NoControlHook{},
        [](HWND w, const std::shared_ptr<TreeState>& s, WPARAM, LPARAM) {
            // The cached widths are thrown away, and the refresh measures the labels of the shown
            // rows again with the current font.
            for (auto& [id, node] : s->nodes)
                node->width = -1;
            Refresh(w, *s);
        });
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

// Gives the dispatcher, which has internal linkage, an entry point that can be named outside this
// source.
LRESULT CALLBACK TreeViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lwplatform::controls::DispatchWinTreeView(window, message, wParam, lParam);
}

} // namespace lwplatform::detail
