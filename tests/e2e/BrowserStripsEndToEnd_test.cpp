// The effect browser and the folder tree in the built program, as a user meets them: the effect
// browser's samples scroll by the wheel and by the scroll bar's arrow; a browser opened on /proc
// lists it and goes on answering (its files are never read to tell their type).
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

QImage StripsE2EPhase(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// The top left corner of the effect samples' first row: the first row of the screen holding a run
// of 200 sky-blue pixels (the first two samples' skies side by side).
std::optional<QPoint> StripsE2ESampleRow(const QImage& screen)
{
    for (int y = screen.height() / 3; y < screen.height(); ++y) {
        int run = 0;
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            const bool sky = std::abs(qRed(p) - 70) < 25 && std::abs(qGreen(p) - 130) < 25 && std::abs(qBlue(p) - 230) < 25;
            run = sky ? run + 1 : 0;
            if (run >= 200)
                return QPoint(x - run + 1, y);
        }
    }
    return std::nullopt;
}

} // namespace

TEST(BrowserStripsEndToEnd, TheEffectSamplesScrollByTheWheelAndTheScrollBarsArrow)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::vector<TableMenu> table = ReadMenuTable();
    ChooseMenuEntry(program, table, "WindowsMI", "EffectBrowserTwMI");
    std::optional<QPoint> row;
    ASSERT_TRUE(PollUntil([&] { return (row = StripsE2ESampleRow(program.SettledScreen(3s))).has_value(); }, 20s))
        << "no effect samples on the screen";
    QImage screen = program.SettledScreen();
    row = StripsE2ESampleRow(screen);
    ASSERT_TRUE(row);
    const QRect samples(row->x(), row->y(), screen.width() - row->x() - 40, 120);
    const QImage first = screen.copy(samples);

    // The wheel, once a click into the strip (on the first sample, "Origineel", which changes
    // nothing) gave it the focus: other samples come into view.
    program.X().Click(row->x() + 60, row->y() + 60);
    program.SettledScreen(2s);
    program.X().Click(row->x() + 60, row->y() + 60, 5);
    QImage now;
    EXPECT_TRUE(PollUntil([&] { return (now = program.SettledScreen(3s).copy(samples)) != first; }, 10s))
        << "the wheel did not scroll the samples";

    // The scroll bar's down arrow, right of the samples.
    const GFormSkin* skin = ProgramSkins().GetPictureFormSkin();
    ASSERT_NE(skin, nullptr);
    const QImage arrow = StripsE2EPhase(skin->GetArrowDown() ? skin->GetArrowDown()->GetPhase(0) : nullptr);
    ASSERT_FALSE(arrow.isNull());
    const QRect arrowArea(row->x(), row->y() - 30, screen.width() - row->x(), 200);
    program.SettledScreen();
    const ScreenWait arrowShown = program.WaitForScreen("the down arrow beside the samples", [&](const QImage& s) {
        return FindButtonPicture(s, arrow, arrowArea).has_value();
    });
    screen = arrowShown.screen;
    const std::optional<QPoint> down = FindButtonPicture(screen, arrow, arrowArea);
    ASSERT_TRUE(down) << "no down arrow beside the samples; " << arrowShown.report;
    const QImage beforeArrow = screen.copy(samples);
    program.X().Click(down->x() + arrow.width() / 2, down->y() + arrow.height() / 2);
    EXPECT_TRUE(PollUntil([&] { return program.SettledScreen(3s).copy(samples) != beforeArrow; }, 10s))
        << "the arrow did not scroll the samples";
    SaveScreenshot(program.SettledScreen(), "effect_browser_scrolled.png");
    EXPECT_TRUE(program.Running()) << program.Log();
}

TEST(BrowserStripsEndToEnd, ABrowserOnProcListsItAndGoesOnAnswering)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    if (!std::filesystem::exists("/proc/self"))
        GTEST_SKIP() << "no /proc here";
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string user = BrowserE2EUserFolderOf(program.ScratchPath());
    ASSERT_FALSE(user.empty());
    {
        GIniFile settings(GFileName(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str()));
        settings.WriteInt("ImageBrowser", "FloatXPos", 60);
        settings.WriteInt("ImageBrowser", "FloatYPos", 70);
        settings.WriteInt("ImageBrowser", "FloatDX", 900);
        settings.WriteInt("ImageBrowser", "FloatDY", 640);
        settings.WriteString("RecentFiles", "ImgBrowserDir", "Z:\\proc\\");
    }
    std::string seen;
    ASSERT_TRUE(program.X().Key("ctrl+b"));
    std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: Z:\\proc", &seen, 30s);
    ASSERT_TRUE(browser) << "no browser on /proc; " << seen;
    // The listing is done and the program answers: the parent folder button goes up to Z:.
    SkinSrv& skins = ProgramSkins();
    GButtonPhases* parent = skins.GetBrowserSkin() ? skins.GetBrowserSkin()->GetButtonPhases("ParentFolder") : nullptr;
    ASSERT_NE(parent, nullptr);
    const QImage picture = StripsE2EPhase(parent->GetPhase(0));
    std::optional<QPoint> up;
    ASSERT_TRUE(PollUntil(
        [&] {
            const QRect frame = browser->frame;
            up = FindButtonPicture(program.SettledScreen(3s), picture, QRect(frame.left(), frame.top(), frame.width(), 90));
            return up.has_value();
        },
        30s))
        << "the browser on /proc was never drawn";
    program.X().Click(up->x() + picture.width() / 2, up->y() + picture.height() / 2);
    EXPECT_TRUE(BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: Z:", &seen, 30s))
        << "the browser stopped answering on /proc; " << seen;
    EXPECT_TRUE(program.Running()) << program.Log();
}
