// What the every-command tests share: the list of commands that wait for their parts
// (tests/waiting_commands.txt), a start of the program with the test picture, and the check that a
// command did something a user sees: the screen changed, a window came or went, the clipboard
// changed hands, or the program ended.
#pragma once

#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/ProgramHarness.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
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

// Where the desktop's browser stand-in of StartWithPicture's programs writes the address it was
// asked to open.
inline std::string BrowserRecord(ProgramHarness& program)
{
    return program.ScratchPath() + "/browser-opened";
}

// Starts the program with the test picture ("picture.png") open, and `more` pictures after it
// (the inverted test picture under each name). With `browserStandIn` the desktop's browser is a
// stand-in that writes the address it is asked to open into BrowserRecord().
inline std::unique_ptr<ProgramHarness> StartWithPicture(const std::vector<std::string>& more = {},
                                                        bool browserStandIn = false)
{
    const QImage picture = EndToEndPicture();
    std::vector<std::string> arguments = {"picture.png"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<ProgramHarness>(arguments, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        for (const std::string& name : more)
            Inverted(picture).save(QString::fromStdString(p.WorkFolder() + "/" + name));
        if (!browserStandIn)
            return;
        const std::string browser = p.ScratchPath() + "/browser";
        std::ofstream(browser) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << BrowserRecord(p) << "'\n";
        std::filesystem::permissions(browser, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        p.AddProgramEnvironment("BROWSER=" + browser);
    });
}

inline std::set<unsigned long> WindowIdSet(const std::vector<XWindowInfo>& windows)
{
    std::set<unsigned long> ids;
    for (const XWindowInfo& w : windows)
        ids.insert(w.id);
    return ids;
}

// A window that tells something of a command: one with a title, or one large enough to be more
// than a tooltip (a tooltip comes and goes with the resting pointer, whatever was chosen).
inline bool TellingWindow(const XWindowInfo& window)
{
    return !window.name.empty() || (window.frame.width() >= 100 && window.frame.height() >= 60);
}

// What a user sees of the program at one moment.
struct ProgramState {
    QImage screen;
    std::set<unsigned long> windows;
    std::vector<XWindowInfo> windowList;
    unsigned long clipboardOwner = 0;
    std::optional<QPoint> picture; // where the test picture stands, when it shows at 100%
};

// Read once the program has handled what came before (its start, the steps of the state the
// command acts in, the pointer's move to its resting place) and drawn what that asked: a change
// seen later is the command's. A program that does not answer fails the test with the report.
inline ProgramState ObserveProgram(ProgramHarness& program)
{
    ProgramState state;
    const AnswerWait answered = program.WaitForProgramAnswer("the program before the command");
    EXPECT_TRUE(answered) << answered.report;
    state.screen = program.X().Grab();
    state.windowList = program.ProgramWindows();
    state.windows = WindowIdSet(state.windowList);
    state.clipboardOwner = program.X().SelectionOwner("CLIPBOARD");
    state.picture = FindOnScreen(state.screen, EndToEndPicture());
    return state;
}

// What a check of a command leaves out: areas that change with the pointer or the menu rather than
// with the command (the menu bar's captions, the button under the pointer), and the popups the
// command was chosen from as they were last drawn (their area is not counted while it still shows
// them: the program repaints it soon after they close).
struct CommandScene {
    std::vector<QRect> masked;
    std::vector<std::pair<QRect, QImage>> closedPopups;
};

// The change since `before` that a command can be held to, described; empty when there is none.
// Counted: the program ending, a telling window shown or gone, a window's title changed, the
// clipboard taken, the test picture's pixels changed or moved, or the windows' pixels changed
// outside the scene's masks, tooltips and popups not yet repainted.
inline std::string ChangeOnScreen(ProgramHarness& program, const ProgramState& before, const CommandScene& scene,
                                  const QImage& now, bool* unrepainted = nullptr)
{
    if (!program.Running())
        return "the program ended";
    const std::vector<XWindowInfo> windows = program.ProgramWindows();
    for (const XWindowInfo& w : windows) {
        if (!TellingWindow(w))
            continue;
        const auto old = std::find_if(before.windowList.begin(), before.windowList.end(),
                                      [&](const XWindowInfo& b) { return b.id == w.id; });
        if (old == before.windowList.end())
            return "a new window " + DescribeWindow(w);
        if (old->name != w.name)
            return "the title '" + old->name + "' became '" + w.name + "'";
    }
    for (const XWindowInfo& b : before.windowList)
        if (TellingWindow(b) && !WindowIdSet(windows).count(b.id))
            return "the window " + DescribeWindow(b) + " went";
    if (program.X().SelectionOwner("CLIPBOARD") != before.clipboardOwner)
        return "the clipboard changed hands";
    if (std::ifstream opened{BrowserRecord(program)}; opened) {
        std::string address;
        std::getline(opened, address);
        return "the desktop's browser was asked to open " + address;
    }
    if (now.isNull() || now.size() != before.screen.size())
        return {};
    std::vector<QRect> masked = scene.masked;
    for (const std::vector<XWindowInfo>* list : {&before.windowList, &windows})
        for (const XWindowInfo& w : *list)
            if (!TellingWindow(w))
                masked.push_back(w.frame);
    for (const auto& [frame, image] : scene.closedPopups)
        if (now.copy(frame) == image) {
            masked.push_back(frame);
            if (unrepainted)
                *unrepainted = true;
        }
    if (before.picture) {
        const QRect shown(*before.picture, EndToEndPicture().size());
        const bool covered =
            std::any_of(masked.begin(), masked.end(), [&](const QRect& r) { return r.intersects(shown); });
        if (!covered && !FindOnScreen(now, EndToEndPicture(), shown))
            return "the picture's pixels at " + std::to_string(shown.x()) + "," + std::to_string(shown.y()) +
                   " changed";
    }
    QRect changed;
    for (int y = 0; y < now.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(before.screen.constScanLine(y));
        if (std::equal(a, a + now.width(), b))
            continue;
        for (int x = 0; x < now.width(); ++x) {
            if (((a[x] ^ b[x]) & 0xFFFFFFu) == 0)
                continue;
            const QPoint p(x, y);
            if (std::any_of(masked.begin(), masked.end(), [&](const QRect& r) { return r.contains(p); }))
                continue;
            changed |= QRect(p, QSize(1, 1));
        }
    }
    if (changed.isNull())
        return {};
    return "the screen changed in " + std::to_string(changed.x()) + "," + std::to_string(changed.y()) + " " +
           std::to_string(changed.width()) + "x" + std::to_string(changed.height());
}

// Waits, at most `bound`, for a change the command can be held to; its description, empty when
// none came. At the bound the last grab is saved in the test's output folder and named in `seen`.
inline std::string WaitForCommandChange(ProgramHarness& program, const ProgramState& before, const CommandScene& scene,
                                        std::chrono::milliseconds bound, std::string* seen = nullptr,
                                        QImage* lastScreen = nullptr)
{
    // A change of pixels counts once it has lasted a second: what a command leaves stays, while a
    // progress bar of its work or a late repaint comes and goes. Windows, titles, the clipboard and
    // the browser count at once.
    constexpr auto kLasting = std::chrono::seconds(1);
    std::string change;
    QImage fallback;
    QImage& last = lastScreen ? *lastScreen : fallback;
    std::optional<std::chrono::steady_clock::time_point> pixelsSince;
    PollUntil(
        [&] {
            last = program.X().Grab();
            change = ChangeOnScreen(program, before, scene, last);
            if (change.rfind("the screen changed", 0) != 0 && change.rfind("the picture's pixels", 0) != 0) {
                pixelsSince.reset();
                return !change.empty();
            }
            const auto now = std::chrono::steady_clock::now();
            if (!pixelsSince)
                pixelsSince = now;
            return now - *pixelsSince >= kLasting;
        },
        bound, std::chrono::milliseconds(40));
    if (pixelsSince && std::chrono::steady_clock::now() - *pixelsSince < kLasting)
        change.clear(); // came at the bound and did not last yet
    if (change.empty() && seen)
        *seen = "nothing changed in " + std::to_string(bound.count()) + " ms; the screen then: " +
                SaveTestGrab(last, "no-change") + "; before: " + SaveTestGrab(before.screen, "before");
    return change;
}

// A place for the pointer to rest where it lights nothing: a corner of the screen outside the
// program's windows, else the main window's bottom right corner.
inline QPoint RestingPointerPlace(ProgramHarness& program)
{
    const QSize size = program.X().ScreenSize();
    const std::vector<XWindowInfo> windows = program.ProgramWindows();
    for (const QPoint p : {QPoint(size.width() - 2, size.height() - 2), QPoint(size.width() - 2, 1),
                           QPoint(1, size.height() - 2)})
        if (std::none_of(windows.begin(), windows.end(), [&](const XWindowInfo& w) { return w.frame.contains(p); }))
            return p;
    QRect main;
    for (const XWindowInfo& w : windows)
        if (w.frame.width() * w.frame.height() > main.width() * main.height())
            main = w.frame;
    return main.isNull() ? QPoint(size.width() - 2, size.height() - 2) : main.bottomRight() - QPoint(1, 1);
}

// Whether the program shows a change since `before` that a command can be held to (see
// ChangeOnScreen), waiting for it up to ten seconds.
inline bool ActedSince(ProgramHarness& program, const ProgramState& before, const CommandScene& scene = {})
{
    return !WaitForCommandChange(program, before, scene, std::chrono::seconds(10)).empty();
}

// A state a command needs to act in, which a start with the test picture alone does not give it:
// more pictures on the command line, steps after the start (a failed step fails the test), and
// what to look at besides the screen once the command was chosen (a description of the change,
// empty for none).
struct CommandState {
    std::vector<std::string> pictures;
    bool browserStandIn = false;
    std::function<void(ProgramHarness&)> prepare;
    std::function<std::string(ProgramHarness&)> look;
};

// The popup of `menu` with the highlight on `entry` (its check mark, say); null when the menu did
// not open the way to it.
inline QImage ShownMenuWithEntry(ProgramHarness& program, const std::string& menu, const std::string& entry)
{
    const MenuPlace place = FindMenuPlace(ReadMenuTable(), menu, entry);
    MenuDriver menus(program);
    QImage shown;
    if (place.entry >= 0 && menus.Open(place.menu) && menus.Highlight(place.entry, -1))
        shown = program.X().Grab(menus.Popups().back());
    menus.CloseAll();
    return shown;
}

// The commands that act only in a state of their own, by their names in the sweeps.
inline std::map<std::string, CommandState> CommandStates()
{
    const auto closeThePicture = [](ProgramHarness& program) {
        MenuDriver menus(program);
        const MenuPlace close = FindMenuPlace(ReadMenuTable(), "FileMI", "FileCloseItem");
        ASSERT_GE(close.entry, 0);
        ASSERT_TRUE(menus.Open(close.menu) && menus.Highlight(close.entry, -1) && menus.Choose()) << "File > Close";
        const ScreenWait closed = program.WaitForScreen(
            "the picture closed", [](const QImage& now) { return !FindOnScreen(now, EndToEndPicture()); });
        ASSERT_TRUE(closed) << closed.report;
    };
    const auto zoomIn = [](ProgramHarness& program) {
        const ScreenWait shown = program.WaitForPicture("the picture at 100%", EndToEndPicture());
        ASSERT_TRUE(shown) << shown.report;
        ASSERT_TRUE(program.X().Key("KP_Add"));
        const ScreenWait zoomed = program.WaitForScreen(
            "the picture zoomed in", [](const QImage& now) { return !FindOnScreen(now, EndToEndPicture()); });
        ASSERT_TRUE(zoomed) << zoomed.report;
    };
    // The check mark of Adapt window size, as the View menu shows it before the command.
    auto adaptMark = std::make_shared<QImage>();
    std::map<std::string, CommandState> states;
    states["MRUFilesMI/0"] = {{}, false, closeThePicture, {}};
    states["Zoom100MI"] = {{}, false, zoomIn, {}};
    states["Button/Zoom100"] = {{}, false, zoomIn, {}};
    states["PicWinsMI/0"] = {{"second.png"}, false, {}, {}};
    // The address goes to the desktop's browser: a stand-in on the test display.
    states["OnlineWorkshopsMI"] = {{}, true, {}, {}};
    states["AdaptWindowSizeMI"] = {
        {},
        false,
        [adaptMark](ProgramHarness& program) {
            *adaptMark = ShownMenuWithEntry(program, "ViewMI", "AdaptWindowSizeMI");
            ASSERT_FALSE(adaptMark->isNull()) << "View > Adapt window size";
        },
        [adaptMark](ProgramHarness& program) {
            const QImage now = ShownMenuWithEntry(program, "ViewMI", "AdaptWindowSizeMI");
            return !now.isNull() && now != *adaptMark ? std::string("its check mark changed") : std::string();
        }};
    return states;
}

// A command acts, or it is listed as waiting and does nothing (or listed as "either"). `change`
// says what the command changed, `seen` what the screen showed when nothing did.
inline void ExpectActsOrWaits(const std::map<std::string, std::string>& waiting, const std::string& name, bool acted,
                              const std::string& change = {}, const std::string& seen = {},
                              const QImage& after = QImage(), const QImage& before = QImage())
{
    const auto listed = waiting.find(name);
    if (listed != waiting.end() && listed->second.rfind("either:", 0) == 0)
        return;
    if (listed == waiting.end())
        EXPECT_TRUE(acted) << name << " did nothing: not in " << LW_COMMAND_LIST << "; " << seen;
    else
        EXPECT_FALSE(acted) << name << " acts now (" << change << "; the screen then: "
                            << (acted ? SaveTestGrab(after, name + "-after") : std::string()) << ", before: "
                            << (acted ? SaveTestGrab(before, name + "-before") : std::string()) << "): remove it from "
                            << LW_COMMAND_LIST << " (it waited for " << listed->second << ")";
}

} // namespace lwtest
