/*
 * Exercises a rich edit control that can replace the frame's own scroll bars with skinned ones.
 * The tests build it either directly through Create or from a template, under one parent window
 * that the fixture makes first. They follow the process-wide module state, the side effects of the
 * own-bar flag on event mask and window region, and the path of typed text: input scrolls the
 * native control, and the skinned bar must then show the same scroll information.
 */
#include "KVControlTest.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVRichEditCtrlEx.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinInput.h"

using namespace kvtest;

namespace {

class RichEdit : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
    }
    void TearDown() override
    {
        // Runs even after a fatal assertion, so a test that switched the module off cannot leave
        // it off for the next one.
        lwplatform::SetOptionalFunctionAvailable("RICHED20.DLL", true);
        ControlTest::TearDown();
    }
    ParentWindow parent;
};

TEST_F(RichEdit, CreateLoadsTheModuleOnceAndFailsWithoutIt)
{
    // The state belongs to the process, not to the test, so an earlier test may already have
    // filled it in.
    CKV_AFX_RICHEDITEX_STATE& state = CKV_AFX_RICHEDITEX_STATE::Get();
    // The failure path needs a process that holds no load of the module yet.
    if (!state.module) {
        lwplatform::SetOptionalFunctionAvailable("RICHED20.DLL", false);
        CKV_RichEditCtrlEx refused;
        EXPECT_FALSE(refused.Create(WS_CHILD, RECT{0, 0, 50, 20}, &parent, 60));
        RichEditTemplate t;
        t.options = KVRE_OPT_CREATE;
        t.style = WS_CHILD;
        t.rect = {0, 0, 50, 20};
        // The template route must report the same failure as Create and leave no window handle
        // behind.
        EXPECT_FALSE(refused.ApplyTemplate(&parent, 60, &t));
        EXPECT_EQ(refused.GetSafeHwnd(), nullptr);
        lwplatform::SetOptionalFunctionAvailable("RICHED20.DLL", true);
    }
    CKV_RichEditCtrlEx first, second;
    ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &parent, 61));
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 50, 50}, &parent, 62));
    // Two controls still count as one load, also when the module was loaded before this test
    // began.
    EXPECT_EQ(state.loads, 1);
    EXPECT_NE(state.module, nullptr);
}

TEST_F(RichEdit, FlagsWithoutOwnBarsChangeNothingElse)
{
    CKV_RichEditCtrlEx rich;
    ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, RECT{10, 10, 110, 70}, &parent, 63));
    RECT before{};
    rich.GetWindowRect(&before);
    const DWORD mask = rich.GetEventMask();
    rich.SetFlags(KVRE_FLAG_NONE, 0, 0);
    RECT after{};
    rich.GetWindowRect(&after);
    EXPECT_TRUE(::EqualRect(&before, &after));
    EXPECT_EQ(rich.GetEventMask(), mask);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into an existing region, so one is created first; ERROR means that the
    // window has no region set.
    EXPECT_EQ(::GetWindowRgn(rich.GetSafeHwnd(), region), ERROR);
    ::DeleteObject(region);
    // With own bars: update notices are asked for and the frame's bars are clipped away.
    rich.SetFlags(KVRE_FLAG_USEKVSCROLLBARS, 0, 0);
    EXPECT_EQ(rich.GetEventMask() & (ENM_UPDATE | ENM_REQUESTRESIZE), ENM_UPDATE | ENM_REQUESTRESIZE);
    region = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(::GetWindowRgn(rich.GetSafeHwnd(), region), ERROR);
    ::DeleteObject(region);
}

TEST_F(RichEdit, TypingThatScrollsMovesTheOwnBar)
{
    ScrollBarTemplate bar;
    RichEditTemplate t;
    t.options = KVRE_OPT_CREATE | KVRE_OPT_INIT | KVRE_OPT_KVSCROLLBARV | KVRE_OPT_CREATEKVSCROLLBARS |
                KVRE_OPT_BACKGROUNDCOLOR;
    t.style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
    t.rect = {10, 10, 150, 70};
    t.flags = KVRE_FLAG_USEKVSCROLLBARS;
    t.colorBackground = RGB(250, 250, 230);
    t.scrollBarV.templateData = &bar;
    t.scrollBarV.style = WS_CHILD | WS_VISIBLE | SBS_VERT;
    CKV_RichEditCtrlEx rich;
    ASSERT_TRUE(rich.ApplyTemplate(&parent, 64, &t));
    // Index 1 equals SB_VERT, matching the vertical bar that the template describes in scrollBarV.
    CKV_ScrollBar* own = rich.GetOwnScrollBar(1);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->GetSafeHwnd(), nullptr);
    // The bar stands right of the client area.
    RECT client{}, barRect{};
    rich.GetClientRect(&client);
    // Converts both corners to screen coordinates, because GetWindowRect reports the bar in those.
    rich.ClientToScreen(&client);
    own->GetWindowRect(&barRect);
    EXPECT_EQ(barRect.left, client.right);
    // Injected keys go to the focused window, so the control needs the focus before any text is
    // sent.
    rich.SetFocus();
    Pump();
    // Twelve lines cannot fit into a control 60 pixels high (70 - 10), so the text has to scroll.
    for (int i = 0; i < 12; ++i) {
        lwplatform::InjectText("line");
        lwplatform::InjectKeyPress(VK_RETURN);
    }
    Pump();
    EXPECT_GT(rich.GetFirstVisibleLine(), 0);
    SCROLLINFO native{};
    native.cbSize = sizeof native;
    native.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(rich.GetSafeHwnd(), SB_VERT, &native));
    SCROLLINFO mirrored{};
    mirrored.cbSize = sizeof mirrored;
    own->GetScrollInfo(&mirrored, SIF_ALL);
    // Rules out a match of two zeros before the position is compared with the native one.
    EXPECT_GT(mirrored.nPos, 0);
    EXPECT_EQ(mirrored.nPos, native.nPos);
    EXPECT_EQ(mirrored.nMax, native.nMax);
    EXPECT_EQ(mirrored.nPage, native.nPage);
}

} // namespace
