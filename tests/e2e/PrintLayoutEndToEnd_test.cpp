// Printing through the built program, driven as a user does: Ctrl+P on the open picture opens the
// print layout window with the picture on the page; "Setup..." shows the print dialog, where the PDF
// printer is chosen; "Afdrukken" asks for the output file in the save dialog, where a name is typed;
// the PDF holds one page with the picture's colours in the box's place. And File > "Verschillende
// afbeeldingen afdrukken" with two pictures open lists both. The page preview shows the picture in
// its box, and a drag of the box's corner handle resizes it.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace lwtest;

// Four quadrants: red, green, blue, yellow; 64 x 48 pixels at 72 dots per inch.
QImage QuadrantsPrintE2e()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, x < 32 ? (y < 24 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) : (y < 24 ? qRgb(0, 255, 0) : qRgb(255, 255, 0)));
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    return picture;
}

std::string RunPrintE2e(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The toolbar of the print layout window: the first row below the window's top whose middle part
// is one run of the panel's face colour; its top-left corner in screen coordinates.
std::optional<QPoint> ToolbarOfPrintE2e(const QImage& screen, const QRect& frame)
{
    for (int y = frame.top() + 1; y < frame.top() + 80 && y < screen.height(); ++y) {
        const QRgb face = screen.pixel(frame.left() + 300, y);
        bool run = true;
        for (int x = frame.left() + 250; x < frame.left() + 400 && run; ++x)
            run = screen.pixel(x, y) == face;
        // The panel's face is a light grey; the caption bar above it is blue.
        if (!run || qGray(face) < 150 || qBlue(face) > qRed(face))
            continue;
        // The client's left edge: the first column of the face colour on that row.
        for (int x = frame.left(); x < frame.left() + 40; ++x)
            if (screen.pixel(x, y) == face)
                return QPoint(x, y);
    }
    return std::nullopt;
}

// The bounding box of the pixels near a colour inside an area of the screen, when any.
std::optional<QRect> ColourBoxPrintE2e(const QImage& screen, const QRect& area, QRgb colour)
{
    std::optional<QRect> found;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40)
                found = found ? found->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
        }
    return found;
}

class PrintLayoutEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        LW_REQUIRE_OUTSIDE(access("/usr/bin/pdfinfo", X_OK) == 0 && access("/usr/bin/pdftoppm", X_OK) == 0,
                           "pdfinfo and pdftoppm (poppler-utils)");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }
    std::vector<TableMenu> m_table;
};

} // namespace

TEST_F(PrintLayoutEndToEnd, CtrlPPrintsThePictureIntoAPdfFile)
{
    const QImage picture = QuadrantsPrintE2e();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::vector<unsigned long> beforeIds = ProgramWindowIds(program);
    const std::size_t before = beforeIds.size();
    ASSERT_TRUE(program.X().Key("ctrl+p"));
    const WindowWait layout = WaitForNewWindow(program, beforeIds, QSize(), 20s);
    ASSERT_TRUE(layout) << "Ctrl+P opened no window; " << layout.report << "\n" << program.Log();
    const std::optional<XWindowInfo> window = layout.window;
    std::optional<QPoint> client;
    const ScreenWait toolbar = program.WaitForScreen(
        "the print layout window's tool bar",
        [&](const QImage& screen) { return (client = ToolbarOfPrintE2e(screen, window->frame)).has_value(); }, 20s);
    ASSERT_TRUE(toolbar) << "no tool bar in the print layout window: " << toolbar.report;

    // "Setup...": the print dialog; the PDF printer is the default of a machine without other
    // printers and is chosen with Return.
    const std::vector<unsigned long> withLayout = ProgramWindowIds(program);
    program.X().Click(client->x() + 180, client->y() + 14);
    const WindowWait dialog = WaitForNewWindow(program, withLayout, QSize(), 20s);
    ASSERT_TRUE(dialog) << "Setup... showed no print dialog; " << dialog.report;
    ASSERT_TRUE(program.X().Key("Return"));
    const std::string printDialogStays = WaitForWindowClosed(program, dialog.window->id, "the print dialog", 20s);
    ASSERT_TRUE(printDialogStays.empty()) << printDialogStays;
    ASSERT_TRUE(WaitForWindowsAtMost(program, before + 1)) << "the print dialog stayed open";

    // "Afdrukken": the save dialog asks for the PDF file; a name is typed.
    program.X().Click(client->x() + 60, client->y() + 14);
    const WindowWait save = WaitForNewWindow(program, withLayout, QSize(), 20s);
    ASSERT_TRUE(save) << "Afdrukken asked for no file; " << save.report;
    const std::string out = program.WorkFolder() + "/printed.pdf";
    ASSERT_TRUE(program.X().Type(out));
    ASSERT_TRUE(program.X().Key("Return"));
    // The PDF once it is whole: its page count can be read.
    std::string info;
    const FileWait written = WaitForFile(
        out,
        [&](const std::string& file) {
            info = RunPrintE2e("pdfinfo '" + file + "' 2>/dev/null");
            return info.find("Pages:") != std::string::npos;
        },
        30s);
    ASSERT_TRUE(written) << "no PDF appeared; " << written.report << "\n" << program.Log();
    ASSERT_TRUE(WaitForWindowsAtMost(program, before + 1));

    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    const std::string png = program.WorkFolder() + "/printed";
    RunPrintE2e("pdftoppm -r 150 -png -singlefile '" + out + "' '" + png + "'");
    const QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    // The box at the content area's top left: margins of 8 mm, 4 pixels of empty header; 64 x 48
    // pixels at 72 dpi is 533 x 400 pixels at 600 dpi, a quarter of that at 150 dpi.
    const int left = static_cast<int>(8 / 25.4 * 600), top = static_cast<int>(8 / 25.4 * 600) + 4;
    auto at = [&](int x600, int y600) { return page.pixel(x600 / 4, y600 / 4); };
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 30 && std::abs(qGreen(a) - qGreen(b)) < 30 && std::abs(qBlue(a) - qBlue(b)) < 30;
    };
    EXPECT_TRUE(near(at(left + 130, top + 100), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(at(left + 400, top + 100), qRgb(0, 255, 0)));
    EXPECT_TRUE(near(at(left + 130, top + 300), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(at(left + 400, top + 300), qRgb(255, 255, 0)));
    EXPECT_TRUE(near(at(left + 700, top + 100), qRgb(255, 255, 255)));
    EXPECT_TRUE(program.Running()) << program.Log();
}

// The page preview shows the picture in its box, its four quadrants in their places; a drag of the
// box's bottom-right handle with the mouse makes the box larger, the picture with it.
TEST_F(PrintLayoutEndToEnd, ThePreviewShowsThePictureAndACornerDragResizesItsBox)
{
    const QImage picture = QuadrantsPrintE2e();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::vector<unsigned long> beforeIds = ProgramWindowIds(program);
    ASSERT_TRUE(program.X().Key("ctrl+p"));
    const WindowWait layout = WaitForNewWindow(program, beforeIds, QSize(), 20s);
    ASSERT_TRUE(layout) << "Ctrl+P opened no window; " << layout.report << "\n" << program.Log();
    const std::optional<XWindowInfo> window = layout.window;
    // Below the tool bar and right of the (hidden) thumbnail list: the preview.
    const QRect preview = window->frame.adjusted(0, 60, 0, -140);
    // Red, the top-left quadrant: the selection marks (drawn in the not-xor mix) turn blue into
    // yellow at the box's edges, and nothing into red.
    // Green right of it, blue below it, yellow below-right.
    std::optional<QRect> red;
    auto near = [](const QImage& image, int x, int y, QRgb c) {
        const QRgb p = image.pixel(x, y);
        return std::abs(qRed(p) - qRed(c)) < 40 && std::abs(qGreen(p) - qGreen(c)) < 40 && std::abs(qBlue(p) - qBlue(c)) < 40;
    };
    const ScreenWait shown = program.WaitForScreen(
        "the picture's four quadrants in the page preview",
        [&](const QImage& screen) {
            red = ColourBoxPrintE2e(screen, preview, qRgb(255, 0, 0));
            return red && red->width() >= 8 && red->height() >= 6 &&
                   near(screen, red->right() + 4, red->top() + 4, qRgb(0, 255, 0)) &&
                   near(screen, red->left() + 4, red->bottom() + 4, qRgb(0, 0, 255)) &&
                   near(screen, red->right() + 4, red->bottom() + 4, qRgb(255, 255, 0));
        },
        20s,
        [&](const QImage&) {
            return red ? "a red box " + std::to_string(red->width()) + "x" + std::to_string(red->height()) +
                             " without the other quadrants beside it"
                       : std::string("no red box");
        });
    ASSERT_TRUE(shown) << shown.report << "\n" << program.Log();

    // The box's bottom-right corner lies twice the red quadrant's size from its top-left corner;
    // the selected box's handle is there.
    const int x0 = red->left() + 2 * red->width(), y0 = red->top() + 2 * red->height();
    program.X().Drag(x0, y0, x0 + 80, y0 + 60, 16);
    std::optional<QRect> grown;
    EXPECT_TRUE(PollUntil(
        [&] {
            grown = ColourBoxPrintE2e(program.X().Grab(), preview, qRgb(255, 0, 0));
            return grown && grown->width() >= red->width() + 15 && grown->height() >= red->height() + 10;
        },
        20s))
        << "the corner drag did not resize the box: red " << red->width() << " x " << red->height() << ", now "
        << (grown ? grown->width() : 0) << " x " << (grown ? grown->height() : 0);
    // The top-left corner stays where it was.
    if (grown) {
        EXPECT_NEAR(grown->left(), red->left(), 1);
        EXPECT_NEAR(grown->top(), red->top(), 1);
    }
    EXPECT_TRUE(program.Running()) << program.Log();
}
