// Memory-DC layers and the placement drawing of skin bitmaps.
//
// A layer made for a rectangle R of a device context is a memory DC with an R.right x R.bottom
// bitmap: layer pixel (x, y) stands for pixel (x, y) of that device context. Layers are copied to
// the screen, blended onto each other and serve as work surfaces of the placement drawing.
//
// The placement drawing paints a rectangle of a skin bitmap (held in a source DC) into a
// destination as a nine-part frame: corners unscaled, edges and centre each stretched, tiled or
// unscaled by their kind, an optional unscaled middle piece at its proportional place, an
// optional flat centre colour and an optional key colour. Work layers never grow beyond what can
// show: source parts are clipped to the source bitmap, and along a tiled axis only the part of the
// destination inside the destination DC's visible area is made (tiles still counted from the
// part's own origin). A part stretched over more than the screens show (SkinExtentLimit) is
// stretched without smoothing, which reads only the pixels that show.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "platform/win32/WinGdi.h"

class CKV_DIB;

struct DCLayerData {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldObject = nullptr;
    BYTE alpha = 0;
    RECT rect{};
    bool valid = false;
    int offsetX = 0;
    int offsetY = 0;
};

class CKVDCLayer {
public:
    CKVDCLayer();
    CKVDCLayer(const CKVDCLayer& other);
    CKVDCLayer& operator=(const CKVDCLayer&) = delete;
    // The whole picture at (0, 0) with this alpha.
    CKVDCLayer(HDC dc, const CKV_DIB* dib, BYTE alpha);
    // The whole picture at (0, 0), opaque; magenta pixels are left out when the transparent blit is
    // available (they keep the new bitmap's pixels).
    CKVDCLayer(HDC dc, CKV_DIB* dib);
    CKVDCLayer(HDC dc, const RECT& rect, bool copy);
    CKVDCLayer(HDC dc, const RECT& rect, BYTE alpha);
    virtual ~CKVDCLayer();

    void Create(HDC dc, const RECT& rect, BYTE alpha, bool copy);
    void CreateFromDC(HDC dc, const RECT& rect) { Create(dc, rect, 255, true); }
    bool Release();

    HDC GetHDC() const { return m_data->dc; }
    HBITMAP GetBitmap() const { return m_data->bitmap; }
    bool IsValid() const { return m_data->valid; }
    BYTE GetAlpha() const { return m_data->alpha; }
    void SetAlpha(BYTE alpha) { m_data->alpha = alpha; }
    void SetOffset(int x, int y)
    {
        m_data->offsetX = x;
        m_data->offsetY = y;
    }
    const RECT& GetRect() const { return m_data->rect; }

    // Copies rectangle r of the layer to the same place of the target.
    void BlitRect(HDC target, const RECT& r) const;
    // The other layer's pixels without its magenta ones.
    void CopyTransparentFrom(const CKVDCLayer& other);
    // Composes the other layer onto this one: the same rectangle blended in place, or the other
    // placed inside this layer at its offset. False when nothing was drawn.
    bool BlendFrom(const CKVDCLayer& other);

private:
    void Allocate(HDC dc, int width, int height);
    bool BlendInMemory(const CKVDCLayer& other);

    bool m_owns = true;
    DCLayerData* m_data;
};

bool DrawImagePlacement(HDC dest, const RECT& d, HDC src, const BitmapPlacement& p);
bool DrawNinePart(HDC dest, const RECT& d, HDC src, const BitmapPlacement& p);
bool DrawPlacementTransparent(HDC dest, const RECT& d, HDC src, const BitmapPlacement& p);
bool DrawPartAroundMiddle(HDC dest, const RECT& destPart, HDC src, const RECT& srcPart, const RECT& middle, DWORD kind,
                          DWORD rop);
bool DrawTiledPart(HDC dest, const RECT& destPart, HDC src, const RECT& srcPart, DWORD kind, DWORD rop);
bool TransparentCopy(HDC dest, const RECT& d, HDC src, const RECT& s, COLORREF key);
bool MaskedTransparentBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                          int srcWidth, int srcHeight, COLORREF key);

// Draws a picture by a placement into a DC (the picture in a layer of its own as source).
bool DrawDIBPlacement(HDC dc, const RECT& destination, const CKV_DIB& dib, const BitmapPlacement& placement);
