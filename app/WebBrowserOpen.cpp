/*
 * Hands an address to the shell, then polls the process the shell started, so that a failure
 * seconds later can still be reported. OpenInWebBrowser returns before that outcome is known; the
 * late error box comes from WatchOpenerWebOpen. The timers belong to no window, so the calling
 * thread must keep dispatching messages for them to fire. The list of watches has no lock and
 * relies on being used from that one thread.
 */
#include "app/WebBrowserOpen.h"

#include "kit/KitMessageBox.h"
#include "kit/TWebLink.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// How often the opener is looked at, and how many looks before it counts as having handed over.
constexpr UINT kOpenerWatchMsWebOpen = 250;
// 120 looks at 250 ms make 30 seconds: looks 1 to 119 find the process running and wait on, the
// 120th ends the watch.
constexpr int kOpenerWatchTicksWebOpen = 120;
// Openers watched at once; a further one ends the watch of the oldest.
constexpr std::size_t kMostWatchesWebOpen = 8;

// Owns the process handle but has no destructor to close it, so an entry must leave the list
// through TakeWatchWebOpen; a bare erase would leak the handle and leave the timer running.
struct OpenerWatchWebOpen {
    HANDLE process = nullptr;
    GString address;
    int noBrowserText = 0;
    UINT_PTR timer = 0;
    int ticks = 0;
};

std::vector<std::unique_ptr<OpenerWatchWebOpen>>& WatchesWebOpen()
{
    static auto* watches = new std::vector<std::unique_ptr<OpenerWatchWebOpen>>;
    return *watches;
}

void SayNoWebBrowser(const GString& address, int noBrowserText)
{
    GString text;
    text.Format(LoadGStr(noBrowserText).c_str(), address.c_str());
    ShowErrorBox(text);
}

// Ends a watch: its timer stops and its process handle is closed.
std::unique_ptr<OpenerWatchWebOpen> TakeWatchWebOpen(std::vector<std::unique_ptr<OpenerWatchWebOpen>>::iterator at)
{
    // Moved out before the erase, which destroys the element and invalidates the iterator; the
    // caller can still read the address and text id.
    std::unique_ptr<OpenerWatchWebOpen> watch = std::move(*at);
    WatchesWebOpen().erase(at);
    if (watch->timer)
        KillTimer(nullptr, watch->timer);
    CloseHandle(watch->process);
    return watch;
}

void CALLBACK WatchOpenerWebOpen(HWND, UINT, UINT_PTR id, DWORD)
{
    auto& watches = WatchesWebOpen();
    const auto at = std::find_if(watches.begin(), watches.end(), [id](const auto& w) { return w->timer == id; });
    if (at == watches.end()) {
        // A timer message already queued can arrive after its watch was taken.
        KillTimer(nullptr, id);
        return;
    }
    OpenerWatchWebOpen& watch = **at;
    const bool ended = WaitForSingleObject(watch.process, 0) == WAIT_OBJECT_0;
    if (!ended && ++watch.ticks < kOpenerWatchTicksWebOpen)
        return;
    DWORD code = 0;
    // An opener still running at the last look leaves this false, so running out of looks shows no
    // box.
    const bool failed = ended && GetExitCodeProcess(watch.process, &code) && code != 0;
    // Taken off the list before the box shows: a timer message dispatched while the box is open
    // would otherwise find the same watch and report it again.
    const std::unique_ptr<OpenerWatchWebOpen> done = TakeWatchWebOpen(at);
    if (failed)
        SayNoWebBrowser(done->address, done->noBrowserText);
}

} // namespace

bool OpenInWebBrowser(HWND owner, const GString& address, int noBrowserText)
{
    if (!TWebLink::IsOpenableAddress(address.c_str()))
        return false;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Makes the shell return the process handle, which this code then has to close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = owner;
    info.lpVerb = "Open";
    info.lpFile = address.c_str();
    info.nShow = SW_SHOWMAXIMIZED;
    if (!ShellExecuteExA(&info)) {
        SayNoWebBrowser(address, noBrowserText);
        return false;
    }
    // The shell can succeed without starting a process, and then there is nothing to watch.
    if (!info.hProcess)
        return true;
    auto& watches = WatchesWebOpen();
    if (watches.size() >= kMostWatchesWebOpen)
        TakeWatchWebOpen(watches.begin());
    auto watch = std::make_unique<OpenerWatchWebOpen>();
    watch->process = info.hProcess;
    watch->address = address;
    watch->noBrowserText = noBrowserText;
    watch->timer = SetTimer(nullptr, 0, kOpenerWatchMsWebOpen, WatchOpenerWebOpen);
    // Without a timer no look would ever come, so the handle is closed here; the address was
    // handed over all the same.
    if (!watch->timer) {
        CloseHandle(watch->process);
        return true;
    }
    watches.push_back(std::move(watch));
    return true;
}
