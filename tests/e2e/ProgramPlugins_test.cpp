// Filter plug-ins in the built program: a folder holding the inverter stand-in is added through
// Effects > Plug-infilter > Instellingen..., after which the submenu lists the stand-in under its
// category; choosing it inverts the picture on the screen and Ctrl+Z takes it back.
#include <gtest/gtest.h>

#include "platform/win32/WinProcess.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;
namespace fs = std::filesystem;

// The folder's place among the lines of the folder dialog started in `parent`: ".." first, then the
// sub-folders sorted without case.
int FolderDialogLine(const fs::path& parent, const std::string& name)
{
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(parent))
        if (entry.is_directory())
            folders.push_back(entry.path().filename().string());
    const auto folded = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    std::sort(folders.begin(), folders.end(), [&](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
    const auto it = std::find(folders.begin(), folders.end(), name);
    return it == folders.end() ? -1 : 1 + static_cast<int>(it - folders.begin());
}

int MenuIndex(const char* name)
{
    const std::vector<TableMenu> table = ReadMenuTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Opens Effects > Plug-infilter and highlights `entry` of the submenu.
bool OpenPluginSubmenu(MenuDriver& menus, int effects, int entry)
{
    constexpr int kPluginMenuEntry = 12; // "Plug-infilter" among the Effects menu's entries
    if (!menus.Open(effects) || !menus.Highlight(kPluginMenuEntry, -1) || !menus.OpenSubMenu())
        return false;
    return entry == 0 || menus.Highlight(entry, 0);
}

TEST(ProgramPlugins, AFolderAddedInTheSettingsListsItsPluginWhichInvertsThePictureUndoably)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const fs::path standin = fs::path(lwplatform::ProgramFolderHost()) / "plugins" / "Inverter.8bf";
    ASSERT_TRUE(fs::exists(standin)) << standin;
    const QImage picture = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        const fs::path filters = fs::path(p.ProgramFolder()).parent_path() / "filters";
        fs::create_directories(filters);
        fs::copy_file(standin, filters / "inverter.8bf");
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(program.PictureOnScreen(picture)) << "the picture of the command line is not on the screen";
    const int effects = MenuIndex("EffectsMI");
    ASSERT_GE(effects, 0);

    // Effects > Plug-infilter > Instellingen...
    MenuDriver menus(program);
    ASSERT_TRUE(OpenPluginSubmenu(menus, effects, 0));
    const std::vector<unsigned long> mainOnly = ProgramWindowIds(program);
    const QImage beforeSettings = program.X().Grab();
    ASSERT_TRUE(menus.Choose());
    const WindowWait settings = WaitForNewWindowDrawn(program, mainOnly, beforeSettings);
    ASSERT_TRUE(settings) << "no settings dialog: " << settings.report;
    const QRect dialog = settings.window->frame;
    // The dialog's client area (300 x 241) sits at the bottom of its frame, centred across it.
    const int border = (dialog.width() - 300) / 2;
    const QPoint client(dialog.left() + border, dialog.bottom() + 1 - border - 241);

    // Add: the folder dialog starts in the program's current folder, its own folder; walk up
    // (Backspace) and down to "filters" beside it with the keys, enter it, then OK (Enter with no
    // line selected).
    const std::vector<unsigned long> withSettings = ProgramWindowIds(program);
    const QImage settingsBeforeAdd = program.X().Grab();
    program.X().Click(client.x() + 8 + 32 + 44, client.y() + 4 + 120 + 12);
    const WindowWait folders = WaitForNewWindowDrawn(program, withSettings, settingsBeforeAdd);
    ASSERT_TRUE(folders) << "Add opened no folder dialog: " << folders.report;
    const QRect folderArea = folders.window->frame;
    const int line = FolderDialogLine(fs::path(program.ProgramFolder()).parent_path(), "filters");
    ASSERT_GT(line, 0);
    const QImage inOwnFolder = program.X().Grab().copy(folderArea);
    ASSERT_TRUE(program.X().Key("BackSpace"));
    const ScreenWait wentUp = program.WaitForScreenChange("the folder dialog listing the folder above", inOwnFolder, 10s, folderArea);
    ASSERT_TRUE(wentUp) << wentUp.report;
    for (int i = 0; i <= line; ++i)
        ASSERT_TRUE(program.X().Key("Down"));
    ASSERT_TRUE(program.X().Key("Return"));
    // The keys are taken in order; what shows the folder entered is the list of the settings below.
    const ScreenWait entered = program.WaitForScreenChange("the folder dialog answering the keys", wentUp.screen, 10s, folderArea);
    ASSERT_TRUE(entered) << entered.report;
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s)) << "the folder dialog stayed";
    // The settings dialog lists the folder added: its client area no longer reads as before Add.
    const QRect clientArea(client, QSize(300, 241));
    const ScreenWait listed = program.WaitForScreenChange("the settings dialog listing the folder added",
                                                          settingsBeforeAdd.copy(clientArea), 10s, clientArea);
    ASSERT_TRUE(listed) << listed.report;
    // OK.
    program.X().Click(client.x() + 16 + 36, client.y() + 208 + 12);
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() <= 1; }, 10s)) << "OK left the dialog open";
    const ScreenWait uncovered = program.WaitForPicture("the picture after the settings dialog closed", picture);
    ASSERT_TRUE(uncovered) << uncovered.report;

    // The submenu now holds the stand-in's category with the stand-in in it: choosing it inverts.
    ASSERT_TRUE(OpenPluginSubmenu(menus, effects, 0));
    const std::vector<ShownMenuEntry> entries = menus.Entries(true);
    ASSERT_EQ(entries.size(), 2u) << "the settings item and one category";
    EXPECT_TRUE(entries[1].subMenu);
    ASSERT_TRUE(menus.Highlight(1, 0)) << menus.Report();
    ASSERT_TRUE(menus.OpenSubMenu());
    ASSERT_EQ(menus.Entries(true).size(), 1u) << "one plug-in in the category";
    ASSERT_TRUE(menus.Choose());
    const QImage inverted = Inverted(picture);
    EXPECT_TRUE(PollUntil([&] { return FindOnScreen(program.X().Grab(), inverted).has_value(); }, 10s))
        << "the plug-in did not invert the picture on the screen";
    ASSERT_TRUE(program.X().Key("ctrl+z"));
    EXPECT_TRUE(PollUntil([&] { return FindOnScreen(program.X().Grab(), picture).has_value(); }, 10s))
        << "Ctrl+Z did not give back the picture";
    EXPECT_TRUE(program.Running()) << program.Log();
}

} // namespace
