/*
 * Implements a painted grid control that keeps its texts in a sparse map and its counts, column
 * widths, current cell and top row in plain members. Setters that change counts, row height, lines
 * or options go through ResizeCells, which brings the dependent members back into range. The
 * geometry helpers turn cells into pixels and back, using one step of cell plus line. Mouse, key
 * and wheel input meets in MoveCurrent, which asks SelectCell, then moves and scrolls. Event
 * handlers may destroy the grid, so methods hold an alive token and test it before going on.
 */
#include "platform/vcl/Grids.h"

#include "platform/win32/WinControls.h"

#include <algorithm>

namespace {

constexpr TColor kLineColor = clSilver;
constexpr int kTextMarginGrids = 2;
// Half the int range, so a cell side and a line can still be added to a capped position without
// overflow.
constexpr long long kFarAway = 1 << 30;

} // namespace

TStringGrid::TStringGrid(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 320, 120);
    SetColor(clWindow);
    SetTabStop(true);
    // Gives m_colWidths its first entries; ColWidths indexes it after checking only m_colCount.
    ResizeCells();
}

TStringGrid::~TStringGrid()
{
    MarkDestroying();
}

// Needs the counts to exceed the fixed counts, as the setters ensure; otherwise the clamps below
// would get a lower bound above the upper one. The current cell may move here without OnSelectCell
// being asked.
void TStringGrid::ResizeCells()
{
    // Keys are row first, then column. Texts outside the new counts are gone for good: growing the
    // grid again shows empty cells.
    std::erase_if(m_cells, [this](const auto& cell) {
        return cell.first.first >= m_rowCount || cell.first.second >= m_colCount;
    });
    // Remaining columns keep their own widths; only added ones take the default.
    m_colWidths.resize(static_cast<std::size_t>(m_colCount), m_defaultColWidth);
    m_col = std::clamp(m_col, m_fixedCols, m_colCount - 1);
    m_row = std::clamp(m_row, m_fixedRows, m_rowCount - 1);
    m_topRow = std::clamp(m_topRow, m_fixedRows, MaxTopRow());
    UpdateScrollBar();
    Invalidate();
}

void TStringGrid::SetColCount(int count)
{
    // At least one column stays outside the fixed ones, so there is a place for the current cell.
    count = std::clamp(count, m_fixedCols + 1, MaxColCount);
    if (count == m_colCount)
        return;
    m_colCount = count;
    ResizeCells();
}

void TStringGrid::SetRowCount(int count)
{
    count = std::clamp(count, m_fixedRows + 1, MaxRowCount);
    if (count == m_rowCount)
        return;
    m_rowCount = count;
    ResizeCells();
}

// With 5 columns, a request for 9 fixed ones gives 4, and column 4 becomes current without a call
// to OnSelectCell.
void TStringGrid::SetFixedCols(int count)
{
    // The current cell goes to the first column after the fixed ones.
    m_fixedCols = std::clamp(count, 0, m_colCount - 1);
    m_col = m_fixedCols;
    ResizeCells();
}

void TStringGrid::SetFixedRows(int count)
{
    // The current cell and the top go to the first row after the fixed ones.
    m_fixedRows = std::clamp(count, 0, m_rowCount - 1);
    m_row = m_fixedRows;
    m_topRow = m_fixedRows;
    ResizeCells();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    // Zero is allowed and leaves a column with only its line. Widths set for single columns are
    // overwritten.
    m_defaultColWidth = std::clamp(width, 0, MaxCellSide);
    std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    // The minimum of 1 keeps the row step above zero, since FitRows and MouseToCell divide by it.
    m_defaultRowHeight = std::clamp(height, 1, MaxCellSide);
    ResizeCells();
}

int TStringGrid::ColWidths(int col) const
{
    if (col < 0 || col >= m_colCount)
        return 0;
    return m_colWidths[static_cast<std::size_t>(col)];
}

void TStringGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= m_colCount)
        return;
    m_colWidths[static_cast<std::size_t>(col)] = std::clamp(width, 0, MaxCellSide);
    Invalidate();
}

void TStringGrid::SetGridLineWidth(int width)
{
    m_gridLineWidth = std::clamp(width, 0, MaxCellSide);
    // Line width is part of the row step, so the number of rows that fit and the largest top row
    // change too.
    ResizeCells();
}

void TStringGrid::SetOptions(TGridOptions options)
{
    m_options = options;
    ResizeCells();
}

void TStringGrid::SetScrollBars(TScrollStyle style)
{
    if (style == m_scrollBars)
        return;
    // The bar is a window style set in CreateParams, so an existing window has to be made anew to
    // change it.
    m_scrollBars = style;
    if (HandleAllocated())
        RecreateWnd();
}

AnsiString TStringGrid::Cells(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return AnsiString();
    auto it = m_cells.find({row, col});
    return it == m_cells.end() ? AnsiString() : it->second;
}

void TStringGrid::SetCells(int col, int row, const AnsiString& text)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    // An empty text is stored as no entry, so the map grows with the texts set and not with the
    // size of the grid.
    if (text.IsEmpty())
        m_cells.erase({row, col});
    else
        m_cells[{row, col}] = text;
    // Only this cell is repainted, and nothing when it is scrolled out of view.
    const TRect r = CellRect(col, row);
    if (!r.IsEmpty() && HandleAllocated()) {
        const RECT area = r;
        InvalidateRect(Handle(), &area, TRUE);
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

int TStringGrid::LineWidth(bool vertical) const
{
    return (m_options & (vertical ? goVertLine : goHorzLine)) ? m_gridLineWidth : 0;
}

// Positions are summed in 64 bits and kept within a range far outside any client area.
int TStringGrid::ColumnLeft(int col) const
{
    // With widths of 64 and lines of 1, column 2 starts at 130. Passing m_colCount gives the right
    // edge of the whole grid, as Paint uses it.
    long long x = 0;
    for (int c = 0; c < col && x < kFarAway; ++c)
        x += ColWidths(c) + LineWidth(true);
    return static_cast<int>(std::min<long long>(x, kFarAway));
}

int TStringGrid::RowTop(int row) const
{
    // With a step of 25, one fixed row and top row 3, row 3 lies at 25 and row 5 at 75. Row 2
    // would come out at 0, over the fixed row, which is why CellRect rejects such rows.
    const long long step = m_defaultRowHeight + LineWidth(false);
    const long long top = row < m_fixedRows ? row * step : m_fixedRows * step + (row - m_topRow) * step;
    return static_cast<int>(std::clamp<long long>(top, -kFarAway, kFarAway));
}

int TStringGrid::FitRows() const
{
    const int step = m_defaultRowHeight + LineWidth(false);
    const int available = ClientHeight() - m_fixedRows * step;
    // The line after the last row may be cut off, so its width is added back. With a step of 25,
    // one fixed row and a height of 124, (99 + 1) / 25 gives 4 rows.
    return std::max(0, (available + LineWidth(false)) / step);
}

int TStringGrid::MaxTopRow() const
{
    // With 100 rows of which 4 fit, the result is 96, showing 96 to 99. Counting at least one
    // fitting row keeps the result a valid row in a very low window.
    return std::max(m_fixedRows, m_rowCount - std::max(FitRows(), 1));
}

int TStringGrid::VisibleRowCount() const
{
    return std::min(FitRows(), m_rowCount - m_topRow);
}

int TStringGrid::VisibleColCount() const
{
    int count = 0;
    int right = ColumnLeft(m_fixedCols);
    for (int c = m_fixedCols; c < m_colCount; ++c) {
        // A column counts when its cell fits, even if its line does not. At a client width of 320
        // with the default sizes, cells end at 129, 194, 259 and 324, so 3 count.
        right += ColWidths(c);
        if (right > ClientWidth())
            break;
        ++count;
        right += LineWidth(true);
    }
    return count;
}

TRect TStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount || (row >= m_fixedRows && row < m_topRow))
        return TRect();
    const int left = ColumnLeft(col);
    const int top = RowTop(row);
    if (left >= ClientWidth() || top >= ClientHeight())
        return TRect();
    // A cell cut by the client edge still gets its full rectangle, unclipped.
    return TRect(left, top, left + ColWidths(col), top + m_defaultRowHeight);
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    col = -1;
    row = -1;
    if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight())
        return;
    for (int c = 0, left = 0; c < m_colCount; ++c) {
        // A point on a line belongs to the cell before it.
        const int right = left + ColWidths(c) + LineWidth(true);
        if (x < right) {
            col = c;
            break;
        }
        left = right;
    }
    const int step = m_defaultRowHeight + LineWidth(false);
    const int fixedHeight = m_fixedRows * step;
    // With a step of 25, one fixed row and top row 3, y = 80 gives 3 + 55 / 25 = 5.
    const int found = y < fixedHeight ? y / step : m_topRow + (y - fixedHeight) / step;
    // The results are either both valid or both -1, so a point beyond the last row clears the
    // column as well.
    if (col >= 0 && found < m_rowCount)
        row = found;
    else
        col = -1;
}

// ---------------------------------------------------------------------------------------------
// The current cell and scrolling

bool TStringGrid::SelectCell(int col, int row)
{
    bool canSelect = true;
    // The call runs on a copy, so the handler can replace OnSelectCell or destroy the grid;
    // afterwards only a local is read.
    const TSelectCellEvent handler = OnSelectCell;
    if (handler)
        handler(this, col, row, canSelect);
    return canSelect;
}

bool TStringGrid::MoveCurrent(int col, int row)
{
    if (col < m_fixedCols || row < m_fixedRows || col >= m_colCount || row >= m_rowCount)
        return false;
    // Choosing the current cell again succeeds without asking the handler.
    if (col == m_col && row == m_row)
        return true;
    const std::shared_ptr<const bool> alive = AliveToken();
    // The token is tested after SelectCell has run and before a member is written.
    if (!SelectCell(col, row) || !*alive)
        return false;
    m_col = col;
    m_row = row;
    // Scrolls just far enough: with 4 rows fitting from top row 3, moving to row 8 sets the top to
    // 8 - 4 + 1 = 5.
    if (row < m_topRow)
        SetTopRow(row);
    else if (row >= m_topRow + std::max(FitRows(), 1))
        SetTopRow(row - std::max(FitRows(), 1) + 1);
    Invalidate();
    return true;
}

void TStringGrid::SetTopRow(int row)
{
    // The current cell stays where it is, so scrolling can take it out of view.
    row = std::clamp(row, m_fixedRows, MaxTopRow());
    if (row == m_topRow)
        return;
    m_topRow = row;
    UpdateScrollBar();
    Invalidate();
}

void TStringGrid::UpdateScrollBar()
{
    if (!HandleAllocated() || (m_scrollBars != ssVertical && m_scrollBars != ssBoth))
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = m_fixedRows;
    info.nMax = m_rowCount - 1;
    // Windows stops the thumb at nMax - nPage + 1, which matches MaxTopRow: for 100 rows with 4
    // fitting, 99 - 4 + 1 = 96.
    info.nPage = static_cast<UINT>(std::max(FitRows(), 1));
    info.nPos = m_topRow;
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

void TStringGrid::ScrollMessage(WPARAM wParam)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // The message itself carries only 16 bits of position, too few for MaxRowCount, so the full
    // value is fetched. It is a row number because the range starts at m_fixedRows.
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(Handle(), SB_VERT, &info);
    const int page = std::max(VisibleRowCount(), 1);
    switch (LOWORD(wParam)) {
    case SB_LINEUP: SetTopRow(m_topRow - 1); break;
    case SB_LINEDOWN: SetTopRow(m_topRow + 1); break;
    case SB_PAGEUP: SetTopRow(m_topRow - page); break;
    case SB_PAGEDOWN: SetTopRow(m_topRow + page); break;
    case SB_TOP: SetTopRow(m_fixedRows); break;
    case SB_BOTTOM: SetTopRow(MaxTopRow()); break;
    case SB_THUMBTRACK:
        // Without this option the rows move only when the thumb is released.
        if (m_options & goThumbTracking)
            SetTopRow(info.nTrackPos);
        break;
    case SB_THUMBPOSITION: SetTopRow(info.nTrackPos); break;
    default: break;
    }
    // The bar shows where the grid is (also after a thumb drag without tracking).
    UpdateScrollBar();
}

// ---------------------------------------------------------------------------------------------
// Window, input and painting

void TStringGrid::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.Style |= WS_BORDER;
    if (m_scrollBars == ssVertical || m_scrollBars == ssBoth)
        params.Style |= WS_VSCROLL;
}

void TStringGrid::CreateWnd()
{
    // The window must exist first, since UpdateScrollBar does nothing without a handle.
    TCustomControl::CreateWnd();
    UpdateScrollBar();
}

void TStringGrid::Resize()
{
    TCustomControl::Resize();
    // A taller window lowers MaxTopRow; keeping the old top would leave blank space under the last
    // row.
    m_topRow = std::clamp(m_topRow, m_fixedRows, MaxTopRow());
    UpdateScrollBar();
    Invalidate();
}

void TStringGrid::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_VSCROLL:
        // Zero means the window's own bar; messages from scroll bar controls go to the base class.
        if (message.LParam == 0) {
            ScrollMessage(message.WParam);
            message.Result = 0;
            return;
        }
        break;
    case WM_GETDLGCODE:
        // Without this answer a dialog would use the arrow keys to move the focus between
        // controls.
        message.Result = DLGC_WANTARROWS;
        return;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const std::shared_ptr<const bool> alive = AliveToken();
    if (button == mbLeft) {
        if (HandleAllocated() && !Focused())
            SetFocus();
        int col = -1;
        int row = -1;
        MouseToCell(x, y, col, row);
        if (col >= 0 && row >= 0)
            MoveCurrent(col, row);
        if (!*alive)
            return;
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TStringGrid::KeyDown(WORD& key, TShiftState shift)
{
    const std::shared_ptr<const bool> alive = AliveToken();
    // The base class goes first, and a key it sets to 0 counts as used.
    TCustomControl::KeyDown(key, shift);
    if (!*alive || key == 0)
        return;
    const bool rowSelect = (m_options & goRowSelect) != 0;
    const int page = std::max(VisibleRowCount(), 1);
    const int lastRow = m_rowCount - 1;
    int col = m_col;
    int row = m_row;
    switch (key) {
    case VK_UP: row = std::max(m_fixedRows, row - 1); break;
    case VK_DOWN: row = std::min(lastRow, row + 1); break;
    case VK_LEFT: col = rowSelect ? col : std::max(m_fixedCols, col - 1); break;
    case VK_RIGHT: col = rowSelect ? col : std::min(m_colCount - 1, col + 1); break;
    case VK_PRIOR: row = std::max(m_fixedRows, row - page); break;
    case VK_NEXT: row = std::min(lastRow, row + page); break;
    case VK_HOME:
        // With whole rows selected the column has no part in navigation, so Home and End go to the
        // first and last row even without Ctrl.
        if (rowSelect || (shift & ssCtrl))
            row = m_fixedRows;
        else
            col = m_fixedCols;
        break;
    case VK_END:
        if (rowSelect || (shift & ssCtrl))
            row = lastRow;
        else
            col = m_colCount - 1;
        break;
    default:
        return;
    }
    // Cleared before the move, as handled, even if the move is then refused.
    key = 0;
    MoveCurrent(col, row);
}

bool TStringGrid::DoMouseWheel(TShiftState shift, int delta, TPoint mousePos)
{
    const std::shared_ptr<const bool> alive = AliveToken();
    if (TCustomControl::DoMouseWheel(shift, delta, mousePos) || !*alive)
        return true;
    // A delta of -240 is -2 notches and moves the current cell two rows down, through OnSelectCell
    // like other moves.
    const int notches = delta / WHEEL_DELTA;
    if (notches != 0)
        MoveCurrent(m_col, std::clamp(m_row - notches, m_fixedRows, m_rowCount - 1));
    return true;
}

TGridDrawState TStringGrid::StateOf(int col, int row)
{
    // Fixed cells get no other flag, so they are not highlighted even in the selected row.
    if (col < m_fixedCols || row < m_fixedRows)
        return gdFixed;
    TGridDrawState state = 0;
    if (row == m_row && (col == m_col || (m_options & goRowSelect)))
        state |= gdSelected;
    if (row == m_row && col == m_col && Focused())
        state |= gdFocused;
    return state;
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    TCanvas* canvas = Canvas();
    const bool selected = (state & gdSelected) != 0;
    canvas->Brush()->SetColor((state & gdFixed) ? clBtnFace : (selected ? clHighlight : Color()));
    canvas->FillRect(rect);
    // Set afresh for each cell, since the highlight colour or a handler may have changed the
    // canvas font.
    canvas->Font()->Assign(*Font());
    if (selected)
        canvas->Font()->SetColor(clHighlightText);
    if (m_defaultDrawing)
        canvas->TextRect(rect, rect.left + kTextMarginGrids, rect.top + kTextMarginGrids, Cells(col, row));
    const TDrawCellEvent handler = OnDrawCell;
    // Runs last so that it draws over the background and text. It may destroy the grid, so nothing
    // follows it here.
    if (handler)
        handler(this, col, row, rect, state);
}

void TStringGrid::Paint()
{
    TCanvas* canvas = Canvas();
    const std::shared_ptr<const bool> alive = AliveToken();
    const int width = ClientWidth();
    const int height = ClientHeight();
    // The lines are what the cells leave uncovered within the grid; the rest has the colour.
    const int gridRight = std::min(width, ColumnLeft(m_colCount));
    const int lastRow = m_rowCount - 1;
    const int gridBottom = std::min(height, RowTop(lastRow) + m_defaultRowHeight + LineWidth(false));
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(0, 0, width, height));
    canvas->Brush()->SetColor(kLineColor);
    // Cells are painted over this area later, and the gaps between them remain as lines.
    canvas->FillRect(TRect(0, 0, gridRight, gridBottom));
    std::vector<int> rows;
    for (int r = 0; r < m_fixedRows; ++r)
        rows.push_back(r);
    // Rows scrolled away above the top are skipped; a last row that is partly visible is included.
    for (int r = m_topRow; r < m_rowCount && RowTop(r) < height; ++r)
        rows.push_back(r);
    for (int r : rows)
        for (int c = 0, left = 0; c < m_colCount && left < width; left += ColWidths(c) + LineWidth(true), ++c) {
            const int top = RowTop(r);
            DrawCell(c, r, TRect(left, top, left + ColWidths(c), top + m_defaultRowHeight), StateOf(c, r));
            // DrawCell runs the program's handler, so the loops must stop before reading widths or
            // counts of a destroyed grid.
            if (!*alive)
                return;
        }
}
