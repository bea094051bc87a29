// The skinned tool bar: its size and the places of its children in a row and in a column, and the
// skin pieces it paints, read back from the window.
#include "kit/GcPanel.h"
#include "kit/GcToolBar.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A bar skin over the position picture: row pieces 6, 5, 2 and 1 pixels long and 30 high at
// x = 0, 6, 11 and 13; column pieces 30 wide at y = 0, 6, 11 and 13 from x = 20.
const char* const kBarSkin =
    "<IntValues><Height>30</Height><Width>30</Width><ButtonOffsetX>3</ButtonOffsetX></IntValues>"
    "<Snippets>"
    "<LeftEnd>(0,0,6,30)</LeftEnd><RightEnd>(6,0,11,30)</RightEnd>"
    "<HorzDivider>(11,0,13,30)</HorzDivider><HorzGradient>(13,0,14,30)</HorzGradient>"
    "<TopEnd>(20,0,50,6)</TopEnd><BottomEnd>(20,6,50,11)</BottomEnd>"
    "<VertDivider>(20,11,50,13)</VertDivider><VertGradient>(20,13,50,14)</VertGradient>"
    "</Snippets>";

// The expected numbers share one rule: the start end (6) plus 2 puts the first child at 8, each
// later child follows 2 pixels of divider after the one before, and the whole length is 6 + 5 for
// the ends, a fixed 4, the children and the dividers.
class ToolBarTest : public KitTest {
protected:
    // Children of the sizes, added to the bar in order.
    std::vector<GcComponent*> AddChildren(GcToolBar& bar, const std::vector<GSize>& sizes)
    {
        std::vector<GcComponent*> children;
        for (const GSize& size : sizes) {
            auto* child = new GcComponent(&bar);
            // Only the size matters here; 0, 0 is a placeholder until the bar's DoLayout sets the
            // place.
            child->SetBounds(0, 0, size.cx, size.cy);
            bar.AddChild(child);
            children.push_back(child);
        }
        return children;
    }

    // True when the window pixel at the point of the bar is the position picture's (x, y).
    ::testing::AssertionResult ShowsPicture(GcComponent& bar, const GPoint& at, int x, int y)
    {
        // The position picture codes its coordinates in its colours, 4 units of red per x and 5 of
        // green per y, so a window pixel tells which picture pixel was drawn there. A COLORREF
        // keeps red in the lowest byte and green in the next. With 4 units of tolerance one column
        // off still passes, while two columns or one row off fail.
        const COLORREF c = ComponentPixel(bar, at);
        const int red = c & 0xFF;
        const int green = (c >> 8) & 0xFF;
        if (std::abs(red - 4 * x) > 4 || std::abs(green - 5 * y) > 4)
            return ::testing::AssertionFailure() << "pixel at (" << at.x << ", " << at.y << ") is red " << red
                                                 << " green " << green;
        return ::testing::AssertionSuccess();
    }

    // The bars get this skin as a bare pointer. They are locals of the test bodies, so the
    // fixture's member outlives them.
    std::unique_ptr<GSkin> m_skin = MakeSkin(kBarSkin);
};

TEST_F(ToolBarTest, ARowPlacesItsChildrenBehindTheStartEndWithDividers)
{
    GcToolBar bar(nullptr, m_skin.get());
    const auto children = AddChildren(bar, {GSize(24, 24), GSize(24, 24), GSize(24, 24)});
    EXPECT_TRUE(bar.IsHorizontal());
    EXPECT_EQ(bar.GetPreferredSize(), GSize(6 + 5 + 4 + 72 + 4, 30));
    bar.DoLayout();
    // The first child starts at 6 + 2 = 8, the second at 8 + 24 + 2 = 34, the third at 34 + 24 + 2
    // = 60. Across the bar each is centred: (30 - 24) / 2 = 3.
    const int expectedX[] = {8, 34, 60};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(children[i]->GetLeft(), expectedX[i]);
        EXPECT_EQ(children[i]->GetTop(), 3);
        EXPECT_EQ(children[i]->GetSize(), GSize(24, 24));
    }
}

TEST_F(ToolBarTest, ChildSizesAndVisibility)
{
    struct Case {
        std::vector<GSize> sizes;
        int preferredWidth;
        std::vector<GPoint> places;
    };
    // Widths build on 15 for the bare bar: 15 + 10 = 25 for one child, 15 + 10 + 20 + 2 = 47 for
    // two with a divider between them. Each child is centred by itself, so the last case has tops
    // (30 - 10) / 2 = 10 and (30 - 4) / 2 = 13.
    const Case cases[] = {
        {{}, 15, {}},
        {{GSize(10, 40)}, 25, {GPoint(8, -5)}},                           // taller than the bar: above its top
        {{GSize(10, 31)}, 25, {GPoint(8, 0)}},                            // (30 - 31) / 2 truncates to 0
        {{GSize(10, 10), GSize(20, 4)}, 47, {GPoint(8, 10), GPoint(20, 13)}},
    };
    for (const Case& c : cases) {
        GcToolBar bar(nullptr, m_skin.get());
        const auto children = AddChildren(bar, c.sizes);
        EXPECT_EQ(bar.GetPreferredSize().cx, c.preferredWidth);
        bar.DoLayout();
        for (std::size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->GetPosition(), c.places[i]) << i;
    }
    // A hidden child keeps its place and its share of the size.
    GcToolBar bar(nullptr, m_skin.get());
    const auto children = AddChildren(bar, {GSize(24, 24), GSize(24, 24), GSize(24, 24)});
    children[1]->Hide();
    EXPECT_EQ(bar.GetPreferredSize(), GSize(91, 30));
    bar.DoLayout();
    EXPECT_EQ(children[2]->GetLeft(), 60);
}

TEST_F(ToolBarTest, ABarInAWestOrEastPanelIsAColumn)
{
    for (const std::uint8_t region : {GcComponent::RegionWest, GcComponent::RegionEast}) {
        GcPanel panel(nullptr, nullptr);
        panel.SetLayoutRegion(region);
        auto* bar = new GcToolBar(&panel, m_skin.get());
        panel.AddChild(bar);
        const auto children = AddChildren(*bar, {GSize(24, 24), GSize(24, 20), GSize(24, 24)});
        EXPECT_FALSE(bar->IsHorizontal());
        EXPECT_EQ(bar->GetPreferredSize(), GSize(30, 6 + 5 + 4 + 68 + 4));
        bar->DoLayout();
        // The middle child is only 20 high, so the third starts at 34 + 20 + 2 = 56 and not at 60.
        EXPECT_EQ(children[0]->GetPosition(), GPoint(3, 8));
        EXPECT_EQ(children[1]->GetPosition(), GPoint(3, 34));
        EXPECT_EQ(children[2]->GetPosition(), GPoint(3, 56));
    }
    for (const std::uint8_t region : {GcComponent::RegionNorth, GcComponent::RegionSouth, GcComponent::RegionCenter}) {
        GcPanel panel(nullptr, nullptr);
        panel.SetLayoutRegion(region);
        auto* bar = new GcToolBar(&panel, m_skin.get());
        panel.AddChild(bar);
        // The region is printed as an int because a std::uint8_t would go to the stream as a
        // character.
        EXPECT_TRUE(bar->IsHorizontal()) << int(region);
    }
}

TEST_F(ToolBarTest, PaintsTheGradientTheEndsAndTheDividers)
{
    GcToolBar bar(nullptr, m_skin.get());
    const auto children = AddChildren(bar, {GSize(24, 24), GSize(24, 24), GSize(24, 24), GSize(24, 24)});
    children[2]->Hide();
    children[3]->SetFlags(GcComponent::FlagNoDivider);
    const int width = 150;
    // 150 is more than the children need, which leaves bare bar between the last child and the far
    // end for the gradient check at x = 120.
    bar.SetBounds(0, 0, width, 30);
    bar.SetParentWindow(Form());
    bar.DoLayout();
    PaintNow();
    // Start end, far end and the gradient's first column along the bar.
    EXPECT_TRUE(ShowsPicture(bar, GPoint(2, 15), 2, 15));
    // The far end is 5 pixels long and flush with the bar's end, at 145 to 149, so the last column
    // shows picture column 6 + 4 = 10.
    EXPECT_TRUE(ShowsPicture(bar, GPoint(width - 1, 20), 10, 20));
    EXPECT_TRUE(ShowsPicture(bar, GPoint(120, 5), 13, 5));
    EXPECT_TRUE(ShowsPicture(bar, GPoint(8, 1), 13, 1));
    // Dividers in front of the second and the hidden third child, none in front of the fourth.
    EXPECT_TRUE(ShowsPicture(bar, GPoint(children[1]->GetLeft() - 2, 10), 11, 10));
    EXPECT_TRUE(ShowsPicture(bar, GPoint(children[2]->GetLeft() - 1, 10), 12, 10));
    EXPECT_TRUE(ShowsPicture(bar, GPoint(children[3]->GetLeft() - 2, 10), 13, 10));
    // The hidden child's place shows the gradient.
    EXPECT_TRUE(ShowsPicture(bar, GPoint(children[2]->GetLeft() + 5, 15), 13, 15));
}

TEST_F(ToolBarTest, PaintsAColumn)
{
    GcPanel panel(nullptr, nullptr);
    panel.SetLayoutRegion(GcComponent::RegionWest);
    panel.SetBounds(0, 0, 30, 120);
    auto* bar = new GcToolBar(&panel, m_skin.get());
    panel.AddChild(bar);
    const auto children = AddChildren(*bar, {GSize(24, 24), GSize(24, 24)});
    panel.SetParentWindow(Form());
    bar->SetBounds(0, 0, 30, 120);
    bar->DoLayout();
    PaintNow();
    // Column pieces start at picture x = 20, so window x 15 shows 35 and 29 shows 49. Row 100 lies
    // below the last child, which ends at 58, and shows the single gradient row 13. Row 119 is the
    // last of the five rows of the bottom end, 6 + 4 = 10.
    EXPECT_TRUE(ShowsPicture(*bar, GPoint(15, 2), 35, 2));
    EXPECT_TRUE(ShowsPicture(*bar, GPoint(29, 100), 49, 13));
    EXPECT_TRUE(ShowsPicture(*bar, GPoint(15, children[1]->GetTop() - 2), 35, 11));
    EXPECT_TRUE(ShowsPicture(*bar, GPoint(15, 119), 35, 10));
}

TEST_F(ToolBarTest, AWideGradientShowsItsFirstColumnOrRowAllAlongTheBar)
{
    // Gradient pieces four pixels thick along the bar, and no other pieces.
    const auto wide = MakeSkin("<IntValues><Height>30</Height><Width>30</Width></IntValues><Snippets>"
                               "<HorzGradient>(13,0,17,30)</HorzGradient><VertGradient>(20,13,50,17)</VertGradient>"
                               "</Snippets>");
    GcPanel panel(nullptr, nullptr);
    panel.SetBounds(0, 0, 230, 150);
    auto* row = new GcToolBar(&panel, wide.get());
    panel.AddChild(row);
    auto* west = new GcPanel(&panel, nullptr);
    west->SetLayoutRegion(GcComponent::RegionWest);
    panel.AddChild(west);
    auto* column = new GcToolBar(west, wide.get());
    west->AddChild(column);
    panel.SetParentWindow(Form());
    row->SetBounds(0, 0, 150, 30);
    west->SetBounds(170, 0, 30, 120);
    column->SetBounds(0, 0, 30, 120);
    ASSERT_TRUE(row->IsHorizontal());
    ASSERT_FALSE(column->IsHorizontal());
    PaintNow();
    // The piece covers picture columns 13 to 16. Laid side by side it would show column 16 at x =
    // 3 and x = 147, 12 units of red too many, and stretched it would do so near x = 149. Column
    // 13 is expected at each point.
    for (const int x : {0, 1, 3, 4, 75, 146, 147, 149})
        EXPECT_TRUE(ShowsPicture(*row, GPoint(x, 7), 13, 7)) << x;
    for (const int y : {0, 1, 3, 4, 60, 116, 117, 119})
        EXPECT_TRUE(ShowsPicture(*column, GPoint(9, y), 29, 13)) << y;
}

TEST_F(ToolBarTest, ASkinWithoutPiecesLaysOutAndPaintsWithoutThem)
{
    const auto empty = MakeSkin("<Snippets><LeftEnd>(70,0,80,30)</LeftEnd></Snippets>");
    for (GSkin* skin : {empty.get(), static_cast<GSkin*>(nullptr)}) {
        GcToolBar bar(nullptr, skin);
        const auto children = AddChildren(bar, {GSize(24, 24), GSize(24, 24)});
        // The fixed 4 plus two children of 24, with no length for ends or dividers; the height is
        // 0 as neither round gives one. The second child then starts at 2 + 24 = 26.
        EXPECT_EQ(bar.GetPreferredSize(), GSize(4 + 48, 0));
        bar.SetBounds(0, 0, 80, 30);
        bar.SetParentWindow(Form());
        bar.DoLayout();
        EXPECT_EQ(children[1]->GetLeft(), 26);
        PaintNow();
        // The background fill stays: the bar's colour.
        EXPECT_EQ(ComponentPixel(bar, GPoint(70, 2)), RGB(255, 255, 255));
        // Takes this round's bar off the form before it is destroyed and the next one is put
        // there.
        bar.SetParentWindow(nullptr);
    }
}

} // namespace
