// The layout manager: anchors with their mirrors, refused ties and sets, placing and redrawing.
#include "kvgui/Controls/KVControlIdentification.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Dialogs/KVLayoutManager.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives each test a freshly reset window system and a visible 400 x 300 host. The child rectangles
// in the tests are in host coordinates, and InHost() reads them back the same way, so expected
// values need no screen offsets.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lwplatform::EnsureGuiApplication());
        lwplatform::test::ResetWindowSystem();
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
    }
    void TearDown() override
    {
        // The host goes before the reset, since its handle belongs to the window system that is
        // being reset.
        host.DestroyWindow();
        lwplatform::test::ResetWindowSystem();
    }
    RECT InHost(const CWnd& window) const
    {
        RECT r{};
        GetWindowRect(window.m_hWnd, &r);
        // A null source window means screen coordinates, which is what GetWindowRect() gives. The
        // count 2 makes the call treat the rectangle as two points, left/top and right/bottom.
        MapWindowPoints(nullptr, host.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    CWnd host;
};

class Control : public CWnd, public CIKV_ControlIdentification {
public:
    // Keeps the value of each call in order, so a test can check both how often a control was
    // redrawn and with what.
    int Redraw(int value) override
    {
        redraws.push_back(value);
        return 1;
    }
    std::vector<int> redraws;
};

TEST_F(LayoutTest, AnchorsAreRefusedOrStoredOnceWithTheirMirrors)
{
    CKVLayoutManager layout;
    CWnd a;
    CWnd b;
    ASSERT_TRUE(a.Create(nullptr, "a", WS_VISIBLE, RECT{0, 0, 10, 10}, &host, 1));
    ASSERT_TRUE(b.Create(nullptr, "b", WS_VISIBLE, RECT{0, 0, 10, 10}, &host, 2));
    // The first tie is horizontal and the second vertical: KVGUI_TOP is refused in the one place
    // and KVGUI_RIGHT in the other.
    EXPECT_FALSE(layout.AddAnchor(0, &b, &a, KVGUI_TOP, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(layout.AddAnchor(0, &b, &a, 0, KVGUI_RIGHT, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(layout.AddAnchor(2, &b, &a, KVGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    // A refused call must leave nothing behind, neither the anchor nor its mirror.
    EXPECT_TRUE(layout.GetRecords(0).empty());
    // Set 1 is accepted where set 2 was refused just before, and the count becomes two. Valid
    // indexes are then 0 and 1, so selecting 2 fails.
    EXPECT_TRUE(layout.AddAnchor(1, &b, &a, KVGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(layout.GetSetCount(), 2u);
    EXPECT_FALSE(layout.SelectLayoutSet(2));
    EXPECT_TRUE(layout.SelectLayoutSet(1));

    // The same anchor twice: one anchor, one mirror. The mirror turns the ties round.
    EXPECT_TRUE(layout.AddAnchor(0, &b, &a, KVGUI_RIGHT, KVGUI_BOTTOM, 0, 0, 0, -4, 3, 0, 0));
    EXPECT_TRUE(layout.AddAnchor(0, &b, &a, KVGUI_RIGHT, KVGUI_BOTTOM, 0, 0, 0, -4, 3, 0, 0));
    const auto records = layout.GetRecords(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].window, b.m_hWnd);
    EXPECT_EQ(records[1].reference, a.m_hWnd);
    // The horizontal tie sits in the high byte and the vertical one in the low byte. Right and
    // bottom become left and top, and the offsets -4 and 3 change sign to 4 and -3.
    EXPECT_EQ(records[1].ties, (KVGUI_LEFT << 8) | KVGUI_TOP);
    EXPECT_EQ(records[1].right, 4);
    EXPECT_EQ(records[1].bottom, -3);
}

TEST_F(LayoutTest, AnAnchorEqualToAnEarlierMirrorKeepsTheAnchorsApart)
{
    // A percentage anchor's mirror has no ties; an anchor equal to that mirror adds only its own
    // mirror, which stays a mirror: only the two real anchors are applied.
    CKVLayoutManager layout;
    ASSERT_TRUE(layout.SetHostWindow(&host));
    CWnd window;
    CWnd reference;
    CWnd other;
    ASSERT_TRUE(window.Create(nullptr, "w", WS_VISIBLE, RECT{0, 0, 20, 10}, &host, 1));
    // The width of 201 is odd on purpose: half of it is 100.5, so the check below also fixes that
    // the fraction is dropped.
    ASSERT_TRUE(reference.Create(nullptr, "r", WS_VISIBLE, RECT{100, 100, 301, 120}, &host, 2));
    ASSERT_TRUE(other.Create(nullptr, "o", WS_VISIBLE, RECT{0, 200, 30, 210}, &host, 3));
    EXPECT_TRUE(layout.AddAnchor(0, &reference, &window, KVGUI_PERCENT_WIDTH, 0, 0, 0, 0, 50, 0, 0, 0));
    EXPECT_TRUE(layout.AddAnchor(0, &window, &reference, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(layout.AddAnchor(0, nullptr, &other, 0, 0, KVGUI_RIGHT, 0, 0, 0, 0, 10, 0));
    const auto records = layout.GetRecords(0);
    // The first anchor gives two records, the second one, the third two: 2 + 1 + 2. Index 2 is
    // therefore a mirror and index 3 an anchor, so position in the list cannot tell the two apart.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2].window, window.m_hWnd) << "the second anchor's mirror";
    EXPECT_EQ(records[3].window, other.m_hWnd) << "the third anchor";
    EXPECT_TRUE(layout.ApplyLayout(0, 0));
    // 50 % of 201 is 100: the left edge goes to 100 + 100, the right edge stays.
    EXPECT_EQ(InHost(window).left, 200);
    // A null reference stands for the host: its right edge 400 less the offset 10 is 390. Without
    // a sizing flag the window moves and keeps its width of 30.
    EXPECT_EQ(InHost(other).right, 390);
    EXPECT_EQ(InHost(other).right - InHost(other).left, 30);
    EXPECT_EQ(InHost(reference).left, 100);
}

TEST_F(LayoutTest, TiesOnOneSideAndSizingFollowTheLaterTie)
{
    struct Case {
        UINT flags;
        RECT expected;
    };
    const Case cases[] = {
        {0, RECT{330, 10, 370, 20}},
        {KVGUI_SIZEX, RECT{300, 10, 370, 20}},
    };
    for (const Case& c : cases) {
        CKVLayoutManager layout;
        ASSERT_TRUE(layout.SetHostWindow(&host));
        CWnd window;
        ASSERT_TRUE(window.Create(nullptr, "w", WS_VISIBLE, RECT{10, 10, 50, 20}, &host, 1));
        // Both ties refer to the host's right edge, 400. The first puts the left edge at 400 - 100
        // = 300, the second the right edge at 400 - 30 = 370. Without KVGUI_SIZEX the later tie
        // wins and the width of 40 stays, giving 330 to 370; with it both edges hold, giving 300
        // to 370.
        EXPECT_TRUE(layout.AddAnchor(0, nullptr, &window, KVGUI_RIGHT, 0, KVGUI_RIGHT, 0, c.flags, 100, 0, 30, 0));
        EXPECT_TRUE(layout.ApplyLayout(0, 0));
        const RECT r = InHost(window);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.flags << ": " << r.left << ".." << r.right;
    }
}

TEST_F(LayoutTest, ControlsAreRedrawnAndGoneWindowsPassedOver)
{
    CKVLayoutManager layout;
    // With neither host nor anchors there is nothing to place, and that counts as success.
    EXPECT_TRUE(layout.ApplyLayout(0, 0));
    ASSERT_TRUE(layout.SetHostWindow(&host));
    Control control;
    Control reference;
    ASSERT_TRUE(control.Create(nullptr, "c", WS_VISIBLE, RECT{0, 0, 10, 10}, &host, 1));
    ASSERT_TRUE(reference.Create(nullptr, "r", WS_VISIBLE, RECT{50, 50, 60, 60}, &host, 2));
    CWnd gone;
    ASSERT_TRUE(gone.Create(nullptr, "g", WS_VISIBLE, RECT{0, 0, 10, 10}, &host, 3));
    EXPECT_TRUE(layout.AddAnchor(0, &reference, &control, KVGUI_LEFT, KVGUI_TOP, 0, 0, 0, -5, -5, 0, 0));
    EXPECT_TRUE(layout.AddAnchor(0, &reference, &gone, KVGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    // The anchor was added while the window lived, so its record is still there when the layout is
    // applied. It must not make ApplyLayout() fail.
    gone.DestroyWindow();
    EXPECT_TRUE(layout.ApplyLayout(0, 0));
    // Offsets are subtracted from the reference's edge: 50 - (-5) = 55.
    EXPECT_EQ(InHost(control).left, 55);
    EXPECT_EQ(control.redraws, std::vector<int>{0});
    // Two entries match the two anchors that name this reference, although the window of one of
    // them is gone.
    EXPECT_EQ(reference.redraws, (std::vector<int>{0, 0}));
}

} // namespace
