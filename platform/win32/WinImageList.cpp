// Icons (their registry, masked drawing, the standard icons) and image lists, with the system's
// small-icon list.
#include "platform/win32/WinIconInternal.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdiInternal.h"
#include "platform/win32/WinResource.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace lwplatform::detail {
// The small and large icons' pixels, drawn at build time (0 alpha: transparent).
extern const std::uint32_t kSmallIconPixels[kSmallIconCount][16 * 16];
// MakeSystemIconList reads this table as one flat run, picture after picture and row after row, so
// picture 2 starts at element 2 * 32 * 32 = 2048.
extern const std::uint32_t kLargeIconPixels[kSmallIconCount][32 * 32];
} // namespace lwplatform::detail

namespace {

using lwplatform::detail::IconPicture;
using namespace lwplatform::gdi;

// What an icon or cursor handle stands for. Standard icons are registered with `shared` set, which
// makes ForgetIcon report success but keep the entry.
struct IconEntry {
    IconPicture picture;
    bool shared = false;
};

// `colors` and `masks` run in parallel: picture i is colors[i] with masks[i], both cx x cy. Code
// that adds, replaces or removes a picture must do the same to both vectors under the registry
// lock.
struct ImageList {
    int cx = 0;
    int cy = 0;
    // The ILC_ flags from creation. Bit 0 is ILC_MASK; `flags & 0xFE` isolates the colour depth,
    // so 0x21 gives 0x20, which is ILC_COLOR32.
    UINT flags = 0;
    std::vector<QImage> colors;
    std::vector<QImage> masks; // Format_Grayscale8, 255 where transparent
    // Set for the two built-in lists. ChangeableList refuses such a list, so the calls that
    // destroy it or alter its pictures fail.
    bool system = false;
};

// One lock guards both maps and both counters. It is not recursive, so code that holds it must not
// call RegisterIcon, FindIcon, ForgetIcon or NewList, which take it themselves.
struct RegistryWinImageList {
    std::mutex lock;
    std::unordered_map<ULONG_PTR, std::unique_ptr<IconEntry>> icons;
    std::unordered_map<ULONG_PTR, std::unique_ptr<ImageList>> lists;
    // Handles are counter values, not pointers. The counters only go up, so a handle that was
    // destroyed is not given out again and a stale one simply fails its lookup.
    ULONG_PTR nextIcon = 0x100000;
    ULONG_PTR nextList = 0x100000;
};

RegistryWinImageList& R()
{
    // Allocated once on first use and never deleted, so handles still resolve while other static
    // objects are being destroyed at exit.
    static auto* registry = new RegistryWinImageList;
    return *registry;
}

// Takes no lock itself: the caller must hold the registry lock, and may use the returned pointer
// only while holding it, since ImageList_Destroy can free the list afterwards. Unknown and null
// handles give null.
ImageList* ListOf(HIMAGELIST handle)
{
    auto it = R().lists.find(reinterpret_cast<ULONG_PTR>(handle));
    return it == R().lists.end() ? nullptr : it->second.get();
}

// A list whose pictures may change (not the system's).
ImageList* ChangeableList(HIMAGELIST handle)
{
    ImageList* list = ListOf(handle);
    return list && !list->system ? list : nullptr;
}

// A mask of zeros, meaning that no pixel is transparent. Callers then set single pixels to 255.
QImage OpaqueMask(int width, int height)
{
    QImage mask(width, height, QImage::Format_Grayscale8);
    mask.fill(0);
    return mask;
}

// The mask of a monochrome bitmap's pixels: white is transparent.
QImage MaskOfImage(const QImage& image)
{
    // Expects 32-bit pixels. Only the colour bits are compared, so alpha has no influence, and
    // anything short of pure white, such as 0xFFFFFE, counts as opaque.
    QImage mask(image.width(), image.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(image.constScanLine(y));
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = (in[x] & 0xFFFFFF) == 0xFFFFFF ? 255 : 0;
    }
    return mask;
}

// Masked pixels become black, so that masked drawing leaves the target there.
void BlackenMasked(QImage& color, const QImage& mask)
{
    // Expects both images to have the same size. The alpha is cleared along with the colour, so a
    // picture that is opaque elsewhere then satisfies HasAlpha; blending with alpha 0 leaves the
    // target too, so both ways of drawing agree.
    for (int y = 0; y < color.height(); ++y) {
        auto* c = reinterpret_cast<quint32*>(color.scanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < color.width(); ++x)
            if (m[x])
                c[x] = 0;
    }
}

// Mixes a non-premultiplied source over an opaque target. Adding 127 rounds to the nearest value:
// source 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150. Alpha 0 returns the
// target's channel and alpha 255 the source's.
inline quint32 Blend(quint32 src, quint32 dst)
{
    const quint32 a = src >> 24;
    auto channel = [&](int shift) {
        const quint32 s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        return ((s * a + d * (255 - a) + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// Draws colour and mask pictures of the same size at a device point, clipped to the target:
// masked (AND, then XOR), copied, or blended by alpha.
enum class ModeWinImageList { Masked, MaskOnly, ImageOnly, Alpha };

// The one routine through which icons and list pictures reach a DC. It fails only for a bad DC or
// target; a picture that is clipped away completely still counts as drawn.
bool DrawPictures(HDC handle, int x, int y, const QImage& color, const QImage& mask, ModeWinImageList mode)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return false;
    Target t = TargetOf(dc);
    if (!t.valid())
        return false;
    // The position is converted from logical to device units, but the size is not: one picture
    // pixel covers one device pixel, whatever the mapping of the DC.
    const QPoint at = ToDevice(dc, x, y);
    // Clipping happens here, before any pixel is touched. Since the area lies inside the picture's
    // rectangle, the row and column offsets below stay within both images.
    const QRegion area = t.allowed.intersected(QRect(at, color.size()));
    for (const QRect& r : area) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            const auto* c = reinterpret_cast<const quint32*>(color.constScanLine(py - at.y()));
            const uchar* m = mask.constScanLine(py - at.y());
            for (int px = r.left(); px <= r.right(); ++px) {
                quint32* d = t.pixel(px, py);
                const int i = px - at.x();
                // The mask is read in each mode, even where the result is not used, so callers
                // must pass a mask of the colour picture's size for ImageOnly and Alpha too.
                const bool transparent = m[i] != 0;
                quint32 v = *d;
                switch (mode) {
                case ModeWinImageList::Masked:
                    // XOR with black changes nothing, so the pixel is skipped; `continue` goes on
                    // with the next px of the loop around the switch.
                    if (transparent && (c[i] & 0xFFFFFF) == 0)
                        continue;
                    // Under a set mask bit the colour is XORed into the target: white over
                    // 0x336699 gives 0xCC9966, an inversion. Elsewhere the AND has cleared the
                    // target, so the XOR amounts to a plain copy.
                    v = transparent ? (v ^ (c[i] & 0xFFFFFF)) | 0xFF000000u : (c[i] | 0xFF000000u);
                    break;
                case ModeWinImageList::MaskOnly:
                    // ANDing with a set mask bit keeps the target, and with a clear one turns it
                    // black.
                    if (transparent)
                        continue;
                    v = 0xFF000000u;
                    break;
                case ModeWinImageList::ImageOnly:
                    v = c[i] | 0xFF000000u;
                    break;
                case ModeWinImageList::Alpha:
                    v = Blend(c[i], v);
                    break;
                }
                *d = t.stored(v);
            }
        }
    }
    return true;
}

QImage Scaled(const QImage& image, int cx, int cy)
{
    if (image.width() == cx && image.height() == cy)
        return image;
    // Fast transformation picks existing pixels instead of averaging them. This keeps masks at 0
    // or 255 and keeps colour and mask in step, as both are sampled at the same places.
    return image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A monochrome bitmap of a mask (set bits transparent).
HBITMAP MaskBitmap(const QImage& mask)
{
    // CreateBitmap takes rows padded to 16 bits: a width of 17 needs (17 + 15) / 16 = 2 words,
    // which is 4 bytes.
    const int stride = ((mask.width() + 15) / 16) * 2;
    std::vector<BYTE> bits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(mask.height()), 0);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.constScanLine(y)[x])
                bits[static_cast<std::size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x & 7));
    return CreateBitmap(mask.width(), mask.height(), 1, 1, bits.data());
}

// Copies the rows one by one into a tightly packed buffer, top row first. At 32 bits a row needs
// no padding, so a 32 x 32 picture takes 4096 bytes, and the alpha goes along.
HBITMAP ColorBitmap(const QImage& color)
{
    const QImage top = color.convertToFormat(QImage::Format_ARGB32);
    std::vector<BYTE> bits(static_cast<std::size_t>(top.width()) * 4 * static_cast<std::size_t>(top.height()));
    for (int y = 0; y < top.height(); ++y)
        std::memcpy(bits.data() + static_cast<std::size_t>(y) * top.width() * 4, top.constScanLine(y),
                    static_cast<std::size_t>(top.width()) * 4);
    return CreateBitmap(top.width(), top.height(), 1, 32, bits.data());
}

// ---------------------------------------------------------------------------------------------
// The standard icons, drawn once at 32 x 32 with hard edges and a mask.
IconPicture PictureFromDrawing(const QImage& drawn)
{
    IconPicture picture;
    picture.color = QImage(drawn.size(), QImage::Format_ARGB32);
    picture.mask = QImage(drawn.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(drawn.constScanLine(y));
        auto* c = reinterpret_cast<quint32*>(picture.color.scanLine(y));
        uchar* m = picture.mask.scanLine(y);
        for (int x = 0; x < drawn.width(); ++x) {
            // Alpha is cut at the half-way value, so a soft edge from the drawing ends up either
            // fully opaque or fully transparent. Transparent pixels become black, which masked
            // drawing requires to leave the target alone.
            const bool opaque = (in[x] >> 24) >= 128;
            c[x] = opaque ? (in[x] | 0xFF000000u) : 0;
            m[x] = opaque ? 0 : 255;
        }
    }
    picture.hotSpot = POINT{drawn.width() / 2, drawn.height() / 2};
    return picture;
}

// Centres the text in the box. The size is set in pixels, not points, so that it does not depend
// on the screen's resolution.
void DrawMark(QPainter& p, const QRectF& box, const char* mark, QColor color)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString::fromLatin1(mark));
}

IconPicture DrawStandardIcon(UINT id)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    // Pixels that no shape covers keep alpha 0 and so become the transparent part of the mask.
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    switch (id) {
    case 32512: // application: a window with a blue caption
        p.setBrush(Qt::white);
        p.drawRect(3, 5, 25, 21);
        p.fillRect(4, 6, 24, 5, QColor(10, 36, 106));
        break;
    case 32513: // hand (error): a red disc with a white cross
        p.setBrush(QColor(200, 0, 0));
        p.drawEllipse(1, 1, 29, 29);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(10, 10, 21, 21);
        p.drawLine(21, 10, 10, 21);
        break;
    case 32514: // question: a blue disc with a white "?"
        p.setBrush(QColor(0, 80, 200));
        p.drawEllipse(1, 1, 29, 29);
        DrawMark(p, QRectF(1, 1, 30, 30), "?", Qt::white);
        break;
    case 32515: { // exclamation (warning): a yellow triangle with a black "!"
        p.setBrush(QColor(255, 204, 0));
        const QPointF triangle[3] = {{15.5, 1}, {30, 29}, {1, 29}};
        p.drawPolygon(triangle, 3);
        DrawMark(p, QRectF(1, 8, 30, 22), "!", Qt::black);
        break;
    }
    default: // asterisk (information): a blue disc with a white "i"
        p.setBrush(QColor(0, 80, 200));
        p.drawEllipse(1, 1, 29, 29);
        DrawMark(p, QRectF(1, 1, 30, 30), "i", Qt::white);
        break;
    }
    // The painter must have finished with the image before its pixels are read.
    p.end();
    return PictureFromDrawing(image);
}

// Draws each id at most once and then returns the same handle. The lock here is held across
// RegisterIcon, which takes the registry lock inside it, so code holding the registry lock must
// not call this function.
HICON StandardIcon(UINT id)
{
    static std::mutex lock;
    static std::unordered_map<UINT, HICON> icons;
    std::lock_guard guard(lock);
    auto it = icons.find(id);
    if (it != icons.end())
        return it->second;
    // DrawMark uses a font, and Qt needs a GUI application object before fonts work, so this has
    // to come before the drawing.
    lwplatform::EnsureGuiApplication();
    HICON icon = lwplatform::detail::RegisterIcon(DrawStandardIcon(id), true);
    icons.emplace(id, icon);
    return icon;
}

// Publishes a finished list under a new handle. Until then no other thread can reach it, so
// callers fill it without the lock.
HIMAGELIST NewList(std::unique_ptr<ImageList> list)
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    const ULONG_PTR value = r.nextList++;
    r.lists.emplace(value, std::move(list));
    return reinterpret_cast<HIMAGELIST>(value);
}

// Appends pairs and returns the index of the first, which is the old length: adding 3 pictures to
// a list of 5 returns 5. The caller holds the lock and passes equally long vectors.
int AppendPictures(ImageList& list, std::vector<QImage> colors, std::vector<QImage> masks)
{
    const int first = static_cast<int>(list.colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        list.colors.push_back(std::move(colors[i]));
        list.masks.push_back(std::move(masks[i]));
    }
    return first;
}

// The pictures of a bitmap cut into the list's size; masks from a mask bitmap or the mask colour.
int AddFromBitmap(HIMAGELIST handle, HBITMAP image, const QImage* maskImage, const COLORREF* maskColor)
{
    // The bitmap is read before the registry lock is taken, which keeps the locked part to the
    // list itself.
    const QImage source = lwplatform::ImageOfBitmap(image);
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    ImageList* list = ChangeableList(handle);
    if (!list || source.isNull() || source.width() < list->cx)
        return -1;
    // Whole pictures only: a bitmap 50 wide in a list of width 16 gives 3 pictures, and the last 2
    // columns are ignored. The check above guarantees at least one.
    const int count = source.width() / list->cx;
    const bool masked = (list->flags & ILC_MASK) != 0;
    // Only a 32-bit list keeps the source's alpha. Other depths get 255 everywhere, so HasAlpha
    // cannot make them blend later.
    const bool keepAlpha = (list->flags & 0xFE) == ILC_COLOR32;
    std::vector<QImage> colors;
    std::vector<QImage> masks;
    for (int n = 0; n < count; ++n) {
        QImage color(list->cx, list->cy, QImage::Format_ARGB32);
        // A bitmap lower than the list's pictures leaves the remaining rows opaque black; one that
        // is higher loses its surplus rows.
        color.fill(0xFF000000u);
        QImage mask = OpaqueMask(list->cx, list->cy);
        const int rows = std::min(list->cy, source.height());
        for (int y = 0; y < rows; ++y) {
            const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y)) + n * list->cx;
            auto* out = reinterpret_cast<quint32*>(color.scanLine(y));
            uchar* m = mask.scanLine(y);
            // A mask bitmap smaller than the picture strip is allowed: pixels that it does not
            // cover keep the 0 of OpaqueMask and stay opaque.
            const uchar* given = maskImage && y < maskImage->height() ? maskImage->constScanLine(y) : nullptr;
            for (int x = 0; x < list->cx; ++x) {
                out[x] = keepAlpha ? in[x] : (in[x] | 0xFF000000u);
                // The mask is one strip like the source, so the column counts from its left edge:
                // picture 2 of width 16 at x = 3 reads column 35.
                const int mx = n * list->cx + x;
                if (maskColor)
                    m[x] = (in[x] & 0xFFFFFF) == (PixelOf(*maskColor) & 0xFFFFFF) ? 255 : 0;
                else if (given && mx < maskImage->width())
                    m[x] = given[mx];
            }
        }
        // A list without ILC_MASK drops whatever mask was given: its pictures keep their colours
        // and are stored as fully opaque.
        if (masked)
            BlackenMasked(color, mask);
        else
            mask.fill(0);
        colors.push_back(std::move(color));
        masks.push_back(std::move(mask));
    }
    return AppendPictures(*list, std::move(colors), std::move(masks));
}

// Draws picture i of a list at (x, y), dx x dy of it (0: all).
// Each of the picture's own pixels half its colour and half `with`; its alpha stays.
void BlendHalf(QImage& color, const QImage& mask, bool masked, COLORREF with)
{
    // The channels are averaged in integers: red 255 with 51 gives 153. With `masked` false the
    // mask is not looked at and transparent pixels are blended as well.
    const int r = GetRValue(with);
    const int g = GetGValue(with);
    const int b = GetBValue(with);
    for (int py = 0; py < color.height(); ++py) {
        auto* row = reinterpret_cast<quint32*>(color.scanLine(py));
        for (int px = 0; px < color.width(); ++px) {
            if (masked && mask.constScanLine(py)[px])
                continue;
            const QRgb p = row[px];
            row[px] = qRgba((qRed(p) + r) / 2, (qGreen(p) + g) / 2, (qBlue(p) + b) / 2, qAlpha(p));
        }
    }
}

// Copies the picture out under the lock, then crops, blends and draws without it. The changes made
// below affect the local copies only, not the list. The style is tested in a fixed order: mask,
// blend, image, background fill, alpha, plain masked.
bool DrawListPicture(HIMAGELIST handle, int i, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                     COLORREF foreground, UINT style)
{
    QImage color;
    QImage mask;
    bool masked = false;
    bool alpha = false;
    {
        RegistryWinImageList& r = R();
        std::lock_guard guard(r.lock);
        ImageList* list = ListOf(handle);
        if (!list || i < 0 || static_cast<std::size_t>(i) >= list->colors.size())
            return false;
        color = list->colors[static_cast<std::size_t>(i)];
        mask = list->masks[static_cast<std::size_t>(i)];
        masked = (list->flags & ILC_MASK) != 0;
        alpha = (list->flags & 0xFE) == ILC_COLOR32 && lwplatform::detail::HasAlpha(color);
    }
    // A part larger than the picture is limited to it: dx = 20 on a width of 16 draws 16 columns.
    // Zero or a negative value means the full size.
    const int w = dx > 0 ? std::min(dx, color.width()) : color.width();
    const int h = dy > 0 ? std::min(dy, color.height()) : color.height();
    color = color.copy(0, 0, w, h);
    mask = mask.copy(0, 0, w, h);
    if (style & ILD_MASK) {
        // The mask itself: black where the picture is, white where it is transparent.
        QImage shown(w, h, QImage::Format_ARGB32);
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
                reinterpret_cast<quint32*>(shown.scanLine(py))[px] = mask.constScanLine(py)[px] ? 0xFFFFFFFFu : 0xFF000000u;
        // The opaque mask only satisfies DrawPictures, which reads a mask in each mode; the black
        // and white picture itself is copied.
        return DrawPictures(dc, x, y, shown, OpaqueMask(w, h), ModeWinImageList::ImageOnly);
    }
    // ILD_IMAGE ignores the mask, so with it the blend covers the masked pixels too.
    if ((style & ILD_BLEND50) && foreground != CLR_NONE)
        BlendHalf(color, mask, masked && !(style & ILD_IMAGE),
                  foreground == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : foreground);
    if (!masked || (style & ILD_IMAGE))
        return DrawPictures(dc, x, y, color, mask, alpha ? ModeWinImageList::Alpha : ModeWinImageList::ImageOnly);
    // ImageList_Draw passes CLR_DEFAULT as background, so it never fills; that takes
    // ImageList_DrawEx with a real colour.
    const bool fill = !(style & ILD_TRANSPARENT) && background != CLR_NONE && background != CLR_DEFAULT;
    if (alpha && !fill)
        return DrawPictures(dc, x, y, color, mask, ModeWinImageList::Alpha);
    // The background goes into the masked pixels of the copy, which can then be copied as a full
    // rectangle without reading the target, and so without flicker between two drawing steps.
    if (fill) {
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
                if (mask.constScanLine(py)[px])
                    reinterpret_cast<quint32*>(color.scanLine(py))[px] = PixelOf(background);
        return DrawPictures(dc, x, y, color, mask, ModeWinImageList::ImageOnly);
    }
    return DrawPictures(dc, x, y, color, mask, ModeWinImageList::Masked);
}

// A system list of the generated icons, each side x side pixels in a row of `pixels`.
HIMAGELIST MakeSystemIconList(int side, const std::uint32_t* pixels)
{
    auto list = std::make_unique<ImageList>();
    list->cx = side;
    list->cy = side;
    list->flags = ILC_COLOR32 | ILC_MASK;
    for (int n = 0; n < lwplatform::kSmallIconCount; ++n) {
        QImage color(side, side, QImage::Format_ARGB32);
        QImage mask = OpaqueMask(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The pictures are stacked vertically, side rows each: with side 16, picture 1 at
                // y = 2, x = 3 is element (16 + 2) * 16 + 3 = 291.
                const std::uint32_t v = pixels[(n * side + y) * side + x];
                const bool transparent = (v >> 24) == 0;
                reinterpret_cast<quint32*>(color.scanLine(y))[x] = transparent ? 0 : (v | 0xFF000000u);
                mask.scanLine(y)[x] = transparent ? 255 : 0;
            }
        list->colors.push_back(color);
        list->masks.push_back(mask);
    }
    // Set after the pictures are in place and before NewList hands out the handle, so no caller
    // ever finds this list changeable.
    list->system = true;
    return NewList(std::move(list));
}

} // namespace

// ---------------------------------------------------------------------------------------------
namespace lwplatform::detail {

// Scans until a value between 0 and 255 settles the matter. A picture with only 0 and 255 counts
// too if both occur, while a uniform one, often a bitmap whose alpha was never filled in, does
// not. An empty image gives false.
bool HasAlpha(const QImage& color)
{
    bool zero = false;
    bool full = false;
    for (int y = 0; y < color.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(color.constScanLine(y));
        for (int x = 0; x < color.width(); ++x) {
            const quint32 a = row[x] >> 24;
            if (a != 0 && a != 255)
                return true;
            zero = zero || a == 0;
            full = full || a == 255;
        }
    }
    return zero && full;
}

// Takes the registry lock, so it must be called without it. The handle stays valid until
// ForgetIcon removes the entry, which does not happen for a shared one.
HICON RegisterIcon(IconPicture picture, bool shared)
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    const ULONG_PTR value = r.nextIcon++;
    auto entry = std::make_unique<IconEntry>();
    entry->picture = std::move(picture);
    entry->shared = shared;
    r.icons.emplace(value, std::move(entry));
    return reinterpret_cast<HICON>(value);
}

std::optional<IconPicture> FindIcon(HICON icon)
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    auto it = r.icons.find(reinterpret_cast<ULONG_PTR>(icon));
    if (it == r.icons.end())
        return std::nullopt;
    // Returned by value, so the caller can draw without the lock even if another thread destroys
    // the handle meanwhile.
    return it->second->picture;
}

// False means only that the handle is unknown, as on a second destroy. A shared icon gives true
// and stays usable.
bool ForgetIcon(HICON icon)
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    auto it = r.icons.find(reinterpret_cast<ULONG_PTR>(icon));
    if (it == r.icons.end())
        return false;
    if (!it->second->shared)
        r.icons.erase(it);
    return true;
}

bool DrawIconPicture(HDC dc, int x, int y, int cx, int cy, const IconPicture& picture, UINT flags)
{
    // DI_NORMAL is both bits, so this rejects flags with neither DI_MASK nor DI_IMAGE: DI_COMPAT |
    // DI_DEFAULTSIZE alone draws nothing. The test below with == asks for both.
    if (cx <= 0 || cy <= 0 || !(flags & DI_NORMAL))
        return false;
    const QImage color = Scaled(picture.color, cx, cy);
    const QImage mask = Scaled(picture.mask, cx, cy);
    if ((flags & DI_NORMAL) == DI_NORMAL)
        return DrawPictures(dc, x, y, color, mask, picture.alpha ? ModeWinImageList::Alpha : ModeWinImageList::Masked);
    if (flags & DI_MASK)
        return DrawPictures(dc, x, y, color, mask, ModeWinImageList::MaskOnly);
    return DrawPictures(dc, x, y, color, mask, ModeWinImageList::ImageOnly);
}

} // namespace lwplatform::detail

using lwplatform::detail::FindIcon;

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // The name is taken as a number in pointer form, as MAKEINTRESOURCEA makes it. It is never
    // read as a string, so a real string pointer just falls outside the range.
    const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
    if (instance || id < 32512 || id > 32516) {
        SetLastError(instance ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return StandardIcon(static_cast<UINT>(id));
}

HICON CreateIconIndirect(PICONINFO info)
{
    if (!info || !info->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const QImage maskImage = lwplatform::ImageOfBitmap(info->hbmMask);
    if (maskImage.isNull())
        return nullptr;
    IconPicture picture;
    if (info->hbmColor) {
        picture.color = lwplatform::ImageOfBitmap(info->hbmColor).convertToFormat(QImage::Format_ARGB32);
        if (picture.color.isNull())
            return nullptr;
        // The mask is cut to the colour picture's size so that the two always match. Where the
        // mask bitmap is smaller, QImage::copy fills with 0, which reads as opaque.
        picture.mask = MaskOfImage(maskImage.copy(0, 0, picture.color.width(), picture.color.height()));
    } else {
        // A monochrome icon: the AND mask above the XOR picture.
        const int h = maskImage.height() / 2;
        if (h == 0)
            return nullptr;
        // A 32 x 64 bitmap yields a 32 x 32 icon: rows 0 to 31 become the mask and rows 32 to 63
        // the colour.
        picture.mask = MaskOfImage(maskImage.copy(0, 0, maskImage.width(), h));
        picture.color = maskImage.copy(0, h, maskImage.width(), h).convertToFormat(QImage::Format_ARGB32);
    }
    picture.alpha = lwplatform::detail::HasAlpha(picture.color);
    picture.icon = info->fIcon != FALSE;
    // The given hot spot counts only for a cursor. An icon gets its centre, (16, 16) at 32 x 32.
    picture.hotSpot = picture.icon ? POINT{picture.color.width() / 2, picture.color.height() / 2}
                                   : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    return lwplatform::detail::RegisterIcon(std::move(picture), false);
}

BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    const std::optional<IconPicture> found = FindIcon(icon);
    if (!found || !info) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const IconPicture& picture = *found;
    info->fIcon = picture.icon ? TRUE : FALSE;
    info->xHotspot = static_cast<DWORD>(picture.hotSpot.x);
    info->yHotspot = static_cast<DWORD>(picture.hotSpot.y);
    info->hbmMask = MaskBitmap(picture.mask);
    // A colour bitmap is made even for an icon created from a mask alone, so the mask returned
    // here has the picture's own height, not twice that.
    info->hbmColor = ColorBitmap(picture.color);
    return TRUE;
}

BOOL DestroyIcon(HICON icon)
{
    if (!lwplatform::detail::ForgetIcon(icon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags)
{
    const std::optional<IconPicture> found = FindIcon(icon);
    if (!found)
        return FALSE;
    const IconPicture& picture = *found;
    // Width and height are resolved separately, so one may be given and the other left at 0. A
    // cursor takes the cursor metrics, not the icon ones.
    if (cx == 0)
        cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(picture.icon ? SM_CXICON : SM_CXCURSOR) : picture.color.width();
    if (cy == 0)
        cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(picture.icon ? SM_CYICON : SM_CYCURSOR) : picture.color.height();
    return lwplatform::detail::DrawIconPicture(dc, x, y, cx, cy, picture, flags) ? TRUE : FALSE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT | DI_DEFAULTSIZE);
}

// ---------------------------------------------------------------------------------------------

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    // A positive size matters beyond this point: AddFromBitmap divides by cx. The upper limit
    // bounds the memory that one picture can take.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return nullptr;
    auto list = std::make_unique<ImageList>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    return NewList(std::move(list));
}

BOOL ImageList_Destroy(HIMAGELIST handle)
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    // Refuses unknown handles and the system lists alike. The lock is held from this check to the
    // erase, so the list cannot vanish in between.
    if (!ChangeableList(handle))
        return FALSE;
    r.lists.erase(reinterpret_cast<ULONG_PTR>(handle));
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    // A null mask is passed on as a null pointer, which leaves each pixel opaque.
    const QImage maskImage = mask ? MaskOfImage(lwplatform::ImageOfBitmap(mask)) : QImage();
    return AddFromBitmap(list, image, mask ? &maskImage : nullptr, nullptr);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    return AddFromBitmap(list, image, nullptr, &mask);
}

int ImageList_ReplaceIcon(HIMAGELIST handle, int i, HICON icon)
{
    // FindIcon takes the registry lock itself, so it has to run before the lock below.
    const std::optional<IconPicture> found = FindIcon(icon);
    if (!found)
        return -1;
    const IconPicture& picture = *found;
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    ImageList* list = ChangeableList(handle);
    // An index equal to the count is refused; appending is done with -1.
    if (!list || i < -1 || i >= static_cast<int>(list->colors.size()))
        return -1;
    QImage color = Scaled(picture.color, list->cx, list->cy);
    QImage mask = Scaled(picture.mask, list->cx, list->cy);
    // Below 32 bits the alpha is set to 255 throughout, so such a picture is always drawn by its
    // mask.
    if ((list->flags & 0xFE) != ILC_COLOR32)
        for (int y = 0; y < color.height(); ++y)
            for (int x = 0; x < color.width(); ++x)
                reinterpret_cast<quint32*>(color.scanLine(y))[x] |= 0xFF000000u;
    if (i == -1)
        return AppendPictures(*list, {color}, {mask});
    list->colors[static_cast<std::size_t>(i)] = color;
    list->masks[static_cast<std::size_t>(i)] = mask;
    return i;
}

BOOL ImageList_Remove(HIMAGELIST handle, int i)
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    ImageList* list = ChangeableList(handle);
    if (!list || i < -1 || i >= static_cast<int>(list->colors.size()))
        return FALSE;
    if (i == -1) {
        list->colors.clear();
        list->masks.clear();
        return TRUE;
    }
    // Later pictures move down by one, so indexes that callers hold above i change: after removing
    // 2, the old 3 is 2.
    list->colors.erase(list->colors.begin() + i);
    list->masks.erase(list->masks.begin() + i);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle)
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    ImageList* list = ListOf(handle);
    return list ? static_cast<int>(list->colors.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy)
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    ImageList* list = ListOf(handle);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int i, HDC dc, int x, int y, UINT style)
{
    return DrawListPicture(list, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style) ? TRUE : FALSE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style)
{
    return DrawListPicture(list, i, dc, x, y, dx, dy, background, foreground, style) ? TRUE : FALSE;
}

HICON ImageList_GetIcon(HIMAGELIST handle, int i, UINT)
{
    // The inner block ends the lock before RegisterIcon takes it again; holding it there would
    // deadlock. The new icon shares no state with the list, so it outlives both the picture and
    // the list.
    IconPicture picture;
    {
        RegistryWinImageList& r = R();
        std::lock_guard guard(r.lock);
        ImageList* list = ListOf(handle);
        if (!list || i < 0 || static_cast<std::size_t>(i) >= list->colors.size())
            return nullptr;
        picture.color = list->colors[static_cast<std::size_t>(i)];
        picture.mask = list->masks[static_cast<std::size_t>(i)];
        picture.alpha = (list->flags & 0xFE) == ILC_COLOR32 && lwplatform::detail::HasAlpha(picture.color);
    }
    picture.hotSpot = POINT{picture.color.width() / 2, picture.color.height() / 2};
    return lwplatform::detail::RegisterIcon(std::move(picture), false);
}

namespace lwplatform {

HIMAGELIST SystemSmallIconList()
{
    // Built on the first call, with the language guaranteeing a single initialisation across
    // threads. The side must match the table's rows of 16.
    static const HIMAGELIST list = MakeSystemIconList(16, &lwplatform::detail::kSmallIconPixels[0][0]);
    return list;
}

HIMAGELIST SystemLargeIconList()
{
    static const HIMAGELIST list = MakeSystemIconList(32, &lwplatform::detail::kLargeIconPixels[0][0]);
    return list;
}

int IconHandleCount()
{
    RegistryWinImageList& r = R();
    std::lock_guard guard(r.lock);
    int n = 0;
    // Standard icons do not count: with 5 of them loaded and 2 icons made by CreateIconIndirect,
    // the result is 2.
    for (const auto& [value, entry] : r.icons)
        n += entry->shared ? 0 : 1;
    return n;
}

} // namespace lwplatform
