// The newer system classes in a dialog: a template naming the tab control, the date-time picker
// and the rich edit by class name makes them; Tab and Shift+Tab reach them; an owner-drawn list
// box asks the dialog for its colours before the dialog draws its items.
#include "WindowTestSupport.h"

#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinInput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Creates a modeless dialog from a template built in memory, walks the focus through its controls,
// and checks the order in which an owner-drawn list box consults its dialog. RecordingProc answers
// the dialog's messages and logs two kinds of them in DialogMessages, a static list because the
// procedure has no access to the fixture. SetUp empties that list, and the test empties it again
// just before the repaint it examines. Press plays the part of a dialog's message loop, without
// which Tab would not move the focus.
enum : WORD { kTabs = 10, kDate = 11, kRich = 12, kList = 13, kOk = IDOK };

std::vector<UINT>& DialogMessages()
{
    static std::vector<UINT> messages;
    return messages;
}

INT_PTR CALLBACK RecordingProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    // Logged but not answered: control runs on to the final FALSE, which leaves the colours to the
    // default handling.
    if (message == WM_CTLCOLORLISTBOX)
        DialogMessages().push_back(message);
    if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // A fixed-height owner-drawn list asks for this once, while it is being created and so
        // before WM_INITDIALOG; the answer must not depend on anything set up there.
        mis->itemHeight = 16;
        return TRUE;
    }
    if (message == WM_DRAWITEM && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType == ODT_LISTBOX) {
        DialogMessages().push_back(message);
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

lwplatform::DialogItemDescription Item(const char* cls, WORD id, DWORD style, short y, short cy = 14)
{
    lwplatform::DialogItemDescription item;
    item.className = cls;
    item.id = id;
    item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
    item.x = 8;
    item.y = y;
    item.cx = 150;
    item.cy = cy;
    return item;
}

class ControlsInDialogTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        DialogMessages().clear();
    }
    static void Press(HWND dialog, int vk, bool shift = false)
    {
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, true);
        lwplatform::InjectKeyPress(vk);
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        MSG msg;
        // IsDialogMessageA consumes the navigation keys, and what it declines is dispatched as
        // usual. The IsWindow test comes first so that messages still queued after the dialog has
        // gone take the plain path.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }
};

TEST_F(ControlsInDialogTest, TemplateMakesTheClassesByNameAndTabReachesThem)
{
    lwplatform::DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME;
    d.cx = 200;
    d.cy = 150;
    d.title = "Controls";
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    // The order of the items is also the Tab order, which the two focus loops below spell out.
    d.items = {
        Item("SysTabControl32", kTabs, 0, 4, 20),
        Item("sysdatetimepick32", kDate, 0, 30),
        Item("RichEdit20A", kRich, ES_MULTILINE | WS_BORDER, 48, 24),
        Item("ListBox", kList, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER, 76, 40),
        Item("Button", kOk, BS_DEFPUSHBUTTON, 120),
    };
    const std::vector<BYTE> bytes = lwplatform::BuildDialogTemplate(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr,
                                             RecordingProc, 0);
    ASSERT_TRUE(dialog);
    SendDlgItemMessageA(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("first"));
    SendDlgItemMessageA(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("second"));
    struct Made {
        WORD id;
        const char* cls;
    };
    // Window class names match without regard to case: the template says "sysdatetimepick32", yet
    // GetClassNameA reports the spelling the class was registered with.
    for (const Made& m : {Made{kTabs, "SysTabControl32"}, Made{kDate, "SysDateTimePick32"}, Made{kRich, "RichEdit20A"}}) {
        HWND control = GetDlgItem(dialog, m.id);
        ASSERT_TRUE(control) << m.cls;
        char cls[64] = {};
        GetClassNameA(control, cls, sizeof cls);
        EXPECT_STREQ(cls, m.cls) << "the class's own spelling";
    }
    SetActiveWindow(dialog);
    SetFocus(GetDlgItem(dialog, kTabs));
    // The focus starts on kTabs, so the fifth Tab has to wrap from the last item to the first;
    // going backward, the wrap comes with the first press.
    const WORD forward[] = {kDate, kRich, kList, kOk, kTabs};
    for (WORD id : forward) {
        Press(dialog, VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, id)) << id;
    }
    const WORD backward[] = {kOk, kList, kRich, kDate, kTabs};
    for (WORD id : backward) {
        Press(dialog, VK_TAB, true);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, id)) << id;
    }

    // The owner-drawn list asks for its colours before it has its items drawn.
    DialogMessages().clear();
    InvalidateRect(GetDlgItem(dialog, kList), nullptr, TRUE);
    Pump();
    // Must be an ASSERT, since front() on an empty vector is undefined.
    ASSERT_GE(DialogMessages().size(), 2u);
    EXPECT_EQ(DialogMessages().front(), static_cast<UINT>(WM_CTLCOLORLISTBOX));
    // One WM_DRAWITEM for each of the two strings added above.
    EXPECT_EQ(std::count(DialogMessages().begin(), DialogMessages().end(), static_cast<UINT>(WM_DRAWITEM)), 2);
    DestroyWindow(dialog);
}

} // namespace
