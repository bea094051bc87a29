// A form's edits when the keyboard leaves the form and comes back: after the display gave the
// keyboard to another program for a moment, after another window of the program had it, or after a
// window the form opened closed, the field that had the keyboard has it again with its caret and
// selection as they were, so typing goes on where it stopped. Only entering a single-line field
// from another control of the form (Tab, the program) selects its text.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <utility>

using namespace lwplatform;

namespace {

std::pair<int, int> SelectionEditReturn(TCustomEdit* edit)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(edit->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

class VclEditReturnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        ASSERT_TRUE(StartScreen());
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsDialog);
        form->SetBounds(100, 100, 400, 300);
        first = AddEdit(new TEdit(form.get()), 10);
        second = AddEdit(new TEdit(form.get()), 40);
        memo = AddEdit(new TMemo(form.get()), 70);
        memo->SetHeight(80);
        other = std::make_unique<TForm>(nullptr);
        other->SetBorderStyle(bsDialog);
        other->SetBounds(600, 100, 200, 150);
        form->Show();
        lwtest::Pump();
    }
    void TearDown() override
    {
        test::SetDisplayFocusAnswer(nullptr);
        other.reset();
        form.reset();
        StopScreen();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    template <class T>
    T* AddEdit(T* edit, int top)
    {
        edit->SetBounds(10, top, 200, 22);
        edit->SetParent(form.get());
        return edit;
    }

public:
    // The display gives the keyboard to another program's window and back to the form, as a user
    // glancing at another program does.
    void Glance()
    {
        HWND displayFocus = nullptr;
        test::SetDisplayFocusAnswer([&displayFocus] { return displayFocus; });
        QEvent deactivate(QEvent::WindowDeactivate);
        QEvent activate(QEvent::WindowActivate);
        QGuiApplication::sendEvent(ScreenWindowOf(form->Handle()), &deactivate);
        lwtest::Pump();
        ASSERT_EQ(GetActiveWindow(), nullptr) << "the program kept its activation";
        displayFocus = form->Handle();
        QGuiApplication::sendEvent(ScreenWindowOf(form->Handle()), &activate);
        lwtest::Pump();
        test::SetDisplayFocusAnswer(nullptr);
    }

    // Another window of the program takes the activation and gives it back: shown and hidden
    // again (a window the form opened and the user closed), or only activated and the form
    // activated again.
    void OtherWindowCloses()
    {
        other->Show();
        lwtest::Pump();
        ASSERT_EQ(GetActiveWindow(), other->Handle());
        other->Hide();
        lwtest::Pump();
    }
    void OtherWindowActivated()
    {
        other->Show();
        lwtest::Pump();
        SetActiveWindow(form->Handle());
        lwtest::Pump();
        other->Hide();
        lwtest::Pump();
    }

protected:
    std::unique_ptr<TForm> form;
    std::unique_ptr<TForm> other;
    TEdit* first = nullptr;
    TEdit* second = nullptr;
    TMemo* memo = nullptr;
};

} // namespace

TEST_F(VclEditReturnTest, TextTypedSurvivesTheKeyboardLeavingAndComingBack)
{
    const struct {
        const char* name;
        void (VclEditReturnTest::*away)();
    } aways[] = {
        {"a glance at another program", &VclEditReturnTest::Glance},
        {"a window of the program shown and closed", &VclEditReturnTest::OtherWindowCloses},
        {"another window activated, then the form", &VclEditReturnTest::OtherWindowActivated},
    };
    for (const auto& away : aways) {
        for (TCustomEdit* edit : {static_cast<TCustomEdit*>(second), static_cast<TCustomEdit*>(memo)}) {
            SCOPED_TRACE(std::string(away.name) + " from the " + edit->ClassName().c_str());
            edit->SetText("");
            edit->SetFocus();
            lwtest::Pump();
            InjectText("Dit is de beschrijving");
            lwtest::Pump();
            ASSERT_EQ(std::string(edit->Text().c_str()), "Dit is de beschrijving");

            (this->*away.away)();
            ASSERT_EQ(GetActiveWindow(), form->Handle());
            EXPECT_EQ(GetFocus(), edit->Handle()) << "the keyboard is not back in the field";
            EXPECT_EQ(SelectionEditReturn(edit), std::make_pair(22, 22)) << "caret moved or text selected";
            InjectText(".");
            lwtest::Pump();
            EXPECT_EQ(std::string(edit->Text().c_str()), "Dit is de beschrijving.");

            // A selection the user made is the same selection afterwards.
            edit->SetSelStart(4);
            edit->SetSelLength(2);
            (this->*away.away)();
            EXPECT_EQ(GetFocus(), edit->Handle());
            EXPECT_EQ(SelectionEditReturn(edit), std::make_pair(4, 6));
        }
    }
}

TEST_F(VclEditReturnTest, EnteringASingleLineFieldSelectsItsTextAndNothingElseDoes)
{
    first->SetText("600");
    second->SetText("400");
    memo->SetText("regel een");
    first->SetFocus();
    lwtest::Pump();
    EXPECT_EQ(SelectionEditReturn(first), std::make_pair(0, 3)) << "the program moved the keyboard into the field";

    // Tab into the next field: its text is selected and the first key replaces it.
    InjectKeyPress(VK_TAB);
    lwtest::Pump();
    ASSERT_EQ(GetFocus(), second->Handle());
    EXPECT_EQ(SelectionEditReturn(second), std::make_pair(0, 3));
    InjectText("5");
    lwtest::Pump();
    EXPECT_EQ(std::string(second->Text().c_str()), "5");

    // A multi-line field entered by Tab keeps its caret where it was, its text unselected.
    memo->SetSelStart(3);
    InjectKeyPress(VK_TAB);
    lwtest::Pump();
    ASSERT_EQ(GetFocus(), memo->Handle());
    EXPECT_EQ(SelectionEditReturn(memo), std::make_pair(3, 3));

    // Back into the first field after a glance spent in the second one: entered again, selected.
    second->SetFocus();
    lwtest::Pump();
    second->SetSelStart(1);
    InjectText("00");
    lwtest::Pump();
    Glance();
    EXPECT_EQ(std::string(second->Text().c_str()), "500");
    EXPECT_EQ(SelectionEditReturn(second), std::make_pair(3, 3));
    InjectKey(VK_SHIFT, true);
    InjectKeyPress(VK_TAB);
    InjectKey(VK_SHIFT, false);
    lwtest::Pump();
    ASSERT_EQ(GetFocus(), first->Handle());
    EXPECT_EQ(SelectionEditReturn(first), std::make_pair(0, 3));

    // A click into a field puts the caret at the click, selecting nothing.
    second->SetSelStart(0);
    InjectMouseClick(MouseButton::Left, second->ClientToScreen(TPoint(190, 11)).x,
                     second->ClientToScreen(TPoint(190, 11)).y);
    lwtest::Pump();
    ASSERT_EQ(GetFocus(), second->Handle());
    EXPECT_EQ(SelectionEditReturn(second), std::make_pair(3, 3));
}

TEST_F(VclEditReturnTest, AFormShownAgainEntersItsFieldAnew)
{
    first->SetText("abc");
    first->SetFocus();
    lwtest::Pump();
    first->SetSelStart(1);
    form->Hide();
    lwtest::Pump();
    form->Show();
    lwtest::Pump();
    ASSERT_EQ(GetFocus(), first->Handle());
    EXPECT_EQ(SelectionEditReturn(first), std::make_pair(0, 3));
}
