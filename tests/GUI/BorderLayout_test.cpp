// BorderLayout: the five regions, the last visible child of a region counting, negative free
// space, and the size queries.
#include "kit/BorderLayout.h"

#include "kit/GcContainer.h"
#include "platform/win32/WinMessageBox.h"

#include "tests/GUI/KitTestSupport.h"

#include <vector>

namespace {

// A child whose width may depend on the height it is given.
class Piece : public GcComponent {
public:
    // The owner is not yet the parent. Region and preferred size are set here so that the layout
    // started by a later SetParent already finds them.
    Piece(GcContainer* owner, std::uint8_t region, GSize preferred, bool dependent = false)
        : GcComponent(owner), m_dependent(dependent)
    {
        SetLayoutRegion(region);
        SetPreferredSize(preferred);
    }
    bool HasHeightForWidth() override { return m_dependent; }
    int GetWidthForHeight(int height) override
    {
        // Each query is recorded and the height comes back as the width, so an expected width
        // shows directly which height the layout handed over.
        askedHeights.push_back(height);
        return height;
    }
    std::vector<int> askedHeights;

private:
    bool m_dependent;
};

class BorderLayoutTest : public KitTest {
protected:
    // A 200 x 100 container with a border layout, laid out while it sits in the form.
    void SetUp() override
    {
        KitTest::SetUp();
        box = std::make_unique<GcContainer>(nullptr, new BorderLayout);
        box->SetBounds(0, 0, 200, 100);
        box->SetParentWindow(Form());
    }
    void TearDown() override
    {
        // The box sits in the form, so it goes before the base fixture tears down.
        box.reset();
        KitTest::TearDown();
    }
    Piece* Add(std::uint8_t region, GSize preferred, bool dependent = false)
    {
        auto* p = new Piece(box.get(), region, preferred, dependent);
        // Joining the box lays it out at once; the tests read bounds right after Add without
        // calling DoLayout.
        p->SetParent(box.get());
        return p;
    }
    std::unique_ptr<GcContainer> box;
};

TEST_F(BorderLayoutTest, OnlyACentreChildGetsTheWholeContainer)
{
    Piece* c = Add(GcComponent::RegionCenter, GSize(10, 10));
    EXPECT_EQ(c->GetBounds(), GRect(0, 0, 200, 100));
}

TEST_F(BorderLayoutTest, FiveRegionsShareTheContainer)
{
    Piece* n = Add(GcComponent::RegionNorth, GSize(50, 20));
    Piece* s = Add(GcComponent::RegionSouth, GSize(60, 10));
    Piece* w = Add(GcComponent::RegionWest, GSize(30, 40));
    Piece* e = Add(GcComponent::RegionEast, GSize(25, 40));
    Piece* c = Add(GcComponent::RegionCenter, GSize(10, 10));
    // North and south take the full width and leave rows 20 to 90. West takes 30 columns, east
    // starts at 200 - 25 = 175, and the centre gets the 145 between them.
    EXPECT_EQ(n->GetBounds(), GRect(0, 0, 200, 20));
    EXPECT_EQ(s->GetBounds(), GRect(0, 90, 200, 100));
    EXPECT_EQ(w->GetBounds(), GRect(0, 20, 30, 90));
    EXPECT_EQ(e->GetBounds(), GRect(175, 20, 200, 90));
    EXPECT_EQ(c->GetBounds(), GRect(30, 20, 175, 90));
    // The host windows follow.
    EXPECT_EQ(c->GetLeft(), 30);
    EXPECT_EQ(c->GetWidth(), 145);

    BorderLayout layout;
    EXPECT_EQ(layout.GetPreferredSize(*box), GSize(65, 70)) << "max(50, 60, 30 + 10 + 25), 20 + 10 + max(40, 10, 40)";

    // A resize of the container lays it out again.
    box->SetBounds(0, 0, 300, 50);
    // South moves to 50 - 10 = 40 and east to 300 - 25 = 275, so the centre shrinks to 20 rows.
    EXPECT_EQ(s->GetBounds(), GRect(0, 40, 300, 50));
    EXPECT_EQ(c->GetBounds(), GRect(30, 20, 275, 40));
}

TEST_F(BorderLayoutTest, OnlyTheLastVisibleChildOfARegionCounts)
{
    Piece* first = new Piece(box.get(), GcComponent::RegionNorth, GSize(10, 20));
    // Bounds set before joining are overwritten by the layout, as the next check shows.
    first->SetBounds(1, 1, 2, 2);
    first->SetParent(box.get());
    EXPECT_EQ(first->GetBounds(), GRect(0, 0, 200, 20));
    // Moved away from the layout's place again, so that a layout still touching this child would
    // show. Position 1 and size 2 give the edges 1 and 3.
    first->SetBounds(1, 1, 2, 2);
    Piece* second = Add(GcComponent::RegionNorth, GSize(10, 30));
    EXPECT_EQ(second->GetBounds(), GRect(0, 0, 200, 30));
    EXPECT_EQ(first->GetBounds(), GRect(1, 1, 3, 3)) << "the earlier one keeps its old bounds";

    // An invisible later child does not count, and neither does an unknown region.
    Piece* hidden = new Piece(box.get(), GcComponent::RegionNorth, GSize(10, 40));
    // Hidden before it joins, so the layout started by SetParent already has to skip it.
    hidden->Hide();
    hidden->SetParent(box.get());
    Piece* odd = Add(7, GSize(10, 50));
    odd->SetBounds(5, 5, 5, 5);
    // Run explicitly, after odd was moved to 5 with size 5, to show that a region value of 7
    // leaves the child where it is.
    box->DoLayout();
    EXPECT_EQ(second->GetBounds(), GRect(0, 0, 200, 30));
    EXPECT_EQ(odd->GetBounds(), GRect(5, 5, 10, 10));
}

TEST_F(BorderLayoutTest, TooShortContainerGivesAnEmptyMiddle)
{
    // The bands need 20 + 10 = 30 of 25 rows. South keeps its height and starts at 15, and the
    // middle, which would have 15 - 20 = -5 rows, gets a height of 0 at row 20.
    box->SetBounds(0, 0, 200, 25);
    Piece* n = Add(GcComponent::RegionNorth, GSize(10, 20));
    Piece* s = Add(GcComponent::RegionSouth, GSize(10, 10));
    Piece* w = Add(GcComponent::RegionWest, GSize(30, 10));
    Piece* c = Add(GcComponent::RegionCenter, GSize(10, 10));
    EXPECT_EQ(n->GetBounds(), GRect(0, 0, 200, 20));
    EXPECT_EQ(s->GetBounds(), GRect(0, 15, 200, 25)) << "the south child starts above the north child's bottom";
    EXPECT_EQ(w->GetBounds(), GRect(0, 20, 30, 20));
    EXPECT_EQ(c->GetBounds(), GRect(30, 20, 200, 20));

    // Too narrow as well: the centre gets no width.
    box->SetBounds(0, 0, 20, 25);
    // West alone wants 30 of the 20 columns; the missing 10 must not turn into a negative width.
    EXPECT_EQ(c->GetBounds().Size().cx, 0);
}

TEST_F(BorderLayoutTest, ChildConstraintsClampThePlacedSize)
{
    auto* c = new Piece(box.get(), GcComponent::RegionCenter, GSize(10, 10));
    // Set before joining, so the first layout already obeys it. The free 200 x 100 is cut to the
    // maximum of 120 x 60, kept at the top left corner.
    c->SetSizeConstraints(GcSizeConstraints(0, 0, 120, 60));
    c->SetParent(box.get());
    EXPECT_EQ(c->GetBounds(), GRect(0, 0, 120, 60));
}

TEST_F(BorderLayoutTest, WidthForHeightSharesTheHeightWithDependentBands)
{
    BorderLayout layout;
    Piece* c = Add(GcComponent::RegionCenter, GSize(10, 10));
    c->SetSizeConstraints(GcSizeConstraints(15, 0, 65536, 65536));
    Add(GcComponent::RegionEast, GSize(25, 40));
    Piece* w = Add(GcComponent::RegionWest, GSize(30, 40));
    // No child depends on its height here. The centre counts with its minimum of 15, which is
    // above its preferred 10, and the sides with their preferred widths.
    EXPECT_EQ(layout.GetWidthForHeight(*box, 100), 15 + 30 + 25);

    // A dependent north band and a plain south band of 10: h = 90, then 3 x (90 / 4) + 90 % 4.
    Piece* n = Add(GcComponent::RegionNorth, GSize(10, 20), true);
    Add(GcComponent::RegionSouth, GSize(10, 10));
    box->RemoveChild(w);
    Piece* dw = Add(GcComponent::RegionWest, GSize(30, 40), true);
    // 90 / 4 is 22 with remainder 2, so the middle gets 3 x 22 + 2 = 68 rows, and the dependent
    // west child answers with the same number as its width.
    EXPECT_EQ(layout.GetWidthForHeight(*box, 100), 15 + 68 + 25);
    ASSERT_FALSE(dw->askedHeights.empty());
    EXPECT_EQ(dw->askedHeights.back(), 68);

    // Both bands dependent: 3 x (100 / 5) + 100 % 5.
    Piece* s2 = Add(GcComponent::RegionSouth, GSize(10, 10), true);
    // The new south child is the last one in its region and replaces the plain band, so no rows
    // are taken off first: 3 x 20 + 0 = 60.
    EXPECT_EQ(layout.GetWidthForHeight(*box, 100), 15 + 60 + 25);
    (void)s2;

    // The bands' minimum widths are a floor.
    n->SetSizeConstraints(GcSizeConstraints(500, 0, 65536, 65536));
    // The sum of the middle is still 100, below the north band's minimum of 500, so the band
    // decides.
    EXPECT_EQ(layout.GetWidthForHeight(*box, 100), 500);
}

TEST_F(BorderLayoutTest, HeightForWidthIsThePreferredHeightWithoutABox)
{
    int boxes = 0;
    // The hook counts boxes and answers them itself, so an unexpected one fails the count below
    // instead of waiting for a user.
    auto previous = lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });
    Add(GcComponent::RegionNorth, GSize(50, 20));
    Add(GcComponent::RegionCenter, GSize(10, 35));
    BorderLayout layout;
    // 20 for north plus 35 for the centre; the width asked for, narrow or wide, makes no
    // difference.
    EXPECT_EQ(layout.GetHeightForWidth(*box, 10), 55);
    EXPECT_EQ(layout.GetHeightForWidth(*box, 1000), 55);
    box->SetSizeFixed(false);
    EXPECT_EQ(box->GetHeightForWidth(300), 55);
    EXPECT_EQ(box->GetPreferredSize(), GSize(50, 55));
    EXPECT_EQ(boxes, 0);
    // The hook refers to the local counter, so it must be replaced before the test returns.
    lwplatform::SetMessageBoxHook(previous);
}

} // namespace
