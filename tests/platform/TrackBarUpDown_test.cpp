// Track bars and up-down buttons driven by injected input: thumb drags, keys and repeating
// channel pages (the position moves before the parent hears), TBM_SETPOS sending nothing, the
// selection band following the style; up-down steps in their order (buddy number, UDN_DELTAPOS,
// the buddy's text and EN_CHANGE, WM_VSCROLL), refusals, the range's end, repeats, thousands
// separators and the buddy's arrow keys.
#include "ControlTestSupport.h"

namespace {

// Drives track bars and up-down buttons through injected mouse, wheel and key input on a manually
// advanced clock, then checks positions, the buddy's text and what the parent heard. Injected
// presses and moves take effect once Pump runs, so each is followed by one. Two records are used
// together: Notes() keeps the parent's notifications in order, while a Handler() callback runs as
// a message arrives and can sample the control's state at that moment. Notes() is cleared after
// setup and between steps so that each comparison covers one action.
class TrackBarTest : public ControlTest {
protected:
    // The range goes through TBM_SETRANGE, which packs both ends into 16-bit words, so min and max
    // must fit a signed 16-bit value. Notes are cleared last, so a test starts with an empty
    // record.
    HWND MakeBar(DWORD style = TBS_HORZ | TBS_AUTOTICKS, int min = 0, int max = 100)
    {
        HWND bar = Make("msctls_trackbar32", "", style | WS_TABSTOP, 10, 10, 220, 32);
        SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(min, max));
        Notes().clear();
        return bar;
    }
    static RECT Thumb(HWND bar)
    {
        RECT r{};
        SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static RECT Channel(HWND bar)
    {
        RECT r{};
        SendMessageA(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static int Pos(HWND bar) { return static_cast<int>(SendMessageA(bar, TBM_GETPOS, 0, 0)); }
};

TEST_F(TrackBarTest, DragTracksThenPositionsAndEnds)
{
    HWND bar = MakeBar();
    std::vector<std::pair<int, int>> seen; // code, the position the bar reported then
    // Asks the bar for its position from inside the notification. Reading it after the drag would
    // only give the final value and could not show which came first, the move or the message.
    Handler() = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_HSCROLL)
            seen.emplace_back(LOWORD(wParam), static_cast<int>(SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
        return std::nullopt;
    };
    const RECT thumb = Thumb(bar);
    const int y = (thumb.top + thumb.bottom) / 2;
    // The press must land on the thumb, as a press elsewhere in the channel pages instead of
    // starting a drag. The centre also leaves the pointer on the thumb whatever its exact size.
    const int x = (thumb.left + thumb.right) / 2;
    Press(bar, x, y);
    Pump();
    MoveTo(bar, x + 50, y);
    Pump();
    MoveTo(bar, x + 100, y);
    Pump();
    Release(bar, x + 100, y);
    Pump();
    // Two moves give two TB_THUMBTRACK codes, and the release gives TB_THUMBPOSITION and then
    // TB_ENDTRACK. The press alone adds nothing.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].first, TB_THUMBTRACK);
    EXPECT_EQ(seen[1].first, TB_THUMBTRACK);
    EXPECT_GT(seen[1].second, seen[0].second);
    EXPECT_EQ(seen[2].first, TB_THUMBPOSITION);
    EXPECT_EQ(seen[3].first, TB_ENDTRACK);
    // The notification carries the position the bar already holds.
    int tracked = 0;
    for (const Note& n : Notes()) {
        if (n.message != WM_HSCROLL || n.code != TB_THUMBTRACK)
            continue;
        // Pairs the nth tracking note with the nth sampled entry. This works because the tracking
        // codes were checked above to be the first two entries of seen.
        EXPECT_EQ(n.value, seen[static_cast<std::size_t>(tracked++)].second);
    }
    EXPECT_EQ(seen[2].second, Pos(bar));
    // 100 pixels of a 201-pixel channel span: about half the range.
    const RECT channel = Channel(bar);
    // With a span of 201 the integer division 10000 / 201 gives 49, so positions 47 to 51 pass.
    EXPECT_NEAR(Pos(bar), 100 * 100 / (channel.right - channel.left - 5), 2);
}

TEST_F(TrackBarTest, KeysStepAndChannelPagesRepeatTowardThePointer)
{
    HWND bar = MakeBar();
    SendMessageA(bar, TBM_SETPAGESIZE, 0, 10);
    SetFocus(bar);
    struct Step {
        int key;
        int code;
        int pos;
    };
    // The steps build on each other from position 0 with a line of 1 and a page of 10: 1, 2, 12,
    // 11, 1, 100, 0, 0. Reordering them changes the expected positions. The last step presses up
    // at the minimum, where the codes are still sent though the position cannot move.
    const Step steps[] = {{VK_RIGHT, TB_LINEDOWN, 1}, {VK_DOWN, TB_LINEDOWN, 2}, {VK_NEXT, TB_PAGEDOWN, 12},
                          {VK_LEFT, TB_LINEUP, 11},   {VK_PRIOR, TB_PAGEUP, 1},  {VK_END, TB_BOTTOM, 100},
                          {VK_HOME, TB_TOP, 0},       {VK_UP, TB_LINEUP, 0}};
    for (const Step& step : steps) {
        Notes().clear();
        std::vector<int> posAtNote;
        Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_HSCROLL)
                posAtNote.push_back(static_cast<int>(SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
            return std::nullopt;
        };
        Key(step.key);
        EXPECT_EQ(Codes(WM_HSCROLL, bar), (std::vector<UINT>{static_cast<UINT>(step.code), TB_ENDTRACK})) << step.key;
        ASSERT_FALSE(posAtNote.empty());
        // The first sample belongs to the step's own code, since TB_ENDTRACK comes after it. The
        // new position must already be readable there.
        EXPECT_EQ(posAtNote.front(), step.pos) << "moved before the notification";
    }
    // The last handler refers to posAtNote, which ended with the loop body, so it has to go before
    // the channel press below causes more WM_HSCROLL messages.
    Handler() = nullptr;

    // A held press in the channel pages toward it until the thumb reaches the pointer.
    const RECT channel = Channel(bar);
    const int span = channel.right - channel.left - 5;
    // For a span of 201 this is 201 * 35 / 100 = 70 pixels past the start offset. Position 35 lies
    // between the page stops 30 and 40, so the last page has to pass the pointer.
    const int target = channel.left + 2 + span * 35 / 100; // where position 35 lies
    Notes().clear();
    Press(bar, target, (channel.top + channel.bottom) / 2);
    Pump();
    // The first page comes with the press itself, before the clock moves. The bar stood at 0 after
    // the last key step.
    EXPECT_EQ(Pos(bar), 10);
    // Only three more pages are needed to get from 10 to 40. The remaining rounds show that paging
    // stops there although the button is still held.
    for (int i = 0; i < 6; ++i) {
        lwplatform::test::AdvanceClock(i == 0 ? lwplatform::kControlRepeatDelay : lwplatform::kControlRepeatInterval);
        Pump();
    }
    Release(bar, target, (channel.top + channel.bottom) / 2);
    Pump();
    // Pages go on until the thumb covers or passes the pointer: 10, 20, 30, 40.
    EXPECT_EQ(Pos(bar), 40);
    // One page from the press and three from the repeats.
    EXPECT_EQ(CountCode(WM_HSCROLL, TB_PAGEDOWN, bar), 4);
    EXPECT_EQ(Codes(WM_HSCROLL, bar).back(), static_cast<UINT>(TB_ENDTRACK));
}

TEST_F(TrackBarTest, TheWheelStepsByLinesAsTheArrowKeysDo)
{
    HWND bar = MakeBar();
    SendMessageA(bar, TBM_SETPOS, TRUE, 50);
    SendMessageA(bar, TBM_SETLINESIZE, 0, 2);
    SetFocus(bar);
    // The wheel is injected at a screen position, so the point inside the bar is converted first.
    const POINT over = ScreenOf(bar, 20, 16);
    const struct {
        int delta;
        std::vector<UINT> codes;
        int pos;
    } turns[] = {
        {WHEEL_DELTA, {TB_LINEUP, TB_ENDTRACK}, 48},                         // forward: toward the start
        {-2 * WHEEL_DELTA, {TB_LINEDOWN, TB_LINEDOWN, TB_ENDTRACK}, 52},     // two notches back
        {WHEEL_DELTA / 2, {}, 52},                                           // half a notch: nothing yet
        {WHEEL_DELTA / 2, {TB_LINEUP, TB_ENDTRACK}, 50},                     // the other half
    };
    // The turns share one bar and run on from 50 with a line size of 2: 48, 52, 52, 50. The third
    // turn leaves half a notch behind, which the fourth completes into a single step.
    for (const auto& turn : turns) {
        Notes().clear();
        lwplatform::InjectMouseWheel(turn.delta, over.x, over.y);
        Pump();
        EXPECT_EQ(Codes(WM_HSCROLL, bar), turn.codes) << turn.delta;
        EXPECT_EQ(Pos(bar), turn.pos) << turn.delta;
    }
}

TEST_F(TrackBarTest, MessagesSetWithoutNotifying)
{
    HWND bar = MakeBar(TBS_HORZ, 1, 100);
    // The range spans 100 - 1 = 99, and 99 / 5 rounds down to 19.
    EXPECT_EQ(SendMessageA(bar, TBM_GETPAGESIZE, 0, 0), 19) << "a fifth of the range";
    SendMessageA(bar, TBM_SETPOS, TRUE, 37);
    EXPECT_EQ(Pos(bar), 37);
    SendMessageA(bar, TBM_SETPOS, TRUE, 500);
    EXPECT_EQ(Pos(bar), 100);
    // Shrinking the range pulls the position along: it stood at 100 and is now held to the new
    // maximum.
    SendMessageA(bar, TBM_SETRANGEMAX, TRUE, 50);
    EXPECT_EQ(Pos(bar), 50);
    SendMessageA(bar, TBM_SETRANGEMIN, TRUE, -20);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), -20);
    // The -5 travels as an unsigned 16-bit word and must be sign-extended on arrival, or it would
    // read back as 65531. The position 50 is then held to the new maximum 5.
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(-5, 5));
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), -5);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 5);
    EXPECT_EQ(Pos(bar), 5);
    // The setter answers with the previous line size, here the initial 1.
    EXPECT_EQ(SendMessageA(bar, TBM_SETLINESIZE, 0, 3), 1);
    EXPECT_EQ(SendMessageA(bar, TBM_GETLINESIZE, 0, 0), 3);
    SendMessageA(bar, TBM_SETSEL, FALSE, MAKELPARAM(-2, 3));
    EXPECT_EQ(SendMessageA(bar, TBM_GETSELSTART, 0, 0), -2);
    SendMessageA(bar, TBM_SETSELEND, FALSE, 4);
    EXPECT_EQ(SendMessageA(bar, TBM_GETSELEND, 0, 0), 4);
    SendMessageA(bar, TBM_CLEARSEL, TRUE, 0);
    // A cleared selection reads as -1 and not as the range's minimum, which is -5 here.
    EXPECT_EQ(SendMessageA(bar, TBM_GETSELSTART, 0, 0), -1);
    // MakeBar cleared the notes, so the empty list covers all the messages sent in this test.
    EXPECT_TRUE(Codes(WM_HSCROLL).empty());
}

TEST_F(TrackBarTest, MovedTo37ShowsIt)
{
    // The quality bar of an encoder dialog: its edit follows the bar.
    HWND bar = MakeBar(TBS_HORZ | TBS_AUTOTICKS, 1, 100);
    SendMessageA(bar, TBM_SETTICFREQ, 5, 0);
    HWND edit = Make("Edit", "", ES_AUTOHSCROLL, 240, 10, 40, 21, 200);
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == bar)
            SetWindowTextA(edit, std::to_string(SendMessageA(bar, TBM_GETPOS, 0, 0)).c_str());
        return std::nullopt;
    };
    // Setting the position sends no WM_HSCROLL, so the handler never runs and the edit stays
    // empty. Only the arrow key below, stepping from 36 to 37, makes the edit follow.
    SendMessageA(bar, TBM_SETPOS, TRUE, 36);
    EXPECT_EQ(TextOf(edit), "");
    SetFocus(bar);
    Key(VK_RIGHT);
    EXPECT_EQ(TextOf(edit), "37");
}

TEST_F(TrackBarTest, SelectionBandFollowsTheStyleAndTicksTheirs)
{
    HWND bar = MakeBar(TBS_HORZ | TBS_AUTOTICKS | TBS_ENABLESELRANGE);
    SendMessageA(bar, TBM_SETSEL, TRUE, MAKELPARAM(20, 80));
    const RECT channel = Channel(bar);
    const QRgb band = SysRgb(COLOR_HIGHLIGHT);
    // Positions 20 to 80 cover well over 100 pixels of the channel's length, so the limit of 50
    // leaves room for the thumb and edges.
    EXPECT_GT(CountPixels(bar, channel, band), 50);
    // Clearing the style removes the band at the next paint.
    SetWindowLongPtrA(bar, GWL_STYLE, GetWindowLongPtrA(bar, GWL_STYLE) & ~static_cast<LONG_PTR>(TBS_ENABLESELRANGE));
    // The selection 20 to 80 is still stored; only the style bit is gone.
    EXPECT_EQ(CountPixels(bar, channel, band), 0);

    // Ticks below the thumb: every tenth position with TBS_AUTOTICKS, only the ends without,
    // none with TBS_NOTICKS.
    const RECT thumb = Thumb(bar);
    // The strip is three rows high, from one pixel below the thumb, so a tick one pixel wide
    // counts as three pixels.
    RECT below{0, thumb.bottom + 1, 220, thumb.bottom + 4};
    const QRgb ink = SysRgb(COLOR_BTNTEXT);
    SendMessageA(bar, TBM_SETTICFREQ, 10, 0);
    const int auto10 = CountPixels(bar, below, ink);
    HWND plain = Make("msctls_trackbar32", "", TBS_HORZ, 10, 60, 220, 32, 101);
    HWND none = Make("msctls_trackbar32", "", TBS_HORZ | TBS_NOTICKS, 10, 100, 220, 32, 102);
    // Positions 0, 10, up to 100 make 11 ticks of three pixels each, 33 in all.
    EXPECT_EQ(auto10, 11 * 3);
    // The strip measured on the first bar fits this one too, since both are 220 by 32.
    EXPECT_EQ(CountPixels(plain, below, ink), 2 * 3);
    EXPECT_EQ(CountPixels(none, RECT{0, 0, 220, 32}, ink), 0);
}

// ---------------------------------------------------------------------------------------------
class UpDownTest : public ControlTest {
protected:
    // The buddy is attached before the range and position are set, and the position matches the
    // edit's text of 5. Notes from this setup are dropped, so Sequence() shows only what a test
    // causes.
    void SetUp() override
    {
        ControlTest::SetUp();
        edit = Make("Edit", "5", ES_AUTOHSCROLL, 10, 10, 60, 21, 200);
        updown = Make("msctls_updown32", "", UDS_SETBUDDYINT | UDS_ARROWKEYS, 70, 10, 12, 21, 201);
        SendMessageA(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessageA(updown, UDM_SETRANGE32, 0, 10);
        SendMessageA(updown, UDM_SETPOS32, 0, 5);
        Notes().clear();
    }
    // The notes as "kind:code" words in their order.
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> out;
        // Notes of other kinds or from other windows are skipped. A WM_VSCROLL with a code other
        // than SB_THUMBPOSITION is written as "end:".
        for (const Note& n : Notes()) {
            if (n.message == WM_NOTIFY && n.code == UDN_DELTAPOS)
                out.push_back("deltapos");
            else if (n.message == WM_COMMAND && n.code == EN_CHANGE && n.from == edit)
                out.push_back("buddy-change");
            else if (n.message == WM_VSCROLL && n.from == updown)
                out.push_back((n.code == SB_THUMBPOSITION ? "position:" : "end:") + std::to_string(n.value));
        }
        return out;
    }
    HWND edit = nullptr;
    HWND updown = nullptr;
};

TEST_F(UpDownTest, AClickStepsInOrderAndStopsAtTheEnd)
{
    std::vector<std::pair<int, int>> deltas;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) {
            const auto* nm = reinterpret_cast<NMUPDOWN*>(lParam);
            deltas.emplace_back(nm->iPos, nm->iDelta);
        }
        return std::nullopt;
    };
    // The button is 12 by 21 pixels: y = 3 lies on the upper arrow and y = 18, used further down,
    // on the lower one.
    Click(updown, 6, 3);
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"deltapos", "buddy-change", "position:6", "end:6"}));
    // The parent is asked with the old position and the proposed step, 5 and +1, before anything
    // changes.
    EXPECT_EQ(deltas, (std::vector<std::pair<int, int>>{{5, 1}}));
    EXPECT_EQ(TextOf(edit), "6");
    EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0)) << "written with WM_SETTEXT";

    // The buddy's number is read first.
    SetWindowTextA(edit, "9");
    Notes().clear();
    Click(updown, 6, 3);
    // The up-down's own last position was 6, so 10 can only come from the 9 in the edit.
    EXPECT_EQ(TextOf(edit), "10");
    Notes().clear();
    Click(updown, 6, 3);
    EXPECT_EQ(TextOf(edit), "10");
    EXPECT_EQ(Sequence(), std::vector<std::string>{"end:10"}) << "nothing but the release at the range's end";
    Click(updown, 6, 18);
    EXPECT_EQ(TextOf(edit), "9");
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, 0), 9);
}

TEST_F(UpDownTest, ARefusalKeepsTheValue)
{
    Handler() = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // A nonzero answer to UDN_DELTAPOS refuses the step.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS)
            return 1;
        return std::nullopt;
    };
    Click(updown, 6, 3);
    EXPECT_EQ(TextOf(edit), "5");
    // The refused step writes no text and sends no position, but releasing the button still ends
    // the scroll with the old value.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"deltapos", "end:5"}));
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, 0), 5);
}

TEST_F(UpDownTest, HeldArrowRepeatsAndArrowKeysOfTheBuddyStep)
{
    Press(updown, 6, 18);
    Pump();
    EXPECT_EQ(TextOf(edit), "4");
    // One millisecond short of the delay nothing may repeat; the next millisecond brings the first
    // repeat.
    lwplatform::test::AdvanceClock(lwplatform::kControlRepeatDelay - 1);
    Pump();
    EXPECT_EQ(TextOf(edit), "4");
    lwplatform::test::AdvanceClock(1);
    Pump();
    EXPECT_EQ(TextOf(edit), "3");
    lwplatform::test::AdvanceClock(lwplatform::kControlRepeatInterval);
    Pump();
    EXPECT_EQ(TextOf(edit), "2");
    Release(updown, 6, 18);
    Pump();
    // Long enough for many repeats, so an unchanged text shows that the release stopped them.
    lwplatform::test::AdvanceClock(1000);
    Pump();
    EXPECT_EQ(TextOf(edit), "2");

    SetFocus(edit);
    Key(VK_UP);
    EXPECT_EQ(TextOf(edit), "3");
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(TextOf(edit), "1");
    // Without UDS_ARROWKEYS the keys stay the edit's.
    SetWindowLongA(updown, GWL_STYLE, static_cast<LONG>(GetWindowLongA(updown, GWL_STYLE) & ~UDS_ARROWKEYS));
    // Clearing the style bit works on a buddy that is already attached, without sending
    // UDM_SETBUDDY again.
    Key(VK_UP);
    EXPECT_EQ(TextOf(edit), "1");
    // A new buddy: the old one's keys are its own again.
    SetWindowLongA(updown, GWL_STYLE, static_cast<LONG>(GetWindowLongA(updown, GWL_STYLE) | UDS_ARROWKEYS));
    HWND other = Make("Edit", "", ES_AUTOHSCROLL, 10, 50, 60, 21, 202);
    // The answer is the previous buddy.
    EXPECT_EQ(SendMessageA(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(other), 0), reinterpret_cast<LRESULT>(edit));
    EXPECT_EQ(SendMessageA(updown, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(other));
    SetFocus(other);
    Key(VK_UP);
    // The new buddy is empty and offers no number, so the step starts from the last position, 1.
    EXPECT_EQ(TextOf(other), "2");
    SetFocus(edit);
    Key(VK_UP);
    EXPECT_EQ(TextOf(edit), "1");
    // The buddy goes on working when its up-down is gone.
    DestroyWindow(updown);
    SetFocus(other);
    Key(VK_UP);
    Type("7");
    // The up key left the 2 alone, and the caret stands at the start of the text, so the typed 7
    // goes in front of it.
    EXPECT_EQ(TextOf(other), "72");
}

TEST_F(UpDownTest, ThousandsRangesAndPositionMessages)
{
    SendMessageA(updown, UDM_SETRANGE32, 0, 5000);
    SendMessageA(updown, UDM_SETPOS32, 0, 999);
    EXPECT_EQ(TextOf(edit), "999");
    Click(updown, 6, 3);
    EXPECT_EQ(TextOf(edit), "1,000");
    Click(updown, 6, 3);
    EXPECT_EQ(TextOf(edit), "1,001") << "read back without its separator";
    SetWindowLongA(updown, GWL_STYLE, static_cast<LONG>(GetWindowLongA(updown, GWL_STYLE) | UDS_NOTHOUSANDS));
    Click(updown, 6, 3);
    // The edit still showed 1,001 when the style changed; the next step rewrites it without the
    // separator.
    EXPECT_EQ(TextOf(edit), "1002");

    // The 16-bit range: maximum in the low word, minimum in the high word; a reversed range
    // makes the up arrow lower the number.
    SendMessageA(updown, UDM_SETRANGE, 0, MAKELPARAM(0, 20));
    int min = 0;
    int max = 0;
    SendMessageA(updown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
    // The 32-bit query returns the ends as they were given, with the minimum above the maximum,
    // instead of sorting them.
    EXPECT_EQ(min, 20);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(SendMessageA(updown, UDM_GETRANGE, 0, 0), MAKELPARAM(0, 20));
    SendMessageA(updown, UDM_SETPOS, 0, MAKELPARAM(10, 0));
    Click(updown, 6, 3);
    // The up arrow steps toward the maximum, here 0, so 10 becomes 9.
    EXPECT_EQ(TextOf(edit), "9");
    // A buddy without a number: the last position, with the error flag.
    SetWindowTextA(edit, "abc");
    BOOL error = FALSE;
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 9);
    EXPECT_TRUE(error);
    // The 16-bit query has no separate error pointer and reports the failure in its high word.
    EXPECT_NE(HIWORD(static_cast<DWORD_PTR>(SendMessageA(updown, UDM_GETPOS, 0, 0))), 0);
    SetWindowTextA(edit, "15");
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 15);
    EXPECT_FALSE(error);
    SetWindowTextA(edit, "99999");
    // In the reversed range the upper limit is the minimum, 20, so clamping cannot assume that min
    // is the smaller end.
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, 0), 20) << "kept within the range";
}

} // namespace
