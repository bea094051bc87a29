// The class library's bitmap and canvas: drawing on a bitmap's canvas lands in its 32-bit pixels,
// resizing keeps the common area, drawing a graphic copies or stretches it, and a custom control's
// canvas paints into its window.
#include "platform/vcl/Forms.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstring>

using namespace lwplatform;

namespace {

// The pixel (B, G, R, A) of a bitmap as 0xAARRGGBB.
std::uint32_t PixelOf(const TBitmap& bitmap, int x, int y)
{
    const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
    // A row that cannot be had or a column outside the bitmap gives a marker value that equals
    // none of the colours expected here, so a wrong position fails the comparison instead of
    // reading foreign memory.
    if (!row || x < 0 || x >= bitmap.Width())
        return 0xDEADBEEFu;
    const std::uint8_t* p = row + x * 4;
    // The bytes lie in memory as blue, green, red, alpha; pure red is 00 00 FF and comes out as
    // 0xFF0000 in the lower 24 bits.
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

std::uint32_t Rgb(std::uint32_t argb)
{
    // Drawn pixels are compared without their alpha byte, while untouched ones are compared whole
    // against 0.
    return argb & 0xFFFFFFu;
}

TEST(VclBitmap, CanvasDrawingLandsInThePixels)
{
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.ScanLine(0), nullptr);
    bitmap.SetPixelFormat(pf32bit);
    // With the height still 0 there are no pixels yet; they exist once both sides are above 0.
    bitmap.SetWidth(40);
    bitmap.SetHeight(30);
    ASSERT_FALSE(bitmap.Empty());
    ASSERT_NE(bitmap.Handle(), nullptr);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), 0u); // starts cleared

    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(RGB(255, 0, 0)));
    // Covers columns 5 to 14 and rows 5 to 9, so (14, 9) is the last red pixel.
    canvas->FillRect(TRect(5, 5, 15, 10));
    EXPECT_EQ(Rgb(PixelOf(bitmap, 5, 5)), 0xFF0000u);
    EXPECT_EQ(Rgb(PixelOf(bitmap, 14, 9)), 0xFF0000u);
    EXPECT_EQ(PixelOf(bitmap, 15, 9), 0u); // right edge exclusive
    EXPECT_EQ(PixelOf(bitmap, 14, 10), 0u);

    // A clear brush fills nothing.
    canvas->Brush()->SetStyle(bsClear);
    canvas->FillRect(TRect(20, 20, 30, 30));
    EXPECT_EQ(PixelOf(bitmap, 25, 25), 0u);

    // Text in the font colour without background on a clear brush.
    canvas->Font()->SetColor(clWhite);
    // The brush is still clear from the step above, which is what keeps the text's background
    // unpainted.
    canvas->TextOut(20, 12, "Hi");
    const TSize extent = canvas->TextExtent("Hi");
    EXPECT_GT(extent.cx, 0);
    EXPECT_GT(extent.cy, 0);
    EXPECT_EQ(canvas->TextWidth("Hi"), extent.cx);
    int ink = 0;
    // The text may reach past the 40 x 30 bitmap, so the search stops at its edges. Only fully
    // white pixels count, which leaves out any blended edge of a letter.
    for (int y = 12; y < 12 + extent.cy && y < 30; ++y)
        for (int x = 20; x < 20 + extent.cx && x < 40; ++x)
            ink += Rgb(PixelOf(bitmap, x, y)) == 0xFFFFFFu ? 1 : 0;
    EXPECT_GT(ink, 3);

    // The last pixel of the bitmap, with three different channel values: swapped red and blue
    // would read as 0x030201.
    canvas->SetPixel(39, 29, static_cast<TColor>(RGB(1, 2, 3)));
    EXPECT_EQ(Rgb(PixelOf(bitmap, 39, 29)), 0x010203u);
    EXPECT_EQ(canvas->Pixel(39, 29), static_cast<TColor>(RGB(1, 2, 3)));
    EXPECT_EQ(canvas->Pixel(40, 0), clNone);
}

TEST(VclBitmap, ResizingKeepsTheCommonAreaAndRefusesHugeSides)
{
    // Going from 10 x 10 to 20 x 5 keeps columns 0 to 9 of rows 0 to 4. So (9, 4) is the last blue
    // pixel kept and (10, 0) belongs to the new, cleared part.
    TBitmap bitmap(10, 10);
    bitmap.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(0, 0, 255)));
    bitmap.Canvas()->FillRect(TRect(0, 0, 10, 10));
    ASSERT_TRUE(bitmap.SetSize(20, 5));
    EXPECT_EQ(bitmap.Width(), 20);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(Rgb(PixelOf(bitmap, 9, 4)), 0x0000FFu);
    EXPECT_EQ(PixelOf(bitmap, 10, 0), 0u);
    // The canvas draws on the new pixels.
    bitmap.Canvas()->SetPixel(19, 4, clWhite);
    EXPECT_EQ(Rgb(PixelOf(bitmap, 19, 4)), 0xFFFFFFu);

    // A refused size returns false and changes nothing: both sides and the white pixel set above
    // must still be there.
    EXPECT_FALSE(bitmap.SetSize(TBitmap::MaxSide + 1, 10));
    EXPECT_EQ(bitmap.Width(), 20);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(Rgb(PixelOf(bitmap, 19, 4)), 0xFFFFFFu);

    // One side 0: no pixels, the other side kept.
    ASSERT_TRUE(bitmap.SetSize(7, 0));
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 7);
    EXPECT_EQ(bitmap.ScanLine(0), nullptr);
    // A negative side counts as 0 and is accepted, not refused like one that is too large.
    ASSERT_TRUE(bitmap.SetSize(-3, 4));
    EXPECT_EQ(bitmap.Width(), 0);
}

TEST(VclBitmap, DrawCopiesAndStretchDrawStretches)
{
    // Four different colours, so a copy that is mirrored, turned upside down or has its channels
    // swapped shows up in at least one pixel.
    TBitmap source(2, 2);
    source.Canvas()->SetPixel(0, 0, static_cast<TColor>(RGB(255, 0, 0)));
    source.Canvas()->SetPixel(1, 0, static_cast<TColor>(RGB(0, 255, 0)));
    source.Canvas()->SetPixel(0, 1, static_cast<TColor>(RGB(0, 0, 255)));
    source.Canvas()->SetPixel(1, 1, clWhite);

    TBitmap target(10, 10);
    target.Canvas()->Draw(3, 4, &source);
    EXPECT_EQ(Rgb(PixelOf(target, 3, 4)), 0xFF0000u);
    EXPECT_EQ(Rgb(PixelOf(target, 4, 4)), 0x00FF00u);
    EXPECT_EQ(Rgb(PixelOf(target, 3, 5)), 0x0000FFu);
    EXPECT_EQ(Rgb(PixelOf(target, 4, 5)), 0xFFFFFFu);
    // The copy takes columns 3 and 4 only; column 5 must stay untouched.
    EXPECT_EQ(PixelOf(target, 5, 4), 0u);

    // Each source pixel becomes a 2 x 2 block: target (2, 1) comes from source (1, 0), and target
    // (3, 3) from source (1, 1).
    target.Canvas()->StretchDraw(TRect(0, 0, 4, 4), &source);
    EXPECT_EQ(Rgb(PixelOf(target, 1, 1)), 0xFF0000u);
    EXPECT_EQ(Rgb(PixelOf(target, 2, 1)), 0x00FF00u);
    EXPECT_EQ(Rgb(PixelOf(target, 1, 2)), 0x0000FFu);
    EXPECT_EQ(Rgb(PixelOf(target, 3, 3)), 0xFFFFFFu);

    // Null and empty graphics draw nothing.
    TBitmap empty;
    // Pixel (0, 0) is red from the stretch above, so it would change if either call drew or
    // cleared something there.
    target.Canvas()->Draw(0, 0, &empty);
    target.Canvas()->Draw(0, 0, nullptr);
    EXPECT_EQ(Rgb(PixelOf(target, 0, 0)), 0xFF0000u);
}

// A control painting a frame and a bitmap on its canvas.
class Painter : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    TBitmap picture{4, 4};
    int paints = 0;
    HDC paintDc = nullptr;

protected:
    // Coordinates are the control's own, starting at its top left corner. The fill sets no brush
    // first; it relies on the canvas brush carrying the colour given to the control.
    void Paint() override
    {
        ++paints;
        paintDc = Canvas()->Handle();
        Canvas()->FillRect(TRect(0, 0, Width(), Height())); // the control's colour
        Canvas()->Draw(10, 10, &picture);
    }
};

TEST(VclBitmap, CustomControlPaintsOnItsWindowThroughTheCanvas)
{
    test::ResetWindowSystem();
    test::UseManualClock();
    {
        // The inner block destroys the form, and with it the painter it owns, before the window
        // system is reset below.
        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, 100, 100);
        auto* painter = new Painter(&form);
        painter->SetBounds(20, 20, 50, 50);
        painter->SetColor(static_cast<TColor>(RGB(0, 128, 0)));
        painter->picture.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(200, 0, 200)));
        painter->picture.Canvas()->FillRect(TRect(0, 0, 4, 4));
        painter->SetParent(&form);
        form.Show();
        // No message loop runs in this test, so the painting that is due is carried out by hand
        // before the pixels are read.
        PaintPendingWindows();
        EXPECT_GE(painter->paints, 1);
        const QImage* image = TopLevelImage(form.Handle());
        ASSERT_NE(image, nullptr);
        // The form has no frame, so image and client coordinates agree. The painter starts at (20,
        // 20) and draws its 4 x 4 picture at (10, 10) within itself, which fills 30 to 33 in the
        // image; 34 is the control's green again.
        EXPECT_EQ(image->pixel(25, 25) & 0xFFFFFFu, 0x008000u);
        EXPECT_EQ(image->pixel(31, 31) & 0xFFFFFFu, 0xC800C8u);
        EXPECT_EQ(image->pixel(33, 33) & 0xFFFFFFu, 0xC800C8u);
        EXPECT_EQ(image->pixel(34, 34) & 0xFFFFFFu, 0x008000u);
        // Outside painting the canvas has a DC of the window (for measuring).
        EXPECT_FALSE(painter->Canvas()->HandleAllocated());
        // Asking for the handle is what obtains the DC, so the check that none is held has to come
        // before this line.
        EXPECT_NE(painter->Canvas()->Handle(), nullptr);
        EXPECT_GT(painter->Canvas()->TextWidth("abc"), 0);
        painter->Invalidate();
        PaintPendingWindows();
        EXPECT_GE(painter->paints, 2);
    }
    test::ResetWindowSystem();
    test::UseRealClock();
}

} // namespace
