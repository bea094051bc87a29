// The effect parameter window beside a picture, worked with the pointer and the keyboard as a user
// does: a wheel turned over a slider of the panel moves that slider and leaves the picture's zoom
// (with the keyboard on the picture, and after a click on the slider); Tab goes from the picture
// into the window and round it back to the picture, so typed digits, Enter and Escape act on the
// effect, never on the zoom box; a selection drawn while one effect is open stays when another
// effect is picked and the first one not kept, so the next effect changes only the selection.
#include <gtest/gtest.h>

#include "kit/GButtonPhases.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"
#include "tests/e2e/EffectWindowSteps.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// A picture without a grey pixel (its blue is always high), so that it stands out from the
// picture window's grey background.
QImage EffectPointerPicture()
{
    QImage picture(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 3) & 255, (y * 4) & 255, 200 + (x + y) % 50));
    return picture;
}

QImage EffectPointerBitmap(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// One slider of the effect's panel as the screen shows it: the strip of the track bar and the
// number field right of it.
struct EffectPointerSlider {
    QRect bar;
    QRect number;
    QPoint Middle() const { return QPoint(bar.center().x(), bar.top() + 8); }
};

// The sliders of the effect's panel, top to bottom, above the window's paint button: the track
// bars stand on strips of the button face colour at least 140 pixels wide (the window's own
// background is lighter), each number field right beside its strip.
std::vector<EffectPointerSlider> EffectPointerSliders(const QImage& screen, const QPoint& brush)
{
    const COLORREF f = GetSysColor(COLOR_BTNFACE);
    const QRgb face = qRgb(GetRValue(f), GetGValue(f), GetBValue(f)) & 0xFFFFFFu;
    std::vector<EffectPointerSlider> sliders;
    for (int y = 60; y < brush.y(); ++y) {
        int best = 0, bestStart = 0, run = 0, start = 0;
        for (int x = screen.width() * 2 / 3; x < screen.width(); ++x) {
            if ((screen.pixel(x, y) & 0xFFFFFFu) != face) {
                run = 0;
                continue;
            }
            if (run++ == 0)
                start = x;
            if (run > best) {
                best = run;
                bestStart = start;
            }
        }
        if (best < 140)
            continue;
        EffectPointerSlider slider;
        slider.bar = QRect(bestStart, y, best, 22);
        slider.number = QRect(bestStart + best + 1, y, 40, 21);
        sliders.push_back(slider);
        // The strip's other rows belong to the same bar.
        y += 24;
    }
    return sliders;
}

class EffectPanelPointerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
        const QImage picture = m_picture;
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"pointer.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/pointer.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        const std::optional<QPoint> at = m_program->PictureOnScreen(m_picture);
        ASSERT_TRUE(at) << "the picture is not on the screen";
        m_pictureAt = *at;
    }
    void TearDown() override
    {
        if (m_program) {
            EXPECT_TRUE(m_program->Running()) << m_program->Log();
        }
    }

    // Opens an effect by its key (none: it is on its way) and waits for the parameter window with
    // its panel's sliders; where the window's paint button stands. The picture window beside it
    // may have moved the picture: it is found again when `findPicture` (the effect shows nothing
    // yet).
    std::optional<QPoint> OpenEffect(const std::string& key, std::size_t sliders, bool findPicture)
    {
        if (!key.empty() && !m_program->X().Key(key))
            return std::nullopt;
        std::optional<QPoint> brush;
        const ScreenWait shown = m_program->WaitForScreen(
            "the effect window of " + (key.empty() ? std::string("the effect") : key) + " with its sliders",
            [&](const QImage& now) {
                brush = FindEffectWindowBrush(now, m_brush);
                return brush && EffectPointerSliders(now, *brush).size() == sliders;
            },
            30s,
            [&](const QImage& now) {
                return brush ? std::to_string(EffectPointerSliders(now, *brush).size()) + " sliders" : "no paint button";
            });
        if (!shown) {
            ADD_FAILURE() << shown.report;
            return std::nullopt;
        }
        const AnswerWait answered = m_program->WaitForProgramAnswer("the program with the effect's window");
        if (!answered) {
            ADD_FAILURE() << answered.report;
            return std::nullopt;
        }
        if (findPicture) {
            const std::optional<QPoint> at = m_program->PictureOnScreen(m_picture);
            if (!at)
                return std::nullopt;
            m_pictureAt = *at;
        }
        return brush;
    }
    std::vector<EffectPointerSlider> Sliders(const QPoint& brush) { return EffectPointerSliders(m_program->X().Grab(), brush); }
    // Waits until the parameter window has gone.
    bool EffectWindowGone()
    {
        return PollUntil([&] { return !FindEffectWindowBrush(m_program->X().Grab(), m_brush); }, 20s);
    }

    // The part of the picture window around the picture, left of the parameter window: the box of
    // what is not its grey background there (the picture as zoomed).
    QRect PictureBox(const QPoint& brush)
    {
        const QImage screen = m_program->X().Grab();
        const QRect area(m_pictureAt.x() - 150, m_pictureAt.y() - 150, m_picture.width() + 300, m_picture.height() + 300);
        const QRect within = area.intersected(QRect(40, 120, brush.x() - 80, screen.height() - 300));
        const QRgb back = screen.pixel(within.topLeft()) & 0xFFFFFFu;
        QRect box;
        for (int y = within.top(); y <= within.bottom(); ++y)
            for (int x = within.left(); x <= within.right(); ++x)
                if ((screen.pixel(x, y) & 0xFFFFFFu) != back)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    // Gives the keyboard to the picture with a click on it (the selection tool the effect chose:
    // a click selects nothing).
    void ClickPicture(const QPoint& picturePoint)
    {
        m_program->X().Click(m_pictureAt.x() + picturePoint.x(), m_pictureAt.y() + picturePoint.y());
        const AnswerWait answered = m_program->WaitForProgramAnswer("the click on the picture");
        ASSERT_TRUE(answered) << answered.report;
    }
    // Turns the wheel `notches` times (forward when positive) with the pointer at `at`.
    void Wheel(const QPoint& at, int notches)
    {
        m_program->X().MoveTo(at.x(), at.y());
        for (int i = 0; i < std::abs(notches); ++i)
            m_program->X().Click(at.x(), at.y(), notches > 0 ? 4 : 5);
    }
    // Clicks the tools bar's button of the tool, found by its normal picture.
    void ChooseTool(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
        ASSERT_NE(phases, nullptr) << phase;
        const QImage normal = EffectPointerBitmap(phases->GetPhase(0));
        const QImage down = EffectPointerBitmap(phases->GetPhase(2));
        std::optional<QPoint> at;
        PollUntil(
            [&] {
                const QImage screen = m_program->X().Grab();
                at = FindButtonPicture(screen, normal, QRect(0, 40, 200, 700));
                if (!at && !down.isNull())
                    at = FindButtonPicture(screen, down, QRect(0, 40, 200, 700));
                return at.has_value();
            },
            10s);
        ASSERT_TRUE(at) << "the " << phase << " button is not in the tools bar";
        m_program->X().Click(at->x() + normal.width() / 2, at->y() + normal.height() / 2);
        const AnswerWait answered = m_program->WaitForProgramAnswer(std::string("the ") + phase + " tool chosen");
        ASSERT_TRUE(answered) << answered.report;
    }

    const QImage m_picture = EffectPointerPicture();
    const QImage m_brush = EffectWindowBrushPicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
    QPoint m_pictureAt;
};

} // namespace

// Brightness/contrast (F5): the wheel over the brightness slider moves it, both with the keyboard
// left on the picture and after a click on the slider; the picture keeps its zoom. Over the
// picture the same wheel zooms it.
TEST_F(EffectPanelPointerEndToEnd, AWheelOverASliderMovesItAndLeavesTheZoom)
{
    const std::optional<QPoint> brush = OpenEffect("F5", 3, true);
    ASSERT_TRUE(brush);
    const EffectPointerSlider brightness = Sliders(*brush).front();
    ASSERT_NO_FATAL_FAILURE(ClickPicture(QPoint(100, 75)));
    const QRect zoomed = PictureBox(*brush);
    ASSERT_TRUE(zoomed.isValid());
    for (const bool clickSlider : {false, true}) {
        SCOPED_TRACE(clickSlider ? "after a click on the slider" : "the keyboard on the picture");
        if (clickSlider) {
            // A press at the strip's left end pages the slider; the slider has the keyboard then.
            m_program->X().Click(brightness.bar.left() + 3, brightness.Middle().y());
            const AnswerWait clicked = m_program->WaitForProgramAnswer("the click on the slider");
            ASSERT_TRUE(clicked) << clicked.report;
        }
        const QImage number = m_program->X().Grab(brightness.number);
        Wheel(brightness.Middle(), 3);
        const ScreenWait moved =
            m_program->WaitForScreenChange("the brightness number after the wheel", number, 20s, brightness.number);
        EXPECT_TRUE(moved) << "the wheel over the slider did not move it; " << moved.report;
        const AnswerWait answered = m_program->WaitForProgramAnswer("the wheel over the slider");
        ASSERT_TRUE(answered) << answered.report;
        EXPECT_EQ(PictureBox(*brush), zoomed) << "the wheel over the slider zoomed the picture";
    }
    // The same wheel over the picture zooms it.
    Wheel(QPoint(m_pictureAt.x() + 100, m_pictureAt.y() + 75), 1);
    EXPECT_TRUE(PollUntil([&] { return PictureBox(*brush) != zoomed; }, 20s)) << "the wheel over the picture did not zoom";
}

// Tab from the picture goes into the parameter window (its blend list): a typed digit reaches no
// zoom box and Enter applies the effect. Shift+Tab from the picture goes to the window's last
// control and Tab from there back to the picture, where Escape gives the effect up. The zoom
// stays all along.
TEST_F(EffectPanelPointerEndToEnd, TabGoesRoundTheEffectWindowAndBackToThePicture)
{
    std::optional<QPoint> brush = OpenEffect("F5", 3, true);
    ASSERT_TRUE(brush);
    ASSERT_NO_FATAL_FAILURE(ClickPicture(QPoint(100, 75)));
    const QRect zoomed = PictureBox(*brush);
    ASSERT_TRUE(m_program->X().Key("Tab"));
    ASSERT_TRUE(m_program->X().Type("5"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    EXPECT_TRUE(EffectWindowGone()) << "Enter after Tab did not apply the effect";
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after Enter"));
    // The picture window grew back to the right: the picture stands elsewhere, in its size.
    EXPECT_EQ(PictureBox(*brush).size(), zoomed.size()) << "the digit reached the zoom box";

    brush = OpenEffect("F5", 3, true);
    ASSERT_TRUE(brush);
    ASSERT_NO_FATAL_FAILURE(ClickPicture(QPoint(100, 75)));
    ASSERT_TRUE(m_program->X().Key("shift+Tab"));
    ASSERT_TRUE(m_program->X().Key("Tab"));
    ASSERT_TRUE(m_program->X().Key("Escape"));
    EXPECT_TRUE(EffectWindowGone()) << "Escape after the round back to the picture did not give the effect up";
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after Escape"));
    EXPECT_EQ(PictureBox(*brush).size(), zoomed.size());
}

// A rectangle selected while brightness/contrast is open and changed; gamma (F6) picked next, the
// question answered "Nee": brightness goes, the selection stays, and the gamma changed with the
// wheel and applied with Enter changes the selected part of the picture only.
TEST_F(EffectPanelPointerEndToEnd, ASelectionDrawnWithAnEffectOpenStaysWhenTheNextEffectIsPicked)
{
    std::optional<QPoint> brush = OpenEffect("F5", 3, true);
    ASSERT_TRUE(brush);
    const EffectPointerSlider brightness = Sliders(*brush).front();
    const QImage number = m_program->X().Grab(brightness.number);
    Wheel(brightness.Middle(), -10);
    ASSERT_TRUE(m_program->WaitForScreenChange("the brightness changed", number, 20s, brightness.number));
    ASSERT_NO_FATAL_FAILURE(ChooseTool("SelRect"));
    const QRect selected(40, 30, 80, 60); // in the picture
    m_program->X().Drag(m_pictureAt.x() + selected.left(), m_pictureAt.y() + selected.top(),
                        m_pictureAt.x() + selected.right(), m_pictureAt.y() + selected.bottom());
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the selection drawn"));

    // Gamma: the question whether to keep brightness; "Nee" (the middle of its three buttons).
    const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
    const QImage screenBefore = m_program->X().Grab();
    ASSERT_TRUE(m_program->X().Key("F6"));
    const WindowWait question = WaitForNewWindowDrawn(*m_program, before, screenBefore, QSize(200, 80), 20s);
    ASSERT_TRUE(question) << "picking gamma asked nothing; " << question.report;
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with the question"));
    const QRect frame = question.window->frame;
    const int border = (frame.width() - 286) / 2;
    const QPoint client(frame.left() + border, frame.bottom() + 1 - border - 101);
    m_program->X().Click(client.x() + 144, client.y() + 84);
    const std::string closed = WaitForWindowClosed(*m_program, question.window->id, "the question");
    ASSERT_TRUE(closed.empty()) << closed;
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after the question"));

    // Gamma's three sliders (red, green and blue, moving together).
    brush = OpenEffect("", 3, false);
    ASSERT_TRUE(brush) << "gamma's window did not come";
    const EffectPointerSlider gamma = Sliders(*brush).front();
    const QImage gammaNumber = m_program->X().Grab(gamma.number);
    Wheel(gamma.Middle(), -25);
    ASSERT_TRUE(m_program->WaitForScreenChange("the gamma changed", gammaNumber, 20s, gamma.number));
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(EffectWindowGone()) << "Enter did not apply gamma";

    const QImage saved = SaveActivePictureAs(*m_program, m_table, "after.png", m_picture.size());
    ASSERT_FALSE(saved.isNull()) << "the picture was not saved\n" << m_program->Log();
    const QImage result = saved.convertToFormat(QImage::Format_RGB32);
    int outsideChanged = 0, insideChanged = 0, inside = 0;
    for (int y = 0; y < m_picture.height(); ++y)
        for (int x = 0; x < m_picture.width(); ++x) {
            const bool changed = (result.pixel(x, y) & 0xFFFFFFu) != (m_picture.pixel(x, y) & 0xFFFFFFu);
            if (selected.adjusted(2, 2, -2, -2).contains(x, y)) {
                ++inside;
                insideChanged += changed;
            } else if (!selected.adjusted(-2, -2, 2, 2).contains(x, y)) {
                outsideChanged += changed;
            }
        }
    EXPECT_EQ(outsideChanged, 0) << "gamma changed the picture outside the selection: the selection was dropped";
    EXPECT_GT(insideChanged * 2, inside) << "gamma did not change the selected part";
}
