// The highlight and painterly panels in the built program: the effect chosen from the Effects
// menu shows its panel, a slider moved with the mouse changes the picture on the screen, Apply
// keeps the change, and Ctrl+Z brings back the original pixels.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/e2e/ToolbarLooks.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The Effects menu's places: the group sub-menus sorted by name after the repeat item and the
// paint effect. "Artistiek filter" (the painterly effect's group) is the third entry, "Overige
// filters" the sixth; "Schilderij" is the only entry of the former, "Markeren" the second of the
// latter.
constexpr int kPanelsE2EMenuArtistic = 2;
constexpr int kPanelsE2EPainterly = 0;
constexpr int kPanelsE2EMenuOtherFilters = 5;
constexpr int kPanelsE2EHighlight = 1;

class EffectPanelsEndToEnd : public ::testing::Test {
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
    }

    bool ChooseEffect(int group, int entry)
    {
        MenuDriver menus(*m_program);
        return menus.Open(FindMenuPlace(m_table, "EffectsMI").menu) && menus.Highlight(group, -1) &&
               menus.OpenSubMenu() && menus.Highlight(entry, 0) && menus.Choose();
    }

    // The effect parameter window's paint button: the top left of its "PaintBrush" picture, in
    // the right part of the screen where the window stands, once it stays in place (`wait`), or
    // on the screen as it is.
    std::optional<QPoint> PaintButton(bool wait = true)
    {
        const GBitmap* glyph = ProgramSkins().GetIconsSkin()->GetSnippet("PaintBrush");
        if (!glyph)
            return std::nullopt;
        QImage picture(glyph->GetWidth(), glyph->GetHeight(), QImage::Format_ARGB32);
        for (int y = 0; y < glyph->GetHeight(); ++y)
            for (int x = 0; x < glyph->GetWidth(); ++x)
                picture.setPixel(x, y, glyph->GetPixels()[y * glyph->GetWidth() + x]);
        const auto find = [&](const QImage& screen) {
            const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, screen.height() - 60);
            return FindButtonPicture(screen, picture, right);
        };
        if (!wait)
            return find(m_program->X().Grab());
        // Where the window stays: the same place in two reads in a row (it docks first).
        std::optional<QPoint> found;
        std::optional<QPoint> last;
        PollUntil(
            [&] {
                found = find(m_program->X().Grab());
                const bool same = found && found == last;
                last = found;
                return same;
            },
            10s, 40ms);
        return found && found == last ? found : std::nullopt;
    }

    // Waits until the Undo and Redo buttons show `undo` and `redo` (enabled or greyed): the
    // history as the user sees it after the input sent before.
    ScreenWait WaitForHistory(const std::string& what, bool undo, bool redo)
    {
        return m_program->WaitForScreen(
            what,
            [&](const QImage& now) {
                return MainToolbarButtonEnabled(now, "Undo") == undo && MainToolbarButtonEnabled(now, "Redo") == redo;
            },
            20s, [](const QImage& now) {
                return "Undo " + DescribeToolbarLook(MainToolbarButtonEnabled(now, "Undo")) + ", Redo " +
                       DescribeToolbarLook(MainToolbarButtonEnabled(now, "Redo"));
            });
    }

    // The picture windows' area (left of the parameter window at `brush`) once it shows the
    // effect's first rendering: the original picture no longer stands there whole.
    ScreenWait FirstRendering(const QPoint& brush, QRect& pictures)
    {
        const QSize screen = m_program->X().ScreenSize();
        pictures = QRect(40, 80, brush.x() - 80, screen.height() * 3 / 4 - 80);
        const QRect area = pictures;
        return m_program->WaitForScreen(
            "the effect's first rendering of the picture",
            [&](const QImage& now) { return !FindOnScreen(now, m_picture).has_value(); }, 20s, {}, area);
    }

    // The bounds of the pixels that differ between two pictures of one size (empty: none).
    static QRect Differences(const QImage& a, const QImage& b)
    {
        QRect found;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    found |= QRect(x, y, 1, 1);
        return found;
    }

    // Opens an effect, clicks a slider of its panel near its right end (placed from the paint
    // button), applies and undoes. The picture window may move when the parameter window docks
    // beside it, and the effect may change the picture at once: the slider's change is found as
    // a change of the screen left of the parameter window.
    void SliderApplyUndo(int group, int entry, const QPoint& sliderFromBrush, int sliderWidth)
    {
        ASSERT_TRUE(m_program->PictureOnScreen(m_picture)) << "the picture is not on the screen";
        ASSERT_TRUE(ChooseEffect(group, entry)) << "the effect is not in the Effects menu";
        const std::optional<QPoint> brush = PaintButton();
        ASSERT_TRUE(brush) << "no effect parameter window with its paint button";
        // Above the picture strip at the bottom, whose thumbnail follows the picture too.
        QRect pictures;
        const ScreenWait opened = FirstRendering(*brush, pictures);
        ASSERT_TRUE(opened) << opened.report;
        const QImage before = opened.screen;

        const QPoint slider = *brush + sliderFromBrush;
        m_program->X().Click(slider.x() + sliderWidth - 6, slider.y());
        ASSERT_TRUE(PollUntil([&] { return m_program->X().Grab(pictures) != before; }, 10s))
            << "moving the slider did not change the picture";
        // The changed picture drawn whole: the picture windows' area keeps its look for a quarter
        // of a second.
        QImage lastPictures;
        std::chrono::steady_clock::time_point since;
        const ScreenWait redrawn = m_program->WaitForScreen(
            "the changed picture drawn whole",
            [&](const QImage& now) {
                const auto at = std::chrono::steady_clock::now();
                if (now != lastPictures)
                    since = at;
                lastPictures = now;
                return now != before && at - since >= 250ms;
            },
            20s, {}, pictures);
        ASSERT_TRUE(redrawn) << redrawn.report;
        const QImage changed = redrawn.screen;
        const QRect moved = Differences(before, changed);
        ASSERT_FALSE(moved.isEmpty());
        const QImage changedPicture = changed.copy(moved);

        m_program->X().Click(brush->x() + 30, brush->y() + 30); // Apply
        ASSERT_TRUE(PollUntil([&] { return !PaintButton(false).has_value(); }, 10s)) << "Apply left the parameter window open";
        EXPECT_TRUE(PollUntil([&] { return FindOnScreen(m_program->X().Grab(), changedPicture).has_value(); }, 10s))
            << "Apply did not keep the changed picture";

        ASSERT_TRUE(m_program->X().Key("ctrl+z"));
        EXPECT_TRUE(PollUntil([&] { return FindOnScreen(m_program->X().Grab(), m_picture).has_value(); }, 10s))
            << "Ctrl+Z did not bring back the original pixels";
        EXPECT_TRUE(m_program->Running()) << m_program->Log();
    }

    // The picture windows' area once it differs from `unlike` and then keeps its look for a
    // quarter of a second (a change is drawn whole); a null picture when that does not come.
    QImage SettledPictures(const QRect& pictures, const QImage& unlike)
    {
        QImage last;
        std::chrono::steady_clock::time_point since;
        const ScreenWait settled = m_program->WaitForScreen(
            "the picture drawn whole after the change",
            [&](const QImage& now) {
                const auto at = std::chrono::steady_clock::now();
                if (now != last)
                    since = at;
                last = now;
                return now != unlike && at - since >= 250ms;
            },
            20s, {}, pictures);
        EXPECT_TRUE(settled) << settled.report;
        return settled ? settled.screen : QImage();
    }

    const QImage m_picture = EndToEndPicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

// The light sheet's intensity slider: 194 pixels above the paint button's picture.
TEST_F(EffectPanelsEndToEnd, HighlightIntensitySliderChangesThePictureApplyKeepsItAndUndoRestoresIt)
{
    SliderApplyUndo(kPanelsE2EMenuOtherFilters, kPanelsE2EHighlight, QPoint(-12, -194), 150);
}

// The brush sheet's density slider: 223 pixels above the paint button's picture (the painterly
// panel is the taller one).
TEST_F(EffectPanelsEndToEnd, PainterlyDensitySliderChangesThePictureApplyKeepsItAndUndoRestoresIt)
{
    SliderApplyUndo(kPanelsE2EMenuArtistic, kPanelsE2EPainterly, QPoint(-12, -223), 146);
}

// A quick run of clicks on the light sheet's intensity slider is one step of the effect's
// history: one Ctrl+Z, pressed before or after the pause that makes the run a step, brings the
// picture back as the effect was opened, not to a value in between, and a second Ctrl+Z finds
// nothing more of the run to undo.
TEST_F(EffectPanelsEndToEnd, AQuickRunOfSliderClicksIsUndoneInOneStep)
{
    ASSERT_TRUE(m_program->PictureOnScreen(m_picture)) << "the picture is not on the screen";
    ASSERT_TRUE(ChooseEffect(kPanelsE2EMenuOtherFilters, kPanelsE2EHighlight)) << "the effect is not in the Effects menu";
    const std::optional<QPoint> brush = PaintButton();
    ASSERT_TRUE(brush) << "no effect parameter window with its paint button";
    QRect pictures;
    const ScreenWait opened = FirstRendering(*brush, pictures);
    ASSERT_TRUE(opened) << opened.report;
    const QImage before = opened.screen;
    const ScreenWait fresh = WaitForHistory("nothing to undo or redo as the effect opens", false, false);
    ASSERT_TRUE(fresh) << fresh.report;

    // Three clicks at three places of the rail, sent one right after the other.
    const QPoint slider = *brush + QPoint(-12, -194);
    constexpr int kSliderWidth = 150;
    for (const int x : {kSliderWidth - 6, kSliderWidth / 2, kSliderWidth * 3 / 4})
        m_program->X().Click(slider.x() + x, slider.y());
    const QImage changed = SettledPictures(pictures, before);
    ASSERT_FALSE(changed.isNull()) << "the clicks did not change the picture";

    // One Ctrl+Z, whether the pause has made the run a step yet or not: the picture as opened,
    // nothing left to undo and the run to redo.
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    const ScreenWait undone = m_program->WaitForScreen(
        "the picture as the effect opened", [&](const QImage& now) { return now == before; }, 20s, {}, pictures);
    EXPECT_TRUE(undone) << "one Ctrl+Z did not undo the whole run; " << undone.report << " against "
                        << SaveTestGrab(before, "as-opened");
    const ScreenWait history = WaitForHistory("the run undone in one step, ready to redo", false, true);
    EXPECT_TRUE(history) << history.report;

    // A second Ctrl+Z finds nothing of the run, and Ctrl+Y after it brings the whole run back: had
    // the second one undone anything, the redo would bring that back instead.
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    ASSERT_TRUE(m_program->X().Key("ctrl+y"));
    const ScreenWait redone = m_program->WaitForScreen(
        "the whole run redone", [&](const QImage& now) { return now == changed; }, 20s, {}, pictures);
    EXPECT_TRUE(redone) << redone.report << " against " << SaveTestGrab(changed, "after-the-run");
    const ScreenWait again = WaitForHistory("the run undoable again, nothing to redo", true, false);
    EXPECT_TRUE(again) << again.report;
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

// A slider click followed at once by Ctrl+Z, before the pause has made the click a step: the
// undo takes back that click, not the step before it, and Ctrl+Y brings the click back. The
// history buttons tell the steps apart: after the undo one step is left to undo and one to redo.
TEST_F(EffectPanelsEndToEnd, CtrlZRightAfterASliderClickUndoesThatClickAndCtrlYBringsItBack)
{
    ASSERT_TRUE(m_program->PictureOnScreen(m_picture)) << "the picture is not on the screen";
    ASSERT_TRUE(ChooseEffect(kPanelsE2EMenuOtherFilters, kPanelsE2EHighlight)) << "the effect is not in the Effects menu";
    const std::optional<QPoint> brush = PaintButton();
    ASSERT_TRUE(brush) << "no effect parameter window with its paint button";
    QRect pictures;
    const ScreenWait opened = FirstRendering(*brush, pictures);
    ASSERT_TRUE(opened) << opened.report;
    const ScreenWait fresh = WaitForHistory("nothing to undo or redo as the effect opens", false, false);
    ASSERT_TRUE(fresh) << fresh.report;

    const QPoint slider = *brush + QPoint(-12, -194);
    constexpr int kSliderWidth = 150;
    // A first click, left to become a step of its own.
    m_program->X().Click(slider.x() + kSliderWidth - 6, slider.y());
    const ScreenWait first = WaitForHistory("the first click recorded", true, false);
    ASSERT_TRUE(first) << first.report;
    const QImage afterFirst = SettledPictures(pictures, opened.screen);
    ASSERT_FALSE(afterFirst.isNull()) << "the first click did not change the picture";

    // A second click and Ctrl+Z right behind it.
    m_program->X().Click(slider.x() + kSliderWidth / 4, slider.y());
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    const ScreenWait undone = WaitForHistory("the second click undone, the first one left", true, true);
    ASSERT_TRUE(undone) << "Ctrl+Z undid something other than the click before it; " << undone.report;
    const ScreenWait firstShown = m_program->WaitForScreen(
        "the picture as the first click left it", [&](const QImage& now) { return now == afterFirst; }, 20s, {},
        pictures);
    EXPECT_TRUE(firstShown) << firstShown.report << " against " << SaveTestGrab(afterFirst, "after-the-first-click");

    ASSERT_TRUE(m_program->X().Key("ctrl+y"));
    const ScreenWait redone = WaitForHistory("the second click redone", true, false);
    ASSERT_TRUE(redone) << "Ctrl+Y did not bring the second click back; " << redone.report;
    const ScreenWait secondShown = m_program->WaitForScreen(
        "the picture as the second click made it", [&](const QImage& now) { return now != afterFirst; }, 20s, {},
        pictures);
    EXPECT_TRUE(secondShown) << secondShown.report;
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

} // namespace
