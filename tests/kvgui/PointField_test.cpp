// The point field: picking by distance and priority, drags with the three votes and the locks,
// double-click reset, wheel counters, right clicks, the joystick messages, the value mapping and
// the info box.
#include "KVControlTest.h"

#include "kvgui/Controls/KVPointField.h"
#include "platform/standins/dinput8/JoystickDevice.h"
#include "platform/win32/WinJoystick.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr int kFieldX = 100, kFieldY = 50; // the parent's screen corner
constexpr int kFieldLeft = 10, kFieldTop = 10;

class PointVotes : public CKV_PointFieldListener {
public:
    bool OnCanMovePoint(CKV_Sender*, int, const double*) override { return allow; }
    void OnPointCursor(CKV_Sender*, int, int, int index) override { cursors.push_back(index); }
    bool OnPointMoved(CKV_Sender*, int index) override
    {
        moved.push_back(index);
        return true;
    }
    void OnPointPressed(CKV_Sender*, int, int, int, int index) override { pressed.push_back(index); }
    bool allow = true;
    std::vector<int> cursors, moved, pressed;
};

// A parent that also logs the point field's own messages.
class PointParent : public kvtest::ParentWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == KVPF_MSG_CURSOR || message == KVPF_MSG_RIGHTCLICK)
            log.push_back({message, wParam, lParam});
        return ParentWindow::WindowProc(message, wParam, lParam);
    }
};

// A joystick device whose state the test sets; Poll answers "input lost" once when asked to.
class PointFieldFakeJoystick : public IJoystickDevice {
public:
    HRESULT Acquire() override
    {
        ++acquired;
        return S_OK;
    }
    HRESULT Unacquire() override
    {
        ++unacquired;
        return S_OK;
    }
    HRESULT Poll() override
    {
        ++polls;
        if (loseInput) {
            loseInput = false;
            return JOYDEV_INPUTLOST;
        }
        return S_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* out) override
    {
        if (size != sizeof state)
            return JOYDEV_INVALIDPARAM;
        std::memcpy(out, &state, sizeof state);
        return S_OK;
    }
    ULONG Release() override { return static_cast<ULONG>(++released); }
    void Set(LONG x, LONG y, bool button)
    {
        state.x = x;
        state.y = y;
        state.buttons[0] = button ? 0x80 : 0;
    }

    JoystickState80 state{};
    bool loseInput = false;
    int acquired = 0, unacquired = 0, polls = 0, released = 0;
};

// Background, middle and foreground stages as squares in their own colours.
class PointFieldStageSquares : public PointFieldCallback {
public:
    static void Fill(CDC* dc, RECT r, COLORREF c)
    {
        HBRUSH b = ::CreateSolidBrush(c);
        ::FillRect(dc->GetSafeHdc(), &r, b);
        ::DeleteObject(b);
    }
    void CbDrawBackground(int, CDC* dc) override { Fill(dc, RECT{0, 0, 100, 100}, RGB(0, 0, 200)); }
    void CbDrawMiddle(int, CDC* dc) override { Fill(dc, RECT{50, 50, 150, 150}, RGB(0, 200, 0)); }
    void CbDrawForeground(CDC* dc) override { Fill(dc, RECT{80, 80, 120, 120}, RGB(250, 250, 250)); }
};

class PointFieldTest : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(kFieldX, kFieldY, 400, 300));
        ASSERT_TRUE(field.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                 RECT{kFieldLeft, kFieldTop, kFieldLeft + 200, kFieldTop + 200}, &parent, 3));
        // 0..100 on both axes over 200 x 200 pixels: 2 pixels a unit, y upward.
        ASSERT_TRUE(field.SetPlotRect(RECT{0, 0, 200, 200}));
        field.SetDragRect(RECT{0, 0, 200, 200});
        field.AddListener(&votes);
    }
    static PointFieldPoint Point(double x, double y, UINT priority = 1)
    {
        PointFieldPoint p;
        p.x = x;
        p.y = y;
        p.resetX = 50;
        p.resetY = 50;
        p.priority = priority;
        return p;
    }
    void Button(bool down, int x, int y)
    {
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, down, kFieldX + kFieldLeft + x,
                                      kFieldY + kFieldTop + y);
        kvtest::Pump();
    }
    void Move(int x, int y)
    {
        lwplatform::InjectMouseMove(kFieldX + kFieldLeft + x, kFieldY + kFieldTop + y);
        kvtest::Pump();
    }
    std::vector<WPARAM> Cursor()
    {
        std::vector<WPARAM> out;
        for (const kvtest::Logged& l : parent.log)
            if (l.message == KVPF_MSG_CURSOR)
                out.push_back(l.wParam);
        parent.log.clear();
        return out;
    }

    PointParent parent;
    CKV_PointField field;
    PointVotes votes;
};

TEST_F(PointFieldTest, PickingTakesTheNearestWithinReachPriorityFirstEarlierOnTies)
{
    struct Case {
        const char* what;
        std::vector<PointFieldPoint> points;
        POINT at;
        int radius;
        int picked;
    };
    auto hidden = Point(10, 90);
    hidden.hidden = 1;
    auto unpickable = Point(10, 90);
    unpickable.flags = 0x2;
    const Case cases[] = {
        {"no points", {}, {20, 20}, 100, -1},
        {"the nearest", {Point(50, 50), Point(12, 88)}, {20, 20}, 100, 1},
        {"the same distance: the earlier", {Point(40, 50), Point(60, 50)}, {100, 100}, 100, 0},
        {"priority 2 within reach beats a closer one", {Point(10, 90), Point(50, 50, 2)}, {24, 24}, 100, 1},
        {"priority 0 counts as 1", {Point(10, 90), Point(50, 50, 0)}, {24, 24}, 100, 0},
        {"out of reach", {Point(100, 0)}, {0, 0}, 10, -1},
        {"hidden and unpickable points are passed over", {hidden, unpickable, Point(50, 50)}, {20, 20}, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field.SetPoints(c.points);
        field.SetCatchRadius(c.radius);
        POINT at = c.at;
        EXPECT_EQ(field.Pick(&at), c.picked);
        if (c.picked >= 0) {
            const POINT q = field.ValueToPixel(c.points[static_cast<std::size_t>(c.picked)].x,
                                               c.points[static_cast<std::size_t>(c.picked)].y);
            EXPECT_EQ(at.x, q.x);
            const POINT cursor = lwplatform::CursorPosition();
            EXPECT_EQ(cursor.x, kFieldX + kFieldLeft + q.x); // the cursor jumps onto the point
        }
    }
    // A huge radius does not overflow the squared limit.
    field.SetPoints({Point(100, 0)});
    field.SetCatchRadius(2'000'000'000);
    POINT far{0, 0};
    EXPECT_EQ(field.Pick(&far), 0);
    field.SetCatchRadius(INT_MIN);
    far = POINT{0, 0};
    EXPECT_EQ(field.Pick(&far), 0);
    // Nor do offsets across the whole coordinate range: the point is beyond any reach.
    ASSERT_TRUE(field.SetPlotRect(RECT{INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX}));
    field.SetPoints({Point(0, 0)}); // at the plot's left edge
    field.SetCatchRadius(10);
    far = POINT{INT_MAX, INT_MIN + 1};
    EXPECT_EQ(field.Pick(&far), -1);
}

TEST_F(PointFieldTest, DragsMoveThePointWhenEveryVoteAgreesAndKeepLockedAxes)
{
    field.SetPoints({Point(20, 80)}); // pixel (40, 40)
    Button(true, 41, 41);
    EXPECT_EQ(field.GetPicked(), 0);
    // The press posts the index; the cursor put onto the point is itself a (still) move.
    const std::vector<WPARAM> pressed = Cursor();
    ASSERT_FALSE(pressed.empty());
    EXPECT_EQ(pressed.front(), 0u);
    votes.moved.clear();
    Move(100, 60);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 50);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).y, 70);
    EXPECT_EQ(votes.moved, (std::vector<int>{0}));
    Cursor();
    // A listener refuses: the point stays, 0x476 and the cursor notifications still come.
    votes.allow = false;
    votes.cursors.clear();
    Move(150, 150);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 50);
    EXPECT_EQ(Cursor(), (std::vector<WPARAM>{0}));
    EXPECT_EQ(votes.cursors, (std::vector<int>{0}));
    votes.allow = true;
    // Beyond the drag rectangle the point stops at its edge.
    Move(300, -40);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 100);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).y, 100);
    Button(false, 300, -40);
    EXPECT_EQ(field.GetPicked(), -1);

    // Locks keep an axis.
    struct Case {
        DWORD flags;
        double x, y;
    };
    for (const Case c : {Case{0x80, 20, 30}, Case{0x100, 60, 80}}) {
        field.SetFlags(c.flags);
        field.SetPoints({Point(20, 80)});
        lwplatform::test::AdvanceClock(1000);
        Button(true, 40, 40);
        Move(120, 140);
        Button(false, 120, 140);
        EXPECT_DOUBLE_EQ(field.GetPoint(0).x, c.x) << c.flags;
        EXPECT_DOUBLE_EQ(field.GetPoint(0).y, c.y) << c.flags;
    }
}

TEST_F(PointFieldTest, AClickWithoutPointsPostsMinusOneAndDoubleClickWheelAndRightClickAct)
{
    Button(true, 30, 30);
    Button(false, 30, 30);
    EXPECT_EQ(votes.pressed, (std::vector<int>{-1}));
    EXPECT_EQ(Cursor(), (std::vector<WPARAM>{static_cast<WPARAM>(-1), static_cast<WPARAM>(-1)}));

    field.SetPoints({Point(20, 80)});
    field.SetFlags(0x40);
    field.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 40));
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 50); // reset
    EXPECT_DOUBLE_EQ(field.GetPoint(0).y, 50);

    lwplatform::InjectMouseMove(kFieldX + kFieldLeft + 100, kFieldY + kFieldTop + 100);
    kvtest::Pump();
    EXPECT_EQ(field.SendMessage(0x4E0, static_cast<WORD>(-120), 0), 1);
    EXPECT_EQ(field.SendMessage(0x4E0, 240, 0), 1);
    EXPECT_EQ(field.GetPoint(0).wheelCounter, 120);

    parent.log.clear();
    field.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(101, 99));
    kvtest::Pump();
    EXPECT_EQ(parent.Count(KVPF_MSG_RIGHTCLICK), 0); // right clicks are off by default
    field.EnableRightClick(true);
    field.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(101, 99));
    kvtest::Pump();
    ASSERT_EQ(parent.Count(KVPF_MSG_RIGHTCLICK), 1);
    for (const kvtest::Logged& l : parent.log)
        if (l.message == KVPF_MSG_RIGHTCLICK) {
            EXPECT_EQ(LOWORD(l.wParam), 100);
            EXPECT_EQ(HIWORD(l.wParam), 100);
            EXPECT_EQ(l.lParam, 0);
        }
    // No messages at all with the flag.
    field.SetFlags(0x800 | 0x40);
    parent.log.clear();
    field.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 100));
    kvtest::Pump();
    EXPECT_TRUE(Cursor().empty());
}

TEST_F(PointFieldTest, JoystickMovesScaleByTheDeviceRangeAndDragWithButtonOne)
{
    field.SetPoints({Point(50, 50)});
    field.SetJoystickRange(0, 1000, 0, 1000);
    field.SendMessage(MM_JOY1MOVE, 0, MAKELPARAM(500, 500));
    EXPECT_EQ(field.GetPicked(), -1);
    field.SendMessage(MM_JOY1BUTTONDOWN, 1, 0);
    EXPECT_EQ(field.GetPicked(), 0);
    // The stick's upper end is the output maximum.
    field.SendMessage(MM_JOY1MOVE, 1, MAKELPARAM(250, 0));
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 25);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).y, 100);
    field.SendMessage(MM_JOY1BUTTONUP, 0, 0);
    EXPECT_EQ(field.GetPicked(), -1);
    // Equal axis ends: moves are ignored.
    field.SetJoystickRange(5, 5, 0, 1000);
    field.SendMessage(MM_JOY1BUTTONDOWN, 1, 0);
    field.SendMessage(MM_JOY1MOVE, 1, MAKELPARAM(900, 0));
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 25);
}

TEST_F(PointFieldTest, MappingRefusesEmptyRangesAndValuesAreClamped)
{
    EXPECT_FALSE(field.SetInputRange(3, 3));
    EXPECT_FALSE(field.SetOutputRange(-1, -1));
    EXPECT_FALSE(field.SetPlotRect(RECT{10, 10, 10, 50}));
    field.SetPoints({Point(20, 80)});
    field.SetControlValue(150.0f, 0, 0);
    EXPECT_FLOAT_EQ(field.GetControlValue(0, 0), 100.0f);
    field.SetControlValue(-3.0f, 0, 1);
    EXPECT_FLOAT_EQ(field.GetControlValue(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(field.GetControlValue(5, 0), 0.0f);
    EXPECT_FLOAT_EQ(field.GetControlValue(0, 2), 0.0f);
    double x = 0, y = 0;
    field.PixelToValue(50, 150, &x, &y);
    EXPECT_DOUBLE_EQ(x, 25);
    EXPECT_DOUBLE_EQ(y, 25);
}

TEST_F(PointFieldTest, TheInfoBoxShowsThePickedPointWithAFrameOfItsColourPlusOneHundred)
{
    auto p = Point(50, 50); // pixel (100, 100)
    std::strcpy(p.texts[0].data(), "one");
    p.picked = 1; // as a press marks it (the window's own paint would draw and clear it)
    p.picture = 1;
    field.SetPoints({p});
    field.EnableInfoBox(true);
    field.SetInfoColours(RGB(255, 255, 255), RGB(0, 0, 0));
    field.SetPictures({nullptr}, {}); // a picture number naming no picture draws none
    const RECT box = field.InfoBoxRect();
    EXPECT_EQ(box.left, 15);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right - box.left, 85);
    EXPECT_EQ(box.bottom - box.top, 25);
    kvtest::Canvas canvas(200, 200);
    field.PaintTo(&canvas.dc);
    // White + 100 runs into the high byte; the pen takes the low 24 bits: 0x000063.
    EXPECT_EQ(canvas.Pixel(box.left, box.top + 10), static_cast<COLORREF>(0x000063));
    EXPECT_EQ(canvas.Pixel(box.left + 60, box.top + 20), RGB(255, 255, 255));
    EXPECT_GT(canvas.Count(box, RGB(0, 0, 0)), 3); // the text
    // Drawing the box clears the marks: the next paint shows none.
    EXPECT_EQ(field.InfoBoxRect().right, 0);
}

TEST_F(PointFieldTest, TheJoystickDeviceIsPolledOnTimer666AndItsCrossMarksWhereItPoints)
{
    EXPECT_FALSE(field.StartJoystickPolling()); // no joystick attached
    PointFieldFakeJoystick device;
    JoystickSetDeviceForTesting(&device);
    field.SetPoints({Point(50, 50)});
    field.SetJoystickRange(0, 1000, 0, 1000);
    field.SetFlags(KVPF_ENABLE_JOYSTICK);
    ASSERT_TRUE(field.StartJoystickPolling());
    EXPECT_TRUE(field.IsJoystickPolling());
    EXPECT_EQ(device.acquired, 1);

    device.Set(500, 500, false); // the middle: (50, 50), pixel (100, 100)
    kvtest::Advance(KVPF_JOYSTICK_PERIOD);
    EXPECT_EQ(device.polls, 1);
    EXPECT_EQ(field.GetPicked(), -1);
    const POINT centre = field.JoystickPixel();
    EXPECT_EQ(centre.x, 100);
    EXPECT_EQ(centre.y, 100);

    device.Set(500, 500, true); // button 1 picks the nearest point
    kvtest::Advance(KVPF_JOYSTICK_PERIOD);
    EXPECT_EQ(field.GetPicked(), 0);
    EXPECT_EQ(votes.pressed, std::vector<int>{0});

    // A change waits for the next poll, 50 ms on; lost input is acquired again and read.
    device.Set(250, 0, true);
    device.loseInput = true;
    kvtest::Advance(KVPF_JOYSTICK_PERIOD - 1);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 50);
    kvtest::Advance(1);
    EXPECT_EQ(device.acquired, 2);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 25);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).y, 100);
    EXPECT_EQ(votes.moved, std::vector<int>{0});

    // The cross: red, three pixels wide, arms of ten pixels, on the joystick's pixel (50, 0) in
    // both painting models.
    for (DWORD model : {DWORD{0}, KVPF_USE_MULTI_LAYER_MODEL}) {
        SCOPED_TRACE(model);
        field.SetFlags(KVPF_ENABLE_JOYSTICK | model);
        kvtest::Canvas canvas(200, 200);
        field.PaintTo(&canvas.dc);
        EXPECT_EQ(canvas.Pixel(50, 5), RGB(255, 0, 0));
        EXPECT_EQ(canvas.Pixel(41, 1), RGB(255, 0, 0));
        EXPECT_EQ(canvas.Pixel(58, 0), RGB(255, 0, 0));
        EXPECT_NE(canvas.Pixel(50, 12), RGB(255, 0, 0));
        EXPECT_NE(canvas.Pixel(62, 0), RGB(255, 0, 0));
        field.SetFlags(model); // without the flag: no cross
        kvtest::Canvas plain(200, 200);
        field.PaintTo(&plain.dc);
        EXPECT_EQ(plain.Count(RGB(255, 0, 0)), 0);
    }

    device.Set(250, 0, false); // release
    kvtest::Advance(KVPF_JOYSTICK_PERIOD);
    EXPECT_EQ(field.GetPicked(), -1);

    field.StopJoystickPolling();
    EXPECT_FALSE(field.IsJoystickPolling());
    EXPECT_EQ(device.unacquired, 1);
    EXPECT_EQ(device.released, 1);
    const int polls = device.polls;
    kvtest::Advance(3 * KVPF_JOYSTICK_PERIOD);
    EXPECT_EQ(device.polls, polls);

    // Destroying the window ends the polling too.
    ASSERT_TRUE(field.StartJoystickPolling());
    field.DestroyWindow();
    kvtest::Advance(3 * KVPF_JOYSTICK_PERIOD);
    EXPECT_EQ(device.polls, polls);
    field.StopJoystickPolling(); // the device is given back (as the destructor would)
    EXPECT_EQ(device.released, 2);
    JoystickSetDeviceForTesting(nullptr);
}

TEST_F(PointFieldTest, CapturedJoystickMessagesFromTheWindowSystemDragThePoint)
{
    EXPECT_FALSE(field.CaptureJoystick(true)); // nothing attached
    lwplatform::test::SetJoystickAttached(true);
    ASSERT_TRUE(field.CaptureJoystick(true));
    field.SetPoints({Point(50, 50)});
    field.SetJoystickRange(0, 1000, 0, 1000);
    lwplatform::InjectJoystick(500, 500, 0);
    lwplatform::InjectJoystick(500, 500, JOY_BUTTON1);
    lwplatform::InjectJoystick(750, 250, JOY_BUTTON1);
    kvtest::Pump();
    EXPECT_DOUBLE_EQ(field.GetPoint(0).x, 75);
    EXPECT_DOUBLE_EQ(field.GetPoint(0).y, 75);
    lwplatform::InjectJoystick(750, 250, 0);
    kvtest::Pump();
    EXPECT_EQ(field.GetPicked(), -1);
    EXPECT_TRUE(field.CaptureJoystick(false));
    EXPECT_EQ(lwplatform::JoystickCapture(), nullptr);
    lwplatform::test::SetJoystickAttached(false);
}

TEST_F(PointFieldTest, TheMultiLayerModelComposesItsStagesInTheChosenOrder)
{
    PointFieldStageSquares squares;
    CKV_PointField layered(0, nullptr, &squares);
    ASSERT_TRUE(layered.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, &parent, 4));
    struct Case {
        DWORD flags;
        std::array<DWORD, 5> order;
        COLORREF at90, at110, at20, at180;
    };
    const COLORREF blue = RGB(0, 0, 200), green = RGB(0, 200, 0), white = RGB(250, 250, 250), black = RGB(0, 0, 0);
    const Case cases[] = {
        // One surface: the stages in their own order.
        {0, {1, 2, 4, 8, 16}, white, white, blue, black},
        {KVPF_USE_MULTI_LAYER_MODEL, {1, 2, 4, 8, 16}, white, white, blue, black},
        // Front to back: the background square lies over the others, the middle over the front.
        {KVPF_USE_MULTI_LAYER_MODEL, {16, 8, 4, 2, 1}, blue, green, blue, black},
        {KVPF_USE_MULTI_LAYER_MODEL, {2, 16, 4, 8, 1}, blue, white, blue, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order[0]);
        ASSERT_TRUE(layered.SetLayerOrder(c.order));
        layered.SetFlags(c.flags);
        kvtest::Canvas canvas(200, 200);
        layered.PaintTo(&canvas.dc);
        EXPECT_EQ(canvas.Pixel(90, 90), c.at90);
        EXPECT_EQ(canvas.Pixel(110, 110), c.at110);
        EXPECT_EQ(canvas.Pixel(20, 20), c.at20);
        EXPECT_EQ(canvas.Pixel(180, 180), c.at180); // the key colour left the background showing
    }
    // Each of the five stages exactly once.
    const std::array<DWORD, 5> refused[] = {{1, 1, 4, 8, 16}, {1, 2, 4, 8, 32}, {0, 2, 4, 8, 16}, {3, 2, 4, 8, 16}};
    for (const auto& order : refused)
        EXPECT_FALSE(layered.SetLayerOrder(order));
    EXPECT_EQ(layered.GetLayerOrder()[0], 2u);
}

} // namespace
