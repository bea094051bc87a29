// Scroll bars: the "ScrollBar" control and the frame bars of windows, driven by injected input:
// arrow clicks, held arrows repeating on the clock, channel pages, thumb drags, keys, clamped
// scroll information, frame bars taking their room and hiding when the range fits, messages to
// the parent or the window itself, colours, and a bar destroyed by its own notification.
#include "ControlTestSupport.h"

namespace {

class ScrollBarTest : public ControlTest {
protected:
    // A vertical control 20 x 200 (arrows 16 pixels high) with range 0..100, page 10.
    HWND MakeBar(DWORD style = SBS_VERT)
    {
        HWND bar = Make("ScrollBar", "", style, 20, 20, (style & SBS_VERT) ? 20 : 200, (style & SBS_VERT) ? 200 : 20);
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        Notes().clear();
        return bar;
    }
    static std::vector<std::pair<UINT, int>> ScrollNotes(UINT message = WM_VSCROLL)
    {
        std::vector<std::pair<UINT, int>> out;
        for (const Note& n : Notes())
            if (n.message == message)
                out.emplace_back(n.code, n.value);
        return out;
    }
    static SCROLLINFO Info(HWND window, int bar)
    {
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(window, bar, &info));
        return info;
    }
};

TEST_F(ScrollBarTest, ArrowClickSendsLineThenEnd)
{
    HWND bar = MakeBar();
    Click(bar, 10, 195);
    EXPECT_EQ(Codes(WM_VSCROLL, bar), (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
    Notes().clear();
    Click(bar, 10, 5);
    EXPECT_EQ(Codes(WM_VSCROLL, bar), (std::vector<UINT>{SB_LINEUP, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the owner moves the position, not the bar";
    // Horizontal bars send WM_HSCROLL.
    HWND across = MakeBar(SBS_HORZ);
    Click(across, 195, 10);
    EXPECT_EQ(Codes(WM_HSCROLL, across), (std::vector<UINT>{SB_LINERIGHT, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, HeldArrowRepeatsAsTheClockAdvances)
{
    HWND bar = MakeBar();
    IdleScript script;
    script.Then([] { lwplatform::test::AdvanceClock(lwplatform::kControlRepeatDelay - 1); });
    script.Then([] { lwplatform::test::AdvanceClock(1); });
    script.Then([] { lwplatform::test::AdvanceClock(lwplatform::kControlRepeatInterval); });
    script.Then([] { lwplatform::test::AdvanceClock(lwplatform::kControlRepeatInterval); });
    script.Then([bar] { Release(bar, 10, 195); });
    Press(bar, 10, 195);
    Pump();
    EXPECT_EQ(Codes(WM_VSCROLL, bar),
              (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarTest, ChannelPagesRepeatUntilTheThumbReachesThePointer)
{
    HWND bar = MakeBar();
    // The owner moves the position by its page on each page action.
    Handler() = [bar](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_VSCROLL && LOWORD(wParam) == SB_PAGEDOWN)
            SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) + 10, TRUE);
        return std::nullopt;
    };
    IdleScript script;
    for (int i = 0; i < 12; ++i)
        script.Then([] { lwplatform::test::AdvanceClock(lwplatform::kControlRepeatDelay); });
    script.Then([bar] { Release(bar, 10, 120); });
    Press(bar, 10, 120);
    Pump();
    const int pages = CountCode(WM_VSCROLL, SB_PAGEDOWN, bar);
    EXPECT_GE(pages, 2);
    EXPECT_LT(pages, 8) << "stopped once the thumb came under the pointer";
    EXPECT_EQ(Codes(WM_VSCROLL, bar).back(), static_cast<UINT>(SB_ENDSCROLL));
    // The thumb now covers the pointer.
    EXPECT_NEAR(GetScrollPos(bar, SB_CTL), (120 - 16) * 91 / 168, 12);
}

TEST_F(ScrollBarTest, ThumbDragTracksThenSetsThePosition)
{
    HWND bar = MakeBar();
    // Track 168 pixels (200 - two arrows), thumb 16 pixels (10/101 of it), 91 positions.
    std::vector<int> trackSeen;
    Handler() = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_VSCROLL && LOWORD(wParam) == SB_THUMBTRACK) {
            SCROLLINFO info{sizeof info, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
            GetScrollInfo(bar, SB_CTL, &info);
            trackSeen.push_back(info.nTrackPos);
            EXPECT_EQ(info.nPos, 0);
        }
        return std::nullopt;
    };
    // The moves come while the bar holds the capture (routed as they arrive).
    IdleScript script;
    script.Then([bar] { MoveTo(bar, 10, 60); });
    script.Then([bar] { MoveTo(bar, 10, 100); });
    script.Then([bar] { MoveTo(bar, 10, 400); }); // beyond the end: the last position
    script.Then([bar] { Release(bar, 10, 400); });
    Press(bar, 10, 24);
    Pump();
    const auto notes = ScrollNotes();
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(notes[0].first, static_cast<UINT>(SB_THUMBTRACK));
    EXPECT_GT(notes[0].second, 0);
    EXPECT_GT(notes[1].second, notes[0].second);
    EXPECT_EQ(notes[notes.size() - 3], std::make_pair(static_cast<UINT>(SB_THUMBTRACK), 91));
    EXPECT_EQ(notes[notes.size() - 2], std::make_pair(static_cast<UINT>(SB_THUMBPOSITION), 91));
    EXPECT_EQ(notes.back().first, static_cast<UINT>(SB_ENDSCROLL));
    EXPECT_EQ(trackSeen.back(), 91);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_EQ(Info(bar, SB_CTL).nTrackPos, 0) << "the track position ends with the drag";
}

TEST_F(ScrollBarTest, SetScrollInfoClamps)
{
    HWND bar = MakeBar();
    struct Case {
        int min, max;
        UINT page;
        int pos;
        int wantMax;
        UINT wantPage;
        int wantPos;
    };
    const Case cases[] = {
        {0, 100, 10, 95, 100, 10, 91},  // max - (page - 1)
        {0, 100, 0, 150, 100, 0, 100},  // no page: up to max
        {0, 100, 0, -5, 100, 0, 0},
        {0, 100, 200, 50, 100, 101, 0}, // the page is at most the range plus one
        {10, 20, 1, 5, 20, 1, 10},
        {5, 2, 0, 3, 5, 0, 5},          // a maximum below the minimum
    };
    for (const Case& c : cases) {
        SCROLLINFO info{sizeof info, SIF_ALL, c.min, c.max, c.page, c.pos, 0};
        EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, FALSE), c.wantPos) << c.pos;
        const SCROLLINFO got = Info(bar, SB_CTL);
        EXPECT_EQ(got.nMax, c.wantMax);
        EXPECT_EQ(got.nPage, c.wantPage);
        EXPECT_EQ(got.nPos, c.wantPos);
    }
    // The other calls: range, position (the previous one answered), a record of the wrong size.
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 0, 30, TRUE));
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 12, TRUE), 5);
    int min = -1;
    int max = -1;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &min, &max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 30);
    SCROLLINFO wrong{3, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &wrong, TRUE), 0);
    EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &wrong));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 12);
}

TEST_F(ScrollBarTest, KeysOfAFocusedControl)
{
    HWND bar = MakeBar(SBS_VERT | WS_TABSTOP);
    Click(bar, 10, 100); // a page click takes the focus of a tab stop
    ASSERT_EQ(GetFocus(), bar);
    Notes().clear();
    const std::pair<int, UINT> keys[] = {{VK_DOWN, SB_LINEDOWN}, {VK_UP, SB_LINEUP}, {VK_NEXT, SB_PAGEDOWN},
                                         {VK_PRIOR, SB_PAGEUP},  {VK_HOME, SB_TOP}, {VK_END, SB_BOTTOM}};
    for (const auto& [key, code] : keys) {
        Notes().clear();
        Key(key);
        EXPECT_EQ(Codes(WM_VSCROLL, bar), (std::vector<UINT>{code, SB_ENDSCROLL})) << key;
    }
    EXPECT_EQ(SendMessageA(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(ScrollBarTest, FrameBarsTakeRoomSendToTheWindowAndHideWhenTheRangeFits)
{
    HWND window = CreateWindowExA(0, "NoteParent", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 10, 10, 200,
                                  150, parent, nullptr, nullptr, nullptr);
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 200 - cx);
    EXPECT_EQ(client.bottom, 150 - cy);
    // The bars answer the hit test.
    const POINT onBar = ScreenOf(window, 200 - cx + 3, 50);
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(onBar.x, onBar.y)), HTVSCROLL);
    const POINT below = ScreenOf(window, 50, 150 - cy + 3);
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(below.x, below.y)), HTHSCROLL);

    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    Notes().clear();
    // The down arrow of the vertical bar: to the window itself, lParam 0.
    const POINT arrow = ScreenOf(window, 200 - cx + 8, 150 - cy - 5);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, arrow.x, arrow.y);
    Pump();
    ASSERT_EQ(ScrollNotes().size(), 2u);
    EXPECT_EQ(ScrollNotes()[0].first, static_cast<UINT>(SB_LINEDOWN));
    for (const Note& n : Notes())
        EXPECT_TRUE(n.message != WM_VSCROLL || n.lParam == 0);

    // A range that fits in its page hides the bar and gives its room back; DISABLENOSCROLL keeps
    // it; a range that does not fit shows it again.
    struct Step {
        UINT mask;
        int max;
        UINT page;
        bool shown;
    };
    const Step steps[] = {
        {SIF_RANGE | SIF_PAGE, 50, 60, false},
        {SIF_RANGE | SIF_PAGE, 99, 20, true},
        {SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 10, 60, true},
        {SIF_RANGE | SIF_PAGE, 10, 60, false},
        {SIF_POS, 10, 60, false},
        {SIF_RANGE, 500, 60, true},
    };
    for (const Step& step : steps) {
        SCROLLINFO s{sizeof s, step.mask, 0, step.max, step.page, 0, 0};
        SetScrollInfo(window, SB_VERT, &s, TRUE);
        EXPECT_EQ((GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) != 0, step.shown) << step.max << " " << step.page;
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, step.shown ? 200 - cx : 200) << step.max;
    }
    // ShowScrollBar and the position calls on frame bars.
    EXPECT_TRUE(ShowScrollBar(window, SB_BOTH, FALSE));
    EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
    EXPECT_EQ(SetScrollPos(window, SB_VERT, 30, TRUE), 0);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 30);
    EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) << "a position alone shows nothing";
    // A window that never had a horizontal bar has none to ask about.
    HWND plain = CreateWindowExA(0, "NoteParent", "", WS_CHILD, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
    SCROLLINFO none{sizeof none, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(plain, SB_HORZ, &none));
}

TEST_F(ScrollBarTest, FrameBarThumbDragOfAWindow)
{
    HWND window = CreateWindowExA(0, "NoteParent", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 200, 216, parent,
                                  nullptr, nullptr, nullptr);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    Notes().clear();
    const int x = 200 - GetSystemMetrics(SM_CXVSCROLL) + 8;
    IdleScript script;
    script.Then([window, x] { MoveTo(window, x, 500); });
    script.Then([window, x] { Release(window, x, 500); });
    Press(window, x, 24);
    Pump();
    const auto notes = ScrollNotes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], std::make_pair(static_cast<UINT>(SB_THUMBTRACK), 91));
    EXPECT_EQ(notes[1], std::make_pair(static_cast<UINT>(SB_THUMBPOSITION), 91));
    EXPECT_EQ(notes[2].first, static_cast<UINT>(SB_ENDSCROLL));
}

TEST_F(ScrollBarTest, PaintsArrowsThumbAndTheParentsColour)
{
    HWND bar = MakeBar();
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CTLCOLORSCROLLBAR)
            return reinterpret_cast<LRESULT>(green);
        return std::nullopt;
    };
    InvalidateRect(bar, nullptr, TRUE);
    EXPECT_EQ(Pixel(bar, 10, 150), qRgb(0, 160, 0) & 0xFFFFFFu) << "the track";
    EXPECT_EQ(Pixel(bar, 10, 24), SysRgb(COLOR_BTNFACE)) << "the thumb at the top";
    EXPECT_GT(CountPixels(bar, RECT{0, 0, 20, 16}, SysRgb(COLOR_BTNTEXT)), 3) << "the up arrow's glyph";
    EXPECT_GE(CountCode(WM_CTLCOLORSCROLLBAR, 0, bar), 1);
    // Disabled arrows are grey and the whole bar without a thumb.
    EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
    EXPECT_EQ(CountPixels(bar, RECT{0, 0, 20, 16}, SysRgb(COLOR_BTNTEXT)), 0);
    EXPECT_EQ(Pixel(bar, 10, 24), qRgb(0, 160, 0) & 0xFFFFFFu);
    Handler() = nullptr;
    DeleteObject(green);
}

TEST_F(ScrollBarTest, BarDestroyedByItsOwnNotification)
{
    HWND bar = MakeBar();
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_VSCROLL)
            DestroyWindow(reinterpret_cast<HWND>(lParam));
        return std::nullopt;
    };
    IdleScript script;
    script.Then([] { lwplatform::test::AdvanceClock(lwplatform::kControlRepeatDelay); });
    Press(bar, 10, 195);
    Pump();
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_EQ(Codes(WM_VSCROLL), std::vector<UINT>{SB_LINEDOWN});
    EXPECT_EQ(GetCapture(), nullptr);
    Release(bar, 10, 195);
    Pump();
}

} // namespace
