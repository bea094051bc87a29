// Screenshots of the main window for review, written as PNGs into "screenshots/": the window at
// 1280 x 800 with all toolbars, the window menu dropped down, and the tools toolbar with the zoom
// tool down.
#include "tests/app/MainFormTestSupport.h"
#include "tests/support/ScreenshotChecks.h"
#include "tests/support/Screenshots.h"

#include <QPainter>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GcToolBar.h"
#include "kit/NcButton.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/SkinFormTestSupport.h"

namespace {

class MainFormScreenshotTest : public MainFormTest {
protected:
    static bool Save(const QImage& image, const char* name)
    {
        std::filesystem::create_directories("screenshots");
        return !image.isNull() &&
               image.save(QString::fromStdString((std::filesystem::path("screenshots") / name).string()), "PNG");
    }

};

TEST_F(MainFormScreenshotTest, MainWindowWithAllToolbars)
{
    WorkAreaHost screen(RECT{0, 0, 1280, 1024});
    TMainForm& f = BuildShown();
    // The tool buttons answer once a picture window is open.
    OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(f.Handle());
    ASSERT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(Save(image, "main_window.png"));

    // The zoom tool's button looks different once no tool is down.
    GcButton* zoom = f.FindButton("Zoom");
    const GPoint at = zoom->ClientToScreen(GPoint(0, 0));
    RECT frame{};
    GetWindowRect(f.Handle(), &frame);
    const QRect area(at.x - frame.left, at.y - frame.top, zoom->GetWidth(), zoom->GetHeight());
    f.OnToolModeChanged(ToolHand);
    lwplatform::PaintPendingWindows();
    EXPECT_NE(lwplatform::PresentedTopLevelImage(f.Handle()).copy(area), image.copy(area));
    f.OnToolModeChanged(ToolZoom);

    const GPoint bar = f.ToolsToolBar->ClientToScreen(GPoint(0, 0));
    const QImage tools = image.copy(bar.x - frame.left, bar.y - frame.top, f.ToolsToolBar->GetWidth(),
                                    f.ToolsToolBar->GetHeight());
    EXPECT_TRUE(Save(tools, "main_window_tools_zoom_down.png"));
}

// Every title bar shows its caption: the main window's, the active picture window's and the
// inactive one's. The caption's ink lies right of the logo and left of the caption buttons.
TEST_F(MainFormScreenshotTest, TitleBarsShowTheirCaptions)
{
    WorkAreaHost screen(RECT{0, 0, 1280, 1024});
    TMainForm& f = BuildShown();
    auto* first = new LW::Picture(GSize(300, 200));
    first->SetFileName("C:\\Fotos\\eerste.jpg");
    auto* second = new LW::Picture(GSize(300, 200));
    second->SetFileName("C:\\Fotos\\tweede.jpg");
    TPicFrame* inactive = OpenFrame(f, first, GRect(5, 5, 405, 305));
    TPicFrame* active = OpenFrame(f, second, GRect(420, 5, 820, 305));
    // Each window was active once; the one activated last stays so.
    f.FramePanel->ActivateFrame(inactive);
    f.FramePanel->ActivateFrame(active);
    ASSERT_EQ(f.GetActiveFrame(), active);
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(f.Handle());
    ASSERT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(Save(image, "main_window_title_bars.png"));

    RECT main{};
    GetWindowRect(f.Handle(), &main);
    const GFormSkin* mainSkin = f.GetSkin();
    ASSERT_NE(mainSkin, nullptr);
    // The main window: its title bar from the logo's end to the caption buttons.
    const QRect mainTitle(240, mainSkin->GetBorderTop(), 1280 - 240 - 100, mainSkin->GetTitleBarHeight());
    EXPECT_GT(lwtest::CountDark(image, mainTitle, 100), 30) << "the main window's caption is drawn";
    for (TPicFrame* frame : {inactive, active}) {
        SCOPED_TRACE(frame == active ? "active picture window" : "inactive picture window");
        const GFormSkin* skin = frame->GetSkin();
        ASSERT_NE(skin, nullptr);
        const QRect window = lwtest::WindowRectIn(frame->Handle(), f.Handle());
        const QRect title(window.left() + 40, window.top() + skin->GetBorderTop(), window.width() - 140,
                          skin->GetTitleBarHeight());
        const QImage part = image.copy(title);
        // The caption's ink: pixels far from the title bar's ground colour at the row's end.
        int ink = 0;
        for (int y = 0; y < part.height(); ++y) {
            const QRgb ground = part.pixel(part.width() - 1, y);
            for (int x = 0; x < part.width(); ++x)
                ink += lwtest::NearColour(part.pixel(x, y), ground, 60) ? 0 : 1;
        }
        EXPECT_GT(ink, 30) << "the caption is drawn";
    }
}

TEST_F(MainFormScreenshotTest, WindowMenuDroppedDown)
{
    WorkAreaHost screen(RECT{0, 0, 1280, 1024});
    TMainForm& f = BuildShown();
    NcTextButton* window = f.GetMenuBarButton(7);
    ASSERT_EQ(window->GetText(), LoadGStr(49497));
    QImage shot;
    std::size_t windowsWhileOpen = 0;
    std::vector<QRect> menus;
    const auto previousIdle = lwplatform::test::SetModalIdleHook([&] {
        if (shot.isNull()) {
            shot = lwtest::ScreenFromOrigin(1280, 800);
            windowsWhileOpen = lwplatform::TopLevelWindows(true).size();
            menus = lwtest::OtherTopLevelRects(f.Handle());
            return true;
        }
        return false;
    });
    PressAt(f, window->GetX() + 3, window->GetY() + 3);
    ReleaseAt(f, window->GetX() + 3, window->GetY() + 3);
    lwplatform::test::SetModalIdleHook(previousIdle);
    EXPECT_GE(windowsWhileOpen, 2u);
    EXPECT_TRUE(Save(shot, "main_window_menu_venster.png"));
    // The menu hangs from the button's lower left corner, its frame and captions drawn there over
    // the main window.
    ASSERT_EQ(menus.size(), 1u);
    const QRect menu = menus[0];
    RECT frame{};
    GetWindowRect(f.Handle(), &frame);
    EXPECT_NEAR(menu.left(), frame.left + window->GetX(), 4);
    EXPECT_NEAR(menu.top(), frame.top + window->GetY() + window->GetHeight(), 4);
    EXPECT_GT(menu.height(), 40);
    EXPECT_GT(lwtest::CountDark(shot, menu.adjusted(4, 4, -4, -4)), 150) << "the captions' ink";
    // Its border sets it off from the main window it covers: the column left of it and its own
    // first column differ.
    int differ = 0;
    for (int y = menu.top() + 2; y < menu.bottom() - 2; ++y)
        differ += (shot.pixel(menu.left() - 1, y) & 0xFFFFFF) != (shot.pixel(menu.left(), y) & 0xFFFFFF);
    EXPECT_GT(differ, (menu.height() - 4) / 2);
}

} // namespace
