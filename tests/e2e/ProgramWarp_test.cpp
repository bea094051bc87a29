// The warp window in the built program: the toolbar's warp button opens it on the picture, a
// stroke across its preview bends the picture, Enter or its OK button keeps the warp as one step
// and Ctrl+Z takes it back; OK and Cancel show at the window's first size.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/ScreenshotChecks.h"

#include <QImage>

#include <memory>
#include <optional>

namespace {

using namespace lwtest;

QImage WarpButtonPicture()
{
    GSkin* skin = ProgramSkins().GetMainTbButtonsSkin();
    GButtonPhases* phases = skin ? skin->GetButtonPhases("Warp") : nullptr;
    const GBitmap* normal = phases ? phases->GetPhase(0) : nullptr;
    if (!normal || !normal->GetPixels())
        return {};
    QImage image(normal->GetWidth(), normal->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < normal->GetHeight(); ++y)
        for (int x = 0; x < normal->GetWidth(); ++x)
            image.setPixel(x, y, normal->GetPixels()[y * normal->GetWidth() + x]);
    return image;
}

TEST(ProgramWarp, AStrokeInTheWarpWindowBendsThePictureAndUndoTakesItBack)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QImage picture = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const QImage button = WarpButtonPicture();
    ASSERT_FALSE(button.isNull());
    const ScreenWait ready = program.WaitForScreen("the picture of the command line and the warp button",
                                                   [&](const QImage& s) {
                                                       return FindOnScreen(s, picture).has_value() &&
                                                              FindButtonPicture(s, button, QRect(0, 40, 1280, 200)).has_value();
                                                   });
    const QImage screen = ready.screen;
    const std::optional<QPoint> shown = FindOnScreen(screen, picture);
    ASSERT_TRUE(shown) << "the picture of the command line is not on the screen; " << ready.report;
    const std::optional<QPoint> at = FindButtonPicture(screen, button, QRect(0, 40, 1280, 200));
    ASSERT_TRUE(at) << "no warp button on the toolbar; " << ready.report;
    const std::vector<unsigned long> mainOnly = ProgramWindowIds(program);
    const QImage beforeWarp = program.X().Grab();
    program.X().Click(at->x() + button.width() / 2, at->y() + button.height() / 2);
    const WindowWait warp = WaitForNewWindowDrawn(program, mainOnly, beforeWarp);
    ASSERT_TRUE(warp) << "the warp button opened no window: " << warp.report;
    ASSERT_GE(program.ProgramWindows().size(), 2u);
    const QRect window = warp.window->frame;

    // The preview fills the window right of its settings column; the layer is fitted into it, so
    // its middle shows the picture's middle. A stroke across it pushes the pixels along.
    const QPoint middle(window.left() + 124 + (window.width() - 124) / 2, window.top() + window.height() / 2);
    const QRect preview(window.left() + 124, window.top(), window.width() - 124, window.height());
    const QImage unbent = program.X().Grab(preview);
    program.X().Drag(middle.x() - 120, middle.y() - 40, middle.x() + 120, middle.y() + 40, 24);
    const ScreenWait bent = program.WaitForScreenChange("the preview bent by the stroke", unbent, 10s, preview);
    ASSERT_TRUE(bent) << bent.report;
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() <= 1; }, 10s)) << "Enter left the window open";

    EXPECT_TRUE(PollUntil([&] { return !FindOnScreen(program.X().Grab(), picture).has_value(); }, 10s))
        << "the warp did not change the picture";
    ASSERT_TRUE(program.X().Key("ctrl+z"));
    EXPECT_TRUE(PollUntil([&] { return FindOnScreen(program.X().Grab(), picture).has_value(); }, 10s))
        << "Ctrl+Z did not give back the picture";
    EXPECT_TRUE(program.Running()) << program.Log();
}

// The warp window's client area on the screen: inside the picture windows' skin frame (border,
// title bar) of the window's frame.
QRect WarpClientArea(const QRect& frame)
{
    const GFormSkin* skin = ProgramSkins().GetPictureFormSkin();
    if (!skin)
        return {};
    return QRect(QPoint(frame.left() + skin->GetBorderLeft(), frame.top() + skin->GetBorderTop() + skin->GetTitleBarHeight()),
                 QPoint(frame.right() - skin->GetBorderRight(), frame.bottom() - skin->GetBorderBottom()));
}

// OK and Cancel stand in the bottom right corner of the window as it first opens, drawn inside
// its frame; a stroke and a click on OK bend the picture.
TEST(ProgramWarp, OkAndCancelShowAtTheFirstSizeAndOkKeepsTheStroke)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QImage picture = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const QImage button = WarpButtonPicture();
    ASSERT_FALSE(button.isNull());
    const ScreenWait ready = program.WaitForScreen("the picture of the command line and the warp button",
                                                   [&](const QImage& s) {
                                                       return FindOnScreen(s, picture).has_value() &&
                                                              FindButtonPicture(s, button, QRect(0, 40, 1280, 200)).has_value();
                                                   });
    ASSERT_TRUE(ready) << ready.report;
    const std::optional<QPoint> at = FindButtonPicture(ready.screen, button, QRect(0, 40, 1280, 200));
    ASSERT_TRUE(at) << "no warp button on the toolbar; " << ready.report;
    const std::vector<unsigned long> mainOnly = ProgramWindowIds(program);
    const QImage beforeWarp = program.X().Grab();
    program.X().Click(at->x() + button.width() / 2, at->y() + button.height() / 2);
    const WindowWait warp = WaitForNewWindowDrawn(program, mainOnly, beforeWarp);
    ASSERT_TRUE(warp) << "the warp button opened no window: " << warp.report;
    const QRect window = warp.window->frame;
    EXPECT_EQ(window.size(), QSize(737, 590)) << "the window opens at its designed size";
    const QRect client = WarpClientArea(window);
    ASSERT_FALSE(client.isEmpty());

    // The buttons, 73 x 25 each, end 7 pixels left of and 6 above the client area's corner,
    // Cancel right of OK; each shows its caption's ink (dark pixels) inside the frame.
    const QRect ok(client.right() + 1 - 160, client.bottom() + 1 - 31, 73, 25);
    const QRect cancel(client.right() + 1 - 80, client.bottom() + 1 - 31, 73, 25);
    const auto inkOf = [](const QImage& s, const QRect& r) {
        return CountPixels(s, r.adjusted(4, 4, -4, -4), [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; });
    };
    const ScreenWait buttons = program.WaitForScreen(
        "OK and Cancel drawn with their captions in the window's bottom right corner",
        [&](const QImage& s) { return inkOf(s, ok) > 10 && inkOf(s, cancel) > 10; }, 10s,
        [&](const QImage& s) {
            return "ink of OK " + std::to_string(inkOf(s, ok)) + ", of Cancel " + std::to_string(inkOf(s, cancel));
        });
    ASSERT_TRUE(buttons) << buttons.report;

    const QRect preview(client.left() + 124, client.top(), client.width() - 124, client.height() - 40);
    const QPoint middle = preview.center();
    const QImage unbent = program.X().Grab(preview);
    program.X().Drag(middle.x() - 120, middle.y() - 40, middle.x() + 120, middle.y() + 40, 24);
    const ScreenWait bent = program.WaitForScreenChange("the preview bent by the stroke", unbent, 10s, preview);
    ASSERT_TRUE(bent) << bent.report;
    program.X().Click(ok.center().x(), ok.center().y());
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() <= 1; }, 10s)) << "OK left the window open";
    EXPECT_TRUE(PollUntil([&] { return !FindOnScreen(program.X().Grab(), picture).has_value(); }, 10s))
        << "OK did not bend the picture";
    EXPECT_TRUE(program.Running()) << program.Log();
}

} // namespace
