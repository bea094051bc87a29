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

// The pixels of `colour` (within 6 in every channel) that `picture` lacks, right of its column
// `after` in `shown` (the picture as the screen shows it): the box around them and their number.
// Typed characters stand side by side, so the pixels right of those typed before are the next
// character's.
struct PictureToolsText {
    QRect box;
    int count = 0;
};
PictureToolsText PictureToolsTextRightOf(const QImage& shown, const QImage& picture, QRgb colour, int after)
{
    const auto near = [colour](QRgb p) {
        return std::abs(qRed(p) - qRed(colour)) <= 6 && std::abs(qGreen(p) - qGreen(colour)) <= 6 &&
               std::abs(qBlue(p) - qBlue(colour)) <= 6;
    };
    PictureToolsText found;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = after + 1; x < shown.width(); ++x)
            if (near(shown.pixel(x, y)) && !near(picture.pixel(x, y))) {
                found.box |= QRect(x, y, 1, 1);
                ++found.count;
            }
    return found;
}

// The runs of neighbouring columns of `shown` holding pixels of `colour` that `picture` lacks
// (characters standing apart make one run each).
int PictureToolsTextColumnRuns(const QImage& shown, const QImage& picture, QRgb colour)
{
    int runs = 0;
    bool previous = false;
    for (int x = 0; x < shown.width(); ++x) {
        const QRect column(x, 0, 1, shown.height());
        const bool text = PictureToolsTextRightOf(shown.copy(column), picture.copy(column), colour, -1).count > 0;
        runs += text && !previous;
        previous = text;
    }
    return runs;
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
    // Clicks the picture at `picturePoint` with the text tool: the text begun, its frame and
    // caret stand where the click was.
    void BeginText(const QPoint& picturePoint)
    {
        const QPoint at = On(picturePoint);
        const QRect place(at.x() - 10, at.y() - 10, 60, 30);
        const QImage unmarked = m_program->X().Grab(place);
        m_program->X().Click(at.x(), at.y());
        const ScreenWait begun = m_program->WaitForScreenChange("the text begun where clicked", unmarked, 10s, place);
        ASSERT_TRUE(begun) << begun.report;
    }
    // The picture as the screen shows it now, found by its rows `m_clearRows` (nothing is drawn
    // over those): the layer panel that opens beside a picture once it has a text object moves it,
    // at a moment of its own. m_area follows it; empty when those rows do not show.
    QImage PictureNow()
    {
        const QImage screen = m_program->X().Grab();
        const std::optional<QPoint> at = FindOnScreen(screen, m_picture.copy(m_clearRows));
        if (!at)
            return {};
        m_area.moveTopLeft(*at - m_clearRows.topLeft());
        return screen.copy(m_area);
    }
    // From now on the picture is found by its rows `rows`; whether they show.
    bool KeepFindingPictureBy(const QRect& rows)
    {
        m_clearRows = rows;
        return PollUntil([&] { return !PictureNow().isNull(); }, 10s);
    }
    // The text pixels right of column `after` once some show and two grabs in a row agree (the
    // caret blinks in another colour); nothing when none show within the bound.
    std::optional<PictureToolsText> NextCharacter(QRgb colour, int after)
    {
        PictureToolsText last;
        std::optional<PictureToolsText> settled;
        PollUntil(
            [&] {
                const QImage shown = PictureNow();
                const PictureToolsText now =
                    shown.isNull() ? PictureToolsText() : PictureToolsTextRightOf(shown, m_picture, colour, after);
                if (now.count > 0 && now.count == last.count && now.box == last.box)
                    settled = now;
                last = now;
                return settled.has_value();
            },
            10s, 60ms);
        return settled;
    }
    // Types `text` into the edit field of the panel's box `index` counted leftwards from the bold
    // button (0 the size box, 1 the font box), replacing what it held, and ends with Enter. Along
    // the button's middle row a box is a white field (its text breaks it by a few pixels) with its
    // arrow button on the right, and boxes stand apart by more than a character's width.
    void TypeIntoPanelBox(const QRect& bold, int index, const std::string& text)
    {
        const QImage screen = m_program->X().Grab();
        const int y = bold.center().y();
        const auto white = [&](int x) { return (screen.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu; };
        int x = bold.left() - 1;
        for (int box = 0; box <= index; ++box) {
            // Past a stretch of at least 12 pixels that are not white, to the field's right end.
            for (int run = 0; x > 0 && (run < 12 || !white(x)); --x)
                run = white(x) ? 0 : run + 1;
            if (box < index)
                while (x > 0 && white(x))
                    --x;
        }
        ASSERT_GT(x, 3) << "no field of the panel's box " << index << " left of the bold button";
        m_program->X().Click(x - 3, y);
        ASSERT_TRUE(m_program->X().Key("End"));
        ASSERT_TRUE(m_program->X().Key("shift+Home"));
        ASSERT_TRUE(m_program->X().Type(text));
        ASSERT_TRUE(m_program->X().Key("Return"));
    }
    // The panel's button `phase` (the tool-parameter bar's skin), found by its normal picture.
    std::optional<QRect> PanelButton(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolParamsTbSkin();
        GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
        const QImage normal = phases ? PictureOfBitmap(phases->GetPhase(0)) : QImage();
        std::optional<QPoint> at;
        if (!normal.isNull())
            PollUntil([&] { return (at = FindButtonPicture(m_program->X().Grab(), normal, QRect(0, 40, 1280, 100))).has_value(); },
                      10s);
        return at ? std::optional<QRect>(QRect(*at, normal.size())) : std::nullopt;
    }

    QImage Shown() { return m_program->X().Grab(m_area); }

    const QImage m_picture = PictureToolsPicture();
    std::unique_ptr<ProgramHarness> m_program;
    QRect m_area;
    QRect m_clearRows;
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
    ASSERT_NO_FATAL_FAILURE(BeginText(QPoint(60, 30)));
    ASSERT_TRUE(KeepFindingPictureBy(QRect(0, 0, 120, 28))) << "the picture is not on the screen once the text began";
    ASSERT_TRUE(m_program->X().Type("Hi"));
    ASSERT_TRUE(m_program->X().Key("ctrl+Return"));
    EXPECT_TRUE(PollUntil([&] { return CountNear(PictureNow(), textColour, 6) > before + 80; }, 10s))
        << "the text does not stand in the picture";
    // Both characters, side by side: the text's columns make two runs, the H's and the i's.
    int runs = 0;
    EXPECT_TRUE(PollUntil(
        [&] {
            const QImage shown = PictureNow();
            return !shown.isNull() && (runs = PictureToolsTextColumnRuns(shown, m_picture, textColour)) == 2;
        },
        10s))
        << "the text's columns make " << runs << " runs, not those of \"Hi\"";
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    // The whole picture shows again as it was (the layer panel may move it back).
    EXPECT_TRUE(PollUntil(
        [&] {
            const std::optional<QPoint> at = FindOnScreen(m_program->X().Grab(), m_picture);
            if (at)
                m_area.moveTopLeft(*at);
            return at && CountNear(m_program->X().Grab(m_area), textColour, 6) == before;
        },
        10s))
        << "Ctrl+Z left the text";
}

// A size typed into the panel's size box while typing, and then Bold, go to the characters typed
// next at the caret (no selection): each shows at once, while the text is still being edited, and
// the one after the size keeps it. The text is in Arial: its black face has no heavier weight to
// show Bold with.
TEST_F(PictureToolsEndToEnd, ASizeAndBoldChosenWhileTypingShowOnTheNextCharactersAtOnce)
{
    const QRgb textColour = qRgb(209, 29, 53);
    ChooseTool("Text");
    const std::optional<QRect> bold = PanelButton("Bold");
    ASSERT_TRUE(bold) << "no bold button in the text panel";
    ASSERT_NO_FATAL_FAILURE(TypeIntoPanelBox(*bold, 1, "Arial"));
    ASSERT_NO_FATAL_FAILURE(BeginText(QPoint(4, 40)));
    ASSERT_TRUE(KeepFindingPictureBy(QRect(0, 0, 120, 36))) << "the picture is not on the screen once the text began";

    // An "H" in the panel's size, 36.
    ASSERT_TRUE(m_program->X().Type("H"));
    const std::optional<PictureToolsText> first = NextCharacter(textColour, -1);
    ASSERT_TRUE(first) << "the typed H does not show";
    // Size 18, then a click beside the text gives the keys back to the picture (the caret stays).
    ASSERT_NO_FATAL_FAILURE(TypeIntoPanelBox(*bold, 0, "18"));
    ASSERT_FALSE(PictureNow().isNull());
    m_program->X().Click(On(QPoint(115, 5)).x(), On(QPoint(115, 5)).y());
    ASSERT_TRUE(m_program->X().Type("H"));
    const std::optional<PictureToolsText> second = NextCharacter(textColour, first->box.right());
    ASSERT_TRUE(second) << "the H typed after the size does not show";
    EXPECT_LE(second->box.height() * 3, first->box.height() * 2)
        << "the H typed after size 18 is " << second->box.height() << " pixels tall, the one in 36 "
        << first->box.height();
    EXPECT_GE(second->box.height() * 3, first->box.height()) << second->box.height() << " against " << first->box.height();
    // Bold: the next H is heavier and keeps the size.
    m_program->X().Click(bold->center().x(), bold->center().y());
    ASSERT_TRUE(m_program->X().Type("H"));
    const std::optional<PictureToolsText> third = NextCharacter(textColour, second->box.right());
    ASSERT_TRUE(third) << "the H typed after Bold does not show";
    EXPECT_NEAR(third->box.height(), second->box.height(), 2) << "the H typed after Bold lost the size";
    EXPECT_GE(third->count * 2, second->count * 3)
        << "the H typed after Bold has " << third->count << " full pixels, the one before it " << second->count;

    // Ctrl+Enter keeps the text as it showed.
    const QImage edited = PictureNow();
    ASSERT_FALSE(edited.isNull());
    const int shown = PictureToolsTextRightOf(edited, m_picture, textColour, -1).count;
    ASSERT_TRUE(m_program->X().Key("ctrl+Return"));
    int kept = 0;
    EXPECT_TRUE(PollUntil(
        [&] {
            const QImage now = PictureNow();
            kept = now.isNull() ? 0 : PictureToolsTextRightOf(now, m_picture, textColour, -1).count;
            return std::abs(kept - shown) <= 2;
        },
        10s))
        << "the kept text has " << kept << " full pixels, the edited one " << shown;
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
        ASSERT_TRUE(menus.Highlight(4, -1)) << menus.Report();
        // Opened by key, the sub-menu shows its first entry highlighted.
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Choose());
    }
    // The pipette: the "WhiteBalance" button of the main toolbar's skin, in the panel of the
    // parameter window, which docks beside the picture windows.
    GSkin* skin = ProgramSkins().GetMainTbButtonsSkin();
    GButtonPhases* phases = skin ? skin->GetButtonPhases("WhiteBalance") : nullptr;
    ASSERT_NE(phases, nullptr);
    const QImage up = PictureOfBitmap(phases->GetPhase(0));
    // The button up where it stays: the same place and look in two reads in a row.
    std::optional<QPoint> pipette;
    std::optional<QPoint> lastPipette;
    QImage lastLook;
    const ScreenWait pipetteShown = m_program->WaitForScreen("the pipette button in the levels panel", [&](const QImage& now) {
        pipette = FindButtonPicture(now, up, QRect(now.width() / 2, 60, now.width() / 2, now.height() - 60));
        const QImage look = pipette ? now.copy(QRect(*pipette, up.size())) : QImage();
        const bool same = pipette && pipette == lastPipette && look == lastLook;
        lastPipette = pipette;
        lastLook = look;
        return same;
    });
    ASSERT_TRUE(pipetteShown) << "no pipette button in the levels panel: " << pipetteShown.report;
    // The screen with the button up, as it was found.
    const QImage& screen = pipetteShown.screen;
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
