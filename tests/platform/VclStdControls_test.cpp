// The class library's controls on the standard classes, driven through injected input: edits,
// radio buttons, track bars, up-downs bound to edits, scroll bars, the status and progress bars.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// Takes screen coordinates, so callers add the form's origin of 100 to both. The pump runs the
// handlers before the call returns, so a test can check their effects at once. The clock step
// needs the manual clock that SetUp installs.
void ClickVclStdControls(int x, int y)
{
    InjectMouseClick(MouseButton::Left, x, y);
    lwtest::Pump();
    test::AdvanceClock(1000); // no double clicks
}

// The size counts the terminating zero, which CF_TEXT needs: "42" takes 3 bytes. Once
// SetClipboardData has taken the block it belongs to the system, so it is not freed here. The
// ASSERT leaves only this function, not the calling test.
void PutOnClipboard(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// The form's client area sits at (100, 100) on the screen (no frame).
class VclStdControlsTest : public ::testing::Test {
protected:
    // The window system and the input state are reset before the form exists, so nothing from an
    // earlier test reaches it. With the manual clock, time moves only when a test advances it,
    // which makes the timer and double-click results repeatable.
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->SetColor(clWhite);
        form->Show();
        lwtest::Pump();
    }
    void TearDown() override
    {
        // The form goes first, while the window system that holds its windows is still in the
        // state the test left; the resets and the real clock follow.
        form.reset();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    // The form is both owner and parent, so a control made here is destroyed with it and tests
    // need not delete it. The bounds are relative to the form and are set before the parent is.
    template <class T>
    T* Add(int left, int top, int width, int height)
    {
        auto* control = new T(form.get());
        control->SetBounds(left, top, width, height);
        control->SetParent(form.get());
        return control;
    }

    // Takes coordinates in the form's client area, not on the screen, and paints what is pending
    // first so the image is current. Beyond the right or bottom edge, or without an image, it
    // gives 0, which a count of dark pixels would take for ink; keep the points inside 400 x 300.
    QRgb PixelAt(int x, int y)
    {
        PaintPendingWindows();
        const QImage* image = TopLevelImage(form->Handle());
        return image && x < image->width() && y < image->height() ? image->pixel(x, y) : 0;
    }

    // Events recorded by the handlers (kept by the fixture: the last messages come after the
    // test's own locals are gone).
    std::vector<std::string> log;
    // Declared after log, so it is destroyed before it and handlers that run during the
    // destruction still find the vector.
    std::unique_ptr<TForm> form;
};

// Wraps the edit's window procedure to put CM_CHANGED and OnChange into one log, so both their
// number and their order are checked. Each typed letter gives one pair, and so does a write that
// really changes the text.
TEST_F(VclStdControlsTest, EditReportsEveryChangeOnceAndTheProgramsWritesAfterCmChanged)
{
    auto* edit = Add<TEdit>(10, 10, 120, 21);
    TWndMethod previous = edit->WindowProc;
    edit->WindowProc = [this, previous](TMessage& m) {
        if (m.Msg == CM_CHANGED)
            log.push_back("CM_CHANGED");
        // The message has to go on to the saved procedure, or the edit would stop handling its
        // messages. Logging before this call is what puts CM_CHANGED ahead of the change it leads
        // to.
        previous(m);
    };
    edit->OnChange = [this, edit](TObject* sender) {
        EXPECT_EQ(sender, edit);
        log.push_back("change:" + edit->Text().str());
    };
    edit->SetFocus();
    InjectText("ab");
    lwtest::Pump();
    EXPECT_EQ(edit->Text(), "ab");
    EXPECT_EQ(log, (std::vector<std::string>{"CM_CHANGED", "change:a", "CM_CHANGED", "change:ab"}));

    log.clear();
    edit->SetText("xyz");
    edit->SetText("xyz"); // the same text: nothing
    EXPECT_EQ(log, (std::vector<std::string>{"CM_CHANGED", "change:xyz"}));

    // Before the window exists the control reports the program's write itself.
    auto* later = new TEdit(form.get());
    int changes = 0;
    later->OnChange = [&changes](TObject*) { ++changes; };
    later->SetText("1");
    later->SetText("1");
    EXPECT_EQ(changes, 1);
    // The edit was given no parent and so had no window. It is deleted here because its handler
    // refers to a local of this test.
    delete later;
}

// Takes the flag through each source of text in turn: the program, typing, the clipboard and the
// associated up-down. Typing and pasting set it; SetText and the up-down's write clear it.
TEST_F(VclStdControlsTest, ModifiedFollowsTheUserNotTheProgram)
{
    auto* edit = Add<TEdit>(10, 10, 120, 21);
    auto* updown = Add<TUpDown>(130, 10, 17, 22);
    updown->SetAssociate(edit);
    edit->SetText("5");
    EXPECT_FALSE(edit->Modified());
    edit->SetFocus();
    InjectText("1");
    lwtest::Pump();
    EXPECT_TRUE(edit->Modified()) << "typed";

    edit->SetText("7");
    EXPECT_FALSE(edit->Modified()) << "the program's text";
    PutOnClipboard("42");
    // With everything selected the paste replaces the "7"; otherwise the result would hold both
    // texts.
    edit->SelectAll();
    InjectKey(VK_CONTROL, true);
    InjectKeyPress('V');
    InjectKey(VK_CONTROL, false);
    lwtest::Pump();
    EXPECT_EQ(edit->Text(), "42");
    EXPECT_TRUE(edit->Modified()) << "pasted";

    // The up-down covers y 10 to 32 in the form, so 14 lies in its upper half. The step goes from
    // the pasted 42 to 43, which shows that the up-down starts from the edit's text.
    ClickVclStdControls(100 + 138, 100 + 14); // the up arrow
    EXPECT_EQ(edit->Text(), "43");
    EXPECT_FALSE(edit->Modified()) << "written by the up-down";
    edit->SetModified(true);
    EXPECT_TRUE(edit->Modified());
}

TEST_F(VclStdControlsTest, EditSelectionAndLimits)
{
    auto* edit = Add<TEdit>(10, 10, 120, 21);
    edit->SetText("Lumidarwell");
    edit->SetSelStart(2);
    edit->SetSelLength(4);
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelLength(), 4);
    edit->SelectAll();
    EXPECT_EQ(edit->SelLength(), 11);

    edit->SetText("");
    edit->SetMaxLength(3);
    edit->SetFocus();
    // Five characters are typed against a limit of three: the first three stay and the rest are
    // dropped.
    InjectText("12345");
    lwtest::Pump();
    EXPECT_EQ(edit->Text(), "123");

    edit->SetReadOnly(true);
    // With the whole text selected, an accepted "x" would replace all of it, so the unchanged
    // "123" shows that the key was refused.
    edit->SelectAll();
    InjectText("x");
    lwtest::Pump();
    EXPECT_EQ(edit->Text(), "123");
}

// The program's SetChecked fires OnClick just as a click does, which is why the log starts with
// "a". The button state is also read through BM_GETCHECK, so the objects and their windows must
// agree.
TEST_F(VclStdControlsTest, RadioButtonsExcludeTheirSiblingsAndClickForUserAndProgram)
{
    auto* a = Add<TRadioButton>(10, 10, 100, 17);
    auto* b = Add<TRadioButton>(10, 30, 100, 17);
    a->SetCaption("First");
    b->SetCaption("Second");
    a->OnClick = [this](TObject*) { log.push_back("a"); };
    b->OnClick = [this](TObject*) { log.push_back("b"); };
    a->SetChecked(true);
    lwtest::Pump();
    ClickVclStdControls(100 + 15, 100 + 38); // b's circle
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(a->Checked());
    EXPECT_EQ(SendMessageA(a->Handle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(SendMessageA(b->Handle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    ClickVclStdControls(100 + 15, 100 + 38); // already checked: no event
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

// Follows one position through each way of moving it: 50 set by the program, 60 after a page
// click, 59 after the left arrow key, then lower still through a drag.
TEST_F(VclStdControlsTest, TrackBarChangesForTheUserAndTheProgram)
{
    auto* bar = Add<TTrackBar>(10, 10, 200, 45);
    bar->SetRange(0, 100);
    bar->SetPageSize(10);
    std::vector<int> seen;
    bar->OnChange = [&seen, bar](TObject*) { seen.push_back(bar->Position()); };
    bar->SetPosition(50);
    EXPECT_EQ(seen, std::vector<int>{50});
    EXPECT_EQ(SendMessageA(bar->Handle(), TBM_GETPOS, 0, 0), 50);

    RECT thumb{};
    SendMessageA(bar->Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The thumb's rectangle is relative to the bar, so the form's origin of 100 and the bar's
    // offset of 10 are both added for the screen point.
    const int y = 100 + 10 + (thumb.top + thumb.bottom) / 2;
    ClickVclStdControls(100 + 10 + thumb.right + 20, y); // the channel right of the thumb: a page
    EXPECT_EQ(bar->Position(), 60);
    bar->SetFocus();
    InjectKeyPress(VK_LEFT);
    lwtest::Pump();
    EXPECT_EQ(bar->Position(), 59);

    // A drag reports while it moves.
    SendMessageA(bar->Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // Computed from the rectangle fetched again just above, because the page and the key have
    // moved the thumb since the first one.
    const int x = 100 + 10 + (thumb.left + thumb.right) / 2;
    seen.clear();
    InjectMouseButton(MouseButton::Left, true, x, y);
    InjectMouseMove(x - 40, y);
    lwtest::Pump();
    // The count is taken while the button is still down, so reports that come only at the release
    // cannot satisfy the check below.
    const std::size_t duringDrag = seen.size();
    InjectMouseButton(MouseButton::Left, false, x - 40, y);
    lwtest::Pump();
    EXPECT_GE(duringDrag, 1u);
    EXPECT_LT(bar->Position(), 59);
    EXPECT_EQ(seen.back(), bar->Position());
    EXPECT_TRUE(GetWindowLongPtrA(bar->Handle(), GWL_STYLE) & TBS_ENABLESELRANGE);
}

// For a click the order is OnChangingEx with the proposed value, then the edit's change, then
// OnClick. A position set by the program skips both up-down events but still writes the edit.
TEST_F(VclStdControlsTest, UpDownStepsItsEditAfterAskingAndNotForTheProgram)
{
    auto* edit = Add<TEdit>(10, 10, 120, 21);
    auto* updown = Add<TUpDown>(130, 10, 17, 22);
    updown->SetMin(0);
    updown->SetMax(10);
    updown->SetAssociate(edit);
    updown->SetPosition(4);
    EXPECT_EQ(edit->Text(), "4");
    bool allow = true;
    edit->OnChange = [this, edit](TObject*) { log.push_back("edit:" + edit->Text().str()); };
    // The flag is captured by reference, so setting allow to false later turns the same handler
    // into one that refuses.
    updown->OnChangingEx = [this, &allow](TObject*, bool& allowChange, short value, TUpDownDirection direction) {
        log.push_back("changing:" + std::to_string(value) + (direction == updUp ? " up" : " down"));
        allowChange = allow;
    };
    updown->OnClick = [this](TObject*, TUDBtnType button) { log.push_back(button == btNext ? "click:next" : "click:prev"); };

    updown->SetPosition(6);
    EXPECT_EQ(updown->Position(), 6);
    EXPECT_EQ(edit->Text(), "6");
    EXPECT_EQ(log, std::vector<std::string>{"edit:6"}) << "the program's position asks nothing";

    log.clear();
    ClickVclStdControls(100 + 138, 100 + 14); // up
    EXPECT_EQ(log, (std::vector<std::string>{"changing:7 up", "edit:7", "click:next"}));
    EXPECT_EQ(updown->Position(), 7);
    log.clear();
    // y 28 is in the lower half of the up-down, which spans 10 to 32, so the value goes from 7
    // back to 6.
    ClickVclStdControls(100 + 138, 100 + 28); // down
    EXPECT_EQ(log, (std::vector<std::string>{"changing:6 down", "edit:6", "click:prev"}));

    allow = false;
    log.clear();
    ClickVclStdControls(100 + 138, 100 + 14);
    // The question is still asked, with 7 proposed, but after the refusal neither the edit's
    // change nor OnClick follows and both values stay at 6.
    EXPECT_EQ(log, std::vector<std::string>{"changing:7 up"});
    EXPECT_EQ(edit->Text(), "6");
    EXPECT_EQ(updown->Position(), 6);

    delete edit; // the up-down forgets its buddy
    EXPECT_EQ(updown->Associate(), nullptr);
    // Setting a position with the buddy gone must work without reaching for the deleted edit.
    updown->SetPosition(3);
}

// The position is already updated when the events come: a step of 2 from 10 logs 12 in OnScroll,
// then in OnChange, then in a closing OnScroll with code 8 that brings no further change.
TEST_F(VclStdControlsTest, ScrollBarMovesItselfThenReportsScrollAndChange)
{
    auto* bar = Add<TScrollBar>(10, 10, 200, 17);
    bar->SetParams(10, 0, 100);
    bar->SetSmallChange(2);
    bar->SetLargeChange(20);
    bar->OnScroll = [this](TObject*, TScrollCode code, int& position) {
        log.push_back("scroll:" + std::to_string(code) + "@" + std::to_string(position));
    };
    bar->OnChange = [this, bar](TObject*) { log.push_back("change:" + std::to_string(bar->Position())); };
    // The bar spans x 10 to 210 in the form, so 205 falls on the arrow at its right end.
    ClickVclStdControls(100 + 10 + 200 - 5, 100 + 18); // the right arrow
    EXPECT_EQ(bar->Position(), 12);
    EXPECT_EQ(GetScrollPos(bar->Handle(), SB_CTL), 12);
    EXPECT_EQ(log, (std::vector<std::string>{"scroll:1@12", "change:12", "scroll:8@12"}));

    log.clear();
    ClickVclStdControls(100 + 10 + 150, 100 + 18); // the channel right of the thumb
    // The channel click adds the large change: 12 + 20 = 32.
    EXPECT_EQ(bar->Position(), 32);
    bar->SetFocus();
    InjectKeyPress(VK_HOME);
    lwtest::Pump();
    EXPECT_EQ(bar->Position(), 0);

    // A handler may change where the action leads.
    bar->OnScroll = [](TObject*, TScrollCode, int& position) { position = 50; };
    // The position is passed by reference. From 0 the small change would lead to 2, but the
    // handler writes 50 and the bar takes that value.
    InjectKeyPress(VK_RIGHT);
    lwtest::Pump();
    EXPECT_EQ(bar->Position(), 50);
    log.clear();
    bar->SetPosition(70);
    EXPECT_EQ(log, std::vector<std::string>{"change:70"});
}

// Checks through pixels as well as messages, since a control may hold the right value and still
// draw nothing.
TEST_F(VclStdControlsTest, StatusBarTextAndProgressBarArePainted)
{
    auto* status = new TStatusBar(form.get());
    status->SetParent(form.get());
    status->SetSimplePanel(true);
    status->SetSimpleText("Ready");
    status->SetColor(static_cast<TColor>(RGB(200, 220, 240)));
    auto* progress = Add<TProgressBar>(10, 10, 200, 16);
    progress->SetSmooth(true);
    progress->SetPosition(50);
    lwtest::Pump();
    EXPECT_EQ(status->Top() + status->Height(), 300);
    EXPECT_EQ(status->Width(), 400);
    // Ink means pixels whose red is below 100. The background's red is 200, so only the dark text
    // counts.
    int ink = 0;
    for (int y = status->Top() + 2; y < 298; ++y)
        for (int x = 2; x < 60; ++x)
            ink += qRed(PixelAt(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(ink, 10) << "the simple text";
    // x 300 is well to the right of the short text, so the sample shows the background colour
    // alone.
    const QRgb back = PixelAt(300, status->Top() + status->Height() / 2);
    EXPECT_EQ(qBlue(back), 240);
    // Half the bar is filled in the highlight colour, the rest is not.
    const QRgb filled = PixelAt(10 + 50, 18);
    // The bar covers x 10 to 210 and half of it is filled, up to about 110: the sample at 60 lies
    // in the filled part, the one at 160 in the empty part.
    const QRgb empty = PixelAt(10 + 150, 18);
    EXPECT_NE(filled, empty);
    EXPECT_EQ(SendMessageA(progress->Handle(), PBM_GETPOS, 0, 0), 50);
}

// Sorting ignores case, giving darken, Lighten, Multiply, Normal; a sort by character code would
// put "darken" last. The indexes used below depend on this order.
TEST_F(VclStdControlsTest, ComboBoxReportsTheUsersChoiceOnly)
{
    auto* combo = Add<TComboBox>(10, 10, 150, 21);
    combo->SetStyle(csDropDownList);
    combo->SetSorted(true);
    for (const char* item : {"Normal", "darken", "Lighten", "Multiply"})
        combo->Items()->Add(item);
    EXPECT_EQ(combo->Items()->Get(0), "darken");
    EXPECT_EQ(combo->Items()->Get(3), "Normal");
    combo->SetDropDownCount(3);
    int changes = 0;
    combo->OnChange = [&changes](TObject*) { ++changes; };
    combo->SetItemIndex(1);
    EXPECT_EQ(changes, 0) << "the program's choice";
    EXPECT_EQ(combo->Text(), "Lighten");
    EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETMINVISIBLE, 0, 0), 3);

    ClickVclStdControls(100 + 80, 100 + 20); // opens the list
    EXPECT_TRUE(SendMessageA(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0));
    // The dropped list is a window of its own outside the form, so it is looked up by its class
    // name and clicked through its own screen rectangle.
    HWND list = FindWindowA("ComboLBox", nullptr);
    ASSERT_TRUE(list);
    RECT client{};
    GetClientRect(list, &client);
    const int itemHeight = static_cast<int>(SendMessageA(combo->Handle(), CB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(client.bottom / itemHeight, 3) << "three lines shown";
    RECT onScreen{};
    GetWindowRect(list, &onScreen);
    const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    // The row is counted from the first visible item. With the top index at 0 the click lands two
    // and a half item heights down, in the middle of item 2.
    ClickVclStdControls(onScreen.left + 20, onScreen.top + itemHeight * (2 - top) + itemHeight / 2); // item 2
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo->Text(), "Multiply");
}

// Advancing the clock only makes a timer due; the pump after it delivers the event. Each step is a
// little longer than the interval, 160 for 150 and 60 for 50, so exactly one event is expected per
// step.
TEST_F(VclStdControlsTest, TimerFiresOnTheClockStopsAndMayFreeItself)
{
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(150);
    int fired = 0;
    timer->OnTimer = [&fired](TObject*) { ++fired; };
    test::AdvanceClock(160);
    lwtest::Pump();
    EXPECT_EQ(fired, 1);
    timer->SetEnabled(false);
    // 400 is more than two intervals of 150, so a timer that still ran would show here.
    test::AdvanceClock(400);
    lwtest::Pump();
    EXPECT_EQ(fired, 1);
    timer->SetEnabled(true);
    timer->SetInterval(50); // restarts
    test::AdvanceClock(60);
    lwtest::Pump();
    EXPECT_EQ(fired, 2);

    // Freed by its own event, it gets nothing more (and another timer keeps running).
    TTimer other(nullptr);
    other.SetInterval(50);
    int otherFired = 0;
    other.OnTimer = [&otherFired](TObject*) { ++otherFired; };
    timer->OnTimer = [&fired, timer](TObject*) {
        ++fired;
        // The delete comes last in the handler, because nothing may touch the timer or its
        // captures after it.
        delete timer;
    };
    // The first round takes fired from 2 to 3 and frees the timer. The other three rounds add
    // nothing to it, while the second timer fires in all four.
    for (int i = 0; i < 4; ++i) {
        test::AdvanceClock(60);
        lwtest::Pump();
    }
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(otherFired, 4);
}

// The program's choice and the user's click both fire OnClick, and the handler already sees the
// new index, hence 2 and then 1. Before any choice the index is -1.
TEST_F(VclStdControlsTest, RadioGroupChecksOneItemForUserAndProgram)
{
    auto* group = Add<TRadioGroup>(10, 10, 200, 100);
    group->SetCaption("Quality");
    for (const char* item : {"Low", "Medium", "High"})
        group->Items()->Add(item);
    std::vector<int> clicks;
    group->OnClick = [&clicks, group](TObject*) { clicks.push_back(group->ItemIndex()); };
    EXPECT_EQ(group->ItemIndex(), -1);
    group->SetItemIndex(2);
    lwtest::Pump();
    ASSERT_NE(group->Buttons(2), nullptr);
    EXPECT_TRUE(group->Buttons(2)->Checked());
    const RECT middle = group->Buttons(1)->BoundsRect();
    // A button's bounds are relative to the group, so the group's offset of 10 is added to the
    // form's origin of 100.
    ClickVclStdControls(100 + 10 + middle.left + 5, 100 + 10 + (middle.top + middle.bottom) / 2);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_FALSE(group->Buttons(2)->Checked());
    EXPECT_EQ(clicks, (std::vector<int>{2, 1}));
    // Three items in three columns leave one row, so the first and last buttons share a top and
    // differ in their left edge.
    group->SetColumns(3); // side by side
    EXPECT_EQ(group->Buttons(0)->Top(), group->Buttons(2)->Top());
    EXPECT_LT(group->Buttons(0)->Left(), group->Buttons(2)->Left());
}

// Items given as one text (as string-table entries are) make their buttons too.
TEST_F(VclStdControlsTest, RadioGroupItemsSetAsTextMakeTheirButtons)
{
    auto* group = Add<TRadioGroup>(10, 10, 200, 100);
    // A bare "\n" is enough to separate the items. Two lines make buttons 0 and 1, and asking for
    // button 2 gives null.
    group->Items()->SetText("Replace\nKeep a copy");
    ASSERT_NE(group->Buttons(1), nullptr);
    EXPECT_EQ(group->Buttons(2), nullptr);
    EXPECT_EQ(group->Buttons(1)->Caption(), "Keep a copy");
    group->SetItemIndex(1);
    EXPECT_TRUE(group->Buttons(1)->Checked());
    EXPECT_GT(group->Buttons(1)->Top(), group->Buttons(0)->Top());
}

// A hidden panel still gets a window, so a child can be created in it, and creating that child
// must not make the panel visible.
TEST_F(VclStdControlsTest, GroupBoxAndPanelPaintThemselvesAndAHiddenPanelHasAWindow)
{
    auto* box = Add<TGroupBox>(10, 10, 150, 80);
    box->SetCaption("Shadow");
    auto* check = new TCheckBox(form.get());
    check->SetBounds(16, 0, 80, 17);
    check->SetParent(box);
    auto* panel = Add<TPanel>(200, 10, 100, 50);
    panel->SetColor(static_cast<TColor>(RGB(10, 120, 200)));
    auto* parked = Add<TPanel>(0, 0, 10, 10);
    parked->Hide();
    lwtest::Pump();
    EXPECT_TRUE(parked->HandleAllocated());
    EXPECT_FALSE(IsWindowVisible(parked->Handle()));
    auto* edit = new TEdit(form.get());
    edit->SetParent(parked);
    EXPECT_TRUE(edit->HandleAllocated());
    EXPECT_FALSE(IsWindowVisible(parked->Handle()));

    // The middle of the panel, which covers 200 to 300 by 10 to 60, away from its edges.
    const QRgb inside = PixelAt(250, 35);
    EXPECT_EQ(qBlue(inside), 200);
    EXPECT_EQ(qGreen(inside), 120);
    // The group box's frame shows on its left edge below the caption.
    int frame = 0;
    // The form is white, so a red value under 200 in one of these three columns must come from the
    // frame.
    for (int x = 10; x < 13; ++x)
        frame += qRed(PixelAt(x, 60)) < 200 ? 1 : 0;
    EXPECT_GE(frame, 1);
}

// The doubled "&" and the plain one with accelerators off both draw "A&B" and must match in width
// and in every pixel. With the mnemonic on, the text is only "AB" and so narrower.
TEST_F(VclStdControlsTest, LabelAmpersandsAndWordWrap)
{
    auto* doubled = Add<TLabel>(10, 10, 0, 0);
    doubled->SetCaption("A&&B");
    auto* plain = Add<TLabel>(10, 40, 0, 0);
    plain->SetShowAccelChar(false);
    plain->SetCaption("A&B");
    auto* mnemonic = Add<TLabel>(10, 70, 0, 0);
    mnemonic->SetCaption("A&B");
    EXPECT_EQ(doubled->Width(), plain->Width());
    EXPECT_GT(plain->Width(), mnemonic->Width()) << "the mnemonic's \"&\" takes no room";
    lwtest::Pump();
    int differences = 0;
    int ink = 0;
    for (int y = 0; y < doubled->Height(); ++y)
        for (int x = 0; x < doubled->Width(); ++x) {
            // The two labels sit 30 rows apart, at y 10 and y 40, so the same offset in each is
            // compared.
            differences += PixelAt(10 + x, 10 + y) != PixelAt(10 + x, 40 + y) ? 1 : 0;
            ink += qRed(PixelAt(10 + x, 10 + y)) < 100 ? 1 : 0;
        }
    EXPECT_EQ(differences, 0);
    // Two blank labels would also show no differences; this makes sure that text was drawn.
    EXPECT_GT(ink, 5);

    auto* wrapped = Add<TLabel>(10, 100, 0, 0);
    wrapped->SetCaption("The picture could not be saved");
    const int oneLine = wrapped->Height();
    const int fullWidth = wrapped->Width();
    wrapped->SetWordWrap(true);
    wrapped->SetWidth(fullWidth / 2);
    wrapped->SetCaption("The picture could not be saved."); // measured again at the new width
    EXPECT_EQ(wrapped->Width(), fullWidth / 2);
    EXPECT_GE(wrapped->Height(), 2 * oneLine);
}

} // namespace

namespace {

// Goes both ways between Text and Lines: typing must show in the lines, edits to the lines in the
// text. Line breaks are stored as two characters, which counts in every position and length.
TEST_F(VclStdControlsTest, MemoTypingSelectionReturnsAndLinesInStepWithTheText)
{
    auto* memo = Add<TMemo>(10, 10, 200, 100);
    int changes = 0;
    memo->OnChange = [&changes](TObject*) { ++changes; };
    memo->SetFocus();
    InjectText("one");
    InjectKeyPress(VK_RETURN);
    InjectText("two");
    lwtest::Pump();
    EXPECT_EQ(memo->Text(), "one\r\ntwo");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Lines()->Get(1), "two");
    EXPECT_TRUE(memo->Modified());
    // One change for each key: three letters, Enter, three letters.
    EXPECT_EQ(changes, 7);
    // 3 letters + 2 for the line break + 3 letters puts the caret at 8.
    EXPECT_EQ(memo->SelStart(), 8);

    memo->SelectAll();
    EXPECT_EQ(memo->SelStart(), 0);
    EXPECT_EQ(memo->SelLength(), 8);
    // Lines written by the program show in the text, and the text in the lines.
    memo->Lines()->Put(0, "first");
    memo->Lines()->Insert(1, "middle");
    memo->Lines()->Add("last");
    EXPECT_EQ(memo->Text(), "first\r\nmiddle\r\ntwo\r\nlast");
    // Index 2 is the typed "two", which the insert at 1 moved down from index 1.
    memo->Lines()->Delete(2);
    EXPECT_EQ(memo->Text(), "first\r\nmiddle\r\nlast");
    memo->SetText("a\r\nb");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_FALSE(memo->Modified());
    memo->Lines()->BeginUpdate();
    memo->Lines()->Clear();
    memo->Lines()->Add("x");
    memo->Lines()->Add("y");
    EXPECT_EQ(memo->Text(), "a\r\nb") << "gathered until EndUpdate";
    memo->Lines()->EndUpdate();
    EXPECT_EQ(memo->Text(), "x\r\ny");

    // Without WantReturns Enter adds no line break; read-only takes no typing.
    memo->SetWantReturns(false);
    // The caret stands between "x" and the line break. The ignored Enter leaves it there, so the
    // "z" joins the first line.
    memo->SetSelStart(1);
    InjectKeyPress(VK_RETURN);
    InjectText("z");
    lwtest::Pump();
    EXPECT_EQ(memo->Text(), "xz\r\ny");
    memo->SetReadOnly(true);
    InjectText("q");
    lwtest::Pump();
    EXPECT_EQ(memo->Text(), "xz\r\ny");
}

TEST_F(VclStdControlsTest, MemoVerticalScrollBarFollowsTheLines)
{
    auto* memo = Add<TMemo>(10, 10, 200, 60);
    memo->SetScrollBars(ssVertical);
    // The lines are gathered between BeginUpdate and EndUpdate, so the text is written once and
    // not thirty times.
    memo->Lines()->BeginUpdate();
    for (int i = 0; i < 30; ++i)
        memo->Lines()->Add(AnsiString("line ") + AnsiString(i));
    memo->Lines()->EndUpdate();
    HWND window = memo->Handle();
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL, 0);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
    // The range counts lines from 0, so 30 lines end at 29, and the page is the number of lines
    // that fit.
    EXPECT_EQ(info.nMax, 29);
    EXPECT_EQ(static_cast<int>(info.nPage), memo->VisibleLineCount());

    memo->SetTopLine(10);
    EXPECT_EQ(memo->TopLine(), 10);
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
    EXPECT_EQ(info.nPos, 10);
    // A click on the bar's lower arrow scrolls one line.
    RECT r{};
    GetWindowRect(window, &r);
    // The rectangle is already in screen coordinates, so no form offset is added. Five pixels in
    // from the lower right corner is on the bar's lower arrow.
    ClickVclStdControls(r.right - 5, r.bottom - 5);
    EXPECT_EQ(memo->TopLine(), 11);
    // Adding a line brings the last line into view.
    memo->Lines()->Add("newest");
    EXPECT_EQ(memo->TopLine(), 31 - memo->VisibleLineCount());
}

} // namespace
