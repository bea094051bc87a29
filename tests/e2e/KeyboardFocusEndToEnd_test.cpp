// The keyboard in the built program's dialogs: New picture is filled in and finished by keyboard
// alone (Tab through its controls in reading order, Enter for OK), and Escape closes each dialog
// of the settings, the picture's information and the about box.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

QImage KeyboardFocusE2ePicture()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 3) & 255, (y * 5) & 255, (x + y) & 255));
    return picture;
}

class KeyboardFocusEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
        const QImage picture = KeyboardFocusE2ePicture();
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"small.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/small.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        // The opened picture shows before the first key is typed.
        const ScreenWait shown = m_program->WaitForPicture("the opened picture", picture);
        ASSERT_TRUE(shown) << shown.report;
    }

    // Chooses the entry and waits for its dialog, shown and answered for.
    void OpenDialog(const std::string& menu, const std::string& entry)
    {
        ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(*m_program, m_table, menu, entry));
        ASSERT_TRUE(NewestWindowOnceShown(*m_program, 2)) << entry << " shows no dialog\n" << m_program->DescribeWindows();
    }

    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys)
            ASSERT_TRUE(m_program->X().Key(key)) << key;
    }

    // Replaces the text of the number field that has the keyboard.
    void TypeNumber(const std::string& number)
    {
        ASSERT_NO_FATAL_FAILURE(Keys({"End", "shift+Home"}));
        ASSERT_TRUE(m_program->X().Type(number));
    }

    // Saves the active picture under the name through Save As; the file as read back (null when
    // it did not come).
    QImage SaveActive(const std::string& name, const QSize& size)
    {
        return SaveActivePictureAs(*m_program, m_table, name, size);
    }

    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

int DotsPerInch(int dotsPerMeter)
{
    return static_cast<int>(std::lround(dotsPerMeter * 0.0254));
}

// Tab goes from the size list through width, height, paper colour, both resolutions and OK: the
// numbers typed on the way make the picture, finished with Space on OK. Shift+Tab from the list
// reaches Cancel, which Space presses.
TEST_F(KeyboardFocusEndToEnd, TabVisitsEveryControlOfNewPictureInReadingOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog("FileMI", "FileNewItem"));
    ASSERT_NO_FATAL_FAILURE(Keys({"shift+Tab"}));
    ASSERT_NO_FATAL_FAILURE(Keys({"space"}));
    ASSERT_TRUE(WaitForWindowsAtMost(*m_program, 1)) << "Shift+Tab and Space did not reach Cancel";

    ASSERT_NO_FATAL_FAILURE(OpenDialog("FileMI", "FileNewItem"));
    ASSERT_NO_FATAL_FAILURE(Keys({"Tab"}));
    ASSERT_NO_FATAL_FAILURE(TypeNumber("111")); // width
    ASSERT_NO_FATAL_FAILURE(Keys({"Tab"}));
    ASSERT_NO_FATAL_FAILURE(TypeNumber("222")); // height
    ASSERT_NO_FATAL_FAILURE(Keys({"Tab", "Tab"})); // over the paper colour
    ASSERT_NO_FATAL_FAILURE(TypeNumber("33")); // horizontal resolution
    ASSERT_NO_FATAL_FAILURE(Keys({"Tab"}));
    ASSERT_NO_FATAL_FAILURE(TypeNumber("44")); // vertical resolution
    ASSERT_NO_FATAL_FAILURE(Keys({"Tab", "space"})); // OK
    ASSERT_TRUE(WaitForWindowsAtMost(*m_program, 1)) << "Tab and Space did not reach OK";

    const QImage saved = SaveActive("tabbed.png", QSize(111, 222));
    if (saved.isNull())
        SaveScreenshot(m_program->X().Grab(), "keyboard_new_tabbed.png");
    ASSERT_FALSE(saved.isNull()) << "no 111 x 222 picture saved (screenshots/keyboard_new_tabbed.png)\n" << m_program->Log();
    EXPECT_EQ(DotsPerInch(saved.dotsPerMeterX()), 33);
    EXPECT_EQ(DotsPerInch(saved.dotsPerMeterY()), 44);
    EXPECT_EQ(saved.pixel(50, 100) & 0xFFFFFFu, 0xFFFFFFu) << "the paper is not white";
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

// Enter in a field of New picture is OK: the picture is made with the typed width.
TEST_F(KeyboardFocusEndToEnd, NewPictureIsFinishedWithEnter)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog("FileMI", "FileNewItem"));
    ASSERT_NO_FATAL_FAILURE(Keys({"Tab"}));
    ASSERT_NO_FATAL_FAILURE(TypeNumber("123"));
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    ASSERT_TRUE(WaitForWindowsAtMost(*m_program, 1)) << "Enter did not finish New picture";
    const QImage saved = SaveActive("entered.png", QSize(123, 600));
    ASSERT_FALSE(saved.isNull()) << "no 123 x 600 picture saved\n" << m_program->Log();
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

// Escape closes each dialog, and with New picture no picture comes of it.
TEST_F(KeyboardFocusEndToEnd, EscapeClosesEachDialog)
{
    const struct {
        const char* menu;
        const char* entry;
    } dialogs[] = {
        {"FileMI", "FileNewItem"},
        {"FileMI", "PrefsItem"},
        {"PictureMI", "PicInfoItem"},
        {"HelpMI", "HelpAboutItem"},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.entry);
        ASSERT_NO_FATAL_FAILURE(OpenDialog(d.menu, d.entry));
        ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
        const bool closed = WaitForWindowsAtMost(*m_program, 1);
        if (!closed)
            SaveScreenshot(m_program->X().Grab(), std::string("keyboard_escape_") + d.entry + ".png");
        ASSERT_TRUE(closed) << "Escape left the dialog open (screenshots/keyboard_escape_" << d.entry << ".png)";
    }
    // The picture that was open is still the active one: New picture made none.
    const QImage saved = SaveActive("after.png", KeyboardFocusE2ePicture().size());
    ASSERT_FALSE(saved.isNull()) << "the opened picture is no longer the active one\n" << m_program->Log();
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

} // namespace
