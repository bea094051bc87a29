// The rotary knob: needle angles and end points, painting, clicks, linear and rotating drags with
// the cursor warp, double clicks, the wheel with its wrap, and the value messages to the owner.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVKnob.h"

#include <climits>
#include <cmath>

namespace {

constexpr int kKnobX = 100, kKnobY = 100; // the parent's screen corner
constexpr int kKnobLeft = 10, kKnobTop = 10;
constexpr int kKnobId = 7;
constexpr COLORREF kKnobFace = RGB(200, 0, 0);

class KnobTest : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(kKnobX, kKnobY, 300, 200));
    }
    void Make(DWORD flags, int maximum, int value, int defaultValue = 50, int width = 40, int height = 40)
    {
        ASSERT_TRUE(knob.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                RECT{kKnobLeft, kKnobTop, kKnobLeft + width, kKnobTop + height}, &parent, kKnobId));
        face = kvtest::Solid(width, height, kKnobFace);
        knob.Init(kKnobId, maximum, defaultValue, face.get(), value, &parent, flags, RECT{0, 0, width, height});
    }
    void Press(int x, int y)
    {
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, kKnobX + kKnobLeft + x,
                                      kKnobY + kKnobTop + y);
        kvtest::Pump();
    }
    void Release(int x, int y)
    {
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, kKnobX + kKnobLeft + x,
                                      kKnobY + kKnobTop + y);
        kvtest::Pump();
    }
    void Move(int x, int y)
    {
        lwplatform::InjectMouseMove(kKnobX + kKnobLeft + x, kKnobY + kKnobTop + y);
        kvtest::Pump();
    }
    // The values of the value messages the parent received, in order.
    std::vector<LPARAM> Posted() const
    {
        std::vector<LPARAM> values;
        for (const kvtest::Logged& l : parent.log)
            if (l.message == KVK_MSG_VALUE) {
                EXPECT_EQ(l.wParam, static_cast<WPARAM>(kKnobId));
                values.push_back(l.lParam);
            }
        return values;
    }

    kvtest::ParentWindow parent;
    CKV_Knob knob;
    std::unique_ptr<CKV_DIB> face;
};

TEST_F(KnobTest, NeedleAnglesAndEndPointsFollowValueMaximumAndTurn)
{
    struct Case {
        DWORD flags;
        int maximum, value;
        double degrees;
        POINT end; // on 40 x 40 with the needle 6 pixels short: centre (20, 20), length 14
    };
    // The degree constant is a little more than pi / 180, so the ends at 30 and 330 degrees lie
    // a hair inside 7 pixels from the centre column and truncate to 12 and 26.
    const Case cases[] = {
        {0, 100, 0, 30.0, {12, 32}},                 // 300 degrees start down-left
        {0, 100, 100, 330.0, {26, 32}},              // and end down-right
        {0, 100, 50, 180.0, {20, 6}},                // the middle points up
        {0, 100, 150, 330.0, {26, 32}},              // a value beyond the maximum draws at the end
        {0, 100, -5, 30.0, {12, 32}},                // and one below 0 at the start
        {KVK_360DEGREES, 100, 0, 0.0, {20, 34}},     // a full turn starts straight down
        {KVK_360DEGREES, 100, 25, 90.0, {6, 19}},    // and turns clockwise
        {KVK_360DEGREES, 0, 40, 0.0, {20, 34}},      // a maximum of 0: straight down
        {0, 0, 40, 30.0, {12, 32}},                  // or 30 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " max " << c.maximum << " value " << c.value);
        CKV_Knob k;
        k.Init(1, c.maximum, 50, nullptr, c.value, nullptr, c.flags, RECT{});
        EXPECT_NEAR(k.NeedleDegrees(), c.degrees, 1e-9);
        const POINT end = k.NeedleEnd(40, 40);
        EXPECT_EQ(end.x, c.end.x);
        EXPECT_EQ(end.y, c.end.y);
    }
}

TEST_F(KnobTest, PaintShowsTheImageAndANeedleColouredByTheDefaultOnlyWhenEnabled)
{
    Make(0, 100, 50, 50);
    knob.SetColors(RGB(0, 255, 0), RGB(0, 0, 255));
    struct Case {
        int value;
        bool enabled;
        COLORREF needle;
    };
    const Case cases[] = {{50, true, RGB(0, 0, 255)}, {70, true, RGB(0, 255, 0)}, {70, false, CLR_INVALID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        knob.SetControlValue(static_cast<float>(c.value), 0, 0);
        knob.EnableWindow(c.enabled);
        kvtest::Canvas canvas(40, 40);
        knob.PaintTo(canvas.dc.GetSafeHdc());
        const int face = canvas.Count(kKnobFace);
        const int green = canvas.Count(RGB(0, 255, 0)), blue = canvas.Count(RGB(0, 0, 255));
        if (c.needle == CLR_INVALID) {
            EXPECT_EQ(face, 40 * 40);
        } else {
            EXPECT_GT(face, 40 * 40 - 60);
            EXPECT_GE(c.needle == RGB(0, 255, 0) ? green : blue, 14); // at least the needle's length
            EXPECT_EQ(c.needle == RGB(0, 255, 0) ? blue : green, 0);
        }
    }
}

TEST_F(KnobTest, AClickStepsByOneTowardItsSideAndPostsTheValue)
{
    Make(0, 100, 60);
    Press(21, 20); // right of the centre column
    Release(21, 20);
    EXPECT_EQ(knob.GetValue(), 61);
    lwplatform::test::AdvanceClock(1000); // not a double click
    Press(20, 20); // on the centre column: down
    Release(20, 20);
    EXPECT_EQ(knob.GetValue(), 60);
    EXPECT_EQ(Posted(), (std::vector<LPARAM>{61, 60}));
    EXPECT_EQ(::GetFocus(), knob.GetSafeHwnd());
    // The right button reports the value unchanged.
    parent.log.clear();
    knob.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    kvtest::Pump();
    EXPECT_EQ(Posted(), (std::vector<LPARAM>{60}));
}

TEST_F(KnobTest, LinearDragsCountRightAndUpAndClampToTheRange)
{
    struct Case {
        DWORD flags;
        int maximum;
    };
    // Without mouse rotation, and with it but a maximum of 0 (no rotation then).
    for (const Case c : {Case{0, 100}, Case{KVK_MOUSEROTATE, 0}}) {
        SCOPED_TRACE(c.flags);
        CKV_Knob k;
        ASSERT_TRUE(k.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{kKnobLeft, kKnobTop, kKnobLeft + 40, kKnobTop + 40},
                             &parent, kKnobId));
        k.Init(kKnobId, c.maximum, 50, nullptr, c.maximum / 2, &parent, c.flags, RECT{});
        Press(30, 20); // +1
        Move(35, 15);  // +5 right, +5 up
        const int expected = c.maximum ? 61 : 0;
        EXPECT_EQ(k.GetValue(), expected);
        Move(-20, 39); // -55 and -24, the mouse captured: clamped at 0
        EXPECT_EQ(k.GetValue(), 0);
        Release(-20, 39);
        Move(39, 0); // no drag after the release
        EXPECT_EQ(k.GetValue(), 0);
    }
}

TEST_F(KnobTest, RotationWarpsTheCursorOntoTheNeedleThenFollowsTheAngle)
{
    Make(KVK_MOUSEROTATE, 100, 50);
    Press(30, 20);
    EXPECT_EQ(knob.GetValue(), 51);
    EXPECT_EQ(knob.GetRotationPhase(), 1);
    // The first move puts the cursor on the needle of 51 (radius 19 around (20, 20)); the move
    // that the warp causes is swallowed.
    Move(31, 20);
    const POINT at = lwplatform::CursorPosition();
    EXPECT_EQ(at.x, kKnobX + kKnobLeft + 20);
    EXPECT_EQ(at.y, kKnobY + kKnobTop + 2);
    EXPECT_EQ(knob.GetRotationPhase(), 0);
    EXPECT_EQ(knob.GetValue(), 51);
    // Straight right is 80 on a 300-degree knob; a jump across the gap to the lower left is ignored.
    Move(40, 20);
    EXPECT_EQ(knob.GetValue(), 80);
    Move(0, 39);
    EXPECT_EQ(knob.GetValue(), 80);
    Move(0, 20); // straight left (20) is half the range away: ignored too
    EXPECT_EQ(knob.GetValue(), 80);
    Move(20, 0); // straight up: the middle
    EXPECT_EQ(knob.GetValue(), 50);
    Move(0, 20);
    EXPECT_EQ(knob.GetValue(), 20);
    Move(20, 0);
    Move(40, 20);
    EXPECT_EQ(knob.GetValue(), 80);
    Move(25, 39); // inside the gap right of its end: the range's end, not beyond it
    EXPECT_EQ(knob.GetValue(), 100);
    Release(25, 39);

    // A full-turn knob follows across the bottom; a knob taller than wide turns around the
    // centre of its upper square.
    CKV_Knob tall;
    ASSERT_TRUE(tall.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{kKnobLeft + 100, kKnobTop, kKnobLeft + 140, kKnobTop + 80},
                            &parent, kKnobId + 1));
    tall.Init(kKnobId + 1, 100, 50, nullptr, 80, &parent, KVK_MOUSEROTATE | KVK_360DEGREES, RECT{});
    Press(130, 20);
    Move(131, 20);
    EXPECT_EQ(tall.GetRotationPhase(), 0);
    Move(131, 20); // straight right of (20, 20), not of the window's middle (20, 40)
    EXPECT_EQ(tall.GetValue(), 75);
    Move(100, 20); // straight left: a quarter
    EXPECT_EQ(tall.GetValue(), 25);
    Move(100, 39); // lower left
    EXPECT_EQ(tall.GetValue(), 12);
    Move(125, 39); // across the bottom to the lower right: a full turn follows
    EXPECT_EQ(tall.GetValue(), 95);
    Release(125, 39);
}

TEST_F(KnobTest, TheWheelStepsTenOrOneWrapsAFullTurnAndSendsAtOnce)
{
    struct Case {
        DWORD flags;
        int value;
        short delta;
        bool shift;
        int expected;
    };
    const Case cases[] = {
        {KVK_360DEGREES, 95, 120, false, 5}, // wraps past the maximum
        {0, 95, 120, false, 100},            // stays at the end
        {KVK_360DEGREES, 3, -120, false, 93},
        {0, 3, -120, false, 0},
        {0, 50, 120, true, 51},
        {0, 50, -120, true, 49},
    };
    Make(0, 100, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        knob.Init(kKnobId, 100, 50, face.get(), c.value, &parent, c.flags, RECT{0, 0, 40, 40});
        if (c.shift) {
            lwplatform::InjectKey(VK_SHIFT, true);
            kvtest::Pump();
        }
        parent.log.clear();
        EXPECT_EQ(knob.SendMessage(0x4E0, static_cast<WORD>(c.delta), 0), 1);
        // Sent, not posted: the owner has it before any pumping.
        EXPECT_EQ(Posted(), (std::vector<LPARAM>{c.expected}));
        EXPECT_EQ(knob.GetValue(), c.expected);
        if (c.shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        kvtest::Pump();
    }
}

TEST_F(KnobTest, ADoubleClickInTheMiddleTogglesDefaultAndRememberedValue)
{
    Make(0, 100, 70, 50);
    auto doubleClick = [&](int x) {
        knob.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, 20));
        ::ReleaseCapture();
        kvtest::Pump();
    };
    doubleClick(20);
    EXPECT_EQ(knob.GetValue(), 50);
    doubleClick(20);
    EXPECT_EQ(knob.GetValue(), 70);
    // The outer quarters act as a button down.
    doubleClick(35);
    EXPECT_EQ(knob.GetValue(), 71);
    doubleClick(4);
    EXPECT_EQ(knob.GetValue(), 70);
    EXPECT_EQ(Posted(), (std::vector<LPARAM>{50, 70, 71, 70}));
}

TEST_F(KnobTest, ValuesSetFromOutsideAreTruncatedIntoTheIntRange)
{
    Make(0, 100, 0);
    struct Case {
        float value;
        int expected;
    };
    const Case cases[] = {{41.9f, 41}, {-2.5f, -2}, {3.0e9f, INT_MAX}, {-3.0e9f, INT_MIN}, {std::nanf(""), 0}};
    for (const Case& c : cases) {
        knob.SetControlValue(c.value, 0, 0);
        EXPECT_EQ(knob.GetValue(), c.expected) << c.value;
        EXPECT_FLOAT_EQ(knob.GetControlValue(0, 0), static_cast<float>(c.expected));
    }
    // A value at the int range's end still steps and drags without running over.
    knob.SetControlValue(3.0e9f, 0, 0);
    knob.SendMessage(0x4E0, 120, 0);
    EXPECT_EQ(knob.GetValue(), 100);
    // Extreme defaults and needle reductions from a skin: clicks, double clicks and the needle
    // stay defined.
    knob.Init(kKnobId, 100, INT_MIN, face.get(), 0, &parent, 0, RECT{0, 0, 40, 40});
    knob.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
    knob.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 20));
    EXPECT_EQ(knob.GetValue(), 1);
    knob.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_EQ(knob.GetValue(), INT_MIN); // far from the default: to the default
    knob.SetNeedleReduction(INT_MIN);
    const POINT end = knob.NeedleEnd(40, 40);
    EXPECT_GE(end.x, -1000000000);
    ::ReleaseCapture();
}

TEST_F(KnobTest, ImagesAreCutFromTheSourceAndResizeTheWindowWhenAsked)
{
    Make(KVK_BITMAPSIZE, 100, 0);
    auto big = kvtest::Solid(64, 48, RGB(1, 2, 3));
    const RECT part{4, 4, 36, 28};
    EXPECT_TRUE(knob.SetBitmap(big.get(), &part));
    EXPECT_EQ(knob.GetImage()->Width(), 32);
    EXPECT_EQ(knob.GetImage()->AbsHeight(), 24);
    RECT client{};
    knob.GetClientRect(&client);
    EXPECT_EQ(client.right, 32);
    EXPECT_EQ(client.bottom, 24);
    // A rectangle reaching outside the picture is refused and the picture kept.
    const RECT outside{40, 0, 65, 10};
    EXPECT_FALSE(knob.SetBitmap(big.get(), &outside));
    EXPECT_EQ(knob.GetImage()->Width(), 32);
    knob.GetClientRect(&client);
    EXPECT_EQ(client.right, 32);
}

} // namespace
