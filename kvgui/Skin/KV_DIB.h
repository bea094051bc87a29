// Skin pictures as device-independent bitmaps in memory, and the library's shared list that loads
// each picture file once and shares it by reference count.
//
// A CKV_DIB holds a BITMAPINFO header block (as a rule the 40-byte header and 256 colour entries)
// and the pixel rows, padded to 4 bytes; a positive header height stores the rows bottom-up. Rows
// are counted from the top of the picture unless a source rectangle goes to the system blits.
// Most operations take 8-bit (palette or grey) and 24-bit (blue, green, red) pictures; files may
// hold 1, 4, 8, 16, 24 or 32 bits, which ConvertBitDepth turns into 24 or 8 bits.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "platform/mfc/CObject.h"
#include "platform/win32/WinGdi.h"

#include <cstdint>
#include <memory>
#include <vector>

struct IplImageHeader;

class CKV_DIB : public CObject {
    DECLARE_DYNCREATE(CKV_DIB)

public:
    CKV_DIB();
    CKV_DIB(const CKV_DIB&) = delete;
    CKV_DIB& operator=(const CKV_DIB&) = delete;
    ~CKV_DIB() override;

    // Releases header and bits.
    void Free();
    // A new picture with a zeroed pixel buffer, the grey-ramp colour table and colorsUsed in the
    // header. 1, or 0 (nothing held) for a size or depth it cannot make.
    int Create(int width, int height, int bitCount, int colorsUsed);
    // A copy of rows of the given bits described by the first 44 bytes of header (its width and
    // height fields stay); the colour table becomes the grey ramp.
    int CreateFromBits(int width, int height, const BITMAPINFO* header, const void* bits);
    // Reads a device bitmap through the screen DC; true when every scan line was read.
    bool CopyFromBitmap(HBITMAP bitmap);

    const BITMAPINFO* GetHeader() const { return m_header.empty() ? nullptr : Info(); }
    const BYTE* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    int Width() const;
    // The header's height (negative for top-down rows); 0 without header.
    int Height() const;
    int AbsHeight() const;
    int BitCount() const;
    const char* GetName() const { return m_name; }
    bool IsEmpty() const { return m_header.empty(); }

    virtual int DrawPartKeyed(HDC dc, int x, int y, int xSrc, int ySrc, int width, int height, COLORREF key);
    virtual int RowBytes() const;
    // The row (from the top) or null beyond the picture.
    BYTE* RowPointer(int row);
    const BYTE* RowPointer(int row) const;
    int ColorsUsed() const;
    // The colour-table entries a header implies: 2, 16 or 256 for 1, 4 or 8 bits (a 40-byte header
    // may name its own count), else 0.
    static int ColorTableSize(const BITMAPINFOHEADER* header);
    // The pixel as a colour (red in the low byte) of a 24-bit or (through its colour table) 8-bit
    // picture; 0xFF00FF for other depths and for positions outside the picture.
    COLORREF GetPixelColor(int x, int y) const;

    // ".bmp" or ".jpg" by extension (any case); 0 for other extensions.
    int Load(const char* path);
    int LoadBMP(const char* path);
    int LoadJPEG(const char* path);
    // A bitmap resource (8 or 24 bits) of the library's module, found through the installed
    // resource finder; 0 when there is no such resource (the library carries none) or it is damaged.
    int LoadFromResource(const char* name);

    int CopyRect(const CKV_DIB* source, const RECT* rect);
    // Copies the whole picture into the target at (x, y) taken modulo the target's size (the
    // result is never negative), clipped to the target; the picture is first converted to the
    // target's depth when they differ. The number of rows copied.
    int CopyTo(CKV_DIB* target, int x, int y) const;
    // Mode flags: 1 scales to the size, 2 repeats horizontally, 4 vertically.
    int CopyRectScaled(const CKV_DIB* source, const RECT* rect, int width, int height, DWORD modeFlags,
                       int interpolation);
    int PasteScaled(const CKV_DIB* source, const RECT* sourceRect, const RECT* targetRect, DWORD modeFlags,
                    int interpolation);
    // Nine-part scaling with fixed borders (left, top, right, bottom); side modes (left, top,
    // right, bottom edges) or null for the low 16 bits of the mode flags.
    int CopyRectBordered(const CKV_DIB* source, const RECT* sourceRect, const RECT* borders, int width, int height,
                         DWORD modeFlags, const DWORD* sideModes, int interpolation);
    // Scales the whole picture into the whole target (nearest 0, linear 1, cubic 2, super-sampling 3).
    bool ResizeTo(CKV_DIB* target, int interpolation) const;
    int DescribeForImageLibrary(IplImageHeader* header) const;
    int ConvertBitDepth(int targetDepth);

    int Draw(HDC dc, int x, int y) const;
    int DrawPart(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc) const;
    int StretchDraw(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop) const;
    int DrawSkippingMagenta(HDC dc, int x, int y) const;
    int DrawWithColorKey(HDC dc, int x, int y, COLORREF key, int tolerance, bool perPixel);
    int DrawGrey(HDC dc, int x, int y) const;
    int DrawSkippingColor(HDC dc, int x, int y, COLORREF key, int opacity) const;
    bool DrawPlaced(HDC dc, const RECT* destination, const BitmapPlacement* placement) const;
    bool DrawPlacedParts(HDC dc, const RECT* destination, const RECT* source, const RECT* borders, DWORD partMode,
                         const DWORD* sideModes, const RECT* inner, COLORREF key) const;

    // The largest picture (width x height) the bitmaps make or load.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

private:
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(m_header.data()); }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(m_header.data()); }
    void SetName(const char* name);
    bool Allocate(std::size_t headerBytes, std::size_t bitsBytes);
    void SetGreyRamp();
    // This picture's rows as a 24-bit picture (null for a depth without a converter).
    std::unique_ptr<CKV_DIB> ConvertedTo24() const;
    std::unique_ptr<CKV_DIB> ConvertedTo(int bitCount) const;

    std::vector<BYTE> m_header;
    std::vector<BYTE> m_bits;
    bool m_owns = false;
    char m_name[MAX_PATH] = {};
};

// Draws a bitmap into a destination by a placement when it is not a plain 1:1 copy. The library's
// own placement drawing (KVDCLayer.h) does it unless a test installs another through this interface.
class IKVPlacementDrawing {
public:
    virtual ~IKVPlacementDrawing() = default;
    virtual bool DrawPlaced(HDC dc, const RECT& destination, const CKV_DIB& dib, const BitmapPlacement& placement) = 0;
};
// Installs a placement drawing (null: the library's own).
void SetKVPlacementDrawing(IKVPlacementDrawing* drawing);

// The module whose bitmap resources (RT_BITMAP, by name or "#number") LoadFromResource reads; null,
// the default, is the program's module.
void SetKVResourceModule(HMODULE module);
HMODULE KVResourceModule();

class CKV_DIBList {
public:
    CKV_DIBList() = default;
    CKV_DIBList(const CKV_DIBList&) = delete;
    CKV_DIBList& operator=(const CKV_DIBList&) = delete;
    virtual ~CKV_DIBList();

    // The picture of the path (exact bytes), loaded on the first request and counted per request;
    // null when it cannot be loaded.
    CKV_DIB* Acquire(const char* path, bool keep = false);
    // Drops one use of the picture and clears the caller's pointer; the picture is freed with its
    // last use unless its entry is kept.
    bool Release(CKV_DIB** picture);
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        char path[MAX_PATH];
        std::unique_ptr<CKV_DIB> picture;
        bool keep;
        int count;
    };
    std::vector<std::unique_ptr<Entry>> m_entries;
};
