// The painting and selection tools in the built program: the paint brush's stroke in the
// foreground colour with Ctrl+Z and Ctrl+Y, a dragged rectangle selection and its outline grown by
// the selection brush and taken back, and the clone brush copying from a Shift+click's place.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

using namespace lwtest;

// 160 x 120, no pixel equal to its neighbours, nothing near pure red.
QImage PaintToolsPicture()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 + x, 60 + y, (x * 7 + y * 13) & 255));
    return picture;
}

QImage PaintToolsButtonPicture(GSkin* skin, const char* phase, int state)
{
    GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
    const GBitmap* bitmap = phases ? phases->GetPhase(state) : nullptr;
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// The centre of a button of the skin shown on the screen (normal or down).
std::optional<QPoint> PaintToolsButton(const QImage& screen, GSkin* skin, const char* phase)
{
    for (const int state : {0, 4}) {
        const QImage picture = PaintToolsButtonPicture(skin, phase, state);
        if (picture.isNull())
            continue;
        if (const std::optional<QPoint> at = FindButtonPicture(screen, picture, QRect(0, 40, 1280, 700)))
            return QPoint(at->x() + picture.width() / 2, at->y() + picture.height() / 2);
    }
    return std::nullopt;
}

// The rectangle (in picture coordinates) of the pixels that the screen shows differently from
// the picture at its place; empty when none differs.
QRect ChangedPart(const QImage& screen, const QImage& picture, const QPoint& at)
{
    QRect changed;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((screen.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

bool NearPaintTools(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class PaintToolsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        });
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        QPoint found;
        const ScreenWait shown = program->WaitForPicture("the picture of the command line", picture, &found, 20s);
        ASSERT_TRUE(shown) << "the picture of the command line is not on the screen; " << shown.report;
        at = found;
    }
    // Clicks a button of the skin once the screen shows it. The screen is grabbed, not waited
    // for: a selection's outline keeps moving.
    void ClickButton(GSkin* skin, const char* phase)
    {
        std::optional<QPoint> button;
        ASSERT_TRUE(PollUntil([&] { return (button = PaintToolsButton(program->X().Grab(), skin, phase)).has_value(); }, 10s))
            << "no " << phase << " button on the screen";
        program->X().Click(button->x(), button->y());
    }
    // Clicks the tool's button and waits until it shows pressed (the tool's panel is up then).
    void ChooseTool(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        ClickButton(skin, phase);
        const QImage down = PaintToolsButtonPicture(skin, phase, 4);
        ASSERT_FALSE(down.isNull());
        ASSERT_TRUE(PollUntil([&] { return FindButtonPicture(program->X().Grab(), down, QRect(0, 40, 1280, 700)).has_value(); }, 10s))
            << "the " << phase << " button does not show pressed";
    }
    QPoint On(int x, int y) const { return QPoint(at.x() + x, at.y() + y); }
    void DragOn(const QPoint& from, const QPoint& to)
    {
        program->X().Drag(On(from.x(), from.y()).x(), On(from.x(), from.y()).y(), On(to.x(), to.y()).x(),
                          On(to.x(), to.y()).y(), 16);
    }
    // The picture's area once the program has taken every input sent (the stroke's release among
    // them) and the area then keeps its look for a quarter of a second (a stroke drawn whole). On
    // a busy machine a drag's motion arrives with gaps longer than that: a quiet moment alone could
    // be the middle of the stroke.
    QImage Shown()
    {
        const AnswerWait answered = program->WaitForProgramAnswer("the stroke's input taken", 20s);
        EXPECT_TRUE(answered) << answered.report;
        QImage last;
        std::chrono::steady_clock::time_point since;
        const ScreenWait drawn = program->WaitForScreen(
            "the picture's area drawn whole",
            [&](const QImage& now) {
                const auto moment = std::chrono::steady_clock::now();
                if (now != last)
                    since = moment;
                last = now;
                return moment - since >= 250ms;
            },
            20s, {}, QRect(at, picture.size()));
        EXPECT_TRUE(drawn) << drawn.report;
        return drawn.screen;
    }
    // The pointer leaves the picture window (the brush outline goes with it).
    void PointerAway() { program->X().MoveTo(1200, 780); }

    const QImage picture = PaintToolsPicture();
    std::unique_ptr<ProgramHarness> program;
    QPoint at;
};

TEST_F(PaintToolsEndToEnd, AStrokeInTheForegroundColourUndoesAndRedoesExactly)
{
    ChooseTool("Paint");
    DragOn(QPoint(20, 60), QPoint(140, 60));
    PointerAway();
    ASSERT_TRUE(PollUntil([&] { return !FindOnScreen(program->X().Grab(), picture).has_value(); }, 10s))
        << "the stroke does not show";
    const QImage painted = Shown();
    // The middle of the stroke: the foreground colour, red.
    const QRgb middle = painted.pixel(80, 60);
    EXPECT_GT(qRed(middle), 200);
    EXPECT_LT(qGreen(middle), 60);
    EXPECT_LT(qBlue(middle), 60);
    EXPECT_TRUE(painted.pixel(80, 5) == picture.pixel(80, 5)) << "far from the stroke nothing changed";

    ASSERT_TRUE(program->X().Key("ctrl+z"));
    EXPECT_TRUE(PollUntil([&] { return FindOnScreen(program->X().Grab(), picture) == at; }, 10s))
        << "Ctrl+Z did not give back the picture exactly";
    ASSERT_TRUE(program->X().Key("ctrl+y"));
    EXPECT_TRUE(PollUntil([&] { return program->X().Grab().copy(QRect(at, picture.size())) == painted; }, 10s))
        << "Ctrl+Y did not bring the stroke back";
    EXPECT_TRUE(program->Running()) << program->Log();
}

TEST_F(PaintToolsEndToEnd, ARectangleSelectionGrowsByTheSelectionBrushAndUndoTakesThatBack)
{
    ChooseTool("SelRect");
    DragOn(QPoint(20, 20), QPoint(70, 60));
    PointerAway();
    const QRect rectangle(20, 20, 51, 41);
    QRect outline;
    ASSERT_TRUE(PollUntil([&] { return (outline = ChangedPart(program->X().Grab(), picture, at)) == rectangle; }, 10s))
        << "the outline shows " << outline.x() << "," << outline.y() << " " << outline.width() << "x" << outline.height();

    ChooseTool("SelPaint");
    // The combine mode "add" of the selection brush's own panel: the rectangle's panel has the
    // same button, so the brush panel's button for the brush's settings is waited for first, and
    // the click counts once "add" shows pressed.
    GSkin* params = ProgramSkins().GetToolParamsTbSkin();
    ASSERT_TRUE(PollUntil([&] { return PaintToolsButton(program->X().Grab(), params, "BrushDlg").has_value(); }, 10s))
        << "the selection brush's panel does not show";
    ClickButton(params, "SelAdd");
    const QImage added = PaintToolsButtonPicture(params, "SelAdd", 4);
    ASSERT_FALSE(added.isNull());
    ASSERT_TRUE(PollUntil([&] { return FindButtonPicture(program->X().Grab(), added, QRect(0, 40, 1280, 700)).has_value(); }, 10s))
        << "\"add\" does not show pressed";
    DragOn(QPoint(110, 90), QPoint(140, 90));
    PointerAway();
    ASSERT_TRUE(PollUntil([&] {
        outline = ChangedPart(program->X().Grab(), picture, at);
        return outline.contains(rectangle) && outline.right() > 130 && outline.bottom() > 85;
    }, 10s)) << "the painted area does not join the outline";

    ASSERT_TRUE(program->X().Key("ctrl+z"));
    EXPECT_TRUE(PollUntil([&] { return ChangedPart(program->X().Grab(), picture, at) == rectangle; }, 10s))
        << "Ctrl+Z did not take the painted area back";
    EXPECT_TRUE(program->Running()) << program->Log();
}

TEST_F(PaintToolsEndToEnd, TheCloneBrushCopiesFromTheShiftClickedPlace)
{
    ChooseTool("Clone");
    const QPoint source = On(30, 30);
    ASSERT_TRUE(program->X().HoldKey("shift", true));
    program->X().Click(source.x(), source.y());
    ASSERT_TRUE(program->X().HoldKey("shift", false));
    // The program takes the input in the order it was sent: the definition before the stroke.
    // The first stroke after the definition fixes the offset (-70, -50).
    DragOn(QPoint(100, 80), QPoint(112, 80));
    PointerAway();
    ASSERT_TRUE(PollUntil([&] { return !FindOnScreen(program->X().Grab(), picture).has_value(); }, 10s))
        << "the clone stroke does not show";
    const QImage shown = Shown();
    for (const int x : {100, 106, 112})
        EXPECT_TRUE(NearPaintTools(shown.pixel(x, 80), picture.pixel(x - 70, 30), 6))
            << x << ": " << std::hex << shown.pixel(x, 80) << " for " << picture.pixel(x - 70, 30);
    EXPECT_TRUE(shown.pixel(100, 20) == picture.pixel(100, 20)) << "away from the stroke nothing changed";
    EXPECT_TRUE(program->Running()) << program->Log();
}

TEST_F(PaintToolsEndToEnd, AfterTheToolsPanelsWereShownTheProgramEndsCleanly)
{
    for (const char* tool : {"Paint", "SelRect", "SelPaint", "Clone", "Pen"})
        ChooseTool(tool);
    // File > Exit: the tools and their panels are deleted with the rest.
    const std::vector<TableMenu> table = ReadMenuTable();
    const MenuPlace exit = FindMenuPlace(table, "FileMI", "FileExitItem");
    ASSERT_GE(exit.entry, 0);
    MenuDriver menus(*program);
    ASSERT_TRUE(menus.Open(exit.menu));
    ASSERT_TRUE(menus.Highlight(exit.entry, -1)) << menus.Report();
    ASSERT_TRUE(menus.Choose());
    EXPECT_TRUE(PollUntil([&] { return !program->Running(); }, 20s)) << "File > Exit did not end the program";
    EXPECT_EQ(program->Stop(), 0) << program->Log();
}

} // namespace
