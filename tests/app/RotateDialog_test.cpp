// The free-rotation dialog: the angle edit and dial moving each other, the live preview, the
// remembered crop choice, the size kept in the settings, and a screenshot at 30 degrees.
#include <cstdint>
#include <memory>

#include "app/DialogMemory.h"
#include "app/MainFormBase.h"
#include "app/RotateDialog.h"
#include "controls/DirectionControl.h"
#include "controls/PreviewBoxEx3.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"
#include "kit/GcButton.h"
#include "kit/GcEdit.h"
#include "kit/GcNumEdit.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/support/ScreenshotChecks.h"

namespace {

// A gradient picture: red across, green down.
std::unique_ptr<LW::Picture> GradientPicture(int w, int h)
{
    auto picture = std::make_unique<LW::Picture>(GSize(w, h));
    std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
    // Red and green grow from 0 to just under 255, and the middle is 127 in both: x = 200 of 400
    // gives 200 * 255 / 400 = 127. Blue stays 0x60 everywhere, which lets the screenshot test tell
    // picture pixels from black ones.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>(x * 255 / w) << 16 |
                              static_cast<std::uint32_t>(y * 255 / h) << 8 | 0x60;
    return picture;
}

// Stands in for the main window. Only GetActivePicture matters to these tests; the other overrides
// do nothing or return a fixed value. The picture is borrowed, so the test must keep it alive.
struct FakeMainFormRotateDialog : MainFormBase {
    LW::Picture* GetActivePicture() override { return picture; }
    void OnToolModeChanged(ToolModeID) override {}
    void UpdateBrushOutline() override {}
    int NextUntitledNumber() override { return 1; }
    void UpdatePictureCaption(LW::Picture*) override {}
    void SetEffectPanelLayer(LW::Layer*) override {}
    void FlushEffectParameters(LW::Layer*) override {}
    LW::Picture* picture = nullptr;
};

class RotateDialogTest : public SkinnedDialogTest {};

TEST_F(RotateDialogTest, TheAngleEditAndTheDialMoveEachOtherAndTheCentredPreview)
{
    const auto picture = GradientPicture(300, 200);
    FakeMainFormRotateDialog main;
    main.picture = picture.get();
    // The dialog gets no picture argument here and takes the active one from the global MainForm
    // while it is constructed. The global is cleared right after, so it never points to the local
    // object once the test has ended.
    MainForm = &main;
    TRotateDialog dialog(nullptr);
    MainForm = nullptr;
    EXPECT_EQ(dialog.GetPreviewState().picture, picture.get());
    EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Afbeelding roteren");
    dialog.Show();
    PumpMessages();
    TypeInto(dialog.AngleEdit->GetHostEdit(), "90");
    // The dial counts in hundredths of a degree, so 90 degrees is 9000.
    EXPECT_EQ(dialog.DegControl->GetDirection(), 9000);
    EXPECT_DOUBLE_EQ(dialog.GetAngle(), 90);
    // Turned by a quarter the preview is taller than wide.
    const RotatePreviewState& state = dialog.GetPreviewState();
    // At 90 degrees the 300 x 200 picture fills an upright box in the ratio 200 to 300. The
    // reference state stays bound to the dialog's own state, so the check at the end sees the
    // angle set later.
    EXPECT_GT(state.bottom - state.top, state.right - state.left);

    dialog.DegControl->SetDirection(9050);
    // The test calls the change handler itself after moving the dial. From 9050 it must bring 90.5
    // to both GetAngle and the edit.
    dialog.DegControlChange(dialog.DegControl);
    EXPECT_DOUBLE_EQ(dialog.GetAngle(), 90.5);
    EXPECT_EQ(dialog.AngleEdit->GetEditText(), GString("90.5"));
    // The preview state holds radians, about 1.5795 here, while GetAngle gives degrees.
    EXPECT_NEAR(state.angle, 90.5 * 3.14159265358979323846 / 180, 1e-12);
}

TEST_F(RotateDialogTest, ThePreviewFollowsTheCropBoxAndTheDialogsSize)
{
    const auto picture = GradientPicture(120, 90);
    // Must be set before the dialog is built, which takes its size from here. The inner block
    // destroys the dialog before the stored size is checked.
    Config.rotDlgWidth = 520;
    Config.rotDlgHeight = 430;
    {
        TRotateDialog dialog(nullptr, picture.get());
        EXPECT_EQ(dialog.Width(), 520);
        EXPECT_EQ(dialog.Height(), 430);
        dialog.Show();
        PumpMessages();
        // The pointer is kept across the resize, so the preview must enlarge this same bitmap and
        // not put another in its place.
        TBitmap* bitmap = dialog.Preview->Picture()->Bitmap();
        const int small = bitmap->Width();
        EXPECT_EQ(small, dialog.Preview->Width());
        // Resizing the dialog enlarges the preview and draws it again at the new size.
        dialog.SetBounds(dialog.GetLeft(), dialog.GetTop(), 640, 500);
        PumpMessages();
        // The dialog grew from 520 to 640, and the preview takes up all 120 pixels.
        EXPECT_EQ(bitmap->Width(), small + 120);
        EXPECT_EQ(dialog.GetPreviewState().previewWidth, small + 120);
        EXPECT_FALSE(dialog.GetPreviewState().crop);
        dialog.CropBox->SetChecked(true);
        EXPECT_TRUE(dialog.GetPreviewState().crop);
        EXPECT_TRUE(dialog.GetCrop());
        // The box stays checked, yet GetCrop gives false: it needs a box that is both checked and
        // enabled.
        dialog.CropBox->SetEnabled(false);
        EXPECT_FALSE(dialog.GetCrop());
    }
    EXPECT_EQ(Config.rotDlgWidth, 640);
    EXPECT_EQ(Config.rotDlgHeight, 500);
}

TEST_F(RotateDialogTest, TheCropChoiceIsRememberedAfterOkOnly)
{
    const auto picture = GradientPicture(64, 48);
    // 1 is the result of OK and 2 that of Cancel.
    for (int result : {1, 2}) {
        TRotateDialog dialog(nullptr, picture.get());
        EXPECT_EQ(dialog.CropBox->Checked(), false);
        // Has to be set up before RunModal, which returns only once the step has clicked one of
        // the buttons.
        ModalStep step([&] {
            dialog.CropBox->SetChecked(result == 1);
            ClickLeft(result == 1 ? *dialog.GetOkButton() : *dialog.GetCancelButton(), GPoint(10, 10));
        });
        EXPECT_EQ(dialog.RunModal(), result);
        if (result == 1) {
            EXPECT_TRUE(RememberedDialogValues().rotate.crop);
            // The remembered values outlive the dialog. Without this the second pass would open
            // with the box checked and fail its first check.
            RememberedDialogValues().rotate.crop = false;
        }
    }
    EXPECT_FALSE(RememberedDialogValues().rotate.crop) << "Cancel keeps the previous choice";
}

TEST_F(RotateDialogTest, ScreenshotAtThirtyDegreesWithCrop)
{
    const auto picture = GradientPicture(400, 300);
    // Set before construction, because the dialog reads the remembered choice then; box and
    // preview must both show it without a click.
    RememberedDialogValues().rotate.crop = true;
    TRotateDialog dialog(nullptr, picture.get());
    EXPECT_TRUE(dialog.CropBox->Checked());
    EXPECT_TRUE(dialog.GetPreviewState().crop);
    ModalStep step([&] {
        TypeInto(dialog.AngleEdit->GetHostEdit(), "30");
        EXPECT_EQ(dialog.DegControl->GetDirection(), 3000);
        EXPECT_TRUE(SaveOpaqueScreenshot(dialog.Handle(), "rotate_30_crop.png"));
        // The image covers the whole window, title bar included, so the preview's screen position
        // is made relative to the window's corner.
        const QImage image = lwplatform::PresentedTopLevelImage(dialog.Handle());
        RECT window{};
        GetWindowRect(dialog.Handle(), &window);
        const TPoint corner = dialog.Preview->ClientToScreen(TPoint{0, 0});
        const QRect preview(corner.x - window.left, corner.y - window.top, dialog.Preview->Width(),
                            dialog.Preview->Height());
        // The picture turns about its centre, which keeps the gradient's middle colour; the corners
        // it leaves free are black, and both kinds of pixel fill much of the view.
        EXPECT_TRUE(lwtest::NearColour(image.pixel(preview.center()), qRgb(127, 127, 0x60), 12))
            << std::hex << image.pixel(preview.center());
        // At 30 degrees a 400 x 300 picture needs a box of about 496 x 460 and covers some 53% of
        // it, leaving about 47% black. The limits of an eighth and a quarter of the view leave
        // room for the margin around that box.
        const int area = preview.width() * preview.height();
        EXPECT_GT(lwtest::CountColour(image, preview, qRgb(0, 0, 0), 2), area / 8);
        // The mask accepts blue from 0x60 to 0x67. Red above 8 leaves out the picture's leftmost
        // columns, 0 to 14 of 400.
        EXPECT_GT(lwtest::CountPixels(image, preview, [](QRgb p) { return (qBlue(p) & 0xF8) == 0x60 && qRed(p) > 8; }),
                  area / 4)
            << "the picture's pixels";
        // The typed angle stands in its edit.
        EXPECT_GT(lwtest::CountDark(image, lwtest::WindowRectIn(dialog.AngleEdit->GetHostEdit()->Handle(),
                                                                 dialog.Handle())),
                  15);
        ClickLeft(*dialog.GetOkButton(), GPoint(10, 10));
    });
    EXPECT_EQ(dialog.RunModal(), 1);
    // Angle and crop choice must still be readable after the dialog has closed.
    EXPECT_DOUBLE_EQ(dialog.GetAngle(), 30);
    EXPECT_TRUE(dialog.GetCrop());
}

} // namespace
