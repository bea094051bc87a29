// The painterly task page in the built program, as a user works with it: a picture with a text
// typed on it, the background made current again, the page opened through the Tasks menu. A
// preset chosen in the page's box stands in the box by its name (the same text the open list
// showed), the effect changes the background and leaves the text as it was, a rectangle dragged
// over an empty part of the picture keeps the effect inside it, "Toepassen" keeps the result and
// one Ctrl+Z gives the picture back. On a second picture the page comes up with the rectangle
// selection again and works on that picture.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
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
#include <string>
#include <vector>

namespace {

using namespace lwtest;
using namespace std::chrono_literals;

// The Tasks menu's third sub-menu ("Effecten & filters"); its second entry is the painterly page.
constexpr int kPainterlySubMenu = 3;
constexpr int kPainterlyEntry = 1;
// The panel's header and footer height and the footer's buttons.
constexpr int kPainterlyBarHeight = 30;
constexpr int kPainterlyApplyX = 10 + 40;
constexpr int kPainterlyCancelX = 100 + 40;
constexpr int kPainterlyCloseX = 190 + 40;
// The text tool's colour.
const QRgb kPainterlyTextColour = qRgb(209, 29, 53);

// The picture the text goes on: no red to speak of, so the text's red stands out; every pixel
// differs from its neighbours, so it is found on the screen pixel for pixel.
QImage PainterlyPicture()
{
    QImage picture(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(20 + (x * y) % 40, 60 + (x * 3) % 150, (y * 5 + x) & 255));
    return picture;
}

// The second picture: warm yellow, so its thumbnail is found in the picture strip.
QImage PainterlySecondPicture()
{
    QImage picture(180, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(225 + (x + y) % 30, 190 + (x * 7) % 40, 40 + (x * y) % 50));
    return picture;
}

bool PainterlyNear(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The pixels of `area` that differ between two pictures of one size.
int PainterlyChanged(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    const QRect inside = area & a.rect() & b.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu);
    return n;
}

// The pixels of the text's colour and where they stand.
QRect PainterlyTextBounds(const QImage& picture, int* count = nullptr)
{
    QRect bounds;
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (PainterlyNear(picture.pixel(x, y), kPainterlyTextColour, 6)) {
                bounds |= QRect(x, y, 1, 1);
                ++n;
            }
    if (count)
        *count = n;
    return bounds;
}

// The text's inner pixels (those whose neighbours are text too; the edges blend with what lies
// below) of `before` still the same in `after`, of all of them.
double PainterlyTextKept(const QImage& before, const QImage& after)
{
    const auto isText = [&](int x, int y) { return PainterlyNear(before.pixel(x, y), kPainterlyTextColour, 6); };
    int text = 0;
    int kept = 0;
    for (int y = 1; y + 1 < before.height(); ++y)
        for (int x = 1; x + 1 < before.width(); ++x) {
            bool inner = true;
            for (int dy = -1; inner && dy <= 1; ++dy)
                for (int dx = -1; inner && dx <= 1; ++dx)
                    inner = isText(x + dx, y + dy);
            if (!inner)
                continue;
            ++text;
            kept += (before.pixel(x, y) & 0xFFFFFFu) == (after.pixel(x, y) & 0xFFFFFFu);
        }
    return text ? static_cast<double>(kept) / text : 0.0;
}

// The picture in the view right of the panel: the bounds of what is not the view's grey.
QRect PainterlyShownPicture(const QImage& screen, int left, int top, int bottom)
{
    QRect bounds;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < screen.width() - 20; ++x)
            if ((screen.pixel(x, y) & 0xFFFFFFu) != 0x777777u)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage PainterlyPhasePicture(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// The footer's light grey run at the screen's left: its bottom row and its left end.
std::optional<QPoint> PainterlyFooterCorner(const QImage& screen)
{
    for (int y = screen.height() - 1; y >= 0; --y) {
        int run = 0;
        for (int x = 0; x < screen.width() / 2; ++x) {
            run = (screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u ? run + 1 : 0;
            if (run == 200)
                return QPoint(x - 199, y);
        }
    }
    return std::nullopt;
}

// The first row from the top in the column that has the bars' light grey, or -1.
int PainterlyHeaderTop(const QImage& screen, int x)
{
    for (int y = 0; y < screen.height(); ++y)
        if ((screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u)
            return y;
    return -1;
}

// A selected line: the rows of `area` mostly of the selection's dark blue, and the light text
// pixels in them as a mask cut to their own bounds (null when there is no such line).
bool PainterlyHighlight(QRgb p)
{
    return qBlue(p) >= 80 && qRed(p) <= 60 && qGreen(p) <= 80;
}

QImage PainterlySelectedText(const QImage& screen, const QRect& area, QRect* line = nullptr)
{
    const QRect within = area & screen.rect();
    int top = -1;
    int bottom = -1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        int dark = 0;
        for (int x = within.left(); x <= within.right(); ++x)
            dark += PainterlyHighlight(screen.pixel(x, y));
        if (dark * 2 >= within.width()) {
            if (top < 0)
                top = y;
            bottom = y;
        } else if (top >= 0) {
            break;
        }
    }
    if (top < 0)
        return {};
    if (line)
        *line = QRect(within.left(), top, within.width(), bottom - top + 1);
    QRect bounds;
    for (int y = top; y <= bottom; ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) >= 170 && qGreen(p) >= 170 && qBlue(p) >= 170)
                bounds |= QRect(x, y, 1, 1);
        }
    QImage mask(bounds.isEmpty() ? QSize(1, 1) : bounds.size(), QImage::Format_RGB32);
    mask.fill(0);
    if (bounds.isEmpty())
        return mask;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) >= 170 && qGreen(p) >= 170 && qBlue(p) >= 170)
                mask.setPixel(x - bounds.left(), y - bounds.top(), 0xFFFFFF);
        }
    return mask;
}

// The dark text pixels of `area` (a line not selected: dark text on a light ground) as a mask cut
// to their own bounds, as PainterlySelectedText gives a selected line's.
QImage PainterlyPlainText(const QImage& screen, const QRect& area)
{
    const QRect within = area & screen.rect();
    const auto ink = [](QRgb p) { return qRed(p) <= 85 && qGreen(p) <= 85 && qBlue(p) <= 85; };
    QRect bounds;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (ink(screen.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    QImage mask(bounds.isEmpty() ? QSize(1, 1) : bounds.size(), QImage::Format_RGB32);
    mask.fill(0);
    for (int y = bounds.top(); y <= bounds.bottom() && !bounds.isEmpty(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            if (ink(screen.pixel(x, y)))
                mask.setPixel(x - bounds.left(), y - bounds.top(), 0xFFFFFF);
    return mask;
}

// Two text masks of one text drawn light on dark and dark on light: the same size within a pixel
// and nine in ten of the larger one's pixels in both (the edges' smoothing differs).
bool PainterlySameText(const QImage& a, const QImage& b)
{
    if (std::abs(a.width() - b.width()) > 1 || std::abs(a.height() - b.height()) > 1)
        return false;
    int both = 0, lit = 0;
    for (int y = 0; y < std::max(a.height(), b.height()); ++y)
        for (int x = 0; x < std::max(a.width(), b.width()); ++x) {
            const bool inA = x < a.width() && y < a.height() && (a.pixel(x, y) & 0xFFFFFFu) != 0;
            const bool inB = x < b.width() && y < b.height() && (b.pixel(x, y) & 0xFFFFFFu) != 0;
            both += inA && inB;
            lit += inA || inB;
        }
    return lit > 0 && both * 10 >= lit * 9;
}

int PainterlyLit(const QImage& mask)
{
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            n += (mask.pixel(x, y) & 0xFFFFFFu) != 0;
    return n;
}

class TutorPainterlyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty());
        const QImage first = m_second;
        const QImage last = m_picture;
        // The picture given last is the one in front.
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"second.png", "painterly.png"},
                                                     [&](ProgramHarness& p) {
                                                         first.save(QString::fromStdString(p.WorkFolder() + "/second.png"));
                                                         last.save(QString::fromStdString(p.WorkFolder() + "/painterly.png"));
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

    // Clicks the tool's button in the tools bar, found by its normal picture.
    void ChooseTool(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
        ASSERT_NE(phases, nullptr) << phase;
        const QImage normal = PainterlyPhasePicture(phases->GetPhase(0));
        std::optional<QPoint> at;
        PollUntil([&] { return (at = FindButtonPicture(m_program->X().Grab(), normal, QRect(0, 40, 200, 700))).has_value(); },
                  10s);
        ASSERT_TRUE(at) << "the " << phase << " button is not in the tools bar";
        m_program->X().Click(at->x() + normal.width() / 2, at->y() + normal.height() / 2);
        // Chosen, the button stays down: it shows its pressed picture.
        const QImage pressed = PainterlyPhasePicture(phases->GetPhase(4));
        ASSERT_FALSE(pressed.isNull()) << phase << " has no pressed picture";
        const ScreenWait chosen = m_program->WaitForScreen(
            std::string("the ") + phase + " button down",
            [&](const QImage& place) { return FindButtonPicture(place, pressed, place.rect()).has_value(); }, 10s, {},
            QRect(*at, pressed.size()).adjusted(-2, -2, 2, 2));
        ASSERT_TRUE(chosen) << chosen.report;
    }

    // Opens the painterly page through the Tasks menu; where its footer's left end and its
    // header's top stand.
    void OpenPage(QPoint& footer, int& top)
    {
        {
            MenuDriver menus(*m_program);
            ASSERT_TRUE(menus.Open(FindMenuPlace(m_table, "TasksMI").menu));
            ASSERT_TRUE(menus.Highlight(kPainterlySubMenu, -1)) << menus.Report();
            ASSERT_TRUE(menus.OpenSubMenu());
            ASSERT_TRUE(menus.Highlight(kPainterlyEntry, 0)) << menus.Report();
            ASSERT_TRUE(menus.Choose());
        }
        std::optional<QPoint> corner;
        std::optional<QPoint> last;
        int header = -1;
        const ScreenWait drawn = m_program->WaitForScreen(
            "the painterly page with its footer and header",
            [&](const QImage& now) {
                corner = PainterlyFooterCorner(now);
                const bool same = corner && corner == last;
                last = corner;
                header = corner ? PainterlyHeaderTop(now, corner->x() + 100) : -1;
                return same && header >= 0;
            },
            10s);
        ASSERT_TRUE(drawn) << drawn.report << "\n" << m_program->Log();
        footer = *corner;
        top = header;
    }

    // The preset box's white field below the page's header: its rectangle on the screen.
    std::optional<QRect> PresetBox(const QImage& screen, const QPoint& footer, int top)
    {
        const int x = footer.x() + 150;
        for (int y = top + kPainterlyBarHeight; y < footer.y() - 100; ++y) {
            if ((screen.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
                continue;
            int bottom = y;
            while (bottom + 1 < screen.height() && (screen.pixel(x, bottom + 1) & 0xFFFFFFu) == 0xFFFFFFu)
                ++bottom;
            if (bottom - y >= 10)
                return QRect(footer.x() + 10, y, 240, bottom - y + 1);
        }
        return std::nullopt;
    }

    // The page's box opened by a click and its third preset chosen by the keyboard: the open
    // list shows the chosen line selected; once closed the box shows the same text.
    void ChooseThirdPreset(const QPoint& footer, int top)
    {
        std::optional<QRect> box;
        const ScreenWait boxShown = m_program->WaitForScreen("the page's preset box", [&](const QImage& now) {
            return (box = PresetBox(now, footer, top)).has_value();
        });
        ASSERT_TRUE(boxShown) << "no preset box on the page: " << boxShown.report;
        const QRect list(box->left(), box->bottom() + 1, box->width() - 30, 300);
        const QImage closedList = m_program->X().Grab(list);
        m_program->X().Click(box->center().x(), box->center().y());
        const ScreenWait dropped = m_program->WaitForScreenChange("the preset list dropped down", closedList, 10s, list);
        ASSERT_TRUE(dropped) << dropped.report;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(m_program->X().Key("Down"));
        QImage listed;
        QRect listedLine;
        // The keys take their time on a loaded machine: the third line, once it shows selected.
        ASSERT_TRUE(PollUntil([&] {
            listed = PainterlySelectedText(m_program->X().Grab(), list, &listedLine);
            return PainterlyLit(listed) > 20 && (listedLine.top() - list.top()) / listedLine.height() == 2;
        }, 10s)) << "the open list does not show its third preset selected";
        SaveScreenshot(m_program->X().Grab(), "tutor_painterly_list.png");
        ASSERT_TRUE(m_program->X().Key("Return"));
        QImage shown;
        const ScreenWait named = m_program->WaitForScreen(
            "the chosen preset's name in the box",
            [&](const QImage& now) {
                // Selected while the box keeps the keyboard, plain once the keyboard went back to
                // the picture.
                shown = PainterlySelectedText(now, box->adjusted(2, 2, -24, -2));
                if (PainterlyLit(shown) > 20 && SamePixels(shown, listed))
                    return true;
                shown = PainterlyPlainText(now, box->adjusted(2, 2, -24, -2));
                return PainterlyLit(shown) > 20 && PainterlySameText(shown, listed);
            },
            10s,
            [&](const QImage&) {
                return "the box shows " + std::to_string(PainterlyLit(shown)) + " text pixels, the list " +
                       std::to_string(PainterlyLit(listed));
            });
        EXPECT_TRUE(named) << named.report;
    }

    // Types a text near the picture's top left corner (a layer of its own, made the current
    // one); where the picture stands then (the object manager comes up beside it).
    void TypeText(QRect& area)
    {
        ChooseTool("Text");
        const QRect place(area.left() + 10, area.top() + 5, 60, 30);
        const QImage unmarked = m_program->X().Grab(place);
        m_program->X().Click(area.left() + 20, area.top() + 15);
        // The text begun: its frame and caret stand where the click was.
        const ScreenWait begun = m_program->WaitForScreenChange("the text begun where clicked", unmarked, 10s, place);
        ASSERT_TRUE(begun) << begun.report;
        ASSERT_TRUE(m_program->X().Type("Hi"));
        ASSERT_TRUE(m_program->X().Key("ctrl+Return"));
        const QRect below = BelowText();
        const bool typed = PollUntil([&] {
            const QImage screen = m_program->X().Grab();
            const std::optional<QPoint> at = FindOnScreen(screen, m_picture.copy(below));
            if (!at)
                return false;
            area = QRect(*at - below.topLeft(), m_picture.size());
            int n = 0;
            PainterlyTextBounds(screen.copy(area), &n);
            return n > 200;
        }, 10s);
        SaveScreenshot(m_program->X().Grab(), "tutor_painterly_typed.png");
        ASSERT_TRUE(typed) << "the text does not stand in the picture";
        // The text shows while it is edited, caret and all: what the callers take for the picture
        // with its text is the one after Ctrl+Enter. A menu opened after the key shows once the
        // program has read it; from then on the caret no longer blinks, so the picture reads the
        // same across more than one blink.
        {
            MenuDriver menus(*m_program);
            ASSERT_TRUE(menus.Open(0)) << "no menu opened after Ctrl+Enter";
            menus.CloseAll();
        }
        QImage last;
        const bool settled = PollUntil([&] {
            const QImage screen = m_program->X().Grab();
            const std::optional<QPoint> at = FindOnScreen(screen, m_picture.copy(below));
            if (!at)
                return false;
            area = QRect(*at - below.topLeft(), m_picture.size());
            const QImage now = screen.copy(area);
            const bool same = !last.isNull() && now == last;
            last = now;
            return same;
        }, 20s, 1700ms); // the caret blinks every 0.8 s
        ASSERT_TRUE(settled) << "the picture with its text does not settle after Ctrl+Enter";
    }
    // The part of the picture below the text.
    QRect BelowText() const { return QRect(0, 90, m_picture.width(), m_picture.height() - 90); }

    // The tool's picture in the tool-parameter bar at the window's top left (null for a tool
    // without one).
    static QImage ToolPicture(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
        return phases ? PainterlyPhasePicture(phases->GetPhase(0)) : QImage();
    }
    // Waits for the tool-parameter bar to show the tool's picture; the report at the bound.
    ::testing::AssertionResult ToolShown(const char* phase)
    {
        const QImage normal = ToolPicture(phase);
        if (normal.isNull())
            return ::testing::AssertionFailure() << "no picture of " << phase;
        const ScreenWait shown = m_program->WaitForScreen(
            std::string("the ") + phase + " tool in the tool-parameter bar",
            [&](const QImage& bar) { return FindButtonPicture(bar, normal, bar.rect()).has_value(); }, 10s, {},
            QRect(0, 80, 60, 40));
        if (!shown)
            return ::testing::AssertionFailure() << shown.report;
        return ::testing::AssertionSuccess();
    }
    // Whether the bar shows the tool's picture now (read once another tool's has shown there).
    bool ToolShownNow(const char* phase)
    {
        const QImage normal = ToolPicture(phase);
        return !normal.isNull() && FindButtonPicture(m_program->X().Grab(QRect(0, 80, 60, 40)), normal,
                                                     QRect(0, 0, 60, 40)).has_value();
    }
    // Clicks "Toepassen" and waits until the page has ended: its footer gives way to the menu's,
    // where "Annuleren" stood; the picture's `area` then.
    QImage Apply(const QPoint& footer, const QRect& area)
    {
        const QRect cancel(footer.x() + 100, footer.y() - kPainterlyBarHeight + 4, 80, 22);
        const QImage withCancel = m_program->X().Grab(cancel);
        m_program->X().Click(footer.x() + kPainterlyApplyX, footer.y() - kPainterlyBarHeight / 2);
        const ScreenWait ended = m_program->WaitForScreenChange("the page ended by Toepassen", withCancel, 10s, cancel);
        EXPECT_TRUE(ended) << ended.report;
        return m_program->X().Grab(area);
    }

    // Where the picture stands on the screen, waited for.
    std::optional<QRect> PictureArea(const QImage& picture)
    {
        const std::optional<QPoint> at = m_program->PictureOnScreen(picture);
        return at ? std::optional<QRect>(QRect(*at, picture.size())) : std::nullopt;
    }

    const QImage m_picture = PainterlyPicture();
    const QImage m_second = PainterlySecondPicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

TEST_F(TutorPainterlyEndToEnd, APresetPaintsTheCurrentLayerOfThePictureAndOneUndoGivesItBack)
{
    std::optional<QRect> placed = PictureArea(m_picture);
    ASSERT_TRUE(placed);
    QRect area = *placed;

    // A text near the picture's top left corner: a layer of its own, made the current one.
    ASSERT_NO_FATAL_FAILURE(TypeText(area));
    // The rectangle selection makes the background current again; the zoom tool is left chosen.
    ChooseTool("SelRect");
    ChooseTool("Zoom");
    const QImage withText = m_program->X().Grab(area);
    SaveScreenshot(withText, "tutor_painterly_text.png");
    const QRect text = PainterlyTextBounds(withText);
    // An empty part of the picture: below the text, away from the edges.
    const QRect empty(20, text.bottom() + 20, 120, area.height() - text.bottom() - 30);
    ASSERT_GE(empty.height(), 20) << "the text took the picture";

    QPoint footer;
    int top = 0;
    ASSERT_NO_FATAL_FAILURE(OpenPage(footer, top));
    // The object manager goes while the page is shown, and the effect's first look covers the
    // background at once: the picture is found again by its text, whose layer the effect leaves.
    ASSERT_TRUE(PollUntil([&] {
        const QImage screen = m_program->X().Grab();
        const QRect view(footer.x() + 290, top, screen.width() - footer.x() - 290, footer.y() - top);
        const QRect found = PainterlyTextBounds(screen.copy(view));
        if (found.size() != text.size())
            return false;
        area = QRect(view.topLeft() + found.topLeft() - text.topLeft(), m_picture.size());
        return true;
    }, 10s)) << "the text is not shown once the page is open";

    // With the background current the page comes up with the rectangle selection.
    EXPECT_TRUE(ToolShown("SelRect")) << "the page did not come up with the rectangle selection";
    EXPECT_FALSE(ToolShownNow("Paint"));
    ASSERT_NO_FATAL_FAILURE(ChooseThirdPreset(footer, top));

    // The effect works on the background: most of it changes, the text stays as it was.
    const ScreenWait painted = m_program->WaitForScreen(
        "the background changed by the effect",
        [&](const QImage& now) {
            const QImage shownPicture = now.copy(area);
            return PainterlyChanged(withText, shownPicture, empty) > empty.width() * empty.height() / 2;
        },
        20s);
    ASSERT_TRUE(painted) << painted.report;
    EXPECT_GT(PainterlyTextKept(withText, painted.screen.copy(area)), 0.98) << "the text layer changed";
    SaveScreenshot(painted.screen, "tutor_painterly_preset.png");

    // A rectangle dragged over the empty part keeps the effect inside it: outside it the
    // background is as before, inside it changed; the text stays.
    const QRect dragged(empty.left() + 10, empty.top() + 4, 80, std::min(30, empty.height() - 8));
    m_program->X().Drag(area.left() + dragged.left(), area.top() + dragged.top(), area.left() + dragged.right(),
                        area.top() + dragged.bottom());
    const QRect outside(dragged.right() + 8, 0, area.width() - dragged.right() - 10, area.height());
    const ScreenWait limited = m_program->WaitForScreen(
        "the effect only inside the dragged rectangle",
        [&](const QImage& now) {
            const QImage p = now.copy(area);
            return PainterlyChanged(withText, p, outside) == 0 &&
                   PainterlyChanged(withText, p, dragged.adjusted(3, 3, -3, -3)) >
                       (dragged.width() - 6) * (dragged.height() - 6) / 2;
        },
        20s,
        [&](const QImage& now) {
            const QImage p = now.copy(area);
            return std::to_string(PainterlyChanged(withText, p, outside)) + " pixels changed outside, " +
                   std::to_string(PainterlyChanged(withText, p, dragged.adjusted(3, 3, -3, -3))) + " inside";
        });
    EXPECT_TRUE(limited) << limited.report;
    EXPECT_GT(PainterlyTextKept(withText, limited.screen.copy(area)), 0.98) << "the text layer changed";

    // "Toepassen": the result stays; one Ctrl+Z gives the picture with its text back.
    const QImage applied = Apply(footer, area);
    SaveScreenshot(applied, "tutor_painterly_applied.png");
    EXPECT_GT(PainterlyChanged(withText, applied, dragged.adjusted(3, 3, -3, -3)), 0) << "the effect did not stay";
    EXPECT_GT(PainterlyTextKept(withText, applied), 0.98);
    m_program->X().MoveTo(area.right() + 60, area.bottom() + 60);
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    const ScreenWait undone = m_program->WaitForPicture("the picture with its text after one Ctrl+Z", withText);
    EXPECT_TRUE(undone) << undone.report;

    // The second picture: the tutor closed, the zoom tool chosen, its thumbnail clicked.
    // The tutor's menu: its footer where it stays (two reads in a row).
    std::optional<QPoint> menuFooter;
    std::optional<QPoint> lastMenuFooter;
    const ScreenWait menuShown = m_program->WaitForScreen(
        "the tutor's menu with its footer",
        [&](const QImage& now) {
            menuFooter = PainterlyFooterCorner(now);
            const bool same = menuFooter && menuFooter == lastMenuFooter;
            lastMenuFooter = menuFooter;
            return same;
        },
        10s);
    ASSERT_TRUE(menuShown) << menuShown.report;
    const QImage& now = menuShown.screen;
    const int closeBottom = PainterlyHeaderTop(now, footer.x() + 100) >= 0 ? menuFooter->y() : footer.y();
    m_program->X().Click(footer.x() + kPainterlyCloseX, closeBottom - 14);
    // Closed, the tutor's footer is gone from where it stood.
    const ScreenWait closed = m_program->WaitForScreen(
        "the tutor closed", [&](const QImage& screen) { return PainterlyFooterCorner(screen) != menuFooter; }, 10s);
    ASSERT_TRUE(closed) << closed.report;
    ChooseTool("Zoom");
    std::optional<QPoint> thumb;
    ASSERT_TRUE(PollUntil([&] {
        const QImage screen = m_program->X().Grab();
        QRect warm;
        for (int y = screen.height() * 3 / 4; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (PainterlyNear(screen.pixel(x, y), qRgb(238, 210, 65), 30))
                    warm |= QRect(x, y, 1, 1);
        if (warm.width() < 20)
            return false;
        thumb = warm.center();
        return true;
    }, 10s)) << "the second picture's thumbnail is not in the strip";
    m_program->X().Click(thumb->x(), thumb->y());
    placed = PictureArea(m_second);
    ASSERT_TRUE(placed) << "the second picture did not come to the front";
    ASSERT_NO_FATAL_FAILURE(OpenPage(footer, top));
    // The effect's first look covers the picture at once: it is found as what is not the view's
    // grey.
    // Where it stays: the same place in two reads in a row.
    QRect lastFound;
    const ScreenWait secondShown = m_program->WaitForScreen(
        "the second picture in the view once the page is open",
        [&](const QImage& screen) {
            const QRect found =
                PainterlyShownPicture(screen, footer.x() + 300, top + kPainterlyBarHeight + 10, footer.y() - 10);
            const bool same = found.size() == m_second.size() && found == lastFound;
            lastFound = found;
            if (same)
                area = found;
            return same;
        },
        10s,
        [&](const QImage&) {
            return "a picture of " + std::to_string(lastFound.width()) + " x " + std::to_string(lastFound.height()) +
                   " pixels";
        });
    ASSERT_TRUE(secondShown) << secondShown.report;
    // The page's tool is the rectangle selection again (the zoom tool was chosen before): a
    // rectangle dragged over the picture keeps the effect inside it, on this picture.
    EXPECT_TRUE(ToolShown("SelRect")) << "the page did not come up with the rectangle selection";
    EXPECT_FALSE(ToolShownNow("Zoom"));
    const QRect second(30, 30, 70, 50);
    m_program->X().Drag(area.left() + second.left(), area.top() + second.top(), area.left() + second.right(),
                        area.top() + second.bottom());
    const QRect secondOutside(second.right() + 8, 0, area.width() - second.right() - 10, area.height());
    const ScreenWait secondLimited = m_program->WaitForScreen(
        "the effect inside the rectangle dragged on the second picture",
        [&](const QImage& screen) {
            const QImage p = screen.copy(area);
            return PainterlyChanged(m_second, p, secondOutside) == 0 &&
                   PainterlyChanged(m_second, p, second.adjusted(3, 3, -3, -3)) >
                       (second.width() - 6) * (second.height() - 6) / 2;
        },
        20s,
        [&](const QImage& screen) {
            const QImage p = screen.copy(area);
            return std::to_string(PainterlyChanged(m_second, p, secondOutside)) + " pixels changed outside, " +
                   std::to_string(PainterlyChanged(m_second, p, second.adjusted(3, 3, -3, -3))) + " inside";
        });
    EXPECT_TRUE(secondLimited) << secondLimited.report;
    SaveScreenshot(secondLimited.screen, "tutor_painterly_second.png");
    // "Annuleren" gives the second picture back.
    m_program->X().Click(footer.x() + kPainterlyCancelX, footer.y() - kPainterlyBarHeight / 2);
    const ScreenWait cancelled = m_program->WaitForPicture("the second picture after Annuleren", m_second);
    EXPECT_TRUE(cancelled) << cancelled.report;
}

// With the text layer current the effect works on the text: the page comes up with the paint
// brush, the preset textures the text and leaves the background as it is (a stroke over an empty
// part of it changes nothing there either); "Toepassen" and one Ctrl+Z give the picture back.
TEST_F(TutorPainterlyEndToEnd, WithTheTextCurrentThePageWorksOnTheTextOnly)
{
    std::optional<QRect> placed = PictureArea(m_picture);
    ASSERT_TRUE(placed);
    QRect area = *placed;
    ASSERT_NO_FATAL_FAILURE(TypeText(area));
    const QImage withText = m_program->X().Grab(area);
    const QRect text = PainterlyTextBounds(withText);
    const QRect below = BelowText();
    ASSERT_GT(below.top(), text.bottom()) << "the text reaches into the part below it";

    QPoint footer;
    int top = 0;
    ASSERT_NO_FATAL_FAILURE(OpenPage(footer, top));
    // The background stays as it was: the picture is found by its part below the text.
    ASSERT_TRUE(PollUntil([&] {
        const std::optional<QPoint> at = FindOnScreen(m_program->X().Grab(), m_picture.copy(below));
        if (at)
            area = QRect(*at - below.topLeft(), m_picture.size());
        return at.has_value();
    }, 10s)) << "the background changed once the page opened";
    EXPECT_TRUE(ToolShown("Paint")) << "the page did not come up with the paint brush";
    EXPECT_FALSE(ToolShownNow("SelRect"));
    ASSERT_NO_FATAL_FAILURE(ChooseThirdPreset(footer, top));

    const ScreenWait painted = m_program->WaitForScreen(
        "the text changed by the effect", [&](const QImage& now) { return PainterlyTextKept(withText, now.copy(area)) < 0.5; },
        20s);
    ASSERT_TRUE(painted) << painted.report;
    EXPECT_EQ(PainterlyChanged(withText, painted.screen.copy(area), below), 0) << "the background changed";
    SaveScreenshot(painted.screen, "tutor_painterly_text_preset.png");
    m_program->X().Drag(area.left() + 20, area.top() + 110, area.left() + 150, area.top() + 130);
    // The brush's outline follows the pointer: it is moved off the picture.
    m_program->X().MoveTo(area.right() + 60, area.bottom() + 60);
    // Nothing shows that the stroke was handled: a menu opened after it shows once the program
    // has read the stroke, input reaching it in order.
    QImage stroked;
    {
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(0)) << "no menu opened after the stroke";
        stroked = m_program->X().Grab(area);
        menus.CloseAll();
    }
    EXPECT_EQ(PainterlyChanged(withText, stroked, below), 0) << "a stroke over the background changed it";

    const QImage applied = Apply(footer, area);
    EXPECT_LT(PainterlyTextKept(withText, applied), 0.5) << "the effect did not stay";
    EXPECT_EQ(PainterlyChanged(withText, applied, below), 0);
    m_program->X().MoveTo(area.right() + 60, area.bottom() + 60);
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    const ScreenWait undone = m_program->WaitForPicture("the picture with its text after one Ctrl+Z", withText);
    EXPECT_TRUE(undone) << undone.report;
}

} // namespace
