// The main form's shortcuts from the program's other windows: a Ctrl combination that a
// non-modal window (a browser beside the main window) does not take itself runs the main form's
// shortcut, as the class library's application does; a text field keeps its editing keys, a
// plain key stays with the window, and a main form that a modal window holds disabled is not asked.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// Two borderless windows side by side: the main form, which records the shortcuts it is asked
// about, and a second form with a text field and a check box to hold the focus.
class VclMainFormShortCutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        // The first form made through CreateForm becomes the main form, so one left over from
        // another test would take the place of this one.
        ASSERT_EQ(Application->MainForm(), nullptr) << "another main form is alive";
        Application->CreateForm(main);
        ASSERT_EQ(Application->MainForm(), main);
        main->SetBorderStyle(bsNone);
        main->SetBounds(0, 0, 400, 300);
        main->OnShortCut = [this](TWMKey& key, bool& handled) {
            const TShortCut shortCut = ShortCutFromMessage(key);
            // Recorded before deciding, so mainKeys shows that the main form was asked even about
            // a key it does not take.
            mainKeys.push_back(shortCut);
            handled = shortCut == (scCtrl | 'B') || shortCut == (scCtrl | 'C');
        };
        main->Show();
        // Has no owner, so the fixture destroys it itself; the text field and check box belong to
        // it and go with it.
        other = std::make_unique<TForm>(nullptr);
        other->SetBorderStyle(bsNone);
        other->SetBounds(420, 0, 300, 200);
        edit = new TEdit(other.get());
        edit->SetBounds(10, 10, 100, 21);
        edit->SetParent(other.get());
        box = new TCheckBox(other.get());
        box->SetBounds(10, 40, 80, 25);
        box->SetParent(other.get());
        other->Show();
        lwtest::Pump();
    }
    void TearDown() override
    {
        // The forms go before the window system is reset beneath them. Deleting the main form also
        // clears the way for the check at the start of the next SetUp.
        other.reset();
        delete main;
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    void Press(WORD key, bool ctrl)
    {
        // Ctrl is already up again when the messages are pumped, so the shortcut has to be judged
        // by the key state at the time of the press.
        if (ctrl)
            InjectKey(VK_CONTROL, true);
        InjectKeyPress(key);
        if (ctrl)
            InjectKey(VK_CONTROL, false);
        lwtest::Pump();
    }

    TForm* main = nullptr;
    std::unique_ptr<TForm> other;
    TEdit* edit = nullptr;
    TCheckBox* box = nullptr;
    std::vector<TShortCut> mainKeys;
};

TEST_F(VclMainFormShortCutsTest, ACtrlCombinationTheOtherWindowLeavesRunsTheMainFormsShortCut)
{
    // Ctrl+B and Ctrl+C part ways in the text field: it copies with Ctrl+C, so the main form is
    // not asked, but has no use for Ctrl+B, which goes on to the main form.
    const struct {
        const char* name;
        bool inEdit;
        WORD key;
        bool ctrl;
        bool otherTakesIt;
        bool mainDisabled;
        bool mainAsked;
    } cases[] = {
        {"Ctrl+B on a check box", false, 'B', true, false, false, true},
        {"Ctrl+B in a text field", true, 'B', true, false, false, true},
        {"Ctrl+C on a check box", false, 'C', true, false, false, true},
        {"Ctrl+C in a text field: the field copies", true, 'C', true, false, false, false},
        {"a plain B on a check box", false, 'B', false, false, false, false},
        {"Ctrl+B the other window takes itself", false, 'B', true, true, false, false},
        {"Ctrl+B while a modal window holds the main form disabled", false, 'B', true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainKeys.clear();
        other->OnShortCut = [&](TWMKey& key, bool& handled) {
            handled = c.otherTakesIt && ShortCutFromMessage(key) == (scCtrl | 'B');
        };
        // Disabling the window directly gives the state a modal window would put it in, without
        // running one. It is set in both directions because the state carries over from the case
        // before.
        EnableWindow(main->Handle(), c.mainDisabled ? FALSE : TRUE);
        SetActiveWindow(other->Handle());
        if (c.inEdit)
            edit->SetFocus();
        else
            box->SetFocus();
        lwtest::Pump();
        // The focused control decides the outcome, so a wrong focus stops the test before the key
        // is pressed.
        ASSERT_EQ(GetFocus(), c.inEdit ? edit->Handle() : box->Handle());
        Press(c.key, c.ctrl);
        // Ctrl+B, for example, expects the single entry scCtrl | 'B', so asking the main form
        // twice fails as well as not asking it.
        const std::vector<TShortCut> expected = c.mainAsked ? std::vector<TShortCut>{static_cast<TShortCut>(scCtrl | c.key)}
                                                            : std::vector<TShortCut>{};
        EXPECT_EQ(mainKeys, expected);
    }
    EnableWindow(main->Handle(), TRUE);
}

} // namespace
