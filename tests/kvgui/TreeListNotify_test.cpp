// The tree list's notification channel (message and listeners, masks and guards), focus and
// header notifications, label editing and sorting.
#include "TreeListTest.h"

#include <cstring>

namespace {

using kvtest::TreeListTest;

// Records the listener calls it receives, and may answer a cursor.
class RecorderTreeListNotify : public CKVTreeListCtrlListener {
public:
    // The tree is used only when reenter is set, so a recorder that leaves it off may be built
    // with a null tree, as TreeListLabelEdit does.
    explicit RecorderTreeListNotify(CKVTreeListCtrl* tree, HCURSOR answer = nullptr) : tree(tree), answer(answer) {}
    void OnTreeListLButtonDown(CKV_Sender*, TLCNMessage*) override { codes.push_back(2); }
    void OnTreeListItemExpanded(CKV_Sender*, TLCNMessage*) override { codes.push_back(9); }
    // The code is logged before notifying again, so a nested call that got through would show up
    // as a second 11.
    void OnTreeListSelectionChanged(CKV_Sender*, int cause) override
    {
        codes.push_back(11);
        if (reenter)
            tree->Notify(TLCN_SELCHANGED, cause);
    }
    void OnTreeListLayoutModeChanged(CKV_Sender*) override { codes.push_back(12); }
    // Callbacks with an argument log their code times 100 plus the argument, so one list of
    // numbers holds both the order and the values: sizes change 4 becomes 1304, lost focus 3300, a
    // click on column 2 becomes 3502.
    void OnTreeListSizesChanged(CKV_Sender*, int which) override { codes.push_back(1300 + which); }
    HCURSOR OnTreeListCursorQuery(CKV_Sender*, POINT*) override
    {
        codes.push_back(22);
        return answer;
    }
    void OnTreeListFocusChanged(CKV_Sender*, int gained) override
    {
        if (!ignoreFocus)
            codes.push_back(3300 + gained);
    }
    // The message carries the text as a C string in extra. It is copied so that it can still be
    // checked after the edit has closed.
    void OnTreeListLabelEdited(CKV_Sender*, TLCNMessage* m) override
    {
        codes.push_back(34);
        edited = reinterpret_cast<const char*>(m->extra);
    }
    void OnTreeListColumnClicked(CKV_Sender*, NMHEADERA* h) override { codes.push_back(3500 + h->iItem); }

    CKVTreeListCtrl* tree;
    HCURSOR answer;
    bool reenter = false;
    bool ignoreFocus = false;
    std::vector<int> codes;
    std::string edited;
};

class TreeListNotify : public TreeListTest {
protected:
    // DestroyingTheTreeWithAnOpenEdit leaves tree null, and then only the base teardown may run.
    void TearDown() override
    {
        if (tree)
            tree->DeleteAllItems();
        TreeListTest::TearDown();
    }
    MSG Key(HWND window, WPARAM key)
    {
        MSG m{};
        m.hwnd = window;
        m.message = WM_KEYDOWN;
        m.wParam = key;
        return m;
    }
    // A posted key waits in the queue until Pump runs, so the key has been handled when this
    // returns.
    void PressKey(HWND window, WPARAM key)
    {
        ::PostMessageA(window, WM_KEYDOWN, key, 0);
        kvtest::Pump();
    }
};

TEST_F(TreeListNotify, RecordCodesNeedAMessageTargetWhileOthersReachListeners)
{
    RecorderTreeListNotify listener(tree);
    tree->AddListener(&listener);
    tree->SetExStyle(KVTVX_USE_LISTENER_CALLBACKS);
    HTREEITEM a = Add("a");
    Add("a1", a);
    // No message target is set yet, so this expansion and the button record below are dropped,
    // although the listener is registered and its flag is on.
    tree->Expand(a, TVE_EXPAND);
    tree->NotifyRecord(TLCN_LBUTTONDOWN, a, nullptr, 0, 0);
    tree->Notify(TLCN_SELCHANGED, 2);
    EXPECT_EQ(listener.codes, (std::vector<int>{11})) << "notifyMsg -1 drops codes 2 and 9";

    listener.codes.clear();
    tree->SetNotify(kvtest::kTreeNotify, &parent);
    // The item is already expanded, so it is collapsed first to make the next call a real change.
    // The recorder has no handler for collapsing; that notification shows up only in the parent's
    // count.
    tree->Expand(a, TVE_COLLAPSE);
    tree->Expand(a, TVE_EXPAND);
    tree->NotifyRecord(TLCN_LBUTTONDOWN, a, nullptr, 0, 0);
    EXPECT_EQ(listener.codes, (std::vector<int>{9, 2}));
    EXPECT_EQ(Notifications(TLCN_LBUTTONDOWN), 1);
    EXPECT_EQ(Notifications(TLCN_ITEMCOLLAPSED), 1);

    // Without the listener flag only the message goes out.
    listener.codes.clear();
    tree->SetExStyle(0);
    tree->Notify(TLCN_SELCHANGED, 1);
    EXPECT_TRUE(listener.codes.empty());
    EXPECT_EQ(Notifications(TLCN_SELCHANGED), 1);
    // And with messages disabled only the listener.
    tree->SetExStyle(KVTVX_DISABLE_WINDOWS_MESSAGES | KVTVX_USE_LISTENER_CALLBACKS);
    tree->Notify(TLCN_SELCHANGED, 1);
    // The count still includes the message from the previous step, so staying at 1 means that this
    // call sent none.
    EXPECT_EQ(Notifications(TLCN_SELCHANGED), 1);
    EXPECT_EQ(listener.codes, (std::vector<int>{11}));
    tree->RemoveListener(&listener);
}

TEST_F(TreeListNotify, MasksGuardsAndTheLastAnswer)
{
    // These handles are made-up values that are only compared, never used as cursors. They differ
    // so that the answer tells which listener gave it.
    auto first = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x1111));
    auto last = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x2222));
    RecorderTreeListNotify all(tree, first), sizesOnly(tree, last), cursors(tree, last);
    tree->AddListener(&all);
    // In both masks the bit is one above the recorded code: 0x4000 is bit 14 for code 13, and
    // 0x800000 is bit 23 for code 22.
    tree->AddListenerWithMask(&sizesOnly, 0x4000);
    tree->AddListenerWithMask(&cursors, 0x800000);
    tree->SetExStyle(KVTVX_DISABLE_WINDOWS_MESSAGES | KVTVX_USE_LISTENER_CALLBACKS);
    tree->SetNotify(kvtest::kTreeNotify, &parent);

    tree->SetTileSize(32, 32);
    tree->SetLayoutMode(1);
    POINT p{1, 2};
    // Two listeners hear this query. The first answers 0x1111 and the later one 0x2222, and the
    // later answer is returned. sizesOnly would give the same value, but its mask keeps the query
    // from it.
    EXPECT_EQ(tree->Notify(TLCN_CURSORQUERY, reinterpret_cast<LPARAM>(&p)), reinterpret_cast<LRESULT>(last));
    EXPECT_EQ(all.codes, (std::vector<int>{1304, 12, 22}));
    EXPECT_EQ(sizesOnly.codes, (std::vector<int>{1304}));
    EXPECT_EQ(cursors.codes, (std::vector<int>{22}));
    EXPECT_TRUE(parent.log.empty()) << "messages are disabled";

    // A listener that sends the same code again while it is being told is not called twice.
    all.codes.clear();
    // Without the guard, the handler and Notify would call each other without end.
    all.reenter = true;
    tree->Notify(TLCN_SELCHANGED, 1);
    EXPECT_EQ(all.codes, (std::vector<int>{11}));
    // The recorders are locals and the tree outlives them, so each must be unregistered before the
    // test returns.
    for (RecorderTreeListNotify* r : {&all, &sizesOnly, &cursors})
        tree->RemoveListener(r);
}

TEST_F(TreeListNotify, FocusAndHeaderNotifications)
{
    RecorderTreeListNotify listener(tree);
    tree->AddListener(&listener);
    tree->SetExStyle(KVTVX_USE_LISTENER_CALLBACKS);
    tree->SetNotify(kvtest::kTreeNotify, &parent);
    // Focus starts on the parent so that the tree really gains it next. One gain and one loss
    // follow, which make two messages and the codes 3301 and 3300.
    parent.SetFocus();
    tree->SetFocus();
    parent.SetFocus();
    EXPECT_EQ(Notifications(TLCN_FOCUS), 2);
    EXPECT_EQ(listener.codes, (std::vector<int>{3301, 3300}));

    // The header is asked for only after the style is on, as the style is what brings it into
    // being.
    tree->SetStyle(tree->GetStyle() | KVTV_HEADERCTRL);
    CHeadCtrlEx* header = tree->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    tree->InsertColumn(1, 11);
    tree->InsertColumn(2, 12);
    // Builds the WM_NOTIFY a header control sends its parent and hands it straight to the tree, so
    // no mouse input is needed. The return value is the tree's answer, where nonzero refuses the
    // drag or the resize.
    auto send = [&](UINT code, int index) {
        NMHEADERA nm{};
        nm.hdr.hwndFrom = header->m_hWnd;
        nm.hdr.idFrom = CKVTreeListCtrl::kHeaderId;
        nm.hdr.code = code;
        nm.iItem = index;
        return tree->SendMessage(WM_NOTIFY, CKVTreeListCtrl::kHeaderId, reinterpret_cast<LPARAM>(&nm));
    };
    // Column 0 can be neither moved nor resized, column 1 can be resized but not moved, and column
    // 2 can be moved. Ending a drag on column 1 is refused as well.
    const struct {
        UINT code;
        int index;
        LRESULT refused;
    } cases[] = {
        {HDN_BEGINDRAG, 0, 1}, {HDN_BEGINDRAG, 1, 1}, {HDN_BEGINDRAG, 2, 0},
        {HDN_BEGINTRACK, 0, 1}, {HDN_BEGINTRACK, 1, 0}, {HDN_ENDDRAG, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(send(c.code, c.index), c.refused) << c.code << " " << c.index;
    listener.codes.clear();
    EXPECT_EQ(send(HDN_ITEMCLICK, 2), 0);
    EXPECT_EQ(listener.codes, (std::vector<int>{3502}));
    EXPECT_EQ(Notifications(TLCN_COLUMNCLICK), 1);
    tree->RemoveListener(&listener);
}

class TreeListLabelEdit : public TreeListNotify {
protected:
    // Opening and closing an edit moves the focus, and ignoreFocus keeps those codes out of the
    // lists the tests compare.
    void SetUp() override
    {
        TreeListNotify::SetUp();
        listener.ignoreFocus = true;
        tree->AddListener(&listener);
        tree->SetExStyle(KVTVX_USE_LISTENER_CALLBACKS);
        tree->SetNotify(kvtest::kTreeNotify, &parent);
        item = Add("old");
    }
    // The listener is a member of the fixture, so it is unregistered while the tree still exists,
    // before the base teardown takes the tree down.
    void TearDown() override
    {
        if (tree)
            tree->RemoveListener(&listener);
        TreeListNotify::TearDown();
    }
    // Keeps the edit's window handle, which can still be tested after the dialog has gone. A
    // failure is noted with EXPECT because the fatal ASSERT macros cannot be used in a function
    // that returns a value.
    CKV_LabelDlg* Open(const RECT* rect = nullptr)
    {
        CKV_LabelDlg* dlg = tree->EditLabel(item, nullptr, rect);
        EXPECT_NE(dlg, nullptr);
        if (dlg)
            edit = dlg->GetEdit()->m_hWnd;
        return dlg;
    }
    RecorderTreeListNotify listener{nullptr};
    HTREEITEM item = nullptr;
    HWND edit = nullptr;
};

TEST_F(TreeListLabelEdit, EnterAndClickOutsideReportTheTextEscapeNothing)
{
    CKV_LabelDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(::GetFocus(), edit);
    ::SetWindowTextA(edit, "new text");
    PressKey(edit, VK_RETURN);
    EXPECT_EQ(tree->GetOpenLabelEdit(), nullptr);
    EXPECT_EQ(listener.codes, (std::vector<int>{34}));
    EXPECT_EQ(listener.edited, "new text");
    EXPECT_EQ(Notifications(TLCN_LABELEDITED), 1);
    EXPECT_STREQ(tree->GetItemText(item).GetString(), "old") << "the owner sets the label";

    listener.codes.clear();
    Open();
    ::SetWindowTextA(edit, "ignored");
    PressKey(edit, VK_ESCAPE);
    EXPECT_TRUE(listener.codes.empty());
    EXPECT_EQ(tree->GetOpenLabelEdit(), nullptr);

    // This rectangle has no width (left and right are both 5), yet the edit must open and take
    // text.
    const RECT thin{5, 5, 5, 25};
    Open(&thin);
    ::SetWindowTextA(edit, "clicked away");
    // Losing the focus ends the edit the way Enter does: the text is reported, not dropped. Pump
    // lets posted work finish before the checks.
    parent.SetFocus();
    kvtest::Pump();
    EXPECT_EQ(listener.codes, (std::vector<int>{34}));
    EXPECT_EQ(listener.edited, "clicked away");
}

TEST_F(TreeListLabelEdit, ASecondCloseDuringDestructionDoesNothing)
{
    // Closes the dialog again from inside its own closed callback and notes the state before and
    // after that call.
    struct Closer : CKV_LabelDlgListener {
        void OnLabelDlgClosed(CKV_Sender* s) override
        {
            auto* dlg = static_cast<CKV_LabelDlg*>(s->sender);
            states.push_back(dlg->GetState());
            dlg->Close(TRUE);
            states.push_back(dlg->GetState());
        }
        std::vector<UINT> states;
    } closer;
    CKV_LabelDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    dlg->AddListener(&closer);
    dlg->Close(FALSE);
    // Two entries mean that the callback ran once, since a second run would have added two more.
    // Both show kClosing, so the nested call left the state alone.
    EXPECT_EQ(closer.states, (std::vector<UINT>{CKV_LabelDlg::kClosing, CKV_LabelDlg::kClosing}));
    EXPECT_EQ(listener.codes, (std::vector<int>{34}));
}

TEST_F(TreeListLabelEdit, DeletingTheEditedItemCancelsTheEdit)
{
    // The edited item is a child and its parent is what gets deleted, so the cancel has to work
    // for a whole subtree.
    HTREEITEM top = Add("top");
    item = Add("child", top);
    Open();
    tree->DeleteItem(top);
    EXPECT_EQ(tree->GetOpenLabelEdit(), nullptr);
    EXPECT_EQ(Notifications(TLCN_LABELEDITED), 0);
    // Opening the edit brought the child into view, expanding its parent (9); nothing was edited.
    EXPECT_EQ(listener.codes, (std::vector<int>{9}));
}

TEST_F(TreeListLabelEdit, DestroyingTheTreeWithAnOpenEdit)
{
    Open();
    ASSERT_NE(tree->GetOpenLabelEdit(), nullptr);
    // This must be done by hand before the tree goes, because the fixture skips it once tree is
    // null.
    tree->RemoveListener(&listener);
    DestroyTreeListCtrl(tree);
    tree = nullptr;
    // The handle saved by Open shows that the edit window went down together with the tree.
    EXPECT_FALSE(::IsWindow(edit));
    EXPECT_EQ(Notifications(TLCN_LABELEDITED), 0);
}

TEST_F(TreeListNotify, TheDragListHoldsNoDeletedItem)
{
    tree->SetNotify(kvtest::kTreeNotify, &parent);
    HTREEITEM a = Add("a");
    HTREEITEM b = Add("b");
    HTREEITEM b1 = Add("b1", b);
    HTREEITEM c = Add("c");
    tree->Expand(b, TVE_EXPAND);
    // Three items get the state that RebuildDragList collects. b is left out on purpose: only its
    // child is in the list.
    for (HTREEITEM h : {a, b1, c})
        tree->SetItemState(h, 0x12);
    tree->RebuildDragList();
    ASSERT_EQ(tree->GetDragList().count, 3);
    // Deleting b takes b1 with it. The list must lose b1 without another rebuild, and c moves from
    // index 2 to index 1.
    tree->DeleteItem(b);
    const TLCNDragList& list = tree->GetDragList();
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.items[0], a);
    EXPECT_EQ(list.items[1], c);
}

// ---------------------------------------------------------------------------------------------
// Sorting

int CompareData(LPARAM a, LPARAM b, int column)
{
    return column == 1 ? static_cast<int>(a - b) : static_cast<int>(b - a);
}

// The letter falls as the data grows: 1 gives j, 2 gives i, 3 gives h. With the same key on both
// sides, text order is therefore the reverse of data order.
int ColumnText(LPARAM data, char* buffer, int size, const char* key, UINT* format)
{
    std::snprintf(buffer, static_cast<size_t>(size), "%s-%c", key, static_cast<char>('a' + 10 - data));
    *format = 0;
    return 0;
}

class TreeListSort : public TreeListNotify {};

TEST_F(TreeListSort, LabelsIgnoreCaseAscendingDescendingAndRecursive)
{
    for (const char* s : {"delta", "Alpha", "charlie", "BRAVO"})
        Add(s);
    // Taken before sorting, when delta is the first item. The handle keeps naming delta after it
    // has moved to another position.
    HTREEITEM p = tree->GetRootItem();
    for (const char* s : {"z", "Y", "x"})
        Add(s, p);
    tree->SortChildren(TVI_ROOT, TRUE, FALSE);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Alpha", "BRAVO", "charlie", "delta"}));
    EXPECT_EQ(Labels(p), (std::vector<std::string>{"z", "Y", "x"})) << "not recursive";
    // A null parent stands for the top level here, as TVI_ROOT does elsewhere.
    tree->SortChildrenEx(nullptr, FALSE, TRUE, 0);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"delta", "charlie", "BRAVO", "Alpha"}));
    EXPECT_EQ(Labels(p), (std::vector<std::string>{"z", "Y", "x"}));
    tree->SortChildren(TVI_ROOT, TRUE, TRUE);
    // This is where ignoring case shows, because plain byte order would put Y before x.
    EXPECT_EQ(Labels(p), (std::vector<std::string>{"x", "Y", "z"}));
}

TEST_F(TreeListSort, ByColumnSortsTheSecondLevelWithCompareOrText)
{
    // Two levels: g { 3, 0, 1, 2 } and h { 5, 4 }; the top level is never reordered.
    HTREEITEM g = tree->InsertItem("g", 0, TVI_ROOT, TVI_LAST);
    HTREEITEM h = tree->InsertItem("h", 0, TVI_ROOT, TVI_LAST);
    for (LPARAM d : {3, 0, 1, 2})
        tree->InsertItem(std::to_string(d).c_str(), d, g, TVI_LAST);
    for (LPARAM d : {5, 4})
        tree->InsertItem(std::to_string(d).c_str(), d, h, TVI_LAST);
    Add("k", h);
    // No compare is passed and SetTextCallback has not been called yet, so there is nothing to
    // sort by and the call reports FALSE.
    EXPECT_FALSE(tree->SortChildrenByColumn(TVI_ROOT, 1, TRUE, FALSE)) << "neither compare nor text callback";

    // h's first child has data: sorted; g's first child (3) too. Data 0 goes last.
    EXPECT_TRUE(tree->SortChildrenByColumnEx(TVI_ROOT, 1, TRUE, FALSE, CompareData));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"g", "h"}));
    // Data 0 would come first in ascending order, but it is kept at the end whatever the
    // direction.
    EXPECT_EQ(Labels(g), (std::vector<std::string>{"1", "2", "3", "0"}));
    EXPECT_EQ(Labels(h), (std::vector<std::string>{"4", "5", "k"}));
    tree->SortChildrenByColumnEx(TVI_ROOT, 1, FALSE, FALSE, CompareData);
    EXPECT_EQ(Labels(g), (std::vector<std::string>{"3", "2", "1", "0"}));
    // Still ascending, but CompareData reverses for column 2, so the order comes out as 3, 2, 1.
    tree->SortChildrenByColumnEx(TVI_ROOT, 2, TRUE, FALSE, CompareData);
    EXPECT_EQ(Labels(g), (std::vector<std::string>{"3", "2", "1", "0"})) << "the column reaches the compare";

    // The text callback: text "1-j" for data 1 ... larger data sort first ascending.
    tree->SetTextCallback(ColumnText);
    tree->SortChildrenByColumn(TVI_ROOT, 1, TRUE, FALSE);
    EXPECT_EQ(Labels(g), (std::vector<std::string>{"3", "2", "1", "0"}));
    // Data 0 gives the letter k, which would lead in descending order. It still goes last, so the
    // rule for 0 outranks the text.
    tree->SortChildrenByColumn(TVI_ROOT, 1, FALSE, FALSE);
    EXPECT_EQ(Labels(g), (std::vector<std::string>{"1", "2", "3", "0"}));
}

TEST_F(TreeListSort, ByColumnRecursiveDescendsIntoSortedChildren)
{
    HTREEITEM top = tree->InsertItem("top", 1, TVI_ROOT, TVI_LAST);
    HTREEITEM mid = tree->InsertItem("mid", 9, top, TVI_LAST);
    tree->InsertItem("other", 8, top, TVI_LAST);
    for (LPARAM d : {3, 1, 2})
        tree->InsertItem(std::to_string(d).c_str(), d, mid, TVI_LAST);
    // Below the root: top's children are sorted (mid 9, other 8), then with recursion mid's.
    tree->SortChildrenByColumnEx(TVI_ROOT, 1, TRUE, FALSE, CompareData);
    EXPECT_EQ(Labels(top), (std::vector<std::string>{"other", "mid"}));
    EXPECT_EQ(Labels(mid), (std::vector<std::string>{"3", "1", "2"}));
    // mid is now the second child, after other, so the recursion has to go on past the first child
    // to reach 3, 1, 2.
    tree->SortChildrenByColumnEx(TVI_ROOT, 1, TRUE, TRUE, CompareData);
    EXPECT_EQ(Labels(mid), (std::vector<std::string>{"1", "2", "3"}));
}

} // namespace
