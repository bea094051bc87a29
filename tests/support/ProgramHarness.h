// Runs the built program the way a user does and drives it from outside: a virtual X server of its
// own, a scratch copy of the program folder (the program writes its settings next to itself, and
// tests never write into the build's program folder), a private profile (HOME, XDG folders and the
// program's own profile folder inside the scratch folder), real keyboard and mouse input and the
// screen read back. Everything it starts ends with it, on a failed assertion too.
#pragma once

#include "tests/support/ProgramFolder.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lwtest {

using namespace std::chrono_literals;

// Polls `done` every `interval` until it answers true or `bound` has passed; its last answer.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds bound,
               std::chrono::milliseconds interval = std::chrono::milliseconds(15));

// The folder where the running test leaves what it saw for review ("test-output/<suite>.<test>" in
// the working folder, a parameterised test's slashes as '_'), made on first use.
std::string TestOutputFolder();
// Writes `screen` into the test's output folder as "<n>-<label>.png" (n counts the test's grabs);
// the path written, or a note that it could not be written.
std::string SaveTestGrab(const QImage& screen, const std::string& label);

// The outcome of a wait for something the program shows: whether it came within the bound, the
// last thing read (the grab that satisfied the wait, or the one at the bound), and at the bound a
// report of what was expected, what was seen and where the grab at that moment was saved.
struct ScreenWait {
    bool ok = false;
    QImage screen;
    std::string report;
    explicit operator bool() const { return ok; }
};

// The same for a window of the program.
struct WindowWait {
    std::optional<XWindowInfo> window;
    std::string report;
    explicit operator bool() const { return window.has_value(); }
};

// The same for a file the program writes.
struct FileWait {
    bool ok = false;
    std::string report;
    explicit operator bool() const { return ok; }
};

// The same for the program's answer (ProgramHarness::WaitForProgramAnswer).
struct AnswerWait {
    bool ok = false;
    std::string report;
    explicit operator bool() const { return ok; }
};

// Which window a test waits for: every field that is set must match (the title exactly or as a
// part, the window's class), and the window must not be one of `except` (the windows there before).
struct WindowMatch {
    std::string title;          // exact WM_NAME
    std::string titleContains;  // a part of WM_NAME
    std::string className;      // WM_CLASS's class
    QSize minimumSize;          // at least this wide and tall
    std::vector<unsigned long> except;
    bool Matches(const XWindowInfo& window) const;
    std::string Describe() const;
};

// Polls `file` until it exists and `accept` (given its path) answers true; a report of what was
// there at the bound.
FileWait WaitForFile(const std::string& file, const std::function<bool(const std::string&)>& accept = {},
                     std::chrono::milliseconds bound = std::chrono::seconds(10));

// A short account of a window for failure messages: its title, class, place and size.
std::string DescribeWindow(const XWindowInfo& window);

// A scratch folder under the test process's profile folder, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Makes the program started by `command` see `folder` read-only, for root too: the command is run
// in a mount namespace of its own where the folder is bound onto itself read-only (nothing to undo:
// the binding ends with the processes), or, where the namespace cannot be made, the folder's write
// permissions are taken away (enough for any user but root). The command to run instead.
std::vector<std::string> WithReadOnlyFolder(const std::string& folder, const std::vector<std::string>& command);
// Whether this machine lets the harness bind a folder read-only for a program (a private mount
// namespace); found out once.
bool ReadOnlyBindAvailable();

// Copies the program folder into `target`: executables and libraries as hard links (a running
// image is never written), every other file as a copy the program may change; the build's own
// files (CMake's, static libraries) and the settings files a program started there wrote (*.ini
// beside the executable) stay out. False when something could not be copied.
bool CopyProgramFolder(const std::string& source, const std::string& target);

class ProgramHarness {
public:
    // Starts a virtual X server and the program copied into a scratch folder, in the scratch
    // working folder, with `arguments` (names relative to WorkFolder() are fine). `prepare` runs
    // after the copy and before the start (to put settings or pictures in place).
    explicit ProgramHarness(const std::vector<std::string>& arguments = {},
                            const std::function<void(ProgramHarness&)>& prepare = {});
    ~ProgramHarness();
    ProgramHarness(const ProgramHarness&) = delete;
    ProgramHarness& operator=(const ProgramHarness&) = delete;

    // What went wrong while starting, empty when the server and the program were started.
    const std::string& StartError() const { return m_error; }
    bool Started() const { return m_error.empty(); }
    bool Running();
    // The program's output so far, for failure messages.
    std::string Log() const;

    const std::string& ProgramFolder() const { return m_programFolder; }
    const std::string& ScratchPath() const { return m_scratch.Path(); }
    // The program's process while it runs (-1 when it could not be started).
    pid_t ProgramPid() const { return m_pid; }
    pid_t ServerPid() const { return m_server.pid; }
    // The X server's display name (":N"), for another client of the test.
    const std::string& DisplayName() const { return m_server.display; }
    const std::string& WorkFolder() const { return m_workFolder; }
    // The folder of the program's SANE configuration (SANE_CONFIG_DIR): its dll.conf names SANE's
    // test backend only; a test writes a test.conf there in `prepare`.
    std::string SaneConfigFolder() const { return m_scratch.Path() + "/sane"; }
    XSession& X() { return *m_x; }
    // Adds "NAME=value" to the program's environment from its next start on (in `prepare`: the
    // first start).
    void AddProgramEnvironment(const std::string& nameValue) { m_environment.push_back(nameValue); }
    // The virtual screen's size and depth ("1600x1000x24"; 1280 x 1024 unless set), given in
    // `prepare`, before the server starts.
    void SetScreen(const std::string& screen) { m_screen = screen; }

    // Waits until the program shows its main window (a window of the program covering most of
    // the screen) with its menu bar drawn, and has answered (WaitForProgramAnswer): what its
    // start posted is done; false when that did not happen in time.
    bool WaitForMainWindow(std::chrono::milliseconds bound = 60s);
    // Waits until the program has handled everything the display gave it so far (the test's input
    // included), with the messages and paints that gave, and has gone back to wait for more: one
    // of its windows is pinged (XSession::Ping), and once it answers, pinged again. For a step that
    // leaves no mark of its own on the screen (a key armed, a click taken in before a drag) and
    // before a check that nothing changed. Work on a timer or another thread is not waited for.
    // At the bound the report names `what`, the program's windows and the screen.
    AnswerWait WaitForProgramAnswer(const std::string& what, std::chrono::milliseconds bound = 10s);
    // Polls the screen until `shows` answers true for a grab (of `area` of the screen, all of it
    // when empty), at most `bound`. At the bound the last grab is saved in the test's output folder
    // and the report names `what`, what `describe` (when given) says of that grab, the program's
    // windows and the saved file. A test asserts on the outcome and streams its report:
    //   const ScreenWait shown = program.WaitForScreen("the list", hasList);
    //   ASSERT_TRUE(shown) << shown.report;
    ScreenWait WaitForScreen(const std::string& what, const std::function<bool(const QImage&)>& shows,
                             std::chrono::milliseconds bound = 10s,
                             const std::function<std::string(const QImage&)>& describe = {}, const QRect& area = QRect());
    // Waits until the screen (or `area`) differs from `before` (a grab of the same area).
    ScreenWait WaitForScreenChange(const std::string& what, const QImage& before, std::chrono::milliseconds bound = 10s,
                                   const QRect& area = QRect());
    // Waits for `picture` to stand on the screen pixel for pixel (within `area`); the grab, where
    // it stands in `at`.
    ScreenWait WaitForPicture(const std::string& what, const QImage& picture, QPoint* at = nullptr,
                              std::chrono::milliseconds bound = 10s, const QRect& area = QRect());
    // Waits for `picture` pixel for pixel on the screen; where it stands. One that does not show
    // within the bound fails the test with the report of the wait (the screen saved).
    std::optional<QPoint> PictureOnScreen(const QImage& picture, std::chrono::milliseconds bound = 10s);
    // Waits until `picture` no longer stands on the screen; a failed assertion with the report
    // of the wait when it stays.
    ::testing::AssertionResult PictureGone(const QImage& picture, std::chrono::milliseconds bound = 10s);
    // Waits for a viewable top-level window of the program matching `match`; the newest such.
    WindowWait WaitForWindow(const WindowMatch& match, std::chrono::milliseconds bound = 10s);
    // Waits until the program's window `id` is no longer shown.
    bool WaitForWindowGone(unsigned long id, std::chrono::milliseconds bound = 10s);
    // The program's windows as one line each, for failure messages.
    std::string DescribeWindows();
    // The program's viewable top-level windows.
    std::vector<XWindowInfo> ProgramWindows();
    // Waits until the program shows `count` top-level windows, or more; the windows.
    std::optional<std::vector<XWindowInfo>> WaitForWindowCount(std::size_t count, std::chrono::milliseconds bound = 10s);

    // Ends the program (asked first, killed when it does not end); its exit status (-1: killed).
    int Stop();
    // Ends the program and starts it again with the same arguments, folders, profile and X
    // server, as a user starts it a second time; false when it could not be started.
    bool Restart();

    // Starts the program once more while it runs, as a user's second start: the same folders,
    // profile, X server and environment, with `arguments`, in `folder` (the working folder when
    // empty). Waits at most `bound` for it to end (then kills it): its exit code (-1 when killed
    // or not started), its output and how long it ran.
    struct OtherStart {
        int exitCode = -1;
        std::string output;
        std::chrono::milliseconds took{0};
    };
    OtherStart StartAgain(const std::vector<std::string>& arguments, std::chrono::seconds bound,
                          const std::string& folder = {});

private:
    void Launch();
    std::vector<std::string> CommandFor(const std::vector<std::string>& arguments, const std::string& folder) const;
    std::vector<std::string> ProgramEnvironment() const;

    std::vector<std::string> m_arguments;
    std::vector<std::string> m_environment;
    std::string m_screen = "1280x1024x24";
    ScratchFolder m_scratch;
    std::string m_programFolder;
    std::string m_workFolder;
    std::string m_log;
    VirtualServer m_server;
    std::unique_ptr<XSession> m_x;
    pid_t m_pid = -1;
    std::optional<int> m_exitCode; // set once the program has ended and been reaped
    std::string m_error;
    int m_otherStarts = 0;
};

// Where `picture` stands on `screen` pixel for pixel (its top left corner), searched in `area`
// (the whole screen when empty).
std::optional<QPoint> FindOnScreen(const QImage& screen, const QImage& picture, const QRect& area = QRect());

// The picture with every colour channel inverted.
QImage Inverted(const QImage& picture);

// Whether two pictures are the same size and every channel of every pixel differs by at most
// `tolerance`.
bool SamePixels(const QImage& a, const QImage& b, int tolerance = 0);

// The menu bar of the main window as it stands on the screen: one rectangle per menu caption,
// left to right.
std::vector<QRect> MenuBarCaptions(const QImage& screen);

} // namespace lwtest

namespace lwtest {

// One entry of an open popup menu as the screen shows it (separators are not entries).
struct ShownMenuEntry {
    QRect band;          // in the popup, popup coordinates
    bool enabled = true;
    bool subMenu = false;
};

// Drives the program's menus as a user does: a click on a caption of the menu bar opens its menu,
// the arrow keys move the highlight, Right opens a sub-menu and Return chooses. Every step waits
// for the screen to show its result.
class MenuDriver {
public:
    explicit MenuDriver(ProgramHarness& program) : m_program(program) {}

    // The menu-bar captions once two reads in a row agree.
    std::vector<QRect> Captions();
    // Opens the menu of caption `index`; the popup's frame, nothing when no popup appeared.
    std::optional<QRect> Open(int index);
    // The entries of the deepest open popup, found by walking the highlight once around (the
    // highlight ends where it started). `firstSelected`: a sub-menu opened by key highlights its
    // first entry already.
    std::vector<ShownMenuEntry> Entries(bool firstSelected);
    // The highlighted entry of the deepest popup as the screen shows it; nothing when none is
    // highlighted.
    std::optional<ShownMenuEntry> HighlightedEntry();
    // Moves the highlight of the deepest popup to its entry `n` (counting entries, not
    // separators), from the highlight it has now (`current`, -1 for none). When it fails,
    // Report() tells which step did not show and what the screen showed then.
    bool Highlight(int n, int current);
    // What the last step that failed saw; empty when none failed.
    const std::string& Report() const { return m_report; }
    // Opens the highlighted entry's sub-menu; its frame.
    std::optional<QRect> OpenSubMenu();
    // Chooses the highlighted entry and waits until the menu's popups have closed.
    bool Choose();
    // Closes the deepest popup when it is a sub-menu.
    void CloseSubMenu();
    // Closes every open popup.
    void CloseAll();
    // The popups open now, outermost first.
    const std::vector<QRect>& Popups() const { return m_popups; }

private:
    std::optional<QRect> HighlightBand();

    ProgramHarness& m_program;
    std::vector<QRect> m_popups;
    std::vector<unsigned long> m_popupIds;
    std::string m_popupName; // the name the window system gives the menu's popups
    std::string m_report;
};

} // namespace lwtest
