/*
 * Keeps a position, the thumb's pixel and the painted bar in step. PlaceThumb turns the position
 * into a pixel, and PositionOfPixel goes the other way for dragging. Arrow keys, wheel and double
 * click go through SetPosition, which clamps, repaints and reports; a drag goes through
 * MoveThumbTo, which reports each change as tracking until MouseUp reports the finished one.
 * PaintBackground builds the picture in m_buffer and copies it out in one step.
 */
#include "kit/GcTrackBar.h"

#include "kit/GcXmlRead.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <climits>

namespace {

constexpr const char* kRailName = "BMP_TRACKBAR_RAIL";
constexpr const char* kThumbName = "BMP_TRACKBAR_THUMB";
constexpr const char* kGradientThumbName = "BMP_TRACKBAR_THUMB_GRAD";

// The gradient background runs from near white at the top to these at the bottom.
constexpr int kGradientTop = 254;
constexpr int kGradientBottomRed = 219;
constexpr int kGradientBottomGreen = 222;
constexpr int kGradientBottomBlue = 229;

// Brings 64-bit results back into int by limiting them. Adding 0LL gives both bounds the type of
// value, which std::clamp requires.
int ToInt(long long value)
{
    return static_cast<int>(std::clamp(value, 0LL + INT_MIN, 0LL + INT_MAX));
}

std::unique_ptr<TBitmap> LoadProgramBitmap(const char* name)
{
    auto bitmap = std::make_unique<TBitmap>();
    // A null module name means the running executable, so the bitmaps have to be among its own
    // resources.
    bitmap->LoadFromResourceName(GetModuleHandleA(nullptr), name);
    return bitmap;
}

// A channel of gradient row i of h rows (integer division toward zero).
int GradientChannel(int bottom, int i, int h)
{
    // A single row has no run from top to bottom, and h - 1 would be a division by zero.
    if (h <= 1)
        return kGradientTop;
    // For bottom 219 and 20 rows, row 10 gives 254 + (10 x -35) / 19 = 236, and row 19 gives
    // exactly 219.
    return kGradientTop + (i * (bottom - kGradientTop)) / (h - 1);
}

} // namespace

GcTrackBar::GcTrackBar(GcContainer* owner)
    : GcComponent(owner), m_rail(LoadProgramBitmap(kRailName)), m_thumb(LoadProgramBitmap(kThumbName)),
      m_buffer(std::make_unique<TBitmap>())
{
}

GcTrackBar::~GcTrackBar()
{
    m_onChange.reset();
}

int GcTrackBar::GetThumbWidth() const
{
    return m_thumb ? m_thumb->Width() : 0;
}

// ---- Position ----------------------------------------------------------------------------------

void GcTrackBar::SetPosition(int value, bool notify)
{
    if (value > m_max)
        value = m_max;
    // Checked after the maximum, so the minimum wins when the two are reversed: a range of 10 to 5
    // always gives 10.
    if (value < m_min)
        value = m_min;
    if (value == m_position)
        return;
    // The position and the thumb are up to date before the callback runs, so an owner can read
    // both from it.
    m_position = value;
    PlaceThumb();
    Repaint();
    if (notify)
        Notify(false);
}

void GcTrackBar::StorePosition(int value)
{
    m_position = value;
    PlaceThumb();
}

void GcTrackBar::SetGradientThumb(bool gradient)
{
    m_gradient = gradient;
    m_thumb = LoadProgramBitmap(gradient ? kGradientThumbName : kThumbName);
    Invalidate();
}

void GcTrackBar::SetOnChange(ChangeCallback* callback)
{
    m_onChange.reset(callback);
}

void GcTrackBar::Notify(bool tracking)
{
    if (m_onChange)
        (*m_onChange)(this, tracking);
}

// ---- Geometry ----------------------------------------------------------------------------------

void GcTrackBar::PlaceThumb()
{
    m_thumbY = kThumbTop;
    // Widened before subtracting, as the full int range does not fit in an int.
    const long long span = static_cast<long long>(m_max) - m_min;
    const long long travel = static_cast<long long>(GetWidth()) - GetThumbWidth();
    if (span <= 0 || travel <= 0) {
        m_thumbX = 0;
        return;
    }
    // A position stored outside the range (a template's) keeps the thumb on the rail.
    const long long x = ((static_cast<long long>(m_position) - m_min) * travel) / span;
    m_thumbX = ToInt(std::clamp(x, 0LL, travel));
}

int GcTrackBar::PositionOfPixel(int x) const
{
    const long long span = static_cast<long long>(m_max) - m_min;
    const long long travel = static_cast<long long>(GetWidth()) - GetThumbWidth();
    if (span <= 0 || travel <= 0)
        return m_min;
    // With 200 pixels of travel and a range of 0 to 100, pixels 100 and 101 both give 50, and only
    // pixel 200 gives 100.
    return ToInt((static_cast<long long>(x) * span) / travel + m_min);
}

void GcTrackBar::MoveThumbTo(int mouseX)
{
    const int thumb = GetThumbWidth();
    const long long width = GetWidth();
    // Centres the thumb on the pointer and keeps it on the bar: with a thumb 11 wide, mouse x 60
    // puts its left edge at 55.
    long long x = std::max(static_cast<long long>(mouseX) - thumb / 2, 0LL);
    if (x + thumb >= width)
        x = std::max(width - thumb, 0LL);
    // The thumb keeps the pointer's pixel instead of the one belonging to the rounded position, so
    // it follows the mouse smoothly.
    m_thumbX = ToInt(x);
    const int position = PositionOfPixel(m_thumbX);
    if (position == m_position)
        return;
    // Stored directly, because SetPosition would call PlaceThumb and pull the thumb away from the
    // pointer.
    m_position = position;
    Repaint();
    Notify(true);
}

void GcTrackBar::Resized()
{
    // The thumb's pixel depends on the component's width, so it has to be worked out again.
    PlaceThumb();
    m_buffer->SetSize(GetWidth(), GetHeight());
}

// ---- Input -------------------------------------------------------------------------------------

void GcTrackBar::MouseDown(TShiftState shift, const GPoint& point)
{
    // Otherwise the second press would move the thumb to the pointer and replace the press
    // position, against the double click's return to the default.
    if (shift & ssDouble)
        return;
    if (!IsFocused())
        SetFocus();
    CaptureMouse();
    MoveThumbTo(point.x);
    m_pressPosition = m_position;
}

void GcTrackBar::MouseMove(TShiftState shift, const GPoint& point)
{
    if (shift & ssLeft)
        MoveThumbTo(point.x);
}

void GcTrackBar::MouseUp(TShiftState shift, const GPoint& point)
{
    (void)shift;
    (void)point;
    ReleaseMouse();
    Notify(false);
}

void GcTrackBar::DblClick()
{
    // When the bar already stands at the default, SetPosition returns early and the callback is
    // not called.
    SetPosition(m_defaultPosition, true);
}

bool GcTrackBar::HandleMessage(TMessage& message)
{
    int step = 0;
    if (message.Msg == WM_MOUSEWHEEL) {
        // Only the sign of the delta counts, so a delta of 240 moves one step just like 120.
        step = GET_WHEEL_DELTA_WPARAM(message.WParam) < 1 ? -1 : 1;
    } else if (message.Msg == CN_KEYDOWN) {
        if (message.WParam == VK_LEFT || message.WParam == VK_DOWN)
            step = -1;
        else if (message.WParam == VK_UP || message.WParam == VK_RIGHT)
            step = 1;
    }
    if (step == 0)
        return false;
    // The sum is made in 64 bits, so a step beyond INT_MAX cannot overflow. At an end of the range
    // the position stays and nothing is reported, but the message still counts as handled.
    SetPosition(ToInt(static_cast<long long>(m_position) + step), true);
    // In the VCL a nonzero result marks the key as processed, so it is not passed on.
    message.Result = message.Msg == CN_KEYDOWN ? 1 : 0;
    return true;
}

// ---- Painting ----------------------------------------------------------------------------------

void GcTrackBar::PaintBackground(TCanvas* canvas)
{
    if (!canvas || !canvas->Handle())
        return;
    const int width = GetWidth();
    const int height = GetHeight();
    // Checks the size again before painting; if the buffer cannot be resized, nothing is painted.
    if ((m_buffer->Width() != width || m_buffer->Height() != height) && !m_buffer->SetSize(width, height))
        return;
    if (m_buffer->Empty())
        return;
    // Background, rail and thumb are drawn in this order, each over the one before, and reach the
    // screen together, which avoids flicker.
    TCanvas* target = m_buffer->Canvas();
    if (m_gradient)
        PaintGradient(target, width, height);
    else
        GcComponent::PaintBackground(target);
    HDC dc = target->Handle();
    PaintRail(dc, width);
    if (m_thumb && !m_thumb->Empty())
        BitBlt(dc, m_thumbX, m_thumbY, m_thumb->Width(), m_thumb->Height(), m_thumb->Canvas()->Handle(), 0, 0,
               SRCCOPY);
    canvas->Draw(0, 0, m_buffer.get());
}

void GcTrackBar::PaintGradient(TCanvas* canvas, int width, int height)
{
    for (int i = 0; i < height; ++i) {
        const COLORREF colour = RGB(GradientChannel(kGradientBottomRed, i, height),
                                    GradientChannel(kGradientBottomGreen, i, height),
                                    GradientChannel(kGradientBottomBlue, i, height));
        // FillRect leaves out the right and bottom edges, so this covers exactly one pixel row.
        const RECT row{0, i, width, i + 1};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(canvas->Handle(), &row, brush);
        // Each row makes its own brush; without this every paint would leak one GDI object per
        // row.
        DeleteObject(brush);
    }
}

void GcTrackBar::PaintRail(HDC dc, int width)
{
    // A smaller bitmap does not hold both caps, so no rail is drawn from it.
    if (!m_rail || m_rail->Width() < 2 * kCapWidth || m_rail->Height() < kRailHeight)
        return;
    HDC rail = m_rail->Canvas()->Handle();
    BitBlt(dc, 0, kRailTop, kCapWidth, kRailHeight, rail, 0, 0, SRCCOPY);
    // The last column of the left cap fills every column from 7 to W - 8.
    const int middle = width - 2 * kCapWidth;
    if (middle > 0)
        StretchBlt(dc, kCapWidth, kRailTop, middle, kRailHeight, rail, kCapWidth - 1, 0, 1, kRailHeight, SRCCOPY);
    // At width 100 the middle covers columns 7 to 92 and this cap starts at 93. On a bar narrower
    // than two caps it starts at 7, so it does not cover the left cap.
    BitBlt(dc, std::max(kCapWidth, width - kCapWidth), kRailTop, kCapWidth, kRailHeight, rail, kCapWidth, 0, SRCCOPY);
}

bool GcTrackBar::LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components)
{
    if (!GcComponent::LoadFromXml(element, components))
        return false;
    // The range is read before the position, since StorePosition places the thumb by it.
    XmlInt(element, "Min", m_min);
    XmlInt(element, "Max", m_max);
    int position = m_position;
    if (XmlInt(element, "Pos", position))
        StorePosition(position);
    // Taken after "Pos" has been read, so a missing "DefPos" falls back to the loaded position.
    int defaultPosition = m_position;
    XmlInt(element, "DefPos", defaultPosition);
    m_defaultPosition = defaultPosition;
    return true;
}
