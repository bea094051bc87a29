// The system's window classes: the dialog "#32770" and the popup menu "#32768" are found without
// regard to case and by their atoms, survive the window system's reset, and cannot be removed;
// the common-controls start-up answers TRUE.
#include "WindowTestSupport.h"

#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinDialog.h"

#include <cctype>
#include <string>

namespace {

using SystemClassTest = WindowSystemTest;

// Each case goes through lookup, creation, name and atom twice. A reset of the window system ends
// each round, so the second round and the checks after the loop find the classes with no
// registration by the test.
TEST_F(SystemClassTest, DialogAndPopupMenuClassesAreFoundWithoutCaseAndSurviveTheReset)
{
    struct Case {
        LPCSTR name;
        // The name GetClassNameA must give back. It also labels failures, because name may hold an
        // atom in place of a text pointer and must not be printed.
        const char* registered;
        ATOM atom;
    };
    const Case cases[] = {
        {"#32770", "#32770", 32770},
        {"#32768", "#32768", 32768},
        {MAKEINTATOM(32770), "#32770", 32770},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            WNDCLASSA info{};
            EXPECT_NE(GetClassInfoA(nullptr, c.name, &info), FALSE) << c.registered << " round " << round;
            EXPECT_NE(info.lpfnWndProc, nullptr) << c.registered;
            HWND window = CreateWindowExA(0, c.name, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(window, nullptr) << c.registered;
            char name[16] = {};
            GetClassNameA(window, name, sizeof name);
            EXPECT_EQ(std::string(name), c.registered);
            // The cast keeps the 16 bits of an ATOM, so 32770 (0x8002) compares as a positive
            // number.
            EXPECT_EQ(static_cast<ATOM>(GetClassLongPtrA(window, GCW_ATOM)), c.atom);
            DestroyWindow(window);
        }
        lwplatform::test::ResetWindowSystem();
    }
    EXPECT_EQ(GetClassInfoA(nullptr, "#32770", nullptr), FALSE) << "no record to fill";
    // The dialog class's window procedure is DefDlgProcA, with the dialog's extra bytes.
    WNDCLASSA dialog{};
    ASSERT_TRUE(GetClassInfoA(nullptr, WC_DIALOG, &dialog));
    EXPECT_EQ(dialog.lpfnWndProc, DefDlgProcA);
    EXPECT_EQ(dialog.cbWndExtra, DLGWINDOWEXTRA);
    // System classes cannot be removed or registered again.
    EXPECT_FALSE(UnregisterClassA("#32770", nullptr));
    WNDCLASSA again{};
    // Procedure and name are both filled in, so the refusal does not come from an empty record.
    again.lpfnWndProc = DefWindowProcA;
    again.lpszClassName = "#32768";
    EXPECT_EQ(RegisterClassA(&again), 0);
}

TEST_F(SystemClassTest, NewerControlClassesAreFoundWithoutCaseAfterTheReset)
{
    lwplatform::test::ResetWindowSystem();
    for (const char* name : {"SysTabControl32", "tooltips_class32", "SysDateTimePick32", "RichEdit20A"}) {
        // The window is created by the lowered name, "systabcontrol32" for "SysTabControl32", yet
        // must report the spelling it was registered with.
        std::string lower = name;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        HWND window = CreateWindowExA(0, lower.c_str(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr) << name;
        char registered[32] = {};
        GetClassNameA(window, registered, sizeof registered);
        EXPECT_EQ(std::string(registered), name);
        DestroyWindow(window);
        // The window is destroyed first, so a window still in use cannot be the reason for the
        // refusal.
        EXPECT_FALSE(UnregisterClassA(name, nullptr)) << name;
    }
}

TEST(CommonControls, StartUpAnswersTrue)
{
    InitCommonControls();
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    // Only the size changes and the flags stay valid, so the wrong dwSize alone causes the
    // refusal.
    init.dwSize = 3;
    EXPECT_FALSE(InitCommonControlsEx(&init));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

} // namespace
