// GDI objects behind the handles, shared by the drawing, region, font and text sources.
#pragma once

#include "platform/win32/WinGdi.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lwplatform::gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Region, DC };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false; // the DC_PEN stock pen: takes the DC's pen colour
};

struct Bitmap;

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern; // BS_PATTERN: 32-bit copy of the pattern bitmap
    bool patternMono = false;
    bool dcBrush = false; // the DC_BRUSH stock brush: takes the DC's brush colour
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTA lf{};
};

// A pixel as a bitmap of this depth holds it: 1 bit black or white by luminance, 16 bits 5-6-5
// (the low bits of each colour dropped, opaque), 32 bits unchanged.
inline quint32 MonoOf(quint32 v)
{
    const int lum = ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
    return lum >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
}
inline quint32 StoredPixel(int bitsPixel, quint32 v)
{
    if (bitsPixel == 1)
        return MonoOf(v);
    return bitsPixel == 16 ? 0xFF000000u | (v & 0x00F8FCF8u) : v;
}

// Depth of the screen and of the bitmaps made compatible with it: 16 while the test switch is on.
int ScreenBitsPixel();

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    QImage image; // memory rows; for a bottom-up DIB section row 0 is the bottom row
    // 1 for monochrome bitmaps (stored as black/white 32-bit pixels), 16 for 5-6-5 bitmaps (stored
    // as 32-bit pixels holding only the bits 5-6-5 keeps), 32 otherwise.
    int bitsPixel = 32;
    bool dibSection = false;
    bool bottomUp = false;
    std::unique_ptr<uchar[]> storage; // a DIB section's memory, shared with image
    // The 32-bit view that painters draw into, kept with its paint engine between drawing calls
    // (made anew when the image's memory changes).
    QImage paintView;
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    // Pixel row y counted from the top of the picture. Written through the constant row so
    // that the image never detaches from a DIB section's memory (nothing else shares it).
    uchar* row(int y) { return const_cast<uchar*>(image.constScanLine(bottomUp ? image.height() - 1 - y : y)); }
    const uchar* row(int y) const { return image.constScanLine(bottomUp ? image.height() - 1 - y : y); }
};

struct Region : Object {
    Region() : Object(Kind::Region) {}
    QRegion shape;
};

struct DCState {
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr; // memory DCs only (the stock 1 x 1 monochrome bitmap at first)
    COLORREF bkColor = 0x00FFFFFF;
    COLORREF textColor = 0;
    COLORREF dcBrushColor = 0x00FFFFFF;
    COLORREF dcPenColor = 0;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    UINT textAlign = 0;
    QPoint viewportOrg;
    QPoint windowOrg;
    QPoint brushOrg;
    QPoint position;
    std::optional<QRegion> clip; // device coordinates
    int mapMode = MM_TEXT;
    QSize windowExt{1, 1};
    QSize viewportExt{1, 1};
};

struct PrinterDevice;

struct DC : Object {
    DC() : Object(Kind::DC) {}
    DCState s;
    std::vector<DCState> saved;
    bool memory = true;
    bool information = false; // an information context on the screen: answers questions, holds no bitmap
    // Surface DCs draw into an image they do not own (a window's or the screen's), never into a
    // selected bitmap. The image may be made on first need: `makeSurface` gives it the first time
    // something draws or reads pixels (SurfaceOf), so a DC that only measures costs no pixels.
    bool surfaceDC = false;
    QImage* surface = nullptr; // surface DCs: the image drawn into, once known
    std::function<QImage*()> makeSurface;
    bool screen = false; // the screen's DC: reading from it reads the display where there is one
    QPoint origin; // surface DCs: image pixel of device point (0, 0)
    QRegion limit; // surface DCs: drawing allowed here (device coordinates)
    std::shared_ptr<PrinterDevice> printer; // printer DCs: the device their drawing goes to
};

// A printer's device: a DC made by CreateDCA for a printer draws and measures through it. Device
// coordinates are the printer's pixels, origin at the printable area's top-left.
struct PrinterDevice {
    virtual ~PrinterDevice() = default;
    virtual int Caps(int index) const = 0;
    // The job: > 0 on success; <= 0 with the last error set (ERROR_CANCELLED when the user
    // cancelled, which is not a failure to report).
    virtual int StartJob(const std::string& name, const std::string& output) = 0;
    virtual int StartPage() = 0;
    virtual int EndPage() = 0;
    // Ends the job; a job without a finished page is aborted (nothing is spooled or left behind).
    virtual int EndJob() = 0;
    virtual int AbortJob() = 0;
    virtual bool InJob() const = 0;
    // Draws an image into a device rectangle, scaled (smoothly when asked).
    virtual void DrawImage(const QRect& dest, const QImage& image, bool smooth) = 0;
    // Draws glyphs from a left baseline point, each glyph at its advance (device units).
    virtual void DrawGlyphs(QPointF baseline, const QFont& font, const QString& text, const std::vector<double>& advances,
                            QColor color) = 0;
    // Line metrics and advances of a font on this device.
    virtual void LineMetrics(const QFont& font, int* ascent, int* height) const = 0;
    // Advances from the string's start to the end of each QChar.
    virtual std::vector<double> Cumulative(const QFont& font, const QString& text) const = 0;
};

// Handle registry: live objects only; a handle that is not registered is refused.
Object* Lookup(const void* handle);
template <class T>
T* As(const void* handle, Kind kind)
{
    Object* o = Lookup(handle);
    return (o && o->kind == kind) ? static_cast<T*>(o) : nullptr;
}
void* Register(std::unique_ptr<Object> object);
inline DC* AsDC(HDC dc) { return As<DC>(dc, Kind::DC); }
inline Region* AsRegion(HRGN r) { return As<Region>(r, Kind::Region); }
inline Brush* AsBrush(HBRUSH b) { return As<Brush>(b, Kind::Brush); }
inline Bitmap* AsBitmap(HBITMAP b) { return As<Bitmap>(b, Kind::Bitmap); }
inline Font* AsFont(HFONT f) { return As<Font>(f, Kind::Font); }

// Drawing target of a DC: pixel (x, y) of the device is at row(y + oy)[x + ox], allowed where
// `allowed` (device coordinates) says.
struct Target {
    Bitmap* bitmap = nullptr;
    QImage* image = nullptr; // surface image (when bitmap is null)
    QPoint origin;
    QRegion allowed; // device coordinates: clip ∩ surface limit ∩ image bounds
    int width = 0, height = 0; // of the device area (image size minus origin)
    bool valid() const { return bitmap || image; }
    uchar* row(int y) const
    {
        return bitmap ? bitmap->row(y + origin.y()) : image->scanLine(y + origin.y());
    }
    quint32* pixel(int x, int y) const { return reinterpret_cast<quint32*>(row(y)) + x + origin.x(); }
    // Device rectangle of the pixels the surface really holds: a window's area may reach left of,
    // above or past its top-level window's image.
    QRect readable() const
    {
        const QRect area(0, 0, width, height);
        return bitmap ? area : area.intersected(QRect(-origin.x(), -origin.y(), image->width(), image->height()));
    }
    bool mono() const { return bitmap && bitmap->bitsPixel == 1; }
    // A pixel as the target holds it.
    quint32 stored(quint32 v) const { return bitmap && bitmap->bitsPixel != 32 ? StoredPixel(bitmap->bitsPixel, v) : v; }
};
// The image of a surface DC, made now if it waits for its first use; null when there is none.
QImage* SurfaceOf(DC* dc);
Target TargetOf(DC* dc);

// One axis of the mapping: value x num / den, rounded half away from zero, kept inside int.
inline int ScaleAxis(qint64 value, int num, int den)
{
    const double v = std::round(static_cast<double>(value) * num / den);
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Logical to device coordinates.
inline QPoint ToDevice(const DC* dc, int x, int y)
{
    if (dc->s.mapMode == MM_TEXT)
        return QPoint(x - dc->s.windowOrg.x() + dc->s.viewportOrg.x(), y - dc->s.windowOrg.y() + dc->s.viewportOrg.y());
    const int dx = ScaleAxis(qint64(x) - dc->s.windowOrg.x(), dc->s.viewportExt.width(), dc->s.windowExt.width());
    const int dy = ScaleAxis(qint64(y) - dc->s.windowOrg.y(), dc->s.viewportExt.height(), dc->s.windowExt.height());
    return QPoint(static_cast<int>(std::clamp<qint64>(qint64(dx) + dc->s.viewportOrg.x(), INT32_MIN, INT32_MAX)),
                  static_cast<int>(std::clamp<qint64>(qint64(dy) + dc->s.viewportOrg.y(), INT32_MIN, INT32_MAX)));
}
inline QPoint ToLogical(const DC* dc, QPoint p)
{
    if (dc->s.mapMode == MM_TEXT)
        return QPoint(p.x() + dc->s.windowOrg.x() - dc->s.viewportOrg.x(), p.y() + dc->s.windowOrg.y() - dc->s.viewportOrg.y());
    const int lx = ScaleAxis(qint64(p.x()) - dc->s.viewportOrg.x(), dc->s.windowExt.width(), dc->s.viewportExt.width());
    const int ly = ScaleAxis(qint64(p.y()) - dc->s.viewportOrg.y(), dc->s.windowExt.height(), dc->s.viewportExt.height());
    return QPoint(static_cast<int>(std::clamp<qint64>(qint64(lx) + dc->s.windowOrg.x(), INT32_MIN, INT32_MAX)),
                  static_cast<int>(std::clamp<qint64>(qint64(ly) + dc->s.windowOrg.y(), INT32_MIN, INT32_MAX)));
}

// A painter on the target with device coordinates, clipped to the allowed area, aliased.
// Pixels it draws become opaque (the image is drawn as RGB). Null when the target is empty.
struct TargetPainter {
    explicit TargetPainter(const Target& t);
    ~TargetPainter();
    QImage view;
    std::unique_ptr<QPainter> painter;
    Bitmap* bitmap = nullptr; // a bitmap of 1 or 16 bits: its drawn area is quantised afterwards
    QRect area; // device coordinates
};

// 0x00BBGGRR to an opaque 0xAARRGGBB pixel.
inline quint32 PixelOf(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ColorRefOf(quint32 p)
{
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
inline QColor QColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Fills rects (device coordinates, already limited to the allowed area) with the brush.
void FillWithBrush(DC* dc, const Target& t, const QRegion& area, Brush* brush);
// A brush's pixel at device point (x, y), taking the brush origin into account.
quint32 BrushPixel(DC* dc, Brush* brush, int x, int y);
// The colour of a colour-index brush ((HBRUSH)(COLOR_x + 1)), or nullopt.
std::optional<COLORREF> SysColorBrush(HBRUSH brush);
COLORREF SysColor(int index);

// Fonts (WinFont.cpp).
QFont QFontOf(const LOGFONTA& lf);
Font* CurrentFont(DC* dc);
// The fonts made ready ahead (lwplatform::PrepareFontsAhead): told whether a GUI application is
// there to measure with, and waited for.
void TellFontsAheadGui(bool ready);
void JoinFontsAhead();
using lwplatform::EnsureGuiApplication;

} // namespace lwplatform::gdi
