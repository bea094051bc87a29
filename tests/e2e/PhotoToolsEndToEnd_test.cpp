// The fill bucket, the pipette and the clone brush on a photograph as a user opens one: a 3000 x 2000
// picture with a white box on a busy background, shown zoomed out. Like a photographed page, the
// box's white wanders by a few levels per channel, so its pixels have every hue. The fill bucket fills the box
// (JPEG and BMP), a still click of the pipette takes the box's white, and a clone stroke across the
// box copies the background it was pointed at.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

// The box of the picture (picture coordinates).
const QRect kPhotoBox(900, 600, 1200, 800);

// A busy background (no pixel near white, none near pure red) with the white box, whose channels
// wander between 250 and 255.
QImage PhotoToolsPicture()
{
    QImage picture(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb(30 + (x * 7 + y * 3) % 150, 60 + (x / 20 + y / 9) % 120, 90 + (x * y / 500) % 110);
    }
    for (int y = kPhotoBox.top(); y <= kPhotoBox.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = kPhotoBox.left(); x <= kPhotoBox.right(); ++x)
            row[x] = qRgb(255 - (x * 13 + y * 7) % 5, 255 - (x * 3 + y * 11) % 4, 255 - (x * 5 + y * 17) % 6);
    }
    return picture;
}

QImage PhotoToolsButtonPicture(const char* phase)
{
    GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
    GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
    const GBitmap* bitmap = phases ? phases->GetPhase(0) : nullptr;
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

bool NearPhotoTools(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The share (0 to 1) of the area's pixels within `tolerance` of the colour.
double ShareNear(const QImage& image, QRgb colour, int tolerance)
{
    if (image.isNull() || image.width() * image.height() == 0)
        return 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += NearPhotoTools(image.pixel(x, y), colour, tolerance);
    return double(n) / (image.width() * image.height());
}

class PhotoToolsEndToEnd : public ::testing::Test {
protected:
    // Starts the program with the picture saved in the given format and finds the white box on
    // the screen (the picture is shown zoomed out to fit its window).
    void Open(const char* format)
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        const std::string name = std::string("photo.") + (std::string(format) == "JPEG" ? "jpg" : "bmp");
        program = std::make_unique<ProgramHarness>(std::vector<std::string>{name}, [&](ProgramHarness& p) {
            ASSERT_TRUE(PhotoToolsPicture().save(QString::fromStdString(p.WorkFolder() + "/" + name), format, 92));
        });
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        // The box: the white pixels between the bars at the top and the picture strip.
        ASSERT_TRUE(PollUntil(
            [&] {
                const QImage screen = program->X().Grab();
                QRect white;
                for (int y = 120; y < screen.height() * 5 / 6; y += 2)
                    for (int x = 40; x < screen.width() - 20; x += 2)
                        if (NearPhotoTools(screen.pixel(x, y), qRgb(255, 255, 255), 3))
                            white |= QRect(x, y, 1, 1);
                box = white.adjusted(8, 8, -8, -8);
                return box.width() > 200 && box.height() > 120;
            },
            20s))
            << "the picture's white box is not on the screen";
    }
    void ChooseTool(const char* phase)
    {
        const QImage normal = PhotoToolsButtonPicture(phase);
        ASSERT_FALSE(normal.isNull()) << phase;
        std::optional<QPoint> at;
        PollUntil([&] { return (at = FindButtonPicture(program->X().Grab(), normal, QRect(0, 40, 200, 700))).has_value(); },
                  10s);
        ASSERT_TRUE(at) << "the " << phase << " button is not in the tools bar";
        program->X().Click(at->x() + normal.width() / 2, at->y() + normal.height() / 2);
        // Chosen, the button no longer shows its normal picture.
        const QRect button(*at, normal.size());
        const ScreenWait chosen = program->WaitForScreen(
            std::string("the ") + phase + " button chosen",
            [&](const QImage& bar) { return !FindButtonPicture(bar, normal, bar.rect()).has_value(); }, 10s, {}, button);
        ASSERT_TRUE(chosen) << chosen.report;
    }
    QImage Box() { return program->X().Grab(box); }
    void TearDown() override
    {
        if (program && program->Started()) {
            EXPECT_TRUE(program->Running()) << program->Log();
        }
    }

    std::unique_ptr<ProgramHarness> program;
    QRect box; // on the screen, inside the white box's edges
};

TEST_F(PhotoToolsEndToEnd, TheFillBucketFillsTheWhiteBoxOfAPhotoAndCtrlZTakesItBack)
{
    for (const char* format : {"JPEG", "BMP"}) {
        SCOPED_TRACE(format);
        Open(format);
        if (HasFatalFailure() || IsSkipped())
            return;
        ChooseTool("FloodFill");
        program->X().Click(box.center().x(), box.center().y());
        // The foreground colour of a fresh start is red.
        double share = 0;
        EXPECT_TRUE(PollUntil([&] { return (share = ShareNear(Box(), qRgb(255, 0, 0), 8)) > 0.98; }, 20s))
            << "the box is red in " << share * 100 << " % of its pixels";
        ASSERT_TRUE(program->X().Key("ctrl+z"));
        EXPECT_TRUE(PollUntil([&] { return (share = ShareNear(Box(), qRgb(255, 255, 255), 6)) > 0.98; }, 20s))
            << "after Ctrl+Z the box is white in " << share * 100 << " % of its pixels";
        EXPECT_TRUE(program->Running()) << program->Log();
        program.reset();
    }
}

// The pointer reaches the box while a menu is open (the picture window sees none of those moves)
// and clicks there without moving again.
TEST_F(PhotoToolsEndToEnd, AStillClickOfThePipetteTakesTheColourUnderIt)
{
    Open("JPEG");
    ChooseTool("Pipette");
    // Hovering the background picks one of its colours first. Its colour is no known one, so the
    // swatches are compared with the screen taken once the program has handled the move and drawn
    // what it picked.
    const QRect barsArea(0, 40, 120, 660);
    program->X().MoveTo(box.left() - 30, box.top() - 30);
    const AnswerWait hovered = program->WaitForProgramAnswer("the pointer's move over the background handled");
    ASSERT_TRUE(hovered) << hovered.report;
    const QImage before = program->X().Grab();
    // The foreground swatch of the tools bar and the pipette panel's swatch, left of the box.
    const auto newWhite = [&](const QImage& bars) {
        int n = 0;
        for (int y = 0; y < bars.height(); ++y)
            for (int x = 0; x < bars.width(); ++x)
                n += NearPhotoTools(bars.pixel(x, y), qRgb(255, 255, 255), 6) &&
                     !NearPhotoTools(before.pixel(x, y + 40), qRgb(255, 255, 255), 6);
        return n;
    };
    const auto whiteSwatches = [&] { return newWhite(program->X().Grab(barsArea)); };
    ASSERT_EQ(whiteSwatches(), 0);
    MenuDriver menus(*program);
    ASSERT_TRUE(menus.Open(0)) << "no menu opened";
    // The open menu takes the pointer, so the move to the box below reaches the menu and not the
    // picture (which would pick the box's white while hovering). The menu shows before the program
    // has taken the pointer: its answer comes after that request.
    const AnswerWait menuOpen = program->WaitForProgramAnswer("the menu's opening handled");
    ASSERT_TRUE(menuOpen) << menuOpen.report;
    program->X().MoveTo(box.center().x(), box.center().y());
    ASSERT_TRUE(program->X().Key("Escape"));
    menus.CloseAll();
    // Where the menu stood is drawn again as before, with no white of its own left.
    const ScreenWait closed = program->WaitForScreen(
        "the menu's place drawn again without new white", [&](const QImage& bars) { return newWhite(bars) == 0; }, 10s,
        [&](const QImage& bars) { return std::to_string(newWhite(bars)) + " new white pixels"; }, barsArea);
    ASSERT_TRUE(closed) << closed.report;
    program->X().Click(box.center().x(), box.center().y());
    int white = 0;
    EXPECT_TRUE(PollUntil([&] { return (white = whiteSwatches()) >= 100; }, 10s))
        << "the swatches did not turn the box's white (" << white << " new white pixels)";
}

TEST_F(PhotoToolsEndToEnd, ACloneStrokeAcrossTheBoxCopiesTheBackgroundItWasPointedAt)
{
    Open("JPEG");
    ChooseTool("Clone");
    // The source: background well left of the box, on the box's middle row.
    const int y = box.center().y();
    const QPoint source(box.left() - 150, y);
    // The photo's own pixels there, from before anything marks the source.
    const QImage background = program->X().Grab(QRect(source.x(), y - 1, 100, 3));
    ASSERT_TRUE(program->X().HoldKey("shift", true));
    program->X().Click(source.x(), source.y());
    ASSERT_TRUE(program->X().HoldKey("shift", false));
    // A stroke along the middle row of the box, from its left part to the right.
    const QPoint from(box.left() + 60, y);
    program->X().Drag(from.x(), from.y(), from.x() + 100, y, 20);
    program->X().MoveTo(5, program->X().ScreenSize().height() - 5);
    // The row the stroke covered shows the background, no longer white.
    const QRect stroke(from.x() + 10, y, 80, 1);
    double white = 1;
    EXPECT_TRUE(PollUntil([&] { return (white = ShareNear(program->X().Grab(stroke), qRgb(255, 255, 255), 12)) < 0.05; }, 10s))
        << "the stroke left " << white * 100 << " % of its row white";
    const QImage shown = program->X().Grab(stroke);
    int near = 0;
    for (int x = 0; x < shown.width(); ++x)
        near += NearPhotoTools(shown.pixel(x, 0), background.pixel(x + 10, 1), 40);
    EXPECT_GT(near, shown.width() * 3 / 4) << "the stroke does not show the background it was pointed at";
}

} // namespace
