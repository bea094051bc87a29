// The splash form and the three question dialogs, driven from the modal loop's idle hook, with
// screenshots for review (written to "screenshots/" in the working folder).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CaptureStatusDialog.h"
#include "app/NervDialog.h"
#include "app/NotFixedDialog.h"
#include "app/SaveAsCopyDialog.h"
#include "app/ShellDialogParts.h"
#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinUser.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShellWindowTestSupport.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScreenshotChecks.h"

namespace {

// A bitmap resource of the module: a packed 24-bit DIB of the size, in one colour.
std::vector<unsigned char> PackedDib(int width, int height)
{
    // Each row is padded to a multiple of 4 bytes, as a DIB requires: a width of 5 gives 15 + 3 =
    // 18, cut to 16, while 240 gives 720 and needs no padding.
    const int stride = (width * 3 + 3) & ~3;
    // The fill of 0x60 makes the pixels grey, but it covers the 40 header bytes too, so each of
    // those has to be written below.
    std::vector<unsigned char> dib(40 + static_cast<std::size_t>(stride) * height, 0x60);
    const auto put32 = [&dib](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    // A positive height means bottom-up rows, so the first row after the header is the lowest one
    // of the picture.
    put32(8, static_cast<std::uint32_t>(height));
    dib[12] = 1;
    dib[13] = 0;
    dib[14] = 24;
    dib[15] = 0;
    for (int i = 16; i < 40; ++i)
        dib[static_cast<std::size_t>(i)] = 0;
    return dib;
}

class ShellDialogTest : public ProgramFolderTest {};

TEST_F(ShellDialogTest, TheSplashFitsItsBitmapAndParksWindowsOnAHiddenPanel)
{
    std::vector<unsigned char> dib = PackedDib(240, 150);
    // Its top 50 rows (the last in the bottom-up rows) blue, the rest grey.
    const std::size_t stride = 240 * 3;
    // The lower 100 rows come first, 100 x 720 = 72000 bytes after the header, so the loop paints
    // the last 50 stored rows. Bytes go blue, green, red, which is why C0 40 20 is looked for as
    // qRgb(0x20, 0x40, 0xC0). The step of 3 stays on pixel borders only because rows of 240 pixels
    // have no padding.
    for (std::size_t i = 40 + 100 * stride; i < dib.size(); i += 3) {
        dib[i] = 0xC0;
        dib[i + 1] = 0x40;
        dib[i + 2] = 0x20;
    }
    // Has to precede the form, which takes its client size from this bitmap.
    ASSERT_TRUE(lwplatform::RegisterResource(m_module, RT_BITMAP, "BMP_SPLASH", 0, dib.data(), dib.size()));
    auto splash = std::make_unique<TNervDialog>();
    EXPECT_EQ(splash->ClientWidth(), 240);
    EXPECT_EQ(splash->ClientHeight(), 150);
    EXPECT_EQ(splash->Image()->Width(), 240);
    EXPECT_EQ(splash->FormStyle(), fsStayOnTop);
    EXPECT_EQ(splash->BorderStyle(), bsNone);
    EXPECT_FALSE(splash->ParkingPanel()->Visible());
    splash->Show();
    EXPECT_TRUE(SaveScreenshot(splash->Handle(), "shell_splash.png"));
    // The client area is the picture, upright and whole, edge to edge.
    const QImage shown = lwplatform::PresentedTopLevelImage(splash->Handle());
    // The image is indexed from the window's corner, so the client origin within it is the
    // difference of two screen positions; without that offset any frame would shift the counted
    // areas.
    RECT window{};
    GetWindowRect(splash->Handle(), &window);
    POINT client{0, 0};
    ClientToScreen(splash->Handle(), &client);
    const QPoint at(client.x - window.left, client.y - window.top);
    EXPECT_EQ(lwtest::CountColour(shown, QRect(at, QSize(240, 50)), qRgb(0x20, 0x40, 0xC0)), 240 * 50) << "the top";
    EXPECT_EQ(lwtest::CountColour(shown, QRect(at + QPoint(0, 50), QSize(240, 100)), qRgb(0x60, 0x60, 0x60)), 240 * 100)
        << "the rest";
    // The panel outlives the form once taken over.
    std::unique_ptr<TPanel> panel(splash->TakeParkingPanel());
    // The panel is still read after the form is gone, which works only if TakeParkingPanel handed
    // over ownership and the form no longer deletes it.
    splash.reset();
    EXPECT_FALSE(panel->Visible());
}

TEST_F(ShellDialogTest, TheProgramCarriesItsSplashPicture)
{
    ASSERT_TRUE(lwres::RegisterProgramResources());
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), "BMP_SPLASH"));
    EXPECT_EQ(bitmap.Width(), 480);
    EXPECT_EQ(bitmap.Height(), 300);
}

TEST_F(ShellDialogTest, TheNotFixedQuestionNamesTheEffectAndStoresItsCheckBoxOnEveryClose)
{
    const struct {
        bool drawn;
        bool showCheckBox;
        int answer;
        const char* question;
    } cases[] = {
        {true, true, kNotFixedYes, "Wilt u het getekende effect 'Gamma' fixeren?"},
        {false, false, kNotFixedNo, "Wilt u het effect 'Gamma' toepassen?"},
        {true, true, kNotFixedCancel, "Wilt u het getekende effect 'Gamma' fixeren?"},
        {true, true, 0, "Wilt u het getekende effect 'Gamma' fixeren?"},
    };
    for (const auto& c : cases) {
        // Set back to true on every pass, since the pass before stored false. The box then starts
        // checked, and a false afterwards comes from the step's unchecking. The second row shows
        // that a hidden box is stored as well.
        Config.keepPaintLayerAtEffectSwitch = true;
        TNotFixedDialog dialog(nullptr, "Gamma", c.drawn, c.showCheckBox);
        EXPECT_EQ(std::string(dialog.Label1->Caption().c_str()), c.question);
        EXPECT_EQ(dialog.CheckBox->Visible(), c.showCheckBox);
        EXPECT_TRUE(dialog.CheckBox->Checked());
        // The step runs inside Run, at the first idle of its loop. For the row with answer 0 it
        // sets no result, so the loop goes idle a second time, the hook returns false and Run ends
        // without an answer.
        FormModalStep step([&](HWND) {
            dialog.CheckBox->SetChecked(false);
            if (c.answer != 0)
                dialog.SetModalResult(c.answer);
        });
        // A loop that ends without a button counts as cancel.
        EXPECT_EQ(dialog.Run(), c.answer == 0 ? kNotFixedCancel : c.answer);
        EXPECT_FALSE(Config.keepPaintLayerAtEffectSwitch) << c.answer;
    }
}

TEST_F(ShellDialogTest, TheButtonsOfTheNotFixedQuestionGiveTheirResults)
{
    TNotFixedDialog dialog(nullptr, "Gamma", false, false);
    dialog.Show();
    PaintNow();
    for (auto [button, result] : {std::pair{dialog.YesButton, 6}, std::pair{dialog.NoButton, 7},
                                  std::pair{dialog.CancelButton, 2}}) {
        // The dialog is shown without a modal loop, so a click just leaves its result behind.
        // Clearing it first keeps the previous button's value from passing for this one's.
        dialog.SetModalResult(0);
        ClickLeft(*button, GPoint(10, 10));
        EXPECT_EQ(dialog.ModalResult(), result);
    }
}

TEST_F(ShellDialogTest, TheNotFixedQuestionAnswersReturnAltWithAnAnswersLetterAndEscape)
{
    const struct {
        const char* name;
        WORD key;
        WORD modifier;
        int result;
    } cases[] = {
        {"Return", VK_RETURN, 0, kNotFixedYes},
        {"Alt+N", 'N', VK_MENU, kNotFixedNo},
        {"Alt+J", 'J', VK_MENU, kNotFixedYes},
        {"Escape", VK_ESCAPE, 0, kNotFixedCancel},
    };
    for (const bool checkBox : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (checkBox ? " with the check box" : ""));
            TNotFixedDialog dialog(nullptr, "Gamma", false, checkBox);
            // The key is typed once the question shows; a loop still waiting after it ignored it.
            int idles = 0;
            bool ignored = false;
            const auto previous = lwplatform::test::SetModalIdleHook([&] {
                // The first idle types the key. A second idle means the key did not close the
                // dialog, and returning false ends the loop so that the test fails instead of
                // waiting on.
                if (++idles > 1) {
                    ignored = true;
                    return false;
                }
                // The modifier goes down before the letter and is released after it; left down, it
                // would turn the next row's plain key into an Alt combination.
                if (c.modifier)
                    lwplatform::InjectKey(c.modifier, true);
                lwplatform::InjectKeyPress(c.key);
                if (c.modifier)
                    lwplatform::InjectKey(c.modifier, false);
                return true;
            });
            EXPECT_EQ(dialog.Run(), c.result);
            // The hook refers to locals of this pass, so it is taken out before they go out of
            // scope.
            lwplatform::test::SetModalIdleHook(previous);
            // An abandoned loop also returns kNotFixedCancel, so for Escape the result alone would
            // not show that the key worked.
            EXPECT_FALSE(ignored);
        }
    }
}

TEST_F(ShellDialogTest, TheSaveQuestionStoresBothSettingsOnlyOnOk)
{
    Config.savePicturesAsCopy = false;
    Config.suppressSaveAsCopyQuestion = false;
    {
        // Kept in its own scope, so the first dialog and its step, with the hook it installed, are
        // gone before the second pair is made.
        TSaveAsCopyDialog dialog(nullptr);
        EXPECT_EQ(dialog.ChoiceBox->ItemIndex(), 1);
        EXPECT_EQ(dialog.ChoiceBox->Items()->Count(), 2);
        EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Opslaan...");
        FormModalStep step([&](HWND) {
            dialog.ShowNotAgainCB->SetChecked(true);
            dialog.SetModalResult(kModalCancel);
        });
        EXPECT_EQ(dialog.Run(), kModalCancel);
        EXPECT_FALSE(Config.savePicturesAsCopy);
        EXPECT_FALSE(Config.suppressSaveAsCopyQuestion);
    }
    TSaveAsCopyDialog dialog(nullptr);
    FormModalStep step([&](HWND) {
        // The choice is left alone: index 1, selected from the start, is what makes
        // savePicturesAsCopy true on OK.
        dialog.ShowNotAgainCB->SetChecked(true);
        ClickLeft(*dialog.OkButton, GPoint(10, 10));
    });
    EXPECT_EQ(dialog.Run(), kModalOk);
    EXPECT_TRUE(Config.savePicturesAsCopy);
    EXPECT_TRUE(Config.suppressSaveAsCopyQuestion);
}

TEST_F(ShellDialogTest, TheCaptureWindowEndsWithOkFromItsOneButton)
{
    TCaptureStatusDialog dialog(nullptr);
    EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Oskiv Lumidarwell 6");
    EXPECT_EQ(dialog.GetClientWidth(), 322);
    EXPECT_EQ(dialog.GetClientHeight(), 64);
    EXPECT_EQ(dialog.EndButton->GetWidth(), 322);
    FormModalStep step([&](HWND) {
        ClickLeft(*dialog.EndButton, GPoint(20, 20));
    });
    EXPECT_EQ(dialog.RunModal(), kModalOk);
}

// The pixels of a kit button as the window shows them: its face and caption must be seen, so
// the button lies inside the client area and some of its pixels differ from its most common
// colour (the caption on the face).
int CaptionPixels(GcButton& button)
{
    std::map<COLORREF, int> counts;
    for (int y = 0; y < button.GetHeight(); ++y)
        for (int x = 0; x < button.GetWidth(); ++x)
            ++counts[ComponentPixel(button, GPoint(x, y))];
    int most = 0;
    for (const auto& [colour, count] : counts)
        most = std::max(most, count);
    // Each pixel not of the commonest colour counts: a button of 80 x 24 with 1700 face pixels
    // gives 1920 - 1700 = 220, and a button in one flat colour gives 0.
    return button.GetWidth() * button.GetHeight() - most;
}

void ExpectDrawn(SkinForm& dialog, std::initializer_list<GcButton*> buttons)
{
    const GRect client = dialog.GetClientRect();
    int index = 0;
    for (GcButton* button : buttons) {
        SCOPED_TRACE(index++);
        const GRect bounds = button->GetBounds();
        // Edges may coincide, which the capture window's button needs, being as wide as its client
        // area.
        EXPECT_TRUE(bounds.left >= client.left && bounds.top >= client.top && bounds.right <= client.right &&
                    bounds.bottom <= client.bottom);
        EXPECT_GE(CaptionPixels(*button), 20);
    }
}

// The dialogs as the program shows them, with the program's skins: framed, their kit buttons
// drawn inside the client area where the clicks go.
// Enter answers the replace-or-copy question with OK, keeping the choice as OK does.
TEST_F(ShellDialogTest, EnterAnswersTheSaveQuestionWithOk)
{
    Config.savePicturesAsCopy = false;
    Config.suppressSaveAsCopyQuestion = false;
    TSaveAsCopyDialog dialog(nullptr);
    int idles = 0;
    const auto previous = lwplatform::test::SetModalIdleHook([&] {
        // Only the first idle sends Return. If the dialog ignores it, the next idle answers
        // Cancel, so the loop still ends and the check for kModalOk fails.
        if (++idles == 1)
            lwplatform::InjectKeyPress(VK_RETURN);
        else
            dialog.SetModalResult(kModalCancel);
        return true;
    });
    EXPECT_EQ(dialog.Run(), kModalOk);
    lwplatform::test::SetModalIdleHook(previous);
    EXPECT_TRUE(Config.savePicturesAsCopy);
}

TEST_F(ShellDialogTest, TheKitButtonsAreDrawnWhereTheyAreClicked)
{
    ASSERT_TRUE(lwres::RegisterProgramResources());
    SkinSrv* previous = GetSkinSrv();
    auto skins = std::make_unique<SkinSrv>(GFileName(lwtest::BuiltProgramFolder().c_str()));
    // SetSkinSrv gets a bare pointer while skins keeps the ownership, so the dialogs that draw
    // with it live in inner blocks and end before it does.
    SetSkinSrv(skins.get());
    {
        TNotFixedDialog dialog(nullptr, "Gamma", true, true);
        dialog.Show();
        EXPECT_TRUE(SaveScreenshot(dialog.Handle(), "shell_not_fixed.png"));
        ExpectDrawn(dialog, {dialog.YesButton, dialog.NoButton, dialog.CancelButton});
    }
    {
        TSaveAsCopyDialog dialog(nullptr);
        dialog.Show();
        EXPECT_TRUE(SaveScreenshot(dialog.Handle(), "shell_save_as_copy.png"));
        ExpectDrawn(dialog, {dialog.OkButton, dialog.CancelButton});
        ASSERT_NE(dialog.ChoiceBox->Buttons(1), nullptr) << "the two choices are shown";
        EXPECT_TRUE(dialog.ChoiceBox->Buttons(1)->Checked());
    }
    {
        TCaptureStatusDialog dialog(nullptr);
        dialog.Show();
        EXPECT_TRUE(SaveScreenshot(dialog.Handle(), "shell_capture_status.png"));
        ExpectDrawn(dialog, {dialog.EndButton});
    }
    // Done while skins still exists; otherwise the global pointer would be left at a deleted
    // server.
    SetSkinSrv(previous);
}

} // namespace
