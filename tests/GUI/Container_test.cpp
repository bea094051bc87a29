// The container: children and embedded controls, when a layout pass happens (and when not), the
// preferred size with and without a fixed size, enabled state passed down, and teardown.
#include "kit/GcContainer.h"

#include "kit/XCustomControl.h"

#include "tests/GUI/KitTestSupport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

// A layout manager that counts its passes (into a shared log when given one) and answers fixed
// sizes.
class CountingLayout : public GLayoutManager {
public:
    // All three arguments are optional. The log and the death counter belong to the test and must
    // outlive the manager; the name is kept as a bare pointer, which suits the string literals
    // passed in.
    explicit CountingLayout(std::vector<std::string>* log = nullptr, const char* name = "", int* deaths = nullptr)
        : m_log(log), m_name(name), m_deaths(deaths)
    {
    }
    ~CountingLayout() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    // No test sets a size of 77x33, so seeing it proves that the answer came from the manager and
    // not from a stored preferred size.
    GSize GetPreferredSize(GcContainer&) override { return GSize(77, 33); }
    // The two conversions add different amounts, so a mix-up would show: for 5, width for height
    // gives 6 and height for width gives 7.
    int GetWidthForHeight(GcContainer&, int height) override { return height + 1; }
    int GetHeightForWidth(GcContainer&, int width) override { return width + 2; }
    // The name goes into a log that several managers can share, which makes the order of passes
    // across nested containers visible.
    void DoLayout(GcContainer&) override
    {
        ++passes;
        if (m_log)
            m_log->push_back(m_name);
    }
    int passes = 0;

private:
    std::vector<std::string>* m_log;
    const char* m_name;
    int* m_deaths;
};

class Dependent : public GcComponent {
public:
    explicit Dependent(GcContainer* owner) : GcComponent(owner) {}
    // Gives a container a child whose height depends on its width, so its own HasHeightForWidth
    // has something to report.
    bool HasHeightForWidth() override { return true; }
};

class ContainerTest : public KitTest {};

TEST_F(ContainerTest, AddingChildren)
{
    // The container takes over the manager and deletes it. The test keeps a plain pointer just to
    // read the counter, which is valid as long as the box holds this manager.
    auto* layout = new CountingLayout;
    GcContainer box(nullptr, layout);
    box.SetParentWindow(Form());
    // The counter is reset after the setup, so the numbers below come only from adding and
    // removing children.
    layout->passes = 0;

    EXPECT_FALSE(box.AddChild(&box));
    EXPECT_FALSE(box.AddChild(nullptr));

    // The box owns these components, so the test deletes none of them, not even the one it later
    // removes from the children.
    GcComponent* hidden = new GcComponent(&box);
    hidden->Hide();
    EXPECT_TRUE(box.AddChild(hidden));
    EXPECT_EQ(layout->passes, 0) << "an invisible child does not invalidate the layout";
    EXPECT_EQ(hidden->GetParent(), &box);
    EXPECT_EQ(hidden->GetHost()->Parent(), box.GetHost());

    GcComponent* shown = new GcComponent(&box);
    EXPECT_TRUE(box.AddChild(shown));
    EXPECT_EQ(layout->passes, 1) << "a visible one does";
    EXPECT_FALSE(box.AddChild(shown)) << "already a child";
    EXPECT_EQ(box.GetChildren(), (GcComponentVector{hidden, shown}));

    // Hiding a plain child does not by itself re-lay out the container.
    shown->Hide();
    EXPECT_EQ(layout->passes, 1);

    GcComponent stranger(nullptr);
    EXPECT_FALSE(box.RemoveChild(&stranger));
    shown->Show();
    EXPECT_TRUE(box.RemoveChild(shown));
    // The count is still 1 after both Show and RemoveChild, so showing a plain child does not lay
    // out the container either.
    EXPECT_EQ(layout->passes, 1) << "removing does not lay out";
    EXPECT_EQ(shown->GetParent(), nullptr);
    EXPECT_FALSE(shown->GetHost()->Visible());
    EXPECT_EQ(shown->GetHost()->Parent(), nullptr);
    EXPECT_EQ(box.GetChildren(), (GcComponentVector{hidden}));
}

TEST_F(ContainerTest, MovingAChildBetweenContainers)
{
    GcContainer a(nullptr, nullptr);
    GcContainer b(nullptr, nullptr);
    GcComponent child(nullptr);
    child.SetParent(&a);
    // A component has one parent at a time: setting the second must first take it out of the first
    // container's list.
    child.SetParent(&b);
    EXPECT_TRUE(a.GetChildren().empty());
    EXPECT_EQ(b.GetChildren(), GcComponentVector{&child});
    EXPECT_EQ(child.GetHost()->Parent(), b.GetHost());
    child.SetParent(nullptr);
}

// A child inserted at a place: the order (which a layout follows) has it there, past the end it
// comes last, and one taken from another container leaves that one first.
TEST_F(ContainerTest, InsertingAChildAtAPlace)
{
    struct Case {
        std::size_t index;
        std::vector<int> order; // of the three present children (0..2) and the new one (3)
    };
    // With three children present, index 3 is the end and 99 lies past it; both append. Index 1
    // puts the new child between 0 and 1, giving 0, 3, 1, 2.
    const Case cases[] = {{0, {3, 0, 1, 2}}, {1, {0, 3, 1, 2}}, {3, {0, 1, 2, 3}}, {99, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto* layout = new CountingLayout;
        GcContainer box(nullptr, layout);
        box.SetParentWindow(Form());
        // All four are owned by the box from the start, but ownership alone does not make them
        // children, so the fourth can still be inserted later.
        GcComponent* children[4];
        for (GcComponent*& child : children)
            child = new GcComponent(&box);
        for (int i = 0; i < 3; ++i)
            box.AddChild(children[i]);
        layout->passes = 0;
        EXPECT_TRUE(box.InsertChild(children[3], c.index));
        EXPECT_EQ(layout->passes, 1) << "a visible child lays the container out";
        GcComponentVector expected;
        for (int i : c.order)
            expected.push_back(children[i]);
        EXPECT_EQ(box.GetChildren(), expected);
        EXPECT_EQ(children[3]->GetParent(), &box);
        EXPECT_EQ(children[3]->GetHost()->Parent(), box.GetHost());
        EXPECT_FALSE(box.InsertChild(children[3], 0)) << "already a child";
        EXPECT_FALSE(box.InsertChild(&box, 0));
        EXPECT_FALSE(box.InsertChild(nullptr, 0));
        // The three refused calls must leave the order as it was. In particular, inserting a
        // present child at 0 does not move it to the front.
        EXPECT_EQ(box.GetChildren(), expected);
    }

    // From another container, hidden: no layout pass, and the other one lists it no more.
    auto* layout = new CountingLayout;
    GcContainer box(nullptr, layout);
    box.SetParentWindow(Form());
    GcContainer other(nullptr, nullptr);
    GcComponent* first = new GcComponent(&box);
    box.AddChild(first);
    GcComponent moved(nullptr);
    moved.SetParent(&other);
    moved.Hide();
    layout->passes = 0;
    EXPECT_TRUE(box.InsertChild(&moved, 0));
    EXPECT_EQ(layout->passes, 0);
    EXPECT_TRUE(other.GetChildren().empty());
    EXPECT_EQ(box.GetChildren(), (GcComponentVector{&moved, first}));
    EXPECT_EQ(moved.GetParent(), &box);
    EXPECT_FALSE(moved.GetHost()->Visible());
    // This component lives on the stack and has no owner; it is detached before the locals are
    // destroyed.
    moved.SetParent(nullptr);
}

TEST_F(ContainerTest, FixedSizeIgnoresTheManager)
{
    GcContainer box(nullptr, new CountingLayout);
    // Accepted because a new container starts with its size fixed. The same call has no effect
    // once the flag is off, as shown further down.
    box.SetPreferredSize(GSize(10, 20));
    EXPECT_TRUE(box.IsSizeFixed());
    EXPECT_EQ(box.GetPreferredSize(), GSize(10, 20));
    auto* d = new Dependent(&box);
    d->SetParent(&box);
    // A fixed size outweighs the child: a size that cannot change has no height that depends on
    // the width.
    EXPECT_FALSE(box.HasHeightForWidth());

    box.SetSizeFixed(false);
    EXPECT_EQ(box.GetPreferredSize(), GSize(77, 33));
    EXPECT_TRUE(box.HasHeightForWidth());
    box.SetPreferredSize(GSize(1, 1));
    EXPECT_EQ(box.GetPreferredSize(), GSize(77, 33)) << "ignored while the manager decides";
    EXPECT_EQ(box.GetWidthForHeight(5), 6);
    EXPECT_EQ(box.GetHeightForWidth(5), 7);

    // Does two things at once: it stores the size and turns the fixed flag back on, so both the
    // manager and the dependent child are ignored again.
    box.SetFixedSize(GSize(40, 50));
    EXPECT_TRUE(box.IsSizeFixed());
    EXPECT_EQ(box.GetPreferredSize(), GSize(40, 50));
    EXPECT_FALSE(box.HasHeightForWidth());

    // With the flag off and no manager there is nobody to ask, so each size question is answered
    // with zero.
    GcContainer bare(nullptr, nullptr);
    bare.SetSizeFixed(false);
    EXPECT_EQ(bare.GetPreferredSize(), GSize(0, 0));
    EXPECT_EQ(bare.GetWidthForHeight(5), 0);
    EXPECT_EQ(bare.GetHeightForWidth(5), 0);
}

TEST_F(ContainerTest, TopLevelWithoutParentWindowLaysOutOnlyOnResize)
{
    auto* layout = new CountingLayout;
    GcContainer box(nullptr, layout);
    // Neither a parent container nor a parent window is set, so the layout counts as inactive
    // although it is enabled.
    EXPECT_FALSE(box.IsLayoutActive());
    box.AddChild(new GcComponent(&box));
    box.InvalidateLayout();
    EXPECT_EQ(layout->passes, 0);
    box.SetBounds(0, 0, 50, 60);
    EXPECT_EQ(layout->passes, 1) << "a resize of the host lays out, active or not";

    box.SetParentWindow(Form());
    EXPECT_TRUE(box.IsLayoutActive());
    box.InvalidateLayout();
    // The resize made it 1. Getting a parent window and the explicit invalidation together add
    // exactly one more.
    EXPECT_EQ(layout->passes, 2);
}

TEST_F(ContainerTest, LayoutOffCollectsChangesIntoOnePass)
{
    auto* layout = new CountingLayout;
    GcContainer box(nullptr, layout);
    box.SetParentWindow(Form());
    layout->passes = 0;
    box.SetLayoutEnabled(false);
    EXPECT_FALSE(box.IsLayoutActive());
    // The children are visible, so with the layout on, each AddChild would cause a pass of its
    // own.
    for (int i = 0; i < 5; ++i)
        box.AddChild(new GcComponent(&box));
    EXPECT_EQ(layout->passes, 0);
    // Switching the layout on again does the one pass that covers all five additions.
    box.SetLayoutEnabled(true);
    EXPECT_EQ(layout->passes, 1);
    box.SetLayoutEnabled(true);
    EXPECT_EQ(layout->passes, 1) << "an unchanged flag does nothing";
}

TEST_F(ContainerTest, InvalidationWalksUpAndLaysOutOnTheWayBack)
{
    std::vector<std::string> log;
    GcContainer outer(nullptr, new CountingLayout(&log, "outer"));
    outer.SetParentWindow(Form());
    auto* inner = new GcContainer(&outer, new CountingLayout(&log, "inner"));
    inner->SetParent(&outer);
    // Drops the passes made while the two containers were put together.
    log.clear();
    inner->SetLayoutRegion(GcComponent::RegionCenter);
    // The request starts at the inner container, but the outer one lays out first. It may give the
    // inner one a new size, which the inner pass then works with.
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));

    // Hiding a child container invalidates its own layout, which re-lays out the parent first.
    log.clear();
    inner->Hide();
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
    inner->Show();

    // An inner container with its layout switched off stops the walk; the outer one alone is
    // not asked either.
    log.clear();
    inner->SetLayoutEnabled(false);
    inner->InvalidateLayout();
    EXPECT_TRUE(log.empty());
    // A disabled outer layout makes the inner one inactive too.
    inner->SetLayoutEnabled(true);
    // Switching the inner layout back on may log passes of its own, so the log is emptied before
    // the outer one is switched off.
    log.clear();
    outer.SetLayoutEnabled(false);
    EXPECT_FALSE(inner->IsLayoutActive());
    inner->InvalidateLayout();
    EXPECT_TRUE(log.empty());
}

TEST_F(ContainerTest, ReplacingTheManagerDeletesTheOldOne)
{
    int deaths = 0;
    auto* first = new CountingLayout(nullptr, "", &deaths);
    {
        GcContainer box(nullptr, first);
        box.SetParentWindow(Form());
        auto* second = new CountingLayout(nullptr, "", &deaths);
        box.SetLayoutManager(second);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(second->passes, 1) << "the new manager lays out at once";
        box.SetLayoutManager(nullptr);
        EXPECT_EQ(deaths, 2);
        // Called with no manager set, which must simply do nothing.
        box.DoLayout();
        // The third manager is left in place, so its deletion can only come from the container's
        // destructor at the end of the block.
        box.SetLayoutManager(new CountingLayout(nullptr, "", &deaths));
    }
    EXPECT_EQ(deaths, 3) << "the container deletes its manager";
}

TEST_F(ContainerTest, EnabledStatePassesDown)
{
    GcContainer box(nullptr, nullptr);
    auto* a = new GcComponent(&box);
    auto* inner = new GcContainer(&box, nullptr);
    auto* b = new GcComponent(inner);
    a->SetParent(&box);
    inner->SetParent(&box);
    b->SetParent(inner);
    box.SetEnabled(false);
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_FALSE(inner->IsEnabled());
    // Here b is a grandchild of the box, so the state has to travel on through the inner
    // container.
    EXPECT_FALSE(b->IsEnabled());
    box.SetEnabled(true);
    EXPECT_TRUE(b->IsEnabled());
}

TEST_F(ContainerTest, EmbeddedWinControls)
{
    // Declared outside the block so that it outlives the container and can be examined after the
    // container's destruction.
    TWinControl control(nullptr);
    {
        GcContainer box(nullptr, nullptr);
        box.SetParentWindow(Form());
        EXPECT_TRUE(box.AddWinControl(&control));
        EXPECT_FALSE(box.AddWinControl(&control));
        EXPECT_EQ(control.Parent(), box.GetHost());
        EXPECT_TRUE(box.RemoveWinControl(&control));
        EXPECT_FALSE(box.RemoveWinControl(&control));
        EXPECT_EQ(control.Parent(), nullptr);
        EXPECT_FALSE(control.Visible());
        // Removal hid the control. It is shown again so that the last check proves that the
        // container's destructor hides it too.
        control.Show();
        EXPECT_TRUE(box.AddWinControl(&control));
        EXPECT_EQ(box.GetWinControls().size(), 1u);
    }
    // The container let go of it when destroyed: the control lives on without a parent.
    EXPECT_EQ(control.Parent(), nullptr);
    EXPECT_FALSE(control.Visible());
}

TEST_F(ContainerTest, EmbeddedControlsDieWithTheHostsWindow)
{
    // The form takes the container's host and, as its VCL children, the embedded controls; the
    // container then only forgets them (run under ASan).
    auto* box = new GcContainer(nullptr, nullptr);
    box->SetParentWindow(Form());
    // Without an owner these controls are destroyed by the VCL parent they are embedded in, so the
    // test must not delete them.
    auto* first = new TWinControl(nullptr);
    auto* second = new TWinControl(nullptr);
    ASSERT_TRUE(box->AddWinControl(first));
    ASSERT_TRUE(box->AddWinControl(second));
    DestroyForm();
    ASSERT_EQ(box->GetHost(), nullptr);
    // Still true after the control is gone: its pointer stayed in the list and is dropped without
    // using the object behind it. The second control stays listed, so the destructor has to cope
    // with a stale entry as well.
    EXPECT_TRUE(box->RemoveWinControl(first));
    TWinControl late(nullptr);
    EXPECT_FALSE(box->AddWinControl(&late)) << "no host to embed into";
    delete box;
}

TEST_F(ContainerTest, DestroyingAContainerReleasesChildrenItDoesNotOwn)
{
    // Has no owner and outlives the box, so the box may only detach it, not delete it.
    GcComponent child(nullptr);
    {
        GcContainer box(nullptr, nullptr);
        box.SetParentWindow(Form());
        child.SetParent(&box);
        ASSERT_TRUE(child.GetHost()->Visible());
    }
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(child.GetHost()->Parent(), nullptr);
    EXPECT_FALSE(child.GetHost()->Visible());
}

TEST_F(ContainerTest, ChildrenPaintInTheParentsColour)
{
    GcContainer box(nullptr, nullptr);
    box.SetBounds(0, 0, 100, 100);
    box.SetColor(GColor(0, 0, 128, 255));
    box.SetParentWindow(Form());
    auto* child = new GcComponent(&box);
    child->SetBounds(10, 10, 20, 20);
    child->SetParent(&box);
    PaintNow();
    // Never given a colour of its own, the child uses the parent's. Its pixel (5, 5) is (15, 15)
    // in the box, while (50, 50) on the next line is the box's own surface.
    EXPECT_EQ(ComponentPixel(*child, GPoint(5, 5)), RGB(0, 0, 128));
    EXPECT_EQ(ComponentPixel(box, GPoint(50, 50)), RGB(0, 0, 128));
}

} // namespace
