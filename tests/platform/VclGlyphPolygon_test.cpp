// A glyph's fixed transparent colour leaves its other colours drawn, a speed button set down by
// the program clicks nothing, and the canvas's polygon is filled with the brush inside the pen.
#include "VclFormTestSupport.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"

using namespace lwplatform;

namespace {

using VclGlyphTest = VclFormTest;

// White with a magenta frame and a blue centre; the bottom-left pixel is white.
std::unique_ptr<TBitmap> WhiteGlyphOnMagenta()
{
    auto glyph = std::make_unique<TBitmap>(16, 16);
    glyph->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(255, 0, 255)));
    glyph->Canvas()->FillRect(TRect(0, 0, 16, 16));
    glyph->Canvas()->Brush()->SetColor(clWhite);
    glyph->Canvas()->FillRect(TRect(0, 2, 16, 16));
    glyph->Canvas()->Brush()->SetColor(clBlue);
    glyph->Canvas()->FillRect(TRect(6, 6, 10, 10));
    return glyph;
}

TEST_F(VclGlyphTest, FixedTransparentMagentaKeepsWhiteAndAutoTakesTheCorner)
{
    auto glyph = WhiteGlyphOnMagenta();
    EXPECT_EQ(glyph->TransparentMode(), tmAuto);
    EXPECT_EQ(ColorToRGB(glyph->TransparentColor()), RGB(255, 255, 255));
    EXPECT_EQ(TBitmap().TransparentColor(), clNone);

    form->SetColor(clGreen);
    auto* automatic = Add<TSpeedButton>(10, 10, 40, 40);
    automatic->SetGlyph(*glyph);
    glyph->SetTransparentColor(static_cast<TColor>(RGB(255, 0, 255)));
    EXPECT_EQ(glyph->TransparentMode(), tmFixed);
    auto* fixed = Add<TSpeedButton>(60, 10, 40, 40);
    fixed->SetGlyph(*glyph);
    EXPECT_EQ(fixed->Glyph()->TransparentMode(), tmFixed);
    PumpVcl();

    // The glyph sits centred: count its white and magenta pixels over each face.
    const auto count = [&](int left, QRgb color) {
        int n = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = left; x < left + 40; ++x)
                n += (PixelAt(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? 1 : 0;
        return n;
    };
    EXPECT_GE(count(60, qRgb(255, 255, 255)), 16 * 14 - 16 - 20) << "white stays with a fixed magenta";
    EXPECT_EQ(count(60, qRgb(255, 0, 255)), 0);
    EXPECT_EQ(count(10, qRgb(255, 0, 255)), 32) << "the automatic colour is white, so magenta shows";

    int clicks = 0;
    fixed->SetGroupIndex(1);
    fixed->OnClick = [&](TObject*) { ++clicks; };
    fixed->SetDown(true);
    EXPECT_TRUE(fixed->Down());
    EXPECT_EQ(clicks, 0);
}

class PolygonBox : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->Pen()->SetColor(clBlue);
        Canvas()->Polygon({TPoint(0, 0), TPoint(39, 0), TPoint(0, 39)});
        Canvas()->Polyline({TPoint(0, 45), TPoint(39, 45)});
    }
};

TEST_F(VclGlyphTest, PolygonIsFilledWithTheBrushAndPolylineDrawsWithThePen)
{
    Add<PolygonBox>(100, 100, 40, 50);
    PumpVcl();
    EXPECT_EQ(PixelAt(110, 110) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF) << "inside the triangle";
    EXPECT_EQ(PixelAt(135, 135) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF) << "outside it";
    EXPECT_EQ(PixelAt(120, 100) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF) << "the outline";
    EXPECT_EQ(PixelAt(120, 145) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF) << "the line";
}

} // namespace
