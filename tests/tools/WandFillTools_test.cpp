// The magic wand and the flood fill: the seed colour they sample, the tolerance, blend mode and
// opacity they pass on (checked against the picture's own operations given the expected
// request), objects under the point, clicks outside the picture and buttons that do nothing.
#include "tests/tools/PictureToolTestSupport.h"

#include "document/EffectFactory.h"
#include "document/Selection.h"
#include "effects/FxPaint.h"
#include "kit/GcComboBox.h"
#include "kit/GcNumEdit.h"
#include "tools/SelToolPanels.h"
#include "tools/WandFillToolModes.h"

namespace {

// The program's paint effect, with which fills paint.
struct WandFillPaintFactory : LW::EffectFactory {
    // Each call hands out a new FxPaint and the factory keeps no pointer to it. An id other than
    // EffectIdPaint gives null, and the second argument is ignored.
    LW::Effect* CreateEffect(EffectId id, int) override { return id == EffectIdPaint ? new FxPaint() : nullptr; }
};

// Runs the tools with a paint factory installed, and gives the tests a picture with known colours
// and plain copies of selection and pixels to compare with an oracle picture.
class WandFillToolTest : public PictureToolTest {
protected:
    void SetUp() override
    {
        PictureToolTest::SetUp();
        // SetEffectFactory returns the factory it replaces; it is kept so that TearDown can put it
        // back for the tests that follow.
        previousFactory = LW::SetEffectFactory(&factory);
    }
    void TearDown() override
    {
        PictureToolTest::TearDown();
        // The installed pointer refers to a member of this fixture, so it must be replaced before
        // the fixture is destroyed. The base tear-down runs first, with the paint factory still in
        // place.
        LW::SetEffectFactory(previousFactory);
    }
    WandFillPaintFactory factory;
    LW::EffectFactory* previousFactory = nullptr;
    // A horizontal ramp: the reach of a colour area depends on the tolerance and its model.
    LW::Picture* RampPicture()
    {
        LW::Picture* picture = NewPicture(64, 20);
        for (int x = 0; x < 64; ++x) {
            // 64 columns in steps of 4 give 0 to 252, so v fits a colour byte. Column 30 has v =
            // 120: red 120, green 135, blue 64, that is 0xFF788740.
            const std::uint32_t v = static_cast<std::uint32_t>(x * 4);
            FillRect(picture, GRect(x, 0, x + 1, 20), 0xFF000000u | (v << 16) | ((255 - v) << 8) | 0x40u);
        }
        return picture;
    }
    // Reads the selection mask along one row, with the index equal to x. One row is enough for the
    // ramp, whose columns have one colour from top to bottom. The picture must have a selection
    // object, as the pointer is not checked.
    static std::vector<int> SelectionRow(LW::Picture* picture, int y)
    {
        std::vector<int> row;
        for (int x = 0; x < picture->GetWidth(); ++x)
            row.push_back(picture->GetSelection()->GetPixel(GPoint(x, y)));
        return row;
    }
    // Copies the whole pixel buffer row by row, so two layers compare equal when all their pixels
    // match in the same order.
    static std::vector<std::uint32_t> Pixels(const LW::Layer* layer)
    {
        const PixMapARGB32* map = layer->GetPixMap();
        return std::vector<std::uint32_t>(map->GetBits(), map->GetBits() + map->GetWidth() * map->GetHeight());
    }
};

TEST_F(WandFillToolTest, TheWandSelectsWithThePanelsToleranceAndTheBackgroundsColour)
{
    const struct {
        const char* what;
        int model; // item of the model box: 0 RGB, 1 HSB
        MagicWandTolerance expected;
    } cases[] = {
        {"HSB 33/33/33 by default", 1, {0, 33, 33, 33, 1}},
        {"RGB 10/10/10 once chosen", 0, {0, 10, 10, 10, 0}},
    };
    std::vector<std::vector<int>> rows;
    for (const auto& c : cases) {
        SelMagicWandToolMode tool;
        // The cast is unchecked and relies on the model box being the fifth control of the panel;
        // a new control placed before it breaks this test.
        auto* modeBox = static_cast<GcComboBox*>(tool.GetParamsDlg()->GetControls()[4]);
        modeBox->SetItemIndex(c.model, true);
        LW::Picture* picture = RampPicture();
        Press(tool, &frame, GPoint(30, 10));
        EXPECT_EQ(Steps(picture), 1u) << c.what;
        rows.push_back(SelectionRow(picture, 10));

        LW::Picture* oracle = RampPicture();
        MagicWandTolerance t = c.expected;
        // The tolerance tables leave the colour at 0, so the expected seed is read from the
        // untouched oracle at the clicked point.
        t.color = oracle->GetColorAt(GPoint(30, 10), true).ToARGB();
        ASSERT_TRUE(oracle->SelectByFloodFill(0, GPoint(30, 10), t));
        EXPECT_EQ(rows.back(), SelectionRow(oracle, 10)) << c.what;
        // Equal rows alone would also pass if both selections were empty; the clicked column must
        // be fully selected.
        EXPECT_EQ(rows.back()[30], 255) << c.what;
    }
    // Were the rows equal, a tool that ignored the model box could pass both cases.
    EXPECT_NE(rows[0], rows[1]) << "the ramp tells the two requests apart";
}

TEST_F(WandFillToolTest, TheWandAddsButNeverSubtractsAndLeavesObjectsToBeMadeActive)
{
    SelMagicWandToolMode tool;
    SelMagicWandToolModeDlg& panel = *tool.GetPanel();
    // New and add only: the subtract button of the group is not shown.
    const GcComponentVector& controls = panel.GetControls();
    ASSERT_EQ(controls.size(), 11u);
    EXPECT_EQ(std::count(controls.begin(), controls.end(), nullptr), 0);
    // Mode 2 asks for a subtraction although the panel shows no button for it. Subtracting from an
    // empty selection would leave 0 at the clicked point, so 255 proves that the area was
    // selected.
    panel.SetSelMode(2);
    LW::Picture* picture = NewPicture(40, 20);
    // Two bands of one colour, at columns 0 to 9 and 30 to 39. The gap keeps a flood from the
    // first band out of the second, so both can be selected only by adding.
    FillRect(picture, GRect(0, 0, 10, 20), 0xFF0000FFu);
    FillRect(picture, GRect(30, 0, 40, 20), 0xFF0000FFu);
    Press(tool, &frame, GPoint(5, 5));
    EXPECT_EQ(picture->GetSelection()->GetPixel(GPoint(5, 5)), 255) << "a new selection, not a subtraction";
    panel.SetSelMode(1);
    Press(tool, &frame, GPoint(35, 5));
    EXPECT_EQ(picture->GetSelection()->GetPixel(GPoint(5, 5)), 255);
    EXPECT_EQ(picture->GetSelection()->GetPixel(GPoint(35, 5)), 255);
    EXPECT_EQ(picture->GetSelection()->GetPixel(GPoint(20, 5)), 0);
    EXPECT_EQ(Steps(picture), 2u);

    // On an object: it becomes active, nothing is selected.
    LW::Layer* object = AddObject(picture, GRect(15, 5, 25, 15), 0xFF00FF00u);
    // Index 0 leaves no object active, so the press below has to activate the object itself.
    picture->SetActiveIndex(0);
    Press(tool, &frame, GPoint(20, 10));
    EXPECT_EQ(picture->GetActiveObject(), object);
    EXPECT_EQ(frame.cursor, -7);
    EXPECT_EQ(Steps(picture), 2u);
    // Middle and right buttons do nothing.
    picture->SetActiveIndex(0);
    Press(tool, &frame, GPoint(5, 5), ToolButtonMiddle);
    // This point lies on the object, where a left press would activate it; the null active object
    // below shows that the right button does not.
    Press(tool, &frame, GPoint(20, 10), ToolButtonRight);
    EXPECT_EQ(Steps(picture), 2u);
    EXPECT_EQ(picture->GetActiveObject(), nullptr);
    EXPECT_STREQ(tool.GetName().c_str(), "MagicWand");
    EXPECT_EQ(tool.GetGroup(), ToolGroupSelection);
}

TEST_F(WandFillToolTest, TheFillPaintsTheAreaUnderThePointWithThePanelsBlendAndOpacity)
{
    effects.foreground = GColor(255, 128, 0, 255);
    FloodFillToolMode tool;
    const GcComponentVector& controls = tool.GetParamsDlg()->GetControls();
    // Checked before indexing, because the casts below depend on the blend box and the number
    // field being controls 9 and 10.
    ASSERT_EQ(controls.size(), 11u);
    static_cast<GcComboBox*>(controls[9])->SetItemIndex(3, false);
    // The panel's number is the counterpart of the opacity: 30 here must reach the fill as 100 -
    // 30 = 70, the last argument of the oracle's FloodFill. Box item 3 is passed on as blend mode
    // 3.
    static_cast<GcNumEdit*>(controls[10])->SetValue(30);

    // On the background, and on an object (filled on its own pixels, the seed its colour).
    for (bool onObject : {false, true}) {
        // The oracle is made before the window's picture, so that the press reaches picture and
        // leaves the oracle for the direct call.
        LW::Picture* oracle = RampPicture();
        LW::Picture* picture = RampPicture(); // the window's picture
        LW::Layer* object = nullptr;
        LW::Layer* oracleObject = nullptr;
        if (onObject) {
            object = AddObject(picture, GRect(20, 2, 40, 18), 0xFF3060A0u);
            oracleObject = AddObject(oracle, GRect(20, 2, 40, 18), 0xFF3060A0u);
        }
        Press(tool, &frame, GPoint(30, 10));
        EXPECT_EQ(Steps(picture), 1u);
        EXPECT_EQ(picture->GetActiveObject(), object);
        MagicWandTolerance t{0, 33, 33, 33, 1};
        // The seed must be read before the oracle is filled, since the fill changes the pixel at
        // this very point.
        t.color = oracle->GetColorAt(GPoint(30, 10), false).ToARGB();
        ASSERT_TRUE(oracle->FloodFill(1, GPoint(30, 10), t, 3, 70));
        EXPECT_EQ(Pixels(picture->GetBackground()), Pixels(oracle->GetBackground())) << onObject;
        if (onObject) {
            EXPECT_EQ(Pixels(object), Pixels(oracleObject));
        }
        const LW::Layer* filled = onObject ? object : picture->GetBackground();
        // The object's pixels count from its own corner at (20, 2), so picture point (30, 10) is
        // (10, 8) inside it.
        const GPoint at = onObject ? GPoint(10, 8) : GPoint(30, 10);
        // Matching the oracle would also hold if neither fill painted anything, so the pixel is
        // compared with its colour before the fill: the object's own colour, or a fresh ramp's
        // pixel at index 10 * 64 + 30 = 670.
        EXPECT_NE(filled->GetPixMap()->GetBits()[at.y * filled->GetPixMap()->GetWidth() + at.x],
                  onObject ? 0xFF3060A0u : RampPicture()->GetBackground()->GetPixMap()->GetBits()[10 * 64 + 30])
            << "the fill changed the pixel under the point";
    }
}

TEST_F(WandFillToolTest, AFillOutsideThePictureOnlyChangesTheActiveObject)
{
    FloodFillToolMode tool;
    LW::Picture* picture = NewPicture(40, 20, 0xFF808080u);
    // An object reaching beyond the picture's right edge.
    LW::Layer* object = AddObject(picture, GRect(30, 0, 60, 20), 0xFF00FF00u);
    picture->SetActiveIndex(0);
    // Column 45 is past the picture's last column, 39, but inside the object, which spans 30 to
    // 59.
    Press(tool, &frame, GPoint(45, 10));
    EXPECT_EQ(Steps(picture), 0u);
    EXPECT_EQ(picture->GetActiveObject(), object) << "the object under the point still becomes active";
    // This point misses both the picture and the object.
    Press(tool, &frame, GPoint(-5, 50));
    EXPECT_EQ(Steps(picture), 0u);
    Press(tool, &frame, GPoint(5, 5), ToolButtonMiddle);
    Release(tool, &frame, GPoint(5, 5), ToolButtonMiddle);
    EXPECT_EQ(Steps(picture), 0u);
    // Checked before the right button is released, so the count of 1 below can only come from that
    // release.
    EXPECT_EQ(frame.contextMenus, 0);
    Release(tool, &frame, GPoint(5, 5), ToolButtonRight);
    EXPECT_EQ(frame.contextMenus, 1) << "the right button's release opens the context menu";
    Move(tool, &frame, GPoint(5, 5));
    EXPECT_EQ(frame.cursor, 9);
    EXPECT_STREQ(tool.GetName().c_str(), "FloodFill");
    EXPECT_EQ(tool.GetGroup(), ToolGroupPaint);
}

} // namespace
