// Full repaints of a 200 x 50 skinned button (a face with magenta key pixels, a caption and a
// focus frame): the face scaled from a smaller picture through the transparent blit, and the
// same-size face drawn pixel by pixel where the key colour is left out; beside QPainter drawing
// the same picture (the key as transparency) and text into a QImage.
#include <benchmark/benchmark.h>

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVUniButton.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDC.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinWindowHost.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>

namespace {

constexpr int kWidth = 200, kHeight = 50;

// A rounded face: magenta outside the rounded corners, a gradient inside.
std::unique_ptr<CKV_DIB> Face(int width, int height)
{
    auto dib = std::make_unique<CKV_DIB>();
    dib->Create(width, height, 24, 0);
    const int r = height / 4;
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < width; ++x) {
            const int cx = x < r ? r - x : (x >= width - r ? x - (width - r - 1) : 0);
            const int cy = y < r ? r - y : (y >= height - r ? y - (height - r - 1) : 0);
            const bool outside = cx * cx + cy * cy > r * r;
            row[x * 3] = outside ? 255 : static_cast<BYTE>(200 - y);
            row[x * 3 + 1] = outside ? 0 : static_cast<BYTE>(90 + y);
            row[x * 3 + 2] = outside ? 255 : static_cast<BYTE>(40 + x / 4);
        }
    }
    return dib;
}

struct Scene {
    Scene()
    {
        lwplatform::test::ResetWindowSystem();
        library = std::make_unique<CKVGUIUtils>();
        parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, 0);
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = ::CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ::SelectObject(dc, bitmap);
    }
    ~Scene()
    {
        ::DeleteDC(dc);
        ::DeleteObject(bitmap);
    }
    // A focused button with the face (drawn by its placement with the key left out) and a caption.
    std::unique_ptr<CKV_UniButton> Button(const CKV_DIB* face)
    {
        auto button = std::make_unique<CKV_UniButton>();
        button->Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 10 + kWidth, 10 + kHeight}, &parent, 5);
        KVButtonImages images;
        images.id = 5;
        images.standard = const_cast<CKV_DIB*>(face);
        images.caption = "Apply changes";
        button->SetImages(images);
        button->InitButton(5, "Apply changes", 0, KVB_XFLG_GENERICDRAWING);
        BitmapPlacement placement;
        placement.Init();
        placement.type = 0;
        placement.flags = 1;
        placement.borders = RECT{12, 12, 12, 12};
        placement.left = placement.top = placement.right = placement.bottom = 1;
        placement.center = 1;
        button->SetImagePlacement(placement);
        button->SetTextColors(RGB(255, 255, 255), 0, 0, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), false);
        button->SetFocus();
        return button;
    }

    std::unique_ptr<CKVGUIUtils> library;
    CWnd parent;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
};

void Repaint(benchmark::State& state, int faceWidth, int faceHeight)
{
    Scene scene;
    auto face = Face(faceWidth, faceHeight);
    auto button = scene.Button(face.get());
    CDC dc(scene.dc);
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        button->DrawButton(&dc, all);
        benchmark::ClobberMemory();
    }
    dc.Detach();
}

// The face scaled from a 100 x 25 picture: nine parts drawn into a work layer, then copied with
// the key colour left out by the transparent blit.
void BM_ButtonRepaintTransparentBlit(benchmark::State& state)
{
    Repaint(state, kWidth / 2, kHeight / 2);
}

// The face at its own size: each pixel but the key colour set one by one.
void BM_ButtonRepaintPerPixel(benchmark::State& state)
{
    Repaint(state, kWidth, kHeight);
}

void BM_QPainterButton(benchmark::State& state)
{
    lwplatform::EnsureGuiApplication();
    auto face = Face(kWidth, kHeight);
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = face->GetPixelColor(x, y);
            picture.setPixel(x, y, c == RGB(255, 0, 255) ? 0u : qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    target.fill(0xFF102030u);
    QFont font("Arial");
    font.setPixelSize(14);
    for (auto _ : state) {
        QPainter p(&target);
        p.drawImage(0, 0, picture);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kWidth, kHeight), Qt::AlignCenter, "Apply changes");
        p.fillRect(0, 0, 33, 2, Qt::white);
        p.fillRect(0, 0, 2, 8, Qt::white);
        p.fillRect(kWidth - 33, kHeight - 2, 33, 2, Qt::white);
        p.fillRect(kWidth - 2, kHeight - 8, 2, 8, Qt::white);
        p.end();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_ButtonRepaintTransparentBlit);
BENCHMARK(BM_ButtonRepaintPerPixel);
BENCHMARK(BM_QPainterButton);

} // namespace
