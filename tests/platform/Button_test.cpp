// The "Button" class driven by injected input: clicks and their cancellation, Space, automatic
// check boxes and radio groups, BM_CLICK sent again from inside BN_CLICKED, owner drawing while
// pressed, a dialog destroyed by its button's notification, the dialog codes and the look.
#include "ControlTestSupport.h"

#include "platform/win32/WinDialog.h"

namespace {

using ButtonTest = ControlTest;

// The steps share one button and one record of notifications, so their order counts: the first
// click also gives the button the focus that the Space step needs, and the disabled step comes
// last because nothing enables the button again.
TEST_F(ButtonTest, ClickSpaceAndCancelledPress)
{
    HWND button = Make("Button", "OK", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24);
    ASSERT_NE(button, nullptr);
    Click(button, 40, 12);
    // Comparing the whole list with a single entry fails on a second notification as well as on a
    // missing one.
    EXPECT_EQ(Codes(WM_COMMAND, button), std::vector<UINT>{BN_CLICKED});
    EXPECT_EQ(GetFocus(), button) << "a click takes the focus";

    // Pressed inside, moved out and released outside: nothing.
    Notes().clear();
    Press(button, 40, 12);
    Pump();
    // The result is masked because BM_GETSTATE reports more than the pushed bit; the first click
    // gave the button the focus, which has a bit of its own.
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    // x = 200 lies to the right of the 80 pixel wide button, so the button learns of this move,
    // and of the release out there, through the mouse capture.
    MoveTo(button, 200, 12);
    Pump();
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0u) << "drawn up while outside";
    Release(button, 200, 12);
    Pump();
    EXPECT_TRUE(Codes(WM_COMMAND, button).empty());

    // Pressed, out, back in and released inside: one click.
    Press(button, 40, 12);
    MoveTo(button, 200, 12);
    MoveTo(button, 41, 12);
    Release(button, 41, 12);
    Pump();
    // The record was found empty just before this press, so the count of one belongs to this press
    // alone.
    EXPECT_EQ(CountCode(WM_COMMAND, BN_CLICKED, button), 1);

    // Space clicks at its release.
    Notes().clear();
    // InjectKey names no window: the key reaches the button through the focus left by the first
    // click.
    lwplatform::InjectKey(VK_SPACE, true);
    Pump();
    EXPECT_TRUE(Codes(WM_COMMAND, button).empty());
    lwplatform::InjectKey(VK_SPACE, false);
    Pump();
    EXPECT_EQ(Codes(WM_COMMAND, button), std::vector<UINT>{BN_CLICKED});

    // A disabled button takes no click.
    Notes().clear();
    EnableWindow(button, FALSE);
    Click(button, 40, 12);
    // A sent message goes straight to the window procedure and does not pass the input routing
    // that keeps the mouse from a disabled window, so the button itself has to turn BM_CLICK down.
    SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(Codes(WM_COMMAND, button).empty());
}

TEST_F(ButtonTest, AutoCheckBoxesToggleAndAutoRadioButtonsUncheckTheirGroup)
{
    HWND check = Make("Button", "Check", BS_AUTOCHECKBOX, 10, 10, 100, 20, 1);
    HWND plain = Make("Button", "Plain", BS_CHECKBOX, 10, 40, 100, 20, 2);
    // Group one: r1 (WS_GROUP), r2, r3; group two starts at r4.
    HWND r1 = Make("Button", "One", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 100, 20, 11);
    HWND r2 = Make("Button", "Two", BS_AUTORADIOBUTTON, 10, 90, 100, 20, 12);
    HWND r3 = Make("Button", "Three", BS_AUTORADIOBUTTON, 10, 110, 100, 20, 13);
    HWND r4 = Make("Button", "Four", BS_AUTORADIOBUTTON | WS_GROUP, 10, 140, 100, 20, 14);
    // r4 is checked beforehand so that a click that unchecks beyond its own group shows: the
    // fourth column of the steps below has to stay 1.
    SendMessageA(r4, BM_SETCHECK, BST_CHECKED, 0);

    Click(check, 5, 10);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    Click(check, 5, 10);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    Click(plain, 5, 10);
    EXPECT_EQ(SendMessageA(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "a plain check box leaves it to its owner";
    // No window is given, so the count covers all the buttons: two clicks on the automatic box and
    // one on the plain box make three, and setting r4's check by message must add none.
    EXPECT_EQ(CountCode(WM_COMMAND, BN_CLICKED), 3);

    struct Step {
        HWND clicked;
        std::vector<LRESULT> expected; // r1 … r4
    };
    // The rows run in order on the same buttons, each from the state the row before left. The
    // repeated r1 row shows that a click on a checked radio button leaves it checked, where the
    // automatic check box above toggled.
    const Step steps[] = {
        {r2, {0, 1, 0, 1}},
        {r3, {0, 0, 1, 1}},
        {r1, {1, 0, 0, 1}},
        {r1, {1, 0, 0, 1}},
    };
    for (const Step& step : steps) {
        Click(step.clicked, 5, 10);
        std::vector<LRESULT> got;
        for (HWND r : {r1, r2, r3, r4})
            got.push_back(SendMessageA(r, BM_GETCHECK, 0, 0));
        EXPECT_EQ(got, step.expected) << GetDlgCtrlID(step.clicked);
    }
    // The checked radio button is the group's tab stop.
    EXPECT_TRUE(GetWindowLongA(r1, GWL_STYLE) & WS_TABSTOP);
    // r2 was checked by the first step and unchecked by the second, so a tab stop left behind on
    // it would show here.
    EXPECT_FALSE(GetWindowLongA(r2, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ButtonTest, BmClickSentAgainFromInsideBnClickedFinishes)
{
    HWND button = Make("Button", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, IDOK);
    int depth = 0;
    int deepest = 0;
    // The handler tracks how deeply the notifications nest: depth rises on entry and falls on the
    // way out, and deepest keeps the highest value seen. Messages other than BN_CLICKED get no
    // answer from it.
    Handler() = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
            return std::nullopt;
        ++depth;
        deepest = std::max(deepest, depth);
        // Without this limit each notification would send another BM_CLICK and the nesting would
        // not end.
        if (depth == 1) // refuse the first OK and press the button again, as the file dialog does
            SendMessageA(reinterpret_cast<HWND>(lParam), BM_CLICK, 0, 0);
        --depth;
        return 0;
    };
    SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(CountCode(WM_COMMAND, BN_CLICKED, button), 2);
    // A depth of two proves that the second click was notified while the first was still being
    // handled; a click put off until later would also give two notifications, but a depth of one.
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(depth, 0);
}

TEST_F(ButtonTest, OwnerDrawnButtonGetsSelectedWhilePressed)
{
    HWND button = Make("Button", "", BS_OWNERDRAW, 10, 10, 80, 24, 7);
    std::vector<UINT> states;
    // Each WM_DRAWITEM leaves two traces: its item state in the list, and a fill colour that tells
    // pressed (red) from released (blue), so the state sent and the pixels shown can be checked
    // apart.
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_DRAWITEM)
            return std::nullopt;
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        EXPECT_EQ(dis->CtlType, ODT_BUTTON);
        EXPECT_EQ(dis->CtlID, 7u);
        states.push_back(dis->itemState);
        HBRUSH brush = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(200, 0, 0) : RGB(0, 0, 200));
        FillRect(dis->hDC, &dis->rcItem, brush);
        // FillRect does not take over the brush, so each draw has to delete the one it made.
        DeleteObject(brush);
        return TRUE;
    };
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    Press(button, 40, 12);
    Pump();
    // This has to stop the test when nothing was drawn, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(states.back() & ODS_SELECTED);
    EXPECT_TRUE(states.back() & ODS_FOCUS);
    // qRgb sets the alpha byte to 0xFF, so it is masked away before the comparison: 0xFFC80000
    // becomes 0x00C80000.
    EXPECT_EQ(Pixel(button, 40, 12), qRgb(200, 0, 0) & 0xFFFFFFu);
    Release(button, 40, 12);
    Pump();
    EXPECT_FALSE(states.back() & ODS_SELECTED);
    EXPECT_EQ(Pixel(button, 40, 12), qRgb(0, 0, 200) & 0xFFFFFFu);
    EnableWindow(button, FALSE);
    // The pixel's value is not used; the check after it needs a draw made since the button was
    // disabled.
    Pixel(button, 1, 1);
    EXPECT_TRUE(states.back() & ODS_DISABLED);
}

// Destroys the dialog while its button is still inside the click that sent the notification, so
// the button's code returns to a window that is already gone. TRUE for WM_INITDIALOG leaves the
// choice of the first focus to the dialog manager.
INT_PTR CALLBACK ClosingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        DestroyWindow(dialog);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

TEST_F(ButtonTest, DialogDestroyedByItsButtonsNotificationLeavesNothingTouched)
{
    // The button kinds whose click runs code after the notification would be reached.
    for (DWORD kind : {BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON, BS_OWNERDRAW}) {
        lwplatform::DialogDescription d;
        // DS_SETFONT is what makes a dialog template carry a point size and face, so the two font
        // fields below depend on it.
        d.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
        d.cx = 100;
        d.cy = 50;
        d.pointSize = 8;
        d.face = "MS Sans Serif";
        lwplatform::DialogItemDescription item;
        item.className = "Button";
        item.id = 50;
        item.text = "Close";
        item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind;
        item.x = 10;
        item.y = 10;
        item.cx = 60;
        item.cy = 14;
        d.items.push_back(item);
        const auto bytes = lwplatform::BuildDialogTemplate(d);
        HWND dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr,
                                                 ClosingDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        // The handle is fetched before the click, because the dialog can no longer be asked for
        // its item afterwards.
        HWND button = GetDlgItem(dialog, 50);
        Click(button, 10, 10);
        EXPECT_FALSE(IsWindow(dialog)) << kind;
        EXPECT_FALSE(IsWindow(button)) << kind;
        // The click passed through a press, which captures the mouse; the capture must not outlive
        // the destroyed button.
        EXPECT_EQ(GetCapture(), nullptr) << kind;
    }
}

TEST_F(ButtonTest, DialogCodesAndChecksByKind)
{
    struct Case {
        DWORD style;
        UINT code;
        // Whether a check set by BM_SETCHECK is kept; the other kinds must go on answering
        // BST_UNCHECKED.
        bool checkable;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, false},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, false},
        {BS_CHECKBOX, DLGC_BUTTON, true},
        {BS_AUTOCHECKBOX, DLGC_BUTTON, true},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, true},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, true},
        {BS_GROUPBOX, DLGC_STATIC, false},
    };
    for (const Case& c : cases) {
        HWND b = Make("Button", "x", c.style, 0, 0, 50, 20);
        EXPECT_EQ(static_cast<UINT>(SendMessageA(b, WM_GETDLGCODE, 0, 0)), c.code) << c.style;
        SendMessageA(b, BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), c.checkable ? BST_CHECKED : BST_UNCHECKED) << c.style;
        DestroyWindow(b);
    }
    // BM_SETSTYLE changes the kind the dialog manager sees; BM_SETSTATE the pushed look.
    HWND b = Make("Button", "x", BS_PUSHBUTTON, 0, 0, 50, 20);
    SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(static_cast<UINT>(SendMessageA(b, WM_GETDLGCODE, 0, 0)), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
}

TEST_F(ButtonTest, LooksOfTheKinds)
{
    // The empty captions keep letters away from the pixels read below.
    HWND push = Make("Button", "", BS_DEFPUSHBUTTON, 10, 10, 80, 24, 1);
    HWND check = Make("Button", "", BS_CHECKBOX, 10, 50, 100, 20, 2);
    HWND group = Make("Button", "Group", BS_GROUPBOX, 150, 10, 120, 80, 3);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    // The default button: a dark outline around a raised face.
    EXPECT_EQ(Pixel(push, 0, 0), SysRgb(COLOR_WINDOWFRAME));
    EXPECT_EQ(Pixel(push, 2, 2), SysRgb(COLOR_BTNHIGHLIGHT));
    // The outline takes the last column, 79, and the last row, 23, of the 80 by 24 button, so (78,
    // 22) is the lower right corner of the raised face inside it.
    EXPECT_EQ(Pixel(push, 78, 22), SysRgb(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(push, 40, 12), SysRgb(COLOR_BTNFACE));
    // The check box's white box with its tick, vertically centred.
    const int top = (20 - lwplatform::kCheckBoxSize) / 2;
    EXPECT_EQ(Pixel(check, 2, top + 2), qRgb(255, 255, 255) & 0xFFFFFFu);
    EXPECT_EQ(Pixel(check, 0, top), qRgb(128, 128, 128) & 0xFFFFFFu);
    EXPECT_EQ(Pixel(check, 6, top + 7), 0u) << "the tick";
    SendMessageA(check, BM_SETCHECK, BST_UNCHECKED, 0);
    // The same pixel turns white once unchecked, so the black read before was the tick and not
    // part of the box.
    EXPECT_EQ(Pixel(check, 6, top + 7), qRgb(255, 255, 255) & 0xFFFFFFu);
    // A group box is transparent to the mouse and draws an etched frame.
    EXPECT_EQ(SendMessageA(group, WM_NCHITTEST, 0, MAKELPARAM(ScreenOf(group, 5, 40).x, ScreenOf(group, 5, 40).y)),
              HTTRANSPARENT);
    EXPECT_EQ(Pixel(group, 0, 40), SysRgb(COLOR_BTNSHADOW));
}

} // namespace
