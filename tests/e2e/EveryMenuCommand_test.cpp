// Every enabled command of every menu of the built program, chosen once by a user's keys with a
// picture open, changes what it can be held to (the picture, a window's pixels or title, a
// toolbar; not the menu it was chosen from nor what the pointer lights), opens or closes a window
// or takes the clipboard. The
// commands that wait for a part of the program not built yet stand in tests/waiting_commands.txt
// with that part: such a command must do nothing, so that the list stays true as parts land.
//
// The menus are walked on the screen (the highlight shows each entry, its greying and its
// sub-menu arrow); the entries get the names of the main menu's table (app/MainFormMenu.cpp), and
// entries of menus filled at run time (the effects, the recent files, the window list) their
// places, "EffectsMI/4/7".
#include <gtest/gtest.h>

#include "tests/e2e/CommandCheck.h"
#include "tests/e2e/EveryMenuCommandSweep.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// A command of the menu being tested: its entries' places, popup by popup, and its name.
struct Command {
    std::vector<int> path;
    std::string name;
};

// Walks the deepest popup's entries and, below each enabled sub-menu entry, its sub-menu: the
// enabled commands found, each named by the table where the popup matches it.
void CollectCommands(MenuDriver& menus, const std::vector<ShownMenuEntry>& entries, std::vector<int> path,
                     const std::string& prefix, const std::vector<std::string>* names,
                     const std::vector<TableEntry>* tableEntries, std::vector<Command>& commands)
{
    // A menu of the table shows the table's entries; one filled at run time has none there.
    const bool named = names && !names->empty();
    if (named && names->size() != entries.size()) {
        ADD_FAILURE() << prefix << ": the screen shows " << entries.size() << " entries, app/MainFormMenu.cpp "
                      << names->size();
        return;
    }
    int highlighted = 0; // Entries() leaves the highlight on the first entry
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::string name = named ? (*names)[k] : prefix + "/" + std::to_string(k);
        std::vector<int> here = path;
        here.push_back(static_cast<int>(k));
        if (!entries[k].enabled)
            continue;
        if (!entries[k].subMenu) {
            commands.push_back(Command{here, name});
            continue;
        }
        if (!menus.Highlight(static_cast<int>(k), highlighted)) {
            ADD_FAILURE() << name << ": the highlight did not reach it";
            return;
        }
        highlighted = static_cast<int>(k);
        if (!menus.OpenSubMenu()) {
            ADD_FAILURE() << name << ": its sub-menu did not open";
            continue;
        }
        const std::vector<ShownMenuEntry> sub = menus.Entries(true);
        const std::vector<std::string>* subNames = nullptr;
        if (named && tableEntries && k < tableEntries->size() && !(*tableEntries)[k].children.empty())
            subNames = &(*tableEntries)[k].children;
        CollectCommands(menus, sub, here, name, subNames, nullptr, commands);
        menus.CloseSubMenu();
    }
}

// Opens the menu and chooses the command by its path; the popups as they were last drawn go into
// `popups`.
bool ChooseCommand(ProgramHarness& program, MenuDriver& menus, int menu, const Command& command,
                   std::vector<std::pair<QRect, QImage>>& popups)
{
    if (!menus.Open(menu))
        return false;
    for (std::size_t level = 0; level < command.path.size(); ++level) {
        if (level > 0 && !menus.OpenSubMenu())
            return false;
        if (!menus.Highlight(command.path[level], level == 0 ? -1 : 0))
            return false;
    }
    for (const QRect& frame : menus.Popups())
        popups.emplace_back(frame, program.X().Grab(frame));
    return menus.Choose();
}

// A menu of the bar, or a share of its commands: the Effects menu's many effects each need a
// start of their own and go in three shares that run side by side.
struct MenuShare {
    int menu;
    int share;
    int shares;
};

class EveryMenuCommand : public ::testing::TestWithParam<MenuShare> {};

TEST_P(EveryMenuCommand, ActsOrWaitsForItsPart)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const int menu = GetParam().menu;
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_GT(table.size(), static_cast<std::size_t>(menu)) << "app/MainFormMenu.cpp not read";
    const std::map<std::string, std::string> waiting = ReadWaitingList();
    ASSERT_TRUE(std::ifstream(LW_COMMAND_LIST).good()) << LW_COMMAND_LIST;

    // The commands of this menu, from a first start.
    std::vector<Command> commands;
    FreshStarts starts;
    std::unique_ptr<ProgramHarness> program;
    {
        SweepTimes times("the menu's commands");
        program = starts.Take(true);
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        times.Step("start");
        MenuDriver menus(*program);
        ASSERT_EQ(menus.Captions().size(), table.size()) << "the menu bar does not show the table's menus";
        ASSERT_TRUE(menus.Open(menu));
        const std::vector<ShownMenuEntry> entries = menus.Entries(false);
        std::vector<std::string> names;
        for (const TableEntry& e : table[static_cast<std::size_t>(menu)].entries)
            names.push_back(e.name);
        CollectCommands(menus, entries, {}, table[static_cast<std::size_t>(menu)].name, &names,
                        &table[static_cast<std::size_t>(menu)].entries, commands);
        menus.CloseAll();
        times.Step("walk");
        starts.Retire(program);
    }
    ASSERT_FALSE(commands.empty());

    // Each command from a start where nothing has happened yet: a command that did nothing leaves
    // the program as it found it for the next one.
    // A command that acts only in a state of its own gets a start of its own in that state.
    const std::map<std::string, CommandState> states = CommandStates();
    std::size_t lastOfShare = 0;
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (static_cast<int>(i % static_cast<std::size_t>(GetParam().shares)) == GetParam().share)
            lastOfShare = i;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (static_cast<int>(i % static_cast<std::size_t>(GetParam().shares)) != GetParam().share)
            continue;
        const Command& command = commands[i];
        SCOPED_TRACE(command.name);
        SweepTimes times(command.name);
        const auto state = states.find(command.name);
        if (state != states.end())
            starts.Retire(program);
        if (!program) {
            program = state != states.end() ? StartWithPicture(state->second.pictures, state->second.browserStandIn)
                                            : starts.Take(i < lastOfShare);
            ASSERT_TRUE(program->Started()) << program->StartError();
            ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
            times.Step("start");
        }
        if (state != states.end() && state->second.prepare) {
            ASSERT_NO_FATAL_FAILURE(state->second.prepare(*program)) << "the state " << command.name << " acts in";
            times.Step("prepare");
        }
        MenuDriver menus(*program);
        const std::vector<QRect> captions = menus.Captions();
        ASSERT_GT(captions.size(), static_cast<std::size_t>(menu));
        // The pointer rests where it lights nothing before and after the command (a caption under
        // it shows a hover frame once its menu has closed), and the captions' band is left out.
        const QPoint rest = RestingPointerPlace(*program);
        program->X().MoveTo(rest.x(), rest.y());
        CommandScene scene;
        const QRect bar = std::accumulate(captions.begin(), captions.end(), QRect(), std::bit_or<QRect>());
        scene.masked.push_back(QRect(0, bar.top() - 4, program->X().ScreenSize().width(), bar.height() + 8));
        const ProgramState before = ObserveProgram(*program);
        times.Step("before");
        ASSERT_TRUE(ChooseCommand(*program, menus, menu, command, scene.closedPopups))
            << "the menu did not open the way to the command";
        program->X().MoveTo(rest.x(), rest.y());
        times.Step("choose");
        std::string seen;
        std::string change = state != states.end() && state->second.look ? state->second.look(*program) : std::string();
        QImage after;
        if (change.empty())
            change = WaitForCommandChange(*program, before, scene, 10s, &seen, &after);
        times.Step("change");
        times.Note(change.empty() ? "no change" : change);
        ExpectActsOrWaits(waiting, command.name, !change.empty(), change, seen, after, before.screen);
        if (!change.empty() || state != states.end()) {
            starts.Retire(program);
            times.Step("end");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Menus, EveryMenuCommand,
                         ::testing::Values(MenuShare{0, 0, 1}, MenuShare{1, 0, 1}, MenuShare{2, 0, 1}, MenuShare{3, 0, 1},
                                           MenuShare{4, 0, 1}, MenuShare{5, 0, 3}, MenuShare{5, 1, 3}, MenuShare{5, 2, 3},
                                           MenuShare{6, 0, 1}, MenuShare{7, 0, 1}, MenuShare{8, 0, 1}, MenuShare{9, 0, 1}),
                         [](const ::testing::TestParamInfo<MenuShare>& info) {
                             return "Menu" + std::to_string(info.param.menu) +
                                    (info.param.shares > 1 ? "Share" + std::to_string(info.param.share) : std::string());
                         });

} // namespace

namespace {

// A listed name that no menu entry or button has any more would keep the list from shrinking.
TEST(WaitingCommands, NameEntriesOfTheMenuTable)
{
    std::set<std::string> names;
    for (const TableMenu& menu : ReadMenuTable()) {
        names.insert(menu.name);
        for (const TableEntry& entry : menu.entries) {
            names.insert(entry.name);
            names.insert(entry.children.begin(), entry.children.end());
        }
    }
    ASSERT_FALSE(names.empty());
    for (const TableButton& button : ReadButtonTable())
        names.insert("Button/" + button.phase);
    const std::map<std::string, std::string> waiting = ReadWaitingList();
    EXPECT_FALSE(waiting.empty());
    for (const auto& [name, part] : waiting) {
        if (name.rfind("Button/", 0) == 0) {
            EXPECT_TRUE(names.count(name)) << name << " is no button of app/MainFormToolbars.cpp";
            continue;
        }
        // Entries of menus filled at run time: the table's name of the menu, then places.
        const std::string table = name.substr(0, name.find('/'));
        EXPECT_TRUE(names.count(table)) << name << " is no entry of app/MainFormMenu.cpp";
        EXPECT_TRUE(name == table || std::regex_match(name.substr(table.size()), std::regex("(/[0-9]+)+"))) << name;
        EXPECT_FALSE(part.empty()) << name << " names no part";
    }
}

} // namespace
