// Undo and redo of warp strokes: three strokes and a new branch, the empty stroke, the 1001st
// stroke, undo across a reset, and a store whose writes fail.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "document/Layer.h"
#include "document/Picture.h"
#include "effects/WarpMesh.h"
#include "effects/WarpUndoStore.h"
#include "libs/GCL/GMemStream.h"

namespace {

// Runs brush strokes on the mesh of a 100 x 100 layer and checks what the undo store gives back.
// The brush changes the mesh first, then the changed rectangle goes to RecordStroke; Undo and Redo
// write straight into that same mesh, which the tests compare with snapshots of its planes. The
// picture, the mesh and the store are built in that order because each is constructed from the one
// before.
class WarpUndoStoreTest : public ::testing::Test {
protected:
    using Planes = std::vector<float>;

    Planes Mesh() const
    {
        // The X plane is followed by the Y plane, 100 x 100 floats each, so one vector comparison
        // covers both.
        Planes p(mesh.MeshX(), mesh.MeshX() + 10000);
        p.insert(p.end(), mesh.MeshY(), mesh.MeshY() + 10000);
        return p;
    }
    // One stroke of the push brush as the dialog makes it: down, moves, up.
    WarpRect Stroke(int x0, int y0, int x1, int y1)
    {
        // Left 99 and right 0 make an inverted, empty rectangle, so merging leaves just the bounds
        // of the segment.
        WarpRect r{99, 99, 0, 0};
        // The segment runs from the last point, so without this the stroke would start where the
        // previous one ended.
        mesh.SetLastPoint(x0, y0);
        r.Merge(mesh.ApplyStrokeSegment(x1, y1));
        store.RecordStroke(r);
        return r;
    }

    LW::Picture picture{GSize(100, 100)};
    WarpMesh mesh{*picture.GetLayer(0)};
    WarpUndoStore store{mesh};
};

TEST_F(WarpUndoStoreTest, AfterThreeStrokesTwoUndosAndANewStrokeRedoIsGone)
{
    mesh.SetRadius(12);
    EXPECT_FALSE(store.CanUndo());
    EXPECT_FALSE(store.CanRedo());
    const Planes start = Mesh();
    Stroke(20, 20, 40, 30);
    const Planes one = Mesh();
    Stroke(50, 50, 70, 60);
    const Planes two = Mesh();
    Stroke(30, 70, 45, 80);
    const Planes three = Mesh();
    EXPECT_TRUE(store.CanUndo());
    ASSERT_TRUE(store.Undo());
    EXPECT_EQ(Mesh(), two);
    ASSERT_TRUE(store.Undo());
    EXPECT_EQ(Mesh(), one);
    EXPECT_TRUE(store.CanRedo());
    ASSERT_TRUE(store.Redo());
    EXPECT_EQ(Mesh(), two);
    // The position has gone 3, 2, 1, 2 and is 1 again, so the next stroke follows the first one
    // and the count becomes 2.
    ASSERT_TRUE(store.Undo());

    Stroke(60, 20, 80, 25); // replaces the two undone entries
    EXPECT_FALSE(store.CanRedo());
    EXPECT_EQ(store.GetCount(), 2);
    ASSERT_TRUE(store.Undo());
    EXPECT_EQ(Mesh(), one);
    ASSERT_TRUE(store.Undo());
    EXPECT_EQ(Mesh(), start);
    EXPECT_FALSE(store.Undo());
    ASSERT_TRUE(store.Redo());
    ASSERT_TRUE(store.Redo());
    EXPECT_FALSE(store.Redo());
    // Redo now ends on the new branch; the old third stroke can't be reached.
    EXPECT_NE(Mesh(), three);
}

TEST_F(WarpUndoStoreTest, AnEmptyStrokeUndoesAndRedoesAsNothing)
{
    mesh.SetRadius(10);
    store.RecordStroke(WarpRect{99, 99, 0, 0}); // mouse down and up without moving
    const Planes before = Mesh();
    Stroke(30, 30, 60, 40);
    const Planes after = Mesh();
    // The empty entry is the older one: this undo takes back the real stroke, and the next
    // succeeds without changing the mesh.
    ASSERT_TRUE(store.Undo());
    EXPECT_EQ(Mesh(), before);
    ASSERT_TRUE(store.Undo());
    EXPECT_EQ(Mesh(), before);
    ASSERT_TRUE(store.Redo());
    EXPECT_EQ(Mesh(), before);
    ASSERT_TRUE(store.Redo()); // reads past the empty entry's zero rows
    EXPECT_EQ(Mesh(), after);
    EXPECT_FALSE(store.HasError());
}

TEST_F(WarpUndoStoreTest, TheThousandAndFirstStrokeDropsTheOldest)
{
    mesh.SetRadius(2);
    mesh.SetMode(WarpMesh::Grow);
    Planes afterFirst;
    for (int k = 0; k < 1001; ++k) {
        // The integer division moves down 8 rows after every 90 strokes; the last stroke, k =
        // 1000, lands on (15, 93), still inside the layer.
        const int x = 5 + k % 90, y = 5 + k / 90 * 8;
        store.RecordStroke(mesh.ApplyBrush(x, y, false));
        if (k == 0)
            afterFirst = Mesh();
    }
    EXPECT_EQ(store.GetCount(), 1000);
    EXPECT_EQ(store.GetIndex(), 999);
    for (int k = 0; k < 1000; ++k)
        ASSERT_TRUE(store.Undo()) << k;
    EXPECT_FALSE(store.CanUndo());
    // The first stroke's entry was dropped, so undoing everything stops at the mesh after that
    // stroke, not at the identity.
    EXPECT_EQ(Mesh(), afterFirst);
    // All undone, a new stroke starts the list again without dropping anything.
    store.RecordStroke(mesh.ApplyBrush(50, 50, false));
    EXPECT_EQ(store.GetCount(), 1);
    EXPECT_FALSE(store.CanRedo());
}

TEST_F(WarpUndoStoreTest, UndoingAStrokeMadeAfterResetBringsBackThePreResetMeshInItsRectangle)
{
    mesh.SetRadius(15);
    Stroke(20, 50, 80, 50);
    const Planes warped = Mesh();
    mesh.ResetMesh(); // no entry, the comparison copy stays
    const WarpRect r = Stroke(40, 40, 45, 45);
    ASSERT_TRUE(store.Undo());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * 100 + x;
            const bool inside = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
            // The old values come from the comparison copy, which still holds the warped mesh;
            // outside the rectangle the reset identity stays.
            ASSERT_EQ(mesh.MeshX()[k], inside ? warped[k] : static_cast<float>(x)) << x << "," << y;
        }
}

TEST_F(WarpUndoStoreTest, AStoreWhoseWritesFailDisablesUndoAndRedoButStrokesGoOn)
{
    std::vector<unsigned char> memory(2000);
    WarpUndoStore small(mesh, std::make_unique<GMemStream>(memory.data(), static_cast<std::int32_t>(memory.size())));
    mesh.SetRadius(3);
    small.RecordStroke(mesh.ApplyBrush(50, 50, false)); // 16 + 2 x 7 x 7 x 8 bytes: fits
    EXPECT_TRUE(small.CanUndo());
    mesh.SetRadius(20);
    // A radius of 20 covers 41 x 41 elements, so by the same sum 26912 bytes would be needed and
    // only 2000 exist.
    small.RecordStroke(mesh.ApplyBrush(50, 50, false)); // does not fit
    EXPECT_TRUE(small.HasError());
    // The error also blocks the first entry, although that one was written.
    EXPECT_FALSE(small.CanUndo());
    EXPECT_FALSE(small.CanRedo());
    EXPECT_FALSE(small.Undo());
    small.RecordStroke(mesh.ApplyBrush(30, 30, false));
    // Recording still brings the comparison copy up to date after the error.
    EXPECT_EQ(std::memcmp(mesh.CopyX(), mesh.MeshX(), sizeof(float) * 10000), 0);

    WarpUndoStore none(mesh, nullptr);
    EXPECT_TRUE(none.HasError());
    none.RecordStroke(mesh.ApplyBrush(60, 60, false));
    EXPECT_FALSE(none.Undo());
}

} // namespace
