// The news centre in the built program: with the news feed of Install.cfg naming the tests' HTTP
// server (two items), the LED shows in the main window's tool bar in the first item's category
// colour; a click on it drops the news centre down with the first item; the next-page button shows
// the second, which stays shown long enough to be read; a click into the main window closes the
// drop-down; and the settings file keeps the second item's read mark when the program has ended.
// Only an item with a target shows a link, no page shows a scroll bar, and a link opens the
// desktop's web browser or, where there is none, says so in a box.
// The library is the one the build put into the program folder.
#include <gtest/gtest.h>

#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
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

std::string NewsFeedItemXml(int id, int category, const std::string& title, const std::string& start,
                            int link = 1, const std::string& target = "https://example.invalid/")
{
    return "<item id=\"" + std::to_string(id) + "\" category=\"" + std::to_string(category) + "\" link=\"" +
           std::to_string(link) + "\"><start utc=\"" + start + "\"/><end utc=\"2999-01-01T00:00:00Z\"/><title>" +
           title + "</title><description>Lees meer</description><target>" + target +
           "</target><button></button></item>";
}

// The link's blue in a grab.
int NewsLinkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFFu) == 0x0000FFu ? 1 : 0;
    return n;
}

// Rows and columns of a grab that are mostly the face or track colour of the window system's
// scroll bars: a bar gives a band of them as thick as the bar, a frame's edge a line or two.
int NewsScrollBarLines(const QImage& image)
{
    const auto barColour = [&](int x, int y) {
        const QRgb p = image.pixel(x, y) & 0xFFFFFFu;
        return p == 0xD4D0C8u || p == 0xC8C8C8u;
    };
    int lines = 0;
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += barColour(x, y) ? 1 : 0;
        lines += n * 2 > image.width() ? 1 : 0;
    }
    for (int x = 0; x < image.width(); ++x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            n += barColour(x, y) ? 1 : 0;
        lines += n * 2 > image.height() ? 1 : 0;
    }
    return lines;
}

// The program started on the tests' news feed, with `prepare` adding to its start.
std::unique_ptr<ProgramHarness> StartOnNewsFeed(const CannedHttpServer& server,
                                                const std::function<void(ProgramHarness&)>& prepare = {})
{
    return std::make_unique<ProgramHarness>(std::vector<std::string>{}, [&](ProgramHarness& p) {
        std::ofstream(p.ProgramFolder() + "/Install.cfg", std::ios::trunc)
            << "[Web]\nProgName=LUMIDARWELL6\nNewsFeedURL=" << server.Url("/news.xml")
            << "\n[Install]\nInstallDate=12/14/2026\n";
        if (prepare)
            prepare(p);
    });
}

// Drops the news centre down with a click on the LED once the feed has come: its window's frame.
std::optional<QRect> DropNewsCentreDown(ProgramHarness& program)
{
    std::optional<QRect> led;
    if (!PollUntil([&] { return (led = NewsLedOnScreen(program.X().Grab())).has_value(); }, 30s)) {
        ADD_FAILURE() << "no LED in the tips colour on the screen\n" << program.Log();
        return std::nullopt;
    }
    const std::vector<unsigned long> before = ProgramWindowIds(program);
    program.X().Click(led->center().x(), led->center().y());
    const WindowWait popup = WaitForNewWindow(program, before, QSize(400, 160), 20s);
    if (!popup) {
        ADD_FAILURE() << "the news centre did not drop down; " << popup.report;
        return std::nullopt;
    }
    return popup.window->frame;
}

// The item list's box in the news centre's frame.
QRect NewsListBox(const QRect& frame)
{
    return QRect(frame.left() + frame.width() * 45 / 400, frame.top() + frame.height() * 55 / 160,
                 frame.width() * 305 / 400, frame.height() * 50 / 160);
}

// Waits until the list shows a page with ink that stays the same for a quarter of a second (the
// page is drawn in steps, and the list glides from one item to the next); the page, or an empty
// image at the bound.
QImage SettledNewsPage(ProgramHarness& program, const QRect& list, const QImage& other = QImage())
{
    QImage last;
    std::optional<std::chrono::steady_clock::time_point> since;
    const ScreenWait page = program.WaitForScreen(
        "a settled page of the news list",
        [&](const QImage& now) {
            const auto at = std::chrono::steady_clock::now();
            if (!since || now != last)
                since = at;
            last = now;
            return NewsDarkPixels(now) > 50 && (other.isNull() || NewsChangedPixels(now, other) > 50) &&
                   at - *since >= 250ms;
        },
        20s, [](const QImage& now) { return std::to_string(NewsDarkPixels(now)) + " dark pixels"; }, list);
    EXPECT_TRUE(page) << page.report;
    return page ? page.screen : QImage();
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
    const QRect list = NewsListBox(frame);
    // The first item's title drawn whole: its ink, once there, the same for a quarter of a second
    // (the page is drawn in steps, and a loaded machine pauses between them).
    const QImage first = SettledNewsPage(program, list);
    SaveScreenshot(program.X().Grab(frame), "news_centre_program.png");

    // The next-page button shows the second item. Its time on show counts from this click: on a
    // loaded machine the test may see the page only a while after the program showed it.
    const auto shown = std::chrono::steady_clock::now();
    program.X().Click(frame.left() + frame.width() * 375 / 400, frame.top() + frame.height() * 77 / 160);
    // Its title in bold: the ink of the page once it has settled, with another title's ink than
    // the first page and the same for a quarter of a second. The list glides to the next item, so
    // a loaded machine can show the first item still, or both titles half way, for a while;
    // neither is the page to measure.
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

// An item whose link leads nowhere (link "0") shows no "Link", an item with an address shows it,
// and neither page shows a scroll bar: the two short lines fit the list.
TEST(NewsCentreEndToEnd, OnlyAnItemWithATargetShowsALinkAndNoPageShowsAScrollBar)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    CannedHttpServer server;
    server.Set("/news.xml", CannedHttpServer::Answer(
                                200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<news>" +
                                         NewsFeedItemXml(31, 2, "Met een link", "2026-12-01T08:00:00Z") +
                                         NewsFeedItemXml(32, 2, "Zonder doel", "2026-11-01T08:00:00Z", 0, "0") +
                                         "</news>"));
    const std::unique_ptr<ProgramHarness> program = StartOnNewsFeed(server);
    ASSERT_TRUE(program->Started()) << program->StartError();
    ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
    const std::optional<QRect> frame = DropNewsCentreDown(*program);
    ASSERT_TRUE(frame);
    const QRect list = NewsListBox(*frame);

    const QImage first = SettledNewsPage(*program, list);
    ASSERT_FALSE(first.isNull());
    SaveScreenshot(program->X().Grab(*frame), "news_centre_item_with_link.png");
    EXPECT_GT(NewsLinkPixels(first), 20) << "the item with an address shows its link";
    EXPECT_LT(NewsScrollBarLines(first), 6) << "a scroll bar in the list";

    // The next page: the item without a target.
    program->X().Click(frame->left() + frame->width() * 375 / 400, frame->top() + frame->height() * 77 / 160);
    const QImage second = SettledNewsPage(*program, list, first);
    ASSERT_FALSE(second.isNull());
    SaveScreenshot(program->X().Grab(*frame), "news_centre_item_without_target.png");
    EXPECT_EQ(NewsLinkPixels(second), 0) << "the item without a target shows a link";
    EXPECT_LT(NewsScrollBarLines(second), 6) << "a scroll bar in the list";
}

// A click on an item's link hands its address to the desktop's web browser; where the desktop
// finds no browser (the one BROWSER names is not there, and no application is registered for web
// addresses) a box says so instead of nothing happening. The box closes with Return.
TEST(NewsCentreEndToEnd, ALinkOpensTheBrowserOrSaysThatThereIsNone)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/bin/xdg-open"), "/usr/bin/xdg-open");
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/bin/xclip"), "/usr/bin/xclip");
    CannedHttpServer server;
    server.Set("/news.xml",
               CannedHttpServer::Answer(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<news>" +
                                                 NewsFeedItemXml(41, 2, "Nieuwe penselen", "2026-12-01T08:00:00Z", 1,
                                                                 "https://example.invalid/penselen") +
                                                 "</news>"));
    for (const bool browser : {true, false}) {
        SCOPED_TRACE(browser ? "with a browser" : "without a browser");
        std::string record;
        const std::unique_ptr<ProgramHarness> program = StartOnNewsFeed(server, [&](ProgramHarness& p) {
            record = p.ScratchPath() + "/browser-opened";
            const std::string named = p.ScratchPath() + "/browser";
            if (browser) {
                std::ofstream(named) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << "'\n";
                std::filesystem::permissions(named, std::filesystem::perms::owner_exec,
                                             std::filesystem::perm_options::add);
            }
            std::filesystem::create_directories(p.ScratchPath() + "/no-applications");
            p.AddProgramEnvironment("BROWSER=" + named);
            p.AddProgramEnvironment("XDG_DATA_DIRS=" + p.ScratchPath() + "/no-applications");
        });
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        const std::size_t mainWindows = program->ProgramWindows().size();
        const std::optional<QRect> frame = DropNewsCentreDown(*program);
        ASSERT_TRUE(frame);
        const QImage page = SettledNewsPage(*program, NewsListBox(*frame));
        ASSERT_FALSE(page.isNull());
        // The link: its first blue pixel in the list.
        const QRect list = NewsListBox(*frame);
        std::optional<QPoint> link;
        for (int y = 0; y < page.height() && !link; ++y)
            for (int x = 0; x < page.width() && !link; ++x)
                if ((page.pixel(x, y) & 0xFFFFFFu) == 0x0000FFu)
                    link = QPoint(list.left() + x + 1, list.top() + y + 1);
        ASSERT_TRUE(link) << "no link drawn";
        program->X().Click(link->x(), link->y());
        // The drop-down closes.
        ASSERT_TRUE(PollUntil([&] { return program->ProgramWindows().size() <= mainWindows; }, 10s))
            << "still dropped down: " << program->DescribeWindows();
        if (browser) {
            std::string opened;
            EXPECT_TRUE(PollUntil(
                [&] {
                    std::ifstream in(record);
                    opened.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                    return !opened.empty();
                },
                20s))
                << "the browser was not asked to open the address";
            EXPECT_EQ(opened, "https://example.invalid/penselen");
            EXPECT_EQ(program->ProgramWindows().size(), mainWindows) << program->DescribeWindows();
            continue;
        }
        // A box: a new window of the program, smaller than the main window, with the error icon.
        std::optional<XWindowInfo> box;
        ASSERT_TRUE(PollUntil(
            [&] {
                const std::vector<XWindowInfo> windows = program->ProgramWindows();
                if (windows.size() > mainWindows && windows.back().frame.width() < 600)
                    box = windows.back();
                return box.has_value();
            },
            40s))
            << "the click gave no sign at all; the program's windows: " << program->DescribeWindows();
        const auto redPixels = [](const QImage& shown) {
            int red = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb c = shown.pixel(x, y);
                    red += qRed(c) > 180 && qGreen(c) < 60 && qBlue(c) < 60;
                }
            return red;
        };
        const ScreenWait icon = program->WaitForScreen(
            "the box's error icon", [&](const QImage& now) { return redPixels(now) > 50 && NewsDarkPixels(now) > 50; },
            10s, [&](const QImage& now) { return std::to_string(redPixels(now)) + " red pixels"; }, box->frame);
        EXPECT_TRUE(icon) << icon.report;
        SaveScreenshot(program->X().Grab(box->frame), "news_link_no_browser.png");
        // Its text (Ctrl+C copies a box's text) says why and names the address to open by hand.
        std::string text;
        PollUntil(
            [&] {
                if (!program->X().Key("ctrl+c"))
                    return false;
                text = BrowserE2EClipboardText(program->DisplayName());
                return text.find("webbrowser") != std::string::npos;
            },
            10s);
        EXPECT_NE(text.find("De link van het nieuwsbericht kon niet worden geopend: er is geen webbrowser gevonden."),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Open https://example.invalid/penselen zelf in een webbrowser."), std::string::npos) << text;
        EXPECT_FALSE(std::filesystem::exists(record));
        ASSERT_TRUE(program->X().Key("Return"));
        EXPECT_TRUE(PollUntil([&] { return program->ProgramWindows().size() <= mainWindows; }, 10s))
            << "the box stayed open";
        EXPECT_TRUE(program->Running()) << program->Log();
    }
}

} // namespace
