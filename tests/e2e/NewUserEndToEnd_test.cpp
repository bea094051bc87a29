// What a new user meets first, through the built program: the open dialog's double click and
// Enter, the recent files, a save that fails, and dialogs that show their texts whole.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lwtest;

// The pixels of `area` in `image` that have exactly the colour `colour`.
int CountNewUserColour(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
    return count;
}

// The open dialog's file list: its rows are 18 pixels high, the first one's middle 71 pixels
// below the dialog's top and 45 right of its left edge.
QPoint NewUserOpenDialogRow(const QRect& dialog, int row)
{
    return QPoint(dialog.left() + 45, dialog.top() + 71 + 18 * row);
}

// The band of the open dialog's list row `row`: its name, left of the other columns.
QRect NewUserOpenDialogRowBand(const QRect& dialog, int row)
{
    const QPoint middle = NewUserOpenDialogRow(dialog, row);
    return QRect(middle.x() - 25, middle.y() - 7, 150, 15);
}

class NewUserEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }

    void Start(const std::vector<std::string>& arguments, const std::function<void(ProgramHarness&)>& prepare = {})
    {
        m_program = std::make_unique<ProgramHarness>(arguments, prepare);
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    }

    void ChooseFromMenu(const std::string& menu, const std::string& entry)
    {
        ChooseMenuEntry(*m_program, m_table, menu, entry);
    }

    std::optional<XWindowInfo> WaitForWindow(std::size_t count) { return NewestWindowOnceShown(*m_program, count); }
    bool WaitForWindowsGone(std::size_t left) { return WaitForWindowsAtMost(*m_program, left); }
    std::optional<QPoint> WaitForPicture(const QImage& picture) { return WaitForPictureOnScreen(*m_program, picture); }

    // Opens the open dialog with Ctrl+O and shows the folder `folder` of the working folder in it.
    std::optional<XWindowInfo> OpenDialogOn(const std::string& folder)
    {
        if (!m_program->X().Key("ctrl+o"))
            return std::nullopt;
        const std::optional<XWindowInfo> dialog = WaitForWindow(2);
        if (!dialog)
            return std::nullopt;
        // The folder is shown once the list's second row shows another entry.
        const QRect secondRow = NewUserOpenDialogRowBand(dialog->frame, 1);
        const QImage before = m_program->X().Grab(secondRow);
        m_program->X().Type(m_program->WorkFolder() + "/" + folder);
        m_program->X().Key("Return");
        const ScreenWait listed =
            m_program->WaitForScreenChange("the list of " + folder + " in the open dialog", before, 20s, secondRow);
        if (!listed) {
            ADD_FAILURE() << listed.report;
            return std::nullopt;
        }
        return dialog;
    }

    // File > Close on the picture in front; waits until `shown` has left the screen.
    void CloseThePicture(const QImage& shown)
    {
        ChooseFromMenu("FileMI", "FileCloseItem");
        ASSERT_TRUE(PollUntil([&] { return !FindOnScreen(m_program->X().Grab(), shown); }, 10s)) << "File > Close";
    }

    // Opens File > recent files and leaves it open; false when it did not open.
    bool OpenRecentMenu(MenuDriver& menus)
    {
        const MenuPlace place = FindMenuPlace(m_table, "FileMI", "MRUFilesMI");
        return place.entry >= 0 && menus.Open(place.menu) && menus.Highlight(place.entry, -1) && menus.OpenSubMenu();
    }

    // The number of entries of File > recent files (0 when the sub-menu does not open).
    std::size_t RecentEntries()
    {
        MenuDriver menus(*m_program);
        const std::size_t count = OpenRecentMenu(menus) ? menus.Entries(true).size() : 0;
        menus.CloseAll();
        return count;
    }

    void ChooseRecent(int n)
    {
        MenuDriver menus(*m_program);
        ASSERT_TRUE(OpenRecentMenu(menus)) << "File > recent files";
        ASSERT_TRUE(menus.Highlight(n, 0)) << "recent entry " << n + 1 << "; " << menus.Report();
        ASSERT_TRUE(menus.Choose()) << "recent entry " << n + 1;
    }

    // File > Save As with `name` typed into the dialog's name field and Enter.
    // The text of the message box in front once it holds `part` (Ctrl+C copies the box as text
    // to the desktop's clipboard); what was last copied at the bound.
    std::string NewUserBoxText(const std::string& part, std::chrono::milliseconds bound = 10s)
    {
        const std::string out = m_program->ScratchPath() + "/box.txt";
        std::string text;
        PollUntil(
            [&] {
                if (!m_program->X().Key("ctrl+c"))
                    return false;
                const pid_t pid = detail::SpawnWithOutput({"/usr/bin/xclip", "-o", "-selection", "clipboard"},
                                                          {"DISPLAY=" + m_program->DisplayName()}, out);
                if (pid <= 0 || detail::WaitFor(pid, std::chrono::seconds(10)) != 0)
                    return false;
                text = detail::ReadAll(out);
                return text.find(part) != std::string::npos;
            },
            bound);
        return text;
    }

    void SaveAs(const std::string& name)
    {
        ChooseFromMenu("FileMI", "FileSaveAsItem");
        const std::optional<XWindowInfo> dialog = WaitForWindow(2);
        ASSERT_TRUE(dialog) << "no save dialog";
        ASSERT_TRUE(m_program->X().Type(name));
        ASSERT_TRUE(m_program->X().Key("Return"));
        const auto dialogGone = [&] {
            for (const XWindowInfo& w : m_program->ProgramWindows())
                if (w.id == dialog->id)
                    return false;
            return true;
        };
        ASSERT_TRUE(PollUntil(dialogGone, 10s)) << "the save dialog stays open";
    }

    // Window > pictures as the screen shows it: the picture windows by their captions (null
    // when the sub-menu does not open).
    QImage WindowList()
    {
        MenuDriver menus(*m_program);
        const MenuPlace place = FindMenuPlace(m_table, "WindowsMI");
        QImage shown;
        if (place.menu >= 0 && menus.Open(place.menu) && menus.Highlight(0, -1))
            if (const std::optional<QRect> list = menus.OpenSubMenu())
                shown = m_program->X().Grab(*list); // OpenSubMenu waits for it to be drawn
        menus.CloseAll();
        return shown;
    }

    const QImage m_picture = EndToEndPicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

// A folder "dir" with a folder "sub" (listed first) and a.png; in "sub" a folder "deeper" and the
// inverted picture c.png (the second entry, so no two clicks land on one place).
void PutNewUserFolders(ProgramHarness& p)
{
    const QImage picture = EndToEndPicture();
    for (const char* folder : {"/dir", "/dir/sub", "/dir/sub/deeper"})
        ASSERT_EQ(mkdir((p.WorkFolder() + folder).c_str(), 0755), 0) << folder;
    ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/dir/a.png")));
    ASSERT_TRUE(Inverted(picture).save(QString::fromStdString(p.WorkFolder() + "/dir/sub/c.png")));
}

// A double click, or Enter on the entry selected, opens a folder of the list in the dialog and a
// file as the picture: the dialog closes and the picture shows.
TEST_F(NewUserEndToEnd, DoubleClickOrEnterInTheOpenDialogOpensAFolderThenAFile)
{
    const struct {
        const char* name;
        std::function<void(XSession&, const QPoint&)> choose;
    } ways[] = {
        {"double click", [](XSession& x, const QPoint& at) { x.DoubleClick(at.x(), at.y()); }},
        {"click and Enter",
         [](XSession& x, const QPoint& at) {
             x.Click(at.x(), at.y());
             x.Key("Return");
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Start({}, PutNewUserFolders);
        const std::optional<XWindowInfo> dialog = OpenDialogOn("dir");
        ASSERT_TRUE(dialog) << "Ctrl+O opened no dialog";
        // The first entry is the folder "sub"; once it is open, its second entry is c.png.
        // The folder opened in the dialog: the second row shows c.png where it showed a.png.
        const QRect secondRow = NewUserOpenDialogRowBand(dialog->frame, 1);
        const QImage inDir = m_program->X().Grab(secondRow);
        way.choose(m_program->X(), NewUserOpenDialogRow(dialog->frame, 0));
        const ScreenWait inSub = m_program->WaitForScreenChange("the list of sub in the open dialog", inDir, 20s, secondRow);
        ASSERT_TRUE(inSub) << inSub.report;
        // A dialog the choice closed would be gone once the program has answered after it.
        const AnswerWait answered = m_program->WaitForProgramAnswer("the open dialog after the folder's choice");
        ASSERT_TRUE(answered) << answered.report;
        ASSERT_EQ(m_program->ProgramWindows().size(), 2u) << "choosing a folder closed the dialog";
        way.choose(m_program->X(), NewUserOpenDialogRow(dialog->frame, 1));
        ASSERT_TRUE(WaitForWindowsGone(1)) << "choosing a file left the dialog open";
        EXPECT_TRUE(WaitForPicture(Inverted(m_picture))) << "c.png of the folder sub did not open";
        m_program.reset();
    }
}

// The recent files, newest first: File > recent files > entry 1 reopens a closed picture. An entry
// whose file is gone opens a message naming the file (a longer name makes a wider message) and
// leaves the list.
TEST_F(NewUserEndToEnd, RecentFilesOpenTheirPictureAndAGoneOneIsNamedAndLeavesTheList)
{
    const std::string shortName = "g.png";
    const std::string longName = "a_gone_picture_with_a_name_much_longer_than_the_other.png";
    Start({"picture.png"}, [&](ProgramHarness& p) {
        const QImage picture = EndToEndPicture();
        ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        for (const std::string& name : {shortName, longName})
            ASSERT_TRUE(Inverted(picture).save(QString::fromStdString(p.WorkFolder() + "/" + name)));
    });
    ASSERT_TRUE(WaitForPicture(m_picture));
    ASSERT_NO_FATAL_FAILURE(CloseThePicture(m_picture));
    ASSERT_EQ(RecentEntries(), 1u);
    ASSERT_NO_FATAL_FAILURE(ChooseRecent(0));
    EXPECT_TRUE(WaitForPicture(m_picture)) << "the recent entry did not open its picture";
    ASSERT_NO_FATAL_FAILURE(CloseThePicture(m_picture));

    // Two more pictures, opened and closed, then removed behind the program's back.
    for (const std::string& name : {shortName, longName}) {
        ASSERT_TRUE(m_program->X().Key("ctrl+o"));
        ASSERT_TRUE(WaitForWindow(2)) << "Ctrl+O opened no dialog";
        ASSERT_TRUE(m_program->X().Type(m_program->WorkFolder() + "/" + name));
        ASSERT_TRUE(m_program->X().Key("Return"));
        ASSERT_TRUE(WaitForWindowsGone(1)) << name;
        ASSERT_NO_FATAL_FAILURE(CloseThePicture(Inverted(m_picture)));
        ASSERT_EQ(std::remove((m_program->WorkFolder() + "/" + name).c_str()), 0) << name;
    }
    ASSERT_EQ(RecentEntries(), 3u);

    // The newest entry first: the long name, then the short one; each gone entry leaves the list.
    int widths[2] = {};
    for (int round = 0; round < 2; ++round) {
        ASSERT_NO_FATAL_FAILURE(ChooseRecent(0));
        const std::optional<XWindowInfo> message = WaitForWindow(2);
        ASSERT_TRUE(message) << "no message for a gone file, round " << round + 1;
        widths[round] = message->frame.width();
        ASSERT_TRUE(m_program->X().Key("Return"));
        ASSERT_TRUE(WaitForWindowsGone(1)) << "the message stays open";
        EXPECT_EQ(RecentEntries(), 2u - round) << "the gone file stays in the list, round " << round + 1;
    }
    EXPECT_GE(widths[0] - widths[1], 150) << "the message does not show the file's name (" << widths[0] << " and "
                                          << widths[1] << " pixels wide)";
    ASSERT_NO_FATAL_FAILURE(ChooseRecent(0));
    EXPECT_TRUE(WaitForPicture(m_picture)) << "the remaining entry did not open its picture";
}

// A Save As into a folder that takes no files (for every user, root too) shows the error and
// leaves the picture its name: Window > pictures lists it as before. A save that succeeds renames
// it there.
TEST_F(NewUserEndToEnd, AFailedSaveAsKeepsThePicturesName)
{
    Start({"picture.png"}, [&](ProgramHarness& p) {
        ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
    });
    ASSERT_TRUE(WaitForPicture(m_picture));
    const QImage before = WindowList();
    ASSERT_FALSE(before.isNull()) << "Window > pictures did not open";

    ASSERT_NO_FATAL_FAILURE(SaveAs("/proc/neu.png"));
    ASSERT_TRUE(WaitForWindow(2)) << "no error for a save into /proc";
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsGone(1)) << "the error stays open";
    EXPECT_EQ(WindowList(), before) << "the failed save renamed the picture";

    ASSERT_NO_FATAL_FAILURE(SaveAs("renamed.png"));
    ASSERT_TRUE(PollUntil([&] { return access((m_program->WorkFolder() + "/renamed.png").c_str(), F_OK) == 0; }, 10s));
    EXPECT_TRUE(PollUntil([&] { return WindowList() != before; }, 10s)) << "the window list does not show the name";
}

// The error of a failed save names the file and says why, in Dutch: a file cannot be made in
// /proc (for every user, root too); Ctrl+C copies the box as text.
TEST_F(NewUserEndToEnd, AFailedSaveSaysWhy)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xclip", X_OK) == 0, "/usr/bin/xclip");
    Start({"picture.png"}, [&](ProgramHarness& p) {
        ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
    });
    ASSERT_TRUE(WaitForPicture(m_picture));
    ASSERT_NO_FATAL_FAILURE(SaveAs("/proc/neu.png"));
    ASSERT_TRUE(WaitForWindow(2)) << "no error for a save into /proc";
    const std::string reason = "is niet opgeslagen: de map bestaat niet of neemt geen bestanden aan.";
    const std::string text = NewUserBoxText(reason);
    EXPECT_NE(text.find(reason), std::string::npos) << "the box says: " << text;
    EXPECT_NE(text.find("neu.png"), std::string::npos) << "the box says: " << text;
    ASSERT_TRUE(m_program->X().Key("Return"));
    EXPECT_TRUE(WaitForWindowsGone(1)) << "the error stays open";
}

// Save on a picture whose folder takes no files (here the program's own folder, read-only to the
// program): the question's default answer saves a copy beside it ("<name>_wl"), which fails; the
// picture keeps its own name in the window list, since the copy's name reaches the picture only
// once the copy is written.
TEST_F(NewUserEndToEnd, AFailedSaveAsACopyKeepsThePicturesName)
{
    if (!ReadOnlyBindAvailable() && geteuid() == 0)
        GTEST_SKIP() << "the program folder cannot be made read-only for root here";
    // The working folder and the program folder's copy are neighbours in the scratch folder.
    Start({"../app/readonly.png"}, [&](ProgramHarness& p) {
        ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.ProgramFolder() + "/readonly.png")));
    });
    ASSERT_TRUE(WaitForPicture(m_picture));
    const QImage before = WindowList();
    ASSERT_FALSE(before.isNull()) << "Window > pictures did not open";

    // A program folder mounted read-only is a medium that takes no writes: the box says so and,
    // with no desktop that takes files, offers no copy. A folder without rights offers the copy
    // beside the picture, whose write then fails.
    const bool readOnlyMedium = ReadOnlyBindAvailable();
    ChooseFromMenu("FileMI", "FileSaveItem");
    const std::optional<XWindowInfo> question = WaitForWindow(2);
    ASSERT_TRUE(question) << "no question whether to save a copy";
    ASSERT_TRUE(m_program->X().Key("Return")); // OK: a copy (or the medium's box closed)
    ASSERT_TRUE(m_program->WaitForWindowGone(question->id)) << "the question stays open";
    if (!readOnlyMedium) {
        const std::optional<XWindowInfo> error = WaitForWindow(2);
        ASSERT_TRUE(error) << "no error for a copy that could not be written";
        ASSERT_TRUE(m_program->X().Key("Return"));
    }
    ASSERT_TRUE(WaitForWindowsGone(1)) << "the error stays open";
    EXPECT_FALSE(std::filesystem::exists(m_program->ProgramFolder() + "/readonly_wl.png"));
    const QImage after = WindowList();
    EXPECT_EQ(after, before) << "the failed copy renamed the picture; the list before: "
                             << SaveTestGrab(before, "list-before") << ", after: " << SaveTestGrab(after, "list-after");
}

// A text of a dialog as it must show: its ink lies in `area` (dialog frame coordinates: from the
// left edge of the caption's room to the last column before what follows it, a field, a frame or
// a button's edge), spans at least `width` pixels (the whole text as the program's fonts draw it,
// so a text cut by its control falls short) and leaves the area's last two columns clear (a text
// too wide for its room runs into what follows).
struct NewUserDialogText {
    const char* text;
    QRect area;
    int width;
    // The brightest a channel of the ink may be (the effect browser's captions are a dark blue).
    int dark = 90;
};

// The bounding box of the dark pixels (text ink) of `area` in `image`.
QRect NewUserInkBox(const QImage& image, const QRect& area, int dark = 90)
{
    QRect box;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) <= dark && qGreen(p) <= dark && qBlue(p) <= dark)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The texts of `texts` not drawn whole in `dialog` (or running into the edge of their room), each
// with the width of its ink; empty when all are.
std::string NewUserTextsShort(const QImage& dialog, const std::vector<NewUserDialogText>& texts)
{
    std::string failing;
    for (const NewUserDialogText& t : texts) {
        const QRect ink = NewUserInkBox(dialog, t.area, t.dark);
        if (ink.width() < t.width || ink.right() > t.area.right() - 2)
            failing += std::string(failing.empty() ? "" : ", ") + "\"" + t.text + "\" " + std::to_string(ink.width()) +
                       " wide to " + std::to_string(ink.right()) + " (whole: " + std::to_string(t.width) +
                       ", room to " + std::to_string(t.area.right() - 2) + ")";
    }
    return failing;
}

// The top of a tutor page docked at the main window's left: the first row of its header's light
// grey in the page's column; -1 while none shows.
int NewUserTutorPageTop(const QImage& screen)
{
    for (int y = 60; y < screen.height() / 2; ++y) {
        int run = 0;
        for (int x = 10; x < 250; ++x)
            run = (screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u ? run + 1 : 0;
        if (run >= 200)
            return y;
    }
    return -1;
}

// The top-left corner of the effect browser's samples: the first row, below the screen's middle,
// holding a run of 200 sky-blue pixels (two samples' skies side by side).
std::optional<QPoint> NewUserSampleRow(const QImage& screen)
{
    for (int y = screen.height() / 2; y < screen.height(); ++y) {
        int run = 0;
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            const bool sky =
                std::abs(qRed(p) - 70) < 25 && std::abs(qGreen(p) - 130) < 25 && std::abs(qBlue(p) - 230) < 25;
            run = sky ? run + 1 : 0;
            if (run >= 200)
                return QPoint(x - run + 1, y);
        }
    }
    return std::nullopt;
}

// Dialogs show their texts whole in the built program: the open dialog's captions, buttons and
// check box, the preferences' page to its bottom with OK and Cancel, the new picture dialog's
// captions left of their fields, the batch converter's buttons and captions, the print layout's
// unit box and font button, the tutor's size and painterly pages, and the effect browser's
// neighbouring captions on its last row, scrolled to by whole rows.
TEST_F(NewUserEndToEnd, DialogsShowTheirTextsWhole)
{
    const std::vector<NewUserDialogText> open = {
        {"Zoeken in:", QRect(QPoint(8, 32), QPoint(104, 52)), 57},
        {"Bestandsnaam:", QRect(QPoint(8, 218), QPoint(104, 238)), 84},
        {"Bestandstype:", QRect(QPoint(8, 247), QPoint(104, 266)), 77},
        {"Omhoog", QRect(QPoint(344, 35), QPoint(410, 49)), 45},
        {"Openen", QRect(QPoint(344, 220), QPoint(410, 236)), 42},
        {"Annuleren", QRect(QPoint(344, 249), QPoint(410, 264)), 56},
        {"Bestandsbeheer", QRect(QPoint(311, 281), QPoint(410, 294)), 89},
        {"Informatie afbeelding", QRect(QPoint(14, 278), QPoint(212, 291)), 118},
        {"Voorbeeld weergeven", QRect(QPoint(24, 362), QPoint(300, 380)), 123},
    };
    const std::vector<NewUserDialogText> preferences = {
        {"Gammamonitor", QRect(QPoint(10, 30), QPoint(108, 47)), 86},
        {"Ongedaan maken/herhalen", QRect(QPoint(112, 30), QPoint(274, 47)), 151},
        {"Diashow", QRect(QPoint(278, 30), QPoint(332, 47)), 44},
        {"Anders", QRect(QPoint(10, 49), QPoint(61, 66)), 38},
        {"Overige instellingen", QRect(QPoint(20, 74), QPoint(366, 90)), 110},
        {"EXIF-gegevens verwerken", QRect(QPoint(38, 96), QPoint(364, 111)), 144},
        {"Bij openen vensterafmeting aanpassen", QRect(QPoint(38, 118), QPoint(364, 133)), 219},
        {"Bij starten JPX-informatie gebruiken", QRect(QPoint(38, 140), QPoint(364, 155)), 199},
        {"Zet beeldbeschrijving in tekstvoorwerp om", QRect(QPoint(56, 162), QPoint(364, 177)), 240},
        {"Automatisch beeldkopie\xC3\xABn aanleggen", QRect(QPoint(38, 184), QPoint(364, 199)), 210},
        {"\"News Center\" weergeven", QRect(QPoint(38, 206), QPoint(364, 221)), 146},
        {"Aantal onlangs geopende bestanden in het menu bestand", QRect(QPoint(20, 246), QPoint(310, 278)), 242},
        {"OK", QRect(QPoint(114, 300), QPoint(180, 319)), 14},
        {"Annuleren", QRect(QPoint(202, 300), QPoint(268, 319)), 56},
    };
    const std::vector<NewUserDialogText> newPicture = {
        {"Afmeting afbeelding", QRect(QPoint(10, 27), QPoint(273, 42)), 112},
        {"Standaardafmeting:", QRect(QPoint(10, 53), QPoint(132, 72)), 108},
        {"pixels", QRect(QPoint(228, 53), QPoint(273, 72)), 30},
        {"Breedte:", QRect(QPoint(10, 82), QPoint(132, 98)), 45},
        {"Hoogte:", QRect(QPoint(10, 110), QPoint(132, 126)), 40},
        {"Papierkleur:", QRect(QPoint(10, 148), QPoint(148, 168)), 64},
        {"Resolutie", QRect(QPoint(10, 188), QPoint(273, 202)), 49},
        {"dpi horizontaal", QRect(QPoint(92, 212), QPoint(273, 228)), 81},
        {"dpi verticaal", QRect(QPoint(92, 244), QPoint(273, 260)), 67},
        {"OK", QRect(QPoint(64, 283), QPoint(129, 299)), 14},
        {"Annuleren", QRect(QPoint(155, 283), QPoint(221, 299)), 56},
    };
    // The batch converter: its buttons' column as wide as their captions, the output's captions
    // left of their fields.
    const std::vector<NewUserDialogText> batch = {
        {"Afbeelding toevoegen...", QRect(QPoint(326, 40), QPoint(471, 60)), 134},
        {"Bestandstype:", QRect(QPoint(8, 405), QPoint(116, 422)), 78},
        {"Doelmap:", QRect(QPoint(8, 437), QPoint(116, 455)), 51},
    };
    // The print layout's picture box tab (the window covers the screen): the unit box and the
    // font button.
    const std::vector<NewUserDialogText> printLayout = {
        {"Millimeter", QRect(QPoint(172, 963), QPoint(232, 976)), 53},
        {"Lettertype...", QRect(QPoint(464, 958), QPoint(544, 978)), 67},
    };
    // The tutor's size page, from its header's top: the captions of a row between its fields, the
    // unit before the page's edge, the check box's caption.
    const std::vector<NewUserDialogText> sizePage = {
        {"Breedte:", QRect(QPoint(8, 81), QPoint(69, 101)), 53},
        {"x Hoogte", QRect(QPoint(108, 81), QPoint(177, 101)), 57},
        {"pixels", QRect(QPoint(218, 81), QPoint(285, 101)), 37},
        {"Verhouding horizontaal/verticaal behouden", QRect(QPoint(27, 148), QPoint(285, 164)), 244},
    };
    // The tutor's painterly page: the captions of the two first sliders, on lines of their own.
    const std::vector<NewUserDialogText> painterlyPage = {
        {"Linnen-structuur (relief)", QRect(QPoint(8, 268), QPoint(175, 285)), 152},
        {"Penseelstreek-dichtheid", QRect(QPoint(8, 319), QPoint(175, 336)), 155},
    };
    // The effect browser's last row, from its samples' top left: the two neighbouring blur
    // samples' captions, each cut with dots inside its sample, clear of its right edge.
    const std::vector<NewUserDialogText> effectBrowser = {
        {"Gaussiaanse verva...", QRect(QPoint(0, 130), QPoint(131, 145)), 118, 100},
        {"Gaussiaanse verva... (intelligent)", QRect(QPoint(134, 130), QPoint(265, 145)), 119, 100},
    };

    // The dialog a menu entry opens: its frame.
    const auto dialogOf = [this](const char* menu, const char* entry) {
        return [this, menu, entry]() -> std::optional<QRect> {
            ChooseFromMenu(menu, entry);
            const std::optional<XWindowInfo> window = WaitForWindow(2);
            return window ? std::optional<QRect>(window->frame) : std::nullopt;
        };
    };
    // A tutor page of the Tasks menu: the page from its header's top.
    const auto tutorPage = [this](int subMenu, int entry) {
        return [this, subMenu, entry]() -> std::optional<QRect> {
            MenuDriver menus(*m_program);
            if (!menus.Open(FindMenuPlace(m_table, "TasksMI").menu) || !menus.Highlight(subMenu, -1) ||
                !menus.OpenSubMenu() || !menus.Highlight(entry, 0) || !menus.Choose()) {
                ADD_FAILURE() << "Tasks menu: " << menus.Report();
                return std::nullopt;
            }
            int top = -1;
            const ScreenWait page = m_program->WaitForScreen(
                "the tutor page's header", [&](const QImage& now) { return (top = NewUserTutorPageTop(now)) >= 0; },
                10s);
            return page ? std::optional<QRect>(QRect(0, top, 300, 500)) : std::nullopt;
        };
    };
    // The effect browser scrolled to its last row by the scroll bar's down arrow, a row a click:
    // its samples from their top left.
    const auto effectBrowserLastRow = [this]() -> std::optional<QRect> {
        ChooseFromMenu("WindowsMI", "EffectBrowserTwMI");
        std::optional<QPoint> row;
        std::optional<QPoint> lastRow;
        const ScreenWait samples = m_program->WaitForScreen(
            "the effect samples in their place",
            [&](const QImage& now) {
                row = NewUserSampleRow(now);
                const bool same = row && row == lastRow;
                lastRow = row;
                return same;
            },
            10s);
        if (!samples)
            return std::nullopt;
        const QPoint arrow(m_program->X().Grab().width() - 16, row->y() + 146 - 12);
        for (int click = 0; click < 7; ++click) {
            m_program->X().Click(arrow.x(), arrow.y());
            m_program->WaitForProgramAnswer("the effect browser scrolled a row");
        }
        return QRect(row->x(), row->y(), 1206, 146);
    };

    const struct {
        const char* what;
        std::function<std::optional<QRect>()> open;
        const std::vector<NewUserDialogText>& texts;
    } dialogs[] = {
        {"the open dialog", dialogOf("FileMI", "FileOpenItem"), open},
        {"the preferences", dialogOf("FileMI", "PrefsItem"), preferences},
        {"the new picture dialog", dialogOf("FileMI", "FileNewItem"), newPicture},
        {"the batch converter", dialogOf("FileMI", "BatchItem"), batch},
        {"the print layout", dialogOf("FileMI", "PrintItem"), printLayout},
        {"the tutor's size page", tutorPage(4, 3), sizePage},
        {"the tutor's painterly page", tutorPage(3, 1), painterlyPage},
        {"the effect browser", effectBrowserLastRow, effectBrowser},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        Start({"picture.png"}, [](ProgramHarness& p) {
            ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        });
        const std::optional<QRect> area = d.open();
        ASSERT_TRUE(area) << d.what << " did not open";
        // Each text drawn whole: at the bound, which were not.
        const ScreenWait whole = m_program->WaitForScreen(
            std::string("the texts of ") + d.what + " drawn whole",
            [&](const QImage& shown) { return NewUserTextsShort(shown, d.texts).empty(); }, 10s,
            [&](const QImage& shown) { return NewUserTextsShort(shown, d.texts); }, *area);
        EXPECT_TRUE(whole) << whole.report;
        m_program.reset();
    }
}

// The object manager in the column right of the pictures: its layer list and its controls.
QRect NewUserObjectManagerArea(const QImage& screen)
{
    return QRect(screen.width() - 190, 90, 184, 236);
}

// The object manager shows no block of the picture area's grey when it appears beside a picture,
// nor after a layered PSD opened through the open dialog, and lists the PSD's layers.
TEST_F(NewUserEndToEnd, TheObjectManagerShowsNoGreyBlockBesideAPictureNorAfterAPsdOpens)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert (ImageMagick)");
    Start({"picture.png"}, [](ProgramHarness& p) {
        ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        // A background and two layers, one of them placed inside the picture.
        const std::string psd = "cd '" + p.WorkFolder() +
                                "' && /usr/bin/convert -size 200x150 xc:white \\( -size 200x150 xc:orange \\) "
                                "\\( -size 120x80 xc:blue -page +40+30 \\) -depth 8 layered.psd";
        ASSERT_EQ(std::system(psd.c_str()), 0) << psd;
    });
    // The start has drawn the picture: the screen before the object manager shows.
    QPoint at;
    const ScreenWait started = m_program->WaitForPicture("the picture of the command line", EndToEndPicture(), &at, 20s);
    ASSERT_TRUE(started) << started.report;
    const QImage before = started.screen;
    // The picture area's grey, far from the picture in the middle.
    const QRgb grey = before.pixel(100, before.height() - 100);
    ChooseFromMenu("WindowsMI", "ObjectManagerTwMI");
    const QRect area = NewUserObjectManagerArea(before);
    const auto greyPixels = [&](const QImage& now) {
        return std::to_string(CountNewUserColour(now, area, grey)) + " pixels of the picture area's grey";
    };
    // Shown, and whole: a grey block that stays is the fault (one being painted over is not).
    const ScreenWait shownWait = m_program->WaitForScreen(
        "the object manager beside the picture without grey",
        [&](const QImage& now) { return now.copy(area) != before.copy(area) && CountNewUserColour(now, area, grey) == 0; },
        10s, greyPixels);
    ASSERT_TRUE(shownWait) << shownWait.report;
    const QImage shown = shownWait.screen;

    ASSERT_TRUE(m_program->X().Key("ctrl+o"));
    ASSERT_TRUE(WaitForWindow(2)) << "Ctrl+O opened no dialog";
    ASSERT_TRUE(m_program->X().Type(m_program->WorkFolder() + "/layered.psd"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsGone(1)) << "the PSD did not open";
    const ScreenWait opened = m_program->WaitForScreen(
        "the object manager showing the PSD's layers without grey",
        [&](const QImage& now) { return now.copy(area) != shown.copy(area) && CountNewUserColour(now, area, grey) == 0; },
        20s, greyPixels);
    EXPECT_TRUE(opened) << opened.report;
}

} // namespace
