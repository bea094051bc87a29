// The class library's string grid: each visible cell drawn (OnDrawCell with its CellRect, the
// texts by default drawing, the current row highlighted), the current cell moved by clicks and keys
// and the wheel through OnSelectCell, MouseToCell, and scrolling by TopRow and by the thumb of the frame's bar
// with and without thumb tracking.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/IdleScript.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QImage>

#include <climits>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace lwplatform;

namespace {

using Script = lwtest::IdleScript;

// The height of a cell without its grid line. With the horizontal line, rows are 21 apart, which
// is where the factor 21 in the tests comes from.
constexpr int kRowHeight = 20;

// Each test starts with a grid of 30 rows at (10, 10) on a borderless form at (100, 100). Screen
// points less 100 are therefore pixels of the form's image, which both pixel readers use.
class VclGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 320, 240);
        form->SetColor(clWhite);
        form->Show();
        // The object manager's shape: two columns of 18 and 162, no fixed cells, rows selected whole.
        grid = new TStringGrid(form.get());
        grid->SetParent(form.get());
        grid->SetScrollBars(ssVertical);
        grid->SetFixedCols(0);
        grid->SetFixedRows(0);
        grid->SetColCount(2);
        grid->SetRowCount(30);
        grid->SetDefaultRowHeight(kRowHeight);
        // With a line of one pixel after each column, column 0 covers x = 0 to 17 and column 1
        // covers 19 to 180.
        grid->SetColWidths(0, 18);
        grid->SetColWidths(1, 162);
        grid->SetOptions(goVertLine | goHorzLine | goRowSelect);
        grid->SetBounds(10, 10, 220, 110); // client: 5 whole rows of 21 and a part of one
        // Only odd rows get text, so a drawn cell and an empty one can be compared side by side.
        for (int r = 0; r < 30; ++r)
            grid->SetCells(1, r, r % 2 ? "WWWWW" : "");
        lwtest::Pump();
    }
    void TearDown() override
    {
        form.reset();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    void ClickAt(const TPoint& client)
    {
        const TPoint at = grid->ClientToScreen(client);
        InjectMouseMove(at.x, at.y);
        InjectMouseButton(MouseButton::Left, true, at.x, at.y);
        InjectMouseButton(MouseButton::Left, false, at.x, at.y);
        lwtest::Pump();
    }

    // Counts the pixels of grey value below 80 in a rectangle given in the grid's client
    // coordinates, right and bottom not included. It paints pending areas first but pumps no
    // messages.
    int DarkPixelsIn(const TRect& client)
    {
        PaintPendingWindows();
        const QImage* image = TopLevelImage(form->Handle());
        const TPoint origin = grid->ClientToScreen(TPoint(0, 0));
        int dark = 0;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x)
                dark += qGray(image->pixel(origin.x - 100 + x, origin.y - 100 + y)) < 80 ? 1 : 0;
        return dark;
    }

    QRgb PixelAt(int x, int y)
    {
        PaintPendingWindows();
        const TPoint at = grid->ClientToScreen(TPoint(x, y));
        return TopLevelImage(form->Handle())->pixel(at.x - 100, at.y - 100);
    }

    std::unique_ptr<TForm> form;
    TStringGrid* grid = nullptr;
};

TEST_F(VclGridTest, EachVisibleCellIsDrawnAtItsRectWithItsTextAndTheCurrentRowHighlighted)
{
    EXPECT_EQ(grid->VisibleRowCount(), 5);
    // Keyed by column and row, so a cell drawn twice still counts once, and the size tells how
    // many different cells were drawn.
    std::map<std::pair<int, int>, std::pair<TRect, TGridDrawState>> drawn;
    grid->OnDrawCell = [&](TObject* sender, int col, int row, TRect rect, TGridDrawState state) {
        EXPECT_EQ(sender, grid);
        drawn[{col, row}] = {rect, state};
    };
    grid->Invalidate();
    PaintPendingWindows();
    // Five whole rows and the part of the sixth, both columns.
    ASSERT_EQ(drawn.size(), 12u);
    for (const auto& [cell, what] : drawn) {
        EXPECT_EQ(what.first, grid->CellRect(cell.first, cell.second)) << cell.first << "," << cell.second;
        // Row 0 is current from the start, and because rows are selected whole both of its cells
        // carry the selected state.
        EXPECT_EQ(what.second, cell.second == 0 ? gdSelected : 0u) << cell.first << "," << cell.second;
    }
    // Left is 18 + 1 = 19 and top 20 + 1 = 21; adding 162 and 20 gives 181 and 41. The grid lines
    // are not part of the rectangle. Row 6 would start at 126, below the grid, so its rectangle is
    // empty.
    EXPECT_EQ(grid->CellRect(1, 1), TRect(19, 21, 181, 41));
    EXPECT_TRUE(grid->CellRect(0, 6).IsEmpty());

    // Default drawing writes the texts; without it only the fill remains.
    EXPECT_GT(DarkPixelsIn(grid->CellRect(1, 1)), 20);
    EXPECT_EQ(DarkPixelsIn(grid->CellRect(1, 2)), 0);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // The point lies in column 0, which has no text, so the bare highlight is read. The colour is
    // rebuilt because COLORREF and QRgb order their channels differently.
    EXPECT_EQ(PixelAt(2, 2), qRgb(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)));
    grid->SetDefaultDrawing(false);
    grid->Invalidate();
    EXPECT_EQ(DarkPixelsIn(grid->CellRect(1, 1)), 0);

    // OnDrawCell's drawing shows, and the canvas also draws outside painting.
    grid->OnDrawCell = [&](TObject*, int col, int row, TRect rect, TGridDrawState) {
        if (col == 0 && row == 3) {
            grid->Canvas()->Brush()->SetColor(clBlack);
            grid->Canvas()->FillRect(rect);
        }
    };
    grid->Invalidate();
    // Default drawing is still off, so the count is the handler's fill alone: 18 * 20 = 360
    // pixels, the whole cell and no grid line.
    EXPECT_EQ(DarkPixelsIn(grid->CellRect(0, 3)), 18 * kRowHeight);
}

TEST_F(VclGridTest, ClicksAndKeysAskOnSelectCellAndARefusalKeepsTheRow)
{
    std::vector<std::pair<int, int>> asked;
    grid->OnSelectCell = [&](TObject*, int col, int row, bool& canSelect) {
        asked.emplace_back(col, row);
        // Refuses column 0 and accepts column 1, so the same handler serves both the accepted and
        // the refused click.
        canSelect = col != 0; // the eye column
    };
    // A value MouseToCell does not give here, as it reports -1 for a point outside the cells. It
    // shows that the handler really ran.
    std::pair<int, int> pressed{-2, -2};
    grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        grid->MouseToCell(x, y, pressed.first, pressed.second);
    };

    ClickAt(TPoint(100, 3 * 21 + 5));
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(pressed, std::make_pair(1, 3));
    // The refused click still reaches OnMouseDown, so pressed changes to (0, 1) while the current
    // row stays at 3.
    ClickAt(TPoint(5, 21 + 5));
    EXPECT_EQ(asked.back(), std::make_pair(0, 1));
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(pressed, std::make_pair(0, 1));

    // Keys move the current row and scroll it into view: Down, then PgDn by the visible rows.
    InjectKeyPress(VK_DOWN);
    lwtest::Pump();
    EXPECT_EQ(grid->Row(), 4);
    InjectKeyPress(VK_NEXT);
    lwtest::Pump();
    // Row 4 plus the 5 visible rows is 9. To show it as the last whole row the grid scrolls to 9 -
    // 5 + 1 = 5.
    EXPECT_EQ(grid->Row(), 9);
    EXPECT_EQ(grid->TopRow(), 5);
    // The wheel moves the current row a row a notch, unless OnMouseWheel takes it.
    const TPoint centre = grid->ClientToScreen(TPoint(100, 30));
    InjectMouseWheel(-2 * WHEEL_DELTA, centre.x, centre.y);
    lwtest::Pump();
    EXPECT_EQ(grid->Row(), 11);
    grid->OnMouseWheel = [](TObject*, TShiftState, int, TPoint, bool& handled) { handled = true; };
    InjectMouseWheel(WHEEL_DELTA, centre.x, centre.y);
    lwtest::Pump();
    EXPECT_EQ(grid->Row(), 11);
    // The program's move asks too.
    grid->SetRow(0);
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_EQ(grid->TopRow(), 0);
    // Column 1 is asked for: the refused click on column 0 did not change the current column
    // either.
    EXPECT_EQ(asked.back(), std::make_pair(1, 0));

    int col = 0;
    int row = 0;
    // The top row is 0 again here. A grid line belongs to the cell before it, so x = 18 is still
    // column 0 and y = 20 still row 0. A point outside in one direction gives -1 for both column
    // and row.
    struct Case {
        TPoint point;
        int col, row;
    } cases[] = {{{0, 0}, 0, 0}, {{18, 0}, 0, 0}, {{19, 20}, 1, 0}, {{19, 21}, 1, 1}, {{181, 5}, 1, 0}, {{190, 5}, -1, -1}, {{5, -1}, -1, -1}};
    for (const Case& c : cases) {
        grid->MouseToCell(c.point.x, c.point.y, col, row);
        EXPECT_EQ(std::make_pair(col, row), std::make_pair(c.col, c.row)) << c.point.x << "," << c.point.y;
    }
}

TEST_F(VclGridTest, TopRowScrollsAndTheThumbDragScrollsWhileMovingOnlyWithTracking)
{
    grid->SetTopRow(10);
    EXPECT_EQ(grid->TopRow(), 10);
    EXPECT_EQ(grid->CellRect(1, 10).top, 0);
    EXPECT_TRUE(grid->CellRect(1, 9).IsEmpty());
    grid->SetTopRow(100);
    // 30 rows less the 5 that fit gives 25, the furthest the grid scrolls with this row height.
    EXPECT_EQ(grid->TopRow(), 25); // the last five rows fill the grid
    EXPECT_EQ(grid->VisibleRowCount(), 5);
    grid->SetTopRow(0);

    for (bool tracking : {true, false}) {
        grid->SetTopRow(0);
        grid->SetOptions(tracking ? grid->Options() | goThumbTracking : grid->Options() & ~goThumbTracking);
        RECT window{};
        GetWindowRect(grid->Handle(), &window);
        // The middle of the vertical bar, just inside the frame. The y below is 3 pixels under the
        // up arrow, where the thumb lies while the top row is 0; this is why each pass scrolls
        // back first.
        const int x = window.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
        const int y = window.top + 1 + GetSystemMetrics(SM_CYVSCROLL) + 3;
        int duringDrag = -1;
        // The steps are set up before the press because the drag has to go on and end while the
        // press is being handled: the release comes only from the second step, after it has noted
        // the top row.
        Script script;
        script.Then([&] { InjectMouseMove(x, y + 30); });
        script.Then([&] {
            duringDrag = grid->TopRow();
            InjectMouseButton(MouseButton::Left, false, x, y + 30);
        });
        InjectMouseMove(x, y);
        InjectMouseButton(MouseButton::Left, true, x, y);
        lwtest::Pump();
        EXPECT_EQ(duringDrag > 0, tracking) << duringDrag;
        EXPECT_GT(grid->TopRow(), 0) << tracking;
        // With tracking the grid has already followed the thumb, so the release must not scroll it
        // any further. Without it the whole scroll happens at the release.
        if (tracking) {
            EXPECT_EQ(grid->TopRow(), duringDrag);
        }
    }
}

} // namespace

namespace {

TEST_F(VclGridTest, CountsAndSizesStayWithinTheLimitsAndTextsOutsideTheCellsAreDropped)
{
    // The first text lies in the last valid row and shows below that removing a row drops its text
    // for good. The others are outside the columns: they are ignored, and reading such a cell
    // gives an empty string.
    grid->SetCells(1, 29, "last");
    grid->SetCells(2, 0, "no such column");
    grid->SetCells(-1, 0, "no such column");
    EXPECT_EQ(grid->Cells(2, 0), "");
    grid->SetRowCount(29);
    grid->SetRowCount(30);
    EXPECT_EQ(grid->Cells(1, 29), ""); // dropped with its row

    // Values beyond a limit are cut to it instead of being refused. The column count has to grow
    // first, because column 5 does not exist until then.
    grid->SetRowCount(INT_MAX);
    grid->SetColCount(INT_MAX);
    grid->SetColWidths(5, INT_MAX);
    grid->SetDefaultRowHeight(-4);
    EXPECT_EQ(grid->RowCount(), TStringGrid::MaxRowCount);
    EXPECT_EQ(grid->ColCount(), TStringGrid::MaxColCount);
    EXPECT_EQ(grid->ColWidths(5), TStringGrid::MaxCellSide);
    EXPECT_EQ(grid->DefaultRowHeight(), 1);
    grid->SetDefaultRowHeight(INT_MAX);
    EXPECT_EQ(grid->DefaultRowHeight(), TStringGrid::MaxCellSide);
    // Rows are now of the greatest height, so a single one fills the grid and even the last row
    // can be the top one, unlike the stop at 25 with small rows.
    grid->SetTopRow(INT_MAX);
    EXPECT_EQ(grid->TopRow(), TStringGrid::MaxRowCount - 1);
    grid->SetRow(TStringGrid::MaxRowCount - 1);
    EXPECT_EQ(grid->Row(), TStringGrid::MaxRowCount - 1);
    EXPECT_EQ(grid->CellRect(0, TStringGrid::MaxRowCount - 1).top, 0);
    EXPECT_TRUE(grid->CellRect(0, 0).IsEmpty());
    int col = 0;
    int row = 0;
    grid->MouseToCell(5, 5, col, row);
    EXPECT_EQ(row, TStringGrid::MaxRowCount - 1);
    // Both counts stop at 1, so a cell always remains. The current and the top row were at the far
    // end just before, and the paint that follows must cope with the grid shrinking under them.
    grid->SetColCount(0);
    grid->SetRowCount(-3);
    EXPECT_EQ(grid->ColCount(), 1);
    EXPECT_EQ(grid->RowCount(), 1);
    grid->Invalidate();
    PaintPendingWindows();
}

} // namespace
