/*
 * Gives the scanner tests a real window to scan into. Image messages sent to that window reach its
 * window procedure, which finds the current TestHost through one file-level pointer and passes
 * them to the host's client. Queued messages take the other path: the pump loop removes them and
 * gives them to the client itself, testing the caller's condition after each drain. A scan is thus
 * a button press followed by pumping until the client has closed the manager.
 */
#include "tests/scan/ScanTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinUser.h"

namespace scantest {

namespace {

// Holds one host at a time: constructing a second replaces the first, and destroying either clears
// it.
TestHost* g_scanTestHost = nullptr;

LRESULT CALLBACK ScanTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LW::kScannerImageMessage && g_scanTestHost) {
        // Recorded before the client runs and for 0 too, so tests can count failed or cancelled
        // transfers.
        g_scanTestHost->imageMessages.push_back(wParam);
        if (g_scanTestHost->client) {
            TMessage m{message, wParam, lParam, 0};
            g_scanTestHost->client->OnImageReceived(m);
        } else if (wParam) {
            // With no client to take the block over, it is freed here.
            GlobalFree(reinterpret_cast<HGLOBAL>(wParam));
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

TestHost::TestHost()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ScanTestWindowProc;
    wc.lpszClassName = "ScanTestWindow";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "ScanTestWindow", "scan", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    g_scanTestHost = this;
    LW::SetScanHost(this);
}

TestHost::~TestHost()
{
    // Both registrations go before the window, so messages sent during its destruction get default
    // handling.
    LW::SetScanHost(nullptr);
    g_scanTestHost = nullptr;
    if (window)
        DestroyWindow(window);
}

ManagerHooks HooksOf(HMODULE manager)
{
    ManagerHooks hooks;
    hooks.pressSourceButton = reinterpret_cast<int (*)(int)>(GetProcAddress(manager, "LwTwainPressSourceButton"));
    hooks.sourceWindow = reinterpret_cast<HWND (*)()>(GetProcAddress(manager, "LwTwainSourceWindow"));
    hooks.showTestSource = reinterpret_cast<void (*)(int)>(GetProcAddress(manager, "LwTwainShowTestSource"));
    hooks.restartSane = reinterpret_cast<void (*)()>(GetProcAddress(manager, "LwTwainRestartSane"));
    return hooks;
}

bool PumpToClientUntil(TestHost& host, PImport& client, const std::function<bool()>& done,
                       std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, host.window, 0, 0, PM_REMOVE)) {
            TMessage m{msg.message, msg.wParam, msg.lParam, 0};
            client.ProcessEvent(m);
        }
        if (done())
            return true;
        // Checked after the condition, so a condition met on the last pass still counts as
        // success.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ScanFromSourceWindow(HMODULE manager, TestHost& host, PImport& client)
{
    const ManagerHooks hooks = HooksOf(manager);
    if (!hooks.pressSourceButton || !hooks.pressSourceButton(IDOK))
        return false;
    return PumpToClientUntil(host, client, [&client] { return !client.ManagerOpen(); });
}

const std::string& SaneConfigDir()
{
    struct Folder {
        Folder()
        {
            // A writable array, because mkdtemp replaces the X's in place.
            char dir[] = "/tmp/lw-sane-XXXXXX";
            if (mkdtemp(dir))
                path = dir;
            // Without a trailing colon: /etc/sane.d is not read.
            setenv("SANE_CONFIG_DIR", path.c_str(), 1);
        }
        ~Folder()
        {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove_all(path, ec);
        }
        std::string path;
    };
    static const Folder folder;
    return folder.path;
}

} // namespace scantest
