// The main menu as the program's table builds it (app/MainFormMenu.cpp): the menus of the bar and
// their entries' names, in the order the screen shows them. The end-to-end tests find a command's
// place in its menu here instead of reading the captions off the screen.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lwtest {

// The main menu's table: per menu of the bar, its entries' names, each with its sub-menu's.
struct TableEntry {
    std::string name;
    std::vector<std::string> children;
};
struct TableMenu {
    std::string name;
    std::vector<TableEntry> entries;
};

inline std::string ReadSource(const std::string& relative)
{
    const char* root = std::getenv("LW_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The visible rows of the menu table: separators and hidden rows do not show as entries (rows the
// main window shows at start although the table hides them are named in MainForm.cpp).
inline std::vector<TableMenu> ReadMenuTable()
{
    const std::string table = ReadSource("app/MainFormMenu.cpp");
    const std::string form = ReadSource("app/MainForm.cpp");
    std::set<std::string> shown;
    const std::regex showRow(R"re(FindMenuItem\("(\w+)"\)->SetVisible\(true\))re");
    for (auto it = std::sregex_iterator(form.begin(), form.end(), showRow); it != std::sregex_iterator(); ++it)
        shown.insert((*it)[1]);
    std::vector<TableMenu> menus;
    const std::regex row(R"re(\{"(\w+)", (\d), (\d+), \w+, [^{}]*Start::(\w+),)re");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const int level = std::stoi((*it)[2]);
        const bool separator = (*it)[3] == "0";
        const bool hidden = (*it)[4] == "Hidden" && !shown.count(name);
        if (level == 0) {
            if (!hidden)
                menus.push_back(TableMenu{name, {}});
            continue;
        }
        if (separator || hidden || menus.empty())
            continue;
        if (level == 1)
            menus.back().entries.push_back(TableEntry{name, {}});
        else if (!menus.back().entries.empty())
            menus.back().entries.back().children.push_back(name);
    }
    return menus;
}

// The place of the menu `menu` on the bar and of its entry `entry` in it (-1 when not found).
struct MenuPlace {
    int menu = -1;
    int entry = -1;
};

inline MenuPlace FindMenuPlace(const std::vector<TableMenu>& table, const std::string& menu, const std::string& entry = {})
{
    MenuPlace place;
    for (std::size_t m = 0; m < table.size(); ++m) {
        if (table[m].name != menu)
            continue;
        place.menu = static_cast<int>(m);
        for (std::size_t e = 0; e < table[m].entries.size(); ++e)
            if (table[m].entries[e].name == entry)
                place.entry = static_cast<int>(e);
    }
    return place;
}

} // namespace lwtest
