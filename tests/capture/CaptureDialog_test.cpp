// The capture options dialog: the settings shown and read back, the enabling rules of the trigger
// and output choices, Start and Cancel clicked with injected input during the modal run, the
// folder browser, and a screenshot of the dialog for review.
#include "tests/controls/ControlsTestSupport.h"

#include "imageio/LoaderSrv.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinCapture.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinShellDialog.h"
#include "capture/CaptureDialog.h"
#include "capture/CaptureHost.h"
#include "capture/CaptureService.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/FormScreenshot.h"

#include <string>
#include <vector>

namespace {

// Fixture for the dialog tests. It makes its own LoaderSrv the current one and answers each
// message box at once with IDOK, keeping the text in boxes, so a test can check what the dialog
// complained about without a box waiting for input. A test that needs the modal loop goes through
// RunWith; the others build the dialog and read its controls directly.
class CaptureDialogTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The service is a member and dies with the fixture, so the one that was current before is
        // remembered and put back in TearDown.
        m_previousService = SetCurrentLoaderSrv(&m_service);
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hooks hold lambdas that point to the fixture or to locals of a test, so each is
        // emptied here, also after a test that left early through a failed ASSERT.
        lwplatform::test::SetModalIdleHook({});
        lwplatform::SetMessageBoxHook({});
        lwplatform::SetFolderDialogHook({});
        SetCurrentLoaderSrv(m_previousService);
        ControlsTest::TearDown();
    }

    // The service's defaults: hot key F12, the screen, open as a new picture, JPEG.
    static CaptureSettings Defaults()
    {
        CaptureSettings s;
        s.area = 0;
        s.hotKeyMode = true;
        s.saveToFile = false;
        s.drawCursor = true;
        s.hotKeyIndex = 0;
        s.repeat = false;
        s.delaySeconds = 10;
        s.fileFormat = ImageFormatJPEG;
        return s;
    }

    // Runs the dialog modally; `act` runs once from the first idle moment and must end the run.
    int RunWith(TCaptureDialog& dialog, const std::function<void()>& act)
    {
        int calls = 0;
        // Only the first idle call (calls is 0) runs act. Later calls return false without acting,
        // so the clicks in act are injected once however often the loop goes idle.
        lwplatform::test::SetModalIdleHook([&] {
            if (calls++ > 0)
                return false;
            act();
            return true;
        });
        const int result = dialog.ShowModal();
        // The hook refers to calls and act by reference, so it must be gone before this function
        // returns.
        lwplatform::test::SetModalIdleHook({});
        return result;
    }

    LoaderSrv m_service;
    LoaderSrv* m_previousService = nullptr;
    std::vector<std::string> boxes;
};

} // namespace

TEST_F(CaptureDialogTest, DefaultsShowAndReadBackUnchanged)
{
    const CaptureSettings in = Defaults();
    TCaptureDialog dialog(nullptr, in);
    EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Schermafbeelding");
    EXPECT_TRUE(dialog.AreaDesktop->Checked());
    EXPECT_TRUE(dialog.ActivateHotkey->Checked());
    EXPECT_TRUE(dialog.OpenInLW->Checked());
    // Three groups of twelve, each counting down from F12 to F1: plain, Alt, Ctrl. Index 3 is F9
    // (12 - 3), index 27 is 2 * 12 + 3 and so Ctrl + F9, and 35 is 2 * 12 + 11, the last entry,
    // Ctrl + F1.
    EXPECT_EQ(dialog.HotkeyList->Items()->Count(), 36);
    EXPECT_EQ(std::string(dialog.HotkeyList->Items()->Strings(0).c_str()), "F12");
    EXPECT_EQ(std::string(dialog.HotkeyList->Items()->Strings(3).c_str()), "F9");
    EXPECT_EQ(std::string(dialog.HotkeyList->Items()->Strings(27).c_str()), "Ctrl + F9");
    EXPECT_EQ(std::string(dialog.HotkeyList->Items()->Strings(35).c_str()), "Ctrl + F1");
    EXPECT_EQ(dialog.HotkeyList->ItemIndex(), 0);
    EXPECT_EQ(dialog.SecondsEdit->Position(), 10);
    // A find result of 0 means that the caption begins with this text; what follows it is left
    // open.
    EXPECT_EQ(std::string(dialog.OpenInLW->Caption().c_str()).find("Beeld in "), 0u);
    // JPEG with "open" chosen: the type list is disabled, the Options button enabled.
    EXPECT_FALSE(dialog.TypeCombo->Enabled());
    EXPECT_FALSE(dialog.DestDirBox->Enabled());
    EXPECT_FALSE(dialog.FolderButton->IsEnabled());
    EXPECT_TRUE(dialog.OptionsButton->IsEnabled());

    CaptureSettings out = Defaults();
    // Format and hot key index start from values the dialog does not show, so the checks below can
    // only pass when GetSettings has written both.
    out.fileFormat = 0;
    out.hotKeyIndex = -1;
    dialog.GetSettings(out);
    EXPECT_EQ(out.area, 0);
    EXPECT_TRUE(out.hotKeyMode);
    EXPECT_FALSE(out.saveToFile);
    EXPECT_TRUE(out.drawCursor);
    EXPECT_EQ(out.hotKeyIndex, 0);
    EXPECT_FALSE(out.repeat);
    EXPECT_EQ(out.delaySeconds, 10);
    EXPECT_EQ(out.fileFormat, ImageFormatJPEG);
    // No folder was handed in and the folder box is empty, so no entry is added, not even an empty
    // one.
    EXPECT_TRUE(out.folders.empty());
}

TEST_F(CaptureDialogTest, TriggerChoiceEnablesItsOwnControls)
{
    CaptureSettings in = Defaults();
    in.hotKeyMode = false;
    // Repeat is ticked although the timer is chosen, so the first row already meets a repeat box
    // that is disabled and ticked at the same time.
    in.repeat = true;
    TCaptureDialog dialog(nullptr, in);
    struct Row {
        TRadioButton* clicked;
        bool hotKey;
    };
    // The null entry clicks nothing and checks the state the constructor left. The next two switch
    // to the hot key and back to the timer, so the enabling is seen in both directions.
    const Row rows[] = {{nullptr, false}, {dialog.ActivateHotkey, true}, {dialog.ActivateTimer, false}};
    for (const Row& row : rows) {
        if (row.clicked)
            row.clicked->SetChecked(true);
        EXPECT_EQ(dialog.HotkeyList->Enabled(), row.hotKey);
        EXPECT_EQ(dialog.CbRepeat->Enabled(), row.hotKey);
        EXPECT_EQ(dialog.SecondsEdit->Enabled(), !row.hotKey);
        EXPECT_EQ(dialog.TimerUD->Enabled(), !row.hotKey);
        EXPECT_EQ(dialog.SecLabel->Enabled(), !row.hotKey);
        EXPECT_TRUE(dialog.CbRepeat->Checked()) << "the repeat box keeps its tick while disabled";
    }
    // The last row left the timer chosen. The repeat tick is still read back as true, so a
    // disabled box does not lose the user's setting.
    CaptureSettings out = Defaults();
    dialog.GetSettings(out);
    EXPECT_FALSE(out.hotKeyMode);
    EXPECT_TRUE(out.repeat);
}

TEST_F(CaptureDialogTest, OutputChoiceEnablesTypeFolderAndOptions)
{
    TCaptureDialog dialog(nullptr, Defaults());
    dialog.SaveAsFile->SetChecked(true);
    EXPECT_TRUE(dialog.TypeCombo->Enabled());
    EXPECT_TRUE(dialog.DestDirBox->Enabled());
    EXPECT_TRUE(dialog.FolderButton->IsEnabled());
    struct Row {
        GImageFormat format;
        bool options;
    };
    const Row rows[] = {{ImageFormatJPEG, true}, {ImageFormatBMP, false}};
    const SaveFileDlgFilter filter;
    for (const Row& row : rows) {
        // The combo box lists its types in the order of the filter, so the format has to be turned
        // into an index first. A format that is not in the list stops the test here.
        const int index = filter.IndexOf(row.format);
        ASSERT_GE(index, 0);
        dialog.TypeCombo->SetItemIndex(index);
        // In the VCL, setting the item index from code does not raise the change event, so the
        // handler is called by hand to update the Options button.
        dialog.FormatComboChange(dialog.TypeCombo);
        EXPECT_EQ(dialog.OptionsButton->IsEnabled(), row.options) << int(row.format);
    }
    // BMP is still the selected type here, so Options stays disabled. With JPEG selected, as in
    // the defaults, it is enabled even while the picture is only opened: the button follows the
    // format, the type list follows the output choice.
    dialog.OpenInLW->SetChecked(true);
    EXPECT_FALSE(dialog.TypeCombo->Enabled());
    EXPECT_FALSE(dialog.OptionsButton->IsEnabled());
    EXPECT_FALSE(dialog.FolderButton->IsEnabled());
}

TEST_F(CaptureDialogTest, FoldersTypedFolderGoesToTheFrontWithItsSeparator)
{
    CaptureSettings in = Defaults();
    in.saveToFile = true;
    in.folders = {GString("Z:\\caps\\"), GString("Z:\\other\\")};
    TCaptureDialog dialog(nullptr, in);
    // Shown as the user's own system names the folder; the settings keep the Windows form.
    EXPECT_EQ(std::string(dialog.DestDirBox->Text().c_str()), "/caps/");
    EXPECT_EQ(dialog.DestDirBox->Items()->Count(), 2);
    // The same folder again: a second copy at the front.
    CaptureSettings out = in;
    dialog.GetSettings(out);
    // GetSettings puts the text of the box before the folders already in the record and does not
    // look for duplicates: caps and other become caps, caps, other.
    ASSERT_EQ(out.folders.size(), 3u);
    EXPECT_EQ(std::string(out.folders[0].c_str()), "Z:\\caps\\");
    EXPECT_EQ(std::string(out.folders[1].c_str()), "Z:\\caps\\");
    // A folder typed without its backslash gets one: the saved file goes into it.
    dialog.DestDirBox->SetText("Z:\\typed");
    // The record is set back to the two original folders, as each GetSettings call adds another
    // entry at the front.
    out = in;
    dialog.GetSettings(out);
    EXPECT_EQ(std::string(out.folders[0].c_str()), "Z:\\typed\\");
    // Typed in the host's form, it is kept in the Windows form.
    dialog.DestDirBox->SetText("/typed/too");
    out = in;
    dialog.GetSettings(out);
    EXPECT_EQ(std::string(out.folders[0].c_str()), "Z:\\typed\\too\\");
}

TEST_F(CaptureDialogTest, DelayOfThousandSecondsAndNoSelectedFormat)
{
    CaptureSettings in = Defaults();
    in.hotKeyMode = false;
    in.delaySeconds = 1000;
    in.fileFormat = 250; // no writable format: nothing is selected
    TCaptureDialog dialog(nullptr, in);
    // 1000 is the highest delay the up-down control allows and 1 the lowest, so this value sits on
    // the upper limit and must come through unchanged.
    EXPECT_EQ(dialog.SecondsEdit->Position(), 1000);
    EXPECT_EQ(dialog.TimerUD->Max(), 1000);
    EXPECT_EQ(dialog.TimerUD->Min(), 1);
    EXPECT_EQ(dialog.TypeCombo->ItemIndex(), -1);
    CaptureSettings out = in;
    dialog.GetSettings(out);
    EXPECT_EQ(out.delaySeconds, 1000);
    EXPECT_EQ(out.fileFormat, 250) << "no selection leaves the record's format";
}

// Start needs a folder only when the capture is saved as a file: opened as a new picture (the
// defaults of a fresh profile, the folder box greyed out) it starts without one.
TEST_F(CaptureDialogTest, StartNeedsAFolderOnlyToSaveAndCancelEnds)
{
    // start picks the button that is clicked first, result is what ShowModal returns (1 for OK, 2
    // for Cancel) and errors is the number of message boxes expected.
    struct Row {
        const char* name;
        bool saveToFile;
        const char* folder;
        bool start;
        int result;
        std::size_t errors;
    };
    // In the second row Start is refused with one message and the Cancel click that follows gives
    // the 2. The last row also has no folder to save to, yet shows no message, because Cancel does
    // not check the settings.
    const Row rows[] = {
        {"open, no folder", false, "", true, 1, 0},
        {"save, no folder", true, "", true, 2, 1},
        {"open, folder", false, "Z:\\caps\\", true, 1, 0},
        {"cancel", true, "", false, 2, 0},
    };
    for (const Row& row : rows) {
        boxes.clear();
        CaptureSettings in = Defaults();
        in.saveToFile = row.saveToFile;
        // An empty name in the table means no entry in the list at all, not a list with one empty
        // folder.
        if (*row.folder)
            in.folders = {GString(row.folder)};
        TCaptureDialog dialog(nullptr, in);
        bool stillOpen = false;
        const int result = RunWith(dialog, [&] {
            GcButton& button = row.start ? *dialog.StartButton : *dialog.CancelButton;
            ClickLeft(button, GPoint(10, 10));
            // A modal result of 0 means that the click has not ended the run.
            stillOpen = dialog.ModalResult() == 0;
            // A dialog that stayed open is then cancelled.
            if (stillOpen) {
                SeparateClicks();
                // act runs once only, so it has to end the run itself; without this second click
                // ShowModal would not return after a refused Start.
                ClickLeft(*dialog.CancelButton, GPoint(10, 10));
            }
        });
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(boxes.size(), row.errors) << row.name;
        EXPECT_EQ(stillOpen, row.errors != 0) << row.name;
        if (row.errors) {
            EXPECT_EQ(boxes[0], "Fout: geen doelmap geselecteerd!");
        }
    }
}

// A hot key the program answers to itself is refused with a message naming the key and the
// command, and the dialog stays open; a free key, or the timer, starts.
TEST_F(CaptureDialogTest, AHotKeyOfTheProgramsOwnIsRefused)
{
    // A host with two keys in use: F9 and Alt + F4. The dialog asks it through CommandOnKey, where
    // an empty string means that the key is free. The modifiers are compared exactly, so Alt + F9
    // would count as free.
    struct TakenKeysCaptureHost final : CaptureHost {
        void SaveCapture(LW::Picture*, GImageFormat, const GString&) override {}
        // The picture is handed over with the call, so the host has to delete it.
        void AddCapturedPicture(LW::Picture* picture, bool) override { delete picture; }
        HWND MainWindowHandle() const override { return nullptr; }
        GString ProgramTitle() const override { return "Lumidarwell"; }
        GFileName SettingsIniFile() const override { return GFileName(); }
        GString CommandOnKey(UINT modifiers, UINT key) const override
        {
            if (modifiers == 0 && key == VK_F9)
                return "Volledig scherm";
            if (modifiers == MOD_ALT && key == VK_F4)
                return "Afsluiten";
            return GString();
        }
    } host;
    CaptureHost* previous = SetCaptureHost(&host);
    // Index 20 is 12 + 8, the ninth entry of the Alt group, so Alt + F4. The last row keeps F9
    // selected but chooses the timer, and the key is then not checked. A null message means that
    // no box may appear.
    const struct {
        const char* name;
        int index;
        bool hotKeyMode;
        int result;
        const char* message;
    } rows[] = {
        {"F9", 3, true, 2, "De sneltoets F9 gebruikt het programma zelf al voor \"Volledig scherm\". Kies een andere sneltoets."},
        {"Alt + F4", 20, true, 2, "De sneltoets Alt + F4 gebruikt het programma zelf al voor \"Afsluiten\". Kies een andere sneltoets."},
        {"F12", 0, true, 1, nullptr},
        {"F9 not chosen: the timer", 3, false, 1, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        CaptureSettings in = Defaults();
        in.hotKeyIndex = row.index;
        in.hotKeyMode = row.hotKeyMode;
        TCaptureDialog dialog(nullptr, in);
        const int result = RunWith(dialog, [&] {
            ClickLeft(*dialog.StartButton, GPoint(10, 10));
            if (dialog.ModalResult() == 0) {
                SeparateClicks();
                ClickLeft(*dialog.CancelButton, GPoint(10, 10));
            }
        });
        EXPECT_EQ(result, row.result);
        if (row.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], row.message);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    SetCaptureHost(previous);
}

TEST_F(CaptureDialogTest, FolderButtonPutsTheChosenFolderIntoTheBox)
{
    CaptureSettings in = Defaults();
    in.saveToFile = true;
    TCaptureDialog dialog(nullptr, in);
    std::string title;
    lwplatform::SetFolderDialogHook([&](const lwplatform::FolderDialogRequest& r) -> std::optional<std::string> {
        title = r.title;
        // The folder comes back without a closing separator. The box adds one and shows the host's
        // form: Z:\tmp becomes /tmp/.
        return std::string("Z:\\tmp");
    });
    dialog.FolderClick(dialog.FolderButton.get());
    EXPECT_EQ(title, "Doelmap selecteren:");
    EXPECT_EQ(std::string(dialog.DestDirBox->Text().c_str()), "/tmp/");
    lwplatform::SetFolderDialogHook([](const lwplatform::FolderDialogRequest&) -> std::optional<std::string> {
        // An empty optional is how the folder dialog reports that the user cancelled.
        return std::nullopt;
    });
    dialog.FolderClick(dialog.FolderButton.get());
    EXPECT_EQ(std::string(dialog.DestDirBox->Text().c_str()), "/tmp/") << "cancel keeps the text";
}

TEST_F(CaptureDialogTest, ScreenshotsOfDefaultAndTimerToFile)
{
    struct Row {
        const char* name;
        bool timerToFile;
    };
    for (const Row& row : {Row{"capture_dialog_default.png", false}, Row{"capture_dialog_timer_file.png", true}}) {
        CaptureSettings in = Defaults();
        if (row.timerToFile) {
            in.hotKeyMode = false;
            in.saveToFile = true;
            in.delaySeconds = 5;
            in.folders = {GString("Z:\\tmp\\")};
        }
        TCaptureDialog dialog(nullptr, in);
        const QImage shot = lwtest::ShowAndShoot(dialog);
        ASSERT_FALSE(shot.isNull()) << row.name;
        EXPECT_GE(shot.width(), 393);
        EXPECT_GE(shot.height(), 418);
        EXPECT_TRUE(lwtest::SaveScreenshot(shot, row.name));
        // Every control of the groups is drawn, each with its text: the file type, and the target
        // folder's name once a folder is chosen (its box stays empty before).
        const QPoint origin = lwtest::ScreenOriginOf(dialog.Handle());
        // The returned number must reach a minimum as well, so a group in which too few controls
        // were found cannot pass.
        EXPECT_GE(lwtest::ExpectControlsDrawn(shot, origin, dialog.GroupBox1->Handle()), 4) << row.name;
        EXPECT_GE(lwtest::ExpectControlsDrawn(shot, origin, dialog.GroupBox2->Handle()), 5) << row.name;
        const QRect folder = lwtest::WindowRectIn(dialog.DestDirBox->Handle(), origin);
        if (row.timerToFile) {
            EXPECT_GE(lwtest::ExpectControlsDrawn(shot, origin, dialog.GroupBox3->Handle()), 6) << row.name;
            // The rectangle is shrunk by 2 pixels at the left, top and bottom and by 20 at the
            // right, so the frame and the right-hand end of the box do not count as ink of the
            // name.
            EXPECT_GT(lwtest::InkOnGround(shot, folder.adjusted(2, 2, -20, -2)), 4 * 7) << "the folder's name";
        } else {
            EXPECT_GT(lwtest::InkOnGround(shot, lwtest::WindowRectIn(dialog.TypeCombo->Handle(), origin)), 4 * 12)
                << "the file type";
        }
        dialog.Hide();
    }
}
