// The print layout's page preview: the page as it will print, drawn on the paint box. File pictures
// are sampled from their own pixels in 128 x 128 tiles (never scaled whole); editor pictures are
// drawn by the program's picture renderer through the window's host.
#include "print/LayoutPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/DisplayGamma.h"
#include "kit/GCanvas.h"
#include "libs/GCL/GRect.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinGdi.h"
#include "print/LayoutPrintHost.h"

namespace {

// Truncation toward zero of a length that lies within the preview (clamped into int first).
int TruncLayoutPrintPaint(double v)
{
    // NaN is the one value unequal to itself. It has to leave here because std::clamp would pass
    // it through and converting NaN to int is undefined.
    if (!(v == v))
        return 0;
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined. For example, -2.7 gives -2 and 1e12 gives 2147483647.
    return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// A COLORREF (0x00BBGGRR) as a tile word (0x00RRGGBB).
std::uint32_t TileWordLayoutPrintPaint(COLORREF c)
{
    // Red and blue change places while green stays put: 0x00112233 becomes 0x00332211. The top
    // byte of the input is dropped.
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The pen and hollow brush of the not-xor outlines, put back when the scope ends.
class NotXorPenLayoutPrintPaint {
public:
    // The constructor saves each setting it replaces. Not-xor inverts what lies beneath, so
    // drawing the same outline twice brings the old pixels back. The hollow brush leaves the
    // inside alone, and the transparent background keeps the gaps of a dotted pen from being
    // filled.
    NotXorPenLayoutPrintPaint(HDC dc, int style, int width, COLORREF color)
        : m_dc(dc), m_pen(CreatePen(style, width, color))
    {
        m_oldPen = SelectObject(dc, m_pen);
        m_oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        m_oldRop = SetROP2(dc, R2_NOTXORPEN);
        m_oldBk = SetBkMode(dc, TRANSPARENT);
    }
    // The old pen goes back before DeleteObject, since GDI will not properly delete a pen still
    // selected in a device context. The brush is a stock object and is not deleted.
    ~NotXorPenLayoutPrintPaint()
    {
        SetBkMode(m_dc, m_oldBk);
        SetROP2(m_dc, m_oldRop);
        SelectObject(m_dc, m_oldBrush);
        SelectObject(m_dc, m_oldPen);
        DeleteObject(m_pen);
    }
    // A copy would restore the settings and delete the pen a second time.
    NotXorPenLayoutPrintPaint(const NotXorPenLayoutPrintPaint&) = delete;
    NotXorPenLayoutPrintPaint& operator=(const NotXorPenLayoutPrintPaint&) = delete;

private:
    // Borrowed, and it must outlive this object because the destructor still draws its settings
    // back into it. The pen below is owned.
    HDC m_dc;
    HPEN m_pen;
    HGDIOBJ m_oldPen = nullptr, m_oldBrush = nullptr;
    int m_oldRop = 0, m_oldBk = 0;
};

// A box's rectangle in paint-box pixels, widened to one pixel where it has no width or height.
RECT ScreenBoxLayoutPrintPaint(const TLayoutPrint& w, const PrintImgDef* box)
{
    // A box with left and right both at 40 comes out as 40 to 41, so it still shows as a line. A
    // reversed rectangle is not turned round here; the painting methods reject it by their own
    // size checks.
    RECT r = w.PageToScreen(box->rect);
    if (r.right == r.left)
        ++r.right;
    if (r.bottom == r.top)
        ++r.bottom;
    return r;
}

// The stretched editor picture's bitmap holds at most this many pixels.
constexpr std::int64_t kMaxStretchPixelsLayoutPrintPaint = std::int64_t(4096) * 4096;

} // namespace

// Hides the form's own Invalidate and also marks the scroll box, which is a window of its own. The
// FALSE skips erasing the background, since PaintPageBackground fills it on each paint and erasing
// first would flicker.
void TLayoutPrint::Invalidate()
{
    ResizeSkinForm::Invalidate();
    if (PreviewScrollBox && PreviewScrollBox->HandleAllocated())
        ::InvalidateRect(PreviewScrollBox->Handle(), nullptr, FALSE);
}

// The canvas stays locked for the whole paint. PaintFileBox locks the same canvas again inside
// this call, so the lock has to nest and each Lock needs its Unlock.
void TLayoutPrint::PreviewBoxPaint()
{
    if (!PreviewArea)
        return;
    TCanvas* canvas = PreviewArea->Canvas();
    HDC dc = canvas->Handle();
    if (!dc)
        return;
    canvas->Lock();
    PaintPreview(dc);
    canvas->Unlock();
}

// Draws from back to front: background, margins, header and footer, boxes, raster dots, selection.
// The selection must come last because it inverts the finished pixels; anything painted later
// would cover it.
void TLayoutPrint::PaintPreview(HDC dc)
{
    if (!printerDC || !dc)
        return;
    // The bounds of the area that needs repainting. Boxes and raster dots limit their work to it.
    RECT clip{};
    GetClipBox(dc, &clip);
    PaintPageBackground(dc);
    PaintMarginFrame(dc);
    // In previewPage, right and bottom hold the page's width and height, not its far edges; left
    // and top are added to them elsewhere. The background is already painted here, so a page
    // without a size still leaves a clean grey area.
    const int pw = previewPage.right, ph = previewPage.bottom;
    if (ph <= 0 || pw <= 0 || pageWidth == 0 || pageHeight == 0)
        return;
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    DrawPreviewHeader(dc);
    DrawPreviewFooter(dc);

    // The box texts: the preview's font in paint-box pixels on the paint box, the printer's font on
    // the printer for the line breaks.
    const LOGFONTA previewFont = PreviewPixelFont(settings.boxFont);
    const LOGFONTA printerFont = ScalePrinterFont(settings.boxFont);
    HFONT pf = CreateFontIndirectA(&previewFont);
    HFONT mf = CreateFontIndirectA(&printerFont);
    // The printer's device context is changed as well, so its font and alignment are saved here
    // and put back below together with those of the paint box.
    HGDIOBJ oldPreviewFont = SelectObject(dc, pf);
    HGDIOBJ oldPrinterFont = SelectObject(printerDC, mf);
    const COLORREF oldColor = SetTextColor(dc, settings.SubColor);
    const UINT oldAlign = GetTextAlign(dc);
    const UINT oldPrinterAlign = GetTextAlign(printerDC);
    SetTextAlignment(dc, settings.SubAlign);
    SetTextAlignment(printerDC, settings.SubAlign);
    // Each box's text follows its picture at once, so where boxes overlap, a later box covers both
    // the picture and the text of an earlier one.
    for (const auto& box : boxes) {
        PaintBox(box.get(), dc, clip);
        DrawPreviewBoxText(box.get(), dc);
    }
    SetTextAlign(dc, oldAlign);
    SetTextAlign(printerDC, oldPrinterAlign);
    SetTextColor(dc, oldColor);
    // Both fonts must be out of their device contexts before they are deleted. The printer's
    // context lives on after this paint and must not be left holding a deleted font.
    SelectObject(dc, oldPreviewFont);
    SelectObject(printerDC, oldPrinterFont);
    DeleteObject(pf);
    DeleteObject(mf);
    SetBkMode(dc, oldBk);

    if (settings.RasterShow)
        PaintRasterDots(dc, clip);
    PaintSelection(dc);
}

// Fills the whole paint box grey and lays the white page over it at the scrolled position. The
// grey is painted even when the page has no size.
void TLayoutPrint::PaintPageBackground(HDC dc)
{
    RECT client{};
    if (PreviewArea)
        client = RECT{0, 0, PreviewArea->Width(), PreviewArea->Height()};
    else
        GetClipBox(dc, &client);
    client.right += 1;
    client.bottom += 1;
    HBRUSH grey = CreateSolidBrush(0x808080);
    FillRect(dc, &client, grey);
    DeleteObject(grey);
    // The page's corner moves with the scroll offset, while its size does not. PaintMarginFrame
    // and PaintRasterDots compute the same corner, so a change here has to be made there too.
    const int x0 = previewPage.left + pageOffsetX, y0 = previewPage.top + pageOffsetY;
    const int pw = previewPage.right, ph = previewPage.bottom;
    if (pw <= 0 || ph <= 0)
        return;
    const RECT page{x0, y0, x0 + pw, y0 + ph};
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(dc, &page, white);
    DeleteObject(white);
    HPEN black = CreatePen(PS_SOLID, 1, 0x000000);
    HGDIOBJ oldPen = SelectObject(dc, black);
    // Copy mode makes the pen draw plain black whatever drawing mode the caller left in the device
    // context.
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    MoveToEx(dc, x0 + pw - 1, y0, nullptr);
    LineTo(dc, x0 + pw - 1, y0 + ph - 1);
    LineTo(dc, x0, y0 + ph - 1);
    // A second line one pixel right of and below the first gives the page a thick lower right
    // edge. With x0 = 10 and pw = 100 the two vertical strokes lie in columns 109 and 110. LineTo
    // leaves out its end point.
    MoveToEx(dc, x0 + pw, y0 + 1, nullptr);
    LineTo(dc, x0 + pw, y0 + ph);
    LineTo(dc, x0 + 1, y0 + ph);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldPen);
    DeleteObject(black);
}

void TLayoutPrint::PaintMarginFrame(HDC dc)
{
    const int pw = previewPage.right, ph = previewPage.bottom;
    if (!printerDC || pw <= 0 || ph <= 0 || pageWidth == 0 || pageHeight == 0)
        return;
    // Printer pixels per preview pixel. With a page 4960 wide shown 620 wide, u is 8, and a left
    // margin of 240 printer pixels lies 30 pixels inside the page. The same ratio serves the
    // vertical margins, which relies on the preview keeping the page's proportions.
    const double u = static_cast<double>(pageWidth) / pw;
    const int x0 = previewPage.left + pageOffsetX, y0 = previewPage.top + pageOffsetY;
    const double L = UnitToDevice(settings.BorderLeft, settings.BorderUnit, true);
    const double T = UnitToDevice(settings.BorderTop, settings.BorderUnit, false);
    const double R = UnitToDevice(settings.BorderRight, settings.BorderUnit, true);
    const double B = UnitToDevice(settings.BorderBottom, settings.BorderUnit, false);
    NotXorPenLayoutPrintPaint pen(dc, PS_DOT, 1, 0xB0B0B0);
    Rectangle(dc, TruncLayoutPrintPaint(x0 + L / u), TruncLayoutPrintPaint(y0 + T / u),
              TruncLayoutPrintPaint(x0 + pw - R / u - 1), TruncLayoutPrintPaint(y0 + ph - B / u - 1));
}

// Editor pictures are drawn by the host, while file pictures are sampled from the pixels the box
// refers to.
void TLayoutPrint::PaintBox(PrintImgDef* box, HDC dc, const RECT& clip)
{
    if (box->fromEditor)
        PaintEditorPictureBox(box, dc, clip);
    else
        PaintFileBox(box, dc, clip);
}

void TLayoutPrint::PaintEditorPictureBox(PrintImgDef* box, HDC dc, const RECT& clip)
{
    LayoutPrintHost* host = GetLayoutPrintHost();
    LW::Picture* picture = box->picture;
    if (!host || !picture)
        return;
    const RECT r = ScreenBoxLayoutPrintPaint(*this, box);
    const int bw = r.right - r.left, bh = r.bottom - r.top;
    const int W = picture->GetWidth(), H = picture->GetHeight();
    if (bw <= 0 || bh <= 0 || W <= 0 || H <= 0)
        return;
    // A box wholly outside the area being repainted is dropped here, before the costly rendering.
    if (std::max(r.left, clip.left) >= std::min(r.right, clip.right) ||
        std::max(r.top, clip.top) >= std::min(r.bottom, clip.bottom))
        return;
    const GRect gclip(clip.left, clip.top, clip.right, clip.bottom);
    // With the proportions kept, the host can draw straight onto the paint box, limited to the
    // clip, and no bitmap in between is needed.
    if (box->keepAspect) {
        GCanvas canvas(dc);
        host->RenderThumbnail(picture, canvas, gclip, r.left, r.top, bw, bh);
        return;
    }
    // The box no longer has the picture's proportions: the printout stretches the picture onto the
    // box on each axis, and so does the preview. The renderer keeps proportions, so the picture is
    // drawn at its own proportions, at least the box's size on both axes, and stretched from there.
    const double s = std::max(static_cast<double>(bw) / W, static_cast<double>(bh) / H);
    // Taking the larger ratio covers the box on both axes. A 400 x 400 picture in a 200 x 100 box
    // has s = 0.5 and is drawn at 200 x 200, then squeezed to 200 x 100 below.
    double mw = std::max<double>(bw, std::ceil(W * s)), mh = std::max<double>(bh, std::ceil(H * s));
    // Both sides shrink by the same factor, which nearly keeps the proportions. At 8192 x 8192 k
    // is 0.5 and the bitmap becomes 4096 x 4096; StretchBlt makes up the difference in size.
    if (mw * mh > static_cast<double>(kMaxStretchPixelsLayoutPrintPaint)) {
        const double k = std::sqrt(static_cast<double>(kMaxStretchPixelsLayoutPrintPaint) / (mw * mh));
        mw = std::max(1.0, std::floor(mw * k));
        mh = std::max(1.0, std::floor(mh * k));
    }
    const int iw = static_cast<int>(mw), ih = static_cast<int>(mh);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = iw;
    // A negative height makes the rows run from the top down.
    bi.bmiHeader.biHeight = -ih;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = mem ? CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    // Either step may have failed, so only what exists is released. The box then stays unpainted
    // and the rest of the preview goes on.
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        if (mem)
            DeleteDC(mem);
        return;
    }
    // White paper shows wherever the renderer draws nothing. Rows of 32-bit pixels need no
    // padding, so iw * ih words cover the whole bitmap.
    std::fill_n(static_cast<std::uint32_t*>(bits), static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih), 0xFFFFFFu);
    HGDIOBJ old = SelectObject(mem, bitmap);
    {
        GCanvas canvas(mem);
        host->RenderThumbnail(picture, canvas, GRect(0, 0, iw, ih), 0, 0, iw, ih);
    }
    // HALFTONE averages source pixels when shrinking instead of dropping rows and columns.
    const int oldMode = SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, r.left, r.top, bw, bh, mem, 0, 0, iw, ih, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

void TLayoutPrint::PaintFileBox(PrintImgDef* box, HDC dc, const RECT& clip)
{
    if (box->fromEditor)
        return;
    const RECT r = ScreenBoxLayoutPrintPaint(*this, box);
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int W = box->info.width, H = box->info.height;
    if (W <= 0 || H <= 0 || R <= L || B <= T)
        return;
    // Source pixels per screen pixel in 20.12 fixed point, kept in 64 bits: a picture wider than
    // 2^19 pixels in a narrow box passes 2^31 in the products below.
    const std::int64_t stepX = static_cast<std::int64_t>(4096.0 / (static_cast<double>(R - L) / W));
    // A picture 4000 rows high in a box 1000 pixels high gives 4096 / 0.25 = 16384, which is 4.0
    // source rows for each screen row.
    const std::int64_t stepY = static_cast<std::int64_t>(4096.0 / (static_cast<double>(B - T) / H));
    // The part of the box inside the clip. Tiling starts at this corner, not at the box's own, so
    // scrolling a large picture fills only the tiles near the exposed strip.
    const int left = std::max(L, static_cast<int>(clip.left)), right = std::min(R, static_cast<int>(clip.right));
    const int top = std::max(T, static_cast<int>(clip.top)), bottom = std::min(B, static_cast<int>(clip.bottom));
    if (left >= right || top >= bottom)
        return;
    // The tile is made on first use and kept for later paints. If creation fails,
    // DeletePreviewTile clears both members, so the next paint tries again.
    if (!tileBitmap) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = kPreviewTile;
        bi.bmiHeader.biHeight = -kPreviewTile;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        tileBitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        tileBits = static_cast<std::uint32_t*>(bits);
        if (!tileBitmap || !tileBits) {
            DeletePreviewTile();
            return;
        }
    }
    TCanvas* canvas = PreviewArea ? PreviewArea->Canvas() : nullptr;
    if (canvas)
        canvas->Lock();
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, tileBitmap);
    for (int ty = top; ty < bottom; ty += kPreviewTile) {
        // Tiles are cut at the box's edge, while the device context's clip trims the rest. A box
        // 300 pixels wide, fully visible, takes tiles 128, 128 and 44 wide.
        const int th = std::max(0, std::min(kPreviewTile, B - ty));
        for (int tx = left; tx < right; tx += kPreviewTile) {
            const int tw = std::max(0, std::min(kPreviewTile, R - tx));
            // Offsets are passed relative to the box, so a screen pixel samples the same source
            // pixel wherever the tiling began and partial repaints join without seams.
            FillPreviewTile(box, tx - L, ty - T, tw, th, stepX, stepY);
            ApplyGammaToTile();
            BitBlt(dc, tx, ty, tw, th, mem, 0, 0, SRCCOPY);
        }
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    if (canvas)
        canvas->Unlock();
}

// Writes the whole tile even when only width x height of it is used; the remainder gets the
// workspace colour. ox and oy are the tile's offset from the box's corner in screen pixels.
void TLayoutPrint::FillPreviewTile(const PrintImgDef* box, int ox, int oy, int width, int height, std::int64_t stepX,
                                   std::int64_t stepY)
{
    if (!tileBits)
        return;
    ++tileFills;
    LayoutPrintHost* host = GetLayoutPrintHost();
    const std::uint32_t workspace = TileWordLayoutPrintPaint(host ? host->WorkspaceColor() : 0x777777);
    const std::int64_t W = box->info.width, H = box->info.height;
    // The source column of each tile column, or -1 outside the picture.
    std::int64_t columns[kPreviewTile];
    // Half a step is added to sample the middle of the source pixels each screen pixel covers.
    // With a step of 16384, column 1 gives (8192 + 16384) >> 12 = 6, from source columns 4 to 7.
    // Working the columns out once saves doing so for every row.
    for (int i = 0; i < kPreviewTile; ++i) {
        const std::int64_t sx = (ox * stepX + (stepX >> 1) + i * stepX) >> 12;
        columns[i] = i < width && sx >= 0 && sx < W ? sx : -1;
    }
    for (int j = 0; j < kPreviewTile; ++j) {
        std::uint32_t* out = tileBits + static_cast<std::size_t>(j) * kPreviewTile;
        const std::int64_t sy = (oy * stepY + (stepY >> 1) + j * stepY) >> 12;
        if (j >= height || sy < 0 || sy >= H) {
            std::fill_n(out, kPreviewTile, workspace);
            continue;
        }
        // Without pixels the picture's area is shown as white, so the box still has its place on
        // the page.
        if (!box->pixels) {
            for (int i = 0; i < kPreviewTile; ++i)
                out[i] = columns[i] < 0 ? workspace : 0xFFFFFFu;
            continue;
        }
        // The pixels are packed rows of W words, top row first, with no padding. The mask below
        // clears the top byte.
        const std::uint32_t* row = box->pixels + sy * W;
        for (int i = 0; i < kPreviewTile; ++i)
            out[i] = columns[i] < 0 ? workspace : (row[columns[i]] & 0x00FFFFFFu);
    }
}

// Corrects the tile and not the box's pixels, so the picture data stays unchanged. It must run
// once after each fill; a second run would apply the correction twice.
void TLayoutPrint::ApplyGammaToTile()
{
    if (!tileBits)
        return;
    // Three tables of 256 entries follow one another: red, green, blue.
    const std::uint8_t* gamma = GetDisplayGammaTables();
    const std::uint8_t* red = gamma;
    const std::uint8_t* green = gamma + 256;
    const std::uint8_t* blue = gamma + 512;
    for (int k = 0; k < kPreviewTile * kPreviewTile; ++k) {
        const std::uint32_t p = tileBits[k];
        tileBits[k] = (static_cast<std::uint32_t>(red[(p >> 16) & 0xFF]) << 16) |
                      (static_cast<std::uint32_t>(green[(p >> 8) & 0xFF]) << 8) | blue[p & 0xFF];
    }
}

// The bits belong to the bitmap and go with it, so both members are cleared together. Calling this
// without a tile does nothing harmful, and PaintFileBox makes a new one when needed.
void TLayoutPrint::DeletePreviewTile()
{
    if (tileBitmap)
        DeleteObject(tileBitmap);
    tileBitmap = nullptr;
    tileBits = nullptr;
}

void TLayoutPrint::PaintRasterDots(HDC dc, const RECT& clip)
{
    const int pw = previewPage.right, ph = previewPage.bottom;
    if (!printerDC || pw <= 0 || ph <= 0 || pageWidth == 0 || pageHeight == 0)
        return;
    const double u = static_cast<double>(pageWidth) / pw;
    const int x0 = previewPage.left + pageOffsetX, y0 = previewPage.top + pageOffsetY;
    const double cw = UnitToDevice(settings.RasterWidth, settings.RasterUnit, true) / u;
    const double chh = UnitToDevice(settings.RasterHeight, settings.RasterUnit, false) / u;
    const double ml = UnitToDevice(settings.BorderLeft, settings.BorderUnit, true) / u;
    const double mt = UnitToDevice(settings.BorderTop, settings.BorderUnit, false) / u;
    // Doubling a step that is not a positive finite number never reaches 4: such a raster (a NaN
    // from an edited settings file, a negative preview) draws no dots.
    if (!(cw > 0) || !(chh > 0) || !std::isfinite(cw) || !std::isfinite(chh) || !std::isfinite(ml) ||
        !std::isfinite(mt))
        return;
    double dx = cw, dy = chh;
    // A raster too fine to see is thinned by doubling, so each dot drawn still lies on the real
    // raster: a step of 1.5 becomes 3, then 6. Each axis doubles on its own.
    while (dy < 4)
        dy *= 2;
    while (dx < 4)
        dx *= 2;
    // The raster is anchored to the margin corner and carried back towards the page's edge. With
    // ml = 25, dx = 10 and x0 = 100 the first dot is at 105, and the margin at 125 is met exactly.
    double gx = ml - dx * std::trunc(ml / dx) + x0;
    // Skips whole steps up to the clip, so the dots keep their places in a partial repaint. From
    // 105 with the clip at 148, it starts at 145.
    if (clip.left > gx)
        gx += dx * std::trunc((clip.left - gx) / dx);
    double gy = mt - dy * std::trunc(mt / dy) + y0;
    if (clip.top > gy)
        gy += dy * std::trunc((clip.top - gy) / dy);
    const double xEnd = std::min<double>(x0 + pw, clip.right), yEnd = std::min<double>(y0 + ph, clip.bottom);
    for (double y = gy; y < yEnd; y += dy)
        for (double x = gx; x < xEnd; x += dx)
            SetPixelV(dc, TruncLayoutPrintPaint(x), TruncLayoutPrintPaint(y), 0x000000);
}

// Marks the selected box with a square at each corner and a dotted outline. Not-xor keeps them
// visible on light and dark pictures alike.
void TLayoutPrint::PaintSelection(HDC dc)
{
    if (!selectedBox)
        return;
    const RECT r = PageToScreen(selectedBox->rect);
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    {
        // This pen's scope must end before the dotted pen is made, so that the dotted pen saves
        // and later restores the caller's settings.
        NotXorPenLayoutPrintPaint pen(dc, PS_SOLID, 3, 0x000000);
        Rectangle(dc, L - 3, T - 3, L + 2, T + 2);
        Rectangle(dc, L - 3, B - 2, L + 2, B + 3);
        Rectangle(dc, R - 2, B - 2, R + 3, B + 3);
        Rectangle(dc, R - 2, T - 3, R + 3, T + 2);
    }
    NotXorPenLayoutPrintPaint pen(dc, PS_DOT, 1, 0x000000);
    Rectangle(dc, L, T, R, B);
}

// Draws straight onto the paint box, outside PaintPreview. A second call with the same rectangle
// removes the outline again, as long as the pixels below were not repainted in between. The
// rectangle is in paint-box pixels.
void TLayoutPrint::DrawDragOutline(const RECT& r)
{
    if (!PreviewArea)
        return;
    HDC dc = PreviewArea->Canvas()->Handle();
    if (!dc)
        return;
    NotXorPenLayoutPrintPaint pen(dc, PS_DOT, 1, 0x000000);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
}
