// The print layout's page preview on a test printer: file boxes sampled in tiles through the display
// gamma, editor boxes through the host's renderer (stretched when they lost the aspect), the raster
// dots and margin outline, the selection marks, and the page edited with the mouse and the position
// edits.
#include "tests/controls/ControlsTestSupport.h"

#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "kit/DisplayGamma.h"
#include "kit/GCanvas.h"
#include "kit/TFloatEdit.h"
#include "libs/GCL/GRect.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrinter.h"
#include "print/LayoutPrint.h"
#include "print/LayoutPrintHost.h"
#include "tests/support/FormScreenshot.h"
#include "tests/support/Screenshots.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The host: a settings file of the test's own, and a renderer that draws the background layer
// scaled by the larger ratio and cut to the destination, as the program's picture renderer does.
class PaintPreviewHost : public LayoutPrintHost {
public:
    GFileName iniFile;
    GFileName SettingsIniFile() const override { return iniFile; }
    GString FormatWithTitle(int) const override { return "Lumidarwell"; }
    void Count(const GString&) override {}
    bool JpxEnabled() const override { return false; }
    COLORREF WorkspaceColor() const override { return 0x332211; }
    RECT MainWindowBounds() const override { return RECT{}; }
    bool MainWindowMinimized() const override { return false; }
    bool MainWindowMaximized() const override { return false; }
    void RenderThumbnail(LW::Picture* picture, GCanvas& canvas, const GRect& clip, int x, int y, int width,
                         int height) override
    {
        const PixMapARGB32* map = picture->GetLayer(0)->GetPixMap();
        const double zoom = std::max(static_cast<double>(width) / map->GetWidth(),
                                     static_cast<double>(height) / map->GetHeight());
        for (int j = std::max(y, clip.top); j < std::min(y + height, clip.bottom); ++j)
            for (int i = std::max(x, clip.left); i < std::min(x + width, clip.right); ++i) {
                const int sx = static_cast<int>((i - x) / zoom), sy = static_cast<int>((j - y) / zoom);
                if (sx >= map->GetWidth() || sy >= map->GetHeight())
                    continue;
                const std::uint32_t p = map->GetBits()[sy * map->GetWidth() + sx];
                SetPixelV(canvas.GetHandle(), i, j, ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
            }
    }
};

// A 32-bit top-down DIB selected into a memory DC, filled with one colour.
class PaintTarget {
public:
    PaintTarget(int width, int height, std::uint32_t fill = 0xFFFFFFu) : w(width), h(height)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        std::fill_n(bits, static_cast<std::size_t>(width) * height, fill);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~PaintTarget()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    std::uint32_t Rgb(int x, int y) const { return bits[static_cast<std::size_t>(y) * w + x] & 0xFFFFFFu; }
    std::vector<std::uint32_t> Copy() const
    {
        std::vector<std::uint32_t> v(bits, bits + static_cast<std::size_t>(w) * h);
        for (auto& p : v)
            p &= 0xFFFFFFu;
        return v;
    }

    int w, h;
    HBITMAP bitmap = nullptr;
    std::uint32_t* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

class LayoutPrintPaintTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("lw_layout_print_paint_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        host_.iniFile = GFileName(lwplatform::FromHostPath((dir_ / "settings.ini").string()).c_str());
        SetLayoutPrintHost(&host_);
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
        UsePaintPrinter(4960, 7016);
    }
    void TearDown() override
    {
        SetDisplayGammaSettingsProvider({});
        InitDisplayGamma();
        TLayoutPrint::ForgetChosenPrinter();
        lwplatform::SetPrinterListHook(nullptr);
        lwplatform::test::RemoveTestPrinters();
        lwplatform::SetMessageBoxHook({});
        SetLayoutPrintHost(nullptr);
        std::filesystem::remove_all(dir_);
        ControlsTest::TearDown();
    }
    void UsePaintPrinter(int width, int height)
    {
        TLayoutPrint::ForgetChosenPrinter();
        lwplatform::test::InstallTestPrinter(
            {.name = "Lab", .width = width, .height = height, .dpiX = 600, .dpiY = 600, .fixedAdvance = 10,
             .fixedLineHeight = 20});
        lwplatform::SetPrinterListHook([] {
            return std::vector<lwplatform::PrinterDescription>{{"Lab", "winspool", "", true, {DMPAPER_A4}, {600}}};
        });
    }
    void WriteIni(const std::string& lines)
    {
        std::ofstream(dir_ / "settings.ini") << "[Print]\n" << lines;
    }
    // Page pixels are paint-box pixels: the preview page as large as the page, at (0, 0).
    static void OneToOne(TLayoutPrint& w)
    {
        w.UpdatePageGeometry();
        w.previewPage = RECT{0, 0, w.pageWidth, w.pageHeight};
        w.pageOffsetX = w.pageOffsetY = 0;
    }
    static PrintImgDef* FileBox(TLayoutPrint& w, int width, int height, RECT rect, std::uint32_t (*pixel)(int, int))
    {
        auto box = std::make_unique<PrintImgDef>();
        box->info.width = width;
        box->info.height = height;
        box->info.xResolution = box->info.yResolution = 72;
        if (pixel) {
            box->pixels = static_cast<std::uint32_t*>(
                GlobalLock(GlobalAlloc(GPTR, static_cast<SIZE_T>(width) * static_cast<SIZE_T>(height) * 4)));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    box->pixels[static_cast<std::size_t>(y) * width + x] = pixel(x, y);
        }
        box->rect = rect;
        box->keepAspect = false;
        PrintImgDef* raw = box.get();
        w.boxes.push_back(std::move(box));
        return raw;
    }

    std::filesystem::path dir_;
    PaintPreviewHost host_;
};

} // namespace

// A 100-pixel picture in a box 250 screen pixels wide: 1638 source steps of 1/4096 a screen pixel,
// sampled at the pixel's middle; column 0 takes source column 0 and column 249 source column 99.
TEST_F(LayoutPrintPaintTest, FileBoxesSampleTheirPixelsInFixedPoint)
{
    WriteIni("RasterShow=0\n");
    TLayoutPrint w(nullptr);
    OneToOne(w);
    FileBox(w, 100, 10, RECT{10, 20, 260, 70}, [](int x, int y) { return 0xFF000000u | (x << 16) | (y << 8); });
    PaintTarget target(300, 100);
    w.PaintBox(w.boxes[0].get(), target.dc, RECT{0, 0, 300, 100});
    const struct {
        int column, source;
    } cases[] = {{0, 0}, {3, 1}, {125, 50}, {249, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(target.Rgb(10 + c.column, 20), static_cast<std::uint32_t>(c.source << 16));
    }
    // 50 rows of a 10-row picture: 5 screen rows a source row; nothing outside the box.
    EXPECT_EQ(target.Rgb(10, 69), 9u << 8);
    EXPECT_EQ(target.Rgb(10, 70), 0xFFFFFFu);
    EXPECT_EQ(target.Rgb(260, 20), 0xFFFFFFu);

    // A picture 600000 pixels wide in a box of 100: 24576000 steps a screen pixel, whose products
    // with the column pass 2^31; column 99 samples source column 597000.
    PrintImgDef* wide = FileBox(w, 600000, 1, RECT{10, 80, 110, 90}, [](int x, int) { return static_cast<std::uint32_t>(x); });
    w.PaintBox(wide, target.dc, RECT{0, 0, 300, 100});
    EXPECT_EQ(target.Rgb(10, 85), 12288000u >> 12);
    EXPECT_EQ(target.Rgb(10 + 99, 85), 597000u);
}

// The display gamma is applied to every tile pixel and the fourth byte cleared; a box without
// pixel memory paints white, and tile pixels beside the box take the workspace colour.
TEST_F(LayoutPrintPaintTest, TilesPassTheDisplayGammaAndLoseTheirFourthByte)
{
    SetDisplayGammaSettingsProvider([] { return DisplayGammaSettings{true, 2.0, 0.5, 1.0}; });
    InitDisplayGamma();
    const std::uint8_t* g = GetDisplayGammaTables();
    ASSERT_NE(g[0x40], 0x40); // the tables do change the colour
    WriteIni("RasterShow=0\n");
    TLayoutPrint w(nullptr);
    OneToOne(w);
    PrintImgDef* box = FileBox(w, 4, 4, RECT{0, 0, 40, 40}, [](int, int) { return 0xAB402010u; });
    PaintTarget target(200, 60);
    w.PaintBox(box, target.dc, RECT{0, 0, 200, 60});
    const std::uint32_t expected = (g[0x40] << 16) | (g[256 + 0x20] << 8) | g[512 + 0x10];
    EXPECT_EQ(target.Rgb(5, 5), expected);
    ASSERT_NE(w.tileBits, nullptr);
    EXPECT_EQ(w.tileBits[0], expected); // the top byte is 0
    // The workspace colour 0x332211 (blue 0x33, red 0x11) beside the 40-pixel box.
    EXPECT_EQ(w.tileBits[100], static_cast<std::uint32_t>((g[0x11] << 16) | (g[256 + 0x22] << 8) | g[512 + 0x33]));

    PrintImgDef* empty = FileBox(w, 4, 4, RECT{100, 0, 140, 40}, nullptr);
    w.PaintBox(empty, target.dc, RECT{0, 0, 200, 60});
    EXPECT_EQ(target.Rgb(120, 20), static_cast<std::uint32_t>((g[255] << 16) | (g[256 + 255] << 8) | g[512 + 255]));
}

// Only the tiles meeting the clip are computed: tiles start at the visible part's corner.
TEST_F(LayoutPrintPaintTest, APartialExposeFillsOnlyTheTilesMeetingTheClip)
{
    WriteIni("RasterShow=0\n");
    TLayoutPrint w(nullptr);
    OneToOne(w);
    FileBox(w, 3000, 2000, RECT{100, 100, 700, 500}, [](int x, int y) { return static_cast<std::uint32_t>(x ^ y); });
    const struct {
        RECT clip;
        int tiles;
    } cases[] = {
        {{0, 0, 800, 600}, 5 * 4},    // the whole box, 600 x 400
        {{300, 300, 400, 400}, 1},    // inside one tile
        {{300, 300, 500, 310}, 2},    // 200 across
        {{0, 0, 100, 600}, 0},        // beside the box
        {{650, 450, 900, 900}, 1},    // its bottom-right corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.clip.left) + "," + std::to_string(c.clip.top));
        PaintTarget target(800, 600);
        IntersectClipRect(target.dc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        const int before = w.tileFills;
        w.PaintPreview(target.dc);
        EXPECT_EQ(w.tileFills - before, c.tiles);
    }
}

// The raster is anchored at the margin corner and thinned until its dots are at least 4 preview
// pixels apart; a raster that no doubling makes positive and finite draws nothing; the margin
// outline is drawn with or without the dots.
TEST_F(LayoutPrintPaintTest, RasterDotsAreAnchoredAtTheMarginAndThinnedOnSmallPreviews)
{
    // The A4 page at 600 dpi in a preview 271 pixels wide: 18.30 page pixels a preview pixel.
    const int x0 = 10, y0 = 10;
    auto dotsOfRow = [&](const PaintTarget& t, int y) {
        std::vector<int> xs;
        for (int x = x0 + 1; x < x0 + 271 - 1; ++x)
            if (t.Rgb(x, y) == 0)
                xs.push_back(x);
        return xs;
    };
    const struct {
        const char* ini;
        double border, spacing;
        int firstX, row;
    } cases[] = {
        // 10 mm: 236.2 page pixels, 12.9 preview pixels apart, from the margin corner (10.3 in).
        {"RasterWidth=10\nRasterHeight=10\n", 8, 236.22 / (4960.0 / 271), x0 + 10, y0 + 10},
        // 1 mm: 1.29 preview pixels, doubled twice to 5.16; the dots begin left of the 9 mm margin
        // (11.6 in), one step of 5.16 after another from 1.29.
        {"RasterWidth=1\nRasterHeight=1\n", 9, 4 * 23.622 / (4960.0 / 271), x0 + 1, y0 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        const std::string border = std::to_string(c.border);
        WriteIni("RasterShow=1\nBorderLeft=" + border + "\nBorderTop=" + border + "\n" + c.ini);
        TLayoutPrint w(nullptr);
        w.UpdatePageGeometry();
        w.previewPage = RECT{0, 0, 271, 385};
        w.pageOffsetX = x0;
        w.pageOffsetY = y0;
        PaintTarget target(300, 420);
        w.PaintPreview(target.dc);
        const int row = c.row;
        const std::vector<int> xs = dotsOfRow(target, row);
        ASSERT_GE(xs.size(), 2u);
        EXPECT_EQ(xs.front(), c.firstX);
        for (std::size_t i = 1; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i] - xs[i - 1], c.spacing, 1.0) << "dot " << i;
        EXPECT_NEAR(static_cast<double>(xs.back() - xs.front()) / (xs.size() - 1), c.spacing, 0.1);
        EXPECT_TRUE(dotsOfRow(target, row + 1).empty()); // rows between the raster's rows stay clear

        // Without RasterShow: no dots, the margin outline (0xB0B0B0 on white) stays.
        w.settings.RasterShow = false;
        PaintTarget plain(300, 420);
        w.PaintPreview(plain.dc);
        EXPECT_TRUE(dotsOfRow(plain, row).empty());
        const int frameX = static_cast<int>(x0 + c.border / 25.4 * 600 / (4960.0 / 271));
        int framePixels = 0;
        for (int y = 50; y < 350; ++y)
            framePixels += plain.Rgb(frameX, y) == 0xB0B0B0u;
        EXPECT_GE(framePixels, 90); // dotted: one pixel in three or more
    }

    // A raster read as no number, and a preview too small for its shrink, paint without hanging.
    WriteIni("RasterShow=1\n");
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    w.previewPage = RECT{0, 0, 271, 385};
    w.settings.RasterWidth = std::nan("");
    PaintTarget target(300, 420);
    w.PaintPreview(target.dc);
    EXPECT_TRUE(dotsOfRow(target, 10).empty());
    w.settings.RasterWidth = 10;
    w.settings.RasterHeight = -10;
    w.PaintRasterDots(target.dc, RECT{0, 0, 300, 420});
    w.previewPage = RECT{0, 0, -3, -3};
    w.settings.RasterHeight = 10;
    w.PaintPreview(target.dc);
}

// The page: grey around it, white with a black two-line shadow; the selection's marks drawn a
// second time leave the picture as it was.
TEST_F(LayoutPrintPaintTest, PageShadowAndSelectionMarksThatVanishWhenDrawnTwice)
{
    WriteIni("RasterShow=0\n");
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    w.previewPage = RECT{0, 0, 200, 300};
    w.pageOffsetX = w.pageOffsetY = 20;
    PrintImgDef* box = FileBox(w, 2, 2, RECT{1000, 1000, 3000, 2000}, [](int x, int) { return x ? 0xFF3060C0u : 0xFF808000u; });
    PaintTarget target(260, 360);
    w.PaintPreview(target.dc);
    EXPECT_EQ(target.Rgb(5, 5), 0x808080u);
    EXPECT_EQ(target.Rgb(25, 25), 0xFFFFFFu);
    EXPECT_EQ(target.Rgb(20 + 199, 100), 0u); // the shadow: the page's last column and the next
    EXPECT_EQ(target.Rgb(20 + 200, 100), 0u);
    EXPECT_EQ(target.Rgb(20 + 100, 20 + 300), 0u); // and the row below it
    const std::vector<std::uint32_t> unselected = target.Copy();
    w.selectedBox = box;
    w.PaintSelection(target.dc);
    const std::vector<std::uint32_t> marked = target.Copy();
    EXPECT_NE(marked, unselected);
    const RECT r = w.PageToScreen(box->rect);
    EXPECT_NE(target.Rgb(r.left - 2, r.top - 2), unselected[static_cast<std::size_t>(r.top - 2) * 260 + r.left - 2]);
    w.PaintSelection(target.dc);
    EXPECT_EQ(target.Copy(), unselected);
}

// An editor picture of 200 x 100 in a square box whose aspect was let go: the preview shows the
// whole width stretched onto the box, as the printout does; a box keeping the aspect shows it as the
// renderer draws it.
TEST_F(LayoutPrintPaintTest, EditorBoxesThatLostTheAspectShowTheWholePictureStretched)
{
    WriteIni("RasterShow=0\n");
    LW::Picture picture(GSize(200, 100));
    std::uint32_t* bits = picture.GetLayer(0)->GetPixMap()->GetBits();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            bits[y * 200 + x] = x < 100 ? 0xFFFF0000u : 0xFF0000FFu;
    TLayoutPrint w(nullptr);
    OneToOne(w);
    w.AddEditorPictureBox(&picture, 0, 0, false);
    ASSERT_EQ(w.boxes.size(), 1u);
    PrintImgDef* box = w.boxes[0].get();
    const std::uint32_t red = 0xFF0000u, blue = 0x0000FFu;
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 40)
                return false;
        return true;
    };
    const struct {
        bool keepAspect;
        RECT rect;
        int leftX, rightX;
    } cases[] = {
        {false, RECT{10, 10, 110, 110}, 20, 100}, // square: both halves, squeezed
        {true, RECT{10, 10, 210, 110}, 20, 200},  // its own proportions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keepAspect);
        box->keepAspect = c.keepAspect;
        box->rect = c.rect;
        PaintTarget target(260, 160, 0x00FF00u);
        w.PaintBox(box, target.dc, RECT{0, 0, 260, 160});
        EXPECT_TRUE(near(target.Rgb(c.leftX, 60), red)) << std::hex << target.Rgb(c.leftX, 60);
        EXPECT_TRUE(near(target.Rgb(c.rightX, 60), blue)) << std::hex << target.Rgb(c.rightX, 60);
        EXPECT_TRUE(near(target.Rgb(c.rightX, 105), blue)) << "the box is covered to its bottom";
    }
    w.boxes.clear();
}

// Through the window on the display: the cursor tells what a press would do; a drag of the
// selected box's corner handle shows a dotted outline while it moves and resizes the box on
// release; typed positions move and size the box, a width of 0 giving 8 page pixels.
TEST_F(LayoutPrintPaintTest, MouseCursorsDragOutlinesAndTypedPositions)
{
    WriteIni("RasterShow=0\nRasterAlign=0\n");
    TLayoutPrint w(nullptr);
    w.Show();
    PumpMessages();
    w.UpdatePageGeometry();
    ASSERT_GT(w.previewPage.right, 0);
    FileBox(w, 200, 100, RECT{1000, 1000, 3000, 2000}, [](int, int) { return 0xFF2080E0u; });
    w.SelectBox(w.boxes[0].get());
    PumpMessages();
    const RECT s = w.PageToScreen(w.boxes[0]->rect);
    const struct {
        int x, y;
        TCursor cursor;
    } cases[] = {{(s.left + s.right) / 2, (s.top + s.bottom) / 2, crSizeAll},
                 {s.left, s.top, crSizeNWSE},
                 {s.right, s.bottom, crSizeNWSE},
                 {s.right, s.top, crSizeNESW},
                 {s.left, s.bottom, crSizeNESW},
                 {s.right + 20, s.bottom + 20, crArrow}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        MouseAt(w.PreviewArea, c.x, c.y);
        EXPECT_EQ(w.PreviewScrollBox->Cursor(), c.cursor);
    }

    // The bottom-right handle dragged 10 pixels right and down.
    PrintImgDef* box_ = w.boxes[0].get();
    // Black pixels of the paint box's row y between two columns, as presented.
    auto blackOfRow = [&](int y, int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += (ControlPixel(w.PreviewArea, x, y) & 0xFFFFFFu) == 0;
        return n;
    };
    const int rowBelow = s.bottom + 9; // inside the outline's bottom edge, below the box
    EXPECT_EQ(blackOfRow(rowBelow, s.left + 4, s.right), 0);
    PressAt(w.PreviewArea, s.right, s.bottom);
    EXPECT_EQ(w.dragMode, 2);
    MouseAt(w.PreviewArea, s.right + 10, s.bottom + 10);
    const RECT outline = w.PageToScreen(w.ResizedBoxRect(box_, s.right + 10, s.bottom + 10, 2));
    EXPECT_EQ(w.lastOutline.left, outline.left);
    EXPECT_EQ(w.lastOutline.right, outline.right);
    EXPECT_EQ(w.PreviewScrollBox->Cursor(), crSizeNWSE);
    ASSERT_EQ(outline.bottom - 1, rowBelow);
    EXPECT_GT(blackOfRow(rowBelow, s.left + 4, s.right), 5); // the dotted outline is on the screen
    const RECT expected = w.ResizedBoxRect(box_, s.right + 10, s.bottom + 10, 2);
    ReleaseAt(w.PreviewArea, s.right + 10, s.bottom + 10);
    EXPECT_EQ(box_->rect.right, expected.right);
    EXPECT_EQ(box_->rect.bottom, expected.bottom);
    EXPECT_GT(box_->rect.right, 3000);
    EXPECT_EQ(box_->rect.left, 1000);
    EXPECT_EQ(w.dragMode, -1);
    EXPECT_EQ(w.lastOutline.left, -1);

    // Typed values, in millimetres at 600 dpi.
    auto type = [&](TFloatEdit* edit, const char* text) {
        edit->SetFocus();
        PumpMessages();
        SendMessageA(edit->Handle(), EM_SETSEL, 0, -1);
        lwplatform::InjectText(text);
        PumpMessages();
    };
    type(w.XPosEdit, "10");
    EXPECT_EQ(box_->rect.left, static_cast<int>(10 / 25.4 * 600));
    EXPECT_EQ(box_->rect.right - box_->rect.left, expected.right - 1000);
    type(w.WidthEdit, "0");
    EXPECT_EQ(box_->rect.right - box_->rect.left, 8);
    box_->keepAspect = true; // aspect 2: the height follows a typed width
    type(w.WidthEdit, "50");
    const int width = box_->rect.right - box_->rect.left;
    EXPECT_EQ(width, static_cast<int>(50 / 25.4 * 600));
    EXPECT_EQ(box_->rect.bottom - box_->rect.top, width / 2);
    EXPECT_NEAR(w.HeightEdit->Position(), (width / 2 + 1) / 600.0 * 25.4, 0.01);
    w.Hide();
    w.boxes.clear();
    w.selectedBox = nullptr;
}

// For review: the window with two file boxes on the page, the raster dots, the margin outline and
// the second box selected; both pictures' colours show in the preview.
TEST_F(LayoutPrintPaintTest, ScreenshotOfThePagePreview)
{
    WriteIni("RasterShow=1\nRasterWidth=10\nRasterHeight=10\n");
    TLayoutPrint w(nullptr);
    w.Show();
    PumpMessages();
    FileBox(w, 64, 48, RECT{600, 700, 2600, 2200}, [](int x, int y) {
        return x < 32 ? (y < 24 ? 0xFFE02020u : 0xFF2040E0u) : (y < 24 ? 0xFF20C040u : 0xFFF0D020u);
    });
    FileBox(w, 40, 60, RECT{2800, 3000, 4300, 5250}, [](int x, int y) { return 0xFF000000u | ((x * 6) << 16) | ((y * 4) << 8) | 0x80u; });
    w.SelectBox(w.boxes[1].get());
    const QImage shot = lwtest::ShowAndShoot(w);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "print_layout_preview.png"));
    int red = 0, yellow = 0, dots = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            red += p == qRgb(0xE0, 0x20, 0x20);
            yellow += p == qRgb(0xF0, 0xD0, 0x20);
            dots += p == qRgb(0, 0, 0);
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(yellow, 100);
    EXPECT_GT(dots, 50);
    w.Hide();
    w.boxes.clear();
    w.selectedBox = nullptr;
}
