// The rich edit and its built-in module: the module's switch and load count, the event mask
// deciding EN_CHANGE and EN_UPDATE, the background colour painted, and the scroll information
// after typing that scrolls. Flat scroll bars: greyed arrows and a frame bar of the window's own
// width.
#include "ControlTestSupport.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinLibrary.h"

namespace {

// The flat scroll bar test runs on this fixture too. It adds only a builder for rich edits to what
// ControlTest provides.
class RichEditTest : public ControlTest {
protected:
    // The default height of 60 is kept small so that a dozen typed lines overflow it, and
    // ES_AUTOVSCROLL lets typing scroll the text. Tests that need plain background pass their own
    // style.
    HWND MakeRich(DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, int cy = 60)
    {
        return Make(RICHEDIT_CLASSA, "", style, 10, 10, 200, cy, 500);
    }
};

TEST_F(RichEditTest, ModuleFailsWhileSwitchedOffAndCountsItsLoads)
{
    lwplatform::SetOptionalFunctionAvailable("RICHED20.DLL", false);
    // Cleared first, so that the code read below can only come from the failed load.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("RICHED20.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The loads below need the module, so the switch must be back on before them.
    lwplatform::SetOptionalFunctionAvailable("RICHED20.DLL", true);

    const HMODULE first = LoadLibraryA("RICHED20.DLL");
    ASSERT_TRUE(first);
    EXPECT_EQ(LoadLibraryA("riched20.dll"), first) << "a second load is the same module";
    EXPECT_EQ(lwplatform::ResolveLibraryPath("RICHED20.DLL"), "") << "no file stands behind it";
    // Two loads need two frees.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(first));
    // The two frees above used up both loads, so a third has nothing left to release and must
    // fail.
    EXPECT_FALSE(FreeLibrary(first));
}

TEST_F(RichEditTest, EventMaskDecidesChangeAndUpdateNotices)
{
    // How many notices one typed character must bring under a given mask.
    struct Case {
        DWORD mask;
        int updates;
        int changes;
    };
    // The last row adds ENM_REQUESTRESIZE, a bit neither count depends on; it must still be read
    // back unchanged.
    const Case cases[] = {
        {ENM_NONE, 0, 0},
        {ENM_CHANGE, 0, 1},
        {ENM_UPDATE, 1, 0},
        {ENM_CHANGE | ENM_UPDATE | ENM_REQUESTRESIZE, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // A new control for each row, because EM_SETEVENTMASK answers the previous mask and the
        // check expects 0.
        HWND rich = MakeRich();
        EXPECT_EQ(SendMessageA(rich, EM_GETEVENTMASK, 0, 0), 0) << "no notices at first";
        EXPECT_EQ(SendMessageA(rich, EM_SETEVENTMASK, 0, static_cast<LPARAM>(c.mask)), 0);
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(rich, EM_GETEVENTMASK, 0, 0)), c.mask);
        SetFocus(rich);
        // Emptied after the focus change, so that only what the typing causes is counted.
        Notes().clear();
        Type("a");
        EXPECT_EQ(CountCode(WM_COMMAND, EN_UPDATE, rich), c.updates);
        EXPECT_EQ(CountCode(WM_COMMAND, EN_CHANGE, rich), c.changes);
        EXPECT_EQ(TextOf(rich), "a") << "typing works whatever the mask";
        DestroyWindow(rich);
    }
}

TEST_F(RichEditTest, BackgroundColourIsPaintedAndAnswersThePrevious)
{
    HWND rich = MakeRich(ES_MULTILINE);
    const COLORREF pink = RGB(250, 200, 210);
    // With wParam 0 the colour in lParam is taken. The answer is the colour in force before, here
    // still the system's window colour.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(rich, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(pink))),
              GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Pixel(rich, 150, 40), Rgb(pink));
    // A nonzero wParam goes back to the system colour and ignores lParam, so the 0 passed here
    // does not mean black.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(rich, EM_SETBKGNDCOLOR, 1, 0)), pink);
    EXPECT_EQ(Pixel(rich, 150, 40), SysRgb(COLOR_WINDOW));
    // URL detection is only kept.
    EXPECT_EQ(SendMessageA(rich, EM_AUTOURLDETECT, TRUE, 0), 0);
    EXPECT_EQ(SendMessageA(rich, EM_GETAUTOURLDETECT, 0, 0), TRUE);
    // No WM_CTLCOLOR… is asked.
    for (const Note& n : Notes())
        EXPECT_FALSE(IsCtlColor(n.message) && n.from == rich);
}

TEST_F(RichEditTest, TypingThatScrollsMovesTheScrollInformationWithUpdates)
{
    HWND rich = MakeRich();
    SendMessageA(rich, EM_SETEVENTMASK, 0, ENM_UPDATE);
    SetFocus(rich);
    Notes().clear();
    // Each round ends with Return, so after twelve rounds the caret stands on an empty thirteenth
    // line. Lines count from 0, which makes nMax 12.
    for (int i = 0; i < 12; ++i) {
        Type("line");
        Key(VK_RETURN);
    }
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = 0x17;
    ASSERT_TRUE(GetScrollInfo(rich, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 12) << "thirteen lines";
    EXPECT_GT(info.nPage, 0u);
    EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1) << "the caret's line is in view";
    EXPECT_GT(CountCode(WM_COMMAND, EN_UPDATE, rich), 12) << "one for each change, and for the scrolls";
    // ENM_CHANGE is not in the mask, so the same typing sends none of these.
    EXPECT_EQ(CountCode(WM_COMMAND, EN_CHANGE, rich), 0);
}

TEST_F(RichEditTest, FlatScrollBarsTakeTheirWidthAndGreyTheirArrows)
{
    // LBS_NOINTEGRALHEIGHT keeps the height at exactly 120 instead of trimming it to whole items;
    // the click positions below rely on that.
    HWND list = Make("ListBox", "", WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 120, 600);
    for (int i = 0; i < 30; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
    EXPECT_TRUE(InitializeFlatSB(list));
    RECT before{};
    GetClientRect(list, &before);
    EXPECT_EQ(before.right, 150 - GetSystemMetrics(SM_CXVSCROLL));

    // CXVSCROLL is the width of the vertical bar, CYVSCROLL the height of its arrow buttons.
    EXPECT_TRUE(FlatSB_SetScrollProp(list, WSB_PROP_CXVSCROLL, 10, TRUE));
    EXPECT_TRUE(FlatSB_SetScrollProp(list, WSB_PROP_CYVSCROLL, 10, TRUE));
    RECT after{};
    GetClientRect(list, &after);
    EXPECT_EQ(after.right, 140) << "the vertical bar is 10 wide";
    // Its arrows are 10 long: 13 pixels above the bottom is the track (a page down), 5 the arrow.
    const int perPage = static_cast<int>(120 / SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    // The bar covers columns 140 to 149 and its lower arrow rows 110 to 119, so row 107 is still
    // track.
    Click(list, 145, 107);
    EXPECT_GE(SendMessageA(list, LB_GETTOPINDEX, 0, 0), perPage - 1);
    // Back to the top, so that one arrow click must give exactly 1.
    SendMessageA(list, LB_SETTOPINDEX, 0, 0);
    Click(list, 145, 115);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    const QRgb face = SysRgb(COLOR_BTNFACE);
    // Out of range and unknown properties change nothing.
    EXPECT_FALSE(FlatSB_SetScrollProp(list, WSB_PROP_CXVSCROLL, -1, TRUE));
    EXPECT_FALSE(FlatSB_SetScrollProp(list, WSB_PROP_CXVSCROLL, 0x7FFFFFFF, TRUE));
    EXPECT_FALSE(FlatSB_SetScrollProp(list, 0x40, 5, TRUE));
    GetClientRect(list, &after);
    EXPECT_EQ(after.right, 140);

    // Both arrows greyed: the glyphs turn grey and the thumb goes.
    const RECT upArrow{140, 0, 150, 10};
    // Inset by one pixel from both arrows, whose own faces would otherwise be counted as the
    // thumb.
    const RECT trackArea{141, 11, 150, 109};
    EXPECT_GT(CountPixels(list, upArrow, SysRgb(COLOR_BTNTEXT)), 0);
    EXPECT_GT(CountPixels(list, trackArea, face), 0) << "a thumb is drawn";
    EXPECT_TRUE(FlatSB_EnableScrollBar(list, SB_VERT, ESB_DISABLE_BOTH));
    EXPECT_EQ(CountPixels(list, upArrow, SysRgb(COLOR_BTNTEXT)), 0);
    EXPECT_GT(CountPixels(list, upArrow, SysRgb(COLOR_GRAYTEXT)), 0);
    EXPECT_EQ(CountPixels(list, trackArea, face), 0) << "no thumb on a greyed bar";
    EXPECT_FALSE(FlatSB_EnableScrollBar(list, SB_VERT, ESB_DISABLE_BOTH)) << "nothing changed";
    // The answer is an HRESULT, so 0 is success and not a FALSE.
    EXPECT_EQ(UninitializeFlatSB(list), 0);
}

} // namespace
