// Printer DCs and the anisotropic mapping: the mapping of points and blits on memory DCs (bands that
// abut in logical units abut in device pixels), the test printer's caps, job calls, text metrics and
// recorded drawing, and the PDF printer writing a file chosen through the save dialog.
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace lwplatform;

namespace {

struct PrinterDCTest : ::testing::Test {
    void TearDown() override
    {
        test::RemoveTestPrinters();
        SetPrinterListHook(nullptr);
        SetFileDialogHook(nullptr);
    }
};

HBITMAP SolidDib(int w, int h, std::uint32_t (*pixel)(int x, int y), void** bitsOut = nullptr)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[y * w + x] = pixel(x, y);
    if (bitsOut)
        *bitsOut = bits;
    return b;
}

} // namespace

TEST_F(PrinterDCTest, AnisotropicMappingScalesPointsAndBlitsAndBandsAbut)
{
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP target = SolidDib(100, 100, [](int, int) -> std::uint32_t { return 0xFFFFFFFF; }, &bits);
    SelectObject(dc, target);

    // Extents are ignored in MM_TEXT; MM_ANISOTROPIC takes them; a zero extent is refused.
    SIZE ext{};
    EXPECT_TRUE(SetWindowExtEx(dc, 3, 3, nullptr));
    EXPECT_TRUE(GetWindowExtEx(dc, &ext));
    EXPECT_EQ(ext.cx, 1);
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    EXPECT_TRUE(SetWindowExtEx(dc, 3, 2, nullptr));
    EXPECT_TRUE(SetViewportExtEx(dc, 7, 5, nullptr));
    EXPECT_FALSE(SetViewportExtEx(dc, 0, 5, nullptr));
    EXPECT_TRUE(GetViewportExtEx(dc, &ext));
    EXPECT_EQ(ext.cx, 7);
    EXPECT_EQ(ext.cy, 5);
    POINT pts[2] = {{3, 2}, {-3, 4}};
    ASSERT_TRUE(LPtoDP(dc, pts, 2));
    EXPECT_EQ(pts[0].x, 7);
    EXPECT_EQ(pts[0].y, 5);
    EXPECT_EQ(pts[1].x, -7);
    EXPECT_EQ(pts[1].y, 10);

    // Bands of 1 row of a 4-pixel-wide source at 7/3 x 5/2: each band row lands where the previous
    // one stopped, so the 9 rows cover device rows 0..22 with no gap and no overlap.
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP band = SolidDib(4, 1, [](int, int) -> std::uint32_t { return 0xFF000000; });
    SelectObject(src, band);
    for (int row = 0; row < 9; ++row)
        ASSERT_TRUE(BitBlt(dc, 0, row, 4, 1, src, 0, 0, SRCCOPY));
    const auto* p = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < 100; ++y) {
        const bool inside = y < 23; // trunc(9 x 5 / 2 + 0.5) = 23
        EXPECT_EQ(p[y * 100 + 5] & 0xFFFFFF, inside ? 0u : 0xFFFFFFu) << "row " << y;
        EXPECT_EQ(p[y * 100 + 9] & 0xFFFFFF, (inside && 9 < 9) ? 0u : 0xFFFFFFu) << "row " << y; // 4 x 7/3 = 9.33 -> 9
    }

    // Back to MM_TEXT: extents 1 x 1 again.
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_ANISOTROPIC);
    EXPECT_TRUE(GetViewportExtEx(dc, &ext));
    EXPECT_EQ(ext.cx, 1);
    DeleteDC(src);
    DeleteObject(band);
    DeleteDC(dc);
    DeleteObject(target);
}

TEST_F(PrinterDCTest, TestPrinterCapsJobTextAndImages)
{
    auto log = test::InstallTestPrinter(
        {.name = "Lab", .width = 1200, .height = 900, .dpiX = 600, .dpiY = 300, .fixedAdvance = 10, .fixedLineHeight = 20});
    EXPECT_EQ(CreateDCA("winspool", "Nobody", nullptr, nullptr), nullptr);
    HDC dc = CreateDCA("winspool", "Lab", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1200);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 900);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);

    // Text metrics are the printer's: 10 per character, 20 a line.
    int fit = 0;
    int dx[5] = {};
    SIZE size{};
    ASSERT_TRUE(GetTextExtentExPointA(dc, "abcde", 5, 34, &fit, dx, &size));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(dx[4], 50);
    EXPECT_EQ(size.cx, 50);
    EXPECT_EQ(size.cy, 20);

    // An EndDoc without a finished page aborts the job.
    DOCINFOA doc{DOCINFOA_SIZE_32, "job one", nullptr, nullptr, 0};
    EXPECT_GT(StartDocA(dc, &doc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"StartDoc job one", "AbortDoc"}));

    log->calls.clear();
    doc.lpszDocName = "job two";
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    SetTextColor(dc, RGB(0, 0, 255));
    SetTextAlign(dc, TA_CENTER);
    const int advances[3] = {30, 40, 0};
    ASSERT_TRUE(ExtTextOutA(dc, 500, 100, 0, nullptr, "ABC", 3, advances));
    // A mapped blit: 2 x 2 source pixels onto 300 x 150 device pixels.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP quad = SolidDib(2, 2, [](int x, int y) -> std::uint32_t { return (x + y) % 2 ? 0xFFFF0000 : 0xFF00FF00; });
    SelectObject(mem, quad);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 2, 2, nullptr);
    SetViewportExtEx(dc, 300, 150, nullptr);
    SetStretchBltMode(dc, HALFTONE);
    ASSERT_TRUE(BitBlt(dc, 2, 2, 2, 2, mem, 0, 0, SRCCOPY));
    SetMapMode(dc, MM_TEXT);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"StartDoc job two", "StartPage", "EndPage", "EndDoc"}));

    ASSERT_EQ(log->texts.size(), 1u);
    EXPECT_EQ(log->texts[0].x, 465); // centred on 500 over 70
    EXPECT_EQ(log->texts[0].y, 100);
    EXPECT_EQ(log->texts[0].text, "ABC");
    EXPECT_EQ(log->texts[0].advances, (std::vector<double>{30, 40, 0}));
    EXPECT_EQ(log->texts[0].color, RGB(0, 0, 255));
    ASSERT_EQ(log->images.size(), 1u);
    EXPECT_EQ(log->images[0].dest.left, 300);
    EXPECT_EQ(log->images[0].dest.top, 150);
    EXPECT_EQ(log->images[0].dest.right, 600);
    EXPECT_EQ(log->images[0].dest.bottom, 300);
    EXPECT_TRUE(log->images[0].smooth);
    EXPECT_EQ(log->PixelAt(320, 160), RGB(0, 255, 0));
    EXPECT_EQ(log->PixelAt(580, 160), RGB(255, 0, 0));
    EXPECT_EQ(log->PixelAt(10, 800), RGB(255, 255, 255));

    // A failing StartPage leaves the job to EndDoc, which aborts it.
    test::InstallTestPrinter({.name = "Broken", .failStartPage = true});
    HDC broken = CreateDCA("winspool", "Broken", nullptr, nullptr);
    ASSERT_NE(broken, nullptr);
    EXPECT_GT(StartDocA(broken, &doc), 0);
    EXPECT_LE(StartPage(broken), 0);
    EXPECT_GT(EndDoc(broken), 0);
    DeleteDC(broken);
    DeleteDC(mem);
    DeleteObject(quad);
    DeleteDC(dc);
}

TEST_F(PrinterDCTest, PdfPrinterIsListedAndWritesTheFileTheSaveDialogNames)
{
    const std::vector<PrinterDescription> printers = Printers();
    const auto pdf = std::find_if(printers.begin(), printers.end(), [](const PrinterDescription& p) { return p.name == kPdfPrinterName; });
    ASSERT_NE(pdf, printers.end());
    if (std::none_of(printers.begin(), printers.end(), [](const PrinterDescription& p) { return p.isDefault && p.name != kPdfPrinterName; })) {
        EXPECT_TRUE(pdf->isDefault);
    }

    HDC dc = CreateDCA("winspool", kPdfPrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_NEAR(GetDeviceCaps(dc, HORZRES), 4960, 1);
    EXPECT_NEAR(GetDeviceCaps(dc, VERTRES), 7016, 1);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lw_pdf_printer_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "page.pdf").string();

    // A cancelled save dialog: the job does not start, quietly (ERROR_CANCELLED), and no file.
    SetFileDialogHook([](const FileDialogRequest&, const FileDialogDriver&) {
        FileDialogAnswer a;
        a.kind = FileDialogAnswer::Kind::Cancel;
        return a;
    });
    DOCINFOA doc{DOCINFOA_SIZE_32, "picture", nullptr, nullptr, 0};
    EXPECT_LE(StartDocA(dc, &doc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);

    // A job without a finished page leaves no file.
    const std::string windowsOut = FromHostPath(out);
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver&) {
        FileDialogAnswer a;
        a.names = {windowsOut};
        return a;
    });
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_FALSE(std::filesystem::exists(out));

    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_TRUE(TextOutA(dc, 600, 600, "Hello", 5));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::ifstream in(out, std::ios::binary);
    char head[5] = {};
    in.read(head, 4);
    EXPECT_STREQ(head, "%PDF");
    std::filesystem::remove_all(dir);
}
