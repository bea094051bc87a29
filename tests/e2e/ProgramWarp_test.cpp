// The warp window in the built program: the toolbar's warp button opens it on the picture, a
// stroke across its preview bends the picture, Enter keeps the warp as one step and Ctrl+Z takes
// it back.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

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

} // namespace
