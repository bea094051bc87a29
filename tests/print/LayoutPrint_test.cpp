// The print layout window on a test printer: its settings read and clamped, the page geometry and
// its mappings, the text blocks measured with fixed advances, the picture boxes' sizes and texts,
// and printing in bands with the faults mended (64-bit extents, a failing StartPage, no printer).
#include "tests/controls/ControlsTestSupport.h"

#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrinter.h"
#include "print/LayoutPrint.h"
#include "print/LayoutPrintHost.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/FormScreenshot.h"
#include "tests/support/Screenshots.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "kit/TFloatEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

class FakeLayoutPrintHost : public LayoutPrintHost {
public:
    GFileName iniFile;
    bool jpx = false;
    std::vector<std::string> counts;
    GFileName SettingsIniFile() const override { return iniFile; }
    GString FormatWithTitle(int) const override { return "Lumidarwell afbeelding"; }
    void Count(const GString& name) override { counts.emplace_back(name.c_str()); }
    bool JpxEnabled() const override { return jpx; }
    COLORREF WorkspaceColor() const override { return 0x777777; }
    RECT MainWindowBounds() const override { return RECT{}; }
    bool MainWindowMinimized() const override { return false; }
    bool MainWindowMaximized() const override { return false; }
};

class LayoutPrintTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // A folder of this process's own: ctest runs the tests of this program side by side.
        dir_ = std::filesystem::temp_directory_path() / ("lw_layout_print_test_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        host_.iniFile = GFileName(lwplatform::FromHostPath((dir_ / "settings.ini").string()).c_str());
        SetLayoutPrintHost(&host_);
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        UsePrinter({.name = "Lab", .width = 4960, .height = 7016, .dpiX = 600, .dpiY = 600, .fixedAdvance = 10,
                    .fixedLineHeight = 20});
    }
    void TearDown() override
    {
        TLayoutPrint::ForgetChosenPrinter();
        lwplatform::SetPrinterListHook(nullptr);
        lwplatform::test::RemoveTestPrinters();
        lwplatform::SetMessageBoxHook({});
        SetLayoutPrintHost(nullptr);
        std::filesystem::remove_all(dir_);
        ControlsTest::TearDown();
    }
    // The test printer as the only (default) printer.
    void UsePrinter(const lwplatform::test::TestPrinterSpec& spec)
    {
        TLayoutPrint::ForgetChosenPrinter();
        log = lwplatform::test::InstallTestPrinter(spec);
        const std::string name = spec.name;
        lwplatform::SetPrinterListHook([name] {
            return std::vector<lwplatform::PrinterDescription>{{name, "winspool", "", true, {DMPAPER_A4}, {600}}};
        });
    }
    void WriteIni(const std::string& lines)
    {
        std::ofstream out(dir_ / "settings.ini");
        out << "[Print]\n" << lines;
    }
    // A file box with its own pixels, as a loaded file gives it.
    PrintImgDef* AddPixelsBox(TLayoutPrint& w, int width, int height, double dpi, std::uint32_t (*pixel)(int, int))
    {
        auto box = std::make_unique<PrintImgDef>();
        box->info.width = width;
        box->info.height = height;
        box->info.xResolution = box->info.yResolution = dpi;
        box->info.bitsPerPixel = 24;
        box->pixels = static_cast<std::uint32_t*>(GlobalLock(GlobalAlloc(GPTR, static_cast<SIZE_T>(width) * height * 4)));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                box->pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
        box->path = "Z:\\tmp\\beach.jpg";
        PrintImgDef* raw = box.get();
        w.boxes.push_back(std::move(box));
        return raw;
    }

    std::filesystem::path dir_;
    FakeLayoutPrintHost host_;
    std::shared_ptr<lwplatform::test::TestPrinterLog> log;
    std::vector<std::string> boxes;
};

} // namespace

TEST_F(LayoutPrintTest, SettingsAreClampedInTableOrderAndFontWordsRoundTrip)
{
    struct Case {
        const char* ini;
        double rasterWidth;
        int rasterUnit, orderLines, subAlign;
    } cases[] = {
        {"RasterUnit=7\nRasterWidth=0.5\n", 1.0, 0, 2, 0},
        {"RasterUnit=1\nRasterWidth=0.5\nOrderLines=0\nSubAlign=-3\n", 0.5, 1, 1, 0},
        {"RasterWidth=nan\nOrderLines=12\nSubAlign=5\n", 1.0, 0, 8, 2},
        {"RasterWidth=abc\n", 1.0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        TLayoutPrint w(nullptr);
        EXPECT_EQ(w.settings.RasterWidth, c.rasterWidth) << c.ini;
        EXPECT_EQ(w.settings.RasterUnit, c.rasterUnit) << c.ini;
        EXPECT_EQ(w.settings.OrderLines, c.orderLines) << c.ini;
        EXPECT_EQ(w.settings.SubAlign, c.subAlign) << c.ini;
    }

    WriteIni("BorderLeft=inf\nSubFont=" + std::string(40, 'F') + "\nSubAttr=" + std::to_string((7 << 16) | (2 << 8) | 1) + "\n");
    {
        TLayoutPrint w(nullptr);
        EXPECT_EQ(w.settings.BorderLeft, 0.0); // not a finite number: 0
        EXPECT_EQ(std::string(w.settings.boxFont.lfFaceName), std::string(31, 'F'));
        EXPECT_EQ(w.settings.boxFont.lfHeight, 7);
        EXPECT_EQ(w.settings.boxFont.lfWeight, 200);
        EXPECT_EQ(w.settings.boxFont.lfUnderline, 1);
        EXPECT_EQ(w.settings.boxFont.lfItalic, 0);
        EXPECT_EQ(PackFontAttr(w.settings.boxFont), (7 << 16) | (2 << 8) | 1);
        EXPECT_EQ(w.settings.boxFont.lfOutPrecision, 5);
        EXPECT_EQ(w.settings.boxFont.lfQuality, PROOF_QUALITY);
        EXPECT_EQ(w.settings.headerFont.lfQuality, 0);
        w.settings.headerFont.lfItalic = 1;
        w.settings.headerFont.lfStrikeOut = 1;
    }
    // The destructor wrote the settings; the defaults of the words, italic stored as 2, strike-out as 4.
    GIniFile ini(host_.iniFile);
    EXPECT_EQ(ini.ReadInt("Print", "SubAttr", 0), (7 << 16) | (2 << 8) | 1);
    EXPECT_EQ(ini.ReadInt("Print", "HeaderAttr", 0), -1178624 + 2 + 4);
    EXPECT_EQ(ini.ReadInt("Print", "FooterAttr", 0), -1178624);
    LOGFONTA f{};
    UnpackFontAttr(-1178624 + 6, f);
    EXPECT_EQ(f.lfItalic, 2);
    EXPECT_EQ(f.lfStrikeOut, 4);
}

TEST_F(LayoutPrintTest, GeometryMarginsMappingsAndZoom)
{
    UsePrinter({.name = "Wide", .width = 6000, .height = 3000, .dpiX = 600, .dpiY = 300, .fixedAdvance = 10,
                .fixedLineHeight = 20});
    WriteIni("BorderLeft=25.4\nBorderTop=25.4\nBorderRight=200\nBorderBottom=0\n");
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    EXPECT_EQ(w.pageWidth, 6000);
    // 25.4 mm is 600 pixels across and 300 down; 200 mm on a 254 mm page is cut to a third.
    const RECT p = w.GetPrintableRect();
    EXPECT_EQ(p.left, 600);
    EXPECT_EQ(p.top, 300);
    EXPECT_NEAR(w.settings.BorderRight, 2000 / 600.0 * 25.4, 1e-9);
    EXPECT_EQ(p.right, 4000);
    // An empty header and footer each take 4 pixels.
    const RECT c = w.GetContentRect();
    EXPECT_EQ(c.top, 304);
    EXPECT_EQ(c.bottom, 2996);

    // The mappings: two ratios to the preview, one back.
    w.previewPage = RECT{0, 0, 600, 200};
    w.pageOffsetX = 10;
    w.pageOffsetY = 20;
    const RECT s = w.PageToScreen(RECT{600, 300, 1200, 600});
    EXPECT_EQ(s.left, 70);
    EXPECT_EQ(s.top, 40);
    const RECT back = w.ScreenToPage(RECT{70, 40, 130, 60});
    EXPECT_EQ(back.left, 600);
    EXPECT_EQ(back.top, 200); // one ratio, 10 pixels a preview pixel, on both axes
    // A preview of no or negative size maps to nothing.
    w.previewPage = RECT{0, 0, -3, 100};
    const RECT none = w.PageToPreview(RECT{1, 1, 2, 2});
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);

    for (auto [steps, in, expected] : {std::tuple{3, true, 400}, std::tuple{3, false, 25}}) {
        w.zoomPercent = 100;
        std::vector<int> seen;
        for (int i = 0; i < steps; ++i) {
            in ? w.ZoomInButtonClick() : w.ZoomOutButtonClick();
            seen.push_back(w.zoomPercent);
        }
        EXPECT_EQ(seen.back(), expected);
        EXPECT_EQ(seen[1], expected);
    }
}

TEST_F(LayoutPrintTest, TextBlocksWrapAtBlanksAndBreakLines)
{
    TLayoutPrint w(nullptr);
    EXPECT_EQ(std::string(ReplaceAll("A\tB", "\t", "        ").c_str()), "A        B");
    HDC dc = w.printerDC;
    ASSERT_NE(dc, nullptr);
    struct Case {
        const char* text;
        int right; // wrap area 0..right
        int lines;
        int widest;
    } cases[] = {
        {"one two three", 79, 2, 130},   // "one two" fits in 80: two lines
        {"a\n\rb", 1000, 2, 10},
        {"a\r\nb", 1000, 2, 10},
        {"a\n\nb", 1000, 3, 10},
        {"", 1000, 0, 0},
        {"abcdefghij", 39, 3, 100},      // cut inside the word at 4 characters
        {"abc", 4, 3, 10},               // nothing fits: one character a line
    };
    for (const Case& c : cases) {
        const RECT r = w.MeasureTextBlock(dc, c.text, 0, c.right, 0, 100, 1, 1);
        EXPECT_EQ(r.bottom - r.top, c.lines * 20 + 4) << c.text;
        EXPECT_EQ(r.top, 100);
    }

    // Drawn on the printer: the blank at the break is not drawn on the next line.
    const DOCINFOA doc{DOCINFOA_SIZE_32, "t", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    w.DrawTextBlock(dc, dc, "one two three", 0, 79, 0, 100, 1, 1);
    EndPage(dc);
    EndDoc(dc);
    ASSERT_EQ(log->texts.size(), 2u);
    EXPECT_EQ(log->texts[0].text, "one two");
    EXPECT_EQ(log->texts[1].text, "three");
    EXPECT_EQ(log->texts[1].y, 120);
    EXPECT_EQ(log->texts[0].advances, std::vector<double>(7, 10.0));
}

TEST_F(LayoutPrintTest, BoxesGetTheirNaturalSizeAspectAndText)
{
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    const RECT c = w.GetContentRect();

    PrintImgDef* box = AddPixelsBox(w, 1500, 1000, 300, [](int, int) -> std::uint32_t { return 0; });
    w.PlaceBoxAt(box, w.PageToScreen(c).left, w.PageToScreen(c).top);
    EXPECT_EQ(box->rect.right - box->rect.left, 3000);
    EXPECT_EQ(box->rect.bottom - box->rect.top, 2000);

    // A resolution of 1e-300 gives a size beyond int: capped to the content area, aspect kept.
    box->info.xResolution = box->info.yResolution = 1e-300;
    w.PlaceBoxAt(box, 0, 0);
    EXPECT_EQ(box->rect.right - box->rect.left, c.right - c.left);
    EXPECT_EQ(box->rect.bottom - box->rect.top, (c.right - c.left) * 2 / 3);

    box->info.width = 800;
    box->info.height = 600;
    box->info.xResolution = box->info.yResolution = 72;
    box->textTemplate = "<name> <size><resolution>";
    w.UpdateBoxText(box);
    EXPECT_EQ(std::string(box->text.c_str()), "beach.jpg 800x600\n72.00; 72.00 dpi");

    // Fitting: aspect 2 in a 1000 x 1000 cell; a cell without area gives the least box.
    box->info.width = 200;
    box->info.height = 100;
    w.FitBoxIntoCell(box, 0, 0, 1000, 1000);
    EXPECT_EQ(box->rect.left, 0);
    EXPECT_EQ(box->rect.top, 250);
    EXPECT_EQ(box->rect.right, 1000);
    EXPECT_EQ(box->rect.bottom, 750);
    w.FitBoxIntoCell(box, 100, 100, 100, 50);
    EXPECT_EQ(box->rect.right - box->rect.left, 8);
    EXPECT_EQ(box->rect.bottom - box->rect.top, 8);

    // An editor picture with resolutions 300 x 10 gets 72 x 72 dpi.
    LW::Picture picture(GSize(100, 50));
    picture.SetResolution(300, 10);
    w.AddPendingPicture(&picture);
    EXPECT_EQ(picture.GetXResolution(), 72.0);
    EXPECT_EQ(picture.GetYResolution(), 72.0);
    EXPECT_EQ(w.selectedBox, w.boxes.back().get());
}

TEST_F(LayoutPrintTest, BandsAndExtents)
{
    EXPECT_EQ(TLayoutPrint::BandRows(1000), 16);
    EXPECT_EQ(TLayoutPrint::BandRows(20000), 1);
    std::int64_t e[4];
    TLayoutPrint::BoxExtents(5000, 5000, 100, 100, 600, 600, e);
    EXPECT_EQ(e[0], 300);
    EXPECT_EQ(e[2], 15000);
    // A 9999-inch box at 600 dpi: the products need 64 bits; halved together.
    TLayoutPrint::BoxExtents(9999LL * 600, 100, 100, 100, 600, 600, e);
    EXPECT_EQ(e[2], (9999LL * 600 * 600 / 100) >> 12);
    EXPECT_EQ(e[3], 600 >> 12);
    EXPECT_EQ(e[0], 0);
}

TEST_F(LayoutPrintTest, PrintingAPageInAbuttingBands)
{
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    w.headerText = "Head";
    PrintImgDef* a = AddPixelsBox(w, 1000, 40, 300, [](int x, int) -> std::uint32_t { return x < 500 ? 0xFFFF0000 : 0xFF0000FF; });
    a->rect = RECT{600, 600, 1599, 1699};
    PrintImgDef* b = AddPixelsBox(w, 30, 30, 300, [](int, int) -> std::uint32_t { return 0xFF00FF00; });
    b->rect = RECT{2000, 2000, 2299, 2299};
    w.PrintPage();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(log->finishedPages, 1);
    EXPECT_EQ(log->calls.front(), "StartDoc Lumidarwell afbeelding");
    EXPECT_EQ(w.lastProgress, 200);
    // Box a: 40 rows in bands of 16 rows, each band starting where the last stopped.
    int bandsOfA = 0;
    int nextTop = -1;
    for (const auto& img : log->images) {
        if (img.sourceWidth != 1000)
            continue;
        if (nextTop >= 0)
            EXPECT_EQ(img.dest.top, nextTop);
        else
            EXPECT_NEAR(img.dest.top, 600, 30); // the band origin goes through the halved extents
        EXPECT_EQ(img.sourceHeight, bandsOfA < 2 ? 16 : 8);
        nextTop = img.dest.bottom;
        ++bandsOfA;
    }
    EXPECT_EQ(bandsOfA, 3);
    EXPECT_NEAR(nextTop, 1700, 30);
    EXPECT_EQ(log->PixelAt(700, 1000), RGB(255, 0, 0));
    EXPECT_EQ(log->PixelAt(1500, 1000), RGB(0, 0, 255));
    EXPECT_EQ(log->PixelAt(2100, 2100), RGB(0, 255, 0));
    ASSERT_FALSE(log->texts.empty());
    EXPECT_EQ(log->texts.front().text, "Head");
    EXPECT_EQ(host_.counts, std::vector<std::string>{"PrintedMultiPicPages"});
}

TEST_F(LayoutPrintTest, FailuresStartPageAndNoPrinter)
{
    UsePrinter({.name = "Broken", .failStartPage = true});
    {
        TLayoutPrint w(nullptr);
        w.PrintPage();
        EXPECT_EQ(boxes, std::vector<std::string>{"failed StartPage"});
        EXPECT_EQ(log->calls, (std::vector<std::string>{"StartDoc Lumidarwell afbeelding", "AbortDoc"}));
    }
    boxes.clear();
    TLayoutPrint::ForgetChosenPrinter();
    lwplatform::SetPrinterListHook([] { return std::vector<lwplatform::PrinterDescription>{}; });
    TLayoutPrint w(nullptr);
    EXPECT_EQ(w.printerDC, nullptr);
    w.singlePictureMode = true;
    w.PrintPage();
    EXPECT_EQ(boxes, std::vector<std::string>{"Geen standaardprinter geïnstalleerd!"});
    EXPECT_EQ(host_.counts.back(), "PrintedSinglePicPages");
}

namespace {

// A loader whose header and pixels the test chooses.
struct FakeThumbnailsLayoutPrint {
    Thumbnail header;
    bool headerOk = true;
    bool pixelsOk = true;
    int pixelLoads = 0;
    std::uint32_t fill = 0xFF112233;
    TLayoutPrint::ThumbnailLoader Loader()
    {
        return [this](const GFileName&, Thumbnail& info, bool pixels, const GSize& size, std::uint32_t* buffer) {
            if (!pixels) {
                info = header;
                return headerOk;
            }
            ++pixelLoads;
            info = header;
            for (int i = 0; i < size.cx * size.cy; ++i)
                buffer[i] = fill;
            return pixelsOk;
        };
    }
};

} // namespace

TEST_F(LayoutPrintTest, FileBoxesRefuseHostileHeadersAndKeepTheSidecarsBlock)
{
    const std::string file = (dir_ / "beach.bmp").string();
    std::ofstream(file) << "x";
    const GString path = lwplatform::FromHostPath(file).c_str();
    FakeThumbnailsLayoutPrint fake;
    const auto previous = TLayoutPrint::SetThumbnailLoader(fake.Loader());
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();

    struct Case {
        int width, height;
        double xdpi, ydpi;
        bool headerOk, pixelsOk, added;
    } cases[] = {
        {100, 0, 72, 72, true, true, false},          // height 0
        {70000, 70000, 72, 72, true, true, false},    // beyond the loaders' pixel cap
        {0, 10, 72, 72, true, true, false},
        {100, 50, 72, 72, false, true, false},         // header not understood
        {100, 50, 72, 72, true, false, false},         // pixels not read
        {100, 50, 1e-300, 1e-300, true, true, true},   // a tiny resolution: capped, no overflow
        {100, 50, 300, 10, true, true, true},          // ratio 30: 72 x 72
    };
    for (const Case& c : cases) {
        fake.header = Thumbnail();
        fake.header.width = c.width;
        fake.header.height = c.height;
        fake.header.xResolution = c.xdpi;
        fake.header.yResolution = c.ydpi;
        fake.headerOk = c.headerOk;
        fake.pixelsOk = c.pixelsOk;
        const size_t before = w.boxes.size();
        EXPECT_EQ(w.AddFileBox(path, "", 0, 0, true), c.added) << c.width << "x" << c.height;
        EXPECT_EQ(w.boxes.size(), before + (c.added ? 1 : 0));
    }
    ASSERT_EQ(w.boxes.size(), 2u);
    const RECT content = w.GetContentRect();
    EXPECT_EQ(w.boxes[0]->rect.right - w.boxes[0]->rect.left, content.right - content.left);
    EXPECT_EQ(w.boxes[1]->info.xResolution, 72.0);
    EXPECT_EQ(w.boxes[1]->info.yResolution, 72.0);
    EXPECT_EQ(w.boxes[1]->pixels[0], 0xFF112233u);

    // A sidecar that rotates by 30 degrees hands back a new block of another size: the box keeps it,
    // frees the one it loaded, and reads the new one whole at its size (the sanitizer tree catches a
    // read of the old block or past the new one).
    std::ofstream(dir_ / "beach.jpx") << "[Detail]\nRotation=30\n";
    host_.jpx = true;
    fake.header.xResolution = fake.header.yResolution = 72;
    ASSERT_TRUE(w.AddFileBox(path, "", 0, 0, true));
    host_.jpx = false;
    PrintImgDef* rotated = w.boxes.back().get();
    EXPECT_NE(rotated->info.width, 100);
    EXPECT_NE(rotated->info.height, 50);
    EXPECT_EQ(GlobalSize(GlobalHandle(rotated->pixels)), static_cast<SIZE_T>(rotated->info.width) * rotated->info.height * 4);
    std::vector<std::uint8_t> row(static_cast<size_t>(rotated->info.width) * 4);
    for (int y = 0; y < rotated->info.height; ++y)
        w.GetBoxRow(rotated, y, row.data());
    TLayoutPrint::SetThumbnailLoader(previous);
}

TEST_F(LayoutPrintTest, FontDialogSpeaksScreenUnitsAndTheWordKeepsPoints)
{
    TLayoutPrint w(nullptr);
    LONG shown = 0;
    lwplatform::SetFontDialogHook([&](const lwplatform::FontDialogRequest& r) -> std::optional<lwplatform::FontDialogChoice> {
        shown = r.logFont.lfHeight;
        lwplatform::FontDialogChoice c;
        c.face = "Arial";
        c.points = 12;
        c.color = RGB(0, 0, 128);
        return c;
    });
    w.ChooseBoxFont();
    lwplatform::SetFontDialogHook({});
    EXPECT_EQ(shown, -16); // the stored -12 points, shown at 96 dpi
    EXPECT_EQ(w.settings.boxFont.lfHeight, -12);
    EXPECT_EQ(w.settings.SubColor, RGB(0, 0, 128));
    // A 12-point font on a 600-dpi printer.
    EXPECT_EQ(w.ScalePrinterFont(w.settings.boxFont).lfHeight, -100);
}

TEST_F(LayoutPrintTest, UnitSwitchActsOnRealChangesAndSinglePictureModeHidesTheMultiPictureParts)
{
    WriteIni("BorderLeft=25.4\nRasterUnit=1\nRasterWidth=0.5\n");
    TLayoutPrint w(nullptr);
    EXPECT_EQ(w.RasterWidthEdit->Text(), "0.50");
    w.SwitchUnit(1, 1);
    EXPECT_NEAR(w.settings.BorderLeft, 1.0, 1e-12);
    EXPECT_EQ(w.LeftBorderEdit->Text(), "1.00");
    w.SwitchUnit(1, 1);
    EXPECT_NEAR(w.settings.BorderLeft, 1.0, 1e-12);
    w.SwitchUnit(1, 0);
    EXPECT_NEAR(w.settings.BorderLeft, 25.4, 1e-9);

    LW::Picture picture(GSize(300, 200));
    picture.SetResolution(300, 300);
    w.SetSinglePicture(&picture);
    w.FormShow();
    EXPECT_FALSE(w.LeftPanel->Visible());
    EXPECT_FALSE(w.DefTextBox->Visible());
    EXPECT_FALSE(w.TabSheet3->TabVisible());
    EXPECT_FALSE(w.OrderButton->Visible());
    EXPECT_FALSE(w.RemoveItem->Visible());
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.selectedBox, w.boxes[0].get());
    EXPECT_EQ(w.boxes[0]->rect.right - w.boxes[0]->rect.left, 600); // 1 inch at 600 dpi
    // Delete at the form removes the box; the placements move it.
    w.PlaceBox(2, 2);
    const RECT c = w.GetContentRect();
    EXPECT_EQ(w.boxes[0]->rect.right, c.right);
    w.FormKeyDown(VK_DELETE);
    EXPECT_TRUE(w.boxes.empty());
}

// Another page (orientation, paper, printer) keeps the placed pictures: each keeps its printed
// size and its share of the content area on each axis, moved in where it would stick out, so
// every box stays on the page; turning the page and back leaves the sizes as they were.
TEST_F(LayoutPrintTest, AnotherPageKeepsThePlacedPicturesFittedToIt)
{
    // The platform's PDF printer, whose page turns with the orientation.
    lwplatform::SetPrinterListHook([] {
        return std::vector<lwplatform::PrinterDescription>{{"PDF", "winspool", "PDF:", true, {DMPAPER_A4}, {600}}};
    });
    LW::Picture wide(GSize(600, 300));
    wide.SetResolution(300, 300);
    LW::Picture square(GSize(300, 300));
    square.SetResolution(300, 300);
    TLayoutPrint::ForgetChosenPrinter();
    TLayoutPrint multi(nullptr);
    multi.UpdatePageGeometry();
    multi.AddEditorPictureBox(&wide, 0, 0, false);
    multi.AddEditorPictureBox(&square, 0, 0, true);
    ASSERT_EQ(multi.boxes.size(), 2u);
    // The wide one at the content area's top left, the square in its bottom-right corner.
    const RECT first = multi.GetContentRect();
    multi.boxes[0]->rect = RECT{first.left, first.top, first.left + 1200, first.top + 600};
    multi.boxes[1]->rect = RECT{first.right - 600, first.bottom - 600, first.right, first.bottom};
    const struct {
        const char* name;
        short orientation;
    } cases[] = {{"landscape", DMORIENT_LANDSCAPE}, {"portrait again", DMORIENT_PORTRAIT}, {"landscape again", DMORIENT_LANDSCAPE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT before = multi.GetContentRect();
        lwplatform::SetPrintDialogHook([&](const lwplatform::PrintDialogRequest&) -> std::optional<lwplatform::PrintDialogChoice> {
            return lwplatform::PrintDialogChoice{"PDF", DMPAPER_A4, c.orientation, 600, 1};
        });
        multi.ShowPrintDialog();
        const RECT after = multi.GetContentRect();
        ASSERT_NE(after.right - after.left, before.right - before.left) << "the page turned";
        ASSERT_EQ(multi.boxes.size(), 2u) << "no picture was taken off the page";
        EXPECT_EQ(multi.selectedBox, multi.boxes[1].get());
        for (const auto& box : multi.boxes) {
            const RECT r = box->rect;
            EXPECT_GE(r.left, after.left);
            EXPECT_GE(r.top, after.top);
            EXPECT_LE(r.right, after.right);
            EXPECT_LE(r.bottom, after.bottom);
        }
        const RECT w = multi.boxes[0]->rect;
        EXPECT_EQ(w.left, after.left) << "same place, same size";
        EXPECT_EQ(w.top, after.top);
        EXPECT_EQ(w.right - w.left, 1200);
        EXPECT_EQ(w.bottom - w.top, 600);
        const RECT q = multi.boxes[1]->rect;
        EXPECT_EQ(q.right - q.left, 600);
        EXPECT_EQ(q.bottom - q.top, 600);
        // Still in the lower right part of the page.
        EXPECT_GT(q.left, (after.left + after.right) / 2);
        EXPECT_GT(q.top, (after.top + after.bottom) / 2);
    }
    lwplatform::SetPrintDialogHook({});
    lwplatform::SetPrinterListHook({});
    TLayoutPrint::ForgetChosenPrinter();
}

TEST_F(LayoutPrintTest, AnotherPaperKeepsTheBoxesOrPlacesThePictureAgain)
{
    lwplatform::test::InstallTestPrinter({.name = "Small", .width = 2000, .height = 3000, .dpiX = 300, .dpiY = 300});
    lwplatform::SetPrinterListHook([] {
        return std::vector<lwplatform::PrinterDescription>{{"Lab", "winspool", "", true, {DMPAPER_A4}, {600}},
                                                          {"Small", "winspool", "", false, {DMPAPER_A5}, {300}}};
    });
    lwplatform::SetPrintDialogHook([](const lwplatform::PrintDialogRequest&) -> std::optional<lwplatform::PrintDialogChoice> {
        return lwplatform::PrintDialogChoice{"Small", DMPAPER_A5, DMORIENT_PORTRAIT, 300, 1};
    });
    LW::Picture picture(GSize(300, 300));
    picture.SetResolution(300, 300);
    {
        TLayoutPrint multi(nullptr);
        multi.UpdatePageGeometry();
        multi.AddEditorPictureBox(&picture, 0, 0, true);
        multi.PlaceBox(0, 0); // the content area's top-left corner
        multi.ShowPrintDialog();
        EXPECT_EQ(multi.pageWidth, 2000);
        ASSERT_EQ(multi.boxes.size(), 1u) << "the placed picture stays on the page";
        EXPECT_EQ(multi.selectedBox, multi.boxes[0].get());
        const RECT c = multi.GetContentRect();
        const RECT r = multi.boxes[0]->rect;
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right - r.left, 300) << "one inch, printed as large as before, at 300 dpi";
        EXPECT_EQ(r.bottom - r.top, 300);
    }
    // The choice is kept for the next window; single-picture mode places the picture again.
    TLayoutPrint::ForgetChosenPrinter();
    TLayoutPrint single(nullptr);
    EXPECT_EQ(GetDeviceCaps(single.printerDC, HORZRES), 4960);
    single.SetSinglePicture(&picture);
    single.FormShow();
    EXPECT_EQ(single.boxes[0]->rect.right - single.boxes[0]->rect.left, 600);
    single.ShowPrintDialog();
    lwplatform::SetPrintDialogHook({});
    ASSERT_EQ(single.boxes.size(), 1u);
    EXPECT_EQ(single.boxes[0]->rect.right - single.boxes[0]->rect.left, 300);
    TLayoutPrint next(nullptr);
    EXPECT_EQ(GetDeviceCaps(next.printerDC, HORZRES), 2000);
}

TEST_F(LayoutPrintTest, EditorPicturePrintsVisibleLayersOverTheBackground)
{
    LW::Picture picture(GSize(4, 2));
    picture.SetResolution(72, 72);
    std::uint32_t* bg = picture.GetLayer(0)->GetPixMap()->GetBits();
    for (int i = 0; i < 8; ++i)
        bg[i] = 0xFF808080;
    // A visible object over columns 1..2 of row 1 whose second pixel has alpha 0, and a hidden one
    // over everything.
    auto* shown = new LW::Object(GPoint(1, 1), GSize(2, 1), &picture);
    shown->GetPixMap()->GetBits()[0] = 0xFFFF0000;
    shown->GetPixMap()->GetBits()[1] = 0x0000FF00;
    picture.InsertLayer(shown, -1);
    auto* hidden = new LW::Object(GPoint(0, 0), GSize(4, 2), &picture);
    for (int i = 0; i < 8; ++i)
        hidden->GetPixMap()->GetBits()[i] = 0xFF0000FF;
    hidden->SetVisible(false);
    picture.InsertLayer(hidden, -1);
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    w.AddEditorPictureBox(&picture, 0, 0, false);
    ASSERT_EQ(w.boxes.size(), 1u);
    std::vector<std::uint8_t> row(16, 0xEE);
    w.GetBoxRow(w.boxes[0].get(), 1, row.data());
    EXPECT_EQ(row[0], 0x80);
    EXPECT_EQ(row[3], 0xEE); // the fourth byte is not written
    EXPECT_EQ(row[4 + 2], 0xFF); // red over grey (blue, green, red bytes)
    EXPECT_EQ(row[4 + 0], 0x00);
    EXPECT_EQ(row[8 + 1], 0x80); // alpha 0 leaves the grey
    EXPECT_EQ(row[12 + 0], 0x80); // the hidden layer prints nothing
    w.GetBoxRow(w.boxes[0].get(), 2, row.data()); // outside: nothing written
}

TEST_F(LayoutPrintTest, ScreenshotsOfTheFourTabs)
{
    WriteIni("DefaultText=<name>\n");
    TLayoutPrint w(nullptr);
    w.HeaderEdit->SetText("Kop");
    std::vector<QImage> shots;
    const char* const names[4] = {"print_layout_picture_tab.png", "print_layout_text_tab.png", "print_layout_settings_tab.png",
                                  "print_layout_arrange_tab.png"};
    for (int tab = 0; tab < 4; ++tab) {
        w.PageControl1->SetActivePageIndex(tab);
        const QImage shot = lwtest::ShowAndShoot(w);
        ASSERT_FALSE(shot.isNull()) << names[tab];
        EXPECT_GE(shot.width(), 640);
        EXPECT_GE(shot.height(), 480);
        EXPECT_TRUE(lwtest::SaveScreenshot(shot, names[tab]));
        // The tab's own controls are drawn, each with its text ("Kop" in the header's field).
        EXPECT_GE(lwtest::ExpectControlsDrawn(shot, lwtest::ScreenOriginOf(w.Handle()),
                                              w.PageControl1->ActivePage()->Handle()),
                  2)
            << names[tab];
        for (const QImage& other : shots)
            EXPECT_NE(shot, other) << names[tab] << " shows the same as an earlier tab";
        shots.push_back(shot);
    }
    EXPECT_EQ(w.DefaultImgText->Text(), "<name>");
    w.Hide();
}

TEST_F(LayoutPrintTest, PreviewHeaderAndFooterStandInTheirBandsOfThePreviewPage)
{
    // Measured with the font's own metrics: an 18-point line is about 175 page pixels, 17.5 preview
    // pixels.
    UsePrinter({.name = "Metrics", .width = 4960, .height = 7016, .dpiX = 600, .dpiY = 600});
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    // A preview page of 496 x 701 pixels (a tenth of the page) at (10, 10).
    w.previewPage = RECT{0, 0, 496, 701};
    w.pageOffsetX = w.pageOffsetY = 10;
    w.headerText = "Kop";
    w.footerText = "Voet";
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 520;
    bi.bmiHeader.biHeight = -730;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::fill_n(static_cast<std::uint32_t*>(bits), 520 * 730, 0xFFFFFFFFu);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    SetBkMode(dc, TRANSPARENT);
    w.DrawPreviewHeader(dc);
    w.DrawPreviewFooter(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Dark pixels only in the header's and the footer's bands: the printable area starts 189 page
    // pixels (8 mm) in, 18.9 preview pixels, and ends as far from the bottom.
    const auto* p = static_cast<const std::uint32_t*>(bits);
    int dark[730] = {};
    for (int y = 0; y < 730; ++y)
        for (int x = 0; x < 520; ++x)
            if ((p[y * 520 + x] & 0xFF) < 128)
                ++dark[y];
    int inHeader = 0, inFooter = 0, elsewhere = 0;
    for (int y = 0; y < 730; ++y) {
        if (y >= 28 && y < 28 + 22)
            inHeader += dark[y];
        else if (y >= 10 + 701 - 19 - 22 && y < 10 + 701 - 19 + 2)
            inFooter += dark[y];
        else
            elsewhere += dark[y];
    }
    EXPECT_GT(inHeader, 0);
    EXPECT_GT(inFooter, 0);
    EXPECT_EQ(elsewhere, 0);
    DeleteObject(target);
}

TEST(LayoutPrintThumbnails, ThumbnailsAreFittedIntoTheirCellAndAtLeastOnePixel)
{
    const struct {
        int w, h;
        GSize fitted;
    } cases[] = {
        {1000, 500, GSize(76, 38)}, {40, 30, GSize(40, 30)}, {300, 1, GSize(76, 1)},
        {1, 3000, GSize(1, 62)},    {100, 62, GSize(76, 47)}, {2147483647, 2147483647, GSize(62, 62)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(TLayoutPrint::FitThumbnailSize(c.w, c.h, 76, 62), c.fitted);
    }
}

// The selector opens in the folder it showed last, also after a cancel; the chosen files join the
// list once each.
TEST_F(LayoutPrintTest, AddingFromTheSelectorKeepsItsFolderAndListsEachFileOnce)
{
    WriteIni("");
    const std::string a = lwplatform::FromHostPath((dir_ / "a.bmp").string());
    const std::string b = lwplatform::FromHostPath((dir_ / "b.bmp").string());
    struct Run {
        bool ok;
        std::vector<std::string> files;
        std::string shownLast;
    };
    std::vector<Run> runs = {{true, {a, b, a}, "C:\\one"}, {false, {a}, "C:\\two"}, {true, {b}, "C:\\three"}};
    std::vector<std::string> starts;
    std::size_t next = 0;
    const TLayoutPrint::PictureChooser previous = TLayoutPrint::SetPictureChooser(
        [&](TComponent*, const std::string& start, std::vector<std::string>& files, std::string& last) {
            starts.push_back(start);
            const Run& run = runs[next++];
            files = run.files;
            last = run.shownLast;
            return run.ok;
        });
    TLayoutPrint w(nullptr);
    for (std::size_t i = 0; i < runs.size(); ++i)
        w.AddPicturesFromSelector();
    TLayoutPrint::SetPictureChooser(previous);
    EXPECT_EQ(starts, (std::vector<std::string>{"", "C:\\one", "C:\\two"}));
    ASSERT_EQ(w.listedFiles.size(), 2u);
    EXPECT_STREQ(w.listedFiles[0].c_str(), a.c_str());
    EXPECT_STREQ(w.listedFiles[1].c_str(), b.c_str());
    GIniFile ini(host_.iniFile);
    EXPECT_STREQ(ini.ReadString("RecentFiles", "PrintLayoutPath", "").c_str(), "C:\\three");
}

// Moves snap the box's corner to the raster anchored at the margin corner, halves away from zero;
// a resize by the top-left handle keeps the right and bottom edges and the box's aspect.
TEST_F(LayoutPrintTest, MovesSnapToTheRasterAndCornerResizesKeepTheAspect)
{
    UsePrinter({.name = "Square", .width = 6000, .height = 6000, .dpiX = 600, .dpiY = 600, .fixedAdvance = 10,
                .fixedLineHeight = 20});
    WriteIni("RasterAlign=1\nRasterWidth=10\nRasterHeight=10\nRasterUnit=0\nBorderLeft=8\nBorderTop=8\n");
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    w.previewPage = RECT{0, 0, w.pageWidth, w.pageHeight};
    w.pageOffsetX = w.pageOffsetY = 0;
    const int ml = static_cast<int>(8 / 25.4 * 600);
    PrintImgDef box;
    box.rect = RECT{ml, ml, ml + 100, ml + 100};
    const auto mm = [](double v) { return static_cast<int>(v / 25.4 * 600); };
    const struct {
        double movedMm, landsMm;
    } cases[] = {{16, 20}, {14, 10}, {-6, -10}, {5.1, 10}, {-4.9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movedMm);
        const RECT r = w.MovedBoxRect(&box, mm(c.movedMm), mm(c.movedMm));
        EXPECT_EQ(r.left, ml + mm(c.landsMm));
        EXPECT_EQ(r.top, ml + mm(c.landsMm));
        EXPECT_EQ(r.right - r.left, 100);
    }
    // A raster of 0 becomes 0.01 and stays so.
    w.settings.RasterWidth = 0;
    w.MovedBoxRect(&box, 10, 10);
    EXPECT_EQ(w.settings.RasterWidth, 0.01);

    // 1000 x 500 at aspect 2, the top-left handle dragged up by 300 page pixels.
    box.info.width = 1000;
    box.info.height = 500;
    box.keepAspect = true;
    box.rect = RECT{1000, 1000, 2000, 1500};
    ASSERT_DOUBLE_EQ(box.Aspect(), 2.0);
    const RECT grown = w.ResizedBoxRect(&box, 1000, 700, 0);
    EXPECT_EQ(grown.right, 2000);
    EXPECT_EQ(grown.bottom, 1500);
    EXPECT_EQ(grown.right - grown.left, 1600);
    EXPECT_EQ(grown.bottom - grown.top, 800);
    // Dragged past the opposite corner: never below 8 page pixels.
    box.keepAspect = false;
    const RECT least = w.ResizedBoxRect(&box, 2500, 1800, 0);
    EXPECT_EQ(least.right - least.left, 8);
    EXPECT_EQ(least.bottom - least.top, 8);
}

// The topmost box wins a press; handles belong to the selected box only, so a press on its handle
// over another box finds the handle.
TEST_F(LayoutPrintTest, HitTestsFindTheTopmostBoxAndOnlyTheSelectedBoxesHandles)
{
    UsePrinter({.name = "Square", .width = 6000, .height = 6000, .dpiX = 600, .dpiY = 600, .fixedAdvance = 10,
                .fixedLineHeight = 20});
    WriteIni("");
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    w.previewPage = RECT{0, 0, w.pageWidth, w.pageHeight};
    w.pageOffsetX = w.pageOffsetY = 0;
    for (const RECT& r : {RECT{100, 100, 300, 300}, RECT{200, 200, 400, 400}}) {
        w.boxes.push_back(std::make_unique<PrintImgDef>());
        w.boxes.back()->rect = r;
        w.boxes.back()->keepAspect = false;
    }
    PrintImgDef* lower = w.boxes[0].get();
    PrintImgDef* upper = w.boxes[1].get();
    EXPECT_EQ(w.BoxAt(250, 250), upper);
    EXPECT_EQ(w.BoxAt(150, 150), lower);
    EXPECT_EQ(w.BoxAt(400, 400), nullptr); // right and bottom edges are outside
    EXPECT_EQ(w.HandleAt(100, 100), -1);   // nothing selected: no handles
    w.selectedBox = lower;
    const struct {
        int x, y, handle;
    } cases[] = {{97, 97, 0}, {102, 102, 0}, {103, 100, -1}, {303, 300, 2}, {298, 298, 2},
                 {300, 97, 1}, {97, 303, 3}, {200, 200, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(w.HandleAt(c.x, c.y), c.handle);
    }
    // The lower box's bottom-right handle lies inside the upper box: a press there keeps the
    // selection and the drag resizes the lower box.
    EXPECT_EQ(w.BoxAt(300, 300), upper);
    w.PreviewBoxMouseDown(mbLeft, 300, 300);
    EXPECT_EQ(w.selectedBox, lower);
    w.PreviewBoxMouseUp(mbLeft, 350, 320);
    EXPECT_EQ(lower->rect.right, 350);
    EXPECT_EQ(lower->rect.bottom, 320);
    EXPECT_EQ(lower->rect.left, 100);
    // A press on the upper box selects it and the drag moves it.
    w.PreviewBoxMouseDown(mbLeft, 380, 380);
    EXPECT_EQ(w.selectedBox, upper);
    w.PreviewBoxMouseUp(mbLeft, 400, 390);
    EXPECT_EQ(upper->rect.left, 220);
    EXPECT_EQ(upper->rect.top, 210);
    EXPECT_EQ(upper->rect.right, 420);
    // A right press on empty page deselects (and shows no menu: none is waited for).
    w.PreviewBoxMouseDown(mbRight, 1000, 1000);
    w.PreviewBoxMouseUp(mbRight, 1000, 1000);
    EXPECT_EQ(w.selectedBox, nullptr);
    w.selectedBox = nullptr;
    w.boxes.clear();
}
