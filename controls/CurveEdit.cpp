/*
 * Edits a curve's level table, columns and levels 0 to 255, with the mouse: through control points
 * or, in mode kFreehand, by drawing into the table itself. ToTable turns mouse positions into
 * table units and Paint maps them back. In the point modes a press picks or adds a point, moves
 * drag it, and the table is rebuilt after the edit. m_selected is the index of the dragged point,
 * and m_removed is the place of a point that the current drag has pushed out.
 */
#include "controls/CurveEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kHitRange = 8;

// The range is a square in table units, not pixels, with its edges included: a point at x 100 is
// hit from 92 to 108.
bool Under(const GPoint& point, const GPoint& p)
{
    return std::abs(point.x - p.x) <= kHitRange && std::abs(point.y - p.y) <= kHitRange;
}

// Takes 64 bits so that DrawFreehand's sum is clamped before it is narrowed to int.
int Level(long long v)
{
    return static_cast<int>(std::clamp(v, 0LL, 255LL));
}

} // namespace

TCurveEdit::TCurveEdit(TComponent* owner) : TCustomControl(owner)
{
    SetDoubleBuffered(true);
    SetControlStyle(ControlStyle() | csCaptureMouse);
}

// Going through SetMode rebuilds the new channel's table from its points, unless the mode is
// freehand; LoadChannel takes the table as it stands.
void TCurveEdit::SetChannel(CurveChannel* channel)
{
    m_channel = channel;
    SetMode(m_mode);
}

void TCurveEdit::SetMode(int mode)
{
    if (!m_channel)
        return;
    m_mode = mode;
    // Freehand keeps the present table, so drawing by hand starts from the curve last shown.
    if (mode != kFreehand)
        m_channel->RebuildTable(mode);
    Invalidate();
}

void TCurveEdit::LoadChannel(CurveChannel* channel)
{
    m_channel = channel;
    // Both are indexes into the former channel's points and mean nothing in the new one.
    m_selected = -1;
    m_removed = -1;
    Invalidate();
}

void TCurveEdit::LoadMode(int mode)
{
    m_mode = mode;
    Invalidate();
}

void TCurveEdit::SetCurveColor(TColor color)
{
    m_curveColor = color;
    Invalidate();
}

// The result is not clamped, so callers must limit it before indexing the table. At scale 1, pixel
// (1, 256) gives (0, 0) and pixel (256, 1) gives (255, 255). The test is written as a negation so
// that a scale that is not a number is refused as well.
bool TCurveEdit::ToTable(int px, int py, GPoint& p) const
{
    const double s = Scale();
    if (!(s > 0))
        return false;
    p = GPoint(static_cast<int>(std::trunc(px / s)) - 1, 256 - static_cast<int>(std::trunc(py / s)));
    return true;
}

void TCurveEdit::FindPoint(const GPoint& p)
{
    const GVector<GPoint>& points = m_channel->Points();
    const int n = static_cast<int>(points.size());
    m_selected = -1;
    if (n == 0)
        return;
    if (p.x <= points[0].x) {
        m_selected = Under(points[0], p) ? 0 : -1;
        return;
    }
    if (p.x >= points[n - 1].x) {
        m_selected = Under(points[n - 1], p) ? n - 1 : -1;
        return;
    }
    // Every interval holding p.x tests again (p.x may equal a point's x), so the last one decides.
    for (int i = 0; i + 1 < n; ++i) {
        if (points[i].x > p.x || p.x > points[i + 1].x)
            continue;
        m_selected = -1;
        // The neighbour nearer in x is tried first, and a tie goes to the right one: between
        // points at 100 and 110, x 104 tries the left first, 105 the right.
        const bool leftNearer = std::abs(p.x - points[i].x) < std::abs(p.x - points[i + 1].x);
        const int first = leftNearer ? i : i + 1;
        const int second = leftNearer ? i + 1 : i;
        if (Under(points[first], p))
            m_selected = first;
        else if (Under(points[second], p))
            m_selected = second;
    }
}

bool TCurveEdit::AnyPointUnder(const GPoint& p) const
{
    for (const GPoint& point : m_channel->Points())
        if (Under(point, p))
            return true;
    return false;
}

void TCurveEdit::AddPoint(const GPoint& p)
{
    GVector<GPoint>& points = m_channel->Points();
    if (static_cast<int>(points.size()) >= CurveChannel::kMaxPoints)
        return;
    points.push_back(p);
    // The other methods rely on points ordered by x. A new point lands behind those already at the
    // same x.
    std::stable_sort(points.begin(), points.end(), [](const GPoint& a, const GPoint& b) { return a.x < b.x; });
}

// Keeps the points strictly ascending in x after the one at index has moved. With more than two
// points, one that reaches or passes a neighbour is taken out, and its index is kept so that
// RestorePoint can put it back later in the drag.
void TCurveEdit::CheckPointOrder(int index)
{
    GVector<GPoint>& points = m_channel->Points();
    const int n = static_cast<int>(points.size());
    if (n == 2) {
        // Two points are never taken out. Moving apart goes down by one, or up from 0, so no
        // point leaves the table (a stored curve with a point at -1 could not be read back).
        if (points[0].x == points[1].x)
            points[index].x += points[index].x > 0 ? -1 : 1;
        if (points[1].x < points[0].x) {
            std::swap(points[0], points[1]);
            // The dragged point has changed places, so the selection follows it. With both points
            // at 0 and index 0, the first moves to 1, is swapped behind the other and stays
            // selected as 1.
            m_selected = 1 - m_selected;
        }
        return;
    }
    const bool leftBlocked = index > 0 && points[index - 1].x >= points[index].x;
    const bool rightBlocked = index + 1 < n && points[index + 1].x <= points[index].x;
    if (!leftBlocked && !rightBlocked)
        return;
    points.erase(points.begin() + index);
    m_selected = -1;
    m_removed = index;
}

void TCurveEdit::RestorePoint(const GPoint& p)
{
    GVector<GPoint>& points = m_channel->Points();
    const int n = static_cast<int>(points.size());
    const int r = m_removed;
    // The point returns only when strictly between the neighbours of its old place; at either end
    // of the list there is just one neighbour to respect.
    const bool fits = (r == 0 && n > 0 && p.x < points[0].x) ||
                      (r > 0 && r < n && points[r - 1].x < p.x && p.x < points[r].x) ||
                      (r == n && n > 0 && points[n - 1].x < p.x);
    if (!fits)
        return;
    points.insert(points.begin() + r, p);
    m_selected = r;
}

void TCurveEdit::DrawFreehand(const GPoint& from, const GPoint& to)
{
    // Ordered by x; on one column the new position's level is taken.
    const GPoint& a = from.x < to.x ? from : to;
    const GPoint& b = from.x < to.x ? to : from;
    // 64-bit: positions of a captured mouse far outside the control still fit.
    const long long slope16 = a.x == b.x ? 0 : (static_cast<long long>(a.y - b.y) * 65536) / (b.x - a.x);
    std::uint8_t* table = m_channel->Table();
    // Only columns inside the table are written, but the slope comes from the unclipped ends, so a
    // stroke from outside enters at the right level. From (10, 100) to (14, 108) the slope is
    // -131072, and column 12 gets 100 + (262144 >> 16) = 104.
    for (int x = std::max(a.x, 0); x <= std::min(b.x, 255); ++x)
        table[x] = static_cast<std::uint8_t>(Level(a.y + ((static_cast<long long>(a.x - x) * slope16) >> 16)));
}

void TCurveEdit::UpdateCursor(const GPoint& p)
{
    SetCursor(m_mode != kFreehand && AnyPointUnder(p) ? crCross : crDefault);
}

void TCurveEdit::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TCurveEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    GPoint p;
    if (button == mbLeft && m_channel && ToTable(x, y, p)) {
        m_removed = -1;
        // Kept in every mode, as the first freehand move draws its line from here.
        m_last = p;
        if (m_mode != kFreehand) {
            FindPoint(p);
            if (m_selected < 0) {
                AddPoint(p);
                FindPoint(p);
            }
            if (m_selected >= 0) {
                // The position may lie outside the table, so it is clamped first; the order check
                // must then see the clamped x, and the rebuild must follow any removal.
                m_channel->Points()[m_selected] = GPoint(Level(p.x), Level(p.y));
                CheckPointOrder(m_selected);
                m_channel->RebuildTable(m_mode);
            }
        } else if (p.x >= 0 && p.x <= 255) {
            m_channel->Table()[p.x] = static_cast<std::uint8_t>(Level(p.y));
        }
        UpdateCursor(p);
        Invalidate();
        Changed();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCurveEdit::MouseMove(TShiftState shift, int x, int y)
{
    GPoint p;
    if (!m_channel || !ToTable(x, y, p))
        return;
    UpdateCursor(p);
    if (!(shift & ssLeft))
        return;
    const GPoint previous = m_last;
    m_last = p;
    if (m_mode == kFreehand) {
        DrawFreehand(previous, p);
    } else {
        const GPoint clamped(Level(p.x), Level(p.y));
        if (m_selected >= 0) {
            m_channel->Points()[m_selected] = clamped;
            CheckPointOrder(m_selected);
            m_channel->RebuildTable(m_mode);
        } else if (m_removed >= 0) {
            // The pushed-out point comes back under the mouse once it fits; until then the table
            // stays as rebuilt without it.
            RestorePoint(clamped);
            if (m_selected >= 0)
                m_channel->RebuildTable(m_mode);
        }
    }
    Invalidate();
    Changed();
    TCustomControl::MouseMove(shift, x, y);
}

void TCurveEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    m_selected = -1;
    Invalidate();
    TCustomControl::MouseUp(button, shift, x, y);
}

void TCurveEdit::Paint()
{
    if (!m_channel)
        return;
    TCanvas* canvas = Canvas();
    const int w = Width();
    const int h = Height();
    const double s = Scale();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(0xDDDDDD);
    canvas->FillRect(TRect(0, 0, w, h));

    canvas->Pen()->SetStyle(psDot);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Brush()->SetStyle(bsClear);
    for (int k = 1; k <= 3; ++k) {
        // At width 258 the lines fall at 64, 128 and 192.
        const int g = ((w - 2) / 4) * k;
        canvas->MoveTo(1, g);
        canvas->LineTo(w - 1, g);
        canvas->MoveTo(g, 1);
        canvas->LineTo(g, h - 1);
    }

    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(m_curveColor);
    const std::uint8_t* table = m_channel->Table();
    canvas->MoveTo(1, 256);
    for (int i = 1; i <= 255; ++i)
        canvas->LineTo(static_cast<int>((i + 1) * s), static_cast<int>((256 - table[i]) * s));

    canvas->Pen()->SetColor(clBtnShadow);
    canvas->MoveTo(0, h - 1);
    canvas->LineTo(0, 0);
    canvas->LineTo(w - 1, 0);
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->LineTo(w - 1, h - 1);
    canvas->LineTo(0, h - 1);

    if (m_mode == kFreehand)
        return;
    canvas->Pen()->SetColor(m_curveColor);
    const GVector<GPoint>& points = m_channel->Points();
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        // At scale 1 the square's middle is at (x + 1, 256 - y), the same place the curve line
        // gives that column and level.
        const int left = static_cast<int>(points[i].x * s - 2 + 1);
        const int top = static_cast<int>((253 - points[i].y) * s + 1);
        canvas->Brush()->SetColor(clRed);
        canvas->Brush()->SetStyle(i == m_selected ? bsSolid : bsClear);
        canvas->Rectangle(left, top, left + 4, top + 4);
    }
}
