// Tab controls driven by injected input: clicks and arrows asking TCN_SELCHANGING before
// TCN_SELCHANGE, a refusal keeping the tab, TCM_SETCURSEL silent, a tab removed during the
// question, a control destroyed by TCN_SELCHANGE, items read within their size, TCM_ADJUSTRECT,
// and the selected tab painted raised.
#include "ControlTestSupport.h"

#include <climits>

namespace {

// Helpers around one three-tab control. MakeTabs must run first, since the others send to the tabs
// handle it stores. ClickTab asks the control where a tab lies instead of assuming a layout, and
// TabCodes reduces the recorded notifications to the two about selection.
class TabControlTest : public ControlTest {
protected:
    HWND MakeTabs(DWORD style = 0)
    {
        tabs = Make("SysTabControl32", "", style | WS_TABSTOP, 10, 10, 300, 150);
        int k = 0;
        for (const char* text : {"General", "Colours", "Layers"}) {
            TCITEMA item{};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            item.pszText = const_cast<char*>(text);
            // The values are 50, 51 and 52, so a tab read back can be told by its lParam. The send
            // below raises k only after this use.
            item.lParam = 50 + k;
            SendMessageA(tabs, TCM_INSERTITEM, static_cast<WPARAM>(k++), reinterpret_cast<LPARAM>(&item));
        }
        // Whatever was recorded while the control was built is dropped, so tests see only what
        // their own input causes.
        Notes().clear();
        return tabs;
    }
    RECT TabRect(int index) const
    {
        RECT r{};
        EXPECT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    void ClickTab(int index)
    {
        const RECT r = TabRect(index);
        Click(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Time passes between clicks so that two in a row are not taken for a double click.
        lwplatform::test::AdvanceClock(1000);
    }
    // The order of arrival is kept, so comparing the list also checks that the question comes
    // before the change.
    std::vector<UINT> TabCodes() const
    {
        std::vector<UINT> out;
        for (UINT code : Codes(WM_NOTIFY, tabs))
            if (code == TCN_SELCHANGING || code == TCN_SELCHANGE)
                out.push_back(code);
        return out;
    }
    int Current() const { return static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)); }

    HWND tabs = nullptr;
};

TEST_F(TabControlTest, ClicksAndArrowsAskThenChangeAndARefusalKeepsTheTab)
{
    MakeTabs();
    EXPECT_EQ(Current(), 0) << "the first tab inserted is selected";
    // TCM_GETCURSEL gives -1 for no selection, so -2 cannot be mistaken for an answer.
    int seenAtChanging = -2;
    bool refuse = false;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGING) {
            seenAtChanging = Current();
            // A nonzero answer to TCN_SELCHANGING refuses the change. The handler holds refuse by
            // reference, so each step can set it anew.
            return refuse ? 1 : 0;
        }
        return std::nullopt;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool refused;
        int current;
        std::vector<UINT> codes;
    };
    // The steps build on each other and must stay in this order: from tab 0 the selection goes to
    // 2, 1, 1, 1, 1, 2 and 2.
    const Step steps[] = {
        {"click", [&] { ClickTab(2); }, false, 2, {TCN_SELCHANGING, TCN_SELCHANGE}},
        {"left arrow", [&] { Key(VK_LEFT); }, false, 1, {TCN_SELCHANGING, TCN_SELCHANGE}},
        {"refused click", [&] { ClickTab(0); }, true, 1, {TCN_SELCHANGING}},
        {"refused arrow", [&] { Key(VK_RIGHT); }, true, 1, {TCN_SELCHANGING}},
        {"click on the current tab", [&] { ClickTab(1); }, false, 1, {}},
        {"right arrow", [&] { Key(VK_RIGHT); }, false, 2, {TCN_SELCHANGING, TCN_SELCHANGE}},
        {"right arrow at the end", [&] { Key(VK_RIGHT); }, false, 2, {}},
    };
    for (const Step& step : steps) {
        Notes().clear();
        refuse = step.refused;
        const int before = Current();
        step.act();
        EXPECT_EQ(TabCodes(), step.codes) << step.what;
        EXPECT_EQ(Current(), step.current) << step.what;
        // A step that asks nothing leaves seenAtChanging from an earlier step, so it is not
        // compared.
        if (!step.codes.empty()) {
            EXPECT_EQ(seenAtChanging, before) << step.what << ": asked before the change";
        }
    }
    EXPECT_EQ(GetFocus(), tabs);
    Notes().clear();
    // The answer is the tab selected before, 2 from the last step. Index 7 below names no tab and
    // gives -1.
    EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 0, 0), 2);
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(TabCodes().empty()) << "TCM_SETCURSEL sends nothing";
    EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 7, 0), -1);
}

TEST_F(TabControlTest, ATabRemovedWhileAskedOrAControlDestroyedByTheChangeIsSafe)
{
    MakeTabs();
    // The question about tab 2 deletes tab 2, leaving indexes 0 and 1. The handler does not
    // refuse, so the control itself must notice that the index it asked about has gone.
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGING)
            SendMessageA(tabs, TCM_DELETEITEM, 2, 0);
        return std::nullopt;
    };
    ClickTab(2);
    EXPECT_EQ(Current(), 0) << "the asked tab is gone: nothing changes";
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(CountCode(WM_NOTIFY, TCN_SELCHANGE, tabs), 0);

    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE)
            DestroyWindow(tabs);
        return std::nullopt;
    };
    // The window is destroyed inside its own notification, while the click is still being handled.
    // Pump then runs whatever messages are left.
    ClickTab(1);
    EXPECT_FALSE(IsWindow(tabs));
    Pump();
}

TEST_F(TabControlTest, ItemsAreReadWithinTheirSizeAndTheDisplayAreaAdjusts)
{
    MakeTabs();
    // Filled with 'x' so that a missing terminator would show. With room for five bytes, "Colours"
    // is cut to "Colo" and a null.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = small;
    item.cchTextMax = sizeof small;
    EXPECT_TRUE(SendMessageA(tabs, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(small, "Colo");
    EXPECT_EQ(item.lParam, 51);
    // Three tabs have indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE(SendMessageA(tabs, TCM_GETITEM, 3, reinterpret_cast<LPARAM>(&item)));

    RECT area{0, 0, 300, 150};
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GT(area.top, TabRect(0).bottom);
    EXPECT_GT(area.left, 0);
    EXPECT_LT(area.right, 300);
    // TRUE turns a display area back into the control's rectangle, and must undo the FALSE call
    // exactly.
    SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 300);
    EXPECT_EQ(area.bottom, 150);

    // A rectangle at the ends of the int range stays in it.
    RECT extreme{INT_MIN + 1, INT_MIN + 1, INT_MAX - 1, INT_MAX - 1};
    // Growing the rectangle leaves one unit of room on each side, so the sums must stop at the
    // limits instead of wrapping round.
    SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&extreme));
    EXPECT_EQ(extreme.left, INT_MIN);
    EXPECT_EQ(extreme.right, INT_MAX);

    TCHITTESTINFO hit{};
    const RECT r = TabRect(2);
    hit.pt = POINT{r.left + 3, r.top + 5};
    EXPECT_EQ(SendMessageA(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    // Inside the 300 by 150 control, but below the tabs.
    hit.pt = POINT{290, 100};
    EXPECT_EQ(SendMessageA(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, TCHT_NOWHERE);

    // Several rows with TCS_MULTILINE when the tabs do not fit.
    HWND narrow = Make("SysTabControl32", "", TCS_MULTILINE, 10, 170, 120, 100, 101);
    for (const char* text : {"First page", "Second page", "Third page"}) {
        TCITEMA t{};
        t.mask = TCIF_TEXT;
        t.pszText = const_cast<char*>(text);
        // Index 9 is past the end each time, so the tab is added last.
        SendMessageA(narrow, TCM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&t));
    }
    EXPECT_GE(SendMessageA(narrow, TCM_GETROWCOUNT, 0, 0), 2);
}

TEST_F(TabControlTest, TheSelectedTabIsRaised)
{
    MakeTabs();
    // Both rectangles are measured while tab 0 is selected and used again after the selection
    // moves.
    const RECT first = TabRect(0);
    const RECT second = TabRect(1);
    // The selected tab's outer edge stands above the others': its top rows are the raised edge.
    EXPECT_EQ(Pixel(tabs, (first.left + first.right) / 2, first.top - 1), SysRgb(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Pixel(tabs, (second.left + second.right) / 2, second.top - 1), SysRgb(COLOR_BTNFACE));
    // Its label is drawn.
    EXPECT_GT(CountPixels(tabs, first, SysRgb(COLOR_BTNTEXT)), 10);
    SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
    // The same point showed the plain face colour before, so the raised edge has followed the
    // selection.
    EXPECT_EQ(Pixel(tabs, (second.left + second.right) / 2, second.top - 1), SysRgb(COLOR_BTNHIGHLIGHT));
}

} // namespace
