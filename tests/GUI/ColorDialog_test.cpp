// The colour dialog: the custom colour table, the HTML code, the edits, panels, swatches and
// pages kept in step, what survives a dialog (custom colours, last page), the buttons' results,
// the chooser button's swatch, and screenshots of the four pages for review.
#include "kit/ColorPanels.h"
#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/GSkinDescriptor.h"
#include "kit/TIntEdit.h"
#include "kit/TMyColorDialog.h"
#include "libs/GCL/GMemStream.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include "tests/support/ScreenshotChecks.h"

#include <QImage>

#include <filesystem>
#include <string>

namespace {

class ColorDialogTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
        InitColorSwatches();
    }
    static void Type(TIntEdit& edit, int value)
    {
        edit.SetPosition(value);
        edit.SetModified(true);
        edit.OnChange(&edit);
    }
    static std::string Html(TMyColorDialog& dialog) { return dialog.GetHtmlLabel()->Caption().c_str(); }
};

TEST(ColorSwatches, TableOfShadesAndTints)
{
    InitColorSwatches();
    const auto& colors = GetCustomColors();
    const struct {
        int index;
        std::uint32_t colorRef;
    } cases[] = {
        {0, 0x000000}, {1, 0x000040}, {2, 0x000080}, {3, 0x0000BF}, {4, 0x0000FF}, {5, 0x4040FF}, {6, 0x8080FF},
        {7, 0xBFBFFF}, {12, 0x00FFFF}, {20, 0x00FF00}, {28, 0xFFFF00}, {36, 0xFF0000}, {44, 0xFF00FF}, {47, 0xFFBFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colors[c.index], c.colorRef) << "swatch " << c.index;
}

TEST(ColorSwatches, HtmlCode)
{
    EXPECT_EQ(std::string(HtmlColorText(0xAA33FF).c_str()), "HTML-code: #FF33AA");
    EXPECT_EQ(std::string(HtmlColorText(0x000001).c_str()), "HTML-code: #010000");
    EXPECT_EQ(std::string(HtmlColorText(0).c_str()), "HTML-code: #000000");
}

TEST_F(ColorDialogTest, EditsSwatchAndPanelsFollowEachOther)
{
    TMyColorDialog dialog(nullptr);
    EXPECT_EQ(dialog.CurrentColor, 0xAA33FFu);
    dialog.Show();
    PumpMessages();
    EXPECT_EQ(Html(dialog), "HTML-code: #FF33AA");
    EXPECT_EQ(dialog.GetEdit(0)->Position(), 255);
    EXPECT_EQ(dialog.GetEdit(1)->Position(), 51);
    EXPECT_EQ(dialog.GetEdit(2)->Position(), 170);
    EXPECT_EQ(dialog.GetEdit(3)->Position(), 325);
    EXPECT_EQ(dialog.GetEdit(4)->Position(), 80);
    EXPECT_EQ(dialog.GetEdit(5)->Position(), 100);

    // 300 typed in red is held at 255 by the edit; the rest follows at once.
    dialog.CurrentColor = 0x102030;
    dialog.FormShow();
    Type(*dialog.GetEdit(0), 300);
    EXPECT_EQ(dialog.CurrentColor, 0x1020FFu);
    EXPECT_EQ(Html(dialog), "HTML-code: #FF2010");
    EXPECT_EQ(dialog.GetCurrentSwatch()->Tag(), 0x1020FF);
    EXPECT_EQ(dialog.GetEdit(5)->Position(), 100);
    float h, s, v;
    dialog.GetPanel(2)->GetHSB(h, s, v);
    EXPECT_FLOAT_EQ(v, 1);

    // Saturation 37 becomes 0.375 and is shown back as 37.
    Type(*dialog.GetEdit(4), 37);
    EXPECT_FLOAT_EQ(dialog.CurrentHSB[1], 0.375f);
    EXPECT_EQ(dialog.GetEdit(4)->Position(), 37);

    // A panel's change becomes the current colour.
    dialog.GetPanel(0)->SetHSB(120, 1, 1);
    dialog.PanelChange(0);
    EXPECT_EQ(dialog.CurrentColor, 0x00FF00u);
    EXPECT_EQ(Html(dialog), "HTML-code: #00FF00");
    EXPECT_EQ(dialog.GetEdit(3)->Position(), 120);
}

TEST_F(ColorDialogTest, SwatchesPagesAndButtons)
{
    {
        TMyColorDialog dialog(nullptr);
        dialog.Show();
        PumpMessages();
        // Pressing a swatch picks its colour.
        dialog.TakeColorFrom(dialog.GetSwatch(20));
        EXPECT_EQ(dialog.CurrentColor, 0x00FF00u);
        dialog.TakeColorFrom(dialog.GetPageControl());
        EXPECT_EQ(dialog.CurrentColor, 0x00FF00u) << "only shapes give colours";
        // Dragging the current colour onto a swatch stores it there.
        dialog.CurrentColor = 0x123456;
        dialog.ShowCurrentColor();
        dialog.SwatchDrop(dialog.GetSwatch(0), dialog.GetCurrentSwatch());
        EXPECT_EQ(dialog.GetSwatch(0)->Tag(), 0x123456);
        dialog.GetPageControl()->SetActivePageIndex(2);
        GcButton& cancel = *dialog.GetCancelButton();
        EXPECT_TRUE(cancel.IsVisible());
        EXPECT_EQ(cancel.GetBounds(), GRect(229, 238, 294, 263)) << "centred under the fields and pages";
        ClickLeft(cancel, GPoint(10, 10));
        EXPECT_EQ(dialog.ModalResult(), 2);
        dialog.Hide();
    }
    // The closed dialog's swatches and page stay for the next one, Cancel or not.
    EXPECT_EQ(GetCustomColors()[0], 0x123456u);
    EXPECT_EQ(GetLastColorPage(), 2);
    TMyColorDialog again(nullptr);
    EXPECT_EQ(again.GetPageControl()->ActivePageIndex(), 2);
    EXPECT_EQ(again.GetSwatch(0)->Tag(), 0x123456);
    again.Show();
    PumpMessages();
    ClickLeft(*again.GetOkButton(), GPoint(10, 10));
    EXPECT_EQ(again.ModalResult(), 1);
    again.GetPageControl()->SetActivePageIndex(0);
    again.Hide();
}

TEST_F(ColorDialogTest, ChooserPaintsItsSwatchIntoEveryPhase)
{
    GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->GetButtonPhases("Color"), nullptr);
    CtColorChooser chooser(nullptr, skin);
    chooser.SetColor(0xFF336699);
    EXPECT_EQ(chooser.GetColor(), 0xFF336699u);
    GButtonPhases* phases = chooser.GetPhases();
    ASSERT_NE(phases, skin->GetButtonPhases("Color")) << "the chooser paints its own copy";
    for (int phase = 0; phase < 5; ++phase) {
        const GBitmap* bitmap = phases->GetPhase(phase);
        ASSERT_NE(bitmap, nullptr);
        const int w = bitmap->GetWidth();
        EXPECT_EQ(bitmap->GetPixels()[4 * w + 6], 0x336699u);
        EXPECT_EQ(bitmap->GetPixels()[18 * w + 24], 0x336699u);
        EXPECT_NE(bitmap->GetPixels()[3 * w + 6], 0x336699u);
        EXPECT_NE(bitmap->GetPixels()[19 * w + 24], 0x336699u);
    }
}

TEST_F(ColorDialogTest, ChooserOnASkinNotDecodedYetGetsItsColourWhenItsPixelsAreMade)
{
    // The "Color" phases of a skin that decodes its picture on first use (as the program's do).
    const std::string descriptor = "<ButtonPhases><Color>(26,20):(0,0)(26,0)(0,20)(26,20)(38,28)</Color></ButtonPhases>";
    const auto now = MakeSkin(descriptor);
    GSkinDescriptor d(descriptor.c_str());
    GMemStream stream(PositionJpeg().data(), static_cast<std::int32_t>(PositionJpeg().size()));
    GSkin later(d, stream, SkinPictureRead::OnFirstUse);
    CtColorChooser chooser(nullptr, &later);
    chooser.SetColor(0xFF112233);
    chooser.SetColor(0xFF336699);
    EXPECT_FALSE(later.IsPictureDecoded()) << "setting the colour decodes nothing";
    GButtonPhases* phases = chooser.GetPhases();
    ASSERT_NE(phases, nullptr);
    for (int phase = 0; phase < 5; ++phase) {
        SCOPED_TRACE(phase);
        const GBitmap* bitmap = phases->GetPhase(phase);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(bitmap->IsPending());
        const int w = bitmap->GetWidth();
        ASSERT_EQ(w, 26);
        // The last colour set over the skin's own pixels, which stay as they are.
        EXPECT_EQ(bitmap->GetPixels()[4 * w + 6], 0x336699u);
        EXPECT_EQ(bitmap->GetPixels()[18 * w + 24], 0x336699u);
        const GBitmap* plain = now->GetButtonPhases("Color")->GetPhase(phase);
        EXPECT_EQ(bitmap->GetPixels()[3 * w + 6], plain->GetPixels()[3 * w + 6]);
        EXPECT_EQ(bitmap->GetPixels()[19 * w + 25], plain->GetPixels()[19 * w + 25]);
        EXPECT_EQ(later.GetButtonPhases("Color")->GetPhase(phase)->GetPixels()[4 * w + 6], plain->GetPixels()[4 * w + 6]);
    }
    EXPECT_TRUE(later.IsPictureDecoded());
    // Once made, the pixels take a new colour at once.
    chooser.SetColor(0xFF0000FF);
    EXPECT_EQ(phases->GetPhase(2)->GetPixels()[10 * 26 + 10], 0x0000FFu);
}

TEST_F(ColorDialogTest, ScreenshotsOfEachPage)
{
    TMyColorDialog dialog(nullptr);
    dialog.SetBounds(40, 40, dialog.Width(), dialog.Height());
    dialog.Show();
    std::filesystem::create_directories("screenshots");
    for (int page = 0; page < 4; ++page) {
        dialog.GetPageControl()->SetActivePageIndex(page);
        PumpMessages();
        lwplatform::PaintPendingWindows();
        const QImage image = lwplatform::PresentedTopLevelImage(dialog.Handle());
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString("screenshots/color_dialog_page%1.png").arg(page + 1), "PNG"));
        SCOPED_TRACE(page);
        RECT window{};
        GetWindowRect(dialog.Handle(), &window);
        const auto place = [&](const TControl* control) {
            const TPoint corner = control->ClientToScreen(TPoint{0, 0});
            return QRect(corner.x - window.left, corner.y - window.top, control->Width(), control->Height());
        };
        const auto centre = [&](const TControl* control) { return image.pixel(place(control).center()) & 0xFFFFFFu; };
        // The current colour (red 255, green 51, blue 170) in its swatch, every custom colour in its own.
        EXPECT_EQ(centre(dialog.GetCurrentSwatch()), 0xFF33AAu);
        const auto& colors = GetCustomColors();
        for (int i = 0; i < kCustomColorCount; ++i) {
            const std::uint32_t c = colors[static_cast<std::size_t>(i)];
            EXPECT_EQ(centre(dialog.GetSwatch(i)), (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)) << "swatch " << i;
        }
        // The page's colour panel is drawn at its place (bars and fields of many colours), and the
        // HTML code's text stands under the swatch.
        EXPECT_GT(lwtest::ColourCount(image, place(dialog.GetPanel(page))), 32);
        EXPECT_GT(lwtest::CountDark(image, place(dialog.GetHtmlLabel())), 20);
    }
    dialog.GetPageControl()->SetActivePageIndex(0);
    dialog.Hide();
}

} // namespace
