/*
 * Wraps the window system's tree view in node objects. The window holds the structure (parents,
 * siblings, order, selection), so walking the tree means asking it for item handles, which the
 * node list's map turns into node objects. Changes go to the window as messages, and its
 * notifications come back through WndProc and Notify, which fire the events. A node is freed when
 * the notification of its item's deletion arrives. Event handlers may delete nodes or the tree
 * itself, which is why code that goes on after an event holds an alive token and item handles.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Nodes

TTreeNode::~TTreeNode() = default;

TCustomTreeView* TTreeNode::TreeView() const
{
    return m_owner->Owner();
}

// Answers 0 while there is no window, which the callers read as "no", "none" or "failed".
LRESULT TTreeNode::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    TCustomTreeView* tree = TreeView();
    return tree->HandleAllocated() ? SendMessageA(tree->Handle(), message, wParam, lParam) : 0;
}

// The caller fills only the fields its mask names; the mask bit for the handle and the handle
// itself are added here.
void TTreeNode::SetItem(UINT mask, TVITEMA item) const
{
    item.mask = mask | TVIF_HANDLE;
    item.hItem = m_item;
    Send(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::SetText(const AnsiString& text)
{
    // The node keeps its own copy, so the text is stored even when there is no window to show it.
    m_text = text;
    TVITEMA item{};
    item.pszText = const_cast<char*>(m_text.c_str());
    SetItem(TVIF_TEXT, item);
}

void TTreeNode::SetImageIndex(int index)
{
    m_imageIndex = index;
    TVITEMA item{};
    item.iImage = index;
    SetItem(TVIF_IMAGE, item);
}

void TTreeNode::SetSelectedIndex(int index)
{
    m_selectedIndex = index;
    TVITEMA item{};
    item.iSelectedImage = index;
    SetItem(TVIF_SELECTEDIMAGE, item);
}

// True also for a node without children whose flag was set by SetHasChildren; false while there is
// no window.
bool TTreeNode::HasChildren() const
{
    TVITEMA item{};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = m_item;
    if (!Send(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return false;
    return item.cChildren != 0 || GetFirstChild() != nullptr;
}

// Sets only the flag and adds no nodes. It lets a node show its button before it has children, so
// that OnExpanding can fill it.
void TTreeNode::SetHasChildren(bool hasChildren)
{
    TVITEMA item{};
    item.cChildren = hasChildren ? 1 : 0;
    SetItem(TVIF_CHILDREN, item);
}

bool TTreeNode::Expanded() const
{
    TVITEMA item{};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = m_item;
    item.stateMask = TVIS_EXPANDED;
    return Send(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)) && (item.state & TVIS_EXPANDED);
}

void TTreeNode::SetExpanded(bool expanded)
{
    expanded ? Expand(false) : Collapse(false);
}

void TTreeNode::Expand(bool recurse)
{
    TCustomTreeView* tree = TreeView();
    // The token is shared and outlives the tree, so it can still be read after a handler has
    // deleted the tree.
    const std::shared_ptr<const bool> alive = tree->AliveToken();
    const HTREEITEM item = m_item;
    if (!tree->CanExpand(this) || !*alive)
        return;
    TTreeNode* self = m_owner->GetNode(item);
    if (!self)
        return; // the handler deleted the node
    // CanExpand has already asked OnExpanding. While this flag is set, Notify passes over
    // TVN_ITEMEXPANDING, so the handler is not asked twice; TVN_ITEMEXPANDED still gets through
    // and fires OnExpanded.
    tree->m_manualNotify = true;
    Send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    if (!*alive)
        return;
    tree->m_manualNotify = false;
    if (!recurse)
        return;
    // The handles are gathered before the first child expands, because the handlers may change the
    // sibling chain during the walk.
    std::vector<HTREEITEM> children;
    for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(child->m_item);
    for (HTREEITEM child : children) {
        if (!*alive)
            return;
        if (TTreeNode* node = m_owner->GetNode(child))
            node->Expand(true);
    }
}

// Works from the bottom up: with recurse the children collapse before the node. Unlike Expand it
// asks no handler itself; the question reaches OnCollapsing through the class's notification.
void TTreeNode::Collapse(bool recurse)
{
    TCustomTreeView* tree = TreeView();
    const std::shared_ptr<const bool> alive = tree->AliveToken();
    const HTREEITEM item = m_item;
    std::vector<HTREEITEM> children;
    if (recurse)
        for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
            children.push_back(child->m_item);
    for (HTREEITEM child : children) {
        if (!*alive)
            return;
        if (TTreeNode* node = m_owner->GetNode(child))
            node->Collapse(true);
    }
    if (*alive && m_owner->GetNode(item))
        Send(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
}

bool TTreeNode::Selected() const
{
    return TreeView()->Selected() == this;
}

void TTreeNode::SetSelected(bool selected)
{
    // Clearing acts only if this node is the selected one, so SetSelected(false) on another node
    // leaves the selection alone.
    if (selected)
        TreeView()->SetSelected(this);
    else if (Selected())
        TreeView()->SetSelected(nullptr);
}

bool TTreeNode::DropTarget() const
{
    return TreeView()->DropTarget() == this;
}

void TTreeNode::SetDropTarget(bool target)
{
    if (target)
        TreeView()->SetDropTarget(this);
    else if (DropTarget())
        TreeView()->SetDropTarget(nullptr);
}

namespace {

// Asks the window for the item in the given relation and maps it to its node. Null without a
// window, when there is no such item, or when the item has no node in the list. Relations that
// concern the whole tree, such as root or caret, take a null item.
TTreeNode* Related(const TTreeNodes* nodes, HWND window, UINT relation, HTREEITEM item)
{
    if (!window)
        return nullptr;
    const auto found = reinterpret_cast<HTREEITEM>(
        SendMessageA(window, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    return found ? nodes->GetNode(found) : nullptr;
}

HWND WindowOf(TCustomTreeView* tree)
{
    return tree->HandleAllocated() ? tree->Handle() : nullptr;
}

} // namespace

TTreeNode* TTreeNode::Parent() const
{
    return Related(m_owner, WindowOf(TreeView()), TVGN_PARENT, m_item);
}

TTreeNode* TTreeNode::GetFirstChild() const
{
    return Related(m_owner, WindowOf(TreeView()), TVGN_CHILD, m_item);
}

// Walks the whole sibling chain, one message per step.
TTreeNode* TTreeNode::GetLastChild() const
{
    TTreeNode* child = GetFirstChild();
    while (child) {
        TTreeNode* next = child->GetNextSibling();
        if (!next)
            break;
        child = next;
    }
    return child;
}

TTreeNode* TTreeNode::GetNextSibling() const
{
    return Related(m_owner, WindowOf(TreeView()), TVGN_NEXT, m_item);
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
    return Related(m_owner, WindowOf(TreeView()), TVGN_PREVIOUS, m_item);
}

// The next node in depth-first order, collapsed branches included: the first child, else the next
// sibling of the node or of its nearest ancestor that has one. With A holding A1 and A2, followed
// by B, the order is A, A1, A2, B, then null.
TTreeNode* TTreeNode::GetNext() const
{
    if (TTreeNode* child = GetFirstChild())
        return child;
    for (const TTreeNode* node = this; node; node = node->Parent())
        if (TTreeNode* next = node->GetNextSibling())
            return next;
    return nullptr;
}

// Counts the direct children only, not their descendants.
int TTreeNode::Count() const
{
    int count = 0;
    for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        ++count;
    return count;
}

TTreeNode* TTreeNode::Item(int index) const
{
    if (index < 0)
        return nullptr;
    // Item(2) takes two sibling steps from the first child; an index past the end runs the chain
    // out and gives null.
    TTreeNode* child = GetFirstChild();
    for (; child && index > 0; --index)
        child = child->GetNextSibling();
    return child;
}

int TTreeNode::Index() const
{
    int index = 0;
    for (TTreeNode* node = GetPrevSibling(); node; node = node->GetPrevSibling())
        ++index;
    return index;
}

// 0 for a top-level node, one more for each ancestor.
int TTreeNode::Level() const
{
    int level = 0;
    for (TTreeNode* node = Parent(); node; node = node->Parent())
        ++level;
    return level;
}

bool TTreeNode::AlphaSort(bool recurse)
{
    return Send(TVM_SORTCHILDREN, recurse ? TRUE : FALSE, reinterpret_cast<LPARAM>(m_item)) != 0;
}

// Frees this node once the window reports the deletion, so the caller must not use the pointer
// afterwards.
void TTreeNode::Delete()
{
    m_owner->Delete(this);
}

void TTreeNode::DeleteChildren()
{
    // Deleting an item frees its node and breaks the chain to the next sibling, so the handles are
    // collected first.
    std::vector<HTREEITEM> children;
    for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(child->m_item);
    HWND window = WindowOf(TreeView());
    for (HTREEITEM child : children)
        if (window)
            SendMessageA(window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
}

void TTreeNode::MakeVisible()
{
    Send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(m_item));
}

// An empty rectangle when there is no window or the class has none to give, as for an item inside
// a collapsed parent.
TRect TTreeNode::DisplayRect(bool textOnly) const
{
    RECT r{};
    std::memcpy(&r, &m_item, sizeof m_item); // the item goes in, its rectangle comes back
    if (!Send(TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r)))
        return TRect();
    return TRect(r);
}

bool TTreeNode::EditText()
{
    TCustomTreeView* tree = TreeView();
    if (!tree->HandleAllocated() || tree->ReadOnly())
        return false;
    // The class edits a label only while the tree has the focus. It then sends TVN_BEGINLABELEDIT,
    // where OnEditing can still refuse, and the result is false.
    if (GetFocus() != tree->Handle())
        SetFocus(tree->Handle());
    return Send(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(m_item)) != 0;
}

// With cancel the class reports the end of the edit without a text, and EndLabelEdit then leaves
// the node as it was.
void TTreeNode::EndEdit(bool cancel)
{
    Send(TVM_ENDEDITLABELNOW, cancel ? TRUE : FALSE, 0);
}

// ---------------------------------------------------------------------------------------------
// The node list

TTreeNodes::~TTreeNodes()
{
    // Frees what is still in the map without firing OnDeletion; that event comes only by way of
    // ItemDeleted.
    for (auto& [item, node] : m_nodes)
        delete node;
}

// Also serves as the test of whether an item still has a node: null for a handle that is unknown
// or already removed.
TTreeNode* TTreeNodes::GetNode(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? nullptr : it->second;
}

// Common end of the adding methods. The item is created in the window first and its node is
// entered in the map afterwards, so the map never holds a node without an item handle. Null when
// there is no window or the class refuses the item.
TTreeNode* TTreeNodes::InsertItem(HTREEITEM parent, HTREEITEM after, const AnsiString& text, void* data)
{
    HWND window = m_owner->Handle();
    if (!window)
        return nullptr;
    // Sorting by text overrides the place asked for, so AddFirst and InsertObject also end up in
    // alphabetical order.
    if (m_owner->SortType() == stText || m_owner->SortType() == stBoth)
        after = TVI_SORT;
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(text.c_str());
    insert.item.iImage = -1;
    insert.item.iSelectedImage = -1;
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(window, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    if (!item)
        return nullptr;
    // The list owns the node from here on, until ItemDeleted or the list's destructor frees it.
    auto* node = new TTreeNode(this, item);
    node->m_text = text;
    node->m_data = data;
    m_nodes[item] = node;
    return node;
}

// The sibling only tells which parent to use: the new node goes to the end of that parent's
// children, or to the end of the top level when sibling is null.
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const AnsiString& text, void* data)
{
    TTreeNode* parent = sibling ? sibling->Parent() : nullptr;
    return InsertItem(parent ? parent->ItemId() : TVI_ROOT, TVI_LAST, text, data);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const AnsiString& text)
{
    TTreeNode* parent = sibling ? sibling->Parent() : nullptr;
    return InsertItem(parent ? parent->ItemId() : TVI_ROOT, TVI_FIRST, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const AnsiString& text, void* data)
{
    return InsertItem(parent ? parent->ItemId() : TVI_ROOT, TVI_LAST, text, data);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const AnsiString& text)
{
    return InsertItem(parent ? parent->ItemId() : TVI_ROOT, TVI_FIRST, text, nullptr);
}

// The class can only insert after an item, so "before sibling" becomes "after its predecessor".
// With A, B, C, inserting before B goes after A, and inserting before A uses TVI_FIRST. A null
// sibling appends at the top level.
TTreeNode* TTreeNodes::InsertObject(TTreeNode* sibling, const AnsiString& text, void* data)
{
    if (!sibling)
        return AddObject(nullptr, text, data);
    TTreeNode* parent = sibling->Parent();
    TTreeNode* previous = sibling->GetPrevSibling();
    return InsertItem(parent ? parent->ItemId() : TVI_ROOT, previous ? previous->ItemId() : TVI_FIRST, text, data);
}

void TTreeNodes::Delete(TTreeNode* node)
{
    // A node that is not in this list is ignored. The node is not freed here but in ItemDeleted,
    // when the window's notification arrives.
    if (node && GetNode(node->ItemId()) == node && m_owner->HandleAllocated())
        SendMessageA(m_owner->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->ItemId()));
}

void TTreeNodes::Clear()
{
    // Each deletion fires OnDeletion, whose handler may delete the tree. The token is therefore
    // tested before the map is read again.
    const std::shared_ptr<const bool> alive = m_owner->AliveToken();
    if (m_owner->HandleAllocated())
        SendMessageA(m_owner->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // Nodes whose deletion never came back (a parent window that is no control of ours).
    while (*alive && !m_nodes.empty())
        ItemDeleted(m_nodes.begin()->first);
}

void TTreeNodes::BeginUpdate()
{
    // Calls nest: only the first BeginUpdate stops the drawing and only the matching last
    // EndUpdate turns it on again.
    if (m_updateCount++ == 0 && m_owner->HandleAllocated())
        SendMessageA(m_owner->Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate()
{
    // An EndUpdate too many is ignored, so the count cannot go below zero.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_owner->HandleAllocated())
        SendMessageA(m_owner->Handle(), WM_SETREDRAW, TRUE, 0);
}

TTreeNode* TTreeNodes::GetFirstNode() const
{
    return Related(this, WindowOf(m_owner), TVGN_ROOT, nullptr);
}

// Counts the nodes of all levels, while TTreeNode::Count counts one node's children.
int TTreeNodes::Count() const
{
    return static_cast<int>(m_nodes.size());
}

TTreeNode* TTreeNodes::Item(int index) const
{
    if (index < 0)
        return nullptr;
    // The index runs depth-first over the whole tree and each call walks from the first node, so a
    // loop over Item is quadratic; GetNext is cheaper for visiting all nodes.
    TTreeNode* node = GetFirstNode();
    for (; node && index > 0; --index)
        node = node->GetNext();
    return node;
}

// The order matters: OnDeletion fires while the node is still whole and in the map, so the handler
// can read it. Only then is it removed and freed, and not by this path if the handler deleted the
// tree, because the list went with it.
void TTreeNodes::ItemDeleted(HTREEITEM item)
{
    TTreeNode* node = GetNode(item);
    if (!node)
        return;
    const std::shared_ptr<const bool> alive = m_owner->AliveToken();
    m_owner->Delete(node);
    if (!*alive)
        return;
    m_nodes.erase(item);
    delete node;
}

// ---------------------------------------------------------------------------------------------
// The tree view

TCustomTreeView::TCustomTreeView(TComponent* owner) : TWinControl(owner), m_items(std::make_unique<TTreeNodes>(this))
{
    SetBounds(0, 0, 121, 97);
    SetColor(clWindow);
    SetTabStop(true);
}

TCustomTreeView::~TCustomTreeView()
{
    MarkDestroying();
    // Every node's OnDeletion while this object is still whole.
    m_items->Clear();
}

// Two properties are the reverse of their style bits: HideSelection off sets TVS_SHOWSELALWAYS,
// and ReadOnly off sets TVS_EDITLABELS.
DWORD TCustomTreeView::TreeStyle() const
{
    DWORD style = 0;
    if (m_showButtons)
        style |= TVS_HASBUTTONS;
    if (m_showLines)
        style |= TVS_HASLINES;
    if (m_showRoot)
        style |= TVS_LINESATROOT;
    if (!m_hideSelection)
        style |= TVS_SHOWSELALWAYS;
    if (m_hotTrack)
        style |= TVS_TRACKSELECT;
    if (!m_readOnly)
        style |= TVS_EDITLABELS;
    return style;
}

void TCustomTreeView::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "SysTreeView32";
    params.Style |= TreeStyle() | WS_BORDER;
}

// A new window knows nothing of the image list and indent set earlier, so both are sent from the
// members each time a window is created.
void TCustomTreeView::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    if (m_images)
        SendMessageA(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images->Handle()));
    SendMessageA(Handle(), TVM_SETINDENT, static_cast<WPARAM>(m_indent), 0);
}

// The class reads its style as it draws: a change keeps the window and its items.
void TCustomTreeView::UpdateStyle()
{
    if (!HandleAllocated())
        return;
    // Must name each bit TreeStyle can set: a bit left out could be switched on but never off
    // again. Bits outside the mask, such as WS_VISIBLE and WS_BORDER, keep their state.
    constexpr DWORD mask =
        TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_TRACKSELECT | TVS_EDITLABELS;
    const auto style = static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE));
    SetWindowLongA(Handle(), GWL_STYLE, static_cast<LONG>((style & ~mask) | TreeStyle()));
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TCustomTreeView::SetHideSelection(bool hide)
{
    m_hideSelection = hide;
    UpdateStyle();
}

void TCustomTreeView::SetShowRoot(bool show)
{
    m_showRoot = show;
    UpdateStyle();
}

void TCustomTreeView::SetShowButtons(bool show)
{
    m_showButtons = show;
    UpdateStyle();
}

void TCustomTreeView::SetShowLines(bool show)
{
    m_showLines = show;
    UpdateStyle();
}

void TCustomTreeView::SetHotTrack(bool hotTrack)
{
    m_hotTrack = hotTrack;
    UpdateStyle();
}

void TCustomTreeView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    UpdateStyle();
}

int TCustomTreeView::Indent() const
{
    if (!HandleAllocated())
        return m_indent;
    return static_cast<int>(SendMessageA(const_cast<TCustomTreeView*>(this)->Handle(), TVM_GETINDENT, 0, 0));
}

void TCustomTreeView::SetIndent(int indent)
{
    // The stored value is the limited one: 0 becomes 5 and 300 becomes 255.
    m_indent = std::clamp(indent, 5, 255);
    if (HandleAllocated())
        SendMessageA(Handle(), TVM_SETINDENT, static_cast<WPARAM>(m_indent), 0);
}

bool TCustomTreeView::IsEditing() const
{
    return HandleAllocated() &&
           SendMessageA(const_cast<TCustomTreeView*>(this)->Handle(), TVM_GETEDITCONTROL, 0, 0) != 0;
}

// Sorts the nodes already there at once, and InsertItem places later ones in order. The other
// types leave the present order as it is.
void TCustomTreeView::SetSortType(TSortType type)
{
    m_sortType = type;
    if (type == stText || type == stBoth)
        AlphaSort(true);
}

void TCustomTreeView::SetImages(TImageList* images)
{
    m_images = images;
    if (HandleAllocated())
        SendMessageA(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL,
                     reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

bool TCustomTreeView::AlphaSort(bool recurse)
{
    if (!HandleAllocated())
        return false;
    return SendMessageA(Handle(), TVM_SORTCHILDREN, recurse ? TRUE : FALSE, reinterpret_cast<LPARAM>(TVI_ROOT)) != 0;
}

void TCustomTreeView::FullExpand()
{
    // Handles instead of node pointers: a handler run by one expansion may delete nodes further
    // on, and GetNode then returns null for them.
    std::vector<HTREEITEM> top;
    for (TTreeNode* node = m_items->GetFirstNode(); node; node = node->GetNextSibling())
        top.push_back(node->ItemId());
    const std::shared_ptr<const bool> alive = AliveToken();
    for (HTREEITEM item : top)
        if (TTreeNode* node = *alive ? m_items->GetNode(item) : nullptr)
            node->Expand(true);
}

void TCustomTreeView::FullCollapse()
{
    std::vector<HTREEITEM> top;
    for (TTreeNode* node = m_items->GetFirstNode(); node; node = node->GetNextSibling())
        top.push_back(node->ItemId());
    const std::shared_ptr<const bool> alive = AliveToken();
    // The token is tested before m_items is touched, since a handler may have deleted the tree
    // during the previous collapse.
    for (HTREEITEM item : top)
        if (TTreeNode* node = *alive ? m_items->GetNode(item) : nullptr)
            node->Collapse(true);
}

TTreeNode* TCustomTreeView::Selected() const
{
    return Related(m_items.get(), WindowOf(const_cast<TCustomTreeView*>(this)), TVGN_CARET, nullptr);
}

void TCustomTreeView::SetSelected(TTreeNode* node)
{
    // Null clears the selection; a node that is not in this tree's list is ignored.
    if (!HandleAllocated() || (node && m_items->GetNode(node->ItemId()) != node))
        return;
    SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node ? node->ItemId() : nullptr));
}

TTreeNode* TCustomTreeView::DropTarget() const
{
    return Related(m_items.get(), WindowOf(const_cast<TCustomTreeView*>(this)), TVGN_DROPHILITE, nullptr);
}

void TCustomTreeView::SetDropTarget(TTreeNode* node)
{
    if (!HandleAllocated() || (node && m_items->GetNode(node->ItemId()) != node))
        return;
    SendMessageA(Handle(), TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(node ? node->ItemId() : nullptr));
}

void TCustomTreeView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    // The highlight follows the pointer before the handler runs, so the handler can read
    // DropTarget. Over no icon or label there is no target, and leaving the tree removes it.
    SetDropTarget(state == dsDragLeave ? nullptr : GetNodeAt(x, y));
    TWinControl::DragOver(source, x, y, state, accept);
}

void TCustomTreeView::DragDrop(TObject* source, int x, int y)
{
    // Set before the handler so that it finds the node dropped on in DropTarget, and cleared once
    // the drop is done.
    SetDropTarget(GetNodeAt(x, y));
    const std::shared_ptr<const bool> alive = AliveToken(); // the handler may delete the tree
    TWinControl::DragDrop(source, x, y);
    if (*alive)
        SetDropTarget(nullptr);
}

TTreeNode* TCustomTreeView::TopItem() const
{
    return Related(m_items.get(), WindowOf(const_cast<TCustomTreeView*>(this)), TVGN_FIRSTVISIBLE, nullptr);
}

namespace {

TVHITTESTINFO HitTest(HWND window, int x, int y)
{
    // Without a window the result stays zeroed: no flags and no item, so both callers report
    // nothing hit.
    TVHITTESTINFO info{};
    info.pt = POINT{x, y};
    if (window)
        SendMessageA(window, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

} // namespace

TTreeNode* TCustomTreeView::GetNodeAt(int x, int y) const
{
    const TVHITTESTINFO info = HitTest(WindowOf(const_cast<TCustomTreeView*>(this)), x, y);
    // Only the icon and the label count as the node. A point on its button, its indent or right of
    // its text gives null.
    return (info.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) ? m_items->GetNode(info.hItem) : nullptr;
}

THitTests TCustomTreeView::GetHitTestInfoAt(int x, int y) const
{
    const TVHITTESTINFO info = HitTest(WindowOf(const_cast<TCustomTreeView*>(this)), x, y);
    static const struct {
        UINT flag;
        THitTests test;
    } kTests[] = {
        {TVHT_ABOVE, htAbove},         {TVHT_BELOW, htBelow},           {TVHT_NOWHERE, htNowhere},
        {TVHT_ONITEMBUTTON, htOnButton}, {TVHT_ONITEMICON, htOnIcon},   {TVHT_ONITEMINDENT, htOnIndent},
        {TVHT_ONITEMLABEL, htOnLabel}, {TVHT_ONITEMRIGHT, htOnRight},   {TVHT_ONITEMSTATEICON, htOnStateIcon},
        {TVHT_TOLEFT, htToLeft},       {TVHT_TORIGHT, htToRight},
    };
    THitTests tests = 0;
    for (const auto& t : kTests)
        if (info.flags & t.flag)
            tests |= t.test;
    // TVHT_ONITEM combines the icon, label and state icon bits, so a hit on the label yields both
    // htOnLabel and htOnItem.
    if (info.flags & TVHT_ONITEM)
        tests |= htOnItem;
    return tests;
}

bool TCustomTreeView::CanEdit(TTreeNode* node)
{
    bool allow = true;
    // The handler is called through a local copy, which stays intact if the handler reassigns the
    // event or deletes the tree. The other event methods below do the same. Without a handler the
    // action is allowed.
    const TTVEditingEvent handler = OnEditing;
    if (handler)
        handler(this, node, allow);
    return allow;
}

void TCustomTreeView::Edit(TTreeNode* node, AnsiString& text)
{
    const TTVEditedEvent handler = OnEdited;
    if (handler)
        handler(this, node, text);
}

// A label edit ended with a text: the node takes what OnEdited leaves (the class is answered
// FALSE, so only the node sets the label).
void TCustomTreeView::EndLabelEdit(TMessage& message)
{
    const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(message.LParam);
    message.Result = FALSE;
    TTreeNode* node = m_items->GetNode(info->item.hItem);
    // A null text means the edit was cancelled, so OnEdited does not fire.
    if (!node || !info->item.pszText)
        return;
    const HTREEITEM item = info->item.hItem;
    AnsiString text(info->item.pszText);
    const std::shared_ptr<const bool> alive = AliveToken();
    Edit(node, text);
    // The handler may have deleted the node or the tree; the text is set only if the same node
    // still stands under its handle.
    if (*alive && m_items->GetNode(item) == node)
        node->SetText(text);
}

// Asked from two places: by TTreeNode::Expand before it sends its message, and by Notify for
// expansions the class starts.
bool TCustomTreeView::CanExpand(TTreeNode* node)
{
    bool allow = true;
    const TTVExpandingEvent handler = OnExpanding;
    if (handler)
        handler(this, node, allow);
    return allow;
}

// Only reports an expansion that has taken place; the expanding itself is TTreeNode::Expand.
void TCustomTreeView::Expand(TTreeNode* node)
{
    const TTVExpandedEvent handler = OnExpanded;
    if (handler)
        handler(this, node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* node)
{
    bool allow = true;
    const TTVCollapsingEvent handler = OnCollapsing;
    if (handler)
        handler(this, node, allow);
    return allow;
}

void TCustomTreeView::Collapse(TTreeNode* node)
{
    const TTVExpandedEvent handler = OnCollapsed;
    if (handler)
        handler(this, node);
}

// The node is null when the selection is about to be cleared, so a handler must expect that. The
// same holds for Change.
bool TCustomTreeView::CanChange(TTreeNode* node)
{
    bool allow = true;
    const TTVChangingEvent handler = OnChanging;
    if (handler)
        handler(this, node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* node)
{
    const TTVChangedEvent handler = OnChange;
    if (handler)
        handler(this, node);
}

// Only fires OnDeletion and removes nothing; ItemDeleted calls it just before it frees the node.
void TCustomTreeView::Delete(TTreeNode* node)
{
    const TTVExpandedEvent handler = OnDeletion;
    if (handler)
        handler(this, node);
}

// The class's notifications, reflected to the control.
void TCustomTreeView::Notify(TMessage& message)
{
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    if (!header)
        return;
    // The notification structures begin with the NMHDR, so the header pointer may be cast to the
    // larger one. This view suits the TVN codes that carry an NMTREEVIEW; the label edit codes use
    // NMTVDISPINFO instead.
    const auto* tree = reinterpret_cast<const NMTREEVIEWA*>(header);
    switch (header->code) {
    case TVN_ITEMEXPANDING: {
        TTreeNode* node = m_items->GetNode(tree->itemNew.hItem);
        if (!node || m_manualNotify)
            return;
        // The action can carry extra flag bits, which are masked off before the comparison.
        const UINT action = tree->action & TVE_ACTIONMASK;
        const bool allow = action == TVE_COLLAPSE ? CanCollapse(node) : CanExpand(node);
        // The class takes TRUE as a refusal, so the handler's answer is inverted, here and for the
        // selection and label edit codes.
        message.Result = allow ? FALSE : TRUE;
        return;
    }
    case TVN_ITEMEXPANDED:
        if (TTreeNode* node = m_items->GetNode(tree->itemNew.hItem))
            (tree->action & TVE_ACTIONMASK) == TVE_COLLAPSE ? Collapse(node) : Expand(node);
        return;
    case TVN_SELCHANGING: {
        TTreeNode* node = m_items->GetNode(tree->itemNew.hItem);
        message.Result = CanChange(node) ? FALSE : TRUE;
        return;
    }
    case TVN_SELCHANGED:
        Change(m_items->GetNode(tree->itemNew.hItem));
        return;
    case TVN_DELETEITEM:
        // For a deletion the item is in itemOld; the expand and selection cases read itemNew.
        m_items->ItemDeleted(tree->itemOld.hItem);
        return;
    case TVN_BEGINLABELEDITA: {
        TTreeNode* node = m_items->GetNode(reinterpret_cast<const NMTVDISPINFOA*>(header)->item.hItem);
        message.Result = node && CanEdit(node) ? FALSE : TRUE;
        return;
    }
    case TVN_ENDLABELEDITA:
        EndLabelEdit(message);
        return;
    case TVN_BEGINDRAG:
        // A drag starts by itself only in automatic mode; otherwise the notification is dropped.
        if (DragMode() == dmAutomatic)
            BeginDrag(true);
        return;
    default:
        return;
    }
}

void TCustomTreeView::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CN_NOTIFY:
        // Notifications end here and are not passed to the base class, while WM_DESTROY still goes
        // on to it after the nodes are gone.
        Notify(message);
        return;
    case WM_DESTROY:
        // The class deletes its items as its window goes: their nodes go now, with OnDeletion.
        m_items->Clear();
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}
