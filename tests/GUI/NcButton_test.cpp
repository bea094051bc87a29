// Frame buttons: hit tests, the phase each state paints, and the menu-bar entries' text button.
#include "kit/NcButton.h"

#include "kit/GButtonPhases.h"
#include "platform/vcl/Graphics.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks buttons built on phase bitmaps and on plain text by painting them onto a white bitmap and
// reading pixels back. The fixture's skin supplies a phase set named B, and each test hands that
// set to a button, sets position and state, and compares painted pixels with the phase bitmap.
// White pixels prove that nothing was drawn at a spot. Text buttons have no phases, so their size
// is compared with a separate text measurement and their colours with fixed values.
class NcButtonTest : public KitTest {
protected:
    // A white 100 x 60 surface.
    std::unique_ptr<TBitmap> Surface()
    {
        auto surface = std::make_unique<TBitmap>(100, 60);
        surface->Canvas()->Brush()->SetColor(clWhite);
        surface->Canvas()->FillRect(TRect(0, 0, 100, 60));
        return surface;
    }

    // Five phases 15 x 14 of distinct colours.
    std::unique_ptr<GSkin> m_skin = MakeSkin("<ButtonPhases><B>(15,14):(0,0)(16,0)(32,0)(48,0)(0,20)</B></ButtonPhases>");
};

// Pixels lie row after row without padding, with red in bits 16 to 23 and blue in the lowest byte.
// TColor has red lowest, so the bytes are swapped: 0xFF8000 in the bitmap becomes 0x0080FF.
TColor PixelOf(const GBitmap* bitmap, int x, int y)
{
    const std::uint32_t p = bitmap->GetPixels()[y * bitmap->GetWidth() + x];
    return static_cast<TColor>(RGB((p >> 16) & 255, (p >> 8) & 255, p & 255));
}

TEST_F(NcButtonTest, ContainsOnlyItsOwnPixelsWhileShown)
{
    NcGcButton button(m_skin->GetButtonPhases("B"));
    button.SetPosition(GPoint(10, 20));
    EXPECT_EQ(button.GetWidth(), 15);
    EXPECT_EQ(button.GetHeight(), 14);
    struct Case {
        GPoint point;
        bool inside;
    };
    // Right and bottom edges are exclusive. At (10, 20) with 15 x 14 pixels the button covers x 10
    // to 24 and y 20 to 33, so (24, 33) is the last hit and x = 25 or y = 34 already misses.
    const Case cases[] = {{GPoint(10, 20), true},  {GPoint(24, 33), true},  {GPoint(25, 20), false},
                          {GPoint(10, 34), false}, {GPoint(9, 25), false},  {GPoint(15, 19), false}};
    for (const Case& c : cases)
        EXPECT_EQ(button.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
    button.SetShown(false);
    // The point lies inside the rectangle, so only the hidden state can cause the miss.
    EXPECT_FALSE(button.Contains(GPoint(12, 22)));
}

TEST_F(NcButtonTest, PaintsThePhaseOfItsState)
{
    const GButtonPhases* phases = m_skin->GetButtonPhases("B");
    NcGcButton button(m_skin->GetButtonPhases("B"));
    button.SetPosition(GPoint(10, 20));
    struct Case {
        std::uint8_t state;
        int phase;
    };
    for (const Case c : {Case{NcButton::StateNormal, 0}, Case{NcButton::StateHot, 1}, Case{NcButton::StatePressed, 2}}) {
        button.SetState(c.state);
        // A fresh surface for each state keeps the pixels of the previous phase from satisfying
        // the check.
        auto surface = Surface();
        button.Paint(surface->Canvas(), true, GPoint(0, 0));
        EXPECT_EQ(surface->Canvas()->Pixel(10 + 7, 20 + 5), PixelOf(phases->GetPhase(c.phase), 7, 5)) << c.phase;
        EXPECT_EQ(surface->Canvas()->Pixel(9, 20), clWhite);
        // The offset moves the drawing; the active look changes nothing.
        auto moved = Surface();
        button.Paint(moved->Canvas(), false, GPoint(-10, 5));
        // The offset is added to the position: x is 10 - 10 + 7 = 7 and y is 20 + 5 + 5 = 30.
        EXPECT_EQ(moved->Canvas()->Pixel(7, 30), PixelOf(phases->GetPhase(c.phase), 7, 5)) << c.phase;
    }
    button.SetShown(false);
    auto surface = Surface();
    button.Paint(surface->Canvas(), true, GPoint(0, 0));
    EXPECT_EQ(surface->Canvas()->Pixel(17, 25), clWhite);
}

TEST_F(NcButtonTest, NullPhasesLeaveTheButtonEmpty)
{
    NcGcButton button(nullptr);
    EXPECT_EQ(button.GetWidth(), 0);
    EXPECT_EQ(button.GetHeight(), 0);
    EXPECT_FALSE(button.Contains(GPoint(0, 0)));
    auto surface = Surface();
    button.Paint(surface->Canvas(), true, GPoint(0, 0));
    EXPECT_EQ(surface->Canvas()->Pixel(0, 0), clWhite);

    // Null keeps the set there is; a set whose phase is missing draws nothing for it.
    GButtonPhases partial;
    // The set gets its own copy of the bitmap, so it does not share the one in the skin.
    partial.SetPhase(0, new GBitmap(*m_skin->GetButtonPhases("B")->GetPhase(0)));
    button.SetPhases(&partial);
    button.SetPhases(nullptr);
    EXPECT_EQ(button.GetPhases(), &partial);
    EXPECT_EQ(button.GetWidth(), 15);
    // Pressed asks for phase 2, which this set lacks; the width of 15 comes from phase 0.
    button.SetState(NcButton::StatePressed);
    button.Paint(surface->Canvas(), true, GPoint(0, 0));
    EXPECT_EQ(surface->Canvas()->Pixel(5, 5), clWhite);
}

TEST_F(NcButtonTest, ClickAndPressActionsAreKept)
{
    NcGcButton button(m_skin->GetButtonPhases("B"));
    EXPECT_FALSE(button.GetClickAction());
    EXPECT_FALSE(button.GetPressAction());
    NcButton* clicked = nullptr;
    button.SetClickAction([&clicked](NcButton* b) { clicked = b; });
    // Calls the stored action directly, so this checks that it is kept and not what a mouse click
    // does.
    button.GetClickAction()(&button);
    EXPECT_EQ(clicked, &button);
    EXPECT_EQ(button.GetState(), NcButton::StateNormal);
    EXPECT_TRUE(button.IsShown());
    EXPECT_EQ(button.GetPopup(), nullptr);
}

TEST_F(NcButtonTest, ATextButtonIsItsTextWithMargins)
{
    NcTextButton button("Datei");
    // The one-pixel bitmap only supplies a canvas for measuring. Its font must match the button's,
    // or the widths differ.
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->SetName("Arial");
    measure.Canvas()->Font()->SetHeight(-12);
    const TSize text = measure.Canvas()->TextExtent("Datei");
    ASSERT_GT(text.cx, 0);
    EXPECT_EQ(button.GetWidth(), text.cx + 12);
    EXPECT_EQ(button.GetHeight(), text.cy);
    button.SetText("Bewerken");
    // New text is measured again at once, and the 12 pixels of margin stay the same.
    EXPECT_EQ(button.GetWidth(), measure.Canvas()->TextWidth("Bewerken") + 12);
    EXPECT_EQ(button.GetText(), GString("Bewerken"));
}

TEST_F(NcButtonTest, ATextButtonsFaceFollowsItsState)
{
    NcTextButton button("Datei");
    button.SetPosition(GPoint(10, 10));
    const int w = button.GetWidth();
    const int h = button.GetHeight();
    struct Case {
        std::uint8_t state;
        TColor face;
        TColor edge;
    };
    // TColor values read blue, green, red, so 0xFAD2A1 is a light blue. In the normal state the
    // edge has the face colour and no frame shows; hot changes the edge alone, pressed both.
    const Case cases[] = {{NcButton::StateNormal, 0xF0F0F0, 0xF0F0F0},
                          {NcButton::StatePressed, 0xFAD2A1, 0xA0A0A0},
                          {NcButton::StateHot, 0xF0F0F0, 0xA0A0A0}};
    for (const Case& c : cases) {
        button.SetState(c.state);
        auto surface = Surface();
        button.Paint(surface->Canvas(), true, GPoint(0, 0));
        // Inside, left of the text, and the middle of the top edge.
        EXPECT_EQ(surface->Canvas()->Pixel(10 + 3, 10 + h / 2), c.face) << int(c.state);
        EXPECT_EQ(surface->Canvas()->Pixel(10 + w / 2, 10), c.edge) << int(c.state);
        // The first column right of the button must stay untouched.
        EXPECT_EQ(surface->Canvas()->Pixel(10 + w, 10), clWhite);
    }
    // Drawn also while hidden.
    button.SetShown(false);
    auto surface = Surface();
    button.Paint(surface->Canvas(), true, GPoint(0, 0));
    // The last loop pass left the state hot, whose face is the same grey as normal.
    EXPECT_EQ(surface->Canvas()->Pixel(13, 10 + h / 2), static_cast<TColor>(0xF0F0F0));
}

} // namespace
