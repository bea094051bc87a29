// A scan-sized picture (2362 x 2362, 5.58 MPixel) through the platform's GDI: a 24-bit bottom-up
// DIB made into a bitmap with its rows (CreateDIBitmap with CBM_INIT), and a plain copy of a 32-bit
// bitmap into a bottom-up DIB section (BitBlt SRCCOPY between two memory DCs); beside Qt doing the
// same conversion and the same copy on its own images.
#include "BenchSupport.h"

#include "platform/win32/WinGdi.h"

#include <QImage>
#include <QPainter>

#include <cstring>
#include <vector>

namespace {

constexpr int kSideDibRows = 2362;

// The rows of a 24-bit DIB (blue, green, red; rows padded to 4 bytes) with photo-like pixels.
const std::vector<std::uint8_t>& RowsDibRows()
{
    // Built once, on the first call, and shared by reference afterwards; callers fetch it before
    // their timed lambda, so making the pixels is not part of a measured run.
    static const std::vector<std::uint8_t> rows = [] {
        const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kSideDibRows, kSideDibRows);
        // Rounds a row up to a multiple of 4 bytes: 2362 * 3 = 7086, plus 3 is 7089, / 4 * 4 gives
        // 7088, so each row ends in 2 padding bytes that stay 0.
        const std::size_t stride = (static_cast<std::size_t>(kSideDibRows) * 3 + 3) / 4 * 4;
        std::vector<std::uint8_t> out(stride * kSideDibRows, 0);
        for (int y = 0; y < kSideDibRows; ++y)
            for (int x = 0; x < kSideDibRows; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * kSideDibRows + x];
                std::uint8_t* o = out.data() + stride * y + 3 * static_cast<std::size_t>(x);
                // Low byte first: a pixel 0x00336699 is stored as 99, 66, 33; the top byte is
                // dropped.
                o[0] = static_cast<std::uint8_t>(p);
                o[1] = static_cast<std::uint8_t>(p >> 8);
                o[2] = static_cast<std::uint8_t>(p >> 16);
            }
        return out;
    }();
    return rows;
}

BITMAPINFO InfoDibRows(int bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A positive height marks the rows as bottom-up: the first row in memory is the lowest of the
    // picture.
    info.bmiHeader.biWidth = kSideDibRows;
    info.bmiHeader.biHeight = kSideDibRows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void BM_CreateDIBitmapRgb24(benchmark::State& state)
{
    const auto& rows = RowsDibRows();
    const BITMAPINFO info = InfoDibRows(24);
    const double seconds = bench::MeanRunSeconds(state, [&] {
        HBITMAP b = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS);
        benchmark::DoNotOptimize(b);
        // Deleted within the run, so no bitmaps pile up; the Qt counterpart likewise frees its
        // result at the end of each run.
        DeleteObject(b);
    });
    // Stored under the key that the Qt conversion passes to ReportRatio, so this benchmark has to
    // run before that one.
    bench::OurSeconds()["dib24"] = seconds;
    state.counters["MPixel"] = kSideDibRows * double(kSideDibRows) / 1e6;
}
BENCHMARK(BM_CreateDIBitmapRgb24)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_QtBgr888ToArgb32(benchmark::State& state)
{
    const auto& rows = RowsDibRows();
    // Must equal the stride used in RowsDibRows, or QImage would read the rows skewed.
    const qsizetype stride = (qsizetype(kSideDibRows) * 3 + 3) / 4 * 4;
    const double seconds = bench::MeanRunSeconds(state, [&] {
        // Wraps the shared rows without copying them, so only the conversion below does work on
        // pixels.
        const QImage in(rows.data(), kSideDibRows, kSideDibRows, stride, QImage::Format_BGR888);
        QImage out = in.convertToFormat(QImage::Format_ARGB32);
        benchmark::DoNotOptimize(out.constBits());
    });
    bench::ReportRatio(state, "dib24", seconds, 1);
}
BENCHMARK(BM_QtBgr888ToArgb32)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BitBltBitmapToDibSection(benchmark::State& state)
{
    const auto& rows = RowsDibRows();
    const BITMAPINFO info24 = InfoDibRows(24);
    HBITMAP from = CreateDIBitmap(nullptr, &info24.bmiHeader, CBM_INIT, rows.data(), &info24, DIB_RGB_COLORS);
    const BITMAPINFO info32 = InfoDibRows(32);
    void* bits = nullptr;
    // The pixel memory behind bits belongs to this bitmap and is valid only until it is deleted.
    HBITMAP to = CreateDIBSection(nullptr, &info32, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC fromDc = CreateCompatibleDC(nullptr), toDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(fromDc, from), oldTo = SelectObject(toDc, to);
    const double seconds = bench::MeanRunSeconds(state, [&] {
        BitBlt(toDc, 0, 0, kSideDibRows, kSideDibRows, fromDc, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(bits);
    });
    // The old bitmaps go back first, because a bitmap still selected into a DC must not be
    // deleted.
    SelectObject(fromDc, oldFrom);
    SelectObject(toDc, oldTo);
    DeleteDC(fromDc);
    DeleteDC(toDc);
    DeleteObject(from);
    DeleteObject(to);
    bench::OurSeconds()["blt"] = seconds;
}
BENCHMARK(BM_BitBltBitmapToDibSection)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_QtDrawImageSource(benchmark::State& state)
{
    QImage from(kSideDibRows, kSideDibRows, QImage::Format_ARGB32);
    from.fill(0xFF336699u);
    QImage to(kSideDibRows, kSideDibRows, QImage::Format_ARGB32);
    to.fill(0);
    const double seconds = bench::MeanRunSeconds(state, [&] {
        QPainter painter(&to);
        // Source mode overwrites the target instead of blending, which matches SRCCOPY.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, from);
        // Ends painting before the pixels are looked at, so the whole copy falls within the run.
        painter.end();
        benchmark::DoNotOptimize(to.constBits());
    });
    bench::ReportRatio(state, "blt", seconds, 1);
}
BENCHMARK(BM_QtDrawImageSource)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
