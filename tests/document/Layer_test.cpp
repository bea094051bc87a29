/*
 * Exercises layers, mostly Object instances with or without a Picture, by changing them and
 * comparing pixels, geometry, listener counts and serialized bytes. Record writes a layer into a
 * memory buffer and ReadRecord feeds such bytes to another layer, so a record also serves as a
 * snapshot for checking that a failed read changed nothing. FillPatternLayer gives the maps
 * recognizable pixels, and SameMapLayer compares two maps exactly. Counting listeners, a progress
 * fake and a recording brush stand in for the callers and services around a layer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "FakeEffect.h"
#include "ProgressFake.h"
#include "document/BrushStroke.h"
#include "document/DeformQuad.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GMemStream.h"

namespace {

using LW::Layer;
using LW::Object;
using LW::Picture;

// Counts the calls of a layer listener.
struct CounterLayer {
    int calls = 0;
    Layer* last = nullptr;
    void Hit(Layer* layer)
    {
        ++calls;
        last = layer;
    }
    // Allocates a new functor on each call and binds it to this counter's address, so the counter
    // must still exist whenever the layer fires it. The tests pass the pointer to the layer and do
    // not delete it themselves.
    LW::LayerListener* Make() { return new GFunctor1_void<CounterLayer, Layer*>(this, &CounterLayer::Hit); }
};

// Gives the pixels distinct colours: the multiplier is odd, so the low 24 bits do not repeat
// within the first 2^24 indices, and a shifted or flipped map compares as different. The alpha
// byte is forced to 255. With seed 1, pixel 0 becomes 0xFF000001. Another seed gives another
// picture of the same size.
void FillPatternLayer(Layer& layer, std::uint32_t seed = 1)
{
    PixMapARGB32& map = *layer.GetPixMap();
    const std::size_t n = static_cast<std::size_t>(map.GetWidth()) * static_cast<std::size_t>(map.GetHeight());
    for (std::size_t i = 0; i < n; ++i)
        map.GetBits()[i] = static_cast<std::uint32_t>(i * 2654435761u + seed) | 0xFF000000u;
}

std::vector<unsigned char> Record(const Layer& layer)
{
    // The stream has a fixed 65536 bytes to write into, so a layer recorded here has to stay
    // small. A larger test layer needs a larger buffer.
    std::vector<unsigned char> buffer(1 << 16);
    GMemStream stream(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    EXPECT_TRUE(layer.Write(stream));
    // Trims the buffer to what was written, so that two records can be compared with == and back()
    // is the record's last byte.
    buffer.resize(static_cast<std::size_t>(stream.Tell()));
    return buffer;
}

// The stream is exactly as long as the vector, so shortening the vector is enough to simulate a
// truncated record.
bool ReadRecord(Layer& layer, const std::vector<unsigned char>& bytes)
{
    GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return layer.Read(stream);
}

bool SameMapLayer(const PixMapARGB32& a, const PixMapARGB32& b)
{
    // The size comparison must come first: the length for memcmp is taken from a alone, and only
    // equal sizes keep it within b.
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetBytes(), b.GetBytes(), static_cast<std::size_t>(a.GetByteSize())) == 0;
}

// Moves corner 1 to 3 right of and 2 above the rectangle, so the quad is no longer a rectangle and
// applying it must really resample. For the rectangle (0, 0, 10, 10) corner 1 becomes (13, -2).
DeformQuad Skewed(const GRect& r)
{
    DeformQuad q;
    q.InitFromRect(r);
    q.SetCorner(1, P2D(r.right + 3.0, r.top - 2.0));
    return q;
}

class LayerTest : public ::testing::Test {
protected:
    // Constructed before each test body and destroyed after it, so it is there while the tests
    // compare default names such as "Achtergrond".
    ProgramStrings strings;
};

TEST_F(LayerTest, RecordRoundTripRestoresEveryFieldAndTheOwner)
{
    Picture picture(GSize(40, 30));
    auto* obj = new Object(GPoint(-5, 7), GSize(6, 4), &picture);
    ASSERT_TRUE(picture.InsertLayer(obj, -1));
    FillPatternLayer(*obj);
    obj->SetName("Wolk");
    obj->SetVisible(false);
    obj->SetMixOp(3);
    obj->SetMixTransp(40);
    // The rectangle is (-5, 7, 1, 11), so corner 1 goes to (4, 5), above the layer's top. The
    // position is still expected to be (-5, 7) afterwards: deforming changes the quad and the
    // pixels, not the stored position.
    ASSERT_TRUE(obj->ApplyDeformation(Skewed(obj->GetRect()), false));
    ASSERT_NE(obj->GetDeformedSource(), nullptr);

    const std::vector<unsigned char> bytes = Record(*obj);
    // The owner is named by the picture's id in the first four bytes, little-endian.
    const std::uint32_t storedId = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    EXPECT_EQ(storedId, picture.GetId());

    Object back;
    ASSERT_TRUE(ReadRecord(back, bytes));
    // The new object was not given a picture. Reading finds the owner through the stored id, which
    // works here because the picture is still alive.
    EXPECT_EQ(back.GetPicture(), &picture);
    EXPECT_EQ(back.GetName(), "Wolk");
    EXPECT_FALSE(back.IsVisible());
    EXPECT_EQ(back.GetPosition(), GPoint(-5, 7));
    EXPECT_EQ(back.GetMixOp(), 3);
    EXPECT_EQ(back.GetMixTransp(), 40);
    EXPECT_FALSE(back.GetDeformation().Differs(obj->GetDeformation()));
    EXPECT_TRUE(SameMapLayer(*back.GetPixMap(), *obj->GetPixMap()));
    ASSERT_NE(back.GetDeformedSource(), nullptr);
    EXPECT_TRUE(SameMapLayer(*back.GetDeformedSource(), *obj->GetDeformedSource()));
    // Writing the read layer gives the same bytes.
    EXPECT_EQ(Record(back), bytes);
}

TEST_F(LayerTest, RecordOfADestroyedPictureGivesNoOwner)
{
    std::vector<unsigned char> bytes;
    {
        // The picture has to be gone before the record is read, so that its id no longer belongs
        // to a live picture. Hence the inner scope, with only the bytes surviving it.
        Picture picture(GSize(4, 4));
        bytes = Record(*picture.GetBackground());
    }
    Object back;
    back.SetPicture(nullptr);
    // An owner id that cannot be resolved is not a read error: the rest of the record is still
    // restored and the layer simply has no picture.
    ASSERT_TRUE(ReadRecord(back, bytes));
    EXPECT_EQ(back.GetPicture(), nullptr);
    EXPECT_EQ(back.GetName(), "Achtergrond");
}

TEST_F(LayerTest, RecordWithoutDeformedSourceEndsWithZeroAndKeepsTheReaderSource)
{
    Object plain(GPoint(1, 2), GSize(3, 2), nullptr);
    FillPatternLayer(plain);
    const std::vector<unsigned char> bytes = Record(plain);
    ASSERT_FALSE(bytes.empty());
    // The last byte is the flag for a deformed source. Zero means that no second map record
    // follows.
    EXPECT_EQ(bytes.back(), 0);
    // owner, name, visible, position, mode, transparency, quad, map record, flag
    const std::size_t expected = 4 + (4 + plain.GetName().GetLength()) + 1 + 8 + 1 + 4 + DeformQuad::kStreamSize +
                                 (8 + 2 + 4 + 3 * 2 * 4) + 1;
    // For 3 x 2 pixels the map record takes 8 bytes of size, 2 of format code, 4 of byte count and
    // 3 * 2 * 4 = 24 of pixels, 38 in all.
    EXPECT_EQ(bytes.size(), expected);

    Object deformed(GPoint(0, 0), GSize(5, 5), nullptr);
    FillPatternLayer(deformed, 9);
    ASSERT_TRUE(deformed.ApplyDeformation(Skewed(deformed.GetRect()), true));
    // Copied before the read, because the source is then compared with itself from before. The
    // record says "no source", which leaves the reader's 5 x 5 source in place while the shown map
    // shrinks to 3 x 2.
    PixMapARGB32 sourceBefore(*deformed.GetDeformedSource());
    ASSERT_TRUE(ReadRecord(deformed, bytes));
    EXPECT_EQ(deformed.GetSize(), GSize(3, 2));
    ASSERT_NE(deformed.GetDeformedSource(), nullptr);
    EXPECT_TRUE(SameMapLayer(*deformed.GetDeformedSource(), sourceBefore));
}

TEST_F(LayerTest, TruncatedOrLyingRecordsFailAndLeaveTheLayerUnchanged)
{
    Object source(GPoint(3, 4), GSize(4, 3), nullptr);
    FillPatternLayer(source);
    source.SetName("Bron");
    // Gives the record a second map at its end, so the cuts below also fall inside the deformed
    // source, after the other fields have already been parsed.
    ASSERT_TRUE(source.ApplyDeformation(Skewed(source.GetRect()), false));
    const std::vector<unsigned char> good = Record(source);

    Object target(GPoint(9, 9), GSize(2, 2), nullptr);
    FillPatternLayer(target, 5);
    target.SetName("Doel");
    // The target differs from the source in position, size, pixels and name, so even a partly
    // applied read would change this snapshot.
    const std::vector<unsigned char> before = Record(target);

    // Tries each proper prefix, from the empty one to the one missing just the final byte. A read
    // may therefore not assign anything to the layer until the whole record has been accepted. The
    // streamed n tells where a failure happened.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_FALSE(ReadRecord(target, cut)) << n;
        ASSERT_EQ(Record(target), before) << n;
    }

    // Offsets of the first pixel-map record: after owner, name, flag, position, mode, transparency, quad.
    const std::size_t mapAt = 4 + 4 + 4 + 1 + 8 + 1 + 4 + DeformQuad::kStreamSize;
    // The record mixes byte orders. The map's width and height are big-endian and need putBE; the
    // name length at offset 4 and the map's byte count at mapAt + 10 are little-endian and need
    // putLE.
    auto putBE = [](std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
        b[at] = static_cast<unsigned char>(v >> 24);
        b[at + 1] = static_cast<unsigned char>(v >> 16);
        b[at + 2] = static_cast<unsigned char>(v >> 8);
        b[at + 3] = static_cast<unsigned char>(v);
    };
    auto putLE = [](std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    struct Lie {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> edit;
    };
    // Each entry damages one thing and keeps related values consistent where it can, so that the
    // intended check has to catch it. The huge map's byte count matches its size, 3600000000,
    // which fits 32 unsigned bits but not a signed int. The zero-width map also gets byte count 0.
    // As signed numbers, 0xFFFFFFFF is a name length of -1 and 0xFFFFFFFD a height of -3.
    const Lie lies[] = {
        {"name length beyond the stream", [&](auto& b) { putLE(b, 4, 0x7FFFFFF0u); }},
        {"negative name length", [&](auto& b) { putLE(b, 4, 0xFFFFFFFFu); }},
        {"huge map", [&](auto& b) { putBE(b, mapAt, 30000); putBE(b, mapAt + 4, 30000); putLE(b, mapAt + 10, 30000u * 30000u * 4u); }},
        {"byte count disagrees with the size", [&](auto& b) { putLE(b, mapAt + 10, 4 * 3 * 4 + 4); }},
        {"zero-width map", [&](auto& b) { putBE(b, mapAt, 0); putLE(b, mapAt + 10, 0); }},
        {"negative height", [&](auto& b) { putBE(b, mapAt + 4, 0xFFFFFFFDu); }},
        {"channel format code", [&](auto& b) { b[mapAt + 8] = 208; b[mapAt + 9] = 0; }},
        {"deformed source cut off", [&](auto& b) { b.resize(b.size() - 1); }},
    };
    for (const Lie& lie : lies) {
        // Each lie starts from a fresh copy of the good record, so the edits do not add up and the
        // printed text names the one cause.
        std::vector<unsigned char> bytes = good;
        lie.edit(bytes);
        EXPECT_FALSE(ReadRecord(target, bytes)) << lie.what;
        EXPECT_EQ(Record(target), before) << lie.what;
    }
}

TEST_F(LayerTest, SetPositionMovesTheQuadOnlyWithTheFlag)
{
    Object obj(GPoint(10, 20), GSize(4, 4), nullptr);
    CounterLayer deform;
    obj.SetDeformationListener(deform.Make());
    const DeformQuad start = obj.GetDeformation();

    // Moving to the current position is no change, so the listener stays silent even with the flag
    // set.
    obj.SetPosition(GPoint(10, 20), true);
    EXPECT_EQ(deform.calls, 0);

    // Without the flag the quad stays behind at its old place. From here on, position and quad are
    // out of step.
    obj.SetPosition(GPoint(0, 0), false);
    EXPECT_EQ(obj.GetPosition(), GPoint(0, 0));
    EXPECT_FALSE(obj.GetDeformation().Differs(start));
    EXPECT_EQ(deform.calls, 0);

    // The quad moves by the difference from the current position, not to the new position. The
    // layer goes from (0, 0) to (5, -3), so corner 0 goes from x = 10 to x = 15, keeping the gap
    // left by the earlier move.
    obj.SetPosition(GPoint(5, -3), true);
    EXPECT_EQ(deform.calls, 1);
    EXPECT_EQ(deform.last, &obj);
    EXPECT_DOUBLE_EQ(obj.GetDeformation().GetCorner(0).x, start.GetCorner(0).x + 5);
    EXPECT_DOUBLE_EQ(obj.GetDeformation().GetCorner(2).y, start.GetCorner(2).y - 3);
}

TEST_F(LayerTest, SetVisibleMarksTheOwnerModifiedOnlyOnAChange)
{
    Picture picture(GSize(5, 5));
    Layer* bg = picture.GetBackground();
    bg->SetVisible(true);
    EXPECT_FALSE(picture.IsModified());
    bg->SetVisible(false);
    EXPECT_TRUE(picture.IsModified());
    // Clears the flag, so that hiding an already hidden layer can be told apart from the real
    // change before it.
    picture.SetModified(false);
    bg->SetVisible(false);
    EXPECT_FALSE(picture.IsModified());
}

TEST_F(LayerTest, PixelOperationsResetTheQuadToTheNewRectangle)
{
    // Must be alive before the first operation, since it collects the progress calls that are
    // checked below.
    ProgressFake progress;
    Object obj(GPoint(2, 3), GSize(8, 6), nullptr);
    FillPatternLayer(obj);
    CounterLayer deform;
    obj.SetDeformationListener(deform.Make());

    // Same size: nothing changes, but the progress bar is hidden.
    PixMapARGB32 before(*obj.GetPixMap());
    EXPECT_TRUE(obj.Resample(GSize(8, 6), 1, nullptr));
    EXPECT_TRUE(SameMapLayer(before, *obj.GetPixMap()));
    EXPECT_EQ(deform.calls, 0);
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 1));

    struct Step {
        const char* what;
        std::function<bool(Layer&)> op;
        GSize size;
    };
    // The steps run in order on one object, and their sizes build on each other: the crop
    // rectangle (1, 1, 6, 3) gives 5 x 2 from the 7 x 5 canvas, turning left makes it 2 x 5 and
    // turning right 5 x 2 again. Reordering or removing a step changes the expected sizes after
    // it.
    const Step steps[] = {
        {"resample", [](Layer& l) { return l.Resample(GSize(4, 3), 1, nullptr); }, GSize(4, 3)},
        {"canvas", [](Layer& l) { return l.ResizeCanvas(GSize(7, 5), 4, GColor(1, 2, 3, 255)); }, GSize(7, 5)},
        {"crop", [](Layer& l) { return l.Crop(GRect(1, 1, 6, 3)); }, GSize(5, 2)},
        {"rotate left", [](Layer& l) { return l.Rotate90Left(); }, GSize(2, 5)},
        {"rotate right", [](Layer& l) { return l.Rotate90Right(); }, GSize(5, 2)},
        {"set size", [](Layer& l) { return l.SetSize(GSize(9, 1)); }, GSize(9, 1)},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(s.op(obj)) << s.what;
        EXPECT_EQ(obj.GetSize(), s.size) << s.what;
        DeformQuad expected;
        // Built from the layer's rectangle after the step, so an operation that also moves the
        // layer is judged at its new place.
        expected.InitFromRect(obj.GetRect());
        EXPECT_FALSE(obj.GetDeformation().Differs(expected)) << s.what;
    }
    // One notification for each of the six steps. The resample to the same size added none.
    EXPECT_EQ(deform.calls, 6);
}

TEST_F(LayerTest, RefusedSizesLeaveTheLayerAlone)
{
    Object obj(GPoint(0, 0), GSize(3, 3), nullptr);
    EXPECT_FALSE(obj.SetSize(GSize(0, 4)));
    EXPECT_FALSE(obj.SetSize(GSize(-1, 4)));
    EXPECT_FALSE(obj.ResizeCanvas(GSize(4, 0), 0, GColor()));
    EXPECT_FALSE(obj.Resample(GSize(0, 0), 1, nullptr));
    // The rectangle lies wholly outside the 3 x 3 map, so nothing would be left after clipping.
    EXPECT_FALSE(obj.Crop(GRect(5, 5, 9, 9)));
    EXPECT_EQ(obj.GetSize(), GSize(3, 3));
}

TEST_F(LayerTest, CropToContentDropsATransparentBorderAndMoves)
{
    Object obj(GPoint(10, 20), GSize(12, 10), nullptr);
    // The border is coloured but has alpha 0, so the crop must look at alpha and not at colour.
    obj.GetPixMap()->FillRect(GRect(0, 0, 12, 10), GColor(9, 9, 9, 0));
    obj.GetPixMap()->FillRect(GRect(3, 3, 9, 7), GColor(200, 100, 50, 255));
    ASSERT_TRUE(obj.CropToContent());
    EXPECT_EQ(obj.GetSize(), GSize(6, 4));
    // The opaque block starts 3 pixels in on both axes, so the layer moves from (10, 20) to (13,
    // 23) and the picture looks the same. The quad has to follow, or a later deformation would
    // start from the old place.
    EXPECT_EQ(obj.GetPosition(), GPoint(13, 23));
    EXPECT_EQ(obj.GetDeformation().GetCorner(0), P2D(13, 23));

    // Nothing opaque at all: the layer stays as it is.
    Object clear(GPoint(1, 1), GSize(2, 2), nullptr);
    clear.GetPixMap()->FillRect(GRect(0, 0, 2, 2), GColor(1, 2, 3, 0));
    EXPECT_FALSE(clear.CropToContent());
    EXPECT_EQ(clear.GetSize(), GSize(2, 2));
    EXPECT_EQ(clear.GetPosition(), GPoint(1, 1));
}

TEST_F(LayerTest, DeformationRendersFromTheKeptSource)
{
    Object obj(GPoint(0, 0), GSize(10, 10), nullptr);
    FillPatternLayer(obj);
    PixMapARGB32 original(*obj.GetPixMap());
    CounterLayer deform;
    obj.SetDeformationListener(deform.Make());

    const DeformQuad q = Skewed(obj.GetRect());
    ASSERT_TRUE(obj.ApplyDeformation(q, false));
    // The quad spans x from 0 to 13 and y from -2 to 10, so the new map is 13 x 12.
    EXPECT_EQ(obj.GetSize(), q.GetBounds().Size());
    EXPECT_EQ(deform.calls, 1);
    ASSERT_NE(obj.GetDeformedSource(), nullptr);
    EXPECT_TRUE(SameMapLayer(*obj.GetDeformedSource(), original));

    // A second deformation renders from the same undeformed pixels, not from the shown ones.
    DeformQuad back;
    back.InitFromRect(GRect(0, 0, 10, 10));
    ASSERT_TRUE(obj.ApplyDeformation(back, true));
    // Exact equality is required, which also means that rendering into an unskewed quad of the
    // source's own size may not blur or shift a pixel.
    EXPECT_TRUE(SameMapLayer(*obj.GetPixMap(), original));

    // A quad of zero area still leaves a 1 x 1 map.
    DeformQuad flat;
    flat.InitFromRect(GRect(4, 4, 4, 4));
    ASSERT_TRUE(obj.ApplyDeformation(flat, false));
    EXPECT_EQ(obj.GetSize(), GSize(1, 1));
}

TEST_F(LayerTest, CopyTakesPixelsAndLookButNoOwnerOrEffect)
{
    Picture picture(GSize(8, 8));
    auto* obj = new Object(GPoint(1, 1), GSize(4, 4), &picture);
    picture.InsertLayer(obj, -1);
    FillPatternLayer(*obj);
    obj->SetMixOp(5);
    obj->SetMixTransp(25);
    ASSERT_TRUE(obj->SetFxMixOp(2));
    ASSERT_TRUE(obj->SetFxMixTransp(30));
    ASSERT_TRUE(obj->ApplyDeformation(Skewed(obj->GetRect()), false));
    // Attached last, so that the copy is made from a layer that has an effect and the null checks
    // below mean something.
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect, 0));

    // The clone belongs to the caller. It has no picture that would delete it.
    std::unique_ptr<Object> copy(obj->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPicture(), nullptr);
    EXPECT_EQ(copy->GetName(), obj->GetName());
    EXPECT_EQ(copy->GetMixOp(), 5);
    EXPECT_EQ(copy->GetMixTransp(), 25);
    EXPECT_EQ(copy->GetFxMixOp(), 2);
    EXPECT_EQ(copy->GetFxMixTransp(), 30);
    EXPECT_EQ(copy->GetEffect(), nullptr);
    EXPECT_EQ(copy->GetPixMap(true), nullptr);
    EXPECT_EQ(copy->GetMaskChannel(false), nullptr);
    EXPECT_TRUE(SameMapLayer(*copy->GetPixMap(), *obj->GetPixMap()));
    ASSERT_NE(copy->GetDeformedSource(), nullptr);
    // The copy needs its own source map. With a shared pointer, changing or destroying one layer
    // would affect the other.
    EXPECT_NE(copy->GetDeformedSource(), obj->GetDeformedSource());
    EXPECT_FALSE(copy->GetDeformation().Differs(obj->GetDeformation()));
}

TEST_F(LayerTest, DestructionListenersHearTheLayerGo)
{
    CounterLayer gone;
    CounterLayer removed;
    auto* obj = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    // Two separate functors for the same counter are both kept, not merged, which gives the count
    // of 2 after the delete.
    obj->AddDestructionListener(gone.Make());
    obj->AddDestructionListener(gone.Make());
    obj->AddDestructionListener(removed.Make());
    // A different functor object with the same target and method. Removal therefore has to compare
    // what functors call, not their addresses, and the second attempt finds nothing left to
    // remove.
    GFunctor1_void<CounterLayer, Layer*> same(&removed, &CounterLayer::Hit);
    EXPECT_TRUE(obj->RemoveDestructionListener(same));
    EXPECT_FALSE(obj->RemoveDestructionListener(same));
    // Saved before the delete, and used afterwards only for comparison with the pointer the
    // listener received.
    Layer* address = obj;
    delete obj;
    EXPECT_EQ(gone.calls, 2);
    EXPECT_EQ(gone.last, address);
    EXPECT_EQ(removed.calls, 0);
}

TEST_F(LayerTest, MergeLayerDrawsAtTheOtherPositionRelativeToThisLayer)
{
    Object under(GPoint(0, 0), GSize(4, 4), nullptr);
    under.GetPixMap()->FillRect(GRect(0, 0, 4, 4), GColor(0, 0, 0, 255));
    Object over(GPoint(2, 1), GSize(1, 1), nullptr);
    over.GetPixMap()->FillRect(GRect(0, 0, 1, 1), GColor(255, 255, 255, 255));
    // The layer at (2, 1) lands on pixel (2, 1) here because this layer sits at the origin. The
    // neighbour at (1, 1) must stay black.
    under.MergeLayer(over);
    EXPECT_EQ(under.GetColorAt(GPoint(2, 1)).ToARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(under.GetColorAt(GPoint(1, 1)).ToARGB(), 0xFF000000u);

    // An object that does not sit at the origin receives it at the offset between the two.
    Object shifted(GPoint(1, 0), GSize(4, 4), nullptr);
    shifted.GetPixMap()->FillRect(GRect(0, 0, 4, 4), GColor(0, 0, 0, 255));
    shifted.MergeLayer(over);
    // The position in the map is (2 - 1, 1 - 0) = (1, 1). GetColorAt takes coordinates within the
    // layer, not within the picture.
    EXPECT_EQ(shifted.GetColorAt(GPoint(1, 1)).ToARGB(), 0xFFFFFFFFu);
}

TEST_F(LayerTest, OnePixelLayersSurviveEveryOperation)
{
    Object dot(GPoint(7, 7), GSize(1, 1), nullptr);
    dot.GetPixMap()->GetBits()[0] = 0xFF102030u;
    EXPECT_TRUE(dot.FlipHorizontal());
    EXPECT_TRUE(dot.FlipVertical());
    EXPECT_TRUE(dot.Rotate90Left());
    EXPECT_TRUE(dot.Rotate90Right());
    EXPECT_TRUE(dot.Rotate180());
    // The single pixel is opaque, so there is nothing to crop. That counts as success, unlike a
    // fully transparent layer, and the position stays (7, 7).
    EXPECT_TRUE(dot.CropToContent());
    EXPECT_EQ(dot.GetPosition(), GPoint(7, 7));
    EXPECT_TRUE(dot.Rotate(false, false, 0.3, GColor(0, 0, 0, 0), nullptr));
    EXPECT_GE(dot.GetWidth(), 1);
    EXPECT_TRUE(dot.Resample(GSize(1, 1), 2, nullptr));
    // The point (5, 5) lies outside the 1 x 1 map. The lookup is expected to answer opaque black
    // rather than read beyond the pixels.
    EXPECT_EQ(dot.GetColorAt(GPoint(5, 5)).ToARGB(), 0xFF000000u);
    const std::vector<unsigned char> bytes = Record(dot);
    Object back;
    ASSERT_TRUE(ReadRecord(back, bytes));
    EXPECT_TRUE(SameMapLayer(*back.GetPixMap(), *dot.GetPixMap()));
}

TEST_F(LayerTest, FreeRotationWithAMaskHidesTheProgressBarAndResetsTheQuad)
{
    ProgressFake progress;
    Object obj(GPoint(3, 3), GSize(20, 10), nullptr);
    FillPatternLayer(obj);
    PixChannel mask(GSize(20, 10));
    mask.Fill(255);
    // An angle of zero succeeds without touching the progress bar at all, which is why the list
    // must still be empty before the real rotation.
    EXPECT_TRUE(obj.Rotate(false, true, 0.0, GColor(), &mask));
    EXPECT_TRUE(progress.calls.empty());
    ASSERT_TRUE(obj.Rotate(false, true, M_PI / 2, GColor(), &mask));
    // The mask is rotated along with the pixels and must keep the same size as the layer, here 20
    // x 10 turned into 10 x 20.
    EXPECT_EQ(obj.GetSize(), mask.GetSize());
    EXPECT_EQ(obj.GetSize(), GSize(10, 20));
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 1));
    DeformQuad expected;
    expected.InitFromRect(obj.GetRect());
    EXPECT_FALSE(obj.GetDeformation().Differs(expected));
}

} // namespace

namespace {

// A brush that records the segment it is asked to paint.
struct SegmentBrush : LW::BrushBase {
    // One odd and one even size, so the test shows how both are halved.
    int tipWidth = 5;
    int tipHeight = 4;
    std::vector<int> args;
    bool paintEffect = false;
    Layer* painted = nullptr;

    void BeginStroke() override {}
    void ResetStroke() override {}
    bool IsStrokeReset() const override { return true; }
    GRect GetSegmentRect(const GPoint&, const GPoint&, LW::Effect*) override { return GRect(); }
    int GetTipWidth() const override { return tipWidth; }
    int GetTipHeight() const override { return tipHeight; }
    bool PaintSegment(Layer& layer, int x1, int y1, int x2, int y2, int mode, bool effect) override
    {
        painted = &layer;
        args = {x1, y1, x2, y2, mode};
        paintEffect = effect;
        return true;
    }
};

} // namespace

TEST_F(LayerTest, PaintSegmentHandsTheBrushLayerCoordinatesOfTheTipCorner)
{
    Object obj(GPoint(10, 20), GSize(40, 30), nullptr);
    EXPECT_FALSE(obj.PaintSegment(GPoint(0, 0), GPoint(1, 1), nullptr, 0));

    // Half tip sizes truncate: 5 / 2 = 2, 4 / 2 = 2; then the layer's position is subtracted.
    SegmentBrush brush;
    // The first point becomes 15 - 2 - 10 = 3 and 25 - 2 - 20 = 3, the second 30 - 2 - 10 = 18 and
    // 41 - 2 - 20 = 19. The mode is passed on unchanged.
    ASSERT_TRUE(obj.PaintSegment(GPoint(15, 25), GPoint(30, 41), &brush, 2));
    EXPECT_EQ(brush.painted, &obj);
    EXPECT_EQ(brush.args, (std::vector<int>{3, 3, 18, 19, 2}));
    EXPECT_FALSE(brush.paintEffect);

    // Points left of or above the layer stay negative: nothing is clamped here.
    brush.tipWidth = 1;
    brush.tipHeight = 3;
    // The halves are now 1 / 2 = 0 and 3 / 2 = 1, so the first point gives 0 - 0 - 10 = -10 and 0
    // - 1 - 20 = -21, and the second 0 and -1. A brush has to do its own clipping.
    ASSERT_TRUE(obj.PaintSegment(GPoint(0, 0), GPoint(10, 20), &brush, 0));
    EXPECT_EQ(brush.args, (std::vector<int>{-10, -21, 0, -1, 0}));

    // The flag says whether the attached effect is the paint effect.
    ASSERT_TRUE(obj.AttachEffect(new FakeEffect(nullptr, EffectIdPaint), 0));
    ASSERT_TRUE(obj.PaintSegment(GPoint(12, 22), GPoint(12, 22), &brush, 1));
    EXPECT_TRUE(brush.paintEffect);
    // Takes the paint effect off before another is attached, so the second check sees an effect
    // with a different id and not just a missing one.
    obj.DetachEffect(false, false, true);
    ASSERT_TRUE(obj.AttachEffect(new FakeEffect(nullptr, 3), 0));
    ASSERT_TRUE(obj.PaintSegment(GPoint(12, 22), GPoint(12, 22), &brush, 1));
    EXPECT_FALSE(brush.paintEffect);
}
