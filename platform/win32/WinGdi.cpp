// Device contexts, GDI objects, bitmaps, DIBs, blits, pens, brushes and shapes on QImage memory.
#include "platform/win32/WinGdiInternal.h"
#include "platform/win32/WinCaptureInternal.h"
#include "platform/win32/WinSystem.h"

#include <QPainterPath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <strings.h>
#include <unordered_map>
#include <utility>

// The window system supplies the system colours when it is linked in; otherwise the classic set.
DWORD GetSysColor(int index) __attribute__((weak));

namespace lwplatform::gdi {

namespace {

// Guards the registry map. It is recursive, so code that already holds it may call Lookup or
// Register without blocking itself. It does not guard the objects: Lookup hands out a bare pointer
// after the lock is gone.
std::recursive_mutex& RegistryMutex()
{
    static std::recursive_mutex m;
    return m;
}
// Owns the pens, brushes, fonts, bitmaps, regions and DCs; the key is the object's own address,
// which is also the handle given to callers. The map is allocated and never deleted, so a handle
// used by another static's destructor at program end still finds it.
std::unordered_map<const void*, std::unique_ptr<Object>>& Registry()
{
    static auto* r = new std::unordered_map<const void*, std::unique_ptr<Object>>();
    return *r;
}

// Largest bitmap accepted: 2^20 pixels a side and 2 GiB of pixel memory.
constexpr qint64 kMaxSideWinGdi = 1 << 20;
// With 4 bytes a pixel this allows 2^29 pixels, for instance 32768 by 16384; a bitmap of 2^20 by
// 2^20 passes the side check and fails here.
constexpr qint64 kMaxBytes = qint64(1) << 31;
// Smooth stretching scales the whole source rectangle first; beyond this size it samples.
constexpr qint64 kMaxSmoothPixels = qint64(1) << 24;

// The sides are tested before the product, so w * h * 4 stays at or below 2^42 and cannot overflow
// 64 bits.
bool SizeAcceptable(qint64 w, qint64 h, qint64 bytesPerPixel)
{
    return w > 0 && h > 0 && w <= kMaxSideWinGdi && h <= kMaxSideWinGdi && w * h * bytesPerPixel <= kMaxBytes;
}

} // namespace

// Finds a handle by searching the registry for its value, without reading through it, so a made-up
// or deleted handle that matches no entry gives nullptr. The pointer holds until the object is
// deleted; the lock does not cover its use.
Object* Lookup(const void* handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(handle);
    return it == Registry().end() ? nullptr : it->second.get();
}

// Takes ownership and answers the handle. The address is taken before the move, since `object` is
// empty after it.
void* Register(std::unique_ptr<Object> object)
{
    std::lock_guard lock(RegistryMutex());
    void* h = object.get();
    Registry().emplace(h, std::move(object));
    return h;
}

namespace {

// Marks the object as stock: DeleteObject then answers TRUE without deleting it, GdiObjectCount
// passes over it, and the bare pointer returned here stays good for the life of the program.
template <class T>
T* MakeStock()
{
    auto o = std::make_unique<T>();
    o->stock = true;
    T* raw = o.get();
    Register(std::move(o));
    return raw;
}

// Row size of a bitmap's own layout: rows of 1 or 16 bits a pixel padded to 16 bits, or 32 bits a pixel.
qint64 BitmapRowBytes(const Bitmap* b)
{
    // A monochrome row of 17 pixels takes (17 + 15) / 16 = 2 words, so 4 bytes; a 16-bit row of 3
    // pixels takes 6. This is the layout of GetBitmapBits and SetBitmapBits, not that of a DIB,
    // whose rows are padded to 32 bits.
    const qint64 w = b->width();
    return b->bitsPixel == 32 ? w * 4 : ((w * b->bitsPixel + 15) / 16) * 2;
}

// A new bitmap filled with `fill`, or left unfilled when every pixel is written next.
Bitmap* NewBitmap(int w, int h, int bitsPixel, std::optional<quint32> fill)
{
    // Pixels are kept in 32 bits at whatever depth, so the limit is checked with 4 bytes a pixel.
    // bitsPixel tells to which depth StoredPixel reduces a written value.
    if (!SizeAcceptable(w, h, 4))
        return nullptr;
    auto b = std::make_unique<Bitmap>();
    b->image = QImage(w, h, QImage::Format_ARGB32);
    if (b->image.isNull())
        return nullptr;
    // Without a fill the memory holds leftovers, so the caller has to write each pixel before the
    // handle goes out, as CreateDIBitmap does when its rows cover the bitmap.
    if (fill)
        b->image.fill(*fill);
    b->bitsPixel = bitsPixel;
    Bitmap* raw = b.get();
    Register(std::move(b));
    return raw;
}

// Positions in the arrays matter to GetStockObject, which indexes them by the stock constants:
// brushes 0 to 4 are greys from white to black and 5 is the null brush; the pens are white, black
// and null.
struct Stock {
    Brush* brushes[6]{};
    Pen* pens[3]{};
    Font* fonts[7]{};
    Brush* dcBrush = nullptr;
    Pen* dcPen = nullptr;
    Bitmap* monoBitmap = nullptr;
};

Font* StockFont(int height, int weight, const char* face, BYTE pitch)
{
    Font* f = MakeStock<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = DEFAULT_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

// Built whole on the first call and never freed. InitState points new DCs at these objects, so
// they have to exist before the first DC and outlast the last one. C++ runs the initialiser once
// even when several threads arrive together.
Stock& Stocks()
{
    static Stock* s = [] {
        auto* st = new Stock();
        const COLORREF greys[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
        for (int i = 0; i < 5; ++i) {
            st->brushes[i] = MakeStock<Brush>();
            st->brushes[i]->color = greys[i];
        }
        st->brushes[5] = MakeStock<Brush>();
        st->brushes[5]->style = BS_NULL;
        const COLORREF penColors[3] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)};
        for (int i = 0; i < 3; ++i) {
            st->pens[i] = MakeStock<Pen>();
            st->pens[i]->color = penColors[i];
        }
        st->pens[2]->style = PS_NULL;
        st->fonts[0] = StockFont(12, FW_NORMAL, "Terminal", FIXED_PITCH | FF_MODERN); // OEM_FIXED_FONT
        st->fonts[1] = StockFont(13, FW_NORMAL, "Courier", FIXED_PITCH | FF_MODERN); // ANSI_FIXED_FONT
        st->fonts[2] = StockFont(13, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS); // ANSI_VAR_FONT
        st->fonts[3] = StockFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS); // SYSTEM_FONT
        st->fonts[4] = StockFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS); // DEVICE_DEFAULT_FONT
        st->fonts[5] = StockFont(15, FW_NORMAL, "Fixedsys", FIXED_PITCH | FF_MODERN); // SYSTEM_FIXED_FONT
        st->fonts[6] = StockFont(-11, FW_NORMAL, "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS); // DEFAULT_GUI_FONT
        st->dcBrush = MakeStock<Brush>();
        st->dcBrush->dcBrush = true;
        st->dcPen = MakeStock<Pen>();
        st->dcPen->dcPen = true;
        // Stands for the 1 by 1 monochrome bitmap that a fresh memory DC holds. DC states do not
        // point at it: they keep nullptr, and TargetOf, SelectObject and GetCurrentObject put this
        // one in its place.
        auto mono = std::make_unique<Bitmap>();
        mono->stock = true;
        mono->bitsPixel = 1;
        mono->image = QImage(1, 1, QImage::Format_ARGB32);
        mono->image.fill(0xFF000000u);
        st->monoBitmap = mono.get();
        Register(std::move(mono));
        return st;
    }();
    return *s;
}

void InitState(DCState& s)
{
    Stock& st = Stocks();
    // Sets the state back to its defaults, so the three selections have to follow: black pen,
    // white brush and the System font. The bitmap stays unset, which means the stock monochrome
    // one.
    s = DCState();
    s.pen = st.pens[1];
    s.brush = st.brushes[0];
    s.font = st.fonts[3];
}

bool StateUses(const DCState& s, const Object* o)
{
    return s.pen == o || s.brush == o || s.font == o || s.bitmap == o;
}

// The DC that has bitmap b selected (current state), other than `except`.
DC* HolderOf(const Bitmap* b, const DC* except)
{
    // Looks at current states alone; a bitmap waiting in a saved state does not count as held.
    // That is why RestoreDC asks again before it brings one back. Passing the DC itself as
    // `except` lets a bitmap be selected again into the DC that has it.
    std::lock_guard lock(RegistryMutex());
    for (auto& [h, o] : Registry()) {
        if (o->kind != Kind::DC || o.get() == except)
            continue;
        auto* dc = static_cast<DC*>(o.get());
        if (dc->s.bitmap == b)
            return dc;
    }
    return nullptr;
}

// Saved states count as well: if DeleteObject freed a pen that waits in one of them, RestoreDC
// would bring back a dangling pointer. The search walks the whole registry, so its cost grows with
// the number of live objects.
bool InUse(const Object* obj)
{
    std::lock_guard lock(RegistryMutex());
    for (auto& [h, o] : Registry()) {
        if (o->kind != Kind::DC)
            continue;
        auto* dc = static_cast<DC*>(o.get());
        if (StateUses(dc->s, obj))
            return true;
        for (const DCState& st : dc->saved)
            if (StateUses(st, obj))
                return true;
    }
    return false;
}

std::atomic<bool> g_sixteenBitScreen{false};

std::mutex& OptionMutex()
{
    static std::mutex m;
    return m;
}
std::map<std::string, bool>& Options()
{
    static auto* m = new std::map<std::string, bool>();
    return *m;
}

// Classic system colours, used when no window system answers GetSysColor.
const COLORREF kClassicColors[31] = {
    RGB(200, 200, 200), RGB(0, 128, 128), RGB(0, 0, 128), RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106), RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64), RGB(212, 208, 200), RGB(0, 0, 0), RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128), RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};

} // namespace

int ScreenBitsPixel() { return g_sixteenBitScreen ? 16 : 32; }

COLORREF SysColor(int index)
{
    // The weak declaration leaves this address null when no definition is linked in, so the test
    // decides between the window system's colours and the classic table. In the table's case an
    // index outside 0 to 30 gives 0, which is black.
    if (::GetSysColor)
        return ::GetSysColor(index);
    return (index >= 0 && index < 31) ? kClassicColors[index] : 0;
}

std::optional<COLORREF> SysColorBrush(HBRUSH brush)
{
    // Win32 lets a brush argument be a system colour index plus one in place of a handle. A value
    // of 6 means index 5, and 0 stays free for the null handle. ResolveBrush looks other values up
    // as real brushes.
    const auto v = reinterpret_cast<ULONG_PTR>(brush);
    if (v >= 1 && v <= 31)
        return SysColor(static_cast<int>(v - 1));
    return std::nullopt;
}

QImage* SurfaceOf(DC* dc)
{
    if (!dc->surface && dc->makeSurface) {
        // Called once: a maker that gives nothing leaves a DC that draws nothing.
        const std::function<QImage*()> make = std::move(dc->makeSurface);
        // Cleared by hand because a moved-from std::function has no defined content, and before
        // the call so that a maker which reaches this DC again finds none and does not start over.
        dc->makeSurface = nullptr;
        QImage* image = make();
        if (image && !image->isNull() && image->format() == QImage::Format_ARGB32)
            dc->surface = image;
    }
    return dc->surface;
}

// Works out where a drawing call lands: the pixels, the size and the region it may touch, in
// device coordinates. It reflects the DC as it is now, so callers ask for it afresh and do not
// keep it across changes of bitmap, clip or origin.
Target TargetOf(DC* dc)
{
    Target t;
    if (dc->printer)
        return t; // a printer draws through its device, not into memory
    if (dc->surfaceDC) {
        if (!dc->surface && dc->makeSurface && dc->limit.isEmpty()) {
            // Nothing can be drawn through a DC with no area (a hidden window's): its image is not
            // made for that. Readers of pixels make it first (SourceOfDC).
            static const QImage noPixels(1, 1, QImage::Format_ARGB32);
            // The shared pixel is not written: `allowed` stays empty here, and drawing is confined
            // to it. The const_cast just fits the field's type.
            t.image = const_cast<QImage*>(&noPixels);
            return t;
        }
        QImage* surface = SurfaceOf(dc);
        if (!surface)
            return t;
        t.image = surface;
        t.origin = dc->origin;
        // What lies right of and below the origin. On a surface 100 pixels wide with the origin at
        // 30 the width is 70, while the bounds run from -30 to 69, because pixels left of the
        // origin have negative device coordinates.
        t.width = std::max(0, surface->width() - dc->origin.x());
        t.height = std::max(0, surface->height() - dc->origin.y());
        QRegion bounds(QRect(-dc->origin.x(), -dc->origin.y(), surface->width(), surface->height()));
        t.allowed = dc->limit.intersected(bounds);
    } else {
        t.bitmap = dc->s.bitmap ? dc->s.bitmap : Stocks().monoBitmap;
        t.width = t.bitmap->width();
        t.height = t.bitmap->height();
        t.allowed = QRegion(0, 0, t.width, t.height);
    }
    // A clip region chosen by the program narrows the surface's limit and cannot widen it.
    if (dc->s.clip)
        t.allowed = t.allowed.intersected(*dc->s.clip);
    return t;
}

TargetPainter::TargetPainter(const Target& t)
{
    QImage* img = t.bitmap ? &t.bitmap->image : t.image;
    // Leaves `painter` null when there is nothing to paint on; callers test it before drawing.
    if (!img || img->isNull() || t.allowed.isEmpty())
        return;
    // For a bitmap the bits are taken through constBits, since bits() detaches a shared QImage and
    // would move the pixels to new memory, away from the address a DIB section's owner holds.
    uchar* bits = t.bitmap ? const_cast<uchar*>(img->constBits()) : img->bits();
    QImage* surface = &view;
    if (t.bitmap) {
        // A painter's engine costs more to set up than a word of text costs to draw: the bitmap
        // keeps its view, and so the engine, for the next call.
        QImage& kept = t.bitmap->paintView;
        // The kept view is good as long as address, size and row length are unchanged. RGB32 over
        // the same memory makes QPainter treat the pixels as opaque, whatever their top byte says.
        if (kept.constBits() != bits || kept.size() != img->size() || kept.bytesPerLine() != img->bytesPerLine())
            kept = QImage(bits, img->width(), img->height(), img->bytesPerLine(), QImage::Format_RGB32);
        surface = &kept;
    } else {
        view = QImage(bits, img->width(), img->height(), img->bytesPerLine(), QImage::Format_RGB32);
    }
    painter = std::make_unique<QPainter>(surface);
    QTransform tr = QTransform::fromTranslate(t.origin.x(), t.origin.y());
    // A bottom-up bitmap has its top row last in memory. The flip maps y to height - y: with a
    // height of 10 the strip from 0 to 1 lands at 10 to 9, the last row.
    if (t.bitmap && t.bitmap->bottomUp)
        tr = tr * QTransform(1, 0, 0, -1, 0, img->height());
    painter->setTransform(tr);
    // Set after the transform, because the region is in device coordinates and is mapped by the
    // transform in force at this moment.
    painter->setClipRegion(t.allowed);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (t.bitmap && t.bitmap->bitsPixel != 32) {
        bitmap = t.bitmap;
        area = t.allowed.boundingRect();
    }
}

// The painter is ended first, so that what it has drawn is in memory before the pixels are
// reduced. The reduction covers the bounding box of the allowed region, so its cost depends on the
// clip and not on what was drawn.
TargetPainter::~TargetPainter()
{
    if (!painter)
        return;
    painter->end();
    if (!bitmap)
        return;
    // Painting went through 32-bit pixels; the bitmap keeps only what its depth holds.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* p = reinterpret_cast<quint32*>(bitmap->row(y));
        for (int x = area.left(); x <= area.right(); ++x)
            p[x] = StoredPixel(bitmap->bitsPixel, p[x]);
    }
}

namespace {

// Ternary raster operation on 32-bit values: bit i of the code is the result for
// pattern/source/destination bits (i >> 2, i >> 1, i) & 1.
inline quint32 Rop3(unsigned code, quint32 p, quint32 s, quint32 d)
{
    // Takes one term for each set bit of the code. SRCCOPY has the code 0xCC, bits 2, 3, 6 and 7,
    // which are the four with the source bit set, so their terms join up to s.
    quint32 r = 0;
    for (int i = 0; i < 8; ++i)
        if ((code >> i) & 1)
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}
// An operand matters when the result changes with it, so the half of the code with its bit set is
// shifted onto the other half and compared. PATCOPY, 0xF0, shifts to 0x3C; the difference 0xCC has
// no bit in 0x33, so the source is not used. The two below do the same with pattern and
// destination.
inline bool RopUsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
inline bool RopUsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }
inline bool RopUsesDest(DWORD rop) { return (((rop >> 1) ^ rop) & 0x550000) != 0; }

// Pixel after a raster operation: colour bytes by the operation; the alpha byte comes from the
// source for a plain copy, stays the destination's when the destination takes part, else 255.
inline quint32 ApplyRop3(DWORD rop, quint32 p, quint32 s, quint32 d)
{
    // Kept apart so that the source's alpha byte survives; the general path would replace it with
    // 255.
    if (rop == SRCCOPY)
        return s;
    const unsigned code = (rop >> 16) & 0xFF;
    const quint32 rgb = Rop3(code, p, s, d) & 0x00FFFFFFu;
    return rgb | (RopUsesDest(rop) ? (d & 0xFF000000u) : 0xFF000000u);
}

inline quint32 ApplyRop2(int rop2, quint32 pen, quint32 d)
{
    if (rop2 == R2_COPYPEN)
        return pen;
    // The R2 codes start at 1, and code - 1 is a truth table over pen and destination. R2_XORPEN
    // is 7, so bits 1 and 2 of 6 are set: the cases where exactly one of the two is 1.
    const unsigned code = static_cast<unsigned>(rop2 - 1) & 0xF;
    quint32 r = 0;
    for (int i = 0; i < 4; ++i)
        if ((code >> i) & 1)
            r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? d : ~d);
    const bool usesDest = ((code >> 1) ^ code) & 0x5;
    return (r & 0x00FFFFFFu) | (usesDest ? (d & 0xFF000000u) : 0xFF000000u);
}

// Fast membership test for the allowed area.
struct Clipper {
    // Keeps a reference to the region, which has to outlive the clipper. A region of a single
    // rectangle equals its bounding box, and then the costlier search in the region is skipped.
    explicit Clipper(const QRegion& r) : region(r), box(r.boundingRect()), simple(r.rectCount() <= 1) {}
    bool contains(int x, int y) const
    {
        if (!box.contains(x, y))
            return false;
        return simple || region.contains(QPoint(x, y));
    }
    const QRegion& region;
    QRect box;
    bool simple;
};

COLORREF PenColor(DC* dc)
{
    // The DC pen does not draw in a colour of its own: it takes the one set by SetDCPenColor on
    // this DC.
    Pen* p = dc->s.pen;
    return (p->dcPen ? dc->s.dcPenColor : p->color) & 0x00FFFFFFu;
}

bool PenVisible(DC* dc) { return dc->s.pen && dc->s.pen->style != PS_NULL; }
bool BrushVisible(DC* dc) { return dc->s.brush && dc->s.brush->style != BS_NULL; }

void PlotPen(DC* dc, const Target& t, const Clipper& clip, int x, int y, quint32 pen)
{
    // The clip test comes before the address is formed, because a point outside the target has no
    // pixel in memory.
    if (!clip.contains(x, y))
        return;
    quint32* px = t.pixel(x, y);
    quint32 v = ApplyRop2(dc->s.rop2, pen, *px);
    *px = t.stored(v);
}

// A 1-pixel line from a to b in device coordinates, end point excluded.
void BresenhamLine(DC* dc, const Target& t, const Clipper& clip, QPoint a, QPoint b, quint32 pen)
{
    // Steps along the longer axis and lets `err` decide when to step along the other. From (0,0)
    // to (4,2) the pixels are (0,0), (1,0), (2,1) and (3,1); (4,2) is left out. With equal end
    // points nothing is drawn.
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            PlotPen(dc, t, clip, x, y, pen);
            // A tie is broken by direction. Going back from (4,2) to (0,0), the tie makes y step
            // at once, so x = 3, 2 and 1 fall on the rows 1, 1 and 0, the same as on the way
            // there.
            if (err > 0 || (err == 0 && sx < 0)) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            PlotPen(dc, t, clip, x, y, pen);
            if (err > 0 || (err == 0 && sy < 0)) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

// Decides between two ways of drawing: a thin solid pen is plotted pixel by pixel with exact
// raster operations, while wide and dashed ones go through QPainter.
bool SimplePen(DC* dc)
{
    const Pen* p = dc->s.pen;
    return p->width <= 1 && (p->style == PS_SOLID || p->style == PS_INSIDEFRAME);
}

QPen QPenOf(DC* dc)
{
    const Pen* p = dc->s.pen;
    QPen pen(QColorOf(PenColor(dc)));
    pen.setWidth(std::max(1, p->width));
    // Widths 0 and 1 both mean one device pixel. Flat caps keep a thin pen's dashes at their
    // length, while wide pens get round ends.
    pen.setCosmetic(p->width <= 1);
    switch (p->style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    case PS_NULL: pen.setStyle(Qt::NoPen); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    pen.setCapStyle(p->width <= 1 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Serves the QPainter path. An operation without a case here is painted as a plain copy; PlotPen,
// which does not pass through here, works out the sixteen codes bit by bit.
QPainter::CompositionMode CompositionOf(int rop2)
{
    switch (rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

QBrush QBrushOf(DC* dc, Brush* b)
{
    if (!b || b->style == BS_NULL)
        return QBrush(Qt::NoBrush);
    if (b->style == BS_PATTERN && !b->pattern.isNull()) {
        QBrush q(b->pattern.convertToFormat(QImage::Format_RGB32));
        if (b->patternMono) {
            // Monochrome patterns take the DC's text (0) and background (1) colours.
            QImage img(b->pattern.size(), QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, (b->pattern.pixel(x, y) & 0xFFFFFF) ? PixelOf(dc->s.bkColor) : PixelOf(dc->s.textColor));
            q = QBrush(img);
        }
        q.setTransform(QTransform::fromTranslate(dc->s.brushOrg.x(), dc->s.brushOrg.y()));
        return q;
    }
    if (b->style == BS_HATCHED) {
        Qt::BrushStyle st = Qt::HorPattern;
        switch (b->hatch) {
        case HS_VERTICAL: st = Qt::VerPattern; break;
        case HS_FDIAGONAL: st = Qt::FDiagPattern; break;
        case HS_BDIAGONAL: st = Qt::BDiagPattern; break;
        case HS_CROSS: st = Qt::CrossPattern; break;
        case HS_DIAGCROSS: st = Qt::DiagCrossPattern; break;
        default: break;
        }
        return QBrush(QColorOf(b->color), st);
    }
    return QBrush(QColorOf((b->dcBrush ? dc->s.dcBrushColor : b->color) & 0xFFFFFF));
}

} // namespace

quint32 BrushPixel(DC* dc, Brush* brush, int x, int y)
{
    if (!brush)
        return 0xFFFFFFFFu;
    switch (brush->style) {
    case BS_PATTERN: {
        const QImage& p = brush->pattern;
        if (p.isNull())
            return 0xFF000000u;
        // The remainder takes the sign of the dividend in C++, so points left of or above the
        // origin need the size added: x = -3 with a width of 8 gives -3, then column 5.
        int px = (x - dc->s.brushOrg.x()) % p.width(), py = (y - dc->s.brushOrg.y()) % p.height();
        if (px < 0)
            px += p.width();
        if (py < 0)
            py += p.height();
        const quint32 v = reinterpret_cast<const quint32*>(p.constScanLine(py))[px] | 0xFF000000u;
        // Resolved when painting, so one monochrome brush shows different colours in DCs with
        // different text and background colours.
        if (brush->patternMono)
            return (v & 0xFFFFFF) ? PixelOf(dc->s.bkColor) : PixelOf(dc->s.textColor);
        return v;
    }
    case BS_HATCHED: {
        // Hatches repeat every 8 pixels from the brush origin. Masking with 7 works for negative
        // differences too: -1 & 7 is 7.
        int px = (x - dc->s.brushOrg.x()) & 7, py = (y - dc->s.brushOrg.y()) & 7;
        bool on = false;
        switch (brush->hatch) {
        case HS_HORIZONTAL: on = py == 7; break;
        case HS_VERTICAL: on = px == 7; break;
        case HS_FDIAGONAL: on = px == py; break;
        case HS_BDIAGONAL: on = px == 7 - py; break;
        case HS_CROSS: on = px == 7 || py == 7; break;
        case HS_DIAGCROSS: on = px == py || px == 7 - py; break;
        default: break;
        }
        // The gaps of a hatch show the background colour (opaque background mode).
        return on ? PixelOf(brush->color) : PixelOf(dc->s.bkColor);
    }
    default:
        return PixelOf(brush->dcBrush ? dc->s.dcBrushColor : brush->color);
    }
}

namespace {

// Sets count pixels to one value, four a step: a window's background and its panels are filled
// a few million pixels at the start, and the plain loop stores one at a time.
void FillPixelsWinGdi(quint32* out, int count, quint32 value)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(value));
    for (; x + 4 <= count; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), four);
#endif
    // Finishes the up to three pixels the wide loop leaves, or does the whole row where SSE2 is
    // missing: a count of 10 takes two wide steps and two single ones.
    for (; x < count; ++x)
        out[x] = value;
}

} // namespace

// Writes without further bounds checks, so the area has to lie within t.allowed; callers intersect
// it first. The brush goes straight to memory as a plain copy, whatever raster operation the DC
// has set.
void FillWithBrush(DC* dc, const Target& t, const QRegion& area, Brush* brush)
{
    if (!brush || brush->style == BS_NULL)
        return;
    const bool hatchTransparent = brush->style == BS_HATCHED && dc->s.bkMode == TRANSPARENT;
    const bool solid = brush->style == BS_SOLID;
    const quint32 solidPixel = solid ? BrushPixel(dc, brush, 0, 0) : 0;
    const quint32 hatchPixel = PixelOf(brush->color);
    if (solid) {
        const quint32 stored = t.stored(solidPixel);
        for (const QRect& r : area)
            for (int y = r.top(); y <= r.bottom(); ++y)
                FillPixelsWinGdi(t.pixel(0, y) + r.left(), r.width(), stored);
        return;
    }
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            quint32* row = t.pixel(0, y);
            for (int x = r.left(); x <= r.right(); ++x) {
                quint32 v = solid ? solidPixel : BrushPixel(dc, brush, x, y);
                if (hatchTransparent && v != hatchPixel)
                    continue;
                row[x] = t.stored(v);
            }
        }
    }
}

} // namespace lwplatform::gdi

using namespace lwplatform::gdi;

// -------------------------------------------------------------------------------------------
// Objects and DCs

HDC CreateCompatibleDC(HDC /*dc*/)
{
    // The DC argument makes no difference. The new DC starts on the stock monochrome bitmap, so a
    // program has to select its own bitmap before it can draw in colour.
    auto dc = std::make_unique<DC>();
    InitState(dc->s);
    return static_cast<HDC>(Register(std::move(dc)));
}

HDC CreateICA(LPCSTR driver, LPCSTR /*device*/, LPCSTR /*port*/, const void* /*devMode*/)
{
    // Such a DC stands for the screen's properties alone: SelectObject refuses bitmaps for it, and
    // its depth is the screen's. The driver's name is compared without regard to case.
    if (!driver || strcasecmp(driver, "DISPLAY") != 0)
        return nullptr;
    auto dc = std::make_unique<DC>();
    InitState(dc->s);
    dc->memory = false;
    dc->information = true;
    return static_cast<HDC>(Register(std::move(dc)));
}

BOOL DeleteDC(HDC handle)
{
    // Makes sure that the handle is a DC, since erasing by handle would otherwise destroy a pen or
    // bitmap just as well. Objects selected into the DC live on and no longer count as in use
    // through it.
    if (!AsDC(handle))
        return FALSE;
    std::lock_guard lock(RegistryMutex());
    Registry().erase(handle);
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    Stock& st = Stocks();
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
        return st.brushes[index];
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return st.pens[index - WHITE_PEN];
    // The four constants from OEM_FIXED_FONT on are consecutive: SYSTEM_FONT is 13 and
    // OEM_FIXED_FONT 10, which picks fonts[3]. The stock palette's number, 15, has no object here
    // and falls through to nullptr.
    if (index >= OEM_FIXED_FONT && index <= SYSTEM_FONT)
        return st.fonts[index - OEM_FIXED_FONT];
    if (index == DEVICE_DEFAULT_FONT)
        return st.fonts[4];
    if (index == SYSTEM_FIXED_FONT)
        return st.fonts[5];
    if (index == DEFAULT_GUI_FONT)
        return st.fonts[6];
    if (index == DC_BRUSH)
        return st.dcBrush;
    if (index == DC_PEN)
        return st.dcPen;
    return nullptr;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    DC* dc = AsDC(handle);
    Object* o = Lookup(object);
    if (!dc || !o)
        return nullptr;
    // The object's kind picks the slot, and what that slot held before is returned so that the
    // caller can put it back. That step matters: DeleteObject refuses an object that a DC still
    // holds.
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        old = dc->s.pen;
        dc->s.pen = static_cast<Pen*>(o);
        break;
    case Kind::Brush:
        old = dc->s.brush;
        dc->s.brush = static_cast<Brush*>(o);
        break;
    case Kind::Font:
        old = dc->s.font;
        dc->s.font = static_cast<Font*>(o);
        break;
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        // A surface DC draws on the image it was given and an information DC on nothing, so
        // neither takes a bitmap.
        if (dc->surfaceDC || dc->information)
            return nullptr;
        // A bitmap can be selected into one DC at a time (the stock bitmap into any number).
        if (!b->stock && HolderOf(b, dc))
            return nullptr;
        // The stock bitmap appears to callers as a real handle but is kept as nullptr in the
        // state. Selecting the returned handle again therefore brings the DC back to its first
        // condition, and the program's bitmap becomes free for another DC.
        old = dc->s.bitmap ? static_cast<HGDIOBJ>(dc->s.bitmap) : static_cast<HGDIOBJ>(Stocks().monoBitmap);
        dc->s.bitmap = b->stock ? nullptr : b;
        break;
    }
    case Kind::Region:
        return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(SelectClipRgn(handle, static_cast<HRGN>(object))));
    case Kind::DC:
        return nullptr;
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ object)
{
    Object* o = Lookup(object);
    if (!o || o->kind == Kind::DC)
        return FALSE;
    if (o->stock)
        return TRUE;
    // Refused while a DC holds it, in its current or a saved state, since the states keep bare
    // pointers. The object then stays registered, and the program has to delete it again after
    // deselecting it.
    if (InUse(o))
        return FALSE;
    std::lock_guard lock(RegistryMutex());
    Registry().erase(object);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object)
{
    Object* o = Lookup(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::DC: return static_cast<DC*>(o)->surfaceDC ? OBJ_DC : OBJ_MEMDC;
    }
    return 0;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    Object* o = Lookup(object);
    if (!o || size < 0)
        return 0;
    // With no buffer the answer is the size needed; otherwise as much as fits is copied and
    // counted, so a short buffer gets the front part of the structure.
    auto copyOut = [&](const void* data, int dataSize) {
        if (!buffer)
            return dataSize;
        const int n = std::min(size, dataSize);
        std::memcpy(buffer, data, static_cast<size_t>(n));
        return n;
    };
    switch (o->kind) {
    case Kind::Pen: {
        auto* p = static_cast<Pen*>(o);
        LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        return copyOut(&lp, sizeof lp);
    }
    case Kind::Brush: {
        auto* b = static_cast<Brush*>(o);
        LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
        return copyOut(&lb, sizeof lb);
    }
    case Kind::Font:
        return copyOut(&static_cast<Font*>(o)->lf, sizeof(LOGFONTA));
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        BITMAP bm{};
        bm.bmWidth = b->width();
        bm.bmHeight = b->height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
        bm.bmWidthBytes = static_cast<LONG>(BitmapRowBytes(b));
        // DIB sections alone expose their pixels; for other bitmaps the field stays null. The
        // address is the start of the storage, which for a bottom-up section is its bottom row.
        bm.bmBits = b->dibSection ? b->storage.get() : nullptr;
        // The longer structure goes out when the buffer holds it whole, or when its size is asked
        // for. A buffer sized for BITMAP gets just that part.
        if (b->dibSection && (size >= static_cast<int>(sizeof(DIBSECTION)) || !buffer)) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->width();
            ds.dsBmih.biHeight = b->bottomUp ? b->height() : -b->height();
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = 32;
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->width() * 4 * b->height());
            return copyOut(&ds, sizeof ds);
        }
        return copyOut(&bm, sizeof bm);
    }
    case Kind::Region:
    case Kind::DC:
        return 0;
    }
    return 0;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap ? static_cast<HGDIOBJ>(dc->s.bitmap) : static_cast<HGDIOBJ>(Stocks().monoBitmap);
    default: return nullptr;
    }
}

int SaveDC(HDC handle)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return 0;
    // Saves a copy of the state with its bare object pointers, which is why InUse looks through
    // the saved ones. The level returned counts from 1.
    dc->saved.push_back(dc->s);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // A negative argument counts back from the latest: with three levels saved, -1 means level 3
    // and -3 level 1, while -4 gives 0 and is refused.
    const int level = saved < 0 ? count + 1 + saved : saved;
    if (level < 1 || level > count)
        return FALSE;
    // Copied out, because the resize below drops this level along with those above it: restoring
    // level 2 of 3 leaves one.
    DCState st = dc->saved[static_cast<size_t>(level - 1)];
    // A saved bitmap that another DC took meanwhile cannot come back.
    if (st.bitmap && HolderOf(st.bitmap, dc))
        return FALSE;
    dc->s = st;
    dc->saved.resize(static_cast<size_t>(level - 1));
    return TRUE;
}

namespace {
// A memory DC is as deep as its bitmap (monochrome while it holds its initial one); other DCs are
// as deep as the screen.
int DepthOf(const DC* dc)
{
    if (dc->surfaceDC || dc->information)
        return ScreenBitsPixel();
    return dc->s.bitmap ? dc->s.bitmap->bitsPixel : 1;
}
} // namespace

int GetDeviceCaps(HDC handle, int index)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return 0;
    if (dc->printer)
        return dc->printer->Caps(index);
    switch (index) {
    case BITSPIXEL: return DepthOf(dc);
    case PLANES: return 1;
    // Fixed at 96 dots an inch, which the millimetre sizes below rely on: 1920 pixels * 254 / 960
    // are 508 mm.
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case HORZSIZE: return GetSystemMetrics(SM_CXSCREEN) * 254 / 960;
    case VERTSIZE: return GetSystemMetrics(SM_CYSCREEN) * 254 / 960;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
    case SHADEBLENDCAPS:
        // Follows the same switch as AlphaBlend itself, so a program that asks here first is not
        // told of a blend that would fail.
        return lwplatform::IsOptionalFunctionAvailable("AlphaBlend") ? (SB_CONST_ALPHA | SB_PIXEL_ALPHA) : 0;
    default: return 0;
    }
}

BOOL GdiFlush() { return TRUE; }

namespace {
// Stores a new value of one DC state field and answers the old one; invalid for a bad handle or
// a value the field does not take (the state is then left alone).
template <class T>
T SwapState(HDC handle, T DCState::*field, T value, bool accepted, T invalid)
{
    DC* dc = AsDC(handle);
    if (!dc || !accepted)
        return invalid;
    return std::exchange(dc->s.*field, value);
}
} // namespace

#define LW_DC_GETTER(Name, Field, Type, Invalid) \
    Type Name(HDC handle)                        \
    {                                            \
        DC* dc = AsDC(handle);                   \
        return dc ? dc->s.Field : Invalid;       \
    }

// Colours keep their low 24 bits (the top byte of a COLORREF is not a colour).
COLORREF SetBkColor(HDC dc, COLORREF color) { return SwapState(dc, &DCState::bkColor, color & 0x00FFFFFFu, true, CLR_INVALID); }
COLORREF SetTextColor(HDC dc, COLORREF color) { return SwapState(dc, &DCState::textColor, color & 0x00FFFFFFu, true, CLR_INVALID); }
COLORREF SetDCBrushColor(HDC dc, COLORREF color) { return SwapState(dc, &DCState::dcBrushColor, color & 0x00FFFFFFu, true, CLR_INVALID); }
COLORREF SetDCPenColor(HDC dc, COLORREF color) { return SwapState(dc, &DCState::dcPenColor, color & 0x00FFFFFFu, true, CLR_INVALID); }
LW_DC_GETTER(GetBkColor, bkColor, COLORREF, CLR_INVALID)
LW_DC_GETTER(GetTextColor, textColor, COLORREF, CLR_INVALID)
LW_DC_GETTER(GetBkMode, bkMode, int, 0)
LW_DC_GETTER(GetROP2, rop2, int, 0)
LW_DC_GETTER(GetStretchBltMode, stretchMode, int, 0)
LW_DC_GETTER(GetTextAlign, textAlign, UINT, GDI_ERROR)
UINT SetTextAlign(HDC dc, UINT align) { return SwapState(dc, &DCState::textAlign, align, true, UINT(GDI_ERROR)); }

int SetBkMode(HDC dc, int mode) { return SwapState(dc, &DCState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE, 0); }
int SetROP2(HDC dc, int mode) { return SwapState(dc, &DCState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE, 0); }
int SetStretchBltMode(HDC dc, int mode)
{
    return SwapState(dc, &DCState::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE, 0);
}
int SetPolyFillMode(HDC dc, int mode) { return SwapState(dc, &DCState::polyFillMode, mode, mode == ALTERNATE || mode == WINDING, 0); }
int SetMapMode(HDC handle, int mode)
{
    DC* dc = AsDC(handle);
    // Two modes are known; others are refused with 0 and leave the DC as it was. A return to
    // MM_TEXT sets both extents back to 1, so a scale from MM_ANISOTROPIC does not linger.
    if (!dc || (mode != MM_TEXT && mode != MM_ANISOTROPIC))
        return 0;
    const int previous = dc->s.mapMode;
    dc->s.mapMode = mode;
    if (mode == MM_TEXT) {
        dc->s.windowExt = QSize(1, 1);
        dc->s.viewportExt = QSize(1, 1);
    }
    return previous;
}
int GetMapMode(HDC handle)
{
    DC* dc = AsDC(handle);
    return dc ? dc->s.mapMode : 0;
}

namespace {
BOOL SetExtent(HDC handle, QSize DCState::*field, int x, int y, LPSIZE previous)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return FALSE;
    const QSize old = dc->s.*field;
    if (previous)
        *previous = SIZE{old.width(), old.height()};
    // In MM_TEXT the extents are fixed: the call succeeds, hands out the old value and changes
    // nothing. SetMapMode therefore has to come first when a program wants a scale.
    if (dc->s.mapMode == MM_TEXT)
        return TRUE;
    if (x == 0 || y == 0)
        return FALSE;
    dc->s.*field = QSize(x, y);
    return TRUE;
}
BOOL GetExtent(HDC handle, QSize DCState::*field, LPSIZE out)
{
    DC* dc = AsDC(handle);
    if (!dc || !out)
        return FALSE;
    *out = SIZE{(dc->s.*field).width(), (dc->s.*field).height()};
    return TRUE;
}
} // namespace

BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous) { return SetExtent(dc, &DCState::windowExt, x, y, previous); }
BOOL GetWindowExtEx(HDC dc, LPSIZE extent) { return GetExtent(dc, &DCState::windowExt, extent); }
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous) { return SetExtent(dc, &DCState::viewportExt, x, y, previous); }
BOOL GetViewportExtEx(HDC dc, LPSIZE extent) { return GetExtent(dc, &DCState::viewportExt, extent); }

namespace {
BOOL SetPoint(HDC handle, QPoint DCState::*field, int x, int y, LPPOINT previous, bool offset)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return FALSE;
    // Serves the viewport, window and brush origins and the pen position alike. The old value goes
    // out before the change; with `offset` the arguments are added to it. No mapping is applied,
    // so the numbers are stored as the caller gives them.
    QPoint& p = dc->s.*field;
    if (previous)
        *previous = POINT{p.x(), p.y()};
    p = offset ? p + QPoint(x, y) : QPoint(x, y);
    return TRUE;
}
BOOL GetPoint(HDC handle, QPoint DCState::*field, LPPOINT out)
{
    DC* dc = AsDC(handle);
    if (!dc || !out)
        return FALSE;
    *out = POINT{(dc->s.*field).x(), (dc->s.*field).y()};
    return TRUE;
}
} // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) { return SetPoint(dc, &DCState::viewportOrg, x, y, previous, false); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) { return SetPoint(dc, &DCState::viewportOrg, dx, dy, previous, true); }
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) { return GetPoint(dc, &DCState::viewportOrg, origin); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) { return SetPoint(dc, &DCState::windowOrg, x, y, previous, false); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous) { return SetPoint(dc, &DCState::windowOrg, dx, dy, previous, true); }
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) { return GetPoint(dc, &DCState::windowOrg, origin); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) { return SetPoint(dc, &DCState::brushOrg, x, y, previous, false); }
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position) { return GetPoint(dc, &DCState::position, position); }

BOOL LPtoDP(HDC handle, LPPOINT points, int count)
{
    DC* dc = AsDC(handle);
    if (!dc || (!points && count > 0) || count < 0)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        QPoint p = ToDevice(dc, points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}
BOOL DPtoLP(HDC handle, LPPOINT points, int count)
{
    DC* dc = AsDC(handle);
    if (!dc || (!points && count > 0) || count < 0)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        QPoint p = ToLogical(dc, QPoint(points[i].x, points[i].y));
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

// -------------------------------------------------------------------------------------------
// Bitmaps and DIBs

namespace {

// What the decoders need from a DIB header once ParseDib has checked it. `palette` is filled for
// 1, 4 and 8 bits, `masks` for 16 bits and for bit fields.
struct DibLayout {
    int width = 0, height = 0;
    bool topDown = false;
    int bitCount = 0;
    qint64 stride = 0;
    std::vector<quint32> palette;
    bool masked = false; // 16-bit pixels, or 32-bit ones in another layout than ours
    DWORD masks[3] = {}; // red, green, blue
};

// The colour masks after a 40-byte header; the longer header versions hold them at the same place.
void ReadMasks(const BITMAPINFO* info, DWORD masks[3])
{
    std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER), 3 * sizeof(DWORD));
}

// One channel of a masked pixel, shifted so that the mask's highest bit lands on bit 7.
quint32 MaskedChannel(quint32 pixel, DWORD mask)
{
    if (mask == 0)
        return 0;
    // The 5-bit red mask 0x7C00 has its highest bit at 14, so the value moves down by 7 and full
    // red becomes 0xF8, not 0xFF. The blue mask 0x001F tops at 4 and moves up by 3. Low bits
    // beyond eight are cut off.
    const int highest = 31 - std::countl_zero(mask);
    const quint32 value = pixel & mask;
    return (highest >= 7 ? value >> (highest - 7) : value << (7 - highest)) & 0xFFu;
}

// Checks a DIB header; the palette is read from the colours after the header.
std::optional<DibLayout> ParseDib(const BITMAPINFO* info, UINT usage)
{
    if (!info)
        return std::nullopt;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A height of INT32_MIN is refused because its sign cannot be turned. Other negative heights
    // mark a top-down image.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return std::nullopt;
    DibLayout d;
    d.width = h.biWidth;
    d.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    d.topDown = h.biHeight < 0;
    d.bitCount = h.biBitCount;
    if (!SizeAcceptable(d.width, d.height, 4))
        return std::nullopt;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
        if (h.biCompression != BI_RGB || usage != DIB_RGB_COLORS)
            return std::nullopt;
        break;
    case 24:
        if (h.biCompression != BI_RGB)
            return std::nullopt;
        break;
    case 16:
    case 32:
        if (h.biCompression == BI_BITFIELDS) {
            ReadMasks(info, d.masks);
            // 32-bit pixels whose masks match our own order can be copied as they are, so they do
            // not count as masked; 16-bit ones are decoded channel by channel in either case.
            d.masked = h.biBitCount == 16 || d.masks[0] != 0x00FF0000u || d.masks[1] != 0x0000FF00u
                    || d.masks[2] != 0x000000FFu;
        } else if (h.biCompression != BI_RGB) {
            return std::nullopt;
        } else if (h.biBitCount == 16) {
            // 5-5-5, the top bit unused.
            d.masked = true;
            d.masks[0] = 0x7C00u;
            d.masks[1] = 0x03E0u;
            d.masks[2] = 0x001Fu;
        }
        break;
    default:
        return std::nullopt;
    }
    // Rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or 12 bytes.
    d.stride = ((static_cast<qint64>(d.width) * d.bitCount + 31) / 32) * 4;
    if (d.bitCount <= 8) {
        const DWORD full = 1u << d.bitCount;
        const DWORD used = (h.biClrUsed == 0 || h.biClrUsed > full) ? full : h.biClrUsed;
        // The colours start after the header's own length, which can be more than 40 bytes.
        const auto* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
        // Sized for the largest index the depth can hold and filled with black first. An 8-bit DIB
        // with 16 colours still gets 256 entries, so DecodeRow can index with whatever byte comes.
        d.palette.assign(full, 0xFF000000u);
        for (DWORD i = 0; i < used; ++i)
            d.palette[i] = 0xFF000000u | (static_cast<quint32>(colors[i].rgbRed) << 16) |
                           (static_cast<quint32>(colors[i].rgbGreen) << 8) | colors[i].rgbBlue;
    }
    return d;
}

#if defined(__x86_64__)
// 24-bit pixels to opaque 32-bit ones, four at a time from 16 bytes read (of which 12 are used):
// answers how many pixels it did, leaving at least the last six to the caller so that no read
// passes the row's last byte.
__attribute__((target("ssse3"))) int Expand24RowsSsse3(const BYTE* src, quint32* out, int width)
{
    // Spreads each 3-byte group over 4 bytes; -1 puts a zero in the fourth, where the alpha is
    // then or-ed in.
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // Each step reads 16 bytes, that is five pixels and a byte, so six have to be left in the row.
    // A width of 10 takes steps at 0 and 4 and answers 8.
    for (; x + 6 <= width; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(in, shuffle), alpha));
    }
    return x;
}

bool HaveSsse3WinGdi()
{
    // Asked of the processor once and remembered. The function above must not run without it, as
    // the rest of the program may be built for processors that have less.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

// Decodes DIB row `memRow` (memory order) into 32-bit pixels.
void DecodeRow(const DibLayout& d, const BYTE* src, quint32* out)
{
    // Bytes are put together low byte first, so the result does not depend on the machine's own
    // order. The alpha is set to opaque even when the pixel has spare bits.
    if (d.masked) {
        for (int x = 0; x < d.width; ++x) {
            const BYTE* p = src + x * (d.bitCount / 8);
            const quint32 v = d.bitCount == 16 ? quint32(p[0] | (p[1] << 8))
                                                : quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
            out[x] = 0xFF000000u | (MaskedChannel(v, d.masks[0]) << 16) | (MaskedChannel(v, d.masks[1]) << 8)
                   | MaskedChannel(v, d.masks[2]);
        }
        return;
    }
    switch (d.bitCount) {
    case 32:
        // The fourth byte comes along as it is, unlike at the other depths, which give opaque
        // pixels; AlphaBlend can read it as alpha.
        std::memcpy(out, src, static_cast<size_t>(d.width) * 4);
        break;
    case 24: {
        int x = 0;
#if defined(__x86_64__)
        if (HaveSsse3WinGdi())
            x = Expand24RowsSsse3(src, out, d.width);
#endif
        if constexpr (std::endian::native == std::endian::little) {
            // Four bytes at a time, the fourth (the next pixel's blue) replaced by an opaque alpha;
            // the last pixel is read byte by byte so that no byte past the row is touched.
            for (; x + 1 < d.width; ++x) {
                quint32 v;
                std::memcpy(&v, src + 3 * x, 4);
                out[x] = 0xFF000000u | (v & 0x00FFFFFFu);
            }
        }
        for (; x < d.width; ++x)
            out[x] = 0xFF000000u | (static_cast<quint32>(src[3 * x + 2]) << 16) |
                     (static_cast<quint32>(src[3 * x + 1]) << 8) | src[3 * x];
        break;
    }
    case 8:
        for (int x = 0; x < d.width; ++x)
            out[x] = d.palette[src[x]];
        break;
    case 4:
        for (int x = 0; x < d.width; ++x)
            out[x] = d.palette[(src[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF];
        break;
    // The leftmost pixel is the top bit: x = 9 takes byte 1 and shifts it by 6.
    case 1:
        for (int x = 0; x < d.width; ++x)
            out[x] = d.palette[(src[x / 8] >> (7 - (x & 7))) & 1];
        break;
    default:
        break;
    }
}

// Rows [first, first + count) counted from the top of the picture, decoded into a top-down image
// of the picture's full height (other rows stay untouched). `bits` holds `count` rows starting
// with scan line `startScan` (scan lines count from the bottom for bottom-up DIBs).
QImage DecodeDib(const DibLayout& d, const void* bits, UINT startScan, UINT lines, QRect* band)
{
    QImage img(d.width, d.height, QImage::Format_ARGB32);
    if (img.isNull())
        return img;
    // Rows that `bits` does not supply stay fully transparent black; callers go by `band` and do
    // not draw them.
    img.fill(0);
    // Start and count are cut to the image's height: for 10 rows, start 8 and 5 lines leave 2.
    const qint64 start = std::min<qint64>(startScan, d.height);
    const qint64 count = std::min<qint64>(lines, d.height - start);
    const auto* base = static_cast<const BYTE*>(bits);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 scan = start + i;
        // For a bottom-up DIB of 10 rows, scan 8 is row 1 from the top and scan 9 is row 0.
        const qint64 y = d.topDown ? scan : d.height - 1 - scan;
        DecodeRow(d, base + i * d.stride, reinterpret_cast<quint32*>(img.scanLine(static_cast<int>(y))));
    }
    if (band) {
        // With 10 rows, start 8 and count 2, a bottom-up band covers the rows 0 and 1, so top is
        // 10 - 8 - 2 = 0.
        const qint64 top = d.topDown ? start : d.height - start - count;
        *band = QRect(0, static_cast<int>(top), d.width, static_cast<int>(count));
    }
    return img;
}

Bitmap* NewDibSection(const BITMAPINFO* info, void** bits)
{
    if (bits)
        *bits = nullptr;
    auto d = ParseDib(info, DIB_RGB_COLORS);
    // Sections are made for 32-bit pixels in our own channel order, since the program writes
    // straight into the memory the drawing code reads; there is no step at which another layout
    // could be converted.
    if (!d || d->bitCount != 32 || d->masked)
        return nullptr;
    auto b = std::make_unique<Bitmap>();
    const size_t bytes = static_cast<size_t>(d->stride * d->height);
    b->storage.reset(new (std::nothrow) uchar[bytes]);
    if (!b->storage)
        return nullptr;
    std::memset(b->storage.get(), 0, bytes);
    // The image lies over `storage` without copying it, so pixels written through *bits are seen
    // by the next blit. The Bitmap owns the memory, and the pointer handed out ends with
    // DeleteObject.
    b->image = QImage(b->storage.get(), d->width, d->height, static_cast<qsizetype>(d->stride), QImage::Format_ARGB32);
    b->dibSection = true;
    b->bottomUp = !d->topDown;
    if (bits)
        *bits = b->storage.get();
    Bitmap* raw = b.get();
    Register(std::move(b));
    return raw;
}

} // namespace

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD /*offset*/)
{
    if (section || usage != DIB_RGB_COLORS) {
        if (bits)
            *bits = nullptr;
        return nullptr;
    }
    return static_cast<HBITMAP>(static_cast<void*>(NewDibSection(info, bits)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits)
{
    if (width < 0 || height < 0 || planes != 1)
        return nullptr;
    // A zero size gives a 1 by 1 monochrome bitmap, as on Windows.
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(static_cast<void*>(NewBitmap(1, 1, 1, 0xFF000000u)));
    if (bitsPixel != 1 && bitsPixel != 32 && bitsPixel != 24)
        return nullptr;
    // 24-bit data is kept as a 32-bit bitmap; 1-bit data gets a bitmap of depth 1 whose pixels are
    // still 32-bit words, white for a set bit and black for a clear one.
    Bitmap* b = NewBitmap(width, height, bitsPixel == 1 ? 1 : 32, 0xFF000000u);
    if (!b)
        return nullptr;
    if (bits) {
        // Rows of CreateBitmap data are padded to 16 bits.
        const qint64 stride = ((static_cast<qint64>(width) * bitsPixel + 15) / 16) * 2;
        const auto* src = static_cast<const BYTE*>(bits);
        for (int y = 0; y < height; ++y) {
            const BYTE* r = src + y * stride;
            auto* out = reinterpret_cast<quint32*>(b->image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                if (bitsPixel == 1)
                    out[x] = ((r[x / 8] >> (7 - (x & 7))) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
                else if (bitsPixel == 24)
                    out[x] = 0xFF000000u | (quint32(r[3 * x + 2]) << 16) | (quint32(r[3 * x + 1]) << 8) | r[3 * x];
                else
                    std::memcpy(&out[x], r + 4 * x, 4);
            }
        }
    }
    return static_cast<HBITMAP>(static_cast<void*>(b));
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height)
{
    DC* dc = AsDC(handle);
    if (width < 0 || height < 0)
        return nullptr;
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(static_cast<void*>(NewBitmap(1, 1, 1, 0xFF000000u)));
    // As on Windows, a memory DC still holding its initial bitmap makes monochrome bitmaps.
    const int depth = dc ? DepthOf(dc) : ScreenBitsPixel();
    return static_cast<HBITMAP>(static_cast<void*>(NewBitmap(width, height, depth, 0xFF000000u)));
}

HBITMAP CreateDIBitmap(HDC handle, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN)
        return nullptr;
    const LONG h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // Compatible with the DC given (as deep as it is); without one a 32-bit bitmap.
    const DC* dc = AsDC(handle);
    const int depth = !handle ? 32 : dc ? DepthOf(dc) : ScreenBitsPixel();
    const bool initialise = (init & CBM_INIT) && bits && info;
    // Left unfilled when the bits given cover every pixel (all rows, at least the full width).
    bool covered = false;
    if (initialise) {
        // Filling is skipped when the rows overwrite the whole bitmap anyway. A DIB that is
        // narrower or of another height can leave pixels over, and these have to start black.
        const auto d = ParseDib(info, usage);
        covered = d && d->height == h && d->width >= header->biWidth;
    }
    Bitmap* b = NewBitmap(header->biWidth, h, depth, covered ? std::nullopt : std::optional<quint32>(0xFF000000u));
    HBITMAP bmp = static_cast<HBITMAP>(static_cast<void*>(b));
    if (bmp && initialise) {
        // A header that cannot be decoded gives 0 rows; the new bitmap is then deleted, so the
        // caller gets nullptr and no object is left behind.
        if (SetDIBits(handle, bmp, 0, static_cast<UINT>(h), bits, info, usage) == 0) {
            DeleteObject(bmp);
            return nullptr;
        }
    }
    return bmp;
}

int SetDIBits(HDC /*dc*/, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    Bitmap* b = AsBitmap(bitmap);
    auto d = ParseDib(info, usage);
    if (!b || !d || !bits || start >= static_cast<UINT>(d->height))
        return 0;
    // Rows are decoded straight into the bitmap's rows; a row wider than the bitmap goes through
    // one row of scratch first, of which the bitmap keeps its width.
    const qint64 first = start;
    const qint64 count = std::min<qint64>(lines, d->height - first);
    // The narrower of the two widths counts; pixels of the bitmap right of it keep what they had.
    const int keep = std::min(d->width, b->width());
    std::vector<quint32> scratch;
    if (d->width > b->width())
        scratch.resize(static_cast<size_t>(d->width));
    const auto* base = static_cast<const BYTE*>(bits);
    int written = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 scan = first + i;
        // Rows are placed from the top, so a DIB taller than the bitmap loses its lower rows, and
        // these are not counted in the result.
        const qint64 y = d->topDown ? scan : d->height - 1 - scan;
        if (y >= b->height())
            continue;
        auto* out = reinterpret_cast<quint32*>(b->row(static_cast<int>(y)));
        if (scratch.empty()) {
            DecodeRow(*d, base + i * d->stride, out);
        } else {
            DecodeRow(*d, base + i * d->stride, scratch.data());
            std::memcpy(out, scratch.data(), static_cast<size_t>(keep) * 4);
        }
        if (b->bitsPixel != 32)
            for (int x = 0; x < keep; ++x)
                out[x] = StoredPixel(b->bitsPixel, out[x]);
        ++written;
    }
    return written;
}

namespace {
// 16-bit pixels as two bytes (little-endian words): 5-6-5 both ways, 5-5-5 out; dropped bits read as zeros.
inline void Put565(BYTE* out, quint32 v)
{
    // 0xFFFF8040 becomes 0xFC08: red keeps 5 bits, green 6 and blue 5, and the bytes go out as 08
    // FC.
    const unsigned w = ((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x001F);
    out[0] = static_cast<BYTE>(w);
    out[1] = static_cast<BYTE>(w >> 8);
}
inline void Put555(BYTE* out, quint32 v)
{
    const unsigned w = ((v >> 9) & 0x7C00) | ((v >> 6) & 0x03E0) | ((v >> 3) & 0x001F);
    out[0] = static_cast<BYTE>(w);
    out[1] = static_cast<BYTE>(w >> 8);
}
inline quint32 Get565(const BYTE* in)
{
    const unsigned w = in[0] | (in[1] << 8);
    // Reads the word 0xFC08 back as 0xFFF88040: the cut bits return as zeros, so full red is 0xF8.
    return 0xFF000000u | ((w & 0xF800) << 8) | ((w & 0x07E0) << 5) | ((w & 0x001F) << 3);
}
} // namespace

int GetDIBits(HDC /*dc*/, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage)
{
    Bitmap* b = AsBitmap(bitmap);
    if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits && h.biBitCount == 0) {
        // Query: describe the bitmap.
        h.biWidth = b->width();
        h.biHeight = b->height();
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bitsPixel);
        h.biCompression = b->bitsPixel == 16 ? BI_BITFIELDS : BI_RGB; // 16 bits: 5-6-5 masks
        h.biSizeImage = static_cast<DWORD>(((b->width() * b->bitsPixel + 31) / 32) * 4 * b->height());
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return b->height();
    }
    const WORD bc = h.biBitCount;
    if (bc != 32 && bc != 24 && bc != 16 && bc != 1)
        return 0;
    // The width has to be the bitmap's own; a smaller height is allowed and limits the rows given,
    // a larger one is cut.
    if (h.biWidth != b->width() || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return 0;
    const bool topDown = h.biHeight < 0;
    const int height = std::min<int>(topDown ? -h.biHeight : h.biHeight, b->height());
    const qint64 stride = ((static_cast<qint64>(b->width()) * bc + 31) / 32) * 4;
    // 16 bits: 5-6-5 with masks when asked for them, else 5-5-5.
    const bool masks565 = bc == 16 && h.biCompression == BI_BITFIELDS;
    // The header is completed before `bits` is looked at, so a call with a null pointer learns the
    // sizes, the masks and the two-colour palette and gets the height back.
    h.biCompression = masks565 ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = static_cast<DWORD>(stride * height);
    if (masks565) {
        // The masks take the place of the first colours after the header, so the caller's record
        // must have room for three of them.
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(info->bmiColors, masks, sizeof masks);
    }
    if (bc == 1) {
        RGBQUAD* pal = info->bmiColors;
        pal[0] = RGBQUAD{0, 0, 0, 0};
        pal[1] = RGBQUAD{255, 255, 255, 0};
    }
    if (!bits)
        return height;
    const qint64 first = std::min<qint64>(start, height);
    const qint64 count = std::min<qint64>(lines, height - first);
    auto* out = static_cast<BYTE*>(bits);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 scan = first + i;
        // The caller's rows run in scan order; for a bottom-up request scan 0 is the lowest of the
        // rows covered.
        const int y = static_cast<int>(topDown ? scan : height - 1 - scan);
        const auto* in = reinterpret_cast<const quint32*>(b->row(y));
        BYTE* o = out + i * stride;
        if (bc == 32) {
            std::memcpy(o, in, static_cast<size_t>(b->width()) * 4);
        } else if (bc == 24) {
            for (int x = 0; x < b->width(); ++x) {
                o[3 * x] = static_cast<BYTE>(in[x]);
                o[3 * x + 1] = static_cast<BYTE>(in[x] >> 8);
                o[3 * x + 2] = static_cast<BYTE>(in[x] >> 16);
            }
            // The padding at the end of a row is zeroed, so that no leftovers of the caller's
            // buffer pass for data.
            std::memset(o + 3 * b->width(), 0, static_cast<size_t>(stride - 3 * b->width()));
        } else if (bc == 16) {
            std::memset(o, 0, static_cast<size_t>(stride));
            for (int x = 0; x < b->width(); ++x) {
                if (masks565)
                    Put565(o + 2 * x, in[x]);
                else
                    Put555(o + 2 * x, in[x]);
            }
        } else {
            std::memset(o, 0, static_cast<size_t>(stride));
            for (int x = 0; x < b->width(); ++x)
                if (MonoOf(in[x]) == 0xFFFFFFFFu)
                    o[x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
        }
    }
    return static_cast<int>(count);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits)
{
    Bitmap* b = AsBitmap(bitmap);
    if (!b || size < 0)
        return 0;
    const qint64 rowBytes = BitmapRowBytes(b);
    if (!bits)
        return static_cast<LONG>(std::min<qint64>(rowBytes * b->height(), INT32_MAX));
    auto* out = static_cast<BYTE*>(bits);
    qint64 copied = 0;
    std::vector<BYTE> row(static_cast<size_t>(rowBytes));
    // Copies whole rows until `size` is used up, the last one possibly in part. A 32-bit row is
    // copied directly, others are packed into `row` first.
    for (int y = 0; y < b->height() && copied < size; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(b->row(y));
        const qint64 n = std::min<qint64>(size - copied, rowBytes);
        if (b->bitsPixel == 32) {
            std::memcpy(out + copied, in, static_cast<size_t>(n));
            copied += n;
            continue;
        }
        if (b->bitsPixel == 1) {
            std::fill(row.begin(), row.end(), BYTE(0));
            for (int x = 0; x < b->width(); ++x)
                if (in[x] & 0xFFFFFF)
                    row[static_cast<size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x & 7));
        } else if (b->bitsPixel == 16) {
            for (int x = 0; x < b->width(); ++x)
                Put565(row.data() + 2 * x, in[x]);
        }
        std::memcpy(out + copied, row.data(), static_cast<size_t>(n));
        copied += n;
    }
    return static_cast<LONG>(copied);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits)
{
    Bitmap* b = AsBitmap(bitmap);
    // Stock bitmaps are shared by the DCs that hold no bitmap of their own, so they are left
    // alone.
    if (!b || !bits || b->stock)
        return 0;
    const qint64 rowBytes = BitmapRowBytes(b);
    const auto* in = static_cast<const BYTE*>(bits);
    qint64 used = 0;
    // Only whole bytes present are taken; a short buffer changes the first rows only.
    for (int y = 0; y < b->height() && used < static_cast<qint64>(size); ++y) {
        const qint64 n = std::min<qint64>(static_cast<qint64>(size) - used, rowBytes);
        auto* out = reinterpret_cast<quint32*>(b->row(y));
        if (b->bitsPixel == 1) {
            for (int x = 0; x < b->width() && x / 8 < n; ++x)
                out[x] = ((in[used + x / 8] >> (7 - (x & 7))) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
        } else if (b->bitsPixel == 16) {
            // Works in whole words: an odd byte at the end of the data is dropped, though it
            // counts as used.
            for (int x = 0; x < n / 2; ++x)
                out[x] = Get565(in + used + 2 * x);
        } else {
            std::memcpy(out, in + used, static_cast<size_t>(n));
        }
        used += n;
    }
    return static_cast<LONG>(used);
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size)
{
    if (!AsBitmap(bitmap) || !size)
        return FALSE;
    *size = SIZE{0, 0};
    return TRUE;
}

// -------------------------------------------------------------------------------------------
// Blits

namespace {

// Source pixels of a blit: a top-down copy of the part of the source that a blit reads. Pixel
// (x, y) of the source's device space is image pixel (x - offset.x, y - offset.y), valid inside
// `bounds` (source device coordinates).
struct BlitSource {
    QImage image;
    QPoint offset;
    QRect bounds;
    bool mono = false;
    int bitsPixel = 32; // of the source's pixels
    COLORREF bkColor = 0; // of the source DC: colour pixels equal to it become white in mono
    // The pointer is moved back by offset.x, so Row(y)[x] takes source device coordinates. Both
    // have to lie in `bounds`; the caller checks, as nothing is checked here.
    const quint32* Row(int y) const
    {
        return reinterpret_cast<const quint32*>(image.constScanLine(y - offset.y())) - offset.x();
    }
};

// Normalised rectangle of a source area whose sizes may be negative.
QRect SourceArea(int x, int y, int w, int h)
{
    // A negative size reaches back from the corner: x = 10 with a width of -4 covers 6 to 9. The
    // sums are formed in 64 bits and then cut to 2^20, so later additions stay within int.
    const qint64 l = w < 0 ? qint64(x) + w : x, t = h < 0 ? qint64(y) + h : y;
    const qint64 aw = std::min<qint64>(std::abs(qint64(w)), kMaxSideWinGdi), ah = std::min<qint64>(std::abs(qint64(h)), kMaxSideWinGdi);
    const qint64 cl = std::clamp<qint64>(l, -kMaxSideWinGdi, kMaxSideWinGdi), ct = std::clamp<qint64>(t, -kMaxSideWinGdi, kMaxSideWinGdi);
    return QRect(static_cast<int>(cl), static_cast<int>(ct), static_cast<int>(aw), static_cast<int>(ah));
}

// Copies the part `needed` of a DC's surface; `full` receives the whole surface area.
BlitSource SourceOfDC(DC* dc, const QRect& needed, QRect* full = nullptr)
{
    BlitSource s;
    // Has to come before TargetOf, which would give a DC with an unmade surface and an empty limit
    // the shared blank pixel.
    if (dc->surfaceDC)
        SurfaceOf(dc); // pixels are read, whatever area the DC may draw on
    Target t = TargetOf(dc);
    if (full)
        *full = QRect(0, 0, t.width, t.height);
    s.mono = t.mono();
    s.bitsPixel = t.bitmap ? t.bitmap->bitsPixel : 32;
    // Colours are compared with the source's pixels as the source would hold them.
    s.bkColor = s.bitsPixel == 16 ? ColorRefOf(StoredPixel(16, PixelOf(dc->s.bkColor))) : dc->s.bkColor;
    if (!t.valid() || t.width <= 0 || t.height <= 0)
        return s;
    s.bounds = needed.intersected(t.readable());
    if (s.bounds.isEmpty()) {
        // An image that is not null but has empty bounds means success without pixels; the null
        // image of the return above makes the callers fail.
        s.image = QImage(1, 1, QImage::Format_ARGB32); // nothing readable: every pixel is skipped
        return s;
    }
    s.offset = s.bounds.topLeft();
    s.image = QImage(s.bounds.width(), s.bounds.height(), QImage::Format_ARGB32);
    if (s.image.isNull())
        return s;
    // A real copy, so a blit whose source and destination overlap does not read pixels it has
    // already written.
    for (int y = 0; y < s.bounds.height(); ++y)
        std::memcpy(s.image.scanLine(y), t.pixel(s.bounds.left(), s.bounds.top() + y), static_cast<size_t>(s.bounds.width()) * 4);
    return s;
}

// The screen DC as a source reads the screen itself where there is one to read: Done with `s` filled,
// Failed when it cannot be read, NotDisplay for the window system's own desktop.
lwplatform::detail::ScreenRead ScreenSourceWinGdi(DC* dc, const QRect& needed, BlitSource& s)
{
    if (!dc->screen)
        return lwplatform::detail::ScreenRead::NotDisplay;
    QRect bounds;
    const auto read = lwplatform::detail::ReadScreenArea(needed, &s.image, &bounds);
    if (read != lwplatform::detail::ScreenRead::Done)
        return read;
    s.bkColor = dc->s.bkColor;
    if (bounds.isEmpty()) {
        // nothing readable: every pixel is skipped
        s.bounds = QRect();
        return read;
    }
    s.bounds = bounds;
    s.offset = bounds.topLeft();
    return read;
}

// Core of the blits: dest rect (device, sizes may be negative to mirror) from source rect (image
// coordinates of src). Dest pixels whose source pixel lies outside the source bounds stay.
void BlitCore(DC* d, QRect dst, int dw, int dh, const BlitSource* src, int sx, int sy, int sw, int sh, DWORD rop)
{
    Target t = TargetOf(d);
    if (!t.valid() || dw == INT32_MIN || dh == INT32_MIN || sw == INT32_MIN || sh == INT32_MIN)
        return;
    // Mirroring follows from signs that differ; two negative sizes cancel out.
    const bool mirrorX = (dw < 0) != (sw < 0);
    const bool mirrorY = (dh < 0) != (sh < 0);
    // Rectangles are normalised and clamped (2^20) so that no coordinate arithmetic overflows.
    const QRect destArea = SourceArea(dst.x(), dst.y(), dw, dh);
    const QRect srcArea = SourceArea(sx, sy, sw, sh);
    const int dx0 = destArea.x(), dy0 = destArea.y(), aw = destArea.width(), ah = destArea.height();
    const int sx0 = srcArea.x(), sy0 = srcArea.y(), asw = srcArea.width(), ash = srcArea.height();
    if (aw == 0 || ah == 0 || (src && (asw == 0 || ash == 0)))
        return;
    // From here on the loops run over the allowed pixels alone, which keeps the writes inside the
    // target without a test for each one.
    QRegion area = t.allowed.intersected(QRect(dx0, dy0, aw, ah));
    if (area.isEmpty())
        return;

    // Smooth stretching: scale the source rectangle first, then copy one to one.
    QImage smooth;
    const bool stretched = src && (aw != asw || ah != ash);
    // Needs the whole source rectangle within the bounds, as scaling has no way to skip missing
    // pixels. Monochrome sources are left out, because blended greys could no longer be told apart
    // into text and background colour.
    if (stretched && d->s.stretchMode == HALFTONE && src->bounds.contains(QRect(sx0, sy0, asw, ash)) && !src->mono &&
        static_cast<qint64>(aw) * ah <= kMaxSmoothPixels) {
        smooth = src->image.copy(sx0 - src->offset.x(), sy0 - src->offset.y(), asw, ash)
                     .scaled(aw, ah, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const bool usesPattern = RopUsesPattern(rop);
    Brush* brush = d->s.brush;
    const bool destMono = t.mono();
    const quint32 bkPixel = PixelOf(d->s.bkColor), textPixel = PixelOf(d->s.textColor);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            quint32* row = t.pixel(0, y);
            int j = y - dy0;
            int srcY = 0;
            if (src) {
                const int jj = mirrorY ? ah - 1 - j : j;
                // Picks the source row by plain proportion: stretching 4 rows to 8, row 5 reads 5
                // * 4 / 8 = 2. The scaled image already has the size of the destination and is
                // indexed directly.
                srcY = smooth.isNull() ? sy0 + (ash == ah ? jj : static_cast<int>(static_cast<qint64>(jj) * ash / ah)) : jj;
                if (smooth.isNull() && (srcY < src->bounds.top() || srcY > src->bounds.bottom()))
                    continue;
            }
            for (int x = r.left(); x <= r.right(); ++x) {
                quint32 s = 0;
                if (src) {
                    const int i = x - dx0;
                    const int ii = mirrorX ? aw - 1 - i : i;
                    if (!smooth.isNull()) {
                        s = reinterpret_cast<const quint32*>(smooth.constScanLine(srcY))[ii];
                    } else {
                        const int srcX = sx0 + (asw == aw ? ii : static_cast<int>(static_cast<qint64>(ii) * asw / aw));
                        if (srcX < src->bounds.left() || srcX > src->bounds.right())
                            continue;
                        s = src->Row(srcY)[srcX];
                    }
                    // Between the depths colours change meaning: a monochrome source takes the
                    // destination's background and text colours, and a colour source turns white
                    // where it equals the source DC's background colour and black elsewhere.
                    if (src->mono && !destMono)
                        s = (s & 0xFFFFFF) ? bkPixel : textPixel; // white bits: background colour
                    else if (!src->mono && destMono)
                        s = ((s & 0xFFFFFF) == (PixelOf(src->bkColor) & 0xFFFFFF)) ? 0xFFFFFFFFu : 0xFF000000u;
                }
                const quint32 p = usesPattern ? BrushPixel(d, brush, x, y) : 0;
                quint32 v = ApplyRop3(rop, p, s, row[x]);
                row[x] = t.stored(v);
            }
        }
    }
}

bool FastCopy(DC* d, int x, int y, int w, int h, const BlitSource& src, int sx, int sy)
{
    Target t = TargetOf(d);
    // False leaves the blit to BlitCore, which translates between monochrome and colour. True
    // means that the blit is done, even if no pixel was in reach.
    if (!t.valid() || src.mono != t.mono())
        return false;
    const QRect srcRect = SourceArea(sx, sy, w, h).intersected(src.bounds);
    const qint64 shiftX = qint64(x) - sx, shiftY = qint64(y) - sy;
    // Leaving here for such large shifts keeps the casts to int below within range.
    if (srcRect.isEmpty() || std::abs(shiftX) > kMaxSideWinGdi * 4 || std::abs(shiftY) > kMaxSideWinGdi * 4)
        return true;
    const QRect dstRect = srcRect.translated(static_cast<int>(shiftX), static_cast<int>(shiftY));
    QRegion area = t.allowed.intersected(dstRect);
    // A 16-bit source holds values already cut to 16 bits, so copying them needs no second
    // reduction.
    const bool quantise = t.bitmap && t.bitmap->bitsPixel == 16 && src.bitsPixel != 16;
    for (const QRect& r : area) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            const quint32* in = src.Row(static_cast<int>(yy - shiftY)) + (r.left() - shiftX);
            quint32* out = t.pixel(r.left(), yy);
            std::memcpy(out, in, static_cast<size_t>(r.width()) * 4);
            for (int x = 0; quantise && x < r.width(); ++x)
                out[x] = StoredPixel(16, out[x]);
        }
    }
    return true;
}

// The bytes an image's pixels occupy.
std::pair<const uchar*, const uchar*> ImageBytesWinGdi(const QImage& image)
{
    const uchar* first = image.constBits();
    return {first, first + image.sizeInBytes()};
}

// A plain copy from a memory DC's bitmap read in place, without first copying the source: only
// where the source's pixels cannot change while they are read, that is when the destination holds
// other memory or, in the same bitmap, an area that does not overlap the source's. False leaves
// the blit to the general path (which copies the source first).
bool DirectCopyWinGdi(DC* d, int x, int y, int w, int h, DC* s, int sx, int sy)
{
    // Rules out DCs whose pixels are not a plain bitmap of the program, among them surfaces that
    // may still have to be made and the screen itself.
    if (!s->memory || s->information || s->printer || s->surfaceDC)
        return false;
    const Target ts = TargetOf(s);
    Target t = TargetOf(d);
    if (!ts.bitmap || !t.valid() || ts.mono() != t.mono() || ts.width <= 0 || ts.height <= 0)
        return false;
    const QRect srcRect = SourceArea(sx, sy, w, h).intersected(ts.readable());
    const qint64 shiftX = qint64(x) - sx, shiftY = qint64(y) - sy;
    if (srcRect.isEmpty() || std::abs(shiftX) > kMaxSideWinGdi * 4 || std::abs(shiftY) > kMaxSideWinGdi * 4)
        return true;
    const QRect dstRect = srcRect.translated(static_cast<int>(shiftX), static_cast<int>(shiftY));
    const auto from = ImageBytesWinGdi(ts.bitmap->image);
    const auto to = ImageBytesWinGdi(t.bitmap ? t.bitmap->image : *t.image);
    // Byte ranges that overlap mean shared memory. Within one bitmap the two rectangles can be
    // compared and are fine when apart; for another bitmap or origin over the same memory the
    // coordinates do not compare, so the copying path takes over.
    if (from.first < to.second && to.first < from.second) {
        if (t.bitmap != ts.bitmap || t.origin != ts.origin || dstRect.intersects(srcRect))
            return false;
    }
    const QRegion area = t.allowed.intersected(dstRect);
    const bool quantise = t.bitmap && t.bitmap->bitsPixel == 16 && ts.bitmap->bitsPixel != 16;
    for (const QRect& r : area) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            const quint32* in = ts.pixel(static_cast<int>(r.left() - shiftX), static_cast<int>(yy - shiftY));
            quint32* out = t.pixel(r.left(), yy);
            std::memcpy(out, in, static_cast<size_t>(r.width()) * 4);
            for (int i = 0; quantise && i < r.width(); ++i)
                out[i] = StoredPixel(16, out[i]);
        }
    }
    return true;
}

} // namespace

namespace {

// A device rectangle from a logical one given by its corner and sizes: both corners are mapped, so
// rectangles that abut in logical units abut in device pixels too.
QRect MappedRectWinGdi(const DC* dc, int x, int y, int w, int h)
{
    // The size is the difference of the mapped corners and may come out negative, which means
    // mirroring. Its lower bound is INT32_MIN + 1, since BlitCore refuses INT32_MIN.
    const QPoint a = ToDevice(dc, x, y);
    const QPoint b = ToDevice(dc, static_cast<int>(std::clamp<qint64>(qint64(x) + w, INT32_MIN, INT32_MAX)),
                              static_cast<int>(std::clamp<qint64>(qint64(y) + h, INT32_MIN, INT32_MAX)));
    return QRect(a.x(), a.y(), static_cast<int>(std::clamp<qint64>(qint64(b.x()) - a.x(), INT32_MIN + 1, INT32_MAX)),
                 static_cast<int>(std::clamp<qint64>(qint64(b.y()) - a.y(), INT32_MIN + 1, INT32_MAX)));
}

// A blit with a mapping on either side, or onto a printer: both rectangles in device pixels, then
// a stretch (onto a printer: the source part handed to its device).
BOOL MappedBlitWinGdi(DC* d, int x, int y, int w, int h, DC* s, int sx, int sy, int sw, int sh, DWORD rop)
{
    const QRect dr = MappedRectWinGdi(d, x, y, w, h);
    if (!RopUsesSource(rop)) {
        if (!d->printer)
            BlitCore(d, QRect(dr.topLeft(), QSize(1, 1)), dr.width(), dr.height(), nullptr, 0, 0, dr.width(), dr.height(), rop);
        return TRUE;
    }
    if (!s)
        return FALSE;
    const QRect sr = MappedRectWinGdi(s, sx, sy, sw, sh);
    if (sr.width() == 0 || sr.height() == 0)
        return FALSE;
    BlitSource src;
    const auto screenRead = ScreenSourceWinGdi(s, SourceArea(sr.x(), sr.y(), sr.width(), sr.height()), src);
    if (screenRead == lwplatform::detail::ScreenRead::Failed)
        return FALSE;
    if (screenRead == lwplatform::detail::ScreenRead::NotDisplay)
        src = SourceOfDC(s, SourceArea(sr.x(), sr.y(), sr.width(), sr.height()));
    if (src.image.isNull())
        return FALSE;
    if (d->printer) {
        if (dr.width() <= 0 || dr.height() <= 0 || sr.width() <= 0 || sr.height() <= 0 || rop != SRCCOPY)
            return TRUE; // printers take plain copies, unmirrored
        const QRect area = SourceArea(sr.x(), sr.y(), sr.width(), sr.height());
        if (!src.bounds.contains(area))
            return TRUE;
        const QImage part = src.image.copy(area.translated(-src.offset));
        d->printer->DrawImage(dr, part, d->s.stretchMode == HALFTONE);
        return TRUE;
    }
    BlitCore(d, QRect(dr.topLeft(), QSize(1, 1)), dr.width(), dr.height(), &src, sr.x(), sr.y(), sr.width(), sr.height(), rop);
    return TRUE;
}

bool NeedsMappedBlitWinGdi(const DC* d, const DC* s)
{
    // Either side having a scale is enough. BitBlt and StretchBlt otherwise move just the corner
    // through ToDevice and use the sizes as pixels.
    return d->printer || d->s.mapMode != MM_TEXT || (s && s->s.mapMode != MM_TEXT);
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC srcDC, int xSrc, int ySrc, DWORD rop)
{
    // Tries the cheapest way first: a copy straight from the source bitmap, then one from a copied
    // or captured source, and at last BlitCore, which handles mirroring, other operations and the
    // change between monochrome and colour.
    DC* d = AsDC(dest);
    if (!d)
        return FALSE;
    if (NeedsMappedBlitWinGdi(d, AsDC(srcDC)))
        return MappedBlitWinGdi(d, x, y, width, height, AsDC(srcDC), xSrc, ySrc, width, height, rop);
    const QPoint dp = ToDevice(d, x, y);
    if (!RopUsesSource(rop)) {
        // The rectangle passed on carries just its corner; the sizes go separately because they
        // may be negative.
        BlitCore(d, QRect(dp, QSize(1, 1)), width, height, nullptr, 0, 0, width, height, rop);
        return TRUE;
    }
    DC* s = AsDC(srcDC);
    if (!s)
        return FALSE;
    const QPoint sp = ToDevice(s, xSrc, ySrc);
    if (rop == SRCCOPY && width > 0 && height > 0 && DirectCopyWinGdi(d, dp.x(), dp.y(), width, height, s, sp.x(), sp.y()))
        return TRUE;
    BlitSource src;
    const auto screenRead = ScreenSourceWinGdi(s, SourceArea(sp.x(), sp.y(), width, height), src);
    // A screen that exists but cannot be read fails the call; the DC's own surface is not taken in
    // its place.
    if (screenRead == lwplatform::detail::ScreenRead::Failed)
        return FALSE;
    if (screenRead == lwplatform::detail::ScreenRead::NotDisplay)
        src = SourceOfDC(s, SourceArea(sp.x(), sp.y(), width, height));
    if (src.image.isNull())
        return FALSE;
    if (rop == SRCCOPY && width > 0 && height > 0 && FastCopy(d, dp.x(), dp.y(), width, height, src, sp.x(), sp.y()))
        return TRUE;
    BlitCore(d, QRect(dp, QSize(1, 1)), width, height, &src, sp.x(), sp.y(), width, height, rop);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC srcDC, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop)
{
    DC* d = AsDC(dest);
    if (!d)
        return FALSE;
    if (NeedsMappedBlitWinGdi(d, AsDC(srcDC)))
        return MappedBlitWinGdi(d, xDest, yDest, destWidth, destHeight, AsDC(srcDC), xSrc, ySrc, srcWidth, srcHeight, rop);
    const QPoint dp = ToDevice(d, xDest, yDest);
    if (!RopUsesSource(rop)) {
        BlitCore(d, QRect(dp, QSize(1, 1)), destWidth, destHeight, nullptr, 0, 0, destWidth, destHeight, rop);
        return TRUE;
    }
    DC* s = AsDC(srcDC);
    if (!s || srcWidth == 0 || srcHeight == 0)
        return FALSE;
    const QPoint sp = ToDevice(s, xSrc, ySrc);
    if (rop == SRCCOPY && destWidth == srcWidth && destHeight == srcHeight && destWidth > 0 && destHeight > 0 &&
        DirectCopyWinGdi(d, dp.x(), dp.y(), destWidth, destHeight, s, sp.x(), sp.y()))
        return TRUE;
    BlitSource src;
    const auto screenRead = ScreenSourceWinGdi(s, SourceArea(sp.x(), sp.y(), srcWidth, srcHeight), src);
    if (screenRead == lwplatform::detail::ScreenRead::Failed)
        return FALSE;
    if (screenRead == lwplatform::detail::ScreenRead::NotDisplay)
        src = SourceOfDC(s, SourceArea(sp.x(), sp.y(), srcWidth, srcHeight));
    if (src.image.isNull())
        return FALSE;
    if (rop == SRCCOPY && destWidth == srcWidth && destHeight == srcHeight && destWidth > 0 && destHeight > 0 &&
        FastCopy(d, dp.x(), dp.y(), destWidth, destHeight, src, sp.x(), sp.y()))
        return TRUE;
    BlitCore(d, QRect(dp, QSize(1, 1)), destWidth, destHeight, &src, sp.x(), sp.y(), srcWidth, srcHeight, rop);
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    DC* d = AsDC(dc);
    // An operation that needs a source has none here. The pattern comes from the brush selected
    // into the DC.
    if (!d || RopUsesSource(rop))
        return FALSE;
    BlitCore(d, QRect(ToDevice(d, x, y), QSize(1, 1)), width, height, nullptr, 0, 0, width, height, rop);
    return TRUE;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DC* d = AsDC(dc);
    auto layout = ParseDib(info, usage);
    if (!d || !layout || !bits || srcWidth == 0 || srcHeight == 0)
        return 0;
    BlitSource src;
    // The whole DIB is decoded, whatever part is asked for, and `bounds` becomes the full image,
    // so a source rectangle that reaches outside leaves the matching destination pixels alone.
    src.image = DecodeDib(*layout, bits, 0, static_cast<UINT>(layout->height), &src.bounds);
    if (src.image.isNull())
        return 0;
    // For bottom-up DIBs the source origin is the lower-left corner.
    const int top = static_cast<int>(std::clamp<qint64>(
        layout->topDown ? ySrc : qint64(layout->height) - ySrc - srcHeight, -4 * kMaxSideWinGdi, 4 * kMaxSideWinGdi));
    const QPoint dp = ToDevice(d, xDest, yDest);
    if (rop == SRCCOPY && destWidth == srcWidth && destHeight == srcHeight && destWidth > 0 && destHeight > 0 &&
        FastCopy(d, dp.x(), dp.y(), destWidth, destHeight, src, xSrc, top))
        return std::abs(srcHeight);
    BlitCore(d, QRect(ToDevice(d, xDest, yDest), QSize(1, 1)), destWidth, destHeight, &src, xSrc, top, srcWidth,
             srcHeight, rop);
    return std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    DC* d = AsDC(dc);
    auto layout = ParseDib(info, usage);
    if (!d || !layout || !bits || width > static_cast<DWORD>(kMaxSideWinGdi) || height > static_cast<DWORD>(kMaxSideWinGdi))
        return 0;
    BlitSource src;
    // `bounds` holds just the band of scan lines given, so a picture can be drawn in several
    // calls, one band each, and the rows outside stay as they are.
    src.image = DecodeDib(*layout, bits, startScan, lines, &src.bounds);
    if (src.image.isNull())
        return 0;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // Turns a lower-left origin into one from the top: with 100 rows, ySrc 10 and a height of 20,
    // the part starts at row 70. The clamp keeps extreme arguments within int.
    const int top = static_cast<int>(
        std::clamp<qint64>(layout->topDown ? ySrc : qint64(layout->height) - ySrc - h, -4 * kMaxSideWinGdi, 4 * kMaxSideWinGdi));
    BlitCore(d, QRect(ToDevice(d, xDest, yDest), QSize(1, 1)), w, h, &src, xSrc, top, w, h, SRCCOPY);
    return src.bounds.height();
}

namespace {
// One channel of a constant-alpha blend.
inline unsigned BlendChannel(unsigned s, unsigned d, unsigned sca, unsigned weightD)
{
    // Rounds both parts to the nearest and adds: 200 over 100 with the weights 128 and 127 is 100
    // + 50 = 150. The limit matters for per-pixel alpha, where channels that are not premultiplied
    // can pass 255.
    return std::min((s * sca + 127) / 255 + (d * weightD + 127) / 255, 255u);
}

// A constant-alpha blend of count 32-bit pixels, every byte by BlendChannel; four pixels at a time
// where the processor has SSE2 (x / 255 is (x * 0x8081) >> 23 for every 16-bit x).
void BlendRowConstant(quint32* row, const quint32* in, int count, unsigned sca)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(127);
    // The weights add up to 255. The largest product with rounding is 255 * 255 + 127 = 65152,
    // which still fits an unsigned 16-bit lane.
    const __m128i ws = _mm_set1_epi16(static_cast<short>(sca)), wd = _mm_set1_epi16(static_cast<short>(255 - sca));
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    const auto scaled = [&](__m128i v, __m128i w) {
        // The high half of the product is a shift by 16, and 7 more make the 23 of the formula.
        // 25727, from 200 * 128 + 127, gives 100, the same as 25727 / 255.
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(v, w), round), magic), 7);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i fromS = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(s, zero), ws), scaled(_mm_unpackhi_epi8(s, zero), ws));
        const __m128i fromD = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(d, zero), wd), scaled(_mm_unpackhi_epi8(d, zero), wd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_adds_epu8(fromS, fromD));
    }
#endif
    for (; x < count; ++x) {
        quint32 out = 0;
        for (int sh = 0; sh < 32; sh += 8)
            out |= BlendChannel((in[x] >> sh) & 0xFF, (row[x] >> sh) & 0xFF, sca, 255 - sca) << sh;
        row[x] = out;
    }
}
} // namespace

BOOL AlphaBlend(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC srcDC, int xSrc, int ySrc,
                int srcWidth, int srcHeight, BLENDFUNCTION blend)
{
    if (!lwplatform::IsOptionalFunctionAvailable("AlphaBlend"))
        return FALSE;
    DC* d = AsDC(dest);
    DC* s = AsDC(srcDC);
    if (!d || !s || blend.BlendOp != AC_SRC_OVER || destWidth < 0 || destHeight < 0 || srcWidth < 0 || srcHeight < 0)
        return FALSE;
    const QPoint sp = ToDevice(s, xSrc, ySrc);
    QRect full;
    BlitSource src = SourceOfDC(s, QRect(sp.x(), sp.y(), srcWidth, srcHeight), &full);
    // The source rectangle must lie inside the source surface.
    if (src.image.isNull() || !full.contains(QRect(sp.x(), sp.y(), srcWidth, srcHeight)) ||
        (srcWidth == 0) != (destWidth == 0) || (srcHeight == 0) != (destHeight == 0))
        return FALSE;
    // Empty on both sides is a success with nothing to draw; empty on one side alone was refused
    // above.
    if (destWidth == 0 || destHeight == 0)
        return TRUE;
    Target t = TargetOf(d);
    const QPoint dp = ToDevice(d, xDest, yDest);
    const QRegion area = t.allowed.intersected(QRect(dp.x(), dp.y(), destWidth, destHeight));
    const unsigned sca = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // The fast row writes its result straight to memory, so it is kept for 32-bit targets, equal
    // sizes and one alpha for the whole picture.
    const bool plainRows = !perPixel && srcWidth == destWidth && srcHeight == destHeight &&
                           (!t.bitmap || t.bitmap->bitsPixel == 32);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int srcY = sp.y() + static_cast<int>(static_cast<qint64>(y - dp.y()) * srcHeight / destHeight);
            if (srcY < src.bounds.top() || srcY > src.bounds.bottom())
                continue;
            const quint32* in = src.Row(srcY);
            quint32* row = t.pixel(0, y);
            if (plainRows) {
                // Source bounds moved into destination coordinates, so the run lies within both
                // and needs no test per pixel.
                const int left = std::max(r.left(), src.bounds.left() - sp.x() + dp.x());
                const int right = std::min(r.right(), src.bounds.right() - sp.x() + dp.x());
                if (left <= right)
                    BlendRowConstant(row + left, in + sp.x() + (left - dp.x()), right - left + 1, sca);
                continue;
            }
            for (int x = r.left(); x <= r.right(); ++x) {
                const int i = x - dp.x();
                const int srcX = sp.x() + (srcWidth == destWidth ? i : static_cast<int>(static_cast<qint64>(i) * srcWidth / destWidth));
                if (srcX < src.bounds.left() || srcX > src.bounds.right())
                    continue;
                const quint32 sv = in[srcX];
                const quint32 dv = row[x];
                // Source channels scaled by the constant alpha; with per-pixel alpha the source
                // is premultiplied and the destination keeps 1 - (source alpha x constant).
                unsigned weightD;
                // A source alpha of 128 under a constant of 255 gives 128, so the destination
                // keeps 127. At alpha 0 it keeps the full 255, and a premultiplied source adds
                // nothing.
                if (perPixel)
                    weightD = 255 - (((sv >> 24) * sca + 127) / 255);
                else
                    weightD = 255 - sca;
                quint32 out = 0;
                for (int sh = 0; sh < 32; sh += 8)
                    out |= BlendChannel((sv >> sh) & 0xFF, (dv >> sh) & 0xFF, sca, weightD) << sh;
                row[x] = t.stored(out);
            }
        }
    }
    return TRUE;
}

namespace {
// Copies count pixels but those whose colour is the key; a destination of another depth than 32
// bits keeps what its depth holds.
void KeyedRow(quint32* out, const quint32* in, int count, quint32 key, int depth)
{
    int x = 0;
#if defined(__SSE2__)
    if (depth == 32) {
        // The comparison covers 32 bits, so the key has to come with a zero top byte, as the
        // masked pixels do.
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), k = _mm_set1_epi32(static_cast<int>(key));
        for (; x + 4 <= count; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
            const __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(s, rgb), k);
            // Each lane of `hit` is all ones or all zeros and picks the old destination pixel or
            // the source pixel.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_and_si128(hit, d), _mm_andnot_si128(hit, s)));
        }
    }
#endif
    for (; x < count; ++x) {
        if ((in[x] & 0xFFFFFF) != key)
            out[x] = depth == 32 ? in[x] : StoredPixel(depth, in[x]);
    }
}
} // namespace

BOOL TransparentBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC srcDC, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, UINT transparent)
{
    if (!lwplatform::IsOptionalFunctionAvailable("TransparentBlt"))
        return FALSE;
    DC* d = AsDC(dest);
    DC* s = AsDC(srcDC);
    if (!d || !s || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    const QPoint sp = ToDevice(s, xSrc, ySrc);
    QRect full;
    BlitSource src = SourceOfDC(s, QRect(sp.x(), sp.y(), srcWidth, srcHeight), &full);
    if (src.image.isNull() || !full.contains(QRect(sp.x(), sp.y(), srcWidth, srcHeight)))
        return FALSE;
    Target t = TargetOf(d);
    const QPoint dp = ToDevice(d, xDest, yDest);
    const QRegion area = t.allowed.intersected(QRect(dp.x(), dp.y(), destWidth, destHeight));
    // The key is cut to 16 bits when the source is that deep, as its pixels were when written;
    // otherwise a colour with finer steps would match none of them.
    const quint32 key = (src.bitsPixel == 16 ? StoredPixel(16, PixelOf(transparent)) : PixelOf(transparent)) & 0xFFFFFF;
    if (srcWidth == destWidth && srcHeight == destHeight && !src.mono && !t.mono()) {
        // One to one: whole rows, clipped to the pixels the source holds.
        const qint64 shiftX = qint64(dp.x()) - sp.x(), shiftY = qint64(dp.y()) - sp.y();
        if (std::abs(shiftX) > kMaxSideWinGdi * 4 || std::abs(shiftY) > kMaxSideWinGdi * 4)
            return TRUE;
        const int depth = t.bitmap ? t.bitmap->bitsPixel : 32;
        // Limits the rows to pixels that exist on both sides, since KeyedRow checks nothing.
        const QRegion visible = area.intersected(src.bounds.translated(static_cast<int>(shiftX), static_cast<int>(shiftY)));
        for (const QRect& r : visible) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                KeyedRow(t.pixel(r.left(), y), src.Row(static_cast<int>(y - shiftY)) + (r.left() - shiftX), r.width(), key, depth);
        }
        return TRUE;
    }
    const quint32 bk = PixelOf(d->s.bkColor), text = PixelOf(d->s.textColor);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int srcY = sp.y() + static_cast<int>(static_cast<qint64>(y - dp.y()) * srcHeight / destHeight);
            if (srcY < src.bounds.top() || srcY > src.bounds.bottom())
                continue;
            const quint32* in = src.Row(srcY);
            quint32* row = t.pixel(0, y);
            for (int x = r.left(); x <= r.right(); ++x) {
                const int srcX = sp.x() + static_cast<int>(static_cast<qint64>(x - dp.x()) * srcWidth / destWidth);
                if (srcX < src.bounds.left() || srcX > src.bounds.right())
                    continue;
                quint32 v = in[srcX];
                // Compared before monochrome pixels take the DC's colours, so the key refers to
                // the source's black and white.
                if ((v & 0xFFFFFF) == key)
                    continue;
                if (src.mono && !t.mono())
                    v = (v & 0xFFFFFF) ? bk : text;
                row[x] = t.stored(v);
            }
        }
    }
    return TRUE;
}

// -------------------------------------------------------------------------------------------
// Pens, brushes and shapes

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return nullptr;
    auto p = std::make_unique<Pen>();
    p->style = style;
    // Negative widths count as 0, and 0 is drawn as one pixel.
    p->width = std::max(0, width);
    p->color = color & 0x00FFFFFFu;
    return static_cast<HPEN>(Register(std::move(p)));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto b = std::make_unique<Brush>();
    b->color = color & 0x00FFFFFFu;
    return static_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto b = std::make_unique<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color & 0x00FFFFFFu;
    return static_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    Bitmap* bm = AsBitmap(bitmap);
    if (!bm)
        return nullptr;
    auto b = std::make_unique<Brush>();
    b->style = BS_PATTERN;
    // The brush gets its own copy of the pixels, so the bitmap can be changed or deleted
    // afterwards.
    b->pattern = lwplatform::ImageOfBitmap(bitmap);
    b->patternMono = bm->bitsPixel == 1;
    return static_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    // lbHatch means different things by style: a hatch number for BS_HATCHED and a bitmap handle
    // for BS_PATTERN.
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_NULL: {
        auto b = std::make_unique<Brush>();
        b->style = BS_NULL;
        return static_cast<HBRUSH>(Register(std::move(b)));
    }
    default: return nullptr;
    }
}

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous)
{
    return SetPoint(handle, &DCState::position, x, y, previous, false);
}

namespace {

// Draws a polyline in logical coordinates; the last point itself is not drawn.
void DrawLines(DC* dc, const std::vector<QPoint>& pts)
{
    if (pts.size() < 2 || !PenVisible(dc) || dc->s.rop2 == R2_NOP)
        return;
    Target t = TargetOf(dc);
    if (!t.valid() || t.allowed.isEmpty())
        return;
    if (SimplePen(dc)) {
        Clipper clip(t.allowed);
        const quint32 pen = PixelOf(PenColor(dc));
        // Each segment leaves out its last point and the next starts there, so joints are plotted
        // once. With an XOR pen a second plot would erase them.
        for (size_t i = 1; i < pts.size(); ++i)
            BresenhamLine(dc, t, clip, ToDevice(dc, pts[i - 1].x(), pts[i - 1].y()), ToDevice(dc, pts[i].x(), pts[i].y()), pen);
        return;
    }
    TargetPainter tp(t);
    if (!tp.painter)
        return;
    tp.painter->setCompositionMode(CompositionOf(dc->s.rop2));
    tp.painter->setPen(QPenOf(dc));
    QPolygonF poly;
    for (const QPoint& p : pts) {
        QPoint q = ToDevice(dc, p.x(), p.y());
        // Half a pixel moves the line from pixel corners, where QPainter counts, to pixel centres.
        poly << QPointF(q.x() + 0.5, q.y() + 0.5);
    }
    tp.painter->drawPolyline(poly);
}

// Fills and outlines a shape given as a path in device coordinates.
void DrawShape(DC* dc, const QPainterPath& fillPath, const QPainterPath& outline)
{
    Target t = TargetOf(dc);
    if (!t.valid() || t.allowed.isEmpty())
        return;
    TargetPainter tp(t);
    if (!tp.painter)
        return;
    // The fill comes first, so the outline lies on top of it. The raster operation is set after
    // the fill and acts on the outline alone.
    if (BrushVisible(dc)) {
        tp.painter->setPen(Qt::NoPen);
        tp.painter->setBrush(QBrushOf(dc, dc->s.brush));
        // The brush paints just the hatch lines, so with an opaque background the area gets its
        // colour beforehand.
        if (dc->s.brush->style == BS_HATCHED && dc->s.bkMode == OPAQUE) {
            tp.painter->fillPath(fillPath, QColorOf(dc->s.bkColor));
        }
        tp.painter->drawPath(fillPath);
    }
    if (PenVisible(dc)) {
        tp.painter->setCompositionMode(CompositionOf(dc->s.rop2));
        tp.painter->setBrush(Qt::NoBrush);
        tp.painter->setPen(QPenOf(dc));
        tp.painter->drawPath(outline);
    }
}

QRect NormalRect(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // Right and bottom are exclusive and QRect's corners inclusive, so 10, 10, 20, 15 makes 10 by
    // 5 pixels. Equal edges make an empty rectangle.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

} // namespace

BOOL LineTo(HDC handle, int x, int y)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return FALSE;
    DrawLines(dc, {dc->s.position, QPoint(x, y)});
    // The position moves even when the line is clipped away or the pen is null, so the next call
    // goes on from here.
    dc->s.position = QPoint(x, y);
    return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count)
{
    DC* dc = AsDC(handle);
    if (!dc || !points || count < 2)
        return FALSE;
    std::vector<QPoint> pts;
    pts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pts.emplace_back(points[i].x, points[i].y);
    DrawLines(dc, pts);
    return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count)
{
    DC* dc = AsDC(handle);
    if (!dc || !points || count < 2)
        return FALSE;
    QPolygonF poly;
    for (int i = 0; i < count; ++i) {
        QPoint q = ToDevice(dc, points[i].x, points[i].y);
        poly << QPointF(q.x(), q.y());
    }
    QPainterPath fill;
    fill.addPolygon(poly);
    fill.closeSubpath();
    fill.setFillRule(dc->s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    QPainterPath outline;
    // The outline is shifted half a pixel to run through pixel centres, while the fill keeps to
    // the corners.
    outline.addPolygon(poly.translated(0.5, 0.5));
    outline.closeSubpath();
    DrawShape(dc, fill, outline);
    return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return FALSE;
    QRect r = NormalRect(left, top, right, bottom);
    if (r.isEmpty())
        return TRUE;
    r.translate(ToDevice(dc, 0, 0));
    Target t = TargetOf(dc);
    if (!t.valid())
        return FALSE;
    if (!PenVisible(dc)) {
        // With no outline the filled area is one pixel smaller on the right and bottom.
        if (BrushVisible(dc))
            FillWithBrush(dc, t, t.allowed.intersected(r.adjusted(0, 0, -1, -1)), dc->s.brush);
        return TRUE;
    }
    if (SimplePen(dc)) {
        // The fill leaves out the border, so that a pen with an operation such as XOR meets the
        // old pixels there and not the brush's colour.
        if (BrushVisible(dc))
            FillWithBrush(dc, t, t.allowed.intersected(r.adjusted(1, 1, -1, -1)), dc->s.brush);
        if (dc->s.rop2 == R2_NOP)
            return TRUE;
        Clipper clip(t.allowed);
        const quint32 pen = PixelOf(PenColor(dc));
        // Each border pixel is plotted once: the rows take the corners, the columns run between
        // them, and a rectangle one pixel high or wide skips its second side.
        for (int x = r.left(); x <= r.right(); ++x) {
            PlotPen(dc, t, clip, x, r.top(), pen);
            if (r.bottom() != r.top())
                PlotPen(dc, t, clip, x, r.bottom(), pen);
        }
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            PlotPen(dc, t, clip, r.left(), y, pen);
            if (r.right() != r.left())
                PlotPen(dc, t, clip, r.right(), y, pen);
        }
        return TRUE;
    }
    const int w = dc->s.pen->width;
    QRectF edge = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    // Moves the line inward so that its outer edge meets the rectangle: a width of 4 adds 1.5 to
    // the 0.5 above, and half the pen's 4 pixels then reach just to the edge.
    if (dc->s.pen->style == PS_INSIDEFRAME)
        edge = edge.adjusted(w / 2.0 - 0.5, w / 2.0 - 0.5, -(w / 2.0 - 0.5), -(w / 2.0 - 0.5));
    QPainterPath fill;
    fill.addRect(QRectF(r).adjusted(0, 0, 1, 1));
    QPainterPath outline;
    outline.addRect(edge);
    DrawShape(dc, fill, outline);
    return TRUE;
}

namespace {
// A shape in a bounding rectangle: add() puts it into a path for a rectangle; the fill takes the
// whole rectangle and the outline runs half a pixel inside it.
template <class AddShape>
BOOL DrawInRect(HDC handle, int left, int top, int right, int bottom, AddShape add)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return FALSE;
    QRect r = NormalRect(left, top, right, bottom);
    if (r.isEmpty())
        return TRUE;
    r.translate(ToDevice(dc, 0, 0));
    QPainterPath fill, outline;
    add(fill, QRectF(r));
    add(outline, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    DrawShape(dc, fill, outline);
    return TRUE;
}
} // namespace

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int width, int height)
{
    return DrawInRect(handle, left, top, right, bottom, [&](QPainterPath& path, const QRectF& r) {
        // GDI gives the full axes of the corner ellipse and Qt wants radii, so 16 becomes 8.
        path.addRoundedRect(r, width / 2.0, height / 2.0);
    });
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom)
{
    return DrawInRect(handle, left, top, right, bottom,
                      [](QPainterPath& path, const QRectF& r) { path.addEllipse(r); });
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return CLR_INVALID;
    Target t = TargetOf(dc);
    const QPoint p = ToDevice(dc, x, y);
    if (!t.valid() || !t.allowed.contains(p))
        return CLR_INVALID;
    // The answer is the colour as stored, which on a shallow bitmap can differ from the one asked
    // for. A point outside the allowed region gives CLR_INVALID.
    const quint32 v = t.stored(PixelOf(color));
    *t.pixel(p.x(), p.y()) = v;
    return ColorRefOf(v);
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC handle, int x, int y)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return CLR_INVALID;
    Target t = TargetOf(dc);
    const QPoint p = ToDevice(dc, x, y);
    if (!t.valid() || !t.allowed.contains(p))
        return CLR_INVALID;
    return ColorRefOf(*t.pixel(p.x(), p.y()));
}

namespace {
// Brush for FillRect and friends: a handle or a system colour index + 1. The result lives in
// `temp` when it had to be made.
Brush* ResolveBrush(HBRUSH handle, Brush& temp)
{
    // Small values are tried as system colours before the registry is searched. `temp` belongs to
    // the caller and has to outlive the use of the result; it is not registered.
    if (auto c = SysColorBrush(handle)) {
        temp.color = *c;
        return &temp;
    }
    return AsBrush(handle);
}

QRect DeviceRect(DC* dc, const RECT* r)
{
    const QPoint a = ToDevice(dc, r->left, r->top), b = ToDevice(dc, r->right, r->bottom);
    // Rectangles that are empty or reversed after mapping become an empty QRect, so filling them
    // draws nothing.
    if (b.x() <= a.x() || b.y() <= a.y())
        return QRect();
    return QRect(a, QPoint(b.x() - 1, b.y() - 1));
}
} // namespace

int FillRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    DC* dc = AsDC(handle);
    Brush temp;
    Brush* b = ResolveBrush(brush, temp);
    if (!dc || !rect || !b)
        return 0;
    Target t = TargetOf(dc);
    if (!t.valid())
        return 0;
    FillWithBrush(dc, t, t.allowed.intersected(DeviceRect(dc, rect)), b);
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    DC* dc = AsDC(handle);
    Brush temp;
    Brush* b = ResolveBrush(brush, temp);
    if (!dc || !rect || !b)
        return 0;
    Target t = TargetOf(dc);
    const QRect r = DeviceRect(dc, rect);
    if (!t.valid() || r.isEmpty())
        return t.valid() ? 1 : 0;
    // Subtracts the inside from the whole, leaving a ring one pixel wide. At 2 by 2 pixels or less
    // the inside is empty and the whole rectangle is painted.
    QRegion frame = QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1)));
    FillWithBrush(dc, t, t.allowed.intersected(frame), b);
    return 1;
}

BOOL InvertRect(HDC handle, const RECT* rect)
{
    DC* dc = AsDC(handle);
    if (!dc || !rect)
        return FALSE;
    const QRect r = DeviceRect(dc, rect);
    if (r.isEmpty())
        return TRUE;
    // DSTINVERT flips the colour bits and keeps the alpha byte, so a second call brings the old
    // picture back.
    BlitCore(dc, QRect(r.topLeft(), QSize(1, 1)), r.width(), r.height(), nullptr, 0, 0, r.width(), r.height(), DSTINVERT);
    return TRUE;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect)
{
    DC* dc = AsDC(handle);
    if (!dc || !rect)
        return FALSE;
    const QRect r = DeviceRect(dc, rect);
    Target t = TargetOf(dc);
    if (!t.valid() || r.isEmpty())
        return TRUE;
    // A dotted frame drawn by inversion: drawing it twice removes it.
    QRegion frame = QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1)));
    // The dots are the pixels with x + y even in device coordinates, not counted from a corner, so
    // the way the clip cuts the frame into rectangles does not shift the pattern.
    for (const QRect& part : t.allowed.intersected(frame))
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (((x + y) & 1) == 0)
                    *t.pixel(x, y) = t.stored(*t.pixel(x, y) ^ 0x00FFFFFFu);
    return TRUE;
}

BOOL DrawEdge(HDC handle, LPRECT rect, UINT edge, UINT flags)
{
    DC* dc = AsDC(handle);
    if (!dc || !rect)
        return FALSE;
    Target t = TargetOf(dc);
    if (!t.valid())
        return FALSE;
    RECT r = *rect;
    // Paints one strip with a brush made on the stack, which needs no registration. Corners are in
    // logical units and exclusive at right and bottom.
    auto fillLine = [&](int l, int tp, int rr, int b, COLORREF c) {
        Brush br;
        br.color = c;
        RECT part{l, tp, rr, b};
        const QRect dr = DeviceRect(dc, &part);
        if (!dr.isEmpty())
            FillWithBrush(dc, t, t.allowed.intersected(dr), &br);
    };
    // Outer then inner ring: (top-left colour, bottom-right colour) for each border kind.
    struct Ring {
        UINT raised, sunken;
        int raisedTL, raisedBR, sunkenTL, sunkenBR;
    };
    const bool mono = flags & BF_MONO, flat = flags & BF_FLAT;
    // The four numbers of a row are indices for SysColor, and the first row is the outer ring.
    // Raised and sunken edges differ just in these colours.
    const Ring rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, 22, 21, 16, 20},
                           {BDR_RAISEDINNER, BDR_SUNKENINNER, 20, 16, 21, 22}};
    for (int i = 0; i < 2; ++i) {
        const Ring& ring = rings[i];
        int tl = -1, br = -1;
        if (edge & ring.raised) {
            tl = (flags & BF_SOFT) && i == 0 ? 20 : ring.raisedTL;
            br = ring.raisedBR;
        } else if (edge & ring.sunken) {
            tl = ring.sunkenTL;
            br = ring.sunkenBR;
        }
        // A ring that `edge` does not name is left out and takes no room, so the inner ring then
        // lies at the rectangle's rim.
        if (tl < 0)
            continue;
        COLORREF ctl = SysColor(tl), cbr = SysColor(br);
        if (mono) {
            ctl = cbr = i == 0 ? SysColor(6) : SysColor(5);
        } else if (flat) {
            ctl = cbr = i == 0 ? SysColor(16) : SysColor(15);
        }
        if (r.right <= r.left || r.bottom <= r.top)
            break;
        // Right and bottom are drawn last and so own the corners they share with the top and left
        // strips.
        if (flags & BF_LEFT)
            fillLine(r.left, r.top, r.left + 1, r.bottom, ctl);
        if (flags & BF_TOP)
            fillLine(r.left, r.top, r.right, r.top + 1, ctl);
        if (flags & BF_RIGHT)
            fillLine(r.right - 1, r.top, r.right, r.bottom, cbr);
        if (flags & BF_BOTTOM)
            fillLine(r.left, r.bottom - 1, r.right, r.bottom, cbr);
        // Sides that were drawn move inward, so the second ring and the middle fit inside the
        // first; sides without a border stay.
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    }
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
        fillLine(r.left, r.top, r.right, r.bottom, mono ? SysColor(5) : SysColor(15));
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

// -------------------------------------------------------------------------------------------
// Helpers of the platform layer

namespace lwplatform {

HDC CreateSurfaceDC(QImage* image, POINT origin, const QRegion& clip)
{
    if (!image || image->isNull() || image->format() != QImage::Format_ARGB32)
        return nullptr;
    auto dc = std::make_unique<DC>();
    InitState(dc->s);
    dc->memory = false;
    dc->surfaceDC = true;
    // A borrowed pointer: the caller has to keep the image alive until DeleteDC.
    dc->surface = image;
    dc->origin = QPoint(origin.x, origin.y);
    dc->limit = clip;
    return static_cast<HDC>(Register(std::move(dc)));
}

HDC CreateLazySurfaceDC(std::function<QImage*()> make, POINT origin, const QRegion& clip, bool screen)
{
    if (!make)
        return nullptr;
    auto dc = std::make_unique<DC>();
    InitState(dc->s);
    dc->memory = false;
    dc->surfaceDC = true;
    // The maker runs on the first need for pixels, in SurfaceOf, and once at most. `screen` marks
    // the DC for which blits try to read the real screen first.
    dc->makeSurface = std::move(make);
    dc->screen = screen;
    dc->origin = QPoint(origin.x, origin.y);
    dc->limit = clip;
    return static_cast<HDC>(Register(std::move(dc)));
}

void SetSurfaceClip(HDC handle, POINT origin, const QRegion& clip)
{
    DC* dc = AsDC(handle);
    if (!dc || !dc->surfaceDC)
        return;
    // Lets a living DC follow a new place or visible area without losing its selected objects or
    // the clip region in its state, which TargetOf intersects with this limit.
    dc->origin = QPoint(origin.x, origin.y);
    dc->limit = clip;
}

QImage ImageOfBitmap(HBITMAP bitmap)
{
    Bitmap* b = AsBitmap(bitmap);
    if (!b)
        return QImage();
    QImage out(b->width(), b->height(), QImage::Format_ARGB32);
    // Copied row by row from the top, so the picture is upright for bottom-up sections too and
    // shares no memory with the bitmap.
    for (int y = 0; y < b->height(); ++y)
        std::memcpy(out.scanLine(y), b->row(y), static_cast<size_t>(b->width()) * 4);
    return out;
}

BYTE* BitmapPixelRows(HBITMAP bitmap, std::ptrdiff_t* step)
{
    Bitmap* b = AsBitmap(bitmap);
    // Shallower bitmaps are refused, since writes through the pointer would pass by StoredPixel
    // and leave colours the depth cannot hold.
    if (!b || b->stock || b->bitsPixel != 32 || b->image.isNull() || !step)
        return nullptr;
    const std::ptrdiff_t bytesPerLine = b->image.bytesPerLine();
    *step = b->bottomUp ? -bytesPerLine : bytesPerLine;
    // Row y starts at the returned address plus y times the step. For a bottom-up bitmap of 3 rows
    // with 200 bytes each the address is at 400 and the step is -200.
    return b->row(0);
}

bool DibSizes(const BITMAPINFOHEADER* header, UINT usage, std::size_t* headerBytes, std::size_t* imageBytes)
{
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > 4096)
        return false;
    const BITMAPINFOHEADER& h = *header;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return false;
    const qint64 height = h.biHeight < 0 ? -static_cast<qint64>(h.biHeight) : h.biHeight;
    if (!SizeAcceptable(h.biWidth, height, 4))
        return false;
    // Bytes that follow the header's own length. An 8-bit DIB with 16 colours has 64 of them.
    // Three masks add 12 after a 40-byte header and none after one of 52 bytes or more, which
    // includes them.
    qint64 extra = 0;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8: {
        if (h.biCompression != BI_RGB || usage != DIB_RGB_COLORS)
            return false;
        const qint64 full = qint64(1) << h.biBitCount;
        extra = 4 * ((h.biClrUsed == 0 || h.biClrUsed > full) ? full : h.biClrUsed);
        break;
    }
    case 24:
        if (h.biCompression != BI_RGB)
            return false;
        break;
    case 16:
    case 32:
        // The three masks follow the 40-byte header, inside or after the header's own bytes.
        if (h.biCompression == BI_BITFIELDS)
            extra = std::max<qint64>(0, static_cast<qint64>(sizeof(BITMAPINFOHEADER)) + 12 - h.biSize);
        else if (h.biCompression != BI_RGB)
            return false;
        break;
    default:
        return false;
    }
    const qint64 stride = ((static_cast<qint64>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    if (headerBytes)
        *headerBytes = static_cast<std::size_t>(h.biSize + extra);
    if (imageBytes)
        *imageBytes = static_cast<std::size_t>(stride * height);
    return true;
}

QImage* ImageOfDC(HDC handle)
{
    DC* dc = AsDC(handle);
    // Has a surface not yet made drawn up now; a memory DC has no such image and gives nullptr.
    return dc && dc->surfaceDC ? SurfaceOf(dc) : nullptr;
}

// Bitmaps made from now on to match the screen are 16 bits deep; those that exist keep their
// depth.
void SetSixteenBitScreenForTesting(bool on) { g_sixteenBitScreen = on; }

void SetOptionalFunctionAvailable(const std::string& name, bool available)
{
    std::lock_guard lock(OptionMutex());
    Options()[name] = available;
}

bool IsOptionalFunctionAvailable(const std::string& name)
{
    std::lock_guard lock(OptionMutex());
    auto it = Options().find(name);
    return it == Options().end() || it->second;
}

int GdiObjectCount()
{
    std::lock_guard lock(RegistryMutex());
    // Counts DCs as well as drawing objects, so a rise over repeated work points to handles that
    // are not released.
    int n = 0;
    for (auto& [h, o] : Registry())
        if (!o->stock)
            ++n;
    return n;
}

} // namespace lwplatform
