// The text tool's shadow and bevel window on a fake tool: the style shown by the controls and
// written back, the enable rules, the direction dials beside their edits, the bars beside theirs,
// the profile menu with the profile pictures of the program folder, and the colour swatch through
// the colour dialog.
#include "tests/controls/ControlsTestSupport.h"

#include "controls/BevelProfilePictures.h"
#include "controls/DirectionControl.h"
#include "controls/TextDialog.h"
#include "controls/TextStyleTool.h"
#include "document/BevelProfiles.h"
#include "document/TextStyle.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GUI/DisplayGamma.h"
#include "libs/GUI/GcButton.h"
#include "libs/GUI/TIntEdit.h"
#include "libs/GUI/TMyColorDialog.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

// Fixture for the window tests. The loader shell and the loader service are global pointers that
// the picture loading goes through, so the fixture swaps its own objects in before each test and
// puts the previous ones back afterwards.
class TextDialogTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base comes up first and goes down last, and the folder is filled in before the shell
        // is registered, so no caller can meet a shell without its folder.
        ControlsTest::SetUp();
        m_shell.folder = TestProgramFolder();
        // The setters hand back the pointer they replace, which TearDown needs to restore the
        // state it found.
        m_previousShell = SetLoaderShell(&m_shell);
        m_previousService = SetCurrentLoaderSrv(&m_service);
    }
    void TearDown() override
    {
        // A hook may capture locals of the test by reference, so it is dropped before anything
        // else is taken down.
        lwplatform::test::SetModalIdleHook({});
        // Undone in reverse order of SetUp. Without this the globals would point into a destroyed
        // fixture once the test ends.
        SetCurrentLoaderSrv(m_previousService);
        SetLoaderShell(m_previousShell);
        ControlsTest::TearDown();
    }

    // A style with every field inside the dialog's ranges and none at a control's default.
    static LW::TextStyle SampleStyle()
    {
        LW::TextStyle style;
        // The alignment and the text colour get no check of their own in the tests; the comparison
        // of the whole record after ApplyControls covers them.
        style.alignment = 2;
        style.textColor = 0x102030;
        style.shadowOn = 1;
        style.shadowDistance = 12;
        style.shadowDirection = 135;
        style.shadowTransparency = 40;
        // Three different bytes, so a mix-up of red and blue shows: as a colour reference this
        // colour is 0x996633.
        style.shadowColor = 0x336699;
        style.shadowSoftness = 7;
        style.bevelOn = 1;
        style.bevelProfile = 3;
        style.bevelDirection = 300;
        style.bevelWidth = 9;
        style.bevelInclination = 45;
        style.bevelDepth = 60;
        style.bevelGloss = 250;
        style.bevelMetal = 128;
        return style;
    }

    // Collects the colours row by row from the top, so pixel (x, y) lands at index y * width + x.
    // The cast needs a bitmap of 32 bits per pixel. The high byte is masked off, so two pictures
    // that differ there alone compare equal.
    static std::vector<std::uint32_t> Pixels(TBitmap& bitmap)
    {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < bitmap.Height(); ++y) {
            const auto* row = static_cast<const std::uint32_t*>(bitmap.ScanLine(y));
            for (int x = 0; x < bitmap.Width(); ++x)
                pixels.push_back(row[x] & 0xFFFFFFu);
        }
        return pixels;
    }

    // Replaces the number in an edit through real key presses. The window must be shown, or the
    // edit cannot take the focus the keys go to. Digits can be passed as characters because their
    // virtual key codes equal the character codes.
    static void Type(TIntEdit& edit, std::initializer_list<int> keys)
    {
        edit.SetFocus();
        PumpMessages();
        // End puts the caret behind the last digit; four backspaces then clear a number of up to
        // four characters, and surplus ones find an empty field.
        for (int key : {VK_END, VK_BACK, VK_BACK, VK_BACK, VK_BACK})
            lwplatform::InjectKeyPress(key);
        for (int key : keys)
            lwplatform::InjectKeyPress(key);
        // The keys are only queued until the messages are pumped, so callers may read the controls
        // after this line.
        PumpMessages();
    }

    // Handed to the dialogs, which are locals of the tests and so are destroyed before the tool.
    FakeTextTool m_tool;
    // Registered by address from SetUp to TearDown, as is the service below; neither may move or
    // die in between.
    FolderShell m_shell;
    LoaderSrv m_service;
    LoaderShell* m_previousShell = nullptr;
    LoaderSrv* m_previousService = nullptr;
};

} // namespace

TEST_F(TextDialogTest, ShowsTheStyleAndWritesItBackUnchanged)
{
    // The style has to be in the tool before the dialog is built, because the constructor is what
    // loads the controls.
    m_tool.style = SampleStyle();
    TTextDialog dialog(nullptr, m_tool);
    EXPECT_EQ(dialog.GetCaption(), GString("Tekstgereedschap"));
    EXPECT_EQ(dialog.GetClientWidth(), 248);
    EXPECT_EQ(dialog.GetClientHeight(), 405);
    EXPECT_EQ(dialog.FormStyle(), fsStayOnTop);
    EXPECT_EQ(m_tool.applied, 0) << "loading the controls applies nothing";
    EXPECT_TRUE(dialog.SBox->Checked());
    EXPECT_EQ(dialog.SDistEdit->Position(), 12);
    EXPECT_EQ(dialog.SDirEdit->Position(), 135);
    // The dials count in hundredths of a degree while the edits and the record hold whole degrees:
    // 135 becomes 13500 and 300 becomes 30000.
    EXPECT_EQ(dialog.SDirection->GetDirection(), 13500);
    EXPECT_EQ(dialog.BDirection->GetDirection(), 30000);
    EXPECT_EQ(dialog.STransEdit->Position(), 40);
    EXPECT_EQ(dialog.SSmoothEdit->Position(), 7);
    // Each edit is listed with its bar, so both are held to the same value and a crossed pair
    // fails.
    const struct {
        TIntEdit* edit;
        TTrackBar* bar;
        int value;
    } pairs[] = {{dialog.BevelWEdit, dialog.BevelWBar, 9}, {dialog.BInclEdit, dialog.BInclBar, 45},
                 {dialog.BDepthEdit, dialog.BDepthBar, 60}, {dialog.BGlanzEdit, dialog.BGlanzBar, 250},
                 {dialog.BMetalEdit, dialog.BMetalBar, 128}};
    for (const auto& p : pairs) {
        EXPECT_EQ(p.edit->Position(), p.value);
        EXPECT_EQ(p.bar->Position(), p.value);
        // Looks at the native window style, which exists here although the dialog was never shown:
        // the bars must lack the selection range.
        EXPECT_EQ(GetWindowLongA(p.bar->Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);
    }
    EXPECT_EQ(std::string(dialog.Label15->Caption().c_str()), "Schaduwkleur:");
    EXPECT_EQ(std::string(dialog.Label14->Caption().c_str()), "Randen vervagen:");
    EXPECT_EQ(std::string(dialog.Label23->Caption().c_str()), "Reflectie");

    // The way back: the record is put together from the controls and given to the tool once.
    // Comparing it whole catches a field that a control rounds, drops or swaps.
    dialog.ApplyControls();
    EXPECT_EQ(m_tool.applied, 1);
    EXPECT_EQ(m_tool.lastApplied, SampleStyle()) << "all 64 bytes survive the controls";
}

TEST_F(TextDialogTest, ValuesOutsideTheRangesAreClampedByTheControls)
{
    m_tool.style = SampleStyle();
    // Both ends are tried: 500 is above the distance's top of 100, 0 is below the width's bottom
    // of 1, and -4 is below the gloss's bottom of 0.
    m_tool.style.shadowDistance = 500;
    m_tool.style.bevelWidth = 0;
    m_tool.style.bevelGloss = -4;
    TTextDialog dialog(nullptr, m_tool);
    EXPECT_EQ(dialog.SDistEdit->Position(), 100);
    EXPECT_EQ(dialog.BevelWEdit->Position(), 1);
    EXPECT_EQ(dialog.BevelWBar->Position(), 1);
    EXPECT_EQ(dialog.BGlanzBar->Position(), 0);
    EXPECT_EQ(m_tool.style.shadowDistance, 500) << "the record keeps what it holds until applied";
}

TEST_F(TextDialogTest, CheckBoxesEnableTheirControlsAndRestoreTheValues)
{
    m_tool.style = SampleStyle();
    // Starts with the shadow off and the bevel on, so both enable rules are visible at once. The
    // other shadow fields keep their sample values, which the comparison after switching on relies
    // on.
    m_tool.style.shadowOn = 0;
    TTextDialog dialog(nullptr, m_tool);
    dialog.Show();
    PumpMessages();
    const std::vector<TControl*> shadow = {dialog.SDirEdit, dialog.SDirection, dialog.SClrBtn, dialog.SDistEdit,
                                           dialog.SDistA, dialog.STransEditA, dialog.Label15, dialog.Label17};
    const std::vector<TControl*> bevel = {dialog.BevelWBar, dialog.BDirection, dialog.BevelBtn, dialog.BMetalEdit,
                                          dialog.Label7, dialog.Label24};
    for (TControl* c : shadow)
        EXPECT_FALSE(c->Enabled());
    for (TControl* c : bevel)
        EXPECT_TRUE(c->Enabled());
    // This label and the check box itself stay enabled with the shadow off; a disabled box would
    // leave no way to turn the shadow on.
    EXPECT_TRUE(dialog.Label9->Enabled());
    EXPECT_TRUE(dialog.SBox->Enabled());

    // Setting the box from code is enough to run the enable rule and one apply, as the count below
    // shows.
    dialog.SBox->SetChecked(true);
    for (TControl* c : shadow)
        EXPECT_TRUE(c->Enabled());
    EXPECT_EQ(m_tool.applied, 1);
    EXPECT_EQ(m_tool.lastApplied, SampleStyle()) << "turning the shadow on again restores its values";

    dialog.BBox->SetChecked(false);
    for (TControl* c : bevel)
        EXPECT_FALSE(c->Enabled());
    EXPECT_TRUE(dialog.BBox->Enabled());
    // Switching off clears the flag in the record and leaves the bevel's numbers alone, so the
    // depth is still 60.
    EXPECT_EQ(m_tool.lastApplied.bevelOn, 0);
    EXPECT_EQ(m_tool.lastApplied.bevelDepth, 60);
    dialog.Hide();
}

TEST_F(TextDialogTest, DialsAndEditsFollowEachOther)
{
    TTextDialog dialog(nullptr, m_tool);
    dialog.Show();
    PumpMessages();
    // The dial turned to 90.00 degrees by the user: the edit shows 90 and the shadow goes right.
    dialog.SDirection->SetDirection(9000);
    // The handler is called by hand, so the check does not depend on whether SetDirection itself
    // reports a change.
    dialog.SDirectionChange();
    EXPECT_EQ(dialog.SDirEdit->Position(), 90);
    EXPECT_EQ(m_tool.lastApplied.shadowDirection, 90);

    Type(*dialog.SDirEdit, {'4', '5'});
    // The other way round: the typed 45 degrees turn the dial to 4500 hundredths and reach the
    // tool without a further call.
    EXPECT_EQ(dialog.SDirection->GetDirection(), 4500);
    EXPECT_EQ(m_tool.lastApplied.shadowDirection, 45);

    Type(*dialog.BDirEdit, {'2', '7', '0'});
    EXPECT_EQ(dialog.BDirection->GetDirection(), 27000);
    EXPECT_EQ(m_tool.lastApplied.bevelDirection, 270);
    dialog.BDirection->SetDirection(18000);
    dialog.BDirectionChange();
    EXPECT_EQ(dialog.BDirEdit->Position(), 180);
    // Read from the tool's own style this time, not from the last applied record: an apply has to
    // reach both.
    EXPECT_EQ(m_tool.style.bevelDirection, 180);
    dialog.Hide();
}

TEST_F(TextDialogTest, BarsAndEditsFollowEachOther)
{
    TTextDialog dialog(nullptr, m_tool);
    dialog.Show();
    PumpMessages();
    // Unlike the dials, a bar moved from code needs no handler call here. The value 700 also shows
    // that the gloss goes beyond 255.
    dialog.BGlanzBar->SetPosition(700);
    EXPECT_EQ(dialog.BGlanzEdit->Position(), 700);
    EXPECT_EQ(m_tool.lastApplied.bevelGloss, 700);

    // Clearing the field and typing each digit may apply on their own, so the count is only
    // required to grow, not to grow by one.
    const int before = m_tool.applied;
    Type(*dialog.BMetalEdit, {'2', '0', '0'});
    EXPECT_EQ(dialog.BMetalBar->Position(), 200);
    EXPECT_EQ(m_tool.lastApplied.bevelMetal, 200);
    EXPECT_GT(m_tool.applied, before);

    Type(*dialog.BevelWEdit, {'3', '0'});
    EXPECT_EQ(dialog.BevelWBar->Position(), 30);
    EXPECT_EQ(m_tool.lastApplied.bevelWidth, 30);

    // A typed number beyond the range is clamped by the edit and the bar.
    Type(*dialog.BInclEdit, {'9', '9'});
    // 99 is above the top of 90, and the bar and the record hold 90 while the edit still has the
    // focus.
    EXPECT_EQ(dialog.BInclBar->Position(), 90);
    EXPECT_EQ(m_tool.style.bevelInclination, 90);
    dialog.Hide();
}

TEST_F(TextDialogTest, TheProfileMenuShowsThePicturesAndSetsTheProfile)
{
    TTextDialog dialog(nullptr, m_tool);
    TImageList& list = *dialog.GetImageList();
    // An ASSERT, because the loop and the picture reads below use indexes up to the last profile.
    ASSERT_EQ(list.Count(), kBevelProfileCount);
    EXPECT_EQ(dialog.PopupMenu1->Images(), &list);
    for (int i = 0; i < kBevelProfileCount; ++i) {
        // Item, picture and stored profile count from 0, the caption from 1: the item captioned 7
        // is Items[6] and sets profile 6.
        EXPECT_EQ(dialog.Items[i]->ImageIndex(), i);
        EXPECT_EQ(std::string(dialog.Items[i]->Caption().c_str()), std::to_string(i + 1));
    }
    dialog.Items[6]->Click();
    EXPECT_EQ(m_tool.style.bevelProfile, 6);
    EXPECT_EQ(m_tool.lastApplied.bevelProfile, 6);
    TBitmap seventh;
    list.GetBitmap(6, &seventh);
    EXPECT_EQ(Pixels(*dialog.BevelBtn->Glyph()), Pixels(seventh));
    // Guards the comparison above: if the pictures were all alike, for example all white, the
    // button would match whichever one it showed.
    TBitmap first;
    list.GetBitmap(0, &first);
    EXPECT_NE(Pixels(first), Pixels(seventh));
}

// The loader reads the seven generated pictures; a missing one stays white so the indexes hold.
TEST_F(TextDialogTest, ProfilePicturesComeFromTheProgramFolder)
{
    TImageList list(nullptr);
    // The result counts the files that were read, while Count() is the number of entries in the
    // list. They agree here and differ once a file is missing.
    ASSERT_EQ(LoadBevelProfilePictures(list, m_service, TestProgramFolder()), kBevelProfileCount);
    EXPECT_EQ(list.Width(), 32);
    // Profile 0 rises linearly: the top-left corner is ground, the bottom-right the bevel's body.
    TBitmap picture;
    list.GetBitmap(0, &picture);
    const auto pixels = Pixels(picture);
    EXPECT_EQ(pixels[0], 0xD4D4D4u);
    EXPECT_EQ(pixels[32 * 32 - 1], 0x8C8C8Cu);

    // A second program folder that lacks picture 3, a gap in the middle, so entries that slide
    // down would be noticed.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lw_profiles";
    std::filesystem::create_directories(folder / "fx");
    // The standard library works on host paths, the loader on Windows names, hence the conversion
    // before the second load.
    const std::filesystem::path built(lwtest::BuiltProgramFolderHost());
    for (int i : {0, 1, 2, 4, 5, 6})
        std::filesystem::copy_file(built / "fx" / ("bevel_profile_" + std::to_string(i) + ".bmp"),
                                   folder / "fx" / ("bevel_profile_" + std::to_string(i) + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing);
    // A file left in the temporary folder would be loaded and hide the gap. Removing a file that
    // is not there is no error.
    std::filesystem::remove(folder / "fx" / "bevel_profile_3.bmp");
    GFileName windows(lwplatform::FromHostPath(folder.string()).c_str());
    windows.AddSeparator();
    EXPECT_EQ(LoadBevelProfilePictures(list, m_service, windows), kBevelProfileCount - 1);
    // Still seven and not fourteen: a second load into the same list replaces the entries of the
    // first.
    ASSERT_EQ(list.Count(), kBevelProfileCount);
    list.GetBitmap(3, &picture);
    for (std::uint32_t p : Pixels(picture))
        ASSERT_EQ(p, 0xFFFFFFu);
    // The picture after the gap has its content, so the loader carries on past a missing file.
    list.GetBitmap(4, &picture);
    EXPECT_NE(Pixels(picture)[32 * 32 - 1], 0xFFFFFFu);
    std::filesystem::remove_all(folder);
}

TEST_F(TextDialogTest, TheColourDialogSetsTheShadowColourOnlyOnOk)
{
    m_tool.style = SampleStyle();
    TTextDialog dialog(nullptr, m_tool);
    dialog.Show();
    PumpMessages();
    // Samples one pixel of the glyph, row 8 and column 12, and fetches the glyph anew on each call
    // so that it sees a repainted button.
    const auto swatch = [&] {
        TBitmap* glyph = dialog.SClrBtn->Glyph();
        return static_cast<const std::uint32_t*>(glyph->ScanLine(8))[12] & 0xFFFFFFu;
    };
    // The swatch shows the colour through the display tables (identity here), as a pixel 0xRRGGBB.
    EXPECT_EQ(swatch(), 0x336699u);

    // Cancel goes first because it leaves the colour as it was; after OK the style would be red
    // and the check of the starting colour would fail in the second round.
    for (bool ok : {false, true}) {
        const int applied = m_tool.applied;
        std::uint32_t started = 0;
        bool clicked = false;
        // SClrBtnClick does not return until the colour dialog closes, so the hook that operates
        // the dialog must be in place before the call.
        lwplatform::test::SetModalIdleHook([&] {
            // Until the colour dialog is the active window the cast gives null, and the hook
            // reports that it did nothing.
            auto* colors = dynamic_cast<TMyColorDialog*>(TWinControl::FindControl(GetActiveWindow()));
            if (!colors || clicked)
                return false;
            // Set before the click, so further idle calls while the dialog is closing do not click
            // again.
            clicked = true;
            started = colors->CurrentColor;
            // Changed before Cancel as well, which proves that Cancel throws the new colour away.
            // A colour reference has red in its low byte, so OK stores 0xFF0000.
            colors->CurrentColor = 0x0000FF; // red as a colour reference
            // The colour dialog comes above the stay-on-top window that opened it: the click
            // reaches its button.
            ClickLeft(ok ? *colors->GetOkButton() : *colors->GetCancelButton(), GPoint(10, 10));
            return true;
        });
        dialog.SClrBtnClick();
        // The hook refers to locals of this round and must be gone before they are.
        lwplatform::test::SetModalIdleHook({});
        ASSERT_TRUE(clicked);
        EXPECT_EQ(started, 0x996633u) << "the dialog starts with the shadow colour";
        EXPECT_EQ(m_tool.applied, applied + 1) << "applied in every case";
        EXPECT_EQ(m_tool.style.shadowColor, ok ? 0xFF0000 : 0x336699);
        EXPECT_EQ(swatch(), ok ? 0xFF0000u : 0x336699u);
    }
    dialog.Hide();
}

TEST_F(TextDialogTest, OkHidesTheWindowAndTheStyleKeepsItsValues)
{
    TTextDialog dialog(nullptr, m_tool);
    dialog.Show();
    PumpMessages();
    // The value comes in through a bar, without a call to ApplyControls, and has to be in the
    // style after OK.
    dialog.BMetalBar->SetPosition(99);
    ClickLeft(*dialog.GetOkButton(), GPoint(10, 10));
    PumpMessages();
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(m_tool.style.bevelMetal, 99);
}
