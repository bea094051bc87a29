// The brush window and the gradient chooser with the tools that use them, in the built program:
// the paint panel's brush button shows and hides the brush window beside the pictures, a size
// typed there enlarges the preview's tip and widens the next stroke; a brush saved as a template
// in the window the Window menu shows is listed again after the program was started anew; the
// gradient tool's picker opens the gradient chooser, and the gradient chosen there fills the next
// drag.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinUser.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace lwtest;

// The brush window's size (its page control fills it) and places in it: the size edit of the
// shape tab, the preview, the templates tab, that tab's list and its save button.
constexpr int kBrushToolsWindowWidth = 199;
constexpr int kBrushToolsWindowHeight = 233;
const QPoint kBrushToolsSizeEdit(160, 60);
const QRect kBrushToolsPreview(8, 54, 70, 70);
const QPoint kBrushToolsTemplatesTab(35, 29);
const QRect kBrushToolsTemplateList(10, 56, 178, 143);
const QPoint kBrushToolsSaveButton(54, 217);
// The gradient chooser's client area, its first row (under a 20-pixel header, from 4,8; 20 pixels
// high) and its OK button.
constexpr int kBrushToolsChooserWidth = 301;
constexpr int kBrushToolsChooserHeight = 334;
constexpr int kBrushToolsChooserRow0 = 8 + 20;
const QPoint kBrushToolsChooserOk(48, 316);
// The row of "Black to White" in the program's gradients (by name: "Amber Glow", "Aqua Fade",
// "Autumn Leaves", "Black to White" …).
constexpr int kBrushToolsBlackToWhite = 3;
// The name dialog's client area and its OK button.
const QSize kBrushToolsNameDialog(205, 85);
const QPoint kBrushToolsNameOk(59, 68);

// The top left of a skinned dialog's client area of `size`: in the frame's bottom middle.
QPoint ClientOf(const QRect& frame, const QSize& size)
{
    const int border = (frame.width() - size.width()) / 2;
    return QPoint(frame.x() + border, frame.y() + frame.height() - border - size.height());
}

// 160 x 120, no pixel equal to its neighbours, nothing near pure red or grey.
QImage BrushToolsPicture()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 + x, 60 + y, (x * 7 + y * 13) & 255));
    return picture;
}

QImage BrushToolsButtonPicture(GSkin* skin, const char* phase, int state)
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

// The centre of a button of the skin on the screen (normal or down).
std::optional<QPoint> BrushToolsButton(const QImage& screen, GSkin* skin, const char* phase)
{
    for (const int state : {0, 4}) {
        const QImage picture = BrushToolsButtonPicture(skin, phase, state);
        if (picture.isNull())
            continue;
        if (const std::optional<QPoint> at = FindButtonPicture(screen, picture, QRect(0, 40, 1280, 700)))
            return QPoint(at->x() + picture.width() / 2, at->y() + picture.height() / 2);
    }
    return std::nullopt;
}

// The brush window on the screen: in the right half, the first column that runs the window's
// height in the face colour of its page control (its left edge), from the window's top, beside a
// column with none of that colour (what the window stands against). A main window not yet drawn
// again after a change of its layout shows the face colour everywhere: no edge is taken there.
std::optional<QRect> BrushWindowOnScreen(const QImage& screen)
{
    const QRgb face = 0xFF000000u | qRgb(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                                         GetBValue(GetSysColor(COLOR_BTNFACE)));
    const auto isFace = [&](int x, int y) { return (screen.pixel(x, y) | 0xFF000000u) == face; };
    for (int x = screen.width() / 2; x < screen.width(); ++x) {
        int run = 0;
        for (int y = 40; y < screen.height(); ++y) {
            run = isFace(x, y) ? run + 1 : 0;
            if (run != kBrushToolsWindowHeight - 1)
                continue;
            const int top = y - run + 1;
            bool edge = true;
            for (int row = top; row <= y && edge; ++row)
                edge = !isFace(x - 1, row);
            if (edge)
                return QRect(x, top, kBrushToolsWindowWidth, kBrushToolsWindowHeight);
        }
    }
    return std::nullopt;
}

// The dark pixels of the preview (the tip is drawn black on white).
int BrushToolsDarkPixels(const QImage& preview)
{
    int dark = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            dark += qGray(preview.pixel(x, y)) < 128;
    return dark;
}

// How many rows of `column` in [top, bottom] the screen shows clearly unlike the picture.
int BrushToolsChangedRows(const QImage& shown, const QImage& picture, int column, int top, int bottom)
{
    int rows = 0;
    for (int y = top; y <= bottom; ++y) {
        const QRgb a = shown.pixel(column, y);
        const QRgb b = picture.pixel(column, y);
        rows += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24;
    }
    return rows;
}

class BrushToolsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        });
        ASSERT_TRUE(program->Started()) << program->StartError();
        FindPicture();
    }
    void FindPicture()
    {
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        const std::optional<QPoint> found = WaitForPictureOnScreen(*program, picture);
        ASSERT_TRUE(found) << "the picture of the command line is not on the screen";
        at = *found;
    }
    // Where a button of the skin shows, once it does.
    QPoint FindButton(GSkin* skin, const char* phase)
    {
        std::optional<QPoint> button;
        EXPECT_TRUE(PollUntil([&] { return (button = BrushToolsButton(program->X().Grab(), skin, phase)).has_value(); }, 10s))
            << "no " << phase << " button on the screen";
        return button.value_or(QPoint(-1, -1));
    }
    // Clicks the tool's button and waits until it shows pressed (the tool's panel is up then).
    void ChooseTool(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        const QPoint button = FindButton(skin, phase);
        ASSERT_GE(button.x(), 0);
        program->X().Click(button.x(), button.y());
        const QImage down = BrushToolsButtonPicture(skin, phase, 4);
        ASSERT_FALSE(down.isNull());
        ASSERT_TRUE(PollUntil([&] { return FindButtonPicture(program->X().Grab(), down, QRect(0, 40, 1280, 700)).has_value(); }, 10s))
            << "the " << phase << " button does not show pressed";
        PointerAway();
    }
    // The brush window once the screen shows it (after Window > brush window when it does not
    // show yet).
    std::optional<QRect> ShowBrushWindow()
    {
        // Whether it shows is read once the program has drawn what the steps before asked.
        const AnswerWait answered = program->WaitForProgramAnswer("the program before the brush window is looked for");
        if (!answered) {
            ADD_FAILURE() << answered.report;
            return std::nullopt;
        }
        // Shown already (after a restart, say): taken where it stays once the main window's layout
        // has taken it in, as one asked for below.
        if (BrushWindowOnScreen(program->X().Grab()))
            return PlacedBrushWindow();
        ChooseMenuEntry(*program, ReadMenuTable(), "WindowsMI", "BrushTwMI");
        // Where it stands once the main window's layout has taken it in.
        return PlacedBrushWindow();
    }
    // The brush window where it stays once the main window's layout has taken it in: the same
    // place for a quarter of a second; nothing (and a failure with the report) when it does not
    // show.
    std::optional<QRect> PlacedBrushWindow()
    {
        std::optional<QRect> shown;
        std::optional<QRect> last;
        std::chrono::steady_clock::time_point since;
        const ScreenWait placed = program->WaitForScreen(
            "the brush window in its place",
            [&](const QImage& now) {
                shown = BrushWindowOnScreen(now);
                const auto at = std::chrono::steady_clock::now();
                if (shown != last)
                    since = at;
                last = shown;
                return shown && at - since >= 250ms;
            },
            20s);
        if (!placed) {
            ADD_FAILURE() << placed.report;
            return std::nullopt;
        }
        return shown;
    }
    // A click in the brush window, once the program has handled it and drawn its result.
    void Click(const QRect& window, const QPoint& place)
    {
        program->X().Click(window.x() + place.x(), window.y() + place.y());
        const AnswerWait answered = program->WaitForProgramAnswer("the click in the brush window handled");
        EXPECT_TRUE(answered) << answered.report;
    }
    void Stroke(int y)
    {
        program->X().Drag(at.x() + 20, at.y() + y, at.x() + 140, at.y() + y, 16);
        PointerAway();
    }
    // The picture's area once it keeps its look for a quarter of a second (a fill drawn whole).
    QImage Shown()
    {
        QImage last;
        std::chrono::steady_clock::time_point since;
        const ScreenWait drawn = program->WaitForScreen(
            "the picture's area drawn whole",
            [&](const QImage& now) {
                const auto at = std::chrono::steady_clock::now();
                if (now != last)
                    since = at;
                last = now;
                return at - since >= 250ms;
            },
            20s, {}, QRect(at, picture.size()));
        EXPECT_TRUE(drawn) << drawn.report;
        return drawn.screen;
    }
    // The pointer leaves the picture window (the brush outline goes with it) and the buttons.
    void PointerAway() { program->X().MoveTo(1200, 780); }

    const QImage picture = BrushToolsPicture();
    std::unique_ptr<ProgramHarness> program;
    QPoint at;
};

TEST_F(BrushToolsEndToEnd, ThePanelsBrushButtonShowsTheBrushWindowWhereATypedSizeWidensTheNextStroke)
{
    ChooseTool("Paint");
    // A stroke with the first template (size 20) along row 15.
    Stroke(15);
    // The stroke drawn whole: 10 to 24 rows changed (at the bound, how many were).
    int narrow = 0;
    const ScreenWait first = program->WaitForScreen(
        "the first stroke, 10 to 24 rows wide",
        [&](const QImage& now) {
            narrow = BrushToolsChangedRows(now, picture, 80, 0, 40);
            return narrow >= 10 && narrow <= 24;
        },
        10s, [&](const QImage&) { return std::to_string(narrow) + " rows changed"; }, QRect(at, picture.size()));
    EXPECT_TRUE(first) << first.report;

    // Read once the stroke above has shown: the program has drawn since the start.
    ASSERT_TRUE(BrushWindowOnScreen(program->X().Grab()) == std::nullopt) << "the brush window shows at the start";
    const QPoint brushButton = FindButton(ProgramSkins().GetToolParamsTbSkin(), "BrushDlg");
    ASSERT_GE(brushButton.x(), 0);
    program->X().Click(brushButton.x(), brushButton.y());
    PointerAway();
    std::optional<QRect> window;
    window = PlacedBrushWindow();
    ASSERT_TRUE(window) << "the brush button did not show the brush window";
    // Beside the picture, inside the main window (not over its menu bar). The picture's view
    // narrowed and centres it anew: found again by its rows the stroke left alone.
    const QImage untouched = picture.copy(0, 50, picture.width(), picture.height() - 50);
    const std::optional<QPoint> moved = WaitForPictureOnScreen(*program, untouched);
    ASSERT_TRUE(moved) << "the picture is gone";
    at = *moved - QPoint(0, 50);
    EXPECT_GT(window->left(), at.x() + picture.width());
    EXPECT_GT(window->top(), 60);
    SaveScreenshot(program->X().Grab(window->adjusted(-8, -8, 8, 8)), "brush_window_program.png");
    const QRect preview = kBrushToolsPreview.translated(window->topLeft());
    int smallTip = 0;
    const ScreenWait tip = program->WaitForScreen(
        "the tip in the preview", [&](const QImage& now) { return (smallTip = BrushToolsDarkPixels(now)) > 0; }, 10s, {},
        preview);
    EXPECT_TRUE(tip) << "no tip in the preview: " << tip.report;

    // 60 typed over the size: the preview's tip grows.
    // (The whole text selected and typed over: an emptied edit would read as 0 and be repaired.)
    Click(*window, kBrushToolsSizeEdit);
    ASSERT_TRUE(program->X().Key("Home"));
    ASSERT_TRUE(program->X().Key("shift+End"));
    ASSERT_TRUE(program->X().Type("60"));
    EXPECT_TRUE(PollUntil([&] { return BrushToolsDarkPixels(program->X().Grab(preview)) > 4 * smallTip; }, 10s))
        << "the preview did not show the larger tip";

    // The next stroke, along row 75, is about three times as wide (the tip's soft edge, 30%,
    // fades out of sight).
    // The picture strip's thumbnail (at the screen's bottom left) takes the stroke once the
    // stroke is done: until then a click elsewhere may still belong to it.
    const QRect strip(0, 1024 * 5 / 6, 300, 1024 / 6);
    const auto strokeRed = [](const QImage& area) {
        int n = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const QRgb p = area.pixel(x, y);
                n += qRed(p) > 230 && qGreen(p) < 30 && qBlue(p) < 30;
            }
        return n;
    };
    const int thumbnailRed = strokeRed(program->X().Grab(strip));
    Stroke(75);
    int wide = 0;
    const ScreenWait second = program->WaitForScreen(
        "the second stroke, at least twice as wide as the first and at most 64 rows",
        [&](const QImage& now) {
            wide = BrushToolsChangedRows(now, picture, 80, 41, 119);
            return wide >= 2 * narrow && wide <= 64;
        },
        10s, [&](const QImage&) { return "narrow " + std::to_string(narrow) + ", wide " + std::to_string(wide); },
        QRect(at, picture.size()));
    EXPECT_TRUE(second) << second.report;
    const ScreenWait done = program->WaitForScreen(
        "the second stroke in the picture strip's thumbnail",
        [&](const QImage& now) { return strokeRed(now) > thumbnailRed + 20; }, 10s,
        [&](const QImage& now) {
            return std::to_string(strokeRed(now)) + " red pixels, " + std::to_string(thumbnailRed) + " before";
        },
        strip);
    EXPECT_TRUE(done) << done.report;

    // The button hides the window again.
    program->X().Click(brushButton.x(), brushButton.y());
    PointerAway();
    const ScreenWait hidden = program->WaitForScreen(
        "the brush window hidden by a second click on its button",
        [](const QImage& now) { return !BrushWindowOnScreen(now).has_value(); });
    EXPECT_TRUE(hidden) << hidden.report;
    EXPECT_TRUE(program->Running()) << program->Log();
}

TEST_F(BrushToolsEndToEnd, ABrushSavedAsATemplateIsListedAfterTheProgramStartsAgain)
{
    ChooseTool("Paint");
    std::optional<QRect> window = ShowBrushWindow();
    ASSERT_TRUE(window) << "no brush window";
    Click(*window, kBrushToolsTemplatesTab);
    // The list's last lines, the last one selected (a click on the first line, then End).
    const auto listEnd = [&](const QRect& shown) {
        Click(shown, kBrushToolsTemplateList.topLeft() + QPoint(40, 6));
        EXPECT_TRUE(program->X().Key("End"));
        const AnswerWait answered = program->WaitForProgramAnswer("End in the template list handled");
        EXPECT_TRUE(answered) << answered.report;
        return program->X().Grab(kBrushToolsTemplateList.translated(shown.topLeft()));
    };
    const QImage unsaved = listEnd(*window);

    const std::vector<unsigned long> beforeAsk = ProgramWindowIds(*program);
    const std::size_t windows = beforeAsk.size();
    const QImage screenBeforeAsk = program->X().Grab();
    program->X().Click(window->x() + kBrushToolsSaveButton.x(), window->y() + kBrushToolsSaveButton.y());
    const WindowWait askWait = WaitForNewWindowDrawn(*program, beforeAsk, screenBeforeAsk, QSize(), 20s);
    ASSERT_TRUE(askWait) << "the save button asked no name; " << askWait.report;
    const std::optional<XWindowInfo> ask = askWait.window;
    // The name field holds the shown brush's name: replaced by the new one.
    ASSERT_TRUE(program->X().Key("Home"));
    ASSERT_TRUE(program->X().Key("shift+End"));
    ASSERT_TRUE(program->X().Key("Delete"));
    const QImage beforeName = program->X().Grab(ask->frame);
    ASSERT_TRUE(program->X().Type("Wide Brush"));
    const ScreenWait named = program->WaitForScreenChange("the typed name in the name dialog", beforeName, 20s, ask->frame);
    ASSERT_TRUE(named) << named.report;
    const QPoint ok = ClientOf(ask->frame, kBrushToolsNameDialog) + kBrushToolsNameOk;
    program->X().Click(ok.x(), ok.y());
    ASSERT_TRUE(WaitForWindowsAtMost(*program, windows)) << "the name dialog did not close";
    // The name dialog goes before the file is written and the list filled again (a save on a busy
    // disk can keep the screen quiet meanwhile): the list's end is read until two reads in a row
    // agree and differ from the list before the save.
    QImage saved = listEnd(*window);
    QImage previous;
    const bool taken = PollUntil(
        [&] {
            previous = saved;
            saved = listEnd(*window);
            return saved == previous && saved != unsaved;
        },
        30s);
    EXPECT_TRUE(taken) << "the list did not take the new template: " << SaveTestGrab(saved, "list-after-save");
    SaveScreenshot(saved, "brush_templates_saved_program.png");

    ASSERT_TRUE(program->Restart()) << program->StartError();
    FindPicture();
    ChooseTool("Paint");
    window = ShowBrushWindow();
    ASSERT_TRUE(window) << "no brush window after the restart";
    Click(*window, kBrushToolsTemplatesTab);
    QImage listed;
    PollUntil([&] { return (listed = listEnd(*window)) == saved; }, 30s);
    EXPECT_EQ(listed, saved) << "the saved template is not listed after the restart; the list after the save: "
                             << SaveTestGrab(saved, "list-after-save") << ", after the restart: "
                             << SaveTestGrab(listed, "list-after-restart");
    EXPECT_TRUE(program->Running()) << program->Log();
}

// The centre of the gradient tool's picker: its black frame, 100 x 17, in the panel's bar.
std::optional<QPoint> GradientPickerOnScreen(const QImage& screen)
{
    for (int y = 60; y < 200; ++y) {
        int run = 0;
        for (int x = 0; x < screen.width() / 2; ++x) {
            run = (screen.pixel(x, y) & 0xFFFFFFu) == 0 ? run + 1 : 0;
            if (run == 100 && (screen.pixel(x + 1, y) & 0xFFFFFFu) != 0 && (screen.pixel(x, y + 16) & 0xFFFFFFu) == 0)
                return QPoint(x - 49, y + 8);
        }
    }
    return std::nullopt;
}

// Whether every pixel is grey and the pixels reach from dark to light.
bool BrushToolsGreyRamp(const QImage& image)
{
    int darkest = 255;
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qGreen(p)) > 6 || std::abs(qGreen(p) - qBlue(p)) > 6)
                return false;
            darkest = std::min(darkest, qGreen(p));
            lightest = std::max(lightest, qGreen(p));
        }
    return darkest < 40 && lightest > 215;
}

TEST_F(BrushToolsEndToEnd, TheGradientToolsPickerOpensTheChooserAndTheChosenGradientFillsTheNextDrag)
{
    ChooseTool("Gradient");
    // The settings' first gradient ("Amber Glow") is coloured.
    program->X().Drag(at.x(), at.y() + 60, at.x() + 159, at.y() + 60, 16);
    PointerAway();
    ASSERT_TRUE(PollUntil([&] { return !FindOnScreen(program->X().Grab(), picture).has_value(); }, 10s))
        << "the first drag did not fill";
    EXPECT_FALSE(BrushToolsGreyRamp(Shown()));
    ASSERT_TRUE(program->X().Key("ctrl+z"));
    ASSERT_TRUE(WaitForPictureOnScreen(*program, picture)) << "Ctrl+Z did not give the picture back";

    std::optional<QPoint> picker;
    const ScreenWait pickerShown = program->WaitForScreen("the gradient picker in the tool's panel", [&](const QImage& screen) {
        return (picker = GradientPickerOnScreen(screen)).has_value();
    });
    ASSERT_TRUE(picker) << "no gradient picker in the tool's panel; " << pickerShown.report;
    const std::vector<unsigned long> beforeChooser = ProgramWindowIds(*program);
    const std::size_t windows = beforeChooser.size();
    const QImage screenBeforeChooser = program->X().Grab();
    program->X().Click(picker->x(), picker->y());
    const WindowWait chooserWait = WaitForNewWindowDrawn(*program, beforeChooser, screenBeforeChooser, QSize(), 20s);
    ASSERT_TRUE(chooserWait) << "the picker did not open the gradient chooser; " << chooserWait.report;
    const std::optional<XWindowInfo> chooser = chooserWait.window;
    const QPoint client = ClientOf(chooser->frame, QSize(kBrushToolsChooserWidth, kBrushToolsChooserHeight));
    // The grid opens at the current gradient: a click on its first visible row, then Home and
    // the arrow down to the row wanted.
    // The row takes the selection: the grid around the click changes.
    const QRect clickedRow(client.x() + 8, client.y() + kBrushToolsChooserRow0 - 4, kBrushToolsChooserWidth - 16, 30);
    const QImage unselected = program->X().Grab(clickedRow);
    program->X().Click(client.x() + 200, client.y() + kBrushToolsChooserRow0 + 10);
    const ScreenWait rowSelected = program->WaitForScreenChange("the clicked row selected", unselected, 20s, clickedRow);
    ASSERT_TRUE(rowSelected) << rowSelected.report;
    ASSERT_TRUE(program->X().Key("Home"));
    for (int row = 0; row < kBrushToolsBlackToWhite; ++row)
        ASSERT_TRUE(program->X().Key("Down"));
    SaveScreenshot(program->X().Grab(chooser->frame), "gradient_chooser_program.png");
    program->X().Click(client.x() + kBrushToolsChooserOk.x(), client.y() + kBrushToolsChooserOk.y());
    ASSERT_TRUE(WaitForWindowsAtMost(*program, windows)) << "OK did not close the chooser";

    // The next drag fills with black to white.
    program->X().Drag(at.x(), at.y() + 60, at.x() + 159, at.y() + 60, 16);
    PointerAway();
    EXPECT_TRUE(PollUntil([&] { return BrushToolsGreyRamp(program->X().Grab(QRect(at, picture.size()))); }, 10s))
        << "the drag did not fill with the chosen gradient";
    SaveScreenshot(program->X().Grab(QRect(0, 0, 1280, 130)), "gradient_tool_panel_program.png");
    EXPECT_TRUE(program->Running()) << program->Log();
}

} // namespace
