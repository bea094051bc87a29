// A filter effect's panel in the built program: a photo with a sharp edge, Effects > blur filters >
// Gaussian blur, the radius slider dragged to 10, the pause that records the edit, Apply: the edge
// on the screen is soft; Ctrl+Z gives back the original pixels.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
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
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

// The Effects menu's entries (separators not counted): the repeat entry, the paint effect, then
// the group sub-menus sorted by name; the blur filters are the eleventh, and the Gaussian blur is
// the third of them (sorted by name as well).
constexpr int kFilterPanelBlurFilters = 10;
constexpr int kFilterPanelGaussianBlur = 2;

// The picture: a dark left half and a bright right half with a sharp edge between columns 31 and
// 32; both halves carry gradients, so no window of the program draws it by chance.
constexpr int kFilterPanelEdge = 32;

QImage FilterPanelEdgePicture()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             x < kFilterPanelEdge ? qRgb(20 + x, 20 + y, 30 + x / 2)
                                                  : qRgb(200 + (x - kFilterPanelEdge) / 2, 210 - y / 2, 190 + x % 3));
    return picture;
}

// The parameter window's places, from its paint button's picture (glyph 7 pixels into a button of
// height 25, centred across it, the button 14 pixels into the window): the panel stands 10 pixels
// below the blend-mode box and the button row 15 pixels below the panel, so the Gaussian blur's
// panel (210 x 53, centred in the 212-pixel window) begins 58 pixels above the button row, and its
// radius bar (0, 24), 161 x 25, range 1..100, 34 above it. The bar's channel starts 8 pixels into
// it and spans 144 pixels for 99 steps: radius 2 stands 9 pixels in, radius 10 21; the thumb's
// middle is 10 pixels below the bar's top.
struct FilterPanelRadiusBar {
    int left = 0;
    int thumbY = 0;
};

FilterPanelRadiusBar RadiusBarFromBrush(const QPoint& brushGlyph, int glyphHeight)
{
    const int buttonTop = brushGlyph.y() - (25 - glyphHeight) / 2;
    const int windowLeft = brushGlyph.x() - 7 - 14;
    const int barTop = buttonTop - 34;
    return FilterPanelRadiusBar{windowLeft + 1, barTop + 10};
}

class FilterPanelProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }

    void Start()
    {
        const QImage picture = m_picture;
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"edge.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/edge.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    }

    std::optional<QPoint> WaitForPicture(const QImage& picture, std::chrono::milliseconds bound = 10s)
    {
        std::optional<QPoint> at;
        PollUntil([&] { return (at = FindOnScreen(m_program->X().Grab(), picture)).has_value(); }, bound);
        return at;
    }

    // The paint button's picture of the effect parameter window, and where it stands.
    QImage BrushPicture() const
    {
        const GBitmap* glyph = ProgramSkins().GetIconsSkin()->GetSnippet("PaintBrush");
        if (!glyph)
            return {};
        QImage picture(glyph->GetWidth(), glyph->GetHeight(), QImage::Format_ARGB32);
        for (int y = 0; y < glyph->GetHeight(); ++y)
            for (int x = 0; x < glyph->GetWidth(); ++x)
                picture.setPixel(x, y, glyph->GetPixels()[y * glyph->GetWidth() + x]);
        return picture;
    }
    // The paint button's glyph where it stays (the window docks after it showed): the same place
    // for a quarter of a second; the grab that showed it so.
    ScreenWait PlacedBrush(const QImage& brush, std::optional<QPoint>& glyph)
    {
        std::optional<QPoint> last;
        std::chrono::steady_clock::time_point since;
        return m_program->WaitForScreen(
            "the effect parameter window's paint button in place",
            [&](const QImage& now) {
                glyph = FindBrush(now, brush);
                const auto at = std::chrono::steady_clock::now();
                if (glyph != last)
                    since = at;
                last = glyph;
                return glyph && at - since >= 250ms;
            },
            20s);
    }
    std::optional<QPoint> FindBrush(const QImage& screen, const QImage& brush) const
    {
        const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, 260);
        return FindButtonPicture(screen, brush, right);
    }

    const QImage m_picture = FilterPanelEdgePicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

TEST_F(FilterPanelProgram, GaussianBlurRadiusTenSoftensTheEdgeAndUndoGivesBackTheOriginal)
{
    Start();
    ASSERT_TRUE(m_program->PictureOnScreen(m_picture)) << "the picture of the command line is not on the screen";

    {
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu));
        ASSERT_TRUE(menus.Highlight(kFilterPanelBlurFilters, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(kFilterPanelGaussianBlur, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }

    // The parameter window with the panel: drag the radius from 2 to 10.
    const QImage brush = BrushPicture();
    ASSERT_FALSE(brush.isNull());
    std::optional<QPoint> glyph;
    const ScreenWait placed = PlacedBrush(brush, glyph);
    ASSERT_TRUE(placed) << "no effect parameter window; " << placed.report;
    const QImage beforeDrag = placed.screen;
    ASSERT_TRUE(glyph);
    const FilterPanelRadiusBar bar = RadiusBarFromBrush(*glyph, brush.height());
    m_program->X().Drag(bar.left + 9, bar.thumbY, bar.left + 21, bar.thumbY);
    ASSERT_TRUE(PollUntil([&] { return m_program->X().Grab() != beforeDrag; }, 10s)) << "the drag changed nothing";
    // Apply right behind the drag: the edit still held back for the pause becomes its step first.

    // Apply: press the button below the paint button.
    const ScreenWait placedForApply = PlacedBrush(brush, glyph);
    ASSERT_TRUE(placedForApply) << placedForApply.report;
    ASSERT_TRUE(glyph);
    m_program->X().Click(glyph->x() + 30, glyph->y() + 30);
    ASSERT_TRUE(PollUntil([&] { return !FindBrush(m_program->X().Grab(), brush); }, 10s)) << "Apply left the window open";

    // Undo: the original pixels, exactly, at the place the picture has now.
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    const std::optional<QPoint> at = WaitForPicture(m_picture);
    ASSERT_TRUE(at) << "Ctrl+Z did not give back the original pixels";

    // Redo: the applied picture at that place, once the jump at the edge is gone and the blur
    // reaches four columns from the edge, which radius 2 would not.
    ASSERT_TRUE(m_program->X().Key("ctrl+y"));
    const int y = 24;
    const int jumpBefore = qRed(m_picture.pixel(kFilterPanelEdge, y)) - qRed(m_picture.pixel(kFilterPanelEdge - 1, y));
    EXPECT_GT(jumpBefore, 140);
    const int reach = kFilterPanelEdge - 4;
    const auto jump = [&](const QImage& shown) {
        return qRed(shown.pixel(kFilterPanelEdge, y)) - qRed(shown.pixel(kFilterPanelEdge - 1, y));
    };
    const auto spread = [&](const QImage& shown) { return qRed(shown.pixel(reach, y)) - qRed(m_picture.pixel(reach, y)); };
    const ScreenWait blurred = m_program->WaitForScreen(
        "the applied blur redone: the edge soft and the blur ten columns wide",
        [&](const QImage& shown) { return jump(shown) < jumpBefore / 3 && spread(shown) > 15; }, 20s,
        [&](const QImage& shown) {
            return "a jump of " + std::to_string(jump(shown)) + " at the edge and " + std::to_string(spread(shown)) +
                   " four columns left of it";
        },
        QRect(*at, m_picture.size()));
    EXPECT_TRUE(blurred) << blurred.report;
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

} // namespace
