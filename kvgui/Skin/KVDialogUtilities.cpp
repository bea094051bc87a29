#include "kvgui/Skin/KVDialogUtilities.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CWinApp.h"
#include "platform/standins/ZFN/ZFN.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinResource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_REGION_HAVE_SSSE3_PATH 1
#endif

namespace {

class LibraryDialogUtilities : public IKVDialogUtilities {
public:
    int FindFreeDialogItemId(HWND window) override { return ::FindFreeDialogItemId(window); }
    void AlignWindowToWindow(HWND window, HWND reference, UINT referenceSides, UINT windowEdges, bool resize,
                             const POINT* offset, UINT flags) override
    {
        ::AlignWindowToWindow(window, reference, referenceSides, windowEdges, resize, offset, flags);
    }
    bool NormalizeDialogScale(HWND dialog) override { return ::NormalizeDialogScale(dialog); }
    bool LoadDialogTemplateForLocale(const char** resourceName, HGLOBAL* templateHandle, void* templatePointer,
                                     void** initData, DWORD* initSize) override
    {
        return ::LoadDialogTemplateForLocale(resourceName, templateHandle, templatePointer, initData, initSize);
    }
    bool IsFontUsable(const char* faceName) override
    {
        return !CZFNFont::IsOskivFont(faceName) || CZFNFont::IsOskivFontAvailable();
    }
};

LibraryDialogUtilities g_library;
IKVDialogUtilities* g_dialogUtilities = nullptr;

constexpr UINT kInvalidateBit = 0x40;
constexpr int kDesignedRight = 15000;
constexpr int kDesignedBottom = 16250;


// The colours taken for the key: each channel within its tolerance (packed like a colour) of the key's.
class KeyRange {
public:
    KeyRange(COLORREF key, DWORD tolerances)
    {
        for (int i = 0; i < 3; ++i) {
            const int k = static_cast<int>((key >> (8 * i)) & 0xFF);
            const int t = static_cast<int>((tolerances >> (8 * i)) & 0xFF);
            m_low[i] = k - t;
            m_high[i] = k + t;
            m_width[i] = static_cast<unsigned>(2 * t);
        }
    }
    bool Contains(COLORREF pixel) const
    {
        for (int i = 0; i < 3; ++i) {
            const int v = static_cast<int>((pixel >> (8 * i)) & 0xFF);
            if (v < m_low[i] || v > m_high[i])
                return false;
        }
        return true;
    }
    // The same test on a 24-bit pixel's bytes (blue, green, red), without branches: each byte is
    // within its range when its distance above the low end, unsigned, is at most the range's width.
    bool ContainsBgr(const BYTE* p) const
    {
        return (static_cast<unsigned>(p[0] - m_low[2]) <= m_width[2]) &
               (static_cast<unsigned>(p[1] - m_low[1]) <= m_width[1]) &
               (static_cast<unsigned>(p[2] - m_low[0]) <= m_width[0]);
    }

    // The range of a 24-bit pixel's byte c (0 blue, 1 green, 2 red) within 0..255: its low end and
    // its width.
    std::uint8_t ByteLow(int c) const { return static_cast<std::uint8_t>(std::max(0, m_low[2 - c])); }
    std::uint8_t ByteWidth(int c) const
    {
        return static_cast<std::uint8_t>(std::min(255, m_high[2 - c]) - std::max(0, m_low[2 - c]));
    }

private:
    int m_low[3];
    int m_high[3];
    unsigned m_width[3];
};

#if defined(KV_REGION_HAVE_SSSE3_PATH)
// Where byte c (blue, green, red) of each of sixteen 24-bit pixels lies in the k-th sixteen bytes
// of their 48: the position, or 0x80 (the shuffle's zero) when it lies in another part.
struct SkinPixelPlaneShuffles {
    std::uint8_t index[3][3][16];
    SkinPixelPlaneShuffles()
    {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                for (int p = 0; p < 16; ++p) {
                    const int at = 3 * p + c;
                    index[c][k][p] = at / 16 == k ? static_cast<std::uint8_t>(at % 16) : 0x80;
                }
    }
};

// Marks sixteen pixels at a time (1 for the key): every byte tested against its channel's range,
// then the three tests of each pixel gathered and combined. Answers how many pixels were marked.
__attribute__((target("ssse3"))) std::size_t MarkSkinKeyPixelsSsse3(const BYTE* row, std::size_t width,
                                                                const KeyRange& range, unsigned char* marks)
{
    static const SkinPixelPlaneShuffles shuffles;
    alignas(16) std::uint8_t lows[48];
    alignas(16) std::uint8_t widths[48];
    for (int j = 0; j < 48; ++j) {
        lows[j] = range.ByteLow(j % 3);
        widths[j] = range.ByteWidth(j % 3);
    }
    __m128i low[3], span[3], shuffle[3][3];
    for (int k = 0; k < 3; ++k) {
        low[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(lows + 16 * k));
        span[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(widths + 16 * k));
        for (int c = 0; c < 3; ++c)
            shuffle[c][k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles.index[c][k]));
    }
    const __m128i one = _mm_set1_epi8(1);
    std::size_t i = 0;
    for (; i + 16 <= width; i += 16) {
        __m128i inRange[3];
        for (int k = 0; k < 3; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * i + 16 * k));
            // Unsigned: v - low wraps above the width when v is below the low end.
            const __m128i d = _mm_sub_epi8(v, low[k]);
            inRange[k] = _mm_cmpeq_epi8(_mm_min_epu8(d, span[k]), d);
        }
        __m128i key = _mm_set1_epi8(-1);
        for (int c = 0; c < 3; ++c) {
            const __m128i plane = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(inRange[0], shuffle[c][0]),
                                                            _mm_shuffle_epi8(inRange[1], shuffle[c][1])),
                                               _mm_shuffle_epi8(inRange[2], shuffle[c][2]));
            key = _mm_and_si128(key, plane);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(marks + i), _mm_and_si128(key, one));
    }
    return i;
}

bool SkinScanHasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// The key pixels of a row as bits (bit p % 64 of word p / 64 set for pixel p), sixty-four pixels a
// step: the 192 bytes tested against their channels' ranges into three 64-bit masks, then each
// pixel's three bits ANDed and gathered. The bits of the last word past the row end are undefined.
// The low ends and widths of the ranges of 192 bytes (64 pixels), made once per scan.
struct SkinKeyBytes {
    alignas(64) std::uint8_t low[192];
    alignas(64) std::uint8_t width[192];
    explicit SkinKeyBytes(const KeyRange& range)
    {
        for (int j = 0; j < 192; ++j) {
            low[j] = range.ByteLow(j % 3);
            width[j] = range.ByteWidth(j % 3);
        }
    }
};

__attribute__((target("avx512f,avx512bw,bmi2"))) void MarkSkinKeyBitsAvx512(const BYTE* row,
                                                                                     std::size_t width,
                                                                                     const SkinKeyBytes& range,
                                                                                     std::uint64_t* bits)
{
    __m512i low[3], span[3];
    for (int k = 0; k < 3; ++k) {
        low[k] = _mm512_load_si512(range.low + 64 * k);
        span[k] = _mm512_load_si512(range.width + 64 * k);
    }
    // Pixel p's first byte is byte 3p of the 192: in the first mask at 0, 3, .. 63, in the
    // second at 2, 5, .. 62 (p from 22), in the third at 1, 4, .. 61 (p from 43).
    constexpr std::uint64_t kFirst = 0x9249249249249249ULL;
    std::size_t i = 0;
    for (; i < width; i += 64) {
        // The last step reads only the row's bytes; its bits past the row end are left to the caller.
        const std::size_t bytes = 3 * std::min<std::size_t>(64, width - i);
        std::uint64_t m[4];
        for (int k = 0; k < 3; ++k) {
            const std::size_t from = 64 * static_cast<std::size_t>(k);
            const __mmask64 read = bytes >= from + 64 ? ~__mmask64{0}
                                   : bytes > from     ? (__mmask64{1} << (bytes - from)) - 1
                                                      : 0;
            // Unsigned: v - low wraps above the width when v is below the low end.
            const __m512i d = _mm512_sub_epi8(_mm512_maskz_loadu_epi8(read, row + 3 * i + from), low[k]);
            m[k] = _mm512_cmple_epu8_mask(d, span[k]);
        }
        m[3] = 0;
        std::uint64_t all[3];
        for (int k = 0; k < 3; ++k)
            all[k] = m[k] & ((m[k] >> 1) | (m[k + 1] << 63)) & ((m[k] >> 2) | (m[k + 1] << 62));
        bits[i / 64] = _pext_u64(all[0], kFirst) | (_pext_u64(all[1], kFirst << 2) << 22) |
                       (_pext_u64(all[2], kFirst << 1) << 43);
    }
}

bool SkinScanHasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("bmi2");
    return has;
}
#endif

// A region of the rectangles, built by merging halves: adding rectangles one by one to a growing
// region copies it each time, which made large skins quadratic.
HRGN RegionOfRects(const RECT* rects, std::size_t count)
{
    if (count == 1)
        return CreateRectRgnIndirect(rects);
    HRGN first = RegionOfRects(rects, count / 2);
    HRGN second = RegionOfRects(rects + count / 2, count - count / 2);
    CombineRgn(first, first, second, RGN_OR);
    DeleteObject(second);
    return first;
}

// The region of row runs (rectangles one row high, row after row and left to right within a row,
// as the scans make them), runs[from, to), as a single polygon: it traces every run and comes back
// along the top of its row to a spine left of all runs, which it walks down from row to row and,
// closing, back up. The walks along row tops are horizontal and enclose nothing, and each row
// crosses the spine twice at the same place, so the odd-even fill is exactly the union of the runs.
HRGN SkinPolygonOfRowRuns(const std::vector<RECT>& runs, std::size_t from, std::size_t to)
{
    LONG spine = runs[from].left;
    for (std::size_t i = from; i < to; ++i)
        spine = std::min(spine, runs[i].left);
    --spine;
    std::vector<POINT> points;
    points.reserve((to - from) * 6 + 1);
    LONG row = runs[from].top;
    points.push_back(POINT{spine, row});
    for (std::size_t i = from; i < to; ++i) {
        const RECT& r = runs[i];
        if (r.top != row) {
            row = r.top;
            points.push_back(POINT{spine, row});
        }
        points.push_back(POINT{r.left, r.top});
        points.push_back(POINT{r.right, r.top});
        points.push_back(POINT{r.right, r.bottom});
        points.push_back(POINT{r.left, r.bottom});
        points.push_back(POINT{r.left, r.top});
        points.push_back(POINT{spine, r.top});
    }
    return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), ALTERNATE);
}

// The regions merged by halves into the first, the others deleted.
HRGN MergeSkinRegions(const HRGN* regions, std::size_t count)
{
    if (count == 1)
        return regions[0];
    HRGN first = MergeSkinRegions(regions, count / 2);
    HRGN second = MergeSkinRegions(regions + count / 2, count - count / 2);
    CombineRgn(first, first, second, RGN_OR);
    DeleteObject(second);
    return first;
}

// The region of row runs: one polygon per band of rows, the bands merged. Merging thousands of
// rectangle regions cost far more than scanning the picture, and the polygon fill's edge table
// grows with the square of the rows one polygon spans.
HRGN SkinRegionOfRowRuns(const std::vector<RECT>& runs)
{
    constexpr LONG kRowsPerPolygon = 16;
    std::vector<HRGN> bands;
    for (std::size_t from = 0; from < runs.size();) {
        std::size_t to = from;
        while (to < runs.size() && runs[to].top < runs[from].top + kRowsPerPolygon)
            ++to;
        bands.push_back(SkinPolygonOfRowRuns(runs, from, to));
        from = to;
    }
    return MergeSkinRegions(bands.data(), bands.size());
}

// ORs the runs into the region.
void AddSkinRunsToRegion(CRgn* region, const std::vector<RECT>& runs, bool rowWise)
{
    if (runs.empty())
        return;
    HRGN opaque = rowWise ? SkinRegionOfRowRuns(runs) : RegionOfRects(runs.data(), runs.size());
    CombineRgn(static_cast<HRGN>(*region), static_cast<HRGN>(*region), opaque, RGN_OR);
    DeleteObject(opaque);
}

// Scans the rectangle (already clipped to what can be read) and ORs the opaque runs into the region.
// isKey(x, y) tells a pixel of the key.
template <class IsKey>
void AddRuns(CRgn* region, const RECT& r, bool rowWise, IsKey isKey)
{
    const int outerFrom = rowWise ? r.top : r.left;
    const int outerTo = rowWise ? r.bottom : r.right;
    const int innerFrom = rowWise ? r.left : r.top;
    const int innerTo = rowWise ? r.right : r.bottom;
    std::vector<RECT> runs;
    for (int outer = outerFrom; outer < outerTo; ++outer) {
        int runStart = -1;
        for (int inner = innerFrom; inner <= innerTo; ++inner) {
            const bool opaque = inner < innerTo && !(rowWise ? isKey(inner, outer) : isKey(outer, inner));
            if (opaque && runStart < 0)
                runStart = inner;
            if (opaque || runStart < 0)
                continue;
            runs.push_back(rowWise ? RECT{runStart, outer, inner, outer + 1} : RECT{outer, runStart, outer + 1, inner});
            runStart = -1;
        }
    }
    AddSkinRunsToRegion(region, runs, rowWise);
}

// The row runs of 24-bit rows: each row's pixels marked first (1 for the key, without branches),
// then its runs found by searching the marks for the next 0 and the next 1.
void AddSkinRowRunsOf24BitRows(CRgn* region, const RECT& r, const std::vector<const BYTE*>& rows,
                           const KeyRange& transparent)
{
    const std::size_t width = static_cast<std::size_t>(r.right - r.left);
    std::vector<RECT> runs;
    runs.reserve(2 * static_cast<std::size_t>(std::max(0, r.bottom - r.top)));
#if defined(KV_REGION_HAVE_SSSE3_PATH)
    if (SkinScanHasAvx512()) {
        // The key pixels as bits; the runs of opaque pixels are the runs of 0 bits, found a word at
        // a time.
        const std::size_t words = (width + 63) / 64;
        std::vector<std::uint64_t> bits(words);
        const SkinKeyBytes keyBytes(transparent);
        for (int y = r.top; y < r.bottom; ++y) {
            const BYTE* row = rows[static_cast<std::size_t>(y)] + 3 * static_cast<std::size_t>(r.left);
            // The next row's bytes are asked for while this one is marked: rows of a bottom-up
            // picture lie one before the other, which the processor does not foresee by itself.
            if (y + 1 < r.bottom) {
                const BYTE* following = rows[static_cast<std::size_t>(y) + 1] + 3 * static_cast<std::size_t>(r.left);
                for (std::size_t at = 0; at < 3 * width; at += 64)
                    _mm_prefetch(reinterpret_cast<const char*>(following + at), _MM_HINT_T0);
            }
            MarkSkinKeyBitsAvx512(row, width, keyBytes, bits.data());
            // Past the row end counts as key, so no run reaches beyond it.
            if (width % 64)
                bits[words - 1] |= ~std::uint64_t{0} << (width % 64);
            // The first bit at or after `from` equal to `want` (width when none).
            const auto next = [&](std::size_t from, bool want) {
                for (std::size_t w = from / 64; w < words; ++w) {
                    std::uint64_t word = want ? bits[w] : ~bits[w];
                    if (w == from / 64)
                        word &= ~std::uint64_t{0} << (from % 64);
                    if (word)
                        return std::min(width, 64 * w + static_cast<std::size_t>(__builtin_ctzll(word)));
                }
                return width;
            };
            for (std::size_t x = next(0, false); x < width;) {
                const std::size_t end = next(x, true);
                runs.push_back(RECT{r.left + static_cast<LONG>(x), y, r.left + static_cast<LONG>(end), y + 1});
                x = end < width ? next(end, false) : width;
            }
        }
        AddSkinRunsToRegion(region, runs, true);
        return;
    }
#endif
    std::vector<unsigned char> marks(width);
    for (int y = r.top; y < r.bottom; ++y) {
        const BYTE* row = rows[static_cast<std::size_t>(y)] + 3 * static_cast<std::size_t>(r.left);
        std::size_t i = 0;
#if defined(KV_REGION_HAVE_SSSE3_PATH)
        if (SkinScanHasSsse3())
            i = MarkSkinKeyPixelsSsse3(row, width, transparent, marks.data());
#endif
        for (; i < width; ++i)
            marks[i] = transparent.ContainsBgr(row + 3 * i) ? 1 : 0;
        const unsigned char* m = marks.data();
        std::size_t x = 0;
        while (x < width) {
            const void* opaque = std::memchr(m + x, 0, width - x);
            if (!opaque)
                break;
            const std::size_t start = static_cast<std::size_t>(static_cast<const unsigned char*>(opaque) - m);
            const void* key = std::memchr(m + start, 1, width - start);
            const std::size_t end = key ? static_cast<std::size_t>(static_cast<const unsigned char*>(key) - m) : width;
            runs.push_back(RECT{r.left + static_cast<LONG>(start), y, r.left + static_cast<LONG>(end), y + 1});
            x = end;
        }
    }
    AddSkinRunsToRegion(region, runs, true);
}

template <class PixelAt>
void AddSkinPixelRuns(CRgn* region, const RECT& r, COLORREF key, DWORD tolerances, bool rowWise, PixelAt pixelAt)
{
    const KeyRange transparent(key, tolerances);
    AddRuns(region, r, rowWise, [&](int x, int y) { return transparent.Contains(pixelAt(x, y)); });
}

bool EnsureRegion(CRgn* region)
{
    return region && (region->GetSafeHandle() || region->CreateRectRgn(0, 0, 0, 0));
}

// Whether the placement draws the whole 24-bit skin unchanged into a w x h rectangle.
bool SkinDrawsUnchanged(const CKV_DIB& dib, int w, int h, const BitmapPlacement* placement)
{
    if (dib.BitCount() != 24 || dib.Width() != w || dib.AbsHeight() != h)
        return false;
    if (!placement)
        return true;
    const RECT& s = placement->source;
    const bool whole = (s.left == 0 && s.top == 0 && s.right == 0 && s.bottom == 0) ||
                       (s.left == 0 && s.top == 0 && s.right == w && s.bottom == h);
    return whole && !(placement->flags & 1);
}

// The region of the rectangle: without insets all of it scanned row by row; with insets the inner
// rectangle whole and the border strips scanned (the side strips column by column).
template <class Scan>
void ScanSkinRegionParts(CRgn* region, const RECT& rect, const RECT& inner, int left, int top, int right, int bottom,
                     Scan scan)
{
    if (!(left || top || right || bottom)) {
        region->CreateRectRgn(0, 0, 0, 0);
        scan(rect, true);
        return;
    }
    region->CreateRectRgnIndirect(&inner);
    if (left)
        scan(RECT{rect.left, rect.top, rect.left + left, rect.bottom}, false);
    if (top)
        scan(RECT{rect.left, rect.top, rect.right, rect.top + top}, true);
    if (right)
        scan(RECT{rect.right - right, rect.top, rect.right, rect.bottom}, false);
    if (bottom)
        scan(RECT{rect.left, rect.bottom - bottom, rect.right, rect.bottom}, true);
}

} // namespace

void SetKVDialogUtilities(IKVDialogUtilities* utilities)
{
    g_dialogUtilities = utilities;
}

IKVDialogUtilities* GetKVDialogUtilities()
{
    return g_dialogUtilities ? g_dialogUtilities : &g_library;
}

LocaleDialogFont& GetLocaleDialogFont()
{
    static LocaleDialogFont settings;
    return settings;
}

int GetLocaleClass()
{
    const WORD language = static_cast<WORD>(GetSystemDefaultLCID() & 0x3FF);
    return language == 0x04 || language == 0x11 || language == 0x12 ? 2 : 1;
}

bool LoadDialogTemplateForLocale(const char** resourceName, HGLOBAL* templateHandle, void*, void** initData,
                                 DWORD* initSize)
{
    const LocaleDialogFont& font = GetLocaleDialogFont();
    HINSTANCE module = AfxGetResourceHandle();
    if (!resourceName || !*resourceName || !templateHandle || !module || font.mode == -1)
        return false;
    if (font.mode == 0 && !(GetLocaleClass() & font.localeMask))
        return false;
    CDialogTemplate dialogTemplate;
    if (!dialogTemplate.Load(*resourceName) || !dialogTemplate.SetFont(font.face, font.pointSize))
        return false;
    *templateHandle = dialogTemplate.Detach();
    HRSRC init = FindResourceA(module, *resourceName, RT_DLGINIT);
    HGLOBAL initHandle = init ? LoadResource(module, init) : nullptr;
    if (initData)
        *initData = initHandle ? LockResource(initHandle) : nullptr;
    if (initSize)
        *initSize = initHandle ? SizeofResource(module, init) : 0;
    *resourceName = nullptr;
    return true;
}

bool NormalizeDialogScale(HWND dialog)
{
    if (!dialog || !IsWindow(dialog))
        return false;
    RECT mapped{1000, 1000, 10000, 10000};
    MapDialogRect(dialog, &mapped);
    if (mapped.right == kDesignedRight && mapped.bottom == kDesignedBottom)
        return true;
    if (mapped.right <= 0 || mapped.bottom <= 0)
        return true;
    const double fx = static_cast<double>(kDesignedRight) / mapped.right;
    const double fy = static_cast<double>(kDesignedBottom) / mapped.bottom;
    RECT client{};
    GetClientRect(dialog, &client);
    RECT window{};
    GetWindowRect(dialog, &window);
    const int grownX = static_cast<int>(client.right * fx) - client.right;
    const int grownY = static_cast<int>(client.bottom * fy) - client.bottom;
    SetWindowPos(dialog, nullptr, 0, 0, RectWidth(window) + grownX, RectHeight(window) + grownY,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        const int left = static_cast<int>(r.left * fx);
        const int top = static_cast<int>(r.top * fy);
        const int right = static_cast<int>(r.right * fx);
        const int bottom = static_cast<int>(r.bottom * fy);
        UINT flags = SWP_NOSENDCHANGING | SWP_NOZORDER | SWP_NOACTIVATE;
        char className[16] = {};
        GetClassNameA(child, className, sizeof className);
        if (strcasecmp(className, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_REALSIZEIMAGE))
            flags |= SWP_NOSIZE;
        SetWindowPos(child, nullptr, left, top, right - left, bottom - top, flags);
    }
    return true;
}

bool IsFontUsable(const char* faceName)
{
    return GetKVDialogUtilities()->IsFontUsable(faceName);
}

bool ExcludeSiblingsFromClip(HDC dc, HWND window)
{
    if (!dc || !window)
        return false;
    RECT own{};
    GetWindowRect(window, &own);
    for (HWND sibling = GetWindow(window, GW_HWNDFIRST); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        if (sibling == window || !IsWindowVisible(sibling))
            continue;
        RECT r{};
        GetWindowRect(sibling, &r);
        if (r.left < own.left || r.top < own.top || r.right > own.right || r.bottom > own.bottom)
            continue;
        OffsetRect(&r, -own.left, -own.top);
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    return true;
}

bool AddRegionFromDIB(CRgn* region, const CKV_DIB* dib, const RECT& rect, COLORREF key, DWORD tolerances,
                      bool rowWise)
{
    if (!dib || dib->IsEmpty() || !EnsureRegion(region))
        return false;
    RECT r{};
    const RECT picture{0, 0, dib->Width(), dib->AbsHeight()};
    if (!IntersectRect(&r, &rect, &picture))
        return true;
    // 24-bit rows are read in place (the rectangle lies inside the picture).
    std::vector<const BYTE*> rows(static_cast<std::size_t>(r.bottom));
    bool inPlace = dib->BitCount() == 24;
    for (int y = r.top; inPlace && y < r.bottom; ++y)
        inPlace = (rows[static_cast<std::size_t>(y)] = dib->RowPointer(y)) != nullptr;
    if (!inPlace) {
        AddSkinPixelRuns(region, r, key, tolerances, rowWise, [&](int x, int y) { return dib->GetPixelColor(x, y); });
        return true;
    }
    const KeyRange transparent(key, tolerances);
    if (rowWise)
        AddSkinRowRunsOf24BitRows(region, r, rows, transparent);
    else
        AddRuns(region, r, rowWise,
                [&](int x, int y) { return transparent.ContainsBgr(rows[static_cast<std::size_t>(y)] + 3 * x); });
    return true;
}

bool AddRegionFromDC(CRgn* region, HDC dc, const RECT& rect, COLORREF key, DWORD tolerances, bool rowWise)
{
    if (!dc || !EnsureRegion(region))
        return false;
    RECT surface{};
    GetClipBox(dc, &surface);
    RECT r{};
    if (!IntersectRect(&r, &rect, &surface))
        return true;
    AddSkinPixelRuns(region, r, key, tolerances, rowWise, [&](int x, int y) { return GetPixel(dc, x, y); });
    return true;
}

bool CreateRegionFromDIB(CRgn* region, const RECT& rect, const RECT& insets, const CKV_DIB* dib,
                         const BitmapPlacement* placement, COLORREF key, DWORD tolerances)
{
    if (!region || !dib)
        return false;
    region->DeleteObject();
    const int w = std::max(0, RectWidth(rect));
    const int h = std::max(0, RectHeight(rect));
    const int left = std::clamp<int>(insets.left, 0, w);
    const int top = std::clamp<int>(insets.top, 0, h);
    const int right = std::clamp<int>(insets.right, 0, w);
    const int bottom = std::clamp<int>(insets.bottom, 0, h);
    const bool hasInsets = left || top || right || bottom;
    const RECT inner{rect.left + left, rect.top + top, rect.right - right, rect.bottom - bottom};

    // The screen's depth from an information context: a window DC of the screen would also work
    // out the screen's visible area, which is not needed to scan the skin itself.
    HDC information = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    const bool deep = GetDeviceCaps(information, BITSPIXEL) == 32;
    if (information)
        DeleteDC(information);
    // A 24-bit skin drawn whole and unchanged at the layer's origin reads back as its own pixels:
    // then the skin itself is scanned, without drawing it and reading it back.
    if (deep && rect.left == 0 && rect.top == 0 && SkinDrawsUnchanged(*dib, w, h, placement)) {
        const auto scanSkin = [&](const RECT& part, bool rowWise) {
            AddRegionFromDIB(region, dib, part, key, tolerances, rowWise);
        };
        ScanSkinRegionParts(region, rect, inner, left, top, right, bottom, scanSkin);
        return true;
    }
    HDC screen = GetDC(nullptr);
    CKVDCLayer layer(screen, rect, false);
    ReleaseDC(nullptr, screen);
    HDC dc = layer.GetHDC();
    if (hasInsets && dc)
        ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    if (dc) {
        if (placement)
            dib->DrawPlaced(dc, &rect, placement);
        else
            dib->Draw(dc, rect.left, rect.top);
        SelectClipRgn(dc, nullptr);
    }
    CKV_DIB readBack;
    // The read-back picture is scanned at 24 bits, the depth whose pixels the picture reads.
    const bool useDib = deep && layer.GetBitmap() && readBack.CopyFromBitmap(layer.GetBitmap()) &&
                        (readBack.BitCount() == 24 || readBack.ConvertBitDepth(24));
    auto scan = [&](const RECT& part, bool rowWise) {
        if (useDib)
            AddRegionFromDIB(region, &readBack, part, key, tolerances, rowWise);
        else if (dc)
            AddRegionFromDC(region, dc, part, key, tolerances, rowWise);
        else
            EnsureRegion(region);
    };
    ScanSkinRegionParts(region, rect, inner, left, top, right, bottom, scan);
    return true;
}

bool ScreenToParent(HWND window, RECT* rect)
{
    if (!window || !rect || !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
        return false;
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(rect), 2);
    return true;
}

int FindFreeDialogItemId(HWND window)
{
    if (!window)
        return 0;
    int id = 101;
    while (id < 0xE000 && GetDlgItem(window, id))
        ++id;
    return id;
}

void AlignWindowToWindow(HWND window, HWND reference, UINT referenceSides, UINT windowSides, bool resize,
                         const POINT* offset, UINT flags)
{
    if (!window || !reference)
        return;
    RECT own{};
    RECT ref{};
    GetWindowRect(window, &own);
    GetWindowRect(reference, &ref);
    const int dx = offset ? offset->x : 0;
    const int dy = offset ? offset->y : 0;
    const bool fromRight = (referenceSides & KVGUI_RIGHT) != 0;
    const bool fromBottom = (referenceSides & KVGUI_BOTTOM) != 0;
    const int w = RectWidth(own);
    const int h = RectHeight(own);
    if (windowSides & KVGUI_LEFT) {
        own.left = (fromRight ? ref.right : ref.left) + dx;
        if (!resize)
            own.right = own.left + w;
    } else if (windowSides & KVGUI_RIGHT) {
        own.right = (fromRight ? ref.right : ref.left) - dx;
        if (!resize)
            own.left = own.right - w;
    }
    if (windowSides & KVGUI_TOP) {
        own.top = (fromBottom ? ref.bottom : ref.top) + dy;
        if (!resize)
            own.bottom = own.top + h;
    } else if (windowSides & KVGUI_BOTTOM) {
        own.bottom = (fromBottom ? ref.bottom : ref.top) - dy;
        if (!resize)
            own.top = own.bottom - h;
    }
    ScreenToParent(window, &own);
    UINT posFlags = SWP_NOZORDER | SWP_NOACTIVATE | flags;
    if (!resize)
        posFlags |= SWP_NOSIZE;
    SetWindowPos(window, nullptr, own.left, own.top, RectWidth(own), RectHeight(own), posFlags);
    if (windowSides & kInvalidateBit)
        InvalidateRect(window, nullptr, TRUE);
    if (referenceSides & kInvalidateBit)
        InvalidateRect(reference, nullptr, TRUE);
}

void ComputeAlignedRect(RECT* rect, const RECT& reference, const AlignAnchors& anchors, UINT flags,
                        const AlignValues& values, const POINT* centreOffset)
{
    if (!rect)
        return;
    // The percentage factor is the single-precision constant 0.01, widened: 50 % of 201 gives 100.
    auto percent = [](int extent, int value) {
        return RoundToInt(extent * (value * static_cast<double>(0.01f)));
    };
    const int rw = RectWidth(reference);
    const int rh = RectHeight(reference);
    bool percentUsed = false;
    LONG* edges[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
    for (int i = 0; i < 4; ++i) {
        const bool horizontal = i % 2 == 0;
        if (horizontal && anchors.edge[i] == KVGUI_PERCENT_WIDTH) {
            *edges[i] = reference.left + percent(rw, values.value[i]);
            percentUsed = true;
        } else if (!horizontal && anchors.edge[i] == KVGUI_PERCENT_HEIGHT) {
            *edges[i] = reference.top + percent(rh, values.value[i]);
            percentUsed = true;
        }
    }
    if (!percentUsed) {
        for (int i = 0; i < 4; ++i) {
            LONG named = 0;
            switch (anchors.edge[i]) {
            case KVGUI_LEFT: named = reference.left; break;
            case KVGUI_RIGHT: named = reference.right; break;
            case KVGUI_TOP: named = reference.top; break;
            case KVGUI_BOTTOM: named = reference.bottom; break;
            default: continue;
            }
            const bool horizontal = i % 2 == 0;
            const LONG target = named - values.value[i];
            const LONG moved = target - *edges[i];
            *edges[i] = target;
            if (!(flags & (horizontal ? KVGUI_SIZEX : KVGUI_SIZEY)))
                *edges[(i + 2) % 4] += moved;
        }
    }
    const int cx = centreOffset ? centreOffset->x : 0;
    const int cy = centreOffset ? centreOffset->y : 0;
    if (flags & KVGUI_CENTERX)
        OffsetRect(rect, (reference.left + rw / 2) - (rect->left + RectWidth(*rect) / 2) + cx, 0);
    if (flags & KVGUI_CENTERY)
        OffsetRect(rect, 0, (reference.top + rh / 2) - (rect->top + RectHeight(*rect) / 2) + cy);
}

namespace {

bool ApplyAligned(HWND window, HWND invalidateIn, const RECT& reference, const AlignAnchors& anchors, UINT flags,
                  const AlignValues& values, UINT extraFlags, const POINT* centreOffset)
{
    RECT r{};
    GetWindowRect(window, &r);
    const RECT old = r;
    ComputeAlignedRect(&r, reference, anchors, flags, values, centreOffset);
    ScreenToParent(window, &r);
    bool sized = (flags & (KVGUI_SIZEX | KVGUI_SIZEY)) != 0;
    for (UINT edge : anchors.edge)
        sized = sized || edge == KVGUI_PERCENT_WIDTH || edge == KVGUI_PERCENT_HEIGHT;
    UINT posFlags = SWP_NOZORDER | SWP_NOACTIVATE | extraFlags;
    if (!sized)
        posFlags |= SWP_NOSIZE;
    SetWindowPos(window, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), posFlags);
    if (flags & kInvalidateBit) {
        RECT area = old;
        MapWindowPoints(nullptr, invalidateIn, reinterpret_cast<POINT*>(&area), 2);
        InvalidateRect(invalidateIn, &area, TRUE);
        InvalidateRect(window, nullptr, TRUE);
    }
    return true;
}

} // namespace

bool AlignWindowToControl(HWND window, HWND control, const AlignAnchors& anchors, UINT flags,
                          const AlignValues& values, UINT extraFlags, const POINT* centreOffset)
{
    if (!window || !control)
        return false;
    RECT reference{};
    GetWindowRect(control, &reference);
    return ApplyAligned(window, GetParent(window), reference, anchors, flags, values, extraFlags, centreOffset);
}

bool AlignWindowInClient(HWND window, HWND container, const AlignAnchors& anchors, UINT flags,
                         const AlignValues& values, UINT extraFlags, const POINT* centreOffset)
{
    if (!window || !container)
        return false;
    RECT reference{};
    GetClientRect(container, &reference);
    MapWindowPoints(container, nullptr, reinterpret_cast<POINT*>(&reference), 2);
    return ApplyAligned(window, container, reference, anchors, flags, values, extraFlags, centreOffset);
}
