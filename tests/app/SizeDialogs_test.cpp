// The new-picture, canvas-size and scale dialogs, driven by typed text and control setters: the
// remembered values, the ratio arithmetic, the edits' repairs, the bounds every handed-out size
// keeps, and screenshots.
#include <string>

#include "app/DialogMemory.h"
#include "app/NewDialog.h"
#include "app/PageSizeDialog.h"
#include "app/SizeDialog.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/GcEdit.h"
#include "kit/GcNumEdit.h"
#include "kit/TIntEdit.h"
#include "kit/TMyColorDialog.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/support/ScreenshotChecks.h"

namespace {

// The text is copied into a std::string, so the EXPECT_EQ checks compare contents with literals
// and std::to_string results, not pointers.
std::string TextOf(const TControl* control)
{
    return control->Text().c_str();
}

class SizeDialogsTest : public SkinnedDialogTest {};

// The pixels of the area of the image that differ in darkness from the text drawn alone in the
// font at (0, 0) on a white ground of the area's size; *alone gets the dark pixels of that text.
int InkDifferenceOfSize(const QImage& image, const QRect& area, const TFont& font, const AnsiString& text, int* alone)
{
    TBitmap bitmap;
    // The loop below reads four bytes per pixel from the scan lines, so the format has to be 32
    // bits.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(area.width(), area.height());
    TCanvas* canvas = bitmap.Canvas();
    // The ground is painted white before the text goes on it, so every pixel the glyphs leave
    // alone counts as no ink.
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, area.width(), area.height()));
    canvas->Font()->Assign(font);
    canvas->TextOut(0, 0, text);
    *alone = 0;
    int differing = 0;
    for (int y = 0; y < area.height(); ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            // A pixel is ink when all three channels are at most 90: (80, 80, 80) counts, (80, 80,
            // 120) does not, and so pale edge smoothing is left out. The limit is the same for
            // each channel, so their order in the bitmap does not matter.
            const bool inkAlone = row[4 * x] <= 90 && row[4 * x + 1] <= 90 && row[4 * x + 2] <= 90;
            // The bitmap starts at (0, 0) while the image holds the whole window, so the area's
            // corner is added on this side alone.
            const QRgb p = image.pixel(area.left() + x, area.top() + y);
            const bool inkShown = qRed(p) <= 90 && qGreen(p) <= 90 && qBlue(p) <= 90;
            *alone += inkAlone ? 1 : 0;
            // Both directions count: ink that is missing on the screen and ink that was added
            // there.
            differing += inkAlone != inkShown ? 1 : 0;
        }
    }
    return differing;
}

// ---- New picture ----

TEST_F(SizeDialogsTest, TheNewPictureDialogOffersItsLastAcceptedValues)
{
    {
        TNewDialog dialog(nullptr);
        EXPECT_EQ(dialog.StandardBox->ItemIndex(), 5);
        EXPECT_EQ(TextOf(dialog.StandardBox), "800 x 600");
        EXPECT_EQ(dialog.GetWidth(), 800);
        EXPECT_EQ(dialog.GetHeight(), 600);
        EXPECT_EQ(dialog.GetDpiX(), 72);
        EXPECT_EQ(dialog.GetDpiY(), 72);
        EXPECT_EQ(dialog.GetPaperColor(), 0xFFFFFFu);
        // The step is set up before RunModal, which does not return until the dialog is ended; the
        // click on OK as its last action gives the result 1 expected below.
        ModalStep step([&] {
            EXPECT_TRUE(SaveOpaqueScreenshot(dialog.Handle(), "new_picture.png"));
            // A standard size fills both edits; typing a size leaves the list alone.
            dialog.StandardBox->SetItemIndex(2);
            // The index was set from code, so the change handler is called by hand to carry the
            // chosen size into the two edits.
            dialog.StandardBoxChange(dialog.StandardBox);
            EXPECT_EQ(dialog.GetWidth(), 120);
            EXPECT_EQ(dialog.GetHeight(), 100);
            TypeInto(dialog.WidthEdit->GetHostEdit(), "640");
            TypeInto(dialog.HeightEdit->GetHostEdit(), "480");
            TypeInto(dialog.DpiXEdit->GetHostEdit(), "300");
            // A resolution of 0 lies below the edit's range and is raised to 1, which the
            // remembered dpiY shows further down.
            TypeInto(dialog.DpiYEdit->GetHostEdit(), "0");
            EXPECT_EQ(dialog.StandardBox->ItemIndex(), 2);
            ClickLeft(*dialog.GetOkButton(), GPoint(10, 10));
        });
        EXPECT_EQ(dialog.RunModal(), 1);
    }
    // The values are read after the first dialog is destroyed, so they must live outside it. The
    // size index stays 2 although the typed 640 x 480 is not that entry's 120 x 100.
    const NewPictureMemory& memory = RememberedDialogValues().newPicture;
    EXPECT_EQ(memory.sizeIndex, 2);
    EXPECT_EQ(memory.width, 640);
    EXPECT_EQ(memory.height, 480);
    EXPECT_EQ(memory.dpiX, 300);
    EXPECT_EQ(memory.dpiY, 1) << "the edit keeps 1..10000";
    {
        // The second dialog is cancelled. Its typed 99999 is cut to 32000 at once, but that width
        // must not reach the memory, so the third dialog still offers 640.
        TNewDialog dialog(nullptr);
        ModalStep step([&] {
            TypeInto(dialog.WidthEdit->GetHostEdit(), "99999");
            EXPECT_EQ(dialog.GetWidth(), 32000);
            ClickLeft(*dialog.GetCancelButton(), GPoint(10, 10));
        });
        EXPECT_EQ(dialog.RunModal(), 2);
    }
    TNewDialog again(nullptr);
    EXPECT_EQ(again.GetWidth(), 640);
    EXPECT_EQ(again.GetDpiX(), 300);
    EXPECT_EQ(again.StandardBox->ItemIndex(), 2);
}

// The captions of the size group are not covered by their fields: each caption's text, measured in
// its font, ends before the fields of its row, and no white field pixel lies on it on the screen.
TEST_F(SizeDialogsTest, TheNewPictureCaptionsAreNotCoveredByTheirFields)
{
    TNewDialog dialog(nullptr);
    // The dialog has to be shown and its pending painting finished before the image is taken, or
    // the captions would not be on it yet.
    dialog.Show();
    PaintNow();
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(dialog.Handle());
    ASSERT_FALSE(image.isNull());
    // The window's corner on the screen is needed to turn the captions' screen positions into
    // positions in the image.
    RECT window{};
    GetWindowRect(dialog.Handle(), &window);
    // Each caption is paired with the left edge of the field in its row; both are measured in the
    // group box, so they can be compared directly.
    const struct {
        TLabel* caption;
        int fieldLeft;  // in the group
    } rows[] = {
        {dialog.Label7, dialog.StandardBox->Left()},
        {dialog.Label2, dialog.WidthEdit->GetLeft()},
        {dialog.Label3, dialog.HeightEdit->GetLeft()},
        {dialog.Label1, dialog.PaperColorChooser->GetLeft()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption->Caption().c_str());
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*row.caption->Font());
        // The width is measured in the label's own font; any other font would make both limits
        // below meaningless.
        const int text = measure.Canvas()->TextWidth(row.caption->Caption());
        // Two separate limits: the text must end before the field starts, and it must fit the
        // label itself, which could otherwise cut it off.
        EXPECT_LE(row.caption->Left() + text, row.fieldLeft);
        EXPECT_LE(text, row.caption->Width());
        // The label's position is relative to the group box, so it goes to screen coordinates
        // first and then, less the window's corner, into the image.
        const TPoint at = dialog.GroupBox1->ClientToScreen(TPoint(row.caption->Left(), row.caption->Top()));
        const QRect area(at.x - window.left, at.y - window.top, text, row.caption->Height());
        // The caption on the screen is its text drawn alone: a field over its end would take ink
        // away or add its own.
        int alone = 0;
        const int differing = InkDifferenceOfSize(image, area, *row.caption->Font(), row.caption->Caption(), &alone);
        // Without this check a caption with no dark pixels would pass the comparison below with 0
        // differences against a limit of 0.
        EXPECT_GT(alone, 0);
        // Up to a twentieth of the ink may differ: 200 dark pixels allow 10 differences. Under 20
        // dark pixels the integer division gives 0, so the match must be exact.
        EXPECT_LE(differing, alone / 20) << "a field covers the caption";
    }
}

TEST_F(SizeDialogsTest, TheNewPictureColourIsShownCorrectedButHandedOutAsChosen)
{
    Config.gamma = DisplayGammaSettings{true, 2.0, 2.0, 2.0};
    // The provider is set before InitDisplayGamma, so the tables come from the exponents of 2.0
    // configured above, and both happen before the dialog is made.
    SetDisplayGammaSettingsProvider([] { return Config.gamma; });
    InitDisplayGamma();
    // The colour goes into the memory before the dialog is constructed, because that is where a
    // new dialog takes its starting values from.
    RememberedDialogValues().newPicture.paperColor = 0x406080;
    TNewDialog dialog(nullptr);
    EXPECT_EQ(dialog.PaperColorChooser->GetColor() & 0xFFFFFF,
              static_cast<std::uint32_t>(ApplyDisplayGamma(0x406080, GetDisplayGammaTables())));
    // The chooser holds the corrected colour, yet the dialog hands out the uncorrected one. If OK
    // stored the shown colour instead, each round of opening and accepting would apply the
    // correction once more.
    EXPECT_EQ(dialog.GetPaperColor(), 0x406080u);
    dialog.OkClick();
    EXPECT_EQ(RememberedDialogValues().newPicture.paperColor, 0x406080u) << "no gamma drift";
}

// ---- Canvas size ----

struct CanvasCase {
    const char* what;
    int oldWidth, oldHeight;
    // Index into the dialog's ratio list; in the table 0 is 1:1, 4 is 16:9 and 8 is 9:16.
    int ratio;   // -1: none chosen
    // Used just for cases with a ratio: false enlarges one side until the ratio fits, true cuts
    // one side.
    bool crop;
    // Null means that nothing is typed into this side's edit.
    const char* typedWidth;
    const char* typedHeight;
    bool keepRatio;
    int width, height;
};

TEST_F(SizeDialogsTest, CanvasSizesFromRatiosAndTypedSides)
{
    // Keeping 400 x 300 at 16:9 widens it to 300 * 16 / 9 = 533, cropping lowers it to 400 * 9 /
    // 16 = 225. At 9:16, 30000 wide would need 53333 rows and is bounded to 32000 with the width
    // unchanged. With the ratio kept, 5 of 1000000 columns leaves 0 rows, raised to 1, and 100
    // columns from a 1 x 1000000 picture stop at 32000 rows.
    const CanvasCase cases[] = {
        {"16:9 keep", 400, 300, 4, false, nullptr, nullptr, false, 533, 300},
        {"16:9 crop", 400, 300, 4, true, nullptr, nullptr, false, 400, 225},
        {"1:1 keep", 400, 300, 0, false, nullptr, nullptr, false, 400, 400},
        {"1:1 crop", 400, 300, 0, true, nullptr, nullptr, false, 300, 300},
        {"9:16 keep, tall result bounded", 30000, 20000, 8, false, nullptr, nullptr, false, 30000, 32000},
        {"typed width, kept ratio", 400, 300, -1, false, "800", nullptr, true, 800, 600},
        {"typed height, kept ratio", 400, 300, -1, false, nullptr, "150", true, 200, 150},
        {"typed width, free", 400, 300, -1, false, "800", nullptr, false, 800, 300},
        {"'-' is raised to 1", 400, 300, -1, false, "-", nullptr, false, 1, 300},
        {"'abc' keeps the width", 400, 300, -1, false, "abc", nullptr, false, 400, 300},
        {"beyond the range", 400, 300, -1, false, "70000", nullptr, false, 32000, 300},
        {"derived 0 becomes 1", 1000000, 1, -1, false, "5", nullptr, true, 5, 1},
        {"derived side bounded", 1, 1000000, -1, false, "100", nullptr, true, 100, 32000},
    };
    for (const CanvasCase& c : cases) {
        TPageSizeDialog dialog(nullptr);
        // The original size is the base of the ratio arithmetic, so it is set before anything is
        // chosen or typed.
        dialog.SetOriginalSize(c.oldWidth, c.oldHeight);
        dialog.Show();
        PumpMessages();
        dialog.SizeRelation->SetChecked(c.keepRatio);
        if (c.ratio >= 0) {
            // The fit is chosen before the ratio, so the handler below already computes with it.
            if (c.crop)
                dialog.RadioCrop->SetChecked(true);
            dialog.AspectList->SetItemIndex(c.ratio);
            dialog.AspectListChange(dialog.AspectList);
            // Applying the ratio rewrites the size edits. A typed size clears the list, but the
            // handler's own writing must not, so the index has to survive here.
            EXPECT_FALSE(dialog.SizeRelation->Checked()) << c.what;
            EXPECT_EQ(dialog.AspectList->ItemIndex(), c.ratio) << c.what;
        }
        if (c.typedWidth)
            TypeInto(dialog.WidthEdit, c.typedWidth);
        if (c.typedHeight)
            TypeInto(dialog.HeightEdit, c.typedHeight);
        EXPECT_EQ(dialog.GetNewWidth(), c.width) << c.what;
        EXPECT_EQ(dialog.GetNewHeight(), c.height) << c.what;
        // The edits show what is handed out.
        EXPECT_EQ(TextOf(dialog.WidthEdit), std::to_string(c.width)) << c.what;
        // For repaired input this is the repaired number and not what was typed: "70000" reads
        // 32000 afterwards.
        EXPECT_EQ(TextOf(dialog.HeightEdit), std::to_string(c.height)) << c.what;
        dialog.Hide();
    }
}

TEST_F(SizeDialogsTest, TheFitChoiceFollowsTheRatioList)
{
    TPageSizeDialog dialog(nullptr);
    dialog.SetOriginalSize(400, 300);
    dialog.Show();
    PumpMessages();
    EXPECT_EQ(TextOf(dialog.SizeLabel), "Originele afmeting: 400 x 300 pixels");
    EXPECT_EQ(dialog.PositionBox->ItemIndex(), 4);
    EXPECT_TRUE(dialog.SizeRelation->Checked());
    // Keep and crop say how a ratio is fitted, so with no ratio chosen both are disabled.
    EXPECT_FALSE(dialog.RadioKeep->Enabled());
    EXPECT_FALSE(dialog.RadioCrop->Enabled());
    dialog.AspectList->SetItemIndex(1);
    dialog.AspectListChange(dialog.AspectList);
    EXPECT_TRUE(dialog.RadioKeep->Enabled());
    EXPECT_TRUE(dialog.RadioCrop->Enabled());
    // Switching to crop applies the ratio again: 3:2 of 400 x 300 cut to 400 x 267.
    dialog.RadioCrop->SetChecked(true);
    // 400 * 2 / 3 is 266.67, so the derived side is rounded to the nearest pixel; cutting off the
    // fraction would give 266.
    EXPECT_EQ(dialog.GetNewHeight(), 267);
    EXPECT_EQ(dialog.AspectList->ItemIndex(), 1);
    // Checking keep ratio clears the ratio and disables the choice.
    dialog.SizeRelation->SetChecked(true);
    EXPECT_EQ(dialog.AspectList->ItemIndex(), -1);
    EXPECT_FALSE(dialog.RadioKeep->Enabled());
    // So does editing a size.
    dialog.AspectList->SetItemIndex(2);
    dialog.AspectListChange(dialog.AspectList);
    // The height is typed while a ratio is active, so the change in the edit must drop the ratio
    // by itself, with no handler called from here.
    TypeInto(dialog.HeightEdit, "100");
    EXPECT_EQ(dialog.AspectList->ItemIndex(), -1);
    EXPECT_FALSE(dialog.RadioCrop->Enabled());
}

TEST_F(SizeDialogsTest, TheCanvasDialogRemembersOnlyAfterOk)
{
    {
        TPageSizeDialog dialog(nullptr);
        dialog.SetOriginalSize(400, 300);
        ModalStep step([&] {
            dialog.PositionBox->SetItemIndex(0);
            dialog.AspectList->SetItemIndex(4);
            dialog.AspectListChange(dialog.AspectList);
            ClickLeft(*dialog.GetCancelButton(), GPoint(10, 10));
        });
        EXPECT_EQ(dialog.RunModal(), 2);
        // The cancelled choices, ratio 4 and anchor 0, left no trace: the memory still holds its
        // starting values, no ratio and anchor 4.
        EXPECT_EQ(RememberedDialogValues().canvasSize.ratioIndex, -1);
        EXPECT_EQ(RememberedDialogValues().canvasSize.anchor, 4);
    }
    {
        TPageSizeDialog dialog(nullptr);
        dialog.SetOriginalSize(400, 300);
        ModalStep step([&] {
            dialog.PositionBox->SetItemIndex(8);
            // Crop is set while no ratio is chosen yet; it takes effect when the ratio is applied
            // two lines on, giving 400 x 225.
            dialog.RadioCrop->SetChecked(true);
            dialog.AspectList->SetItemIndex(4);
            dialog.AspectListChange(dialog.AspectList);
            EXPECT_TRUE(SaveOpaqueScreenshot(dialog.Handle(), "canvas_size.png"));
            ClickLeft(*dialog.GetOkButton(), GPoint(10, 10));
        });
        EXPECT_EQ(dialog.RunModal(), 1);
        EXPECT_EQ(dialog.GetAnchor(), 8);
        EXPECT_EQ(dialog.GetNewWidth(), 400);
        EXPECT_EQ(dialog.GetNewHeight(), 225);
    }
    const CanvasSizeMemory& memory = RememberedDialogValues().canvasSize;
    // Choosing a ratio unchecked the keep-ratio box, and OK stored it in that state.
    EXPECT_FALSE(memory.keepRatio);
    EXPECT_EQ(memory.anchor, 8);
    EXPECT_EQ(memory.ratioIndex, 4);
    EXPECT_TRUE(memory.crop);
    // Shown again without the filling running the ratio handlers: a remembered keep-ratio box
    // stays checked beside the remembered crop choice.
    RememberedDialogValues().canvasSize.keepRatio = true;
    TPageSizeDialog again(nullptr);
    again.SetOriginalSize(640, 480);
    EXPECT_TRUE(again.SizeRelation->Checked());
    EXPECT_TRUE(again.RadioCrop->Checked());
    EXPECT_EQ(again.AspectList->ItemIndex(), 4);
    EXPECT_EQ(again.PositionBox->ItemIndex(), 8);
    EXPECT_EQ(again.GetNewWidth(), 640);
    // The remembered ratio index 4 counts as a chosen ratio, so the fit choice is enabled without
    // the list being touched.
    EXPECT_TRUE(again.RadioKeep->Enabled());
}

TEST_F(SizeDialogsTest, ThePaperColourGlyphShowsTheColourThroughTheGammaTables)
{
    // One exponent differs from the other two, so this correction changes the balance of the
    // channels and not just the brightness.
    Config.gamma = DisplayGammaSettings{true, 2.0, 1.0, 1.0};
    SetDisplayGammaSettingsProvider([] { return Config.gamma; });
    InitDisplayGamma();
    RememberedDialogValues().canvasSize.paperColor = 0x406080;
    TPageSizeDialog dialog(nullptr);
    TBitmap* glyph = dialog.PaperColor->Glyph();
    const auto shown = static_cast<std::uint32_t>(ApplyDisplayGamma(0x406080, GetDisplayGammaTables()));
    // Reads a glyph pixel as one 32-bit value, which needs a 32-bit glyph, and masks off the top
    // byte so that just the colour is compared.
    const auto at = [glyph](int x, int y) { return static_cast<const std::uint32_t*>(glyph->ScanLine(y))[x] & 0xFFFFFF; };
    // The coloured field runs from (3, 2) to (21, 14) inclusive, 19 x 13 pixels; (22, 15) is the
    // first pixel diagonally outside it.
    EXPECT_EQ(at(3, 2), shown);
    EXPECT_EQ(at(21, 14), shown);
    EXPECT_NE(at(22, 15), shown);
    EXPECT_EQ(dialog.GetPaperColor(), 0x406080u);
}

// ---- Scale ----

struct ScaleCase {
    const char* what;
    int oldWidth, oldHeight;
    bool keepRatio;
    // A member pointer selects the one edit the case types into; the loop applies it to that
    // case's dialog as dialog.*c.edit.
    TEdit* TSizeDialog::*edit;
    const char* typed;
    int width, height;
    // The expected percentages are texts, since they are compared with what the edits show.
    const char* prozX;
    const char* prozY;
};

TEST_F(SizeDialogsTest, ScaleSizesFromPixelsAndPercentages)
{
    // Fractions are cut off here: 150 per cent of 333 is 499.5 and gives 499, and 100 of 640
    // columns is 15.6 per cent and shows 15. In the bounded case 32000 per cent of 640 would be
    // 204800, so the width stops at 32000 and the height follows it, 480 * 32000 / 640 = 24000,
    // while the percentage edits keep 32000.
    const ScaleCase cases[] = {
        {"pixels, kept ratio", 640, 480, true, &TSizeDialog::PixelX, "320", 320, 240, "50", "50"},
        {"height pixels, kept ratio", 640, 480, true, &TSizeDialog::PixelY, "960", 1280, 960, "200", "200"},
        {"per cent of 333", 333, 100, false, &TSizeDialog::ProzX, "150", 499, 100, "150", "100"},
        {"free width", 640, 480, false, &TSizeDialog::PixelX, "100", 100, 480, "15", "100"},
        {"free height per cent", 640, 480, false, &TSizeDialog::ProzY, "25", 640, 120, "100", "25"},
        {"'-' raised to 1", 640, 480, false, &TSizeDialog::PixelX, "-", 1, 480, "0", "100"},
        {"'abc' keeps the value", 640, 480, false, &TSizeDialog::PixelX, "abc", 640, 480, "100", "100"},
        {"per cent bounded", 640, 480, true, &TSizeDialog::ProzX, "32000", 32000, 24000, "32000", "32000"},
        {"derived side bounded", 1, 1000000, true, &TSizeDialog::PixelX, "100", 100, 32000, "10000", "10000"},
        {"derived 0 becomes 1", 1000000, 1, true, &TSizeDialog::PixelX, "10", 10, 1, "0", "0"},
    };
    for (const ScaleCase& c : cases) {
        // The keep-ratio state is passed through the memory, so it must be set before the
        // constructor runs.
        RememberedDialogValues().scale.keepRatio = c.keepRatio;
        TSizeDialog dialog(nullptr);
        dialog.SetOriginalSize(c.oldWidth, c.oldHeight);
        dialog.Show();
        PumpMessages();
        TypeInto(dialog.*c.edit, c.typed);
        EXPECT_EQ(dialog.GetNewWidth(), c.width) << c.what;
        EXPECT_EQ(dialog.GetNewHeight(), c.height) << c.what;
        // One edit was typed into, but all four are checked: the others have to follow it, and a
        // repaired entry has to show its repaired number.
        EXPECT_EQ(TextOf(dialog.PixelX), std::to_string(c.width)) << c.what;
        EXPECT_EQ(TextOf(dialog.PixelY), std::to_string(c.height)) << c.what;
        EXPECT_EQ(TextOf(dialog.ProzX), c.prozX) << c.what;
        EXPECT_EQ(TextOf(dialog.ProzY), c.prozY) << c.what;
        dialog.Hide();
    }
}

TEST_F(SizeDialogsTest, ScaleResolutionsTakeTheEditsAndTheUpDownsWithinTheirRange)
{
    TSizeDialog dialog(nullptr);
    dialog.SetOriginalSize(640, 480);
    dialog.SetResolution(300, 150);
    dialog.Show();
    PumpMessages();
    EXPECT_EQ(TextOf(dialog.DpiXEdit), "300");
    EXPECT_EQ(dialog.DpiYEditA->Position(), 150);
    TypeInto(dialog.DpiXEdit, "5");
    EXPECT_EQ(dialog.GetDpiX(), 5) << "the main window raises it to 10";
    bool allow = true;
    // 0, 10001 and -3 lie outside 1..10000. The handler is called directly with each as the
    // proposed position, and the resolution must stay at the 150 set before.
    for (short value : {short(0), short(10001), short(-3)}) {
        dialog.DpiYEditAChangingEx(dialog.DpiYEditA, allow, value);
        EXPECT_EQ(dialog.GetDpiY(), 150) << value;
    }
    // 10000 and, below, 1 are the ends of the range and are both accepted.
    dialog.DpiYEditAChangingEx(dialog.DpiYEditA, allow, 10000);
    EXPECT_EQ(dialog.GetDpiY(), 10000);
    dialog.DpiXEditAChangingEx(dialog.DpiXEditA, allow, 1);
    EXPECT_EQ(dialog.GetDpiX(), 1);
}

TEST_F(SizeDialogsTest, TheScaleDialogRemembersKeepRatioAndInterpolationOnlyAfterOk)
{
    EXPECT_TRUE(RememberedDialogValues().scale.keepRatio);
    EXPECT_EQ(RememberedDialogValues().scale.interpolation, 1);
    // The pass that cancels (2) comes before the one that accepts (1). The second dialog must
    // therefore still start with the default values, which shows that cancelling stored nothing.
    for (int result : {2, 1}) {
        TSizeDialog dialog(nullptr);
        dialog.SetOriginalSize(640, 480);
        EXPECT_TRUE(dialog.RatioBox->Checked());
        EXPECT_EQ(dialog.GetInterpolation(), 1);
        // An assertion, because the next lines dereference this button.
        ASSERT_NE(dialog.InterpolationGroup->Buttons(2), nullptr);
        EXPECT_EQ(TextOf(dialog.InterpolationGroup->Buttons(2)), "kubiek (langzaam)");
        EXPECT_TRUE(dialog.InterpolationGroup->Buttons(1)->Checked());
        ModalStep step([&] {
            dialog.RatioBox->SetChecked(false);
            dialog.InterpolationGroup->SetItemIndex(2);
            if (result == 1) {
                EXPECT_TRUE(SaveOpaqueScreenshot(dialog.Handle(), "scale.png"));
            }
            ClickLeft(result == 1 ? *dialog.GetOkButton() : *dialog.GetCancelButton(), GPoint(10, 10));
        });
        EXPECT_EQ(dialog.RunModal(), result);
    }
    EXPECT_FALSE(RememberedDialogValues().scale.keepRatio);
    EXPECT_EQ(RememberedDialogValues().scale.interpolation, 2);
    // Checking keep ratio couples the height to the width at once.
    TSizeDialog dialog(nullptr);
    dialog.SetOriginalSize(640, 480);
    dialog.Show();
    PumpMessages();
    TypeInto(dialog.PixelX, "320");
    // The accepted pass left keep ratio unchecked in the memory, so this dialog starts uncoupled
    // and the height stays at 480.
    EXPECT_EQ(dialog.GetNewHeight(), 480);
    dialog.RatioBox->SetChecked(true);
    // The height is derived from the width typed earlier: 480 * 320 / 640 = 240, which is 50 per
    // cent.
    EXPECT_EQ(dialog.GetNewHeight(), 240);
    EXPECT_EQ(TextOf(dialog.ProzY), "50");
}

} // namespace
