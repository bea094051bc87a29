// The dialog manager: templates placed in dialog units (the designed 6 x 13 and measured fonts),
// classes that are not registered, WM_INITDIALOG and the focus, the keyboard interface driven by
// injected keys (Tab across a child dialog, arrows in a radio group, Enter, Esc, mnemonics, a
// control that keeps every key), modal dialog boxes driven from the idle hook, the item calls and
// templates cut at every length.
#include "DialogTestSupport.h"
#include "ResourceTestSupport.h"
#include "WindowTestSupport.h"

#include "platform/win32/WinDialog.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinModal.h"
#include "tests/support/IdleScript.h"

#include <QImage>

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace {

using lwplatform::DialogDescription;
using lwtest::ControlEvents;
using lwtest::Item;

// The type is WORD so that the ids compare directly with the low words kept in
// DialogLog::commands. The three radio ids must stay consecutive, because CheckRadioButton is
// given them as a range.
enum : WORD { kFirst = 100, kSecond = 101, kThird = 102, kLabel = 110, kRadio1 = 120, kRadio2 = 121, kRadio3 = 122,
              kAfterGroup = 130, kApply = 140, kGreedy = 150, kDefault = 160 };

// What DialogProc saw, along with the settings a test gives it; the fixture replaces the whole
// record before and after a test.
struct DialogLog {
    LPARAM initParam = 0;
    HWND initFocus = nullptr;
    std::vector<WORD> commands;
    // Answers a message instead of the procedure's own answer; nullopt lets it run on.
    std::function<std::optional<INT_PTR>(HWND, UINT, WPARAM, LPARAM)> handler;
    // TRUE lets the dialog manager set the initial focus; FALSE would mean that the procedure has
    // placed it.
    INT_PTR initAnswer = TRUE;
};

// A dialog procedure is a plain callback without an object behind it, so it reaches the test's
// data through this single static record.
DialogLog& Dlg()
{
    static DialogLog log;
    return log;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The condition tests whether there is an answer, not its value: a handler returning FALSE
    // still ends the message here, and nothing is recorded for it.
    if (Dlg().handler)
        if (auto answer = Dlg().handler(dialog, message, wParam, lParam))
            return *answer;
    switch (message) {
    case WM_INITDIALOG:
        Dlg().initParam = lParam;
        Dlg().initFocus = reinterpret_cast<HWND>(wParam);
        return Dlg().initAnswer;
    case WM_COMMAND:
        // Only the control's id is kept; the notification code in the high word is dropped.
        Dlg().commands.push_back(LOWORD(wParam));
        return TRUE;
    default:
        // FALSE leaves the message to the dialog manager's default handling, which the keyboard
        // and focus tests depend on.
        return FALSE;
    }
}

std::vector<BYTE> Template(DialogDescription d)
{
    return lwplatform::BuildDialogTemplate(d);
}

// A mere cast: the vector has to stay alive and unchanged for as long as the template is read, so
// tests hold it in a local instead of passing a temporary.
LPCDLGTEMPLATEA AsTemplate(const std::vector<BYTE>& bytes)
{
    return reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data());
}

// DS_SETFONT is added to whatever style is passed, so a test that wants the system's units must
// clear it afterwards. At 6 x 13 the 200 x 120 units make a client area of 300 x 195 pixels.
DialogDescription BaseDialog(DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE)
{
    DialogDescription d;
    d.style = style | DS_SETFONT | DS_MODALFRAME;
    d.x = 10;
    d.y = 10;
    d.cx = 200;
    d.cy = 120;
    d.title = "Dialog";
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    return d;
}

using Script = lwtest::IdleScript;

class DialogTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        // The window system comes first, since the control classes are registered in it.
        WindowSystemTest::SetUp();
        lwtest::RegisterTestControls();
        Dlg() = DialogLog{};
    }
    void TearDown() override
    {
        // A handler may hold references to locals of a test body that has already returned, so it
        // is dropped before the windows are torn down; a message arriving then must not call it.
        Dlg() = DialogLog{};
        WindowSystemTest::TearDown();
    }

    // Sends a key to the focus window and lets the dialog's keyboard interface handle it.
    static void Press(HWND dialog, int vk, bool shift = false)
    {
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, true);
        lwplatform::InjectKeyPress(vk);
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        MSG msg;
        // The dialog is checked anew for each message because a key may destroy it; what is still
        // queued is then dispatched the ordinary way. When IsDialogMessageA answers TRUE it has
        // already processed the message, and dispatching it again would deliver it twice.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }

    // The window rectangle is in screen coordinates; mapping its two corners as points gives
    // pixels relative to the dialog's client area, which templates are placed in.
    static RECT ControlRect(HWND dialog, int id)
    {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(DialogTest, DesignedFontGivesSixByThirteenAndPlacesControls)
{
    DialogDescription d = BaseDialog();
    d.items.push_back(Item("TestEdit", kFirst, "edit", WS_TABSTOP, 10, 20, 40, 16));
    const auto bytes = Template(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // Large values make the base units show without rounding: 1000 * 6 / 4 = 1500 across and 1000
    // * 13 / 8 = 1625 down.
    RECT mapped{1000, 1000, 10000, 10000};
    ASSERT_TRUE(MapDialogRect(dialog, &mapped));
    EXPECT_EQ(mapped.left, 1500);
    EXPECT_EQ(mapped.top, 1625);
    EXPECT_EQ(mapped.right, 15000);
    EXPECT_EQ(mapped.bottom, 16250);
    // (10, 20, 50, 36) in units of 6 x 13: x * 6 / 4 and y * 13 / 8, rounded.
    const RECT control = ControlRect(dialog, kFirst);
    EXPECT_EQ(control.left, 15);
    // The vertical edges fall on halves and go up: 20 * 13 / 8 = 32.5 gives 33, and 36 * 13 / 8 =
    // 58.5 gives 59.
    EXPECT_EQ(control.top, 33);
    EXPECT_EQ(control.right, 75);
    EXPECT_EQ(control.bottom, 59);
    RECT client{};
    GetClientRect(dialog, &client);
    // The template's size is that of the client area: 200 * 6 / 4 = 300 and 120 * 13 / 8 = 195.
    // Caption and frame come on top of it.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 195);
    // The dialog's font went to the dialog and to every control.
    const auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font, GetStockObject(DEFAULT_GUI_FONT));
    std::vector<WPARAM> fonts;
    for (const auto& e : ControlEvents())
        if (e.message == WM_SETFONT)
            fonts.push_back(e.wParam);
    // The comparison with a list of one also proves that the single control got WM_SETFONT exactly
    // once.
    EXPECT_EQ(fonts, std::vector<WPARAM>{reinterpret_cast<WPARAM>(font)});
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67, rounded to 11; the minus sign asks for
    // character height rather than cell height.
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    DestroyWindow(dialog);
    EXPECT_FALSE(MapDialogRect(dialog, &mapped));
}

TEST_F(DialogTest, OtherFontsAreMeasured)
{
    DialogDescription d = BaseDialog();
    d.face = "Tahoma";
    const auto bytes = Template(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // The base units as Windows measures them: the 52 letters' average width, the text height.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    SIZE letters{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The DC goes first, because a font that is still selected into a DC cannot be deleted.
    DeleteDC(dc);
    DeleteObject(font);
    // A rectangle of 4 x 8 dialog units maps to exactly one base unit each way, so right and
    // bottom read back the units themselves.
    RECT units{0, 0, 4, 8};
    MapDialogRect(dialog, &units);
    // The average of 52 letters, rounded to the nearest pixel in integers: an extent of 300 gives
    // 300 / 26 = 11 and (11 + 1) / 2 = 6, where 300 / 52 is 5.77.
    EXPECT_EQ(units.right, (letters.cx / 26 + 1) / 2);
    EXPECT_EQ(units.bottom, tm.tmHeight);
    RECT designed{1000, 1000, 10000, 10000};
    MapDialogRect(dialog, &designed);
    // At least one direction has to differ from the designed 6 x 13; otherwise the checks above
    // could pass without the face having been measured.
    EXPECT_FALSE(designed.right == 15000 && designed.bottom == 16250);
    // Without DS_SETFONT the system's units apply.
    DialogDescription plain = BaseDialog();
    plain.style &= ~DS_SETFONT;
    const auto plainBytes = Template(plain);
    HWND system = CreateDialogIndirectParamA(nullptr, AsTemplate(plainBytes), nullptr, DialogProc, 0);
    RECT systemUnits{0, 0, 4, 8};
    MapDialogRect(system, &systemUnits);
    // GetDialogBaseUnits packs both units into one value, the horizontal one in the low word and
    // the vertical one in the high word.
    EXPECT_EQ(systemUnits.right, LOWORD(static_cast<DWORD>(GetDialogBaseUnits())));
    EXPECT_EQ(systemUnits.bottom, HIWORD(static_cast<DWORD>(GetDialogBaseUnits())));
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(system, WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT));
}

TEST_F(DialogTest, AClassThatIsNotRegisteredMakesNoDialog)
{
    DialogDescription d = BaseDialog();
    d.items.push_back(Item("TestEdit", kFirst, "", WS_TABSTOP, 0, 0, 10, 10));
    d.items.push_back(Item("NoSuchClass", kSecond, "", 0, 0, 20, 10, 10));
    const auto bytes = Template(d);
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0), nullptr);
    // The first control is valid and stands before the unknown class, so whatever was made for it
    // must be gone again along with the dialog itself.
    EXPECT_TRUE(lwplatform::TopLevelWindows(false).empty());
    EXPECT_EQ(Dlg().initFocus, nullptr) << "no WM_INITDIALOG";
    // With DS_NOFAILCREATE the dialog is made without the control.
    d.style |= DS_NOFAILCREATE;
    const auto lenient = Template(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(lenient), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(GetDlgItem(dialog, kFirst), nullptr);
    EXPECT_EQ(GetDlgItem(dialog, kSecond), nullptr);
    // A template naming a standard class by its atom reads back with its name.
    DialogDescription standard = BaseDialog();
    standard.items.push_back(Item("static", kLabel, "x", 0, 0, 0, 10, 10));
    const auto standardBytes = Template(standard);
    DialogDescription read;
    ASSERT_TRUE(lwplatform::ReadDialogTemplate(standardBytes.data(), standardBytes.size(), read));
    // The item was written as "static"; the capital S comes from the name that belongs to the
    // class atom, not from the text put in.
    EXPECT_EQ(read.items[0].className, "Static");
}

TEST_F(DialogTest, InitDialogCarriesTheParameterAndTrueFocusesTheFirstTabStop)
{
    DialogDescription d = BaseDialog();
    d.items.push_back(Item("TestLabel", kLabel, "&Name:", 0, 5, 5, 40, 10));
    d.items.push_back(Item("TestEdit", kFirst, "", WS_TABSTOP, 50, 5, 60, 12));
    d.items.push_back(Item("TestEdit", kSecond, "", WS_TABSTOP, 50, 25, 60, 12));
    const auto bytes = Template(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0x5EED);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Dlg().initParam, 0x5EED);
    // In WM_INITDIALOG wParam names the control about to get the focus. The label comes first in
    // the template but has no WS_TABSTOP, so the first edit is chosen.
    EXPECT_EQ(Dlg().initFocus, GetDlgItem(dialog, kFirst));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFirst));
    DestroyWindow(dialog);

    // A procedure that places the focus itself and answers FALSE keeps its choice.
    Dlg().handler = [](HWND dlg, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
        if (m != WM_INITDIALOG)
            return std::nullopt;
        SetFocus(GetDlgItem(dlg, kSecond));
        // FALSE keeps the dialog manager from moving the focus to the first tab stop, which would
        // undo the SetFocus above.
        return FALSE;
    };
    dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kSecond));
    // The focus comes back to the same control when the dialog is activated again.
    HWND other = MakeTop(WS_POPUP | WS_VISIBLE, 600, 600, 20, 20);
    SetActiveWindow(other);
    SetActiveWindow(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kSecond));
}

TEST_F(DialogTest, TabFollowsTheTabOrderAcrossAChildDialog)
{
    DialogDescription d = BaseDialog();
    d.items.push_back(Item("TestButton", kFirst, "A", WS_TABSTOP, 5, 5, 40, 14));
    d.items.push_back(Item("TestButton", kSecond, "no stop", 0, 5, 25, 40, 14));
    d.items.push_back(Item("TestButton", kThird, "D", WS_TABSTOP, 5, 45, 40, 14));
    const auto bytes = Template(d);
    // The child dialog (DS_CONTROL) is made in WM_INITDIALOG, between A and D in the tab order.
    DialogDescription inner;
    // WS_CHILD with DS_CONTROL makes a dialog that acts as part of its parent, so its controls
    // join the parent's tab order.
    inner.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
    inner.x = 60;
    inner.cx = 100;
    inner.cy = 60;
    inner.pointSize = 8;
    inner.face = "MS Sans Serif";
    inner.items.push_back(Item("TestEdit", 200, "B", WS_TABSTOP, 5, 5, 40, 12));
    inner.items.push_back(Item("TestEdit", 201, "C", WS_TABSTOP, 5, 25, 40, 12));
    const auto innerBytes = Template(inner);
    HWND child = nullptr;
    bool made = false;
    Dlg().handler = [&](HWND dlg, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
        if (m == WM_INITDIALOG && !made) {
            // Set before the child is created: the child uses the same DialogProc, so its own
            // WM_INITDIALOG comes back into this handler during the call below. Without the flag
            // each child would make another one without end.
            made = true;
            child = CreateDialogIndirectParamA(nullptr, AsTemplate(innerBytes), dlg, DialogProc, 0);
            // The child dialog goes between the first and the last button, as the file dialog's
            // hook dialog sits among the standard controls.
            SetWindowPos(child, GetDlgItem(dlg, kThird), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        return std::nullopt;
    };
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(child, nullptr);
    // This extended style is what makes the tab search go down into the child's controls instead
    // of treating it as one item.
    EXPECT_TRUE(GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_FALSE(GetWindowLongA(child, GWL_STYLE) & WS_CAPTION);
    HWND a = GetDlgItem(dialog, kFirst);
    HWND b = GetDlgItem(child, 200);
    HWND c = GetDlgItem(child, 201);
    HWND dd = GetDlgItem(dialog, kThird);
    EXPECT_EQ(GetFocus(), a);
    // The button without WS_TABSTOP appears in neither direction, and the last step wraps from the
    // final control to the first.
    const HWND forward[] = {b, c, dd, a};
    for (HWND expected : forward) {
        Press(dialog, VK_TAB);
        EXPECT_EQ(GetFocus(), expected);
    }
    const HWND backward[] = {dd, c, b, a};
    for (HWND expected : backward) {
        Press(dialog, VK_TAB, true);
        EXPECT_EQ(GetFocus(), expected);
    }
    // With no control given, the search starts at the edge: the first tab stop going forward, the
    // last one going backward.
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), a);
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, TRUE), dd);
    // Tab into an edit selects its text.
    int selections = 0;
    for (const auto& e : ControlEvents())
        selections += e.message == EM_SETSEL && (e.control == b || e.control == c);
    // Two edits, each entered once going forward and once going backward; entering a button adds
    // nothing, as it does not report DLGC_HASSETSEL.
    EXPECT_EQ(selections, 4);
}

TEST_F(DialogTest, ArrowsMoveWithinARadioGroup)
{
    DialogDescription d = BaseDialog();
    // WS_GROUP opens a group that runs up to the next control with WS_GROUP, here the "Other"
    // button, so the arrows circle among the three radio buttons.
    d.items.push_back(Item("TestButton", kRadio1, "One", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 5, 5, 60, 12));
    d.items.push_back(Item("TestButton", kRadio2, "Two", BS_AUTORADIOBUTTON, 5, 20, 60, 12));
    d.items.push_back(Item("TestButton", kRadio3, "Three", BS_AUTORADIOBUTTON, 5, 35, 60, 12));
    d.items.push_back(Item("TestButton", kAfterGroup, "Other", WS_GROUP | WS_TABSTOP, 5, 60, 60, 12));
    const auto bytes = Template(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // Sets the starting state through BM_SETCHECK, which sends no WM_COMMAND, so the commands
    // checked at the end come from the key steps.
    CheckRadioButton(dialog, kRadio1, kRadio3, kRadio1);
    SetFocus(GetDlgItem(dialog, kRadio1));
    struct Step {
        int key;
        WORD focus;
    };
    // Down and Right go forward, Up and Left go back, and both wrap: Down on the third button
    // reaches the first, and Up on the first reaches the third.
    const Step steps[] = {{VK_DOWN, kRadio2}, {VK_RIGHT, kRadio3}, {VK_DOWN, kRadio1}, {VK_UP, kRadio3}, {VK_LEFT, kRadio2}};
    for (const Step& s : steps) {
        Press(dialog, s.key);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, s.focus)) << s.key;
        for (WORD id : {kRadio1, kRadio2, kRadio3})
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), id == s.focus ? BST_CHECKED : BST_UNCHECKED) << s.key << " " << id;
    }
    // One command for each of the five steps: an arrow onto an automatic radio button clicks it,
    // and TestButtonProc's BM_CLICK checks it and notifies the dialog.
    EXPECT_EQ(Dlg().commands, (std::vector<WORD>{kRadio2, kRadio3, kRadio1, kRadio3, kRadio2}));
    // A group of one has no other member to move to, so the control itself comes back.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, kAfterGroup), FALSE), GetDlgItem(dialog, kAfterGroup));
}

TEST_F(DialogTest, EnterEscapeMnemonicsAndAControlThatKeepsEveryKey)
{
    DialogDescription d = BaseDialog();
    d.items.push_back(Item("TestEdit", kFirst, "", WS_TABSTOP, 5, 5, 60, 12));
    d.items.push_back(Item("TestButton", kApply, "&Apply", WS_TABSTOP, 5, 25, 50, 14));
    d.items.push_back(Item("TestButton", kDefault, "Go", WS_TABSTOP, 60, 25, 50, 14));
    d.items.push_back(Item("TestButton", IDCANCEL, "Cancel", WS_TABSTOP, 115, 25, 50, 14));
    d.items.push_back(Item("TestLabel", kLabel, "&Greedy:", 0, 5, 45, 40, 10));
    d.items.push_back(Item("TestGreedy", kGreedy, "", WS_TABSTOP, 50, 45, 60, 12));
    const auto bytes = Template(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, kFirst));
    struct Case {
        const char* what;
        std::function<void()> input;
        std::vector<WORD> commands;
    };
    // The order matters: DM_SETDEFID in the third case stays in force for the rest of the test, so
    // Enter without a default button has to come before it. Closing is no concern, because
    // DialogProc records IDCANCEL without ending the dialog.
    const Case cases[] = {
        {"Enter without a default button: IDOK", [&] { Press(dialog, VK_RETURN); }, {IDOK}},
        {"Esc: IDCANCEL", [&] { Press(dialog, VK_ESCAPE); }, {IDCANCEL}},
        {"Enter with a default id", [&] {
             SendMessageA(dialog, DM_SETDEFID, kDefault, 0);
             Press(dialog, VK_RETURN);
         }, {kDefault}},
        {"the close box: IDCANCEL", [&] { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, {IDCANCEL}},
        {"a plain letter goes to the edit, which wants characters", [&] { Press(dialog, 'A'); }, {}},
        {"Alt and the letter", [&] {
             // Press handles Shift alone, so Alt is held around it here. Its release is queued
             // after Press has emptied the queue and needs a round of its own, or it would be left
             // for the next key.
             lwplatform::InjectKey(VK_MENU, true);
             Press(dialog, 'A');
             lwplatform::InjectKey(VK_MENU, false);
             Pump();
         }, {kApply}},
    };
    for (const Case& c : cases) {
        Dlg().commands.clear();
        // Earlier cases may leave the focus elsewhere, and what Enter and a letter do depends on
        // the control that has it.
        SetFocus(GetDlgItem(dialog, kFirst));
        c.input();
        EXPECT_EQ(Dlg().commands, c.commands) << c.what;
    }
    // The high word says that an id is set at all, and the low word would hold the id; the third
    // case above set it to kDefault.
    EXPECT_EQ(HIWORD(static_cast<DWORD>(SendMessageA(dialog, DM_GETDEFID, 0, 0))), DC_HASDEFID);
    // The edit wants characters: a plain letter is typed, not a mnemonic.
    int typed = 0;
    // The A key without Shift arrives as a lower-case 'a'. It must be there once, from the plain
    // letter; the same key with Alt is a mnemonic and adds no character to the edit.
    for (const auto& e : ControlEvents())
        typed += e.control == GetDlgItem(dialog, kFirst) && e.message == WM_CHAR && e.wParam == 'a';
    EXPECT_EQ(typed, 1);

    // A focused push button is the default for Enter.
    Dlg().commands.clear();
    // The default id is still kDefault, yet Enter must press the button that has the focus.
    SetFocus(GetDlgItem(dialog, kApply));
    Press(dialog, VK_RETURN);
    EXPECT_EQ(Dlg().commands, (std::vector<WORD>{kApply}));
    // A label's letter moves the focus to the control after it; that control keeps Enter and Tab.
    Dlg().commands.clear();
    SetFocus(GetDlgItem(dialog, kApply));
    // No Alt is needed here: the focused button does not want characters, so the dialog manager
    // takes a bare letter as a mnemonic.
    Press(dialog, 'G');
    HWND greedy = GetDlgItem(dialog, kGreedy);
    EXPECT_EQ(GetFocus(), greedy);
    // The log is emptied so that the count below covers the two keys that follow and nothing sent
    // while the focus moved.
    ControlEvents().clear();
    Press(dialog, VK_RETURN);
    Press(dialog, VK_TAB);
    EXPECT_TRUE(Dlg().commands.empty());
    EXPECT_EQ(GetFocus(), greedy);
    int keys = 0;
    for (const auto& e : ControlEvents())
        keys += e.control == greedy && e.message == WM_KEYDOWN && (e.wParam == VK_RETURN || e.wParam == VK_TAB);
    EXPECT_EQ(keys, 2);
    // A disabled default button gets no command.
    EnableWindow(GetDlgItem(dialog, kDefault), FALSE);
    SetFocus(GetDlgItem(dialog, kFirst));
    // The edit does not keep Enter, so it would go to kDefault, which is still the default id;
    // because that button is disabled, not even IDOK may be reported in its place.
    Press(dialog, VK_RETURN);
    EXPECT_TRUE(Dlg().commands.empty());
}

TEST_F(DialogTest, DialogDestroyedByItsOwnerFromAControlsCommand)
{
    HWND owner = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
    DialogDescription d = BaseDialog(WS_CHILD | WS_VISIBLE | DS_CONTROL);
    d.items.push_back(Item("TestButton", kApply, "&Apply", WS_TABSTOP, 5, 5, 50, 14));
    const auto bytes = Template(d);
    Dlg().handler = [&](HWND dlg, UINT m, WPARAM w, LPARAM) -> std::optional<INT_PTR> {
        // The dialog goes away in the middle of the button's own notification, while BM_CLICK and
        // the keyboard handling are still running further up the stack; neither may use the button
        // or the dialog after that.
        if (m == WM_COMMAND && LOWORD(w) == kApply)
            DestroyWindow(dlg);
        return std::nullopt;
    };
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), owner, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    SetFocus(GetDlgItem(dialog, kApply));
    Press(dialog, VK_RETURN);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindow(owner));
    // The same through a mnemonic's click (the button itself is gone after its notification).
    dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), owner, DialogProc, 0);
    SetFocus(GetDlgItem(dialog, kApply));
    lwplatform::InjectKey(VK_MENU, true);
    Press(dialog, 'A');
    lwplatform::InjectKey(VK_MENU, false);
    Pump();
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DialogTest, ModalDialogBoxAnswersEndDialogsValue)
{
    HWND owner = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
    HWND ownersControl = MakeChild(owner, 9, 10, 10, 50, 20);
    SetActiveWindow(owner);
    // The focus is put on a child of the owner, so that the end of the modal dialog has something
    // definite to restore.
    SetFocus(ownersControl);
    DialogDescription d = BaseDialog();
    d.items.push_back(Item("TestButton", IDOK, "OK", WS_TABSTOP, 5, 5, 50, 14));
    const auto bytes = Template(d);
    Dlg().handler = [](HWND dlg, UINT m, WPARAM w, LPARAM) -> std::optional<INT_PTR> {
        if (m == WM_COMMAND && LOWORD(w) == IDOK)
            EndDialog(dlg, 4242);
        return std::nullopt;
    };
    bool ownerDisabled = false;
    HWND shown = nullptr;
    {
        Script script;
        // The step is queued beforehand because DialogBoxIndirectParamA returns only once the
        // dialog has ended; it runs from inside the modal loop, the one place where the owner can
        // be seen disabled.
        script.Then([&] {
            ownerDisabled = !IsWindowEnabled(owner);
            shown = GetActiveWindow();
            // The key is only injected here; the modal loop takes it up after the step returns,
            // clicks OK, and the handler then ends the dialog with 4242.
            lwplatform::InjectKeyPress(VK_RETURN);
        });
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, AsTemplate(bytes), owner, DialogProc, 0), 4242);
    }
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // shown is the dialog's handle, taken while it was active; the handle must be dead once the
    // call has returned.
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), ownersControl) << "the focus goes back where it was";

    // Abandoned (the script ends) or nobody to answer (no idle hook): -1 and no dialog left.
    {
        Script abandoned;
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, AsTemplate(bytes), owner, DialogProc, 0), -1);
    }
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, AsTemplate(bytes), owner, DialogProc, 0), -1);
    // Checked after both failing calls: the owner is the single top-level window left, so neither
    // of them leaves its dialog behind.
    EXPECT_EQ(lwplatform::TopLevelWindows(false), std::vector<HWND>{owner});
    EXPECT_TRUE(IsWindowEnabled(owner));
    // EndDialog inside WM_INITDIALOG answers without a loop, even when nobody could answer.
    Dlg().handler = [](HWND dlg, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
        if (m == WM_INITDIALOG)
            EndDialog(dlg, 7);
        return std::nullopt;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, AsTemplate(bytes), owner, DialogProc, 0), 7);
    // By resource: a module's RT_DIALOG.
    lwtest::TestModule m;
    ASSERT_TRUE(m.Add(RT_DIALOG, "BOX", lwtest::Bytes(bytes.begin(), bytes.end())));
    // The resource was added as "BOX" and is asked for as "box": names are matched without regard
    // to case. The handler from above still ends the dialog in WM_INITDIALOG, hence the 7.
    EXPECT_EQ(DialogBoxParamA(m.Handle(), "box", owner, DialogProc, 0), 7);
    EXPECT_EQ(DialogBoxParamA(m.Handle(), "missing", owner, DialogProc, 0), -1);
    // That handler would call EndDialog while the modeless dialog is being created, and the test
    // wants to make this call itself.
    Dlg().handler = nullptr;
    HWND modeless = CreateDialogParamA(m.Handle(), "BOX", owner, DialogProc, 0);
    EXPECT_NE(modeless, nullptr);
    EXPECT_TRUE(EndDialog(modeless, 1));
    EXPECT_TRUE(IsWindow(modeless)) << "EndDialog leaves a modeless dialog";
    // The owner is an ordinary window and not a dialog, so there is nothing to end.
    EXPECT_FALSE(EndDialog(owner, 1));
}

TEST_F(DialogTest, ItemCallsAndBoundedText)
{
    DialogDescription d = BaseDialog();
    d.items.push_back(Item("TestEdit", kFirst, "", WS_TABSTOP, 5, 5, 60, 12));
    d.items.push_back(Item("TestButton", kSecond, "Check", BS_AUTOCHECKBOX, 5, 25, 60, 12));
    const auto bytes = Template(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);

    // "aé€": 1 + 2 + 3 bytes; small buffers are cut at a whole character.
    ASSERT_TRUE(SetDlgItemTextA(dialog, kFirst, "a\xc3\xa9\xe2\x82\xac"));
    struct Cut {
        int size;
        const char* text;
    };
    // The size includes the terminating zero. Size 3 leaves 2 bytes, enough for "a" but not for
    // the two-byte letter after it; size 6 leaves 5, where 3 are used and the last character needs
    // 3 more; at size 7 everything fits.
    const Cut cuts[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a\xc3\xa9"}, {6, "a\xc3\xa9"}, {7, "a\xc3\xa9\xe2\x82\xac"}};
    for (const Cut& c : cuts) {
        char buffer[16];
        // The fill makes a write beyond the given size visible. The largest size is 7, so the byte
        // looked at stays inside the 16 of the buffer.
        std::memset(buffer, '#', sizeof buffer);
        const UINT n = GetDlgItemTextA(dialog, kFirst, buffer, c.size);
        EXPECT_STREQ(buffer, c.text) << c.size;
        EXPECT_EQ(n, std::strlen(c.text)) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << c.size << ": nothing written past the buffer";
    }
    // There is no control 999: the answer is 0, and the null buffer of size 0 must not be written
    // to.
    EXPECT_EQ(GetDlgItemTextA(dialog, 999, nullptr, 0), 0u);

    struct Number {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    // Spaces around the number are accepted, letters after it and empty text are not. The limits
    // are exact: 4294967295 is the largest unsigned value, 2147483648 is one too many when signed,
    // and -2147483648 just fits and reads back as 0x80000000.
    const Number numbers[] = {
        {"42", FALSE, TRUE, 42},          {"  -17 ", TRUE, TRUE, static_cast<UINT>(-17)},
        {"-17", FALSE, FALSE, 0},         {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},  {"2147483648", TRUE, FALSE, 0},
        {"-2147483648", TRUE, TRUE, 0x80000000u}, {"12abc", FALSE, FALSE, 0}, {"", FALSE, FALSE, 0},
    };
    for (const Number& n : numbers) {
        SetDlgItemTextA(dialog, kFirst, n.text);
        // Neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the comparison in
        // every row.
        BOOL translated = -1;
        EXPECT_EQ(GetDlgItemInt(dialog, kFirst, &translated, n.isSigned), n.value) << n.text;
        EXPECT_EQ(translated, n.translated) << n.text;
    }
    ASSERT_TRUE(SetDlgItemInt(dialog, kFirst, static_cast<UINT>(-5), TRUE));
    // The flag is optional; a null pointer is passed and the value must still come back.
    EXPECT_EQ(GetDlgItemInt(dialog, kFirst, nullptr, TRUE), static_cast<UINT>(-5));

    EXPECT_EQ(IsDlgButtonChecked(dialog, kSecond), BST_UNCHECKED);
    ASSERT_TRUE(CheckDlgButton(dialog, kSecond, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kSecond), BST_CHECKED);
    // Reading through the control's own message shows that CheckDlgButton changed the state kept
    // by the button and not a copy in the dialog.
    EXPECT_EQ(SendDlgItemMessageA(dialog, kSecond, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_FALSE(CheckDlgButton(dialog, 999, BST_CHECKED));
}

TEST_F(DialogTest, WindowDataAndResultsArePointerSized)
{
    DialogDescription d = BaseDialog();
    const auto bytes = Template(d);
    Dlg().handler = [](HWND dlg, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
        if (m == WM_NOTIFY) {
            // The value needs more than 32 bits, so a slot or a result cut to 32 would show. TRUE
            // then tells the dialog manager to return this slot as the answer to the message.
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, static_cast<LONG_PTR>(0x123456789ABCll));
            return TRUE;
        }
        // For the WM_CTLCOLOR messages the procedure's return value is itself the result, a brush;
        // DWLP_MSGRESULT is not used for them.
        if (m == WM_CTLCOLORDLG)
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        return std::nullopt;
    };
    HWND dialog = CreateDialogIndirectParamA(nullptr, AsTemplate(bytes), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    NMHDR header{dialog, 1, NM_CLICK};
    EXPECT_EQ(SendMessageA(dialog, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 0x123456789ABCll);
    EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORDLG, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    // A 32-bit write of the slots keeps a negative value whole.
    SetWindowLongA(dialog, DWLP_USER, -2);
    // The 32-bit write has to be sign-extended into the 64-bit slot; filled up with zeros, -2
    // would read back as 4294967294.
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), -2);
    SetWindowLongPtrA(dialog, DWLP_USER, static_cast<LONG_PTR>(0x7FFF00001111ll));
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 0x7FFF00001111ll);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(DialogProc));
    // The background comes from WM_CTLCOLORDLG.
    lwplatform::PaintPendingWindows();
    // A point of the client area is taken to screen coordinates and then made relative to the
    // window's corner, since the image is indexed from there and the frame and caption lie in
    // between.
    POINT inside{5, 5};
    ClientToScreen(dialog, &inside);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const QImage* image = lwplatform::TopLevelImage(dialog);
    ASSERT_NE(image, nullptr);
    // The mask drops the alpha byte, so just red, green and blue are compared with white.
    EXPECT_EQ(image->pixel(inside.x - frame.left, inside.y - frame.top) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(DialogTest, TemplatesCutAtEveryLengthAreRefusedWithinTheirBlock)
{
    DialogDescription d = BaseDialog();
    d.items.push_back(Item("TestEdit", kFirst, "edit \xc3\xa9", WS_TABSTOP, 5, 5, 60, 12));
    lwplatform::DialogItemDescription withData = Item("TestLabel", kLabel, "", 0, 5, 25, 40, 10);
    // This item has a resource number in place of its text and three bytes of creation data, an
    // odd count, so a cut can also fall inside these parts.
    withData.textId = 7;
    withData.creationData = {1, 2, 3};
    d.items.push_back(withData);
    const auto bytes = Template(d);
    DialogDescription read;
    // The complete template has to be readable first; otherwise the refusals in the loop would say
    // nothing about the cuts.
    ASSERT_TRUE(lwplatform::ReadDialogTemplate(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, d);
    lwtest::TestModule m;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(lwplatform::ReadDialogTemplate(bytes.data(), n, read)) << n;
        // In a global memory block of exactly n bytes …
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, n);
        // For n = 0 there is nothing to copy, and the block stays empty.
        if (n)
            std::memcpy(GlobalLock(block), bytes.data(), n);
        // The call takes a pointer and no length, so a cut template can only be refused by
        // bounding the reading to the memory block the pointer belongs to.
        EXPECT_EQ(CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATEA>(GlobalLock(block)), nullptr, DialogProc, 0),
                  nullptr)
            << n;
        GlobalFree(block);
        // … and in a resource of n bytes.
        const std::string name = "CUT" + std::to_string(n);
        // The resources pile up in one module, so each length gets a name of its own: "CUT0",
        // "CUT1" and so on.
        ASSERT_TRUE(m.Add(RT_DIALOG, name.c_str(), lwtest::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))));
        EXPECT_EQ(CreateDialogParamA(m.Handle(), name.c_str(), nullptr, DialogProc, 0), nullptr) << n;
    }
    EXPECT_TRUE(lwplatform::TopLevelWindows(false).empty());
    // The whole template in a block is made.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    HWND dialog = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATEA>(GlobalLock(block)), nullptr, DialogProc, 0);
    EXPECT_NE(dialog, nullptr);
    // The block is freed while the dialog still exists: the template is needed during creation,
    // not afterwards.
    GlobalFree(block);
    // The extended form is refused.
    std::vector<BYTE> extended = bytes;
    // The first four bytes become version 1 and signature 0xFFFF, the start of an extended
    // template; in the plain form the style stands there.
    extended[0] = 1;
    extended[1] = 0;
    extended[2] = 0xFF;
    extended[3] = 0xFF;
    EXPECT_FALSE(lwplatform::ReadDialogTemplate(extended.data(), extended.size(), read));
    // A count of items the block cannot hold is refused before anything is made of it.
    std::vector<BYTE> lying = bytes;
    // The count of items follows the style and the extended style, 4 bytes each, and so lies at
    // offset 8. It now claims 65535 items, while the block holds two.
    lying[8] = 0xFF;
    lying[9] = 0xFF;
    EXPECT_FALSE(lwplatform::ReadDialogTemplate(lying.data(), lying.size(), read));
}

} // namespace
