// FlowLayout: rows and columns with gaps, stretching across within constraints, alignment along
// the run, and children whose height depends on their width.
#include "kit/FlowLayout.h"

#include "kit/GcContainer.h"

#include "tests/GUI/KitTestSupport.h"

#include <vector>

namespace {

// A child with a preferred size, optionally width-dependent (height = 1000 / width, width = the
// height asked for).
class Item : public GcComponent {
public:
    Item(GcContainer* owner, GSize preferred, bool dependent = false) : GcComponent(owner), m_dependent(dependent)
    {
        SetPreferredSize(preferred);
    }
    bool HasHeightForWidth() override { return m_dependent; }
    int GetWidthForHeight(int height) override { return height; }
    int GetHeightForWidth(int width) override
    {
        askedWidths.push_back(width);
        // A width of 0 or less gives height 0, which avoids a division by zero. The division drops
        // the remainder: width 148 gives 6.
        return width > 0 ? 1000 / width : 0;
    }
    // Records each width the layout asks about, so a test can check the share it worked out and
    // not just the final height.
    std::vector<int> askedWidths;

private:
    bool m_dependent;
};

class FlowLayoutTest : public KitTest {
protected:
    GcContainer* MakeBox(FlowLayout* layout, int width, int height)
    {
        // A second call in the same test replaces the box, so items added to the former box must
        // not be used afterwards.
        box = std::make_unique<GcContainer>(nullptr, layout);
        box->SetBounds(0, 0, width, height);
        box->SetParentWindow(Form());
        return box.get();
    }
    void TearDown() override
    {
        // The box sits on the form, so it is released before the base class takes down its own
        // part.
        box.reset();
        KitTest::TearDown();
    }
    Item* Add(GSize preferred, bool dependent = false)
    {
        auto* item = new Item(box.get(), preferred, dependent);
        // Joining the box triggers a layout, which is why tests can read an item's bounds without
        // calling DoLayout.
        item->SetParent(box.get());
        return item;
    }
    std::unique_ptr<GcContainer> box;
};

TEST_F(FlowLayoutTest, RowPlacesChildrenWithGapsAndStretchesThemDown)
{
    MakeBox(new FlowLayout(FlowLayout::Horizontal, 0, 0, 8, 8), 200, 100);
    Item* a = Add(GSize(20, 10));
    Item* b = Add(GSize(30, 15));
    Item* c = Add(GSize(40, 5));
    // Each child keeps its preferred width and starts 8 after the one before: 8 to 28, 36 to 66,
    // 74 to 114. The height is stretched to 100 - 2 x 8 = 84.
    EXPECT_EQ(a->GetBounds(), GRect(8, 8, 28, 92));
    EXPECT_EQ(b->GetBounds(), GRect(36, 8, 66, 92));
    EXPECT_EQ(c->GetBounds(), GRect(74, 8, 114, 92));
    // Three children have four gaps, since there is one at each end as well. Across the row the
    // tallest child counts, 15, and not the sum.
    EXPECT_EQ(box->GetLayoutManager()->GetPreferredSize(*box), GSize(20 + 30 + 40 + 4 * 8, 15 + 2 * 8));
    EXPECT_EQ(box->GetLayoutManager()->GetWidthForHeight(*box, 100), 122);
}

TEST_F(FlowLayoutTest, ColumnPlacesChildrenWithGapsAndStretchesThemAcross)
{
    MakeBox(new FlowLayout(FlowLayout::Vertical, 0, 0, 4, 6), 100, 300);
    Item* a = Add(GSize(30, 10));
    Item* b = Add(GSize(50, 20));
    // The last two constructor arguments are the horizontal and the vertical gap: 4 at the sides
    // gives a width of 92, and the second child starts at 16 + 6 = 22.
    EXPECT_EQ(a->GetBounds(), GRect(4, 6, 96, 16));
    EXPECT_EQ(b->GetBounds(), GRect(4, 22, 96, 42));
    EXPECT_EQ(box->GetLayoutManager()->GetPreferredSize(*box), GSize(50 + 2 * 4, 10 + 20 + 3 * 6));
}

TEST_F(FlowLayoutTest, ConstraintsLimitTheStretchAndInvisibleChildrenAreSkipped)
{
    MakeBox(new FlowLayout(FlowLayout::Horizontal, 0, 0, 8, 8), 200, 100);
    Item* a = Add(GSize(20, 10));
    a->SetSizeConstraints(GcSizeConstraints(0, 0, 65536, 50));
    // This child is made without Add so that it is already hidden when it joins the box.
    Item* hidden = new Item(box.get(), GSize(99, 99));
    hidden->Hide();
    hidden->SetParent(box.get());
    Item* b = Add(GSize(30, 10));
    b->SetSizeConstraints(GcSizeConstraints(0, 90, 65536, 65536));
    // A plain child's new constraints do not re-lay out its container by themselves.
    box->DoLayout();
    // The row offers a height of 84. The maximum of 50 ends the first child at 58, while the
    // minimum of 90 wins over the space available and takes the second to 98, past the lower gap
    // at 92.
    EXPECT_EQ(a->GetBounds(), GRect(8, 8, 28, 58));
    EXPECT_EQ(b->GetBounds(), GRect(36, 8, 66, 98));
    EXPECT_EQ(box->GetLayoutManager()->GetPreferredSize(*box).cx, 20 + 30 + 3 * 8);
}

TEST_F(FlowLayoutTest, AlignmentAlongTheRow)
{
    struct Case {
        std::uint8_t align;
        int wantX;
    };
    // Content width 20 + 30 + 3 x 8 = 74 in a 200-wide container.
    for (const Case k : {Case{FlowLayout::AlignStart, 8}, Case{FlowLayout::AlignEnd, 8 + 126},
                         Case{FlowLayout::AlignCenter, 8 + 63}}) {
        // The spare length is 200 - 74 = 126. Alignment at the end moves the first child by all of
        // it, centring by half, 63.
        MakeBox(new FlowLayout(FlowLayout::Horizontal, k.align, 0, 8, 8), 200, 50);
        Item* a = Add(GSize(20, 10));
        Add(GSize(30, 10));
        EXPECT_EQ(a->GetBounds().left, k.wantX) << int(k.align);
    }
}

TEST_F(FlowLayoutTest, DependentChildrenInARow)
{
    MakeBox(new FlowLayout(FlowLayout::Horizontal, 0, 0, 8, 8), 200, 100);
    Add(GSize(20, 10));
    Item* d = Add(GSize(0, 0), true);
    // Laid out with the height given: its width is GetWidthForHeight(100 - 16).
    EXPECT_EQ(d->GetBounds(), GRect(36, 8, 36 + 84, 92));
    // Height for a width of 200: share = (200 - 20 - 2 x 1 x 8) / 1 = 164, asked 164 - 16.
    d->askedWidths.clear();
    // Width 148 gives the dependent child a height of 6, so the fixed child's 10 decides the row:
    // 10 + 16 = 26.
    EXPECT_EQ(box->GetLayoutManager()->GetHeightForWidth(*box, 200), std::max(10, 1000 / 148) + 16);
    ASSERT_EQ(d->askedWidths.size(), 1u);
    EXPECT_EQ(d->askedWidths[0], 148);
    // Without a given dimension the dependent child adds its width for the row's height.
    EXPECT_EQ(box->GetLayoutManager()->GetPreferredSize(*box), GSize(20 + (10 - 16) + 3 * 8, 10 + 16));

    // With its size not fixed, the container answers from its children: one visible dependent
    // child makes its own height depend on its width.
    box->SetSizeFixed(false);
    EXPECT_TRUE(box->HasHeightForWidth());
    d->Hide();
    EXPECT_FALSE(box->HasHeightForWidth()) << "only visible children count";
}

TEST_F(FlowLayoutTest, EmptyContainerIsLeftAlone)
{
    FlowLayout* layout = new FlowLayout(FlowLayout::Horizontal, 0, 0, 8, 8);
    MakeBox(layout, 200, 100);
    EXPECT_EQ(layout->GetPreferredSize(*box), GSize(0, 0));
    // Laying out a box without children must simply return; there is no child to share the space
    // with.
    layout->DoLayout(*box);
    Item* hidden = new Item(box.get(), GSize(5, 5));
    hidden->Hide();
    hidden->SetParent(box.get());
    EXPECT_EQ(layout->GetPreferredSize(*box), GSize(0, 0)) << "no gaps without a visible child";
}

} // namespace
