/*
 * Keeps memory-DC layers and paints skin bitmaps through them. DrawDIBPlacement puts a picture
 * into a layer and hands its DC to DrawImagePlacement, which goes straight to DrawNinePart or, for
 * the transparent flag, through a work layer that is then copied by colour key. DrawNinePart blits
 * the corners itself and sends edges and centre to DrawPartAroundMiddle, which splits them around
 * an unscaled middle piece and leaves scaling and tiling to DrawTiledPart. A layer's GDI handles
 * live in one DCLayerData that Allocate fills and Release empties. A layer can be valid while its
 * DC is null, so the drawing functions test GetHDC first.
 */
#include "kvgui/Skin/KVDCLayer.h"

#include "kvgui/Skin/KVBlendBytes.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVSkinExtent.h"
#include "kvgui/Skin/KV_DIB.h"

#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Magenta marks the see-through pixels of a layer; the colour-keyed constructor,
// CopyTransparentFrom and the offset branch of BlendFrom leave it out.
constexpr COLORREF kLayerKey = RGB(255, 0, 255);

// Coordinates beyond the system's drawing space (27 bits) are refused, so that sums of a few
// coordinates never leave the int range.
constexpr int kCoordinateLimit = 1 << 26;

bool Within(const RECT& r)
{
    auto ok = [](LONG v) { return v >= -kCoordinateLimit && v <= kCoordinateLimit; };
    return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

// Takes 64 bits because the product in DrawPartAroundMiddle can leave the int range before its
// division; the result is cut to the same limit that Within checks.
int ClampOffset(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, -kCoordinateLimit, kCoordinateLimit));
}


// The size of the bitmap selected into a DC; false when it has none.
bool SelectedBitmapSize(HDC dc, int* width, int* height)
{
    BITMAP info{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    // GetObjectA returns 0 when it cannot describe the bitmap; both outputs are then left
    // untouched.
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) == 0)
        return false;
    *width = info.bmWidth;
    *height = std::abs(info.bmHeight);
    return true;
}

// The part of the source DC's picture that a source part can read.
RECT SourceBounds(HDC src)
{
    int width = 0;
    int height = 0;
    if (SelectedBitmapSize(src, &width, &height))
        return RECT{0, 0, width, height};
    // With no bitmap size to go by, the DC's clip box serves as the bound.
    RECT box{};
    GetClipBox(src, &box);
    return box;
}

// One axis of a tiled part: how large the work layer is, where the blit reads it and where it
// lands. A tiled axis keeps only the visible window of the destination, with the tile phase
// counted from the part's origin.
struct Axis {
    // On a tiled axis this includes the phase pixels that come before the visible window.
    int work = 0;
    int srcFrom = 0;
    int srcExtent = 0;
    int destFrom = 0;
    int destExtent = 0;
    int backdrop = 0; // where the work layer's first pixel lies in the destination
    bool tiles = false;
    bool visible = true;
};

// Example of a tiled axis with s = 10, d = 100, dStart = 5 and a clip from 32 to 60: v0 = 32, v1 =
// 60 and phase = 27 % 10 = 7. The work layer is 28 + 7 = 35 long, the blit reads 28 pixels from 7
// on and lands at 32, and the backdrop starts at 25, which is where a tile begins (5 + 2 * 10).
Axis PlanAxis(int s, int d, int dStart, int clip0, int clip1, bool tiled, bool stretch)
{
    Axis a;
    // A part no longer than one tile needs no repeating and takes the plain path below.
    if (tiled && d > s) {
        const int64_t v0 = std::max<int64_t>(dStart, clip0);
        const int64_t v1 = std::min<int64_t>(int64_t{dStart} + d, clip1);
        // Nothing of the part lies inside the clip; DrawTiledPart then returns true without
        // drawing.
        if (v1 <= v0) {
            a.visible = false;
            return a;
        }
        const int phase = static_cast<int>((v0 - dStart) % s);
        a.tiles = true;
        a.work = static_cast<int>(v1 - v0) + phase;
        a.srcFrom = phase;
        a.srcExtent = a.destExtent = static_cast<int>(v1 - v0);
        a.destFrom = static_cast<int>(v0);
        a.backdrop = static_cast<int>(v0) - phase;
        return a;
    }
    // Without tiling the work layer holds the source piece once. For s = 10 and d = 6, stretching
    // squeezes all 10 pixels into 6, while the unscaled case copies the first 6; for d = 30 the
    // unscaled case covers only 10.
    a.work = s;
    a.srcExtent = stretch ? s : std::min(s, d);
    a.destExtent = stretch ? d : std::min(s, d);
    a.destFrom = dStart;
    a.backdrop = dStart;
    return a;
}

// Repeats the first tile of the work layer along one axis up to `extent`.
void RepeatTile(HDC work, bool horizontal, int tile, int other, int extent, DWORD rop)
{
    if (rop == SRCCOPY) {
        // Doubling the covered span gives the same pixels as tile-by-tile copies.
        for (int covered = tile; covered < extent;) {
            // A tile of 10 and an extent of 35 give steps of 10 and 15, two blits where single
            // tiles would take three.
            const int step = std::min(covered, extent - covered);
            if (horizontal)
                BitBlt(work, covered, 0, step, other, work, 0, 0, SRCCOPY);
            else
                BitBlt(work, 0, covered, other, step, work, 0, 0, SRCCOPY);
            covered += step;
        }
        return;
    }
    // Other raster operations mix the source with what already lies there, so a doubled span would
    // carry the mixed pixels of later tiles along; each step reads the first tile instead. The
    // last step may run past the extent, where the edge of the work bitmap cuts it.
    for (int at = tile; at < extent; at += tile) {
        if (horizontal)
            BitBlt(work, at, 0, tile, other, work, 0, 0, rop);
        else
            BitBlt(work, 0, at, other, tile, work, 0, 0, rop);
    }
}

} // namespace

// The other constructors delegate here first, so m_data is set before their bodies run.
CKVDCLayer::CKVDCLayer() : m_data(new DCLayerData) {}

// The copy gets a DC and bitmap of its own, so the two layers can be released independently. The
// offset is not taken over and starts at 0.
CKVDCLayer::CKVDCLayer(const CKVDCLayer& other) : CKVDCLayer()
{
    if (!other.IsValid())
        return;
    const RECT& r = other.m_data->rect;
    Allocate(other.m_data->dc, r.right, r.bottom);
    if (m_data->dc)
        BitBlt(m_data->dc, 0, 0, r.right, r.bottom, other.m_data->dc, 0, 0, SRCCOPY);
    m_data->alpha = other.m_data->alpha;
    m_data->rect = r;
    m_data->valid = true;
}

CKVDCLayer::CKVDCLayer(HDC dc, const CKV_DIB* dib, BYTE alpha) : CKVDCLayer()
{
    const int width = dib ? dib->Width() : 0;
    const int height = dib ? dib->AbsHeight() : 0;
    Allocate(dc, width, height);
    // A null dib counts as 0 x 0, for which Allocate makes no DC, so this test also guards the
    // call through dib.
    if (m_data->dc)
        dib->Draw(m_data->dc, 0, 0);
    m_data->alpha = alpha;
    m_data->rect = RECT{0, 0, width, height};
    m_data->valid = true;
}

CKVDCLayer::CKVDCLayer(HDC dc, CKV_DIB* dib) : CKVDCLayer()
{
    const int width = dib ? dib->Width() : 0;
    const int height = dib ? dib->AbsHeight() : 0;
    Allocate(dc, width, height);
    if (m_data->dc) {
        if (GetTransparentBltProc())
            dib->DrawWithColorKey(m_data->dc, 0, 0, kLayerKey, 0, false);
        else
            dib->Draw(m_data->dc, 0, 0);
    }
    m_data->alpha = 255;
    m_data->rect = RECT{0, 0, width, height};
    m_data->valid = true;
}

CKVDCLayer::CKVDCLayer(HDC dc, const RECT& rect, bool copy) : CKVDCLayer()
{
    Create(dc, rect, 255, copy);
}

CKVDCLayer::CKVDCLayer(HDC dc, const RECT& rect, BYTE alpha) : CKVDCLayer()
{
    Create(dc, rect, alpha, true);
}

CKVDCLayer::~CKVDCLayer()
{
    // The GDI objects must go before the structure that holds their handles.
    if (m_data->valid)
        Release();
    if (m_owns)
        delete m_data;
}

// Makes the DC and its bitmap but leaves the valid flag, alpha and rectangle to the caller. After
// a failure the handles that could not be made stay null.
void CKVDCLayer::Allocate(HDC dc, int width, int height)
{
    if (!dc || width <= 0 || height <= 0)
        return;
    if (m_data->valid)
        Release();
    m_data->dc = CreateCompatibleDC(dc);
    if (!m_data->dc)
        return;
    // GDI asks for the brush origin to be set again after HALFTONE is chosen, otherwise the
    // halftone pattern can be misaligned.
    SetStretchBltMode(m_data->dc, HALFTONE);
    SetBrushOrgEx(m_data->dc, 0, 0, nullptr);
    // The bitmap is made from the given DC, not from the new memory DC, which still holds its
    // initial monochrome bitmap and would yield a monochrome one.
    m_data->bitmap = CreateCompatibleBitmap(dc, width, height);
    if (m_data->bitmap)
        m_data->oldObject = SelectObject(m_data->dc, m_data->bitmap);
}

// The size comes from right and bottom, not from width and height: a rectangle (10, 20, 110, 70)
// gets a 110 x 70 bitmap. This lets BlitRect use the same coordinates on both sides.
void CKVDCLayer::Create(HDC dc, const RECT& rect, BYTE alpha, bool copy)
{
    // Allocate returns early for an empty size or a null DC without releasing anything, so the old
    // objects are dropped here.
    if (m_data->valid)
        Release();
    Allocate(dc, rect.right, rect.bottom);
    if (copy && m_data->dc)
        BitBlt(m_data->dc, 0, 0, rect.right, rect.bottom, dc, 0, 0, SRCCOPY);
    m_data->alpha = alpha;
    m_data->rect = rect;
    // Set even when no DC could be made; valid means that the layer was set up, not that it can be
    // drawn.
    m_data->valid = true;
    m_data->offsetX = m_data->offsetY = 0;
}

bool CKVDCLayer::Release()
{
    // A bitmap cannot be deleted while it is selected into a DC, so the original object goes back
    // first, then the bitmap is deleted and the DC last.
    if (m_data->oldObject)
        SelectObject(m_data->dc, m_data->oldObject);
    if (m_data->bitmap)
        DeleteObject(m_data->bitmap);
    if (m_data->dc)
        DeleteDC(m_data->dc);
    // With the handles cleared, a second call finds nothing to free.
    m_data->dc = nullptr;
    m_data->bitmap = nullptr;
    m_data->oldObject = nullptr;
    m_data->valid = false;
    return true;
}

void CKVDCLayer::BlitRect(HDC target, const RECT& r) const
{
    if (m_data->valid && m_data->dc)
        BitBlt(target, r.left, r.top, RectWidth(r), RectHeight(r), m_data->dc, r.left, r.top, SRCCOPY);
}

void CKVDCLayer::CopyTransparentFrom(const CKVDCLayer& other)
{
    if (!IsValid() || !other.IsValid())
        return;
    const RECT r{0, 0, other.m_data->rect.right, other.m_data->rect.bottom};
    TransparentCopy(m_data->dc, r, other.m_data->dc, r, kLayerKey);
}

// Stands in for the system's alpha blend when that is not available, and works directly on the
// pixel memory. It needs two 32-bit bitmaps of equal size and returns false otherwise.
bool CKVDCLayer::BlendInMemory(const CKVDCLayer& other)
{
    BITMAP mine{};
    BITMAP theirs{};
    if (!m_data->bitmap || !other.m_data->bitmap || !GetObjectA(m_data->bitmap, sizeof mine, &mine) ||
        !GetObjectA(other.m_data->bitmap, sizeof theirs, &theirs))
        return false;
    if (mine.bmBitsPixel != 32 || theirs.bmBitsPixel != 32 || mine.bmWidth != theirs.bmWidth ||
        mine.bmHeight != theirs.bmHeight)
        return false;
    // Both layers' rows are read and written where they lie: no copy of either bitmap.
    std::ptrdiff_t targetStep = 0;
    std::ptrdiff_t sourceStep = 0;
    BYTE* target = lwplatform::BitmapPixelRows(m_data->bitmap, &targetStep);
    const BYTE* source = lwplatform::BitmapPixelRows(other.m_data->bitmap, &sourceStep);
    if (!target || !source)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(mine.bmWidth) * 4;
    const int rows = std::abs(mine.bmHeight);
    // The layer's alpha as a fraction: 51 becomes 0.2.
    const float a = other.m_data->alpha / 255.0f;
    const auto packed = static_cast<std::ptrdiff_t>(rowBytes);
    // When neither bitmap pads its rows and both run forward, all rows form one block and a single
    // call blends them. Otherwise each row is blended by itself, with signed steps that may also
    // lead backwards.
    if (targetStep == packed && sourceStep == packed) {
        KVBlendBytes(target, source, rowBytes * static_cast<std::size_t>(rows), a);
        return true;
    }
    for (int y = 0; y < rows; ++y, target += targetStep, source += sourceStep)
        KVBlendBytes(target, source, rowBytes, a);
    return true;
}

// Equal rectangles mean that both layers show the same area and are composed in place; this path
// refuses any offset. With different rectangles the other layer is placed at its own offset. An
// alpha of 255 needs no blending in either case and becomes a plain copy.
bool CKVDCLayer::BlendFrom(const CKVDCLayer& other)
{
    const DCLayerData& o = *other.m_data;
    DCLayerData& t = *m_data;
    const bool sameRect = EqualRect(&t.rect, &o.rect) != FALSE;
    if (sameRect) {
        if (!t.valid || !o.valid || t.offsetX || t.offsetY || o.offsetX || o.offsetY)
            return false;
        if (o.alpha == 255)
            return BitBlt(t.dc, 0, 0, o.rect.right, o.rect.bottom, o.dc, 0, 0, SRCCOPY) != FALSE;
        if (t.alpha == 0)
            return false;
        // The format argument is 0, so only the layer's constant alpha counts and any alpha stored
        // in the pixels is ignored.
        if (AlphaBlendProc blend = GetAlphaBlendProc())
            return blend(t.dc, 0, 0, t.rect.right, t.rect.bottom, o.dc, 0, 0, o.rect.right, o.rect.bottom,
                         BLENDFUNCTION{AC_SRC_OVER, 0, o.alpha, 0}) != FALSE;
        return BlendInMemory(other);
    }
    if (!t.valid || !o.valid || o.offsetX >= t.rect.right || o.offsetY >= t.rect.bottom)
        return false;
    if (o.alpha == 255)
        return BitBlt(t.dc, o.offsetX, o.offsetY, RectWidth(o.rect), RectHeight(o.rect), o.dc, 0, 0, SRCCOPY) != FALSE;
    AlphaBlendProc blend = GetAlphaBlendProc();
    TransparentBltProc transparent = GetTransparentBltProc();
    if (!blend || !transparent || !t.dc || !o.dc)
        return false;
    const int w = o.rect.right;
    const int h = o.rect.bottom;
    // Layer a receives the background under the other layer, and b the same background with the
    // other layer's non-magenta pixels on top. Blending b over a leaves magenta places unchanged,
    // because there both hold the same pixels.
    CKVDCLayer a(t.dc, RECT{0, 0, w, h}, false);
    CKVDCLayer b(t.dc, RECT{0, 0, w, h}, false);
    if (!a.GetHDC() || !b.GetHDC())
        return false;
    BitBlt(a.GetHDC(), 0, 0, w, h, t.dc, o.offsetX, o.offsetY, SRCCOPY);
    BitBlt(b.GetHDC(), 0, 0, w, h, a.GetHDC(), 0, 0, SRCCOPY);
    transparent(b.GetHDC(), 0, 0, w, h, o.dc, 0, 0, w, h, kLayerKey);
    // With alpha 51, a background value of 100 and a picture value of 200 give 100 * 0.8 + 200 *
    // 0.2 = 120.
    blend(a.GetHDC(), 0, 0, w, h, b.GetHDC(), 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, o.alpha, 0});
    return BitBlt(t.dc, o.offsetX, o.offsetY, RectWidth(o.rect), RectHeight(o.rect), a.GetHDC(), 0, 0, SRCCOPY) != FALSE;
}

bool TransparentCopy(HDC dest, const RECT& d, HDC src, const RECT& s, COLORREF key)
{
    if (!dest || !src)
        return false;
    // The masked copy ignores the destination size, so on this platform nothing is scaled; both
    // callers here pass equal sizes.
    if (IsWin4xPlatform())
        return MaskedTransparentBlt(dest, d.left, d.top, RectWidth(d), RectHeight(d), src, s.left, s.top, RectWidth(s), RectHeight(s),
                                    key);
    TransparentBltProc transparent = GetTransparentBltProc();
    return transparent &&
           transparent(dest, d.left, d.top, RectWidth(d), RectHeight(d), src, s.left, s.top, RectWidth(s), RectHeight(s), key) != FALSE;
}

// Leaves out the key colour with one-bit masks. The background is blacked out where the picture
// shows, the picture is blacked out where it has the key colour, and an OR joins the two. The two
// unnamed parameters are the destination size, which is not used.
bool MaskedTransparentBlt(HDC dest, int xDest, int yDest, int, int, HDC src, int xSrc, int ySrc, int w, int h,
                          COLORREF key)
{
    if (!dest || !src || w <= 0 || h <= 0)
        return true;
    HDC mask = CreateCompatibleDC(dest);
    HDC inverse = CreateCompatibleDC(dest);
    HDC work = CreateCompatibleDC(dest);
    HDC save = CreateCompatibleDC(dest);
    HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP inverseBitmap = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP workBitmap = CreateCompatibleBitmap(dest, w, h);
    HBITMAP saveBitmap = CreateCompatibleBitmap(dest, w, h);
    if (mask && inverse && work && save && maskBitmap && inverseBitmap && workBitmap && saveBitmap) {
        HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
        HGDIOBJ oldInverse = SelectObject(inverse, inverseBitmap);
        HGDIOBJ oldWork = SelectObject(work, workBitmap);
        HGDIOBJ oldSave = SelectObject(save, saveBitmap);
        SetMapMode(src, GetMapMode(dest));
        // The source itself is altered below, so its pixels are saved here and put back by the
        // last blit.
        BitBlt(save, 0, 0, w, h, src, xSrc, ySrc, SRCCOPY);
        const COLORREF background = SetBkColor(src, key);
        // A blit from colour to monochrome sets a bit to 1 where the pixel equals the source DC's
        // background colour and to 0 elsewhere, so the mask is 1 at key pixels.
        BitBlt(mask, 0, 0, w, h, src, xSrc, ySrc, SRCCOPY);
        // This must happen before the source becomes a blit target, because GDI expands a
        // monochrome bitmap with the target DC's text and background colours.
        SetBkColor(src, background);
        BitBlt(inverse, 0, 0, w, h, mask, 0, 0, NOTSRCCOPY);
        BitBlt(work, 0, 0, w, h, dest, xDest, yDest, SRCCOPY);
        // The work DC still has its default black text and white background, so 1 bits keep the
        // destination pixel and 0 bits turn it black.
        BitBlt(work, 0, 0, w, h, mask, 0, 0, SRCAND);
        BitBlt(src, xSrc, ySrc, w, h, inverse, 0, 0, SRCAND);
        // At a key pixel the work bitmap holds the destination and the source is black; at any
        // other pixel it is the reverse. The OR therefore yields the one that is not black.
        BitBlt(work, 0, 0, w, h, src, xSrc, ySrc, SRCPAINT);
        BitBlt(dest, xDest, yDest, w, h, work, 0, 0, SRCCOPY);
        BitBlt(src, xSrc, ySrc, w, h, save, 0, 0, SRCCOPY);
        SelectObject(mask, oldMask);
        SelectObject(inverse, oldInverse);
        SelectObject(work, oldWork);
        SelectObject(save, oldSave);
    }
    // Creation may have failed halfway, so each handle is tested by itself; bitmaps that were
    // selected have been taken out of their DCs above.
    for (HBITMAP bitmap : {maskBitmap, inverseBitmap, workBitmap, saveBitmap})
        if (bitmap)
            DeleteObject(bitmap);
    for (HDC dc : {mask, inverse, work, save})
        if (dc)
            DeleteDC(dc);
    return true;
}

// Builds the part in a work layer at source scale, repeats it along the tiled axes and sends it to
// the destination with one blit. False means refused coordinates, an empty part or no work layer;
// a part wholly outside the clip counts as drawn.
bool DrawTiledPart(HDC dest, const RECT& destPart, HDC src, const RECT& srcPart, DWORD kind, DWORD rop)
{
    if (!Within(destPart) || !Within(srcPart))
        return false;
    RECT s{};
    const RECT bounds = SourceBounds(src);
    if (!IntersectRect(&s, &srcPart, &bounds))
        return false;
    // The tile size is taken after clipping to the source bitmap, so a part reaching past its edge
    // repeats only the pixels that exist.
    const int sw = RectWidth(s);
    const int sh = RectHeight(s);
    const int dw = RectWidth(destPart);
    const int dh = RectHeight(destPart);
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1)
        return false;
    RECT clip{};
    GetClipBox(dest, &clip);
    const bool stretch = (kind & KVDIB_IMG_STRETCH) != 0;
    const Axis x = PlanAxis(sw, dw, destPart.left, clip.left, clip.right, (kind & KVDIB_IMG_TILEX) != 0, stretch);
    const Axis y = PlanAxis(sh, dh, destPart.top, clip.top, clip.bottom, (kind & KVDIB_IMG_TILEY) != 0, stretch);
    if (!x.visible || !y.visible)
        return true;
    CKVDCLayer layer(dest, RECT{0, 0, x.work, y.work}, false);
    HDC work = layer.GetHDC();
    if (!work)
        return false;
    // The work layer starts as what the destination shows where it will land.
    BitBlt(work, 0, 0, x.work, y.work, dest, x.backdrop, y.backdrop, SRCCOPY);
    BitBlt(work, 0, 0, sw, sh, src, s.left, s.top, rop);
    // The horizontal pass runs first, so that the vertical pass can copy the finished row at its
    // full width.
    if (x.tiles)
        RepeatTile(work, true, sw, sh, x.work, rop);
    if (y.tiles)
        RepeatTile(work, false, sh, x.tiles ? x.work : sw, y.work, rop);
    // On a tiled axis the two extents are equal, so a part tiled one way and stretched the other
    // is scaled only along the second axis.
    if (stretch && (x.srcExtent != x.destExtent || y.srcExtent != y.destExtent)) {
        // A part stretched over more than the screens show is stretched without smoothing: the
        // smooth stretch is made whole before the destination's clipping takes its visible part.
        const SIZE limit = SkinExtentLimit();
        const bool beyondScreen = x.destExtent > limit.cx || y.destExtent > limit.cy;
        const int mode = beyondScreen ? SetStretchBltMode(dest, COLORONCOLOR) : 0;
        StretchBlt(dest, x.destFrom, y.destFrom, x.destExtent, y.destExtent, work, x.srcFrom, y.srcFrom, x.srcExtent,
                   y.srcExtent, rop);
        // SetStretchBltMode returns 0 on failure, and then there is no former mode to restore.
        if (beyondScreen && mode)
            SetStretchBltMode(dest, mode);
    } else
        BitBlt(dest, x.destFrom, y.destFrom, x.destExtent, y.destExtent, work, x.srcFrom, y.srcFrom, rop);
    return true;
}

// Cuts the part into up to eight pieces around M, draws each by the given kind and puts M itself
// unscaled at its proportional place.
bool DrawPartAroundMiddle(HDC dest, const RECT& D, HDC src, const RECT& S, const RECT& M, DWORD kind, DWORD rop)
{
    if (!Within(D) || !Within(S) || !Within(M))
        return false;
    // A middle without width and height means there is none, and the part is drawn in one piece.
    if (M.right == M.left && M.bottom == M.top) {
        DrawTiledPart(dest, D, src, S, kind, rop);
        return true;
    }
    const int mw = RectWidth(M);
    const int mh = RectHeight(M);
    // The space left of the middle keeps its share of the free width. With S from 0 to 100, M from
    // 40 to 60 and D 200 wide, dx = (200 - 20) * 40 / (100 - 20) = 90, which leaves 90 on either
    // side. A middle as wide as the source has no free width, and the test avoids dividing by
    // zero.
    const int dx = RectWidth(S) == mw ? 0 : ClampOffset(std::int64_t{RectWidth(D) - mw} * (M.left - S.left) / (RectWidth(S) - mw));
    const int dy = RectHeight(S) == mh ? 0 : ClampOffset(std::int64_t{RectHeight(D) - mh} * (M.top - S.top) / (RectHeight(S) - mh));
    const int x1 = D.left + dx;
    const int x2 = x1 + mw;
    const int y1 = D.top + dy;
    const int y2 = y1 + mh;
    // Results are ignored here and below: DrawTiledPart refuses a piece without width or height,
    // such as one beside a middle that touches the edge, and the other pieces must still be drawn.
    DrawTiledPart(dest, RECT{x2, y2, D.right, D.bottom}, src, RECT{M.right, M.bottom, S.right, S.bottom}, kind, rop);
    DrawTiledPart(dest, RECT{D.left, y2, x1, D.bottom}, src, RECT{S.left, M.bottom, M.left, S.bottom}, kind, rop);
    DrawTiledPart(dest, RECT{x2, D.top, D.right, y1}, src, RECT{M.right, S.top, S.right, M.top}, kind, rop);
    DrawTiledPart(dest, RECT{D.left, D.top, x1, y1}, src, RECT{S.left, S.top, M.left, M.top}, kind, rop);
    if (mw != 0) {
        DrawTiledPart(dest, RECT{x1, D.top, x2, y1}, src, RECT{M.left, S.top, M.right, M.top}, kind, rop);
        DrawTiledPart(dest, RECT{x1, y2, x2, D.bottom}, src, RECT{M.left, M.bottom, M.right, S.bottom}, kind, rop);
    }
    if (mh != 0) {
        DrawTiledPart(dest, RECT{D.left, y1, x1, y2}, src, RECT{S.left, M.top, M.left, M.bottom}, kind, rop);
        DrawTiledPart(dest, RECT{x2, y1, D.right, y2}, src, RECT{M.right, M.top, S.right, M.bottom}, kind, rop);
    }
    if (mw != 0 && mh != 0)
        BitBlt(dest, x1, y1, mw, mh, src, M.left, M.top, rop);
    return true;
}

bool DrawNinePart(HDC dest, const RECT& d, HDC src, const BitmapPlacement& p)
{
    if (!Within(d) || !Within(p.source) || !Within(p.inner) || !Within(p.borders))
        return false;
    const RECT& S = p.source;
    const RECT& I = p.inner;
    int bl = p.borders.left;
    int bt = p.borders.top;
    int br = p.borders.right;
    int bb = p.borders.bottom;
    const bool hasInner = I.left || I.top || I.right || I.bottom;
    // Borders that touch or overlap the inner rectangle are cut back to leave one pixel between
    // them, but not below 0. With S.left = 0, bl = 20 and I.left = 15, bl becomes 14.
    if (hasInner) {
        if (S.left + bl >= I.left)
            bl = std::max(0, I.left - S.left - 1);
        if (S.top + bt >= I.top)
            bt = std::max(0, I.top - S.top - 1);
        if (S.right - br <= I.right)
            br = std::max(0, S.right - I.right - 1);
        if (S.bottom - bb <= I.bottom)
            bb = std::max(0, S.bottom - I.bottom - 1);
    }
    const DWORD center = p.center & 0xFFFFu;
    const bool innerEmpty = IsRectEmpty(&I) != FALSE;
    // A spare edge is left undrawn, and an edge whose kind is 0 takes the kind of the centre.
    auto edge = [&](DWORD ownKind, int width, const RECT& source, const RECT& destination, const RECT& beside) {
        if (ownKind == KVDIB_IMG_SPARE || width == 0)
            return;
        const DWORD kind = ownKind == 0 ? center : ownKind;
        // With no inner rectangle the all-zero one is passed, which DrawPartAroundMiddle takes as
        // no middle. The beside rectangle would not do, since it keeps the border's thickness and
        // would count as a middle.
        DrawPartAroundMiddle(dest, destination, src, source, innerEmpty ? I : beside, kind, p.ROP);
    };
    // The last rectangle is the inner rectangle's span carried over to this edge. It is as thick
    // as the edge, so the middle moves only along the edge.
    edge(p.bottom, bb, RECT{S.left + bl, S.bottom - bb, S.right - br, S.bottom},
         RECT{d.left + bl, d.bottom - bb, d.right - br, d.bottom}, RECT{I.left, S.bottom - bb, I.right, S.bottom});
    edge(p.right, br, RECT{S.right - br, S.top + bt, S.right, S.bottom - bb},
         RECT{d.right - br, d.top + bt, d.right, d.bottom - bb}, RECT{S.right - br, I.top, S.right, I.bottom});
    edge(p.top, bt, RECT{S.left + bl, S.top, S.right - br, S.top + bt},
         RECT{d.left + bl, d.top, d.right - br, d.top + bt}, RECT{I.left, S.top, I.right, S.top + bt});
    edge(p.left, bl, RECT{S.left, S.top + bt, S.left + bl, S.bottom - bb},
         RECT{d.left, d.top + bt, d.left + bl, d.bottom - bb}, RECT{S.left, I.top, S.left + bl, I.bottom});
    if (br && bb)
        BitBlt(dest, d.right - br, d.bottom - bb, br, bb, src, S.right - br, S.bottom - bb, p.ROP);
    if (bl && bb)
        BitBlt(dest, d.left, d.bottom - bb, bl, bb, src, S.left, S.bottom - bb, p.ROP);
    if (br && bt)
        BitBlt(dest, d.right - br, d.top, br, bt, src, S.right - br, S.top, p.ROP);
    if (bl && bt)
        BitBlt(dest, d.left, d.top, bl, bt, src, S.left, S.top, p.ROP);
    if (center == KVDIB_IMG_SPARE)
        return true;
    const RECT middle{d.left + bl, d.top + bt, d.right - br, d.bottom - bb};
    // A value with all bits set means that there is no flat colour and the centre comes from the
    // bitmap.
    if (p.centerColor != 0xFFFFFFFFu) {
        const COLORREF background = SetBkColor(dest, p.centerColor);
        // With ETO_OPAQUE and no text, this fills the rectangle with the background colour without
        // needing a brush.
        ExtTextOutA(dest, 0, 0, ETO_OPAQUE, &middle, nullptr, 0, nullptr);
        SetBkColor(dest, background);
        return true;
    }
    DrawPartAroundMiddle(dest, middle, src, RECT{S.left + bl, S.top + bt, S.right - br, S.bottom - bb}, I, center,
                         p.ROP);
    return true;
}

bool DrawPlacementTransparent(HDC dest, const RECT& d, HDC src, const BitmapPlacement& p)
{
    // Only the visible part of the destination gets a work layer; the placement is drawn into it
    // at its place relative to that part.
    if (!Within(d))
        return false;
    RECT clip{};
    RECT visible{};
    GetClipBox(dest, &clip);
    if (!IntersectRect(&visible, &d, &clip))
        return false;
    const int w = RectWidth(visible);
    const int h = RectHeight(visible);
    CKVDCLayer layer(dest, RECT{0, 0, w, h}, false);
    if (!layer.GetHDC())
        return false;
    RECT shifted = d;
    // If d starts at 10 and the visible part at 40, the shifted rectangle starts at -30, so the
    // frame keeps its full size and the layer's edge cuts it.
    OffsetRect(&shifted, -visible.left, -visible.top);
    const bool drawn = DrawNinePart(layer.GetHDC(), shifted, src, p);
    return TransparentCopy(dest, visible, layer.GetHDC(), RECT{0, 0, w, h}, p.transparency) && drawn;
}

bool DrawImagePlacement(HDC dest, const RECT& d, HDC src, const BitmapPlacement& p)
{
    if (IsRectEmpty(&p.source))
        return false;
    if (p.flags & KVDIB_IMG_FLAG_TRANSPARENT)
        return DrawPlacementTransparent(dest, d, src, p);
    return DrawNinePart(dest, d, src, p);
}

bool DrawDIBPlacement(HDC dc, const RECT& destination, const CKV_DIB& dib, const BitmapPlacement& placement)
{
    // The layer holds the whole picture from (0, 0), so the placement's source coordinates are
    // those of the picture. It lasts only for this call.
    CKVDCLayer source(dc, &dib, 255);
    if (!source.GetHDC())
        return false;
    return DrawImagePlacement(dc, destination, source.GetHDC(), placement);
}
