#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/BrushStroke.h"

namespace {

// A brush whose segment rectangle is the box of the two points grown by its tip radius (and by a
// margin when an effect is given); it records what it was asked.
class FakeStrokeBrush : public LW::BrushBase {
public:
    void BeginStroke() override { log.push_back("begin"); }
    void ResetStroke() override { log.push_back("reset"); }
    bool IsStrokeReset() const override { return true; }
    GRect GetSegmentRect(const GPoint& from, const GPoint& to, LW::Effect* effect) override
    {
        log.push_back("segment");
        const int grow = 3 + (effect ? 5 : 0);
        return GRect(std::min(from.x, to.x) - grow, std::min(from.y, to.y) - grow, std::max(from.x, to.x) + grow + 1,
                     std::max(from.y, to.y) + grow + 1);
    }
    int GetTipWidth() const override { return 7; }
    int GetTipHeight() const override { return 7; }
    bool PaintSegment(LW::Layer&, int, int, int, int, int, bool) override { return false; }
    std::vector<std::string> log;
};

TEST(BrushStroke, EmptyAndOnePointStrokesGiveTheEmptyRectangle)
{
    FakeStrokeBrush brush;
    BrushStroke stroke;
    EXPECT_EQ(GRect(BrushStroke::GetBounds(stroke, brush, nullptr)), GRect());
    EXPECT_TRUE(brush.log.empty());
    stroke.emplace_back(GPoint(50, 60), true);
    EXPECT_EQ(GRect(BrushStroke::GetBounds(stroke, brush, nullptr)), GRect());
    EXPECT_EQ(brush.log, std::vector<std::string>{"begin"});
}

TEST(BrushStroke, TwoPointsGiveTheSegmentRectangleGrownForAnEffect)
{
    FakeStrokeBrush brush;
    BrushStroke stroke{BrushStrokePoint(GPoint(10, 20), true), BrushStrokePoint(GPoint(30, 5), false)};
    EXPECT_EQ(GRect(BrushStroke::GetBounds(stroke, brush, nullptr)), GRect(7, 2, 34, 24));
    auto* effect = reinterpret_cast<LW::Effect*>(&brush); // only compared with null by the brush
    EXPECT_EQ(GRect(BrushStroke::GetBounds(stroke, brush, effect)), GRect(2, -3, 39, 29));
}

TEST(BrushStroke, SegmentsAreUnitedAndRestartsResetTheBrush)
{
    FakeStrokeBrush brush;
    BrushStroke stroke{BrushStrokePoint(GPoint(0, 0), true), BrushStrokePoint(GPoint(4, 0), false),
                       BrushStrokePoint(GPoint(100, 100), true), BrushStrokePoint(GPoint(101, 90), false)};
    const ClipRect r = BrushStroke::GetBounds(stroke, brush, nullptr);
    // Every segment joins consecutive points, the jump to (100, 100) included.
    EXPECT_EQ(GRect(r), GRect(-3, -3, 105, 104));
    EXPECT_EQ(brush.log, (std::vector<std::string>{"begin", "segment", "reset", "segment", "segment"}));
}

} // namespace
