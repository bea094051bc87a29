// The class library's message routing: notifications reflected to the child's own control, the
// form's shortcuts before the focused control, key events with CN_KEYDOWN/CN_CHAR first, the
// wheel from the focused control up to the form, and Tab among the tab stops.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

class VclRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 200);
        form->Show();
        lwtest::Pump();
    }
    void TearDown() override
    {
        form.reset();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    TEdit* AddEdit(int left, int top)
    {
        auto* edit = new TEdit(form.get());
        edit->SetBounds(left, top, 100, 21);
        edit->SetParent(form.get());
        return edit;
    }

    // What the hooks below record: kept by the fixture, since the form's last messages arrive
    // after a test's own locals are gone.
    std::vector<std::string> log;
    std::vector<bool> repeats;
    std::unique_ptr<TForm> form;
};

// A control that records the messages its WindowProc sees.
class Recorder {
public:
    Recorder(TControl* control, std::vector<std::string>& log, std::string name)
    {
        TWndMethod previous = control->WindowProc;
        control->WindowProc = [previous, &log, name](TMessage& m) {
            if (m.Msg == CN_COMMAND && HIWORD(m.WParam) == EN_CHANGE)
                log.push_back(name + ":CN_COMMAND");
            if (m.Msg == WM_COMMAND)
                log.push_back(name + ":WM_COMMAND");
            if (m.Msg == CN_KEYDOWN)
                log.push_back(name + ":CN_KEYDOWN");
            if (m.Msg == WM_KEYDOWN)
                log.push_back(name + ":WM_KEYDOWN");
            if (m.Msg == CN_CHAR)
                log.push_back(name + ":CN_CHAR");
            previous(m);
        };
    }
};

TEST_F(VclRoutingTest, ChildNotificationReachesItsControlBeforeTheParent)
{
    TEdit* edit = AddEdit(10, 10);
    Recorder formRecorder(form.get(), log, "form");
    Recorder editRecorder(edit, log, "edit");
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    // A notification sent by hand reaches the form's WindowProc and then the edit as CN_COMMAND.
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), reinterpret_cast<LPARAM>(edit->Handle()));
    EXPECT_EQ(log, (std::vector<std::string>{"form:WM_COMMAND", "edit:CN_COMMAND"}));
    EXPECT_EQ(changes, 1);
}

TEST_F(VclRoutingTest, KeysGoToShortCutThenCnKeyDownThenKeyEvents)
{
    TEdit* edit = AddEdit(10, 10);
    Recorder editRecorder(edit, log, "edit");
    std::vector<TShortCut> shortCuts;
    bool handleShortCuts = false;
    form->OnShortCut = [&](TWMKey& key, bool& handled) {
        log.push_back("form:OnShortCut");
        shortCuts.push_back(ShortCutFromMessage(key));
        handled = handleShortCuts;
    };
    std::vector<std::pair<WORD, TShiftState>> downs;
    edit->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState shift) {
        EXPECT_EQ(sender, edit);
        log.push_back("edit:OnKeyDown");
        downs.emplace_back(key, shift);
    };
    edit->SetFocus();
    lwtest::Pump();

    InjectKeyPress(VK_ADD);
    lwtest::Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"edit:CN_KEYDOWN", "form:OnShortCut", "edit:WM_KEYDOWN",
                                             "edit:OnKeyDown", "edit:CN_CHAR",
                                             "edit:CN_COMMAND"})); // the "+" typed
    log.clear();

    InjectKey(VK_SHIFT, true);
    InjectKeyPress(VK_DELETE);
    InjectKey(VK_SHIFT, false);
    lwtest::Pump();
    ASSERT_EQ(shortCuts.size(), 3u); // the shift key itself, then Shift+Del
    EXPECT_EQ(shortCuts[0], ShortCut(VK_ADD, 0));
    EXPECT_EQ(shortCuts[2], ShortCut(VK_DELETE, ssShift));
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[2], (std::pair<WORD, TShiftState>(VK_DELETE, ssShift)));

    // A handled shortcut never reaches the control.
    handleShortCuts = true;
    downs.clear();
    log.clear();
    InjectKeyPress('N');
    lwtest::Pump();
    EXPECT_TRUE(downs.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "edit:WM_KEYDOWN"), 0);
    handleShortCuts = false;

    // A held key repeats: the repeat shows in the message's previous-state bit.
    edit->OnKeyDown = [&](TObject*, WORD&, TShiftState) { repeats.push_back(false); };
    TWndMethod previous = edit->WindowProc;
    edit->WindowProc = [&, previous](TMessage& m) {
        if (m.Msg == WM_KEYDOWN)
            repeats.push_back((m.LParam & (1 << 30)) != 0);
        previous(m);
    };
    InjectKey('A', true);
    InjectKey('A', true);
    InjectKey('A', false);
    lwtest::Pump();
    EXPECT_EQ(repeats, (std::vector<bool>{false, false, true, false}));
}

TEST_F(VclRoutingTest, CnKeyDownArrivesWhenTheTestPumpsWithoutTranslating)
{
    TEdit* edit = AddEdit(10, 10);
    Recorder editRecorder(edit, log, "edit");
    edit->SetFocus();
    InjectKey('B', true);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(log, (std::vector<std::string>{"edit:CN_KEYDOWN", "edit:WM_KEYDOWN"}));
}

TEST_F(VclRoutingTest, KeyHandlersMayClearOrChangeTheKey)
{
    TEdit* edit = AddEdit(10, 10);
    edit->OnKeyPress = [](TObject*, char& key) {
        if (key == 'x')
            key = 0;
        else if (key == 'a')
            key = 'b';
    };
    edit->SetFocus();
    InjectText("axa");
    lwtest::Pump();
    EXPECT_EQ(edit->Text(), "bb");

    // A form whose window has the focus gets the keys itself.
    std::string pressed;
    form->OnKeyPress = [&](TObject* sender, char& key) {
        EXPECT_EQ(sender, form.get());
        pressed += key;
    };
    ::SetFocus(form->Handle());
    InjectText("hi");
    lwtest::Pump();
    EXPECT_EQ(pressed, "hi");
}

TEST_F(VclRoutingTest, WheelGoesFromTheFocusedControlToTheForm)
{
    TEdit* edit = AddEdit(10, 10);
    edit->SetFocus();
    lwtest::Pump();
    bool editHandles = false;
    edit->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint pos, bool& handled) {
        log.push_back("edit " + std::to_string(delta) + " " + std::to_string(pos.x) + "," + std::to_string(pos.y));
        handled = editHandles;
    };
    form->OnMouseWheel = [&](TObject* sender, TShiftState, int delta, TPoint, bool& handled) {
        EXPECT_EQ(sender, form.get());
        log.push_back("form " + std::to_string(delta));
        handled = true;
    };
    InjectMouseWheel(-120, 150, 160);
    lwtest::Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"edit -120 150,160", "form -120"}));
    log.clear();
    editHandles = true;
    InjectMouseWheel(240, 150, 160);
    lwtest::Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"edit 240 150,160"}));
}

TEST_F(VclRoutingTest, TabFollowsTabOrderAndSkipsControlsWithoutTabStop)
{
    TEdit* a = AddEdit(10, 10);
    TEdit* b = AddEdit(10, 40);
    TEdit* c = AddEdit(10, 70);
    TEdit* d = AddEdit(10, 100);
    c->SetTabOrder(0); // c, a, b, d
    d->SetTabStop(false);
    a->SetFocus();
    lwtest::Pump();
    std::vector<TWinControl*> seen;
    for (int i = 0; i < 3; ++i) {
        InjectKeyPress(VK_TAB);
        lwtest::Pump();
        seen.push_back(TWinControl::FindControl(GetFocus()));
    }
    EXPECT_EQ(seen, (std::vector<TWinControl*>{b, c, a}));
    InjectKey(VK_SHIFT, true);
    InjectKeyPress(VK_TAB);
    InjectKey(VK_SHIFT, false);
    lwtest::Pump();
    EXPECT_EQ(GetFocus(), c->Handle());
    EXPECT_EQ(a->Text(), ""); // no tab character typed
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(b->TabOrder(), 2);
}

TEST_F(VclRoutingTest, AnchorsKeepDistancesStretchOrCentreWhenTheParentGrows)
{
    // The form's client area is 300 x 200; it grows by 100 x 60.
    const struct {
        TAnchors anchors;
        RECT after;
    } cases[] = {
        {akLeft | akTop, {10, 20, 60, 40}},
        {akRight | akBottom, {110, 80, 160, 100}},
        {akLeft | akRight | akTop, {10, 20, 160, 40}},
        {akLeft | akTop | akBottom, {10, 20, 60, 100}},
        {akTop, {60, 20, 110, 40}},
        {0, {60, 50, 110, 70}},
    };
    std::vector<TEdit*> edits;
    for (const auto& c : cases) {
        TEdit* edit = AddEdit(10, 20);
        edit->SetBounds(10, 20, 50, 20);
        edit->SetAnchors(c.anchors);
        edits.push_back(edit);
    }
    form->SetBounds(100, 100, 400, 260);
    lwtest::Pump();
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const RECT r = edits[i]->BoundsRect();
        const RECT& want = cases[i].after;
        EXPECT_TRUE(r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom)
            << "case " << i << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // Shrinking back restores the first bounds.
    form->SetBounds(100, 100, 300, 200);
    lwtest::Pump();
    for (TEdit* edit : edits) {
        const RECT r = edit->BoundsRect();
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.right, 60);
    }
}

TEST_F(VclRoutingTest, BoundsAtTheEndsOfTheCoordinateRangeAreHeldAndAnchorsStillMove)
{
    // Positions from outside data (a skin) may be anything: the window system holds them within
    // its range, and the sides and the anchors' arithmetic never overflow.
    TEdit* edit = AddEdit(10, 20);
    edit->SetAnchors(akRight | akBottom);
    edit->SetBounds(INT_MAX - 5, INT_MIN + 5, 50, 20);
    const RECT r = edit->BoundsRect();
    EXPECT_GT(r.left, 0);
    EXPECT_LT(r.top, 0);
    EXPECT_EQ(r.right - r.left, 50);
    EXPECT_EQ(r.bottom - r.top, 20);
    form->SetBounds(100, 100, 400, 260); // the parent grows by 100 x 60
    lwtest::Pump();
    EXPECT_GE(edit->Left(), r.left);
    EXPECT_EQ(edit->Top(), r.top + 60);
    EXPECT_EQ(edit->Width(), 50);
}

TEST(VclShortCut, ValuesAndTexts)
{
    EXPECT_EQ(ShortCut('N', ssCtrl), 0x4000 | 'N');
    EXPECT_EQ(ShortCut(VK_DELETE, ssShift), 0x2000 | VK_DELETE);
    const struct {
        TShortCut shortCut;
        const char* text;
    } cases[] = {
        {ShortCut('N', ssCtrl), "Ctrl+N"},
        {ShortCut('Q', ssCtrl | ssShift), "Shift+Ctrl+Q"},
        {ShortCut(VK_DELETE, ssShift), "Shift+Del"},
        {ShortCut(VK_ADD, 0), "Num +"},
        {ShortCut(VK_SUBTRACT, 0), "Num -"},
        {ShortCut(VK_F9, ssAlt), "Alt+F9"},
        {ShortCut(VK_PRIOR, 0), "PgUp"},
        {ShortCut(VK_UP, ssCtrl | ssAlt), "Ctrl+Alt+Up"},
        {scNone, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortCutToText(c.shortCut), c.text) << c.text;
}

} // namespace

namespace {

TEST_F(VclRoutingTest, MeasureItemReachesTheChildNamedByItsIdentifier)
{
    TEdit* first = AddEdit(10, 10);
    TEdit* second = AddEdit(10, 40);
    ASSERT_NE(GetDlgCtrlID(first->Handle()), GetDlgCtrlID(second->Handle()));
    UINT measured = 0;
    TWndMethod previous = second->WindowProc;
    second->WindowProc = [previous, &measured](TMessage& m) {
        if (m.Msg == CN_MEASUREITEM) {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
            item->itemHeight = 21;
            measured = item->itemID;
            m.Result = TRUE;
            return;
        }
        previous(m);
    };
    MEASUREITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(second->Handle()));
    item.itemID = 3;
    EXPECT_EQ(SendMessageA(form->Handle(), WM_MEASUREITEM, item.CtlID, reinterpret_cast<LPARAM>(&item)), TRUE);
    EXPECT_EQ(measured, 3u);
    EXPECT_EQ(item.itemHeight, 21u);
    second->WindowProc = previous;
}

TEST_F(VclRoutingTest, MouseEnterAndLeaveReachWindowControls)
{
    TEdit* edit = AddEdit(10, 10);
    TWndMethod previous = edit->WindowProc;
    edit->WindowProc = [this, previous](TMessage& m) {
        if (m.Msg == CM_MOUSEENTER)
            log.push_back("enter");
        if (m.Msg == CM_MOUSELEAVE)
            log.push_back("leave");
        previous(m);
    };
    InjectMouseMove(100 + 200, 100 + 100);
    lwtest::Pump();
    InjectMouseMove(100 + 20, 100 + 15);
    lwtest::Pump();
    InjectMouseMove(100 + 30, 100 + 16);
    lwtest::Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"enter"}));
    InjectMouseMove(100 + 200, 100 + 100);
    lwtest::Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave"}));
    edit->WindowProc = previous;
}

} // namespace

// Enter and Escape of a form's dialog: the default and cancel commands run unless a shortcut, a
// modifier or the control with the keyboard keeps the key.
TEST_F(VclRoutingTest, EnterAndEscapeRunTheFormsDialogCommandsUnlessTheControlKeepsThem)
{
    TEdit* edit = AddEdit(10, 10);
    auto* combo = new TComboBox(form.get());
    combo->SetBounds(10, 40, 100, 21);
    combo->SetParent(form.get());
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("one");
    combo->Items()->Add("two");
    // A control that calls itself a push button: it presses itself on Enter.
    auto* button = new TCustomControl(form.get());
    button->SetBounds(10, 70, 60, 21);
    button->SetParent(form.get());
    button->SetTabStop(true);
    const TWndMethod buttonProc = button->WindowProc;
    button->WindowProc = [this, buttonProc](TMessage& m) {
        if (m.Msg == WM_GETDLGCODE) {
            m.Result = DLGC_UNDEFPUSHBUTTON;
            return;
        }
        if (m.Msg == WM_KEYDOWN && m.WParam == VK_RETURN)
            log.push_back("button pressed");
        buttonProc(m);
    };
    edit->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN || key == VK_ESCAPE)
            log.push_back(key == VK_RETURN ? "edit Enter" : "edit Escape");
    };
    form->SetDialogCommands([this] { log.push_back("default"); }, [this] { log.push_back("cancel"); });

    struct Case {
        const char* name;
        TWinControl* focus;
        WORD modifier; // 0 for none
        WORD key;
        bool dropList;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Enter in an edit", edit, 0, VK_RETURN, false, {"default"}},
        {"Escape in an edit", edit, 0, VK_ESCAPE, false, {"cancel"}},
        {"Ctrl+Enter is no dialog key", edit, VK_CONTROL, VK_RETURN, false, {"edit Enter"}},
        {"Enter in a closed combo box", combo, 0, VK_RETURN, false, {"default"}},
        {"Enter in a dropped combo box chooses", combo, 0, VK_RETURN, true, {}},
        {"Escape in a dropped combo box closes the list", combo, 0, VK_ESCAPE, true, {}},
        {"Enter on a push button presses it", button, 0, VK_RETURN, false, {"button pressed"}},
        {"Escape on a push button cancels", button, 0, VK_ESCAPE, false, {"cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->SetFocus();
        lwtest::Pump();
        if (c.dropList) {
            SendMessageA(combo->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
            lwtest::Pump();
            ASSERT_TRUE(SendMessageA(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0));
        }
        log.clear();
        if (c.modifier)
            InjectKey(c.modifier, true);
        InjectKeyPress(c.key);
        if (c.modifier)
            InjectKey(c.modifier, false);
        lwtest::Pump();
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(SendMessageA(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0));
    }

    // Without commands the keys go on to the control.
    form->SetDialogCommands(nullptr, nullptr);
    edit->SetFocus();
    lwtest::Pump();
    log.clear();
    InjectKeyPress(VK_RETURN);
    InjectKeyPress(VK_ESCAPE);
    lwtest::Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"edit Enter", "edit Escape"}));
}

// A command may delete the form (a dialog released on Cancel): nothing touches it afterwards.
TEST_F(VclRoutingTest, ADialogCommandMayDeleteTheForm)
{
    TEdit* edit = AddEdit(10, 10);
    edit->SetFocus();
    lwtest::Pump();
    form->SetDialogCommands(nullptr, [this] { form.reset(); });
    InjectKeyPress(VK_ESCAPE);
    lwtest::Pump();
    EXPECT_EQ(form, nullptr);
}

namespace {

// A window control for the dialog-area tests: a panel the controls of an area are put in.
TWinControl* AddRoutingArea(TWinControl* parent, int left, int top, int width, int height)
{
    auto* area = new TPanel(parent);
    area->SetBounds(left, top, width, height);
    area->SetParent(parent);
    return area;
}

TEdit* AddRoutingEdit(TWinControl* parent, const char* text, int left, int top)
{
    auto* edit = new TEdit(parent);
    edit->SetBounds(left, top, 60, 21);
    edit->SetParent(parent);
    edit->SetText(text);
    return edit;
}

// The class and text of the window with the keyboard, as the window system tells them.
std::string FocusedRoutingWindow()
{
    HWND focus = GetFocus();
    char name[64] = {};
    char text[64] = {};
    GetClassNameA(focus, name, sizeof name);
    GetWindowTextA(focus, text, sizeof text);
    return std::string(name) + ":" + text;
}

} // namespace

// An area of a form that works as a dialog (the effect window beside the pictures): a control
// inside it runs the area's commands, one outside the form's; a dropped list keeps both keys, and
// a key the area has no command for goes on to the form.
TEST_F(VclRoutingTest, TheNearestAreaWithACommandRunsItBeforeTheForm)
{
    TEdit* outside = AddEdit(200, 10);
    TWinControl* area = AddRoutingArea(form.get(), 0, 0, 180, 180);
    TEdit* inside = AddRoutingEdit(AddRoutingArea(area, 5, 5, 150, 60), "inner", 5, 5);
    auto* combo = new TComboBox(area);
    combo->SetBounds(5, 100, 100, 21);
    combo->SetParent(area);
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("one");
    form->SetDialogCommands([this] { log.push_back("form default"); }, [this] { log.push_back("form cancel"); });
    area->SetDialogCommands([this] { log.push_back("area default"); }, [this] { log.push_back("area cancel"); });

    struct Case {
        const char* name;
        TWinControl* focus;
        WORD key;
        bool dropList;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Enter in an edit of a panel inside the area", inside, VK_RETURN, false, {"area default"}},
        {"Escape in an edit of a panel inside the area", inside, VK_ESCAPE, false, {"area cancel"}},
        {"Enter in a closed list of the area", combo, VK_RETURN, false, {"area default"}},
        {"Enter in a dropped list of the area chooses", combo, VK_RETURN, true, {}},
        {"Escape in a dropped list of the area closes it", combo, VK_ESCAPE, true, {}},
        {"Enter outside the area", outside, VK_RETURN, false, {"form default"}},
        {"Escape outside the area", outside, VK_ESCAPE, false, {"form cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->SetFocus();
        lwtest::Pump();
        if (c.dropList) {
            SendMessageA(combo->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
            lwtest::Pump();
            ASSERT_TRUE(SendMessageA(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0));
        }
        log.clear();
        InjectKeyPress(c.key);
        lwtest::Pump();
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(SendMessageA(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0));
    }

    // Only a cancel command in the area: Enter inside it goes on to the form's default command.
    area->SetDialogCommands(nullptr, [this] { log.push_back("area cancel"); });
    inside->SetFocus();
    lwtest::Pump();
    log.clear();
    InjectKeyPress(VK_RETURN);
    InjectKeyPress(VK_ESCAPE);
    lwtest::Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"form default", "area cancel"}));

    // The area's command may delete the area with the control that had the keyboard.
    area->SetDialogCommands(nullptr, [&area] {
        delete area;
        area = nullptr;
    });
    InjectKeyPress(VK_ESCAPE);
    lwtest::Pump();
    EXPECT_EQ(area, nullptr);
    EXPECT_TRUE(form->HandleAllocated());
}

// Tab inside an area that is a tab group in reading order: every control that takes the keyboard,
// rows from top to bottom and each row from left to right, whatever order they were made in,
// into a nested panel and round again without leaving the area; Shift+Tab the other way.
TEST_F(VclRoutingTest, TabGoesRoundAnAreaInReadingOrder)
{
    TEdit* outside = AddEdit(200, 10);
    TWinControl* area = AddRoutingArea(form.get(), 0, 0, 190, 190);
    area->SetTabGroup(true);
    area->SetTabOrderByPlace(true);
    // Made out of order; a row's controls need not share their top.
    TEdit* last = AddRoutingEdit(area, "row3 right", 100, 150);
    TEdit* first = AddRoutingEdit(area, "row1 left", 5, 12);
    TEdit* second = AddRoutingEdit(area, "row1 right", 100, 5);
    TWinControl* nested = AddRoutingArea(area, 5, 40, 180, 100);
    AddRoutingEdit(nested, "nested row2", 5, 50);
    AddRoutingEdit(nested, "nested row1 right", 90, 5);
    TEdit* nestedFirst = AddRoutingEdit(nested, "nested row1 left", 5, 8);
    AddRoutingEdit(area, "row3 left", 5, 152);
    auto* disabled = AddRoutingEdit(area, "disabled", 50, 170);
    disabled->SetEnabled(false);
    lwtest::Pump();

    const std::vector<std::string> reading = {
        "Edit:row1 left", "Edit:row1 right", "Edit:nested row1 left", "Edit:nested row1 right",
        "Edit:nested row2", "Edit:row3 left", "Edit:row3 right",
    };
    first->SetFocus();
    lwtest::Pump();
    std::vector<std::string> forward{FocusedRoutingWindow()};
    for (std::size_t i = 0; i < reading.size(); ++i) {
        InjectKeyPress(VK_TAB);
        lwtest::Pump();
        forward.push_back(FocusedRoutingWindow());
    }
    std::vector<std::string> expected = reading;
    expected.push_back(reading.front());
    EXPECT_EQ(forward, expected);

    std::vector<std::string> backward{FocusedRoutingWindow()};
    InjectKey(VK_SHIFT, true);
    for (std::size_t i = 0; i < reading.size(); ++i) {
        InjectKeyPress(VK_TAB);
        lwtest::Pump();
        backward.push_back(FocusedRoutingWindow());
    }
    InjectKey(VK_SHIFT, false);
    lwtest::Pump();
    expected.assign(reading.rbegin(), reading.rend());
    expected.insert(expected.begin(), reading.front());
    EXPECT_EQ(backward, expected);

    // Outside the area Tab goes through the whole form, into the area at its first control.
    outside->SetFocus();
    lwtest::Pump();
    InjectKeyPress(VK_TAB);
    lwtest::Pump();
    EXPECT_EQ(FocusedRoutingWindow(), "Edit:row1 left");

    // With an exit, Tab past the last control and Shift+Tab before the first go there instead of
    // round; an exit that takes the keyboard nowhere leaves the round as it was.
    std::vector<bool> asked;
    bool exitTakes = true;
    area->SetTabGroupExit([&](bool forward) {
        asked.push_back(forward);
        if (!exitTakes)
            return false;
        outside->SetFocus();
        return true;
    });
    const auto tabFrom = [&](TEdit* from, bool shift) {
        from->SetFocus();
        lwtest::Pump();
        if (shift)
            InjectKey(VK_SHIFT, true);
        InjectKeyPress(VK_TAB);
        if (shift)
            InjectKey(VK_SHIFT, false);
        lwtest::Pump();
        return GetFocus();
    };
    EXPECT_EQ(tabFrom(second, false), nestedFirst->Handle()) << "inside: no exit";
    EXPECT_EQ(tabFrom(last, false), outside->Handle());
    EXPECT_EQ(tabFrom(first, true), outside->Handle());
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    exitTakes = false;
    EXPECT_EQ(tabFrom(last, false), first->Handle());
}
