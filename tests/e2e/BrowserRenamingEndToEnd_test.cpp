// Renaming a selection in the built program's image browser, as a user does it: three pictures
// selected, F2 opens "Sequence hernoemen", a template typed whose second name another file of the
// folder already has. The preview marks that name before anything is renamed; "Hernoemen" renames
// the others, and the one refused is told in a Dutch box with its title.
#include <gtest/gtest.h>

#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "tests/e2e/BatchSteps.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

const QRgb kRenamingE2EColours[] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 220)};
// The colour of the preview's mark of a name that is taken.
const QRgb kRenamingE2EMark = qRgb(0xC0, 0, 0);

// The dialog's client size and, in its client area, the template edit, the preview and
// "Hernoemen".
constexpr int kRenamingE2EWidth = 269;
constexpr int kRenamingE2EHeight = 325;
constexpr QPoint kRenamingE2ETemplate(8 + 12 + 110, 4 + 36 + 10);
constexpr QRect kRenamingE2EPreview(8, 122, 253, 164);
constexpr QPoint kRenamingE2ERename(104 + 37, 294 + 12);

std::vector<QRect> RenamingE2EThumbnails(const QImage& screen, const QRect& list)
{
    std::vector<QRect> boxes;
    for (const QRgb c : kRenamingE2EColours) {
        const QRect box = BrowserE2EColourBox(screen, list, c, 12);
        if (!box.isValid() || box.width() < 20)
            return {};
        boxes.push_back(box);
    }
    return boxes;
}

} // namespace

TEST(BrowserRenamingEndToEnd, ATakenNameIsMarkedInThePreviewAndItsRefusalIsDutch)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/bin/xclip"), "/usr/bin/xclip");
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    // a, b and c; "pic1.png" (grey, not selected) holds the name the template gives b.
    const std::string picsHost = program.ScratchPath() + "/profile/c/pics";
    std::filesystem::create_directories(picsHost);
    const char* names[] = {"a.png", "b.png", "c.png"};
    for (int i = 0; i < 3; ++i) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(kRenamingE2EColours[i]);
        picture.save(QString::fromStdString(picsHost + "/" + names[i]));
    }
    QImage taken(80, 60, QImage::Format_RGB32);
    taken.fill(qRgb(128, 128, 128));
    taken.save(QString::fromStdString(picsHost + "/pic1.png"));
    const auto takenBytes = std::filesystem::file_size(picsHost + "/pic1.png");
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
    std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: " + program.ScratchPath() + "/profile/c/pics", &seen);
    ASSERT_TRUE(browser) << "no browser on the folder; " << seen;
    const QRect frame = browser->frame;
    const QRect list(frame.left() + 180, frame.top() + 60, frame.width() - 190, frame.height() - 100);
    std::vector<QRect> thumbs;
    const ScreenWait listed = program.WaitForScreen(
        "the three pictures in the list",
        [&](const QImage& now) { return (thumbs = RenamingE2EThumbnails(now, list)).size() == 3; }, 30s);
    ASSERT_TRUE(listed) << listed.report;

    // a, b and c selected in that order, the order they are renamed in.
    const QRect lastAround = thumbs[2].adjusted(-10, -10, 10, 10);
    const QImage lastUnselected = program.X().Grab(lastAround);
    program.X().Click(thumbs[0].center().x(), thumbs[0].center().y());
    ASSERT_TRUE(program.X().HoldKey("ctrl", true));
    program.X().Click(thumbs[1].center().x(), thumbs[1].center().y());
    program.X().Click(thumbs[2].center().x(), thumbs[2].center().y());
    ASSERT_TRUE(program.X().HoldKey("ctrl", false));
    const ScreenWait lastSelected = program.WaitForScreenChange("the third picture selected", lastUnselected, 20s, lastAround);
    ASSERT_TRUE(lastSelected) << lastSelected.report;

    // F2 on three pictures: the batch renaming dialog; its preview has no mark for "Naam#".
    ASSERT_TRUE(program.X().Key("F2"));
    const std::optional<XWindowInfo> dialog = BrowserE2EWaitForTitle(program, "Sequence hernoemen", &seen);
    ASSERT_TRUE(dialog) << "no batch renaming dialog; " << seen;
    const QPoint origin = BatchStepsClientOrigin(dialog->frame, kRenamingE2EWidth, kRenamingE2EHeight);
    const QRect preview = kRenamingE2EPreview.translated(origin);
    const ScreenWait drawn = program.WaitForScreen(
        "the preview's rows", [&](const QImage& now) { return BrowserE2ETextRows(now, preview.adjusted(3, 20, -3, -3)).size() >= 3; },
        20s);
    ASSERT_TRUE(drawn) << drawn.report;
    EXPECT_EQ(BrowserE2ECountColour(drawn.screen, preview, kRenamingE2EMark, 12), 0) << "a mark without a clash";

    // "pic#": b would become pic1.png, which is taken; the preview marks its row.
    program.X().Click(origin.x() + kRenamingE2ETemplate.x(), origin.y() + kRenamingE2ETemplate.y());
    ASSERT_TRUE(program.X().Key("ctrl+a"));
    ASSERT_TRUE(program.X().Type("pic#"));
    const ScreenWait marked = program.WaitForScreen(
        "the taken name marked in the preview",
        [&](const QImage& now) { return BrowserE2ECountColour(now, preview, kRenamingE2EMark, 12) > 20; }, 20s,
        [&](const QImage& now) {
            return std::to_string(BrowserE2ECountColour(now, preview, kRenamingE2EMark, 12)) + " pixels of the mark";
        });
    ASSERT_TRUE(marked) << marked.report;
    // The mark stands on the second row only.
    const std::vector<QRect> rows = BrowserE2ETextRows(marked.screen, preview.adjusted(3, 20, -3, -3), 200);
    const QRect markBox = BrowserE2EColourBox(marked.screen, preview, kRenamingE2EMark, 12);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_TRUE(rows[1].intersects(markBox) && !rows[0].intersects(markBox) && !rows[2].intersects(markBox))
        << "the mark is not on the second row alone";
    SaveScreenshot(marked.screen.copy(dialog->frame), "browser_rename_taken_marked.png");

    // "Hernoemen": a and c renamed; b refused in a Dutch box with its title.
    const std::size_t windows = program.ProgramWindows().size();
    program.X().Click(origin.x() + kRenamingE2ERename.x(), origin.y() + kRenamingE2ERename.y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Fout bij het hernoemen", &seen)) << "no Dutch box; " << seen;
    std::string text;
    PollUntil(
        [&] {
            program.X().Key("ctrl+c");
            text = BrowserE2EClipboardText(program.DisplayName());
            return text.find("hernoemen:") != std::string::npos;
        },
        10s);
    EXPECT_NE(text.find("Kan b.png niet hernoemen: er bestaat al een bestand of map met de naam 'pic1.png'."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Cannot rename"), std::string::npos) << text;
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, windows - 1)) << "the box or the dialog stays";
    EXPECT_TRUE(PollUntil(
        [&] {
            return std::filesystem::exists(picsHost + "/pic0.png") && std::filesystem::exists(picsHost + "/pic2.png");
        },
        10s))
        << "a and c were not renamed";
    EXPECT_TRUE(std::filesystem::exists(picsHost + "/b.png"));
    EXPECT_EQ(std::filesystem::file_size(picsHost + "/pic1.png"), takenBytes) << "the file in the way changed";
    EXPECT_TRUE(program.Running()) << program.Log();
}
