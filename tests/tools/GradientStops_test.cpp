// Editing a gradient's stops as the gradient editor does: selecting a stop or a midpoint within
// 800 axis units, inserting a stop with the colour the gradient had there, moving with re-sorting,
// setting a midpoint, and deleting (never the only stop).
#include "tools/Gradients.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/tools/GradientTestSupport.h"

namespace {

// One gradient at index 0: stops at 0x1000, 0x8000 and 0xF000.
class GradientStops : public ::testing::Test {
protected:
    void SetUp() override
    {
        library.Add(MakeTestGradient(
            "g", {{0x1000, 0x8000, 0x000000FFu, 0}, {0x8000, 0x8000, 0x0000FF00u, 0}, {0xF000, 0x8000, 0x00FF0000u, 0}}));
        g = library.GetGradient(0);
    }
    std::vector<std::uint32_t> Positions() const
    {
        std::vector<std::uint32_t> positions;
        for (const GradientFileStop& s : GradientStopsOf(g))
            positions.push_back(s.position);
        return positions;
    }

    Gradients library{nullptr};
    Gradient* g = nullptr;
};

TEST_F(GradientStops, CountsAndLookups)
{
    EXPECT_EQ(Gradients::GetStopCount(g), 3);
    EXPECT_EQ(Gradients::GetStopCount(nullptr), 0);
    EXPECT_EQ(Gradients::GetStop(g, 2)->position, 0xF000u);
    EXPECT_EQ(Gradients::GetStop(g, 3), nullptr);
    EXPECT_EQ(Gradients::FindPrevStop(g, Gradients::GetStop(g, 2)), Gradients::GetStop(g, 1));
    EXPECT_EQ(Gradients::FindPrevStop(g, g->GetFirstStop()), nullptr);
    GradientStop foreign;
    EXPECT_EQ(Gradients::FindPrevStop(g, &foreign), nullptr);
}

TEST_F(GradientStops, AStopIsSelectedWithinEightHundredUnitsAndATieGoesToTheNextStop)
{
    const struct {
        unsigned pos;
        int selected; // stop number, -1 for none
    } cases[] = {
        {0x1000, 0}, {0x1000 - 799, 0}, {0x1000 - 800, -1}, {0, -1},        // at or before the first stop
        {0x1000 + 799, 0}, {0x1000 + 800, -1},                              // after it
        {0x8000 - 799, 1}, {0x8000 + 799, 1}, {0x4800, -1},                 // around the middle one
        {0xF000 + 799, 2}, {0xF000 + 800, -1}, {0xFFFF, -1},                // after the last
    };
    for (const auto& c : cases) {
        g->SetSelectedStop(g->GetFirstStop());
        ASSERT_TRUE(library.SelectStopAt(0, c.pos));
        EXPECT_EQ(g->GetSelectedStop(), c.selected < 0 ? nullptr : Gradients::GetStop(g, static_cast<unsigned>(c.selected)))
            << std::hex << c.pos;
    }
    // Two stops 1000 apart: the position halfway between them selects the later one.
    Gradients pair(nullptr);
    pair.Add(MakeTestGradient("p", {{0x1000, 0x8000, 0, 0}, {0x1000 + 1000, 0x8000, 0, 0}}));
    ASSERT_TRUE(pair.SelectStopAt(0, 0x1000 + 500));
    EXPECT_EQ(pair.GetGradient(0)->GetSelectedStop(), Gradients::GetStop(pair.GetGradient(0), 1));
    EXPECT_FALSE(Gradients(nullptr).SelectStopAt(0, 5));
}

TEST_F(GradientStops, AMidpointIsSelectedWithinEightHundredUnitsOfItsPlace)
{
    // The first segment runs 0x1000..0x8000 (0x7000 wide); its midpoint 0x8000 lies at 0x4800.
    const struct {
        unsigned pos;
        bool selected;
    } cases[] = {{0x4800, true}, {0x4800 + 799, true}, {0x4800 - 799, true}, {0x4800 + 801, false}, {0x2000, false}};
    for (const auto& c : cases) {
        g->SetSelectedMidpointStop(Gradients::GetStop(g, 1));
        EXPECT_TRUE(library.SelectMidpointAt(0, c.pos));
        EXPECT_EQ(g->GetSelectedMidpoint(), c.selected ? g->GetFirstStop() : nullptr) << std::hex << c.pos;
    }
    // The last stop begins no segment with a midpoint.
    EXPECT_FALSE(library.SelectMidpointAt(0, 0xF800));
    // Stops at one position: their midpoint is selected wherever pos lies in their segment.
    Gradients edge(nullptr);
    edge.Add(MakeTestGradient("e", {{0x4000, 0x8000, 0, 0}, {0x4000, 0x8000, 0, 0}}));
    EXPECT_FALSE(edge.SelectMidpointAt(0, 0x5000)); // past the last stop
    EXPECT_TRUE(edge.SelectMidpointAt(0, 0x1000));  // before the first: its segment
    EXPECT_EQ(edge.GetGradient(0)->GetSelectedMidpoint(), edge.GetGradient(0)->GetFirstStop());
}

TEST_F(GradientStops, InsertingTakesTheColourTheGradientHadThere)
{
    const std::uint32_t before = Gradients::ColorAt(g, 0, 0xFFFF, 0x3000);
    const unsigned t = 0x3000 * 0xFFFFu / 0x10000;
    GradientStop* segment = Gradients::FindSegment(g, t);
    ASSERT_TRUE(Gradients::InsertStop(g, segment, t));
    EXPECT_EQ(Positions(), (std::vector<std::uint32_t>{0x1000, t, 0x8000, 0xF000}));
    const GradientStop* added = Gradients::GetStop(g, 1);
    EXPECT_EQ(added->color, before);
    EXPECT_EQ(added->midpoint, 0x7FFFu);
    EXPECT_EQ(added->reserved, 0u);
    EXPECT_EQ(g->GetFirstStop()->midpoint, 0x7FFFu);
    EXPECT_EQ(g->GetSelectedStop(), added);
    EXPECT_TRUE(g->IsModified());

    // Before the first stop: the first moves there and a new stop keeps its old place and colour.
    g->SetModified(false);
    ASSERT_TRUE(Gradients::InsertStop(g, g->GetFirstStop(), 0x0100));
    EXPECT_EQ(Positions(), (std::vector<std::uint32_t>{0x0100, 0x1000, t, 0x8000, 0xF000}));
    EXPECT_EQ(g->GetFirstStop()->color, 0x000000FFu);
    EXPECT_EQ(Gradients::GetStop(g, 1)->color, 0x000000FFu);
    EXPECT_EQ(Gradients::GetStop(g, 1)->midpoint, 0x7FFFu);
    EXPECT_EQ(g->GetSelectedStop(), g->GetFirstStop());
    EXPECT_TRUE(g->IsModified());

    // Refused: no stop, the stop's own position, before a stop that is not the first, a stop of
    // another gradient.
    GradientStop foreign{0x10, 0x8000, 0, 0, nullptr};
    EXPECT_FALSE(Gradients::InsertStop(g, nullptr, 0x10));
    EXPECT_FALSE(Gradients::InsertStop(g, Gradients::GetStop(g, 3), 0x8000));
    EXPECT_FALSE(Gradients::InsertStop(g, Gradients::GetStop(g, 3), 0x7000));
    EXPECT_FALSE(Gradients::InsertStop(g, &foreign, 0x20));
    EXPECT_EQ(Gradients::GetStopCount(g), 5);
}

TEST_F(GradientStops, MovingTheSelectedStopReSortsAndMarksTheGradient)
{
    GradientStop* first = g->GetFirstStop();
    g->SetSelectedStop(first);
    library.MoveSelectedStop(0, 0x1000); // its own place: nothing changes
    EXPECT_FALSE(g->IsModified());
    library.MoveSelectedStop(0, 0xA000);
    EXPECT_EQ(Positions(), (std::vector<std::uint32_t>{0x8000, 0xA000, 0xF000}));
    EXPECT_EQ(Gradients::GetStop(g, 1), first);
    EXPECT_EQ(first->color, 0x000000FFu);
    EXPECT_TRUE(g->IsModified());
    // Equal positions keep their order.
    library.MoveSelectedStop(0, 0xF000);
    EXPECT_EQ(Gradients::GetStop(g, 1)->color, 0x000000FFu);
    EXPECT_EQ(Gradients::GetStop(g, 2)->color, 0x00FF0000u);
    // Without a selected stop only the flag is set.
    g->SetSelectedStop(nullptr);
    g->SetModified(false);
    library.MoveSelectedStop(0, 0x10);
    EXPECT_EQ(Positions(), (std::vector<std::uint32_t>{0x8000, 0xF000, 0xF000}));
    EXPECT_TRUE(g->IsModified());
}

TEST_F(GradientStops, TheSelectedMidpointFollowsThePositionWithinItsSegment)
{
    GradientStop* first = g->GetFirstStop();
    g->SetSelectedMidpointStop(first);
    const struct {
        unsigned pos;
        std::uint32_t midpoint;
    } cases[] = {{0x0800, 0}, {0x1000, 0}, {0x8000, 0xFFFF}, {0x9000, 0xFFFF}, {0x4800, 0x7FFF}, {0x2000, 0x2492}};
    for (const auto& c : cases) {
        library.SetSelectedMidpoint(0, c.pos);
        EXPECT_EQ(first->midpoint, c.midpoint) << std::hex << c.pos;
    }
    // The last stop has no midpoint to set; the flag is set all the same.
    g->SetSelectedMidpointStop(Gradients::GetStop(g, 2));
    g->SetModified(false);
    library.SetSelectedMidpoint(0, 0xF800);
    EXPECT_EQ(Gradients::GetStop(g, 2)->midpoint, 0x8000u);
    EXPECT_TRUE(g->IsModified());
}

TEST_F(GradientStops, DeletingJoinsTheNeighboursAndNeverTakesTheOnlyStop)
{
    GradientStop* middle = Gradients::GetStop(g, 1);
    g->SetSelectedStop(middle);
    g->SetSelectedMidpointStop(middle);
    ASSERT_TRUE(Gradients::DeleteStop(g, middle));
    EXPECT_EQ(Positions(), (std::vector<std::uint32_t>{0x1000, 0xF000}));
    EXPECT_EQ(g->GetFirstStop()->midpoint, 0x7FFFu);
    // Neither selection keeps the deleted stop.
    EXPECT_EQ(g->GetSelectedStop(), nullptr);
    EXPECT_EQ(g->GetSelectedMidpoint(), nullptr);
    library.SetSelectedMidpoint(0, 0x2000);
    EXPECT_TRUE(g->IsModified());

    // The first stop: the second becomes the first.
    ASSERT_TRUE(Gradients::DeleteStop(g, g->GetFirstStop()));
    EXPECT_EQ(Positions(), std::vector<std::uint32_t>{0xF000});
    EXPECT_FALSE(Gradients::DeleteStop(g, g->GetFirstStop()));
    GradientStop foreign;
    EXPECT_FALSE(Gradients::DeleteStop(g, &foreign));
    EXPECT_FALSE(Gradients::DeleteStop(g, nullptr));
    EXPECT_EQ(Positions(), std::vector<std::uint32_t>{0xF000});
}

} // namespace
