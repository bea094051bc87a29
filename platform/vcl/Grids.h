// The class library's string grid: a painted control of cells in columns and rows, with texts, a
// current cell, the frame's vertical scroll bar and owner drawing.
#pragma once

#include "platform/vcl/StdCtrls.h"

#include <map>
#include <utility>
#include <vector>

// Grid options: a set of these flags.
using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 0x0001;
constexpr TGridOptions goFixedHorzLine = 0x0002;
constexpr TGridOptions goVertLine = 0x0004;
constexpr TGridOptions goHorzLine = 0x0008;
constexpr TGridOptions goRangeSelect = 0x0010;
constexpr TGridOptions goRowSelect = 0x0020;
constexpr TGridOptions goThumbTracking = 0x0040;

// How a cell is drawn: a set of these flags.
using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 0x01;
constexpr TGridDrawState gdFocused = 0x02;
constexpr TGridDrawState gdFixed = 0x04;

using TDrawCellEvent = std::function<void(TObject* sender, int col, int row, TRect rect, TGridDrawState state)>;
using TSelectCellEvent = std::function<void(TObject* sender, int col, int row, bool& canSelect)>;

// Cells of DefaultColWidth (or their column's ColWidths) by DefaultRowHeight, the fixed rows and
// columns first (drawn in the button face colour, never current), the others from TopRow down.
// The grid lines (goVertLine, goHorzLine) are GridLineWidth wide and come after each cell.
//
// Painting fills each visible cell (gdSelected ones in the highlight colour), draws its text with
// DefaultDrawing, then calls OnDrawCell, which draws on Canvas (the canvas also works outside
// painting). The current cell (Col, Row) moves by a click, the arrow, page, Home and End keys, the
// wheel (one row a notch) or the program, each time asking OnSelectCell first: a refusal keeps
// it. A move scrolls the new current row into view. With goRowSelect the current row shows
// selected as a whole.
class TStringGrid : public TCustomControl {
public:
    // Limits of the counts and sizes (larger values are brought down to them).
    static constexpr int MaxColCount = 1 << 16;
    static constexpr int MaxRowCount = 1 << 24;
    static constexpr int MaxCellSide = 32767;

    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;
    AnsiString ClassName() const override { return "TStringGrid"; }

    int ColCount() const { return m_colCount; }
    void SetColCount(int count);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int count);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int count);
    int DefaultColWidth() const { return m_defaultColWidth; }
    // Every column takes the new width.
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height);
    // A column's width (0 out of range).
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int width);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions options);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool value) { m_defaultDrawing = value; }
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);

    // A cell's text (empty out of range; a text set out of range is dropped).
    AnsiString Cells(int col, int row) const;
    void SetCells(int col, int row, const AnsiString& text);

    // The current cell. Setting asks OnSelectCell; a refusal or a fixed or missing cell keeps it.
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    void SetCol(int col) { MoveCurrent(col, m_row); }
    void SetRow(int row) { MoveCurrent(m_col, row); }

    // The first row shown below the fixed ones; setting it scrolls (kept within the rows).
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    // The rows shown whole below the fixed rows.
    int VisibleRowCount() const;
    int VisibleColCount() const;

    // A cell's rectangle in the client area; empty when it is scrolled out of view or missing.
    TRect CellRect(int col, int row) const;
    // The cell under a point of the client area (-1, -1 outside the cells).
    void MouseToCell(int x, int y, int& col, int& row) const;

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Paint() override;
    void Resize() override;
    void WndProc(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) override;
    virtual bool SelectCell(int col, int row);
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);

private:
    // Moves the current cell after OnSelectCell allows it; false when it stays.
    bool MoveCurrent(int col, int row);
    void ScrollMessage(WPARAM wParam);
    void UpdateScrollBar();
    void ResizeCells();
    int LineWidth(bool vertical) const;
    int ColumnLeft(int col) const;
    int RowTop(int row) const;
    // The largest TopRow that still fills the client area.
    int MaxTopRow() const;
    int FitRows() const;
    TGridDrawState StateOf(int col, int row);

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    std::vector<int> m_colWidths;
    int m_gridLineWidth = 1;
    TGridOptions m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    bool m_defaultDrawing = true;
    TScrollStyle m_scrollBars = ssBoth;
    std::map<std::pair<int, int>, AnsiString> m_cells; // the texts set, by row and column
    int m_col = 1;
    int m_row = 1;
    int m_topRow = 1;
};
