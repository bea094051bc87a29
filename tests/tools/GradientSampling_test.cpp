// Sampling a gradient: the range arithmetic of ColorAt (the divisor is the range length plus one),
// the segment search and the midpoint's bend of the blend, each byte mixed on its own.
#include "tools/Gradients.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/tools/GradientTestSupport.h"

namespace {

TEST(GradientSampling, TheDefaultGradientSamplesAsTheRangeArithmeticSays)
{
    const std::unique_ptr<Gradient> def(Gradients::NewDefault());
    struct Case {
        unsigned from, to, pos;
        std::uint32_t color;
    };
    const Case cases[] = {
        {0, 0xFFFF, 0x8000, 0x7F7F7F7Fu},     // t = 0x7FFF: an equal mix at the midpoint
        {0, 0xFFFF, 0, 0xFFFFFFFFu},          // the first stop: white, fully transparent
        {0, 0xFFFF, 0xFFFF, 0x00000000u},     // t = 0xFFFE: black, opaque
        {10, 5, 7, 0},                        // to < from
        {100, 200, 50, 0xFFFFFFFFu},          // below from: sampled at from
        {100, 200, 0x80000000u, 0xFFFFFFFFu}, // a negative position: sampled at from
        {0, 0x3FFF, 0x2000, 0x7F7F7F7Fu},     // the fill's range: t = 0x2000 * 0xFFFF / 0x4000
        {0, 0x3FFF, 0x7FFF, 0x00000000u},     // past to: sampled at to
        {5, 5, 5, 0xFFFFFFFFu},               // a range of one position samples t = 0
        // The whole 32-bit range: the divisor (the range plus one) does not wrap to zero.
        {0, 0xFFFFFFFFu, 0x7FFFFFFF, 0x7F7F7F7Fu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Gradients::ColorAt(def.get(), c.from, c.to, c.pos), c.color)
            << std::hex << c.from << ".." << c.to << " at " << c.pos;
    EXPECT_EQ(Gradients::ColorAt(nullptr, 0, 0xFFFF, 5), 0u);
    EXPECT_EQ(Gradients::Interpolate(nullptr, 5), 0u);
    EXPECT_EQ(Gradients::FindSegment(nullptr, 5), nullptr);
}

TEST(GradientSampling, TheDocumentsSeamAnswersTheLibrarysColorAt)
{
    const std::unique_ptr<Gradient> def(Gradients::NewDefault());
    const GradientBase& seam = *def;
    EXPECT_EQ(seam.ColorAt(0, 0xFFFF, 0x8000), 0x7F7F7F7Fu);
    EXPECT_EQ(seam.ColorAt(0, 0x3FFF, -5), 0xFFFFFFFFu);
    EXPECT_EQ(seam.ColorAt(0, 0x3FFF, 0x3FFF), Gradients::ColorAt(def.get(), 0, 0x3FFF, 0x3FFF));
    EXPECT_EQ(seam.ColorAt(9, 3, 5), 0u);
}

TEST(GradientSampling, FindSegmentGivesTheStopThatBeginsTheSegmentHoldingT)
{
    const std::unique_ptr<Gradient> g(
        MakeTestGradient("g", {{0x1000, 0x8000, 1, 0}, {0x8000, 0x8000, 2, 0}, {0xF000, 0x8000, 3, 0}}));
    const struct {
        unsigned t;
        std::uint32_t stopColor;
    } cases[] = {{0, 1}, {0x1000, 1}, {0x7FFF, 1}, {0x8000, 2}, {0xEFFF, 2}, {0xF000, 3}, {0xFFFF, 3}};
    for (const auto& c : cases) {
        const GradientStop* s = Gradients::FindSegment(g.get(), c.t);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->color, c.stopColor) << std::hex << c.t;
    }
    // Before the first stop and after the last the end colours hold.
    EXPECT_EQ(Gradients::ColorAt(g.get(), 0, 0xFFFF, 0), 1u);
    EXPECT_EQ(Gradients::ColorAt(g.get(), 0, 0xFFFF, 0xFFFF), 3u);
}

TEST(GradientSampling, TheMidpointBendsTheBlendBetweenTwoStops)
{
    // Black opaque to white half transparent (transparency 0x80), over the whole axis, so u = t.
    auto blend = [](std::uint32_t midpoint, unsigned t) {
        const std::unique_ptr<Gradient> g(
            MakeTestGradient("g", {{0, midpoint, 0x00000000u, 0}, {0xFFFF, 0x8000, 0x80FFFFFFu, 0}}));
        return Gradients::Interpolate(g->GetFirstStop(), t);
    };
    // Each byte: (next × h + own × (0x10000 − h)) >> 16.
    auto mixed = [](unsigned h) {
        const std::uint32_t c = (255u * h) >> 16;
        const std::uint32_t a = (0x80u * h) >> 16;
        return c | (c << 8) | (c << 16) | (a << 24);
    };
    const struct {
        std::uint32_t midpoint;
        unsigned t;
        unsigned h;
    } cases[] = {
        {0x8000, 0, 0},                 // at the stop: its own colour
        {0x8000, 0x8000, 0x8000},       // at the midpoint: an equal mix
        {0x8000, 0x4000, 0x4000},       // halfway to the midpoint
        {0x4000, 0x4000, 0x8000},       // a midpoint moved towards the stop
        {0x4000, 0xA000, 0xC000},       // (0xA000 − 0x4000) × 0x8000 / 0xBFFF + 0x8000
        {0, 1, 0x8000},                 // midpoint 0: the equal mix right after the stop
        {0, 0xFFFE, 0xFFFF},            // and the next colour towards the next stop
        {0xFFFF, 0xFFFE, 0x7FFF},       // midpoint 0xFFFF: the first half of the blend only
        {0xFFFF, 0x8000, 0x4000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blend(c.midpoint, c.t), mixed(c.h)) << std::hex << "midpoint " << c.midpoint << " t " << c.t;
}

TEST(GradientSampling, StopsAtOnePositionBlendTheirSegmentAtTheMidpointsPlace)
{
    // A hard edge at 0x4000: the segment of the two equal positions takes u = 0x7FFF.
    const std::unique_ptr<Gradient> g(MakeTestGradient(
        "g", {{0, 0x8000, 0x000000FFu, 0}, {0x4000, 0x8000, 0x000000FFu, 0}, {0x4000, 0x8000, 0x00FF0000u, 0},
              {0xFFFF, 0x8000, 0x00FF0000u, 0}}));
    const GradientStop* edge = Gradients::GetStop(g.get(), 1);
    EXPECT_EQ(Gradients::Interpolate(edge, 0x5000), 0x007F007Fu); // h = 0x7FFF
    // Sampling passes from one colour to the other at the edge.
    EXPECT_EQ(Gradients::ColorAt(g.get(), 0, 0xFFFF, 0x3FFF), 0x000000FFu);
    EXPECT_EQ(Gradients::ColorAt(g.get(), 0, 0xFFFF, 0x4001), 0x00FF0000u);
}

} // namespace
