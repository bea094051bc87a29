// The class library's tree view on the standard class: children filled lazily by OnExpanding
// (asked by every program expansion and again after a collapse that resets the children),
// OnDeletion for every node, sorting one level, hit tests, the selection kept visible without the
// focus, and a derived class seeing the window's messages before the class.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// A tree that logs the messages it sees before the class does.
class TLoggingTree : public TTreeView {
public:
    // Just a reference is kept, so the vector has to outlive the tree. The fixture destroys the
    // form, and the tree with it, while its members still exist.
    TLoggingTree(TComponent* owner, std::vector<std::string>& log) : TTreeView(owner), m_log(log) {}

protected:
    // The entry is made before the inherited call, so it stands ahead of whatever events the class
    // raises for the same message. Without the inherited call the tree would not react at all.
    void WndProc(TMessage& message) override
    {
        if (message.Msg == WM_LBUTTONDOWN)
            m_log.push_back("WM_LBUTTONDOWN");
        if (message.Msg == WM_KEYUP)
            m_log.push_back("WM_KEYUP");
        TTreeView::WndProc(message);
    }

private:
    std::vector<std::string>& m_log;
};

class VclTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        // With the manual clock, time moves when the test says so, and the speed of the machine
        // cannot decide how clicks are taken.
        test::UseManualClock();
        test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        // Without a border the client area starts at the form's corner, so screen point 100,100 is
        // pixel 0,0 of its image. The paint test counts on that.
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 320, 240);
        form->Show();
        // The form owns the tree and deletes it, so the fixture keeps a plain pointer.
        tree = new TLoggingTree(form.get(), log);
        tree->SetParent(form.get());
        tree->SetBounds(10, 10, 200, 200);
        // The node's text is copied here because the node is gone after the event.
        tree->OnDeletion = [this](TObject*, TTreeNode* node) { deleted.push_back(node->Text().str()); };
    }
    void TearDown() override
    {
        // The form goes before the window system is reset, as destroying the tree still sends
        // messages and OnDeletion calls that write to log and deleted.
        form.reset();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    // Takes a point in the tree's client area. The pointer is moved there before the press, and
    // all three inputs are handled in the pump at the end.
    void Click(const TPoint& client)
    {
        const TPoint at = tree->ClientToScreen(client);
        InjectMouseMove(at.x, at.y);
        InjectMouseButton(MouseButton::Left, true, at.x, at.y);
        InjectMouseButton(MouseButton::Left, false, at.x, at.y);
        lwtest::Pump();
    }

    // Walks one level in sibling order and leaves grandchildren out, so it shows both the content
    // and the sorting of that level.
    static std::vector<std::string> ChildTexts(TTreeNode* parent)
    {
        std::vector<std::string> out;
        for (TTreeNode* n = parent->GetFirstChild(); n; n = n->GetNextSibling())
            out.push_back(n->Text().str());
        return out;
    }

    std::unique_ptr<TForm> form;
    TLoggingTree* tree = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> deleted;
};

TEST_F(VclTreeViewTest, ChildrenAreFilledByOnExpandingEachTimeTheProgramOrTheUserExpands)
{
    TTreeNode* folder = tree->Items()->Add(nullptr, "folder");
    // Marks the folder as expandable while it has no children yet, which gives it a button and
    // lets OnExpanding supply them.
    folder->SetHasChildren(true);
    int asked = 0;
    bool allow = true;
    tree->OnExpanding = [&](TObject* sender, TTreeNode* node, bool& allowExpansion) {
        EXPECT_EQ(sender, tree);
        EXPECT_EQ(node, folder);
        ++asked;
        allowExpansion = allow;
        // Children are added just when there are none, so a repeated expansion does not double
        // them.
        if (allow && node->Count() == 0) {
            tree->Items()->AddChild(node, "one");
            tree->Items()->AddChild(node, "two");
        }
    };

    // A refusal still counts as a question, but leaves the folder collapsed and unfilled.
    allow = false;
    folder->Expand(false);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(folder->Expanded());
    allow = true;
    folder->Expand(false);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(folder->Expanded());
    EXPECT_EQ(ChildTexts(folder), (std::vector<std::string>{"one", "two"}));
    // Expanded once already: the class would not ask again, the program's expansion does.
    folder->Collapse(false);
    folder->Expand(false);
    EXPECT_EQ(asked, 3);

    // A collapse that resets the children deletes them (OnDeletion) and the next expansion, here
    // the user's click on the button, fills them again.
    SendMessageA(tree->Handle(), TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET,
                 reinterpret_cast<LPARAM>(folder->ItemId()));
    EXPECT_EQ(deleted, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(folder->Count(), 0);
    EXPECT_EQ(tree->Items()->Count(), 1);
    // The folder keeps its expandable mark after losing its children; without it there would be no
    // button to click.
    ASSERT_TRUE(folder->HasChildren());
    const TRect label = folder->DisplayRect(true);
    int button = -1;
    // The button's place depends on the indent, so it is searched for from the left edge to the
    // label at half the row's height. The value -1 means that none was found.
    for (int x = 0; x < label.left; ++x)
        if (tree->GetHitTestInfoAt(x, (label.top + label.bottom) / 2) & htOnButton) {
            button = x;
            break;
        }
    ASSERT_GE(button, 0);
    Click(TPoint(button, (label.top + label.bottom) / 2));
    // The click asks a fourth time, and as the count was 0 again the handler adds both children
    // anew.
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(folder->Expanded());
    EXPECT_EQ(folder->Count(), 2);
}

TEST_F(VclTreeViewTest, EveryNodeGetsOnDeletionByDeleteClearAndTheTreesEnd)
{
    TTreeNodes* items = tree->Items();
    TTreeNode* a = items->Add(nullptr, "a");
    TTreeNode* a1 = items->AddChild(a, "a1");
    items->AddChild(a1, "a1x");
    items->Add(a, "b");
    // Insert places the node before a, while Add with a sibling appended "b" at the end of that
    // level. In tree order the items are now "before a", a, a1, a1x, b, so index 2 is a1 and index
    // 3 is a1x, whose level counted from 0 is 2.
    items->Insert(a, "before a");
    EXPECT_EQ(items->Count(), 5);
    EXPECT_EQ(items->GetFirstNode()->Text(), "before a");
    EXPECT_EQ(items->Item(2)->Text(), "a1");
    EXPECT_EQ(items->Item(3)->Level(), 2);

    a1->Delete();
    // The child is reported before its parent, and removing both leaves 3 of the 5 nodes.
    EXPECT_EQ(deleted, (std::vector<std::string>{"a1x", "a1"}));
    EXPECT_EQ(items->Count(), 3);
    deleted.clear();
    items->Clear();
    EXPECT_EQ(deleted.size(), 3u);
    EXPECT_EQ(items->Count(), 0);
    EXPECT_EQ(items->GetFirstNode(), nullptr);

    // The tree's end reports every node once, while the handler may still use the nodes.
    deleted.clear();
    TTreeNode* x = items->Add(nullptr, "x");
    items->AddChild(x, "x1");
    items->Add(nullptr, "y");
    std::vector<std::string>* record = &deleted;
    tree->OnDeletion = [record](TObject*, TTreeNode* node) { record->push_back(node->Text().str()); };
    // Deleting the tree directly also takes it off the form's list of owned components, so
    // TearDown does not delete it again.
    delete tree;
    tree = nullptr;
    // Sorting leaves the order of the reports open while still catching a node that is missing or
    // reported twice.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"x", "x1", "y"}));
}

TEST_F(VclTreeViewTest, AlphaSortSortsOneLevelAndSortTypeKeepsAddedNodesInOrder)
{
    TTreeNodes* items = tree->Items();
    TTreeNode* top = items->Add(nullptr, "top");
    items->Add(nullptr, "another");
    for (const char* text : {"pear", "apple", "fig"})
        items->AddChild(top, text);
    // pear is the first child at this point because nothing has been sorted yet.
    TTreeNode* pear = top->GetFirstChild();
    items->AddChild(pear, "z");
    items->AddChild(pear, "b");
    // Sorts the direct children of top. The children of pear stay z, b and the root level stays
    // top, another.
    EXPECT_TRUE(top->AlphaSort());
    EXPECT_EQ(ChildTexts(top), (std::vector<std::string>{"apple", "fig", "pear"}));
    EXPECT_EQ(ChildTexts(pear), (std::vector<std::string>{"z", "b"}));
    EXPECT_EQ(items->GetFirstNode()->Text(), "top");
    // Sorting moves the node without replacing it: the pointer still works and the index went from
    // 0 to 2.
    EXPECT_EQ(pear->Index(), 2);

    // Unlike AlphaSort on one node, setting the sort type orders the existing nodes on all levels
    // at once.
    tree->SetSortType(stText);
    EXPECT_EQ(items->GetFirstNode()->Text(), "another");
    EXPECT_EQ(ChildTexts(pear), (std::vector<std::string>{"b", "z"}));
    // With the sort type set, a new child goes straight to its sorted place, here between apple
    // and fig.
    items->AddChild(top, "banana");
    EXPECT_EQ(ChildTexts(top), (std::vector<std::string>{"apple", "banana", "fig", "pear"}));
}

TEST_F(VclTreeViewTest, HitTestsFindTheNodeAndADerivedClassSeesClicksFirst)
{
    TTreeNode* first = tree->Items()->Add(nullptr, "first");
    TTreeNode* second = tree->Items()->Add(nullptr, "second");
    // Any pointer can be stored with a node. The address of log serves as a value that is easy to
    // recognise.
    second->SetData(&log);
    tree->OnChange = [&](TObject*, TTreeNode* node) { log.push_back("OnChange " + node->Text().str()); };
    const TRect label = second->DisplayRect(true);
    ASSERT_FALSE(label.IsEmpty());
    const TPoint centre((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    EXPECT_EQ(tree->GetNodeAt(centre.x, centre.y), second);
    EXPECT_EQ(tree->GetNodeAt(centre.x, centre.y)->Data(), &log);
    EXPECT_EQ(tree->GetNodeAt(centre.x, first->DisplayRect(true).top + 1), first);
    EXPECT_TRUE(tree->GetHitTestInfoAt(centre.x, centre.y) & htOnLabel);
    EXPECT_TRUE(tree->GetHitTestInfoAt(centre.x, centre.y) & htOnItem);
    // Two rows at the top do not reach down to 190 in a tree 200 high, so this point is empty
    // space.
    EXPECT_EQ(tree->GetNodeAt(centre.x, 190), nullptr);
    EXPECT_FALSE(tree->GetHitTestInfoAt(centre.x, 190) & htOnItem);

    Click(centre);
    EXPECT_EQ(tree->Selected(), second);
    EXPECT_TRUE(second->Selected());
    // Up moves the selection from the second node to the first, which adds another OnChange line
    // before the key is released.
    InjectKeyPress(VK_UP);
    lwtest::Pump();
    // The size is checked first because the lines below index into log. The middle of the log is
    // left open.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "WM_LBUTTONDOWN");
    EXPECT_EQ(log[1], "OnChange second");
    EXPECT_EQ(log.back(), "WM_KEYUP");
    EXPECT_EQ(tree->Selected(), first);
}

TEST_F(VclTreeViewTest, SelectionStaysPaintedWithoutTheFocusOnlyWithHideSelectionOff)
{
    // A second tree whose one task is to take the focus away.
    auto* other = new TTreeView(form.get());
    other->SetParent(form.get());
    other->SetBounds(215, 10, 90, 90);
    TTreeNode* node = tree->Items()->Add(nullptr, "selected node");
    // Without the focus the kept selection shows in the button face colour.
    const COLORREF kept = GetSysColor(COLOR_BTNFACE);
    const QRgb keptPixel = qRgb(GetRValue(kept), GetGValue(kept), GetBValue(kept));
    for (bool hide : {true, false}) {
        tree->SetHideSelection(hide);
        // The node is selected while its tree has the focus, and the focus moves on afterwards, so
        // the picture shows a kept selection.
        tree->SetFocus();
        node->SetSelected(true);
        other->SetFocus();
        lwtest::Pump();
        // The image holds what was last painted, so pending painting has to be finished before a
        // pixel is read.
        PaintPendingWindows();
        const TRect label = node->DisplayRect(true);
        // One pixel inside the label's left edge, where the selection's fill shows rather than a
        // letter.
        const TPoint at = tree->ClientToScreen(TPoint(label.left + 1, (label.top + label.bottom) / 2));
        const QImage* image = TopLevelImage(form->Handle());
        ASSERT_NE(image, nullptr);
        // Compares two truth values: with hide true the pixel must differ from the kept colour,
        // with hide false it must match.
        EXPECT_EQ(image->pixel(at.x - 100, at.y - 100) == keptPixel, !hide) << hide;
    }
}

} // namespace

namespace {

// Nodes added before the form has a window: making the tree's window makes the form's first, and
// the tree still ends up with one window, which goes with it.
TEST(VclTreeViewWindows, NodesAddedBeforeTheFormsWindowMakeOneWindow)
{
    test::ResetWindowSystem();
    {
        TForm form(nullptr);
        auto* tree = new TTreeView(&form);
        tree->SetParent(&form);
        tree->Items()->Add(nullptr, "early");
        ASSERT_TRUE(form.HandleAllocated());
        int children = 0;
        // Counts the form's direct child windows. A tree whose window was made twice, once for
        // itself and once with the form, would give 2.
        for (HWND child = GetWindow(form.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++children;
        EXPECT_EQ(children, 1);
        EXPECT_EQ(GetWindow(form.Handle(), GW_CHILD), tree->Handle());
    }
    test::ResetWindowSystem();
}

} // namespace
