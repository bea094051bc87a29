// Clicks and keys on pictures in the built program, as a user makes them: one click with the
// rectangle selection tool selects nothing, so closing the picture asks nothing and its JPEG stays
// as it was (a dragged rectangle does ask); a click between the letters of a placed text edits that
// text again; "Volledige afbeelding" (F10) in a tiled window fits the picture into that window; the
// brush window's save proposes the template's name as its list shows it.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

QImage PictureClicksBitmap(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

std::string PictureClicksFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool PictureClicksNear(QRgb p, QRgb colour, int tolerance)
{
    return std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
}

// The box of the pixels near `colour` in `area` of the screen.
QRect PictureClicksColourBox(const QImage& screen, const QRect& area, QRgb colour, int tolerance)
{
    QRect box;
    const QRect within = area.intersected(screen.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (PictureClicksNear(screen.pixel(x, y), colour, tolerance))
                box |= QRect(x, y, 1, 1);
    return box;
}

class PictureClicksEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }
    void Start(const std::vector<std::pair<std::string, QImage>>& pictures, const char* format = nullptr)
    {
        std::vector<std::string> names;
        for (const auto& [name, picture] : pictures)
            names.push_back(name);
        m_program = std::make_unique<ProgramHarness>(names, [&](ProgramHarness& p) {
            for (const auto& [name, picture] : pictures)
                picture.save(QString::fromStdString(p.WorkFolder() + "/" + name), format);
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    }
    void TearDown() override
    {
        if (m_program) {
            EXPECT_TRUE(m_program->Running()) << m_program->Log();
        }
    }
    // Clicks the tools bar's button of the tool, found by its normal or its pressed picture.
    void ChooseTool(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
        ASSERT_NE(phases, nullptr) << phase;
        const QImage normal = PictureClicksBitmap(phases->GetPhase(0));
        const QImage down = PictureClicksBitmap(phases->GetPhase(4));
        std::optional<QPoint> at;
        PollUntil(
            [&] {
                const QImage screen = m_program->X().Grab();
                at = FindButtonPicture(screen, normal, QRect(0, 40, 200, 700));
                if (!at && !down.isNull())
                    at = FindButtonPicture(screen, down, QRect(0, 40, 200, 700));
                return at.has_value();
            },
            10s);
        ASSERT_TRUE(at) << "the " << phase << " button is not in the tools bar";
        m_program->X().Click(at->x() + normal.width() / 2, at->y() + normal.height() / 2);
        const AnswerWait answered = m_program->WaitForProgramAnswer(std::string("the ") + phase + " tool chosen");
        ASSERT_TRUE(answered) << answered.report;
        m_program->X().MoveTo(1200, 780);
    }
    // Closes the active picture through File > Close; the window that asks, when one does.
    std::optional<XWindowInfo> ClosePicture()
    {
        const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
        ChooseMenuEntry(*m_program, m_table, "FileMI", "FileCloseItem");
        const AnswerWait answered = m_program->WaitForProgramAnswer("the program after File > Close");
        EXPECT_TRUE(answered) << answered.report;
        WindowMatch match;
        match.except = before;
        const WindowWait asked = m_program->WaitForWindow(match, 1s);
        return asked.window;
    }
    // The box of `colour` in the picture (found by its band) once two reads in a row agree and the
    // program has answered.
    QRect SettledColourBox(QRgb colour, int tolerance)
    {
        QRect last;
        QRect now;
        PollUntil(
            [&] {
                if (!m_program->WaitForProgramAnswer("the program before the screen is read"))
                    return false;
                const QImage screen = m_program->X().Grab();
                const std::optional<QPoint> at = FindOnScreen(screen, m_band);
                if (!at)
                    return false;
                // The picture below its band.
                const QRect picture(at->x(), at->y() + m_band.height(), m_pictureSize.width(),
                                    m_pictureSize.height() - m_band.height());
                now = PictureClicksColourBox(screen, picture, colour, tolerance);
                const bool same = now.isValid() && now == last;
                last = now;
                return same;
            },
            20s, 100ms);
        return now;
    }

    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
    QImage m_band;        // the top rows of the picture the colour box is read in
    QSize m_pictureSize;
};

} // namespace

// One click with the rectangle selection tool on a JPEG, then File > Close: nothing asks, the
// picture goes and the file stays byte for byte. A rectangle dragged on the other picture is a
// change: closing that one asks.
TEST_F(PictureClicksEndToEnd, OneClickWithTheSelectionToolChangesNothingAndClosingAsksNothing)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 3) & 255, 40 + (y & 127), 180));
    ASSERT_NO_FATAL_FAILURE(Start({{"dragged.jpg", picture}, {"clicked.jpg", picture}}, "JPEG"));
    const std::string clickedFile = m_program->WorkFolder() + "/clicked.jpg";
    const std::string bytes = PictureClicksFileBytes(clickedFile);
    ASSERT_FALSE(bytes.empty());
    ASSERT_NO_FATAL_FAILURE(ChooseTool("SelRect"));
    // The picture in front, the one opened last, fills the maximized window's middle.
    const QPoint middle(m_program->X().ScreenSize().width() / 2 - 30, m_program->X().ScreenSize().height() / 2 - 40);
    m_program->X().Click(middle.x(), middle.y());
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the click with the selection tool"));
    const std::optional<XWindowInfo> asked = ClosePicture();
    EXPECT_FALSE(asked) << "closing after one click asked: " << DescribeWindow(*asked);
    if (asked) {
        ASSERT_TRUE(m_program->X().Key("n"));
    }
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after the picture closed"));
    EXPECT_EQ(PictureClicksFileBytes(clickedFile), bytes) << "the JPEG was written again";

    m_program->X().Drag(middle.x() - 40, middle.y() - 30, middle.x() + 40, middle.y() + 30);
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the rectangle dragged"));
    const std::optional<XWindowInfo> question = ClosePicture();
    ASSERT_TRUE(question) << "closing after a dragged rectangle asked nothing: the test cannot tell a change";
    ASSERT_TRUE(m_program->X().Key("n"));
    EXPECT_TRUE(m_program->WaitForWindowGone(question->id));
}

// A text typed with the text tool and kept; a click between its letters and a typed "X" edit that
// text: the line grows, in its own height. (A new text would start at the click, halfway down the
// first, and reach below it.)
TEST_F(PictureClicksEndToEnd, AClickBetweenTheLettersOfAPlacedTextEditsIt)
{
    // White, but for a band of pixels unlike their neighbours at the top, by which the picture is
    // found wherever the layer panel that opens beside it moves it.
    QImage white(400, 200, QImage::Format_RGB32);
    white.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < white.width(); ++x)
            white.setPixel(x, y, qRgb(20, (x * 5) & 255, (x * y + y * 9) & 255));
    m_band = white.copy(0, 0, white.width(), 16);
    m_pictureSize = white.size();
    ASSERT_NO_FATAL_FAILURE(Start({{"white.png", white}}));
    const std::optional<QPoint> at = m_program->PictureOnScreen(white);
    ASSERT_TRUE(at);
    const QRgb textColour = qRgb(209, 29, 53);
    ASSERT_NO_FATAL_FAILURE(ChooseTool("Text"));
    m_program->X().Click(at->x() + 40, at->y() + 60);
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the text begun"));
    ASSERT_TRUE(m_program->X().Type("H H"));
    ASSERT_TRUE(m_program->X().Key("ctrl+Return"));
    const QRect placed = SettledColourBox(textColour, 40);
    ASSERT_TRUE(placed.isValid() && placed.width() > 40) << "the text does not stand in the picture";

    // Between the letters: the widest gap of the text's middle row.
    const QImage screen = m_program->X().Grab();
    const int y = placed.center().y();
    int gapStart = -1, bestStart = -1, bestLength = 0;
    for (int x = placed.left(); x <= placed.right(); ++x) {
        if (!PictureClicksNear(screen.pixel(x, y), textColour, 120)) {
            if (gapStart < 0)
                gapStart = x;
            if (x - gapStart + 1 > bestLength) {
                bestLength = x - gapStart + 1;
                bestStart = gapStart;
            }
        } else {
            gapStart = -1;
        }
    }
    ASSERT_GE(bestLength, 6) << "no gap between the letters in the text's middle row";
    m_program->X().Click(bestStart + bestLength / 2, y);
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the click between the letters"));
    ASSERT_TRUE(m_program->X().Type("X"));
    ASSERT_TRUE(m_program->X().Key("ctrl+Return"));
    QRect edited;
    PollUntil([&] { return (edited = SettledColourBox(textColour, 40)).width() > placed.width() + 5; }, 20s);
    EXPECT_GT(edited.width(), placed.width() + 5) << "the X did not join the text's line";
    EXPECT_LE(std::abs(edited.height() - placed.height()), 4)
        << "the text reaches " << edited.height() << " pixels high, before " << placed.height()
        << ": the X started a new text";
}

// Two pictures side by side (Venster > Arrangeren > side by side): the wide one in the right
// window shows cut; F10 there fits it whole into that window: its red frame shows on all four
// sides. Its width decides the fit: the zoom that fits the whole workspace would leave it cut.
TEST_F(PictureClicksEndToEnd, WholePictureFitsTheTiledWindowItIsPressedIn)
{
    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(qRgb(40, 160, 60));
    QImage large(4000, 1000, QImage::Format_RGB32);
    large.fill(qRgb(30, 40, 200));
    const QRgb red = qRgb(230, 20, 20);
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            if (x < 80 || y < 80 || x >= large.width() - 80 || y >= large.height() - 80)
                large.setPixel(x, y, red);
    ASSERT_NO_FATAL_FAILURE(Start({{"small.png", small}, {"large.png", large}}));
    {
        const MenuPlace arrange = FindMenuPlace(m_table, "WindowsMI", "ArrangeWindowsMI");
        ASSERT_GE(arrange.entry, 0);
        int sideBySide = -1;
        for (const TableEntry& entry : m_table[static_cast<std::size_t>(arrange.menu)].entries)
            if (entry.name == "ArrangeWindowsMI")
                for (std::size_t i = 0; i < entry.children.size(); ++i)
                    if (entry.children[i] == "TileFramesHorzMI")
                        sideBySide = static_cast<int>(i);
        ASSERT_GE(sideBySide, 0);
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(arrange.menu));
        ASSERT_TRUE(menus.Highlight(arrange.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(sideBySide, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }
    // Whole: the red frame's box has red along its right column and its bottom row. Looked for
    // below the windows' captions (their close boxes are red) and above the picture strip, which
    // shows the pictures again, small.
    const auto whole = [&](const QImage& screen, QRect* found) {
        const QRect windows(40, 140, screen.width() - 40, screen.height() * 3 / 4 - 140);
        const QRect box = PictureClicksColourBox(screen, windows, red, 30);
        if (found)
            *found = box;
        if (!box.isValid() || box.width() < 100)
            return false;
        int right = 0, bottom = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            right += PictureClicksNear(screen.pixel(box.right() - 1, y), red, 30);
        for (int x = box.left(); x <= box.right(); ++x)
            bottom += PictureClicksNear(screen.pixel(x, box.bottom() - 1), red, 30);
        return right * 10 > box.height() * 9 && bottom * 10 > box.width() * 9;
    };
    QRect box;
    const ScreenWait tiled = m_program->WaitForScreen(
        "the large picture in the right window", [&](const QImage& now) {
            return !whole(now, &box) && box.isValid() && box.left() > now.width() / 3;
        },
        30s);
    ASSERT_TRUE(tiled) << "the large picture does not show cut in the right window; " << tiled.report;
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the windows arranged"));
    ASSERT_TRUE(m_program->X().Key("F10"));
    const ScreenWait fitted = m_program->WaitForScreen(
        "the large picture whole in its window", [&](const QImage& now) { return whole(now, &box); }, 30s,
        [&](const QImage&) {
            return "the red frame's box " + std::to_string(box.x()) + "," + std::to_string(box.y()) + " " +
                   std::to_string(box.width()) + "x" + std::to_string(box.height());
        });
    EXPECT_TRUE(fitted) << "F10 left the picture cut; " << fitted.report;
    EXPECT_GT(box.left(), m_program->X().ScreenSize().width() / 3) << "it left its window";
}

// The brush window (paint tool, Venster > Penseel): on its templates tab the first template,
// listed as "Rond", saved again: the name box proposes "Rond"; End, "X" and Enter keep it as
// "RondX", which the user's template file holds.
TEST_F(PictureClicksEndToEnd, TheBrushNameBoxProposesTheNameTheListShows)
{
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(qRgb(90, 140, 200));
    ASSERT_NO_FATAL_FAILURE(Start({{"brush.png", picture}}));
    ASSERT_NO_FATAL_FAILURE(ChooseTool("Paint"));
    ChooseMenuEntry(*m_program, m_table, "WindowsMI", "BrushTwMI");
    // The brush window: 199 x 233 in the button face colour, its left edge the first column of
    // the right half that runs its height in that colour.
    const QRgb face = qRgb(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                           GetBValue(GetSysColor(COLOR_BTNFACE))) & 0xFFFFFFu;
    std::optional<QRect> window;
    std::optional<QRect> last;
    std::chrono::steady_clock::time_point since;
    const ScreenWait shown = m_program->WaitForScreen(
        "the brush window in its place",
        [&](const QImage& now) {
            window.reset();
            for (int x = now.width() / 2; x < now.width() && !window; ++x) {
                int run = 0;
                for (int y = 40; y < now.height() && !window; ++y) {
                    run = (now.pixel(x, y) & 0xFFFFFFu) == face ? run + 1 : 0;
                    if (run == 232 && (now.pixel(x - 1, y) & 0xFFFFFFu) != face)
                        window = QRect(x, y - run + 1, 199, 233);
                }
            }
            const auto t = std::chrono::steady_clock::now();
            if (window != last)
                since = t;
            last = window;
            return window && t - since >= 250ms;
        },
        20s);
    ASSERT_TRUE(shown) << shown.report;
    const auto click = [&](int x, int y) {
        m_program->X().Click(window->x() + x, window->y() + y);
        const AnswerWait answered = m_program->WaitForProgramAnswer("the click in the brush window");
        ASSERT_TRUE(answered) << answered.report;
    };
    ASSERT_NO_FATAL_FAILURE(click(35, 29));  // the templates tab
    ASSERT_NO_FATAL_FAILURE(click(50, 62));  // its list's first line
    const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
    const QImage screenBefore = m_program->X().Grab();
    m_program->X().Click(window->x() + 54, window->y() + 217); // Save
    const WindowWait ask = WaitForNewWindowDrawn(*m_program, before, screenBefore, QSize(), 20s);
    ASSERT_TRUE(ask) << "the save button asked no name; " << ask.report;
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with the name box"));
    ASSERT_TRUE(m_program->X().Key("End"));
    ASSERT_TRUE(m_program->X().Type("X"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    const std::string closed = WaitForWindowClosed(*m_program, ask.window->id, "the name box");
    ASSERT_TRUE(closed.empty()) << closed;
    const std::string user = BrowserE2EUserFolderOf(m_program->ScratchPath());
    ASSERT_FALSE(user.empty());
    std::string saved;
    PollUntil([&] { return (saved = PictureClicksFileBytes(user + "/Brushes/brshs.dat")).find("RondX") != std::string::npos; },
              20s);
    EXPECT_NE(saved.find("RondX"), std::string::npos) << "the template was not kept as \"RondX\"";
    EXPECT_EQ(saved.find("RoundX"), std::string::npos) << "the name box proposed \"Round\"";
}
