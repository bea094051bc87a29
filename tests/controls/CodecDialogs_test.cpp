// The codecs' option dialogs, the objects warning and the description dialog, each run modally and
// driven from the modal loop's idle hook; the filters of the file dialogs over the registered
// formats.

#include "tests/controls/ControlsTestSupport.h"

#include "controls/DescriptionDialog.h"
#include "controls/EncoderOptionsDialogs.h"
#include "controls/SaveObjectsDialog.h"
#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GParamSet.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "document/Picture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture for tests that drive a modal loop through the idle hook. Clearing the hook in TearDown
// also covers a test that ended early or left its own hook installed, so it cannot fire in a later
// test.
class CodecDialogsTest : public ControlsTest {
protected:
    void TearDown() override
    {
        lwplatform::test::SetModalIdleHook({});
        ControlsTest::TearDown();
    }
};

// Runs the form modally; the first time the loop waits, act() runs (it clicks or types), and a
// loop that then still waits is given up.
int RunDriven(SkinForm& form, const std::function<void()>& act)
{
    // The counter is raised before act() runs. The first idle call sees 0, acts and returns true
    // to keep the loop going; the next sees 1 and returns false, so a dialog that act() failed to
    // close ends the test instead of hanging it.
    int calls = 0;
    lwplatform::test::SetModalIdleHook([&] {
        if (calls++ > 0)
            return false;
        act();
        return true;
    });
    const int result = form.RunModal();
    // The hook refers to calls and act, which end with this function, so it must not stay
    // installed.
    lwplatform::test::SetModalIdleHook({});
    return result;
}

// For the kit's own buttons; the point lies 10 pixels in from the button's corner.
void Click(GcButton& button)
{
    ClickLeft(button, GPoint(10, 10));
}

// Clicks through the injected mouse in screen coordinates, 6 pixels inside the control's top left
// corner, so the window must already be shown. The messages are pumped before returning, so the
// caller can check the effect at once.
void ClickControl(TWinControl& control)
{
    const HWND handle = control.Handle();
    RECT r{};
    GetWindowRect(handle, &r);
    lwplatform::InjectMouseMove(r.left + 6, r.top + 6);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, r.left + 6, r.top + 6);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, r.left + 6, r.top + 6);
    PumpMessages();
}

// Finds a form that the test did not build itself. Callers cast the result with dynamic_cast,
// which gives null both for another kind of form and for no form.
TWinControl* ActiveControl()
{
    return TWinControl::FindControl(GetActiveWindow());
}

std::vector<std::string> Items(const TRadioGroup& group)
{
    std::vector<std::string> items;
    for (int i = 0; i < group.Items()->Count(); ++i)
        items.push_back(group.Items()->Strings(i).c_str());
    return items;
}

std::int32_t IntOf(const GParamSet& set, const char* name)
{
    // No test here stores -99, so an entry that GetInt leaves unfilled does not pass for a stored
    // 0.
    std::int32_t value = -99;
    set.GetInt(name, value);
    return value;
}

bool BoolOf(const GParamSet& set, const char* name)
{
    // An entry left unfilled reads as false, so only an expected true proves that the entry is
    // there.
    bool value = false;
    set.GetBool(name, value);
    return value;
}

} // namespace

TEST_F(CodecDialogsTest, JpegDialogReadsShowsAndWrites)
{
    GParamSet set;
    set.SetInt("Quality", 64);
    set.SetBool("Progressive", true);
    set.SetBool("HoldExif", false);
    {
        // The dialog lives in its own block, so the set is read after the dialog is gone.
        TLoaderJPGEncOptsDlg dialog(nullptr, set);
        EXPECT_EQ(dialog.GetCaption(), GString("Instellingen"));
        EXPECT_EQ(dialog.GetClientWidth(), 326);
        EXPECT_EQ(dialog.QualityBar->Position(), 64);
        EXPECT_EQ(dialog.QualityEdit->Position(), 64);
        EXPECT_TRUE(dialog.ProgressiveBox->Checked());
        EXPECT_FALSE(dialog.ExifBox->Checked());
        EXPECT_EQ(std::string(dialog.Label3->Caption().c_str()), "(hoogste kwaliteit) 100");
        EXPECT_EQ(GetWindowLongA(dialog.QualityBar->Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);
        const int result = RunDriven(dialog, [&] {
            dialog.QualityBar->SetPosition(37);
            // The edit follows the bar at once, before OK is clicked.
            EXPECT_EQ(dialog.QualityEdit->Position(), 37);
            // Only this box is clicked, turning HoldExif from false to true; Progressive must come
            // back true without being touched.
            ClickControl(*dialog.ExifBox);
            Click(*dialog.GetOkButton());
        });
        // 1 is the result of a dialog closed with OK.
        EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(IntOf(set, "Quality"), 37);
    EXPECT_TRUE(BoolOf(set, "Progressive"));
    EXPECT_TRUE(BoolOf(set, "HoldExif"));
}

TEST_F(CodecDialogsTest, TypedQualityMovesTheTrackBar)
{
    GParamSet set;
    set.SetInt("Quality", 75);
    TLoaderJPGEncOptsDlg dialog(nullptr, set);
    const int result = RunDriven(dialog, [&] {
        // The keys go to the focused control, so the edit gets the focus first. End puts the caret
        // behind 75, two backspaces empty the field and 5, 5 make it 55. A digit's virtual key
        // code is its character code.
        dialog.QualityEdit->SetFocus();
        PumpMessages();
        for (int key : {VK_END, VK_BACK, VK_BACK, int('5'), int('5')})
            lwplatform::InjectKeyPress(key);
        PumpMessages();
        EXPECT_EQ(dialog.QualityBar->Position(), 55);
        Click(*dialog.GetOkButton());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(IntOf(set, "Quality"), 55);
}

// Cancel, and closing the window, leave the set as it was whatever the controls show.
TEST_F(CodecDialogsTest, CancelAndCloseLeaveTheSet)
{
    // The first round clicks Cancel, the second closes the window.
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        GParamSet set;
        set.SetInt("Quality", 64);
        set.SetBool("Progressive", false);
        set.SetBool("HoldExif", true);
        TLoaderJPGEncOptsDlg dialog(nullptr, set);
        const int result = RunDriven(dialog, [&] {
            // Both controls are moved away from the stored values, 12 against 64 and true against
            // false, so a write to the set would show.
            dialog.QualityBar->SetPosition(12);
            dialog.ProgressiveBox->SetChecked(true);
            if (close)
                PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
            else
                Click(*dialog.GetCancelButton());
        });
        // The two ways out need not give the same result, as long as neither gives that of OK.
        EXPECT_NE(result, 1);
        EXPECT_EQ(IntOf(set, "Quality"), 64);
        EXPECT_FALSE(BoolOf(set, "Progressive"));
        EXPECT_TRUE(BoolOf(set, "HoldExif"));
    }
}

// Read -> shown -> OK writes, per radio-group dialog; a stored value beyond the items checks none
// and comes back unchanged.
TEST_F(CodecDialogsTest, CompressionGroups)
{
    enum Kind { Gif, Tif, Psd };
    // Each row gives the stored value, the item shown, the item chosen and the value OK writes.
    // GIF has three items, so a stored 3 shows -1 and is written back as 3. TIFF has two, so 2 is
    // already beyond them. PSD with 5 shows none, and choosing item 0 replaces the 5 by 0.
    const struct {
        Kind kind;
        std::int32_t stored;
        int shown;
        int choose; // -1: no click
        std::int32_t written;
    } cases[] = {
        {Gif, 1, 1, -1, 1}, {Gif, 0, 0, 2, 2}, {Gif, 3, -1, -1, 3},  {Tif, 1, 1, 0, 0},
        {Tif, 2, -1, -1, 2}, {Tif, 0, 0, 1, 1}, {Psd, 1, 1, -1, 1}, {Psd, 5, -1, 0, 0},
    };
    for (const auto& c : cases) {
        // Names the failing row by kind and stored value: 0/3 is the GIF dialog with a stored 3.
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.stored));
        GParamSet set;
        set.SetInt("Compression", c.stored);
        // The three dialogs share this base, so one body can drive them all through GetGroup() and
        // GetOkButton().
        std::unique_ptr<CompressionGroupDialog> dialog;
        if (c.kind == Gif)
            dialog = std::make_unique<TLoaderGIFEncOptsDlg>(nullptr, set);
        else if (c.kind == Tif)
            dialog = std::make_unique<TLoaderTIFEncOptsDlg>(nullptr, set);
        else
            dialog = std::make_unique<TLoaderPSDEncOptsDlg>(nullptr, set);
        EXPECT_EQ(dialog->GetGroup()->ItemIndex(), c.shown);
        const int result = RunDriven(*dialog, [&] {
            if (c.choose >= 0)
                dialog->GetGroup()->SetItemIndex(c.choose);
            // OK is clicked even when nothing was chosen, since those rows check what an untouched
            // dialog writes.
            Click(*dialog->GetOkButton());
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(IntOf(set, "Compression"), c.written);
    }
}

// Each label says what the stored value writes: the GIF codec writes 1 as LZW, 2 as run-length.
TEST_F(CodecDialogsTest, GroupTextsAndCaptions)
{
    // The set stays empty: only texts and places are checked here, and the dialogs must open
    // without a Compression entry.
    GParamSet set;
    TLoaderGIFEncOptsDlg gif(nullptr, set);
    EXPECT_EQ(Items(*gif.TypeGroup), (std::vector<std::string>{"Ongecomprimeerd", "LZW-Compression", "RLE compressie"}));
    EXPECT_EQ(std::string(gif.OkButton->Caption().c_str()), "OK");
    // This button stays hidden; the one the tests click is reached through GetOkButton().
    EXPECT_FALSE(gif.OkButton->Visible());
    TLoaderTIFEncOptsDlg tif(nullptr, set);
    EXPECT_EQ(tif.GetCaption(), GString("TIFF-opties"));
    EXPECT_EQ(Items(*tif.Compression), (std::vector<std::string>{"Ongecomprimeerd", "Packbits"}));
    // The last argument selects the caption: true for the greymap, false for the pixmap.
    TLoaderPNMEncOptsDlg grey(nullptr, set, true);
    TLoaderPNMEncOptsDlg pix(nullptr, set, false);
    EXPECT_EQ(grey.GetCaption(), GString("Portable Greymap"));
    EXPECT_EQ(pix.GetCaption(), GString("Portable Pixmap"));
    EXPECT_EQ(Items(*pix.TypeGroup), (std::vector<std::string>{"ASCII - Typ 3", "Binair - type 6"}));
    EXPECT_EQ(gif.GetOkButton()->GetLeft(), 8);
    EXPECT_EQ(gif.GetOkButton()->GetTop(), 104);
    EXPECT_EQ(tif.GetCancelButton()->GetLeft(), 88);
    EXPECT_EQ(tif.GetCancelButton()->GetTop(), 108);
}

TEST_F(CodecDialogsTest, TgaAndPnmWriteTheirTwoValues)
{
    // A check box has two states, so a stored 7 shows unchecked and OK writes 0. The radio group
    // dialogs differ: they hand an unknown value back unchanged.
    for (std::int32_t stored : {0, 1, 7}) {
        SCOPED_TRACE(stored);
        GParamSet set;
        set.SetInt("Compression", stored);
        TLoaderTGAEncOptsDlg dialog(nullptr, set);
        EXPECT_EQ(dialog.RleBox->Checked(), stored == 1);
        EXPECT_EQ(RunDriven(dialog, [&] { Click(*dialog.GetOkButton()); }), 1);
        EXPECT_EQ(IntOf(set, "Compression"), stored == 1 ? 1 : 0);
    }
    for (bool binary : {false, true}) {
        GParamSet set;
        set.SetBool("BinaryEncoding", binary);
        // The flag goes in twice, as the stored encoding and as the greymap switch, so the two
        // rounds cover both forms of the dialog as well.
        TLoaderPNMEncOptsDlg dialog(nullptr, set, binary);
        EXPECT_EQ(dialog.TypeGroup->ItemIndex(), binary ? 1 : 0);
        RunDriven(dialog, [&] {
            // Item 1 is binary and item 0 ASCII. Choosing the opposite of what was stored must
            // flip the entry.
            dialog.TypeGroup->SetItemIndex(binary ? 0 : 1);
            Click(*dialog.GetOkButton());
        });
        EXPECT_EQ(BoolOf(set, "BinaryEncoding"), !binary);
    }
}

// Photo CD: the checked button, what OK writes, and the limit to the three lower resolutions.
TEST_F(CodecDialogsTest, PhotoCdResolution)
{
    // Button i stands for resolution i + 1, so a stored 3 checks button 2 and a click on button 4
    // writes 5. With no button checked, OK writes the highest resolution allowed: a stored 7
    // becomes 5 without the limit, and a stored 5 becomes 3 with it.
    const struct {
        bool limit;
        std::int32_t stored;
        int checked; // -1: none
        int click;   // -1: no click
        std::int32_t written;
    } cases[] = {
        {false, 3, 2, -1, 3}, {false, 7, -1, -1, 5}, {false, 2, 1, 4, 5}, {false, 5, 4, 0, 1},
        {true, 5, -1, -1, 3}, {true, 4, -1, -1, 3},  {true, 0, -1, -1, 3}, {true, 1, 0, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.stored));
        GParamSet set;
        set.SetBool("LimitResolution", c.limit);
        set.SetInt("Resolution", c.stored);
        TLoaderPCDDecOptsDlg dialog(nullptr, set);
        // All five buttons are compared, so with -1 each of them must be unchecked.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dialog.Res[i]->Checked(), i == c.checked) << i;
        EXPECT_EQ(dialog.Res[4]->Enabled(), !c.limit);
        RunDriven(dialog, [&] {
            // A real click and not SetChecked, so the buttons change as they do for a user.
            if (c.click >= 0)
                ClickControl(*dialog.Res[c.click]);
            int checked = 0;
            for (auto* button : dialog.Res)
                checked += button->Checked();
            // None checked is allowed, as for a stored 7, but two at once never.
            EXPECT_LE(checked, 1);
            Click(*dialog.GetOkButton());
        });
        EXPECT_EQ(IntOf(set, "Resolution"), c.written);
        // OK writes the resolution and must leave the limit as it was given.
        EXPECT_TRUE(BoolOf(set, "LimitResolution") == c.limit);
    }
}

// The load service reaches the dialogs through its seam: the options edit the registered set on
// OK only, and formats without a dialog say so.
TEST_F(CodecDialogsTest, LoadServiceRunsTheInstalledDialogs)
{
    LoaderSrv service;
    // The installed dialogs are shared by the whole program, so the earlier ones are kept and put
    // back at the end; the fixture clears only the idle hook.
    LoaderDialogs* before = InstallKitLoaderDialogs();
    service.GetEncoderParams(ImageFormatTGA)->SetInt("Compression", 0);
    // The service builds the dialog itself, so the test has no form to pass to RunDriven and finds
    // it through the active window. Returning false when the form is not there gives the loop up.
    lwplatform::test::SetModalIdleHook([] {
        auto* form = dynamic_cast<TLoaderTGAEncOptsDlg*>(ActiveControl());
        if (!form)
            return false;
        form->RleBox->SetChecked(true);
        form->OkClick();
        return true;
    });
    EXPECT_TRUE(service.EditEncoderOptions(ImageFormatTGA));
    EXPECT_EQ(IntOf(*service.GetEncoderParams(ImageFormatTGA), "Compression"), 1);
    lwplatform::test::SetModalIdleHook([] {
        // The cast is to the common base of the options dialogs, so this hook would cancel
        // whichever of them opens.
        auto* form = dynamic_cast<ParamsDialog*>(ActiveControl());
        if (!form)
            return false;
        form->CancelClick();
        return true;
    });
    service.GetEncoderParams(ImageFormatJPEG)->SetInt("Quality", 44);
    // True although the dialog is cancelled: the result tells that the format has a dialog, not
    // that its options changed. The quality below must stay 44.
    EXPECT_TRUE(service.EditEncoderOptions(ImageFormatJPEG));
    EXPECT_EQ(IntOf(*service.GetEncoderParams(ImageFormatJPEG), "Quality"), 44);
    // The cancelling hook is still installed, so a dialog opened by mistake would be closed and
    // show up as a true result.
    EXPECT_FALSE(service.EditEncoderOptions(ImageFormatPNG));
    EXPECT_FALSE(service.EditEncoderOptions(ImageFormatBMP));
    SetLoaderDialogs(before);
}

TEST_F(CodecDialogsTest, SaveObjectsDialogAnswers)
{
    for (bool yes : {true, false}) {
        TSaveObjectsDialog dialog(nullptr);
        EXPECT_EQ(dialog.GetCaption(), GString("Waarschuwing!"));
        EXPECT_EQ(std::string(dialog.GetLabel()->Caption().c_str()),
                  "Objecten en masker worden in dit formaat niet opgeslagen! Wilt u doorgaan?");
        EXPECT_TRUE(dialog.GetLabel()->WordWrap());
        EXPECT_EQ(dialog.GetYesButton()->GetButtonCaption(), GString("Ja"));
        EXPECT_EQ(dialog.GetNoButton()->GetLeft(), 144);
        const int result =
            RunDriven(dialog, [&] { Click(yes ? *dialog.GetYesButton() : *dialog.GetNoButton()); });
        // 6 and 7 are the Windows values IDYES and IDNO.
        EXPECT_EQ(result, yes ? 6 : 7);
    }
}

TEST_F(CodecDialogsTest, DescriptionDialogEditsOneLine)
{
    TDescriptionDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetCaption(), GString("Beschrijving"));
    // Sets the description and not the window's title, which the next check finds unchanged.
    dialog.SetCaption("Strand bij Zandvoort");
    EXPECT_EQ(dialog.GetCaption(), GString("Beschrijving"));
    EXPECT_EQ(dialog.GetDescription(), GString("Strand bij Zandvoort"));
    // Selected before the dialog is shown; the selection has to survive the opening.
    dialog.SelectAll();
    const int result = RunDriven(dialog, [&] {
        PumpMessages();
        // The text is typed over at once: the dialog opens with the keyboard in its memo.
        EXPECT_TRUE(dialog.GetMemo()->Focused()) << "the dialog opened without the keyboard in its memo";
        // The whole of the text: 6 + 1 + 3 + 1 + 9 characters.
        EXPECT_EQ(dialog.GetMemo()->SelLength(), 20);
        // Typed without Shift, so the letters come out small. Z replaces the selection, and Return
        // neither breaks the line nor closes the dialog, which leaves zee.
        for (int key : {int('Z'), int('E'), VK_RETURN, int('E')})
            lwplatform::InjectKeyPress(key);
        PumpMessages();
        Click(*dialog.GetOkButton());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.GetDescription(), GString("zee"));
}

TEST_F(CodecDialogsTest, FiltersListTheRegisteredFormats)
{
    LoaderSrv service;
    // The filters take their formats from the current service, so it is installed before they are
    // built, and the earlier one is put back before this local service ends.
    LoaderSrv* before = SetCurrentLoaderSrv(&service);
    EXPECT_EQ(FileDlgFilter::MakeEntry(ImageFormatBMP), GString("*.bmp;*.dib;*.rle"));

    const SaveFileDlgFilter save;
    const std::string saveText = save.GetFilter().c_str();
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this.
    EXPECT_EQ(saveText.rfind("Windows Bitmap (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle|Windows Icon (*.ico)|*.ico|", 0), 0u);
    EXPECT_NE(saveText.back(), '|');
    // Photo CD can be read but not saved, so the save filter does not hold it and answers -1.
    EXPECT_EQ(save.IndexOf(ImageFormatPCD), -1);
    EXPECT_EQ(save.IndexOf(ImageFormatBMP), 0);
    // IndexOf and FormatAt must undo each other.
    EXPECT_EQ(save.FormatAt(save.IndexOf(ImageFormatJPEG)), ImageFormatJPEG);
    const std::string list = save.GetList().c_str();
    EXPECT_EQ(list.rfind("Windows Bitmap (*.bmp;*.dib;*.rle)\nWindows Icon (*.ico)\n", 0), 0u);
    EXPECT_NE(list.back(), '\n');
    for (GImageFormat format : save)
        EXPECT_TRUE(service.IsWritable(format));

    // The flag changes the text and not the formats: both forms hold 18. The long text opens with
    // two more entries, all files and all supported formats, yet FormatAt(0) is still the bitmap,
    // so a place in the text is not an index into the formats.
    const OpenFileDlgFilter shortForm(false);
    EXPECT_EQ(shortForm.size(), 18u);
    const OpenFileDlgFilter longForm(true);
    EXPECT_EQ(longForm.size(), 18u);
    EXPECT_EQ(longForm.FormatAt(0), ImageFormatBMP);
    const std::string text = longForm.GetFilter().c_str();
    const std::string head = "Alle bestanden (*.*)|*.*|Alle ondersteunde grafische indelingen|*.bmp;*.dib;*.rle;*.wmf;";
    EXPECT_EQ(text.rfind(head, 0), 0u);
    // The joined pattern of all formats must end here and the first single format follow directly.
    EXPECT_NE(text.find(";*.tif;*.tiff|Windows Bitmap (*.bmp;*.dib;*.rle)|"), std::string::npos);
    // The last character belongs to a pattern, so no separator trails.
    EXPECT_EQ(text.substr(text.size() - 1), "f");
    // The long text must contain the short one whole. The search starts 29 characters before the
    // end of head, which is just ahead of the joined pattern.
    EXPECT_EQ(text.substr(head.size() - 29).find(shortForm.GetFilter().c_str()) != std::string::npos, true);
    SetCurrentLoaderSrv(before);
}

// A Photo CD load runs the real decoder dialog: Cancel cancels the load, a chosen resolution sizes
// the picture, and this pack (without the two highest resolutions) cannot be asked for them.
TEST_F(CodecDialogsTest, PhotoCdLoadThroughTheDialog)
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    // Fatal, because a path must not be built from a null pointer.
    ASSERT_NE(profile, nullptr);
    const std::filesystem::path host = std::filesystem::path(profile) / "photocd";
    std::filesystem::create_directories(host);
    // A stand-alone pack of zeros with the mark PCD_IPI at offset 2048, enough for the loader to
    // take it as a Photo CD. Its pixels are not checked, only the size of the picture.
    std::vector<char> pack(786432, 0);
    std::memcpy(pack.data() + 2048, "PCD_IPI", 7);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the load reads it.
    std::ofstream(host / "land.pcd", std::ios::binary).write(pack.data(), static_cast<std::streamsize>(pack.size()));
    const GFileName name((lwplatform::FromHostPath(host.string()) + "\\land.pcd").c_str());

    LoaderSrv service;
    LoaderDialogs* before = InstallKitLoaderDialogs();
    // -1 cancels, 1 picks the second resolution and 4 tries the highest, which this pack does not
    // offer.
    for (int choice : {-1, 1, 4}) {
        SCOPED_TRACE(choice);
        // The choice is captured by value, and each round installs its own hook, replacing the one
        // before.
        lwplatform::test::SetModalIdleHook([choice] {
            auto* form = dynamic_cast<TLoaderPCDDecOptsDlg*>(ActiveControl());
            if (!form)
                return false;
            if (choice < 0) {
                form->CancelClick();
                return true;
            }
            // For choice 4 the click has no effect, and OK then loads at 768 by 512, the highest
            // resolution that is left.
            ClickControl(*form->Res[choice]);
            form->OkClick();
            return true;
        });
        std::unique_ptr<LW::Picture> owned;
        const std::uint8_t result = service.Load(name, owned, 0, false, false, nullptr);
        if (choice < 0) {
            EXPECT_EQ(result, LoaderSrv::Cancelled);
            // A cancelled load has no picture to check, so owned is not touched.
            continue;
        }
        // Fatal, since the next line reads through owned.
        ASSERT_EQ(result, LoaderSrv::Loaded);
        EXPECT_EQ(owned->GetSize(), choice == 1 ? GSize(384, 256) : GSize(768, 512));
    }
    SetLoaderDialogs(before);
}
