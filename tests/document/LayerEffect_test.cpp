/*
 * Puts an effect on a picture layer and follows it through attaching, rendering, mixing with the
 * source, masking, painting with a backup and detaching. Objects are filled with a fixed pattern,
 * so results can be compared pixel by pixel with copies taken beforehand. The fake effect reports
 * into a log held by the fixture, from which the checks read call counts, rectangles, masks and
 * deletions. An effect has to be attached before anything can be rendered, and while it is
 * attached the layer keeps a source copy, a work map and a mask next to the map it shows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "FakeEffect.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GParamSet.h"

namespace {

using LW::Layer;
using LW::Object;
using LW::Picture;

// Counts the calls of one listener. The functor made here points back to the counter, so no change
// may be triggered on the layer once the counter has gone out of scope.
struct Counter {
    int calls = 0;
    void Hit(Layer*) { ++calls; }
    LW::LayerListener* Make() { return new GFunctor1_void<Counter, Layer*>(this, &Counter::Hit); }
};

// Gives each pixel of these small maps its own colour: pixel 0 becomes 0xFF000011 and pixel 1
// becomes 0xFF009E48. The alpha is forced to 255, so every pixel starts opaque.
void FillPatternLayerEffect(Layer& layer)
{
    PixMapARGB32& map = *layer.GetPixMap();
    const std::size_t n = static_cast<std::size_t>(map.GetWidth()) * static_cast<std::size_t>(map.GetHeight());
    for (std::size_t i = 0; i < n; ++i)
        map.GetBits()[i] = static_cast<std::uint32_t>(i * 40503u + 17u) | 0xFF000000u;
}

// The sizes are compared first, because the byte count comes from the first map alone and would
// overrun a smaller second one. The comparison includes alpha.
bool SameMap(const PixMapARGB32& a, const PixMapARGB32& b)
{
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetBytes(), b.GetBytes(), static_cast<std::size_t>(a.GetByteSize())) == 0;
}

// Reads the shown map, not the source copy. Rows follow each other without a gap, so (3, 2) in a
// layer 6 wide is index 2 * 6 + 3 = 15. There is no range check; the caller must stay inside the
// layer.
std::uint32_t Pixel(const Layer& layer, int x, int y)
{
    return layer.GetPixMap()->GetBits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.GetWidth()) +
                                        static_cast<std::size_t>(x)];
}

class LayerEffectTest : public ::testing::Test {
protected:
    ProgramStrings strings;
    FakeEffectHost host;
    FakeEffectLog log;
    // Declared last and so destroyed first, while the log that attached effects report to still
    // exists.
    Picture picture{GSize(12, 8)};

    // Index -1 puts the object on top of the layers already there. The returned pointer is for
    // access only; the tests do not delete it.
    Object* AddObject(const GSize& size = GSize(6, 5))
    {
        // The offset (2, 1) keeps layer and picture coordinates apart: effect rectangles are
        // expected to start at (0, 0), not at this position.
        auto* obj = new Object(GPoint(2, 1), size, &picture);
        picture.InsertLayer(obj, -1);
        FillPatternLayerEffect(*obj);
        return obj;
    }
};

TEST_F(LayerEffectTest, AttachCopiesTheShownMapAndASecondEffectIsRefusedAndDeleted)
{
    Object* obj = AddObject();
    // The layer takes over the effect on attaching, so the test does not delete it.
    auto* effect = new FakeEffect(&log);
    effect->level = 7;
    ASSERT_TRUE(obj->AttachEffect(effect, 0));
    EXPECT_EQ(obj->GetEffect(), effect);
    ASSERT_NE(obj->GetPixMap(true), nullptr);
    // With true the getter returns the source copy, without an argument the shown map. Nothing has
    // been rendered yet, so the two must be equal.
    EXPECT_TRUE(SameMap(*obj->GetPixMap(true), *obj->GetPixMap()));
    ASSERT_NE(obj->GetWorkPixMap(false), nullptr);
    ASSERT_NE(obj->GetMaskChannel(false), nullptr);
    EXPECT_TRUE(obj->GetMaskChannel(false)->IsEmpty());
    EXPECT_EQ(obj->GetMaskChannel(false)->GetSize(), obj->GetSize());
    GParamSet params;
    ASSERT_TRUE(obj->GetEffectParams(params));
    std::int32_t level = 0;
    EXPECT_TRUE(params.GetInt("Level", level));
    EXPECT_EQ(level, 7);

    // The refused effect gets a log of its own, so its deletion cannot be confused with one of the
    // attached effect. Even a refused effect is taken over by the call, and the caller must not
    // use or delete it afterwards.
    FakeEffectLog second;
    EXPECT_FALSE(obj->AttachEffect(new FakeEffect(&second), 0));
    EXPECT_EQ(second.deleted, 1);
    EXPECT_EQ(obj->GetEffect(), effect);
    EXPECT_FALSE(obj->AttachEffect(nullptr, 0));
}

TEST_F(LayerEffectTest, GettersAnswerNothingWithoutAnEffect)
{
    Object* obj = AddObject();
    GParamSet params;
    EXPECT_EQ(obj->GetEffect(), nullptr);
    EXPECT_FALSE(obj->GetEffectParams(params));
    EXPECT_FALSE(obj->SetEffectParams(params));
    EXPECT_EQ(obj->GetPixMap(true), nullptr);
    EXPECT_EQ(obj->GetMaskChannel(false), nullptr);
    EXPECT_EQ(obj->GetMaskChannel(true), nullptr);
    EXPECT_EQ(obj->GetWorkPixMap(false), nullptr);
    EXPECT_EQ(obj->GetWorkPixMap(true), nullptr);
    EXPECT_FALSE(obj->MixEffectResult(GRect(0, 0, 6, 5), nullptr));
    EXPECT_FALSE(obj->FillEffectResult(GRect(0, 0, 6, 5), nullptr));
    EXPECT_FALSE(obj->BeginPaintBackup());
    // The three calls below return nothing, so a copy of the pixels is the way to show that they
    // leave a layer without an effect alone.
    PixMapARGB32 before(*obj->GetPixMap());
    obj->ApplyEffect();
    obj->RevertToSource();
    obj->DetachEffect(false, false, true);
    EXPECT_TRUE(SameMap(before, *obj->GetPixMap()));
}

// The same log serves both attachments below, so its counts add up over the whole test.
TEST_F(LayerEffectTest, ApplyRendersTheResultAndDetachRestoresOrKeeps)
{
    Object* obj = AddObject();
    PixMapARGB32 original(*obj->GetPixMap());
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 0));
    obj->ApplyEffect();
    EXPECT_EQ(log.applied, 1);
    EXPECT_EQ(log.progressEnds, 1);
    // Right and bottom are exclusive: this rectangle is the full 6 x 5 layer, in layer
    // coordinates.
    EXPECT_EQ(log.applyRects.back(), GRect(0, 0, 6, 5));
    EXPECT_EQ(log.applyMasks.back(), nullptr);
    // Normal mode, transparency 0: the shown map is the effect's result.
    EXPECT_EQ(Pixel(*obj, 3, 2), original.GetBits()[2 * 6 + 3] ^ 0x00FFFFFFu);

    // Half transparency mixes source and result.
    ASSERT_TRUE(obj->SetFxMixTransp(50));
    // The setter refreshes the shown map by itself, without another ApplyEffect. Pixel (3, 2) is
    // 0xFF09454A in the source and 0xFFF6BAB5 in the result, and half of each must give neither.
    const std::uint32_t mixed = Pixel(*obj, 3, 2);
    EXPECT_NE(mixed, original.GetBits()[2 * 6 + 3]);
    EXPECT_NE(mixed, original.GetBits()[2 * 6 + 3] ^ 0x00FFFFFFu);

    // Detaching without keeping the result gives back the exact pixels from before.
    obj->DetachEffect(false, false, true);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_TRUE(SameMap(original, *obj->GetPixMap()));
    EXPECT_EQ(obj->GetEffect(), nullptr);
    EXPECT_EQ(obj->GetMaskChannel(false), nullptr);
    EXPECT_EQ(obj->GetPixMap(true), nullptr);

    // Keeping the result, the mask, and the effect itself.
    auto* effect = new FakeEffect(&log);
    ASSERT_TRUE(obj->AttachEffect(effect, 0));
    obj->ApplyEffect();
    PixMapARGB32 shown(*obj->GetPixMap());
    // With false as the last argument the effect is not deleted: the count stays at 1 from the
    // first detach, and the test has to free the effect itself.
    obj->DetachEffect(true, true, false);
    EXPECT_TRUE(SameMap(shown, *obj->GetPixMap()));
    EXPECT_NE(obj->GetMaskChannel(false), nullptr);
    EXPECT_EQ(log.deleted, 1);
    delete effect;
}

TEST_F(LayerEffectTest, ExtraBorderGrowsTheRenderedRectangleWithinTheLayer)
{
    Object* obj = AddObject(GSize(10, 10));
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log, 3, 2), 0));
    // The border of 2 is added on each side, turning (4, 4, 5, 5) into (2, 2, 7, 7). The next
    // rectangle would become (-2, 6, 5, 12) and is cut to the 10 x 10 layer.
    obj->RenderEffect(GRect(4, 4, 5, 5), nullptr);
    EXPECT_EQ(log.applyRects.back(), GRect(2, 2, 7, 7));
    obj->RenderEffect(GRect(0, 8, 3, 10), nullptr);
    EXPECT_EQ(log.applyRects.back(), GRect(0, 6, 5, 10));
    // An empty rectangle renders nothing, also not its border.
    const int before = log.applied;
    // Emptiness has to be decided before the border is added: this zero-width rectangle would
    // otherwise grow to (3, 3, 7, 11) and be rendered. The second one becomes empty when it is
    // clipped to the layer.
    obj->RenderEffect(GRect(5, 5, 5, 9), nullptr);
    obj->RenderEffect(GRect(40, 40, 50, 50), nullptr);
    EXPECT_EQ(log.applied, before);
}

TEST_F(LayerEffectTest, MixValueSettersCallTheirListenerOnlyOnAChange)
{
    Object* obj = AddObject();
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 0));
    Counter mixOp, transp, paint;
    obj->SetFxMixOpListener(mixOp.Make());
    obj->SetFxMixTranspListener(transp.Make());
    obj->SetFxPaintModeListener(paint.Make());
    EXPECT_TRUE(obj->SetFxMixOp(5));
    // Setting the same value again still returns true; the return value tells that the value is
    // accepted, not that it changed. Only the listener count shows the difference.
    EXPECT_TRUE(obj->SetFxMixOp(5));
    EXPECT_TRUE(obj->SetFxMixTransp(20));
    EXPECT_TRUE(obj->SetFxMixTransp(20));
    obj->SetEffectPaintMode(1);
    EXPECT_EQ(mixOp.calls, 1);
    EXPECT_EQ(transp.calls, 1);
    EXPECT_EQ(paint.calls, 1);
    EXPECT_EQ(obj->GetFxMixOp(), 5);
    EXPECT_EQ(obj->GetFxMixTransp(), 20);
    // A listener replaced by null is gone.
    obj->SetFxMixOpListener(nullptr);
    EXPECT_TRUE(obj->SetFxMixOp(6));
    EXPECT_EQ(mixOp.calls, 1);
}

TEST_F(LayerEffectTest, EqualParametersRenderNothing)
{
    Object* obj = AddObject();
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 0));
    // Level 1 is what a new fake effect already has, so this set equals the current parameters.
    // Here false means that nothing changed, while on a layer without an effect it means that
    // there is nothing to set.
    GParamSet same;
    same.SetInt("Level", 1);
    EXPECT_FALSE(obj->SetEffectParams(same));
    EXPECT_EQ(log.applied, 0);
    EXPECT_EQ(log.paramsSet, 0);

    GParamSet changed;
    changed.SetInt("Level", 4);
    // A real change passes the parameters on, updates the panel and renders once, without a
    // separate ApplyEffect.
    EXPECT_TRUE(obj->SetEffectParams(changed));
    EXPECT_EQ(log.paramsSet, 1);
    EXPECT_EQ(log.panelUpdates, 1);
    EXPECT_EQ(log.applied, 1);
    EXPECT_FALSE(obj->SetEffectParams(changed));
    EXPECT_EQ(log.applied, 1);
}

TEST_F(LayerEffectTest, EffectMaskAndRectangleOnTheBackgroundAndOnObjects)
{
    Layer* bg = picture.GetBackground();
    FillPatternLayerEffect(*bg);
    ASSERT_TRUE(bg->AttachEffect(new FakeEffect(&log), 0));
    // Empty selection, paint mode off: the whole layer, no mask.
    EXPECT_EQ(bg->GetEffectMask(), nullptr);
    EXPECT_EQ(bg->GetEffectRect(), GRect(0, 0, 12, 8));

    Selection* selection = picture.GetSelection(false);
    ASSERT_TRUE(selection->SelectRectangle(SelModeNew, GRect(2, 3, 5, 6), 0));
    // The mask is compared by address: the background uses the picture's selection itself, and the
    // rectangle to render shrinks to the selected area.
    EXPECT_EQ(bg->GetEffectMask(), selection);
    EXPECT_EQ(bg->GetEffectRect(), GRect(2, 3, 5, 6));
    PixMapARGB32 before(*bg->GetPixMap());
    bg->ApplyEffectInRect(bg->GetEffectRect());
    EXPECT_EQ(log.applyMasks.back(), selection);
    // The selection covers x 2 to 4 and y 3 to 5. Pixel (3, 4) lies inside and is inverted; (0, 0)
    // is far outside and (5, 4) just past the exclusive right edge, so both keep their source
    // value.
    EXPECT_EQ(Pixel(*bg, 3, 4), before.GetBits()[4 * 12 + 3] ^ 0x00FFFFFFu);
    EXPECT_EQ(Pixel(*bg, 0, 0), before.GetBits()[0]);
    EXPECT_EQ(Pixel(*bg, 5, 4), before.GetBits()[4 * 12 + 5]);

    // Paint mode uses the layer's own mask.
    bg->SetEffectPaintMode(1);
    // The selection is still there, so paint mode takes precedence over it.
    EXPECT_EQ(bg->GetEffectMask(), bg->GetMaskChannel(false));

    // An object ignores the selection.
    Object* obj = AddObject();
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 0));
    // The rectangle selected above still exists, yet the object gets no mask and its full area.
    EXPECT_EQ(obj->GetEffectMask(), nullptr);
    EXPECT_EQ(obj->GetEffectRect(), GRect(0, 0, 6, 5));
}

TEST_F(LayerEffectTest, PaintEffectFillsTheForegroundThroughTheMask)
{
    host.foreground = GColor(200, 100, 50, 255);
    Object* obj = AddObject(GSize(3, 1));
    // These pixels must be written before the effect is attached, because attaching copies the
    // shown map as the source. They cover a transparent, a half transparent and an opaque pixel.
    obj->GetPixMap()->GetBits()[0] = 0x00000000u;
    obj->GetPixMap()->GetBits()[1] = 0x800A141Eu;
    obj->GetPixMap()->GetBits()[2] = 0xFFFFFFFFu;
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log, EffectIdPaint), 0));
    obj->ApplyEffect();
    EXPECT_EQ(log.applied, 0); // the paint effect is filled by the layer itself
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(obj->GetWorkPixMap(false)->GetBits()[x], 0xFFC86432u) << x;

    // With a mask sample s: ((255 - s) x source + s x colour) / 255 per channel, alpha 255.
    PixChannel mask(GSize(3, 1));
    mask.GetBits()[0] = 0;
    mask.GetBits()[1] = 128;
    mask.GetBits()[2] = 255;
    // Calls the fill directly with a mask, where ApplyEffect above ran without one and gave the
    // plain colour everywhere.
    ASSERT_TRUE(obj->FillEffectResult(GRect(0, 0, 3, 1), &mask));
    const std::uint32_t* r = obj->GetWorkPixMap(false)->GetBits();
    // Sample 0 keeps the source colour, here black, with alpha raised to 255. It also shows that
    // the mix starts from the source and not from the colour left in the work map by the earlier
    // fill.
    EXPECT_EQ(r[0], 0xFF000000u);
    // Source bytes: blue 0x1E, green 0x14, red 0x0A; foreground red 200, green 100, blue 50.
    const std::uint32_t expected1 = 0xFF000000u | (((127u * 0x0A + 128u * 200) / 255) << 16) |
                                    (((127u * 0x14 + 128u * 100) / 255) << 8) | ((127u * 0x1E + 128u * 50) / 255);
    // Worked out with integer division: red 26870 / 255 = 105, green 15340 / 255 = 60, blue 10210
    // / 255 = 40, so 0xFF693C28. The source alpha 0x80 is not carried over.
    EXPECT_EQ(r[1], expected1);
    EXPECT_EQ(r[2], 0xFFC86432u);
    // A mask of another size is refused.
    PixChannel wrong(GSize(2, 2));
    EXPECT_FALSE(obj->FillEffectResult(GRect(0, 0, 3, 1), &wrong));
}

TEST_F(LayerEffectTest, PaintBackupOnlyForThePaintEffect)
{
    Object* obj = AddObject();
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 1));
    // Paint mode is on here, but that is not enough: the backup depends on the kind of effect.
    EXPECT_FALSE(obj->BeginPaintBackup());
    EXPECT_EQ(obj->GetMaskChannel(true), nullptr);
    EXPECT_EQ(obj->GetWorkPixMap(true), nullptr);
    obj->DetachEffect(false, false, true);

    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log, EffectIdPaint), 1));
    // The mask is marked before the backup begins, so that the copy can be recognised by the 255
    // at (1, 1).
    obj->GetMaskChannel(false)->FillRect(GRect(0, 0, 2, 2), 255);
    ASSERT_TRUE(obj->BeginPaintBackup());
    ASSERT_NE(obj->GetMaskChannel(true), nullptr);
    EXPECT_EQ(obj->GetMaskChannel(true)->GetPixel(GPoint(1, 1)), 255);
    ASSERT_NE(obj->GetWorkPixMap(true), nullptr);
    EXPECT_TRUE(SameMap(*obj->GetWorkPixMap(true), *obj->GetWorkPixMap(false)));
    // Ending the backup drops both copies; the getters called with true answer null again.
    EXPECT_TRUE(obj->EndPaintBackup());
    EXPECT_EQ(obj->GetMaskChannel(true), nullptr);
    EXPECT_EQ(obj->GetWorkPixMap(true), nullptr);
}

TEST_F(LayerEffectTest, RevertToSourceOnlyDuringAnEffectSession)
{
    Object* obj = AddObject();
    PixMapARGB32 original(*obj->GetPixMap());
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 0));
    obj->ApplyEffect();
    PixMapARGB32 rendered(*obj->GetPixMap());
    // No session is active in the host yet, so this call must neither change the pixels nor mark
    // anything dirty.
    obj->RevertToSource();
    EXPECT_TRUE(SameMap(rendered, *obj->GetPixMap()));
    EXPECT_TRUE(picture.GetDirtyRect().IsEmpty());

    host.sessionActive = true;
    obj->RevertToSource();
    EXPECT_TRUE(SameMap(original, *obj->GetPixMap()));
    // The revert marks the whole picture dirty, not just the area of the object.
    EXPECT_EQ(GRect(picture.GetDirtyRect()), picture.GetBounds());
}

TEST_F(LayerEffectTest, SizeChangesAreRefusedWhileAnEffectIsAttached)
{
    Object* obj = AddObject(GSize(6, 4));
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 0));
    // Pairs an operation with the text that names it when a check fails, so one loop can run them
    // all.
    struct Op {
        const char* what;
        std::function<bool(Object&)> run;
    };
    // The effect's source copy and mask have the size of the layer, and a resize would leave them
    // out of step with the shown map. Each call must therefore return false and leave the size at
    // 6 x 4.
    const Op ops[] = {
        {"set size", [](Object& o) { return o.SetSize(GSize(3, 3)); }},
        {"rotate left", [](Object& o) { return o.Rotate90Left(); }},
        {"rotate right", [](Object& o) { return o.Rotate90Right(); }},
        {"rotate", [](Object& o) { return o.Rotate(false, false, 0.5, GColor(), nullptr); }},
        {"crop", [](Object& o) { return o.Crop(GRect(1, 1, 3, 3)); }},
        {"canvas", [](Object& o) { return o.ResizeCanvas(GSize(9, 9), 4, GColor()); }},
        {"resample", [](Object& o) { return o.Resample(GSize(3, 2), 1, nullptr); }},
        {"deform", [](Object& o) {
             // The target is twice the layer's size in both directions, so the deformation would
             // be a real change.
             DeformQuad q;
             q.InitFromRect(GRect(0, 0, 12, 8));
             return o.ApplyDeformation(q, false);
         }},
        {"crop to content", [](Object& o) { return o.CropToContent(); }},
        {"soft border", [](Object& o) { return o.AddSoftBorder(4); }},
    };
    for (const Op& op : ops) {
        EXPECT_FALSE(op.run(*obj)) << op.what;
        EXPECT_EQ(obj->GetSize(), GSize(6, 4)) << op.what;
    }
    // Mixing still works on maps of one size.
    EXPECT_TRUE(obj->MixEffectResult(GRect(0, 0, 6, 4), nullptr));

    // After detaching, sizes may change again, and a kept mask of the old size is replaced on the
    // next attachment.
    obj->DetachEffect(true, true, true);
    ASSERT_TRUE(obj->SetSize(GSize(3, 3)));
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 1));
    ASSERT_NE(obj->GetMaskChannel(false), nullptr);
    // The mask kept by the detach was 6 x 4. Attaching in paint mode would use that mask, so it
    // has to be replaced by one of 3 x 3 before the mix below can accept it.
    EXPECT_EQ(obj->GetMaskChannel(false)->GetSize(), GSize(3, 3));
    EXPECT_TRUE(obj->MixEffectResult(GRect(0, 0, 3, 3), obj->GetEffectMask()));
}

TEST_F(LayerEffectTest, ReadingARecordOfAnotherSizeIsRefusedWhileAnEffectIsAttached)
{
    Object other(GPoint(0, 0), GSize(2, 2), nullptr);
    FillPatternLayerEffect(other);
    // The buffer is larger than a 2 x 2 layer needs; after writing it is cut to the stream
    // position, so the reader sees exactly the record.
    std::vector<unsigned char> bytes(4096);
    GMemStream out(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_TRUE(other.Write(out));
    bytes.resize(static_cast<std::size_t>(out.Tell()));

    Object* obj = AddObject(GSize(6, 4));
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 0));
    GMemStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // The record holds a 2 x 2 layer and would resize the 6 x 4 one, which the attached effect
    // forbids.
    EXPECT_FALSE(obj->Read(in));
    EXPECT_EQ(obj->GetSize(), GSize(6, 4));
}

TEST_F(LayerEffectTest, DestroyingALayerWithAnEffectDeletesTheEffect)
{
    {
        Object obj(GPoint(0, 0), GSize(4, 4), nullptr);
        ASSERT_TRUE(obj.AttachEffect(new FakeEffect(&log, EffectIdPaint), 1));
        // The backup is left open on purpose: the destructor runs at the end of this block and has
        // to cope with it, deleting the effect exactly once.
        ASSERT_TRUE(obj.BeginPaintBackup());
    }
    EXPECT_EQ(log.deleted, 1);
}

} // namespace
