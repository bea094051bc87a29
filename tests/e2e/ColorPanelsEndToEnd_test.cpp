// The panels of levels, tone curve and threshold in the built program: the effect chosen from the
// colour-filter menu, its panel used with the mouse and keys in the effect parameter window, the
// picture changed on the screen after the pause, Apply, and Ctrl+Z bringing the original back.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

// The colour-filter sub-menu's places, sorted by name: levels first ("Compensatielaag"),
// threshold last ("Waarde beperken"), tone curve ("Schaduwcurve") three before the end.
constexpr int kPanelsMenuColourFilters = 4;
constexpr int kColourFilterLevels = 0;
constexpr int kColourFilterToneCurve = 3;
constexpr int kColourFilterThreshold = 1;
// Gamma ("Gammacorrectie") is the second entry from the top.
constexpr int kColourFilterGammaFromTop = 1;

// The parameter window's geometry around its panel: the paint button (89 x 25, glyph 7 pixels
// from its left, centred in height) is the first of the row 5 pixels below the panel, and stands
// 12 pixels right of the panel's left edge.
constexpr int kPaintButtonHeight = 25;
constexpr int kPaintGlyphLeft = 7;
constexpr int kPanelLeftOfPaintButton = 12;
constexpr int kPanelAbovePaintButton = 5;

// The mean of all channels of all pixels.
double MeanLevel(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
        }
    return sum / (3.0 * image.width() * image.height());
}

// Every pixel black or white, and both present.
bool BlackAndWhite(const QImage& image)
{
    bool black = false, white = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFFu;
            black |= p == 0;
            white |= p == 0xFFFFFFu;
            if (p != 0 && p != 0xFFFFFFu)
                return false;
        }
    return black && white;
}

// The mean of one channel (16 red, 8 green, 0 blue: the shift of its byte) of all pixels.
double MeanChannel(const QImage& image, int shift)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += (image.pixel(x, y) >> shift) & 0xFF;
    return sum / (image.width() * image.height());
}

bool AllBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0)
                return false;
    return true;
}

class ColorPanelsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
        const QImage picture = m_picture;
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        const std::optional<QPoint> at = m_program->PictureOnScreen(m_picture);
        ASSERT_TRUE(at) << "the picture is not on the screen";
        // The picture window stays where it stands when a session begins.
        m_area = QRect(*at, m_picture.size());
    }

    // Chooses an effect of the colour-filter sub-menu, which opens on its first entry: the first
    // entry itself, or the one `fromEnd` places before its end (Up wraps to the last entry).
    void ChooseColourFilter(int fromEnd)
    {
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu));
        ASSERT_TRUE(menus.Highlight(kPanelsMenuColourFilters, -1)) << menus.Report();
        const std::optional<QRect> sub = menus.OpenSubMenu();
        ASSERT_TRUE(sub);
        if (fromEnd > 0) {
            // The highlight leaves the first entry once the keys reached the menu.
            const QRect highlightColumn(sub->left() + 3, sub->top(), 4, sub->height());
            const QImage onFirst = m_program->X().Grab(highlightColumn);
            for (int step = 0; step < fromEnd; ++step)
                ASSERT_TRUE(m_program->X().Key("Up"));
            const ScreenWait moved =
                m_program->WaitForScreenChange("the highlight moved up from the first entry", onFirst, 20s, highlightColumn);
            ASSERT_TRUE(moved) << moved.report;
        }
        ASSERT_TRUE(menus.Choose());
    }

    // Chooses the colour filter `entry` places below the sub-menu's first.
    void ChooseColourFilterFromTop(int entry)
    {
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu));
        ASSERT_TRUE(menus.Highlight(kPanelsMenuColourFilters, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(entry, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }

    // The paint button's top-left corner on `screen`, found by its "PaintBrush" glyph in the
    // right third.
    static std::optional<QPoint> PaintButtonOn(const QImage& screen)
    {
        const GBitmap* glyph = ProgramSkins().GetIconsSkin()->GetSnippet("PaintBrush");
        if (!glyph)
            return std::nullopt;
        QImage picture(glyph->GetWidth(), glyph->GetHeight(), QImage::Format_ARGB32);
        for (int y = 0; y < glyph->GetHeight(); ++y)
            for (int x = 0; x < glyph->GetWidth(); ++x)
                picture.setPixel(x, y, glyph->GetPixels()[y * glyph->GetWidth() + x]);
        const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, screen.height() - 60);
        const std::optional<QPoint> found = FindButtonPicture(screen, picture, right);
        if (!found)
            return std::nullopt;
        return QPoint(found->x() - kPaintGlyphLeft, found->y() - (kPaintButtonHeight - glyph->GetHeight()) / 2);
    }

    // The paint button's top-left corner once it stays in place (`wait`), or on the screen as it is.
    std::optional<QPoint> PaintButton(bool wait = true)
    {
        if (!wait)
            return PaintButtonOn(m_program->X().Grab());
        // Where the window stays: the same place in two reads in a row (it docks first).
        std::optional<QPoint> found;
        std::optional<QPoint> last;
        PollUntil(
            [&] {
                found = PaintButtonOn(m_program->X().Grab());
                const bool same = found && found == last;
                last = found;
                return same;
            },
            10s, 40ms);
        return found && found == last ? found : std::nullopt;
    }

    // The top-left corner of the effect's panel of that height, on the screen.
    std::optional<QPoint> PanelOrigin(int panelHeight)
    {
        const std::optional<QPoint> button = PaintButton();
        if (!button)
            return std::nullopt;
        return QPoint(button->x() - kPanelLeftOfPaintButton, button->y() - kPanelAbovePaintButton - panelHeight);
    }

    void PressApply()
    {
        const std::optional<QPoint> button = PaintButton();
        ASSERT_TRUE(button) << "no effect parameter window with its paint button";
        // Apply: the left button of the second row.
        m_program->X().Click(button->x() + 30, button->y() + kPaintButtonHeight + 5 + 12);
    }

    // The picture's place once the parameter window docked beside the picture windows: the
    // frame panel narrows and centres the picture window anew in the same rows. Found as the
    // block those rows hold that `matches`.
    QRect PictureInItsRows(const std::function<bool(const QImage&)>& matches)
    {
        // The parameter window docks after the session began and the picture window moves with
        // the narrower frame panel: the place counts once the block stands away from where the
        // picture stood before, and stays there for a quarter of a second.
        const QRect rowsArea(0, m_area.y(), m_program->X().ScreenSize().width(), m_area.height());
        std::optional<int> x;
        std::optional<int> lastX;
        std::chrono::steady_clock::time_point since;
        const ScreenWait placed = m_program->WaitForScreen(
            "the picture moved beside the docked parameter window",
            [&](const QImage& rows) {
                x.reset();
                for (int at = 0; at + m_area.width() <= rows.width() && !x; ++at)
                    if (at != m_area.x() && matches(rows.copy(at, 0, m_area.width(), m_area.height())))
                        x = at;
                const auto now = std::chrono::steady_clock::now();
                if (x != lastX)
                    since = now;
                lastX = x;
                return x && now - since >= 250ms;
            },
            20s,
            [&](const QImage&) {
                return x ? "the block at x " + std::to_string(*x) + ", not yet still" : std::string("no such block beside x ") + std::to_string(m_area.x());
            },
            rowsArea);
        if (!placed) {
            ADD_FAILURE() << placed.report;
            return {};
        }
        return QRect(*x, m_area.y(), m_area.width(), m_area.height());
    }

    // True when `screen` shows, in the picture's rows, a block of the picture's size that
    // `matches`, wherever the picture window stands in them.
    bool PictureRowsHold(const QImage& screen, const std::function<bool(const QImage&)>& matches) const
    {
        for (int at = 0; at + m_area.width() <= screen.width(); ++at)
            if (matches(screen.copy(at, m_area.y(), m_area.width(), m_area.height())))
                return true;
        return false;
    }
    // The picture as it was, give or take the one step a neutral map may take off a level.
    QRect UnchangedPicture()
    {
        return PictureInItsRows([&](const QImage& block) { return SamePixels(block, m_picture, 2); });
    }

    // Apply keeps the change (the original pixels are nowhere on the screen once the parameter
    // window went); Ctrl+Z brings them back exactly.
    void ExpectApplyThenUndo()
    {
        PressApply();
        EXPECT_TRUE(PollUntil([&] { return !PaintButton(false); }, 10s)) << "Apply left the parameter window";
        EXPECT_TRUE(m_program->PictureGone(m_picture)) << "Apply dropped the change";
        ASSERT_TRUE(m_program->X().Key("ctrl+z"));
        EXPECT_TRUE(PollUntil([&] { return FindOnScreen(m_program->X().Grab(), m_picture).has_value(); }, 10s))
            << "Ctrl+Z did not bring the original pixels back";
        EXPECT_TRUE(m_program->Running()) << m_program->Log();
    }

    const QImage m_picture = EndToEndPicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
    QRect m_area;
};

// Levels: the input bar's white end moved left step by step (each press takes the marker within
// its reach): after the pause the picture is brighter.
TEST_F(ColorPanelsEndToEnd, LevelsInputWhiteEndToTheLeftBrightensThePicture)
{
    ChooseColourFilter(kColourFilterLevels);
    const QRect area = UnchangedPicture();
    ASSERT_FALSE(area.isEmpty()) << "the picture is not on the screen once Levels began";
    const std::optional<QPoint> panel = PanelOrigin(261);
    ASSERT_TRUE(panel) << "no effect parameter window";
    // The input bar: 4,76 in the panel, 197 x 11, its scale 5 pixels in from each end.
    const int barLeft = panel->x() + 4;
    const int barMiddle = panel->y() + 76 + 5;
    for (int position = 253; position >= 160; position -= 2)
        m_program->X().Click(barLeft + 5 + position * 186 / 255, barMiddle);
    const double before = MeanLevel(m_picture);
    EXPECT_TRUE(PollUntil([&] { return MeanLevel(m_program->X().Grab(area)) > before * 1.3; }, 10s))
        << "the picture did not get brighter";
    ExpectApplyThenUndo();
}

// Gamma: presses on the red bar's rail right of its thumb page the red gamma up from 1 to 2;
// with the channels bound (as they start) green and blue follow, so every channel of the
// picture gets brighter after the pause.
TEST_F(ColorPanelsEndToEnd, GammaRedBarMovesTheBoundChannelsAndBrightensEveryChannel)
{
    ChooseColourFilterFromTop(kColourFilterGammaFromTop);
    const QRect area = UnchangedPicture();
    ASSERT_FALSE(area.isEmpty()) << "the picture is not on the screen once Gamma began";
    const std::optional<QPoint> panel = PanelOrigin(167);
    ASSERT_TRUE(panel) << "no effect parameter window";
    // The red bar: 0,20 in the panel, 169 x 25, gamma x 100 from 25 to 700, a page of 10. Its
    // thumb starts at 100, near the left end: each press right of it pages it up.
    for (int press = 0; press < 10; ++press)
        m_program->X().Click(panel->x() + 150, panel->y() + 20 + 12);
    const auto brighter = [&](const QImage& shown) {
        for (const int shift : {16, 8, 0})
            if (MeanChannel(shown, shift) < MeanChannel(m_picture, shift) + 20)
                return false;
        return true;
    };
    EXPECT_TRUE(PollUntil([&] { return brighter(m_program->X().Grab(area)); }, 10s))
        << "not every channel of the picture got brighter";
    ExpectApplyThenUndo();
}

// Tone curve: a press above the middle of the curve lifts it (a point at input 128): brighter.
TEST_F(ColorPanelsEndToEnd, ToneCurveMiddleLiftedBrightensThePicture)
{
    ChooseColourFilter(kColourFilterToneCurve);
    const QRect area = UnchangedPicture();
    ASSERT_FALSE(area.isEmpty()) << "the picture is not on the screen once Tone curve began";
    const std::optional<QPoint> panel = PanelOrigin(297);
    ASSERT_TRUE(panel) << "no effect parameter window";
    // The curve control: 24,4 in the panel, 177 x 177; input i at (i + 1) s, output v at (256 - v) s.
    const double s = 177 / 256.0;
    m_program->X().Click(panel->x() + 24 + static_cast<int>((128 + 1.5) * s),
                         panel->y() + 4 + static_cast<int>((256 - 200 + 0.5) * s));
    const double before = MeanLevel(m_picture);
    EXPECT_TRUE(PollUntil([&] { return MeanLevel(m_program->X().Grab(area)) > before * 1.2; }, 10s))
        << "the picture did not get brighter";
    ExpectApplyThenUndo();
}

// Threshold: the picture turns black and white at once; the threshold bar moved to its end makes
// it all black after the pause.
TEST_F(ColorPanelsEndToEnd, ThresholdTurnsThePictureBlackAndWhite)
{
    ChooseColourFilter(kColourFilterThreshold);
    const std::optional<QPoint> panel = PanelOrigin(133);
    ASSERT_TRUE(panel) << "no effect parameter window";
    // The picture turns black and white at once.
    const QRect area = PictureInItsRows(BlackAndWhite);
    ASSERT_FALSE(area.isEmpty()) << "the picture did not turn black and white";
    // The threshold bar (-2,106 in the panel, 171 x 25): presses on its rail right of the thumb
    // step it up a page each, to its end at 256 (reachable only with the bar). No pixel of the
    // picture has a channel mean above 247: all black.
    for (int press = 0; press < 70; ++press)
        m_program->X().Click(panel->x() - 2 + 160, panel->y() + 106 + 12);
    EXPECT_TRUE(PollUntil([&] { return AllBlack(m_program->X().Grab(area)); }, 10s))
            << "the threshold bar at its end did not make every pixel black";
    ExpectApplyThenUndo();
}

// Typing right after a click: the digits typed at once after a double click on the threshold
// edit reach that edit (the keys are read after the click moved the focus), and Enter takes them.
TEST_F(ColorPanelsEndToEnd, DigitsTypedAtOnceAfterADoubleClickReachTheThresholdEdit)
{
    ChooseColourFilter(kColourFilterThreshold);
    const std::optional<QPoint> panel = PanelOrigin(133);
    ASSERT_TRUE(panel) << "no effect parameter window";
    const QRect area = PictureInItsRows(BlackAndWhite);
    ASSERT_FALSE(area.isEmpty()) << "the picture did not turn black and white";
    // The threshold edit stands at (168, 106) in the panel.
    const QPoint edit(panel->x() + 168 + 12, panel->y() + 106 + 10);
    m_program->X().DoubleClick(edit.x(), edit.y());
    ASSERT_TRUE(m_program->X().Type("255"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    // Enter applies the effect: the parameter window goes and the picture window moves back to
    // the middle of the wider frame panel. The applied picture is looked for in its rows, all
    // black, on a screen without the paint button: the place beside the docked window holds the
    // picture only until the window goes, however soon that comes after the last digit.
    const ScreenWait applied = m_program->WaitForScreen(
        "the parameter window gone and the picture all black",
        [&](const QImage& screen) { return !PaintButtonOn(screen) && PictureRowsHold(screen, AllBlack); }, 10s);
    EXPECT_TRUE(applied) << "Enter did not apply the typed threshold 255: " << applied.report;
}

} // namespace
