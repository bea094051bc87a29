// Scanning through the built program, driven as a user does, over SANE's test backend: File >
// TWAIN > "Bron selecteren..." lists the scanners and keeps the one chosen; Ctrl+Q opens that
// scanner's window, its Scan button scans into a new picture window, and the picture saved through
// the save dialog equals scanimage's scan of the same scanner with the same settings.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lwtest;

// The source window's client size and its Scan button's centre, in pixels (the window's dialog
// units in its 8-point font: 3/2 across, 13/8 down).
constexpr int kSourceClientWidthScanE2e = 300;
constexpr int kSourceClientHeightScanE2e = 218;
constexpr QPoint kScanButtonScanE2e(166, 200);
// The selection window's client size and its list's second line.
constexpr int kSelectClientWidthScanE2e = 279;
constexpr int kSelectClientHeightScanE2e = 179;
constexpr QPoint kSecondSourceScanE2e(40, 46);

// The test backend's settings: every default written out, then colour and its colour pattern.
constexpr const char* kTestConfScanE2e =
    "number_of_devices 2\nmode Color\ndepth 8\nhand-scanner false\nthree-pass false\nthree-pass-order RGB\n"
    "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n"
    "test-picture \"Color pattern\"\ninvert-endianess false\nread-limit false\nread-limit-size 1\n"
    "read-delay false\nread-delay-duration 1000\nread-status-code \"Default\"\nfuzzy-parameters false\n"
    "ppl-loss 0\nnon-blocking false\nselect-fd false\nenable-test-options false\ngeometry_min 0.0\n"
    "geometry_max 200.0\ngeometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";

bool SaneTestBackendScanE2e()
{
    return access("/usr/bin/scanimage", X_OK) == 0 &&
           (std::filesystem::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") ||
            std::filesystem::exists("/usr/lib/sane/libsane-test.so.1"));
}

// The enabled state of File > TWAIN's two entries as the screen shows them.
std::vector<bool> ScanEntriesEnabledScanE2e(ProgramHarness& program, const std::vector<TableMenu>& table)
{
    std::vector<bool> enabled;
    const MenuPlace place = FindMenuPlace(table, "FileMI", "TWAINItem");
    MenuDriver menus(program);
    if (place.entry >= 0 && menus.Open(place.menu) && menus.Highlight(place.entry, -1) && menus.OpenSubMenu())
        for (const ShownMenuEntry& entry : menus.Entries(true))
            enabled.push_back(entry.enabled);
    menus.CloseAll();
    return enabled;
}

} // namespace

TEST(ScanEndToEnd, TheChosenScannerScansIntoANewPictureEqualToScanimagesScan)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(SaneTestBackendScanE2e(), "scanimage and SANE's test backend");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    // A picture open, as a user has one (the File menu then lists it as recent, as the menu table has it).
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        std::ofstream(p.SaneConfigFolder() + "/test.conf") << kTestConfScanE2e;
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();

    // The scan entries are enabled: the manager lies beside the program.
    EXPECT_EQ(ScanEntriesEnabledScanE2e(program, table), (std::vector<bool>{true, true}));

    // "Bron selecteren...": the list shows test:0 and test:1; a double click chooses test:1, which
    // the manager keeps in its settings.
    {
        const MenuPlace place = FindMenuPlace(table, "FileMI", "TWAINItem");
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(place.menu));
        ASSERT_TRUE(menus.Highlight(place.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(0, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }
    const std::optional<XWindowInfo> selection = NewestWindowOnceShown(program, 2);
    ASSERT_TRUE(selection) << "Bron selecteren opened no window\n" << program.Log();
    const QImage selectionShown = program.X().Grab(selection->frame);
    {
        const QRect f = selection->frame;
        const int border = (f.width() - kSelectClientWidthScanE2e) / 2;
        const QPoint client(f.left() + border, f.bottom() + 1 - border - kSelectClientHeightScanE2e);
        program.X().DoubleClick(client.x() + kSecondSourceScanE2e.x(), client.y() + kSecondSourceScanE2e.y());
    }
    ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << "the selection window stays open";
    EXPECT_EQ(selection->name, "Bron selecteren");
    const ScreenWait selectionGone =
        program.WaitForScreenChange("the selection window's place drawn again", selectionShown, 10s, selection->frame);
    ASSERT_TRUE(selectionGone) << selectionGone.report;

    // Ctrl+Q: the chosen scanner's window (its caption names it); its Scan button.
    const std::vector<XWindowInfo> shownBefore = program.ProgramWindows();
    ASSERT_EQ(shownBefore.size(), 1u);
    const QRect mainFrame = shownBefore.front().frame;
    const std::vector<unsigned long> mainOnly = ProgramWindowIds(program);
    const QImage beforeScanner = program.X().Grab();
    ASSERT_TRUE(program.X().Key("ctrl+q"));
    const WindowWait scanner = WaitForNewWindowDrawn(program, mainOnly, beforeScanner);
    ASSERT_TRUE(scanner) << "Ctrl+Q opened no scanner window: " << scanner.report << "\n" << program.Log();
    const std::optional<XWindowInfo> source = scanner.window;
    EXPECT_EQ(source->name, "test:1");
    // Centred on the main window, not over its menu bar at the screen's corner.
    EXPECT_LE(std::abs(source->frame.center().x() - mainFrame.center().x()), 2)
        << "scanner window at " << source->frame.x() << "," << source->frame.y();
    EXPECT_LE(std::abs(source->frame.center().y() - mainFrame.center().y()), 2)
        << "scanner window at " << source->frame.x() << "," << source->frame.y();
    const QRect f = source->frame;
    const int border = (f.width() - kSourceClientWidthScanE2e) / 2;
    const QPoint client(f.left() + border, f.bottom() + 1 - border - kSourceClientHeightScanE2e);
    const QImage scannerShown = program.X().Grab(f);
    program.X().Click(client.x() + kScanButtonScanE2e.x(), client.y() + kScanButtonScanE2e.y());
    // The scan opens a picture window and the scanner's window closes.
    ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << "the scanner window stays open\n" << program.Log();
    const ScreenWait scannerGone = program.WaitForScreenChange("the scanner window's place drawn again", scannerShown, 10s, f);
    ASSERT_TRUE(scannerGone) << scannerGone.report;
    EXPECT_EQ(ScanEntriesEnabledScanE2e(program, table), (std::vector<bool>{true, true}));

    // Saved through the save dialog into the work folder.
    ChooseMenuEntry(program, table, "FileMI", "FileSaveAsItem");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(NewestWindowOnceShown(program, 2)) << "no save dialog";
    ASSERT_TRUE(program.X().Type("scan.png"));
    ASSERT_TRUE(program.X().Key("Return"));
    const std::string saved = program.WorkFolder() + "/scan.png";
    QImage picture;
    ASSERT_TRUE(PollUntil([&] { return picture.load(QString::fromStdString(saved)); }, 10s))
        << "nothing saved\n" << program.Log();

    // SANE's test backend now and then leaves scanimage itself waiting forever (it ends its reader
    // thread by cancelling it at any moment): such a run is stopped and scanimage run again.
    const std::string pnm = program.ScratchPath() + "/oracle.pnm";
    QImage oracle;
    for (int attempt = 0; attempt < 3 && oracle.isNull(); ++attempt)
        if (std::system(("SANE_CONFIG_DIR='" + program.SaneConfigFolder() +
                         "' timeout 20 scanimage -d test:1 --format=pnm > '" + pnm + "' 2>/dev/null")
                            .c_str()) == 0)
            oracle.load(QString::fromStdString(pnm));
    ASSERT_FALSE(oracle.isNull());
    ASSERT_EQ(picture.size(), oracle.size());
    const QImage a = picture.convertToFormat(QImage::Format_RGB32);
    const QImage b = oracle.convertToFormat(QImage::Format_RGB32);
    int wrong = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && wrong++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": " << a.pixel(x, y) << " != " << b.pixel(x, y);
    EXPECT_EQ(wrong, 0);

    // Started again, the program scans with the scanner chosen before.
    ASSERT_TRUE(program.Restart());
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(program.X().Key("ctrl+q"));
    const std::optional<XWindowInfo> again = NewestWindowOnceShown(program, 2);
    ASSERT_TRUE(again) << "Ctrl+Q opened no scanner window after the restart";
    EXPECT_EQ(again->name, "test:1");
}
