// On a real display (a virtual X server started by the test): a skinned dialog and a resizable
// skinned form appear as windows of their own whose drawn frames read back from the X server. The
// checks run in a child process on the display; what the server shows is saved for review.
#include "tests/support/ChildTest.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/VirtualDisplay.h"

#include "kit/NcButton.h"
#include "kit/SkinFormKinds.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using namespace lwplatform;

namespace {

using lwtest::PumpDisplay;

// Waits until the display shows the window as presented; the last image read back.
QImage ShownImage(SkinForm& form)
{
    QImage grabbed;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        PumpDisplay(std::chrono::milliseconds(30));
        QWindow* q = ScreenWindowOf(form.Handle());
        if (!q || !q->isExposed())
            continue;
        grabbed = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (lwtest::MatchingShare(grabbed, PresentedTopLevelImage(form.Handle())) > 0.95)
            break;
    }
    return grabbed;
}

LW_CHILD_TEST(SkinFormDisplayChild, DialogAndResizableFormShowTheirFrames)
{
    test::ResetWindowSystem();
    test::UseRealClock();
    ASSERT_TRUE(StartScreen());
    ASSERT_TRUE(ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
    ProgramSkins();
    {
        DialogSkinForm dialog(nullptr);
        dialog.SetBoundsRect(GRect(60, 60, 380, 240));
        dialog.SetCaption("Bildgröße");
        ResizeSkinForm sizeable(nullptr);
        sizeable.SetBoundsRect(GRect(420, 60, 840, 360));
        sizeable.SetCaption("Ebenen");
        sizeable.GetHorzScrollBar()->SetEnabled(true);
        sizeable.GetVertScrollBar()->SetEnabled(true);
        sizeable.SetScroll(GSize(1200, 900), GPoint(300, 200));
        dialog.Show();
        sizeable.Show();

        std::filesystem::create_directories("screenshots");
        for (auto [form, name] : {std::pair<SkinForm*, const char*>{&dialog, "skin_form_display_dialog.png"},
                                  {&sizeable, "skin_form_display_resizable.png"}}) {
            const QImage shown = ShownImage(*form);
            ASSERT_FALSE(shown.isNull()) << name;
            shown.save(QString::fromStdString((std::filesystem::path("screenshots") / name).string()), "PNG");
            const QImage presented = PresentedTopLevelImage(form->Handle());
            EXPECT_GT(lwtest::MatchingShare(shown, presented), 0.95) << name;
            QWindow* q = ScreenWindowOf(form->Handle());
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->geometry(), QRect(form->GetLeft(), form->GetTop(), form->GetWidth(), form->GetHeight())) << name;
            // The drawn title bar is on the display: the pixel under the close button is the
            // button's, not the client's background.
            NcButton* close = form->GetCloseButton();
            ASSERT_NE(close, nullptr);
            const QPoint p(close->GetX() + close->GetWidth() / 2, close->GetY() + close->GetHeight() / 2);
            EXPECT_EQ(shown.pixel(p) & 0xFFFFFFu, presented.pixel(p) & 0xFFFFFFu) << name;
            EXPECT_NE(shown.pixel(p) & 0xFFFFFFu, shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFFu) << name;
        }
    }
    test::ResetWindowSystem();
    StopScreen();
}

TEST(SkinFormDisplay, SkinnedFormsOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("SkinFormDisplayChild.*", "skin-form-display");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
}

} // namespace
