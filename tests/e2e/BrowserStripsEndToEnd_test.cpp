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
    // The scroll bar's down arrow, right of the samples: it shows once the strip has laid its
    // samples out beside the ranged bar, where they stay.
    const GFormSkin* skin = ProgramSkins().GetPictureFormSkin();
    ASSERT_NE(skin, nullptr);
    const QImage arrow = StripsE2EPhase(skin->GetArrowDown() ? skin->GetArrowDown()->GetPhase(0) : nullptr);
    ASSERT_FALSE(arrow.isNull());
    std::optional<QPoint> row;
    std::optional<QPoint> down;
    const auto arrowAreaOf = [&](const QImage& screen, const QPoint& at) {
        return QRect(at.x(), at.y() - 30, screen.width() - at.x(), 200);
    };
    const ScreenWait samplesShown = program.WaitForScreen(
        "the effect samples' first row and the down arrow beside it",
        [&](const QImage& s) {
            down.reset();
            if (!(row = StripsE2ESampleRow(s)))
                return false;
            return (down = FindButtonPicture(s, arrow, arrowAreaOf(s, *row))).has_value();
        },
        30s,
        [&](const QImage&) {
            return std::string(row ? "the samples' row without the down arrow beside it" : "no run of 200 sky-blue pixels");
        });
    ASSERT_TRUE(samplesShown) << "no effect samples with their scroll bar on the screen; " << samplesShown.report;
    ASSERT_TRUE(row && down);
    // The first sample, "Origineel", where the strip starts; what any scroll replaces.
    const QRect firstSample(row->x(), row->y(), 100, 100);
    // The row as it stands laid out, the other samples drawn beside the first (one paint draws
    // the strip).
    const QImage first = samplesShown.screen.copy(firstSample);

    // The wheel, once a click into the strip (on the first sample, "Origineel", which changes
    // nothing) gave it the focus: other samples come into view. The strip takes the focus when
    // the program handles the press, and the wheel goes where the focus is when the program reads
    // it, so it is turned straight after the click.
    program.X().Click(row->x() + 60, row->y() + 60);
    program.X().Click(row->x() + 60, row->y() + 60, 5);
    const ScreenWait wheeled = program.WaitForScreenChange("another sample where the first stood", first, 30s, firstSample);
    EXPECT_TRUE(wheeled) << "the wheel did not scroll the samples; " << wheeled.report;

    // The scroll bar's down arrow, still beside the samples.
    const QRect arrowArea = arrowAreaOf(samplesShown.screen, *row);
    const ScreenWait arrowShown = program.WaitForScreen("the down arrow beside the samples", [&](const QImage& s) {
        return FindButtonPicture(s, arrow, arrowArea).has_value();
    });
    down = FindButtonPicture(arrowShown.screen, arrow, arrowArea);
    ASSERT_TRUE(down) << "no down arrow beside the samples; " << arrowShown.report;
    // The samples the wheel brought, drawn in the paint that showed them, before the arrow
    // scrolls on.
    const QImage beforeArrow = wheeled ? wheeled.screen : first;
    program.X().Click(down->x() + arrow.width() / 2, down->y() + arrow.height() / 2);
    const ScreenWait arrowed =
        program.WaitForScreenChange("another sample where the first stood", beforeArrow, 30s, firstSample);
    EXPECT_TRUE(arrowed) << "the arrow did not scroll the samples; " << arrowed.report;
    SaveScreenshot(program.X().Grab(), "effect_browser_scrolled.png");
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
    std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: /proc", &seen, 30s);
    ASSERT_TRUE(browser) << "no browser on /proc; " << seen;
    // The listing is done and the program answers: the parent folder button goes up to Z:.
    SkinSrv& skins = ProgramSkins();
    GButtonPhases* parent = skins.GetBrowserSkin() ? skins.GetBrowserSkin()->GetButtonPhases("ParentFolder") : nullptr;
    ASSERT_NE(parent, nullptr);
    const QImage picture = StripsE2EPhase(parent->GetPhase(0));
    std::optional<QPoint> up;
    const QRect frame = browser->frame;
    const ScreenWait drawn = program.WaitForScreen(
        "the parent folder button in the browser on /proc",
        [&](const QImage& now) {
            return (up = FindButtonPicture(now, picture, QRect(frame.left(), frame.top(), frame.width(), 90))).has_value();
        },
        30s);
    ASSERT_TRUE(drawn) << "the browser on /proc was never drawn; " << drawn.report;
    program.X().Click(up->x() + picture.width() / 2, up->y() + picture.height() / 2);
    EXPECT_TRUE(BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: /", &seen, 30s))
        << "the browser stopped answering on /proc; " << seen;
    EXPECT_TRUE(program.Running()) << program.Log();
}
