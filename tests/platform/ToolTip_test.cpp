// Tool tips driven by injected input on the manual clock: nothing before the initial delay, one
// TTN_NEEDTEXTA per showing with the tool's window as idFrom and a sender whose control id is 0,
// the tip shown as a top-level popup and hidden on leaving, on a click and after the auto-pop
// delay, a relayed rectangle tool, and a tool window destroyed while its tip shows.
#include "ControlTestSupport.h"

#include "platform/win32/WinSystem.h"

namespace {

class ToolTipTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        tool = Make("Button", "Tool", BS_PUSHBUTTON, 20, 20, 80, 30, 300);
        other = Make("Button", "Other", BS_PUSHBUTTON, 200, 20, 80, 30, 301);
        tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent,
                              nullptr, nullptr, nullptr);
        ASSERT_TRUE(tip);
        Handler() = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != TTN_NEEDTEXTA)
                return std::nullopt;
            auto* nm = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            asks.push_back({nm->hdr.hwndFrom, nm->hdr.idFrom, nm->uFlags, wParam});
            if (onAsk)
                onAsk(nm);
            else
                std::snprintf(nm->szText, sizeof nm->szText, "%s", answer.c_str());
            return 0;
        };
    }
    void AddWindowTool(HWND window, UINT flags = TTF_SUBCLASS) const
    {
        TOOLINFOA info{};
        info.cbSize = sizeof info;
        info.uFlags = TTF_IDISHWND | flags;
        info.hwnd = parent;
        info.uId = reinterpret_cast<UINT_PTR>(window);
        info.lpszText = LPSTR_TEXTCALLBACKA;
        EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    }
    static void Wait(std::uint32_t ms)
    {
        lwplatform::test::AdvanceClock(ms);
        Pump();
    }
    bool Shown() const { return IsWindowVisible(tip) != FALSE; }

    struct Ask {
        HWND from;
        UINT_PTR id;
        UINT flags;
        WPARAM wParam;
    };
    HWND tool = nullptr;
    HWND other = nullptr;
    HWND tip = nullptr;
    std::vector<Ask> asks;
    std::string answer = "Apply the effect";
    std::function<void(NMTTDISPINFOA*)> onAsk;
};

TEST_F(ToolTipTest, ShowsAfterTheInitialDelayAskingOnceAndHidesOnLeavingClickAndAutoPop)
{
    AddWindowTool(tool);
    const UINT initial = GetDoubleClickTime();
    // Resting on the tool.
    MoveTo(tool, 10, 10);
    Pump();
    Wait(initial - 10);
    EXPECT_TRUE(asks.empty());
    EXPECT_FALSE(Shown());
    Wait(20);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].from, tip);
    EXPECT_EQ(GetDlgCtrlID(asks[0].from), 0) << "a class library dispatching by control id finds 0";
    EXPECT_EQ(asks[0].id, reinterpret_cast<UINT_PTR>(tool));
    EXPECT_TRUE(asks[0].flags & TTF_IDISHWND);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(GetAncestor(tip, GA_ROOT), tip) << "a top-level popup";
    // The tip shows its text near the pointer.
    RECT r{};
    GetWindowRect(tip, &r);
    const POINT pointer = ScreenOf(tool, 10, 10);
    EXPECT_GE(r.top, pointer.y);
    EXPECT_LE(r.top, pointer.y + 40);
    EXPECT_EQ(Pixel(tip, 1, 1), SysRgb(COLOR_INFOBK));
    EXPECT_GT(CountPixels(tip, RECT{0, 0, r.right - r.left, r.bottom - r.top}, SysRgb(COLOR_INFOTEXT)), 20);
    // Moving within the tool asks nothing more.
    MoveTo(tool, 30, 12);
    Pump();
    Wait(initial * 2);
    EXPECT_EQ(asks.size(), 1u);

    // Leaving hides it.
    MoveTo(parent, 150, 200);
    Pump();
    Wait(100);
    EXPECT_FALSE(Shown());

    // A click hides it, and it stays hidden while the pointer stays.
    Wait(initial * 2);
    MoveTo(tool, 10, 10);
    Pump();
    Wait(initial + 10);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(asks.size(), 2u) << "asked once per showing";
    Click(tool, 10, 10);
    EXPECT_FALSE(Shown());
    Wait(initial * 3);
    EXPECT_FALSE(Shown());

    // After the auto-pop delay.
    MoveTo(parent, 150, 200);
    Pump();
    Wait(initial * 3);
    MoveTo(tool, 12, 12);
    Pump();
    Wait(initial + 10);
    ASSERT_TRUE(Shown());
    const UINT autoPop = static_cast<UINT>(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
    Wait(autoPop - 100);
    EXPECT_TRUE(Shown());
    Wait(200);
    EXPECT_FALSE(Shown());
}

// A text of several lines (a file's name, size and dimensions) shows one line under the other:
// the tip as wide as its widest line and a line high for each, the lines never run together.
TEST_F(ToolTipTest, ATextOfSeveralLinesShowsEachOnALineOfItsOwn)
{
    AddWindowTool(tool);
    const auto showWith = [this](const std::string& text) {
        answer = text;
        MoveTo(parent, 150, 200);
        Pump();
        Wait(GetDoubleClickTime() * 3);
        MoveTo(tool, 10, 10);
        Pump();
        Wait(GetDoubleClickTime() + 10);
        EXPECT_TRUE(Shown()) << text;
        RECT r{};
        GetWindowRect(tip, &r);
        return r;
    };
    const RECT one = showWith("big.jpg");
    const RECT widest = showWith("4000x3000x16M JPEG-afbeelding");
    const RECT three = showWith("big.jpg\n3250 KB\r\n4000x3000x16M JPEG-afbeelding");
    EXPECT_EQ(three.right - three.left, widest.right - widest.left) << "as wide as its widest line";
    // Each line adds its height to the one line's tip: two lines more, the same padding.
    const int line = ((three.bottom - three.top) - (one.bottom - one.top)) / 2;
    const int pad = ((one.bottom - one.top) - line) / 2;
    EXPECT_GT(line, 8);
    EXPECT_EQ(three.bottom - three.top, 3 * line + 2 * pad);
    // Ink on each of the three lines.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(CountPixels(tip, RECT{0, pad + i * line, three.right - three.left, pad + (i + 1) * line},
                              SysRgb(COLOR_INFOTEXT)),
                  5)
            << "line " << i;
}

TEST_F(ToolTipTest, AnEmptyTextShowsNothingAndAnOwnTextIsReadWithinItsSize)
{
    AddWindowTool(tool);
    answer.clear();
    MoveTo(tool, 10, 10);
    Pump();
    Wait(GetDoubleClickTime() + 10);
    EXPECT_EQ(asks.size(), 1u);
    EXPECT_FALSE(Shown());

    // The owner fills the whole of szText without a zero: the text is cut at its 80 bytes.
    onAsk = [](NMTTDISPINFOA* nm) { std::memset(nm->szText, 'w', sizeof nm->szText); };
    MoveTo(parent, 150, 200);
    Pump();
    Wait(1000);
    MoveTo(tool, 10, 10);
    Pump();
    Wait(GetDoubleClickTime() + 10);
    EXPECT_TRUE(Shown());
}

TEST_F(ToolTipTest, ARelayedRectangleToolAndTheDelaySetByTheOwner)
{
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = parent;
    info.uId = 7;
    info.rect = RECT{0, 150, 100, 200};
    info.lpszText = const_cast<char*>("Rectangle");
    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 200);
    // Without relaying the tip hears nothing.
    MoveTo(parent, 50, 170);
    Pump();
    Wait(1000);
    EXPECT_FALSE(Shown());
    MSG msg{};
    msg.hwnd = parent;
    msg.message = WM_MOUSEMOVE;
    msg.lParam = MAKELPARAM(50, 170);
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    Wait(150);
    EXPECT_FALSE(Shown());
    Wait(60);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(asks.empty()) << "a text of its own is not asked for";
    SendMessageA(tip, TTM_POP, 0, 0);
    EXPECT_FALSE(Shown());
    // A record too small for a tool is refused.
    info.cbSize = 8;
    info.uId = 8;
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(ToolTipTest, AToolWindowDestroyedWhileItsTipShows)
{
    AddWindowTool(tool);
    AddWindowTool(other, 0);
    MoveTo(tool, 10, 10);
    Pump();
    Wait(GetDoubleClickTime() + 10);
    ASSERT_TRUE(Shown());
    DestroyWindow(tool);
    Pump();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // A relayed tool's window going away is noticed while the pointer is watched.
    MSG msg{};
    msg.hwnd = other;
    msg.message = WM_MOUSEMOVE;
    msg.lParam = MAKELPARAM(5, 5);
    MoveTo(other, 5, 5);
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    Wait(GetDoubleClickTime() + 10);
    ASSERT_TRUE(Shown());
    DestroyWindow(other);
    Wait(100);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    DestroyWindow(tip);
    Pump();
}

} // namespace
