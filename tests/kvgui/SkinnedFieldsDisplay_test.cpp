// On a real display (a virtual X server started by the test): a skinned dialog built from a test
// skin that names the library's frame, edit, spin button, list box, combo box, date field and rich
// edit. xdotool types a value into the value-mode edit, turns the wheel over it, opens the
// menu-mode combo box (the window system's menu hook picks the item), and opens the date field's calendar through its skinned
// drop button; grabs of the X screen (ImageMagick's import) are kept as screenshots. The checks run in a child process on the display.
#include "KVDesignerTest.h"

#include "kvgui/Controls/KVColorFrame.h"
#include "kvgui/Controls/KVComboBox.h"
#include "kvgui/Controls/KVDateTimeCtrl.h"
#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Controls/KVListBox.h"
#include "kvgui/Controls/KVMenu.h"
#include "kvgui/Controls/KVRichEditCtrlEx.h"
#include "kvgui/Controls/KVSpinButtonCtrl.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinScreen.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using kvdlgtest::DesignerTest;
using kvdlgtest::SkinnedTestDialog;

// Turns the message loop in 20 ms slices until the condition holds or ten seconds have passed.
// Clicks and keys come from another process through the X server, so their effect shows up some
// time after xdotool has returned; each injected step below is therefore followed by such a wait
// instead of an immediate check.
bool FieldsDisplayPumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end)
        lwtest::PumpDisplay(std::chrono::milliseconds(20));
    // Asked once more after the loop, so a condition that came true in the last slice still counts
    // although the deadline is over. The condition runs many times and must have no side effects.
    return condition();
}

// True only when the command could be started and ended with 0 within 20 seconds. A pid that is
// not positive means nothing was started, and the wait is then left out.
bool FieldsRun(const std::vector<std::string>& command, const std::string& log)
{
    const pid_t pid = lwtest::detail::SpawnWithOutput(command, {}, log);
    return pid > 0 && lwtest::detail::WaitFor(pid, std::chrono::seconds(20)) == 0;
}

bool FieldsXdotool(const std::vector<std::string>& args)
{
    // The same absolute path that the outer test looks for before it starts the child, so PATH
    // plays no part.
    std::vector<std::string> command = {"/usr/bin/xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return FieldsRun(command, "/tmp/kvgui-fields-xdotool.log");
}

std::string FieldsText(HWND window)
{
    // Zeroed first, so a call that writes nothing yields an empty string. Texts are cut at 63
    // characters, far more than the short numbers compared here.
    char text[64] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// Fixture for the process that runs on the virtual display. It puts a real clock and a real screen
// under the designer fixture, because the input arrives from outside in real time.
class SkinnedFieldsDisplayChild : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        lwplatform::test::UseRealClock();
        ASSERT_TRUE(lwplatform::StartScreen());
        // The test needs a screen that xdotool can reach and import can grab. A fatal failure here
        // skips the test body, but TearDown still runs.
        ASSERT_TRUE(lwplatform::ScreenIsDisplay());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the base fixture is taken down while the screen still exists.
        DesignerTest::TearDown();
        lwplatform::StopScreen();
    }
};

LW_CHILD_TEST_F(SkinnedFieldsDisplayChild, TypingWheelAndCalendarOnTheSkinnedControls)
{
    // The sizes match the placements in the skin: the background fills the 360 by 240 dialog, and
    // the 40 by 20 combo picture is shared by two parts, columns 0 to 24 for the combo and 24 to
    // 40 for its button.
    PutBmp("bg.bmp", 360, 240, 230, 230, 230);
    PutBmp("arrow.bmp", 17, 22, 180, 100, 60);
    PutBmp("combo.bmp", 40, 20, 120, 160, 220);
    // Each section after [General] is a template that the dialog text below picks by name with
    // "template=". The dib6 and dib8 keys give pictures a name, as in standardComboBoxDib=dib8.
    Put("skin.ini", "[General]\ndibStandard=bg.bmp\ndibPressed=bg.bmp\ndibHilite=bg.bmp\ndibDisabled=bg.bmp\n"
                    "dib6=arrow.bmp\ndib8=combo.bmp\n"
                    "[dlg]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_INIT|KVBDLG_OPT_BACKGROUNDDIB\n"
                    "flags=KVBDLG_FLG_SOLIDERASEBKGND\nbackgroundplacement=0,0,360,240\n"
                    "[frame]\ncontrolClass=CKV_ColorFrame\noptions=KVCOLF_OPT_SETFLAGS\nflags=KVCOLF_FLG_SIMPLE\n"
                    "[value]\ncontrolClass=CKV_Edit\noptions=KVE_OPT_INITFLAGS\n"
                    "flags=KVE_FLOAT_EDIT|KVE_NOTIFY_ENTER\n"
                    "[spin]\ncontrolClass=CKV_SpinButtonCtrl\n"
                    "[list]\ncontrolClass=CKV_ListBox\n"
                    "[date]\ncontrolClass=CKV_DateTimeCtrl\noptions=KVDTC_OPTION_INIT\nflags=KVDTC_FLAG_CUSTOMDROPDOWN\n"
                    "[rich]\ncontrolClass=CKV_RichEditCtrlEx\n"
                    "[combo]\ncontrolClass=CKV_ComboBox\noptions=KVCB_OPT_INIT|KVCB_OPT_GETBUTTONID|KVCB_OPT_MENUALIGN\n"
                    "flags=KVCB_STYLE_OTHER\nstandardComboBoxDib=dib8\npressedComboBoxDib=dib8\n"
                    "comboDIB.placement=0,0,24,20\nbuttonDIB.placement=24,0,40,20\nmenuAlign=2\n");
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(100, 100, 360, 240));
    // Positions are left, top, right, bottom inside the dialog. The date field ends at 84, which
    // leaves the lower part of the dialog for the calendar to drop over.
    ASSERT_TRUE(Load(dialog, "[dialog]\ncontrolTemplateFile=skin.ini\ntemplate=dlg\ntext=Fields\nposition=0,0,360,240\n"
                             "[F]\ncreate=create\ntype=CKV_ColorFrame\ntemplate=frame\nposition=4,4,356,236\n"
                             "style=WS_CHILD|WS_VISIBLE\n"
                             "[V]\ncreate=create\ntype=CKV_Edit\ntemplate=value\nposition=20,20,140,42\n"
                             "style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP\n"
                             "[P]\ncreate=create\ntype=CKV_SpinButtonCtrl\ntemplate=spin\nposition=142,20,158,42\n"
                             "style=WS_CHILD|WS_VISIBLE\n"
                             "[L]\ncreate=create\ntype=CKV_ListBox\ntemplate=list\nposition=200,20,340,120\n"
                             "style=WS_CHILD|WS_VISIBLE|WS_BORDER|LBS_NOTIFY\n"
                             "[D]\ncreate=create\ntype=CKV_DateTimeCtrl\ntemplate=date\nposition=20,60,180,84\n"
                             "style=WS_CHILD|WS_VISIBLE|WS_BORDER\n"
                             "[R]\ncreate=create\ntype=CKV_RichEditCtrlEx\ntemplate=rich\nposition=20,130,340,220\n"
                             "style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_MULTILINE\n"
                             "[C]\ncreate=create\ntype=CKV_ComboBox\ntemplate=combo\nposition=200,92,340,112\n"
                             "style=WS_CHILD|WS_VISIBLE|CBS_DROPDOWNLIST\n"));
    // The casts prove that loading made the library's own class for each "type=" and not just some
    // window. Frame, spin button and rich edit are checked for that alone, further down.
    auto* value = dynamic_cast<CKV_Edit*>(Info(dialog, "V").window);
    auto* date = dynamic_cast<CKV_DateTimeCtrl*>(Info(dialog, "D").window);
    auto* list = dynamic_cast<CKV_ListBox*>(Info(dialog, "L").window);
    ASSERT_NE(value, nullptr);
    ASSERT_NE(date, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(dynamic_cast<CKV_ColorFrame*>(Info(dialog, "F").window), nullptr);
    ASSERT_NE(dynamic_cast<CKV_SpinButtonCtrl*>(Info(dialog, "P").window), nullptr);
    ASSERT_NE(dynamic_cast<CKV_RichEditCtrlEx*>(Info(dialog, "R").window), nullptr);
    // Skins set no bounds; the host lifts them.
    value->SetMaximum(CKV_Edit::kNoBound);
    value->SetMinimum(CKV_Edit::kNoBound);
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        list->AddString(name);
    auto* combo = dynamic_cast<CKV_ComboBox*>(Info(dialog, "C").window);
    ASSERT_NE(combo, nullptr);
    for (const char* name : {"Small", "Medium", "Large"})
        combo->AddString(name);
    // Starts on "Small", so index 2 later on can only come from the menu choice.
    combo->SetCurSel(0);
    ASSERT_NE(combo->GetButton(), nullptr);
    // The pointer acts on whatever the X server shows at a screen position, so the dialog has to
    // be on the screen before the first click.
    ASSERT_NE(lwtest::WaitExposed(dialog.GetSafeHwnd()), nullptr);

    // Typing a value with a comma and Enter.
    RECT v{};
    value->GetWindowRect(&v);
    // Middle of the edit in screen coordinates, which is what mousemove takes when no window is
    // given. The wheel step uses the same point again.
    const std::string vx = std::to_string((v.left + v.right) / 2), vy = std::to_string((v.top + v.bottom) / 2);
    ASSERT_TRUE(FieldsXdotool({"mousemove", vx, vy, "click", "1"}));
    // Keys go to the focused window; typing before the click has been handled could lose them.
    EXPECT_TRUE(FieldsDisplayPumpUntil([&] { return ::GetFocus() == value->GetSafeHwnd(); }));
    // Select all and BackSpace empty the field first, so the typed text stands alone. The comma
    // has to appear as a point while typing, before Enter: "12,5" reads "12.5".
    ASSERT_TRUE(FieldsXdotool({"key", "ctrl+a", "BackSpace", "type", "12,5"}));
    EXPECT_TRUE(FieldsDisplayPumpUntil([&] { return FieldsText(value->GetSafeHwnd()) == "12.5"; }))
        << FieldsText(value->GetSafeHwnd());
    ASSERT_TRUE(FieldsXdotool({"key", "Return"}));
    // Enter formats the value with two decimals, "12.5" to "12.50". The wait can tell the two
    // apart, so it does not pass on the text left from typing.
    EXPECT_TRUE(FieldsDisplayPumpUntil([&] { return FieldsText(value->GetSafeHwnd()) == "12.50"; }))
        << FieldsText(value->GetSafeHwnd());
    // One notch of the wheel up over the field.
    ASSERT_TRUE(FieldsXdotool({"mousemove", vx, vy, "click", "4"}));
    // X delivers a wheel notch upwards as button 4. One notch adds 1, from 12.50 to 13.50, and
    // keeps the two decimals.
    EXPECT_TRUE(FieldsDisplayPumpUntil([&] { return FieldsText(value->GetSafeHwnd()) == "13.50"; }))
        << FieldsText(value->GetSafeHwnd());

    // A click on the combo's button opens its menu; the menu hook answers for the person and
    // picks the third entry, "Large".
    std::filesystem::create_directories("screenshots");
    int menus = 0;
    // Returns the command id of the entry, not its index. With any number of entries other than
    // three it answers 0, and the wait for index 2 below then runs out. The lambda holds a
    // reference to the local counter, so it must not stay installed after this test.
    auto previous = lwplatform::SetPopupMenuHook([&](const lwplatform::PopupMenuRequest& request) -> UINT {
        ++menus;
        return request.entries.size() == 3 ? request.entries[2].id : 0;
    });
    RECT cb{};
    combo->GetButton()->GetWindowRect(&cb);
    ASSERT_TRUE(FieldsXdotool({"mousemove", std::to_string(cb.left + 10), std::to_string((cb.top + cb.bottom) / 2),
                               "click", "1"}));
    // EXPECT rather than ASSERT, so the previous hook is put back even when the selection never
    // changes.
    EXPECT_TRUE(FieldsDisplayPumpUntil([&] { return combo->GetCurSel() == 2; })) << combo->GetCurSel();
    lwplatform::SetPopupMenuHook(previous);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(combo->GetButtonText(), "Large");

    // The date field's skinned drop button opens the picker's calendar.
    ASSERT_NE(date->GetButton().GetSafeHwnd(), nullptr);
    RECT b{};
    date->GetButton().GetWindowRect(&b);
    ASSERT_TRUE(FieldsXdotool({"mousemove", std::to_string((b.left + b.right) / 2),
                               std::to_string((b.top + b.bottom) / 2), "click", "1"}));
    // The handle can be null while no calendar is open, so it is tested before its visibility.
    EXPECT_TRUE(FieldsDisplayPumpUntil([&] {
        HWND calendar = date->GetMonthCalHandle();
        return calendar && ::IsWindowVisible(calendar);
    }));
    // The grab takes the screen as it is at that moment; without this wait it could miss the last
    // painting.
    ASSERT_TRUE(FieldsDisplayPumpUntil([] { return lwtest::WindowsShownAsPresented(); }));

    // The X screen as a user sees it.
    const std::string shot = "screenshots/kvgui_fields_display.png";
    ASSERT_TRUE(FieldsRun({"/usr/bin/import", "-window", "root", shot}, "/tmp/kvgui-fields-import.log"));
    const QImage screen(QString::fromStdString(shot));
    // Also catches a missing or unreadable file, since QImage is then null.
    ASSERT_FALSE(screen.isNull());
    // The calendar lies below the date field, over the dialog's lower part.
    RECT d{};
    date->GetWindowRect(&d);
    HWND calendar = date->GetMonthCalHandle();
    ASSERT_NE(calendar, nullptr);
    RECT c{};
    ::GetWindowRect(calendar, &c);
    // Two pixels of tolerance let the calendar overlap the field's bottom edge.
    EXPECT_GE(c.top, d.bottom - 2);
    EXPECT_GT(c.bottom - c.top, 60);
}

} // namespace

// Runs the child fixture above in a process of its own on a virtual X server and judges it by exit
// code and output. The outside tools are required first, before the environment is touched.
TEST(SkinnedFieldsDisplay, TheSkinnedControlsOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "/usr/bin/xdotool");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/import", X_OK) == 0, "/usr/bin/import");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because the pointer from getenv may no longer be valid after setenv. The null test on
    // the pointer further down still tells an unset variable from an empty one.
    const std::string savedBus = bus ? bus : "";
    // The child inherits this value and so does not reach the session bus of the desktop the tests
    // are started from.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("SkinnedFieldsDisplayChild.*", "skinned-fields-display");
    // Put back before the checks, because a failed ASSERT would leave the function and later tests
    // would see the changed value.
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // An exit code of 0 is not enough: a filter that matches no test also ends with 0. The text
    // proves that the one child test ran and passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}
