// Tree views' indent, hot tracking and label editing driven by injected input: TVM_SETINDENT
// moving the levels, the item under the pointer underlined in the hot-track colour, labels edited
// with typed keys (accepted, refused at the start, rejected by a FALSE end answer, cancelled with
// Escape, ended by a click elsewhere, started by a slow second click), and an end notice that
// destroys the tree.
#include "ControlTestSupport.h"

#include <cstring>

namespace {

// Drives a tree view's indent, hot tracking and label editing with messages and injected input,
// then checks the notices, windows and pixels that result. A test calls MakeTree first: it builds
// a three-level, expanded tree and installs a handler that records begin and end notices in begun
// and ended. The handler reads refuseBegin, acceptEnd and onEnd when a notice arrives, so a test
// can set them after MakeTree and change them between edits. The remaining helpers each send one
// message to the current tree and return what it yields.
class TreeEditTest : public ControlTest {
protected:
    HWND MakeTree(DWORD style)
    {
        tree = Make("SysTreeView32", "", style | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_TABSTOP, 10, 10,
                    220, 160);
        root = Add(TVI_ROOT, "Albums");
        child = Add(root, "Holiday");
        grandchild = Add(child, "Beach");
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(child));
        // Installed after the items are in place, so notices sent while the tree is being filled
        // are not recorded. Notification structures begin with the header, so the code can be read
        // through this cast; item is read only after the code shows that it is present.
        Handler() = [this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message != WM_NOTIFY)
                return std::nullopt;
            const auto* nm = reinterpret_cast<const NMTVDISPINFOA*>(lParam);
            if (nm->hdr.code == TVN_BEGINLABELEDITA) {
                begun.push_back(nm->item.pszText ? nm->item.pszText : "");
                return refuseBegin ? 1 : 0;
            }
            if (nm->hdr.code == TVN_ENDLABELEDITA) {
                // A cancelled edit arrives with a null text and is stored as an empty optional,
                // which keeps it apart from an edit that ended with an empty string.
                ended.push_back(nm->item.pszText ? std::optional<std::string>(nm->item.pszText) : std::nullopt);
                // Runs after the notice is recorded and before the answer is given, so a test can
                // act on the tree, even destroy it, while the control is waiting for the reply.
                if (onEnd)
                    onEnd();
                return acceptEnd ? TRUE : FALSE;
            }
            return std::nullopt;
        };
        Pump();
        return tree;
    }
    HTREEITEM Add(HTREEITEM under, const char* text) const
    {
        TVINSERTSTRUCTA insert{};
        insert.hParent = under;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<char*>(text);
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    RECT LabelRect(HTREEITEM item) const
    {
        RECT r{};
        // TVM_GETITEMRECT takes the item's handle in the first bytes of the rectangle it fills,
        // and TRUE asks for the label alone instead of the whole row. The return value is not
        // checked, so pass only items whose parents are expanded.
        std::memcpy(&r, &item, sizeof item);
        SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    std::string Text(HTREEITEM item) const
    {
        char text[64] = {};
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = text;
        // The size includes the terminating null, so at most 63 characters of a label come back.
        it.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
        return text;
    }
    HWND Editor() const { return reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0)); }
    HWND Edit(HTREEITEM item) const
    {
        return reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)));
    }

    HWND tree = nullptr;
    HTREEITEM root = nullptr;
    HTREEITEM child = nullptr;
    HTREEITEM grandchild = nullptr;
    std::vector<std::string> begun;
    std::vector<std::optional<std::string>> ended;
    bool refuseBegin = false;
    bool acceptEnd = true;
    std::function<void()> onEnd;
};

TEST_F(TreeEditTest, TheIndentMovesTheLevels)
{
    MakeTree(0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETINDENT, 0, 0), 19);
    // The two labels are one level apart, so the difference of their left edges is the indent
    // itself, whatever margin lies to the left of both.
    const int step = LabelRect(grandchild).left - LabelRect(child).left;
    EXPECT_EQ(step, 19);
    SendMessageA(tree, TVM_SETINDENT, 30, 0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETINDENT, 0, 0), 30);
    EXPECT_EQ(LabelRect(grandchild).left - LabelRect(child).left, 30);
    // Painted there: the label's text begins right of the new place.
    const RECT label = LabelRect(grandchild);
    EXPECT_GT(CountPixels(tree, label, SysRgb(COLOR_WINDOWTEXT)), 5);
    // The strip is 6 pixels wide, from 8 to 2 pixels left of the label; text drawn too far left
    // would show up in it.
    EXPECT_EQ(CountPixels(tree, RECT{label.left - 8, label.top, label.left - 2, label.bottom}, SysRgb(COLOR_WINDOWTEXT)), 0);
    // A value below the minimum is raised to it, not ignored: asking for 1 gives 5, where ignoring
    // it would leave 30.
    SendMessageA(tree, TVM_SETINDENT, 1, 0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETINDENT, 0, 0), 5) << "the smallest indent";
}

TEST_F(TreeEditTest, TheItemUnderThePointerIsUnderlinedInTheHotTrackColour)
{
    MakeTree(TVS_TRACKSELECT);
    const RECT label = LabelRect(child);
    const QRgb hot = SysRgb(COLOR_HOTLIGHT);
    EXPECT_EQ(CountPixels(tree, label, hot), 0);
    MoveTo(tree, label.left + 4, (label.top + label.bottom) / 2);
    Pump();
    EXPECT_GT(CountPixels(tree, label, hot), 10);
    // An underline: a full row of the colour under the text.
    bool row = false;
    // Tests one pixel row at a time, 3 pixels in from both ends. A label 40 pixels wide needs 34
    // hot pixels in one row, which the gaps between letters keep the text itself from reaching.
    for (int y = label.top; y < label.bottom && !row; ++y)
        row = CountPixels(tree, RECT{label.left + 3, y, label.right - 3, y + 1}, hot) == label.right - label.left - 6;
    EXPECT_TRUE(row);
    EXPECT_EQ(CountPixels(tree, LabelRect(root), hot), 0);
    // Leaving the tree takes it away.
    MoveTo(parent, 380, 300);
    // The tree covers x 10 to 230 and y 10 to 170 of the parent, so the pointer is now well
    // outside it.
    Pump();
    EXPECT_EQ(CountPixels(tree, label, hot), 0);
    // Without the style nothing changes.
    HWND plain = Make("SysTreeView32", "", 0, 240, 10, 150, 100, 101);
    // Filled in by hand because Add sends to the member tree, not to this second control.
    TVINSERTSTRUCTA insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>("Plain");
    SendMessageA(plain, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
    MoveTo(plain, 10, 8);
    Pump();
    EXPECT_EQ(CountPixels(plain, RECT{0, 0, 100, 18}, hot), 0);
}

TEST_F(TreeEditTest, LabelsEditedWithKeys)
{
    MakeTree(TVS_EDITLABELS);
    // endText has three states: no value for no end notice, a value holding an empty optional for
    // a cancelled edit, and a value holding a string for the text offered. That is why the Escape
    // case passes an empty optional string and not nullopt.
    struct Case {
        const char* what;
        bool refuseBegin;
        bool acceptEnd;
        std::function<void()> finish;
        std::string label;                          // afterwards
        std::optional<std::optional<std::string>> endText; // nullopt: no end notice
    };
    const Case cases[] = {
        {"accepted with Enter", false, true, [] { Key(VK_RETURN); }, "Summer", std::optional<std::string>("Summer")},
        {"rejected by a FALSE answer", false, false, [] { Key(VK_RETURN); }, "Holiday", std::optional<std::string>("Summer")},
        {"cancelled with Escape", false, true, [] { Key(VK_ESCAPE); }, "Holiday", std::optional<std::string>()},
        {"ended by a click elsewhere", false, true, [this] { Click(tree, LabelRect(root).left + 3, LabelRect(root).top + 3); },
         "Summer", std::optional<std::string>("Summer")},
        {"refused at the start", true, true, [] {}, "Holiday", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one item and an accepted edit leaves it named Summer, so the label is
        // put back first; the begin notice is expected to report Holiday each time.
        TVITEMA reset{};
        reset.mask = TVIF_TEXT;
        reset.hItem = child;
        reset.pszText = const_cast<char*>("Holiday");
        SendMessageA(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&reset));
        begun.clear();
        ended.clear();
        refuseBegin = c.refuseBegin;
        acceptEnd = c.acceptEnd;
        HWND edit = Edit(child);
        // The begin notice is sent before TVM_EDITLABEL returns, so it is already recorded here
        // without a Pump.
        EXPECT_EQ(begun, std::vector<std::string>{"Holiday"});
        // Leaving the round here also keeps the dereference of endText below away from the one
        // case in which it has no value.
        if (c.refuseBegin) {
            EXPECT_EQ(edit, nullptr);
            EXPECT_EQ(Editor(), nullptr);
            continue;
        }
        ASSERT_TRUE(edit);
        EXPECT_EQ(Editor(), edit);
        EXPECT_EQ(GetFocus(), edit);
        EXPECT_EQ(GetParent(edit), tree);
        char className[16] = {};
        GetClassNameA(edit, className, sizeof className);
        EXPECT_STREQ(className, "Edit");
        // The text is selected: typing replaces it.
        Type("Summer");
        c.finish();
        Pump();
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0], *c.endText);
        EXPECT_EQ(Text(child), c.label);
        EXPECT_FALSE(IsWindow(edit)) << "the editor is destroyed after the notice";
        EXPECT_EQ(Editor(), nullptr);
    }
}

TEST_F(TreeEditTest, ASlowSecondClickOnTheSelectedLabelStartsEditingAndADoubleClickDoesNot)
{
    MakeTree(TVS_EDITLABELS);
    const RECT label = LabelRect(child);
    const int x = label.left + 4;
    const int y = (label.top + label.bottom) / 2;
    Click(tree, x, y); // selects
    // Waiting past the double-click time serves twice: an edit started by the first click would
    // show up now, and the next click cannot pair with this one.
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 50);
    Pump();
    EXPECT_TRUE(begun.empty()) << "the first click only selects";
    Click(tree, x, y);
    // The clock is not advanced between these two clicks, so they pair up. The first hits a label
    // that is already selected and could start an edit by itself; the second has to call that off.
    Click(tree, x, y); // a double click
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 50);
    Pump();
    EXPECT_TRUE(begun.empty()) << "a double click does not edit";
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 50);
    Pump();
    Click(tree, x, y);
    // With a double-click time of 500 ms this stops 450 ms after the click, and the further 100
    // below reach 550, so the edit must begin between the two checks.
    lwplatform::test::AdvanceClock(GetDoubleClickTime() - 50);
    Pump();
    EXPECT_TRUE(begun.empty()) << "not before the double-click time";
    lwplatform::test::AdvanceClock(100);
    Pump();
    EXPECT_EQ(begun.size(), 1u);
    EXPECT_TRUE(Editor());
    // TRUE asks for the edit to be cancelled, so the end notice carries no text.
    EXPECT_TRUE(SendMessageA(tree, TVM_ENDEDITLABELNOW, TRUE, 0));
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].has_value()) << "ended now as cancelled";
}

TEST_F(TreeEditTest, AnEndNoticeThatDestroysTheTree)
{
    MakeTree(TVS_EDITLABELS);
    // The tree goes away inside its own notice while the editor is open, and control then returns
    // into the tree's code.
    onEnd = [this] { DestroyWindow(tree); };
    HWND edit = Edit(child);
    ASSERT_TRUE(edit);
    Type("Gone");
    Key(VK_RETURN);
    Pump();
    EXPECT_FALSE(IsWindow(tree));
    EXPECT_FALSE(IsWindow(edit));
    // The editor dies with its parent; if that sent another end notice, the count would be 2.
    EXPECT_EQ(ended.size(), 1u);
}

} // namespace
