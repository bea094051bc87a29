// Texts the user reads and edits in the built program. The image browser's thumbnails name the
// colours of pictures of every common layout by the depth they load as: a 24-bit PNG, TIFF and
// JPEG, a PNG and a TIFF of 16-bit samples and a 32-bit icon all carry the JPEG's "80x60x16M"
// line, pixel for pixel, while an 8-bit grey PNG's "80x60x256" line differs. The tutor's
// picture-size page's number field takes Ctrl+A: the whole text is selected (Ctrl+C copies all of
// it) and a typed value replaces it.
#include <gtest/gtest.h>

#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/imageio/TiffBytes.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QColor>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace lwtest;

// The label line's band above a thumbnail's picture: the cell is wider than the picture, the line
// sits between the cell's top and the picture.
constexpr int kLabelsE2EBandAbove = 20;
constexpr int kLabelsE2EBandHeight = 17;
constexpr int kLabelsE2EBandMargin = 12;

struct LabelsE2EPicture {
    const char* name;
    QRgb colour;
};

// The dark pixels (the text) of the label band above the picture found in the colour, as points
// relative to the picture's top left corner; empty when the picture is not on the screen.
std::set<std::pair<int, int>> LabelsE2ELabelText(const QImage& screen, const QRect& list, QRgb colour)
{
    std::set<std::pair<int, int>> text;
    const QRect picture = BrowserE2EColourBox(screen, list, colour, 10);
    if (picture.width() < 60)
        return text;
    const QRect band(picture.left() - kLabelsE2EBandMargin, picture.top() - kLabelsE2EBandAbove,
                     picture.width() + 2 * kLabelsE2EBandMargin, kLabelsE2EBandHeight);
    const QRect within = band.intersected(screen.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110)
                text.insert({x - picture.left(), y - picture.top()});
        }
    return text;
}

// The Tasks menu's fourth sub-menu and its picture-size entry; the percent row's width edit from
// the panel's left and the header's top (as the tutor's size-limit test finds them).
constexpr int kLabelsE2EFormatSubMenu = 4;
constexpr int kLabelsE2EPictureSizeEntry = 3;
constexpr int kLabelsE2EPercentRowY = 127;
constexpr int kLabelsE2EWidthPercentX = 98;

std::optional<QPoint> LabelsE2EFooterCorner(const QImage& screen)
{
    for (int y = screen.height() - 1; y >= 0; --y) {
        int run = 0;
        for (int x = 0; x < screen.width() / 2; ++x) {
            run = (screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u ? run + 1 : 0;
            if (run == 200)
                return QPoint(x - 199, y);
        }
    }
    return std::nullopt;
}

int LabelsE2EHeaderTop(const QImage& screen, int x)
{
    for (int y = 0; y < screen.height(); ++y)
        if ((screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u)
            return y;
    return -1;
}

// The X clipboard's text once it is `want`; the last text read at the bound.
std::string LabelsE2EClipboardOnce(ProgramHarness& program, const std::string& want)
{
    std::string text;
    PollUntil([&] { return (text = BrowserE2EClipboardText(program.DisplayName())) == want; }, std::chrono::seconds(5));
    return text;
}

} // namespace

TEST(BrowserLabelsEndToEnd, EveryTrueColourPictureIsLabelled16M)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    ProgramHarness program;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string picsHost = program.ScratchPath() + "/profile/c/pics";
    std::filesystem::create_directories(picsHost);
    // Every picture 80 x 60 of a colour of its own, so that every label reads "80x60x…".
    const LabelsE2EPicture jpeg{"a.jpg", qRgb(220, 30, 30)};
    const LabelsE2EPicture trueColour[] = {
        {"b.png", qRgb(30, 200, 60)}, {"c.tif", qRgb(40, 60, 220)}, {"d.png", qRgb(230, 200, 20)},
        {"e.tif", qRgb(200, 40, 200)}, {"f.ico", qRgb(20, 200, 210)},
    };
    const LabelsE2EPicture grey{"g.png", qRgb(128, 128, 128)};
    const auto save = [&](const LabelsE2EPicture& p, QImage::Format format, const char* kind) {
        QImage image(80, 60, format);
        image.fill(QColor(p.colour));
        ASSERT_TRUE(image.save(QString::fromStdString(picsHost + "/" + p.name), kind)) << p.name;
    };
    ASSERT_NO_FATAL_FAILURE(save(jpeg, QImage::Format_RGB32, "JPEG"));
    ASSERT_NO_FATAL_FAILURE(save(trueColour[0], QImage::Format_RGB32, "PNG"));  // 8-bit RGB
    ASSERT_TRUE(tiffbytes::Write(picsHost + "/" + trueColour[1].name,
                                 tiffbytes::Layout{80, 60, 3, 8, 2, -1, trueColour[1].colour & 0xFFFFFFu}));
    ASSERT_NO_FATAL_FAILURE(save(trueColour[2], QImage::Format_RGBX64, "PNG")); // 16-bit RGB
    ASSERT_TRUE(tiffbytes::Write(picsHost + "/" + trueColour[3].name,
                                 tiffbytes::Layout{80, 60, 3, 16, 2, -1, trueColour[3].colour & 0xFFFFFFu}));
    ASSERT_NO_FATAL_FAILURE(save(trueColour[4], QImage::Format_ARGB32, "ICO"));
    ASSERT_NO_FATAL_FAILURE(save(grey, QImage::Format_Grayscale8, "PNG"));

    const std::string user = BrowserE2EUserFolderOf(program.ScratchPath());
    ASSERT_FALSE(user.empty());
    {
        GIniFile settings(GFileName(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str()));
        settings.WriteInt("ImageBrowser", "FloatXPos", 60);
        settings.WriteInt("ImageBrowser", "FloatYPos", 70);
        settings.WriteInt("ImageBrowser", "FloatDX", 900);
        settings.WriteInt("ImageBrowser", "FloatDY", 640);
        settings.WriteString("RecentFiles", "ImgBrowserDir", "C:\\pics\\");
    }
    std::string seen;
    ASSERT_TRUE(program.X().Key("ctrl+b"));
    const std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: " + picsHost, &seen);
    ASSERT_TRUE(browser) << "no browser on the folder; " << seen;
    const QRect list(browser->frame.left() + 180, browser->frame.top() + 60, browser->frame.width() - 190,
                     browser->frame.height() - 100);

    // Every thumbnail drawn with its label, each label the same in two reads in a row.
    QImage screen;
    const auto labelOf = [&](const LabelsE2EPicture& p) { return LabelsE2ELabelText(screen, list, p.colour); };
    std::vector<std::set<std::pair<int, int>>> lastLabels;
    int labelled = 0;
    const ScreenWait shown = program.WaitForScreen(
        "every thumbnail drawn with its label",
        [&](const QImage& now) {
            screen = now;
            std::vector<std::set<std::pair<int, int>>> labels = {labelOf(jpeg), labelOf(grey)};
            for (const LabelsE2EPicture& p : trueColour)
                labels.push_back(labelOf(p));
            labelled = 0;
            for (const auto& label : labels)
                labelled += !label.empty();
            const bool same = labels == lastLabels;
            lastLabels = std::move(labels);
            return same && labelled == static_cast<int>(lastLabels.size());
        },
        std::chrono::seconds(30),
        [&](const QImage&) {
            return std::to_string(labelled) + " of " + std::to_string(lastLabels.size()) + " thumbnails with a label";
        });
    ASSERT_TRUE(shown) << "not every thumbnail is drawn with a label; " << shown.report;

    const std::set<std::pair<int, int>> reference = labelOf(jpeg);
    for (const LabelsE2EPicture& p : trueColour)
        EXPECT_TRUE(labelOf(p) == reference) << p.name << "'s label is not the JPEG's \"80x60x16M\"; "
                                         << SaveTestGrab(screen, "labels");
    // The comparison tells texts apart: the grey picture's "80x60x256" is another line.
    EXPECT_FALSE(labelOf(grey) == reference) << SaveTestGrab(screen, "grey-label");
    EXPECT_TRUE(program.Running()) << program.Log();
}

TEST(BrowserLabelsEndToEnd, TutorSizeFieldTakesCtrlA)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/bin/xclip"), "/usr/bin/xclip");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty());
    QImage original(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            original.setPixel(x, y, qRgb((x * 3) & 255, (y * 5) & 255, (x * y) & 255));
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        ASSERT_TRUE(original.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(WaitForPictureOnScreen(program, original)) << "the picture is not shown";
    {
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(table, "TasksMI").menu));
        ASSERT_TRUE(menus.Highlight(kLabelsE2EFormatSubMenu, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(kLabelsE2EPictureSizeEntry, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }
    // The page drawn: its footer and its header, the footer where it stays (two reads in a row).
    std::optional<QPoint> footer;
    std::optional<QPoint> lastFooter;
    int top = -1;
    const ScreenWait page = program.WaitForScreen(
        "the picture-size page with its footer and header",
        [&](const QImage& now) {
            footer = LabelsE2EFooterCorner(now);
            const bool same = footer && footer == lastFooter;
            lastFooter = footer;
            top = footer ? LabelsE2EHeaderTop(now, footer->x() + 100) : -1;
            return same && top >= 0;
        },
        std::chrono::seconds(10),
        [&](const QImage&) { return footer ? "a footer, header top " + std::to_string(top) : std::string("no page footer"); });
    ASSERT_TRUE(page) << page.report << "\n" << program.Log();
    const QPoint widthPercent(footer->x() + kLabelsE2EWidthPercentX, top + kLabelsE2EPercentRowY);

    // The caret at the end of "100", then Ctrl+A and Ctrl+C: the whole text is copied.
    const QRect edit(widthPercent.x() - 25, widthPercent.y() - 8, 50, 16);
    const QImage unfocused = program.X().Grab(edit);
    program.X().Click(widthPercent.x(), widthPercent.y());
    // Given the keyboard, the edit shows its caret where it was clicked.
    const ScreenWait focused =
        program.WaitForScreenChange("the caret in the width-percent edit", unfocused, std::chrono::seconds(10), edit);
    ASSERT_TRUE(focused) << focused.report;
    ASSERT_TRUE(program.X().Key("End"));
    ASSERT_TRUE(program.X().Key("ctrl+a"));
    ASSERT_TRUE(program.X().Key("ctrl+c"));
    EXPECT_EQ(LabelsE2EClipboardOnce(program, "100"), "100") << "Ctrl+A did not select the field's text";

    // A value typed after Ctrl+A replaces the whole text ("10050" % would have asked about the
    // size limit).
    const std::size_t before = program.ProgramWindows().size();
    // The keys reach the program in order: the digits before Ctrl+A.
    ASSERT_TRUE(program.X().Type("50"));
    ASSERT_TRUE(program.X().Key("ctrl+a"));
    ASSERT_TRUE(program.X().Key("ctrl+c"));
    EXPECT_EQ(LabelsE2EClipboardOnce(program, "50"), "50") << "the typed value did not replace the text";
    // A box the keys asked for stands once the program has answered after them.
    const AnswerWait answered = program.WaitForProgramAnswer("the program after the typed value");
    EXPECT_TRUE(answered) << answered.report;
    EXPECT_EQ(program.ProgramWindows().size(), before) << "a box showed: the typed digits were appended";
    EXPECT_TRUE(program.Running()) << program.Log();
}
