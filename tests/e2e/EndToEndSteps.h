// Steps the end-to-end tests take in the running program, as a user does: a menu entry chosen by
// the menu table's names, waiting for a new window, for windows to go and for a picture to show.
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/MenuTable.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lwtest {

// What the program's process has mapped (its /proc maps file: one line a mapping, the file's path
// at the end); empty when it cannot be read.
inline std::string ProgramMappedFiles(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str();
}

// Chooses `entry` of the menu `menu` of the bar, both by their names in the menu table; a step
// that did not happen fails the test. The File menu's recent files entry (a sub-menu) shows only
// while the program's list of recent files holds one: where the table has it above `entry`, the
// highlight stops at its place first, and when the entry there opens no sub-menu it is not shown
// and `entry` stands one place higher.
inline void ChooseMenuEntry(ProgramHarness& program, const std::vector<TableMenu>& table, const std::string& menu,
                            const std::string& entry)
{
    const MenuPlace place = FindMenuPlace(table, menu, entry);
    ASSERT_GE(place.entry, 0) << menu << " / " << entry << " not in the menu table";
    MenuDriver menus(program);
    ASSERT_TRUE(menus.Open(place.menu)) << menu;
    int at = -1;
    int target = place.entry;
    const MenuPlace recent = FindMenuPlace(table, menu, "MRUFilesMI");
    if (recent.entry >= 0 && recent.entry < target) {
        ASSERT_TRUE(menus.Highlight(recent.entry, -1)) << "the recent files' place; " << menus.Report();
        const std::optional<ShownMenuEntry> shown = menus.HighlightedEntry();
        ASSERT_TRUE(shown) << "no entry highlighted at the recent files' place";
        at = recent.entry;
        if (!shown->subMenu)
            --target;
    }
    ASSERT_TRUE(menus.Highlight(target, at)) << entry << "; " << menus.Report();
    ASSERT_TRUE(menus.Choose()) << entry;
}

// The program's newest window once it shows `count` windows or more and has answered after that
// (WaitForProgramAnswer: the window's first paint is on the screen, what its showing posted is
// done, and it takes keys and clicks); nothing, with the wait's report printed, when that did not
// come.
inline std::optional<XWindowInfo> NewestWindowOnceShown(ProgramHarness& program, std::size_t count)
{
    if (!program.WaitForWindowCount(count)) {
        std::printf("[ steps    ] waited for %zu windows of the program; its windows: %s; the screen: %s\n", count,
                    program.DescribeWindows().c_str(), SaveTestGrab(program.X().Grab(), "window count").c_str());
        return std::nullopt;
    }
    const AnswerWait answered = program.WaitForProgramAnswer("the program with its new window");
    if (!answered) {
        std::printf("[ steps    ] %s\n", answered.report.c_str());
        return std::nullopt;
    }
    const std::vector<XWindowInfo> now = program.ProgramWindows();
    if (now.size() < count) {
        std::printf("[ steps    ] the program's new window went again; its windows: %s\n", program.DescribeWindows().c_str());
        return std::nullopt;
    }
    return now.back();
}

// The ids of the program's windows now, to tell a window that comes later from them.
inline std::vector<unsigned long> ProgramWindowIds(ProgramHarness& program)
{
    std::vector<unsigned long> ids;
    for (const XWindowInfo& w : program.ProgramWindows())
        ids.push_back(w.id);
    return ids;
}

// Waits for a window of the program that is none of `before` (ids from ProgramWindowIds) and at
// least `minimumSize`; the newest such, or the wait's report naming the windows and the screen.
inline WindowWait WaitForNewWindow(ProgramHarness& program, const std::vector<unsigned long>& before,
                                   const QSize& minimumSize = QSize(), std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    WindowMatch match;
    match.except = before;
    match.minimumSize = minimumSize;
    return program.WaitForWindow(match, bound);
}

// Waits for a new window as WaitForNewWindow does, then until it is drawn: its top and bottom rows
// no longer show what `screenBefore` (a grab from before the window was asked for) showed there.
inline WindowWait WaitForNewWindowDrawn(ProgramHarness& program, const std::vector<unsigned long>& before,
                                        const QImage& screenBefore, const QSize& minimumSize = QSize(),
                                        std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    WindowWait window = WaitForNewWindow(program, before, minimumSize, bound);
    if (!window)
        return window;
    const QRect frame = window.window->frame;
    const QRect rows[] = {QRect(frame.left(), frame.top(), frame.width(), 1),
                          QRect(frame.left(), frame.bottom(), frame.width(), 1)};
    const ScreenWait drawn = program.WaitForScreen(
        "the new window " + DescribeWindow(*window.window) + " drawn",
        [&](const QImage& now) {
            for (const QRect& row : rows)
                if (now.copy(row) == screenBefore.copy(row))
                    return false;
            return true;
        },
        bound);
    if (!drawn) {
        window.report = drawn.report;
        window.window.reset();
    }
    return window;
}

// Waits until the window `id` of the program is gone; a report naming the windows shown at the
// bound, empty when it went.
inline std::string WaitForWindowClosed(ProgramHarness& program, unsigned long id, const std::string& what,
                                       std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    if (program.WaitForWindowGone(id, bound))
        return {};
    return "waited " + std::to_string(bound.count()) + " ms for " + what + " to close; the program's windows: " +
           program.DescribeWindows() + "; the screen at the bound: " + SaveTestGrab(program.X().Grab(), what);
}

// Waits until the program shows `left` windows or fewer.
inline bool WaitForWindowsAtMost(ProgramHarness& program, std::size_t left)
{
    return PollUntil([&] { return program.ProgramWindows().size() <= left; }, std::chrono::seconds(10));
}

// Saves the active picture under `name` in the work folder through File > Save As, typing the name
// into the save dialog; the file as read back once it has `size` (null when it did not come).
inline QImage SaveActivePictureAs(ProgramHarness& program, const std::vector<TableMenu>& table, const std::string& name,
                                  const QSize& size)
{
    ChooseMenuEntry(program, table, "FileMI", "FileSaveAsItem");
    if (!NewestWindowOnceShown(program, 2))
        return QImage();
    if (!program.X().Type(name) || !program.X().Key("Return"))
        return QImage();
    const std::string path = program.WorkFolder() + "/" + name;
    QImage saved;
    PollUntil([&] { return saved.load(QString::fromStdString(path)) && saved.size() == size; }, std::chrono::seconds(30));
    return saved;
}

// Waits for `picture` anywhere on the screen; where it stands.
inline std::optional<QPoint> WaitForPictureOnScreen(ProgramHarness& program, const QImage& picture,
                                                    std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    std::optional<QPoint> at;
    PollUntil([&] { return (at = FindOnScreen(program.X().Grab(), picture)).has_value(); }, bound);
    return at;
}

} // namespace lwtest
