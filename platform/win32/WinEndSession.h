// The end of the desktop session. A desktop that logs out, shuts down or closes the terminal a
// program runs in ends the program with SIGTERM or SIGHUP. Once WatchEndSessionSignals is called
// such a signal ends the session of this process the way the system ends a session for its
// programs: every top-level window of the process gets WM_QUERYENDSESSION (lParam
// ENDSESSION_LOGOFF; the session ends whatever it answers) and then WM_ENDSESSION (wParam TRUE),
// in which the program keeps what it must keep without asking anybody; then the program ends:
// its message loop gets WM_QUIT, or, when a modal loop is running (a box or dialog whose answer
// nobody will give), the process ends at once with exit code 0 once the windows have had
// WM_ENDSESSION. A second signal while this goes on ends the process as the signal does.
#pragma once

namespace lwplatform {

// Installs the handlers (once; later calls do nothing). Call it from the GUI thread.
void WatchEndSessionSignals();

// Ends the session as a signal would (on the GUI thread; for tests and the signal's watcher).
void EndSessionNow();

} // namespace lwplatform
