// The lasso, magic wand, pipette, text tool and the levels' white-balance pipette in the built
// program, as a user works with them: tool buttons clicked in the tools bar, the picture clicked,
// keys typed, and the screen read back.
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

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

// A picture whose frame of noise makes it unique on the screen, with three flat blocks: red
// (the pipette's), blue (the magic wand's) and grey (the white point's).
const QRect kRedBlock(44, 8, 40, 30);
const QRect kBlueBlock(10, 52, 40, 30);
const QRect kGreyBlock(70, 52, 40, 30);
const QRgb kRed = qRgb(200, 20, 20);

QImage PictureToolsPicture()
{
    QImage picture(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 2) & 255, (y * 3) & 255, (x * y + 40) & 255));
    const auto fill = [&](const QRect& r, QRgb colour) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                picture.setPixel(x, y, colour);
    };
    fill(kRedBlock, kRed);
    fill(kBlueBlock, qRgb(20, 40, 160));
    fill(kGreyBlock, qRgb(120, 120, 120));
    return picture;
}

QImage PictureOfBitmap(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// Pixels of the image within `tolerance` of the colour in every channel.
int CountNear(const QImage& image, QRgb colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                 std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
        }
    return n;
}

// Pixels that differ between two images of one size.
int CountChanged(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu);
    return n;
}

class PictureToolsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        const QImage picture = m_picture;
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"tools.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/tools.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        const std::optional<QPoint> at = m_program->PictureOnScreen(m_picture);
        ASSERT_TRUE(at) << "the picture is not on the screen";
        m_area = QRect(*at, m_picture.size());
    }
    void TearDown() override
    {
        if (m_program) {
            EXPECT_TRUE(m_program->Running()) << m_program->Log();
        }
    }

    // Clicks the tool's button in the tools bar, found by its normal picture. (The screen is
    // grabbed, not waited for: a selection's outline keeps moving.)
    void ChooseTool(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
        ASSERT_NE(phases, nullptr) << phase;
        const QImage normal = PictureOfBitmap(phases->GetPhase(0));
        std::optional<QPoint> at;
        PollUntil([&] { return (at = FindButtonPicture(m_program->X().Grab(), normal, QRect(0, 40, 200, 700))).has_value(); },
                  10s);
        ASSERT_TRUE(at) << "the " << phase << " button is not in the tools bar";
        m_program->X().Click(at->x() + normal.width() / 2, at->y() + normal.height() / 2);
    }
    QPoint On(const QPoint& picturePoint) const { return m_area.topLeft() + picturePoint; }
    QImage Shown() { return m_program->X().Grab(m_area); }

    const QImage m_picture = PictureToolsPicture();
    std::unique_ptr<ProgramHarness> m_program;
    QRect m_area;
};

TEST_F(PictureToolsEndToEnd, TheLassoOutlinesItsCornersAndTheWandAFlatArea)
{
    ChooseTool("SelLasso");
    const QPoint corners[] = {QPoint(20, 20), QPoint(100, 20), QPoint(100, 45), QPoint(20, 45)};
    for (int i = 0; i < 3; ++i)
        m_program->X().Click(On(corners[i]).x(), On(corners[i]).y());
    m_program->X().DoubleClick(On(corners[3]).x(), On(corners[3]).y());
    // The selection's outline runs along the polygon's edges: pixels there change, the inside
    // stays as it was.
    ASSERT_TRUE(PollUntil([&] { return CountChanged(m_program->X().Grab(m_area), m_picture) > 60; }, 10s))
        << "no outline shows the lasso's area";
    const QImage lassoed = Shown();
    EXPECT_TRUE(SamePixels(lassoed.copy(30, 28, 60, 10), m_picture.copy(30, 28, 60, 10)));
    EXPECT_NE(CountChanged(lassoed.copy(20, 18, 81, 5), m_picture.copy(20, 18, 81, 5)), 0) << "the top edge";

    ChooseTool("MagicWand");
    m_program->X().Click(On(QPoint(30, 67)).x(), On(QPoint(30, 67)).y());
    // The outline moves to the blue block's border; the lasso's top edge is left.
    const QRect border(kBlueBlock.left() - 2, kBlueBlock.top() - 2, kBlueBlock.width() + 4, 5);
    ASSERT_TRUE(PollUntil(
        [&] {
            const QImage now = m_program->X().Grab(m_area);
            return CountChanged(now.copy(border), m_picture.copy(border)) > 10 &&
                   SamePixels(now.copy(40, 18, 40, 5), m_picture.copy(40, 18, 40, 5));
        },
        10s))
        << "the magic wand did not select the flat block";
}

TEST_F(PictureToolsEndToEnd, ThePipetteOnARedAreaMakesTheForegroundSwatchRed)
{
    const auto redOutsideThePicture = [&] {
        QImage screen = m_program->X().Grab();
        for (int y = m_area.top(); y <= m_area.bottom(); ++y)
            for (int x = m_area.left(); x <= m_area.right(); ++x)
                screen.setPixel(x, y, 0);
        // The swatches stand in the bars at the top; the picture strip at the bottom shows the
        // picture's own reds in its thumbnail.
        return CountNear(screen.copy(0, 0, screen.width(), screen.height() * 3 / 4), kRed, 2);
    };
    ASSERT_LT(redOutsideThePicture(), 20) << "the swatch is not that red before";
    ChooseTool("Pipette");
    const QPoint red = On(kRedBlock.center());
    m_program->X().MoveTo(red.x() - 3, red.y());
    m_program->X().Click(red.x(), red.y());
    EXPECT_TRUE(PollUntil([&] { return redOutsideThePicture() >= 100; }, 10s))
        << "the foreground swatch (and the pipette panel's) did not turn the picked red";
}

TEST_F(PictureToolsEndToEnd, TypedTextStandsInThePictureAndCtrlZTakesItAway)
{
    const QRgb textColour = qRgb(209, 29, 53);
    const int before = CountNear(m_picture, textColour, 6);
    ChooseTool("Text");
    m_program->X().Click(On(QPoint(60, 30)).x(), On(QPoint(60, 30)).y());
    m_program->SettledScreen();
    ASSERT_TRUE(m_program->X().Type("Hi"));
    ASSERT_TRUE(m_program->X().Key("ctrl+Return"));
    EXPECT_TRUE(PollUntil([&] { return CountNear(m_program->X().Grab(m_area), textColour, 6) > before + 80; }, 10s))
        << "the text does not stand in the picture";
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    EXPECT_TRUE(PollUntil([&] { return CountNear(m_program->X().Grab(m_area), textColour, 6) == before; }, 10s))
        << "Ctrl+Z left the text";
}

TEST_F(PictureToolsEndToEnd, TheLevelsPipetteOnAGreySpotSetsTheWhitePointAndComesUp)
{
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty());
    // The tool the pipette comes back to.
    ChooseTool("SelLasso");
    // Effects > colour filters > Levels (the sub-menu's first entry).
    {
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(table, "EffectsMI").menu));
        ASSERT_TRUE(menus.Highlight(4, -1));
        ASSERT_TRUE(menus.OpenSubMenu());
        m_program->SettledScreen();
        ASSERT_TRUE(menus.Choose());
    }
    // The pipette: the "WhiteBalance" button of the main toolbar's skin, in the panel of the
    // parameter window, which docks beside the picture windows.
    GSkin* skin = ProgramSkins().GetMainTbButtonsSkin();
    GButtonPhases* phases = skin ? skin->GetButtonPhases("WhiteBalance") : nullptr;
    ASSERT_NE(phases, nullptr);
    const QImage up = PictureOfBitmap(phases->GetPhase(0));
    std::optional<QPoint> pipette;
    PollUntil(
        [&] {
            const QImage now = m_program->X().Grab();
            return (pipette = FindButtonPicture(now, up, QRect(now.width() / 2, 60, now.width() / 2, now.height() - 60)))
                .has_value();
        },
        10s);
    ASSERT_TRUE(pipette) << "no pipette button in the levels panel";
    const QImage screen = m_program->SettledScreen();
    // The picture stands anew in its rows once the window docked.
    QRect area;
    ASSERT_TRUE(PollUntil(
        [&] {
            const QImage rows = m_program->X().Grab(QRect(0, m_area.y(), m_program->X().ScreenSize().width(), m_area.height()));
            for (int x = 0; x + m_area.width() <= rows.width(); ++x)
                if (SamePixels(rows.copy(x, 0, m_area.width(), m_area.height()), m_picture, 2)) {
                    area = QRect(x, m_area.y(), m_area.width(), m_area.height());
                    return true;
                }
            return false;
        },
        10s))
        << "the picture is not on the screen once Levels began";
    const QRect button(*pipette, up.size());
    m_program->X().Click(button.center().x(), button.center().y());
    ASSERT_TRUE(PollUntil([&] { return !SamePixels(m_program->X().Grab(button), screen.copy(button)); }, 10s))
        << "the pipette button did not go down";

    const QPoint grey = area.topLeft() + kGreyBlock.center();
    m_program->X().MoveTo(grey.x() - 2, grey.y());
    m_program->X().Click(grey.x(), grey.y());
    // A white point of grey 120 brightens the picture.
    EXPECT_TRUE(PollUntil([&] { return CountChanged(m_program->X().Grab(area), m_picture) > area.width() * area.height() / 2; },
                          10s))
        << "the picture's colour balance did not change";
    EXPECT_TRUE(PollUntil([&] { return SamePixels(m_program->X().Grab(button), screen.copy(button)); }, 10s))
        << "the pipette button did not come up";
}

} // namespace
