// The brush window and the gradient chooser in the built program: Window > brush window shows the
// brush window beside the picture windows, and the gradient button of the colour-gradient effect
// opens the gradient chooser, where a double click on another gradient closes it with OK and the
// picture takes that gradient's colours.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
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

// The colour-filter sub-menu (sorted by name, the channels sub-menu among them): "Kleur met
// verloop" is its fifth entry.
constexpr int kBrushGradientColourFilters = 4;
constexpr int kBrushGradientColourGradientEntry = 4;
// The colour-gradient panel is 103 high; its gradient button stands at 8,24, 140 x 25.
constexpr int kBrushGradientPanelHeight = 121;
// The chooser's client area (301 x 334) and its first row of gradients: the grid at 4,8 with a
// 20-pixel header and 20-pixel rows.
constexpr int kChooserClientWidth = 301;
constexpr int kChooserClientHeight = 334;
constexpr int kChooserFirstRowMiddle = 8 + 20 + 10;

// Whether some pixel is clearly not grey.
bool HasColourBrushGradient(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qBlue(p)) > 40 || std::abs(qGreen(p) - qBlue(p)) > 40)
                return true;
        }
    return false;
}

class BrushGradientEndToEnd : public ::testing::Test {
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
        m_area = QRect(*at, m_picture.size());
    }

    // The effect parameter window's paint button, found by its glyph in the right third.
    std::optional<QPoint> PaintButtonOfBrushGradient()
    {
        const GBitmap* glyph = ProgramSkins().GetIconsSkin()->GetSnippet("PaintBrush");
        if (!glyph)
            return std::nullopt;
        QImage picture(glyph->GetWidth(), glyph->GetHeight(), QImage::Format_ARGB32);
        for (int y = 0; y < glyph->GetHeight(); ++y)
            for (int x = 0; x < glyph->GetWidth(); ++x)
                picture.setPixel(x, y, glyph->GetPixels()[y * glyph->GetWidth() + x]);
        std::optional<QPoint> found;
        const ScreenWait shown = m_program->WaitForScreen("the paint button in the right third", [&](const QImage& screen) {
            const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, screen.height() - 60);
            return (found = FindButtonPicture(screen, picture, right)).has_value();
        });
        if (!shown) {
            ADD_FAILURE() << shown.report;
            return std::nullopt;
        }
        // The button is 25 high with its glyph 7 pixels from the left, centred in height.
        return QPoint(found->x() - 7, found->y() - (25 - glyph->GetHeight()) / 2);
    }

    const QImage m_picture = EndToEndPicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
    QRect m_area;
};

TEST_F(BrushGradientEndToEnd, TheWindowMenuShowsTheBrushWindowBesideThePictures)
{
    // The picture in its place before the menu is opened.
    const ScreenWait placed = m_program->WaitForScreen(
        "the picture in its place", [&](const QImage& now) { return SamePixels(now.copy(m_area), m_picture); }, 10s,
        [](const QImage&) { return std::string("other pixels there"); });
    ASSERT_TRUE(placed) << placed.report;
    const QImage before = placed.screen;
    // Something changes right of the picture, where the tool windows stand.
    const QRect right(m_area.right() + 1, 60, before.width() - m_area.right() - 1, before.height() - 120);
    ChooseMenuEntry(*m_program, m_table, "WindowsMI", "BrushTwMI");
    const ScreenWait after =
        m_program->WaitForScreenChange("the brush window right of the picture", before.copy(right), 10s, right);
    EXPECT_TRUE(after) << after.report;
    EXPECT_NE(before.copy(right), after.screen) << "no brush window came up";
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

TEST_F(BrushGradientEndToEnd, TheColourGradientsButtonOpensTheChooserAndItsChoiceColoursThePicture)
{
    MenuDriver menus(*m_program);
    ASSERT_TRUE(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu));
    ASSERT_TRUE(menus.Highlight(kBrushGradientColourFilters, -1)) << menus.Report();
    ASSERT_TRUE(menus.OpenSubMenu());
    // A sub-menu opened by key highlights its first entry.
    ASSERT_TRUE(menus.Highlight(kBrushGradientColourGradientEntry, 0)) << menus.Report();
    ASSERT_TRUE(menus.Choose());

    const std::optional<QPoint> paint = PaintButtonOfBrushGradient();
    ASSERT_TRUE(paint) << "no effect parameter window";
    const QPoint panel(paint->x() - 12, paint->y() - 5 - kBrushGradientPanelHeight);
    // The picture's rows between the tools toolbar and the parameter window, once the effect's
    // own map (grey) shows.
    const QRect rows(48, m_area.y(), paint->x() - 20 - 48, m_area.height());
    ASSERT_TRUE(PollUntil([&] { return !HasColourBrushGradient(m_program->X().Grab(rows)); }, 10s))
        << "the picture is coloured before the choice";

    const std::size_t windows = m_program->ProgramWindows().size();
    m_program->X().Click(panel.x() + 8 + 70, panel.y() + 24 + 12);
    const std::optional<XWindowInfo> chooser = NewestWindowOnceShown(*m_program, windows + 1);
    ASSERT_TRUE(chooser) << "the gradient chooser did not open";
    // The client area sits in the frame's bottom middle.
    const QRect frame = chooser->frame;
    const int border = (frame.width() - kChooserClientWidth) / 2;
    const QPoint client(frame.x() + border, frame.y() + frame.height() - border - kChooserClientHeight);
    m_program->X().DoubleClick(client.x() + 200, client.y() + kChooserFirstRowMiddle);
    EXPECT_TRUE(WaitForWindowsAtMost(*m_program, windows)) << "the double click did not close the chooser";
    // The first gradient of the library ("Amber Glow") is not grey.
    EXPECT_TRUE(PollUntil([&] { return HasColourBrushGradient(m_program->X().Grab(rows)); }, 10s))
        << "the picture did not take the chosen gradient";
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

} // namespace
