// Full repaints of a 300 x 30 fader (a track picture stretched over the control, a thumb with
// magenta key pixels left out, a default-value marker) beside QPainter drawing the same pictures
// into a QImage; and a drag of a skinned vertical scroll bar's thumb over its whole range, one
// repaint of the thumb fader per pixel.
#include <benchmark/benchmark.h>

#include "kvgui/Controls/KVFader.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDC.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinWindowHost.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

// Times repaints of a fader, QPainter drawing the same layout, and single steps of a scroll bar
// drag. Each benchmark builds its own Scene, which holds the parent window and the generated
// pictures, before its timed loop starts. The controls are handed raw pointers to those pictures,
// so the Scene is declared ahead of them and destroyed after them. ToImage converts the same
// pictures for QPainter, so both painters work from equal pixels. ClobberMemory ends each pass so
// that the pixel writes count as used.
constexpr int kWidth = 300, kHeight = 30;

// A picture of a colour gradient; with rounded, magenta corners when keyed.
std::unique_ptr<CKV_DIB> Picture(int width, int height, bool keyed)
{
    auto dib = std::make_unique<CKV_DIB>();
    dib->Create(width, height, 24, 0);
    // The corner radius is a third of the width: 6 for the 20-pixel-wide thumb.
    const int r = width / 3;
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < width; ++x) {
            // Distance into the corner zone, 0 between the corners. For width 20 and r 6, x = 0
            // gives 6 and x = 19 gives 19 - 13 = 6. The corner pixel then has 36 + 36 = 72 > 36
            // and gets the key colour.
            const int cx = x < r ? r - x : (x >= width - r ? x - (width - r - 1) : 0);
            const int cy = y < r ? r - y : (y >= height - r ? y - (height - r - 1) : 0);
            const bool outside = keyed && cx * cx + cy * cy > r * r;
            // Bytes lie in blue, green, red order. At the sizes used here blue stays at or below
            // 149, so no gradient pixel can turn into the key colour 255, 0, 255 by chance.
            row[x * 3] = outside ? 255 : static_cast<BYTE>(120 + y);
            row[x * 3 + 1] = outside ? 0 : static_cast<BYTE>(60 + x);
            row[x * 3 + 2] = outside ? 255 : static_cast<BYTE>(30 + x + y);
        }
    }
    return dib;
}

QImage ToImage(const CKV_DIB& dib)
{
    QImage image(dib.Width(), dib.AbsHeight(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < dib.AbsHeight(); ++y)
        for (int x = 0; x < dib.Width(); ++x) {
            const COLORREF c = dib.GetPixelColor(x, y);
            // Magenta becomes 0, fully transparent in the premultiplied format, so drawImage
            // leaves those pixels out without a colour test.
            image.setPixel(x, y, c == RGB(255, 0, 255) ? 0u : qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return image;
}

// The pictures are member initialisers and exist before the constructor body runs; the window
// system is reset before the parent window is created in it.
struct Scene {
    Scene()
    {
        lwplatform::test::ResetWindowSystem();
        library = std::make_unique<CKVGUIUtils>();
        parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 500, 700, nullptr, 0);
    }
    std::unique_ptr<CKVGUIUtils> library;
    CWnd parent;
    std::unique_ptr<CKV_DIB> track = Picture(100, 10, false);
    std::unique_ptr<CKV_DIB> thumb = Picture(20, kHeight, true);
    std::unique_ptr<CKV_DIB> marker = Picture(4, kHeight, false);
};

void BM_FaderRepaint(benchmark::State& state)
{
    Scene scene;
    CKV_Fader fader;
    fader.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 10 + kWidth, 10 + kHeight}, &scene.parent, 5);
    fader.Init(5, 100, 30, 60, &scene.parent, KVF_HORIZONTAL | KVF_TRANSPARENT_THUMB, 0);
    const RECT trackPart{0, 0, 100, 10}, thumbPart{0, 0, 20, kHeight}, markerPart{0, 0, 4, kHeight};
    fader.SetBitmap(0, scene.track.get(), &trackPart);
    fader.SetBitmap(1, scene.marker.get(), &markerPart);
    fader.SetBitmap(2, scene.thumb.get(), &thumbPart);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the bitmap top-down, with row 0 first in memory.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC memory = ::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::SelectObject(memory, bitmap);
    CDC dc(memory);
    for (auto _ : state) {
        fader.PaintTo(&dc);
        benchmark::ClobberMemory();
    }
    // Detach keeps the CDC destructor from deleting the handle a second time. The DC goes before
    // the bitmap, because a bitmap still selected into a DC cannot be deleted.
    dc.Detach();
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
}

void BM_QPainterFader(benchmark::State& state)
{
    lwplatform::EnsureGuiApplication();
    Scene scene;
    const QImage track = ToImage(*scene.track), thumb = ToImage(*scene.thumb), marker = ToImage(*scene.marker);
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter is opened and ended inside the loop, so its setup is part of the measured
        // time.
        QPainter p(&target);
        p.drawImage(QRect(0, 0, kWidth, kHeight), track);
        // 90 is 30% of the width 300. The thumb's 170 puts the centre of its 20 pixels at 180,
        // which is 60%; the fader's Init call is given the same 30 and 60.
        p.drawImage(90, 0, marker);
        p.drawImage(170, 0, thumb);
        p.end();
        benchmark::ClobberMemory();
    }
}

// One step: the thumb dragged by a pixel and the fader repainted at once.
void BM_ScrollBarDragStep(benchmark::State& state)
{
    Scene scene;
    UniButtonTemplate button;
    button.options = KVB_OPT_INIT;
    button.standardDib = scene.marker.get();
    button.placement = RECT{0, 0, 4, 16};
    FaderTemplate fader;
    fader.options = KVF_OPT_INIT | KVF_OPT_BKGDIB | KVF_OPT_THUMBDIB;
    fader.flags = KVF_GADGETFADER | KVF_SYNCHRONDRAWING | KVF_TRANSPARENT_THUMB;
    fader.backgroundDib = scene.track.get();
    fader.backgroundPlacement = RECT{0, 0, 100, 10};
    fader.thumbDib = scene.thumb.get();
    fader.thumbPlacement = RECT{0, 0, 16, kHeight};
    ScrollBarTemplate bar;
    bar.options = KVSB_OPT_CREATE | KVSB_OPT_INIT | KVSB_OPT_CREATEKVCONTROLS | KVSB_OPT_BUTTONLESS
                | KVSB_OPT_BUTTONMORE | KVSB_OPT_FADERSCROLL;
    bar.style = WS_CHILD | WS_VISIBLE | SBS_VERT;
    bar.rect = RECT{400, 10, 416, 650};
    bar.flags = KVSB_FLAG_USEKVCONTROLS | KVSB_FLAG_VERTICAL;
    // The order matters: the loop gives entries 0 and 1 the button template and entry 2 the fader
    // template, with different extra values for each kind.
    KVTemplateData* parts[3] = {&button, &button, &fader};
    for (int i = 0; i < 3; ++i) {
        bar.parts[i].templateData = parts[i];
        bar.parts[i].style = WS_CHILD | WS_VISIBLE;
        bar.parts[i].further[2] = i == 2 ? 0 : 16;
        bar.parts[i].further[3] = i == 2 ? 0 : 16;
    }
    CKV_ScrollBar scrollBar;
    scrollBar.ApplyTemplate(&scene.parent, 60, &bar);
    // Range 0 to 999 with a page of 100, starting at position 0.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 999, 100, 0, 0};
    scrollBar.SetScrollInfo(&info, true);
    CKV_Fader* thumb = scrollBar.GetFader();
    RECT client{};
    thumb->GetClientRect(&client);
    const RECT t = thumb->GetThumbRect();
    const int x = (t.left + t.right) / 2;
    int y = (t.top + t.bottom) / 2;
    // The drag starts at the thumb's centre; the moves in the loop depend on this press.
    thumb->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    int direction = 1;
    for (auto _ : state) {
        // The pointer turns round at either end. At y = client.bottom the direction flips and y
        // drops to bottom - 1, so the next pass does not flip again.
        if (y >= client.bottom || y <= 0)
            direction = -direction;
        y += direction;
        thumb->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        benchmark::ClobberMemory();
    }
    thumb->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

} // namespace

BENCHMARK(BM_FaderRepaint);
BENCHMARK(BM_QPainterFader);
BENCHMARK(BM_ScrollBarDragStep);
