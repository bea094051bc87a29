// The library framework's tool tips for child windows: one tip owned by the window, every child a
// tool named by its handle, children made later added by a second call, no tool twice, and the
// text asked of the window after the pointer rested on a child. And a window object letting go of
// a window that was subclassed again after it (as a tip watches its tools): the window's own
// procedure still gets its last messages.
#include "WindowTestSupport.h"

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class TipOwner : public CWnd {
public:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == TTN_NEEDTEXTA) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            asked.push_back(reinterpret_cast<HWND>(header->idFrom));
            flags.push_back(info->uFlags);
            std::strcpy(info->szText, "tip");
            *result = 0;
            return TRUE;
        }
        return CWnd::OnNotify(wParam, lParam, result);
    }
    std::vector<HWND> asked;
    std::vector<UINT> flags;
};

HWND TipOf(HWND owner)
{
    for (HWND w : lwplatform::TopLevelWindows(false)) {
        char name[64] = {};
        ::GetClassNameA(w, name, sizeof name);
        if (std::string(name) == TOOLTIPS_CLASSA && ::GetWindow(w, GW_OWNER) == owner)
            return w;
    }
    return nullptr;
}

class MfcToolTips : public WindowSystemTest {};

std::vector<UINT>& OwnProcMessages()
{
    static std::vector<UINT> messages;
    return messages;
}

LRESULT CALLBACK OwnProcOfWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    OwnProcMessages().push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

WNDPROC g_laterSuper = nullptr;

LRESULT CALLBACK LaterSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(g_laterSuper, window, message, wParam, lParam);
}

TEST_F(MfcToolTips, AnObjectLettingGoOfAWindowSubclassedAfterItPassesItsMessagesOn)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnProcOfWindow;
    wc.lpszClassName = "MfcOwnProcWindow";
    RegisterClassA(&wc);
    auto object = std::make_unique<CWnd>();
    ASSERT_TRUE(object->CreateEx(0, "MfcOwnProcWindow", "w", WS_POPUP, 0, 0, 50, 50, nullptr, 0));
    HWND window = object->GetSafeHwnd();
    g_laterSuper = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC));
    ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LaterSubclassProc));
    OwnProcMessages().clear();
    object.reset(); // lets go of the window and destroys it
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_NE(std::find(OwnProcMessages().begin(), OwnProcMessages().end(), WM_NCDESTROY), OwnProcMessages().end());
}

TEST_F(MfcToolTips, ChildrenBecomeToolsOnceAndTheOwnerIsAskedForTheText)
{
    lwplatform::test::UseManualClock();
    TipOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
    CWnd first;
    ASSERT_TRUE(first.CreateEx(0, "Button", "first", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, owner.GetSafeHwnd(), 5));
    EXPECT_FALSE(CWnd().EnableToolTips(TRUE)); // no window
    ASSERT_TRUE(owner.EnableToolTips(TRUE));
    HWND tip = TipOf(owner.GetSafeHwnd());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(::SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    CWnd second;
    ASSERT_TRUE(second.CreateEx(0, "Button", "second", WS_CHILD | WS_VISIBLE, 100, 10, 80, 30, owner.GetSafeHwnd(), 6));
    ASSERT_TRUE(owner.EnableToolTips(TRUE));
    EXPECT_EQ(TipOf(owner.GetSafeHwnd()), tip); // the same tip
    EXPECT_EQ(::SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    // The pointer rests on the second child: the owner is asked once, for a tool named by handle.
    lwplatform::InjectMouseMove(100 + 120, 100 + 20);
    for (int i = 0; i < 1500; ++i) {
        lwplatform::test::AdvanceClock(1);
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    }
    ASSERT_EQ(owner.asked.size(), 1u);
    EXPECT_EQ(owner.asked[0], second.GetSafeHwnd());
    EXPECT_TRUE(owner.flags[0] & TTF_IDISHWND);

    // Switched off, the tip asks nothing.
    ASSERT_TRUE(owner.EnableToolTips(FALSE));
    lwplatform::InjectMouseMove(100 + 30, 100 + 20);
    for (int i = 0; i < 1500; ++i) {
        lwplatform::test::AdvanceClock(1);
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    }
    EXPECT_EQ(owner.asked.size(), 1u);
}

} // namespace
