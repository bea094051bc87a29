// The layered popup: its attributes with and without the system function, the shared reference to
// the system module, and the paint fan-out with its mask and re-entry guard.
#include "KVControlTest.h"

#include "kvgui/Controls/KVLayeredWindow.h"
#include "platform/win32/WinLibrary.h"

namespace {

// Checks the layered popup through what Windows reports about it and through a listener that
// counts paints. PaintCounter keeps the last sender and rectangle, fills the area, and can ask for
// another repaint from inside the callback to provoke nesting. The fixture's Repaint forces a
// synchronous paint, so the counts can be checked straight after it. The last test subclasses an
// owner window and counts its deactivations while a popup is made over it.
class PaintCounter : public CKV_LayeredWindowListener {
public:
    void OnLayeredWindowPaint(CKV_Sender* sender, CDC* dc, RECT* rect) override
    {
        ++calls;
        lastSender = sender ? sender->sender : nullptr;
        lastRect = rect ? *rect : RECT{};
        if (dc && rect)
            dc->FillSolidRect(rect, RGB(0, 200, 0));
        if (repaintInside && window)
            window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    int calls = 0;
    void* lastSender = nullptr;
    RECT lastRect{};
    bool repaintInside = false;
    CWnd* window = nullptr;
};

class LayeredWindow : public kvtest::ControlTest {
protected:
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so a test that switched the function off
        // cannot affect the next one.
        lwplatform::SetOptionalFunctionAvailable("SetLayeredWindowAttributes", true);
        ControlTest::TearDown();
    }
    // RDW_UPDATENOW paints before the call returns, so no message pumping is needed.
    void Repaint(CWnd& w) { w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
};

TEST_F(LayeredWindow, AttributesAreAppliedAndKept)
{
    CKV_LayeredWindow window(nullptr);
    ASSERT_TRUE(window.GetSafeHwnd());
    EXPECT_TRUE(window.IsLayered());
    EXPECT_TRUE(window.GetExStyle() & WS_EX_LAYERED);
    EXPECT_EQ(window.GetAlpha(), 255);
    EXPECT_EQ(window.GetColourKey(), 0u);

    ASSERT_TRUE(window.SetLayeredAttributes(254, RGB(255, 0, 255)));
    // Changing the alpha alone must keep the colour key set just before, which the checks on key
    // and flags below confirm.
    ASSERT_TRUE(window.SetAlpha(128));
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(window.GetSafeHwnd(), &key, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(key, RGB(255, 0, 255));
    EXPECT_EQ(flags, LWA_COLORKEY | LWA_ALPHA);
    EXPECT_EQ(window.GetAlpha(), 128);
    EXPECT_EQ(window.GetColourKey(), RGB(255, 0, 255));
}

TEST_F(LayeredWindow, WithoutTheSystemFunctionItIsAPlainPopupThatStillPaints)
{
    // Switched off before the window is constructed, so that construction already runs without the
    // function.
    lwplatform::SetOptionalFunctionAvailable("SetLayeredWindowAttributes", false);
    CKV_LayeredWindow window(nullptr);
    ASSERT_TRUE(window.GetSafeHwnd());
    EXPECT_FALSE(window.IsLayered());
    EXPECT_FALSE(window.SetLayeredAttributes(254, RGB(255, 0, 255)));
    EXPECT_FALSE(window.SetAlpha(128));
    // The refused calls must leave no trace: the alpha is still 255, not 254 or 128.
    EXPECT_EQ(window.GetAlpha(), 255);
    EXPECT_EQ(window.GetColourKey(), 0u);
    PaintCounter painter;
    window.AddListener(&painter);
    Repaint(window);
    EXPECT_EQ(painter.calls, 1);
    // The sender is a void pointer, so the expected address goes through CWnd first; a base class
    // can lie at a different address than the whole object.
    EXPECT_EQ(painter.lastSender, static_cast<void*>(static_cast<CWnd*>(&window)));
}

TEST_F(LayeredWindow, TheSystemModuleIsHeldWhileAnyWindowLives)
{
    // Loaded and freed at once just to learn the handle value. The rest of the test needs the
    // module to be unloaded at this point, which the assertion on GetProcAddress verifies.
    const HMODULE module = ::LoadLibraryA("User32.DLL");
    ASSERT_TRUE(module);
    ASSERT_TRUE(::FreeLibrary(module));
    // Unloaded: the handle names no module.
    ASSERT_EQ(::GetProcAddress(module, "SetLayeredWindowAttributes"), nullptr);

    // The second round shows that the module is loaded again after the last window released it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            CKV_LayeredWindow window(nullptr);
            EXPECT_NE(::GetProcAddress(module, "SetLayeredWindowAttributes"), nullptr);
        }
        EXPECT_EQ(::GetProcAddress(module, "SetLayeredWindowAttributes"), nullptr);
    }
    auto first = std::make_unique<CKV_LayeredWindow>(nullptr);
    auto second = std::make_unique<CKV_LayeredWindow>(nullptr);
    // Destroying the first window must not unload the module under the second, which still has to
    // change its alpha.
    first.reset();
    EXPECT_NE(::GetProcAddress(module, "SetLayeredWindowAttributes"), nullptr);
    EXPECT_TRUE(second->SetAlpha(10));
    second.reset();
    EXPECT_EQ(::GetProcAddress(module, "SetLayeredWindowAttributes"), nullptr);
}

TEST_F(LayeredWindow, PaintReachesListenersByMaskAndNeverNests)
{
    CKV_LayeredWindow window(nullptr);
    window.SetWindowPos(nullptr, 10, 10, 40, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    PaintCounter all, painting, other;
    window.AddListener(&all);
    // The paint event goes to mask 0x1 and not to 0x2; a listener added without a mask receives it
    // as well.
    window.AddListenerWithMask(&painting, 0x1);
    window.AddListenerWithMask(&other, 0x2);
    // The first listener repaints the window from inside its callback. Without the guard its count
    // would rise above 1.
    all.repaintInside = true;
    all.window = &window;
    Repaint(window);
    EXPECT_EQ(all.calls, 1);
    EXPECT_EQ(painting.calls, 1);
    EXPECT_EQ(other.calls, 0);
    EXPECT_EQ(all.lastRect.right, 40);
    EXPECT_EQ(all.lastRect.bottom, 20);
    // The erase message paints nothing and is answered as done.
    EXPECT_EQ(window.SendMessage(WM_ERASEBKGND, 0, 0), TRUE);
}

// The owner's deactivations (WM_ACTIVATE with WA_INACTIVE, WM_NCACTIVATE drawing the frame
// inactive), counted by a subclass of the owner window.
int g_layeredOwnerDeactivations = 0;
// The previous window procedure, kept in a global because the callback has no other context to
// find it by.
WNDPROC g_layeredOwnerProc = nullptr;

LRESULT CALLBACK LayeredOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) || (message == WM_NCACTIVATE && !wParam))
        ++g_layeredOwnerDeactivations;
    // Every message, counted or not, goes on to the previous procedure, so the owner behaves as it
    // did before.
    return ::CallWindowProcA(g_layeredOwnerProc, window, message, wParam, lParam);
}

// Made while the user works in its owner, the popup shows without taking the activation: the
// owner's frame is never drawn inactive. Shown again later, it is activated as before (the
// drop-down built on it hides when it loses the activation).
TEST_F(LayeredWindow, ItShowsWithoutTakingTheActivationFromItsOwner)
{
    HWND ownerWindow = ::CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 300, 200,
                                         nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(ownerWindow);
    // The owner must be active first, or the later checks would not show that the popup left the
    // activation alone.
    ASSERT_EQ(::GetActiveWindow(), ownerWindow);
    g_layeredOwnerDeactivations = 0;
    g_layeredOwnerProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(ownerWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LayeredOwnerProc)));
    {
        // The inner block destroys the popup while its owner still exists; destroying the owner
        // first would take the owned window with it.
        CKV_LayeredWindow window(CWnd::FromHandle(ownerWindow));
        ASSERT_TRUE(window.GetSafeHwnd());
        EXPECT_TRUE(::IsWindowVisible(window.GetSafeHwnd()));
        EXPECT_EQ(::GetWindow(window.GetSafeHwnd(), GW_OWNER), ownerWindow);
        EXPECT_EQ(::GetActiveWindow(), ownerWindow);
        EXPECT_EQ(g_layeredOwnerDeactivations, 0);

        // Hiding and showing again takes the ordinary route, in which SW_SHOW activates the
        // window.
        window.ShowWindow(SW_HIDE);
        window.ShowWindow(SW_SHOW);
        EXPECT_EQ(::GetActiveWindow(), window.GetSafeHwnd());
    }
    ::SetWindowLongPtrA(ownerWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_layeredOwnerProc));
    ::DestroyWindow(ownerWindow);
}

} // namespace
