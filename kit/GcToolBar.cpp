/*
 * Lines up child components in a row or column and paints the bar around them from skin pictures.
 * IsHorizontal picks the orientation anew in each pass, and with it the set of picture names.
 * GetPreferredSize, DoLayout and Paint share the same arithmetic of end pieces, gaps and dividers,
 * so a change to one of them needs the matching change in the others. Paint takes the divider
 * places from the children's positions, so it relies on DoLayout having moved them.
 */
#include "kit/GcToolBar.h"

#include "kit/GBitmap.h"
#include "kit/GCanvas.h"
#include "kit/GSkin.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// The snippet names for one orientation, so the code for rows and columns can differ in a table
// instead of in branches.
struct PieceNames {
    const char* start;
    const char* end;
    const char* divider;
    const char* gradient;
};

constexpr PieceNames kRow{"LeftEnd", "RightEnd", "HorzDivider", "HorzGradient"};
constexpr PieceNames kColumn{"TopEnd", "BottomEnd", "VertDivider", "VertGradient"};

// Gap between an end piece and the first or last child.
constexpr int kEndGap = 2;

// Draws the gradient piece at every position from 0 to length - 1 along the bar, each copy over
// the one before, in one copy to the canvas: the strip those copies leave (the piece's first
// column or row repeated, then the rest of the last copy) is put together in memory first. A bar
// is a thousand pixels long and its piece one pixel wide.
void DrawToolBarGradient(GCanvas& canvas, const GBitmap& piece, int length, bool horizontal)
{
    const int pieceWidth = piece.GetWidth();
    const int pieceHeight = piece.GetHeight();
    const std::uint32_t* from = piece.GetPixels();
    // A length of at least 1 is also needed below, where length - 1 serves as a count of pixels.
    if (length <= 0 || !from || pieceWidth <= 0 || pieceHeight <= 0)
        return;
    // The last copy starts at length - 1 and keeps its full size. For length 5 and a piece 3 wide
    // the strip is 7 wide: columns 0 to 3 repeat the piece's first column, columns 4 to 6 hold the
    // whole piece.
    const int width = horizontal ? length - 1 + pieceWidth : pieceWidth;
    const int height = horizontal ? pieceHeight : length - 1 + pieceHeight;
    GBitmap strip(width, height);
    std::uint32_t* to = strip.GetPixels();
    if (!to)
        return;
    const auto pieceRow = [&](int y) { return from + static_cast<std::size_t>(y) * pieceWidth; };
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = to + static_cast<std::size_t>(y) * width;
        if (horizontal) {
            const std::uint32_t* source = pieceRow(y);
            std::fill(row, row + length - 1, source[0]);
            std::copy(source, source + pieceWidth, row + length - 1);
        } else {
            // Rows before the last copy repeat the piece's row 0; from y = length - 1 on, the
            // piece's rows follow in order.
            const std::uint32_t* source = pieceRow(y < length ? 0 : y - (length - 1));
            std::copy(source, source + pieceWidth, row);
        }
    }
    canvas.DrawBitmap(GPoint(0, 0), strip);
}

} // namespace

GcToolBar::GcToolBar(GcContainer* owner, GSkin* skin) : GcContainer(owner, nullptr), m_skin(skin) {}

GcToolBar::~GcToolBar() = default;

GBitmap* GcToolBar::Piece(const char* name) const
{
    GBitmap* piece = m_skin ? m_skin->GetSnippet(name) : nullptr;
    // A snippet with a null bitmap counts as missing too, so callers need to test only the
    // pointer.
    return piece && !piece->IsNull() ? piece : nullptr;
}

int GcToolBar::Length(const GBitmap* piece, bool horizontal) const
{
    if (!piece)
        return 0;
    return horizontal ? piece->GetWidth() : piece->GetHeight();
}

bool GcToolBar::IsHorizontal() const
{
    const GcContainer* parent = GetParent();
    // Without a parent there is no region to ask for, and the bar is a row.
    if (!parent)
        return true;
    const std::uint8_t region = parent->GetLayoutRegion();
    return region != RegionWest && region != RegionEast;
}

GSize GcToolBar::GetPreferredSize()
{
    const bool horizontal = IsHorizontal();
    const PieceNames& names = horizontal ? kRow : kColumn;
    // With ends of 6, three children 20 wide and dividers of 2, a row needs 12 + 4 + 60 + 4 = 80.
    int along = Length(Piece(names.start), horizontal) + Length(Piece(names.end), horizontal) + 2 * kEndGap;
    const GcComponentVector& children = GetChildren();
    for (GcComponent* child : children)
        along += horizontal ? child->GetWidth() : child->GetHeight();
    // The test matters because size() is unsigned: size() - 1 would wrap around for an empty bar.
    if (!children.empty())
        along += static_cast<int>(children.size() - 1) * Length(Piece(names.divider), horizontal);
    const int across = m_skin ? m_skin->GetIntValue(horizontal ? "Height" : "Width") : 0;
    return horizontal ? GSize(along, across) : GSize(across, along);
}

void GcToolBar::DoLayout()
{
    const bool horizontal = IsHorizontal();
    const PieceNames& names = horizontal ? kRow : kColumn;
    const int divider = Length(Piece(names.divider), horizontal);
    // With a start piece of 6, dividers of 2 and children 20 wide, the children land at 8, 30 and
    // 52.
    int at = Length(Piece(names.start), horizontal) + kEndGap;
    if (horizontal) {
        const int height = m_skin ? m_skin->GetIntValue("Height") : 0;
        for (GcComponent* child : GetChildren()) {
            // A child higher than the skin's "Height" gets a negative y and sticks out evenly
            // above and below.
            child->MoveTo(at, (height - child->GetHeight()) / 2);
            at += child->GetWidth() + divider;
        }
        return;
    }
    const int offsetX = m_skin ? m_skin->GetIntValue("ButtonOffsetX") : 0;
    for (GcComponent* child : GetChildren()) {
        child->MoveTo(offsetX, at);
        at += child->GetHeight() + divider;
    }
}

void GcToolBar::Paint(GCanvas& canvas)
{
    const bool horizontal = IsHorizontal();
    const PieceNames& names = horizontal ? kRow : kColumn;
    const int length = horizontal ? GetWidth() : GetHeight();
    // The gradient goes first, since the end pieces and dividers are drawn over it.
    if (const GBitmap* gradient = Piece(names.gradient))
        DrawToolBarGradient(canvas, *gradient, length, horizontal);
    if (const GBitmap* start = Piece(names.start))
        canvas.DrawBitmap(GPoint(0, 0), *start);
    if (const GBitmap* divider = Piece(names.divider)) {
        const int dividerLength = Length(divider, horizontal);
        const GcComponentVector& children = GetChildren();
        for (std::size_t i = 1; i < children.size(); ++i) {
            const GcComponent* child = children[i];
            // Only the picture is left out; DoLayout still keeps the divider's space in front of
            // such a child.
            if (horizontal && (child->GetFlags() & FlagNoDivider))
                continue;
            // The divider fills the space DoLayout left before the child: a child at 30 with a
            // divider of 2 has it at 28.
            canvas.DrawBitmap(horizontal ? GPoint(child->GetLeft() - dividerLength, 0)
                                         : GPoint(0, child->GetTop() - dividerLength),
                              *divider);
        }
    }
    if (const GBitmap* end = Piece(names.end)) {
        // Placed from the bar's actual length, so the end piece stays at the far edge when the bar
        // is longer than preferred.
        const int endLength = Length(end, horizontal);
        canvas.DrawBitmap(horizontal ? GPoint(length - endLength, 0) : GPoint(0, length - endLength), *end);
    }
}
