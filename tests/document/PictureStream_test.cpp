/*
 * Checks how a picture is written to a stream and read back, in three forms: the full stream, the
 * whole-picture backup and the transfer of single regions. MakePicture builds the same small
 * picture for each test, Written captures what a writer produces, and Capture with SameState
 * compare pictures before and after. Expected streams are put together from the separately written
 * parts, so the tests fix the order of the records without repeating their inner layout. Damaged
 * input must be refused with the picture left exactly as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "OpFakes.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "document/TextObject.h"
#include "libs/GCL/GMemStream.h"
#include "tests/document/LambdaFunctor.h"

namespace {

using LW::Layer;
using LW::Object;
using LW::Picture;
using Bytes = std::vector<std::uint8_t>;

// What a writer put into a memory stream of the capacity.
Bytes Written(const std::function<bool(GStream&)>& write, std::size_t capacity = 1 << 20)
{
    // The stream writes into a buffer of fixed size, so the capacity must exceed what the writer
    // produces. The buffer is then trimmed to the position the writer reached.
    Bytes out(capacity);
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    EXPECT_TRUE(write(stream));
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

class PictureStreamTest : public ::testing::Test {
protected:
    // A 30 x 20 picture: a selection, an object and a text layer, the text layer active.
    std::unique_ptr<Picture> MakePicture()
    {
        auto picture = std::make_unique<Picture>(GSize(30, 20));
        FillPattern(*picture->GetBackground(), 1);
        auto* obj = new Object(GPoint(4, 5), GSize(6, 3), picture.get());
        FillPattern(*obj, 2);
        obj->SetMixOp(3);
        EXPECT_TRUE(picture->InsertLayer(obj, -1));
        EXPECT_TRUE(picture->InsertLayer(new LW::TextObject(nullptr, "Hi", "Arial", 12, GPoint(2, 2), picture.get()), -1));
        picture->GetSelection(false)->SelectRectangle(0, GRect(1, 2, 9, 7), 0);
        // Index 2 is the text layer: the background is 0 and the object is 1.
        EXPECT_TRUE(picture->SetActiveIndex(2));
        picture->SetModified(true);
        return picture;
    }

    ProgramStrings strings;
};

TEST_F(PictureStreamTest, StreamIsTheHeaderTheSelectionAndTheKindedLayerRecords)
{
    auto picture = MakePicture();
    const Bytes stream = Written([&](GStream& s) { return picture->Write(s); });
    // Layer count 3 and active index 2 as 32-bit numbers with the low byte first, then a byte of 1
    // for the modified flag that MakePicture sets.
    Bytes expected = {3, 0, 0, 0, 2, 0, 0, 0, 1};
    auto append = [&](const Bytes& b) { expected.insert(expected.end(), b.begin(), b.end()); };
    append(Written([&](GStream& s) { return picture->GetSelection(false)->Write(s); }));
    // The background and the object share kind 1, and the text layer has kind 100. Each kind byte
    // stands directly before the record of its layer.
    const std::uint8_t kinds[] = {1, 1, 100};
    for (int i = 0; i < 3; ++i) {
        expected.push_back(kinds[i]);
        append(Written([&](GStream& s) { return picture->GetLayer(i)->Write(s); }));
    }
    EXPECT_EQ(stream, expected);
    // A stream too short for the picture reports the failure.
    Bytes shortBuffer(stream.size() - 1);
    // With a single byte missing, the failure comes only at the very end of the last layer, so the
    // result of that write must be passed on too.
    GMemStream cut(shortBuffer.data(), static_cast<std::int32_t>(shortBuffer.size()));
    EXPECT_FALSE(picture->Write(cut));
}

TEST_F(PictureStreamTest, ReadBringsBackLayersKindsSelectionActiveObjectAndFlag)
{
    auto source = MakePicture();
    const Bytes stream = Written([&](GStream& s) { return source->Write(s); });
    // A size unlike the source's, so the size and layers compared below can only come from the
    // stream.
    Picture target(GSize(5, 5));
    int activeCalls = 0;
    target.SetActiveCallback(new LambdaFunctor1<Picture*>([&](Picture*) { ++activeCalls; }));
    GMemStream in(stream.data(), static_cast<std::int32_t>(stream.size()));
    ASSERT_TRUE(target.Read(in));
    EXPECT_TRUE(SameState(Capture(target), Capture(*source)));
    EXPECT_EQ(target.GetLayer(2)->GetKind(), 100);
    // The kind byte decides which class is created; a plain object with the same pixels would not
    // do.
    EXPECT_NE(dynamic_cast<LW::TextObject*>(target.GetLayer(2)), nullptr);
    EXPECT_EQ(target.GetActiveIndex(), 2);
    EXPECT_EQ(activeCalls, 0);  // set from the stream without notifying
    EXPECT_TRUE(target.IsModified());
    for (int i = 0; i < target.GetLayerCount(); ++i)
        EXPECT_EQ(target.GetLayer(i)->GetPicture(), &target);
    // Written again it differs only in the owner ids of the layer records.
    EXPECT_EQ(Written([&](GStream& s) { return target.Write(s); }).size(), stream.size());
}

TEST_F(PictureStreamTest, AFailedReadLeavesThePictureAsItWas)
{
    auto source = MakePicture();
    const Bytes good = Written([&](GStream& s) { return source->Write(s); });
    // The selection record follows the 9 header bytes, so this is the offset of the first layer's
    // kind byte.
    const std::size_t selectionEnd = 9 + Written([&](GStream& s) { return source->GetSelection(false)->Write(s); }).size();
    // Skips the first kind byte and the background's record, which leads to the kind byte of the
    // layer at index 1.
    const std::size_t secondLayer =
        selectionEnd + 1 + Written([&](GStream& s) { return source->GetLayer(0)->Write(s); }).size();
    struct Case {
        const char* name;
        std::function<Bytes()> make;
    };
    // The cases break the stream at successive depths, from nothing at all to the last layer's
    // record. A count of 4 promises a layer that does not follow. Setting byte 3 to 0x80 makes the
    // count 0x80000003, which is negative as a signed 32-bit number and enormous as an unsigned
    // one.
    const Case cases[] = {
        {"empty", [] { return Bytes(); }},
        {"header only", [&] { return Bytes(good.begin(), good.begin() + 9); }},
        {"no layers", [&] { Bytes b = good; b[0] = 0; return b; }},
        {"kind byte 7", [&] { Bytes b = good; b[secondLayer] = 7; return b; }},
        {"short last layer", [&] { return Bytes(good.begin(), good.end() - 5); }},
        {"more layers than stored", [&] { Bytes b = good; b[0] = 4; return b; }},
        {"huge layer count", [&] { Bytes b = good; b[3] = 0x80; return b; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = MakePicture();
        // The stream says active index 2 and modified, so index 1 and an unmodified picture make
        // it visible if the header were applied before the rest had been read.
        picture->SetActiveIndex(1);
        picture->SetModified(false);
        // The addresses are kept as well as the state: after a failed read the very same layer
        // objects must still be there, not equal replacements, since others may hold pointers to
        // them.
        std::vector<Layer*> layers;
        for (int i = 0; i < picture->GetLayerCount(); ++i)
            layers.push_back(picture->GetLayer(i));
        const Selection* selection = picture->GetSelection(false);
        const PictureState before = Capture(*picture);
        const Bytes bytes = c.make();
        GMemStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_FALSE(picture->Read(in));
        EXPECT_TRUE(SameState(Capture(*picture), before));
        for (int i = 0; i < picture->GetLayerCount(); ++i)
            EXPECT_EQ(picture->GetLayer(i), layers[static_cast<std::size_t>(i)]);
        EXPECT_EQ(picture->GetSelection(false), selection);
        EXPECT_EQ(picture->GetActiveIndex(), 1);
        EXPECT_FALSE(picture->IsModified());
    }
}

TEST_F(PictureStreamTest, ASelectionOfAnotherSizeThanTheBackgroundIsRefused)
{
    auto source = MakePicture();
    Bytes stream = Written([&](GStream& s) { return source->Write(s); });
    // The selection record starts after the 9 header bytes: its bounds, then its map's width.
    Picture other(GSize(31, 20));
    const Bytes wider = Written([&](GStream& s) { return other.GetSelection(false)->Write(s); });
    const Bytes mine = Written([&](GStream& s) { return source->GetSelection(false)->Write(s); });
    // Only the selection record is exchanged for one made for a 31 x 20 picture. The header and
    // layers stay valid, so the mismatch with the 30 x 20 background is the only reason to refuse.
    stream.erase(stream.begin() + 9, stream.begin() + 9 + static_cast<std::ptrdiff_t>(mine.size()));
    stream.insert(stream.begin() + 9, wider.begin(), wider.end());
    auto picture = MakePicture();
    GMemStream in(stream.data(), static_cast<std::int32_t>(stream.size()));
    EXPECT_FALSE(picture->Read(in));
    EXPECT_EQ(picture->GetSelection(false)->GetSize(), GSize(30, 20));
}

TEST_F(PictureStreamTest, LayerRecordsReadBackByKind)
{
    auto picture = MakePicture();
    for (int i = 0; i < 3; ++i) {
        // WriteLayer puts the kind in front of the layer's data, and ReadLayer needs no picture to
        // turn such a record back into a layer. The caller owns the result.
        const Bytes record = Written([&](GStream& s) { return picture->WriteLayer(s, i); });
        GMemStream in(record.data(), static_cast<std::int32_t>(record.size()));
        std::unique_ptr<Layer> layer(Picture::ReadLayer(in));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetKind(), picture->GetLayer(i)->GetKind());
        EXPECT_EQ(layer->GetRect(), picture->GetLayer(i)->GetRect());
    }
    Bytes none(4);
    GMemStream out(none.data(), 4);
    // Index 3 is one past the last layer.
    EXPECT_FALSE(picture->WriteLayer(out, 3));
    // Kind 2 belongs to no layer class that can be read, so the answer is null rather than a plain
    // layer.
    const Bytes unknown = {2, 0, 0, 0};
    GMemStream in(unknown.data(), 4);
    EXPECT_EQ(Picture::ReadLayer(in), nullptr);
}

// --- whole-picture backup

class PictureBackupTest : public PictureStreamTest {
protected:
    static Bytes Backup(const Picture& picture)
    {
        return Written([&](GStream& s) { return picture.SaveBackup(s); }, 1 << 22);
    }
    // Opens a new stream for each call, so the same backup can be restored again and again from
    // its first byte.
    static bool Restore(Picture& picture, const Bytes& backup)
    {
        GMemStream in(backup.data(), static_cast<std::int32_t>(backup.size()));
        return picture.RestoreBackup(in);
    }
};

TEST_F(PictureBackupTest, RestoreBringsBackSizesPixelsPlacesAndQuads)
{
    auto picture = MakePicture();
    DeformQuad slanted = picture->GetLayer(1)->GetDeformation();
    // One corner moves to a fractional place, so the quad can no longer be worked out from the
    // layer's position and size and has to come from the backup itself.
    slanted.SetCorner(2, P2D(11.5, 9));
    picture->GetLayer(1)->SetDeformation(slanted);
    const PictureState before = Capture(*picture);
    const Bytes backup = Backup(*picture);
    // Sizes: 8 + 16 + 4, per layer 8 + 8 + 225, the selection's samples and the layers' pixels.
    EXPECT_EQ(backup.size(), 28u + 3 * 241 + 30 * 20 + 4 * (30 * 20 + 6 * 3 + std::size_t(picture->GetLayer(2)->GetWidth()) *
                                                                              picture->GetLayer(2)->GetHeight()));
    // Each operation starts from the state the previous restore brought back. They change the size
    // in different ways: the crop gives 17 x 11, the scaling 45 x 11, the rotation 20 x 30 and the
    // canvas 50 x 50.
    for (auto change : {std::function<bool()>([&] { return picture->CropDirect(GRect(3, 4, 20, 15)); }),
                        std::function<bool()>([&] { return picture->ScaleDirect(GSize(45, 11), 1); }),
                        std::function<bool()>([&] { return picture->Rotate90Direct(); }),
                        std::function<bool()>([&] { return picture->ResizeCanvasDirect(GSize(50, 50), 8, GColor()); })}) {
        ASSERT_TRUE(change());
        // Guards the test itself: had the operation changed nothing, the comparison after the
        // restore would prove nothing.
        ASSERT_FALSE(SameState(Capture(*picture), before));
        ASSERT_TRUE(Restore(*picture, backup));
        EXPECT_TRUE(SameState(Capture(*picture), before));
    }
}

TEST_F(PictureBackupTest, AMismatchedBackupIsRefusedWithThePictureUntouched)
{
    auto picture = MakePicture();
    const Bytes backup = Backup(*picture);
    // The backup holds 30 x 20 and the picture is now 20 x 10, so a restore that stopped halfway
    // would leave a visible difference.
    ASSERT_TRUE(picture->CropDirect(GRect(0, 0, 20, 10)));
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        std::function<void(Picture&)> prepare;
    };
    // Index 28 is the start of the first layer's part, after the 8 + 16 + 4 bytes that come once
    // per backup. Some cases damage the bytes, others prepare a picture that the undamaged backup
    // does not fit.
    const Case cases[] = {
        {"one layer more", [&] { return backup; },
         [](Picture& p) { p.InsertLayer(new Object(GPoint(0, 0), GSize(2, 2), &p), -1); }},
        {"cut short", [&] { return Bytes(backup.begin(), backup.end() - 1); }, [](Picture&) {}},
        {"header only", [&] { return Bytes(backup.begin(), backup.begin() + 20); }, [](Picture&) {}},
        {"lying layer size", [&] { Bytes b = backup; b[28 + 3] += 1; return b; }, [](Picture&) {}},
        {"negative size", [&] { Bytes b = backup; b[28] = 0xFF; return b; }, [](Picture&) {}},
        {"selection unlike the background", [&] { Bytes b = backup; b[3] += 1; return b; }, [](Picture&) {}},
        {"a layer with an effect would change size", [&] { return backup; },
         [](Picture& p) { p.GetBackground()->AttachEffect(new FakeEffect(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case keeps an added layer or effect from reaching the next one.
        auto copy = std::make_unique<Picture>(*picture);
        c.prepare(*copy);
        // Captured after prepare, so that the case's own change is not taken for damage done by
        // the restore.
        const PictureState before = Capture(*copy);
        EXPECT_FALSE(Restore(*copy, c.make()));
        EXPECT_TRUE(SameState(Capture(*copy), before));
        copy->GetBackground()->DetachEffect(false, false, true);
    }
}

TEST_F(PictureBackupTest, RegionTransfersMoveByTheLayerPositionAndKeepSelectionBoundsCurrent)
{
    auto picture = MakePicture();
    Layer* obj = picture->GetLayer(1);  // at (4, 5), 6 x 3
    // The rectangle is in picture coordinates: 3 x 2 pixels of 4 bytes each, 24 bytes together.
    const Bytes region = Written([&](GStream& s) { return picture->WriteLayerRegion(s, 1, GRect(5, 6, 8, 8), false); });
    ASSERT_EQ(region.size(), 3u * 2 * 4);
    // With the object at (4, 5), picture point (5, 6) is the object's pixel (1, 1), index 1 * 6 +
    // 1 = 7. The 12 bytes are the three pixels of the region's first row.
    EXPECT_EQ(std::memcmp(region.data(), obj->GetPixMap()->GetBits() + 1 * 6 + 1, 12), 0);
    Bytes scratch(64);
    GMemStream out(scratch.data(), 64);
    EXPECT_FALSE(picture->WriteLayerRegion(out, 1, GRect(0, 0, 3, 3), false));  // outside the object
    EXPECT_FALSE(picture->WriteLayerRegion(out, 1, GRect(5, 6, 8, 8), true));   // no effect source
    EXPECT_FALSE(picture->WriteLayerRegion(out, 7, GRect(5, 6, 8, 8), false));

    // Overwrites the object's pixels first, so the match after reading can only come from the
    // region.
    obj->GetPixMap()->Fill(GColor());
    GMemStream in(region.data(), static_cast<std::int32_t>(region.size()));
    ASSERT_TRUE(picture->ReadLayerRegion(in, 1, GRect(5, 6, 8, 8)));
    EXPECT_EQ(std::memcmp(region.data(), obj->GetPixMap()->GetBits() + 1 * 6 + 1, 12), 0);

    // Selection: the stored bounds go along, the selection works out its own on reading.
    EXPECT_FALSE(picture->WriteSelectionRegion(out, GRect(0, 0, 30, 20), true));  // no snapshot held
    const Bytes sel = Written([&](GStream& s) { return picture->WriteSelectionRegion(s, GRect(0, 0, 30, 20), false); });
    // 16 bytes of bounds, then one byte for each of the 30 * 20 = 600 samples.
    ASSERT_EQ(sel.size(), 16u + 600);
    // Selecting everything stretches the bounds to the whole picture, so they must shrink back to
    // the old rectangle on reading.
    picture->GetSelection(false)->SelectAll();
    GMemStream selIn(sel.data(), static_cast<std::int32_t>(sel.size()));
    ASSERT_TRUE(picture->ReadSelectionRegion(selIn, GRect(0, 0, 30, 20)));
    EXPECT_EQ(GRect(picture->GetSelection(false)->GetSelectionBounds()), GRect(1, 2, 9, 7));
}

} // namespace
