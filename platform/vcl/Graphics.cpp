/*
 * Wraps GDI drawing: fonts, brushes and pens that build their handles on first use, a canvas that
 * borrows those handles for a drawing call, and a bitmap with a memory DC of its own. A font,
 * brush or pen setter that alters a value ends in Changed, which drops the cached handle before
 * notifying, so the next Handle call builds a fresh one. Canvas drawing calls get the DC through
 * Handle, draw, then raise OnChange, which a TBitmap passes on as its own. Bitmap resizing,
 * assignment and resource loading all go through SetSize, the one place that swaps the DIB
 * section.
 */
#include "platform/vcl/Graphics.h"

#include "platform/win32/WinResource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

COLORREF ColorToRGB(TColor color)
{
    // The top bit marks a system colour and the low byte is its index: clWindow is 0x80000005, so
    // this asks GetSysColor for index 5.
    if (color & clSystemColor)
        return GetSysColor(color & 0xFF);
    // Drops the flag bits above the colour, so clNone (0x1FFFFFFF) comes out as white and
    // clDefault (0x20000000) as black.
    return static_cast<COLORREF>(color) & 0xFFFFFFu;
}

TFont::TFont() = default;

TFont::~TFont()
{
    if (m_handle)
        DeleteObject(m_handle);
}

void TFont::Assign(const TFont& other)
{
    // Equal fonts return early, so assigning the same settings keeps the cached handle and raises
    // no OnChange. A real change copies all fields first and notifies once, and this font keeps
    // its own OnChange.
    if (&other == this || *this == other)
        return;
    m_name = other.m_name;
    m_height = other.m_height;
    m_color = other.m_color;
    m_style = other.m_style;
    m_pitch = other.m_pitch;
    m_charset = other.m_charset;
    Changed();
}

bool TFont::operator==(const TFont& other) const
{
    return m_name == other.m_name && m_height == other.m_height && m_color == other.m_color &&
           m_style == other.m_style && m_pitch == other.m_pitch && m_charset == other.m_charset;
}

void TFont::SetName(const AnsiString& name)
{
    // An empty name is ignored and the font keeps the face it had.
    if (name == m_name || name.IsEmpty())
        return;
    m_name = name;
    Changed();
}

void TFont::SetHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    Changed();
}

int TFont::Size() const
{
    // Size = -Height * 72 / PixelsPerInch, rounded to the nearest point.
    const double points = -static_cast<double>(m_height) * 72.0 / ScreenPixelsPerInch;
    // The default height of -11 gives 11 * 72 / 96 = 8.25, so 8 points. A positive height gives a
    // negative size.
    return static_cast<int>(std::lround(points));
}

void TFont::SetSize(int points)
{
    // Sizes beyond any screen saturate, so the height keeps its sign and its negation fits.
    const double pixels = std::clamp(static_cast<double>(points) * ScreenPixelsPerInch / 72.0, -2147483647.0, 2147483647.0);
    // 8 points are 8 * 96 / 72 = 10.67 pixels, stored as height -11; Size turns that back into 8.
    SetHeight(-static_cast<int>(std::lround(pixels)));
}

void TFont::SetColor(TColor color)
{
    if (color == m_color)
        return;
    // The colour is not part of the GDI font; the canvas applies it with SetTextColor on each text
    // call. The change still goes through Changed so that OnChange is raised.
    m_color = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == m_pitch)
        return;
    m_pitch = pitch;
    Changed();
}

void TFont::SetCharset(BYTE charset)
{
    if (charset == m_charset)
        return;
    m_charset = charset;
    Changed();
}

HFONT TFont::Handle() const
{
    // If creation fails the handle stays null, so the next call tries again. The handle is valid
    // only until the next change of the font, so callers should ask again and not keep it.
    if (!m_handle) {
        LOGFONTA lf{};
        lf.lfHeight = m_height;
        lf.lfWeight = (m_style & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (m_style & fsItalic) ? 1 : 0;
        lf.lfUnderline = (m_style & fsUnderline) ? 1 : 0;
        lf.lfStrikeOut = (m_style & fsStrikeOut) ? 1 : 0;
        lf.lfCharSet = m_charset;
        lf.lfPitchAndFamily = m_pitch == fpFixed ? FIXED_PITCH : m_pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
        // Copies one character less than the field holds. The structure was zeroed, so a name that
        // is cut short still ends in a null.
        std::strncpy(lf.lfFaceName, m_name.c_str(), sizeof lf.lfFaceName - 1);
        m_handle = CreateFontIndirectA(&lf);
    }
    return m_handle;
}

void TFont::Changed()
{
    // The old handle goes before OnChange runs, so a handler that asks for Handle gets a font with
    // the new settings.
    if (m_handle) {
        DeleteObject(m_handle);
        m_handle = nullptr;
    }
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------------------
TBrush::~TBrush()
{
    if (m_handle)
        DeleteObject(m_handle);
}

void TBrush::Assign(const TBrush& other)
{
    if (&other == this || (other.m_color == m_color && other.m_style == m_style))
        return;
    m_color = other.m_color;
    m_style = other.m_style;
    Changed();
}

void TBrush::SetColor(TColor color)
{
    // Setting the same colour on a clear brush is still a change, because it turns the brush
    // solid.
    if (color == m_color && m_style == bsSolid)
        return;
    m_color = color;
    // Giving a clear brush a colour makes it solid, as the class library does.
    m_style = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

HBRUSH TBrush::Handle() const
{
    // The null brush is a stock object that belongs to GDI, so it is returned directly and never
    // stored in m_handle, which this class deletes.
    if (m_style == bsClear)
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    if (!m_handle)
        m_handle = CreateSolidBrush(ColorToRGB(m_color));
    return m_handle;
}

void TBrush::Changed()
{
    // Also runs when the style turns to clear, so a clear brush holds no handle of its own.
    if (m_handle) {
        DeleteObject(m_handle);
        m_handle = nullptr;
    }
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------------------
TPen::~TPen()
{
    if (m_handle)
        DeleteObject(m_handle);
}

void TPen::Assign(const TPen& other)
{
    if (&other == this || (other.m_color == m_color && other.m_width == m_width && other.m_style == m_style &&
                           other.m_mode == m_mode))
        return;
    m_color = other.m_color;
    m_width = other.m_width;
    m_style = other.m_style;
    m_mode = other.m_mode;
    Changed();
}

void TPen::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Changed();
}

void TPen::SetWidth(int width)
{
    // Widths below 1 are raised before the comparison, so SetWidth(0) on a pen of width 1 changes
    // nothing and raises no event.
    width = std::max(width, 1);
    if (width == m_width)
        return;
    m_width = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TPen::SetMode(TPenMode mode)
{
    if (mode == m_mode)
        return;
    // The mode is not part of the GDI pen. PenMode puts it into the DC while the canvas draws.
    m_mode = mode;
    Changed();
}

HPEN TPen::Handle() const
{
    if (!m_handle) {
        // The styles from psSolid to psDashDotDot have the same order and values as PS_SOLID to
        // PS_DASHDOTDOT, so the cast relies on the order of the enum.
        const int style = m_style == psClear ? PS_NULL : static_cast<int>(m_style);
        m_handle = CreatePen(style, m_width, ColorToRGB(m_color));
    }
    return m_handle;
}

void TPen::Changed()
{
    if (m_handle) {
        DeleteObject(m_handle);
        m_handle = nullptr;
    }
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------------------
namespace {

// Selects the canvas's objects into a DC for one drawing call and puts the DC's own back after it,
// so the canvas's objects can be remade or deleted at any time.
class Selection {
public:
    // A null object means that kind is left as it is in the DC. SelectObject returns the object it
    // replaced, which is kept for the destructor; a failed selection returns null and is not
    // undone.
    Selection(HDC dc, HGDIOBJ font, HGDIOBJ brush, HGDIOBJ pen) : m_dc(dc)
    {
        if (!dc)
            return;
        if (font)
            m_font = SelectObject(dc, font);
        if (brush)
            m_brush = SelectObject(dc, brush);
        if (pen)
            m_pen = SelectObject(dc, pen);
    }
    ~Selection()
    {
        if (!m_dc)
            return;
        if (m_font)
            SelectObject(m_dc, m_font);
        if (m_brush)
            SelectObject(m_dc, m_brush);
        if (m_pen)
            SelectObject(m_dc, m_pen);
    }
    // A copy would put the old objects back a second time, perhaps in the middle of a later
    // drawing call.
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_font = nullptr;
    HGDIOBJ m_brush = nullptr;
    HGDIOBJ m_pen = nullptr;
};

// The pen's mode as the DC's raster operation for one drawing call.
class PenMode {
public:
    PenMode(HDC dc, TPenMode mode) : m_dc(dc)
    {
        // Indexed by TPenMode, so the entries must stay in the order of that enum: pmCopy is 4 and
        // finds R2_COPYPEN.
        static constexpr int kRop[] = {R2_BLACK,       R2_WHITE,      R2_NOP,        R2_NOT,
                                       R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                       R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,   R2_NOTMERGEPEN,
                                       R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,     R2_NOTXORPEN};
        // GDI applies this operation to the inside of filled shapes as well, so with pmXor a
        // rectangle's fill is combined with the pixels below it too.
        m_old = SetROP2(dc, kRop[static_cast<int>(mode)]);
    }
    ~PenMode()
    {
        if (m_old)
            SetROP2(m_dc, m_old);
    }
    PenMode(const PenMode&) = delete;
    PenMode& operator=(const PenMode&) = delete;

private:
    HDC m_dc;
    int m_old = 0;
};

} // namespace

TCanvas::TCanvas()
    : m_font(std::make_unique<TFont>()), m_brush(std::make_unique<TBrush>()), m_pen(std::make_unique<TPen>())
{
}

TCanvas::~TCanvas() = default;

HDC TCanvas::Handle()
{
    // CreateHandle may call SetHandle. If it does not, the result is null and the drawing calls
    // return without drawing or notifying.
    if (!m_dc)
        CreateHandle();
    return m_dc;
}

void TCanvas::SetHandle(HDC dc)
{
    // The previous DC is not released, since the canvas does not own it. After SetHandle(nullptr)
    // the next Handle call asks CreateHandle again.
    m_dc = dc;
}

void TCanvas::FillRect(const TRect& rect)
{
    // Handle is called first because it may fill in m_dc, which the rest of the method uses
    // directly.
    if (!Handle() || m_brush->Style() == bsClear)
        return;
    ::FillRect(m_dc, &rect, m_brush->Handle());
    Changed();
}

void TCanvas::Changed()
{
    if (OnChange) {
        // The call goes through a local, so a handler that reassigns OnChange does not replace the
        // function that is still running.
        const TNotifyEvent handler = OnChange;
        handler(this);
    }
}

void TCanvas::FrameRect(const TRect& rect)
{
    if (!Handle() || m_brush->Style() == bsClear)
        return;
    ::FrameRect(m_dc, &rect, m_brush->Handle());
    Changed();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    if (!Handle())
        return;
    {
        // The inner block ends before Changed, so the handler runs with the DC's own objects and
        // raster operation back in place.
        Selection s(m_dc, nullptr, m_brush->Handle(), m_pen->Handle());
        PenMode mode(m_dc, m_pen->Mode());
        ::Rectangle(m_dc, left, top, right, bottom);
    }
    Changed();
}

void TCanvas::MoveTo(int x, int y)
{
    // Only the current position moves and no pixel changes, so OnChange is not raised.
    if (Handle())
        MoveToEx(m_dc, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    if (!Handle())
        return;
    {
        Selection s(m_dc, nullptr, nullptr, m_pen->Handle());
        PenMode mode(m_dc, m_pen->Mode());
        ::LineTo(m_dc, x, y);
    }
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (points.empty() || !Handle())
        return;
    // GDI needs a contiguous array of POINT, so the points are converted into one first.
    const std::vector<POINT> p(points.begin(), points.end());
    {
        Selection s(m_dc, nullptr, nullptr, m_pen->Handle());
        PenMode mode(m_dc, m_pen->Mode());
        ::Polyline(m_dc, p.data(), static_cast<int>(p.size()));
    }
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    if (points.empty() || !Handle())
        return;
    const std::vector<POINT> p(points.begin(), points.end());
    {
        Selection s(m_dc, nullptr, m_brush->Handle(), m_pen->Handle());
        PenMode mode(m_dc, m_pen->Mode());
        ::Polygon(m_dc, p.data(), static_cast<int>(p.size()));
    }
    Changed();
}

TPoint TCanvas::PenPos() const
{
    POINT p{0, 0};
    // Reads m_dc and not Handle, so asking for the position never creates a DC; without one the
    // answer is (0, 0).
    if (m_dc)
        GetCurrentPositionEx(m_dc, &p);
    return TPoint(p);
}

void TCanvas::TextOut(int x, int y, const AnsiString& text)
{
    if (!Handle())
        return;
    Selection s(m_dc, m_font->Handle(), nullptr, nullptr);
    // Text colour, background mode and background colour stay in the DC after the call, so each
    // text call sets what it needs afresh.
    SetTextColor(m_dc, ColorToRGB(m_font->Color()));
    if (m_brush->Style() == bsClear) {
        SetBkMode(m_dc, TRANSPARENT);
    } else {
        SetBkMode(m_dc, OPAQUE);
        SetBkColor(m_dc, ColorToRGB(m_brush->Color()));
    }
    ::TextOutA(m_dc, x, y, text.c_str(), text.Length());
    // Leaves the current position at the end of the text: text 35 pixels wide written at x = 10
    // leaves PenPos at x = 45. TextWidth selects the same font again and puts it back, so the
    // outer selection still holds.
    MoveToEx(m_dc, x + TextWidth(text), y, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const AnsiString& text)
{
    if (!Handle())
        return;
    Selection s(m_dc, m_font->Handle(), nullptr, nullptr);
    SetTextColor(m_dc, ColorToRGB(m_font->Color()));
    UINT options = ETO_CLIPPED;
    if (m_brush->Style() == bsClear) {
        SetBkMode(m_dc, TRANSPARENT);
    } else {
        SetBkMode(m_dc, OPAQUE);
        SetBkColor(m_dc, ColorToRGB(m_brush->Color()));
        // ETO_OPAQUE fills the whole rectangle with the background colour, not just the area
        // behind the characters.
        options |= ETO_OPAQUE;
    }
    ::ExtTextOutA(m_dc, x, y, options, &rect, text.c_str(), static_cast<UINT>(text.Length()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const AnsiString& text)
{
    SIZE size{0, 0};
    if (!Handle())
        return TSize(size);
    // Measures with the canvas's font, not with whatever font the DC holds. Without a DC the size
    // is 0 x 0.
    Selection s(m_dc, m_font->Handle(), nullptr, nullptr);
    GetTextExtentPoint32A(m_dc, text.c_str(), text.Length(), &size);
    return TSize(size);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    // Empty graphics are turned away first, so they neither ask for a DC nor raise OnChange.
    if (!graphic || graphic->Empty() || !Handle())
        return;
    graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
    Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic)
{
    if (!graphic || graphic->Empty() || !Handle())
        return;
    graphic->Draw(this, rect);
    Changed();
}

TColor TCanvas::Pixel(int x, int y)
{
    if (!Handle())
        return clNone;
    const COLORREF c = GetPixel(m_dc, x, y);
    return c == CLR_INVALID ? clNone : static_cast<TColor>(c);
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (!Handle())
        return;
    ::SetPixel(m_dc, x, y, ColorToRGB(color));
    Changed();
}

TRect TCanvas::ClipRect() const
{
    RECT r{0, 0, 0, 0};
    if (m_dc)
        GetClipBox(m_dc, &r);
    return TRect(r);
}

// ---------------------------------------------------------------------------------------------
TBitmap::TBitmap() : m_canvas(std::make_unique<TCanvas>())
{
    m_dc = CreateCompatibleDC(nullptr);
    m_canvas->SetHandle(m_dc);
    // The lambda can hold this because the bitmap owns the canvas and can be neither copied nor
    // moved.
    m_canvas->OnChange = [this](TObject*) { Changed(); };
}

TBitmap::TBitmap(int width, int height) : TBitmap()
{
    SetSize(width, height);
}

TBitmap::~TBitmap()
{
    if (m_dc) {
        // GDI does not delete a bitmap that is selected into a DC, so the DC's first bitmap goes
        // back before anything is deleted.
        if (m_oldBitmap)
            SelectObject(m_dc, m_oldBitmap);
        DeleteDC(m_dc);
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

bool TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return true;
    // Refusals and failures up to the swap below return before any member changes, so the bitmap
    // keeps its old size and pixels.
    if (width > MaxSide || height > MaxSide)
        return false;
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    if (width > 0 && height > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows top-down, which is why ScanLine can find row y at y *
        // width * 4. With 32 bits per pixel the rows need no padding.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap || !bits) {
            if (bitmap)
                DeleteObject(bitmap);
            return false;
        }
        // Multiplied as size_t because int would overflow: 30000 x 30000 x 4 is 3,600,000,000
        // bytes.
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
        std::memset(bits, 0, bytes);
        // The common area keeps its pixels.
        const int w = std::min(width, m_width);
        const int h = std::min(height, m_height);
        // Rows are copied one by one because their lengths differ. Going from 100 x 50 to 80 x 60
        // copies 50 rows of 320 bytes, read 400 bytes apart and written 320 apart. A 0 x 50 bitmap
        // has a height but no pixels, hence the test of m_bits.
        for (int y = 0; y < h && m_bits; ++y)
            std::memcpy(static_cast<BYTE*>(bits) + static_cast<std::size_t>(y) * width * 4u,
                        m_bits + static_cast<std::size_t>(y) * m_width * 4u, static_cast<std::size_t>(w) * 4u);
    }
    if (m_dc) {
        if (m_oldBitmap) {
            SelectObject(m_dc, m_oldBitmap);
            m_oldBitmap = nullptr;
        }
        // Remembers the bitmap the DC was created with, which must be selected back before this
        // one can be deleted.
        if (bitmap)
            m_oldBitmap = SelectObject(m_dc, bitmap);
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = bitmap;
    m_bits = static_cast<BYTE*>(bits);
    // A bitmap with one side 0 has no pixels but keeps the other side.
    m_width = width;
    m_height = height;
    Changed();
    return true;
}

void TBitmap::Changed()
{
    if (OnChange) {
        const TNotifyEvent handler = OnChange;
        handler(this);
    }
}

void TBitmap::Assign(const TBitmap& other)
{
    if (&other == this)
        return;
    m_transparentMode = other.m_transparentMode;
    m_transparentColor = other.m_transparentColor;
    // OnChange is set aside during the resize, so the handler runs once, after the pixels have
    // been copied.
    const TNotifyEvent handler = OnChange;
    OnChange = nullptr;
    const bool sized = SetSize(other.m_width, other.m_height);
    OnChange = handler;
    if (!sized)
        return;
    if (m_bits && other.m_bits)
        std::memcpy(m_bits, other.m_bits, static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4u);
    Changed();
}

bool TBitmap::LoadFromResourceName(HINSTANCE module, const AnsiString& name)
{
    return LoadResource(module, name.c_str());
}

bool TBitmap::LoadFromResourceID(HINSTANCE module, int id)
{
    // A resource ID has 16 bits; without this check 65537 would be cut down to 1 and name another
    // resource.
    if (id <= 0 || id > 0xFFFF)
        return false;
    return LoadResource(module, MAKEINTRESOURCEA(id));
}

bool TBitmap::LoadResource(HINSTANCE module, LPCSTR name)
{
    // The resource's pixels are decoded straight into the bitmap's own.
    lwplatform::BitmapResourceDib dib;
    if (!lwplatform::FindBitmapResourceDib(module, name, dib))
        return false;
    const BITMAPINFOHEADER& header = dib.Info()->bmiHeader;
    const TNotifyEvent handler = OnChange;
    OnChange = nullptr;
    // The sign of biHeight only tells the row order of the resource, so the size takes the
    // magnitude.
    const int height = std::abs(header.biHeight);
    bool done = SetSize(header.biWidth, height);
    OnChange = handler;
    if (done && m_bitmap)
        done = SetDIBits(nullptr, m_bitmap, 0, static_cast<UINT>(height), dib.pixels, dib.Info(), DIB_RGB_COLORS) ==
               height;
    if (done)
        Changed();
    return done;
}

void* TBitmap::ScanLine(int row) const
{
    if (!m_bits || row < 0 || row >= m_height)
        return nullptr;
    return m_bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) * 4u;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect)
{
    if (!canvas || !m_bitmap || !canvas->Handle())
        return;
    HDC dc = canvas->Handle();
    // At equal size the pixels are copied one to one; otherwise they are stretched. Both copy
    // every pixel, so TransparentColor plays no part here.
    if (rect.Width() == m_width && rect.Height() == m_height)
        BitBlt(dc, rect.left, rect.top, m_width, m_height, m_dc, 0, 0, SRCCOPY);
    else
        StretchBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), m_dc, 0, 0, m_width, m_height, SRCCOPY);
}

TColor TBitmap::TransparentColor() const
{
    if (m_transparentMode == tmFixed)
        return m_transparentColor;
    // Rows are top-down, so the last one is the bottom. An empty bitmap gets null from ScanLine
    // and yields clNone.
    const auto* p = static_cast<const BYTE*>(ScanLine(m_height - 1));
    // Bytes are stored as B, G, R while RGB takes red first: bytes 255, 0, 0 become 0xFF0000,
    // which is clBlue.
    return p ? static_cast<TColor>(RGB(p[2], p[1], p[0])) : clNone;
}

void TBitmap::SetTransparentColor(TColor color)
{
    m_transparentColor = color;
    m_transparentMode = tmFixed;
}
