// The fader under injected mouse and keys and the manual clock: drags and their codes, page
// clicks, double clicks, disabled input, Shift accuracy, inertia, fine adjustment with its spring
// window, key notification, and the small control's drawing.
#include "KVControlTest.h"

#include "kvgui/Controls/KVFader.h"
#include "kvgui/Skin/KVFlagVocabulary.h"

#include <vector>

namespace {

constexpr int kX = 100, kY = 100;  // the parent's screen corner
constexpr int kFx = 10, kFy = 10;  // the fader's corner in the parent

// Adds the two scroll messages to the inherited log and then hands each message on to the shared
// parent, so a test can read the scroll codes and the other logged messages in one list.
class ScrollParent : public kvtest::ParentWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            log.push_back({message, wParam, lParam});
        return ParentWindow::WindowProc(message, wParam, lParam);
    }
    // Returns the low words of the logged scroll messages in order of arrival. It does not pump,
    // so posted messages must have been pumped before. The positions, in the high words, have to
    // be read from the log itself.
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        for (const kvtest::Logged& l : log)
            if (l.message == WM_HSCROLL || l.message == WM_VSCROLL)
                codes.push_back(LOWORD(l.wParam));
        return codes;
    }
};

class Recorder : public CKV_FaderListener {
public:
    void OnFaderPosition(CKV_Sender*, int pos, int) override { positions.push_back(pos); }
    void OnFaderMouseButton(CKV_Sender*, int phase, int id) override { buttons.push_back({phase, id}); }
    // The return value decides whether the page step may move the fader. The step is recorded
    // before that, so refused requests show up in requests too.
    bool OnFaderPageRequest(CKV_Sender*, int step) override
    {
        requests.push_back(step);
        return allowPage;
    }
    void OnFaderPage(CKV_Sender*, int step) override { pages.push_back(step); }
    void OnFaderKeyDown(CKV_Sender*, int key, int, int) override { keys.push_back(key); }
    // Copies the rectangle, because the pointer belongs to the caller and need not be valid when
    // the test looks later.
    bool OnFaderDrawSpring(CKV_Sender*, CDC*, RECT* r) override
    {
        ++springs;
        spring = *r;
        return true;
    }
    std::vector<int> positions, requests, pages, keys;
    std::vector<std::pair<int, int>> buttons;
    bool allowPage = true;
    int springs = 0;
    RECT spring{};
};

class FaderInput : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on
        // the parent window.
        ASSERT_TRUE(parent.Make(kX, kY, 400, 300));
    }
    // Thumb 10 x 10: the track runs from 5 to length - 5, 2 pixels per unit at length 210.
    void Make(CKV_Fader& fader, int width, int height, DWORD flags, int pos = 20)
    {
        // An ASSERT in a helper leaves only the helper: after a failed Create the test body still
        // runs on.
        ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE, RECT{kFx, kFy, kFx + width, kFy + height}, &parent, 5));
        // The id is 5, the maximum 100 and the default 50. No minimum is passed, and the tests
        // count on it being 0.
        fader.Init(5, 100, 50, pos, &parent, flags, 0);
        auto thumb = kvtest::Solid(10, 10, RGB(200, 0, 0));
        const RECT all{0, 0, 10, 10};
        ASSERT_TRUE(fader.SetBitmap(2, thumb.get(), &all));
        // The listener is added last, so the recorder holds nothing from the setup. The fader is a
        // local of the test and is destroyed before the recorder, a member of the fixture.
        fader.AddListener(&recorder);
    }
    // Turns client coordinates into screen coordinates: Press(45, 10) injects at 100 + 10 + 45 =
    // 155 and 100 + 10 + 10 = 120. Neither this nor Release pumps, so a test has to pump before it
    // checks the outcome.
    void Press(int x, int y) { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, kX + kFx + x, kY + kFy + y); }
    void Release(int x, int y) { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, kX + kFx + x, kY + kFy + y); }
    void Move(int x, int y)
    {
        lwplatform::InjectMouseMove(kX + kFx + x, kY + kFy + y);
        kvtest::Pump();
    }

    ScrollParent parent;
    Recorder recorder;
};

TEST_F(FaderInput, HorizontalDragReportsTrackThenEndCodes)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL);
    const RECT thumb = fader.GetThumbRect();  // position 20: pixel 45
    // Half of the 10-pixel thumb lies left of its centre: 45 - 5 = 40.
    EXPECT_EQ(thumb.left, 40);
    Press(45, 10);
    kvtest::Pump();
    EXPECT_TRUE(fader.IsDragging());
    // Twenty pixels at 2 pixels per unit are 10 units, so 20 becomes 30.
    Move(65, 10);
    EXPECT_EQ(fader.GetPos(), 30);
    // Pixels 300 and -50 lie outside the client area. The drag has to go on receiving the mouse
    // there and hold the position at the ends of the range.
    Move(300, 10);
    EXPECT_EQ(fader.GetPos(), 100);
    Move(-50, 10);
    EXPECT_EQ(fader.GetPos(), 0);
    Release(-50, 10);
    kvtest::Pump();
    EXPECT_FALSE(fader.IsDragging());
    // SB_THUMBTRACK (5) for the move within the track, SB_RIGHT (7) at the maximum, SB_LEFT (6) at
    // the minimum and SB_THUMBPOSITION (4) for the release.
    EXPECT_EQ(parent.Codes(), (std::vector<int>{5, 7, 6, 4}));
    ASSERT_EQ(recorder.buttons.size(), 2u);
    // The pair is phase and id: phase 1 comes with the press, phase 3 with the release.
    EXPECT_EQ(recorder.buttons[0], std::make_pair(1, 5));
    EXPECT_EQ(recorder.buttons[1], std::make_pair(3, 5));
    EXPECT_EQ(parent.Count(KVF_MSG_MOUSEBUTTON), 2);
}

TEST_F(FaderInput, VerticalDragToTheBottomReportsTheMinimum)
{
    CKV_Fader fader;
    Make(fader, 20, 210, 0, 50);  // pixel 105
    Press(10, 105);
    kvtest::Pump();
    Move(10, 260);
    EXPECT_EQ(fader.GetPos(), 0);
    // Code 6 is also SB_TOP, but it goes with the minimum value, which a vertical fader has at its
    // lower end. Code 7 likewise goes with the maximum at the upper end.
    EXPECT_EQ(parent.Codes().back(), 6);
    EXPECT_EQ(HIWORD(parent.log.back().wParam), 0);
    Move(10, -40);
    EXPECT_EQ(fader.GetPos(), 100);
    EXPECT_EQ(parent.Codes().back(), 7);
    Release(10, -40);
    kvtest::Pump();
}

TEST_F(FaderInput, SetPosIsIgnoredWhileDraggingUnlessForced)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL);
    Press(45, 10);
    kvtest::Pump();
    fader.SetPos(80, true, false);
    EXPECT_EQ(fader.GetPos(), 20);
    // SetValue takes effect although the drag is still running, where SetPos left the position at
    // 20.
    fader.SetValue(80, false, false);
    EXPECT_EQ(fader.GetPos(), 80);
    Release(45, 10);
    kvtest::Pump();
}

TEST_F(FaderInput, ShiftAccuracyCountsATenth)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL | KVF_SHIFTACCURACY);
    Press(45, 10);
    kvtest::Pump();
    lwplatform::InjectKey(VK_SHIFT, true);
    kvtest::Pump();
    Move(55, 10);
    // Ten pixels count as one: 45 + 10 / 10 = 46. The exact pixel is checked because 46 is only
    // half a unit further than 45, which a whole position cannot show.
    EXPECT_DOUBLE_EQ(fader.GetExactThumbPixel(), 46.0);
    lwplatform::InjectKey(VK_SHIFT, false);
    kvtest::Pump();
    Move(65, 10);
    // Accuracy applies to each move by itself. Without Shift the next 10 pixels count in full, 46
    // + 10 = 56, and the thumb does not jump to the cursor at 65.
    EXPECT_DOUBLE_EQ(fader.GetExactThumbPixel(), 56.0);
    Release(65, 10);
    kvtest::Pump();
}

TEST_F(FaderInput, PageClicksStepByThePageOrOneWithShift)
{
    CKV_Fader horizontal, vertical;
    Make(horizontal, 210, 20, KVF_HORIZONTAL);
    // The thumb covers 40 to 50, so 150 is to its right and the page of 10 is added.
    Press(150, 10);
    Release(150, 10);
    kvtest::Pump();
    EXPECT_EQ(horizontal.GetPos(), 30);
    lwplatform::InjectKey(VK_SHIFT, true);
    // The thumb is now centred at 65, so pixel 5 is to its left. Shift makes the step -1 instead
    // of -10: 30 becomes 29.
    Press(5, 10);
    Release(5, 10);
    lwplatform::InjectKey(VK_SHIFT, false);
    kvtest::Pump();
    EXPECT_EQ(horizontal.GetPos(), 29);
    EXPECT_EQ(recorder.pages, (std::vector<int>{10, -1}));
    EXPECT_EQ(recorder.requests, (std::vector<int>{10, -1}));
    // Both faders are made at the same corner of the parent, so the first one has to go before
    // clicks can reach the second.
    horizontal.DestroyWindow();

    recorder = Recorder{};
    Make(vertical, 20, 210, 0);  // pixel 165
    Press(10, 20);
    Release(10, 20);
    kvtest::Pump();
    EXPECT_EQ(vertical.GetPos(), 30) << "above the thumb goes up";
}

TEST_F(FaderInput, RefusedPageStillReportsThePage)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL);
    recorder.allowPage = false;
    Press(150, 10);
    Release(150, 10);
    kvtest::Pump();
    EXPECT_EQ(fader.GetPos(), 20);
    // The refusal stops the move and with it the position notification, but OnFaderPage still
    // receives the step, so a refusing listener can act on it.
    EXPECT_EQ(recorder.pages, (std::vector<int>{10}));
    EXPECT_TRUE(recorder.positions.empty());
}

TEST_F(FaderInput, DisabledInputNeitherDragsNorPagesButReportsTheButton)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL | KVF_DISABLE_USERINPUT);
    Press(45, 10);
    kvtest::Pump();
    EXPECT_FALSE(fader.IsDragging());
    EXPECT_NE(::GetCapture(), fader.GetSafeHwnd());
    Release(45, 10);
    Press(150, 10);
    Release(150, 10);
    kvtest::Pump();
    EXPECT_EQ(fader.GetPos(), 20);
    // Two clicks, one on the thumb and one on the track, give a press and a release each, reported
    // to the parent and to the listener alike.
    EXPECT_EQ(parent.Count(KVF_MSG_MOUSEBUTTON), 4);
    EXPECT_EQ(recorder.buttons.size(), 4u);
    EXPECT_TRUE(recorder.pages.empty());
}

TEST_F(FaderInput, DoubleClickTogglesBetweenDefaultAndRemembered)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL);
    // Reads the thumb rectangle anew on each call, since the thumb moves with the position.
    // SendMessage takes client coordinates and returns after the handling, so no pump is needed.
    auto doubleClickOnThumb = [&] {
        const RECT t = fader.GetThumbRect();
        fader.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM((t.left + t.right) / 2, 10));
    };
    fader.SetPos(50, false, false);  // at the default with no earlier change
    doubleClickOnThumb();
    EXPECT_EQ(fader.GetPos(), 20) << "the position given to Init";
    // Away from the default, the first double click goes to 50 and keeps 70 in mind; the second
    // finds the fader at the default and returns to 70.
    fader.SetPos(70, false, false);
    doubleClickOnThumb();
    EXPECT_EQ(fader.GetPos(), 50);
    doubleClickOnThumb();
    EXPECT_EQ(fader.GetPos(), 70);
    fader.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 10));
    EXPECT_EQ(fader.GetPos(), 60) << "off the thumb: a page click";

    CKV_Fader fixed;
    Make(fixed, 210, 20, KVF_HORIZONTAL | KVF_NO_DEFAULT_VALUE_VIA_DBL_CLICK);
    fixed.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(45, 10));
    EXPECT_EQ(fixed.GetPos(), 20);
}

TEST_F(FaderInput, InertiaReachesTheTargetAndThenRests)
{
    CKV_Fader fader;
    Make(fader, 20, 210, KVF_INERT_FADER, 20);  // vertical: pixel 165
    Press(10, 165);
    kvtest::Pump();
    Move(10, 5);  // the top: target 100
    EXPECT_EQ(fader.GetPos(), 20) << "a vertical fader only moves the target";
    Release(10, 5);
    kvtest::Pump();
    kvtest::Advance(30 * 100);
    EXPECT_EQ(fader.GetPos(), 100);
    // From here on the count of notifications must stand still, which shows that the inertia stops
    // reporting once the target is reached.
    const size_t settled = recorder.positions.size();
    kvtest::Advance(300);
    EXPECT_EQ(recorder.positions.size(), settled) << "quiet once at the target";
    // A position set from outside does not drift back.
    fader.SetPos(40, false, false);
    kvtest::Advance(300);
    EXPECT_EQ(fader.GetPos(), 40);
}

TEST_F(FaderInput, FineAdjustMovesByTheCursorDistanceAndPlacesTheSpring)
{
    CKV_Fader fader;
    // 100 units over 200 pixels; a 30-pixel thumb with 5-pixel ends.
    ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE, RECT{kFx, kFy, kFx + 200, kFy + 20}, &parent, 5));
    fader.Init(5, 100, 0, 50, &parent, KVF_HORIZONTAL | KVF_ORVALD_FADER, 0);
    auto thumb = kvtest::Solid(30, 20, RGB(0, 0, 200));
    const RECT all{0, 0, 30, 20};
    ASSERT_TRUE(fader.SetBitmap(2, thumb.get(), &all));
    fader.AddListener(&recorder);
    EXPECT_EQ(fader.FineAdjustSpeed(6), 0.0) << "no state before the first notification";
    fader.Step(0);
    fader.SetPos(40, true, false);  // creates the state
    ASSERT_NE(fader.GetSpringWindow(), nullptr);
    // Six pixels are 6 * 100 / 200 = 3 units, and that distance gives one unit per second.
    EXPECT_DOUBLE_EQ(fader.FineAdjustSpeed(6), 1.0);

    const RECT t = fader.GetThumbRect();
    // Two pixels inside the right edge falls within the 5-pixel end of the thumb, where a pull
    // adjusts finely instead of dragging the thumb along.
    const int grabX = t.right - 2;  // on the right end
    Press(grabX, 10);
    kvtest::Pump();
    Move(grabX + 6, 10);  // 3 units to the right
    CKV_LayeredWindow* spring = fader.GetSpringWindow();
    // The qualified call asks CWnd itself, whatever the derived class declares under the same
    // name.
    ASSERT_TRUE(spring->CWnd::IsWindowVisible());
    RECT s{};
    spring->GetWindowRect(&s);
    // The spring window lies in screen coordinates, so both corners are added. It begins where the
    // right end of the thumb begins, 5 pixels inside the edge.
    EXPECT_EQ(s.left, kX + kFx + t.right - 5);
    EXPECT_EQ(s.right - s.left, 5 + 6) << "the right end and the pull";
    EXPECT_EQ(s.top, kY + kFy + t.top);
    EXPECT_EQ(s.bottom - s.top, 20);
    // 2.1 seconds at one unit per second lead from 40 to 42.1, read as 42. The extra 100 ms keep
    // the check away from the exact moment of the step.
    kvtest::Advance(2100);
    EXPECT_EQ(fader.GetPos(), 42) << "one unit per second";
    EXPECT_GE(recorder.springs, 1);
    Release(grabX + 6, 10);
    kvtest::Pump();
    // The release hides the window but keeps the object, so the pointer can still be used here.
    EXPECT_FALSE(spring->CWnd::IsWindowVisible());
    const int after = fader.GetPos();
    kvtest::Advance(500);
    EXPECT_EQ(fader.GetPos(), after);
}

TEST_F(FaderInput, KeysAreForwardedButRepeatsIgnored)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL | KVF_INPUT_NOTIFICATION);
    fader.SendMessage(WM_KEYDOWN, 'A', 1);
    // Bit 30 of lParam says that the key was already down. 0x4000 << 16 sets it, so this 'B' is an
    // automatic repeat and is dropped.
    fader.SendMessage(WM_KEYDOWN, 'B', 1 | (0x4000 << 16));
    // A key-up message normally has bits 30 and 31 set, so the repeat check must not be applied to
    // it.
    fader.SendMessage(WM_KEYUP, 'A', 1 | (0xC000 << 16));
    EXPECT_EQ(recorder.keys, (std::vector<int>{'A'}));
    EXPECT_EQ(parent.Count(WM_KEYDOWN), 1);
    EXPECT_EQ(parent.Count(WM_KEYUP), 1);
    EXPECT_EQ(fader.GetPos(), 20);
}

TEST_F(FaderInput, SmallControlColours)
{
    struct Case {
        DWORD flags;
        int pos;
        COLORREF frame;
        COLORREF bar;
    };
    // The zero frame needs both the flag and position 0, as the first two cases show. The bar
    // changes colour when the position equals the default 50.
    const Case cases[] = {
        {KVF_HILITE_ZERO, 0, CKV_Fader::kFrameZeroColour, CKV_Fader::kEmptyColour},
        {0, 0, CKV_Fader::kFrameColour, CKV_Fader::kEmptyColour},
        {KVF_HILITE_ZERO, 80, CKV_Fader::kFrameColour, CKV_Fader::kBarColour},
        {KVF_HILITE_ZERO, 50, CKV_Fader::kFrameColour, CKV_Fader::kBarDefaultColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        CKV_Fader fader;
        ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE, RECT{kFx, kFy, kFx + 100, kFy + 30}, &parent, 5));
        fader.Init(5, 100, 50, c.pos, &parent, KVF_HORIZONTAL | KVF_SMALLCONTROL | c.flags, 0);
        RECT client{};
        fader.GetClientRect(&client);
        EXPECT_EQ(client.bottom, 10);
        kvtest::Canvas canvas(100, 10);
        fader.PaintTo(&canvas.dc);
        // Here c is the colour and hides the case of the loop. Both sides of each comparison pass
        // through the swap, so equal colours stay equal.
        auto bgr = [](COLORREF c) { return RGB(GetBValue(c), GetGValue(c), GetRValue(c)); };
        // The colours are stored as blue, green, red bytes (0x00BBGGRR).
        EXPECT_EQ(bgr(canvas.Pixel(0, 5)), bgr(c.frame));
        EXPECT_EQ(bgr(canvas.Pixel(30, 5)), bgr(c.bar));
    }
}

} // namespace

namespace {

TEST_F(FaderInput, PaintsTheTrackTheMarkerAndTheKeyedThumb)
{
    CKV_Fader fader;
    ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE, RECT{kFx, kFy, kFx + 210, kFy + 20}, &parent, 5));
    fader.Init(5, 100, 25, 75, &parent, KVF_HORIZONTAL | KVF_TRANSPARENT_THUMB, 0);
    // Far smaller than the client area, so the two corner checks below show that the track picture
    // is made to fill all of it.
    auto track = kvtest::Solid(7, 3, RGB(0, 100, 0));
    auto marker = kvtest::Solid(2, 20, RGB(250, 250, 0));
    // A 10 x 20 thumb whose left half is the key colour.
    auto thumb = kvtest::Solid(10, 20, RGB(0, 0, 220));
    // Columns 0 to 4 of the thumb get the key colour. With the thumb at 150 these are canvas
    // columns 150 to 154, so 152 shows the track and 157 the thumb.
    kvtest::Solid(5, 20, RGB(255, 0, 255))->CopyTo(thumb.get(), 0, 0);
    const RECT trackPart{0, 0, 7, 3}, markerPart{0, 0, 2, 20}, thumbPart{0, 0, 10, 20};
    ASSERT_TRUE(fader.SetBitmap(0, track.get(), &trackPart));
    ASSERT_TRUE(fader.SetBitmap(1, marker.get(), &markerPart));
    ASSERT_TRUE(fader.SetBitmap(2, thumb.get(), &thumbPart));
    kvtest::Canvas canvas(210, 20);
    fader.PaintTo(&canvas.dc);
    // Track 5 … 205: the default 25 at 55 (marker 54, 55), the position 75 at 155 (thumb 150 … 159).
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(0, 100, 0));
    EXPECT_EQ(canvas.Pixel(209, 19), RGB(0, 100, 0));
    EXPECT_EQ(canvas.Pixel(54, 10), RGB(250, 250, 0));
    EXPECT_EQ(canvas.Pixel(55, 10), RGB(250, 250, 0));
    EXPECT_EQ(canvas.Pixel(56, 10), RGB(0, 100, 0));
    EXPECT_EQ(canvas.Pixel(152, 10), RGB(0, 100, 0)) << "the key colour is left out";
    EXPECT_EQ(canvas.Pixel(157, 10), RGB(0, 0, 220));
    // A new thumb picture is drawn, not the one kept from before.
    auto green = kvtest::Solid(10, 20, RGB(0, 220, 0));
    ASSERT_TRUE(fader.SetBitmap(2, green.get(), &thumbPart));
    fader.PaintTo(&canvas.dc);
    EXPECT_EQ(canvas.Pixel(152, 10), RGB(0, 220, 0));
}

} // namespace
