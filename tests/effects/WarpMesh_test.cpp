// The warp mesh: small layers refused, the brush modes at the centre of a 100 x 100 layer, the
// disc, the direction switches, the centre kept off the edges, the push stroke's steps, and the
// application to the layer (not bit-exact for the identity, edge points taking the edge pixels,
// the same bytes for every thread count).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/WarpMesh.h"
#include "tests/document/ProgressFake.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::SameBytes;

class WarpMeshTest : public ::testing::Test {
protected:
    LW::Picture picture{GSize(100, 100)};
    LW::Layer& layer = *picture.GetLayer(0);

    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * 100 + x; }
};

TEST_F(WarpMeshTest, LayersBelowTwoByTwoAreRefused)
{
    for (GSize size : {GSize(1, 5), GSize(5, 1), GSize(1, 1)}) {
        LW::Picture small(size);
        const PixMapARGB32 before(*small.GetLayer(0)->GetPixMap());
        WarpMesh mesh(*small.GetLayer(0));
        EXPECT_FALSE(mesh.IsValid());
        EXPECT_TRUE(mesh.ApplyBrush(0, 0, false).IsEmpty());
        EXPECT_TRUE(mesh.ApplyStrokeSegment(3, 0).IsEmpty());
        EXPECT_FALSE(mesh.ApplyToLayer());
        EXPECT_TRUE(SameBytes(before, *small.GetLayer(0)->GetPixMap()));
    }
    LW::Picture two(GSize(2, 2));
    WarpMesh mesh(*two.GetLayer(0));
    EXPECT_TRUE(mesh.IsValid());
    EXPECT_TRUE(mesh.ApplyToLayer());
}

TEST_F(WarpMeshTest, GrowMagnifiesShrinkReducesAndEraseReturnsTowardsTheIdentity)
{
    WarpMesh mesh(layer);
    mesh.SetRadius(50);
    ASSERT_EQ(mesh.GetAmount(), 50);
    mesh.SetMode(WarpMesh::Grow);
    EXPECT_EQ(mesh.ApplyBrush(50, 50, false), (WarpRect{0, 0, 99, 99}));
    // Right of the centre, content comes from nearer the centre; left of it likewise.
    const float grown = mesh.MeshX()[Index(60, 50)];
    EXPECT_GT(grown, 50.0f);
    EXPECT_LT(grown, 60.0f);
    EXPECT_GT(mesh.MeshX()[Index(40, 50)], 40.0f);
    EXPECT_EQ(mesh.MeshY()[Index(60, 50)], 50.0f);
    EXPECT_EQ(mesh.MeshX()[Index(50, 50)], 50.0f);
    // The brush is a disc: (i^2 + t^2) x 100 / trunc(r^2) below 100.
    EXPECT_NE(mesh.MeshX()[Index(85, 85)], 85.0f);
    EXPECT_EQ(mesh.MeshX()[Index(86, 86)], 86.0f);
    EXPECT_EQ(mesh.MeshY()[Index(86, 86)], 86.0f);

    // Erase moves each element by 20 % x F x amount / 100 of its way back.
    mesh.SetMode(WarpMesh::Erase);
    mesh.ApplyBrush(50, 50, false);
    const double A = 1 - 0.2 * WarpMesh::Falloff(4) * 50 / 100; // offset 10: n = 100 x 100 / 2500
    EXPECT_NEAR(mesh.MeshX()[Index(60, 50)] - 60.0, A * (grown - 60.0), 1e-5);

    WarpMesh shrink(layer);
    shrink.SetRadius(50);
    shrink.SetMode(WarpMesh::Shrink);
    shrink.ApplyBrush(50, 50, false);
    EXPECT_GT(shrink.MeshX()[Index(60, 50)], 60.0f);
    EXPECT_LT(shrink.MeshX()[Index(40, 50)], 40.0f);
}

TEST_F(WarpMeshTest, WithOnlyHorizontalAllowedEveryModeChangesOnlyX)
{
    for (int mode = WarpMesh::Draw; mode <= WarpMesh::Erase; ++mode) {
        WarpMesh mesh(layer);
        mesh.SetRadius(30);
        mesh.SetVertical(false);
        mesh.SetMode(WarpMesh::Grow);
        mesh.SetHorizontal(true);
        if (mode == WarpMesh::Erase) // something to erase
            mesh.ApplyBrush(50, 50, false);
        std::vector<float> x(mesh.MeshX(), mesh.MeshX() + 10000);
        mesh.SetMode(mode);
        mesh.SetLastPoint(40, 45);
        mesh.ApplyBrush(50, 50, false);
        mesh.ApplyBrush(55, 52, true); // the right button's restore rule
        for (int y = 0; y < 100; ++y)
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(mesh.MeshY()[Index(i, y)], static_cast<float>(y)) << mode;
        EXPECT_NE(std::memcmp(x.data(), mesh.MeshX(), sizeof(float) * 10000), 0) << mode;
    }
}

TEST_F(WarpMeshTest, TheCentreKeepsAQuarterRadiusFromTheEdges)
{
    WarpMesh mesh(layer);
    mesh.SetRadius(40);
    mesh.SetMode(WarpMesh::Shrink);
    EXPECT_EQ(mesh.ApplyBrush(0, 0, false), (WarpRect{0, 0, 50, 50}));
    EXPECT_EQ(mesh.GetLastX(), 10);
    EXPECT_EQ(mesh.GetLastY(), 10);
    EXPECT_EQ(mesh.ApplyBrush(99, 99, false), (WarpRect{49, 49, 99, 99}));
    EXPECT_EQ(mesh.GetLastX(), 89);
    // Far outside (never from the dialog, which clamps the mouse) stays inside the mesh.
    EXPECT_EQ(mesh.ApplyBrush(-5000, 7000, false), (WarpRect{0, 49, 50, 99}));
    // A tiny layer with a large brush: the window stays within the layer.
    LW::Picture tiny(GSize(3, 2));
    WarpMesh small(*tiny.GetLayer(0));
    small.SetRadius(100);
    EXPECT_EQ(small.ApplyBrush(1, 1, false), (WarpRect{0, 0, 2, 1}));
}

TEST_F(WarpMeshTest, APushMoveOfThreeRadiiTakesFourApplications)
{
    // r = 10 from (20, 50) to (50, 50): n = trunc(30 / 10 + 1) = 4 steps of 7.5 to 27, 35, 42
    // and 50; with three the first window would start at column 20.
    WarpMesh mesh(layer);
    mesh.SetRadius(10);
    mesh.SetLastPoint(20, 50);
    EXPECT_EQ(mesh.ApplyStrokeSegment(50, 50), (WarpRect{17, 40, 60, 60}));
    EXPECT_EQ(mesh.GetLastX(), 50);
    EXPECT_NE(mesh.MeshX()[Index(45, 50)], 45.0f);
    // No move: one application where the last point is.
    EXPECT_EQ(mesh.ApplyStrokeSegment(50, 50), (WarpRect{40, 40, 60, 60}));
}

TEST_F(WarpMeshTest, SamplingInterpolatesTheMeshUpToTheLastRowAndColumn)
{
    WarpMesh mesh(layer);
    double X, Y;
    mesh.SampleMesh(12.25, 7.5, X, Y);
    EXPECT_EQ(X, 12.25);
    EXPECT_EQ(Y, 7.5);
    mesh.SampleMesh(99, 99, X, Y);
    EXPECT_EQ(X, 99);
    EXPECT_EQ(Y, 99);
    mesh.MeshX()[Index(3, 4)] = 10;
    mesh.SampleMesh(3.5, 4, X, Y);
    EXPECT_EQ(X, 7); // halfway between 10 and 4
}

TEST_F(WarpMeshTest, TheIdentityMeshIsNotBitExact)
{
    // Every sample moves by about x / 100001 towards the origin: a pixel right of a darker one
    // becomes one less; pixels equal to their left and upper neighbours stay.
    PixMapARGB32& map = *layer.GetPixMap();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            map.GetBits()[Index(x, y)] = x < 30 ? 0xFF0A0A0Au : 0xC8C8C8C8u;
    WarpMesh mesh(layer);
    ASSERT_TRUE(mesh.ApplyToLayer());
    EXPECT_EQ(At(map, 0, 0), 0xFF0A0A0Au);
    EXPECT_EQ(At(map, 29, 40), 0xFF0A0A0Au);
    // Colour bytes trunc(10 + 190 x 0.9997) = 199; the alpha byte, whose left neighbour is larger
    // (255), stays at trunc(200 + 55 x 0.0003) = 200.
    EXPECT_EQ(At(map, 30, 40), 0xC8C7C7C7u);
    EXPECT_EQ(At(map, 31, 40), 0xC8C8C8C8u);
    EXPECT_TRUE(picture.IsModified());
}

TEST_F(WarpMeshTest, PointsLeftOfTheLayerTakeTheEdgePixels)
{
    LW::Picture small(GSize(3, 2));
    PixMapARGB32& map = *small.GetLayer(0)->GetPixMap();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            map.GetBits()[y * 3 + x] = 0x01010101u * static_cast<std::uint32_t>(x * 100);
    WarpMesh mesh(*small.GetLayer(0));
    mesh.MeshX()[1] = -0.5f; // would extrapolate to -50 and wrap
    mesh.MeshY()[1] = 0;
    mesh.MeshX()[2] = 7.0f;  // beyond the right edge
    ASSERT_TRUE(mesh.ApplyToLayer());
    EXPECT_EQ(At(map, 1, 0), 0u);
    EXPECT_EQ(At(map, 2, 0), 0xC8C8C8C8u);
}

TEST_F(WarpMeshTest, ApplyingGivesTheResampledPixelsWithTheSameBytesForEveryThreadCount)
{
    LW::Picture big(GSize(640, 480));
    const auto pixels = RandomMap(640, 480, 5);
    big.GetLayer(0)->GetPixMap()->CopyPixels(*pixels);
    WarpMesh mesh(*big.GetLayer(0));
    mesh.SetRadius(80);
    for (int mode = WarpMesh::Draw; mode <= WarpMesh::Jump; ++mode) {
        mesh.SetMode(mode);
        mesh.SetLastPoint(60 * mode, 40 * mode);
        mesh.ApplyStrokeSegment(60 * mode + 50, 40 * mode + 30);
    }
    // Positions off every edge, near and far.
    const float off[] = {-1e6f, -1.5f, -0.5f, -0.0f, 639.5f, 640.0f, 643.0f, 1e6f, 479.5f, 480.25f};
    for (int k = 0; k < 10; ++k)
        for (int j = 0; j < 10; ++j) {
            mesh.MeshX()[static_cast<std::size_t>(200 + k) * 640 + 300 + j] = off[j];
            mesh.MeshY()[static_cast<std::size_t>(200 + k) * 640 + 300 + j] = off[k];
        }
    PixMapARGB32 expected(GSize(640, 480));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            expected.GetBits()[static_cast<std::size_t>(y) * 640 + x] = mesh.ResamplePixel(*pixels, x, y);
    for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512})
        for (int threads : {1, 8}) {
            const efftest::PathLimit limit(path);
            big.GetLayer(0)->GetPixMap()->CopyPixels(*pixels);
            SetPixelThreadCount(threads);
            ProgressFake progress;
            ASSERT_TRUE(mesh.ApplyToLayer());
            EXPECT_TRUE(SameBytes(expected, *big.GetLayer(0)->GetPixMap())) << threads << " " << int(path);
            PixMapARGB32 target(GSize(640, 480));
            ASSERT_TRUE(mesh.Warp(*pixels, target));
            EXPECT_TRUE(SameBytes(expected, target)) << threads << " " << int(path);
            std::vector<std::pair<int, int>> calls;
            for (int y = 0; y < 480; ++y)
                calls.emplace_back(y, 480);
            calls.emplace_back(0, 1);
            EXPECT_EQ(progress.calls, calls);
        }
    SetPixelThreadCount(0);
}

TEST_F(WarpMeshTest, ALayerThatChangedSizeIsNotWritten)
{
    WarpMesh mesh(layer);
    PixMapARGB32 other(GSize(100, 99)), same(GSize(100, 100));
    EXPECT_FALSE(mesh.Warp(other, same));
    EXPECT_FALSE(mesh.Warp(same, other));
    EXPECT_FALSE(mesh.Warp(same, same));
    ASSERT_TRUE(layer.SetSize(GSize(50, 100)));
    EXPECT_FALSE(mesh.ApplyToLayer());
}

} // namespace
