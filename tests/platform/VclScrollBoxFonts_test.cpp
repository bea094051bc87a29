// The scroll box (its bars on the frame, sized through the flat-bar properties; a thumb drag
// moving the children while it runs with Tracking and only at the release without), the screen's
// face list, and the track bar's selection band shown until its style is removed.
#include "VclFormTestSupport.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <deque>
#include <functional>

using namespace lwplatform;

namespace {

class VclScrollBoxTest : public VclFormTest {
protected:
    // A 200 x 150 box without border whose vertical range is 600, a panel at the top of it.
    TScrollBox* MakeBox(bool tracking)
    {
        auto* box = Add<TScrollBox>(10, 10, 200, 150);
        box->SetBorderStyle(bsNone);
        box->SetAutoScroll(false);
        box->VertScrollBar()->SetSize(10);
        box->VertScrollBar()->SetButtonSize(10);
        box->VertScrollBar()->SetTracking(tracking);
        box->VertScrollBar()->SetRange(600);
        panel = new TPanel(box);
        panel->SetBounds(0, 20, 100, 40);
        panel->SetParent(box);
        PumpVcl();
        return box;
    }
    // Drags the vertical thumb down by dy, reporting the panel's top while the button is held. The
    // bar tracks the drag in a modal loop: the moves come one per idle call.
    int DragThumb(TScrollBox* box, int dy)
    {
        const TPoint thumb = box->ClientToScreen(TPoint(box->ClientWidth() + 5, 10 + 8));
        int during = 0;
        std::deque<std::function<void()>> steps = {
            [&] { InjectMouseMove(thumb.x, thumb.y + dy / 2); },
            [&] { InjectMouseMove(thumb.x, thumb.y + dy); },
            [&] {
                during = panel->Top();
                InjectMouseButton(MouseButton::Left, false, thumb.x, thumb.y + dy);
            },
        };
        const auto previous = test::SetModalIdleHook([&] {
            if (steps.empty())
                return false;
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
            return true;
        });
        InjectMouseMove(thumb.x, thumb.y);
        InjectMouseButton(MouseButton::Left, true, thumb.x, thumb.y);
        PumpVcl();
        test::SetModalIdleHook(previous);
        return during;
    }

    TPanel* panel = nullptr;
};

TEST_F(VclScrollBoxTest, ABarTenWideFromItsSizeAndShownOnlyBeyondTheClient)
{
    TScrollBox* box = MakeBox(true);
    EXPECT_EQ(box->ClientWidth(), 190) << "the vertical bar is 10 wide";
    EXPECT_EQ(box->ClientHeight(), 150) << "no horizontal bar: its range is 0";
    EXPECT_TRUE(GetWindowLongA(box->Handle(), GWL_STYLE) & WS_VSCROLL);
    box->VertScrollBar()->SetRange(100); // within the client: no bar
    EXPECT_EQ(box->ClientWidth(), 200);
    box->VertScrollBar()->SetRange(600);
    // The position stays within the range, and the children move by the change.
    box->VertScrollBar()->SetPosition(5000);
    EXPECT_EQ(box->VertScrollBar()->Position(), 450);
    EXPECT_EQ(panel->Top(), 20 - 450);
    box->VertScrollBar()->SetPosition(30);
    EXPECT_EQ(panel->Top(), -10);
    EXPECT_EQ(GetScrollPos(box->Handle(), SB_VERT), 30);
    box->VertScrollBar()->SetPosition(0);
    EXPECT_EQ(panel->Top(), 20);
    // A press takes the focus and the capture, like any window control.
    const TPoint inside = box->ClientToScreen(TPoint(150, 120));
    InjectMouseButton(MouseButton::Left, true, inside.x, inside.y);
    PumpVcl();
    EXPECT_TRUE(box->Focused());
    EXPECT_TRUE(box->MouseCapture());
    InjectMouseButton(MouseButton::Left, false, inside.x, inside.y);
    PumpVcl();
    EXPECT_FALSE(box->MouseCapture());
    // Resizing fires OnResize and keeps the position inside the new room.
    int resized = 0;
    box->OnResize = [&](TObject*) { ++resized; };
    box->SetHeight(300);
    EXPECT_GE(resized, 1);
}

TEST_F(VclScrollBoxTest, AThumbDragMovesTheChildrenAsItRunsOnlyWithTracking)
{
    struct Case {
        bool tracking;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracking ? "tracking" : "at the release");
        TScrollBox* box = MakeBox(c.tracking);
        const int during = DragThumb(box, 40);
        const int after = panel->Top();
        EXPECT_LT(after, 20 - 100) << "the drag scrolled";
        EXPECT_EQ(after, 20 - box->VertScrollBar()->Position());
        if (c.tracking)
            EXPECT_EQ(during, after);
        else
            EXPECT_EQ(during, 20);
        delete box;
    }
}

TEST_F(VclScrollBoxTest, AutoScrollReachesTheChildrensFarEdges)
{
    auto* box = Add<TScrollBox>(10, 10, 200, 150);
    auto* far = new TPanel(box);
    far->SetBounds(300, 400, 50, 50);
    far->SetParent(box);
    box->SetAutoScroll(true);
    PumpVcl();
    EXPECT_EQ(box->HorzScrollBar()->Range(), 350);
    EXPECT_EQ(box->VertScrollBar()->Range(), 450);
    box->ScrollInView(far);
    EXPECT_LE(far->Top() + far->Height(), box->ClientHeight());
    EXPECT_GE(far->Top(), 0);
    EXPECT_EQ(far->Top() + box->VertScrollBar()->Position(), 400) << "Top is relative to the visible area";
}

TEST(VclScreenFonts, TheFaceListHoldsTheInstalledFamiliesAndTheTableNamesSortedOnce)
{
    TStrings* fonts = Screen->Fonts();
    ASSERT_GT(fonts->Count(), 3);
    EXPECT_GE(fonts->IndexOf("Arial Black"), 0);
    EXPECT_GE(fonts->IndexOf("arial"), 0);
    EXPECT_GE(fonts->IndexOf("DejaVu Sans"), 0) << "the test set-up's installed family";
    for (int i = 1; i < fonts->Count(); ++i) {
        const std::string a = FoldCase(fonts->Get(i - 1).str());
        const std::string b = FoldCase(fonts->Get(i).str());
        EXPECT_LT(a, b) << "sorted, each name once: " << a << " / " << b;
    }
    // "Arial Black" draws with the sans family at its heaviest weight.
    HDC dc = GetDC(nullptr);
    auto weightOf = [dc](const char* face) {
        HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32A(dc, "Mammoth", 7, &size);
        SelectObject(dc, old);
        DeleteObject(font);
        return size.cx;
    };
    EXPECT_GT(weightOf("Arial Black"), weightOf("Arial"));
    ReleaseDC(nullptr, dc);
}

using VclTrackBarBandTest = VclFormTest;

TEST_F(VclTrackBarBandTest, TheSelectionBandShowsUntilTheStyleIsRemoved)
{
    auto* bar = Add<TTrackBar>(10, 10, 220, 45);
    bar->SetRange(0, 100);
    bar->SetSelStart(20);
    bar->SetSelEnd(80);
    PumpVcl();
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const QRgb band = qRgb(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)) & 0xFFFFFFu;
    auto bandPixels = [&] {
        int count = 0;
        for (int y = 10; y < 55; ++y)
            for (int x = 10; x < 230; ++x)
                count += (PixelAt(x, y) & 0xFFFFFFu) == band ? 1 : 0;
        return count;
    };
    EXPECT_GT(bandPixels(), 40) << "made with the selection style";
    const auto style = static_cast<DWORD>(GetWindowLongA(bar->Handle(), GWL_STYLE));
    SetWindowLongA(bar->Handle(), GWL_STYLE, static_cast<LONG>(style & ~TBS_ENABLESELRANGE));
    InvalidateRect(bar->Handle(), nullptr, TRUE);
    PumpVcl();
    EXPECT_EQ(bandPixels(), 0);
}

} // namespace
