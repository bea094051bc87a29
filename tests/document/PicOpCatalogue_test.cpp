/*
 * Runs picture operations on a small picture with a selection and two objects, and checks that
 * undo brings back the exact state from before and redo the state after. The table tests build
 * each operation through a lambda and hand it to RoundTrip, which sends it through the picture's
 * history inside a PicOpAction and ends undone, so the entries of a table start from the same
 * state. Several other tests call Do and Undo on an operation directly, or toggle an action, to
 * look at regions, backup sizes, refusals and directions. Effects and mask files come from fakes
 * whose records show what was called.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "OpFakes.h"
#include "document/Action.h"
#include "document/Object.h"
#include "document/PicOpLayer.h"
#include "document/PicOpPicture.h"
#include "document/PicOpSelection.h"
#include "document/Picture.h"
#include "document/Selection.h"

namespace {

using LW::Object;
using LW::PicOp;
using LW::Picture;

// A 60 x 40 picture with a selected rectangle and two objects: object 1 at (10, 5), 20 x 10, and
// object 2 at (30, 20), 15 x 12, each with pixels of its own.
class PicOpCatalogueTest : public ::testing::Test {
protected:
    // New layers go on top with index -1, so object 1 is layer 1 and object 2 is layer 2, above
    // the background at 0. The selection covers part of object 1 and none of object 2, which gives
    // the fills and the selection operations both selected and unselected pixels.
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(60, 40));
        FillPattern(*picture->GetBackground(), 1);
        auto* one = new Object(GPoint(10, 5), GSize(20, 10), picture.get());
        auto* two = new Object(GPoint(30, 20), GSize(15, 12), picture.get());
        FillPattern(*one, 2);
        FillPattern(*two, 3);
        ASSERT_TRUE(picture->InsertLayer(one, -1));
        ASSERT_TRUE(picture->InsertLayer(two, -1));
        picture->GetSelection(false)->SelectRectangle(0, GRect(5, 6, 25, 30), 0);
        ASSERT_TRUE(picture->PushDefaultModalSession());
    }

    // Done (it must change something), undone and redone through the history: undo gives the
    // state from before, redo the state after.
    void RoundTrip(PicOp* op, const std::string& name)
    {
        // An ASSERT that fails here leaves this function but not the calling test, so the loop
        // goes on with the next operation. The trace puts the operation's name into the failure
        // messages.
        SCOPED_TRACE(name);
        const PictureState before = Capture(*picture);
        ASSERT_TRUE(picture->Do(new LW::PicOpAction(op)));
        const PictureState after = Capture(*picture);
        // Without this check an operation that does nothing would pass all the comparisons below.
        EXPECT_FALSE(SameState(before, after)) << "the operation changed nothing";
        ASSERT_TRUE(picture->Undo());
        EXPECT_TRUE(SameState(Capture(*picture), before));
        ASSERT_TRUE(picture->Redo());
        EXPECT_TRUE(SameState(Capture(*picture), after));
        // The second undo tests what the redo left behind for it, and leaves the picture as it was
        // found for the next operation.
        ASSERT_TRUE(picture->Undo());
        EXPECT_TRUE(SameState(Capture(*picture), before));
    }

    ProgramStrings strings;
    FakeShell shell;
    FakeEffectHost host;
    FakeEffectFactory factory;
    FakeMaskLoader maskLoader;
    // Declared last, so it is destroyed first, while the shell, the effect host and the fakes its
    // layers may use still exist.
    std::unique_ptr<Picture> picture;
};

TEST_F(PicOpCatalogueTest, SelectionOperationsUndoAndRedoExactly)
{
    const GVector<GPoint> lasso{GPoint(3, 3), GPoint(50, 8), GPoint(20, 35)};
    MagicWandTolerance tolerance;
    tolerance.tolerance1 = tolerance.tolerance2 = tolerance.tolerance3 = 40;
    Picture* p = picture.get();
    // The lambdas put off the construction until RoundTrip needs the operation, so each one is
    // built on the picture as it is at that moment. The mode in the shape operations is 0 for new,
    // 1 for add and 2 for subtract, and a negative amount makes the grow operation shrink.
    const std::vector<std::pair<std::string, std::function<PicOp*()>>> ops = {
        {"all", [&] { return new LW::PicOpAllSelection(p); }},
        {"clear", [&] { return new LW::PicOpClearSelection(p); }},
        {"invert", [&] { return new LW::PicOpInvertSelection(p); }},
        {"vignette", [&] { return new LW::PicOpVignetteSelection(p, 3); }},
        {"grow", [&] { return new LW::PicOpGrowSelection(p, 2); }},
        {"shrink", [&] { return new LW::PicOpGrowSelection(p, -2); }},
        {"load", [&] { return new LW::PicOpLoadSelection(p, GFileName("Z:\\masks\\a.vmm")); }},
        {"rectangle new", [&] { return new LW::PicOpSelectionRectangle(p, 0, GRect(30, 2, 50, 12), 0); }},
        {"rectangle add feathered", [&] { return new LW::PicOpSelectionRectangle(p, 1, GRect(30, 2, 50, 12), 4); }},
        {"ellipse subtract", [&] { return new LW::PicOpSelectionEllipse(p, 2, GRect(0, 0, 20, 20), 0); }},
        {"polygon", [&] { return new LW::PicOpSelectionPolygon(p, 1, &lasso); }},
        {"magic wand", [&] { return new LW::PicOpSelectionFloodFill(p, 0, GPoint(40, 30), tolerance); }},
        {"from object", [&] { return new LW::PicOpSelectionFromLayer(p, 2); }},
    };
    for (const auto& [name, make] : ops)
        RoundTrip(make(), name);
    // One entry, although the operation was performed and redone: the redo must not read the mask
    // file a second time.
    EXPECT_EQ(maskLoader.loaded, std::vector<std::string>{"Z:\\masks\\a.vmm"});
}

TEST_F(PicOpCatalogueTest, WholePictureOperationsUndoAndRedoExactly)
{
    MagicWandTolerance tolerance;
    Picture* p = picture.get();
    // Several sizes and places are uneven on purpose. Scaling up to 90 x 61 uses a different
    // factor for each direction, and the move to (-4, 17) takes part of the object out of the
    // picture on the left, which undo must bring back whole.
    const std::vector<std::pair<std::string, std::function<PicOp*()>>> ops = {
        {"scale down", [&] { return new LW::PicOpScalePicture(p, GSize(30, 20), 1); }},
        {"scale up", [&] { return new LW::PicOpScalePicture(p, GSize(90, 61), 2); }},
        {"canvas centre", [&] { return new LW::PicOpResizePicture(p, GSize(80, 50), 4, GColor(1, 2, 3, 255)); }},
        {"canvas smaller", [&] { return new LW::PicOpResizePicture(p, GSize(40, 30), 8, GColor()); }},
        {"crop", [&] { return new LW::PicOpCropPicture(p, GRect(5, 5, 45, 35)); }},
        {"rotate", [&] { return new LW::PicOpRotatePicture(p, 0, 0, 0.3); }},
        {"rotate cropped", [&] { return new LW::PicOpRotatePicture(p, 1, 0, -0.5); }},
        {"fill selection", [&] { return new LW::PicOpFloodFill(p, 1, 0, GPoint(10, 10), tolerance, 0, 0); }},
        {"fill object", [&] { return new LW::PicOpFloodFill(p, 1, 1, GPoint(0, 0), tolerance, 3, 40); }},
        {"turn left", [&] { return new LW::PicOpRotatePicture90(p, 1); }},
        {"turn right", [&] { return new LW::PicOpRotatePicture90(p, 0); }},
        {"half turn", [&] { return new LW::PicOpRotatePicture180(p); }},
        {"mirror", [&] { return new LW::PicOpFlipPicture(p, 1); }},
        {"upside down", [&] { return new LW::PicOpFlipPicture(p, 0); }},
        {"order", [&] { return new LW::PicOpChangeLayerOrder(p, 2, 1); }},
        {"move with quad", [&] { return new LW::PicOpMoveObject(p, 1, 1, GPoint(10, 5), GPoint(-4, 17)); }},
        {"move without quad", [&] { return new LW::PicOpMoveObject(p, 2, 0, GPoint(30, 20), GPoint(31, 2)); }},
    };
    // Set after the table is filled but before the first operation is built, since the lambdas
    // have not run yet.
    host.foreground = GColor(200, 100, 50, 255);
    for (const auto& [name, make] : ops)
        RoundTrip(make(), name);
}

TEST_F(PicOpCatalogueTest, LayerOperationsUndoAndRedoExactly)
{
    Picture* p = picture.get();
    // A copy of the quad with one corner moved. The table's quad entry reads the old quad from the
    // layer when it runs and passes this one as the new.
    DeformQuad skewed = picture->GetLayer(1)->GetDeformation();
    skewed.SetCorner(1, P2D(33.5, 2));
    FakeWarp warp(picture->GetLayer(2));
    // The + 1 keeps the divisor above zero when both ends are equal, and keeps the ramp below 255:
    // from 0 to 9 the last position gives 255 * 9 / 10 = 229.
    FakeGradient gradient([](int from, int to, int pos) { return std::uint32_t(255 * (pos - from) / (to - from + 1)); });
    // The plug-in's rectangle is in the object's own coordinates and reaches down to row 30, while
    // object 2 has 12 rows, so the operation also has to cope with a rectangle that is too tall.
    // The merge names the target first and the source second.
    const std::vector<std::pair<std::string, std::function<PicOp*()>>> ops = {
        {"blend mode", [&] { return new LW::PicOpChangeLayerMixOp(p, 1, 0, 3); }},
        {"transparency", [&] { return new LW::PicOpChangeLayerMixTransp(p, 2, 0, 55); }},
        {"quad", [&] { return new LW::PicOpChangeLayerDeformation(p, 1, p->GetLayer(1)->GetDeformation(), skewed); }},
        {"vignette", [&] { return new LW::PicOpVignetteObject(p, 1, 8); }},
        {"plug-in", [&] { return new LW::PicOpApplyPSPlugin(p, 2, GRect(2, 2, 9, 30), 7); }},
        {"fill", [&] { return new LW::PicOpFillLayer(p, 0, GRect(0, 0, 60, 40), GColor(9, 8, 7, 255)); }},
        {"warp", [&] { return new LW::PicOpWarp(p, 2, &warp); }},
        {"auto contrast", [&] { return new LW::PicOpAutoContrast(p, 0, GRect(10, 10, 50, 30)); }},
        {"auto colour", [&] { return new LW::PicOpAutoColor(p, 1, GRect(0, 0, 20, 10)); }},
        {"merge", [&] { return new LW::PicOpMergeLayer(p, 0, 2); }},
        {"gradient", [&] {
             return new LW::PicOpFillGradient(p, 1, EffectIdPaint, 0, GPoint(10, 5), GPoint(30, 15), &gradient,
                                              GradientFillSettings());
         }},
    };
    for (const auto& [name, make] : ops)
        RoundTrip(make(), name);
    EXPECT_EQ(factory.lastPlugin, 7);
    EXPECT_EQ(warp.applied, 1);  // performed once; redo restores the backup
    // The fills detach the effects they attached: no layer keeps one.
    for (int i = 0; i < picture->GetLayerCount(); ++i)
        EXPECT_EQ(picture->GetLayer(i)->GetEffect(), nullptr);
}

TEST_F(PicOpCatalogueTest, DeformationRendersAndRendersBack)
{
    // The object takes the quad's bounds as its size when rendered, and its first rectangle back.
    const DeformQuad from = picture->GetLayer(1)->GetDeformation();
    DeformQuad to = from;
    to.SetCorner(2, P2D(36, 21));
    // RoundTrip ends undone, which is why the size expected next is the first one, 20 x 10. The
    // redo after it brings the rendered size back.
    RoundTrip(new LW::PicOpObjectDeformation(picture.get(), 1, 0, from, to), "deformation");
    EXPECT_EQ(picture->GetLayer(1)->GetSize(), GSize(20, 10));
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(picture->GetLayer(1)->GetSize(), to.GetBounds().Size());
}

TEST_F(PicOpCatalogueTest, RectangleSelectionRegionsAndBackupSizes)
{
    // New mode may change any sample; add and subtract only the rectangle grown by feather + 2.
    struct Case {
        std::uint8_t mode;
        GRect rect;
        int feather;
        GRect region;
    };
    // With feather 5 the rectangle grows by 7 on each side, so 10 to 30 becomes 3 to 37. The
    // second case gives left and right the wrong way round and must lead to the same region. In
    // the third, 48 to 72 by 28 to 52 is cut to the picture at 60 and 40.
    const Case cases[] = {
        {1, GRect(10, 10, 30, 30), 5, GRect(3, 3, 37, 37)},
        {2, GRect(30, 10, 10, 30), 5, GRect(3, 3, 37, 37)},  // not normalised
        {1, GRect(50, 30, 70, 50), 0, GRect(48, 28, 60, 40)},  // within the picture
        {0, GRect(10, 10, 30, 30), 5, GRect(0, 0, 60, 40)},
    };
    for (const Case& c : cases) {
        LW::PicOpSelectionRectangle op(picture.get(), c.mode, c.rect, c.feather);
        EXPECT_EQ(GRect(op.GetRect()), c.region) << int(c.mode);
        EXPECT_EQ(op.GetTarget(), LW::TargetSelection);
        // A second operation with the same arguments, since the first is only asked for its region
        // and is never performed.
        LW::PicOpAction action(new LW::PicOpSelectionRectangle(picture.get(), c.mode, c.rect, c.feather));
        ASSERT_TRUE(action.Toggle());
        // The backup holds the bounds and the region's samples only.
        const GSize s = c.region.Size();
        // One byte for each sample and 16 for the bounds: the first case gives 34 * 34 + 16 = 1172
        // bytes. Toggling again undoes the change, so the next case finds the old selection.
        EXPECT_EQ(action.GetMemorySize(), 16 + std::int64_t(s.cx) * s.cy) << int(c.mode);
        ASSERT_TRUE(action.Toggle());
    }
}

TEST_F(PicOpCatalogueTest, VignetteRegionGrowsByThreeQuartersOfTheValueOnEachSide)
{
    Object* obj = new Object(GPoint(0, 0), GSize(100, 50), picture.get());
    FillPattern(*obj, 4);
    ASSERT_TRUE(picture->InsertLayer(obj, -1));
    // The new object is layer 3. Three quarters of 10 is 7.5, cut to 7, so each side grows by 7
    // and 100 x 50 becomes 114 x 64.
    LW::PicOpVignetteObject op(picture.get(), 3, 10);
    EXPECT_EQ(GRect(op.GetOpRect()), GRect(0, 0, 114, 64));
    EXPECT_TRUE(op.SizeMayChange());
    // The region reported after the object grew is still that of the operation.
    ASSERT_TRUE(op.Do());
    EXPECT_EQ(obj->GetSize(), GSize(114, 64));
    EXPECT_EQ(GRect(op.GetOpRect()), GRect(0, 0, 114, 64));
    // Without an object (the background) there is nothing to soften.
    LW::PicOpVignetteObject background(picture.get(), 0, 10);
    EXPECT_TRUE(background.GetOpRect().IsEmpty());
    EXPECT_FALSE(background.Do());
}

TEST_F(PicOpCatalogueTest, QuarterTurnDirectionsAndHalfTurn)
{
    // A picture whose only pixel of note is its top-left corner.
    auto marker = [&] {
        PixMapARGB32& map = *picture->GetBackground()->GetPixMap();
        const GSize s = map.GetSize();
        for (int y = 0; y < s.cy; ++y)
            for (int x = 0; x < s.cx; ++x)
                if (map.GetBits()[std::size_t(y) * s.cx + x] == 0xFF123456u)
                    return GPoint(x, y);
        return GPoint(-1, -1);
    };
    picture->GetBackground()->GetPixMap()->GetBits()[0] = 0xFF123456u;
    struct Case {
        std::uint8_t direction;
        GPoint done;  // where the corner goes when performed
    };
    // A left turn takes the top-left corner to the bottom-left, a right turn to the top-right.
    for (const Case& c : {Case{1, GPoint(0, 59)}, Case{0, GPoint(39, 0)}}) {
        // Performed and undone without an action around it, so there is no backup to restore from:
        // the undo has to turn the picture back by itself.
        LW::PicOpRotatePicture90 op(picture.get(), c.direction);
        EXPECT_TRUE(op.IsCalcReversible());
        EXPECT_TRUE(op.SizeMayChange());
        ASSERT_TRUE(op.Do());
        EXPECT_EQ(picture->GetSize(), GSize(40, 60));
        EXPECT_EQ(marker(), c.done) << int(c.direction);
        ASSERT_TRUE(op.Undo());
        EXPECT_EQ(marker(), GPoint(0, 0));
    }
    LW::PicOpRotatePicture180 half(picture.get());
    ASSERT_TRUE(half.Do());
    EXPECT_EQ(marker(), GPoint(59, 39));
    ASSERT_TRUE(half.Undo());
    EXPECT_EQ(marker(), GPoint(0, 0));
}

TEST_F(PicOpCatalogueTest, LayerOrderMovesFromTheFirstIndexAndBack)
{
    std::vector<Object*> objects;
    for (int i = 0; i < 4; ++i) {
        objects.push_back(new Object(GPoint(i, i), GSize(3, 3), picture.get()));
        ASSERT_TRUE(picture->InsertLayer(objects.back(), -1));
    }
    // Layers 1..6: the two fixture objects, then objects[0..3].
    Object* moved = dynamic_cast<Object*>(picture->GetLayer(2));
    // Taking layer 2 out lets the layers above it move down by one: objects[0] to [2] go from 3,
    // 4, 5 to 2, 3, 4, and the moved one takes place 5. Undo has to push them up again, which puts
    // objects[2] back at 5.
    LW::PicOpChangeLayerOrder op(picture.get(), 2, 5);
    ASSERT_TRUE(op.Do());
    EXPECT_EQ(picture->GetLayer(5), moved);
    EXPECT_EQ(picture->GetLayer(2), objects[0]);
    // The region covers every layer whose place changed, the moved one included.
    EXPECT_TRUE(GRect(op.GetRect()).Contains(moved->GetRect()));
    ASSERT_TRUE(op.Undo());
    EXPECT_EQ(picture->GetLayer(2), moved);
    EXPECT_EQ(picture->GetLayer(5), objects[2]);
    // Index 0 is the background, which has to stay at the bottom.
    EXPECT_FALSE(LW::PicOpChangeLayerOrder(picture.get(), 0, 3).Do());
}

TEST_F(PicOpCatalogueTest, MoveObjectRegionAndTheBackgroundRefuses)
{
    LW::PicOpMoveObject move(picture.get(), 1, 0, GPoint(10, 5), GPoint(40, 30));
    EXPECT_EQ(move.GetTarget(), LW::TargetLayer);
    EXPECT_EQ(move.GetLayerIndex(), 1);
    // The region joins the old rectangle (10, 5, 30, 15) and the new one (40, 30, 60, 40), so both
    // the place left and the place taken are redrawn. It is already known before the move is
    // performed.
    EXPECT_EQ(GRect(move.GetRect()), GRect(10, 5, 60, 40));
    LW::PicOpMoveObject background(picture.get(), 0, 0, GPoint(0, 0), GPoint(5, 5));
    EXPECT_FALSE(background.Do());
    EXPECT_TRUE(background.GetRect().IsEmpty());
    EXPECT_EQ(picture->GetBackground()->GetPosition(), GPoint(0, 0));
}

TEST_F(PicOpCatalogueTest, EffectPropertiesAndPaintModeSwitchBothWays)
{
    LW::Layer* layer = picture->GetLayer(1);
    ASSERT_TRUE(layer->AttachEffect(new FakeEffect(), 0));
    struct Step {
        std::function<PicOp*()> make;
        std::function<bool()> performed;
        std::function<bool()> undone;
    };
    GParamSet oldParams, newParams;
    oldParams.SetInt("Level", 1);
    newParams.SetInt("Level", 5);
    Picture* p = picture.get();
    // The steps share one layer with one attached effect, and each is performed and undone before
    // the next begins. The undo checks expect the old value handed to the operation; for the paint
    // mode, which gets a single value, they expect its opposite.
    const Step steps[] = {
        {[&] { return new LW::PicOpChangeFxMixOp(p, 1, 0, 4); }, [&] { return layer->GetFxMixOp() == 4; },
         [&] { return layer->GetFxMixOp() == 0; }},
        {[&] { return new LW::PicOpChangeFxMixTransp(p, 1, 0, 30); }, [&] { return layer->GetFxMixTransp() == 30; },
         [&] { return layer->GetFxMixTransp() == 0; }},
        {[&] { return new LW::PicOpChangeFxParams(p, 1, oldParams, newParams); },
         [&] { GParamSet s; layer->GetEffectParams(s); std::int32_t v = 0; return s.GetInt("Level", v) && v == 5; },
         [&] { GParamSet s; layer->GetEffectParams(s); std::int32_t v = 0; return s.GetInt("Level", v) && v == 1; }},
        // Value false: off when performed, on when undone.
        {[&] { return new LW::PicOpChangeFxPaintMode(p, 1, false); }, [&] { return layer->GetEffectPaintMode() == 0; },
         [&] { return layer->GetEffectPaintMode() == 1; }},
        {[&] { return new LW::PicOpChangeFxPaintMode(p, 1, true); }, [&] { return layer->GetEffectPaintMode() == 1; },
         [&] { return layer->GetEffectPaintMode() == 0; }},
    };
    for (const Step& s : steps) {
        std::unique_ptr<PicOp> op(s.make());
        ASSERT_TRUE(op->Do());
        EXPECT_TRUE(s.performed());
        ASSERT_TRUE(op->Undo());
        EXPECT_TRUE(s.undone());
        EXPECT_EQ(GRect(op->GetRect()), GRect(10, 5, 30, 15));  // the object's effect rectangle
    }
    layer->DetachEffect(false, false, true);
}

TEST_F(PicOpCatalogueTest, FillLayerLeavesALayerWithAnEffectAloneAndPutsTheColourBack)
{
    host.foreground = GColor(1, 2, 3, 255);
    LW::Layer* layer = picture->GetLayer(1);
    ASSERT_TRUE(layer->AttachEffect(new FakeEffect(), 0));
    const PictureState before = Capture(*picture);
    // The same operation is used three times below: with an effect on the layer, without one, and
    // with a factory that fails. The first counts as a success although no pixel changes.
    LW::PicOpFillLayer op(picture.get(), 1, GRect(0, 0, 20, 10), GColor(250, 0, 0, 255));
    EXPECT_TRUE(op.Do());
    EXPECT_TRUE(SameState(Capture(*picture), before));
    layer->DetachEffect(false, false, true);

    // Filled with the operation's colour, the settings' colour is the old one afterwards.
    ASSERT_TRUE(op.Do());
    // 250 is 0xFA, so the layer got the operation's colour and not the foreground, which was lent
    // to it for the fill and has to read (1, 2, 3) again afterwards.
    EXPECT_EQ(layer->GetPixMap()->GetBits()[0], 0xFFFA0000u);
    EXPECT_EQ(host.foreground.ToARGB(), GColor(1, 2, 3, 255).ToARGB());
    EXPECT_EQ(factory.lastPreset, -1);
    // Without a layer or an effect factory nothing is done, successfully.
    EXPECT_TRUE(LW::PicOpFillLayer(picture.get(), 9, GRect(0, 0, 5, 5), GColor()).Execute());
    factory.failCreate = true;
    EXPECT_TRUE(op.Execute());
}

TEST_F(PicOpCatalogueTest, GradientFailingAfterItsAttachLeavesTheLayerAsBefore)
{
    const PictureState before = Capture(*picture);
    // A fill mode the gradient fill refuses: the effect the operation attached goes again.
    GradientFillSettings settings;
    // Refused late, when the effect is already attached. The checks below make sure that neither
    // the effect nor its mask stays on the layer and that the rest of the picture is unchanged.
    settings.fillMode = 17;
    FakeGradient gradient([](int, int, int) { return 0u; });
    LW::PicOpFillGradient op(picture.get(), 1, EffectIdPaint, 0, GPoint(10, 5), GPoint(30, 15), &gradient, settings);
    EXPECT_FALSE(op.Do());
    EXPECT_EQ(picture->GetLayer(1)->GetEffect(), nullptr);
    EXPECT_EQ(picture->GetLayer(1)->GetMaskChannel(false), nullptr);
    EXPECT_TRUE(SameState(Capture(*picture), before));
    // An effect the factory does not know fails before anything is attached.
    factory.failCreate = true;
    // A missing effect is a failure here, unlike in the plain fill, which reports success when the
    // factory creates nothing.
    EXPECT_FALSE(LW::PicOpFillGradient(picture.get(), 1, 3, 0, GPoint(), GPoint(9, 9), &gradient,
                                       GradientFillSettings()).Do());
}

TEST_F(PicOpCatalogueTest, GradientInAnEffectSessionBacksUpTheMaskAndTheWorkMap)
{
    struct Case {
        EffectId id;
        bool workMap;
    };
    // The ramp goes into the top byte, the alpha of each colour, and leaves the colour channels at
    // zero.
    FakeGradient gradient([](int from, int to, int pos) { return std::uint32_t(255 * (pos - from) / (to - from + 1)) << 24; });
    for (const Case c : {Case{EffectIdPaint, true}, Case{3, false}}) {
        LW::Layer* layer = picture->GetLayer(2);
        ASSERT_TRUE(layer->AttachEffect(new FakeEffect(nullptr, c.id), 1));
        // Built while the effect is attached, so it must leave the layer's pixels out of its
        // backup. It answers questions and is never performed; the action below gets an operation
        // of its own.
        LW::PicOpFillGradient probe(picture.get(), 2, c.id, 1, GPoint(30, 20), GPoint(44, 31), &gradient,
                                    GradientFillSettings());
        EXPECT_FALSE(probe.BacksUpPixels());
        EXPECT_TRUE(probe.BacksUpMaskChannel());
        EXPECT_EQ(probe.BacksUpWorkMap(), c.workMap);
        // A copy and not a pointer, since the fill changes the mask. The mask has one byte for
        // each of the object's 15 * 12 pixels.
        const std::vector<std::uint8_t> mask(layer->GetMaskChannel(false)->GetBits(),
                                             layer->GetMaskChannel(false)->GetBits() + 15 * 12);
        LW::PicOpAction action(new LW::PicOpFillGradient(picture.get(), 2, c.id, 1, GPoint(30, 20), GPoint(44, 31),
                                                         &gradient, GradientFillSettings()));
        ASSERT_TRUE(action.Toggle());
        // The mask takes 1 byte a pixel and the work map 4, so the backup is 180 * 5 = 900 bytes
        // with the paint effect and 180 bytes with the other.
        EXPECT_EQ(action.GetMemorySize(), 15 * 12 * (c.workMap ? 5 : 1));
        EXPECT_NE(std::vector<std::uint8_t>(layer->GetMaskChannel(false)->GetBits(),
                                            layer->GetMaskChannel(false)->GetBits() + 15 * 12),
                  mask);
        ASSERT_TRUE(action.Toggle());
        EXPECT_EQ(std::vector<std::uint8_t>(layer->GetMaskChannel(false)->GetBits(),
                                            layer->GetMaskChannel(false)->GetBits() + 15 * 12),
                  mask);
        layer->DetachEffect(false, false, true);
    }
}

TEST_F(PicOpCatalogueTest, AutoContrastChangesOnlyThePixelsInsideItsRectangle)
{
    // A dull background: values 100..131 in every channel.
    PixMapARGB32& map = *picture->GetBackground()->GetPixMap();
    // A narrow range of 32 values leaves the contrast room to stretch, so most pixels in the
    // rectangle should move.
    for (int k = 0; k < 60 * 40; ++k) {
        const std::uint32_t v = 100 + k % 32;
        map.GetBits()[k] = 0xFF000000u | v << 16 | v << 8 | v;
    }
    const std::vector<std::uint32_t> before(map.GetBits(), map.GetBits() + 60 * 40);
    const GRect inside(10, 10, 30, 20);
    ASSERT_TRUE(picture->Do(new LW::PicOpAction(new LW::PicOpAutoContrast(picture.get(), 0, inside))));
    int changedInside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::size_t k = std::size_t(y) * 60 + x;
            if (inside.Contains(GPoint(x, y)))
                changedInside += map.GetBits()[k] != before[k];
            else
                ASSERT_EQ(map.GetBits()[k], before[k]) << x << "," << y;
        }
    // The rectangle holds 20 * 10 = 200 pixels. Some may keep their value after stretching, so the
    // test asks for more than 150 changes and not for all of them.
    EXPECT_GT(changedInside, 150);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(std::vector<std::uint32_t>(map.GetBits(), map.GetBits() + 60 * 40), before);
}

TEST_F(PicOpCatalogueTest, MagicWandSamplesTheBackgroundWhateverObjectIsActive)
{
    // A background of one colour: the wand from any seed selects all of it, even where an object
    // of other colours lies on top and is active.
    picture->GetBackground()->Fill(GColor(10, 20, 30, 255));
    ASSERT_TRUE(picture->SetActiveIndex(1));
    // The seed (15, 8) lies on object 1, which covers columns 10 to 29 and rows 5 to 14. If the
    // wand sampled the active object, its pattern would stop the fill before it reached the edges
    // of the picture.
    LW::PicOpSelectionFloodFill op(picture.get(), 0, GPoint(15, 8), MagicWandTolerance());
    ASSERT_TRUE(op.Do());
    EXPECT_EQ(GRect(picture->GetSelection(false)->GetSelectionBounds()), GRect(0, 0, 60, 40));
}

TEST_F(PicOpCatalogueTest, MergeIntoAnObjectBacksUpTheSourceRectangleInTheTargetsCoordinates)
{
    // Object 2 (30, 20, 45, 32) over object 1 (10, 5, 30, 15) do not meet: nothing to back up.
    EXPECT_TRUE(LW::PicOpMergeLayer(picture.get(), 1, 2).GetOpRect().IsEmpty());
    // Object 2 now covers (25, 10, 40, 22) and meets object 1 in (25, 10, 30, 15). Less the
    // target's corner (10, 5), that is (15, 5, 20, 10): GetOpRect counts from the target's corner,
    // GetRect from the picture's.
    picture->GetLayer(2)->SetPosition(GPoint(25, 10), true);
    LW::PicOpMergeLayer into(picture.get(), 1, 2);
    EXPECT_EQ(GRect(into.GetOpRect()), GRect(15, 5, 20, 10));
    EXPECT_EQ(GRect(into.GetRect()), GRect(25, 10, 30, 15));
    // Onto the background the region is the source's rectangle within the picture.
    EXPECT_EQ(GRect(LW::PicOpMergeLayer(picture.get(), 0, 2).GetOpRect()), GRect(25, 10, 40, 22));
    // A layer cannot be merged into itself, so the operation refuses and changes nothing.
    EXPECT_FALSE(LW::PicOpMergeLayer(picture.get(), 1, 1).Do());
    // The new position belongs to the starting state here: undo has to bring object 2 back at (25,
    // 10), not at its place from SetUp.
    RoundTrip(new LW::PicOpMergeLayer(picture.get(), 1, 2), "merge into object");
}

} // namespace
