// The text entry dialog: its parts, the 48-character limit on typing, the buttons' results and a
// close by the frame that is not an OK.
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
    dialog.SetText(GString());
    const std::string typed(60, 'x');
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
        TEditDlg dialog(nullptr, "Naam", "Naam geven");
        dialog.Show();
        PumpMessages();
        ClickLeft(c.button == 0 ? *dialog.GetOkButton() : *dialog.GetCancelButton(), GPoint(5, 5));
        EXPECT_EQ(dialog.ModalResult(), c.result);
        dialog.Hide();
    }
    TEditDlg dialog(nullptr, "Naam", "Naam geven");
    PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_NE(dialog.RunModal(), 1) << "a close by the frame is no OK";
}

} // namespace
