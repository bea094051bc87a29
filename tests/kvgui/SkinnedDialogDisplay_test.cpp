// On a real display (a virtual X server started by the test): a skinned dialog built from its
// dialog INI file (a region bitmap, a bitmap-font caption, system buttons, a skinned button, a
// static, a fader and a scroll bar) appears as a shaped window whose cut corners show the window
// below, its close button takes a click made through xdotool, and a drag of its caption band
// moves it. The checks run in a child process on the display.
#include "KVDesignerTest.h"

#include "platform/win32/WinScreen.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using kvdlgtest::DesignerTest;
using kvdlgtest::SkinnedTestDialog;

// Shows a shaped, skinned dialog on a virtual X server and checks it from outside, through pixels
// read back from the screen and mouse input sent by xdotool. The plain test at the end starts the
// server and runs the child test there in a process of its own, then judges its exit code and
// output. In the child, the fixture switches to the real clock and the display before any window
// is made. Display and input answer with a delay, so the checks poll through
// SkinnedDisplayPumpUntil instead of looking once.
QRgb SkinnedDisplayPixel(int x, int y)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0) & 0xFFFFFFu;
}

// Tests the condition before the first pump, so a true one returns at once, and again at the end
// for the result. It may run many times and has to bear that. After 10 seconds the last answer
// counts.
bool SkinnedDisplayPumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end)
        lwtest::PumpDisplay(std::chrono::milliseconds(20));
    return condition();
}

// Runs one xdotool process to its end and is true only for exit code 0 within 20 seconds. Success
// means the input was sent, not that the dialog has handled it.
bool RunXdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"/usr/bin/xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const std::string log = "/tmp/kvgui-xdotool.log";
    const pid_t pid = lwtest::detail::SpawnWithOutput(command, {}, log);
    return pid > 0 && lwtest::detail::WaitFor(pid, std::chrono::seconds(20)) == 0;
}

// Refusing activation keeps a click on the red window from taking the active state away from the
// dialog.
LRESULT CALLBACK SkinnedDisplayBelowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return DefWindowProcA(window, message, wParam, lParam);
}

class ClosingDialog : public SkinnedTestDialog {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Windows uses the low four bits of wParam itself, so they are masked off before the
        // comparison: 0xF063 still counts as SC_CLOSE, 0xF060.
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
            // Counts the command and keeps it from the base class, so the dialog stays open for
            // the drag that follows the click.
            ++closes;
            return 0;
        }
        return SkinnedTestDialog::WindowProc(message, wParam, lParam);
    }
    int closes = 0;
};

class SkinnedDialogDisplayChild : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        lwplatform::test::UseRealClock();
        ASSERT_TRUE(lwplatform::StartScreen());
        ASSERT_TRUE(lwplatform::ScreenIsDisplay());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the base fixture cleans up while the screen is still running.
        DesignerTest::TearDown();
        lwplatform::StopScreen();
    }
};

LW_CHILD_TEST_F(SkinnedDialogDisplayChild, ShapedDialogShowsWhatLiesBelowTakesClicksAndMoves)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = SkinnedDisplayBelowProc;
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = "SkinnedDialogBelow";
    RegisterClassA(&wc);
    // Covers the same 300 x 200 area at (100, 100) as the dialog made later, so whatever the
    // region cuts away shows red.
    HWND below = CreateWindowExA(WS_EX_NOACTIVATE, "SkinnedDialogBelow", "below", WS_POPUP | WS_VISIBLE, 100, 100, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(lwtest::WaitExposed(below), nullptr);

    PutBmp("bg.bmp", 300, 200, 200, 0, 0); // blue
    PutBmp("sys.bmp", 10, 10, 0, 200, 0);  // green
    // The region picture: magenta triangles of 30 pixels cut from the corners.
    auto shape = kvtest::Solid(300, 200, RGB(128, 128, 128));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // Distances to the nearest side and to the nearest top or bottom edge; a pixel is cut
            // when their sum is below 30. Pixel (297, 197) has 2 + 2 = 4 and is cut, while (15,
            // 90) has 15 + 90 = 105 and stays. On screen these are (397, 297) and (115, 190), both
            // checked below.
            const int dx = std::min(x, 299 - x);
            const int dy = std::min(y, 199 - y);
            if (dx + dy < 30) {
                BYTE* p = shape->RowPointer(y) + x * 3;
                p[0] = 255;
                p[1] = 0;
                p[2] = 255;
            }
        }
    SaveBmp("shape.bmp", *shape);
    PutBmp("cap.bmp", 47, 10, 0, 0, 0);
    // One entry for each character code from 65 (A) to 70 (F) with its width; 8 + 9 + 8 + 8 + 7 +
    // 7 = 47 is the width of cap.bmp. The caption FACADE uses only these letters.
    Put("cap.bmp.description.txt", "caption font\n10\n0x10\n010\n10\n"
                                   "c. 65 : 8\nc. 66 : 9\nc. 67 : 8\nc. 68 : 8\nc. 69 : 7\nc. 70 : 7\n");
    Put("skin.ini", "[General]\ndibStandard=bg.bmp\ndibPressed=sys.bmp\ndibHilite=sys.bmp\ndibDisabled=sys.bmp\n"
                    "dib6=sys.bmp\ndib7=shape.bmp\n"
                    "[dlg]\ncontrolClass=CKV_BeautyDialog\n"
                    "options=KVBDLG_OPT_INIT|KVBDLG_OPT_BACKGROUNDDIB|KVBDLG_OPT_REGIONDIB|KVBDLG_OPT_CAPTIONBARHEIGHT|"
                    "KVBDLG_OPT_CAPTIONFONT\n"
                    "flags=KVBDLG_FLG_CLOSE_BUTTON|KVBDLG_FLG_SOLIDERASEBKGND|KVBDLG_FLG_DRAGNDROP\n"
                    "backgroundplacement=0,0,300,200\nregionDialogDib=dib7\nregionDIB.source=0,0,300,200\n"
                    "captionbar=24\ncloseButtonTemplate=sysbtn\n"
                    "caption.path=cap\ncaption.flags=KVBDLG_CFM_USEDIALOGTEXT\ncaption.fontcolor=255,255,255\n"
                    "caption.inactivecolor=255,255,0\ncaption.background=0,0,200\ncaption.height=12\n"
                    "caption.position=100,6,0,0\n"
                    "[sysbtn]\ncontrolClass=CKV_UniButton\noptions=KVB_OPT_INIT\nstandardButtonDib=dib6\n"
                    "pressedButtonDib=dib6\nhiliteButtonDib=dib6\nplacement=0,0,10,10\n"
                    "[btn]\ncontrolClass=CKV_UniButton\noptions=KVB_OPT_INIT\nstandardButtonDib=dib6\nplacement=0,0,10,10\n"
                    "[stat]\ncontrolClass=CKV_Static\n[fad]\ncontrolClass=CKV_Fader\n[sb]\ncontrolClass=CKV_ScrollBar\n");
    ClosingDialog dialog;
    ASSERT_TRUE(dialog.Make(100, 100, 300, 200));
    ASSERT_TRUE(Load(dialog, "[dialog]\ncontrolTemplateFile=skin.ini\ntemplate=dlg\ntext=FACADE\nposition=0,0,300,200\n"
                             "[B]\ncreate=create\ntype=CKV_UniButton\ntemplate=btn\nposition=40,150,100,170\n"
                             "style=WS_CHILD|WS_VISIBLE\ntext=OK\n"
                             "[S]\ncreate=create\ntype=CKV_Static\ntemplate=stat\nposition=40,60,200,80\n"
                             "style=WS_CHILD|WS_VISIBLE\ntext=static\n"
                             "[F]\ncreate=create\ntype=CKV_Fader\ntemplate=fad\nposition=40,90,200,104\n"
                             "style=WS_CHILD|WS_VISIBLE\n"
                             "[SB]\ncreate=create\ntype=CKV_ScrollBar\ntemplate=sb\nposition=40,120,200,134\n"
                             "style=WS_CHILD|WS_VISIBLE|SBS_HORZ\n"));
    ASSERT_NE(lwtest::WaitExposed(dialog.GetSafeHwnd()), nullptr);
    // The cut corners show the red window below; inside, the dialog's blue background.
    EXPECT_TRUE(SkinnedDisplayPumpUntil([] {
        return SkinnedDisplayPixel(102, 102) == 0xFF0000u && SkinnedDisplayPixel(397, 297) == 0xFF0000u &&
               SkinnedDisplayPixel(250, 250) == 0x0000C8u && SkinnedDisplayPixel(115, 190) == 0x0000C8u;
    })) << std::hex << SkinnedDisplayPixel(102, 102) << " " << SkinnedDisplayPixel(397, 297) << " "
        << SkinnedDisplayPixel(250, 250);
    // The caption's letters, drawn with the bitmap font, are on the display.
    const QImage caption = QGuiApplication::primaryScreen()->grabWindow(0, 200, 106, 60, 12).toImage();
    // Red and green both at 255 match the white of an active caption as well as the yellow of an
    // inactive one, so the count does not depend on activation. The caption background 0,0,200 is
    // not counted.
    int letters = 0;
    for (int y = 0; y < caption.height(); ++y)
        for (int x = 0; x < caption.width(); ++x)
            letters += qRed(caption.pixel(x, y)) == 255 && qGreen(caption.pixel(x, y)) == 255;
    EXPECT_GT(letters, 20);

    // A click on the close button (3 from the right edge, 4 below the top) closes through a
    // posted system command.
    CWnd* close = nullptr;
    ASSERT_TRUE(dialog.GetSystemButton(KVBDLG_FLG_CLOSE_BUTTON, &close, nullptr));
    ASSERT_NE(close, nullptr);
    RECT c{};
    close->GetWindowRect(&c);
    // GetWindowRect gives screen coordinates, which is what mousemove takes; the middle of the
    // button is the target.
    ASSERT_TRUE(RunXdotool({"mousemove", std::to_string((c.left + c.right) / 2), std::to_string((c.top + c.bottom) / 2),
                            "click", "1"}));
    EXPECT_TRUE(SkinnedDisplayPumpUntil([&] { return dialog.closes > 0; }));

    // A drag of the caption band moves the dialog.
    RECT before{};
    dialog.GetWindowRect(&before);
    // y = 110 is 10 pixels below the dialog's top, inside the 24 pixel caption band, and clear of
    // the close button at the right.
    ASSERT_TRUE(RunXdotool({"mousemove", "200", "110", "mousedown", "1"}));
    // Press, move and release come from separate processes. Waiting until each step has been taken
    // in keeps the move from overtaking the press, and the release from ending the drag before the
    // move has counted.
    ASSERT_TRUE(SkinnedDisplayPumpUntil([] { return lwtest::PointerInputTaken(POINT{200, 110}, true); }));
    ASSERT_TRUE(RunXdotool({"mousemove", "240", "140"}));
    ASSERT_TRUE(SkinnedDisplayPumpUntil([] { return lwtest::PointerInputTaken(POINT{240, 140}, true); }));
    ASSERT_TRUE(RunXdotool({"mouseup", "1"}));
    // The pointer went from (200, 110) to (240, 140), so the window must have moved by exactly 40
    // and 30.
    EXPECT_TRUE(SkinnedDisplayPumpUntil([&] {
        RECT now{};
        dialog.GetWindowRect(&now);
        return now.left == before.left + 40 && now.top == before.top + 30;
    }));
    DestroyWindow(below);
}

} // namespace

TEST(SkinnedDialogDisplay, AShapedSkinnedDialogOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "/usr/bin/xdotool");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards bus only tells
    // whether the variable was set, so that an unset one is removed again and not left empty.
    const std::string savedBus = bus ? bus : "";
    // The child process inherits this address and so does not reach the session bus of the
    // machine.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("SkinnedDialogDisplayChild.*", "skinned-dialog-display");
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // An exit code of 0 would also come from a filter that matches no test, so the output must
    // show that one test ran and passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}
