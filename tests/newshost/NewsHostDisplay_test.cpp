// On a real display (a virtual X server started by the test): a click on the LED drops the news
// centre down below it, fading in on the injected clock, with the item's bold title, body and
// link on the screen; a click into another top-level window of the program closes it, and so does
// the activation going to a window outside the window system (a plain Qt window of the test's own).
// The checks run in a child process on the display.
#include "tests/newshost/NewsHostTest.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/Screenshots.h"
#include "tests/support/VirtualDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>

namespace {

using namespace newshosttest;

QImage NewsDisplayGrab(const RECT& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.left, r.top, r.right - r.left, r.bottom - r.top).toImage();
}

bool NewsDisplayPumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end)
        lwtest::PumpDisplay(std::chrono::milliseconds(20));
    return condition();
}

bool NewsXdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"/usr/bin/xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t pid = lwtest::detail::SpawnWithOutput(command, {}, "/tmp/news-xdotool.log");
    return pid > 0 && lwtest::detail::WaitFor(pid, std::chrono::seconds(20)) == 0;
}

bool NewsClickAt(int x, int y)
{
    return NewsXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

bool NewsClickOn(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return NewsClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

int NewsCountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
    return n;
}

class NewsHostDisplayChild : public NewsHostFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lwplatform::StartScreen());
        ASSERT_TRUE(lwplatform::ScreenIsDisplay());
        NewsHostFixture::SetUp();
        // The LED (at the host's top left) far enough right for the news centre to drop down whole.
        MoveWindow(hostWindow, 650, 100, 400, 300, TRUE);
    }
    void TearDown() override
    {
        NewsHostFixture::TearDown();
        lwplatform::StopScreen();
    }
    HWND Popup() { return NewsCentre() ? GetParent(NewsCentre()) : nullptr; }
    bool Open()
    {
        // The program's window active first, as when the user works in it.
        RECT host{};
        GetWindowRect(hostWindow, &host);
        NewsClickAt((host.left + host.right) / 2, (host.top + host.bottom) / 2);
        // Active, and the display has given it its keyboard.
        NewsDisplayPumpUntil([&] {
            return GetActiveWindow() == hostWindow && QGuiApplication::focusWindow() == lwplatform::ScreenWindowOf(hostWindow);
        });
        const bool opened =
            NewsClickOn(LedButton()) && NewsDisplayPumpUntil([&] { return Popup() && IsWindowVisible(Popup()); });
        if (!opened) {
            RECT led{};
            GetWindowRect(LedButton(), &led);
            ADD_FAILURE() << "LED at " << led.left << "," << led.top << " " << led.right << "," << led.bottom;
            lwtest::SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "news_display_not_open.png");
        }
        return opened;
    }
};

LW_CHILD_TEST_F(NewsHostDisplayChild, TheNewsCentreDropsDownFadesInAndClosesOnDeactivation)
{
    FeedEntry e;
    e.title = "Nieuwe penselen";
    e.body = "<textblock>Twaalf nieuwe penselen. <hyperlink NavigateURL=\"https://example.invalid/\" "
             "Content=\"Meer\"/></textblock>";
    ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
    ASSERT_NE(lwtest::WaitExposed(hostWindow), nullptr);
    lwplatform::test::UseManualClock();

    // Dropped down below the LED, right edges aligned, transparent at first.
    ASSERT_TRUE(Open());
    RECT led{}, popup{};
    GetWindowRect(LedButton(), &led);
    GetWindowRect(Popup(), &popup);
    EXPECT_GE(popup.top, led.bottom - 2);
    EXPECT_NEAR(popup.right, GetWindowRect(host->GetLEDWindow(), &led) ? led.right : 0, 2);
    ASSERT_NE(lwtest::WaitExposed(Popup()), nullptr);
    // The popup's alpha as the window system presents it: transparent at first, opaque after five
    // ticks of 40 ms on the injected clock.
    const RECT inner{popup.left + 20, popup.top + 20, popup.right - 20, popup.bottom - 20};
    auto alpha = [&] {
        const QImage presented = lwplatform::PresentedTopLevelImage(Popup());
        return presented.isNull() ? -1 : qAlpha(presented.pixel(presented.width() / 2, 20));
    };
    EXPECT_EQ(alpha(), 0) << "not yet faded in";
    std::vector<int> alphas;
    for (int i = 0; i < 5; ++i) {
        const int before = alpha();
        lwplatform::test::AdvanceClock(40);
        NewsDisplayPumpUntil([&] { return alpha() != before; });
        alphas.push_back(alpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{51, 102, 153, 204, 255}));
    const QRgb background = qRgb(226, 231, 240);
    EXPECT_TRUE(NewsDisplayPumpUntil([&] { return NewsCountColour(NewsDisplayGrab(inner), background) > 5000; }))
        << "on the screen";
    const QImage shown = NewsDisplayGrab(popup);
    lwtest::SaveScreenshot(shown, "news_centre_display.png");
    int blue = 0, dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            blue += qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 255 ? 1 : 0;
            dark += qGray(p) < 60 ? 1 : 0;
        }
    EXPECT_GT(blue, 20) << "the link";
    EXPECT_GT(dark, 200) << "the bold title and the body";

    // A click into another top-level window of the program closes the drop-down.
    HWND other = CreateWindowExA(WS_EX_NOACTIVATE, "NewsHostTestWindow", "other", WS_POPUP | WS_VISIBLE, 20, 500,
                                 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(lwtest::WaitExposed(other), nullptr);
    ASSERT_TRUE(IsWindowVisible(Popup()));
    ASSERT_TRUE(NewsClickOn(other));
    EXPECT_TRUE(NewsDisplayPumpUntil([&] { return !IsWindowVisible(Popup()); })) << "a click into another window";

    // The activation going to a window outside the window system closes it too.
    ASSERT_TRUE(Open());
    QRasterWindow outside;
    outside.setGeometry(300, 600, 200, 150);
    outside.show();
    outside.requestActivate();
    EXPECT_TRUE(NewsDisplayPumpUntil([&] { return !IsWindowVisible(Popup()); })) << "another program's window";
    DestroyWindow(other);
    lwplatform::test::UseRealClock();
}

TEST(NewsHostDisplay, TheNewsCentreOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "/usr/bin/xdotool");
    // No session bus for the display's Qt (its connection is never freed).
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("NewsHostDisplayChild.*", "news-host-display");
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

} // namespace
