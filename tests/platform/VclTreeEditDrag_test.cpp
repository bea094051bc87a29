// The tree view's label editing through the class library (accepted, refused by OnEditing, set
// back by OnEdited, cancelled with Esc, ended by EndEdit from a speed button), its hot tracking
// and indent, and drags whose source is a list or tree window: begun by the class's begin-drag
// notice, the capture held by the drag, OnDragOver reaching window and graphic controls, Esc, and
// a source or target destroyed while the drag runs.
#include "VclFormTestSupport.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"

using namespace lwplatform;

namespace {

// Drives a tree view with injected keys and mouse input and checks the events and the state that
// follow. The first fixture builds a fully expanded chain of three nodes, and the drag fixture
// derived from it adds a list and a paint box whose events, like the tree's, are written to log.
// Input takes effect while messages are pumped, so each step pumps before its result is checked.
// Points are worked out from the current item rectangles and turned into screen coordinates, which
// the inject calls take.
class VclTreeEditTest : public VclFormTest {
protected:
    void SetUp() override
    {
        VclFormTest::SetUp();
        tree = Add<TTreeView>(200, 10, 180, 200);
        root = tree->Items()->Add(nullptr, "Albums");
        child = tree->Items()->AddChild(root, "Holiday");
        tree->Items()->AddChild(child, "Beach");
        tree->FullExpand();
        PumpVcl();
    }
    // DisplayRect(true) covers just the label, in client coordinates. The point lies 4 pixels
    // inside its left edge at half height, so it hits the text area and not the button or the
    // indent.
    TPoint LabelPoint(TTreeNode* node) const
    {
        const TRect r = node->DisplayRect(true);
        return tree->ClientToScreen(TPoint(r.left + 4, (r.top + r.bottom) / 2));
    }

    TTreeView* tree = nullptr;
    TTreeNode* root = nullptr;
    TTreeNode* child = nullptr;
};

TEST_F(VclTreeEditTest, LabelEditsWithKeys)
{
    auto* up = Add<TSpeedButton>(10, 250, 60, 25); // takes no focus: the edit stays open
    // The argument true cancels the edit, so the label stays as it was and OnEdited is not called.
    up->OnClick = [&](TObject*) { child->EndEdit(true); };
    // allow is the answer OnEditing gives, setBack the text OnEdited puts in place of the typed
    // one (null keeps it), and edited the expected number of OnEdited calls.
    struct Case {
        const char* what;
        bool allow;
        const char* setBack;
        std::function<void()> finish;
        const char* label;
        int edited;
    };
    // OnEdited is expected just where an allowed edit ends with Enter. The button case clicks at
    // 40,262, inside the button's 10 to 70 by 250 to 275.
    const Case cases[] = {
        {"accepted with Enter", true, nullptr, [] { InjectKeyPress(VK_RETURN); }, "Summer", 1},
        {"refused by OnEditing", false, nullptr, [] { InjectKeyPress(VK_RETURN); }, "Holiday", 0},
        {"set back by OnEdited", true, "Holiday", [] { InjectKeyPress(VK_RETURN); }, "Holiday", 1},
        {"cancelled with Esc", true, nullptr, [] { InjectKeyPress(VK_ESCAPE); }, "Holiday", 0},
        {"ended by EndEdit(true) from a button", true, nullptr, [this] { ClickAt(40, 262); }, "Holiday", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The accepted case leaves "Summer" behind, so the label is put back before each case.
        child->SetText("Holiday");
        int edited = 0;
        // The handlers are set again for each case because they refer to this pass's c and edited.
        tree->OnEditing = [&](TObject*, TTreeNode* node, bool& allowEdit) {
            EXPECT_EQ(node, child);
            allowEdit = c.allow;
        };
        tree->OnEdited = [&](TObject*, TTreeNode* node, AnsiString& text) {
            EXPECT_EQ(node, child);
            // The typed text replaced the whole old label, since it arrives without any part of
            // "Holiday".
            EXPECT_EQ(text, "Summer");
            ++edited;
            // The text is passed by reference: what the handler leaves in it becomes the label.
            if (c.setBack)
                text = c.setBack;
        };
        // EditText reports whether the edit was opened, so a refusal by OnEditing shows at once.
        EXPECT_EQ(child->EditText(), c.allow);
        EXPECT_EQ(tree->IsEditing(), c.allow);
        InjectText("Summer");
        PumpVcl();
        c.finish();
        PumpVcl();
        EXPECT_FALSE(tree->IsEditing());
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(child->Text(), c.label);
        // Asks the window itself for its label, because the node's Text() alone would not show
        // that the two agree.
        char text[32] = {};
        TVITEMA item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = child->ItemId();
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(tree->Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, c.label) << "the window's label";
    }
    // Read-only takes the edit style from the window, and EditText then fails before any key is
    // typed.
    tree->SetReadOnly(true);
    EXPECT_FALSE(GetWindowLongA(tree->Handle(), GWL_STYLE) & TVS_EDITLABELS);
    EXPECT_FALSE(child->EditText());
}

TEST_F(VclTreeEditTest, HotTrackAndIndentArePainted)
{
    EXPECT_EQ(tree->Indent(), 19);
    // The two nodes are one level apart, so the distance between their label edges is exactly one
    // indent.
    const int step = child->DisplayRect(true).left - root->DisplayRect(true).left;
    EXPECT_EQ(step, 19);
    tree->SetIndent(30);
    EXPECT_EQ(child->DisplayRect(true).left - root->DisplayRect(true).left, 30);
    tree->SetIndent(19);

    // A system colour holds red in its low byte while qRgb puts it in the high one, so the colour
    // is rebuilt by component. The mask drops alpha, which would spoil the comparison.
    const QRgb hot = GetSysColor(COLOR_HOTLIGHT);
    const QRgb hotRgb = qRgb(GetRValue(hot), GetGValue(hot), GetBValue(hot)) & 0xFFFFFFu;
    // Counts the label's pixels in the hot colour. The rectangle is asked for on each call, and
    // the 100s taken off turn a screen point into the coordinates PixelAt expects.
    auto hotPixels = [&] {
        const TRect r = child->DisplayRect(true);
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const TPoint p = tree->ClientToScreen(TPoint(x, y));
                count += (PixelAt(p.x - 100, p.y - 100) & 0xFFFFFFu) == hotRgb ? 1 : 0;
            }
        return count;
    };
    const TPoint over = LabelPoint(child);
    InjectMouseMove(over.x, over.y);
    PumpVcl();
    EXPECT_EQ(hotPixels(), 0) << "without HotTrack";
    tree->SetHotTrack(true);
    // One pixel further on, so that the pointer really moves after the option is switched on.
    InjectMouseMove(over.x + 1, over.y);
    PumpVcl();
    // The number of coloured pixels depends on the font, so a lower bound is checked and not an
    // exact count.
    EXPECT_GT(hotPixels(), 10);
}

// ---------------------------------------------------------------------------------------------
// Drags from window controls

class VclWindowDragTest : public VclTreeEditTest {
protected:
    // The base fixture goes first because the handlers set here belong to the tree it makes.
    void SetUp() override
    {
        VclTreeEditTest::SetUp();
        list = Add<TListView>(10, 10, 180, 200);
        list->SetViewStyle(vsReport);
        list->Columns()->Add()->SetWidth(150);
        for (const char* name : {"beach.jpg", "dunes.png", "tide.gif"})
            list->Items()->Add()->SetCaption(name);
        // In automatic mode a press followed by a move starts the drag without a call from the
        // program.
        list->SetDragMode(dmAutomatic);
        box = Add<TPaintBox>(10, 230, 100, 60);
        tree->OnDragOver = [this](TObject*, TObject* source, int x, int y, TDragState, bool& accept) {
            TTreeNode* node = tree->GetNodeAt(x, y);
            log.push_back(std::string("over tree:") + (source ? source->ClassName().str() : "none") + ":" +
                          (node ? node->Text().str() : "-"));
            // Empty space in the tree refuses the drop; a point on a node accepts it.
            accept = node != nullptr;
        };
        tree->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
            TTreeNode* node = tree->GetNodeAt(x, y);
            log.push_back(std::string("drop tree:") + (source == list ? "list" : "?") + ":" +
                          (node ? node->Text().str() : "-"));
        };
        // Entering is logged once while the moves that follow are not, but accept is set in every
        // state, since each call decides anew.
        box->OnDragOver = [this](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
            if (state == dsDragEnter)
                log.push_back(std::string("enter box:") + source->ClassName().str());
            accept = true;
        };
        box->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
            log.push_back("drop box:" + source->ClassName().str() + ":" + std::to_string(x) + "," + std::to_string(y));
        };
        PumpVcl();
    }
    TPoint ItemPoint(int index) const
    {
        const TRect r = list->Items()->Item(index)->DisplayRect(drLabel);
        return list->ClientToScreen(TPoint(r.left + 6, (r.top + r.bottom) / 2));
    }
    // Presses on an item and moves in steps to a point, the button held.
    void PressAndMove(TPoint from, TPoint to)
    {
        InjectMouseMove(from.x, from.y);
        InjectMouseButton(MouseButton::Left, true, from.x, from.y);
        PumpVcl();
        // Multiplying before dividing makes the last step land exactly on the target: a distance
        // of 10 gives offsets 2, 5, 7 and 10. Pumping after each step lets an early move begin the
        // drag and the later ones reach the control below.
        for (int step = 1; step <= 4; ++step) {
            InjectMouseMove(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
            PumpVcl();
        }
    }
    void Release(TPoint at)
    {
        InjectMouseButton(MouseButton::Left, false, at.x, at.y);
        PumpVcl();
        test::AdvanceClock(1000); // the next press is no double click
    }
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    TListView* list = nullptr;
    TPaintBox* box = nullptr;
};

TEST_F(VclWindowDragTest, AListItemDraggedOntoATreeNode)
{
    const TPoint target = LabelPoint(child);
    PressAndMove(ItemPoint(1), target);
    EXPECT_TRUE(list->Dragging());
    EXPECT_TRUE(list->Items()->Item(1)->Selected()) << "the press selected the item";
    // The capture is neither the list's nor empty, so the drag holds it through another window.
    EXPECT_NE(GetCapture(), list->Handle()) << "the drag holds the capture";
    EXPECT_NE(GetCapture(), nullptr);
    EXPECT_TRUE(Logged("over tree:TListView:Holiday"));
    // The node under the pointer is the tree's drop target while the drag is over it, also when
    // the drop comes; afterwards none.
    EXPECT_EQ(tree->DropTarget(), child);
    TTreeNode* targetAtDrop = nullptr;
    // Replaces the logging handler. The drop target has to be read inside the event, because it is
    // cleared by the time Release returns.
    tree->OnDragDrop = [&](TObject*, TObject*, int, int) { targetAtDrop = tree->DropTarget(); };
    Release(target);
    EXPECT_FALSE(list->Dragging());
    EXPECT_EQ(targetAtDrop, child);
    EXPECT_EQ(tree->DropTarget(), nullptr);

    // A drag that leaves the tree takes the drop target with it.
    PressAndMove(ItemPoint(1), LabelPoint(root));
    EXPECT_EQ(tree->DropTarget(), root);
    // Form point 60,260 lies below the tree, which ends at 210, and inside the paint box.
    const TPoint outside = form->ClientToScreen(TPoint(60, 260));
    InjectMouseMove(outside.x, outside.y);
    PumpVcl();
    EXPECT_EQ(tree->DropTarget(), nullptr);
    Release(outside);
}

TEST_F(VclWindowDragTest, AClickWithoutAMoveOnlySelects)
{
    int clicks = 0;
    int starts = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    list->OnStartDrag = [&](TObject*) { ++starts; };
    const TPoint at = ItemPoint(2);
    // Press and release come at one point, so automatic drag mode must let the click through and
    // raise no OnStartDrag.
    InjectMouseClick(MouseButton::Left, at.x, at.y);
    PumpVcl();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(list->Dragging());
    EXPECT_TRUE(list->Items()->Item(2)->Selected());
    EXPECT_TRUE(log.empty());
}

TEST_F(VclWindowDragTest, EscDropsNothingAndAPaintBoxTakesADrop)
{
    const TPoint onTree = LabelPoint(root);
    PressAndMove(ItemPoint(0), onTree);
    ASSERT_TRUE(list->Dragging());
    // Esc comes while the button is still down. The release that follows belongs to no drag and
    // must not count as a drop.
    InjectKeyPress(VK_ESCAPE);
    PumpVcl();
    EXPECT_FALSE(list->Dragging());
    Release(onTree);
    EXPECT_FALSE(Logged("drop tree:list:Albums"));

    log.clear();
    const TPoint onBox = form->ClientToScreen(TPoint(60, 260));
    PressAndMove(ItemPoint(0), onBox);
    EXPECT_TRUE(Logged("enter box:TListView"));
    Release(onBox);
    ASSERT_FALSE(log.empty());
    // The box stands at 10,230 in the form, so form point 60,260 reaches its handler as 50,30 in
    // its own coordinates.
    EXPECT_EQ(log.back(), "drop box:TListView:50,30");
}

TEST_F(VclWindowDragTest, ATreeNodeDraggedOntoTheList)
{
    tree->SetDragMode(dmAutomatic);
    TObject* seen = nullptr;
    // The list has no handlers from SetUp, so it needs one that accepts before a drop can reach
    // it.
    list->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        seen = source;
        accept = true;
    };
    int dropped = 0;
    list->OnDragDrop = [&](TObject*, TObject*, int, int) { ++dropped; };
    const TPoint to = ItemPoint(1);
    PressAndMove(LabelPoint(child), to);
    EXPECT_TRUE(tree->Dragging());
    EXPECT_EQ(seen, tree);
    Release(to);
    EXPECT_EQ(dropped, 1);
}

TEST_F(VclWindowDragTest, ADragWhoseSourceOrTargetGoesEndsWithoutADrop)
{
    // The source list destroyed while its drag runs.
    const TPoint onTree = LabelPoint(child);
    PressAndMove(ItemPoint(0), onTree);
    ASSERT_TRUE(list->Dragging());
    // Deleted with the button still held, so the drag loses its source before the release.
    delete list;
    list = nullptr;
    Release(onTree);
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test. The "over" lines logged before the deletion are allowed.
    for (const std::string& line : log)
        EXPECT_EQ(line.rfind("drop", 0), std::string::npos) << line;

    // The target tree destroyed by its own OnDragOver.
    list = Add<TListView>(10, 10, 180, 200);
    list->SetViewStyle(vsReport);
    list->Columns()->Add()->SetWidth(150);
    list->Items()->Add()->SetCaption("again.jpg");
    list->SetDragMode(dmAutomatic);
    int ended = 0;
    // A non-null marker that is compared but not dereferenced, so a null at the end proves that
    // OnEndDrag was called with no target.
    TObject* endTarget = reinterpret_cast<TObject*>(1);
    list->OnEndDrag = [&](TObject*, TObject* target, int, int) {
        ++ended;
        endTarget = target;
    };
    PumpVcl();
    log.clear();
    tree->OnDragOver = [this](TObject*, TObject*, int, int, TDragState, bool& accept) {
        accept = true;
        delete tree;
        tree = nullptr;
    };
    PressAndMove(ItemPoint(0), onTree);
    Release(onTree);
    // The source still hears of the end, once, although its target went in the middle of the drag.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endTarget, nullptr);
    // The tree's logging OnDragOver was replaced above, so a line here could come from a drop or
    // from the paint box.
    EXPECT_TRUE(log.empty());
}

} // namespace
