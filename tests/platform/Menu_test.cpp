// Menus: the menu calls (entries, states, the default entry, menu information, templates, handles
// that are never reused) and popup menus tracked through injected input from the modal loop's idle
// hook and through the menu hook, with the messages the owner receives.
#include "ResourceTestSupport.h"
#include "WindowTestSupport.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinModal.h"
#include "tests/support/IdleScript.h"

#include <QImage>

#include <deque>
#include <functional>
#include <set>
#include <string>

namespace {

using lwplatform::PopupMenuRequest;

// Tests popup menus as a user meets them and the menu functions on their own. Tracking a menu
// blocks inside its own loop, so a MenuTest queues steps in a Script first; they inject keys,
// moves and clicks while the menu is open, and the outcome is judged after tracking returns. The
// owner's window procedure feeds a shared log and record, which the fixture resets around each
// test. Some tests set a hook that answers the menu request instead of injected input. The
// MenuCalls tests work on menu handles without tracking a popup.
enum : UINT { kOpenMenu = 101, kSaveMenu = 102, kCloseMenu = 103, kSubAMenu = 201, kSubBMenu = 202, kDrawnMenu = 301 };

// The owner window: it logs its messages, answers WM_MEASUREITEM and paints owner-drawn entries.
struct OwnerRecord {
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    // Runs before the owner answers a message, so a test can change the menu during
    // WM_INITMENUPOPUP, for instance.
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;
};

// The window procedure is a plain function and cannot reach the fixture, so both share this one
// static record.
OwnerRecord& Record()
{
    static OwnerRecord record;
    return record;
}

// The order matters: the message is logged first, then handed to the test's callback, then
// answered. A callback that looks at the log therefore already finds the current message there.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Followed(message))
        Log().push_back({window, message, wParam, lParam});
    if (Record().onMessage)
        Record().onMessage(message, wParam, lParam);
    if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        mis->itemWidth = 90;
        mis->itemHeight = 24;
        // The copy is taken after the size has been filled in, so the record shows what the owner
        // answered.
        Record().measured.push_back(*mis);
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // The copy is kept for its plain fields. Its hDC is meant for the duration of this message
        // and must not be used from the record.
        Record().drawn.push_back(*dis);
        // The colour shows the selection state: green when selected, yellow otherwise.
        HBRUSH brush = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(0, 160, 0) : RGB(250, 220, 0));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

using Script = lwtest::IdleScript;

// The hook outlives a test unless it is removed. A destructor does this even when a failed ASSERT
// leaves the test early.
struct HookGuardMenu {
    ~HookGuardMenu() { lwplatform::SetPopupMenuHook(nullptr); }
};

// Gives a point to aim the mouse at, in screen coordinates. The position exists only while the
// popup is open, so the tests call this inside their steps and not when they queue them. If the
// call fails, the test is marked failed and the point is (0, 0).
POINT CentreOf(HMENU menu, UINT position)
{
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(nullptr, menu, position, &r)) << position;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Finds open popups by "#32768", the window class that Windows uses for menus. The size of the
// result tells how many menu levels are on the screen.
std::vector<HWND> PopupWindows()
{
    std::vector<HWND> out;
    for (HWND top : lwplatform::TopLevelWindows(true)) {
        char name[16] = {};
        GetClassNameA(top, name, sizeof name);
        if (std::string(name) == "#32768")
            out.push_back(top);
    }
    return out;
}

class MenuTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "MenuOwner";
        RegisterClassA(&wc);
        // The record is emptied before the window is created, because creation already sends
        // messages through OwnerProc and its callback.
        Record() = OwnerRecord{};
        owner = CreateWindowExA(0, "MenuOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        // Messages left over from creating and showing the window are delivered and then dropped,
        // so the counts in a test start at zero.
        Pump();
        Log().clear();
    }
    void TearDown() override
    {
        // The callback may refer to local variables of a test that has ended. It must go before
        // the base class takes the windows down and causes more messages.
        Record() = OwnerRecord{};
        WindowSystemTest::TearDown();
    }

    // "&Open\tCtrl+O", "&Save\tCtrl+S", a separator, "More" (a sub-menu with "Sub &A" and a disabled
    // "Sub &B"), a disabled "&Close".
    HMENU MakeMenu()
    {
        // The entries end up at positions 0 to 4, with the separator at 2 and "More" at 3. The
        // caller owns the returned menu, and destroying it takes the sub-menu too.
        HMENU sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, kSubAMenu, "Sub &A");
        AppendMenuA(sub, MF_STRING | MF_GRAYED, kSubBMenu, "Sub &B");
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, kOpenMenu, "&Open\tCtrl+O");
        AppendMenuA(menu, MF_STRING | MF_CHECKED, kSaveMenu, "&Save\tCtrl+S");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, kCloseMenu, "&Close");
        return menu;
    }

    // Blocks until the menu is closed. With TPM_RETURNCMD the result is the chosen command, or 0
    // when nothing was chosen; without it the result is just TRUE or FALSE.
    UINT Track(HMENU menu, UINT flags = TPM_RETURNCMD)
    {
        return static_cast<UINT>(TrackPopupMenu(menu, flags, 150, 150, 0, owner, nullptr));
    }

    static void Key(int vk) { lwplatform::InjectKeyPress(vk); }

    // Picks the wanted messages out of the owner's log. The result follows the order of arrival,
    // not the order of the argument, and repeated messages are kept, so one comparison checks both
    // order and number.
    std::vector<UINT> OwnerMessages(std::initializer_list<UINT> wanted) const
    {
        std::vector<UINT> out;
        for (UINT m : MessagesOf(owner))
            for (UINT w : wanted)
                if (m == w)
                    out.push_back(m);
        return out;
    }

    HWND owner = nullptr;
};

TEST_F(MenuTest, MouseChoicePostsTheCommandAfterTrackingReturns)
{
    HMENU menu = MakeMenu();
    Script script;
    // The centre is worked out when the step runs, since the popup has no place on the screen
    // before that.
    script.Then([&] { lwplatform::InjectMouseMove(CentreOf(menu, 1).x, CentreOf(menu, 1).y); });
    script.Then([&] { lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, CentreOf(menu, 1).x, CentreOf(menu, 1).y); });
    // Without TPM_RETURNCMD the return value says that tracking succeeded, and the command itself
    // travels in WM_COMMAND.
    EXPECT_EQ(Track(menu, TPM_LEFTALIGN), static_cast<UINT>(TRUE));
    EXPECT_EQ(script.Left(), 0u);
    EXPECT_TRUE(PopupWindows().empty());
    EXPECT_EQ(CountOf(owner, WM_COMMAND), 0) << "posted, not sent";
    // Handling the queue delivers the posted WM_COMMAND.
    Pump();
    ASSERT_EQ(CountOf(owner, WM_COMMAND), 1);
    for (const auto& e : Log())
        if (e.message == WM_COMMAND) {
            EXPECT_EQ(LOWORD(e.wParam), kSaveMenu);
            EXPECT_EQ(HIWORD(e.wParam), 0);
        }
    // Comparing the whole list also shows that each message came once. The sub-menu was never
    // opened, so there is a single WM_INITMENUPOPUP.
    const std::vector<UINT> order = OwnerMessages({WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
    EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}));
    // The highlight was announced with the entry and its menu; the close with 0xFFFF and no menu.
    bool selectedSave = false;
    bool closed = false;
    for (const auto& e : Log()) {
        if (e.message != WM_MENUSELECT)
            continue;
        // WM_MENUSELECT carries the command in the low word and the entry's flags in the high
        // word. "Save" is checked in MakeMenu, so its check flag must appear next to the highlight
        // flag.
        selectedSave = selectedSave || (LOWORD(e.wParam) == kSaveMenu && (HIWORD(e.wParam) & MF_HILITE) &&
                                        (HIWORD(e.wParam) & MF_CHECKED) && reinterpret_cast<HMENU>(e.lParam) == menu);
        closed = closed || (HIWORD(e.wParam) == 0xFFFF && e.lParam == 0);
    }
    EXPECT_TRUE(selectedSave);
    EXPECT_TRUE(closed);
    DestroyMenu(menu);
}

TEST_F(MenuTest, KeysChooseCancelAndOpenSubMenus)
{
    struct Case {
        const char* keys;
        std::vector<int> input;
        UINT result;
    };
    // With nothing highlighted, Up starts at the last entry. Three times Up goes to "Close" (4),
    // "More" (3) and, past the separator, "Save" (1). In "Esc closes one level", M opens the
    // sub-menu, Escape returns to "More", and two more Ups reach "Save" and then "Open". Disabled
    // entries can be highlighted but not chosen.
    const Case cases[] = {
        {"Down Enter", {VK_DOWN, VK_RETURN}, kOpenMenu},
        {"Down Down Enter", {VK_DOWN, VK_DOWN, VK_RETURN}, kSaveMenu},
        {"Up skips nothing but separators", {VK_UP, VK_UP, VK_UP, VK_RETURN}, kSaveMenu},
        {"Esc", {VK_ESCAPE}, 0},
        {"Alt", {VK_MENU}, 0},
        {"letter", {'S'}, kSaveMenu},
        {"letter of a sub-menu, then its letter", {'M', 'A'}, kSubAMenu},
        {"Right opens, Enter chooses", {VK_UP, VK_UP, VK_RIGHT, VK_RETURN}, kSubAMenu},
        {"Left closes the sub-menu", {VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, kSaveMenu},
        {"Esc closes one level", {'M', VK_ESCAPE, VK_UP, VK_UP, VK_RETURN}, kOpenMenu},
        {"a disabled entry is not chosen", {VK_UP, VK_RETURN, VK_ESCAPE}, 0},
        {"disabled in the sub-menu", {'M', 'B', VK_ESCAPE, VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        HMENU menu = MakeMenu();
        Script script;
        // Each key is a step of its own, so the menu has dealt with one before the next arrives.
        for (int vk : c.input)
            script.Then([vk] { Key(vk); });
        EXPECT_EQ(Track(menu), c.result) << c.keys;
        // No step may be left over. If a disabled entry had closed the menu, the Escapes after it
        // would still be waiting here.
        EXPECT_EQ(script.Left(), 0u) << c.keys;
        EXPECT_TRUE(PopupWindows().empty()) << c.keys;
        Pump();
        EXPECT_EQ(CountOf(owner, WM_COMMAND), 0) << c.keys << ": TPM_RETURNCMD posts nothing";
        DestroyMenu(menu);
        // The owner is shared by the cases, so the log is emptied for the next one.
        Log().clear();
    }
}

TEST_F(MenuTest, SubMenuOpensOnHoverAndClosesWithItsParentEntry)
{
    HMENU menu = MakeMenu();
    HMENU sub = GetSubMenu(menu, 3);
    std::size_t popupsWhileOpen = 0;
    Script script;
    script.Then([&] { lwplatform::InjectMouseMove(CentreOf(menu, 3).x, CentreOf(menu, 3).y); });
    script.Then([&] {
        // The count is stored here and checked after tracking. Two popups are expected, the menu
        // and its sub-menu.
        popupsWhileOpen = PopupWindows().size();
        // Back onto another entry of the top popup: the sub-menu closes.
        lwplatform::InjectMouseMove(CentreOf(menu, 0).x, CentreOf(menu, 0).y);
    });
    script.Then([&] {
        EXPECT_EQ(PopupWindows().size(), 1u);
        lwplatform::InjectMouseMove(CentreOf(menu, 3).x, CentreOf(menu, 3).y);
    });
    // The second hover has opened the sub-menu again, so its first entry has a place to click on.
    script.Then([&] { lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, CentreOf(sub, 0).x, CentreOf(sub, 0).y); });
    EXPECT_EQ(Track(menu), static_cast<UINT>(kSubAMenu));
    EXPECT_EQ(popupsWhileOpen, 2u);
    int subInits = 0;
    for (const auto& e : Log())
        if (e.message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(e.wParam) == sub) {
            ++subInits;
            // The low word of lParam is the position of the sub-menu's entry in its parent, here 3
            // for "More".
            EXPECT_EQ(LOWORD(e.lParam), 3);
        }
    // The sub-menu was opened twice, once for each hover over "More", and its owner is told each
    // time.
    EXPECT_EQ(subInits, 2);
    DestroyMenu(menu);
}

// The mouse takes the highlight from the keys only when it moves: a mouse-move message whose
// point is where the pointer already was keeps the entry the keys chose. A move off the entries
// takes the highlight away.
TEST_F(MenuTest, OnlyAMouseThatMovesTakesTheHighlightFromTheKeys)
{
    struct Case {
        const char* what;
        POINT moveTo;
        UINT result;
    };
    // The first Down highlights "Open". A move to the same point leaves it, so the second Down
    // reaches "Save". A real move to (40, 30), outside the popup at (150, 150), clears the
    // highlight, so the second Down starts again at "Open".
    const Case cases[] = {
        {"a move to where the pointer is", POINT{20, 20}, kSaveMenu},
        {"a move off the entries", POINT{40, 30}, kOpenMenu},
    };
    for (const Case& c : cases) {
        // The pointer is put at a known place before each case, because the second case leaves it
        // elsewhere.
        lwplatform::InjectMouseMove(20, 20);
        Pump();
        HMENU menu = MakeMenu();
        Script script;
        script.Then([] { Key(VK_DOWN); });
        script.Then([&] { lwplatform::InjectMouseMove(c.moveTo.x, c.moveTo.y); });
        script.Then([] { Key(VK_DOWN); });
        script.Then([] { Key(VK_RETURN); });
        EXPECT_EQ(Track(menu), c.result) << c.what;
        EXPECT_EQ(script.Left(), 0u) << c.what;
        DestroyMenu(menu);
    }
}

TEST_F(MenuTest, ClickOutsideCancelsAndDisabledEntriesStayOpen)
{
    HMENU menu = MakeMenu();
    Script script;
    script.Then([&] { lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, CentreOf(menu, 4).x, CentreOf(menu, 4).y); });
    script.Then([&] {
        EXPECT_EQ(PopupWindows().size(), 1u) << "a click on a disabled entry keeps the menu";
        // The menu is opened at (150, 150), so (5, 5) is outside it.
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, 5, 5);
    });
    EXPECT_EQ(Track(menu), 0u);
    EXPECT_EQ(script.Left(), 0u);
    // The right button chooses only with TPM_RIGHTBUTTON.
    Script right;
    right.Then([&] { lwplatform::InjectMouseClick(lwplatform::MouseButton::Right, CentreOf(menu, 0).x, CentreOf(menu, 0).y); });
    right.Then([&] { lwplatform::InjectMouseClick(lwplatform::MouseButton::Right, CentreOf(menu, 0).x, CentreOf(menu, 0).y); });
    EXPECT_EQ(Track(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON), static_cast<UINT>(kOpenMenu));
    // The first right click chose the entry and closed the menu, so the second step never ran.
    EXPECT_EQ(right.Left(), 1u);
    DestroyMenu(menu);
}

TEST_F(MenuTest, CancelModeClosesTheMenuWhileOtherTimersRun)
{
    HWND other = MakeTop(WS_POPUP | WS_VISIBLE, 600, 500, 50, 50);
    SetTimer(other, 7, 50, nullptr);
    HMENU menu = MakeMenu();
    Script script;
    int timerTicks = 0;
    script.Then([&] { Key(VK_DOWN); });
    // Moving the clock by 60 ms passes the 50 ms period once, hence the one tick expected below.
    script.Then([&] { lwplatform::test::AdvanceClock(60); });
    script.Then([&] {
        // The tick is counted while the menu is still open, which proves that the menu's loop goes
        // on serving the timers of other windows.
        timerTicks = CountOf(other, WM_TIMER);
        EXPECT_EQ(PopupWindows().size(), 1u);
        // The owner does not handle WM_CANCELMODE itself. It passes the message to DefWindowProcA,
        // and that has to close the menu.
        SendMessageA(owner, WM_CANCELMODE, 0, 0);
    });
    EXPECT_EQ(Track(menu), 0u);
    EXPECT_EQ(timerTicks, 1);
    EXPECT_TRUE(PopupWindows().empty());
    // A menu captures the mouse while it is open, and cancelling must give the capture back.
    EXPECT_EQ(GetCapture(), nullptr);
    // EndMenu does the same.
    Script again;
    again.Then([&] { EXPECT_TRUE(EndMenu()); });
    EXPECT_EQ(Track(menu), 0u);
    // With no menu open there is nothing to end, and EndMenu says so.
    EXPECT_FALSE(EndMenu());
    DestroyMenu(menu);
}

TEST_F(MenuTest, OnlyOneMenuIsTrackedAtATime)
{
    HMENU menu = MakeMenu();
    HMENU second = MakeMenu();
    Script script;
    // Neither TRUE nor FALSE, so the check below notices if the step never ran.
    BOOL nested = -1;
    DWORD error = 0;
    script.Then([&] {
        SetLastError(0);
        nested = TrackPopupMenu(second, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
        // The error is stored straight away, before the outer menu's loop can change it.
        error = GetLastError();
    });
    // No step closes the first menu. The refused second one must not harm it, and it ends with 0
    // once the steps have run out.
    EXPECT_EQ(Track(menu), 0u);
    EXPECT_EQ(nested, FALSE);
    EXPECT_EQ(error, ERROR_POPUP_ALREADY_ACTIVE);
    // Without an owner window or with a stale menu nothing is tracked.
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    DestroyMenu(second);
    // The handle was destroyed in the line above, so it is refused although an owner is given.
    EXPECT_FALSE(TrackPopupMenu(second, 0, 0, 0, 0, owner, nullptr));
    DestroyMenu(menu);
}

TEST_F(MenuTest, NobodyToAnswerCancelsAtOnce)
{
    HMENU menu = MakeMenu();
    // No hook and no idle hook on the manual clock: the menu cannot be answered.
    EXPECT_EQ(Track(menu), 0u);
    EXPECT_TRUE(PopupWindows().empty());
    // A menu that is cancelled at once still reports the end of its loop, so an owner that keeps
    // state between enter and exit stays in step.
    EXPECT_EQ(CountOf(owner, WM_EXITMENULOOP), 1);
    DestroyMenu(menu);
}

TEST_F(MenuTest, OwnerDestroyedByATimerWhileTheMenuIsOpen)
{
    HWND child = MakeChild(owner, 5, 0, 0, 50, 50);
    HMENU menu = MakeMenu();
    // The timer callback is a plain function pointer and its lambda can capture nothing. It
    // therefore looks for the owner by its class name.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        for (HWND top : lwplatform::TopLevelWindows(false)) {
            char name[16] = {};
            GetClassNameA(top, name, sizeof name);
            if (std::string(name) == "MenuOwner")
                DestroyWindow(top);
        }
    });
    Script script;
    script.Then([&] { Key(VK_DOWN); });
    // Moving the clock by 40 ms passes the timer's 30 ms, so the owner is destroyed while the
    // menu's loop is running.
    script.Then([&] { lwplatform::test::AdvanceClock(40); });
    // Enter would have chosen "Open" if the menu had survived. The result of 0 below shows that it
    // did not.
    script.Then([&] { Key(VK_RETURN); });
    // Tracked for the child: its top-level window goes, the popup with it.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, child, nullptr), 0);
    KillTimer(nullptr, timer);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_TRUE(PopupWindows().empty());
    // The popup window is gone, but the menu was only tracked and never belonged to the window, so
    // the test still has to destroy it.
    EXPECT_TRUE(IsMenu(menu));
    DestroyMenu(menu);
}

TEST_F(MenuTest, HookSeesTheRequestAfterInitMenuPopupAndAnswersAsAPerson)
{
    HookGuardMenu guard;
    HMENU menu = MakeMenu();
    std::vector<PopupMenuRequest> requests;
    std::size_t logBeforeHook = 0;
    UINT answer = kSaveMenu;
    // The hook holds answer by reference, so the loop further down can change the reply without
    // setting a new hook.
    lwplatform::SetPopupMenuHook([&](const PopupMenuRequest& r) {
        requests.push_back(r);
        // The length of the log at this moment marks which messages came before the hook was
        // asked.
        logBeforeHook = Log().size();
        return answer;
    });
    // The owner greys "Open" in WM_INITMENUPOPUP: the request shows it.
    Record().onMessage = [&](UINT m, WPARAM w, LPARAM) {
        if (m == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(w) == menu)
            EnableMenuItem(menu, kOpenMenu, MF_BYCOMMAND | MF_GRAYED);
    };
    // There is no TPM_RETURNCMD here, so the hook's answer of "Save" comes back as TRUE and the
    // command is posted to the owner.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 33, 44, 0, owner, nullptr), TRUE);
    ASSERT_EQ(requests.size(), 1u);
    const PopupMenuRequest& r = requests[0];
    EXPECT_EQ(r.owner, owner);
    EXPECT_EQ(r.menu, menu);
    EXPECT_EQ(r.point.x, 33);
    EXPECT_EQ(r.point.y, 44);
    EXPECT_EQ(r.flags, TPM_RIGHTBUTTON);
    // The separator counts as an entry, which makes five.
    ASSERT_EQ(r.entries.size(), 5u);
    EXPECT_EQ(r.entries[0].id, kOpenMenu);
    EXPECT_EQ(r.entries[0].text, "&Open\tCtrl+O");
    EXPECT_EQ(r.entries[0].state & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(r.entries[1].state & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(r.entries[2].type & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(r.entries[3].subMenu, GetSubMenu(menu, 3));
    ASSERT_EQ(r.entries[3].subEntries.size(), 2u);
    EXPECT_EQ(r.entries[3].subEntries[0].id, kSubAMenu);
    // WM_INITMENUPOPUP came before the hook.
    std::vector<UINT> before;
    // The search is limited to the part logged before the hook ran. A WM_INITMENUPOPUP sent later
    // would not be found.
    for (std::size_t i = 0; i < logBeforeHook; ++i)
        before.push_back(Log()[i].message);
    EXPECT_NE(std::find(before.begin(), before.end(), WM_INITMENUPOPUP), before.end());
    Pump();
    EXPECT_EQ(CountOf(owner, WM_COMMAND), 1);

    // Answers a person could not give cancel; an entry of a sub-menu opens it first.
    struct Case {
        const char* name;
        UINT answer;
        UINT result;
        int subInits;
    };
    // "Open" is in the menu, but the callback greys it each time the menu opens, so that answer
    // cancels. For the greyed sub-menu entry the sub-menu is opened once and the entry is then
    // refused. The command 999 is found nowhere, so no sub-menu opens.
    const Case cases[] = {
        {"cancel", 0, 0, 0},
        {"greyed by the owner", kOpenMenu, 0, 0},
        {"greyed in the sub-menu", kSubBMenu, 0, 1},
        {"missing", 999, 0, 0},
        {"in the sub-menu", kSubAMenu, kSubAMenu, 1},
    };
    for (const Case& c : cases) {
        Log().clear();
        answer = c.answer;
        EXPECT_EQ(Track(menu), c.result) << c.name;
        int subInits = 0;
        bool selected = false;
        for (const auto& e : Log()) {
            subInits += e.message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(e.wParam) == GetSubMenu(menu, 3);
            // An answer of 0 is left out, because a WM_MENUSELECT with a low word of 0 would
            // otherwise look like a match.
            selected = selected || (e.message == WM_MENUSELECT && LOWORD(e.wParam) == c.answer && c.answer);
        }
        EXPECT_EQ(subInits, c.subInits) << c.name;
        // The entry is announced as selected exactly in the cases where the answer is accepted.
        EXPECT_EQ(selected, c.result != 0) << c.name;
        EXPECT_TRUE(PopupWindows().empty()) << c.name;
    }
    DestroyMenu(menu);
}

TEST_F(MenuTest, HookMayShowTheRealPopup)
{
    HookGuardMenu guard;
    // With this answer the hook declines to choose, and the menu is shown and waits for input as
    // if there were no hook.
    lwplatform::SetPopupMenuHook([](const PopupMenuRequest&) { return lwplatform::kShowPopupMenu; });
    HMENU menu = MakeMenu();
    Script script;
    script.Then([&] {
        EXPECT_EQ(PopupWindows().size(), 1u);
        Key(VK_DOWN);
    });
    script.Then([&] { Key(VK_RETURN); });
    EXPECT_EQ(Track(menu), static_cast<UINT>(kOpenMenu));
    // Removing the hook gives the previous one back.
    EXPECT_TRUE(static_cast<bool>(lwplatform::SetPopupMenuHook(nullptr)));
    DestroyMenu(menu);
}

TEST_F(MenuTest, OwnerDrawnEntriesAreMeasuredOnceAndDrawnSelected)
{
    HMENU menu = CreatePopupMenu();
    // For an owner-drawn entry the last argument is a value of the application's own and not a
    // text. It must come back as itemData in both messages.
    AppendMenuA(menu, MF_OWNERDRAW, kDrawnMenu, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(0xABCD)));
    AppendMenuA(menu, MF_STRING, kOpenMenu, "&Open");
    Script script;
    POINT at{};
    script.Then([&] {
        at = CentreOf(menu, 0);
        lwplatform::InjectMouseMove(at.x, at.y);
    });
    // Painting is forced while the entry is highlighted, so the record gets a selected drawing
    // before Escape closes the menu.
    script.Then([&] { lwplatform::PaintPendingWindows(); });
    script.Then([&] { Key(VK_ESCAPE); });
    EXPECT_EQ(Track(menu), 0u);
    ASSERT_EQ(Record().measured.size(), 1u);
    EXPECT_EQ(Record().measured[0].CtlType, ODT_MENU);
    EXPECT_EQ(Record().measured[0].itemID, kDrawnMenu);
    EXPECT_EQ(Record().measured[0].itemData, 0xABCDu);
    ASSERT_FALSE(Record().drawn.empty());
    const DRAWITEMSTRUCT& first = Record().drawn.front();
    EXPECT_EQ(first.CtlType, ODT_MENU);
    // The first drawing is a full one without the selection. The last one came from the highlight
    // and reports a change of selection instead.
    EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(first.itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(reinterpret_cast<HMENU>(first.hwndItem), menu);
    EXPECT_EQ(first.itemData, 0xABCDu);
    // The entry is as high as the 24 pixels the owner gave when it was asked.
    EXPECT_EQ(first.rcItem.bottom - first.rcItem.top, 24);
    const DRAWITEMSTRUCT& last = Record().drawn.back();
    EXPECT_EQ(last.itemState & ODS_SELECTED, ODS_SELECTED);
    EXPECT_EQ(last.itemAction, ODA_SELECT);
    // A second tracking does not measure again.
    Script again;
    again.Then([] { Key(VK_ESCAPE); });
    Track(menu);
    // The size from the first time is kept with the menu, so the owner is not asked again.
    EXPECT_EQ(Record().measured.size(), 1u);
    DestroyMenu(menu);
}

TEST_F(MenuTest, AnOwnerDrawnEntryWithASubMenuShowsTheArrowOverWhatTheOwnerDrew)
{
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, kOpenMenu, "&Open");
    HMENU menu = CreatePopupMenu();
    // With both flags the sub-menu takes the place of the command, and the owner's value still
    // goes in the last argument.
    AppendMenuA(menu, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(0xABCD)));
    AppendMenuA(menu, MF_OWNERDRAW, kDrawnMenu, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(0xABCE)));
    Script script;
    // Counts the dark pixels at the right end of the two entries. The owner's yellow has a grey
    // value of 195, far above the limit of 80, so the fill itself is not counted.
    int dark[2] = {0, 0};
    script.Then([&] {
        lwplatform::PaintPendingWindows();
        // No step moves onto the first entry, so its sub-menu stays closed and there is a single
        // popup.
        HWND popup = PopupWindows().front();
        const QImage image = lwplatform::PresentedTopLevelImage(popup);
        RECT frame{};
        GetWindowRect(popup, &frame);
        for (int i = 0; i < 2; ++i) {
            RECT r{};
            GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r);
            // The item rectangle is in screen coordinates, while the image starts at the popup's
            // corner.
            OffsetRect(&r, -frame.left, -frame.top);
            // The arrow's column at the entry's right end.
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.right - 14; x < r.right; ++x)
                    if (qGray(image.pixel(x, y)) < 80)
                        ++dark[i];
        }
    });
    script.Then([] { Key(VK_ESCAPE); });
    Track(menu);
    EXPECT_GT(dark[0], 3) << "the sub-menu's entry shows its arrow";
    // The second entry is the counter-check: it is drawn by the same owner, so dark pixels there
    // would mean that the first count proves nothing.
    EXPECT_EQ(dark[1], 0) << "an entry without a sub-menu has none";
    DestroyMenu(menu);
}

// Where an entry's dark text lies: the label before the widest gap of empty columns, the shortcut
// text after it.
struct EntryInk {
    // The values stay at -1 when fewer than two dark columns were found.
    int labelLeft = -1;
    int labelRight = -1;
    int shortcutLeft = -1;
    int shortcutRight = -1;
};

// Collects the columns that hold a dark pixel, from left to right, and splits them at the widest
// gap. Dark columns 10, 11, 12, 40 and 41 have their widest gap after 12, so the label runs from
// 10 to 12 and the shortcut from 40 to 41. This needs an entry without a check mark or highlight,
// and a gap before the shortcut that is wider than those between words.
EntryInk InkOf(const QImage& image, const RECT& r)
{
    std::vector<int> columns;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if (qGray(image.pixel(x, y)) < 80) {
                columns.push_back(x);
                // One dark pixel is enough, so each column is listed once and the list stays in
                // rising order.
                break;
            }
    EntryInk ink;
    // A gap needs two columns. The search below reads the element after gapAt, so this check must
    // come first.
    if (columns.size() < 2)
        return ink;
    std::size_t gapAt = 0;
    for (std::size_t i = 1; i < columns.size(); ++i)
        if (columns[i] - columns[i - 1] > columns[gapAt + 1] - columns[gapAt])
            gapAt = i - 1;
    ink.labelLeft = columns.front();
    ink.labelRight = columns[gapAt];
    ink.shortcutLeft = columns[gapAt + 1];
    ink.shortcutRight = columns.back();
    return ink;
}

TEST_F(MenuTest, ShortcutTextsAreDrawnRightAlignedInAColumnOfTheirOwn)
{
    // Both entries are plain, with no mark and no arrow, so their dark pixels are text and nothing
    // else.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kOpenMenu, "&Open\tCtrl+O");
    AppendMenuA(menu, MF_STRING, kSaveMenu, "Save everything &as\tCtrl+Shift+S");
    Script script;
    EntryInk ink[2];
    script.Then([&] {
        lwplatform::PaintPendingWindows();
        HWND popup = PopupWindows().front();
        const QImage image = lwplatform::PresentedTopLevelImage(popup);
        RECT frame{};
        GetWindowRect(popup, &frame);
        for (int i = 0; i < 2; ++i) {
            RECT r{};
            GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r);
            OffsetRect(&r, -frame.left, -frame.top);
            ink[i] = InkOf(image, r);
        }
    });
    script.Then([] { Key(VK_ESCAPE); });
    Track(menu);
    // The loop stops the test if no ink was found, since -1 in both entries would pass the
    // comparisons for equal edges.
    for (const EntryInk& e : ink)
        ASSERT_GE(e.shortcutRight, 0);
    EXPECT_NEAR(ink[0].labelLeft, ink[1].labelLeft, 1) << "labels start in one column";
    EXPECT_NEAR(ink[0].shortcutRight, ink[1].shortcutRight, 1) << "shortcut texts end at one right edge";
    // "Ctrl+Shift+S" is clearly wider than "Ctrl+O". Together with the equal right edges this
    // rules out a column that is aligned to the left.
    EXPECT_GT(ink[1].shortcutRight - ink[1].shortcutLeft, ink[0].shortcutRight - ink[0].shortcutLeft + 10);
    // The short entry's shortcut is compared with the end of the long label, so the column must be
    // set by the widest label in the menu and not entry by entry.
    EXPECT_GT(ink[0].shortcutLeft, ink[1].labelRight) << "the shortcut column lies right of every label";
    DestroyMenu(menu);
}

TEST_F(MenuTest, PopupStaysInsideTheWorkArea)
{
    HMENU menu = MakeMenu();
    RECT placed{};
    Script script;
    // The window exists only while tracking runs, so its rectangle is copied in a step and checked
    // afterwards.
    script.Then([&] { GetWindowRect(PopupWindows().front(), &placed); });
    TrackPopupMenu(menu, TPM_RETURNCMD, 1020, 760, 0, owner, nullptr);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(placed.left, work.left);
    EXPECT_GE(placed.top, work.top);
    EXPECT_LE(placed.right, work.right);
    EXPECT_LE(placed.bottom, work.bottom);
    // The rectangle starts out empty, and an empty one could pass the four checks above. The width
    // shows that a real popup was measured.
    EXPECT_GT(placed.right - placed.left, 40);
    // Right- and bottom-aligned, the popup ends at the point.
    Script aligned;
    aligned.Then([&] { GetWindowRect(PopupWindows().front(), &placed); });
    TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 500, 400, 0, owner, nullptr);
    EXPECT_EQ(placed.right, 500);
    EXPECT_EQ(placed.bottom, 400);
    // An excluded rectangle (a button the menu drops from) stays uncovered: beside it, or below
    // it with TPM_VERTICAL.
    TPMPARAMS params{sizeof(TPMPARAMS), RECT{300, 300, 380, 320}};
    RECT overlap{};
    // The point (310, 305) lies inside the excluded rectangle, which spans 300 to 380 across and
    // 300 to 320 down. The popup has to move to x 380 when it goes beside it, or to y 320 when it
    // goes below.
    for (UINT direction : {TPM_HORIZONTAL, TPM_VERTICAL}) {
        Script excluded;
        excluded.Then([&] { GetWindowRect(PopupWindows().front(), &placed); });
        TrackPopupMenuEx(menu, TPM_RETURNCMD | direction, 310, 305, owner, &params);
        EXPECT_FALSE(IntersectRect(&overlap, &placed, &params.rcExclude)) << direction;
        if (direction == TPM_VERTICAL) {
            EXPECT_EQ(placed.top, 320);
        } else {
            EXPECT_EQ(placed.left, 380);
        }
    }
    DestroyMenu(menu);
}

// ---------------------------------------------------------------------------------------------
// The menu calls.

TEST(MenuCalls, DestroyTakesSubMenusAndStaleHandlesNeverNameANewerMenu)
{
    HMENU sub = CreatePopupMenu();
    HMENU subSub = CreatePopupMenu();
    AppendMenuA(sub, MF_POPUP, reinterpret_cast<UINT_PTR>(subSub), "deeper");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
    EXPECT_TRUE(DestroyMenu(menu));
    // One call destroyed three levels. Each handle is tried with several functions, because each
    // of them has to notice a stale handle by itself.
    for (HMENU gone : {menu, sub, subSub}) {
        EXPECT_FALSE(IsMenu(gone));
        SetLastError(0);
        EXPECT_FALSE(DestroyMenu(gone));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
        EXPECT_EQ(GetMenuItemCount(gone), -1);
        EXPECT_FALSE(AppendMenuA(gone, MF_STRING, 1, "x"));
        EXPECT_EQ(GetMenuState(gone, 0, MF_BYPOSITION), 0xFFFFFFFFu);
    }
    // A thousand menus made and destroyed: no handle comes back.
    std::set<HMENU> handles{menu, sub, subSub};
    for (int i = 0; i < 1000; ++i) {
        HMENU m = (i % 2) ? CreateMenu() : CreatePopupMenu();
        // The handles of destroyed menus stay in the set, so an insert that finds its value
        // already there means a handle was used again.
        EXPECT_TRUE(handles.insert(m).second) << i;
        EXPECT_TRUE(DestroyMenu(m));
    }
    // A menu cannot hold itself.
    HMENU self = CreatePopupMenu();
    // A menu inside itself would have no end when it is searched or destroyed, so the entry is
    // refused.
    EXPECT_FALSE(AppendMenuA(self, MF_POPUP, reinterpret_cast<UINT_PTR>(self), "me"));
    DestroyMenu(self);
}

TEST(MenuCalls, DeleteDestroysTheSubMenuRemoveKeepsIt)
{
    HMENU menu = CreatePopupMenu();
    HMENU kept = CreatePopupMenu();
    HMENU deleted = CreatePopupMenu();
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(kept), "kept");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(deleted), "deleted");
    AppendMenuA(menu, MF_STRING, 7, "seven");
    EXPECT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(kept));
    // Removing the first entry moved the others up, so position 0 is now the entry named
    // "deleted".
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(deleted));
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_TRUE(DeleteMenu(menu, 7, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(menu, 7, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    DestroyMenu(menu);
    // The removed sub-menu no longer belongs to the menu, so it survives and needs a DestroyMenu
    // of its own.
    EXPECT_TRUE(IsMenu(kept));
    DestroyMenu(kept);
}

TEST(MenuCalls, StatesTextsAndItemRecords)
{
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 21, "inner");
    AppendMenuA(sub, MF_STRING, 22, "inner two");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | MF_CHECKED, 10, "Caf\xc3\xa9");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(sub), "&Sub");
    EXPECT_EQ(InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | MF_MENUBREAK, 9, "first"), TRUE);
    // With MF_BYCOMMAND the 10 names the entry to insert before and is not a position. The order
    // is now 9, 8, 10, the separator and the sub-menu.
    EXPECT_EQ(InsertMenuA(menu, 10, MF_BYCOMMAND | MF_STRING, 8, "before ten"), TRUE);
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 0), 9u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 8u);
    // An entry that opens a sub-menu has no command to report, and 0xFFFFFFFF says so.
    EXPECT_EQ(GetMenuItemID(menu, 4), 0xFFFFFFFFu);
    EXPECT_EQ(GetSubMenu(menu, 4), sub);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);

    struct Case {
        UINT item;
        UINT flags;
        UINT state;
    };
    // For a sub-menu the state also holds its number of entries in the second byte. Two entries
    // give 0x200, combined with the popup and grey flags. Command 22 shows that a search by
    // command goes down into sub-menus, and the last two cases name entries that do not exist.
    const Case cases[] = {
        {10, MF_BYCOMMAND, MF_CHECKED},
        {0, MF_BYPOSITION, MF_MENUBREAK},
        {3, MF_BYPOSITION, MF_SEPARATOR},
        {4, MF_BYPOSITION, (2u << 8) | MF_POPUP | MF_GRAYED},
        {22, MF_BYCOMMAND, 0},   // found in the sub-menu
        {99, MF_BYCOMMAND, 0xFFFFFFFFu},
        {5, MF_BYPOSITION, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMenuState(menu, c.item, c.flags), c.state) << c.item;

    // The call returns the state from before the change, so the first call reports the check mark
    // it takes away.
    EXPECT_EQ(CheckMenuItem(menu, 10, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 10, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 77, MF_BYCOMMAND), 0xFFFFFFFFu);
    // Command 21 is in the sub-menu, so this call changes an entry one level further down.
    EXPECT_EQ(EnableMenuItem(menu, 21, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 21, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 77, MF_BYCOMMAND), -1);

    // Texts: the length without a buffer, whole UTF-8 characters in a small one.
    char text[8] = {};
    EXPECT_EQ(GetMenuStringA(menu, 10, nullptr, 0, MF_BYCOMMAND), 5);
    // The text has five bytes, and its last character takes two of them. A buffer of 5 leaves room
    // for four bytes, which would cut that character in half, so the text ends after three.
    EXPECT_EQ(GetMenuStringA(menu, 10, text, 5, MF_BYCOMMAND), 3);
    EXPECT_STREQ(text, "Caf");
    EXPECT_EQ(GetMenuStringA(menu, 10, text, sizeof text, MF_BYCOMMAND), 5);
    EXPECT_STREQ(text, "Caf\xc3\xa9");

    // Item records: data, type, state, sub-menu and text.
    MENUITEMINFOA set{};
    set.cbSize = sizeof set;
    set.fMask = MIIM_DATA | MIIM_STATE;
    // The value needs more than 32 bits, so it would come back changed if the item data were
    // stored in a narrower type.
    set.dwItemData = 0x12345678ABCDull;
    set.fState = MFS_CHECKED | MFS_DEFAULT;
    EXPECT_TRUE(SetMenuItemInfoA(menu, 10, FALSE, &set));
    MENUITEMINFOA get{};
    get.cbSize = sizeof get;
    get.fMask = MIIM_DATA | MIIM_STATE | MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
    char buffer[3] = {};
    get.dwTypeData = buffer;
    // On the way in, cch is the size of the buffer with room for the terminator. On the way out it
    // is the number of bytes copied, here 2 of the 5.
    get.cch = sizeof buffer;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 2, TRUE, &get));
    EXPECT_EQ(get.dwItemData, 0x12345678ABCDull);
    EXPECT_EQ(get.fState, MFS_CHECKED | MFS_DEFAULT);
    EXPECT_EQ(get.wID, 10u);
    EXPECT_EQ(get.fType, MFT_STRING);
    EXPECT_EQ(get.hSubMenu, nullptr);
    EXPECT_STREQ(buffer, "Ca");
    EXPECT_EQ(get.cch, 2u);
    get.dwTypeData = nullptr;
    // Without a buffer the call gives the full length, so a caller can ask first and then make
    // room.
    ASSERT_TRUE(GetMenuItemInfoA(menu, 2, TRUE, &get));
    EXPECT_EQ(get.cch, 5u);

    MENUITEMINFOA insert{};
    insert.cbSize = sizeof insert;
    insert.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING | MIIM_DATA;
    insert.fType = MFT_OWNERDRAW;
    insert.wID = 55;
    insert.dwItemData = 42;
    insert.dwTypeData = const_cast<LPSTR>("drawn");
    EXPECT_TRUE(InsertMenuItemA(menu, 0, TRUE, &insert));
    EXPECT_EQ(GetMenuState(menu, 55, MF_BYCOMMAND), MF_OWNERDRAW);
    // The size field has to match the structure. A wrong one is refused before an entry is made.
    insert.cbSize = 8;
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, &insert));
    DestroyMenu(menu);
}

TEST(MenuCalls, DefaultEntryWithBothFlags)
{
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING | MF_GRAYED, 32, "default, greyed");
    AppendMenuA(sub, MF_STRING, 31, "other");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 11, "eleven");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(SetMenuDefaultItem(menu, 1, TRUE));
    EXPECT_TRUE(SetMenuDefaultItem(sub, 32, FALSE));
    // An entry with a sub-menu has no command of its own, so the default is reported as the
    // sub-menu's handle cut down to a UINT.
    const UINT subId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(sub));
    struct Case {
        UINT byPosition;
        UINT flags;
        UINT result;
    };
    // The menu's default is the entry at position 1, and the sub-menu's own default is command 32
    // at position 0, which is grey. Going into popups therefore falls back to the outer entry
    // unless GMDI_USEDISABLED is given; then the answer is 32, or 0 when asked by position.
    const Case cases[] = {
        {FALSE, 0, subId},                                   // the popup entry itself
        {TRUE, 0, 1},
        {FALSE, GMDI_GOINTOPOPUPS, subId},                   // the sub-menu's default is greyed
        {FALSE, GMDI_GOINTOPOPUPS | GMDI_USEDISABLED, 32},   // … unless disabled ones count
        {TRUE, GMDI_GOINTOPOPUPS | GMDI_USEDISABLED, 0},     // its position in the sub-menu
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMenuDefaultItem(menu, c.byPosition, c.flags), c.result) << c.byPosition << " " << c.flags;
    // A greyed default entry itself answers only with GMDI_USEDISABLED.
    EnableMenuItem(menu, 1, MF_BYPOSITION | MF_GRAYED);
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, GMDI_USEDISABLED), 1u);
    // The value 0xFFFFFFFF takes the default away, so even with disabled entries allowed nothing
    // is found.
    EXPECT_TRUE(SetMenuDefaultItem(menu, 0xFFFFFFFFu, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, GMDI_USEDISABLED), 0xFFFFFFFFu);
    EXPECT_FALSE(SetMenuDefaultItem(menu, 99, FALSE));
    DestroyMenu(menu);
}

TEST(MenuCalls, MenuInfoIsOptionalAndAppliesToSubMenus)
{
    HMENU sub = CreatePopupMenu();
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
    info.hbrBack = brush;
    // Switching "SetMenuInfo" off makes the reading call fail as well. The switch is not tied to
    // this menu, so it has to be turned on again for the calls below.
    lwplatform::SetOptionalFunctionAvailable("SetMenuInfo", false);
    EXPECT_FALSE(SetMenuInfo(menu, &info));
    MENUINFO read{};
    read.cbSize = sizeof read;
    read.fMask = MIM_BACKGROUND;
    EXPECT_FALSE(GetMenuInfo(menu, &read));
    lwplatform::SetOptionalFunctionAvailable("SetMenuInfo", true);
    EXPECT_TRUE(SetMenuInfo(menu, &info));
    // The brush was set on the outer menu and is read from the sub-menu, which shows that
    // MIM_APPLYTOSUBMENUS passed it on.
    ASSERT_TRUE(GetMenuInfo(sub, &read));
    EXPECT_EQ(read.hbrBack, brush);
    // Without MIM_APPLYTOSUBMENUS only the menu itself changes.
    info.fMask = MIM_BACKGROUND;
    info.hbrBack = nullptr;
    EXPECT_TRUE(SetMenuInfo(menu, &info));
    ASSERT_TRUE(GetMenuInfo(sub, &read));
    EXPECT_EQ(read.hbrBack, brush);
    info.cbSize = 4;
    EXPECT_FALSE(SetMenuInfo(menu, &info));
    DestroyMenu(menu);
    // The brush is deleted by the test, after the menus that refer to it are gone.
    DeleteObject(brush);
}

TEST(MenuCalls, LoadMenuReadsTheStandardTemplate)
{
    lwtest::TestModule m;
    // Each entry gives its flags, its command and its text, and a top-level entry also lists the
    // entries below it. The one with no command and no text is read back as a separator.
    const lwtest::Bytes bytes = lwtest::MenuTemplate({
        {0, 0, "&File", {{0, 1, "&New"}, {0, 0, ""}, {MF_GRAYED | MF_CHECKED, 2, "Recent"}}},
        {0, 0, "&Edit", {{0, 3, "Undo\tCtrl+Z"}}},
    });
    ASSERT_TRUE(m.Add(RT_MENU, "MAINMENU", bytes));
    // The resource was added as "MAINMENU", so this lookup also shows that case does not matter in
    // names.
    HMENU menu = LoadMenuA(m.Handle(), "mainmenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 1u);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_GRAYED | MF_CHECKED);
    char text[32] = {};
    // Command 3 is in the second sub-menu and is found from the top. The tab stays in the text as
    // the mark before the shortcut.
    GetMenuStringA(menu, 3, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Undo\tCtrl+Z");
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(file));

    // A template cut anywhere is refused, without reading past its block (ASan).
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::string name = "CUT" + std::to_string(n);
        ASSERT_TRUE(m.Add(RT_MENU, name.c_str(), lwtest::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))));
        EXPECT_EQ(LoadMenuA(m.Handle(), name.c_str()), nullptr) << n;
    }
    // The extended form is refused; a template built by our code in other memory is read.
    lwtest::Bytes extended = bytes;
    // The template starts with its version number, which is 0 in the standard form. Setting the
    // first byte to 1 changes nothing else.
    extended[0] = 1;
    ASSERT_TRUE(m.Add(RT_MENU, "EXTENDED", extended));
    EXPECT_EQ(LoadMenuA(m.Handle(), "EXTENDED"), nullptr);
    HMENU direct = LoadMenuIndirectA(bytes.data());
    EXPECT_NE(direct, nullptr);
    DestroyMenu(direct);
    EXPECT_EQ(LoadMenuA(m.Handle(), "MISSING"), nullptr);
}

// Radio entries: CheckMenuRadioItem checks one entry of a range and unchecks the rest; the hook
// sees the radio type; a checked radio entry shows a round bullet where a check entry shows a tick.
TEST_F(MenuTest, RadioEntriesCheckOneOfARangeAndShowABullet)
{
    HMENU menu = CreatePopupMenu();
    // The entries start out checked, so the first call must also take marks away and not just set
    // one.
    for (UINT id : {kOpenMenu, kSaveMenu, kCloseMenu})
        AppendMenuA(menu, MF_STRING | MF_CHECKED, id, "Entry");
    AppendMenuA(menu, MF_STRING | MF_CHECKED, kDrawnMenu, "Outside the range");
    struct Case {
        const char* what;
        UINT first, last, check, flags;
        BOOL answer;
        UINT checked; // the command left checked in the range; 0: as before
    };
    // The order of the cases matters. The second one leaves "Close" checked, and the three refused
    // calls after it must leave exactly that state. A refused call may not clear the range before
    // it finds the mistake.
    const Case cases[] = {
        {"by command", kOpenMenu, kCloseMenu, kSaveMenu, MF_BYCOMMAND, TRUE, kSaveMenu},
        {"by position", 0, 2, 2, MF_BYPOSITION, TRUE, kCloseMenu},
        {"check outside the range", 0, 1, 3, MF_BYPOSITION, FALSE, kCloseMenu},
        {"range past the end", 0, 9, 1, MF_BYPOSITION, FALSE, kCloseMenu},
        {"reversed range", kCloseMenu, kOpenMenu, kSaveMenu, MF_BYCOMMAND, FALSE, kCloseMenu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckMenuRadioItem(menu, c.first, c.last, c.check, c.flags), c.answer) << c.what;
        for (UINT id : {kOpenMenu, kSaveMenu, kCloseMenu})
            EXPECT_EQ((GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == c.checked) << c.what << id;
        // The fourth entry keeps its ordinary check mark, as the calls that succeed do not have it
        // in their range.
        EXPECT_TRUE(GetMenuState(menu, kDrawnMenu, MF_BYCOMMAND) & MF_CHECKED) << c.what;
    }
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoA(menu, kCloseMenu, FALSE, &info));
    EXPECT_TRUE(info.fType & MFT_RADIOCHECK);
    ASSERT_TRUE(GetMenuItemInfoA(menu, kDrawnMenu, FALSE, &info));
    EXPECT_FALSE(info.fType & MFT_RADIOCHECK);

    {
        // The inner block ends the guard's life, so the hook is gone before the real popup is
        // tracked below.
        HookGuardMenu guard;
        std::vector<UINT> types;
        lwplatform::SetPopupMenuHook([&](const PopupMenuRequest& r) {
            for (const auto& e : r.entries)
                types.push_back(e.type & MFT_RADIOCHECK);
            return 0u;
        });
        Track(menu);
        // "Save" was chosen by the first case and "Close" by the second. "Save" keeps its radio
        // type although it is no longer checked, while "Open" was never the chosen entry and has
        // none.
        EXPECT_EQ(types, (std::vector<UINT>{0u, MFT_RADIOCHECK, MFT_RADIOCHECK, 0u}))
            << "the entries checked as radio entries";
    }

    // The mark's dark pixels in the check column: a filled round bullet has more than a thin tick.
    Script script;
    QSize marks[2];
    int ink[2] = {0, 0};
    script.Then([&] {
        lwplatform::PaintPendingWindows();
        HWND popup = PopupWindows().front();
        const QImage image = lwplatform::PresentedTopLevelImage(popup);
        RECT frame{};
        GetWindowRect(popup, &frame);
        // Position 2 is "Close", the radio entry that is still checked. Position 3 is the entry
        // outside the range, with an ordinary check mark.
        const UINT positions[2] = {2, 3}; // the radio entry, the check entry
        for (int k = 0; k < 2; ++k) {
            RECT r{};
            GetMenuItemRect(nullptr, menu, positions[k], &r);
            OffsetRect(&r, -frame.left, -frame.top);
            // The edges start at impossible values, so the first dark pixel sets all four. If
            // right is still -1 there was no mark, and the size stays invalid.
            int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.left + 16; ++x)
                    if (qGray(image.pixel(x, y)) < 80) {
                        ++ink[k];
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            marks[k] = right < 0 ? QSize() : QSize(right - left + 1, bottom - top + 1);
        }
    });
    script.Then([] { Key(VK_ESCAPE); });
    Track(menu);
    ASSERT_TRUE(marks[0].isValid() && marks[1].isValid());
    // A bullet is as wide as it is high, and the minimum of 5 pixels below keeps a single dot from
    // passing.
    EXPECT_EQ(marks[0].width(), marks[0].height()) << "a round bullet";
    EXPECT_GE(marks[0].width(), 5);
    // The filled bullet must have over 8 dark pixels more than the thin tick, so the same mark in
    // both entries would fail.
    EXPECT_GT(ink[0], ink[1] + 8) << "a tick for the check entry";
    DestroyMenu(menu);
}

} // namespace
