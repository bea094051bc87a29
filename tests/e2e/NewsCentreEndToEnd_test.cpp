// The news centre in the built program: with the news feed of Install.cfg naming the tests' HTTP
// server (two items), the LED shows in the main window's tool bar in the first item's category
// colour; a click on it drops the news centre down with the first item; the next-page button shows
// the second, which stays shown long enough to be read; a click into the main window closes the
// drop-down; and the settings file keeps the second item's read mark when the program has ended.
// The library is the one the build put into the program folder.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace lwtest;

// The LED's green (tips, the service's category 2), lit and dim, as the skin draws it.
constexpr QRgb kNewsLedGreenLit = 0x28C83C;
constexpr QRgb kNewsLedGreenDim = 0x125A1C;

// The bounding box of the LED's green on the screen, if any.
std::optional<QRect> NewsLedOnScreen(const QImage& screen)
{
    QRect box;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y) & 0xFFFFFFu;
            if (p == kNewsLedGreenLit || p == kNewsLedGreenDim)
                box |= QRect(x, y, 1, 1);
        }
    if (box.width() < 4 || box.height() < 4)
        return std::nullopt;
    return box;
}

// Pixels that differ between two grabs of the same size.
int NewsChangedPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// Dark (text) pixels of a grab.
int NewsDarkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
    return n;
}

std::string NewsFeedItemXml(int id, int category, const std::string& title, const std::string& start)
{
    return "<item id=\"" + std::to_string(id) + "\" category=\"" + std::to_string(category) +
           "\" link=\"1\"><start utc=\"" + start + "\"/><end utc=\"2999-01-01T00:00:00Z\"/><title>" + title +
           "</title><description>Lees meer</description><target>https://example.invalid/</target><button></button>"
           "</item>";
}

// The settings file the program wrote into the user's folder of the scratch profile.
std::string NewsSettingsText(const std::string& scratch)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(scratch) / "profile", ec)) {
        if (entry.path().extension() != ".ini")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("[NFC]") != std::string::npos)
            return text;
    }
    return {};
}

TEST(NewsCentreEndToEnd, TheLedOpensTheNewsCentreWhoseSecondItemIsReadAndKept)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    CannedHttpServer server;
    server.Set("/news.xml",
               CannedHttpServer::Answer(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<news>" +
                                                 NewsFeedItemXml(21, 2, "Nieuwe penselen", "2026-12-01T08:00:00Z") +
                                                 NewsFeedItemXml(22, 1, "Aanbieding", "2026-11-01T08:00:00Z") +
                                                 "</news>"));
    ProgramHarness program({}, [&](ProgramHarness& p) {
        std::ofstream(p.ProgramFolder() + "/Install.cfg", std::ios::trunc)
            << "[Web]\nProgName=LUMIDARWELL6\nNewsFeedURL=" << server.Url("/news.xml")
            << "\n[Install]\nInstallDate=12/14/2026\n";
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(std::filesystem::exists(program.ProgramFolder() + "/libKVNFCHost.so"));

    // The LED in the tool bar, in the first item's colour, once the feed has come.
    std::optional<QRect> led;
    const bool ledShown = PollUntil([&] { return (led = NewsLedOnScreen(program.X().Grab())).has_value(); }, 30s);
    if (!ledShown)
        SaveScreenshot(program.X().Grab(), "news_centre_program_no_led.png");
    ASSERT_TRUE(ledShown) << "no LED in the tips colour on the screen; feed requests: "
                          << server.Requests("/news.xml") << "\n"
                          << program.Log();
    EXPECT_GE(server.Requests("/news.xml"), 1);
    const std::vector<unsigned long> beforeIds = ProgramWindowIds(program);
    const std::size_t before = beforeIds.size();

    // A click on the LED drops the news centre down below it: a new window of the program, at
    // least as large as its page (a tool tip the pointer raises is none).
    program.X().Click(led->center().x(), led->center().y());
    const WindowWait popup = WaitForNewWindow(program, beforeIds, QSize(400, 160), 20s);
    ASSERT_TRUE(popup) << "the news centre did not drop down; " << popup.report;
    const QRect frame = popup.window->frame;
    std::string windowList;
    for (const XWindowInfo& w : program.ProgramWindows())
        windowList += "\n  '" + w.name + "' " + std::to_string(w.frame.left()) + "," + std::to_string(w.frame.top()) + " " +
                 std::to_string(w.frame.width()) + "x" + std::to_string(w.frame.height());
    EXPECT_GE(frame.top(), led->bottom()) << "below the LED; windows before the click: " << before << ", now:" << windowList;
    const QRect list(frame.left() + frame.width() * 45 / 400, frame.top() + frame.height() * 55 / 160,
                     frame.width() * 305 / 400, frame.height() * 50 / 160);
    // The first item's title drawn whole: its ink, once there, the same for a quarter of a second
    // (the page is drawn in steps, and a loaded machine pauses between them).
    QImage lastList;
    std::optional<std::chrono::steady_clock::time_point> listSince;
    const ScreenWait firstTitle = program.WaitForScreen(
        "the first item's title",
        [&](const QImage& now) {
            const auto at = std::chrono::steady_clock::now();
            if (!listSince || now != lastList)
                listSince = at;
            lastList = now;
            return NewsDarkPixels(now) > 50 && at - *listSince >= 250ms;
        },
        20s, [](const QImage& now) { return std::to_string(NewsDarkPixels(now)) + " dark pixels"; }, list);
    EXPECT_TRUE(firstTitle) << firstTitle.report;
    const QImage first = firstTitle.screen;
    SaveScreenshot(program.X().Grab(frame), "news_centre_program.png");

    // The next-page button shows the second item. Its time on show counts from this click: on a
    // loaded machine the test may see the page only a while after the program showed it.
    const auto shown = std::chrono::steady_clock::now();
    program.X().Click(frame.left() + frame.width() * 375 / 400, frame.top() + frame.height() * 77 / 160);
    // Its title in bold: the ink of the page once it has settled, with another title's ink than
    // the first page and the same for a quarter of a second. The list glides to the next item
    // after its scroll bar has jumped there, so a loaded machine can show the first item under the
    // moved scroll bar, or both titles half way, for a while; neither is the page to measure.
    const int firstInk = NewsDarkPixels(first);
    QImage lastNext;
    std::optional<std::chrono::steady_clock::time_point> nextSince;
    const ScreenWait next = program.WaitForScreen(
        "the next page's item",
        [&](const QImage& now) {
            const auto at = std::chrono::steady_clock::now();
            if (!nextSince || now != lastNext)
                nextSince = at;
            lastNext = now;
            return NewsChangedPixels(now, first) > 50 && NewsDarkPixels(now) != firstInk && at - *nextSince >= 250ms;
        },
        10s, [](const QImage& now) { return std::to_string(NewsDarkPixels(now)) + " dark pixels"; }, list);
    ASSERT_TRUE(next) << "the next page did not show: " << next.report;
    const int boldInk = NewsDarkPixels(next.screen);
    // Shown for more than four seconds, it is read: its title is no longer bold (fewer dark pixels).
    EXPECT_TRUE(PollUntil([&] { return NewsDarkPixels(program.X().Grab(list)) < boldInk - 10; }, 10s))
        << "the second item was not marked read";
    EXPECT_GT(std::chrono::steady_clock::now() - shown, 2s) << "read only after it stayed shown";

    // A click into the main window closes the drop-down.
    const QRect screen = program.X().Grab().rect();
    program.X().Click(screen.width() / 2, screen.height() * 3 / 4);
    EXPECT_TRUE(PollUntil([&] { return program.ProgramWindows().size() <= before; }, 10s))
        << "still dropped down; the program's windows: " << program.DescribeWindows();

    // The program keeps the read mark of the second item in its settings.
    // Ended as a user ends it (the main window's close button), so that it writes its settings.
    QRect main;
    for (const XWindowInfo& w : program.ProgramWindows())
        if (w.frame.width() * w.frame.height() > main.width() * main.height())
            main = w.frame;
    program.X().Click(main.right() - 17, main.top() + 15);
    const bool ended = PollUntil([&] { return !program.Running(); }, 20s);
    if (!ended)
        SaveScreenshot(program.X().Grab(), "news_centre_program_not_ended.png");
    EXPECT_TRUE(ended) << "the program did not end";
    const int exitCode = program.Stop();
    std::string found;
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(program.ScratchPath(), ec))
            if (entry.path().extension() == ".ini")
                found += entry.path().string() + "\n";
    }
    const std::string settings = NewsSettingsText(program.ScratchPath());
    ASSERT_FALSE(settings.empty()) << "no settings file with the news states; exit " << exitCode << "; files:\n"
                                   << found << program.Log();
    const std::size_t at = settings.find("ItemStates=");
    ASSERT_NE(at, std::string::npos) << settings;
    const std::string states = settings.substr(at, settings.find('\n', at) - at);
    EXPECT_NE(states.find("22,1"), std::string::npos) << states;
}

} // namespace
