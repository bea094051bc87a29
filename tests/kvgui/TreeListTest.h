// Shared fixture of the tree-list tests: a control made by the factory under a logging parent
// that receives its notifications as message 0x9100.
#pragma once

#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVTreeListCtrl.h"

#include <string>
#include <vector>

namespace kvtest {

// Gives tree-list tests a live control under a 400 by 300 logging parent window. Setup creates the
// parent first, since the control is made as its child, and teardown destroys the control while
// the parent member still exists. The helpers then insert items, read labels back and count what
// the parent logged.
inline constexpr UINT kTreeNotify = 0x9100;

class TreeListTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 400, 300));
        const RECT r{10, 10, 210, 210};
        tree = static_cast<CKVTreeListCtrl*>(CreateTreeListCtrl(&parent, &r, nullptr, nullptr, 7, 0, 0, 0));
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->m_hWnd, nullptr);
    }
    void TearDown() override
    {
        DestroyTreeListCtrl(tree);
        tree = nullptr;
        ControlTest::TearDown();
    }
    HTREEITEM Add(const char* text, HTREEITEM parentItem = TVI_ROOT, HTREEITEM after = TVI_LAST)
    {
        return tree->InsertItem(text, parentItem, after);
    }
    // Walks one level only: the labels of an item's direct children in sibling order, without
    // their own children. An item with no children gives an empty vector.
    std::vector<std::string> Labels(HTREEITEM parentItem = TVI_ROOT)
    {
        std::vector<std::string> out;
        for (HTREEITEM h = tree->GetChildItem(parentItem); h; h = tree->GetNextSiblingItem(h))
            out.push_back(tree->GetItemText(h).GetString());
        return out;
    }
    // Each matching entry adds 1 through the bool. The count covers the whole log since it was
    // last cleared, creation included.
    int Notifications(UINT code) const
    {
        int n = 0;
        for (const Logged& l : parent.log)
            n += l.message == kTreeNotify && l.wParam == code;
        return n;
    }

    ParentWindow parent;
    CKVTreeListCtrl* tree = nullptr;
};

} // namespace kvtest
