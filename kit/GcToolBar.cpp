#include "kit/GcToolBar.h"

#include "kit/GBitmap.h"
#include "kit/GCanvas.h"
#include "kit/GSkin.h"

namespace {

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

} // namespace

GcToolBar::GcToolBar(GcContainer* owner, GSkin* skin) : GcContainer(owner, nullptr), m_skin(skin) {}

GcToolBar::~GcToolBar() = default;

GBitmap* GcToolBar::Piece(const char* name) const
{
    GBitmap* piece = m_skin ? m_skin->GetSnippet(name) : nullptr;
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
    if (!parent)
        return true;
    const std::uint8_t region = parent->GetLayoutRegion();
    return region != RegionWest && region != RegionEast;
}

GSize GcToolBar::GetPreferredSize()
{
    const bool horizontal = IsHorizontal();
    const PieceNames& names = horizontal ? kRow : kColumn;
    int along = Length(Piece(names.start), horizontal) + Length(Piece(names.end), horizontal) + 2 * kEndGap;
    const GcComponentVector& children = GetChildren();
    for (GcComponent* child : children)
        along += horizontal ? child->GetWidth() : child->GetHeight();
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
    int at = Length(Piece(names.start), horizontal) + kEndGap;
    if (horizontal) {
        const int height = m_skin ? m_skin->GetIntValue("Height") : 0;
        for (GcComponent* child : GetChildren()) {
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
    if (const GBitmap* gradient = Piece(names.gradient)) {
        for (int at = 0; at < length; ++at)
            canvas.DrawBitmap(horizontal ? GPoint(at, 0) : GPoint(0, at), *gradient);
    }
    if (const GBitmap* start = Piece(names.start))
        canvas.DrawBitmap(GPoint(0, 0), *start);
    if (const GBitmap* divider = Piece(names.divider)) {
        const int dividerLength = Length(divider, horizontal);
        const GcComponentVector& children = GetChildren();
        for (std::size_t i = 1; i < children.size(); ++i) {
            const GcComponent* child = children[i];
            if (horizontal && (child->GetFlags() & FlagNoDivider))
                continue;
            canvas.DrawBitmap(horizontal ? GPoint(child->GetLeft() - dividerLength, 0)
                                         : GPoint(0, child->GetTop() - dividerLength),
                              *divider);
        }
    }
    if (const GBitmap* end = Piece(names.end)) {
        const int endLength = Length(end, horizontal);
        canvas.DrawBitmap(horizontal ? GPoint(length - endLength, 0) : GPoint(0, length - endLength), *end);
    }
}
