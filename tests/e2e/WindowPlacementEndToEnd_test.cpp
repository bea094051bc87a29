// Where windows open and how they name files, in the built program: the warp window and the print
// layout's "Setup..." dialog open centred on the window they belong to (not at the screen's corner
// over the menu bar), and a picture window's title names its file as the user's own system does.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The program's largest window: the main window.
std::optional<XWindowInfo> PlacementMainWindow(ProgramHarness& program)
{
    std::optional<XWindowInfo> main;
    for (const XWindowInfo& w : program.ProgramWindows())
        if (!main || w.frame.width() * w.frame.height() > main->frame.width() * main->frame.height())
            main = w;
    return main;
}

// How far the middle of `window` stands from the middle of `owner`, in pixels along each axis.
std::string PlacementOffCentre(const QRect& window, const QRect& owner)
{
    const QPoint off = window.center() - owner.center();
    return std::to_string(off.x()) + ", " + std::to_string(off.y()) + " (window " + std::to_string(window.x()) + "," +
           std::to_string(window.y()) + " " + std::to_string(window.width()) + "x" +
           std::to_string(window.height()) + ", owner " + std::to_string(owner.x()) + "," + std::to_string(owner.y()) +
           " " + std::to_string(owner.width()) + "x" + std::to_string(owner.height()) + ")";
}

bool PlacementCentred(const QRect& window, const QRect& owner)
{
    const QPoint off = window.center() - owner.center();
    return std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2;
}

QImage PlacementWarpButton()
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

// The top-left corner of the print layout window's client area (its tool bar's corner): the first
// row below the frame's top whose middle part is one run of the panel's face colour.
std::optional<QPoint> PlacementLayoutClient(const QImage& screen, const QRect& frame)
{
    for (int y = frame.top() + 1; y < frame.top() + 80 && y < screen.height(); ++y) {
        const QRgb face = screen.pixel(frame.left() + 300, y);
        bool run = true;
        for (int x = frame.left() + 250; x < frame.left() + 400 && run; ++x)
            run = screen.pixel(x, y) == face;
        if (!run || qGray(face) < 150 || qBlue(face) > qRed(face))
            continue;
        for (int x = frame.left(); x < frame.left() + 40; ++x)
            if (screen.pixel(x, y) == face)
                return QPoint(x, y);
    }
    return std::nullopt;
}

// The points where `text`, drawn as the picture windows' titles draw it (the skin's caption font),
// covers its pixel fully: the letters' cores, which show in the caption's colour on any title bar.
std::vector<QPoint> PlacementTitleInk(const std::string& text)
{
    const GFormSkin* skin = ProgramSkins().GetPictureFormSkin();
    TBitmap bitmap(1200, 40);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, 1200, 40));
    canvas->Font()->SetName(AnsiString(skin->GetCaptionFontFamily().c_str()));
    canvas->Font()->SetStyle(fsBold);
    canvas->Font()->SetHeight(-skin->GetCaptionFontHeight());
    canvas->Font()->SetColor(clBlack);
    canvas->TextOut(0, 0, AnsiString(text.c_str()));
    std::vector<QPoint> ink;
    for (int y = 0; y < 40; ++y) {
        const auto* row = static_cast<const std::uint32_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < 1200; ++x)
            if (qGray(static_cast<QRgb>(row[x])) < 48)
                ink.emplace_back(x, y);
    }
    return ink;
}

// The share of `ink` shown in the caption's colour at the best place inside `area` of the screen.
double PlacementTitleMatch(const QImage& screen, const QRect& area, const std::vector<QPoint>& ink)
{
    if (ink.empty())
        return 0.0;
    const QRgb colour = static_cast<QRgb>(ProgramSkins().GetPictureFormSkin()->GetCaptionFontColor());
    // The skin gives a Windows colour (0x00BBGGRR).
    const QRgb caption = qRgb(qBlue(colour), qGreen(colour), qRed(colour));
    const auto isInk = [&](int x, int y) {
        const QRgb p = screen.pixel(x, y);
        return std::abs(qRed(p) - qRed(caption)) <= 40 && std::abs(qGreen(p) - qGreen(caption)) <= 40 &&
               std::abs(qBlue(p) - qBlue(caption)) <= 40;
    };
    QRect extent;
    for (const QPoint& p : ink)
        extent |= QRect(p, QSize(1, 1));
    double best = 0.0;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y + extent.bottom() <= inside.bottom(); ++y)
        for (int x = inside.left(); x + extent.right() <= inside.right(); ++x) {
            // The first letter's core decides whether the place is worth counting.
            if (!isInk(x + ink.front().x(), y + ink.front().y()))
                continue;
            int hits = 0;
            for (const QPoint& p : ink)
                hits += isInk(x + p.x(), y + p.y());
            best = std::max(best, static_cast<double>(hits) / static_cast<double>(ink.size()));
        }
    return best;
}

class WindowPlacementEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb"); }

    void Start()
    {
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [](ProgramHarness& p) {
            ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        ASSERT_TRUE(WaitForPictureOnScreen(*m_program, EndToEndPicture())) << "the picture is not shown";
    }

    std::unique_ptr<ProgramHarness> m_program;
};

} // namespace

// The warp window, a tool window of the main window, opens over the middle of it.
TEST_F(WindowPlacementEndToEnd, TheWarpWindowOpensCentredOnTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::optional<XWindowInfo> main = PlacementMainWindow(*m_program);
    ASSERT_TRUE(main);
    const QImage button = PlacementWarpButton();
    ASSERT_FALSE(button.isNull());
    const std::optional<QPoint> at = FindButtonPicture(m_program->X().Grab(), button, QRect(0, 40, 1280, 200));
    ASSERT_TRUE(at) << "no warp button on the toolbar";
    const std::vector<unsigned long> mainOnly = ProgramWindowIds(*m_program);
    const QImage before = m_program->X().Grab();
    m_program->X().Click(at->x() + button.width() / 2, at->y() + button.height() / 2);
    const WindowWait warp = WaitForNewWindowDrawn(*m_program, mainOnly, before);
    ASSERT_TRUE(warp) << "the warp button opened no window: " << warp.report;
    EXPECT_TRUE(PlacementCentred(warp.window->frame, main->frame))
        << "the warp window stands off the main window's middle by " << PlacementOffCentre(warp.window->frame, main->frame);
    EXPECT_GT(warp.window->frame.top(), main->frame.top()) << "the warp window covers the main window's title";
}

// The print layout's "Setup..." opens the print dialog over the middle of the layout window.
TEST_F(WindowPlacementEndToEnd, ThePrintSetUpDialogOpensCentredOnThePrintLayout)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::optional<XWindowInfo> main = PlacementMainWindow(*m_program);
    ASSERT_TRUE(main);
    const std::vector<unsigned long> mainOnly = ProgramWindowIds(*m_program);
    ASSERT_TRUE(m_program->X().Key("ctrl+p"));
    const WindowWait layout = WaitForNewWindow(*m_program, mainOnly, QSize(), 20s);
    ASSERT_TRUE(layout) << "Ctrl+P opened no window; " << layout.report;
    std::optional<QPoint> client;
    const ScreenWait toolbar = m_program->WaitForScreen(
        "the print layout window's tool bar",
        [&](const QImage& screen) { return (client = PlacementLayoutClient(screen, layout.window->frame)).has_value(); },
        20s);
    ASSERT_TRUE(toolbar) << toolbar.report;
    // The layout window stands where the main window does (it takes its place when it shows).
    const QRect owner = main->frame;
    const std::vector<unsigned long> withLayout = ProgramWindowIds(*m_program);
    m_program->X().Click(client->x() + 180, client->y() + 14);
    const WindowWait dialog = WaitForNewWindow(*m_program, withLayout, QSize(), 20s);
    ASSERT_TRUE(dialog) << "Setup... showed no print dialog; " << dialog.report;
    EXPECT_TRUE(PlacementCentred(dialog.window->frame, owner))
        << "the print dialog stands off the layout window's middle by " << PlacementOffCentre(dialog.window->frame, owner);
    ASSERT_TRUE(m_program->X().Key("Escape"));
    EXPECT_TRUE(m_program->WaitForWindowGone(dialog.window->id)) << "Escape left the print dialog open";
}

// A picture window's title names its file by its path on the user's own system, not by the
// program's inner form of it: with the windows tiled (so their titles show), the title bar holds
// the host path's letters and not those of the inner form.
TEST_F(WindowPlacementEndToEnd, APictureWindowsTitleNamesItsFileByTheHostPath)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Window > Arrange > side by side.
    const std::vector<TableMenu> table = ReadMenuTable();
    const MenuPlace place = FindMenuPlace(table, "WindowsMI", "ArrangeWindowsMI");
    ASSERT_GE(place.entry, 0);
    const auto& arrange = table[static_cast<std::size_t>(place.menu)].entries[static_cast<std::size_t>(place.entry)];
    const auto tile = std::find(arrange.children.begin(), arrange.children.end(), "TileFramesHorzMI");
    ASSERT_NE(tile, arrange.children.end());
    MenuDriver menus(*m_program);
    ASSERT_TRUE(menus.Open(place.menu));
    ASSERT_TRUE(menus.Highlight(place.entry, -1)) << menus.Report();
    ASSERT_TRUE(menus.OpenSubMenu());
    ASSERT_TRUE(menus.Highlight(static_cast<int>(tile - arrange.children.begin()), 0)) << menus.Report();
    ASSERT_TRUE(menus.Choose());
    m_program->X().MoveTo(400, 8);
    const std::string host = m_program->WorkFolder() + "/picture.png";
    const std::string inner = lwplatform::FromHostPath(host);
    ASSERT_FALSE(inner.empty());
    const std::vector<QPoint> hostInk = PlacementTitleInk(host + ", [");
    // The inner form's start (the drive and the first folder), which the host path does not have.
    const std::vector<QPoint> innerInk = PlacementTitleInk(inner.substr(0, inner.find('\\', 3) + 1));
    // The picture windows' title bars lie below the main window's tool bars.
    const QRect titles(0, 90, 1280, 400);
    double hostMatch = 0.0;
    const ScreenWait shown = m_program->WaitForScreen(
        "a picture window's title naming " + host,
        [&](const QImage& now) { return (hostMatch = PlacementTitleMatch(now, titles, hostInk)) >= 0.97; }, 20s,
        [&](const QImage&) { return "the best place shows " + std::to_string(hostMatch) + " of the letters"; });
    EXPECT_TRUE(shown) << shown.report;
    EXPECT_LT(PlacementTitleMatch(shown.screen, titles, innerInk), 0.85) << "the title shows " << inner;
}
