/*
 * Checks the operations that change a whole Picture at once: crop, canvas resize, scaling, turns,
 * flips, fills and the selection helpers. The tests build a small picture, usually add objects to
 * it, run an operation and compare sizes, positions, quads or pixels with values worked out by
 * hand. Where an object starts as a copy of the background under it, comparing the two afterwards
 * shows whether both went through the same change. Refused operations are checked against a
 * Capture taken beforehand, so a half-finished change shows up as a difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "FakeEffect.h"
#include "OpFakes.h"
#include "document/MagicWandTolerance.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/Selection.h"

namespace {

using LW::Layer;
using LW::Object;
using LW::Picture;

class PictureDirectTest : public ::testing::Test {
protected:
    // A picture with a pattern background and an object at the place.
    Object* AddObject(Picture& picture, const GPoint& at, const GSize& size, std::uint32_t seed)
    {
        // The picture owns the object once it is inserted, so the returned pointer is good only
        // while the picture and that layer live.
        auto* obj = new Object(at, size, &picture);
        FillPattern(*obj, seed);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(picture.InsertLayer(obj, -1));
        return obj;
    }

    // An object that is a copy of the background under it: wherever the picture goes, the object
    // must stay over the same pixels.
    Object* AddPatch(Picture& picture, const GRect& r)
    {
        // Fill the background before calling this: the pixels are copied now, and painting the
        // background later would break the match that OverItsPatch looks for.
        auto* obj = new Object(GPoint(r.left, r.top), r.Size(), &picture);
        obj->GetPixMap()->CopyRect(*picture.GetBackground()->GetPixMap(), r, GPoint(0, 0));
        EXPECT_TRUE(picture.InsertLayer(obj, -1));
        return obj;
    }

    // True when the object's pixels equal the background's under its rectangle.
    static ::testing::AssertionResult OverItsPatch(const Picture& picture, const Layer& obj)
    {
        const GRect r = obj.GetRect();
        const PixMapARGB32& bg = *picture.GetBackground()->GetPixMap();
        const PixMapARGB32& map = *obj.GetPixMap();
        // This must come before the loop, which turns r.left and r.top into indexes into the
        // background's pixels and would read outside them for an object that sticks out.
        if (!GRect(bg.GetSize()).Contains(r))
            return ::testing::AssertionFailure() << "object lies outside the picture";
        // Both maps are stored row by row, each with its own width. For an object at (40, 40) on a
        // background 100 wide, its pixel 0 is compared with background pixel 40 * 100 + 40 = 4040.
        for (int y = 0; y < map.GetHeight(); ++y)
            for (int x = 0; x < map.GetWidth(); ++x)
                if (map.GetBits()[std::size_t(y) * map.GetWidth() + x] !=
                    bg.GetBits()[std::size_t(r.top + y) * bg.GetWidth() + r.left + x])
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of the object at "
                                                         << r.left << "," << r.top;
        return ::testing::AssertionSuccess();
    }

    ProgramStrings strings;
    // The fill tests set or read the foreground colour here. As a fixture member it is built anew
    // for each test, so a colour set in one does not reach the next.
    FakeEffectHost host;
};

TEST_F(PictureDirectTest, CropKeepsTheRectangleAndMovesObjectsWithIt)
{
    Picture picture(GSize(640, 480));
    Object* obj = AddObject(picture, GPoint(50, 50), GSize(8, 8), 1);
    ASSERT_TRUE(picture.CropDirect(GRect(10, 20, 110, 70)));
    EXPECT_EQ(picture.GetSize(), GSize(100, 50));
    EXPECT_EQ(picture.GetSelection(false)->GetSize(), GSize(100, 50));
    // The crop's left top corner becomes the origin: 50 - 10 = 40 and 50 - 20 = 30. The quad has
    // to move by the same amount, or the next deformation would start from the old place.
    EXPECT_EQ(obj->GetPosition(), GPoint(40, 30));
    EXPECT_EQ(obj->GetDeformation().GetBounds(), GRect(40, 30, 48, 38));
    // A rectangle reaching outside is cut to the picture; objects move by what was really cut.
    ASSERT_TRUE(picture.CropDirect(GRect(-30, 10, 60, 80)));
    // Cut to the 100 x 50 picture, the rectangle is (0, 10, 60, 50), which gives 60 x 40. The
    // object moves by 0 and -10, not by the +30 that the requested left edge would give.
    EXPECT_EQ(picture.GetSize(), GSize(60, 40));
    EXPECT_EQ(obj->GetPosition(), GPoint(40, 20));
    // Nothing is left of this rectangle after cutting, so the crop is refused and the size stays.
    EXPECT_FALSE(picture.CropDirect(GRect(200, 200, 300, 300)));
    EXPECT_EQ(picture.GetSize(), GSize(60, 40));
}

TEST_F(PictureDirectTest, CanvasAnchorsMoveObjectsAndBackgroundTogether)
{
    struct Case {
        GSize size;
        std::uint8_t anchor;
        // How far the old content is expected to shift; negative when the canvas shrinks around
        // it.
        GPoint moved;
    };
    // Anchor 4 puts half of the size difference before the content: (200 - 100) / 2 = 50 and (150
    // - 100) / 2 = 25. Anchor 8 puts all of it there, and anchor 1 takes half of the height but
    // none of the width.
    const Case cases[] = {
        {GSize(200, 150), 4, GPoint(50, 25)}, {GSize(200, 150), 8, GPoint(100, 50)},
        {GSize(50, 50), 4, GPoint(-25, -25)}, {GSize(200, 150), 1, GPoint(0, 25)},
        {GSize(200, 150), 0, GPoint(0, 0)},   {GSize(200, 150), 12, GPoint(0, 0)},  // other anchors: top-left
    };
    for (const Case& c : cases) {
        Picture picture(GSize(100, 100));
        FillPattern(*picture.GetBackground(), 7);
        // Placed so that it stays inside even the 50 x 50 canvas, where it moves to (15, 15) and
        // ends at (25, 25); OverItsPatch fails for an object that is cut off.
        Object* patch = AddPatch(picture, GRect(40, 40, 50, 50));
        ASSERT_TRUE(picture.ResizeCanvasDirect(c.size, c.anchor, GColor(0, 0, 255, 255)));
        EXPECT_EQ(picture.GetSize(), c.size);
        // The cast makes a failure print the anchor as a number; a std::uint8_t would be streamed
        // as a character.
        EXPECT_EQ(patch->GetPosition(), GPoint(40 + c.moved.x, 40 + c.moved.y)) << int(c.anchor);
        EXPECT_TRUE(OverItsPatch(picture, *patch)) << int(c.anchor);
    }
}

TEST_F(PictureDirectTest, ScaleExamplesAndTheSameSize)
{
    Picture picture(GSize(100, 100));
    Object* obj = AddObject(picture, GPoint(55, 55), GSize(5, 5), 2);
    const PictureState before = Capture(picture);
    // Scaling to the present size succeeds and must not resample anything, so the state is
    // compared as a whole.
    ASSERT_TRUE(picture.ScaleDirect(GSize(100, 100), 2));
    EXPECT_TRUE(SameState(Capture(picture), before));
    ASSERT_TRUE(picture.ScaleDirect(GSize(10, 10), 1));
    EXPECT_EQ(picture.GetSize(), GSize(10, 10));
    EXPECT_EQ(picture.GetSelection(false)->GetSize(), GSize(10, 10));
    // A tenth of 5 pixels is half a pixel, yet the object must keep at least one. Its position 5.5
    // comes out as 5.
    EXPECT_EQ(obj->GetSize(), GSize(1, 1));
    EXPECT_EQ(obj->GetPosition(), GPoint(5, 5));
    // The quad is the object's new rectangle, where the object is.
    EXPECT_EQ(obj->GetDeformation().GetBounds(), GRect(5, 5, 6, 6));
}

TEST_F(PictureDirectTest, WholePictureChangesThatFailLeaveThePictureAsItWas)
{
    Picture picture(GSize(4, 4));
    FillPattern(*picture.GetBackground(), 3);
    picture.GetSelection(false)->SelectRectangle(0, GRect(1, 1, 3, 3), 0);
    // This object comes before the big one and could be scaled on its own, so a failure at the big
    // one also tests that work already done on an earlier layer is undone.
    AddObject(picture, GPoint(1, 0), GSize(3, 2), 4);
    Object* big = AddObject(picture, GPoint(0, 1), GSize(100, 100), 5);
    const PictureState before = Capture(picture);
    // The big object would be 50000 x 50000 pixels: more than one memory block holds.
    EXPECT_FALSE(picture.ScaleDirect(GSize(2000, 2000), 1));
    EXPECT_TRUE(SameState(Capture(picture), before));

    // A layer carrying an effect cannot change: nothing changes.
    ASSERT_TRUE(big->AttachEffect(new FakeEffect(), 0));
    EXPECT_FALSE(picture.ScaleDirect(GSize(8, 8), 1));
    EXPECT_FALSE(picture.RotateDirect(0, 0, 0.4));
    EXPECT_FALSE(picture.Rotate90Direct());  // the first object turned and turned back
    EXPECT_FALSE(picture.Rotate90RightDirect());
    EXPECT_FALSE(picture.Rotate180Direct());
    EXPECT_FALSE(picture.FlipHorizontalDirect());
    EXPECT_FALSE(picture.FlipVerticalDirect());
    EXPECT_TRUE(SameState(Capture(picture), before));
    // The effect has to come off here, so that the refusals below can only be due to the one on
    // the background.
    big->DetachEffect(false, false, true);

    ASSERT_TRUE(picture.GetBackground()->AttachEffect(new FakeEffect(), 0));
    // The rectangle lies inside the 4 x 4 picture and would be a valid crop without the effect.
    EXPECT_FALSE(picture.CropDirect(GRect(1, 1, 3, 3)));
    EXPECT_FALSE(picture.ResizeCanvasDirect(GSize(9, 9), 4, GColor()));
    EXPECT_FALSE(picture.Rotate90Direct());
    EXPECT_TRUE(SameState(Capture(picture), before));
    picture.GetBackground()->DetachEffect(false, false, true);
}

TEST_F(PictureDirectTest, ObjectsKeepTheirPlaceOnTheTurnedOrMirroredBackground)
{
    struct Case {
        const char* name;
        // A member function pointer, so that one test body serves all five operations.
        bool (Picture::*turn)();
        GSize size;
    };
    const Case cases[] = {
        {"left", &Picture::Rotate90Direct, GSize(60, 100)},
        {"right", &Picture::Rotate90RightDirect, GSize(60, 100)},
        {"half", &Picture::Rotate180Direct, GSize(100, 60)},
        {"mirror", &Picture::FlipHorizontalDirect, GSize(100, 60)},
        {"upside down", &Picture::FlipVerticalDirect, GSize(100, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not square, so a placement that mixes up the sides shows.
        Picture picture(GSize(100, 60));
        FillPattern(*picture.GetBackground(), 11);
        picture.GetSelection(false)->SelectRectangle(0, GRect(0, 0, 10, 5), 0);
        // Both patches lie off centre, so a wrong placement cannot land on the right spot by
        // symmetry. Mirrored, this one goes from x 10..15 to 100 - 15 = 85..90; after the half
        // turn its top is also 60 - 23 = 37.
        Object* a = AddPatch(picture, GRect(10, 20, 15, 23));
        Object* b = AddPatch(picture, GRect(70, 2, 99, 40));
        ASSERT_TRUE((picture.*c.turn)());
        EXPECT_EQ(picture.GetSize(), c.size);
        EXPECT_TRUE(OverItsPatch(picture, *a));
        EXPECT_TRUE(OverItsPatch(picture, *b));
        EXPECT_EQ(a->GetDeformation().GetBounds(), a->GetRect());
        // The selection went with the background (a 10 x 5 corner, turned or mirrored).
        const GRect sel = picture.GetSelection(false)->GetSelectionBounds();
        // The area is the same for 10 x 5 and 5 x 10, so it holds for quarter turns too. With the
        // two edge checks below it places the selection in a corner without naming which one.
        EXPECT_EQ(sel.Size().cx * sel.Size().cy, 50);
        EXPECT_TRUE(sel.left == 0 || sel.right == picture.GetWidth());
        EXPECT_TRUE(sel.top == 0 || sel.bottom == picture.GetHeight());
    }
}

TEST_F(PictureDirectTest, QuarterTurnsAndBackRestoreQuadsExactly)
{
    Picture picture(GSize(100, 60));
    Object* obj = AddObject(picture, GPoint(13, 7), GSize(9, 10), 6);
    // A slanted quad (a parallelogram: its map is affine, so the turns stay exact).
    DeformQuad q = obj->GetDeformation();
    // Opposite sides are equal: both slanted sides run by (17, -2) and both upright ones by (0,
    // 10). The bounds are therefore (13, 5) to (30, 17), which is why the object is placed at y 5
    // although its first corner is at y 7.
    q.SetCorners(0, P2D(13, 7), P2D(30, 5), P2D(30, 15), P2D(13, 17));
    // As the deformation tool leaves it: rendered through the quad, placed at its bounds.
    ASSERT_TRUE(obj->ApplyDeformation(q, true));
    obj->SetPosition(GPoint(13, 5), false);
    const PictureState before = Capture(picture);
    // Four quarter turns make a full one. The picture is 60 x 100 after the odd turns, so rounding
    // or swapped sides at any step would remain in the final state.
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(picture.Rotate90Direct());
    EXPECT_TRUE(SameState(Capture(picture), before));
    // Each pair cancels out: right then left, and two half turns.
    ASSERT_TRUE(picture.Rotate90RightDirect());
    ASSERT_TRUE(picture.Rotate90Direct());
    ASSERT_TRUE(picture.Rotate180Direct());
    ASSERT_TRUE(picture.Rotate180Direct());
    EXPECT_TRUE(SameState(Capture(picture), before));
}

TEST_F(PictureDirectTest, FlipMovesAnObjectAcrossAndMirrorsIt)
{
    Picture picture(GSize(100, 80));
    Object* obj = AddObject(picture, GPoint(10, 5), GSize(20, 4), 8);
    const std::uint32_t firstPixel = obj->GetPixMap()->GetBits()[0];
    ASSERT_TRUE(picture.FlipHorizontalDirect());
    // The new left edge is the width less the old right edge: 100 - 30 = 70. The rows stay.
    EXPECT_EQ(obj->GetRect(), GRect(70, 5, 90, 9));
    // Column 0 of a row of 20 becomes column 19, so the object's own pixels were mirrored and not
    // just moved.
    EXPECT_EQ(obj->GetPixMap()->GetBits()[19], firstPixel);
    ASSERT_TRUE(picture.FlipVerticalDirect());
    // Likewise 80 - 9 = 71 for the top. The remembered pixel goes from row 0 to row 3 and keeps
    // column 19.
    EXPECT_EQ(obj->GetRect(), GRect(70, 71, 90, 75));
    EXPECT_EQ(obj->GetPixMap()->GetBits()[3 * 20 + 19], firstPixel);
}

TEST_F(PictureDirectTest, FreeRotationTurnsObjectsAboutThePictureCentre)
{
    Picture picture(GSize(100, 60));
    Object* obj = AddObject(picture, GPoint(20, 10), GSize(10, 10), 9);
    const PictureState before = Capture(picture);
    // A zero angle counts as success but must change nothing, not even by resampling.
    EXPECT_TRUE(picture.RotateDirect(0, 0, 0.0));
    EXPECT_TRUE(SameState(Capture(picture), before));
    ASSERT_TRUE(picture.RotateDirect(0, 0, std::numbers::pi / 2));
    const GSize size = picture.GetSize();
    // The angle is a floating-point value and the result is rounded to whole pixels, so the sizes
    // and places here are compared with a tolerance.
    EXPECT_NEAR(size.cx, 60, 2);
    EXPECT_NEAR(size.cy, 100, 2);
    // The object's centre (25, 15) lay (-25, -15) from the picture's centre; a clockwise quarter
    // turn takes that to (15, -25) from the new centre.
    const GRect r = obj->GetRect();
    EXPECT_NEAR((r.left + r.right) / 2.0, size.cx / 2.0 + 15, 2.0);
    EXPECT_NEAR((r.top + r.bottom) / 2.0, size.cy / 2.0 - 25, 2.0);
    EXPECT_NEAR(r.Size().cx, 10, 1);
    EXPECT_NE(obj->GetDeformedSource(), nullptr);
}

TEST_F(PictureDirectTest, SelectionFromAnObjectsAlphaAtItsPlace)
{
    Picture picture(GSize(20, 20));
    picture.GetSelection(false)->SelectRectangle(0, GRect(0, 0, 3, 3), 0);
    Object* obj = AddObject(picture, GPoint(5, 6), GSize(4, 3), 1);
    // Only the alpha is zero while the colour stays white, so a selection made from colour instead
    // of alpha would fail below.
    obj->GetPixMap()->GetBits()[0] = 0x00FFFFFFu;  // transparent corner
    // Index 0 is the background, which is not an object, and there is no layer 5. Both refusals
    // must leave the old selection alone.
    EXPECT_FALSE(picture.SelectionFromLayerDirect(0));
    EXPECT_FALSE(picture.SelectionFromLayerDirect(5));
    EXPECT_EQ(GRect(picture.GetSelection(false)->GetSelectionBounds()), GRect(0, 0, 3, 3));
    ASSERT_TRUE(picture.SelectionFromLayerDirect(1));
    Selection& s = *picture.GetSelection(false);
    // The object's place plus its size: 5 + 4 = 9 and 6 + 3 = 9. The transparent corner does not
    // shrink the bounds, since other pixels in its row and column are selected.
    EXPECT_EQ(GRect(s.GetSelectionBounds()), GRect(5, 6, 9, 9));
    EXPECT_EQ(s.GetPixel(GPoint(5, 6)), 0);
    EXPECT_EQ(s.GetPixel(GPoint(6, 6)), 255);
    // This pixel was in the old selection, which is replaced and not added to.
    EXPECT_EQ(s.GetPixel(GPoint(1, 1)), 0);
}

TEST_F(PictureDirectTest, FloodFillOfTheBackgroundFillsTheSelectionOrTheColourRegion)
{
    // Constructing the factory installs it, so it has to be alive while the fills run.
    FakeEffectFactory factory;
    host.foreground = GColor(255, 0, 0, 255);
    Picture picture(GSize(20, 10));
    picture.GetBackground()->Fill(GColor(0, 0, 0, 255));
    // A white column splits the picture into two black regions.
    picture.GetBackground()->GetPixMap()->FillRect(GRect(10, 0, 11, 10), GColor(255, 255, 255, 255));
    const MagicWandTolerance tolerance;
    const std::uint32_t red = 0xFFFF0000u;
    // Reads the pixels afresh on each call, so it shows the state after the latest fill; 20 is the
    // picture's width.
    auto at = [&](int x, int y) { return picture.GetBackground()->GetPixMap()->GetBits()[y * 20 + x]; };

    EXPECT_FALSE(picture.FloodFillDirect(0, 0, GPoint(1, 1), tolerance, 0, 0));
    picture.GetSelection(false)->SelectRectangle(0, GRect(12, 2, 16, 5), 0);
    const PictureState before = Capture(picture);
    // With a selection present, a seed outside it still reports success but fills nothing.
    EXPECT_TRUE(picture.FloodFillDirect(1, 0, GPoint(1, 1), tolerance, 0, 0));  // seed outside
    EXPECT_TRUE(SameState(Capture(picture), before));
    ASSERT_TRUE(picture.FloodFillDirect(1, 0, GPoint(13, 3), tolerance, 0, 0));
    // Right and bottom edges are exclusive, so (12, 2) and (15, 4) are the first and last selected
    // pixels and (16, 4) is just past the edge.
    EXPECT_EQ(at(12, 2), red);
    EXPECT_EQ(at(15, 4), red);
    EXPECT_NE(at(17, 4), red);  // black, unselected
    EXPECT_NE(at(16, 4), red);

    // Without a selection the fill is bounded by the colour region around the seed instead.
    picture.GetSelection(false)->Clear();
    ASSERT_TRUE(picture.FloodFillDirect(1, 0, GPoint(1, 1), tolerance, 0, 0));
    EXPECT_EQ(at(0, 0), red);
    EXPECT_EQ(at(9, 9), red);
    EXPECT_NE(at(10, 5), red);  // the white column
    EXPECT_NE(at(19, 0), red);  // the other region
    // The fill must leave neither a selection nor an attached effect behind.
    EXPECT_FALSE(picture.HasSelection());
    EXPECT_EQ(picture.GetBackground()->GetEffect(), nullptr);
    EXPECT_FALSE(picture.FloodFillDirect(1, 4, GPoint(1, 1), tolerance, 0, 0));
}

TEST_F(PictureDirectTest, FillRegionRefusesAMaskOfAnotherSizeAndNeedsTheFactory)
{
    Picture picture(GSize(8, 8));
    FillPattern(*picture.GetBackground(), 2);
    const PictureState before = Capture(picture);
    Selection small(GSize(4, 4));
    small.SelectAll();
    EXPECT_FALSE(picture.FillRegion(0, &small, 3, 0));  // no factory installed
    FakeEffectFactory factory;
    // The same call as before the factory existed. It is still refused, now because a 4 x 4 mask
    // does not fit the 8 x 8 picture.
    EXPECT_FALSE(picture.FillRegion(0, &small, 3, 0));
    EXPECT_FALSE(picture.FillRegion(2, nullptr, 0, 0));
    EXPECT_TRUE(SameState(Capture(picture), before));
    EXPECT_EQ(picture.GetBackground()->GetEffect(), nullptr);
    // A null mask fills the whole layer; index 63 is the last of its 8 * 8 pixels.
    ASSERT_TRUE(picture.FillRegion(0, nullptr, 0, 0));
    EXPECT_EQ(picture.GetBackground()->GetPixMap()->GetBits()[63], host.foreground.ToARGB());
}

TEST_F(PictureDirectTest, ObjectHelpersNeedAnObject)
{
    Picture picture(GSize(20, 20));
    Object* obj = AddObject(picture, GPoint(2, 2), GSize(4, 4), 1);
    // Index 0 is the background and index 2 is past the last layer; the one object is at index 1.
    EXPECT_FALSE(picture.MoveObjectDirect(0, 1, GPoint(5, 5)));
    EXPECT_FALSE(picture.MoveObjectDirect(2, 1, GPoint(5, 5)));
    ASSERT_TRUE(picture.MoveObjectDirect(1, 1, GPoint(5, 6)));
    EXPECT_EQ(obj->GetPosition(), GPoint(5, 6));
    EXPECT_EQ(obj->GetDeformation().GetBounds(), GRect(5, 6, 9, 10));
    DeformQuad wide;
    wide.InitFromRect(GRect(5, 6, 13, 10));
    EXPECT_FALSE(picture.SetObjectQuad(0, wide, true));
    ASSERT_TRUE(picture.SetObjectQuad(1, wide, true));
    // The quad is 13 - 5 = 8 wide and 10 - 6 = 4 high, and the object takes on that size.
    EXPECT_EQ(obj->GetSize(), GSize(8, 4));
    ASSERT_TRUE(picture.DeformObjectDirect(1, wide, obj->GetDeformation()));
    EXPECT_FALSE(picture.DeformObjectDirect(0, wide, wide));
}

TEST_F(PictureDirectTest, SelectionHelpersRunTheirOperationOnce)
{
    Picture picture(GSize(20, 20));
    ASSERT_TRUE(picture.SelectRectangleDirect(0, GRect(2, 3, 7, 9), 0));
    EXPECT_EQ(GRect(picture.GetSelection(false)->GetSelectionBounds()), GRect(2, 3, 7, 9));
    ASSERT_TRUE(picture.SelectRectangleDirect(1, GRect(10, 10, 12, 12), 0));
    // Mode 1 adds to the selection where mode 0 replaced it, so the bounds now span both
    // rectangles.
    EXPECT_EQ(GRect(picture.GetSelection(false)->GetSelectionBounds()), GRect(2, 3, 12, 12));
    ASSERT_TRUE(picture.ClearSelectionDirect());
    EXPECT_FALSE(picture.HasSelection());
    // These helpers change the selection directly and leave no undo step.
    EXPECT_FALSE(picture.CanUndo());
}

} // namespace
