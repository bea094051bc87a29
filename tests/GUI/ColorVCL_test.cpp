#include <gtest/gtest.h>

#include <cstdint>

#include "kit/ColorVCL.h"

namespace {

TEST(ColorVCLTest, VclColourIsTheColourReferenceWithoutAlpha)
{
    const struct {
        std::uint8_t r, g, b, a;
        int tcolor;
    } cases[] = {
        {255, 0, 0, 255, 255},
        {0, 255, 0, 0, 0x00FF00},
        {0x12, 0x34, 0x56, 0x78, 0x563412},
        {255, 255, 255, 255, 0xFFFFFF},
        {0, 0, 0, 0x80, 0},
    };
    for (const auto& c : cases) {
        const ColorVCL v(c.r, c.g, c.b, c.a);
        EXPECT_EQ(v.ToTColor(), c.tcolor);
        EXPECT_EQ(v.ToColorRefAlpha(), static_cast<std::uint32_t>(c.tcolor));
        // Callers holding a GColor see the same: the alpha byte never reaches the VCL.
        const GColor& asBase = v;
        EXPECT_EQ(asBase.ToColorRefAlpha(), static_cast<std::uint32_t>(c.tcolor));
        // The channels themselves keep the alpha.
        EXPECT_EQ(v.alpha, c.a * 256);
        EXPECT_EQ(v.ToColorRef(), static_cast<std::uint32_t>(c.tcolor));
    }
    EXPECT_EQ(ColorVCL().ToARGB(), 0u);
}

TEST(ColorVCLTest, CopyAndAssignCarryTheFurtherWordsBuildingFromAnotherColourDoesNot)
{
    GColor source(0x10, 0x20, 0x30, 0x40);
    source.userData = 0xCAFEF00D;
    source.userTag = 7;

    const ColorVCL copy(source);
    EXPECT_EQ(copy.ToARGB(), 0x40102030u);
    EXPECT_EQ(copy.userData, 0xCAFEF00Du);
    EXPECT_EQ(copy.userTag, 7);

    ColorVCL assigned(1, 2, 3, 4);
    assigned.Assign(copy);
    EXPECT_EQ(assigned.ToARGB(), 0x40102030u);
    EXPECT_EQ(assigned.userData, 0xCAFEF00Du);
    EXPECT_EQ(assigned.userTag, 7);

    // From another colour object: what it answers to ToColorRefAlpha, channels and alpha only.
    const ColorVCL fromPlain(&source);
    EXPECT_EQ(fromPlain.ToARGB(), 0x40102030u);
    EXPECT_EQ(fromPlain.userData, 0u);
    EXPECT_EQ(fromPlain.userTag, 0);
    // A ColorVCL answers without alpha, so none comes over.
    const ColorVCL fromVcl(static_cast<const GColor*>(&copy));
    EXPECT_EQ(fromVcl.ToARGB(), 0x00102030u);
    EXPECT_EQ(ColorVCL(static_cast<const GColor*>(nullptr)).ToARGB(), 0u);
}

TEST(ColorVCLTest, InterpolateOverARange)
{
    const ColorVCL white(255, 255, 255, 255);
    const ColorVCL black(0, 0, 0, 255);

    const ColorVCL mid = ColorVCL::Interpolate(white, black, 2, 22, 12);
    EXPECT_EQ(mid.red, 0x7F80);
    EXPECT_EQ(mid.green, 0x7F80);
    EXPECT_EQ(mid.blue, 0x7F80);
    EXPECT_EQ(mid.alpha, 0xFFFF);
    EXPECT_EQ(mid.ToTColor(), 0x7F7F7F);

    EXPECT_EQ(ColorVCL::Interpolate(white, black, 2, 22, 2).ToTColor(), 0xFFFFFF);
    EXPECT_EQ(ColorVCL::Interpolate(white, black, 2, 22, 22).ToTColor(), 0);
    // Integer division truncates: one step of twenty from 0xFF00 down is 0xFF00 - 0xCC0.
    EXPECT_EQ(ColorVCL::Interpolate(white, black, 2, 22, 3).red, 0xFF00 - 0xCC0);

    // An empty range gives all channels 0, alpha included.
    const ColorVCL none = ColorVCL::Interpolate(white, black, 5, 5, 5);
    EXPECT_EQ(none.ToARGB(), 0u);
    EXPECT_EQ(none.alpha, 0);
}

} // namespace
