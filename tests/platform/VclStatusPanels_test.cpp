// A status bar's panels on the bar's parts: texts and widths reach the class, an owner-drawn
// panel is drawn by OnDrawPanel on the bar's canvas within its rectangle, and a setter given the
// panel's own value repaints nothing.
#include "VclFormTestSupport.h"

#include "platform/vcl/ComCtrls.h"

#include "platform/win32/WinControls.h"

using namespace lwplatform;

namespace {

using VclStatusPanelsTest = VclFormTest;

// The vector drawn counts the calls of OnDrawPanel: one after the first paint, still one after a
// second round, two after a real width change.
TEST_F(VclStatusPanelsTest, OwnerDrawnPanelGetsItsRectangleAndIdleSettersRepaintNothing)
{
    auto* bar = new TStatusBar(form.get());
    bar->SetParent(form.get());
    for (int width : {120, 60, 80, 50, 50})
        bar->Panels()->Add()->SetWidth(width);
    bar->Panels()->Items(0)->SetText("12 pictures");
    std::vector<TRect> drawn;
    bar->OnDrawPanel = [&](TStatusBar* sender, TStatusPanel* panel, const TRect& rect) {
        EXPECT_EQ(sender, bar);
        EXPECT_EQ(panel, bar->Panels()->Items(1));
        drawn.push_back(rect);
        // This runs inside the paint. If the setter asked for a repaint here, the second
        // PaintPendingWindows below would call the handler again and drawn would hold two entries.
        panel->SetWidth(panel->Width());
        sender->Canvas()->Brush()->SetColor(clRed);
        sender->Canvas()->FillRect(rect);
    };
    bar->Panels()->Items(1)->SetStyle(psOwnerDraw);
    PumpVcl();
    PaintPendingWindows();
    PumpVcl();
    PaintPendingWindows();
    ASSERT_EQ(drawn.size(), 1u) << "a width set to its own value inside the handler repaints nothing";

    RECT part{};
    SendMessageA(bar->Handle(), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
    // Inside the part's sunken edge.
    EXPECT_EQ(drawn[0].left, part.left + 1);
    EXPECT_EQ(drawn[0].right, part.right - 1);
    EXPECT_GE(part.left, 120 - 2);
    // SB_GETRECT answers relative to the bar, so the bar's top is added to reach the form's
    // coordinates; the middle keeps clear of the sunken edges.
    const QRgb inside = PixelAt((part.left + part.right) / 2, bar->Top() + (part.top + part.bottom) / 2);
    EXPECT_EQ(qRed(inside), 255);
    EXPECT_EQ(qGreen(inside), 0);

    char text[32] = {};
    SendMessageA(bar->Handle(), SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "12 pictures");
    int edges[8] = {};
    // The call returns the number of parts and fills in right edges, not widths: 120, then 120 +
    // 60 = 180. The last panel's own width of 50 does not show, since its edge is -1.
    ASSERT_EQ(SendMessageA(bar->Handle(), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 5);
    EXPECT_EQ(edges[0], 120);
    EXPECT_EQ(edges[1], 180);
    EXPECT_EQ(edges[4], -1) << "the last panel runs to the end";

    // A real change repaints the owner-drawn panel.
    bar->Panels()->Items(0)->SetWidth(100);
    // Panel 0 going from 120 to 100 moves the owner-drawn panel beside it, so that one must be
    // drawn again.
    PaintPendingWindows();
    EXPECT_EQ(drawn.size(), 2u);
}

// Part 0 is read before and after the switch, to show that the simple text never overwrites a
// panel's text.
TEST_F(VclStatusPanelsTest, SimplePanelSwitchesToTheSimpleTextAndBack)
{
    auto* bar = new TStatusBar(form.get());
    bar->SetParent(form.get());
    bar->Panels()->Add()->SetText("panel");
    bar->SetSimpleText("simple");
    PumpVcl();
    char text[32] = {};
    SendMessageA(bar->Handle(), SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "panel") << "the simple text stays out of the panels";
    bar->SetSimplePanel(true);
    EXPECT_TRUE(SendMessageA(bar->Handle(), SB_ISSIMPLE, 0, 0));
    bar->SetSimplePanel(false);
    EXPECT_FALSE(SendMessageA(bar->Handle(), SB_ISSIMPLE, 0, 0));
    SendMessageA(bar->Handle(), SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "panel");
}

} // namespace
