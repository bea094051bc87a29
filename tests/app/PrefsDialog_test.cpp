// The preferences dialog shown modally and driven from the modal loop's idle hook: what OK and
// Cancel do to the settings, the gamma bars and edits, the enabling rules, the test picture and
// patches, the usage count, and screenshots of the four sheets.
#include <cstdint>
#include <string>
#include <tuple>

#include "app/Core.h"
#include "app/PrefsDialog.h"
#include "app/UserLogSrv.h"
#include "kit/GcButton.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/support/ScreenshotChecks.h"

namespace {

// Every field of the record the dialog passes through or edits.
auto Fields(const ConfigRecord& c)
{
    // The values are copied into the tuple, the strings as std::string, so a tuple taken before
    // the dialog runs keeps the old settings when Config changes. A field left out here goes
    // unnoticed by the Cancel test and the untouched OK test.
    const LW::UndoOptions& u = c.undo;
    return std::make_tuple(c.foregroundColor.ToARGB(), c.panelColor.ToARGB(), c.workspaceColor.ToARGB(),
                           c.framePanelColor.ToARGB(), u.allowUndo, u.allowRedo, u.limitSteps, u.limitSize, u.maxSteps,
                           u.maxMegabytes, c.suppressSaveAsCopyQuestion, c.gamma.on, c.gamma.red, c.gamma.green,
                           c.gamma.blue, c.keepPaintLayerAtEffectSwitch, std::string(c.openFolder.c_str()),
                           std::string(c.saveFolder.c_str()), c.savePicturesAsCopy, c.showNewsCenter, c.jpxSidecar,
                           c.jpxImportDescription, std::string(c.filterPluginDirs.c_str()), c.filterPluginSubs,
                           c.readExif, c.autoSize, c.recentFilesNumber, c.slideshowInterval, c.slideshowDisplay,
                           c.slideshowLoop, c.rotDlgWidth, c.rotDlgHeight, c.defaultSaveFormat);
}

// Settings away from every default, with every limit inside its control's range.
ConfigRecord Unusual()
{
    ConfigRecord c;
    c.undo.allowUndo = true;
    c.undo.allowRedo = false;
    c.undo.limitSteps = true;
    c.undo.limitSize = false;
    // Both limits lie inside what the edits accept, 1 to 100 steps and 1 to 1000 megabytes;
    // otherwise the clamping would break the comparison after an untouched OK.
    c.undo.maxSteps = 20;
    c.undo.maxMegabytes = 300;
    // 1.234 is no whole number of hundredths, the unit of the gamma bars. A value rebuilt from the
    // bar's position would lose the last digit, so this catches an OK that stores the bar instead
    // of the loaded number.
    c.gamma = DisplayGammaSettings{true, 1.234, 0.8, 6.5};
    c.savePicturesAsCopy = false;
    c.showNewsCenter = false;
    c.jpxSidecar = true;
    c.jpxImportDescription = false;
    c.readExif = false;
    c.autoSize = false;
    c.recentFilesNumber = 7;
    c.slideshowInterval = 42;
    c.slideshowDisplay = 2;
    c.slideshowLoop = false;
    c.saveFolder = "C:\\Pictures\\";
    c.rotDlgWidth = 500;
    c.keepPaintLayerAtEffectSwitch = true;
    return c;
}

std::uint32_t PixelOf(TImage* image, int x, int y)
{
    // Takes the row as 32-bit pixels, so the bitmap must have that format. The mask drops the top
    // byte, which leaves 0xRRGGBB to compare with.
    return static_cast<const std::uint32_t*>(image->Picture()->Bitmap()->ScanLine(y))[x] & 0xFFFFFFu;
}

class PrefsDialogTest : public SkinnedDialogTest {};

TEST_F(PrefsDialogTest, CancelAfterChangesLeavesTheSettingsAsTheyWere)
{
    Config = Unusual();
    const auto before = Fields(Config);
    TPrefsDialog dialog(nullptr);
    // The step must exist before RunModal, which holds the test until a button or a modal result
    // ends the loop; the changes are made from inside that loop.
    ModalStep step([&] {
        dialog.UndoActiveBox->SetChecked(false);
        dialog.GammaEnabled->SetChecked(false);
        dialog.GammaRedBar->SetPosition(300);
        dialog.ShrinkBox->SetChecked(true);
        dialog.NewsCenterBox->SetChecked(true);
        TypeInto(dialog.IntervalEdit, "99");
        ClickLeft(*dialog.GetCancelButton(), GPoint(10, 10));
    });
    EXPECT_EQ(dialog.RunModal(), 2);
    // Position 300 stands for 300 * 0.01 = 3.0. This shows that the changes did reach the dialog's
    // copy; without it, the comparison of Config would also pass if the step had done nothing.
    EXPECT_EQ(dialog.GetCopy().gamma.red, 3.0) << "the copy changed";
    EXPECT_EQ(Fields(Config), before);
}

TEST_F(PrefsDialogTest, AnUntouchedOkStoresEveryFieldAsItWasLoaded)
{
    Config = Unusual();
    const auto before = Fields(Config);
    TPrefsDialog dialog(nullptr);
    ModalStep step([&] { ClickLeft(*dialog.GetOkButton(), GPoint(10, 10)); });
    EXPECT_EQ(dialog.RunModal(), 1);
    EXPECT_EQ(Fields(Config), before);
}

TEST_F(PrefsDialogTest, UndoLimitsOutsideTheEditsAreClampedByThem)
{
    // Each row gives the loaded limits and what must come back: 2000 MB and 10000 steps become
    // 1000 and 100, zeros become 1 and 1, and values on the upper limits stay.
    const struct {
        int maxMB, maxSteps, storedMB, storedSteps;
    } cases[] = {{2000, 10000, 1000, 100}, {0, 0, 1, 1}, {1000, 100, 1000, 100}};
    for (const auto& c : cases) {
        Config.undo.maxMegabytes = c.maxMB;
        Config.undo.maxSteps = c.maxSteps;
        TPrefsDialog dialog(nullptr);
        // The dialog is not shown here, so loading in the constructor and storing must do the
        // clamping by themselves.
        dialog.StoreControls();
        EXPECT_EQ(Config.undo.maxMegabytes, c.storedMB) << c.maxMB;
        EXPECT_EQ(Config.undo.maxSteps, c.storedSteps) << c.maxSteps;
    }
}

TEST_F(PrefsDialogTest, OkStoresWhatTheControlsShow)
{
    TPrefsDialog dialog(nullptr);
    ModalStep step([&] {
        dialog.UndoMBBox->SetChecked(false);
        dialog.UndoStepsBox->SetChecked(true);
        TypeInto(dialog.UndoStepsEdit, "12");
        // The size box was switched off above, yet the typed 640 must still be stored: the switch
        // and its number are separate settings.
        TypeInto(dialog.UndoMBEdit, "640");
        dialog.RedoActiveBox->SetChecked(false);
        dialog.SaveAsCopyBox->SetChecked(false);
        dialog.NewsCenterBox->SetChecked(false);
        dialog.JpxBox->SetChecked(false);
        dialog.ExifReadBox->SetChecked(false);
        dialog.AutoSizeBox->SetChecked(false);
        dialog.LoopBox->SetChecked(false);
        dialog.ShrinkBox->SetChecked(true);
        dialog.StretchBox->SetChecked(true);
        TypeInto(dialog.IntervalEdit, "20");
        // 45 is beyond the range of the edit and comes back as 30 in the check below.
        TypeInto(dialog.RecentFilesEdit, "45");
        ClickLeft(*dialog.GetOkButton(), GPoint(10, 10));
    });
    EXPECT_EQ(dialog.RunModal(), 1);
    const LW::UndoOptions& undo = Config.undo;
    // The step leaves the undo box alone, so this value has to pass through from the loaded
    // settings.
    EXPECT_TRUE(undo.allowUndo);
    EXPECT_FALSE(undo.limitSize);
    EXPECT_TRUE(undo.limitSteps);
    EXPECT_FALSE(undo.allowRedo);
    EXPECT_EQ(undo.maxSteps, 12);
    EXPECT_EQ(undo.maxMegabytes, 640);
    EXPECT_FALSE(Config.savePicturesAsCopy);
    EXPECT_FALSE(Config.showNewsCenter);
    EXPECT_FALSE(Config.jpxSidecar);
    EXPECT_FALSE(Config.readExif);
    EXPECT_FALSE(Config.autoSize);
    EXPECT_FALSE(Config.slideshowLoop);
    // Shrink counts 1 and stretch counts 2, so both together give 3.
    EXPECT_EQ(Config.slideshowDisplay, 3);
    // The typed interval moved the bar, from which it is stored.
    EXPECT_EQ(dialog.IntervalBar->Position(), 20);
    EXPECT_EQ(Config.slideshowInterval, 20);
    EXPECT_EQ(Config.recentFilesNumber, 30);
}

TEST_F(PrefsDialogTest, DisplayIsOneForShrinkPlusTwoForStretch)
{
    for (int display : {0, 1, 2, 3}) {
        TPrefsDialog dialog(nullptr);
        // Bit 0 is the shrink box and bit 1 the stretch box, so 2 means stretch alone. Both boxes
        // are set in each round because the dialog loads the value that the round before it
        // stored.
        dialog.ShrinkBox->SetChecked((display & 1) != 0);
        dialog.StretchBox->SetChecked((display & 2) != 0);
        dialog.StoreControls();
        EXPECT_EQ(Config.slideshowDisplay, display);
    }
}

TEST_F(PrefsDialogTest, EachGammaBarAndEditMoveTogether)
{
    // The correction is on because the gamma controls are disabled without it.
    Config.gamma = DisplayGammaSettings{true, 1.0, 1.0, 1.0};
    TPrefsDialog dialog(nullptr);
    dialog.Show();
    PumpMessages();
    dialog.GammaRedBar->SetPosition(150);
    // The expected text comes from the edit's own formatter, so the test does not depend on how it
    // writes decimals.
    EXPECT_EQ(std::string(dialog.GammaRedEdit->Text().c_str()), TFloatEdit::FormatValue(1.5f).c_str());
    // A bar position counts hundredths, so 150 gives 1.5, with nothing added.
    EXPECT_EQ(dialog.GetCopy().gamma.red, 150 * 0.01);
    TypeInto(dialog.GammaGreenEdit, "2");
    EXPECT_EQ(dialog.GammaGreenBar->Position(), 200);
    // Typing takes another path than dragging: the copy gets 0.001 more than the typed number, so
    // 2 becomes 2.001 while the bar stands at 200. The sum is not exact in binary, hence the
    // comparison with a small tolerance.
    EXPECT_DOUBLE_EQ(dialog.GetCopy().gamma.green, 2.001);
    // A typed value beyond the range is corrected by the edit first.
    TypeInto(dialog.GammaBlueEdit, "9");
    EXPECT_EQ(dialog.GammaBlueBar->Position(), 700);
    // 9 is first brought back to 7, which puts the bar at 700, and the same 0.001 is then added.
    EXPECT_DOUBLE_EQ(dialog.GetCopy().gamma.blue, 7.001);
    dialog.StoreControls();
    EXPECT_EQ(Config.gamma.red, 1.5);
    // Storing keeps the 2.001 of the copy; a value worked out again from the bar would be 2.0.
    EXPECT_DOUBLE_EQ(Config.gamma.green, 2.001);
}

TEST_F(PrefsDialogTest, TheUndoControlsFollowTheirBoxes)
{
    Config.undo.allowUndo = false;
    Config.undo.limitSize = true;
    Config.undo.limitSteps = false;
    TPrefsDialog dialog(nullptr);
    dialog.Show();
    PumpMessages();
    // Reads the live state at each call, in the order size edit, steps edit, size box, steps box,
    // redo box. The tuples below follow that order.
    const auto enabled = [&] {
        return std::make_tuple(dialog.UndoMBEdit->Enabled(), dialog.UndoStepsEdit->Enabled(),
                               dialog.UndoMBBox->Enabled(), dialog.UndoStepsBox->Enabled(),
                               dialog.RedoActiveBox->Enabled());
    };
    // The size limit is switched on in the settings, but with undo off that does not enable its
    // edit.
    EXPECT_EQ(enabled(), std::make_tuple(false, false, false, false, false));
    // A value typed before a box is clicked survives the reload.
    TypeInto(dialog.UndoMBEdit, "750");
    dialog.UndoActiveBox->SetChecked(true);
    // An edit needs both undo and its own box, while the boxes need undo only. The size limit was
    // loaded as on and the steps limit as off, so just the size edit opens up.
    EXPECT_EQ(enabled(), std::make_tuple(true, false, true, true, true));
    EXPECT_EQ(dialog.UndoMBEdit->Position(), 750);
    dialog.UndoStepsBox->SetChecked(true);
    dialog.UndoMBBox->SetChecked(false);
    EXPECT_EQ(enabled(), std::make_tuple(false, true, true, true, true));
    dialog.UndoActiveBox->SetChecked(false);
    EXPECT_EQ(enabled(), std::make_tuple(false, false, false, false, false));
    // The copy follows the click at once, without StoreControls.
    EXPECT_FALSE(dialog.GetCopy().undo.allowUndo);

    // The description box follows the JPX box; the gamma controls follow the correction.
    dialog.JpxBox->SetChecked(false);
    EXPECT_FALSE(dialog.JpxDescriptionBox->Enabled());
    dialog.JpxBox->SetChecked(true);
    EXPECT_TRUE(dialog.JpxDescriptionBox->Enabled());
    // This test does not set the gamma switch itself, so it counts on Config starting with the
    // correction off.
    EXPECT_FALSE(dialog.GammaRedBar->Enabled());
    dialog.GammaEnabled->SetChecked(true);
    EXPECT_TRUE(dialog.GammaRedBar->Enabled());
    EXPECT_TRUE(dialog.GammaBlueEdit->Enabled());
}

TEST_F(PrefsDialogTest, TheTestPictureAndItsPatches)
{
    // With the correction off the gammas have no effect and each patch stays 127. With it on, a
    // gamma of 1.0 also leaves 127, while green at 2.0 gives 255 * (127 / 255)^(1 / 2) = 179.96,
    // cut down to 179.
    const struct {
        bool on;
        double red, green, blue;
        std::uint32_t r, g, b;
    } cases[] = {
        {false, 2.0, 0.5, 3.0, 127, 127, 127},
        {true, 1.0, 2.0, 1.0, 127, 179, 127},
    };
    for (const auto& c : cases) {
        Config.gamma = DisplayGammaSettings{c.on, c.red, c.green, c.blue};
        TPrefsDialog dialog(nullptr);
        TImage* image = dialog.GammaImage;
        // The size is asserted before any pixel is read, as the reads below go as far as column 59
        // and row 129. The picture is there without the dialog being shown.
        ASSERT_EQ(image->Picture()->Width(), 60);
        ASSERT_EQ(image->Picture()->Height(), 130);
        // Border black; checkerboards: red in rows 1..33, green, blue, then grey in rows 98..128.
        EXPECT_EQ(PixelOf(image, 0, 5), 0u);
        EXPECT_EQ(PixelOf(image, 59, 129), 0u);
        // A checkerboard pixel is lit where column plus row is odd: 2 + 1 = 3 is red, 1 + 1 = 2 is
        // black. The points in the other three fields have odd sums too: 35, 67 and 129.
        EXPECT_EQ(PixelOf(image, 2, 1), 0xFF0000u);
        EXPECT_EQ(PixelOf(image, 1, 1), 0u);
        EXPECT_EQ(PixelOf(image, 1, 34), 0x00FF00u);
        EXPECT_EQ(PixelOf(image, 1, 66), 0x0000FFu);
        EXPECT_EQ(PixelOf(image, 2, 127), 0xFFFFFFu);
        // Patches: q = 32, columns 15..44, rows 8..23, then moved down by 33, 33 and 32 (the last ends at 121).
        EXPECT_EQ(PixelOf(image, 15, 8), c.r << 16);
        EXPECT_EQ(PixelOf(image, 44, 23), c.r << 16);
        // Column 14 plus row 8 is even, so the checkerboard is black here; a patch one column too
        // wide would show its colour instead.
        EXPECT_EQ(PixelOf(image, 14, 8), 0u) << "left of the patch";
        // Row 41 is the first patch row 8 moved down by 33; 74 and 106 follow by adding 33 and 32.
        // The last patch joins the three channels, each with its own correction.
        EXPECT_EQ(PixelOf(image, 20, 41), c.g << 8);
        EXPECT_EQ(PixelOf(image, 20, 74), c.b);
        EXPECT_EQ(PixelOf(image, 20, 106), c.r << 16 | c.g << 8 | c.b);
        EXPECT_EQ(PixelOf(image, 20, 121), c.r << 16 | c.g << 8 | c.b);
    }
}

TEST_F(PrefsDialogTest, EveryConstructionIsCounted)
{
    CoreFactories factories;
    factories.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
    Core core(factories);
    ASSERT_TRUE(core.Init());
    // The dialog finds the usage log through TheCore, so it is set only after Init succeeded and
    // cleared before the local core goes out of scope. The dialogs are constructed without being
    // shown, as construction alone must count.
    TheCore = &core;
    { TPrefsDialog first(nullptr); }
    { TPrefsDialog second(nullptr); }
    EXPECT_EQ(core.GetUserLogSrv()->Get("PrefsDlgOpened"), 2);
    TheCore = nullptr;
}

// Every sheet shows its contents whole below the two rows of tabs: each control of a sheet lies
// inside the page control's display area, and the bottom line of each sheet's frame is drawn on
// the screen.
TEST_F(PrefsDialogTest, EverySheetShowsItsContentsWhole)
{
    TPrefsDialog dialog(nullptr);
    ModalStep step([&] {
        RECT window{};
        GetWindowRect(dialog.Handle(), &window);
        for (int page = 0; page < dialog.PageControl1->PageCount(); ++page) {
            TTabSheet* sheet = dialog.PageControl1->Pages(page);
            SCOPED_TRACE(sheet->Caption().c_str());
            // The sheet is made active and all painting is finished before the image is taken;
            // otherwise the image could still show the sheet before it.
            dialog.PageControl1->SetActivePageIndex(page);
            PaintNow();
            lwplatform::PaintPendingWindows();
            const QImage image = lwplatform::PresentedTopLevelImage(dialog.Handle());
            const TRect display = dialog.PageControl1->DisplayRect();
            const TPoint origin = dialog.PageControl1->ClientToScreen(TPoint(0, 0));
            const TPoint sheetOrigin = sheet->ClientToScreen(TPoint(0, 0));
            for (int i = 0; i < sheet->ControlCount(); ++i) {
                const TControl* control = sheet->Controls(i);
                // Subtracting the two screen origins turns the control's position in its sheet
                // into one in the page control, the coordinates in which the display area is
                // given.
                const int bottom = sheetOrigin.y - origin.y + control->Top() + control->Height();
                EXPECT_LE(bottom, display.bottom) << control->ClassName().c_str() << " reaches below the sheet";
                if (!dynamic_cast<const TGroupBox*>(control))
                    continue;
                // The frame's bottom line is drawn with the sheet's ground on both sides of it: most
                // of its row differs from the ground, the rows 3 above and 3 below are ground.
                const int y = sheetOrigin.y - window.top + control->Top() + control->Height() - 2;
                // Four pixels are left out at each end, so the corners of the frame do not count.
                const int left = sheetOrigin.x - window.left + control->Left() + 4;
                const int width = control->Width() - 8;
                const QRgb ground = image.pixel(left, y - 3);
                int drawn = 0;
                int groundBelow = 0;
                for (int x = left; x < left + width; ++x) {
                    // The two tolerances differ on purpose: a pixel of the line must stand out
                    // from the ground by more than 16, while a pixel below the frame must equal
                    // the ground exactly.
                    drawn += lwtest::NearColour(image.pixel(x, y), ground, 16) ? 0 : 1;
                    groundBelow += lwtest::NearColour(image.pixel(x, y + 3), ground, 0) ? 1 : 0;
                }
                // Three quarters of the row is enough: with a width of 200, more than 150 pixels
                // must be drawn.
                EXPECT_GT(drawn, width * 3 / 4) << "the frame's bottom line is drawn";
                EXPECT_GT(groundBelow, width * 3 / 4) << "the sheet goes on below the frame";
            }
        }
        // Setting the result ends the modal loop without a click, and RunModal then returns that
        // same 2, the value Cancel gives.
        dialog.SetModalResult(2);
    });
    EXPECT_EQ(dialog.RunModal(), 2);
}

TEST_F(PrefsDialogTest, ScreenshotsOfTheFourSheets)
{
    Config = Unusual();
    TPrefsDialog dialog(nullptr);
    // Checked before the step runs, because the step changes the active page.
    EXPECT_EQ(dialog.PageControl1->ActivePage(), dialog.OtherSheet);
    EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Instellingen");
    ModalStep step([&] {
        // The file names go by page index, so they must keep the order of the sheets, and the
        // loop's 4 must match their number.
        const char* names[] = {"prefs_gamma.png", "prefs_undo.png", "prefs_slideshow.png", "prefs_other.png"};
        for (int page = 0; page < 4; ++page) {
            dialog.PageControl1->SetActivePageIndex(page);
            EXPECT_TRUE(SaveOpaqueScreenshot(dialog.Handle(), names[page]));
        }
        dialog.SetModalResult(2);
    });
    EXPECT_EQ(dialog.RunModal(), 2);
}

} // namespace
