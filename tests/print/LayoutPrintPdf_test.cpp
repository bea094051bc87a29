// A real print through Qt's PDF engine, checked with poppler's tools: one A4 page whose picture
// boxes show their colours at the places the box rectangles give, white margins, text in the header
// and footer bands, and no seam between the bands of a picture at the printer's own resolution.
#include "tests/controls/ControlsTestSupport.h"

#include "document/Layer.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrinter.h"
#include "print/LayoutPrint.h"
#include "print/LayoutPrintHost.h"
#include "tests/support/OutsideTools.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// Supplies what the print window asks of the surrounding program. Only the settings file varies,
// and every other answer is a constant. SetLayoutPrintHost receives a plain pointer to it, so the
// object has to stay alive until the test sets the host back to null.
class PdfHostLayoutPrint final : public LayoutPrintHost {
public:
    GFileName iniFile;
    GFileName SettingsIniFile() const override { return iniFile; }
    GString FormatWithTitle(int) const override { return "Lumidarwell afbeelding"; }
    void Count(const GString&) override {}
    bool JpxEnabled() const override { return false; }
    COLORREF WorkspaceColor() const override { return 0x777777; }
    RECT MainWindowBounds() const override { return RECT{}; }
    bool MainWindowMinimized() const override { return false; }
    bool MainWindowMaximized() const override { return false; }
};

// Looks in /usr/bin only, so a tool installed elsewhere on the PATH counts as absent.
bool ToolThereLayoutPrintPdf(const char* tool)
{
    return std::filesystem::exists(std::string("/usr/bin/") + tool);
}

// An empty result stands for failure: the program did not start, ran past 120 seconds or returned
// a nonzero exit code. A successful run that prints nothing, as pdftoppm does when it writes to a
// file, gives "ok" so that callers can test isEmpty() alone.
QByteArray RunLayoutPrintPdf(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QByteArray();
    const QByteArray output = p.readAllStandardOutput();
    return output.isEmpty() ? QByteArray("ok") : output;
}

// Returns the largest difference among red, green and blue, so one channel that is off cannot be
// averaged away by the others. Alpha is ignored.
int DistanceLayoutPrintPdf(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The four quadrants: red, green, blue, yellow.
std::uint32_t QuadrantLayoutPrintPdf(int x, int y)
{
    const bool right = x >= 100, bottom = y >= 100;
    return !right && !bottom ? 0xFFFF0000 : right && !bottom ? 0xFF00FF00 : !right ? 0xFF0000FF : 0xFFFFFF00;
}

class LayoutPrintPdf : public ControlsTest {};

} // namespace

// The hooks stand in for the printer list, the save dialog and the message boxes, so PrintPage
// runs without a user. The window prints three boxes to one PDF, the hooks are taken down, and
// only then is the file examined: its page data with pdfinfo, its pixels with pdftoppm at 150 and
// 600 dpi.
TEST_F(LayoutPrintPdf, OnePageOfBoxesHeaderAndFooterWithoutSeams)
{
    LW_REQUIRE_OUTSIDE(ToolThereLayoutPrintPdf("pdfinfo") && ToolThereLayoutPrintPdf("pdftoppm"), "pdfinfo and pdftoppm (poppler-utils)");
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lw_layout_print_pdf";
    // Clearing the folder first keeps a page.pdf left by an earlier run from satisfying the exists
    // check after printing.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    PdfHostLayoutPrint host;
    host.iniFile = GFileName(lwplatform::FromHostPath((dir / "settings.ini").string()).c_str());
    SetLayoutPrintHost(&host);
    // The one printer on offer has A4 paper and 600 dpi, which is the unit of all box rectangles
    // and page positions below.
    lwplatform::SetPrinterListHook([] {
        return std::vector<lwplatform::PrinterDescription>{{lwplatform::kPdfPrinterName, "winspool", "PDF:", true, {DMPAPER_A4}, {600}}};
    });
    const std::string out = (dir / "page.pdf").string();
    const std::string windowsOut = lwplatform::FromHostPath(out);
    lwplatform::SetFileDialogHook([&](const lwplatform::FileDialogRequest&, const lwplatform::FileDialogDriver&) {
        lwplatform::FileDialogAnswer a;
        a.names = {windowsOut};
        return a;
    });
    std::vector<std::string> boxes;
    // Messages are recorded and answered with OK, so one that appears during printing fails the
    // test instead of waiting for a click.
    lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    // Two generated files: the quadrants, and a horizontal gradient of 600 x 100 (bands of 27 rows).
    const auto previous = TLayoutPrint::SetThumbnailLoader(
        [](const GFileName& file, Thumbnail& info, bool pixels, const GSize& size, std::uint32_t* buffer) {
            const bool gradient = std::string(file.c_str()).find("gradient") != std::string::npos;
            info = Thumbnail();
            info.width = gradient ? 600 : 200;
            info.height = gradient ? 100 : 200;
            info.xResolution = info.yResolution = 300;
            info.bitsPerPixel = 24;
            // Without pixels only the dimensions are filled in. The patterns are computed from
            // buffer coordinates and are not scaled to the requested size. In the gradient x = 300
            // gives 300 * 255 / 599 = 127, and the multiplication copies that value into all three
            // channels: 0x7F7F7F.
            if (pixels)
                for (int y = 0; y < size.cy; ++y)
                    for (int x = 0; x < size.cx; ++x)
                        buffer[y * size.cx + x] = gradient ? 0xFF000000u | (static_cast<std::uint32_t>(x * 255 / 599) * 0x010101u)
                                                           : QuadrantLayoutPrintPdf(x, y);
            return true;
        });
    // One character is content enough, because the loader above makes up size and pixels from the
    // name alone.
    for (const char* name : {"quadrants.bmp", "gradient.bmp"})
        std::ofstream(dir / name) << "x";

    LW::Picture picture(GSize(100, 100));
    picture.SetResolution(300, 300);
    for (int i = 0; i < 100 * 100; ++i)
        picture.GetLayer(0)->GetPixMap()->GetBits()[i] = 0xFF00FFFF;
    // Magenta over the whole cyan picture: if this layer were printed, the check for cyan further
    // down would see red at 255 instead of 0.
    auto* hidden = new LW::Object(GPoint(0, 0), GSize(100, 100), &picture);
    for (int i = 0; i < 100 * 100; ++i)
        hidden->GetPixMap()->GetBits()[i] = 0xFFFF00FF;
    hidden->SetVisible(false);
    picture.InsertLayer(hidden, -1);

    TLayoutPrint::ForgetChosenPrinter();
    {
        // The inner block destroys the window before the loader, the hooks and the host it works
        // with are taken away.
        TLayoutPrint w(nullptr);
        ASSERT_NE(w.printerDC, nullptr);
        w.UpdatePageGeometry();
        w.headerText = "Kopregel van de pagina";
        w.footerText = "Voetregel van de pagina";
        ASSERT_TRUE(w.AddFileBox(lwplatform::FromHostPath((dir / "quadrants.bmp").string()).c_str(), "", 0, 0, false));
        ASSERT_TRUE(w.AddFileBox(lwplatform::FromHostPath((dir / "gradient.bmp").string()).c_str(), "", 0, 0, false));
        w.AddEditorPictureBox(&picture, 0, 0, false);
        ASSERT_EQ(w.boxes.size(), 3u);
        // Right and bottom are inclusive: 800 + 1200 - 1 = 1999. Each picture pixel covers 6 x 6
        // page pixels, so the quadrants meet at x = 1400 and y = 1600, and the positions sampled
        // later lie well inside them.
        w.boxes[0]->rect = RECT{800, 1000, 1999, 2199}; // 200 x 200 pixels on 1200 x 1200
        w.boxes[1]->rect = RECT{800, 3000, 3199, 3399};  // 600 x 100 on 2400 x 400
        w.boxes[2]->rect = RECT{2400, 1000, 2999, 1599}; // 100 x 100 on 600 x 600
        w.PrintPage();
        EXPECT_TRUE(boxes.empty());
    }
    TLayoutPrint::SetThumbnailLoader(previous);
    lwplatform::SetFileDialogHook(nullptr);
    lwplatform::SetPrinterListHook(nullptr);
    lwplatform::SetMessageBoxHook({});
    SetLayoutPrintHost(nullptr);
    TLayoutPrint::ForgetChosenPrinter();
    ASSERT_TRUE(std::filesystem::exists(out));

    const QString info = QString::fromUtf8(RunLayoutPrintPdf("pdfinfo", {QString::fromStdString(out)}));
    // The newline in the pattern keeps a count such as 10 or 12 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();

    // At 150 dpi a page pixel at 600 dpi is a quarter: the box colours, white margins, dark text.
    const QString png = QString::fromStdString((dir / "page150").string());
    // With -singlefile no page number is added to the name, so the image is found at the given
    // path plus ".png".
    ASSERT_FALSE(RunLayoutPrintPdf("pdftoppm", {"-r", "150", "-png", "-singlefile", QString::fromStdString(out), png}).isEmpty());
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    auto at = [&](int x600, int y600) { return page.pixel(x600 / 4, y600 / 4); };
    const int tolerance = 24;
    EXPECT_LE(DistanceLayoutPrintPdf(at(1100, 1100), qRgb(255, 0, 0)), tolerance);
    EXPECT_LE(DistanceLayoutPrintPdf(at(1700, 1100), qRgb(0, 255, 0)), tolerance);
    EXPECT_LE(DistanceLayoutPrintPdf(at(1100, 1900), qRgb(0, 0, 255)), tolerance);
    EXPECT_LE(DistanceLayoutPrintPdf(at(1700, 1900), qRgb(255, 255, 0)), tolerance);
    EXPECT_LE(DistanceLayoutPrintPdf(at(2700, 1300), qRgb(0, 255, 255)), tolerance); // the hidden layer is not printed
    EXPECT_LE(DistanceLayoutPrintPdf(at(100, 4000), qRgb(255, 255, 255)), 2);        // the left margin
    // One dark pixel anywhere across the page width is enough. The boxes lie between y = 1000 and
    // y = 3399, outside both bands searched, so they cannot be mistaken for text.
    auto darkIn = [&](int top600, int bottom600) {
        for (int y = top600 / 4; y < bottom600 / 4; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    // 8 mm at 600 dpi, cut to 188. The header is sought from 188 to 388 and the footer from 6628
    // to 6828, on an A4 page 7016 pixels high.
    const int margin = static_cast<int>(8 / 25.4 * 600);
    EXPECT_TRUE(darkIn(margin, margin + 200)) << "the header";
    EXPECT_TRUE(darkIn(7016 - margin - 200, 7016 - margin)) << "the footer";

    // The gradient at the printer's resolution: every row alike, no row of a band's edge apart.
    const QString crop = QString::fromStdString((dir / "crop600").string());
    // The crop takes the gradient box's full height but stays 20 pixels inside its left and right
    // edges, so the white beside the box does not enter the comparison.
    ASSERT_FALSE(RunLayoutPrintPdf("pdftoppm", {"-r", "600", "-x", "820", "-y", "3000", "-W", "2360", "-H", "400", "-png",
                                                "-singlefile", QString::fromStdString(out), crop})
                     .isEmpty());
    const QImage box(crop + ".png");
    ASSERT_FALSE(box.isNull());
    int worstRow = -1;
    double worst = 0;
    // The gradient changes only along x, so neighbouring rows should be nearly equal. Bands of 27
    // picture rows, at 4 page pixels each, would meet at crop rows 108, 216 and 324.
    for (int y = 1; y < box.height() - 1; ++y) {
        double sum = 0;
        for (int x = 0; x < box.width(); ++x)
            sum += std::abs(qGray(box.pixel(x, y)) - qGray(box.pixel(x, y - 1)));
        // Averaging over the row lets a stray pixel count for little, at most 255 / 2360 or about
        // 0.1, while a white line across the gradient would give roughly 127, far above the limit
        // of 8.
        const double mean = sum / box.width();
        if (mean > worst) {
            worst = mean;
            worstRow = y;
        }
    }
    EXPECT_LT(worst, 8.0) << "row " << worstRow << " differs from the row above";
    std::filesystem::remove_all(dir);
}
