#include "platform/win32/WinEndSession.h"

#include "platform/win32/WinModal.h"
#include "platform/win32/WinRemoteMessage.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The signal handler's only work: one byte into the pipe the watcher reads.
int g_endSessionPipe[2] = {-1, -1};
bool g_endSessionWatched = false;
bool g_endSessionRunning = false;

void OnEndSessionSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_endSessionPipe[1], &byte, 1);
    errno = saved;
}

void WatchEndSessionPipe()
{
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(g_endSessionPipe[0], &byte, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
    lwplatform::detail::QueueGuiJob([] { lwplatform::EndSessionNow(); });
}

} // namespace

namespace lwplatform {

void WatchEndSessionSignals()
{
    if (g_endSessionWatched)
        return;
    if (::pipe2(g_endSessionPipe, O_CLOEXEC) != 0)
        return;
    try {
        std::thread(WatchEndSessionPipe).detach();
    } catch (const std::system_error&) {
        ::close(g_endSessionPipe[0]);
        ::close(g_endSessionPipe[1]);
        g_endSessionPipe[0] = g_endSessionPipe[1] = -1;
        return;
    }
    struct sigaction action{};
    action.sa_handler = OnEndSessionSignal;
    sigemptyset(&action.sa_mask);
    // A second signal finds the default action again: it ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    g_endSessionWatched = true;
}

void EndSessionNow()
{
    if (g_endSessionRunning)
        return;
    g_endSessionRunning = true;
    // The signal that was not the one received ends the process as usual from now on.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    const DWORD self = GetCurrentThreadId();
    std::vector<HWND> windows;
    for (HWND window : TopLevelWindows(false)) {
        DWORD pid = 0;
        if (GetWindowThreadProcessId(window, &pid) == self)
            windows.push_back(window);
    }
    for (HWND window : windows)
        if (IsWindow(window))
            SendMessageA(window, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF));
    for (HWND window : windows)
        if (IsWindow(window))
            SendMessageA(window, WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF));
    if (ModalLoopDepth() > 0) {
        // A box or dialog waits for an answer nobody will give; unwinding it would act on its
        // default answer. The windows have kept what they keep: the process ends here.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    PostQuitMessage(0);
}

} // namespace lwplatform
