/*
 * Draws three hue, saturation and brightness pickers and a vertical colour bar, and turns mouse
 * positions into values. For the pickers, the shared window procedure calls MapPoint, which
 * converts the point and hands it to SetHSB; OnChange follows. Painting computes pixels into a row
 * buffer and copies it out line by line, then adds the markers. Markers are drawn in an inverting
 * mode, so drawing one again at the same place removes it; each change must therefore draw the old
 * marker before the fields change and the new one after. The bar draws its strip from Colors and
 * replaces its pointer in a similar order.
 */
#include "kit/ColorPickers.h"

#include "document/ColorSpace.h"
#include "kit/GCanvas.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Both the size of the row buffer and the widest picture Paint accepts for the wheel and the
// square; a wider one would write past the buffer.
constexpr int kWheelRow = 256;
constexpr int kCombinationRow = 512;

// The fraction is dropped, so an offset of (1, 1) counts as 1. Squaring in double avoids integer
// overflow for far points.
int Distance(int dx, int dy)
{
    return static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

int Channel(std::uint32_t colorRef, int shift)
{
    return static_cast<int>((colorRef >> shift) & 255);
}

// The pure hue at full saturation and brightness, used as the top right corner of the squares.
std::uint32_t HueColorRef(float hue)
{
    float r, g, b;
    HsvToRgb(hue, 1, 1, r, g, b);
    return PackRGB(r, g, b);
}

// A 0x00BBGGRR colour from a button-face system colour.
std::uint32_t ButtonFace()
{
    return ColorToRGB(clBtnFace) & 0xFFFFFF;
}

// Converts between red in the low byte and red in the high byte: 0x112233 becomes 0x332211.
// Applying it twice gives the colour back, apart from the top byte, which is dropped.
std::uint32_t SwapRedBlue(std::uint32_t c)
{
    return ((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255);
}

// The cast to short keeps the sign. During a captured drag the pointer can be left of the control,
// and 0xFFFF must then read as -1, not 65535.
int PointX(LPARAM lParam)
{
    return static_cast<short>(lParam & 0xFFFF);
}

int PointY(LPARAM lParam)
{
    return static_cast<short>((lParam >> 16) & 0xFFFF);
}

} // namespace

// Angle in degrees from the positive x axis, growing clockwise on screen because y points down.
// The arctangent covers just the right half, so the other cases are shifted: (1, -1) gives -45 +
// 360 = 315, (-1, 1) gives -45 + 180 = 135, and (0, -1) gives 90 + 180 = 270. The centre (0, 0)
// yields 90.
float PickerAngle(int dx, int dy)
{
    double a = dx == 0 ? std::numbers::pi / 2 : std::atan(static_cast<double>(dy) / dx);
    if (dy < 0 && dx > 0)
        a += 2 * std::numbers::pi;
    if (dy < 0 && dx == 0)
        a += std::numbers::pi;
    if (dx < 0)
        a += std::numbers::pi;
    return static_cast<float>(a * 180 / std::numbers::pi);
}

// ---- Shared HSB picker ------------------------------------------------------------------------

TColorPickerBase::TColorPickerBase(TComponent* owner, int rowWidth) : TGraphicControl(owner), m_row(rowWidth)
{
    // Mouse capture keeps move messages coming when a drag leaves the control; the FromPoint
    // methods limit such points.
    SetControlStyle(ControlStyle() | csCaptureMouse | csClickEvents);
}

TColorPickerBase::~TColorPickerBase() = default;

// Takes red in the low byte and returns it in the high byte, the order used in the row buffer:
// 0x0000FF becomes 0xFF0000. The tables are applied per channel on the way.
std::uint32_t TColorPickerBase::RowPixel(std::uint32_t colorRef, const std::uint8_t* tables)
{
    int r = Channel(colorRef, 0), g = Channel(colorRef, 8), b = Channel(colorRef, 16);
    if (tables) {
        r = tables[r];
        g = tables[256 + g];
        b = tables[512 + b];
    }
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// Copies the first width pixels of the buffer to one screen line, so callers fill it from index 0
// whatever x is. The width must not exceed the buffer.
void TColorPickerBase::CopyRow(int x, int y, int width)
{
    GCanvas canvas(Canvas()->Handle());
    canvas.StretchBits(GRect(x, y, x + width, y + 1), GRect(0, 0, width, 1), m_row.data(), GSize(width, 1));
}

void TColorPickerBase::DrawMarker(int left, int top, int right, int bottom)
{
    TCanvas* canvas = Canvas();
    TPen* pen = canvas->Pen();
    pen->SetColor(clBlack);
    pen->SetWidth(1);
    pen->SetStyle(psSolid);
    // In this mode a second identical rectangle restores the pixels below, which is how the SetHSB
    // methods erase a marker. The clear brush keeps the inside untouched.
    pen->SetMode(pmNotXor);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(left, top, right, bottom);
    // Back to plain copying, so that later drawing with this pen does not invert.
    pen->SetMode(pmCopy);
}

void TColorPickerBase::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        m_tracking = true;
        message.Result = 0;
        if (message.WParam & MK_LBUTTON) {
            // The last argument marks the start of a drag; the ring and square picker uses it to
            // choose which part the drag controls.
            MapPoint(PointX(message.LParam), PointY(message.LParam), true);
            if (OnChange)
                OnChange(this);
        }
        break;
    case WM_MOUSEMOVE:
        if (m_tracking) {
            message.Result = 0;
            // The button is no longer down although tracking is on, so the move changes nothing
            // and is not passed on.
            if (!(message.WParam & MK_LBUTTON))
                return;
            MapPoint(PointX(message.LParam), PointY(message.LParam), false);
            if (OnChange)
                OnChange(this);
        }
        break;
    case WM_LBUTTONUP:
        m_tracking = false;
        break;
    default:
        break;
    }
    // Presses, releases and moves that were not cut short above still reach the base class.
    TGraphicControl::WndProc(message);
}

// ---- Wheel ------------------------------------------------------------------------------------

TColorWheel::TColorWheel(TComponent* owner) : TColorPickerBase(owner, kWheelRow)
{
    // Stored with red in the high byte, because Pixel returns it beside colours in that order and
    // Paint may write it to the row unchanged.
    m_backColor = SwapRedBlue(ButtonFace());
    m_saturation = 0;
    SetBounds(Left(), Top(), 132, 132);
}

// Saturation grows from the centre to the rim and the angle gives the hue. At width 129 the centre
// is 64 and the radius 61, so pixel (125, 64) has hue 0 and saturation 1. The test for d < 1 also
// avoids dividing zero by zero when the radius is 0.
std::uint32_t TColorWheel::Pixel(int w, int i, int j, float brightness, std::uint32_t backColor)
{
    const int c = w / 2, radius = c - 3;
    const int d = Distance(i - c, j - c);
    if (d > radius)
        return backColor;
    const float saturation = d < 1 ? 0.0f : static_cast<float>(d) / static_cast<float>(radius);
    return RowPixel(HsvToRgbPacked(PickerAngle(i - c, j - c), saturation, brightness), nullptr);
}

// Places the marker centre one pixel right of and below the matching point: width 129, hue 0 and
// saturation 1 give (126, 65).
GPoint TColorWheel::Marker(int w, float hue, float saturation)
{
    const int c = w / 2;
    const double a = hue * std::numbers::pi / 180;
    return GPoint(static_cast<int>(c + 1 + std::cos(a) * saturation * (c - 3)),
                  static_cast<int>(c + 1 + std::sin(a) * saturation * (c - 3)));
}

// The reverse of Pixel for a mouse point. Limiting the distance to the radius lets a drag outside
// the disc keep choosing hues at saturation 1.
void TColorWheel::FromPoint(int w, int x, int y, float& hue, float& saturation)
{
    const int c = w / 2, radius = c - 3;
    const int d = std::min(Distance(x - c, y - c), radius);
    hue = PickerAngle(x - c, y - c);
    saturation = d < 1 ? 0.0f : static_cast<float>(d) / static_cast<float>(radius);
}

void TColorWheel::Paint()
{
    bool done = false;
    // A handler may draw the wheel itself and set done, which skips everything below, markers
    // included.
    if (OnPaint)
        OnPaint(this, done);
    const int w = Width();
    // The formulas use one size for both directions, so a control that is not square draws
    // nothing.
    if (done || w < 2 || Height() < 2 || w > kWheelRow || w != Height())
        return;
    for (int j = 0; j < w; ++j) {
        std::uint32_t* row = Row();
        for (int i = 0; i < w; ++i) {
            const std::uint32_t p = Pixel(w, i, j, m_brightness, m_backColor);
            // RowPixel expects red in the low byte while Pixel returns it in the high byte, hence
            // the swap before the tables are applied.
            row[i] = DisplayTables ? RowPixel(SwapRedBlue(p), DisplayTables) : p;
        }
        CopyRow(0, j, w);
    }
    // The rows have just replaced any earlier marker, so this draws it once on clean pixels.
    DrawMarkers();
}

void TColorWheel::DrawMarkers()
{
    const GPoint p = Marker(Width(), m_hue, m_saturation);
    DrawMarker(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
}

void TColorWheel::SetHSB(float hue, float saturation, float brightness)
{
    // Without a parent the call has no effect: the values are not stored either.
    if (!Parent())
        return;
    // Brightness affects every pixel of the disc, so it is repainted whole, and that paint draws
    // the new marker.
    if (brightness != m_brightness) {
        m_hue = hue;
        m_saturation = saturation;
        m_brightness = brightness;
        Invalidate();
        return;
    }
    // Erases the marker at the old position, so it has to run before the fields change.
    DrawMarkers();
    m_hue = hue;
    m_saturation = saturation;
    DrawMarkers();
}

void TColorWheel::MapPoint(int x, int y, bool)
{
    float hue, saturation;
    FromPoint(Width(), x, y, hue, saturation);
    SetHSB(hue, saturation, m_brightness);
}

// ---- Square -----------------------------------------------------------------------------------

TColorRect::TColorRect(TComponent* owner) : TColorPickerBase(owner, kWheelRow)
{
    m_saturation = 1;
    SetBounds(Left(), Top(), 134, 134);
}

// Blends four corners, white and the pure hue above, black below, by column j and then row i. With
// m and n 101 and a red hue, the middle pixel has green 127 at the top edge and 63 halfway down.
// Both sizes must be at least 2, or a or u becomes a zero divisor; Paint checks this.
std::uint32_t TColorRect::Pixel(int m, int n, int j, int i, float hue)
{
    const std::uint32_t topLeft = 0xFFFFFF, topRight = HueColorRef(hue), bottomRight = 0, bottomLeft = 0;
    const int a = m - 1, u = n - 1, b = a - j;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int top = (b * Channel(topLeft, shift) + j * Channel(topRight, shift)) / a;
        const int bottom = (b * Channel(bottomLeft, shift) + j * Channel(bottomRight, shift)) / a;
        out |= static_cast<std::uint32_t>((top * (u - i) + i * bottom) / u) << shift;
    }
    return out;
}

// Returns the left and bottom edges of a 6-pixel box. At 129 x 129 with saturation and brightness
// 1 this is (123, 6), so the box is centred on (126, 3), near the top right corner of the colour
// area.
GPoint TColorRect::Marker(int w, int h, float saturation, float brightness)
{
    const int s = static_cast<int>(saturation * 255), v = static_cast<int>(brightness * 255);
    return GPoint(s * (w - 6) / 255, h - v * (h - 6) / 255);
}

// Measures inside the 3-pixel frame and limits points beyond it. At width 129 the inner size is
// 123, so x = 64 gives 61 / 123, about 0.5; brightness runs the other way, from 1 at the top.
void TColorRect::FromPoint(int w, int h, int x, int y, float& saturation, float& brightness)
{
    const int m = w - 6, n = h - 6;
    if (x <= 3)
        saturation = 0;
    else
        saturation = x - 3 < m ? (m == 0 ? 0.0f : static_cast<float>(x - 3) / static_cast<float>(m)) : 1.0f;
    if (y <= 3)
        brightness = 1;
    else
        brightness = y - 3 < n ? (n == 0 ? 0.0f : 1.0f - static_cast<float>(y - 3) / static_cast<float>(n)) : 0.0f;
}

void TColorRect::Paint()
{
    const int w = Width(), h = Height(), m = w - 6, n = h - 6;
    if (m < 2 || n < 2 || m > kWheelRow)
        return;
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    // The marker can reach into the frame, so the frame is cleared along with the square;
    // otherwise old marker pixels there would be inverted again.
    canvas->FillRect(TRect(0, 0, w, 3));
    canvas->FillRect(TRect(0, h - 3, w, h));
    canvas->FillRect(TRect(0, 3, 3, h - 3));
    canvas->FillRect(TRect(w - 3, 3, w, h - 3));
    for (int i = 0; i < n; ++i) {
        std::uint32_t* row = Row();
        for (int j = 0; j < m; ++j)
            row[j] = RowPixel(Pixel(m, n, j, i, m_hue), DisplayTables);
        CopyRow(3, 3 + i, m);
    }
    DrawMarkers();
}

void TColorRect::DrawMarkers()
{
    const GPoint p = Marker(Width(), Height(), m_saturation, m_brightness);
    DrawMarker(p.x, p.y - 6, p.x + 6, p.y);
}

void TColorRect::SetHSB(float hue, float saturation, float brightness)
{
    // A new hue recolours the whole square, so it is repainted instead of just moving the marker.
    // The values are kept even without a parent; the repaint then has to wait.
    if (hue != m_hue) {
        m_hue = hue;
        m_saturation = saturation;
        m_brightness = brightness;
        if (Parent())
            Invalidate();
        return;
    }
    const bool shown = Parent() != nullptr;
    if (shown)
        DrawMarkers();
    m_saturation = saturation;
    m_brightness = brightness;
    if (shown)
        DrawMarkers();
}

void TColorRect::MapPoint(int x, int y, bool)
{
    float saturation, brightness;
    FromPoint(Width(), Height(), x, y, saturation, brightness);
    SetHSB(m_hue, saturation, brightness);
}

// ---- Ring and square --------------------------------------------------------------------------

TColorCombination::TColorCombination(TComponent* owner) : TColorPickerBase(owner, kCombinationRow)
{
    m_saturation = 1;
    // Kept with red in the low byte, unlike the wheel's background, because Paint sends every
    // pixel through RowPixel.
    m_background = ButtonFace();
    SetBounds(Left(), Top(), 132, 132);
}

// Centre, inner and outer ring radius, first and last coordinate of the square, and its side.
// Width 131 gives 65, 51, 62, 29, 101 and 72. Each division truncates separately, so the span can
// exceed the side by one: width 130 gives 28 to 101 but a side of 72.
TColorCombination::Geometry TColorCombination::GeometryOf(int w)
{
    const int b = w / 2;
    return Geometry{b, (5 * b - 15) / 6, b - 3, 2 * w / 9, 7 * w / 9, 5 * w / 9};
}

std::uint32_t TColorCombination::Pixel(int w, int i, int y, float hue, std::uint32_t background)
{
    const Geometry g = GeometryOf(w);
    const int d = Distance(i - g.b, y - g.b);
    // Ring pixels take their hue from the angle alone, so they do not depend on the hue parameter.
    if (d >= g.inner && d <= g.outer) {
        float r, gr, bl;
        HsvToRgb(PickerAngle(i - g.b, y - g.b), 1, 1, r, gr, bl);
        return static_cast<std::uint32_t>(static_cast<int>(r * 255)) |
               static_cast<std::uint32_t>(static_cast<int>(gr * 255)) << 8 |
               static_cast<std::uint32_t>(static_cast<int>(bl * 255)) << 16;
    }
    // Outside the ring and the square is background. The test of side also protects the divisions
    // below.
    if (i < g.squareFrom || y < g.squareFrom || i > g.squareTo || y > g.squareTo || g.side == 0)
        return background;
    const std::uint32_t corners[4] = {0xFFFFFF, HueColorRef(hue), 0, 0};
    const int h = i - g.squareFrom, f = y - g.squareFrom, m = g.side - h, l = g.side;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int top = (m * Channel(corners[0], shift) + h * Channel(corners[1], shift)) / l;
        const int bottom = (m * Channel(corners[3], shift) + h * Channel(corners[2], shift)) / l;
        // On a last row or column lying one past the side, the weights leave their range and the
        // blend can fall outside a byte; the limit stops it spilling into the neighbouring
        // channel.
        out |= static_cast<std::uint32_t>(std::clamp((top * (l - f) + bottom * f) / l, 0, 255)) << shift;
    }
    return out;
}

// The radius lies about midway across the ring: width 131 gives 65 - 5 - 3 = 57, between 51 and
// 62.
GPoint TColorCombination::RingMarker(int w, float hue)
{
    const int c = w / 2, r = c - w / 24 - 3;
    const double a = hue * std::numbers::pi / 180;
    return GPoint(static_cast<int>(c + 1 + std::cos(a) * r), static_cast<int>(c + 1 + std::sin(a) * r));
}

// Brightness is measured up from the bottom of the square. At 131 x 131, saturation and brightness
// 1 give (101, 30).
GPoint TColorCombination::SquareMarker(int w, int h, float saturation, float brightness)
{
    const int s = static_cast<int>(saturation * 255), v = static_cast<int>(brightness * 255);
    return GPoint(2 * w / 9 + (5 * w / 9) * s / 255, h - 2 * w / 9 - (5 * w / 9) * v / 255);
}

// Everything outside the square counts as ring, including the gap between them and the corners of
// the control, so a press there sets the hue.
std::uint8_t TColorCombination::DragKind(int w, int x, int y)
{
    const Geometry g = GeometryOf(w);
    return x < g.squareFrom || y < g.squareFrom || x > g.squareTo || y > g.squareTo ? DragRing : DragSquare;
}

// Writes just the components that the drag controls: the hue for the ring, the other two for the
// square. Callers must fill in the current values first.
void TColorCombination::FromPoint(int w, std::uint8_t kind, int x, int y, float& hue, float& saturation,
                                  float& brightness)
{
    const Geometry g = GeometryOf(w);
    if (kind == DragRing) {
        hue = PickerAngle(x - w / 2, y - w / 2);
        return;
    }
    const float side = static_cast<float>(g.side);
    // Square points are shifted by 3 before measuring. At width 131, x = 68 becomes 65, and (65 -
    // 29) / 72 gives saturation 0.5.
    const int px = x - 3, py = y - 3;
    if (px < g.squareFrom)
        saturation = 0;
    else if (px > g.squareTo)
        saturation = 1;
    else
        saturation = g.side == 0 ? 0.0f : static_cast<float>(px - g.squareFrom) / side;
    if (py < g.squareFrom)
        brightness = 1;
    else if (py > g.squareTo)
        brightness = 0;
    else
        brightness = g.side == 0 ? 0.0f : 1.0f - static_cast<float>(py - g.squareFrom) / side;
}

void TColorCombination::Paint()
{
    bool done = false;
    if (OnPaint)
        OnPaint(this, done);
    const int w = Width();
    if (done || w < 2 || w > kCombinationRow || Height() < 2 || Height() != w)
        return;
    GCanvas surface(Canvas()->Handle());
    // Limits the pixel work to the area being repainted, such as the inner square that SetHSB
    // invalidates. An empty clip box is taken to mean the whole control.
    GRect clip = surface.GetClipBox();
    if (clip.right <= clip.left || clip.bottom <= clip.top)
        clip = GRect(0, 0, w, w);
    const int left = std::max(0, clip.left), right = std::min(w, clip.right);
    const int top = std::max(0, clip.top), bottom = std::min(w, clip.bottom);
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = Row();
        // The buffer starts at the clipped left edge, so its index is offset by left to match
        // CopyRow.
        for (int i = left; i < right; ++i)
            row[i - left] = RowPixel(Pixel(w, i, y, m_hue, m_background), DisplayTables);
        if (right > left)
            CopyRow(left, y, right - left);
    }
    // Drawing is clipped to the repainted area, so marker pixels outside it are not inverted a
    // second time.
    DrawMarkers();
}

void TColorCombination::DrawMarkers()
{
    const GPoint ring = RingMarker(Width(), m_hue);
    DrawMarker(ring.x - 3, ring.y - 3, ring.x + 3, ring.y + 3);
    const GPoint square = SquareMarker(Width(), Height(), m_saturation, m_brightness);
    DrawMarker(square.x - 3, square.y - 3, square.x + 3, square.y + 3);
}

// Moves both markers at once, old ones off and new ones on, and then requests a repaint of the
// square if the hue changed. The ring looks the same for any hue.
void TColorCombination::SetHSB(float hue, float saturation, float brightness)
{
    const bool shown = Parent() != nullptr;
    if (shown)
        DrawMarkers();
    const bool hueChanged = hue != m_hue;
    m_hue = hue;
    m_saturation = saturation;
    m_brightness = brightness;
    if (shown)
        DrawMarkers();
    if (!hueChanged || !shown || !Parent()->HandleAllocated())
        return;
    const int w = Width(), inset = 2 * w / 9;
    // This control has no window of its own, so the area is given in the parent's coordinates. At
    // width 131 it covers 27 to 104, the square plus a small margin; FALSE leaves the background
    // unerased.
    const RECT area{Left() + inset - 2, Top() + inset - 2, Left() + w - inset + 2, Top() + Height() - inset + 2};
    InvalidateRect(Parent()->Handle(), &area, FALSE);
}

void TColorCombination::MapPoint(int x, int y, bool start)
{
    // Chosen at the press and kept for the whole drag, so a drag that starts on the ring goes on
    // changing the hue while it crosses the square.
    if (start)
        m_dragKind = DragKind(Width(), x, y);
    float hue = m_hue, saturation = m_saturation, brightness = m_brightness;
    FromPoint(Width(), m_dragKind, x, y, hue, saturation, brightness);
    SetHSB(hue, saturation, brightness);
}

// ---- Bar --------------------------------------------------------------------------------------

TColorBar::TColorBar(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(ControlStyle() | csCaptureMouse | csClickEvents);
    for (int i = 0; i < 256; ++i)
        Colors[i] = static_cast<std::uint32_t>(i) * 65793u;
    SetBounds(Left(), Top(), 100, 100);
}

// Position 255 lies at the top margin and 0 at the bottom one. With h 108 and margin 4, position
// 128 is row 100 * 127 / 255 + 4 = 53.
int TColorBar::PointerRow(int h, int margin, int position)
{
    return (h - 2 * margin) * (255 - position) / 255 + margin;
}

// Turns a mouse row into a position: with the same sizes, row 54 gives 255 - 127 = 128. Rows above
// or below the strip give 255 or 0, and a control with no room between its margins gives 255.
int TColorBar::PositionAt(int h, int margin, int y)
{
    const int span = h - 2 * margin;
    const int a = span <= 0 ? 0 : (y - margin) * 255 / span;
    return std::clamp(255 - a, 0, 255);
}

// DrawGradient and DrawPointer both choose colours through this, so the row restored when the
// pointer leaves matches the rows around it.
int TColorBar::EntryOfRow(int h, int margin, int y)
{
    const int span = h - margin;
    return std::clamp(255 - (span <= 0 ? 0 : (y - margin) * 255 / span), 0, 255);
}

// Erases the pointer at the old position before storing the new one. OnChange is not raised, so
// the panels can call this from their own handlers without a loop.
void TColorBar::SetPosition(int position)
{
    DrawPointer(false);
    m_position = std::clamp(position, 0, 255);
    DrawPointer(true);
}

// SendMessage returns after DrawGradient has run, so new Colors are on screen when this returns.
// Without a window handle nothing happens, and the entries are used at the next paint.
void TColorBar::RedrawGradient()
{
    if (HandleAllocated())
        SendMessageA(Handle(), kRedrawMessage, 0, 0);
}

void TColorBar::Paint()
{
    TCanvas* canvas = Canvas();
    const int m = m_margin, w = Width(), h = Height();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, w, h));
    // Also draws the pointer, which the fill above has just wiped. It changes the pen, so the
    // frame below sets its own style and mode afterwards.
    RedrawGradient();
    TPen* pen = canvas->Pen();
    pen->SetStyle(psSolid);
    pen->SetMode(pmCopy);
    pen->SetColor(clBtnShadow);
    canvas->MoveTo(m - 1, h - m + 1);
    canvas->LineTo(m - 1, m - 1);
    canvas->LineTo(w - m - 5, m - 1);
    pen->SetColor(clBtnHighlight);
    canvas->LineTo(w - m - 5, h - m + 1);
    canvas->LineTo(m - 1, h - m + 1);
}

void TColorBar::DrawGradient()
{
    TCanvas* canvas = Canvas();
    const int m = m_margin, w = Width(), h = Height();
    TPen* pen = canvas->Pen();
    pen->SetStyle(psSolid);
    pen->SetMode(pmCopy);
    // Each row of the strip is overwritten, which removes the old dotted line before DrawPointer
    // inverts a new one.
    for (int i = m; i <= h - m; ++i) {
        pen->SetColor(static_cast<TColor>(Colors[EntryOfRow(h, m, i)]));
        canvas->MoveTo(m, i);
        canvas->LineTo(w - m - 6, i);
    }
    DrawPointer(true);
}

// Draws or removes a small triangle beside the strip and a dotted line across it, at the row of
// m_position. Removal must therefore happen before m_position changes.
void TColorBar::DrawPointer(bool draw)
{
    if (!HandleAllocated())
        return;
    TCanvas* canvas = Canvas();
    const int m = m_margin, w = Width(), h = Height(), x = w - m, y = PointerRow(h, m, m_position);
    TPen* pen = canvas->Pen();
    pen->SetStyle(psSolid);
    pen->SetMode(pmCopy);
    // The triangle lies on the plain background, so drawing it in the background colour removes
    // it.
    pen->SetColor(draw ? clBlack : clBtnFace);
    canvas->Brush()->SetColor(clWhite);
    canvas->MoveTo(x - 4, y);
    canvas->LineTo(x - 1, y - 3);
    canvas->LineTo(x - 1, y + 3);
    canvas->LineTo(x - 4, y);
    canvas->MoveTo(x - 3, y);
    canvas->LineTo(x - 2, y - 1);
    canvas->LineTo(x - 2, y + 2);
    if (draw) {
        pen->SetStyle(psDot);
        // The inverted line stays visible on any strip colour. Drawing it twice would cancel it,
        // so callers erase or repaint the row first.
        pen->SetMode(pmNotXor);
        canvas->MoveTo(m, y);
        canvas->LineTo(w - m - 6, y);
        pen->SetStyle(psSolid);
        pen->SetMode(pmCopy);
        return;
    }
    // The line is removed by redrawing its row from Colors. The test fails when the control is
    // shorter than its two margins, where there is no strip to restore.
    if (y >= m && y <= h - m) {
        pen->SetColor(static_cast<TColor>(Colors[EntryOfRow(h, m, y)]));
        canvas->MoveTo(m, y);
        canvas->LineTo(w - m - 6, y);
    }
}

// The one place where the bar raises OnChange, after the position is stored, so the handler reads
// the new value.
void TColorBar::MapPoint(int y)
{
    SetPosition(PositionAt(Height(), m_margin, y));
    if (OnChange)
        OnChange(this);
}

void TColorBar::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // The request sent by RedrawGradient; it is handled completely here and does not reach the
    // base class.
    case kRedrawMessage:
        DrawGradient();
        return;
    case WM_LBUTTONDOWN:
        SetFocus();
        m_tracking = true;
        message.Result = 0;
        if (message.WParam & MK_LBUTTON)
            MapPoint(PointY(message.LParam));
        break;
    case WM_MOUSEMOVE:
        if (m_tracking) {
            message.Result = 0;
            // A move without the button held leaves the position alone and ends here.
            if (!(message.WParam & MK_LBUTTON))
                return;
            MapPoint(PointY(message.LParam));
        }
        break;
    case WM_LBUTTONUP:
        m_tracking = false;
        break;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}
