/*
 * Plays a list of picture files in a maximized black window, one per timer tick or page key.
 * TimerTimer loads files from next on until one succeeds, hands its block from loadingPixels to
 * shownPixels and asks for a repaint. FormPaint computes a SlideLayout for the current client area
 * and lets SlidePainter scale and draw the picture block by block through the display gamma
 * tables. The index next names the file to try next, usually one past the picture shown. Pixel
 * blocks are global memory, released through FreeSlidePixels.
 */
#include "app/Slideshow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/Config.h"
#include "app/Core.h"
#include "imageio/GImageLimits.h"
#include "imageio/Jpx.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "libs/GUI/DisplayGamma.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr int kFixedShift = 12;
// One picture pixel in 12-bit fixed point, equal to 1 << kFixedShift, so the two constants must
// change together.
constexpr double kFixedOne = 4096.0;

bool IsIdentity(const std::uint8_t* tables)
{
    // No tables count as identity, so the painter looks a table up only when there is one.
    if (!tables)
        return true;
    for (int i = 0; i < kDisplayGammaTableBytes; ++i)
        if (tables[i] != static_cast<std::uint8_t>(i & 255))
            return false;
    return true;
}

// Truncates toward zero; the steps of a displayed size raised to at least one pixel stay finite.
std::int64_t Step(int displayed, int picture)
{
    // Picture pixels per screen pixel, in units of 1/4096: 1000 pixels shown in 500 give 4096 /
    // 0.5 = 8192, two for each screen pixel.
    return static_cast<std::int64_t>(kFixedOne / (static_cast<double>(std::max(displayed, 1)) / picture));
}

// Pixel blocks are fixed global memory, the kind the sidecar hands back when it replaces one.
std::uint32_t* AllocPixels(std::uint64_t bytes)
{
    // GPTR memory is fixed and zeroed, so GlobalLock gives its address and GlobalHandle can find
    // the block again when it is freed.
    const HGLOBAL block = GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes));
    return block ? static_cast<std::uint32_t*>(GlobalLock(block)) : nullptr;
}

} // namespace

void FreeSlidePixels(std::uint32_t*& pixels)
{
    if (pixels)
        GlobalFree(GlobalHandle(pixels));
    pixels = nullptr;
}

bool LoadSlidePixels(LoaderSrv& loader, const GFileName& file, bool applySidecar, Thumbnail& info,
                     std::uint32_t*& pixels, const std::function<void(bool)>& around)
{
    // Overwritten without being freed: the caller must not pass a pointer that still owns a block.
    pixels = nullptr;
    info.Clear();
    // The first pass asks for the size only, with no buffer; the second decodes into a block of
    // just that size.
    if (!loader.LoadThumbnail(file, info, false, GSize(0, 0), nullptr) || info.width <= 0 || info.height <= 0)
        return false;
    std::int32_t width = info.width;
    std::int32_t height = info.height;
    // The header alone decides the block's size: it must describe a picture the codecs may hold.
    if (CheckImageSize(width, height) != ImgOk)
        return false;
    std::uint32_t* block = AllocPixels(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u);
    if (!block)
        return false;
    around(true);
    const bool loaded = loader.LoadThumbnail(file, info, true, GSize(width, height), block);
    around(false);
    // The painter steps through rows by width, so a decode that reports another size or a smaller
    // preview is refused.
    if (!loaded || info.width != width || info.height != height || info.previewWidth != width ||
        info.previewHeight != height) {
        FreeSlidePixels(block);
        return false;
    }
    if (applySidecar) {
        JPX jpx(file);
        if (jpx.Read()) {
            void* buffer = block;
            try {
                jpx.ApplyToBuffer(width, height, buffer);
            } catch (const GExNoMemory&) {
                FreeSlidePixels(block);
                return false;
            }
            // A different pointer means the sidecar made a new block: the old one is freed here
            // and the new one becomes the result.
            if (buffer != block) {
                FreeSlidePixels(block);
                block = static_cast<std::uint32_t*>(buffer);
            }
        }
    }
    info.width = width;
    info.height = height;
    pixels = block;
    return true;
}

SlideLayout SlideLayout::Of(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight, int display)
{
    const int w = pictureWidth > 0 ? pictureWidth : 1;
    const int h = pictureHeight > 0 ? pictureHeight : 1;
    const double zx = static_cast<double>(windowWidth) / w;
    const double zy = static_cast<double>(windowHeight) / h;
    double scale = std::min(zx, zy);
    int dw = w;
    int dh = h;
    const bool larger = zx < 1 || zy < 1;
    const bool fitsOneWay = zx <= 1 || zy <= 1;
    // A 2000 x 1000 picture in a 1000 x 800 window has zx 0.5 and zy 0.8, so with shrinking on it
    // becomes 1000 x 500 at top 150. With it off the picture keeps its size and left is -500,
    // which shows its middle.
    if (larger && (display & kSlideShrinkToFit)) {
        dw = static_cast<int>(w * scale);
        dh = static_cast<int>(h * scale);
    } else if (!fitsOneWay && (display & kSlideEnlargeToFit)) {
        scale = std::min(scale, kSlideMaxEnlargement);
        dw = static_cast<int>(w * scale);
        dh = static_cast<int>(h * scale);
    }
    SlideLayout layout;
    const int left = (windowWidth - dw) / 2;
    const int top = (windowHeight - dh) / 2;
    layout.dest = TRect(left, top, left + std::max(dw, 1), top + std::max(dh, 1));
    layout.stepX = Step(dw, w);
    layout.stepY = Step(dh, h);
    return layout;
}

SlidePainter::SlidePainter(HDC dc)
{
    m_header = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER));
    m_info = m_header ? static_cast<BITMAPINFO*>(GlobalLock(m_header)) : nullptr;
    if (!m_info)
        return;
    BITMAPINFOHEADER& h = m_info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = kBlock;
    // A negative height makes the rows run top-down, so row j starts at m_bits + j * kBlock, as
    // Paint assumes.
    h.biHeight = -kBlock;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    void* bits = nullptr;
    m_dib = CreateDIBSection(dc, m_info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<std::uint32_t*>(bits);
    if (!m_bits && m_dib) {
        DeleteObject(m_dib);
        m_dib = nullptr;
    }
}

SlidePainter::~SlidePainter()
{
    if (m_dib)
        DeleteObject(m_dib);
    if (m_header) {
        GlobalUnlock(m_header);
        GlobalFree(m_header);
    }
}

void SlidePainter::Paint(HDC target, const TRect& clip, const SlideLayout& layout, const std::uint32_t* pixels,
                         int width, int height, const std::uint8_t* tables)
{
    const TRect& dest = layout.dest;
    // Only the part of the destination inside the clip is drawn; the rest of the window is left to
    // the form's black background.
    const int left = std::max(dest.left, clip.left);
    const int top = std::max(dest.top, clip.top);
    const int right = std::min(dest.right, clip.right);
    const int bottom = std::min(dest.bottom, clip.bottom);
    if (!m_dib || left >= right || top >= bottom)
        return;
    // The picture column of every screen column of the area. The columns grow from left to
    // right, so those inside the picture come first: valid counts them.
    std::vector<std::int32_t> columns(static_cast<std::size_t>(right - left));
    int valid = 0;
    for (int x = left; x < right; ++x) {
        const std::int64_t ox = static_cast<std::int64_t>(x) - dest.left;
        // Samples at the middle of the screen pixel by adding half a step: with stepX 8192, ox 3
        // gives (24576 + 4096) >> 12 = 7.
        const std::int64_t c = (ox * layout.stepX + layout.stepX / 2) >> kFixedShift;
        if (!pixels || c >= width)
            break;
        columns[static_cast<std::size_t>(valid++)] = static_cast<std::int32_t>(c);
    }
    const bool identity = IsIdentity(tables);
    HDC memory = CreateCompatibleDC(target);
    const HGDIOBJ previous = SelectObject(memory, m_dib);
    for (int by = top; by < bottom; by += kBlock) {
        const int bh = std::min(kBlock, bottom - by);
        for (int bx = left; bx < right; bx += kBlock) {
            const int bw = std::min(kBlock, right - bx);
            const std::int32_t* cols = columns.data() + (bx - left);
            // The valid columns that fall in this block: with 250 of them and a block starting 200
            // in, at most 50 remain.
            const int inside = std::clamp(valid - (bx - left), 0, bw);
            for (int j = 0; j < bh; ++j) {
                const std::int64_t oy = static_cast<std::int64_t>(by) + j - dest.top;
                const std::int64_t r = (oy * layout.stepY + layout.stepY / 2) >> kFixedShift;
                std::uint32_t* out = m_bits + static_cast<std::size_t>(j) * kBlock;
                const int shown = pixels && r < height ? inside : 0;
                if (shown > 0) {
                    const std::uint32_t* row = pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
                    if (identity) {
                        for (int k = 0; k < shown; ++k)
                            out[k] = row[cols[k]] & 0x00FFFFFFu;
                    } else {
                        for (int k = 0; k < shown; ++k) {
                            const std::uint32_t p = row[cols[k]];
                            // Red, green and blue each have 256 entries, one table after the
                            // other; the top byte of the pixel is dropped.
                            out[k] = (std::uint32_t{tables[(p >> 16) & 255]} << 16) |
                                     (std::uint32_t{tables[256 + ((p >> 8) & 255)]} << 8) | tables[512 + (p & 255)];
                        }
                    }
                }
                std::fill(out + shown, out + kBlock, 0u);
            }
            std::fill(m_bits + static_cast<std::size_t>(bh) * kBlock, m_bits + kBlock * kBlock, 0u);
            BitBlt(target, bx, by, bw, bh, memory, 0, 0, SRCCOPY);
        }
    }
    // The bitmap is taken out before the DC is deleted, as it stays in use for the next Paint.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

TSlideshowWindow::TSlideshowWindow(TComponent* owner, LoaderSrv* loader)
    : TForm(owner), files(new TStringList), m_loader(loader ? loader : TheCore ? TheCore->GetLoaderSrv() : nullptr),
      timer(new TTimer(this))
{
    SetBorderIcons(0);
    SetColor(clBlack);
    SetWindowState(wsMaximized);
    SetScaled(false);
    const HWND window = Handle();
    if (window) {
        const LONG_PTR frame = WS_CAPTION | WS_THICKFRAME;
        SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) & ~frame);
        // SWP_FRAMECHANGED makes Windows apply the style without the frame; position, size and
        // z-order stay.
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    SetDoubleBuffered(true);
    timer->SetEnabled(false);
    timer->SetInterval(2000);
    timer->OnTimer = [this](TObject*) { TimerTimer(); };
    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { timer->SetEnabled(false); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) { FormKeyDown(key); };
    OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Close(); };
    OnPaint = [this](TObject*) { FormPaint(); };
}

TSlideshowWindow::~TSlideshowWindow()
{
    m_painter.reset();
    FreeSlidePixels(loadingPixels);
    FreeSlidePixels(shownPixels);
    delete files;
}

void TSlideshowWindow::FormShow()
{
    timer->SetInterval(static_cast<unsigned>(std::max(interval, 0)));
    timer->SetEnabled(true);
    // Shows the first slide at once instead of after one interval.
    TimerTimer();
}

void TSlideshowWindow::TimerTimer()
{
    const int count = files->Count();
    if (count == 0)
        return;
    if (next >= count) {
        if (!loop) {
            Close();
            return;
        }
        next = 0;
    }
    // Marks where the round began: with loop on and no loadable file, the search comes back to
    // start and returns, and the picture shown before stays.
    const int start = next;
    GTmpWaitCursor wait;
    for (;;) {
        const GFileName name(files->Get(next).c_str());
        ++next;
        // Stops the timer while a slide decodes and starts it again afterwards, so no tick falls
        // due during a slow load.
        const auto pause = [this](bool loading) { timer->SetEnabled(!loading); };
        if (m_loader && name.FileExists() &&
            LoadSlidePixels(*m_loader, name, Config.jpxSidecar, loading, loadingPixels, pause)) {
            // The old block is released before the new one takes its place; loadingPixels is then
            // cleared because shownPixels owns the block and the destructor frees both.
            FreeSlidePixels(shownPixels);
            shown = loading;
            shownPixels = loadingPixels;
            loadingPixels = nullptr;
            if (HandleAllocated())
                InvalidateRect(Handle(), nullptr, TRUE);
            Update();
            return;
        }
        if (next >= count) {
            if (!loop) {
                Close();
                return;
            }
            next = 0;
        }
        if (next == start)
            return;
    }
}

void TSlideshowWindow::FormKeyDown(WORD key)
{
    const int count = files->Count();
    switch (key) {
    case kKeyPageUp:
        timer->SetEnabled(false);
        // Normally next is one past the slide shown, so the previous one is next - 2: with 5 files
        // and the third shown, next goes from 3 to 1. From the first slide, where next is 1, it
        // goes to the last.
        if (next >= 2)
            next -= 2;
        else if (next == 0)
            next = count - 2;
        else
            next = count - 1;
        // With fewer than two files, count - 2 is negative.
        next = std::max(next, 0);
        TimerTimer();
        timer->SetEnabled(true);
        break;
    case kKeyPageDown:
        timer->SetEnabled(false);
        TimerTimer();
        timer->SetEnabled(true);
        break;
    case VK_ESCAPE:
    case VK_RETURN:
    case VK_SPACE:
        Close();
        break;
    default:
        break;
    }
}

void TSlideshowWindow::FormPaint()
{
    if (!shownPixels)
        return;
    TCanvas* canvas = Canvas();
    canvas->Lock();
    const HDC dc = canvas->Handle();
    if (!m_painter)
        m_painter = std::make_unique<SlidePainter>(dc);
    const SlideLayout layout = SlideLayout::Of(ClientWidth(), ClientHeight(), shown.width, shown.height, display);
    m_painter->Paint(dc, canvas->ClipRect(), layout, shownPixels, shown.width, shown.height, GetDisplayGammaTables());
    canvas->Unlock();
}
