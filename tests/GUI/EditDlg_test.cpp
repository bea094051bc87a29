// The text entry dialog: its parts, the 48-character limit on typing, the buttons' results and a
// close by the frame that is not an OK; Return and Escape answer as its buttons do, and a click on
// its caption leaves the keyboard in its field.
#include "kit/GcButton.h"
#include "kit/GcEdit.h"
#include "kit/TEditDlg.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class EditDlgTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
    }
};

TEST_F(EditDlgTest, TypingKeepsTheFirst48Characters)
{
    TEditDlg dialog(nullptr, "Naam penseel", "Penseel opslaan");
    EXPECT_EQ(dialog.GetText(), "");
    dialog.SetText(GString("Proposal"));
    EXPECT_EQ(dialog.GetText(), "Proposal");
    dialog.Show();
    PumpMessages();
    dialog.GetEdit()->SetFocus();
    // The field is emptied first because existing text uses up the limit: "Proposal" would leave
    // room for 40 more characters.
    dialog.SetText(GString());
    const std::string typed(60, 'x');
    // Of the 62 characters typed, the final y and z would appear if the limit kept the last 48 and
    // not the first.
    lwplatform::InjectText((typed + "yz").c_str());
    PumpMessages();
    EXPECT_EQ(std::string(dialog.GetText().c_str()), std::string(48, 'x'));
    EXPECT_EQ(dialog.GetEdit()->Left(), 8);
    EXPECT_EQ(dialog.GetEdit()->Width(), 191);
    EXPECT_EQ(dialog.GetOkButton()->GetBounds(), GRect(22, 56, 97, 81));
    EXPECT_EQ(dialog.GetCancelButton()->GetBounds(), GRect(117, 56, 190, 81));
    dialog.Hide();
}

TEST_F(EditDlgTest, ButtonsAndFrameCloseGiveTheirResults)
{
    const struct {
        const char* name;
        int button;  // 0 OK, 1 Cancel
        int result;
    } cases[] = {{"OK", 0, 1}, {"Cancel", 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new dialog, so a result left by the previous button cannot pass for this
        // one.
        TEditDlg dialog(nullptr, "Naam", "Naam geven");
        dialog.Show();
        PumpMessages();
        ClickLeft(c.button == 0 ? *dialog.GetOkButton() : *dialog.GetCancelButton(), GPoint(5, 5));
        EXPECT_EQ(dialog.ModalResult(), c.result);
        dialog.Hide();
    }
    TEditDlg dialog(nullptr, "Naam", "Naam geven");
    // RunModal does not return until the dialog closes, so the close message has to be waiting in
    // the queue before it starts; without it the test would hang.
    PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_NE(dialog.RunModal(), 1) << "a close by the frame is no OK";
}

TEST_F(EditDlgTest, ReturnIsOkEscapeIsCancelAndTheCaptionLeavesTheKeyboardInTheField)
{
    const struct {
        const char* name;
        WORD key;
        int result;
    } keys[] = {{"Return", VK_RETURN, 1}, {"Escape", VK_ESCAPE, 2}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        TEditDlg dialog(nullptr, "Naam", "Naam geven");
        dialog.Show();
        PumpMessages();
        // Injected keys go to the focused window, so without the focus in the field the result
        // below would say nothing about the dialog's own handling of the key.
        ASSERT_TRUE(dialog.GetEdit()->Focused()) << "the dialog opened without the keyboard in its field";
        lwplatform::InjectKeyPress(k.key);
        PumpMessages();
        EXPECT_EQ(dialog.ModalResult(), k.result);
        dialog.Hide();
    }

    // A press on the caption, of the dialog active and of the dialog behind another window.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 600, 400, 100, 80, nullptr, nullptr,
                                 nullptr, nullptr);
    TEditDlg dialog(nullptr, "Naam", "Naam geven");
    dialog.Show();
    PumpMessages();
    lwplatform::InjectText("Abc");
    PumpMessages();
    RECT frame{};
    // Mouse clicks are injected in screen coordinates, so the frame is read once the dialog is in
    // place. A point 40 to the right and 8 down from its corner falls on the caption.
    GetWindowRect(dialog.Handle(), &frame);
    const struct {
        const char* name;
        bool behind;
        const char* typed;
    } presses[] = {{"dialog active", false, "Xyz"}, {"another window active", true, "Q"}};
    // Both presses use the same dialog, so the typed text adds up to "AbcXyzQ". That also shows
    // that returning to the field does not select its contents: otherwise Q would replace the text
    // and not follow it.
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        if (press.behind)
            SetActiveWindow(other);
        // Both rows press the same spot, where two quick clicks would count as a double click.
        SeparateClicks();
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, frame.left + 40, frame.top + 8);
        PumpMessages();
        EXPECT_EQ(GetActiveWindow(), dialog.Handle());
        EXPECT_TRUE(dialog.GetEdit()->Focused());
        lwplatform::InjectText(press.typed);
        PumpMessages();
    }
    EXPECT_EQ(dialog.GetText(), "AbcXyzQ");
    dialog.Hide();
    // This is a plain window handle with no object to free it, so the test destroys it itself.
    DestroyWindow(other);
}

} // namespace
