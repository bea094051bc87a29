// The colour dialog's pages: the triple kept in step across bars, pickers and edits, the edge
// cases of white and grey, the bars' ends, display tables, and no change event for values set
// from outside.
#include "kit/ColorPanels.h"
#include "kit/TIntEdit.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives the colour dialog's four pages without a mouse and checks that one hue, saturation and
// brightness triple stays the same in a page's bars, edit and picker. The fixture creates a page
// on the test form and counts its change events in one counter. Helpers imitate the user by
// setting a control's value and then raising its event by hand, whereas values set through SetHSB
// must leave the counter alone. The expected numbers depend on whether a conversion rounds or cuts
// off, so they are worth recalculating before a formula is changed.
class ColorPanelTest : public KitTest {
protected:
    // The returned pointer owns the page, which has the form as parent but no owner. The handler
    // captures the fixture, so pages made in the same test add to the same counter.
    template <class P>
    std::unique_ptr<P> Make()
    {
        auto panel = std::make_unique<P>(nullptr);
        panel->SetParent(Form(300, 200));
        panel->OnChange = [this](TObject*) { ++changes; };
        return panel;
    }
    // What a user's move of the bar does: the position, then the bar's change event.
    static void MoveBar(TColorBar& bar, int position)
    {
        // Setting the position raises no event by itself, so the handler has to be called as well.
        bar.SetPosition(position);
        bar.OnChange(&bar);
    }
    static void TypeInto(TIntEdit& edit, int value)
    {
        edit.SetPosition(value);
        // The page ignores an edit's change event unless the edit is marked as modified, so the
        // mark must be set before the event is raised.
        edit.SetModified(true);
        edit.OnChange(&edit);
    }
    static std::vector<float> Hsb(const TColorPanelBase& panel)
    {
        float h, s, v;
        panel.GetHSB(h, s, v);
        return {h, s, v};
    }
    int changes = 0;
};

TEST_F(ColorPanelTest, SettingFromOutsideRaisesNoEvent)
{
    std::vector<std::unique_ptr<TColorPanelBase>> panels;
    panels.push_back(Make<THSBRGBPanel>());
    panels.push_back(Make<TColorWheelPanel>());
    panels.push_back(Make<TColorRectPanel>());
    panels.push_back(Make<TColorCombinationPanel>());
    for (auto& panel : panels) {
        SCOPED_TRACE(panel->ClassName().c_str());
        EXPECT_EQ(panel->Width(), 192);
        EXPECT_EQ(panel->Height(), 140);
        EXPECT_EQ(Hsb(*panel), (std::vector<float>{0, 1, 1}));
        // 0.25 and 0.75 are exact in binary floating point, so the triple can be compared for
        // equality.
        panel->SetHSB(200, 0.25f, 0.75f);
        EXPECT_EQ(Hsb(*panel), (std::vector<float>{200, 0.25f, 0.75f}));
    }
    // Painting is included because it must not raise a change event either.
    PaintNow();
    EXPECT_EQ(changes, 0);
}

TEST_F(ColorPanelTest, BarsPanelWhiteKeepsTheHueAndGreyLosesIt)
{
    auto panel = Make<THSBRGBPanel>();
    panel->SetHSB(180, 0.5f, 1);
    EXPECT_EQ(panel->GetColorRef(), 0xFFFF80u);
    // The colour was red 128, green 255, blue 255, so full red makes it white: saturation drops to
    // 0 while hue 180 stays.
    MoveBar(*panel->GetBar(THSBRGBPanel::Red), 255);
    EXPECT_EQ(Hsb(*panel), (std::vector<float>{180, 0, 1}));
    EXPECT_EQ(panel->GetBar(THSBRGBPanel::Hue)->GetPosition(), 180 * 255 / 359);
    EXPECT_EQ(changes, 1);

    panel->SetHSB(90, 0, 0.5f);
    MoveBar(*panel->GetBar(THSBRGBPanel::Red), 128);
    EXPECT_EQ(Hsb(*panel)[0], 0) << "a grey other than white takes hue 0";
    EXPECT_EQ(panel->GetBar(THSBRGBPanel::Hue)->GetPosition(), 0);

    // The hue bar's end is hue 360, red, and the bar stays at its end.
    panel->SetHSB(10, 1, 1);
    MoveBar(*panel->GetBar(THSBRGBPanel::Hue), 255);
    EXPECT_EQ(Hsb(*panel)[0], 360);
    EXPECT_EQ(panel->GetColorRef(), 0x0000FFu);
    EXPECT_EQ(panel->GetBar(THSBRGBPanel::Hue)->GetPosition(), 255);
    EXPECT_EQ(panel->GetBar(THSBRGBPanel::Red)->GetPosition(), 255);
    MoveBar(*panel->GetBar(THSBRGBPanel::Brightness), 0);
    EXPECT_EQ(panel->GetColorRef(), 0u);
    // One event for each of the four bar moves; the three SetHSB calls add none.
    EXPECT_EQ(changes, 4);
}

TEST_F(ColorPanelTest, BarsPanelEntriesAndDisplayTables)
{
    auto panel = Make<THSBRGBPanel>();
    panel->SetHSB(120, 1, 1);
    TColorBar& red = *panel->GetBar(THSBRGBPanel::Red);
    // An entry is the colour the page would have with that bar at that position and the other
    // values kept: from pure green, red at 200 (0xC8) gives 0x00FFC8.
    EXPECT_EQ(red.Colors[0], 0x00FF00u);
    EXPECT_EQ(red.Colors[200], 0x00FFC8u);
    EXPECT_EQ(panel->GetBar(THSBRGBPanel::Saturation)->Colors[0], 0xFFFFFFu);
    EXPECT_EQ(panel->GetBar(THSBRGBPanel::Brightness)->Colors[0], 0u);
    EXPECT_EQ(panel->GetBar(THSBRGBPanel::Hue)->Colors[0], 0x0000FFu);
    // Three tables of 256 bytes, for red, green and blue in that order. The colour 200, 255, 0
    // becomes 7, 255 - 255 = 0 and 0, which is 0x000007.
    std::vector<std::uint8_t> tables(768);
    for (int i = 0; i < 256; ++i) {
        tables[i] = 7;
        tables[256 + i] = static_cast<std::uint8_t>(255 - i);
        tables[512 + i] = static_cast<std::uint8_t>(i);
    }
    panel->SetDisplayTables(tables.data());
    EXPECT_EQ(red.Colors[200], 0x000007u) << "each channel through its own table";
}

TEST_F(ColorPanelTest, WheelPanelEditAndBar)
{
    auto panel = Make<TColorWheelPanel>();
    EXPECT_EQ(panel->GetEdit()->Position(), 100);
    EXPECT_EQ(panel->GetBar()->Colors[255], 0x0000FFu) << "built for hue 0, saturation 1";
    TypeInto(*panel->GetEdit(), 50);
    // A typed percentage is stored half a step higher, (50 + 0.5) / 100 = 0.505, so cutting it
    // back to a whole percentage gives 50 again.
    EXPECT_FLOAT_EQ(Hsb(*panel)[2], 0.505f);
    // 50 x 255 / 100 = 127.5, cut to 127; the stored 0.505 x 255 would give 128.
    EXPECT_EQ(panel->GetBar()->GetPosition(), 127);
    float h, s, v;
    panel->GetWheel()->GetHSB(h, s, v);
    EXPECT_FLOAT_EQ(v, 0.505f);
    MoveBar(*panel->GetBar(), 128);
    EXPECT_EQ(panel->GetEdit()->Position(), 50);
    EXPECT_FLOAT_EQ(Hsb(*panel)[2], 128.0f / 255);
    EXPECT_EQ(changes, 2);
    // An edit change that is not the user's (not modified) does nothing.
    panel->GetEdit()->SetModified(false);
    panel->GetEdit()->OnChange(panel->GetEdit());
    EXPECT_EQ(changes, 2);

    panel->SetHSB(240, 1, 0.5f);
    // The last entry is the colour at full brightness, so it is pure blue although the page's own
    // brightness is 0.5.
    EXPECT_EQ(panel->GetBar()->Colors[255], 0xFF0000u) << "entries follow hue and saturation";
    EXPECT_EQ(panel->GetBar()->GetPosition(), 127);
    EXPECT_EQ(panel->GetEdit()->Position(), 50);
}

TEST_F(ColorPanelTest, SquarePanelEditAndBar)
{
    auto panel = Make<TColorRectPanel>();
    MoveBar(*panel->GetBar(), 255);
    // On this page the bar's end is hue 359, the edit's upper limit, not the 360 of the page with
    // six bars.
    EXPECT_EQ(Hsb(*panel)[0], 359);
    EXPECT_EQ(panel->GetEdit()->Position(), 359);
    TypeInto(*panel->GetEdit(), 400);
    EXPECT_EQ(panel->GetEdit()->Position(), 359) << "the edit holds 0 to 359";
    TypeInto(*panel->GetEdit(), 180);
    EXPECT_EQ(Hsb(*panel)[0], 180);
    EXPECT_EQ(panel->GetBar()->GetPosition(), 180 * 255 / 359);
    float h, s, v;
    panel->GetSquare()->GetHSB(h, s, v);
    EXPECT_EQ(h, 180);
    // The entry of 400 counts too, although the edit holds it at 359 and the hue does not change.
    EXPECT_EQ(changes, 3);
    panel->SetHSB(100, 0.5f, 0.5f);
    EXPECT_EQ(panel->GetEdit()->Position(), 100);
    // 255 x 0.5 rounds to 128 (0x80) for red and 255 x 0.25 to 64 (0x40) for green and blue.
    EXPECT_EQ(panel->GetBar()->Colors[0], 0x404080u) << "hue 0 at half saturation and brightness";
}

} // namespace
