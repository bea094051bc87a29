// What the every-command tests share: the list of commands that wait for their parts
// (tests/waiting_commands.txt), a start of the program with the test picture, and the check that a
// command did something a user sees: the screen changed, a window came or went, the clipboard
// changed hands, or the program ended.
#pragma once

#include "tests/e2e/TestPicture.h"
#include "tests/support/ProgramHarness.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lwtest {

// The waiting commands: name → the part they wait for.
inline std::map<std::string, std::string> ReadWaitingList()
{
    std::map<std::string, std::string> waiting;
    std::ifstream in(LW_COMMAND_LIST);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find_first_of(" \t");
        const std::string name = line.substr(0, tab);
        const std::size_t part = tab == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", tab);
        waiting[name] = part == std::string::npos ? std::string() : line.substr(part);
    }
    return waiting;
}

inline std::unique_ptr<ProgramHarness> StartWithPicture()
{
    const QImage picture = EndToEndPicture();
    return std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
}

inline std::set<unsigned long> WindowIdSet(const std::vector<XWindowInfo>& windows)
{
    std::set<unsigned long> ids;
    for (const XWindowInfo& w : windows)
        ids.insert(w.id);
    return ids;
}

// What a user sees of the program at one moment.
struct ProgramState {
    QImage screen;
    std::set<unsigned long> windows;
    unsigned long clipboardOwner = 0;
};

inline ProgramState ObserveProgram(ProgramHarness& program)
{
    ProgramState state;
    state.screen = program.SettledScreen();
    state.windows = WindowIdSet(program.ProgramWindows());
    state.clipboardOwner = program.X().SelectionOwner("CLIPBOARD");
    return state;
}

// Whether the program shows a change since `before`. The screen under a closed menu is drawn
// again first; then a change may still come from a timer or a window being made.
inline bool ActedSince(ProgramHarness& program, const ProgramState& before)
{
    const auto changed = [&](const QImage& now) {
        return !program.Running() || WindowIdSet(program.ProgramWindows()) != before.windows || now != before.screen ||
               program.X().SelectionOwner("CLIPBOARD") != before.clipboardOwner;
    };
    return changed(program.SettledScreen(5s)) || PollUntil([&] { return changed(program.X().Grab()); }, 3s);
}

// A command acts, or it is listed as waiting and does nothing (or listed as "either").
inline void ExpectActsOrWaits(const std::map<std::string, std::string>& waiting, const std::string& name, bool acted)
{
    const auto listed = waiting.find(name);
    if (listed != waiting.end() && listed->second.rfind("either:", 0) == 0)
        return;
    if (listed == waiting.end())
        EXPECT_TRUE(acted) << name << " did nothing: not in " << LW_COMMAND_LIST;
    else
        EXPECT_FALSE(acted) << name << " acts now: remove it from " << LW_COMMAND_LIST << " (it waited for "
                            << listed->second << ")";
}

} // namespace lwtest
