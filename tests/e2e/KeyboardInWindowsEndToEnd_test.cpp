// The keyboard in the built program's windows: the open dialog gone round by Tab to its name box
// and finished with Enter; the effect parameter window with the keyboard on a number field of its
// panel (Escape cancels the effect, Tab goes round the window back to the field, Enter applies the
// typed value); and the text tool's size chosen in the bar's list, after which the keys go on
// into the picture's text, and Ctrl+Z takes the finished text away at once.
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

#include <QDir>
#include <QImage>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The Effects menu's blur filters and their Gaussian blur (see the filter panel's test).
constexpr int kKeysWindowsBlurFilters = 10;
constexpr int kKeysWindowsGaussianBlur = 2;
// The text tool's default colour, and the sizes of its bar's list (the default, 36, is the 14th).
const QRgb kKeysWindowsTextColour = qRgb(209, 29, 53);
constexpr int kKeysWindowsSizeItems = 21;
constexpr int kKeysWindowsSize72 = 18;

// A picture with a frame of noise that makes it unique on the screen, a sharp edge between a
// dark left and a bright right half (for the blur), and nothing near the text tool's red.
QImage KeysWindowsPicture(int width, int height, int seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = (x * 7 + y * 13 + seed) % 23;
            // The red channel almost flat on either side of the edge, the noise in green.
            picture.setPixel(x, y,
                             x < width / 2 ? qRgb(20 + noise % 5, 30 + noise * 3 + (y & 31), 40 + (x & 15) * 4)
                                           : qRgb(160 + noise % 5, 60 + noise * 3 + (y & 31), 100 + (x & 15) * 4));
        }
    return picture;
}

QImage KeysWindowsBitmap(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

bool KeysWindowsNear(QRgb p, QRgb colour)
{
    return std::abs(qRed(p) - qRed(colour)) <= 6 && std::abs(qGreen(p) - qGreen(colour)) <= 6 &&
           std::abs(qBlue(p) - qBlue(colour)) <= 6;
}

// The pixels of the text's colour that `picture` lacks, right of column `after` of `shown` (the
// picture as shown or saved): their box and number.
struct KeysWindowsText {
    QRect box;
    int count = 0;
};
KeysWindowsText KeysWindowsTextRightOf(const QImage& shown, const QImage& picture, int after)
{
    KeysWindowsText found;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = after + 1; x < shown.width(); ++x)
            if (KeysWindowsNear(shown.pixel(x, y), kKeysWindowsTextColour) &&
                !KeysWindowsNear(picture.pixel(x, y), kKeysWindowsTextColour)) {
                found.box |= QRect(x, y, 1, 1);
                ++found.count;
            }
    return found;
}

class KeyboardInWindowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }
    void TearDown() override
    {
        if (m_program) {
            EXPECT_TRUE(m_program->Running()) << m_program->Log();
        }
    }

    // Starts the program with `picture` as first.png; `prepare` adds files to the work folder.
    void Start(const QImage& picture, const std::function<void(const std::string&)>& prepare = {})
    {
        m_picture = picture;
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"first.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/first.png"));
            if (prepare)
                prepare(p.WorkFolder());
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        const std::optional<QPoint> at = WaitForPictureOnScreen(*m_program, m_picture);
        ASSERT_TRUE(at) << "the picture is not on the screen";
        m_area = QRect(*at, m_picture.size());
    }

    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys)
            ASSERT_TRUE(m_program->X().Key(key)) << key;
    }

    // Saves the active picture under the name through Save As; the file as read back (null when
    // it did not come).
    QImage SaveActive(const std::string& name)
    {
        ChooseMenuEntry(*m_program, m_table, "FileMI", "FileSaveAsItem");
        if (!NewestWindowOnceShown(*m_program, 2))
            return QImage();
        if (!m_program->X().Type(name) || !m_program->X().Key("Return"))
            return QImage();
        const std::string path = m_program->WorkFolder() + "/" + name;
        QImage saved;
        PollUntil([&] { return saved.load(QString::fromStdString(path)) && saved.size() == m_picture.size(); }, 30s);
        return saved.isNull() ? saved : saved.convertToFormat(QImage::Format_RGB32);
    }

    // ---- The effect parameter window ----

    QImage BrushPicture() const { return KeysWindowsBitmap(ProgramSkins().GetIconsSkin()->GetSnippet("PaintBrush")); }
    std::optional<QPoint> FindBrush(const QImage& screen, const QImage& brush) const
    {
        const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, 260);
        return FindButtonPicture(screen, brush, right);
    }
    // The paint button's glyph once it stays in place for a quarter of a second (the window docks
    // after it showed).
    std::optional<QPoint> PlacedBrush(const QImage& brush)
    {
        std::optional<QPoint> glyph;
        std::optional<QPoint> last;
        std::chrono::steady_clock::time_point since;
        const ScreenWait placed = m_program->WaitForScreen(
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
        if (!placed)
            ADD_FAILURE() << placed.report;
        return placed ? glyph : std::nullopt;
    }
    // Effects > blur filters > Gaussian blur; the paint button's glyph once placed.
    std::optional<QPoint> OpenGaussianBlur(const QImage& brush)
    {
        MenuDriver menus(*m_program);
        if (!(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu) && menus.Highlight(kKeysWindowsBlurFilters, -1) &&
              menus.OpenSubMenu() && menus.Highlight(kKeysWindowsGaussianBlur, 0) && menus.Choose()))
            return std::nullopt;
        return PlacedBrush(brush);
    }
    // The middle of the Gaussian blur's radius field, from the paint button's glyph: the glyph
    // stands 7 pixels into its button of height 25, the button 14 pixels into the 212-pixel window;
    // the panel (210 wide, centred) ends 15 pixels above the button row, its field (168, 24),
    // 33 x 21, in the panel's last 29 rows.
    QPoint RadiusField(const QPoint& glyph, int glyphHeight) const
    {
        const int buttonTop = glyph.y() - (25 - glyphHeight) / 2;
        const int windowLeft = glyph.x() - 7 - 14;
        return QPoint(windowLeft + 1 + 168 + 16, buttonTop - 34 + 10);
    }

    // ---- The text tool ----

    void ChooseTool(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
        ASSERT_NE(phases, nullptr) << phase;
        const QImage normal = KeysWindowsBitmap(phases->GetPhase(0));
        std::optional<QPoint> at;
        PollUntil([&] { return (at = FindButtonPicture(m_program->X().Grab(), normal, QRect(0, 40, 200, 700))).has_value(); },
                  10s);
        ASSERT_TRUE(at) << "the " << phase << " button is not in the tools bar";
        m_program->X().Click(at->x() + normal.width() / 2, at->y() + normal.height() / 2);
    }
    std::optional<QRect> PanelButton(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolParamsTbSkin();
        GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
        const QImage normal = phases ? KeysWindowsBitmap(phases->GetPhase(0)) : QImage();
        std::optional<QPoint> at;
        if (!normal.isNull())
            PollUntil([&] { return (at = FindButtonPicture(m_program->X().Grab(), normal, QRect(0, 40, 1280, 100))).has_value(); },
                      10s);
        return at ? std::optional<QRect>(QRect(*at, normal.size())) : std::nullopt;
    }
    // The right end of the white field of the size box, the first box left of the bold button:
    // along the button's middle row, past at least 12 pixels that are not white (the box's arrow
    // button and the gap), the first white pixel.
    std::optional<QPoint> SizeField(const QRect& bold)
    {
        const QImage screen = m_program->X().Grab();
        const int y = bold.center().y();
        const auto white = [&](int x) { return (screen.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu; };
        int x = bold.left() - 1;
        for (int run = 0; x > 0 && (run < 12 || !white(x)); --x)
            run = white(x) ? 0 : run + 1;
        return x > 3 ? std::optional<QPoint>(QPoint(x, y)) : std::nullopt;
    }
    // The picture as the screen shows it now, found by its rows `m_clearRows` (the text covers
    // none of them): the layer panel that opens beside a picture once it has a text object moves
    // it. m_area follows it; empty when those rows do not show.
    QImage PictureNow()
    {
        const QImage screen = m_program->X().Grab();
        const std::optional<QPoint> at = FindOnScreen(screen, m_picture.copy(m_clearRows));
        if (!at)
            return {};
        m_area.moveTopLeft(*at - m_clearRows.topLeft());
        return screen.copy(m_area);
    }
    // The text pixels right of column `after` once some show and two grabs in a row agree (the
    // caret blinks in another colour).
    std::optional<KeysWindowsText> NextCharacter(int after)
    {
        KeysWindowsText last;
        std::optional<KeysWindowsText> settled;
        PollUntil(
            [&] {
                const QImage shown = PictureNow();
                const KeysWindowsText now = shown.isNull() ? KeysWindowsText() : KeysWindowsTextRightOf(shown, m_picture, after);
                if (now.count > 0 && now.count == last.count && now.box == last.box)
                    settled = now;
                last = now;
                return settled.has_value();
            },
            10s, 60ms);
        return settled;
    }

    QImage m_picture;
    QRect m_area;
    QRect m_clearRows;
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

// The keyboard starts in the name box: Tab goes round the nine controls that take it (look in, up,
// the list, the name, Open, the types, Cancel, the browser button, the preview switch) back to the
// name box, where the picture's whole path (which no control but the name box can take) and Enter
// open it.
TEST_F(KeyboardInWindowsEndToEnd, OpenDialogTabsRoundToTheNameBoxAndEnterOpensThePicture)
{
    const QImage other = KeysWindowsPicture(150, 100, 11);
    ASSERT_NO_FATAL_FAILURE(Start(KeysWindowsPicture(120, 90, 3), [&](const std::string& folder) {
        QDir().mkpath(QString::fromStdString(folder + "/pics"));
        other.save(QString::fromStdString(folder + "/pics/other.png"));
    }));
    ChooseMenuEntry(*m_program, m_table, "FileMI", "FileOpenItem");
    ASSERT_TRUE(NewestWindowOnceShown(*m_program, 2)) << "no open dialog\n" << m_program->DescribeWindows();
    ASSERT_NO_FATAL_FAILURE(Keys(std::vector<std::string>(9, "Tab")));
    ASSERT_TRUE(m_program->X().Type(m_program->WorkFolder() + "/pics/other.png"));
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    const bool closed = WaitForWindowsAtMost(*m_program, 1);
    if (!closed)
        SaveScreenshot(m_program->X().Grab(), "keyboard_open_dialog.png");
    ASSERT_TRUE(closed) << "Enter left the open dialog open (screenshots/keyboard_open_dialog.png)";
    EXPECT_TRUE(WaitForPictureOnScreen(*m_program, other, 20s)) << "the named picture did not open";
}

// With the keyboard on the radius field of the Gaussian blur's panel: Escape cancels the effect
// (nothing was changed, so without a question); then Tab goes round the picture and the window's
// eight other stops back to the field, a radius typed there and Enter apply the blur with that
// radius.
TEST_F(KeyboardInWindowsEndToEnd, EffectPanelFieldEscapeCancelsAndTabRoundThenEnterApplies)
{
    ASSERT_NO_FATAL_FAILURE(Start(KeysWindowsPicture(96, 64, 5)));
    const QImage brush = BrushPicture();
    ASSERT_FALSE(brush.isNull());

    std::optional<QPoint> glyph = OpenGaussianBlur(brush);
    ASSERT_TRUE(glyph) << "no effect parameter window";
    const std::size_t windows = m_program->ProgramWindows().size();
    QPoint field = RadiusField(*glyph, brush.height());
    m_program->X().Click(field.x(), field.y());
    ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
    const bool cancelled = PollUntil([&] { return !FindBrush(m_program->X().Grab(), brush); }, 10s);
    if (!cancelled)
        SaveScreenshot(m_program->X().Grab(), "keyboard_effect_escape.png");
    ASSERT_TRUE(cancelled) << "Escape in the radius field left the window open (screenshots/keyboard_effect_escape.png)";
    // A question Escape asked stands once the program has answered after it.
    const AnswerWait answered = m_program->WaitForProgramAnswer("the program after Escape");
    EXPECT_TRUE(answered) << answered.report;
    EXPECT_EQ(m_program->ProgramWindows().size(), windows) << "a question or another window showed";

    glyph = OpenGaussianBlur(brush);
    ASSERT_TRUE(glyph) << "no effect parameter window the second time";
    field = RadiusField(*glyph, brush.height());
    m_program->X().Click(field.x(), field.y());
    // Past the field, the window's last stop, to the picture; then paint, fast preview, reset,
    // Apply, Cancel, the blend list, the radius bar, the field.
    ASSERT_NO_FATAL_FAILURE(Keys(std::vector<std::string>(9, "Tab")));
    ASSERT_NO_FATAL_FAILURE(Keys({"End", "shift+Home"}));
    ASSERT_TRUE(m_program->X().Type("10"));
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    const bool applied = PollUntil([&] { return !FindBrush(m_program->X().Grab(), brush); }, 10s);
    if (!applied)
        SaveScreenshot(m_program->X().Grab(), "keyboard_effect_enter.png");
    ASSERT_TRUE(applied) << "Enter left the window open (screenshots/keyboard_effect_enter.png)";

    // The saved picture: the edge is soft, and the blur reaches four columns from it, which the
    // default radius of 2 does not.
    const QImage saved = SaveActive("blurred.png");
    ASSERT_FALSE(saved.isNull()) << "the picture was not saved\n" << m_program->Log();
    const int edge = m_picture.width() / 2;
    const int y = m_picture.height() / 2;
    const int jumpBefore = qRed(m_picture.pixel(edge, y)) - qRed(m_picture.pixel(edge - 1, y));
    const int jumpAfter = qRed(saved.pixel(edge, y)) - qRed(saved.pixel(edge - 1, y));
    EXPECT_GT(jumpBefore, 100);
    EXPECT_LT(jumpAfter, jumpBefore / 3) << "the edge is still sharp: the effect was not applied";
    EXPECT_GT(qRed(saved.pixel(edge - 4, y)) - qRed(m_picture.pixel(edge - 4, y)), 15)
        << "the blur does not have the typed radius 10";
}

// A text begun in the picture, a size of 72 chosen with the mouse in the dropped list of the
// bar's size box: the next letter typed goes into the text in that size (twice as tall as the
// first one, in 36), not into the box. Ctrl+Enter keeps the text, and Ctrl+Z right after it,
// with no menu in between, takes it away: the text's place shows the picture again, and a copy
// saved then is the picture as it was.
TEST_F(KeyboardInWindowsEndToEnd, LettersTypedAfterASizeChosenInTheBarsListGoIntoTheText)
{
    ASSERT_NO_FATAL_FAILURE(Start(KeysWindowsPicture(260, 190, 7)));
    ChooseTool("Text");
    const std::optional<QRect> bold = PanelButton("Bold");
    ASSERT_TRUE(bold) << "no bold button in the text panel";

    m_program->X().Click(m_area.left() + 6, m_area.top() + 50);
    m_clearRows = QRect(0, 0, m_picture.width(), 44);
    ASSERT_TRUE(PollUntil([&] { return !PictureNow().isNull(); }, 10s)) << "the picture is not on the screen once the text began";
    ASSERT_TRUE(m_program->X().Type("H"));
    const std::optional<KeysWindowsText> first = NextCharacter(-1);
    ASSERT_TRUE(first) << "the first H does not show";

    // The size box's list, dropped with F4 from its field, and 72 clicked in it.
    const std::optional<QPoint> sizeField = SizeField(*bold);
    ASSERT_TRUE(sizeField) << "no size box left of the bold button";
    m_program->X().Click(sizeField->x() - 3, sizeField->y());
    const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
    const QImage screenBefore = m_program->X().Grab();
    ASSERT_NO_FATAL_FAILURE(Keys({"F4"}));
    const WindowWait list = WaitForNewWindowDrawn(*m_program, before, screenBefore, QSize(20, 100));
    ASSERT_TRUE(list) << "the size box's list did not drop down: " << list.report;
    const QRect frame = list.window->frame;
    const double itemHeight = (frame.height() - 2) / static_cast<double>(kKeysWindowsSizeItems);
    m_program->X().Click(frame.left() + frame.width() / 3,
                         frame.top() + 1 + static_cast<int>(itemHeight * (kKeysWindowsSize72 + 0.5)));
    ASSERT_TRUE(m_program->WaitForWindowGone(list.window->id)) << "the list stays down";

    // No click anywhere: the keyboard went back to the picture with the choice.
    ASSERT_TRUE(m_program->X().Type("H"));
    const std::optional<KeysWindowsText> second = NextCharacter(first->box.right());
    if (!second)
        SaveScreenshot(m_program->X().Grab(), "keyboard_text_after_size.png");
    ASSERT_TRUE(second) << "the H typed after the size does not show in the picture "
                        << "(screenshots/keyboard_text_after_size.png)";
    EXPECT_GE(second->box.height() * 10, first->box.height() * 17)
        << "the H typed after choosing 72 is " << second->box.height() << " pixels tall, the first (36) "
        << first->box.height() << ": the size did not stay 72";
    EXPECT_LE(second->box.height() * 10, first->box.height() * 23) << second->box.height() << " against " << first->box.height();

    // Kept with Ctrl+Enter, then taken away with Ctrl+Z. The text's place (both letters' boxes,
    // a few pixels wider) is read from the picture found by its clear rows above the text.
    const QRect textPlace = (first->box | second->box).adjusted(-3, -3, 3, 3) & QRect(QPoint(), m_picture.size());
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+Return"}));
    int kept = 0;
    EXPECT_TRUE(PollUntil(
        [&] {
            const QImage now = PictureNow();
            kept = now.isNull() ? 0 : KeysWindowsTextRightOf(now.copy(textPlace), m_picture.copy(textPlace), -1).count;
            return kept >= (first->count + second->count) * 8 / 10;
        },
        10s))
        << "the kept text has " << kept << " pixels of its colour";
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+z"}));
    EXPECT_TRUE(PollUntil(
        [&] {
            const QImage now = PictureNow();
            return !now.isNull() && SamePixels(now.copy(textPlace), m_picture.copy(textPlace));
        },
        10s))
        << "Ctrl+Z did not take the text away";
    const QImage saved = SaveActive("undone.png");
    ASSERT_FALSE(saved.isNull()) << "the picture was not saved\n" << m_program->Log();
    EXPECT_TRUE(SamePixels(saved, m_picture)) << "the saved picture is not the one from before the text";
}

} // namespace
