// The built program driven as a user drives it: a picture given on the command line, commands
// chosen from the menus with the keys, dialogs answered with the mouse, and the results checked
// on the screen and in the files written.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/e2e/ToolbarLooks.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <memory>
#include <string>

namespace {

using namespace lwtest;

// The effect menu's places: its groups' sub-menus and their effects are sorted by name.
constexpr int kEffectsMenuColourFilters = 4;
constexpr int kColourFilterBrightnessContrast = 2;
constexpr int kColourFilterNegative = 7;

// The save dialog's places: the Options button at the bottom right under Cancel, Save right of
// the name field.
QPoint SaveDialogOptionsButton(const QRect& dialog)
{
    return QPoint(dialog.right() - 50, dialog.bottom() - 42);
}

QPoint SaveDialogSaveButton(const QRect& dialog)
{
    return QPoint(dialog.right() - 50, dialog.bottom() - 103);
}

// Converts a picture of the working folder with ImageMagick, as an outside writer.
void Convert(ProgramHarness& program, const std::string& from, const std::string& to, const std::string& options = {})
{
    const std::string command = "cd '" + program.WorkFolder() + "' && /usr/bin/convert " + from + " " + options + " " + to;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class ProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }

    // Starts the program on `arguments`, with the test picture as "picture.png" in its working
    // folder and whatever `prepare` puts there.
    void Start(const std::vector<std::string>& arguments, const std::function<void(ProgramHarness&)>& prepare = {})
    {
        const QImage picture = m_picture;
        m_program = std::make_unique<ProgramHarness>(arguments, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
            if (prepare)
                prepare(p);
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    }

    // Chooses an entry of a menu of the bar by the table's names.
    void ChooseFromMenu(const std::string& menu, const std::string& entry)
    {
        const MenuPlace place = FindMenuPlace(m_table, menu, entry);
        ASSERT_GE(place.entry, 0) << menu << " / " << entry << " not in the menu table";
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(place.menu)) << menu;
        ASSERT_TRUE(menus.Highlight(place.entry, -1)) << entry << "; " << menus.Report();
        ASSERT_TRUE(menus.Choose()) << entry;
    }

    void ChooseColourFilter(int effect)
    {
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu));
        ASSERT_TRUE(menus.Highlight(kEffectsMenuColourFilters, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(effect, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }

    // Waits for `picture` to stand at `at` on the screen.
    bool ShowsAt(const QImage& picture, const QPoint& at, std::chrono::milliseconds bound = 10s)
    {
        const QRect area(at, picture.size());
        return PollUntil([&] { return SamePixels(m_program->X().Grab(area), picture); }, bound);
    }

    // Waits for `picture` anywhere on the screen: the effect parameter window docks beside the
    // picture windows when an effect begins, and the frame panel places its windows anew.
    std::optional<QPoint> WaitForPicture(const QImage& picture, std::chrono::milliseconds bound = 10s)
    {
        std::optional<QPoint> at;
        PollUntil([&] { return (at = FindOnScreen(m_program->X().Grab(), picture)).has_value(); }, bound);
        return at;
    }

    bool ShowsInverted() { return WaitForPicture(Inverted(m_picture)).has_value(); }

    // Presses the effect parameter window's Apply button: the left button of its second row, one
    // button height and five pixels below the paint button, which shows the icon skin's
    // "PaintBrush" picture.
    void PressApply()
    {
        const GBitmap* glyph = ProgramSkins().GetIconsSkin()->GetSnippet("PaintBrush");
        ASSERT_NE(glyph, nullptr);
        QImage picture(glyph->GetWidth(), glyph->GetHeight(), QImage::Format_ARGB32);
        for (int y = 0; y < glyph->GetHeight(); ++y)
            for (int x = 0; x < glyph->GetWidth(); ++x)
                picture.setPixel(x, y, glyph->GetPixels()[y * glyph->GetWidth() + x]);
        // Where the button stays: the same place for a quarter of a second (the window docks
        // beside the picture windows after it showed).
        std::optional<QPoint> brush;
        std::optional<QPoint> last;
        std::chrono::steady_clock::time_point since;
        const ScreenWait placed = m_program->WaitForScreen(
            "the effect parameter window's paint button in place",
            [&](const QImage& screen) {
                const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, 200);
                brush = FindButtonPicture(screen, picture, right);
                const auto now = std::chrono::steady_clock::now();
                if (brush != last)
                    since = now;
                last = brush;
                return brush && now - since >= 250ms;
            },
            20s,
            [&](const QImage&) {
                return brush ? "the button at " + std::to_string(brush->x()) + "," + std::to_string(brush->y()) + ", moving"
                             : std::string("no paint button in the right third");
            });
        ASSERT_TRUE(placed) << "no effect parameter window with its paint button; " << placed.report;
        m_program->X().Click(brush->x() + 30, brush->y() + 30);
    }

    // The program's newest window once it shows `count` windows and has answered after that.
    std::optional<XWindowInfo> WaitForWindow(std::size_t count) { return NewestWindowOnceShown(*m_program, count); }

    // The save dialog's Options button opens the options of the dialog's type: a window of its
    // own over the save dialog.
    void ExpectOptionsWindow(const XWindowInfo& dialog)
    {
        const QPoint options = SaveDialogOptionsButton(dialog.frame);
        std::vector<unsigned long> before;
        for (const XWindowInfo& w : m_program->ProgramWindows())
            before.push_back(w.id);
        m_program->X().Click(options.x(), options.y());
        // The JPEG options: the codecs' settings dialog, titled "Instellingen" (the skinned dialog
        // draws its caption itself and names its window by it), with the JPEG's client area of
        // 326 x 194 where the GIF, PSD, TGA and PNM options are at most 216 wide.
        WindowMatch jpegOptions;
        jpegOptions.title = "Instellingen";
        jpegOptions.minimumSize = QSize(326, 194);
        jpegOptions.except = before;
        const WindowWait window = m_program->WaitForWindow(jpegOptions);
        ASSERT_TRUE(window) << "the Options button opened no JPEG options: " << window.report;
        EXPECT_LT(window.window->frame.width(), 326 + 40) << DescribeWindow(*window.window);
        EXPECT_TRUE(window.window->frame.intersects(dialog.frame)) << "the options stand away from the save dialog";
    }

    bool WaitForWindowsGone(std::size_t left)
    {
        return PollUntil([&] { return m_program->ProgramWindows().size() <= left; }, 10s);
    }

    const QImage m_picture = EndToEndPicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

TEST_F(ProgramEndToEnd, NegativeShowsThePictureInverted)
{
    Start({"picture.png"});
    const std::optional<QPoint> at = m_program->PictureOnScreen(m_picture);
    ASSERT_TRUE(at) << "the picture of the command line is not on the screen";
    ChooseColourFilter(kColourFilterNegative);
    EXPECT_TRUE(ShowsInverted()) << "Effects > colour filter > Negative";
}

// Negative begins an effect session like every effect; Apply in the effect parameter window keeps
// it as one step, which Edit > Undo takes back exactly and Edit > Redo does again.
TEST_F(ProgramEndToEnd, NegativeIsAppliedThenUndoneAndRedoneFromTheEditMenu)
{
    Start({"picture.png"});
    ASSERT_TRUE(m_program->PictureOnScreen(m_picture)) << "the picture of the command line is not on the screen";

    ChooseColourFilter(kColourFilterNegative);
    ASSERT_TRUE(ShowsInverted()) << "Effects > colour filter > Negative";
    PressApply();
    ASSERT_TRUE(WaitForPicture(Inverted(m_picture))) << "Apply";
    ChooseFromMenu("EditMI", "UndoItem");
    EXPECT_TRUE(WaitForPicture(m_picture)) << "Edit > Undo";
    ChooseFromMenu("EditMI", "RedoItem");
    EXPECT_TRUE(WaitForPicture(Inverted(m_picture))) << "Edit > Redo";
}

// The history's shortcuts act on the history as it stands, without a menu opened first: after
// Apply, Ctrl+Z undoes and Ctrl+Y redoes at once.
TEST_F(ProgramEndToEnd, UndoAndRedoShortcutsFollowTheHistory)
{
    Start({"picture.png"});
    ASSERT_TRUE(m_program->PictureOnScreen(m_picture));
    ChooseColourFilter(kColourFilterNegative);
    ASSERT_TRUE(ShowsInverted()) << "Effects > colour filter > Negative";
    PressApply();
    ASSERT_TRUE(WaitForPicture(Inverted(m_picture))) << "Apply";
    ASSERT_TRUE(m_program->X().Key("ctrl+z"));
    EXPECT_TRUE(WaitForPicture(m_picture)) << "Ctrl+Z";
    ASSERT_TRUE(m_program->X().Key("ctrl+y"));
    EXPECT_TRUE(WaitForPicture(Inverted(m_picture))) << "Ctrl+Y";
}

// Keys reach the main window after a dialog ends: Ctrl+O, Escape and Ctrl+O again open the second
// open dialog by keys alone.
TEST_F(ProgramEndToEnd, ShortcutsWorkAgainAfterADialogCloses)
{
    Start({"picture.png"});
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(m_program->X().Key("ctrl+o"));
        ASSERT_TRUE(WaitForWindow(2)) << "Ctrl+O opened no dialog, round " << round + 1;
        ASSERT_TRUE(m_program->X().Key("Escape"));
        ASSERT_TRUE(WaitForWindowsGone(1)) << "Escape left the dialog open, round " << round + 1;
    }
}

// The open dialog's name field takes a host path: the picture typed as /…/other.png opens.
TEST_F(ProgramEndToEnd, TheOpenDialogTakesAHostPath)
{
    const QImage other = Inverted(m_picture);
    Start({"picture.png"}, [&](ProgramHarness& p) { other.save(QString::fromStdString(p.WorkFolder() + "/other.png")); });
    ASSERT_TRUE(m_program->X().Key("ctrl+o"));
    ASSERT_TRUE(WaitForWindow(2)) << "Ctrl+O opened no dialog";
    ASSERT_TRUE(m_program->X().Type(m_program->WorkFolder() + "/other.png"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    EXPECT_TRUE(WaitForPicture(other)) << "the picture of the typed host path did not open";
}

// The keypad's + zooms in: the picture no longer stands on the screen at its own size.
TEST_F(ProgramEndToEnd, KeypadPlusZoomsIn)
{
    Start({"picture.png"});
    ASSERT_TRUE(m_program->PictureOnScreen(m_picture));
    ASSERT_TRUE(m_program->X().Key("KP_Add"));
    EXPECT_TRUE(PollUntil([&] { return !FindOnScreen(m_program->X().Grab(), m_picture); }, 10s))
        << "keypad + did not zoom";
}

TEST_F(ProgramEndToEnd, BrightnessContrastBeginsItsEffectSession)
{
    Start({"picture.png"});
    const std::optional<QPoint> at = m_program->PictureOnScreen(m_picture);
    ASSERT_TRUE(at);
    // Before the session the file buttons of the toolbar below the menu bar are enabled.
    const auto fileButtons = [&](bool enabled) {
        return [&, enabled](const QImage& now) {
            for (const char* phase : {"New", "Open"})
                if (MainToolbarButtonEnabled(now, phase) != enabled)
                    return false;
            return true;
        };
    };
    const auto describeFileButtons = [](const QImage& now) {
        std::string seen;
        for (const char* phase : {"New", "Open"})
            seen += std::string(seen.empty() ? "" : ", ") + phase + " " + DescribeToolbarLook(MainToolbarButtonEnabled(now, phase));
        return seen;
    };
    const ScreenWait enabled = m_program->WaitForScreen("the file buttons enabled", fileButtons(true), 10s, describeFileButtons);
    ASSERT_TRUE(enabled) << enabled.report;

    ChooseColourFilter(kColourFilterBrightnessContrast);
    // The session takes the commands that would leave it: the file buttons go grey. The picture
    // stays as it is: the neutral parameters change nothing.
    const ScreenWait greyed = m_program->WaitForScreen("the file buttons greyed by the effect session", fileButtons(false),
                                                       10s, describeFileButtons);
    EXPECT_TRUE(greyed) << "no effect session began; " << greyed.report;
    // The parameter window docks beside the picture windows, so the picture may be placed anew.
    EXPECT_TRUE(WaitForPicture(m_picture).has_value()) << "the picture is not shown as it was";
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

TEST_F(ProgramEndToEnd, SaveAsPngThroughTheSaveDialogWritesThePicture)
{
    Start({"picture.png"});
    ChooseFromMenu("FileMI", "FileSaveAsItem");
    const std::optional<XWindowInfo> dialog = WaitForWindow(2);
    ASSERT_TRUE(dialog) << "no save dialog";
    // The name field has the focus with the picture's name selected: typing replaces it. The
    // type stays the picture's own, PNG.
    ASSERT_TRUE(m_program->X().Type("saved.png"));
    const QPoint save = SaveDialogSaveButton(dialog->frame);
    m_program->X().Click(save.x(), save.y());
    ASSERT_TRUE(WaitForWindowsGone(1)) << "the save dialog stays open";

    const std::string saved = m_program->WorkFolder() + "/saved.png";
    QImage read;
    EXPECT_TRUE(PollUntil([&] { return !(read = QImage(QString::fromStdString(saved))).isNull(); }, 10s)) << saved;
    EXPECT_TRUE(SamePixels(read, m_picture));
}

TEST_F(ProgramEndToEnd, SaveAsJpegOptionsButtonOpensTheJpegOptions)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert (ImageMagick)");
    Start({"picture.jpg"}, [](ProgramHarness& p) { Convert(p, "picture.png", "picture.jpg"); });
    ChooseFromMenu("FileMI", "FileSaveAsItem");
    const std::optional<XWindowInfo> dialog = WaitForWindow(2);
    ASSERT_TRUE(dialog) << "no save dialog";
    ExpectOptionsWindow(*dialog);
}

// The preferences' page of other settings (the one the dialog opens on) starts with the EXIF
// switch; OK is at the bottom, left of the middle.
QPoint PreferencesExifSwitch(const QRect& dialog)
{
    return QPoint(dialog.left() + 30, dialog.top() + 103);
}

QPoint PreferencesOk(const QRect& dialog)
{
    return QPoint(dialog.left() + 146, dialog.bottom() - 27);
}

// The picture information's OK button, in the middle of its bottom.
QPoint InformationOk(const QRect& dialog)
{
    return QPoint(dialog.center().x(), dialog.bottom() - 17);
}

// The picture information's tab headers, below its title: an "EXIF" tab joins "General" when the
// picture brought EXIF data.
QRect InformationTabs(const QRect& dialog)
{
    return QRect(dialog.left(), dialog.top() + 22, dialog.width(), 30);
}

// Whether a strip of tab headers shows their captions: dark text pixels.
bool HasCaptionInk(const QImage& strip)
{
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x) {
            const QRgb p = strip.pixel(x, y);
            if (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60)
                return true;
        }
    return false;
}

class ProgramReadExif : public ProgramEndToEnd {
protected:
    // Switches the preferences' EXIF setting over and closes them with OK.
    void SwitchReadExif()
    {
        ChooseFromMenu("FileMI", "PrefsItem");
        const std::optional<XWindowInfo> prefs = WaitForWindow(2);
        ASSERT_TRUE(prefs) << "no preferences";
        const QPoint box = PreferencesExifSwitch(prefs->frame);
        const QRect around(box - QPoint(8, 8), QSize(16, 16));
        const QImage before = m_program->X().Grab(around);
        m_program->X().Click(box.x(), box.y());
        ASSERT_TRUE(PollUntil([&] { return m_program->X().Grab(around) != before; }, 5s)) << "the EXIF switch did not change";
        const QPoint ok = PreferencesOk(prefs->frame);
        m_program->X().Click(ok.x(), ok.y());
        ASSERT_TRUE(WaitForWindowsGone(1)) << "the preferences stay open";
    }

    // Opens a picture of the working folder through File > Open, shows its information and
    // keeps the information's tab headers in `tabs` once they are drawn: like `expected` when one
    // is given (at the bound, what they showed), else with their captions' ink and the same in
    // two reads in a row. Closes the information and the picture again.
    void TabsOfOpened(const std::string& name, QImage& tabs, const QImage* expected = nullptr,
                      const std::string& expectation = {})
    {
        ChooseFromMenu("FileMI", "FileOpenItem");
        ASSERT_TRUE(WaitForWindow(2)) << "no open dialog";
        // The dialog starts in the program's folder: the name goes with its folder, in the
        // program's form of a host path.
        std::string path = "Z:" + m_program->WorkFolder() + "/" + name;
        std::replace(path.begin(), path.end(), '/', '\\');
        m_program->X().Type(path);
        m_program->X().Key("Return");
        ASSERT_TRUE(WaitForWindowsGone(1)) << "the open dialog stays open";
        // The picture, opened: its colours in the picture windows' area.
        const ScreenWait opened = m_program->WaitForScreen(
            name + " shown", [](const QImage& now) { return ColourfulPixels(now) > 1500; }, 20s,
            [](const QImage& now) { return std::to_string(ColourfulPixels(now)) + " colourful pixels"; },
            PictureWindowsArea());
        ASSERT_TRUE(opened) << opened.report;
        ChooseFromMenu("PictureMI", "PicInfoItem");
        const std::optional<XWindowInfo> information = WaitForWindow(2);
        ASSERT_TRUE(information) << "no picture information for " << name;
        const QRect area = InformationTabs(information->frame);
        if (expected) {
            const ScreenWait like = m_program->WaitForScreen(
                "the information's tabs of " + name + " " + expectation, [&](const QImage& now) { return now == *expected; },
                10s, {}, area);
            EXPECT_TRUE(like) << like.report;
            tabs = like.screen;
        } else {
            QImage last;
            const ScreenWait drawn = m_program->WaitForScreen(
                "the information's tab captions of " + name,
                [&](const QImage& now) {
                    const bool same = now == last && HasCaptionInk(now);
                    last = now;
                    return same;
                },
                10s, {}, area);
            ASSERT_TRUE(drawn) << drawn.report;
            tabs = drawn.screen;
        }
        const QPoint ok = InformationOk(information->frame);
        m_program->X().Click(ok.x(), ok.y());
        ASSERT_TRUE(WaitForWindowsGone(1)) << "the picture information stays open";
        ChooseFromMenu("FileMI", "FileCloseItem");
        const ScreenWait closed = m_program->WaitForScreen(
            name + " closed", [](const QImage& now) { return ColourfulPixels(now) < 100; }, 20s,
            [](const QImage& now) { return std::to_string(ColourfulPixels(now)) + " colourful pixels"; },
            PictureWindowsArea());
        ASSERT_TRUE(closed) << closed.report;
    }

    // The part of the screen where the picture windows stand, below the bars and left of the
    // docked windows, above the picture strip.
    QRect PictureWindowsArea()
    {
        const QSize screen = m_program->X().ScreenSize();
        return QRect(60, 150, screen.width() * 2 / 3 - 60, screen.height() / 2);
    }

    // Pixels far from grey: the test picture's colours, where the picture windows show none.
    static int ColourfulPixels(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
                const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
                count += high - low > 60 ? 1 : 0;
            }
        return count;
    }
};

TEST_F(ProgramReadExif, PreferencesSwitchWhetherTheInformationShowsExif)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert (ImageMagick)");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/exiftool", X_OK) == 0, "/usr/bin/exiftool");
    Start({}, [](ProgramHarness& p) {
        Convert(p, "picture.png", "plain.jpg", "-strip");
        Convert(p, "picture.png", "photo.jpg", "-strip");
        const std::string exif = "cd '" + p.WorkFolder() +
                                 "' && /usr/bin/exiftool -q -overwrite_original -Make=Tester -Model=T1 "
                                 "'-DateTimeOriginal=2020:01:02 03:04:05' photo.jpg";
        ASSERT_EQ(std::system(exif.c_str()), 0) << exif;
    });
    // The tabs of a picture without EXIF data, and of one with.
    QImage none, shown, off, on;
    ASSERT_NO_FATAL_FAILURE(TabsOfOpened("plain.jpg", none));
    ASSERT_NO_FATAL_FAILURE(TabsOfOpened("photo.jpg", shown));
    EXPECT_NE(shown, none) << "the EXIF data of photo.jpg is not shown";

    ASSERT_NO_FATAL_FAILURE(SwitchReadExif()); // off
    ASSERT_NO_FATAL_FAILURE(TabsOfOpened("photo.jpg", off, &none, "without EXIF (reading EXIF switched off)"));
    ASSERT_NO_FATAL_FAILURE(SwitchReadExif()); // on again
    ASSERT_NO_FATAL_FAILURE(TabsOfOpened("photo.jpg", on, &shown, "with EXIF (reading EXIF switched on again)"));
}

} // namespace
